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
