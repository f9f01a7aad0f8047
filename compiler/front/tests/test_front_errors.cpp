/*
 * Broken sources against their expected messages (number, line, column,
 * text): one message per error, recovery to the next statement or
 * declaration so that later errors are found too, and messages in source
 * order. Sources are wrapped in "model M" ... "end-model" unless they hold
 * their own model line; the wrapped source begins on line 2.
 */
#include <gtest/gtest.h>

#include "front_support.h"

struct error_case {
    int wrap;
    const char *src;
    const char *messages;
};

static const error_case lexical_cases[] = {
    {1, "x := 1 (! never closed\n y := 2", "E-100 (2,8) Unterminated comment\n"
                                          "E-126 (5,1) `end-model' expected before end of file to close `model' of line 1\n"},
    {1, "s := \"abc", "E-101 (2,6) Unfinished string\n"
                      "E-126 (4,1) `end-model' expected before end of file to close `model' of line 1\n"},
    {1, "s := \"a\\400b\" + \"\\0\" + \"\\u0000\"\nt := 1",
     "E-102 (2,8) Invalid character\nE-102 (2,18) Invalid character\nE-102 (2,25) Invalid character\n"},
    {1, "x := 1e + 2\ny := 2.5E-", "E-103 (2,8) Digit expected for constant exponent\n"
                                  "E-103 (3,11) Digit expected for constant exponent\n"},
    {1, "x := 1 $ 2\ny := 3 # 4\nz := \xc3\xa9", "E-104 (2,8) Unexpected character `$'\n"
                                              "E-104 (3,8) Unexpected character `#'\n"
                                              "E-104 (4,6) Unexpected character `\xc3\xa9'\n"},
    {1, "x := 1\nend-iff\ny := 2", "E-105 (3,1) Unknown block end `end-iff'\n"},
    {1, "if a then\n b := 1\nend-fi\nforall(i in I) do\n c := 1\nend-dp\nd := 1",
     "E-105 (4,1) Unknown block end `end-fi'\nE-105 (7,1) Unknown block end `end-dp'\n"},
    {1, "x := 1e999", "E-106 (2,6) Number `1e999' out of range\n"},
    {0, "!@encoding latin1\nmodel M end-model", "E-107 (1,12) Unsupported source encoding `latin1'\n"},
    {1, "include\nx := 1\ninclude 3", "E-114 (2,1) File name expected after `include'\n"
                                     "E-114 (4,1) File name expected after `include'\n"},
};

static const error_case syntax_cases[] = {
    {1, "declarations\n a: integr x\n b: array(1..3 of real\n c: integer\n 5\nend-declarations",
     "E-124 (3,12) End of statement expected before `x'\n"
     "E-120 (4,16) `)' expected before `of'\n"
     "E-131 (6,2) Declaration expected before `5'\n"},
    {1, "a := 3 +\nif a > then\n  writeln(\"x\")\nend-if\nforall(i in ) do\n  a := a * 2\nend-do\nb := 1",
     "E-121 (3,1) Expression expected before `if'\n"
     "E-121 (3,8) Expression expected before `then'\n"
     "E-121 (6,13) Expression expected before `)'\n"},
    {1, "if a = 1 then\n  b := 2\nend-do\nc := 1",
     "E-126 (4,1) `end-if' expected before `end-do' to close `if' of line 2\n"},
    {1, "end-if\nelse\nx := 1",
     "E-125 (2,1) Unexpected `end-if'\nE-125 (3,1) Unexpected `else'\n"},
    {1, "forall(i in R) do\n  if a then\n    b := 1\n",
     "E-126 (6,1) `end-if' expected before `end-model' to close `if' of line 3\n"
     "E-126 (6,1) `end-do' expected before `end-model' to close `forall' of line 2\n"},
    {0, "model M\nforall(i in R) do\n  if a then\n    b := 1\n",
     "E-126 (5,1) `end-if' expected before end of file to close `if' of line 3\n"},
    {1, "procedure p\n  x := 1\nprocedure q\nend-procedure",
     "E-126 (4,1) `end-procedure' expected before `procedure' to close `procedure' of line 2\n"},
    {1, "a := b c\nd := (1 + 2\ne := 3", "E-124 (2,8) End of statement expected before `c'\n"
                                         "E-120 (3,12) `)' expected before end of line\n"},
    {1, "1 := 2\nf(x) := 3\na + b := 4", "E-130 (2,1) Cannot assign to this expression\n"
                                         "E-130 (4,3) Cannot assign to this expression\n"},
    {1, "x := if(a, b)\ny := r.\nz := sum(1 in I) 2",
     "E-135 (2,8) `if' needs a condition and two values\n"
     "E-122 (3,8) Identifier expected before end of line\n"
     "E-133 (4,10) Index `name in set' expected before `1'\n"},
    {1, "while a < 3 do a += 1 end-do\ncase of\n 1: x := 2\nend-case",
     "E-120 (2,7) `(' expected before `a'\nE-121 (3,6) Expression expected before `of'\n"},
    {1, "options explterm\na := 1\nb := 2;", "E-120 (3,7) `;' expected before end of line\n"},
    {1, "options nosuch, explterm", "W-140 (2,9) Unknown option `nosuch' ignored\n"},
    {1, "parameters\n A = 1\n B 2\n 3\nend-parameters",
     "E-120 (4,4) `=' expected before `2'\nE-132 (5,2) Parameter expected before `3'\n"},
    {1, "function f(a: integer)\n returned := a\nend-function\nuses x",
     "E-120 (2,23) `:' expected before end of line\nE-120 (5,6) `string' expected before `x'\n"},
    {1, "initializations into F\n a b\nend-initializations\ninitializations from F\n"
        " [a, b]\n 3 c\n evaluation of x\nend-initializations",
     "E-120 (2,17) `from' expected before `into'\n"
     "E-120 (6,8) `as' expected before end of line\n"
     "E-122 (7,2) Identifier expected before `3'\n"
     "E-120 (8,17) `as' expected before end of line\n"},
    {0, "x := 1\nmodel M\nend-model\ny", "E-128 (1,1) `model' expected before `x'\n"
                                        "E-129 (4,1) Text after `end-model'\n"},
    {0, "", "E-128 (1,1) `model' expected before end of file\n"},
};

static void run_cases(const error_case *cases, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        parsed p = parse_source(cases[i].src, cases[i].wrap);
        EXPECT_EQ(p.messages, cases[i].messages) << cases[i].src;
        EXPECT_EQ(p.rc, strstr(cases[i].messages, "E-") ? 1 : 0) << cases[i].src;
    }
}

TEST(FrontErrors, Lexical) { run_cases(lexical_cases, std::size(lexical_cases)); }
TEST(FrontErrors, Syntax) { run_cases(syntax_cases, std::size(syntax_cases)); }
