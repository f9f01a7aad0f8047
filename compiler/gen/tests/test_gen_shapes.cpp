/*
 * The shorter code shapes the generator chooses where it can: range loops
 * below a constant upper bound (index increased first, one test per pass),
 * `returned := v' right before a function's end returning v from the
 * stack, `+ 1' / `- 1' as an increment or decrement, and entries of arrays
 * over ranges addressed by their index values without position look-ups.
 * Each model runs compiled normally and in debug mode (which keeps the
 * plain returns), and both must print what the plain code printed; run
 * errors must stay the same errors. (A constant text of write/writeln
 * joins the format of the next value, so it prints with that value, after
 * what the value's own evaluation prints.)
 */
#include "genfixture.h"

using namespace gentest;

namespace {

class GenShapes : public GenTest {
  protected:
    /* The output, the same with and without debug information. */
    std::string both(const std::string &src)
    {
        std::string plain = output(src);
        vc_genopts o = {};
        o.debug = 1;
        EXPECT_EQ(output(src, "", o), plain) << src;
        return plain;
    }
};

struct Case {
    const char *body;
    const char *out;
};

TEST_F(GenShapes, RangeLoops)
{
    const Case cases[] = {
        /* empty, reversed and one-value ranges; next and break */
        {"forall(i in 5..1) write(i)\nwriteln(\"|\")\nforall(i in 3..3) write(i)\n"
         "forall(i in 1..6) do if isodd(i) then next; end-if; write(i); end-do\n"
         "forall(i in 1..100) do if i > 3 then break; end-if; write(i); end-do",
         "|\n3246123"},
        /* several indices, a condition, a bound taken from the outer index */
        {"forall(i in 1..3, j in i..3 | i + j = 4) write(i, j)\n"
         "declarations c: integer end-declarations\n"
         "forall(i in 1..10, j in 1..10 | j <= i) do if j = 3 then next; end-if; c += 1; end-do\n"
         "write(\" \", c)",
         "1322 47"},
        /* bounds next to the ends of the integers */
        {"forall(i in 2147483645..2147483646) write(i, \" \")\n"
         "forall(i in -2147483648..-2147483647) write(i, \" \")\n"
         "forall(i in 2147483646..2147483647) write(i, \" \")",
         "2147483645 2147483646 -2147483648 -2147483647 2147483646 2147483647 "},
        /* aggregates over constant ranges, empty ones included */
        {"write(sum(i in 1..4) i, \" \", sum(i in 4..1) i, \" \", max(i in 1..0) i, \" \", "
         "prod(i in 1..5) i, \" \", or(i in 1..3) i = 3, \" \", and(i in 3..1) i = 0)",
         "10 0 0 120 true true"},
        /* bounds are evaluated once per pass of the enclosing level, lower first */
        {"declarations N = 4; calls: integer; trace: string end-declarations\n"
         "function lo: integer\n calls += 1\n trace += \"l\"\n returned := 2\nend-function\n"
         "function hi: integer\n calls += 10\n trace += \"h\"\n returned := 5\nend-function\n"
         "forall(i in lo()..N) write(i)\nforall(i in 1..hi()) write(i)\n"
         "forall(i in lo()..hi(), j in lo()..3) write(i, j, \" \")\nwrite(calls, \" \", trace)",
         "2341234522 23 32 33 42 43 52 53 26 lhlhllll"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(both(model(std::string(c.body) + "\nwriteln")), std::string(c.out) + "\n")
            << c.body;
}

/* Loops and aggregates over constant sets declared as ranges run as range
 * loops: bounds from a parameter, from integers, one-value ranges, a
 * local constant in a subroutine (made again on every call and shadowing
 * a global general set of the same name), a constant whose
 * bound names a global that a local hides where the loop is, next, break
 * and conditions; and a set declared from a range without being a range
 * constant (a copy, a variable) still loops as a set. */
TEST_F(GenShapes, LoopsOverNamedConstantRanges)
{
    const char *decls =
        "parameters N = 4 end-parameters\n"
        "declarations\n R = 1..N\n L = 3..5\n O = N..N\n"
        " H = 2147483646..2147483647\n M = 2\n W = M..M+2\n G = {1, 5, 9}\n R2 = R\n"
        " V: range\n t: integer\nend-declarations\n";
    const Case cases[] = {
        {"forall(i in R) write(i)\nforall(i in L) write(i)\nforall(i in O) write(i)\n"
         "forall(i in H) write(\" \", i)",
         "12343454 2147483646 2147483647"},
        {"forall(i in R, j in L | i + j <= 5) write(i, j, \" \")\n"
         "forall(i in R) do if i = 2 then next; end-if; if i = 4 then break; end-if; write(i); end-do",
         "13 14 23 13"},
        {"writeln(sum(i in R) i, \" \", prod(i in L) i, \" \", "
         "or(i in R) i = 4, \" \", union(i in L) {i * 2})\n"
         "procedure p(k: integer)\n declarations\n  G = 1..k\n  M = 7\n end-declarations\n"
         " forall(i in G) write(i)\n forall(i in W) write(\"w\", i)\n writeln\nend-procedure\n"
         "p(3)\np(1)\nforall(i in G) write(i)",
         "10 60 true {6,8,10}\n123w2w3w4\n1w2w3w4\n159"},
        {"V := 2..3\nforall(i in R2) write(i)\nforall(i in V) write(i)\n"
         "forall(i in R) t += i * i\nwrite(\" \", t)",
         "123423 30"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(both(model(std::string(decls) + c.body + "\nwriteln")), std::string(c.out) + "\n")
            << c.body;
}

/* No element is fetched per pass: a loop over a range constant is no
 * longer than the same loop over the range written out, and shorter than
 * one over a general set. */
TEST_F(GenShapes, NamedConstantRangeLoopIsARangeLoop)
{
    auto size = [](const char *set) {
        std::string src = model(std::string("parameters N = 4 end-parameters\n"
                                            "declarations R = 1..N; G = {1, 2}; t: integer "
                                            "end-declarations\nforall(i in ") +
                                set + ") t += i\nwriteln(t)");
        bimwriter *w = nullptr;
        Result r = compile(src, vc_genopts{}, &w);
        EXPECT_EQ(r.rc, 0) << r.msgs;
        uint32_t n = w ? bimw_codesize(w) : 0;
        if (w)
            bimw_destroy(w);
        return n;
    };
    uint32_t named = size("R"), written = size("1..N"), general = size("G");
    EXPECT_LE(named, written);
    EXPECT_LT(named, general);
}

TEST_F(GenShapes, FunctionResults)
{
    const char *subs =
        "function f(n: integer): integer\n if n > 0 then\n  returned := n * 2\n else\n"
        "  returned := -n\n end-if\nend-function\n"
        "function g(x: real): real\n returned := x / 2\nend-function\n"
        "function s(k: integer): string\n if k = 1 then\n  returned := \"one\"\n"
        " elif k = 2 then\n  returned := \"two\"\n end-if\nend-function\n"
        "function h(n: integer): integer\n returned := 1\n returned += n\n write(\"h\", n, \" \")\n"
        "end-function\n"
        "function l(n: integer): integer\n forall(i in 1..n) returned := i * i\nend-function\n"
        "function c(n: integer): integer\n case n of\n  1: returned := 10\n  2: returned := 20\n"
        " else\n  returned := 0\n end-case\nend-function\n"
        "function fib(n: integer): integer\n if n < 2 then\n  returned := n\n else\n"
        "  returned := fib(n - 1) + fib(n - 2)\n end-if\nend-function\n"
        "function b(n: integer): boolean\n returned := n > 3\nend-function\n"
        "function early(n: integer): integer\n if n > 0 then\n  returned := 1\n end-if\nend-function\n";
    EXPECT_EQ(both(model(std::string(subs) +
                         "writeln(f(3), f(-4), \" \", g(3), \" \", s(1), s(2), s(3), \"| \", h(4), "
                         "\" \", l(5), \" \", l(0), \" \", c(1), c(2), c(7), \" \", fib(15), \" \", "
                         "b(2), b(5), \" \", early(2), early(-2), \" \", g(f(2)) + real(h(1)))")),
              "64 1.5 onetwoh4 | 5 25 0 10200 610 falsetrue 10h1  4\n");
}

/* n + 1 and n - 1 at the ends of the integers stop the run as before. */
TEST_F(GenShapes, StepsByOneKeepOverflowReports)
{
    const Case cases[] = {
        {"i := 2147483647\nwriteln(i - 1)\nwriteln(i + 1)", "`+'"},
        {"i := -2147483647\nwriteln(i - 1)\nwriteln(i - 1 - 1)", "`-'"},
    };
    for (const Case &c : cases) {
        Result r = run(model("declarations i: integer end-declarations\n" + std::string(c.body)));
        ASSERT_EQ(r.rc, 0) << r.msgs;
        EXPECT_NE(r.status, 0) << c.body;
        EXPECT_TRUE(r.out == "2147483646\n" || r.out == "-2147483648\n") << c.body << r.out;
        EXPECT_NE(r.err.find(std::string(c.out) + " (integer overflow)"), std::string::npos)
            << c.body << "\n" << r.err;
    }
}

/* A constant right operand of +, -, * and mod gives the values and the
 * overflow and division reports of the plain instructions. */
TEST_F(GenShapes, ConstantRightOperands)
{
    EXPECT_EQ(both(model("declarations i: integer end-declarations\ni := -23\n"
                         "writeln(i + 7, \" \", i - 7, \" \", i * -3, \" \", i mod 7, \" \", "
                         "-i mod 7, \" \", i mod -1, \" \", (i + 1000) * 2 mod 1000003)")),
              "-16 -30 69 -2 2 0 1954\n");
    const Case cases[] = {
        {"i := 2147483000\nwriteln(i + 1000)", "`+' (integer overflow)"},
        {"i := -2147483000\nwriteln(i - 1000)", "`-' (integer overflow)"},
        {"i := 1000000000\nwriteln(i * 3)", "`*' (integer overflow)"},
        {"i := 5\nwriteln(i mod 0)", "Math error performing function `mod'."},
    };
    for (const Case &c : cases) {
        Result r = run(model("declarations i: integer end-declarations\n" + std::string(c.body)));
        ASSERT_EQ(r.rc, 0) << r.msgs;
        EXPECT_NE(r.status, 0) << c.body;
        EXPECT_EQ(r.out, "") << c.body;
        EXPECT_NE(r.err.find(c.out), std::string::npos) << c.body << "\n" << r.err;
    }
}

TEST_F(GenShapes, ArraysOverRanges)
{
    /* constant ranges, a constant set naming one, a general set beside a
     * range, a dynamic array, and a range given by a parameter */
    const char *decls =
        "parameters N = 4 end-parameters\n"
        "declarations\n R = 3..7\n R2 = R\n S = {2, 4, 8}\n A: array(1..5) of real\n"
        " B: array(R, 1..2) of integer\n C: array(R2) of string\n D: array(S, 1..3) of integer\n"
        " F: dynamic array(1..5) of real\n P: array(1..N) of integer\n t: real\n k: integer\n"
        "end-declarations\n";
    EXPECT_EQ(both(model(std::string(decls) +
                         "forall(i in 1..5) A(i) := i * 1.5\nforall(i in 1..5) t += A(i)\n"
                         "forall(r in R, j in 1..2) B(r, j) := r * 10 + j\n"
                         "C(4) := \"four\"\nD(4, 2) := 42\nF(2) := 1\nP(2) := 5\nk := 9\n"
                         "B(5, 1) += 100\n"
                         "writeln(t, \" \", B(7, 2), B(3, 1), \" \", C(4), C(5), \"|\", D(4, 2), "
                         "\" \", D(8, 3), \" \", exists(F(2)), exists(F(3)), exists(F(k)))\n"
                         "writeln(A, \" \", B(5, 1) + B(6, 2), \" \", P(2), P(3), \" \", P)")),
              "22.5 7231 four|42 0 truefalsefalse\n[1.5,3,4.5,6,7.5] 213 50 [(2,5)]\n");
}

/* A local constant range does not change how an array over a global
 * general set of the same name is addressed. */
TEST_F(GenShapes, ArrayIndexSetIsTheDeclaredOne)
{
    EXPECT_EQ(both(model("declarations\n G = {1, 5, 9}\n H: array(G) of integer\n"
                         "end-declarations\nH(5) := 55\n"
                         "procedure p\n declarations\n  G = 1..3\n end-declarations\n"
                         " writeln(H(5), \" \", H(9), \" \", getsize(G))\nend-procedure\np")),
              "55 0 3\n");
}

/* Entries of dense arrays of every basic type, read, written, updated
 * from themselves and never written, over ranges, sets of strings and
 * three dimensions, in the main program and in a subroutine: the
 * interpreter's short way to dense entries gives what the array built-ins
 * gave. */
TEST_F(GenShapes, DenseEntriesOfEveryBasicType)
{
    const char *decls =
        "declarations\n S = {\"a\", \"b\", \"c\"}\n I: array(1..3, S) of integer\n"
        " X: array(S, 0..2) of real\n B: array(1..4) of boolean\n T: array(S) of string\n"
        " C: array(1..2, 1..3, 1..2) of integer\n n: integer\nend-declarations\n"
        "procedure local\n declarations L: array(1..3) of real end-declarations\n"
        " forall(i in 1..3) L(i) := i / 4\n L(2) += L(3) * 2\n writeln(L)\nend-procedure\n";
    EXPECT_EQ(both(model(std::string(decls) +
                         "forall(i in 1..3, s in S) I(i, s) := i * 10 + getsize(s)\n"
                         "I(2, \"b\") += I(3, \"c\") * 2\n"
                         "forall(s in S, k in 0..2) X(s, k) := k + 0.5\n"
                         "X(\"c\", 2) := X(\"c\", 2) / 2\n"
                         "B(2) := true\nB(4) := not B(2)\nB(3) := B(2) and not B(1)\n"
                         "T(\"b\") := \"bee\"\nT(\"c\") := T(\"b\") + T(\"a\") + \"!\"\n"
                         "forall(i in 1..2, j in 1..3, k in 1..2) C(i, j, k) := i * 100 + j * 10 + k\n"
                         "forall(i in 1..2, j in 1..3, k in 1..2) n += C(i, j, k)\n"
                         "writeln(I(2, \"b\"), \" \", I(1, \"a\"), \" \", X(\"c\", 2), \" \", "
                         "X(\"a\", 0), \" \", B, \" \", T(\"a\"), \"|\", T(\"c\"), \" \", C(2, 3, 1), "
                         "\" \", n)\nlocal")),
              "83 11 1.25 0.5 [false,true,true,false] |bee! 231 2058\n[0.25,2,0.75]\n");
}

/* An index outside a range is the same run error as before, for reads and
 * writes, dense or not. */
TEST_F(GenShapes, IndexOutsideARangeStopsTheRun)
{
    const char *cases[] = {
        "declarations A: array(1..5) of real; k: integer end-declarations\nk := 9\nwriteln(A(k))",
        "declarations A: array(1..5) of real; k: integer end-declarations\nk := 0\nA(k) := 3",
        "declarations A: array(1..5, 2..3) of integer; k: integer end-declarations\nk := 1\n"
        "writeln(A(3, k))",
        "parameters N = 3 end-parameters\ndeclarations A: array(1..N) of integer end-declarations\n"
        "A(7) := 1",
    };
    for (const char *c : cases) {
        Result r = run(model(c));
        ASSERT_EQ(r.rc, 0) << r.msgs << c;
        EXPECT_NE(r.status, 0) << c;
        EXPECT_EQ(r.out, "") << c;
        EXPECT_NE(r.err.find("An index is out of range."), std::string::npos) << c << "\n" << r.err;
    }
}

/* Globals of every basic type, divisions, `mod' and real comparisons: the
 * interpreter's short paths give what its general ones gave, and leave
 * the errors to them. */
TEST_F(GenShapes, ArithmeticOnGlobals)
{
    EXPECT_EQ(both(model("declarations i: integer; r: real; s: string; b: boolean end-declarations\n"
                         "i := 7; r := 2.5; s := \"x\"; b := true\n"
                         "i := i div 2; r := r / 4; s := s + \"y\"; b := not b\n"
                         "writeln(i, \" \", r, \" \", s, \" \", b, \" \", -7 mod 3, \" \", i mod -1, "
                         "\" \", 2.0 >= 1.5, \" \", r < 0.625, \" \", r <= 0.625, \" \", real(i) / 2)")),
              "3 0.625 xy false -1 0 true false true 1.5\n");
    const Case errors[] = {
        {"writeln(7 div i)", "Division by zero."},
        {"writeln(7 mod i)", "Math error performing function `mod'."},
        {"writeln(1 / r)", "Division by zero."},
    };
    for (const Case &c : errors) {
        Result r = run(model("declarations i: integer; r: real end-declarations\n" +
                             std::string(c.body)));
        ASSERT_EQ(r.rc, 0) << r.msgs;
        EXPECT_NE(r.status, 0) << c.body;
        EXPECT_NE(r.err.find(c.out), std::string::npos) << c.body << "\n" << r.err;
    }
}

} // namespace
