/*
 * The form-file reader without a display: what a form registers (ids,
 * groups and their bounds), and the results and messages of missing,
 * unknown and malformed parts.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string.h>

#include <fstream>

#include "../../../compiler/gen/tests/genfixture.h"

// Writes small XML forms into the test's directory and has a model load them with TADloadresource.
// The model prints which id the window got and how many ids the load used, which shows whether a
// refused form left anything behind. form() makes the file and load() runs the model on its path,
// with further statements added where a test has to look at the objects made.
DSO_INIT vltad_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interf);

namespace {

class Forms : public gentest::GenTest {
  protected:
    void SetUp() override
    {
        GenTest::SetUp();
        ASSERT_EQ(TRNMregstatdso("vltad", vltad_init), 0);
    }
    std::string form(const std::string &name, const std::string &text)
    {
        std::string path = dir + "/" + name;
        // The stream is a temporary, closed at the end of this statement, so the text is in the
        // file before a model opens it.
        std::ofstream(path) << text;
        made.push_back(path);
        return path;
    }
    /* Loads the file; prints the window id's offset from the first
     * resource id and how many resource ids the load used. */
    gentest::Result load(const std::string &path, const std::string &more = "")
    {
        // A failed load prints -1 itself instead of an offset. The TADid at the end draws an id of
        // its own, whose offset equals the number drawn before it: 0 5 means the window got the
        // first id and the load used five. The statements in more can use w.
        return run("model t\nuses \"vltad\"\nparameters\n FORM = \"\"\nend-parameters\n"
                   "declarations\n w: integer\nend-declarations\n"
                   "w := TADloadresource(FORM)\n"
                   "writeln(if(w = -1, -1, w - 1000000000), \" \", TADid - 1000000000)\n" +
                       more + "\nend-model\n",
                   ("FORM=" + path).c_str());
    }
};

// Opens the root element without closing it; each form text adds the end tag itself, except the
// one that tests a file cut short.
const char *const HEAD = "<?xml version=\"1.0\"?>\n<tad_head>\n";

std::string object(const std::string &attrs) { return "  <object " + attrs + "/>\n"; }

