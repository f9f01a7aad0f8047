/*
 * Optimizer callbacks from models: binding with `setcallback` (refused
 * codes and subroutines, the PRENODE forms, overloads, unbinding), the
 * procedures that only work inside their callback, and searches in which
 * bound subroutines run at the optimizer's events and change what it does:
 * log functions that stop it, a cut-off lowered before an integer
 * solution is taken, solutions rejected, a model error that stops the run.
 * p0033 (optimum 3089, as the cbc command line finds) still reaches its
 * optimum with a cut-off change from an integer-solution callback.
 */
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "trnsfixture.h"

using namespace trnstest;

namespace {

class VltrnsCb : public TrnsTest {
  protected:
    /* Runs a model that must fail; the error stream. */
    std::string failure(const std::string &body)
    {
        gentest::Result r = run(trnsmodel(body + "\nwriteln(\"not reached\")\n"));
        EXPECT_EQ(r.rc, 0) << r.msgs;
        EXPECT_NE(r.status, 0) << body;
        EXPECT_EQ(r.out.find("not reached"), std::string::npos) << body;
        return r.err;
    }
};

const char *k_subs =
    "function bfun: boolean\n  returned := false\nend-function\n"
    "procedure proc\nend-procedure\n"
    "function ifun(a: integer): integer\n  returned := a\nend-function\n"
    "function ifun2(a, b: integer): integer\n  returned := a\nend-function\n";

TEST_F(VltrnsCb, RefusedBindingsAndCallsOutsideTheirCallback)
{
    struct Case {
        const char *body, *message;
    } cases[] = {
        {"setcallback(19, \"proc\")", "TRNS: Wrong callback code.\n"},
        {"setcallback(-1, \"\")", "TRNS: Wrong callback code.\n"},
        {"setcallback(1000, \"proc\")", "TRNS: Wrong callback code.\n"},
        {"setcallback(TRNS_CB_INTSOL, \"bfun\")",
         "TRNS: Wrong procedure type for callback `INTSOL'.\n"},
        {"setcallback(TRNS_CB_INTSOL, \"nosuch\")",
         "TRNS: Wrong procedure type for callback `INTSOL'.\n"},
        {"setcallback(TRNS_CB_PRENODE, \"ifun2\")",
         "TRNS: Wrong procedure type for callback `PRENODE'.\n"},
        {"setcallback(TRNS_CB_LPLOG, \"proc\")",
         "TRNS: Wrong procedure type for callback `LPLOG'.\n"},
        {"setcallback(TRNS_CB_NEWNODE, \"ifun\")",
         "TRNS: Wrong procedure type for callback `NEWNODE'.\n"},
        {"rejectintsol", "TRNS: 'rejectintsol' can only be called from 'PREINTSOL' callback.\n"},
        {"setcbcutoff(10)", "TRNS: 'setcbcutoff' can only be called from 'PREINTSOL' callback.\n"},
        {"setgndata(TRNS_GN_RELTARGET, 0.5)",
         "TRNS: 'setgndata' can only be called from 'GAPNOTIFY' callback.\n"},
        {"setucbdata(1, 1, 0.5)",
         "TRNS: 'setucbdata' can only be called from 'CHGBRANCH' callback.\n"},
    };
    for (const Case &c : cases) {
        std::string err = failure(std::string(k_subs) + c.body);
        EXPECT_NE(err.find(c.message), std::string::npos) << c.body << "\n" << err;
    }
}

TEST_F(VltrnsCb, AcceptedBindings)
{
    std::string out = output(trnsmodel(std::string(k_subs) +
        "function ifun(a: real): integer\n  returned := 0\nend-function\n"
        "function izero: integer\n  returned := 0\nend-function\n"
        "procedure nn(p, n, b: integer)\nend-procedure\n"
        "procedure cb(e, d: integer, est: real)\nend-procedure\n"
        "procedure pis(t: boolean, c: real)\nend-procedure\n"
        "procedure gn(a, b, c, d: real)\nend-procedure\n"
        "procedure sn(s: string, st: integer)\nend-procedure\n"
        "setcallback(TRNS_CB_PRENODE, \"ifun\")\n"
        "setcallback(TRNS_CB_PRENODE, \"bfun\")\n"
        "setcallback(TRNS_CB_CHGNODE, \"ifun\")\n"
        "setcallback(TRNS_CB_CHGNODE, \"ifun\")\n"
        "setcallback(TRNS_CB_CHGNODE, \"\")\n"
        "setcallback(TRNS_CB_LPLOG, \"bfun\")\n"
        "setcallback(TRNS_CB_MIPTHREAD, \"proc\")\n"
        "setcallback(TRNS_CB_NEWNODE, \"nn\")\n"
        "setcallback(TRNS_CB_CHGBRANCH, \"cb\")\n"
        "setcallback(TRNS_CB_PREINTSOL, \"pis\")\n"
        "setcallback(TRNS_CB_GAPNOTIFY, \"gn\")\n"
        "setcallback(TRNS_CB_SOLNOTIFY, \"sn\")\n"
        "setcallback(TRNS_CB_BARITER, \"izero\")\n"
        "flushmsgq\n"
        "stopoptimize(TRNS_STOP_USER)\n"
        "writeln(\"bound\")\n"));
    EXPECT_EQ(out, "bound\n");
}

/* x + 2y over a small integer polytope: optimum 6 at x=0, y=3. */
const char *k_mip =
    "declarations\n"
    "  x, y: mpvar\n"
    "  C1, C2, Obj: linctr\n"
    "end-declarations\n"
    "x is_integer; y is_integer\n"
    "C1:= 2*x + 2*y <= 7\n"
    "C2:= 2*x - 2*y <= 1\n"
    "Obj:= x + 2*y\n";

TEST_F(VltrnsCb, LogFunctionAnsweringTrueStopsTheLpSolve)
{
    std::string out = output(trnsmodel(
        "declarations\n  x: array(1..30) of mpvar\n  C: array(1..30) of linctr\n"
        "  calls: integer\nend-declarations\n"
        "function stopnow: boolean\n  calls += 1\n  returned := true\nend-function\n"
        "forall(i in 1..30) C(i) := sum(j in 1..30) ((i*j) mod 7 + 1) * x(j) <= 100 + i\n"
        "setparam(\"trns_lplog\", 1)\n"
        "setcallback(TRNS_CB_LPLOG, \"stopnow\")\n"
        "maximize(sum(j in 1..30) x(j))\n"
        "writeln(calls, \" \", getparam(\"trns_lpstatus\") = TRNS_LP_UNFINISHED, \" \","
        " getprobstat div 2 * 2 = TRNS_UNF)\n"
        "setcallback(TRNS_CB_LPLOG, \"\")\n"
        "maximize(sum(j in 1..30) x(j))\n"
        "writeln(calls, \" \", getprobstat = TRNS_OPT)\n"));
    EXPECT_EQ(out, "1 true true\n1 true\n");
}

TEST_F(VltrnsCb, SearchCallbacksSeeTheirValues)
{
    std::string out = output(trnsmodel(std::string(k_mip) +
        "declarations\n  nsol, nnode: integer\n  seen: string\nend-declarations\n"
        "procedure onsol\n"
        "  nsol += 1\n"
        "  if getsol(x) + 2*getsol(y) > 6.5 then writeln(\"bad solution\") end-if\n"
        "end-procedure\n"
        "procedure onnew(p, n, b: integer)\n"
        "  nnode += 1\n"
        "  if n <= p then writeln(\"bad node \", p, \" \", n) end-if\n"
        "end-procedure\n"
        "procedure onpre(t: boolean, c: real)\n"
        "  seen := \"pre\"\n"
        "end-procedure\n"
        "setcallback(TRNS_CB_INTSOL, \"onsol\")\n"
        "setcallback(TRNS_CB_NEWNODE, \"onnew\")\n"
        "setcallback(TRNS_CB_PREINTSOL, \"onpre\")\n"
        "setparam(\"trns_presolve\", 0)\n"
        "setparam(\"trns_cutstrategy\", 0)\n"
        "maximize(Obj)\n"
        "writeln(getobjval, \" \", nsol >= 1, \" \", seen)\n"));
    EXPECT_EQ(out, "6 true pre\n");
}

TEST_F(VltrnsCb, RejectedSolutionsAndCutoffsChangeTheSearch)
{
    std::string out = output(trnsmodel(std::string(k_mip) +
        "procedure rejectall(t: boolean, c: real)\n  rejectintsol\nend-procedure\n"
        "procedure tight(t: boolean, c: real)\n  setcbcutoff(100)\nend-procedure\n"
        "setcallback(TRNS_CB_PREINTSOL, \"rejectall\")\n"
        "maximize(Obj)\n"
        "writeln(getprobstat div 2 * 2 = TRNS_INF)\n"
        "setcallback(TRNS_CB_PREINTSOL, \"tight\")\n"
        "maximize(Obj)\n"
        "writeln(getprobstat div 2 * 2 = TRNS_INF)\n"
        "setcallback(TRNS_CB_PREINTSOL, \"\")\n"
        "maximize(Obj)\n"
        "writeln(getprobstat, \" \", getobjval)\n"));
    EXPECT_EQ(out, "true\ntrue\n2 6\n");
}

TEST_F(VltrnsCb, ModelErrorInACallbackStopsTheRun)
{
    std::string err = failure(std::string(k_mip) +
        "declarations\n  A: array(1..2) of integer\n  k: integer\nend-declarations\n"
        "procedure boom\n  k := 3\n  A(k) := 1\nend-procedure\n"
        "setcallback(TRNS_CB_INTSOL, \"boom\")\n"
        "maximize(Obj)\n");
    EXPECT_NE(err, "");
}

/* p0033: the sample instance turned into a data file indexed by number. */
std::string p0033_data()
{
    std::ifstream f("/usr/share/coin/Data/Sample/p0033.mps");
    std::string line, sec, objrow;
    std::map<std::string, int> rown, coln;
    std::ostringstream obj, rhs, mat;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '*')
            continue;
        std::istringstream in(line);
        std::vector<std::string> w;
        for (std::string s; in >> s;)
            w.push_back(s);
        if (!isspace((unsigned char)line[0])) {
            sec = w[0];
        } else if (sec == "ROWS") {
            if (w[0] == "N")
                objrow = w[1];
            else
                rown[w[1]] = (int)rown.size() + 1;
        } else if (sec == "COLUMNS" && w.size() >= 3 && w[1] != "'MARKER'") {
            if (!coln.count(w[0]))
                coln[w[0]] = (int)coln.size() + 1;
            for (size_t i = 1; i + 1 < w.size(); i += 2) {
                if (w[i] == objrow)
                    obj << " (" << coln[w[0]] << ") " << w[i + 1];
                else
                    mat << " (" << rown[w[i]] << " " << coln[w[0]] << ") " << w[i + 1];
            }
        } else if (sec == "RHS") {
            for (size_t i = 1; i + 1 < w.size(); i += 2)
                rhs << " (" << rown[w[i]] << ") " << w[i + 1];
        }
    }
    EXPECT_EQ(rown.size(), 16u);
    EXPECT_EQ(coln.size(), 33u);
    return "OBJ: [" + obj.str() + "]\nRHS: [" + rhs.str() + "]\nA: [" + mat.str() + "]\n";
}

