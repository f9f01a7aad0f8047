/*
 * The printed form of messages as hosts read it: each line is parsed back
 * with the two scanf patterns an IDE uses for compiler lines (kind, number,
 * line, column, file and text; or the line-only form). Also the sink that
 * receives lines as they happen, the translate hook and the error limit.
 */
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "front_support.h"

// Checks the text that leaves the front end: single lines from vf_msg_line, lines passed to a sink
// during a parse, and the list left when the error limit is hit. A column of 0 selects the
// line-only form, any other column here the (line,column) form.
TEST(FrontMessages, LinesParseWithTheHostPatterns)
{
    vf_diag d;
    int f = vf_diag_addfile(&d, "/models/a b.vrl");
    // The format puts quotes round the first argument but not the second, which brings its own;
    // that lets the second also be plain words such as `end of line'.
    vf_report(&d, VF_E_EXPECTED, f, 12, 7, ")", "`of'");
    vf_report(&d, VF_W_UNKNOWN_OPTION, f, 3, 0, "zz");
    ASSERT_EQ(d.msgs.size(), 2u);
    std::string l1 = vf_msg_line(&d, &d.msgs[0]);
    EXPECT_EQ(l1, "Vorla: E-120 at (12,7) of `/models/a b.vrl': `)' expected before `of'.\n");
    char kind = 0, file[256] = "", text[200] = "";
    int num = 0, line = 0, col = 0;
    // The file name is read up to the closing quote, so the blank in it survives. The last item
    // stops only at a byte 1, which does not occur, and so takes the line end too. Skipped items
    // are not counted, which gives 6.
    ASSERT_EQ(sscanf(l1.c_str(), "Vorla: %c-%d %*s (%d,%d) %*s `%255[^']%*s %199[^\1]", &kind,
                     &num, &line, &col, file, text),
              6);
    EXPECT_EQ(kind, 'E');
    EXPECT_EQ(num, 120);
    EXPECT_EQ(line, 12);
    EXPECT_EQ(col, 7);
    EXPECT_STREQ(file, "/models/a b.vrl");
    EXPECT_STREQ(text, "`)' expected before `of'.\n");

    std::string l2 = vf_msg_line(&d, &d.msgs[1]);
    EXPECT_EQ(l2, "Vorla: W-140 at line 3 of `/models/a b.vrl': Unknown option `zz' ignored.\n");
    ASSERT_EQ(sscanf(l2.c_str(), "Vorla: %c-%d %*s %*s %d %*s `%255[^']%*s %199[^\1]", &kind, &num,
                     &line, file, text),
              5);
    EXPECT_EQ(kind, 'W');
    EXPECT_EQ(line, 3);
    EXPECT_EQ(d.nerrors, 1);
    EXPECT_EQ(d.nwarnings, 1);
}

static void collect(void *ctx, const char *line)
{
    *(std::string *)ctx += line;
}

// Looks up by the English format, not by message number. Null means no translation, and the
// original format is used, as E-104 and E-121 show below.
static const char *shout(void *, const char *format)
{
    return strcmp(format, "Unexpected %s") == 0 ? "UNEXPECTED %s" : nullptr;
}

TEST(FrontMessages, SinkGetsLinesInSourceOrderAndTranslations)
{
    std::string out;
    vf_diag d;
    d.sink = collect;
    d.sink_ctx = &out;
    d.translate = shout;
    std::string src = "model M\n x := $\n end-do\n y := 1 +\nend-model\n";
    vf_unit u;
    EXPECT_EQ(vf_parse_text("s.vrl", src.data(), src.size(), nullptr, &d, &u), 1);
    EXPECT_EQ(out, "Vorla: E-104 at (2,7) of `s.vrl': Unexpected character `$'.\n"
                   "Vorla: E-125 at (3,2) of `s.vrl': UNEXPECTED `end-do'.\n"
                   "Vorla: E-121 at (5,1) of `s.vrl': Expression expected before `end-model'.\n");
    vf_unit_free(&u);
}

TEST(FrontMessages, ErrorLimitStopsWithOneClosingMessage)
{
    std::string src = "model M\n";
    for (int i = 0; i < 50; i++)
        src += "x := )\n";
    src += "end-model\n";
    vf_diag d;
    d.max_errors = 10;
    vf_unit u;
    EXPECT_EQ(vf_parse_text("m.vrl", src.data(), src.size(), nullptr, &d, &u), 1);
    ASSERT_EQ(d.msgs.size(), 11u);
    EXPECT_EQ(d.msgs[9].line, 11);
    EXPECT_EQ(d.msgs[10].number, VF_E_TOO_MANY);
    EXPECT_EQ(d.msgs[10].text, "Too many errors, compilation stopped");
    vf_unit_free(&u);
}
