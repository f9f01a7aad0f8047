/*
 * Printed output of compiled models: one table per construct, each case a
 * model body and the exact text it prints.
 */
#include "test_paths.h"
#include "genfixture.h"

using namespace gentest;

namespace {

// Each test hands a table of model bodies to CHECK_TABLE, which wraps a body with model(),
// compiles and runs it through output(), and compares the whole printed text. Spaces, padding and
// the final newline therefore count. Tests that need something outside a plain body, such as a
// parameters block or a source read from disk, build the complete model text and call output()
// themselves, with run parameters as an optional second argument.
class GenOutput : public GenTest {};

struct Case {
    const char *src;
    const char *out;
};

// EXPECT_EQ lets the loop go on after a mismatch, so one run reports every failing row, and the
// streamed source tells which row it was. As a macro it reports the line of the test that uses it.
#define CHECK_TABLE(cases)                                                         \
    for (const Case &c : cases)                                                    \
        EXPECT_EQ(output(model(c.src)), c.out) << c.src

TEST_F(GenOutput, ExpressionsAndConversions)
{
    // The rows fix results that are easy to change by accident: mod keeps the sign of the dividend
    // (-7 mod 3 is -1), / on integers gives a real (7 / 2 is 3.5), and round takes a half away
    // from zero (-2.5 gives -3). bittest returns the selected bits, not a boolean: 13 is binary
    // 1101, so mask 4 gives 4, mask 2 gives 0 and mask 12 gives 12. A negative strfmt width pads
    // on the right. The row with random checks only properties that hold for the drawn values,
    // since the values themselves are not fixed.
    const Case cases[] = {
        {"writeln(1 + 2 * 3, \" \", 7 div 2, \" \", -7 mod 3)", "7 3 -1\n"},
        {"writeln(7 / 2, \" \", 2 ^ 10, \" \", 1.5 + 1)", "3.5 1024 2.5\n"},
        {"writeln(\"x\" + 3, \"|\", \"y\" + 2.5, \"|\", \"b\" + true)", "x3|y2.5|btrue\n"},
        {"writeln(3 < 4, \" \", \"abc\" < \"abd\", \" \", \"b\" >= \"c\", \" \", 2.0 = 2)",
         "true true false true\n"},
        {"writeln(abs(-3), \" \", abs(-2.5), \" \", floor(2.7), \" \", ceil(2.1), \" \", round(-2.5))",
         "3 2.5 2 3 -3\n"},
        {"writeln(sqrt(16), \" \", exp(0), \" \", ln(1), \" \", log(100), \" \", isodd(7), \" \", isodd(-4))",
         "4 1 0 2 true false\n"},
        /* bittest: the bits of the first argument selected by the mask */
        {"declarations n: integer end-declarations\nn := 13\n"
         "writeln(bittest(n, 4), \" \", bittest(n, 2), \" \", bittest(n, 12), \" \", bittest(-1, 256), "
         "\" \", bittest(n, 1) <> 0)",
         "4 0 12 256 true\n"},
        {"writeln(integer(3.9), \" \", integer(\"42\"), \" \", real(\"2.5\") * 2, \" \", string(12) + \"!\")",
         "3 42 5 12!\n"},
        {"writeln(strlen(\"hello\"), \" \", substr(\"hello\", 2, 4), \" \", strfmt(7, 3), \"|\", strfmt(\"ab\", -4), \"|\")",
         "5 ell   7|ab  |\n"},
        {"writeln(strfmt(3.14159, 8, 2), \"|\", if(2 > 1, \"yes\", \"no\"), \"|\", if(false, 1, 2.5))",
         "    3.14|yes|2.5\n"},
        {"writeln(\"100%\", \" \", 5, \"%\")", "100% 5%\n"},
        {"writeln(strfmt(true, 6), \"|\", strfmt(false, -6), \"|\", strfmt(2.5, 5), \"|\")", "  true|false |  2.5|\n"},
        {"write(\"a\")\nwrite(\"b\")\nwriteln\nwriteln(\"c\")", "ab\nc\n"},
        {"writeln(3 in 1..5, \" \", 7 not in 1..5, \" \", 2.5 in 1..2)", "true true false\n"},
        {"declarations x: real end-declarations\nx := random\nwriteln(x > 0 and x < 1, \" \", random <> x)", "true true\n"},
        {"writeln(integer(true), \" \", boolean(0), \" \", boolean(\"true\"), \" \", real(3) / 2, \" \", string(false), \" \", -(-2.5))",
         "1 false true 1.5 false 2.5\n"},
    };
    CHECK_TABLE(cases);
}

TEST_F(GenOutput, WidthsAndPrecisions)
{
    // The forms value:width and value:width:decimals follow the same padding rule as strfmt: a
    // positive width aligns right, a negative one left. An integer given decimals prints like a
    // real, so 2:6:1 is "2.0" padded to six characters. Width and decimals may be expressions:
    // with w = 6, 1.5:w:w-4 asks for two decimals in six columns.
    const Case cases[] = {
        {"writeln(42:5, \"|\", 42:-5, \"|\")", "   42|42   |\n"},
        {"writeln(3.14159:8:2, \"|\", 2:6:1, \"|\")", "    3.14|   2.0|\n"},
        {"writeln(\"s\":-4, \"|\", \"s\":4, \"|\", true:6, \"|\")", "s   |   s|  true|\n"},
        {"writeln(2.5:6, \"|\")", "   2.5|\n"},
        {"declarations w: integer end-declarations\nw := 6\nwriteln(12:w, \"|\", \"ab\":-w, \"|\", 1.5:w:w-4, \"|\")",
         "    12|ab    |  1.50|\n"},
    };
    CHECK_TABLE(cases);
}

TEST_F(GenOutput, ControlFlow)
{
    // The loop up to 2147483647 must stop after its last value although the counter cannot be
    // raised beyond it in 32 bits. In the row with t(), n counts the calls and so shows which
    // operands were evaluated: the two if conditions and the negated one bring it to 1, 2 and 4,
    // and the while test to 5. The final writeln reads n three times between further calls and
    // prints 5, 6 and 7, which also fixes left to right evaluation of its arguments. In the nested
    // loops break leaves just the inner one.
    const Case cases[] = {
        {"forall(i in 1..3, j in i..3 | i <> j) write(i, j, \" \")\nwriteln", "12 13 23 \n"},
        {"forall(i in 1..10) do\n if i = 3 then next end-if\n if i > 5 then break end-if\n write(i)\nend-do\nwriteln",
         "1245\n"},
        {"declarations k: integer end-declarations\nwhile (k < 5) do k += 1; if k = 2 then next end-if; write(k) end-do\nwriteln",
         "1345\n"},
        {"declarations k: integer end-declarations\nrepeat\n k += 2\n write(k)\nuntil k >= 6\nwriteln", "246\n"},
        {"forall(i in 1..7) do\n case i of\n 1: write(\"a\")\n 2..4: write(\"b\")\n 5, 7: write(\"c\")\n else write(\"-\")\n end-case\nend-do\nwriteln",
         "abbbc-c\n"},
        {"declarations s: string end-declarations\ns := \"y\"\ncase s of\n\"x\": writeln(1)\n\"y\": writeln(2)\nend-case", "2\n"},
        {"declarations n: integer end-declarations\nn := 5\nif n < 3 then writeln(\"small\") elif n < 10 then writeln(\"mid\") else writeln(\"big\") end-if",
         "mid\n"},
        {"forall(i in 1..0) writeln(\"never\")\nforall(i in 2147483646..2147483647) write(i, \" \")\nwriteln", "2147483646 2147483647 \n"},
        {"declarations n: integer end-declarations\nfunction t(x: boolean): boolean\n n += 1\n returned := x\nend-function\n"
         "if t(false) and t(true) then writeln(\"no\") end-if\nif t(true) or t(false) then write(\"y\") end-if\n"
         "if not (t(false) or t(false)) then write(\"z\") end-if\nwhile (t(false) and t(true)) writeln\n"
         "writeln(n, \" \", t(false) and t(true), \" \", n, \" \", if(t(true) or t(true), 1, 2), \" \", n)",
         "yz5 false 6 1 7\n"},
        {"forall(i in 1..3) do\n forall(j in 1..3) do\n if j = 2 then break end-if\n write(i, j, \" \")\n end-do\nend-do\nwriteln",
         "11 21 31 \n"},
    };
    CHECK_TABLE(cases);
}

TEST_F(GenOutput, SubroutinesRecursionOverloading)
{
    // Overloads are chosen by argument type and count: f(1) takes the integer version although an
    // integer would also convert to real, as half(3) shows. The even and odd pair needs the
    // forward declaration because each calls the other. A subroutine without parameters is called
    // by its bare name, both as a statement (bump) and inside an expression (two + two).
    const Case cases[] = {
        {"function fact(n: integer): integer\n if n <= 1 then returned := 1 else returned := n * fact(n - 1) end-if\nend-function\nwriteln(fact(10))",
         "3628800\n"},
        {"function f(x: integer): string\n returned := \"int\"\nend-function\nfunction f(x: real): string\n returned := \"real\"\nend-function\nfunction f(x: string, y: integer): string\n returned := x + y\nend-function\nwriteln(f(1), \" \", f(1.5), \" \", f(\"s\", 2))",
         "int real s2\n"},
        {"forward function even(n: integer): boolean\nfunction odd(n: integer): boolean\n if n = 0 then returned := false else returned := even(n - 1) end-if\nend-function\nfunction even(n: integer): boolean\n if n = 0 then returned := true else returned := odd(n - 1) end-if\nend-function\nwriteln(even(10), \" \", odd(7))",
         "true true\n"},
        {"procedure show(a: integer, b: real, c: string)\n declarations t: real end-declarations\n t := a + b\n writeln(c, t)\nend-procedure\nshow(1, 2, \"sum=\")\nshow(2, 0.5, \"sum=\")",
         "sum=3\nsum=2.5\n"},
        {"function half(x: real): real\n returned := x / 2\nend-function\nwriteln(half(3))", "1.5\n"},
        {"declarations g: integer end-declarations\nprocedure bump\n g += 1\nend-procedure\nbump; bump\nwriteln(g)", "2\n"},
        {"function fib(n: integer): integer\n if n < 2 then returned := n else returned := fib(n-1) + fib(n-2) end-if\nend-function\nforall(i in 0..10) write(fib(i), \" \")\nwriteln",
         "0 1 1 2 3 5 8 13 21 34 55 \n"},
        {"function two: integer\n returned := 2\nend-function\nwriteln(two + two)", "4\n"},
    };
    CHECK_TABLE(cases);
}

TEST_F(GenOutput, ConstantsAndParameters)
{
    // The full model text is written out here because the parameters block stands ahead of the
    // declarations.
    const std::string src = "model t\nparameters\n N = 3\n R = 1.5\n S = \"abc\"\n B = false\nend-parameters\n"
                            "declarations\n M = N * 2\n C = 10\n T = \"k\" + C\nend-declarations\n"
                            "writeln(N, \" \", R, \" \", S, \" \", B, \" \", M, \" \", C, \" \", T)\nend-model\n";
    EXPECT_EQ(output(src), "3 1.5 abc false 6 10 k10\n");
    // Values given for the run replace the defaults, and constants built on them must follow: with
    // N=7, M = N * 2 prints 14. C and T do not depend on a parameter and stay as they were.
    EXPECT_EQ(output(src, "N=7,S=xyz,B=true,R=-2"), "7 -2 xyz true 14 10 k10\n");
    /* A string given for the run compares equal to the same literal. */
    const std::string cmp = "model t\nparameters\n S = \"abc\"\nend-parameters\n"
                            "writeln(S = \"xyz\", \" \", S <> \"xyz\", \" \", S + \"\" = \"xyz\")\nend-model\n";
    EXPECT_EQ(output(cmp, "S=xyz"), "true false true\n");
}

TEST_F(GenOutput, ControlParameters)
{
    // Parameter names match without regard to case: ZEROTOL is set and zerotol is read back. With
    // a tolerance of 0.25, 1.0 and 1.2 compare equal because they differ by 0.2, and the value 0.2
    // itself prints as 0. The model name t is the one model() gives to the body.
    const Case cases[] = {
        {"setparam(\"realfmt\", \"%.3f\")\nwriteln(1.5, \" \", getparam(\"realfmt\"))", "1.500 %.3f\n"},
        {"setparam(\"ZEROTOL\", 0.25)\nwriteln(1.0 = 1.2, \" \", getparam(\"zerotol\") * 10, \" \", 0.2)", "true 2.5 0\n"},
        {"writeln(getparam(\"modelname\"))", "t\n"},
    };
    CHECK_TABLE(cases);
}

} // namespace

namespace {

/* The example model of the repository and the output it must print. */
TEST_F(GenOutput, LoanExample)
{
    std::string src = slurp(std::string(VORLA_SOURCE_DIR) + "/examples/loan.vrl");
    std::string want = slurp(std::string(VORLA_SOURCE_DIR) + "/examples/loan.out");
    // Stops the test before an empty source is compiled, so a failure to read the example is not
    // reported as a wrong output.
    ASSERT_FALSE(src.empty());
    EXPECT_EQ(output(src), want);
}

} // namespace
