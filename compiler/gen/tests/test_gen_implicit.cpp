/*
 * Names declared by their first assignment (models without `options
 * noimplicit'): the type comes from the value, a name first assigned in
 * the main program is global, one first assigned in a subroutine is a
 * local of the whole subroutine; with `options noimplicit' every name
 * must be declared.
 */
#include "genfixture.h"

using namespace gentest;

namespace {

class GenImplicit : public GenTest {};

TEST_F(GenImplicit, FirstAssignmentDeclaresWithTheValuesType)
{
    // E starts as a bare [], which gives no element type, and still takes the 7 added later. t
    // keeps the last i, 3, and S + {x} puts the 4 behind the 5, so a set prints in the order its
    // elements were added.
    std::string out = output(model(
        "x := 3\ny := x * 2.5\ns := \"a\" + x\nb := x > 2\n"
        "S := {1, 2}\nS += {5}\nL := [1.5]\nL += [2]\nE := []\nE += [7]\n"
        "forall(i in 1..3) t := i\n"
        "writeln(x, \" \", y, \" \", s, \" \", b, \" \", S, \" \", L, \" \", E, \" \", t)\n"
        "x := x + 1\nS := S + {x}\nwriteln(x, S)"));
    EXPECT_EQ(out, "3 7.5 a3 true {1,2,5} [1.5,2] [7] 3\n4{1,2,5,4}\n");
}

TEST_F(GenImplicit, SubroutineNamesAreLocalsOfTheWholeSubroutine)
{
    // p(3) adds up m = 10 + 2 + 3 = 15. p(2) gives 12 and prints r as 0, so the 1.5 of the first
    // call is not carried over although r is assigned under a condition.
    std::string out = output(model(
        "procedure p(n: integer)\n"
        " forall(i in 1..n) do\n"
        "  if i = 1 then m := 10 else m := m + i end-if\n"
        " end-do\n"
        " Q := {n}\n Q += {0}\n"
        " if n > 2 then r := 1.5 end-if\n"
        " writeln(m, \" \", Q, \" \", r)\n"
        "end-procedure\n"
        "function f(k: integer): integer\n v := k * 2\n returned := v\nend-function\n"
        "p(3)\np(2)\nwriteln(f(4) + f(1))"));
    EXPECT_EQ(out, "15 {3,0} 1.5\n12 {2,0} 0\n10\n");
}

TEST_F(GenImplicit, ConstraintsFromLinearValues)
{
    // With a and b at 0, C gives 3 - 10 = -7 and Obj its constant 4. In q(1) s is never assigned
    // and prints as an empty text.
    std::string out = output(model(
        "declarations a, b: mpvar end-declarations\n"
        "C := 2*a + 3 <= 10\nObj := a + b + 4\nforall(i in 1..2) D := a\n"
        "writeln(getsol(C), \" \", getsol(Obj), \" \", getcoeff(D, a))\n"
        "procedure q(n: integer)\n"
        " if n > 1 then s := \"big\" end-if\n"
        " forall(i in 1..n) K := a + i\n"
        " writeln(\"[\", s, \"] \", getsol(K))\n"
        "end-procedure\nq(2)\nq(1)"));
    EXPECT_EQ(out, "-7 4 1\n[big] 2\n[] 1\n");
}

TEST_F(GenImplicit, RefusedWhereNoDeclarationIsMade)
{
    // The first assignment fixes the type, so x cannot take 2.5 later. A name that its own value
    // reads, as in x := x + 1 or n += 1, is still unknown there.
    const struct {
        const char *src;
        std::vector<int> numbers;
    } cases[] = {
        {"options noimplicit\nx := 1", {200}},
        {"x := 1\nx := 2.5", {203}},
        {"x := x + 1", {200}},
        {"n += 1", {200}},
        {"declarations a: mpvar end-declarations\nv := a * a", {249}},
        {"F_OUTPUT := 3", {200}},
    };
    for (const auto &c : cases) {
        bimwriter *w = nullptr;
        Result r = compile(model(c.src), vc_genopts{}, &w);
        bimw_destroy(w);
        EXPECT_EQ(r.rc, 2) << c.src;
        EXPECT_EQ(r.numbers, c.numbers) << c.src << "\n" << r.msgs;
    }
}

} // namespace
