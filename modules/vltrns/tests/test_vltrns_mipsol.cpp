/*
 * MIP start solutions and the console of the optimizer module: a start
 * solution's status tells whether the optimizer took it (the optimal
 * solution of a small MIP is accepted, zeros are infeasible, values of
 * variables that are no columns count as zeros); the known optimum of
 * p0033 handed over before the search is its first incumbent; saving the
 * solution into arrays over modifiable and constant sets; the messages of
 * missing solutions and enumerations; the one-shot and interactive
 * consoles with their line handling and the status they leave, and their
 * refusal in restricted runs, and the run's restrictions on the files that
 * console commands name.
 */
#include <fstream>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "p0033data.h"
#include "vlpath.h"
#include "trnsfixture.h"

using namespace trnstest;
using gentest::Result;

namespace {

class VltrnsMipsol : public TrnsTest {
  protected:
    void TearDown() override
    {
        vltrns_setrestr(0);
        vlrestrictions = 0;
        TrnsTest::TearDown();
    }
};

/* Binary x(1..3) with x(1) + x(2) + x(3) >= 2: the optimum of
 * sum i * x(i) is x = (1, 1, 0) with value 3; z is no column. */
const char *k_mip =
    "declarations\n"
    "  R = 1..3\n"
    "  x: array(R) of mpvar\n  z: mpvar\n"
    "  K, Cost: linctr\n"
    "  XS: set of mpvar\n  V: array(XS) of real\n"
    "  CS: set of mpvar\n  W: array(CS) of real\n"
    "  n: integer\n"
    "end-declarations\n"
    "forall(i in R) x(i) is_binary\n"
    "K := sum(i in R) x(i) >= 2\n"
    "Cost := sum(i in R) i*x(i)\n";

TEST_F(VltrnsMipsol, StartSolutionStatuses)
{
    struct Case {
        const char *body, *out;
    } cases[] = {
        /* the optimum as a start: accepted */
        {"V(x(1)) := 1\nV(x(2)) := 1\nV(x(3)) := 0\n", "0\n"},
        /* zeros break K: infeasible */
        {"V(x(1)) := 0\n", "1\n"},
        /* a variable that is no column leaves the vector at zero */
        {"V(z) := 1\n", "1\n"},
    };
    for (const Case &c : cases) {
        std::string out = output(trnsmodel(std::string(k_mip) + "loadprob(Cost)\n" + c.body +
                                           "writeln(loadmipsol(V))\n"));
        EXPECT_EQ(out, c.out) << c.body;
    }
}

TEST_F(VltrnsMipsol, P0033StartIsTheFirstIncumbent)
{
    std::string data = dir + "/p0033.dat", sol = dir + "/p0033.sol";
    made.insert(made.end(), {data, sol});
    std::ofstream(data) << p0033_data();
    std::string params = "DATA=" + data + ",SOL=" + sol;
    /* the optimum, found by a first run */
    std::string out = output(trnsmodel(std::string(p0033_model()) +
        "parameters\n  SOL = \"\"\nend-parameters\n"
        "declarations\n  X: array(COLS) of real\nend-declarations\n"
        "minimize(Cost)\n"
        "forall(c in COLS) X(c) := getsol(x(c))\n"
        "initializations to SOL\n  X\nend-initializations\n"
        "writeln(getobjval)\n"), params.c_str());
    ASSERT_EQ(out, "3089\n");
    /* made worse by columns that only relax rows (still feasible), and
     * handed to a fresh search, it is the incumbent of the first INTSOL */
    out = output(trnsmodel(std::string(p0033_model()) +
        "parameters\n  SOL = \"\"\nend-parameters\n"
        "declarations\n  X: array(COLS) of real\n  XS: set of mpvar\n"
        "  V: array(XS) of real\n  first, start: real\n  sols: integer\nend-declarations\n"
        "procedure found\n"
        "  sols += 1\n"
        "  if sols = 1 then first := getparam(\"trns_mipobjval\"); end-if\n"
        "end-procedure\n"
        "initializations from SOL\n  X\nend-initializations\n"
        "forall(c in COLS | X(c) < 0.5 and and(r in ROWS) (A(r,c) <= 0)) X(c) := 1\n"
        "forall(c in COLS) V(x(c)) := X(c)\n"
        "start := sum(c in COLS) OBJ(c)*X(c)\n"
        "loadprob(Cost)\n"
        "writeln(loadmipsol(V))\n"
        "setcallback(TRNS_CB_INTSOL, \"found\")\n"
        "minimize(Cost)\n"
        "writeln(start > 3089, \" \", first = start, \" \", getobjval)\n"),
        params.c_str());
    EXPECT_EQ(out, "0\ntrue true 3089\n");
}

TEST_F(VltrnsMipsol, SavedSolutionsAndMissingOnes)
{
    std::string out = output(trnsmodel(std::string(k_mip) +
        "minimize(Cost)\n"
        "savemipsol(V)\n"
        "writeln(getsize(XS), \" \", V(x(1)), V(x(2)), V(x(3)))\n"
        "CS := {x(2), z}\nfinalize(CS)\n"
        "savemipsol(W)\n"
        "writeln(getsize(CS), \" \", W(x(2)), \" \", W(z))\n"
        "writeln(loadmipsol(V))\n"));
    EXPECT_EQ(out, "3 110\n2 1 0\n2\n");

    struct Case {
        const char *body, *err;
    } errors[] = {
        {"writeln(loadmipsol(V))\n", "TRNS: No solution provided.\n"},
        {"V(z) := 1\nloadprob(Cost)\naddmipsol(\"s\", V)\n", "TRNS: No solution provided.\n"},
        {"V(z) := 1\nwriteln(loadmipsol(V))\n", "TRNS: No problem available.\n"},
        {"loadprob(Cost)\nsavemipsol(V)\n", "TRNS: No solution available.\n"},
        {"writeln(loadmipsol(0))\n", "TRNS: Solution enumeration has not been run yet.\n"},
    };
    for (const Case &c : errors) {
        Result r = run(trnsmodel(std::string(k_mip) + c.body));
        ASSERT_EQ(r.rc, 0) << r.msgs;
        EXPECT_NE(r.status, 0) << c.body;
        EXPECT_EQ(r.out, "") << c.body;
        EXPECT_EQ(r.err.substr(0, strlen(c.err)), c.err) << c.body;
    }
}

TEST_F(VltrnsMipsol, OneShotConsole)
{
    std::string pad(600 - 10, ' ');
    struct Case {
        std::string text, out;
        bool ok;
    } cases[] = {
        /* two lines, two commands; the status of the solve is stored */
        {"set MAXTIME 7\\nlpoptimize", "7 2 3\n", true},
        /* 600 characters: only the first 511 run (the rest would be two
         * more arguments, which lpoptimize refuses) */
        {"lpoptimize" + pad.substr(0, 501) + "d p" + pad.substr(504), "0 2 3\n", true},
        {"", "0 0 0\n", true},
        {"set MAXTIME 7\\nnosuchcommand", "", false},
    };
    for (const Case &c : cases) {
        Result r = run(trnsmodel(std::string(k_mip) +
                                 "loadprob(Cost)\n"
                                 "command(\"" + c.text + "\")\n"
                                 "writeln(getparam(\"trns_maxtime\"), \" \", getprobstat, \" \","
                                 " getobjval)\n"));
        ASSERT_EQ(r.rc, 0) << r.msgs;
        EXPECT_EQ(r.status == 0, c.ok) << c.text << r.err;
        EXPECT_EQ(r.out, c.out) << c.text;
    }
}

/* What a console session that solves leaves to the model: the status and
 * objective of the problem the optimizer holds, also one the console read
 * into a problem without columns or in place of the model's own (whose
 * variables are then no columns of it, and whose next solve loads the
 * model's problem again). The file: max 3a + 2b, 2a + 2b <= 7, a <= 3,
 * integer a and b: 9 at (3, 0), its relaxation 10 at (3, 0.5); the other
 * file has no integer point (2a - 2b = 1). */
TEST_F(VltrnsMipsol, ConsoleSolvesAreTheModelsSolution)
{
    std::string mip = dir + "/mip.lp", none = dir + "/none.lp", in = dir + "/in.txt";
    made.insert(made.end(), {mip, none, in});
    std::ofstream(mip) << "Maximize\n obj: 3 a + 2 b\nSubject To\n c1: 2 a + 2 b <= 7\n"
                          "Bounds\n a <= 3\nGenerals\n a b\nEnd\n";
    std::ofstream(none) << "Minimize\n obj: a\nSubject To\n c1: 2 a - 2 b = 1\n"
                           "Bounds\n a <= 3\n b <= 3\nGenerals\n a b\nEnd\n";
    std::ofstream(in) << "readprob " << mip << "\nlpoptimize\nquit\n";
    const std::string read = "command(\"readprob " + mip + "\")\n";
    const std::string show = "writeln(getprobstat, \" \", getobjval, \" \", getsol(x(1)), \" \","
                             " getsol(x(2)), \" \", getsol(x(3)))\n";
    struct Case {
        std::string body, out;
    } cases[] = {
        /* a problem without columns of its own */
        {"with P do\n" + read + "command(\"mipoptimize\")\n" + show + "end-do\n", "2 9 0 0 0\n"},
        {"with P do\n" + read + "command(\"lpoptimize\")\n" + show + "end-do\n", "2 10 0 0 0\n"},
        {"with P do\n" + read + "command(\"maxim g\")\n" + show + "end-do\n", "2 9 0 0 0\n"},
        {"with P do\ncommand(\"readprob " + none + "\")\ncommand(\"mipoptimize\")\n" + show +
             "end-do\n", "6 0 0 0 0\n"},
        {"with P do\nfopen(\"" + in + "\", F_INPUT)\ncommand\nfclose(F_INPUT)\nwriteln\n" + show +
             "end-do\n", "2 10 0 0 0\n"},
        /* the model's problem solved by the console: its solution */
        {"loadprob(Cost)\ncommand(\"mipoptimize\")\n" + show, "2 3 1 1 0\n"},
        /* another problem read in place of the model's, then the model's solved again */
        {"minimize(Cost)\n" + read + "command(\"mipoptimize\")\n" + show + "minimize(Cost)\n" + show,
         "2 9 0 0 0\n2 3 1 1 0\n"},
        {"minimize(Cost)\n" + read + "command(\"mipoptimize\")\nK2 := x(3) >= 1\nminimize(Cost)\n" + show,
         "2 4 1 0 1\n"},
    };
    for (const Case &c : cases) {
        Result r = run(trnsmodel(std::string(k_mip) +
                                 "declarations\n  P: mpproblem\n  K2: linctr\nend-declarations\n" +
                                 c.body));
        ASSERT_EQ(r.rc, 0) << r.msgs;
        EXPECT_EQ(r.status, 0) << c.body << r.err;
        /* the interactive console's banner and prompts come before */
        size_t tail = r.out.size() > c.out.size() ? r.out.size() - c.out.size() : 0;
        EXPECT_EQ(r.out.substr(tail), c.out) << c.body << r.out;
    }
}

TEST_F(VltrnsMipsol, InteractiveConsoleReadsTheModelInput)
{
    char banner[256];
    ASSERT_EQ(TRNSgetbanner(banner), 0);
    struct Case {
        const char *input, *out, *maxtime;
    } cases[] = {
        /* quit in any case ends it; the line after it is not run */
        {"set MAXTIME 7\nQuIt\nset MAXTIME 9\n", "TRNS>", "7"},
        /* the end of the input ends it; a last line without line end runs whole */
        {"\nset MAXTIME 5\nget MAXTIME", "TRNS>TRNS>MAXTIME = 5\nTRNS>", "5"},
    };
    for (const Case &c : cases) {
        std::string in = dir + "/in.txt";
        made.push_back(in);
        std::ofstream(in) << c.input;
        Result r = run(trnsmodel(std::string(k_mip) +
                                 "loadprob(Cost)\n"
                                 "fopen(\"" + in + "\", F_INPUT)\n"
                                 "command\n"
                                 "fclose(F_INPUT)\n"
                                 "writeln(\"|\", getparam(\"trns_verbose\"), \" \","
                                 " getparam(\"trns_maxtime\"))\n"));
        ASSERT_EQ(r.rc, 0) << r.msgs;
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, std::string(banner) + "\nTRNS>" + c.out + "|false " + c.maxtime + "\n")
            << c.input;
    }
}

