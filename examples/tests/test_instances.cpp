/*
 * Sample instances through the generic model: each MPS instance of the
 * COIN-OR sample folder is turned into a text data file by
 * scripts/mps2vdat.py, built by examples/mpsmodel.vrl with the vorla
 * command and exported as LP and MPS; the exported files are solved by
 * the cbc and glpsol command lines and must reach the published optimum.
 * A small instance using every section, bound kind and range form the
 * converter reads is checked against cbc's solution of the original file,
 * a maximisation against both readers of the original, and malformed
 * instances must be refused with a message.
 *
 * Both command lines read the LP files as written. Of the MPS files,
 * glpsol cannot read the OBJSENSE section (removed, and --max given
 * instead) and reads the objective's right-hand side with the opposite
 * sign (removed and subtracted); cbc reads the OBJSENSE section without
 * acting on it (the test gives -max on the command line).
 */
#include "test_paths.h"
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace {

const std::string kSamples = "/usr/share/coin/Data/Sample";

std::string slurp(const std::string &path)
{
    std::string s;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return s;
    char buf[8192];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    fclose(f);
    return s;
}

void spit(const std::string &path, const std::string &text)
{
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

/* Runs a shell command; its standard output and error, and its status. */
struct Outcome {
    int status;
    std::string out;
};

Outcome run(const std::string &cmd)
{
    Outcome r = {-1, ""};
    FILE *p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

bool have(const char *command)
{
    return run(std::string("command -v ") + command + " >/dev/null").status == 0;
}

std::string without_lines(const std::string &s, bool (*drop)(const std::string &))
{
    std::string r;
    size_t at = 0;
    while (at < s.size()) {
        size_t end = s.find('\n', at);
        end = end == std::string::npos ? s.size() : end + 1;
        std::string line = s.substr(at, end - at);
        if (!drop(line))
            r += line;
        at = end;
    }
    return r;
}

/* cbc's optimum of a file, NAN unless it reports one. */
double cbc_optimum(const std::string &file, const std::string &dir, const char *opts = "")
{
    std::string sol = dir + "/cbc.sol";
    unlink(sol.c_str());
    run("cbc '" + file + "' " + opts + " solve solu '" + sol + "'");
    std::string s = slurp(sol);
    const std::string tag = "Optimal - objective value ";
    return s.compare(0, tag.size(), tag) == 0 ? atof(s.c_str() + tag.size()) : NAN;
}

/* glpsol's optimum of a file read with the given option, NAN unless optimal. */
double glpsol_optimum(const std::string &opts, const std::string &file, const std::string &dir)
{
    std::string res = dir + "/glpsol.out";
    unlink(res.c_str());
    run("glpsol " + opts + " '" + file + "' -o '" + res + "'");
    std::string s = slurp(res);
    if (s.find("Status:     OPTIMAL") == std::string::npos &&
        s.find("Status:     INTEGER OPTIMAL") == std::string::npos)
        return NAN;
    size_t at = s.find("Objective:");
    at = at == std::string::npos ? at : s.find('=', at);
    return at == std::string::npos ? NAN : atof(s.c_str() + at + 1);
}

::testing::AssertionResult near(double got, double want, const char *who)
{
    if (fabs(got - want) <= 1e-6 * std::max(1.0, fabs(want)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << who << ": " << got << ", want " << want;
}

class Instances : public ::testing::Test {
  protected:
    std::string dir, source = VORLA_SOURCE_DIR, vorla = std::string(VORLA_BINARY_DIR) + "/bin/vorla";
    bool cbc = false, glpsol = false;
    void SetUp() override
    {
        char tmpl[] = "/tmp/instances_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        cbc = have("cbc");
        glpsol = have("glpsol");
        ASSERT_TRUE(have("python3")) << "python3 is missing (scripts/install-deps installs it)";
        ASSERT_EQ(access(vorla.c_str(), X_OK), 0) << "no vorla command at " << vorla;
    }
    void TearDown() override { run("rm -rf '" + dir + "'"); }

    Outcome convert(const std::string &mps, const std::string &dat)
    {
        return run("python3 '" + source + "/scripts/mps2vdat.py' '" + mps + "' '" + dat + "'");
    }
    Outcome model(const std::string &args)
    {
        return run("'" + vorla + "' '" + source + "/examples/mpsmodel.vrl' " + args);
    }
    /* Converts and exports an instance as dir/NAME.lp and dir/NAME.mps. */
    void build(const std::string &mps, const std::string &name)
    {
        std::string dat = dir + "/" + name + ".dat";
        Outcome c = convert(mps, dat);
        ASSERT_EQ(c.status, 0) << c.out;
        Outcome m = model("DATAFILE=" + dat + " LPFILE=" + dir + "/" + name + ".lp MPSFILE=" +
                          dir + "/" + name + ".mps");
        ASSERT_EQ(m.status, 0) << m.out;
    }
    /* The exported MPS file as glpsol takes it. */
    std::string mps_for_glpsol(const std::string &name)
    {
        std::string path = dir + "/" + name + ".glpk.mps";
        spit(path, without_lines(slurp(dir + "/" + name + ".mps"), [](const std::string &l) {
                 return l == "OBJSENSE\n" || l == " MAXIMIZE\n" ||
                        l.compare(0, 19, "    *RHS*     *OBJ*") == 0;
             }));
        return path;
    }
};

struct Sample {
    const char *name;
    double optimum;
};

const Sample kPublished[] = {
    {"afiro", -464.75314}, {"brandy", 1518.5099}, {"p0033", 3089},
    {"p0201", 7615},       {"lseu", 1120},
};

TEST_F(Instances, ExportedSamplesSolveToThePublishedOptima)
{
    ASSERT_TRUE(cbc || glpsol) << "neither cbc nor glpsol is installed (scripts/install-deps installs both)";
    for (const Sample &s : kPublished) {
        SCOPED_TRACE(s.name);
        std::string mps = kSamples + "/" + s.name + ".mps", base = dir + "/" + s.name;
        if (access(mps.c_str(), R_OK) != 0) {
            ADD_FAILURE() << "sample missing: " << mps;
            continue;
        }
        ASSERT_NO_FATAL_FAILURE(build(mps, s.name));
        if (cbc) {
            EXPECT_TRUE(near(cbc_optimum(base + ".lp", dir), s.optimum, "cbc, LP"));
            EXPECT_TRUE(near(cbc_optimum(base + ".mps", dir), s.optimum, "cbc, MPS"));
        }
        if (glpsol) {
            EXPECT_TRUE(near(glpsol_optimum("--lp", base + ".lp", dir), s.optimum, "glpsol, LP"));
            EXPECT_TRUE(near(glpsol_optimum("--freemps", mps_for_glpsol(s.name), dir), s.optimum,
                             "glpsol, MPS"));
        }
    }
}

TEST_F(Instances, ModelSolvesTheSamplesItself)
{
    for (const Sample &s : kPublished) {
        SCOPED_TRACE(s.name);
        std::string dat = dir + "/" + s.name + ".dat";
        ASSERT_EQ(convert(kSamples + "/" + s.name + ".mps", dat).status, 0);
        Outcome m = model("DATAFILE=" + dat + " SOLVE=true");
        ASSERT_EQ(m.status, 0) << m.out;
        size_t at = m.out.find(": optimum ");
        ASSERT_NE(at, std::string::npos) << m.out;
        EXPECT_TRUE(near(atof(m.out.c_str() + at + 10), s.optimum, "the model"));
    }
}

/* Every bound kind, the four range forms, integer markers (G has no bound
 * line, so it is a 0-1 column; M has only a lower one), a free second N row, a row without
 * coefficients, an upper bound below 0 (H then has no lower bound) and an
 * objective constant (-RHS of COST, so 7). */
const char kFeatures[] = R"(* every feature the converter reads
NAME          FEATURES
ROWS
 N  COST
 N  SPARE
 L  R1
 G  R2
 E  R3
 E  R4
 E  R5
 G  R6
 L  EMPTY
COLUMNS
    A         COST      1.5        R1        1
    A         R2        1          SPARE     9
    B         COST      -1         R1        1
    B         R3        1          R4        -1
    C         COST      2          R3        1
    C         R2        -1         R5        1
    D         COST      1          R4        1
    D         R1        1
    MARKER1   'MARKER'             'INTORG'
    E         COST      -3         R1        2
    F         COST      -2         R2        1
    F         R5        1
    G         COST      -4         R4        1
    G         R2        1
    M         COST      1          R6        1
    MARKER2   'MARKER'             'INTEND'
    H         COST      -1         R6        1
    H         R3        1
    K         COST      0.5        R5        -1
    K         R6        1
RHS
    RHS       COST      -7         R1        6
    RHS       R2        2          R3        1
    RHS       R4        -2         R5        3
    RHS       R6        -3         EMPTY     5
RANGES
    RNG       R1        0.4        R2        -3
    RNG       R3        4          R4        -4
BOUNDS
 LO BND       A         -2
 UP BND       A         3
 MI BND       B
 UP BND       B         4
 FR BND       C
 FX BND       D         1.5
 BV BND       E
 LI BND       F         1
 UI BND       F         5
 UP BND       H         -1
 PL BND       K
 LO BND       M         2
ENDATA
)";

TEST_F(Instances, EveryFeatureKeepsTheOptimum)
{
    ASSERT_TRUE(cbc) << "cbc is missing (scripts/install-deps installs it): it gives the optimum of the original";
    std::string orig = dir + "/features.mps";
    spit(orig, kFeatures);
    double want = cbc_optimum(orig, dir);
    ASSERT_FALSE(isnan(want));
    ASSERT_NO_FATAL_FAILURE(build(orig, "feat"));
    const double constant = 7;
    EXPECT_TRUE(near(cbc_optimum(dir + "/feat.lp", dir), want, "cbc, LP"));
    EXPECT_TRUE(near(cbc_optimum(dir + "/feat.mps", dir), want, "cbc, MPS"));
    if (!glpsol)
        return;
    EXPECT_TRUE(near(glpsol_optimum("--lp", dir + "/feat.lp", dir), want, "glpsol, LP"));
    EXPECT_TRUE(near(glpsol_optimum("--freemps", mps_for_glpsol("feat"), dir), want - constant,
                     "glpsol, MPS"));
}

/* max x + y over x + 2y <= 4, 3x + y <= 6 (free MPS). */
const char kMaximise[] = "NAME MAXI\nOBJSENSE\n    MAX\nROWS\n N obj\n L c1\n L c2\nCOLUMNS\n"
                         " x obj 1 c1 1\n x c2 3\n y obj 1 c1 2\n y c2 1\nRHS\n RHS c1 4 c2 6\n"
                         "ENDATA\n";

TEST_F(Instances, MaximisationKeepsItsSense)
{
    std::string orig = dir + "/maxi.mps";
    spit(orig, kMaximise);
    ASSERT_NO_FATAL_FAILURE(build(orig, "maxi"));
    const double want = 2.8; /* at x = 1.6, y = 1.2 */
    if (cbc) {
        EXPECT_TRUE(near(cbc_optimum(orig, dir, "-max"), want, "cbc, original"));
        EXPECT_TRUE(near(cbc_optimum(dir + "/maxi.lp", dir), want, "cbc, LP"));
        EXPECT_TRUE(near(cbc_optimum(dir + "/maxi.mps", dir, "-max"), want, "cbc, MPS"));
    }
    if (glpsol) {
        EXPECT_TRUE(near(glpsol_optimum("--lp", dir + "/maxi.lp", dir), want, "glpsol, LP"));
        EXPECT_TRUE(near(glpsol_optimum("--max --freemps", mps_for_glpsol("maxi"), dir), want,
                         "glpsol, MPS"));
    }
}

TEST_F(Instances, MalformedInstancesAreRefused)
{
    const std::string head = "NAME T\nROWS\n N obj\n L c1\nCOLUMNS\n x obj 1 c1 1\n";
    struct Case {
        std::string text, message;
    } cases[] = {
        {head + "RHS\n c1 4\n", "no ENDATA line"},
        {head + " x c9 1\nENDATA\n", "unknown row c9"},
        {head + " x c1 2\nENDATA\n", "entry (c1, x) given twice"},
        {head + " y c1 abc\nENDATA\n", "`abc' is not a number"},
        {head + " y c1 inf\nENDATA\n", "`inf' is not a finite number"},
        {head + "BOUNDS\n LO BND x Inf\nENDATA\n", "LO bound Inf leaves no value"},
        {head + "BOUNDS\n UP BND z 1\nENDATA\n", "unknown column z"},
        {head + "BOUNDS\n XX BND x 1\nENDATA\n", "unknown bound type XX"},
        {head + "BOUNDS\n LO BND x 3\n UP BND x 2\nENDATA\n", "lower bound above its upper"},
        {"NAME T\nROWS\n N obj\n L c1\n G e\nCOLUMNS\n x obj 1 c1 1\nRHS\n e 1\nENDATA\n",
         "row e has no coefficient and cannot hold"},
        {"NAME T\nROWS\n L c1\nCOLUMNS\n x c1 1\nENDATA\n", "no objective row"},
    };
    for (const Case &c : cases) {
        std::string in = dir + "/bad.mps", out = dir + "/bad.dat";
        spit(in, c.text);
        unlink(out.c_str());
        Outcome r = convert(in, out);
        EXPECT_EQ(r.status, 1) << c.text;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out << "\n" << c.text;
        EXPECT_NE(access(out.c_str(), F_OK), 0) << "no data file is left behind: " << c.text;
    }
    /* the model ends with an error on a data file that is not there */
    Outcome m = model("DATAFILE=" + dir + "/none.dat");
    EXPECT_NE(m.status, 0) << m.out;
}

} // namespace
