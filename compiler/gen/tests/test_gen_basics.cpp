/*
 * Compiled models end to end: exit codes and globals first (they need no
 * built-in beyond the exit procedure), then printed output of expressions,
 * control flow, subroutines and parameters.
 */
#include "genfixture.h"

using namespace gentest;

namespace {

class GenBasics : public GenTest {};

TEST_F(GenBasics, ExitCodesFromExpressions)
{
    struct {
        const char *body;
        int code;
    } cases[] = {
        {"exit(3)", 3},
        {"exit(2 + 3 * 4)", 14},
        {"exit(17 div 5 * 10 + 17 mod 5)", 32},
        {"declarations a: integer end-declarations\na := 5\na += 2\na -= 1\nexit(a)", 6},
        {"declarations r: real end-declarations\nr := 7 / 2\nexit(round(r * 2))", 7},
        {"if 3 > 2 and not (1 = 2) then exit(1) else exit(2) end-if", 1},
        {"declarations k: integer end-declarations\nforall(i in 1..10) k += i\nexit(k)", 55},
        {"declarations s: string end-declarations\ns := \"ab\" + 3\nif s = \"ab3\" then exit(9) end-if", 9},
        {"function f(n: integer): integer\n declarations k: integer end-declarations\n k := n\n k -= 1\n k += 1\n k -= 1\n"
         " returned := k\nend-function\nexit(f(10))",
         9},
    };
    for (auto &c : cases) {
        Result r = run(model(c.body));
        ASSERT_EQ(r.rc, 0) << r.msgs << c.body;
        EXPECT_EQ(r.exitcode, c.code) << c.body << "\n" << r.err;
    }
}

/* Loop indices and temporaries give their slots back: thousands of loops in
 * one program fit in a frame. */
TEST_F(GenBasics, SlotsAreReusedAcrossLoops)
{
    std::string body = "declarations k: integer end-declarations\n";
    for (int n = 0; n < 3000; n++)
        body += "forall(i in 1..2, j in i..2) case j of 1: k += i\n else k += 1 end-case\n";
    body += "exit(k)";
    Result r = run(model(body));
    ASSERT_EQ(r.rc, 0) << r.msgs.substr(0, 300);
    EXPECT_EQ(r.exitcode, 3000 * 3);
}

} // namespace

namespace {

/* Integer results outside the 32-bit range stop the run with a message
 * where they happen (also when the operands are constants, which are then
 * not folded); the extreme integers themselves work as bounds. */
TEST_F(GenBasics, IntegerOverflowStopsTheRun)
{
    const char *decl = "declarations A: array(1..3) of integer; n: integer end-declarations\n"
                       "A(1) := 2147483647; A(2) := 1; n := -2147483648\n";
    struct {
        const char *stmt, *op;
    } cases[] = {
        {"writeln(sum(i in 1..3) A(i))", "`+'"},
        {"writeln(2147483647 + 1)", "`+'"},
        {"writeln(n - 1)", "`-'"},
        {"writeln(-n)", "`-'"},
        {"writeln(65536 * 65536)", "`*'"},
        {"writeln(prod(i in 1..2) 65536)", "`*'"},
        {"writeln(n div -1)", "`div'"},
        {"writeln(abs(n))", "`abs'"},
        {"A(1) += 1", "`+'"},
        {"procedure p\n declarations k: integer end-declarations\n k := 2147483647\n k += 1\n"
         " writeln(k)\nend-procedure\np",
         "`+'"},
    };
    for (auto &c : cases) {
        Result r = run(model(std::string(decl) + c.stmt));
        ASSERT_EQ(r.rc, 0) << r.msgs << c.stmt;
        EXPECT_NE(r.status, 0) << c.stmt;
        EXPECT_EQ(r.out, "") << c.stmt;
        EXPECT_NE(r.err.find(std::string(c.op) + " (integer overflow)"), std::string::npos)
            << c.stmt << "\n" << r.err;
    }
    EXPECT_EQ(output(model(std::string(decl) +
                           "writeln(n, \" \", n mod -1, \" \", -2147483647 - 1 = n, \" \", "
                           "sum(i in 2..3) A(i) + 2147483646)")),
              "-2147483648 0 true 2147483647\n");
}

/* The whole integer range as loop bounds and in membership tests; as the
 * value of a set it is too large to be held, which is a run error. */
/* Loops whose bounds come from parameters, empty ones and ones that end
 * at the largest integer, and loop tests against constants: the passes
 * and values of every form. */
TEST_F(GenBasics, LoopsOverBoundsOfTheRun)
{
    std::string src = "model t\nparameters N = 3\nL = 2147483647\nend-parameters\n"
                      "declarations c, n: integer\nx: real end-declarations\n"
                      "forall(i in 1..N) c += i\n"
                      "forall(i in N..1) c += 100\n"
                      "forall(i in L - 2..L) c += 1000\n"
                      "forall(i in 1..N) x := x + i\n"
                      "while (n < N) n += 1\n"
                      "while (n <= 5) n += 1\n"
                      "while (n <> 9) n += 1\n"
                      "while (n >= 9 and n > 0) n -= 4\n"
                      "writeln(c, \" \", x, \" \", n)\nend-model\n";
    struct {
        const char *params, *want;
    } cases[] = {
        {"", "3006 6 5\n"},
        {"N=0", "3200 0 5\n"},
        {"N=1", "3101 1 5\n"},
        {"N=1,L=-2147483646", "3101 1 5\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(output(src, c.params), c.want) << c.params;
}

TEST_F(GenBasics, FullIntegerRange)
{
    EXPECT_EQ(output(model("declarations c: integer end-declarations\n"
                           "forall(i in -2147483648..-2147483646) c += 1\n"
                           "forall(i in 2147483646..2147483647) c += 1\n"
                           "writeln(c, \" \", 0 in -2147483648..2147483647, \" \", "
                           "2147483647 in -2147483648..2147483647, \" \", "
                           "-2147483648 in -2147483648..2147483647)")),
              "5 true true true\n");
    Result r = run(model("declarations R: range end-declarations\n"
                         "R := -2147483648..2147483647\nwriteln(getsize(R))"));
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("range of more than 2147483647 elements"), std::string::npos) << r.err;
}

} // namespace
