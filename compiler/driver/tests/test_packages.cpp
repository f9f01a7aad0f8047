/*
 * Packages and annotations as hosts meet them: a package of our own (a
 * requirement, a public procedure, a record type, a constant, a version)
 * compiled into one folder and used by a model in another, found on the
 * module path; the package file's requirements listed by TRNMgetnextreq,
 * the model's packages by TRNMgetnextdep; a run-time error in package code
 * naming the package's file and line; a requirement the model leaves out;
 * and annotations read back with TRNMgetannotations and
 * TRNMgetnextanident.
 */
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "mc_support.h"
#include "trnm_mc.h"
#include "trnm_rt.h"
#include "vlintrospect.h"

using namespace mct;

namespace {

// Compile messages and the error text of a model that runs both end up in the captured text, so a
// test that does one after the other clears it in between to know which step spoke.
const int g_capture = capture_for_all_tests();

const char k_package[] =
    "!@doc.title The package itself\n"
    "package mypk\n"
    "version 1.2.3\n"
    "\n"
    "public declarations\n"
    "  Pair = public record\n"
    "    a, b: integer\n"
    "  end-record\n"
    "  PK_K = 7\n"
    "end-declarations\n"
    "\n"
    "requirements\n"
    "  NR: integer\n"
    "  procedure report(s: string)\n"
    "end-requirements\n"
    "\n"
    "declarations\n"
    "  SECRET = 5\n"
    "end-declarations\n"
    "forward procedure helper(n: integer)\n"
    "\n"
    "!@doc.descr Says hello\n"
    "public procedure hello(n: integer)\n"
    "  report(\"hello \" + n)\n"
    "  helper(n)\n"
    "  writeln(\"NR=\", NR, \" K=\", PK_K)\n"
    "  if n = 3 then\n"
    "    writeln(1 div (n - 3))\n"
    "  end-if\n"
    "end-procedure\n"
    "\n"
    "procedure helper(n: integer)\n"
    "  writeln(\"helper \", n + SECRET)\n"
    "end-procedure\n"
    "end-package\n";

// Supplies what the package requires, NR and report. PK_K is 7, so the first call is hello(1) and
// runs through; hello(3) then makes the package compute 1 div 0.
const char k_user[] =
    "model usepk\n"
    "uses \"mypk\"\n"
    "declarations\n"
    "  NR: integer\n"
    "  p: Pair\n"
    "end-declarations\n"
    "procedure report(s: string)\n"
    "  writeln(\"report: \", s)\n"
    "end-procedure\n"
    "NR := 42\n"
    "p.a := PK_K\n"
    "hello(p.a - 6)\n"
    "hello(3)\n"
    "end-model\n";

class Packages : public ::testing::Test {
protected:
    // Two folders, so that the package is not beside the model and can only be found through the
    // module path.
    Scratch pkgdir, modeldir;
    std::string oldpath;
    void SetUp() override
    {
        clear_captured();
        char buf[4096];
        // The path holds for the whole process. If it cannot be read, the empty string is what
        // gets restored.
        oldpath = TRNMgetdsopath(buf, sizeof buf) == 0 ? buf : "";
    }
    // TearDown also runs after a failed assertion, so the scratch folder does not stay on the path
    // for later tests.
    void TearDown() override { TRNMsetdsopath(oldpath.c_str()); }
    /* The package compiled into its folder, which leads the module path. */
    std::string compile_package()
    {
        std::string src = pkgdir.path("mypk.vrl");
        spit(src, k_package);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and this
        // function has to return the path.
        EXPECT_EQ(TRNMcompmod("", src.c_str(), nullptr, nullptr), 0) << captured_text();
        // Put in front of the old path, so this mypk is found before any other of that name.
        TRNMsetdsopath((pkgdir.dir + ":" + oldpath).c_str());
        return pkgdir.path("mypk.bim");
    }
};

TEST_F(Packages, APackageFileListsItsRequirementsAndVersion)
{
    std::string bim = compile_package();
    std::string head = slurp(bim);
    ASSERT_GE(head.size(), 8u);
    uint32_t word1;
    // Copied out with memcpy, since the bytes of a string need not be aligned for a 32-bit read.
    memcpy(&word1, head.data() + 4, 4);
    EXPECT_EQ(word1 >> 30, 1u) << "file type 1: a package";
    // The lower 30 bits hold the version as major * 1000000 + minor * 1000 + patch, so 1.2.3 gives
    // 1002003. The two bits above them are the file type.
    EXPECT_EQ(word1 & 0x3FFFFFFFu, 1002003u);
    TRNMmodel *m = TRNMloadmod(bim.c_str(), "*");
    ASSERT_NE(m, nullptr) << captured_text();
    std::map<std::string, int> reqs;
    const char *name;
    int type;
    void *ref;
    // The returned pointer is the cursor: null starts the walk, each result is passed back in, and
    // null ends it. The other enumeration by TRNMgetnextdep works the same way.
    for (void *c = TRNMgetnextreq(m, nullptr, &name, &type, &ref); c;
         c = TRNMgetnextreq(m, c, &name, &type, &ref))
        reqs[name] = type;
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs["NR"], 0x1001) << "a scalar integer";
    // Only the top digit is compared, as the lower bits of a subroutine's type are of no interest
    // here.
    EXPECT_EQ(reqs["report"] & 0xF000, 0x5000) << "a subroutine";
    EXPECT_NE(TRNMfindident(m, "hello", nullptr), 0u);
    EXPECT_NE(TRNMfindident(m, "PK_K", nullptr), 0u);
    TRNMunloadmod(m);
}

