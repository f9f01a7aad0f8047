// Run-parameter texts: values set with setmodpar (quotes, backslashes,
// separators, blanks, line ends, very long texts) arrive in the submodel
// unchanged, with the entry after them intact; the text edits of
// setmodpar and resetmodpar; and the refusal of a bad name.
#include "jobsfixture.h"

#include <fstream>
#include <sstream>

namespace {

using jobstest::vrlstr;

// Runs small masters that build a parameter text with setmodpar and checks what becomes of it. One
// test hands the text to a submodel, which writes what it received to two files that the test
// reads back and compares exactly; the others stay in the master and look at the printed text or
// at the error. The submodel is built once by echo and loaded by a new master for each value. Its
// file names, OUTF and OUTF + ".t", must stay the same in echo and in the loop that reads them.
class JobsModpar : public jobstest::JobsTest {
  protected:
    std::string echo()
    {
        return bim("echo", "model echo\nuses \"vljobs\"\n"
                           "parameters\n  S = \"\"\n  T = \"\"\n  OUTF = \"\"\nend-parameters\n"
                           "fopen(OUTF, F_OUTPUT)\nwrite(S)\nfclose(F_OUTPUT)\n"
                           "fopen(OUTF + \".t\", F_OUTPUT)\nwrite(T)\nfclose(F_OUTPUT)\n"
                           "end-model\n");
    }
};

std::string long_text()
{
    // The three pieces have 6, 5 and 5 characters and 200 turns each, so the text is 3200
    // characters long and has special characters all through it, not just at its ends.
    std::string s;
    for (int i = 0; i < 600; i++)
        s += (i % 3 == 0) ? "q'\\\"=," : (i % 3 == 1 ? "ab=c\\" : " x y ");
    return s;
}

TEST_F(JobsModpar, ValuesArriveUnchanged)
{
    std::string sub = echo();
    const std::string values[] = {
        "plain",
        "",
        "it's",
        "a\"b",
        "x'y\\",          // ends in a backslash: must not eat the next entry
        "\\",
        "back\\slash",
        "x=1,b=2",
        "=lead",
        "a,b, c",
        "  pad  ",
        "tab\there\nline",
        "\\n is not a line end",
        "'",
        "\"quoted\"",
        long_text(),
    };
    int n = 0;
    for (const std::string &v : values) {
        // A new number for each value gives each run its own files, so output left by an earlier
        // value cannot pass for this one's.
        std::string outf = file(("v" + std::to_string(++n)).c_str());
        made.push_back(outf + ".t");
        // S is set twice on purpose. Setting a name again removes the old entry and appends the
        // new one, so the order becomes OUTF, S, T: the value under test has to replace "old", and
        // T follows it directly, where a badly ended S would damage it.
        std::string src = "model m\nuses \"vljobs\", \"vlsystem\"\n"
                          "declarations\n  M: Model\n  p: text\nend-declarations\n"
                          "setmodpar(p, \"S\", \"old\")\n"
                          "setmodpar(p, \"OUTF\", " + vrlstr(outf) + ")\n"
                          "setmodpar(p, \"S\", " + vrlstr(v) + ")\n"
                          "setmodpar(p, \"T\", \"after\")\n"
                          "load(M, " + vrlstr(sub) + ")\n"
                          "run(M, p)\n"
                          "waitfor(EVENT_END, -1, WAIT_EXACT)\n"
                          "writeln(getstatus(M))\n"
                          "end-model\n";
        EXPECT_EQ(output(src), "0\n") << v;
        EXPECT_EQ(gentest::slurp(outf), v);
        EXPECT_EQ(gentest::slurp(outf + ".t"), "after") << v;
    }
}

TEST_F(JobsModpar, EditsOfTheText)
{
    // In q, resetting "b" must match a whole entry name: neither the tail of "ab" nor the "b=1"
    // inside the value of x may be taken for it.
    std::string out = output("model m\nuses \"vljobs\", \"vlsystem\"\n"
                             "declarations\n  p, q: text\nend-declarations\n"
                             "setmodpar(p, \"a\", 1); setmodpar(p, \"b\", 2); setmodpar(p, \"c\", 3)\n"
                             "writeln(p)\n"
                             "resetmodpar(p, \"c\"); writeln(p)\n"
                             "setmodpar(p, \"c\", 3); resetmodpar(p, \"b\"); writeln(p)\n"
                             "setmodpar(p, \"a\", 5); writeln(p)\n"
                             "setmodpar(q, \"ab\", 1); setmodpar(q, \"x\", \"b=1\"); resetmodpar(q, \"b\")\n"
                             "writeln(q)\n"
                             "setmodpar(q, \"r\", 2.5); setmodpar(q, \"f\", true); "
                             "setmodpar(q, \"s\", \"abc\"); setmodpar(q, \"e\", \"\")\n"
                             "setmodpar(q, \"t\", p)\n"
                             "writeln(q)\n"
                             "end-model\n");
    // Setting a again moves it behind c. Numbers and booleans stand bare, "abc" gets single
    // quotes, and a value with an equals sign gets double quotes with a backslash before that
    // sign.
    EXPECT_EQ(out, "a=1,b=2,c=3\n"
                   "a=1,b=2\n"
                   "a=1,c=3\n"
                   "c=3,a=5\n"
                   "ab=1,x=\"b\\=1\"\n"
                   "ab=1,x=\"b\\=1\",r=2.5,f=true,s='abc',e='',t=\"c\\=3,a\\=5\"\n");
}

TEST_F(JobsModpar, BadNameIsRefused)
{
    gentest::Result r = run("model m\nuses \"vljobs\", \"vlsystem\"\n"
                            "declarations\n  p: text\nend-declarations\n"
                            "setmodpar(p, \" a\", 1)\nwriteln(\"after\")\nend-model\n");
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("JOBS: Invalid parameter name."), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

} // namespace
