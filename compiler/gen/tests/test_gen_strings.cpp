/*
 * String functions compiled from Vorla source and run: lengths, substrings
 * and widths counted in UTF-8 characters (one- to four-byte characters),
 * out-of-range positions, and the text conversions of numbers and
 * booleans.
 */
#include "genfixture.h"

using namespace gentest;

class GenStrings : public GenTest {};

#define EA "\xc3\xa9"             /* two bytes */
#define EURO "\xe2\x82\xac"         /* three bytes */
#define CLEF "\xf0\x9d\x84\x9e"    /* four bytes */

TEST_F(GenStrings, Utf8CountsAndCuts)
{
    struct {
        const char *expr;
        const char *want;
    } cases[] = {
        {"strlen(\"ab" EURO "\")", "3"},
        {"strlen(\"\")", "0"},
        {"strlen(\"" CLEF "x\")", "2"},
        {"getsize(\"" EA EA "\")", "2"},
        {"substr(\"" EA EURO EA "\", 2, 3)", EURO EA},
        {"substr(\"" EA EURO EA "\", 0, 1)", EA},
        {"substr(\"" EA EURO EA "\", 4, 9)", ""},
        {"substr(\"abc\", 3, 2)", ""},
        {"substr(\"abc\", 2, 99)", "bc"},
        {"substr(\"a" CLEF "b\", 2, 2)", CLEF},
        {"strfmt(\"" EA "\", 3)", "  " EA},
        {"strfmt(\"" EA "\", -3)", EA "  "},
        {"strfmt(\"" EA "x\", 1)", EA "x"},
        {"strfmt(\"abc\", 0)", ""},
        {"strfmt(true, -6)", "true  "},
        {"strfmt(3.14159, 8, -2)", "    3.14"},
        {"string(-12) + string(false) + string(2.5)", "-12false2.5"},
        {"string(boolean(\"True\")) + string(boolean(\"TRUE\"))", "falsetrue"},
    };
    std::string src = "model t\n", want;
    for (const auto &c : cases) {
        src += std::string("writeln(\"[\", ") + c.expr + ", \"]\")\n";
        want += std::string("[") + c.want + "]\n";
    }
    src += "end-model\n";
    EXPECT_EQ(output(src), want);
}

/* Joins one after the other, texts, integers and text constants, with
 * empty texts among them: the same texts (equal to the constants they
 * spell) however long the chain. */
TEST_F(GenStrings, ChainsOfJoins)
{
    struct {
        const char *expr;
        const char *want;
    } cases[] = {
        {"\"a\" + 1 + \"b\" + \"c\"", "a1bc"},
        {"e + e + e", ""},
        {"e + 7", "7"},
        {"e + 7 + e", "7"},
        {"e + \"x\" + e + \"y\"", "xy"},
        {"s + (-2147483647 - 1) + \":\"", "ab-2147483648:"},
        {"s + 0", "ab0"},
        {"\"a\" + \"b\" + \"c\" + \"d\" + \"e\" + \"f\" + \"g\" + \"h\" + \"i\" + \"j\" + \"k\" + "
         "\"l\" + \"m\" + \"n\" + \"o\" + \"p\" + \"q\" + \"r\" + \"s\" + \"t\"",
         "abcdefghijklmnopqrst"},
        {"string(s + \"c\" + \"d\" = \"abcd\") + string(s + 1 + \"z\" = \"ab1z\")", "truetrue"},
        {"string(e + e = e) + string(e + \"\" + e = \"\")", "truetrue"},
        {"strlen(s + \"" EURO "\" + 12 + \"" EA "\")", "6"},
    };
    std::string src = "model t\ndeclarations e, s: string end-declarations\ns := \"ab\"\n", want;
    for (const auto &c : cases) {
        src += std::string("writeln(\"[\", ") + c.expr + ", \"]\")\n";
        want += std::string("[") + c.want + "]\n";
    }
    src += "end-model\n";
    EXPECT_EQ(output(src), want);
}

/* A text built in a loop: appended pieces keep their characters, and a
 * suffix is removed with -=. */
TEST_F(GenStrings, BuildAndTrim)
{
    std::string src = model("declarations s: string end-declarations\n"
                            "forall(i in 1..3) s += \"" EURO "\" + i\n"
                            "writeln(s, \" \", strlen(s), \" \", substr(s, 3, 4))\n"
                            "s -= \"" EURO "3\"\nwriteln(s)\ns -= \"zz\"\nwriteln(s)");
    EXPECT_EQ(output(src), EURO "1" EURO "2" EURO "3 6 " EURO "2\n" EURO "1" EURO "2\n" EURO "1" EURO "2\n");
}

/* s - t: s without a trailing t, s itself when it does not end with t;
 * computed at run time and folded when both are constants. */
TEST_F(GenStrings, DifferenceRemovesASuffix)
{
    std::string src = model("declarations s, t: string end-declarations\n"
                            "s := \"model" EURO ".dat\"\nt := \".dat\"\n"
                            "writeln(s - t, \"|\", s - \"x\", \"|\", t - s, \"|\", s - s, \"|\", s - \"\", \"|\", \"\" - t)\n"
                            "writeln(\"abcd\" - \"cd\", \"|\", \"cd\" - \"abcd\", \"|\", \"ab\" - \"ab\", \"|\", "
                            "(\"abab\" - \"ab\") - \"ab\", \"|\", strlen(s - \".dat\"))");
    EXPECT_EQ(output(src), "model" EURO "|model" EURO ".dat|.dat||model" EURO ".dat|\nab|cd||" "|6\n");
}

TEST_F(GenStrings, DifferenceNeedsTwoStrings)
{
    for (const char *body : {"writeln(\"ab\" - 1)", "writeln(2 - \"b\")"}) {
        bimwriter *w = nullptr;
        Result r = compile(model(body), vc_genopts{}, &w);
        bimw_destroy(w);
        EXPECT_EQ(r.rc, 2) << body;
        ASSERT_FALSE(r.numbers.empty()) << body;
        EXPECT_EQ(r.numbers[0], 202) << body << "\n" << r.msgs;
    }
}