TEST_F(VltrnsMipsol, RestrictedRunsRefuseTheConsole)
{
    vltrns_setrestr(4);
    for (const char *call : {"command\n", "command(\"help\")\n"}) {
        Result r = run(trnsmodel(std::string(k_mip) + call + "writeln(\"no\")\n"));
        ASSERT_EQ(r.rc, 0) << r.msgs;
        EXPECT_NE(r.status, 0) << call;
        EXPECT_EQ(r.out, "") << call;
        EXPECT_EQ(r.err.substr(0, 24), "TRNS: operation denied.\n") << call;
    }
}

TEST_F(VltrnsMipsol, ConsoleFilesObeyTheRunsRestrictions)
{
    char tmpl[] = "/tmp/vltrnsconsoleXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string elsewhere = tmpl, outside = elsewhere + "/f.mps", theirs = elsewhere + "/t.mps";
    std::string mine = dir + "/mine.mps", link = dir + "/link.mps";
    /* Unrestricted, the console writes and reads where it is told. */
    Result r = run(trnsmodel(std::string(k_mip) + "loadprob(Cost)\ncommand(\"writeprob " + theirs +
                             " m\")\ncommand(\"readprob " + theirs + "\")\nwriteln(\"ok\")\n"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ok\n");
    ASSERT_EQ(symlink(theirs.c_str(), link.c_str()), 0);
    /* A run confined to its working directory: inside works, outside (also
     * through a link) is neither written nor read. */
    vldefworkdir = strdup(dir.c_str());
    vlrestrictions = VLRESTR_WORKDIR;
    r = run(trnsmodel(std::string(k_mip) + "loadprob(Cost)\ncommand(\"writeprob " + mine +
                      " m\")\ncommand(\"readprob " + mine + "\")\nwriteln(\"inside\")\n"));
    EXPECT_EQ(r.out, "inside\n") << r.err;
    for (const std::string &cmd : {"writeprob " + outside + " m", "readprob " + theirs,
                                   "readprob " + link, "writeprob " + link + " m"}) {
        r = run(trnsmodel(std::string(k_mip) + "loadprob(Cost)\ncommand(\"" + cmd +
                          "\")\nwriteln(\"no\")\n"));
        EXPECT_NE(r.status, 0) << cmd;
        EXPECT_EQ(r.out, "") << cmd;
    }
    vlrestrictions = 0;
    free(vldefworkdir);
    vldefworkdir = nullptr;
    struct stat st;
    EXPECT_NE(stat(outside.c_str(), &st), 0) << "nothing written outside";
    unlink(link.c_str());
    unlink(mine.c_str());
    std::string rm = "rm -rf '" + elsewhere + "'";
    EXPECT_EQ(system(rm.c_str()), 0);
}

} // namespace