TEST_F(Packages, AModelInAnotherFolderUsesThePackage)
{
    compile_package();
    std::string src = modeldir.path("usepk.vrl");
    spit(src, k_user);
    ASSERT_EQ(TRNMcompmod("", src.c_str(), nullptr, nullptr), 0) << captured_text();
    TRNMmodel *m = TRNMloadmod(modeldir.path("usepk.bim").c_str(), nullptr);
    ASSERT_NE(m, nullptr) << captured_text();
    std::vector<std::string> deps;
    const char *name;
    int version, kind;
    for (void *c = TRNMgetnextdep(m, nullptr, &name, &version, &kind); c;
         c = TRNMgetnextdep(m, c, &name, &version, &kind)) {
        deps.push_back(name);
        // The model's file records the version the package had when the model was compiled, in the
        // same packed form as the package's header.
        EXPECT_EQ(version, 1002003);
        EXPECT_EQ(kind, 1);
    }
    EXPECT_EQ(deps, std::vector<std::string>{"mypk"});
    clear_captured();
    int exitcode = 0;
    EXPECT_NE(TRNMrunmod(m, &exitcode, nullptr), 0) << "1 div 0 in the package";
    std::string err = captured_text();
    EXPECT_NE(err.find("Division by zero"), std::string::npos) << err;
    // The place must be the one in the package's source and not the line of the call in the model;
    // the file name is checked further down.
    EXPECT_NE(err.find("line 28 of `"), std::string::npos) << err;
    const char *t[4];
    // The count is of strings, not pairs: one annotation gives its name in t[0] and its text in
    // t[1].
    ASSERT_EQ(TRNMgetannotations(m, "hello", nullptr, t, 4), 2) << "the package's come along";
    EXPECT_STREQ(t[1], "Says hello");
    EXPECT_EQ(TRNMgetannotations(m, nullptr, nullptr, t, 4), 0) << "the package's own stay";
    EXPECT_NE(err.find("mypk.vrl'"), std::string::npos) << err;
    TRNMunloadmod(m);
}

TEST_F(Packages, RequirementsAndNamesTheModelGetsWrongAreErrors)
{
    compile_package();
    const char *report = "procedure report(s: string)\nend-procedure\n";
    // Each body leaves out or gets wrong one thing: NR is missing, NR has the wrong type, or
    // report is missing. A required subroutine counts as declared by the requirement, which is why
    // the last case has the ordinary message for a subroutine without a body.
    struct Case {
        std::string body, message;
    } cases[] = {
        {std::string(report) + "hello(1)\n", "`NR' required by package `mypk' is not defined"},
        {"declarations NR: real end-declarations\n" + std::string(report),
         "`NR' required by package `mypk' must be of type integer"},
        {"declarations NR: integer end-declarations\nhello(1)\n",
         "Subroutine `report' declared but not defined"},
    };
    std::string src = modeldir.path("short.vrl");
    for (const Case &c : cases) {
        clear_captured();
        spit(src, "model short\nuses \"mypk\"\n" + c.body + "end-model\n");
        // The sources parse, so the faults come out as 2 and not 1, and so does a package that is
        // not found.
        EXPECT_EQ(TRNMcompmod("", src.c_str(), nullptr, nullptr), 2) << c.body;
        EXPECT_NE(captured_text().find(c.message), std::string::npos) << captured_text();
    }
    clear_captured();
    spit(src, "model short\nuses \"nosuchpk\"\nend-model\n");
    EXPECT_EQ(TRNMcompmod("", src.c_str(), nullptr, nullptr), 2);
    EXPECT_NE(captured_text().find("`nosuchpk' not found"), std::string::npos)
        << captured_text();
}

