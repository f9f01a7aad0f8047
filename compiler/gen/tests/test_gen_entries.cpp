/*
 * Loops whose only condition is `exists' of an array entry over the
 * array's own index sets walk the existing entries. They must print what
 * the nested loops with the test at every tuple print (the same loop
 * written so that the form is not recognised gives the reference), also
 * when the body deletes or adds entries, leaves early or skips; and a
 * sparse array over a huge index space must be walked in the time of its
 * entries.
 */
#include <random>

#include "genfixture.h"

using namespace gentest;

namespace {

class GenEntries : public GenTest {};

/* The same statements with `exists(...)' turned into `exists(...) and
 * true', which the entry walk does not take. */
std::string nested_form(std::string s)
{
    for (size_t at = 0; (at = s.find("| exists(", at)) != std::string::npos;) {
        size_t open = at + 8, depth = 0, k = open;
        for (; k < s.size(); k++) {
            depth += s[k] == '(';
            if (s[k] == ')' && --depth == 0)
                break;
        }
        s.insert(k + 1, " and true");
        at = k;
    }
    return s;
}

const char *const decls =
    "declarations\n"
    "  I = 1..5\n"
    "  S: set of string\n"
    "  A: dynamic array(I, S) of integer\n"
    "  D: array(1..3, 1..2) of real\n"
    "  n: integer\n"
    "end-declarations\n"
    "S := {\"p\", \"q\", \"r\", \"s\"}\n";

TEST_F(GenEntries, WalkPrintsWhatTheNestedLoopsPrint)
{
    const char *bodies[] = {
        "forall(i in I, s in S | exists(A(i, s))) write(i, s, A(i, s), \" \")",
        "writeln(sum(i in I, s in S | exists(A(i, s))) A(i, s), \" \",\n"
        "  max(i in I, s in S | exists(A(i, s))) i, \" \",\n"
        "  or(i in I, s in S | exists(A(i, s))) A(i, s) > 50)",
        "forall(i in 1..3, j in 1..2 | exists(D(i, j))) write(i, j, D(i, j), \" \")",
        "forall(i in I, s in S | exists(A(i, s))) do\n"
        "  if A(i, s) mod 3 = 0 then next end-if\n"
        "  write(i, s, \" \")\n"
        "  if A(i, s) > 80 then break end-if\n"
        "end-do",
        "forall(i in I, s in S | exists(A(i, s))) do delcell(A(i, s)); n += 1 end-do\n"
        "writeln(n, \" \", sum(i in I, s in S | exists(A(i, s))) 1)",
        "forall(i in I, s in S | exists(A(i, s))) do\n"
        "  if s = \"p\" and i < 5 then A(i + 1, \"s\") := 7 end-if\n"
        "  write(i, s, \" \")\n"
        "end-do",
        "forall(i in I) forall(s in S | exists(A(i, s))) write(i, s, \" \")",
    };
    std::mt19937 rng(7);
    const char *names[] = {"p", "q", "r", "s"};
    for (int round = 0; round < 4; round++) {
        std::string fill;
        for (int k = 0; k < 8; k++)
            fill += "A(" + std::to_string(1 + rng() % 5) + ", \"" + names[rng() % 4] + "\") := " +
                    std::to_string(rng() % 100) + "\n";
        if (round == 3)
            fill = ""; /* no entry at all */
        for (const char *b : bodies) {
            std::string src = model(std::string(decls) + fill + b + "\nwriteln");
            EXPECT_EQ(output(src), output(nested_form(src))) << src;
        }
    }
}

TEST_F(GenEntries, SparseArrayOverAHugeIndexSpaceIsWalkedByItsEntries)
{
    /* The nested loops would visit 10^10 tuples: this ends at once only
     * when the entries are walked. */
    std::string src = model(
        "declarations A: dynamic array(1..100000, 1..100000) of real end-declarations\n"
        "A(99999, 3) := 1.5; A(7, 100000) := 2; A(7, 8) := 4\n"
        "forall(i in 1..100000, j in 1..100000 | exists(A(i, j))) write(i, \",\", j, \" \")\n"
        "writeln(sum(i in 1..100000, j in 1..100000 | exists(A(i, j))) A(i, j))");
    EXPECT_EQ(output(src), "7,8 7,100000 99999,3 7.5\n");
}

TEST_F(GenEntries, OtherFormsKeepTheirMeaning)
{
    /* Sets other than the array's, a condition on an earlier index, a
     * local name shadowing the index set, indices in another order. */
    std::string src = model(std::string(decls) +
                            "declarations T: set of string end-declarations\n"
                            "T := {\"q\", \"p\"}\n"
                            "A(1, \"p\") := 1; A(2, \"q\") := 2; A(3, \"p\") := 3\n"
                            "forall(i in I, s in T | exists(A(i, s))) write(i, s, \" \")\n"
                            "writeln\n"
                            "forall(i in I | i > 1, s in S | exists(A(i, s))) write(i, s, \" \")\n"
                            "writeln\n"
                            "forall(i in 2..5, s in S | exists(A(i, s))) write(i, s, \" \")\n"
                            "writeln\n"
                            "procedure p\n"
                            "  declarations S: set of string end-declarations\n"
                            "  S := {\"p\"}\n"
                            "  forall(i in I, s in S | exists(A(i, s))) write(i, s, \" \")\n"
                            "  writeln\n"
                            "end-procedure\n"
                            "p\n");
    EXPECT_EQ(output(src), "1p 2q 3p \n2q 3p \n2q 3p \n1p 3p \n");
}

} // namespace
