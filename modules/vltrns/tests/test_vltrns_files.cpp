/*
 * Basis and problem files of the optimizer module: a problem written by
 * `writeprob` (MPS and LP) solved by the cbc and glpsol command lines to
 * the optimum the module finds, a basis written by `writebasis` that lets
 * a later run re-solve in no iteration after `readbasis`, the staged route
 * through a driver prefix, and unreadable, truncated or mismatched files
 * reported with a module message and a run error instead of a crash;
 * basis objects (save, load after the problem changed, single statuses,
 * equality); bounds, names and the integrality test of loaded columns;
 * the kinds of targets the writers meet (a link, a device node, a
 * directory) and a write that fails.
 */
#include <math.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "trnsfixture.h"
#include "../../../runtime/tests/support/savefaults.h"

using namespace trnstest;

namespace {

class VltrnsFiles : public TrnsTest {
  protected:
    void SetUp() override
    {
        TrnsTest::SetUp();
        char tmpl[] = "/tmp/vltrnsfilesXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        tdir = tmpl;
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + tdir + "'";
        if (system(cmd.c_str()) != 0)
            ADD_FAILURE() << "cannot remove " << tdir;
        TrnsTest::TearDown();
    }
    std::string path(const char *name) { return tdir + "/" + name; }
    std::string tdir;
};

/* Four columns, four rows; the optimum (520) takes two simplex steps. */
const char *k_lp =
    "declarations\n"
    "  x, y, z, w: mpvar\n"
    "  Obj: linctr\n"
    "end-declarations\n"
    "2*x + 4*y + z + w <= 40\n"
    "3*x + 2*y + 2*z - w <= 30\n"
    "x + y + z + 3*w <= 12\n"
    "x - z <= 3\n"
    "Obj := 30*x + 50*y + 20*z + 10*w\n";

/* A minimisation with an integer and a bounded column. */
const char *k_mip =
    "declarations\n"
    "  x, y, z: mpvar\n"
    "  Cost: linctr\n"
    "end-declarations\n"
    "x + y + z >= 5.5\n"
    "x - y <= 1\n"
    "y + 2*z >= 3\n"
    "x <= 4\n"
    "y is_integer\n"
    "Cost := 3*x + 2.5*y + 4*z\n";

/* Runs a command and returns the number after the first occurrence of
 * one of the keys in its output, or NaN. */
double command_value(const std::string &cmd, std::initializer_list<const char *> keys)
{
    FILE *f = popen((cmd + " 2>&1").c_str(), "r");
    if (!f)
        return NAN;
    std::string text;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    pclose(f);
    for (const char *key : keys) {
        size_t at = text.find(key);
        if (at != std::string::npos)
            return strtod(text.c_str() + at + strlen(key), nullptr);
    }
    return NAN;
}

bool have(const char *prog)
{
    std::string cmd = std::string("command -v ") + prog + " >/dev/null 2>&1";
    return system(cmd.c_str()) == 0;
}

double cbc_optimum(const std::string &file)
{
    return command_value("cbc '" + file + "' solve quit", {"Objective value:", "Optimal objective"});
}

double glpsol_optimum(const std::string &file, const char *format)
{
    return command_value(std::string("glpsol ") + format + " '" + file + "' -o /dev/stdout",
                         {"Objective:  obj =", "Objective:  __OBJ__ ="});
}

TEST_F(VltrnsFiles, WrittenProblemsSolveToTheModuleOptimum)
{
    ASSERT_TRUE(have("cbc") && have("glpsol"))
        << "the cbc or the glpsol command line is missing (scripts/install-deps installs both)";
    std::string mps = path("p.mps"), lp = path("p.lp"), maxlp = path("max.lp");
    std::string out = output(trnsmodel(std::string(k_mip) +
        "minimize(Cost)\n"
        "writeln(getobjval)\n"
        "writeprob(\"" + mps + "\", \"\")\n"
        "writeprob(\"" + lp + "\", \"l\")\n"));
    double best = strtod(out.c_str(), nullptr);
    EXPECT_NEAR(best, 14, 1e-6) << out;
    EXPECT_NEAR(cbc_optimum(mps), best, 1e-6);
    EXPECT_NEAR(cbc_optimum(lp), best, 1e-6);
    EXPECT_NEAR(glpsol_optimum(mps, "--freemps"), best, 1e-6);
    EXPECT_NEAR(glpsol_optimum(lp, "--lp"), best, 1e-6);

    /* The LP format carries the sense of a maximisation. */
    out = output(trnsmodel(std::string(k_lp) +
        "maximize(Obj)\n"
        "writeprob(\"" + maxlp + "\", \"l\")\n"
        "writeln(getobjval)\n"));
    EXPECT_EQ(out, "520\n");
    EXPECT_NEAR(cbc_optimum(maxlp), 520, 1e-6);
    EXPECT_NEAR(glpsol_optimum(maxlp, "--lp"), 520, 1e-6);
}

TEST_F(VltrnsFiles, SavedBasisResolvesWithoutIterations)
{
    /* Each case is a separate run: the first writes the basis, later ones
     * load the problem afresh, read the basis (or not) and re-solve. */
    for (std::string file : {path("b.bss"), std::string("tmp:b.bss")}) {
        std::string solve = "maximize(Obj)\n"
                            "writeln(getobjval, \" \", getparam(\"trns_simplexiter\"))\n";
        std::string out = output(trnsmodel(std::string(k_lp) + solve +
            "writebasis(\"" + file + "\", \"\")\n"
            "loadprob(Obj)\n"
            "readbasis(\"" + file + "\", \"\")\n" + solve));
        EXPECT_EQ(out, "520 2\n520 0\n") << file;
    }
    std::string file = path("b.bss");
    std::string out = output(trnsmodel(std::string(k_lp) +
        "maximize(Obj)\n"
        "writebasis(\"" + file + "\", \"\")\n"));
    EXPECT_EQ(out, "");
    std::string fresh = "loadprob(Obj)\n";
    std::string after = "maximize(Obj)\n"
                        "writeln(getobjval, \" \", getparam(\"trns_simplexiter\"))\n";
    EXPECT_EQ(output(trnsmodel(std::string(k_lp) + fresh +
                               "readbasis(\"" + file + "\", \"\")\n" + after)),
              "520 0\n");
    EXPECT_EQ(output(trnsmodel(std::string(k_lp) + fresh + after)), "520 2\n");
}

TEST_F(VltrnsFiles, BadFilesGiveAMessageAndARunError)
{
    struct Case {
        const char *name;
        const char *content; /* null: no file */
        const char *message;
    };
    const Case cases[] = {
        {"missing.bss", nullptr, "TRNS: I cannot access file `"},
        {"trunc.bss", "NAME          t\n XU C2 R2\n", "TRNS: Error when loading the basis (readbasis)."},
        {"size.bss", "NAME          t\n XU C9 R17\nENDATA\n",
         "TRNS: Error when loading the basis (readbasis)."},
        {"junk.bss", "\x01\x02\xff\xfe garbage\n\n\n", "TRNS: Error when loading the basis (readbasis)."},
        {"empty.bss", "", "TRNS: Error when loading the basis (readbasis)."},
    };
    for (const Case &c : cases) {
        std::string file = path(c.name);
        if (c.content)
            std::ofstream(file, std::ios::binary) << c.content;
        gentest::Result r = run(trnsmodel(std::string(k_lp) +
            "loadprob(Obj)\n"
            "readbasis(\"" + file + "\", \"\")\n"
            "writeln(\"not reached\")\n"));
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_NE(r.status, 0) << c.name;
        /* The temporary copy is gone and the user's file is kept. */
        if (c.content) {
            EXPECT_EQ(gentest::slurp(file), c.content) << c.name;
        }
    }
    for (const char *stmt : {"writebasis", "writeprob"}) {
        std::string file = path("nodir/x.out");
        gentest::Result r = run(trnsmodel(std::string(k_lp) + "maximize(Obj)\n" + stmt + "(\"" +
                                 file + "\", \"\")\n"));
        EXPECT_NE(r.err.find("TRNS: "), std::string::npos) << stmt << ": " << r.err;
        EXPECT_NE(r.status, 0) << stmt;
    }
}

/* An MPS file read through the console: its objective sense word must be
 * one it knows, a wrong one is a message and a run error, not a silent
 * minimisation. */
TEST_F(VltrnsFiles, ConsoleReadsTheObjectiveSenseOfMps)
{
    const char *rest = "ROWS\n N obj\n L c1\nCOLUMNS\n x obj 1\n x c1 1\nRHS\n RHS c1 4\nENDATA\n";
    struct Case {
        const char *sense, *out, *err;
    } cases[] = {
        {"OBJSENSE\n    MAX\n", "4\n", nullptr},
        {"OBJSENSE\n    MAXIMIZE\n", "4\n", nullptr},
        {"OBJSENSE\n    MIN\n", "0\n", nullptr},
        {"OBJSENSE\n    MAXIMUM\n", "", "line 3: unknown objective sense 'MAXIMUM'"},
        {"OBJSENSE\n    UP\n", "", "line 3: unknown objective sense 'UP'"},
    };
    for (const Case &c : cases) {
        std::string file = path("sense.mps");
        std::ofstream(file, std::ios::binary) << "NAME          s\n" << c.sense << rest;
        gentest::Result r = run(trnsmodel(std::string(k_lp) + "loadprob(Obj)\n"
            "command(\"readprob " + file + "\\nlpoptimize\")\n"
            "writeln(getparam(\"trns_lpobjval\"))\n"));
        EXPECT_EQ(r.out, c.out) << c.sense << r.err;
        if (c.err) {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << c.sense << r.err;
            EXPECT_NE(r.status, 0) << c.sense;
        }
    }
}

/* The plan above with named constraints and two bases. */
const char *k_named =
    "declarations\n"
    "  x, y, z, w: mpvar\n"
    "  Obj: linctr\n"
    "  C: array(1..4) of linctr\n"
    "  b, b2: basis\n"
    "end-declarations\n"
    "C(1) := 2*x + 4*y + z + w <= 40\n"
    "C(2) := 3*x + 2*y + 2*z - w <= 30\n"
    "C(3) := x + y + z + 3*w <= 12\n"
    "C(4) := x - z <= 3\n"
    "Obj := 30*x + 50*y + 20*z + 10*w\n"
    "procedure show(a: basis)\n"
    "  writeln(getbstat(a, x), getbstat(a, y), getbstat(a, z), getbstat(a, w), \" \",\n"
    "          getbstat(a, C(1)), getbstat(a, C(2)), getbstat(a, C(3)), getbstat(a, C(4)))\n"
    "end-procedure\n"
    "procedure solve\n"
    "  maximize(Obj)\n"
    "  writeln(getobjval, \" \", getparam(\"trns_simplexiter\"))\n"
    "end-procedure\n";

TEST_F(VltrnsFiles, BasisObjectsSaveLoadAndSurviveProblemChanges)
{
    /* The statuses are the optimizer's: y and z basic, C(1) and C(3) at
     * their bounds. */
    std::string out = output(trnsmodel(std::string(k_named) +
        "solve\n"
        "savebasis(b)\n"
        "show(b)\n"
        "b2 := b\n"
        "loadprob(Obj)\n"
        "loadbasis(b2)\n"
        "solve\n"
        "resetbasis(b2)\n"
        "show(b2)\n"));
    EXPECT_EQ(out, "520 2\n0110 2121\n520 0\n-1-1-1-1 -1-1-1-1\n");

    /* A new constraint takes the basic status, a variable that left the
     * matrix is skipped; the re-solve still starts from the saved basis. */
    out = output(trnsmodel(std::string(k_named) +
        "declarations\n  D: linctr\nend-declarations\n"
        "solve\n"
        "savebasis(b)\n"
        "C(3) := x + y + z <= 12\n"
        "C(1) := 2*x + 4*y + z <= 40\n"
        "C(2) := 3*x + 2*y + 2*z <= 30\n"
        "Obj := 30*x + 50*y + 20*z\n"
        "D := x + y <= 100\n"
        "loadprob(Obj)\n"
        "loadbasis(b)\n"
        "solve\n"
        "savebasis(b2)\n"
        "writeln(getbstat(b2, w), getbstat(b2, D))\n"));
    EXPECT_EQ(out, "520 2\n520 0\n-11\n");
}

TEST_F(VltrnsFiles, BasisStatusesAndEquality)
{
    std::string out = output(trnsmodel(std::string(k_named) +
        "writeln(b = b2, \" \", getbstat(b, x))\n"
        "setbstat(b, x, -1)\n"
        "setbstat(b, w, 2); setbstat(b, x, 3); setbstat(b, y, 0)\n"
        "show(b)\n"
        "writeln(b = b2, \" \", b <> b2)\n"
        "setbstat(b, x, -1)\n"
        "setbstat(b, C(2), -1); setbstat(b, C(3), 7); setbstat(b, C(1), 1)\n"
        "show(b)\n"
        "b2 := b\n"
        "writeln(b = b2)\n"
        "setbstat(b2, C(1), 0)\n"
        "writeln(b = b2)\n"
        "b := b\n"
        "show(b)\n"
        "resetbasis(b); resetbasis(b2)\n"
        "writeln(b = b2)\n"));
    EXPECT_EQ(out,
              "true -1\n"
              "30-12 -1-1-1-1\n"
              "false true\n"
              "-10-12 133-1\n"
              "true\n"
              "false\n"
              "-10-12 133-1\n"
              "true\n");
}

TEST_F(VltrnsFiles, BasisErrors)
{
    const struct {
        const char *stmt;
        const char *message;
    } cases[] = {
        {"loadbasis(b)", "TRNS: No matrix to load the basis.\n"},
        {"savebasis(b)", "TRNS: No matrix to save the basis.\n"},
        {"setbstat(b, x, 4)", "TRNS: Invalid parameter for 'setbstat'.\n"},
        {"setbstat(b, x, -2)", "TRNS: Invalid parameter for 'setbstat'.\n"},
    };
    for (const auto &c : cases) {
        gentest::Result r = run(trnsmodel(std::string(k_named) + c.stmt +
                                          "\nwriteln(\"not reached\")\n"));
        EXPECT_EQ(r.out, "") << c.stmt;
        EXPECT_EQ(r.err.substr(0, strlen(c.message)), c.message) << c.stmt;
        EXPECT_NE(r.status, 0) << c.stmt;
    }
}

TEST_F(VltrnsFiles, BoundsNamesAndIntegrality)
{
    /* u is in no constraint: not a column, so default bounds, no name, and
     * setting its bound changes nothing. The changed bounds act on the
     * loaded problem: the re-solve gives x=4, y=3, z=5.5. */
    std::string out = output(trnsmodel(
        "declarations\n"
        "  x, y, z, u: mpvar\n"
        "  Obj, C1, C2: linctr\n"
        "end-declarations\n"
        "C1 := x + y + z <= 12.5\n"
        "C2 := x - z <= 3\n"
        "x <= 4\n"
        "Obj := 3*x + 2*y + z\n"
        "maximize(Obj)\n"
        "writeln(getlb(x), \" \", getub(x), \" \", getub(u) > 1e307, \" \", getlb(u))\n"
        "writeln(getname(x), \" \", getname(C1), \" [\", getname(u), \"]\")\n"
        "writeln(getsol(y), \" \", isintegral(y), \" \", isintegral(x))\n"
        "setub(y, 3); setlb(z, 1); setub(u, 5)\n"
        "writeln(getub(y), \" \", getlb(z), \" \", getub(u) > 1e307)\n"
        "maximize(Obj)\n"
        "writeln(getobjval, \" \", getsol(z))\n"));
    EXPECT_EQ(out, "0 4 true 0\nx C1 []\n7.5 false true\n3 1 true\n23.5 5.5\n");

    const struct {
        double x, tol;
        int integral;
    } cases[] = {
        {3 - 1e-7, 1e-6, 1}, {-2.5, 0.4, 0}, {-2.5, 0.5, 1}, {2.5, 0.49, 0}, {-3 + 1e-7, 1e-6, 1},
        {0, 0, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vltrns_integral(c.x, c.tol), c.integral) << c.x << " " << c.tol;
}

/* ---- What the writers do to their targets ------------------------------------------ */

bool is_kind(const std::string &f, mode_t kind)
{
    struct stat st;
    return lstat(f.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

TEST_F(VltrnsFiles, WritersKeepTheKindOfTheirTarget)
{
    for (const char *stmt : {"writebasis(\"%s\", \"\")", "writesol(\"%s\", \"\")",
                             "savestate(\"%s\")", "writeprob(\"%s\", \"\")"}) {
        std::string real = path("real"), link = path("link"), node = path("node"),
                    dir = path("dir");
        unlink(link.c_str());
        unlink(node.c_str());
        std::ofstream(real) << "old";
        ASSERT_EQ(symlink("real", link.c_str()), 0);
        bool have_node = mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
        mkdir(dir.c_str(), 0700);
        char call[4][512];
        const std::string *names[4] = {&link, &node, &dir, nullptr};
        for (int k = 0; k < 3; k++)
            snprintf(call[k], sizeof call[k], stmt, names[k]->c_str());
        gentest::Result r = run(trnsmodel(std::string(k_lp) + "maximize(Obj)\n" + call[0] +
                                          "\n" + (have_node ? call[1] : "") + "\n"));
        EXPECT_EQ(r.status, 0) << stmt << ": " << r.err;
        EXPECT_TRUE(is_kind(link, S_IFLNK)) << stmt << ": the link stays a link";
        EXPECT_NE(gentest::slurp(real), "old") << stmt << ": the link's target is written";
        if (have_node) {
            EXPECT_TRUE(is_kind(node, S_IFCHR)) << stmt << ": the device stays a device";
        }
        r = run(trnsmodel(std::string(k_lp) + "maximize(Obj)\n" + call[2] + "\n"));
        EXPECT_NE(r.status, 0) << stmt;
        EXPECT_TRUE(is_kind(dir, S_IFDIR)) << stmt;
    }
}

TEST_F(VltrnsFiles, FailedWriteLeavesTheOldFile)
{
    /* A device that is always full, as a copy in the scratch directory. */
    std::string full = path("full");
    if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "mknod of a character device refused here (needs CAP_MKNOD)";
    gentest::Result r = run(trnsmodel(std::string(k_lp) + "maximize(Obj)\nwritebasis(\"" + full +
                                      "\", \"\")\nwriteln(\"not reached\")\n"));
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("TRNS: I cannot access file"), std::string::npos) << r.err;
    EXPECT_TRUE(is_kind(full, S_IFCHR));
}

/* Problem, basis and solution files are written as a whole: on a full disk
 * the call fails and the old file stays, whether the optimizer writes it
 * or the module copies it into place. */
TEST_F(VltrnsFiles, FullDiskKeepsTheOldFile)
{
    const struct {
        const char *name, *call;
    } cases[] = {
        {"p.lp", "writeprob(F, \"l\")"},
        {"p.mps", "writeprob(F, \"\")"},
        {"b.bas", "writebasis(F, \"\")"},
        {"s.sol", "savesol(s)\nwritesol(s, \"big\", F, \"\")"},
    };
    for (auto &c : cases) {
        std::string f = path(c.name);
        std::ofstream(f) << "old\n";
        std::string src = trnsmodel("parameters\n F = \"\"\nend-parameters\n"
                                    "declarations\n R = 1..3000\n x: array(R) of mpvar\n"
                                    " s: mpsol\n C: linctr\nend-declarations\n"
                                    "forall(i in R) x(i) <= i\nC := sum(i in R) x(i)\n"
                                    "forall(i in 1..2999) x(i) + x(i + 1) <= 2 * i + 1\n"
                                    "maximize(C)\n" + std::string(c.call) +
                                    "\nwriteln(\"not reached\")\n");
        std::string params = "F=\"" + f + "\"";
        gentest::Result r;
        savefaults::with_full_disk(16 * 1024, [&] { r = run(src, params.c_str()); });
        EXPECT_EQ(r.rc, 0) << r.msgs;
        EXPECT_NE(r.status, 0) << c.call;
        std::ifstream in(f);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(text == "old\n") << c.call << ": " << text.size() << " bytes";
        EXPECT_EQ(savefaults::hidden(tdir), "") << c.call;
        /* the same call without the limit replaces the file */
        r = run(src, params.c_str());
        EXPECT_EQ(r.out, "not reached\n") << c.call << r.err;
        std::ifstream again(f);
        std::string full((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
        EXPECT_GT(full.size(), 16u * 1024) << c.call;
    }
}

} // namespace
