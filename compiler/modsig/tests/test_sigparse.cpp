/*
 * The signature parser on a table of texts: every item form, both forms
 * of the result prefix, and malformed texts, which must give an error and
 * leave nothing behind. A sweep over all short texts of the signature
 * alphabet checks that no input crashes the parser or the item printer.
 */
#include <gtest/gtest.h>

#include <string>

#include "modsig.h"

namespace {

std::string params_text(const vms_sig &s)
{
    std::string t;
    for (size_t i = 0; i < s.params.size(); i++)
        t += (i ? ", " : "") + vms_item_text(s.params[i]);
    return t;
}

struct good_case {
    const char *sig;
    const char *params; /* the items as users read them */
    const char *result; /* module-type result name, "" when none */
};

const good_case kGood[] = {
    {"", "", ""},
    {"i", "integer", ""},
    {"rsbvc", "real, string, boolean, mpvar, linctr", ""},
    {"|xmldoc|i", "xmldoc, integer", ""},
    {"!xmldoc!s", "xmldoc, string", ""},
    {"|mpproblem.nl|", "mpproblem.nl", ""},
    {"Es", "set of string", ""},
    {"L|xmldoc|", "list of xmldoc", ""},
    {"|xmldoc|isLi", "xmldoc, integer, string, list of integer", ""},
    {"Av.r", "array (mpvar) of real", ""},
    {"As.s", "array (string) of string", ""},
    {"AI.iAI.iAI.c", "array (range) of integer, array (range) of integer, array (range) of linctr", ""},
    {"iA.rA.rii", "integer, array of real, array of real, integer, integer", ""},
    {"Ais.r", "array (integer,string) of real", ""},
    {"A|t|I.b", "array (t,range) of boolean", ""},
    {"aelI", "array, set, list, range", ""},
    {"ELi", "set of list of integer", ""},
    {"s*", "string, ...", ""},
    {"*", "...", ""},
    {"text:|xmldoc|i", "xmldoc, integer", "text"},
    {"|text|:|xmldoc|isLi", "xmldoc, integer, string, list of integer", "text"},
    {"!t!:i", "integer", "t"},
    {"logctr:c", "linctr", "logctr"},
    {"msobj:", "", "msobj"},
};

TEST(SigParse, ReadsEveryItemForm)
{
    for (const good_case &c : kGood) {
        vms_sig s;
        std::string err;
        ASSERT_EQ(vms_parse_sig(c.sig, &s, &err), 0) << c.sig << ": " << err;
        EXPECT_EQ(params_text(s), c.params) << c.sig;
        EXPECT_EQ(s.result_is_extn, c.result[0] != 0) << c.sig;
        EXPECT_EQ(s.result_tname, c.result) << c.sig;
    }
    vms_sig s;
    EXPECT_EQ(vms_parse_sig(nullptr, &s, nullptr), 0) << "a null text is the empty signature";
    EXPECT_TRUE(s.params.empty());
}

TEST(SigParse, KeepsTheStructureOfContainers)
{
    vms_sig s;
    ASSERT_EQ(vms_parse_sig("AIs.|t|A.rEi", &s, nullptr), 0);
    ASSERT_EQ(s.params.size(), 3u);
    const vms_item &a = s.params[0];
    EXPECT_EQ(a.kind, VMS_ARRAY);
    EXPECT_FALSE(a.any);
    ASSERT_EQ(a.index.size(), 2u);
    EXPECT_EQ(a.index[0].kind, VMS_RANGE);
    EXPECT_EQ(a.index[1].kind, VMS_STRING);
    ASSERT_EQ(a.elem.size(), 1u);
    EXPECT_EQ(a.elem[0].kind, VMS_EXTN);
    EXPECT_EQ(a.elem[0].tname, "t");
    EXPECT_TRUE(s.params[1].any) << "no index letter: any indexing";
    EXPECT_EQ(s.params[1].elem[0].kind, VMS_REAL);
    EXPECT_EQ(s.params[2].kind, VMS_SET);
    EXPECT_EQ(s.params[2].elem[0].kind, VMS_INT);
}

TEST(SigParse, RefusesMalformedTexts)
{
    const char *bad[] = {
        "q", "i?", "|abc", "||", "|a b|", "!a|", "Ai", "A", "AX.r", "A.", "E", "L", "E*",
        "*i", "**", "A.*", ":i", "||:i", "a:b:i", "|a|b:i", "x y:i", "A|t.r",
    };
    for (const char *t : bad) {
        vms_sig s;
        s.params.resize(3);
        std::string err;
        EXPECT_EQ(vms_parse_sig(t, &s, &err), -1) << t;
        EXPECT_FALSE(err.empty()) << t;
        EXPECT_TRUE(s.params.empty()) << t;
        EXPECT_FALSE(s.result_is_extn) << t;
    }
    /* Nesting: a few levels are fine, a hostile depth is an error. */
    vms_sig s;
    EXPECT_EQ(vms_parse_sig((std::string(8, 'E') + "i").c_str(), &s, nullptr), 0);
    EXPECT_EQ(vms_parse_sig((std::string(100000, 'E') + "i").c_str(), &s, nullptr), -1);
    EXPECT_EQ(vms_parse_sig(std::string(100000, 'A').c_str(), &s, nullptr), -1);
}

TEST(SigParse, NoShortTextCrashes)
{
    const char alphabet[] = "irsbvcIaelAEL.|!:*xt";
    const int n = sizeof alphabet - 1;
    int parsed = 0;
    for (int a = 0; a < n; a++)
        for (int b = 0; b < n; b++)
            for (int c = 0; c < n; c++)
                for (int d = 0; d <= n; d++) {
                    char t[5] = {alphabet[a], alphabet[b], alphabet[c],
                                 d < n ? alphabet[d] : '\0', '\0'};
                    vms_sig s;
                    if (vms_parse_sig(t, &s, nullptr) == 0) {
                        parsed++;
                        for (const vms_item &it : s.params)
                            EXPECT_FALSE(vms_item_text(it).empty()) << t;
                    }
                }
    EXPECT_GT(parsed, 0);
}

TEST(SigParse, RendersFunctionsForErrors)
{
    vms_function f;
    f.name = "xmlfind";
    f.result = VMS_EXTN;
    ASSERT_EQ(vms_parse_sig("text:|xmldoc|iLi", &f.sig, nullptr), 0);
    EXPECT_EQ(vms_render_function(f), "xmlfind(xmldoc, integer, list of integer): text");
    vms_function p;
    p.name = "msprint";
    ASSERT_EQ(vms_parse_sig("s*", &p.sig, nullptr), 0);
    EXPECT_EQ(vms_render_function(p), "msprint(string, ...)");
    vms_function g;
    g.name = "getx";
    g.result = VMS_REAL;
    EXPECT_EQ(vms_render_function(g), "getx: real");
}

} // namespace
