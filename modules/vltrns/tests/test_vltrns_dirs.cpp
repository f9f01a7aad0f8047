/*
 * Declarations for the MIP search and the files of the optimizer module:
 * the directives text written by the module matches its format; the
 * directives, model cuts and delayed rows reach the optimizer at the load
 * (read back through the optimizer's own directives file, and round-trip
 * through readdirs); solution files and the saved state round-trip; bounds
 * fixed by fixglobal and integrality over sets; bad uses and bad files
 * give a "TRNS: " message and a run error, never a crash.
 */
#include <cstdio>
#include <string>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "trnsfixture.h"

using namespace trnstest;

namespace {

class VltrnsDirs : public TrnsFileTest {};

/* x and y integer; w is in no constraint (not a column). The optimum
 * (21) puts everything on z: x = y = 0. */
const char *k_mip =
    "declarations\n"
    "  x, y, z, w: mpvar\n"
    "  C1, C2, Obj: linctr\n"
    "  D: set of linctr\n"
    "  V: set of mpvar\n"
    "end-declarations\n"
    "x is_integer\n"
    "y is_integer\n"
    "C1 := 2*x + 2*y + z <= 21\n"
    "C2 := x - y >= -3\n"
    "x <= 8\n"
    "y <= 8\n"
    "Obj := x + 2*y + z\n";

const char *k_decls =
    "setmipdir(x, TRNS_PR, 2.9)\n"
    "setmipdir(y, TRNS_DN)\n"
    "setmipdir(x, TRNS_PU, 1.5)\n"
    "setmipdir(w, TRNS_PR, 4)\n"
    "setmipdir(y, TRNS_BR)\n"
    "setmipdir(x, 5)\n"
    "setmodcut(C1)\n"
    "setmodcut(C2)\n"
    "D := {C2}\n"
    "defdelayedrows(D)\n"
    "V := {x}\n"
    "defsecurevecs(V, D)\n";

TEST_F(VltrnsDirs, DirectivesTextMatchesItsFormat)
{
    std::string f = file("m.dir"), kept = file("kept.dir"), absent = file("absent.dir");
    write_file(kept, "untouched\n");
    /* before any declaration, and with an empty set of delayed rows */
    std::string out = output(trnsmodel(std::string(k_mip) + "writedirs(\"" + kept + "\")\n" +
                     "D := {}\ndefdelayedrows(D)\nwritedirs(\"" + absent + "\")\n" + k_decls +
                     "declarations\n  S1: linctr\nend-declarations\n"
                     "V := {y, z}\n"
                     "makesos1(S1, V, y + 2*z)\n"
                     "setmipdir(S1, TRNS_PR, 7)\n"
                     "setmipdir(S1, TRNS_UP)\n"
                     "maximize(Obj)\n"
                     "writedirs(\"" + f + "\")\n"
                     "writedirs(\"\")\n"));
    /* a priority is truncated, w has no column, kind 5 writes nothing,
     * model cuts come newest first */
    EXPECT_EQ(slurp_file(f), " PR x                   2\n"
                             " DN y\n"
                             " PU x                   1.5\n"
                             " BR y\n"
                             " PR S1                  7\n"
                             " UP S1\n"
                             " MC C2\n"
                             " MC C1\n"
                             " DR C2\n");
    EXPECT_EQ(slurp_file(kept), "untouched\n") << "nothing to write: the old file stays";
    EXPECT_NE(access(absent.c_str(), F_OK), 0) << "nothing to write: no file is made";
    /* an empty name is the run's default output */
    EXPECT_EQ(out, slurp_file(f));
}

TEST_F(VltrnsDirs, DeclarationsReachTheOptimizerAndRoundTrip)
{
    std::string lp = file("p.lp"), opt = file("opt.dir"), mine = file("mine.dir"),
                again = file("again.dir");
    std::string out = output(trnsmodel(std::string(k_mip) + k_decls +
        "setparam(\"trns_loadnames\", true)\n"
        "maximize(Obj)\n"
        "writeln(getobjval)\n"
        "writeprob(\"" + lp + "\", \"l\", \"" + opt + "\")\n"
        "writedirs(\"" + mine + "\")\n"));
    EXPECT_EQ(out, "21\n");
    std::string held = slurp_file(opt);
    /* one entry per entity: x priority 2 with its up pseudo cost, y down
     * first; the branching entity, the cuts and the delayed row follow */
    for (const char *line : {" PR x", " PU x", " DN y", " BR y", " MC C1", " MC C2", " DR C2"})
        EXPECT_NE(held.find(line), std::string::npos) << line << " in\n" << held;
    EXPECT_EQ(held.find("w"), std::string::npos) << held;
    /* the module's text read into a fresh load gives the same directives */
    output(trnsmodel(std::string(k_mip) +
        "setparam(\"trns_loadnames\", true)\n"
        "maximize(Obj)\n"
        "readdirs(\"" + mine + "\")\n"
        "writeprob(\"" + lp + "\", \"l\", \"" + again + "\")\n"));
    EXPECT_EQ(slurp_file(again), held);
}

TEST_F(VltrnsDirs, ClearedDeclarationsAreGone)
{
    std::string f = file("c.dir"), g = file("g.dir");
    write_file(f, "old\n");
    write_file(g, "old\n");
    output(trnsmodel(std::string(k_mip) + k_decls +
                     "clearmipdir\nclearmodcut\n"
                     "D := {C1}\n"
                     "maximize(Obj)\n"
                     "writedirs(\"" + f + "\")\n"
                     "D := {}\n"
                     "writedirs(\"" + g + "\")\n"));
    /* only the delayed row is left; with it gone nothing is written */
    EXPECT_EQ(slurp_file(f), " DR C1\n");
    EXPECT_EQ(slurp_file(g), "old\n");
}

TEST_F(VltrnsDirs, SolutionFilesAndStateRoundTrip)
{
    std::string direct = file("s.slx"), staged = file("s.txt"), again = file("again.slx"),
                state = file("state");
    std::string out = output(trnsmodel(std::string(k_mip) +
        "maximize(Obj)\n"
        "writeln(getsol(x), ' ', getsol(y), ' ', getsol(z))\n"
        "writesol(\"" + direct + "\", \"\")\n"
        "writesol(\"" + staged + "\", \"\")\n"
        "savestate(\"" + state + "\")\n"));
    std::string text = slurp_file(direct);
    EXPECT_EQ(text.substr(0, 5), "NAME ") << text;
    EXPECT_NE(text.find("ENDATA"), std::string::npos) << text;
    EXPECT_EQ(slurp_file(staged), text);
    /* the solution read into a fresh load is the one written again */
    output(trnsmodel(std::string(k_mip) +
        "loadprob(Obj)\n"
        "readsol(\"" + direct + "\", \"\")\n"
        "writesol(\"" + again + "\", \"\")\n"));
    std::string back = slurp_file(again);
    /* the header names the problem, which differs between runs */
    EXPECT_EQ(back.substr(back.find('\n')), text.substr(text.find('\n')));
    /* the optimum 21 is degenerate (x = 0, y from 0 to 3, z = 21 - 2y):
     * any of its vertices, the one found written as found */
    int x = -1, y = -1, z = -1;
    ASSERT_EQ(sscanf(out.c_str(), "%d %d %d", &x, &y, &z), 3) << out;
    EXPECT_EQ(out, std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n");
    EXPECT_EQ(x + 2 * y + z, 21) << out;
    EXPECT_TRUE(x == 0 && y >= 0 && y <= 3 && z == 21 - 2 * y) << out;
    EXPECT_NE(text.find(" C C3 " + std::to_string(z) + "\n"), std::string::npos) << text;
    /* the state file holds the problem: the library restores it */
    TRNSprob p = nullptr;
    ASSERT_EQ(TRNSinit(nullptr) == 0 || TRNSinit(nullptr) == 32, true);
    ASSERT_EQ(TRNScreateprob(&p) == 0 && p, true);
    EXPECT_EQ(TRNSrestore(p, state.c_str(), ""), 0);
    int cols = 0, rows = 0;
    TRNSgetintattrib(p, TRNS_COLS, &cols);
    TRNSgetintattrib(p, TRNS_ROWS, &rows);
    EXPECT_EQ(cols, 3);
    EXPECT_EQ(rows, 2);
    TRNSdestroyprob(p);
}

TEST_F(VltrnsDirs, FixglobalAndIntegralityOverSets)
{
    std::string out = output(trnsmodel(std::string(k_mip) +
        "maximize(Obj)\n"
        "V := {x, y}\n"
        "writeln(isintegral(V), ' ', getlb(x) = getub(x))\n"
        "fixglobal\n"
        "writeln(getlb(x) = getsol(x), ' ', getub(x) = getsol(x), ' ', getlb(y) = getub(y))\n"
        "V := {}\n"
        "writeln(isintegral(V))\n"
        "declarations\n  Loose: linctr\nend-declarations\n"
        "writeln(getsensrng(TRNS_DN, Loose), ' ', getsensrng(TRNS_UP, w))\n"
        "setarchconsistency(1)\n"));
    EXPECT_EQ(out, "true false\ntrue true true\ntrue\n0 0\n");
}

TEST_F(VltrnsDirs, BadUsesAndFilesGiveAMessageAndARunError)
{
    std::string bad = file("bad.dir"), badsol = file("bad.slx");
    write_file(bad, " XX nosuchname 3\n");
    write_file(badsol, "garbage\n");
    struct Case {
        std::string body;
        const char *message;
    } cases[] = {
        {"setmipdir(x, 9)", "TRNS: Wrong directive type.\n"},
        {"setmipdir(x, -1, 2)", "TRNS: Wrong directive type.\n"},
        {"declarations\n  S1: linctr\nend-declarations\nV := {y, z}\n"
         "makesos1(S1, V, y + 2*z)\nsetmodcut(S1)",
         "TRNS: Wrong constraint type for model cut.\n"},
        {"maximize(Obj)\nreaddirs(\"" + dir + "/missing.dir\")",
         "TRNS: I cannot access file `"},
        {"maximize(Obj)\nreaddirs(\"" + bad + "\")",
         "TRNS: Error when loading the directives (readdirs).\n"},
        {"maximize(Obj)\nreadsol(\"" + badsol + "\", \"\")",
         "TRNS: Error when executing `readslxsol'.\n"},
        {"maximize(Obj)\nreadsol(\"" + dir + "/missing.txt\", \"\")",
         "TRNS: I cannot access file `"},
        {"maximize(Obj)\nwritesol(\"" + dir + "/no/such/dir/s.txt\", \"\")",
         "TRNS: I cannot access file `"},
        {"maximize(Obj)\nsavestate(\"" + dir + "/no/such/dir/st\")", "TRNS: I cannot access file `"},
    };
    for (const Case &c : cases) {
        gentest::Result r = run(trnsmodel(std::string(k_mip) + c.body + "\n"));
        EXPECT_EQ(r.rc, 0) << r.msgs;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.body << "\n" << r.err;
        EXPECT_NE(r.status, 0) << c.body;
    }
}

TEST_F(VltrnsDirs, FailedDirectivesWriteFailsTheCall)
{
    std::string full = file("full.dir");
    if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "mknod of a character device refused here (needs CAP_MKNOD)";
    gentest::Result r = run(trnsmodel(std::string(k_mip) + k_decls + "maximize(Obj)\n"
                                      "writedirs(\"" + full + "\")\nwriteln(\"not reached\")\n"));
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("E-23"), std::string::npos) << r.err;
}

} // namespace