TEST_F(Forms, FormRegistersWindowControlsAndGroups)
{
    // Button a covers x 10 to 60 and y 10 to 30, list b x 100 to 130 and y 40 to 70. The group's
    // bounds are therefore 10, 10, 120 by 60. The member named nobody matches no object and is
    // passed over without a message.
    std::string f = form(
        "f.xml",
        std::string(HEAD) + " <form name=\"main\" title=\"T\" width=\"300\" height=\"200\">\n" +
            object("class=\"BUTTON\" id=\"7\" name=\"a\" posx=\"10\" posy=\"10\" width=\"50\" "
                   "height=\"20\" state=\"3\"") +
            object("class=\"LIST\" id=\"8\" name=\"b\" posx=\"100\" posy=\"40\" width=\"30\" "
                   "height=\"30\" state=\"11\"") +
            object("class=\"WINDOW\" id=\"9\" name=\"skipped\"") +
            object("class=\"NOSUCH\" id=\"10\" name=\"unknown\"") +
            "  <group name=\"pair\" id=\"77\" state=\"17\">\n"
            "   <member name=\"a\"/><member name=\"b\"/><member name=\"nobody\"/>\n"
            "  </group>\n"
            " </form>\n <form name=\"second\"/>\n</tad_head>\n");
    // The group is asked for as PAIR though the file says pair, so the lookup ignores case, and it
    // answers with the file's own id 77.
    gentest::Result r = load(f, "writeln(TADgroupgetid(\"PAIR\", w), \" \", TADgroupgetx(77), "
                                "\" \", TADgroupgety(77), \" \", TADgroupgetw(77), \" \", "
                                "TADgroupgeth(77))\n"
                                "writeln(TADloadresource(FORM) - 1000000000)\n"
                                "writeln(TADgroupgetw(77))");
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_EQ(r.status, 0) << r.err;
    /* window 0, two controls and the two skipped objects use ids 1 to 4;
     * the second load makes window 6 (after TADid's 5) and adds the first
     * load's objects of the same names to the group it finds again */
    EXPECT_EQ(r.out, "0 5\n77 10 10 120 60\n6\n120\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(Forms, MissingUnknownAndMalformedParts)
{
    // The result -1 0 means that the form was refused before any id was drawn. A bad number, size
    // or id in one place refuses the whole form, while an object without an id is left out alone
    // and uses none: 0 2 is the window and the kept button. Negative positions are valid.
    struct Case {
        const char *what;
        std::string text;
        const char *out, *err;
    } cases[] = {
        {"not XML", "this is not a form", "-1 0\n", ""},
        {"cut short", std::string(HEAD) + " <form name=\"main\">\n", "-1 0\n", ""},
        {"other root", "<form_head><form name=\"main\"/></form_head>", "-1 0\n", ""},
        {"no form", std::string(HEAD) + "</tad_head>", "-1 0\n", ""},
        {"malformed number",
         std::string(HEAD) + " <form name=\"m\">\n" + object("class=\"BUTTON\" id=\"1\" width=\"12px\"") +
             " </form>\n</tad_head>",
         "-1 0\n", ""},
        {"negative position",
         std::string(HEAD) + " <form name=\"m\" posx=\"-20\" posy=\"-5\">\n" +
             object("class=\"BUTTON\" id=\"1\" name=\"b\" posx=\"-3\" width=\"10\"") +
             " </form>\n</tad_head>",
         "0 2\n-20 -5 -3\n", ""},
        {"negative size",
         std::string(HEAD) + " <form name=\"m\" width=\"-5\"/>\n</tad_head>", "-1 0\n", ""},
        {"negative id", std::string(HEAD) + " <form name=\"m\">\n" +
                            object("class=\"BUTTON\" id=\"-1\"") + " </form>\n</tad_head>",
         "-1 0\n", ""},
        {"object without id",
         std::string(HEAD) + " <form name=\"m\">\n" + object("class=\"BUTTON\" name=\"lost\"") +
             object("class=\"BUTTON\" id=\"2\" name=\"kept\"") + " </form>\n</tad_head>",
         "0 2\n", "TAD Error: No valid ID found in resource file for object \"lost\".\n"},
        {"no objects: no groups",
         std::string(HEAD) + " <form name=\"m\">\n  <group name=\"g\" id=\"5\"/>\n </form>\n"
                             "</tad_head>",
         "0 1\n-1\n", "TAD Error: Could not find group with name=\"g\" for windowID 1000000000.\n"},
    };
    int n = 0;
    for (const Case &c : cases) {
        std::string f = form("case" + std::to_string(n++) + ".xml", c.text);
        std::string more;
        // The label also selects the extra statements, so a label changed in the table must be
        // changed here too, or the second output line will be missing. strcmp is needed because
        // what is a plain char pointer.
        if (strcmp(c.what, "no objects: no groups") == 0)
            more = "writeln(TADgroupgetid(\"g\", w))";
        else if (strcmp(c.what, "negative position") == 0)
            more = "writeln(TADgetx(w), \" \", TADgety(w), \" \", TADgetx(TADgetid(\"b\", w)))";
        gentest::Result r = load(f, more);
        ASSERT_EQ(r.rc, 0) << r.msgs;
        EXPECT_EQ(r.status, 0) << c.what << r.err;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
    }
    // A file that does not exist gives the same result as a malformed one, and the run goes on.
    gentest::Result r = load(dir + "/nosuch.xml");
    EXPECT_EQ(r.out, "-1 0\n");
    r = load("");
    EXPECT_NE(r.status, 0) << "an empty file name stops the run";
    // The load comes before the first writeln, so a run stopped there has printed nothing.
    EXPECT_EQ(r.out, "");
}

TEST_F(Forms, ReadOnlyFormFileIsRefused)
{
    // Permission bits do not hold root back, so the chmod below would have no effect.
    if (geteuid() == 0)
        GTEST_SKIP() << "running as root, which writes read-only files: needs an ordinary user";
    std::string f = form("ro.xml", std::string(HEAD) + " <form name=\"m\"/>\n</tad_head>");
    // The mode is set after the text is written. The file can still be read, yet the load must
    // fail, so reading access alone is not enough for TADloadresource.
    chmod(f.c_str(), 0444);
    EXPECT_EQ(load(f).out, "-1 0\n");
}

} // namespace
