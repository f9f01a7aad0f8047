/*
 * `save` and `jsonsave` to a file replace it as a whole: on a disk that
 * fills up, and in a process killed while it writes, the old file stays
 * whole and nothing is left beside it but, after a kill, the unfinished
 * new file under a hidden name; a save that succeeds replaces it whole.
 * Writing to the run's output stream (no file name) is not affected.
 */
#include "xmlfixture.h"

#include "../../../../runtime/tests/support/savefaults.h"

using namespace xmltest;

namespace {

const char *const LOAD_SAVE = R"(model t
uses "vlxml"
parameters
  F = ""
  O = ""
  J = 0
end-parameters
declarations
  d: xmldoc
end-declarations
setparam("ioctrl", true)
if J = 1 then
  jsonload(d, text(F))
  jsonsave(d, text(O))
else
  load(d, text(F))
  save(d, text(O))
end-if
writeln("saved ", getparam("iostatus"))
end-model
)";

const char *const OLD_XML = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<old>kept</old>\n";
const char *const OLD_JSON = "{\"old\": \"kept\"}\n";

/* A document of about n bytes in either syntax. */
std::string big_document(int json, size_t n)
{
    std::string s = json ? "[" : "<r>";
    for (int i = 0; s.size() < n; i++) {
        std::string v = std::to_string(i);
        s += json ? (i ? ",\"v" : "\"v") + v + "\"" : "<e a=\"" + v + "\">v" + v + "</e>";
    }
    return s + (json ? "]" : "</r>");
}

class WholeFile : public XmlTest {
  protected:
    std::string outdir;
    void SetUp() override
    {
        XmlTest::SetUp();
        outdir = dir + "/saves";
        ASSERT_EQ(mkdir(outdir.c_str(), 0700), 0);
    }
    void TearDown() override
    {
        (void)!system(("rm -rf " + q(outdir)).c_str());
        XmlTest::TearDown();
    }
    /* The input file of the given size and syntax, and the target holding
     * the old document. */
    void prepare(int json, size_t size, std::string *in, std::string *target)
    {
        *in = file(json ? "in.json" : "in.xml");
        write_file(*in, big_document(json, size));
        *target = outdir + (json ? "/doc.json" : "/doc.xml");
        write_file(*target, json ? OLD_JSON : OLD_XML);
    }
    gentest::Result save(int json, const std::string &in, const std::string &target)
    {
        return run_loaded("F=\"" + in + "\",O=\"" + target + "\",J=" + std::to_string(json));
    }
};

TEST_F(WholeFile, FullDiskKeepsTheOldFileWhole)
{
    load_model(LOAD_SAVE);
    for (int json = 0; json <= 1; json++) {
        std::string in, target;
        prepare(json, 1 << 20, &in, &target);
        gentest::Result r;
        savefaults::with_full_disk(64 * 1024, [&] { r = save(json, in, target); });
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out, "saved 0\n") << "the failed save is reported, json " << json;
        EXPECT_NE(r.err.find("rror"), std::string::npos) << r.err;
        EXPECT_EQ(gentest::slurp(target), json ? OLD_JSON : OLD_XML) << "json " << json;
        EXPECT_EQ(savefaults::hidden(outdir), "") << "nothing is left beside it";
        /* without the limit the same save replaces the file */
        r = save(json, in, target);
        EXPECT_EQ(r.out, "saved 0\n") << r.err;
        EXPECT_GT(gentest::slurp(target).size(), (size_t)(1 << 20)) << "json " << json;
        EXPECT_EQ(savefaults::hidden(outdir), "");
    }
}

TEST_F(WholeFile, KilledSaveKeepsTheOldFileWhole)
{
    load_model(LOAD_SAVE);
    for (int json = 0; json <= 1; json++) {
        std::string in, target;
        prepare(json, 4 << 20, &in, &target);
        int killed = savefaults::kill_while_saving(outdir, target, [&] { save(json, in, target); });
        ASSERT_EQ(killed, 1) << "the save ended before it could be stopped, json " << json;
        EXPECT_EQ(gentest::slurp(target), json ? OLD_JSON : OLD_XML) << "json " << json;
    }
}

/* A save that fails before it writes anything (an encoding that cannot
 * be written) leaves the file as it was, not empty. */
TEST_F(WholeFile, SaveRefusedAtTheStartKeepsTheOldFile)
{
    std::string target = outdir + "/doc.xml";
    write_file(target, OLD_XML);
    std::string src = xmlmodel("parameters\n O = \"\"\nend-parameters\n"
                               "declarations\n d: xmldoc\n n: integer\nend-declarations\n"
                               "n := addnode(d, 0, XML_LASTCHILD, XML_ELT, \"r\")\n"
                               "setencoding(d, \"no-such-encoding\")\n"
                               "setparam(\"ioctrl\", true)\nsave(d, text(O))\n"
                               "writeln(getparam(\"iostatus\") <> 0)\n");
    gentest::Result r = run(src, ("O=\"" + target + "\"").c_str());
    ASSERT_EQ(r.status, 0) << r.msgs << r.err;
    EXPECT_EQ(r.out, "true\n");
    EXPECT_NE(r.err.find("not supported"), std::string::npos) << r.err;
    EXPECT_EQ(gentest::slurp(target), OLD_XML);
    EXPECT_EQ(savefaults::hidden(outdir), "");
}

/* The run's output stream keeps its stream behaviour: what was written
 * before a failure stays written. */
TEST_F(WholeFile, SaveToTheOutputStreamIsWrittenAsItGoes)
{
    std::string src = xmlmodel("declarations\n d: xmldoc\n n: integer\nend-declarations\n"
                               "n := addnode(d, 0, XML_LASTCHILD, XML_ELT, \"r\")\n"
                               "writeln(\"before\")\nsave(d, text(\"\"))\njsonsave(d, text(\"\"))\n");
    gentest::Result r = run(src);
    ASSERT_EQ(r.status, 0) << r.msgs << r.err;
    EXPECT_EQ(r.out, "before\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r/>\n{\n  \"r\":null\n}\n");
}

} // namespace