/* Names the package does not make public are its own: the model may
 * declare the same names and cannot reach the package's. */
TEST_F(Packages, PrivateNamesStayThePackages)
{
    compile_package();
    std::string src = modeldir.path("priv.vrl");
    // SECRET is a string here and an integer in the package, and helper takes a string instead of
    // an integer. If either private name leaked into the model, this would clash or call the wrong
    // one.
    spit(src, "model priv\nuses \"mypk\"\n"
              "declarations\n  NR: integer\n  SECRET = \"mine\"\nend-declarations\n"
              "procedure report(s: string)\nend-procedure\n"
              "procedure helper(s: string)\n  writeln(\"model helper \", s)\nend-procedure\n"
              "helper(SECRET)\nhello(1)\nend-model\n");
    ASSERT_EQ(TRNMcompmod("", src.c_str(), nullptr, nullptr), 0) << captured_text();
    clear_captured();
    // The same use without a declaration of its own must fail, which shows that the package's
    // SECRET is hidden and not merely overruled.
    spit(src, "model priv\nuses \"mypk\"\n"
              "declarations\n  NR: integer\nend-declarations\n"
              "procedure report(s: string)\nend-procedure\n"
              "writeln(SECRET)\nend-model\n");
    EXPECT_EQ(TRNMcompmod("", src.c_str(), nullptr, nullptr), 2);
    EXPECT_NE(captured_text().find("`SECRET'"), std::string::npos) << captured_text();
}

/* A package that uses another: the model gets both, each once, with
 * their versions in "!pkgver". */
TEST_F(Packages, APackageUsingAPackage)
{
    compile_package();
    std::string outer = pkgdir.path("outer.vrl");
    // Using mypk hands its requirements on to the user, and outer defines neither NR nor report,
    // so it does not compile by itself.
    spit(outer, "package outer\nversion 2.0.1\nuses \"mypk\"\n"
                "public procedure twice(n: integer)\n  hello(n)\n  hello(n + 1)\nend-procedure\n"
                "end-package\n");
    ASSERT_EQ(TRNMcompmod("", outer.c_str(), nullptr, nullptr), 2)
        << "alone, outer does not define what mypk requires";
    clear_captured();
    // The same file again, now with both requirements met. They are public, and the model below
    // declares neither of them itself.
    spit(outer, "package outer\nversion 2.0.1\nuses \"mypk\"\n"
                "public declarations\n  NR: integer\nend-declarations\n"
                "public procedure report(s: string)\n  writeln(\"outer: \", s)\nend-procedure\n"
                "public procedure twice(n: integer)\n  NR := n\n  hello(n)\n  hello(n + 1)\n"
                "end-procedure\nend-package\n");
    ASSERT_EQ(TRNMcompmod("", outer.c_str(), nullptr, nullptr), 0) << captured_text();
    std::string src = modeldir.path("both.vrl");
    // mypk is reached twice, by name and through outer, and must not be taken for a second
    // definition of its names.
    spit(src, "model both\nuses \"outer\", \"mypk\"\ntwice(1)\nend-model\n");
    ASSERT_EQ(TRNMcompmod("", src.c_str(), nullptr, nullptr), 0) << captured_text();
    TRNMmodel *m = TRNMloadmod(modeldir.path("both.bim").c_str(), nullptr);
    ASSERT_NE(m, nullptr) << captured_text();
    std::map<std::string, int> deps;
    const char *name;
    int version, kind;
    for (void *c = TRNMgetnextdep(m, nullptr, &name, &version, &kind); c;
         c = TRNMgetnextdep(m, c, &name, &version, &kind))
        deps[name] = version;
    // 2.0.1 is packed as 2000001, by the same rule as the package header.
    EXPECT_EQ(deps, (std::map<std::string, int>{{"mypk", 1002003}, {"outer", 2000001}}));
    int exitcode = -1;
    // twice(1) calls hello(1) and hello(2), so the division that fails for 3 is not reached and
    // the run ends with 0.
    EXPECT_EQ(TRNMrunmod(m, &exitcode, nullptr), 0) << captured_text();
    TRNMunloadmod(m);
}

