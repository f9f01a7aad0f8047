/*
 * Loops `c in COLS | exists(A(r, c))' whose other indices are fixed walk
 * the entries of A under them. They must print what the loop with the test
 * at every value prints (the same loop written so that the form is not
 * recognised gives the reference): over index sets holding values the
 * array has no entry for, with fixed values missing from their sets,
 * several fixed indices, a free index that is not the last, sets of
 * integers, reals and strings in an order of their own, bodies that
 * delete, add, skip or leave; and a row of an array over a huge index
 * space must be walked in the time of its entries.
 */
#include <random>

#include "genfixture.h"

using namespace gentest;

namespace {

class GenEntMask : public GenTest {};

/* The same statements with `exists(...)' turned into `exists(...) and
 * true', which no entry walk takes. */
std::string tested_form(std::string s)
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

/* COLS holds values in an order of its own, some without any entry; the
 * entries are written in another order. */
const char *const decls =
    "parameters P = 2 end-parameters\n"
    "declarations\n"
    "  ROWS, COLS: set of string\n"
    "  N: set of integer\n"
    "  X: set of real\n"
    "  A: dynamic array(ROWS, COLS) of integer\n"
    "  B: dynamic array(1..3, 1..3, COLS) of real\n"
    "  C: dynamic array(N, X) of integer\n"
    "  n: integer\n"
    "  acc: set of string\n"
    "end-declarations\n"
    "ROWS := {\"r1\", \"r2\", \"r3\", \"r4\"}\n"
    "COLS := {\"z\", \"b\", \"y\", \"a\", \"x\", \"c\"}\n"
    "N := {30, 10, 20}\n"
    "X := {2.5, -1.5, 0.25}\n";

const char *const bodies[] = {
    /* one fixed leading index: forall, aggregates, skipping and leaving */
    "forall(r in ROWS) do\n"
    "  write(r, \":\")\n"
    "  forall(c in COLS | exists(A(r, c))) write(\" \", c, A(r, c))\n"
    "  writeln(\" \", sum(c in COLS | exists(A(r, c))) A(r, c), \" \",\n"
    "    max(c in COLS | exists(A(r, c))) A(r, c), \" \",\n"
    "    and(c in COLS | exists(A(r, c))) A(r, c) < 60, \" \",\n"
    "    union(c in COLS | exists(A(r, c))) {c})\n"
    "end-do",
    "forall(r in ROWS, c in COLS | exists(A(r, c))) write(r, c, \" \")\n"
    "forall(c in COLS | exists(A(\"r2\", c))) write(c, \" \")\n"
    "forall(c in COLS | exists(A(\"nowhere\", c))) write(c, \"!\")",
    "forall(r in ROWS) forall(c in COLS | exists(A(r, c))) do\n"
    "  if A(r, c) mod 3 = 0 then next end-if\n"
    "  write(r, c, \" \")\n"
    "  if A(r, c) > 80 then break end-if\n"
    "end-do",
    /* the body deletes the entry visited, a later one, or adds entries:
     * at a value COLS holds (seen when later) or at a new one (not) */
    "forall(r in ROWS) forall(c in COLS | exists(A(r, c))) do\n"
    "  write(r, c, \" \"); delcell(A(r, c)); n += 1\n"
    "end-do\n"
    "writeln(n, \" \", getsize(A))",
    "forall(r in ROWS) forall(c in COLS | exists(A(r, c))) do\n"
    "  write(r, c, \" \")\n"
    "  delcell(A(r, \"x\")); A(r, \"c\") := 5; A(r, \"new\" + c) := 1\n"
    "end-do\n"
    "writeln(COLS)",
    /* several fixed indices: loop indices, a constant, a parameter; a
     * free index between fixed ones */
    "forall(i in 1..3, j in 1..3) do\n"
    "  write(i, j, \":\")\n"
    "  forall(c in COLS | exists(B(i, j, c))) write(\" \", c, B(i, j, c))\n"
    "  writeln(\" \", sum(c in COLS | exists(B(i, P, c))) B(i, P, c))\n"
    "end-do\n"
    "forall(c in COLS) forall(j in 1..3 | exists(B(2, j, c))) write(c, j, \" \")\n"
    "forall(i in 1..3, c in COLS | exists(B(i, 3, c))) write(i, c, \" \")",
    /* sets of integers and reals, the free index first or second */
    "forall(v in N) forall(x in X | exists(C(v, x))) write(v, \"/\", x, \" \")\n"
    "forall(x in X) forall(v in N | exists(C(v, x))) write(x, \"/\", v, \" \")\n"
    "writeln(sum(x in X | exists(C(20, x))) C(20, x), \" \",\n"
    "  sum(x in X | exists(C(99, x))) 1, \" \", sum(v in N | exists(C(v, 0.25))) C(v, 0.25))",
};

TEST_F(GenEntMask, WalkPrintsWhatTheTestedLoopPrints)
{
    std::mt19937 rng(11);
    const char *rows[] = {"r1", "r2", "r3", "r4"};
    const char *cols[] = {"a", "b", "c", "x", "y", "z"};
    const char *reals[] = {"2.5", "-1.5", "0.25"};
    for (int round = 0; round < 5; round++) {
        std::string fill;
        for (int k = 0; k < 12; k++) {
            std::string c = cols[rng() % 6];
            fill += "A(\"" + std::string(rows[rng() % 4]) + "\", \"" + c +
                    "\") := " + std::to_string(rng() % 100) + "\n";
            fill += "B(" + std::to_string(1 + rng() % 3) + ", " + std::to_string(1 + rng() % 3) +
                    ", \"" + c + "\") := " + std::to_string(rng() % 50) + ".5\n";
            fill += "C(" + std::to_string(10 * (1 + rng() % 3)) + ", " + reals[rng() % 3] +
                    ") := " + std::to_string(rng() % 10) + "\n";
        }
        if (round == 4)
            fill = ""; /* no entry at all */
        for (const char *b : bodies) {
            std::string src = model(std::string(decls) + fill + b + "\nwriteln");
            EXPECT_EQ(output(src), output(tested_form(src))) << src;
        }
    }
}

TEST_F(GenEntMask, RowOfAHugeIndexSpaceIsWalkedByItsEntries)
{
    /* The loop with the test would visit 10^9 values per row: this ends at
     * once only when the entries of the row are walked. */
    std::string src = model(
        "declarations A: dynamic array(1..3, 1..1000000000) of real end-declarations\n"
        "A(2, 999999999) := 1.5; A(2, 7) := 2; A(3, 1) := 4; A(1, 1000000000) := 8\n"
        "forall(i in 1..3) do\n"
        "  forall(j in 1..1000000000 | exists(A(i, j))) write(i, \",\", j, \" \")\n"
        "  writeln(sum(j in 1..1000000000 | exists(A(i, j))) A(i, j))\n"
        "end-do");
    EXPECT_EQ(output(src), "1,1000000000 8\n2,7 2,999999999 3.5\n3,1 4\n");
}

TEST_F(GenEntMask, OtherFormsKeepTheirMeaning)
{
    /* A fixed index that the body may change, a set other than the
     * array's, the index named twice. */
    std::string src = model(std::string(decls) +
                            "declarations r: string; T: set of string end-declarations\n"
                            "T := {\"y\", \"z\"}\n"
                            "A(\"r1\", \"z\") := 1; A(\"r1\", \"y\") := 2; A(\"r2\", \"y\") := 3\n"
                            "r := \"r1\"\n"
                            "forall(c in COLS | exists(A(r, c))) do write(r, c, \" \"); r := \"r2\" end-do\n"
                            "writeln\n"
                            "forall(c in T | exists(A(\"r1\", c))) write(c, \" \")\n"
                            "writeln\n"
                            "A(\"z\", \"z\") := 9\n"
                            "forall(c in COLS | exists(A(c, c))) write(c, \" \")\n"
                            "writeln(\".\")\n");
    EXPECT_EQ(output(src), "r1z r2y \ny z \nz .\n");
}

TEST_F(GenEntMask, ErrorsOfTheConditionAreStillReported)
{
    /* a constant outside its constant range, an index of another type, a
     * wrong number of indices: the messages of the tested form */
    const char *conds[] = {"exists(B(4, 1, c))", "exists(B(1, \"s\", c))", "exists(B(1, c))"};
    for (const char *cond : conds) {
        std::string src = model(std::string(decls) + "forall(c in COLS | " + cond + ") writeln(c)");
        Result walked = run(src), tested = run(tested_form(src));
        EXPECT_EQ(walked.rc, 2) << cond;
        EXPECT_EQ(walked.numbers, tested.numbers) << cond;
        EXPECT_EQ(walked.msgs, tested.msgs) << cond;
    }
}

} // namespace