TEST_F(VltrnsCb, P0033WithCutoffFromIntegerSolutionCallback)
{
    std::string data = dir + "/p0033.dat";
    made.push_back(data);
    std::ofstream(data) << p0033_data();
    std::string out = output(trnsmodel(
        "parameters\n  DATA = \"\"\nend-parameters\n"
        "declarations\n"
        "  ROWS = 1..16\n  COLS = 1..33\n"
        "  OBJ: array(COLS) of real\n  RHS: array(ROWS) of real\n"
        "  A: dynamic array(ROWS, COLS) of real\n"
        "  x: array(COLS) of mpvar\n  Row: array(ROWS) of linctr\n  Cost: linctr\n"
        "  nsol: integer\n  worst: real\n"
        "end-declarations\n"
        "procedure pis(t: boolean, c: real)\n"
        "  nsol += 1\n"
        "  if c > worst then worst := c end-if\n"
        "  setcbcutoff(c - 1)\n"
        "end-procedure\n"
        "initializations from DATA\n  OBJ RHS A\nend-initializations\n"
        "forall(c in COLS) x(c) is_binary\n"
        "forall(r in ROWS) Row(r) := sum(c in COLS | exists(A(r,c))) A(r,c)*x(c) <= RHS(r)\n"
        "Cost := sum(c in COLS) OBJ(c)*x(c)\n"
        "setcallback(TRNS_CB_PREINTSOL, \"pis\")\n"
        "minimize(Cost)\n"
        "writeln(\"mip \", getprobstat, \" \", getobjval, \" \", nsol >= 1)\n"),
        ("DATA=" + data).c_str());
    EXPECT_EQ(out, "mip 2 3089 true\n");
}

} // namespace