// Where an annotation stands decides whom it belongs to: before a declaration it goes to every
// name declared there, so a and b share one. Before the model's first line or an ordinary
// statement it goes to the model itself, as doc.title and doc.author do.
const char k_annotated[] =
    "!@doc.title The annotated model\n"
    "model annotated\n"
    "!@doc.descr How many\n"
    "!@doc.unit pieces\n"
    "parameters\n"
    "  N = 3\n"
    "end-parameters\n"
    "declarations\n"
    "  !@doc.descr Two at once\n"
    "  a, b: integer\n"
    "  c: real\n"
    "end-declarations\n"
    "!@range 1 to 9\n"
    "procedure p\n"
    "end-procedure\n"
    "!@doc.author someone\n"
    "writeln(N)\n"
    "end-model\n";

std::vector<std::string> annotations(TRNMmodel *m, const char *ident, const char *prefix)
{
    const char *t[16];
    int n = TRNMgetannotations(m, ident, prefix, t, 16);
    std::vector<std::string> v;
    // The returned count may be larger than the array, as the call with size 3 below shows, so the
    // loop is also held to the 16 slots.
    for (int k = 0; k < n && k < 16; k++)
        v.push_back(t[k] ? t[k] : "(null)");
    return v;
}

TEST_F(Packages, AnnotationsRoundTrip)
{
    std::string src = modeldir.path("annotated.vrl");
    spit(src, k_annotated);
    ASSERT_EQ(TRNMcompmod("", src.c_str(), nullptr, nullptr), 0) << captured_text();
    TRNMmodel *m = TRNMloadmod(modeldir.path("annotated.bim").c_str(), nullptr);
    ASSERT_NE(m, nullptr) << captured_text();
    using V = std::vector<std::string>;
    // doc.author comes first although the title stands above it in the source, so the expected
    // lists must not be written in source order.
    EXPECT_EQ(annotations(m, nullptr, nullptr),
              (V{"doc.author", "someone", "doc.title", "The annotated model"}));
    EXPECT_EQ(annotations(m, "N", nullptr), (V{"doc.descr", "How many", "doc.unit", "pieces"}));
    // The prefix is matched against the annotation's name and need not end at a dot: "doc.u" takes
    // doc.unit and leaves doc.descr.
    EXPECT_EQ(annotations(m, "N", "doc.u"), (V{"doc.unit", "pieces"}));
    EXPECT_EQ(annotations(m, "a", nullptr), (V{"doc.descr", "Two at once"}));
    EXPECT_EQ(annotations(m, "b", nullptr), (V{"doc.descr", "Two at once"}));
    EXPECT_EQ(annotations(m, "c", nullptr), V{});
    EXPECT_EQ(annotations(m, "p", nullptr), (V{"range", "1 to 9"}));
    const char *t[3];
    // The result is the number of strings there are, 4 for two pairs, and not the number stored,
    // so a caller can learn from it how large an array it needs.
    EXPECT_EQ(TRNMgetannotations(m, "N", nullptr, t, 3), 4) << "size 3 stores one pair";
    std::vector<std::string> idents;
    void *cur = nullptr;
    // Here the cursor is a separate variable that starts at null and is moved on through its
    // address; a null name ends the walk.
    for (const char *n; (n = TRNMgetnextanident(m, &cur));)
        idents.push_back(n);
    // Sorted so that the test does not depend on the order of the walk. c has no annotation and
    // must be absent.
    std::sort(idents.begin(), idents.end());
    EXPECT_EQ(idents, (V{"N", "a", "b", "p"}));
    TRNMunloadmod(m);
}

} // namespace
