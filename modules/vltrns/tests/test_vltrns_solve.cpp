/*
 * Models that solve through the optimizer module: LPs minimised and
 * maximised with their duals, slacks, activities and reduced costs, a
 * small MIP and its relaxation, infeasible, unbounded and inconsistent
 * problems with their statuses, option flags and their notes, the
 * optimizer's log under `trns_verbose`, loading and unloading, failures
 * reported as module errors, and p0033 read from a data file made from
 * the sample instance (optimum 3089, as the cbc command line finds).
 */
#include <algorithm>
#include <fstream>
#include <vector>

#include "p0033data.h"
#include "trnsfixture.h"

using namespace trnstest;

namespace {

class VltrnsSolve : public TrnsTest {};

// The optimum of the maximisation lies where C1 and C3 meet: x + 2*y = 14 and x - y = 2 give x =
// 6, y = 4 and the value 34. The minimum is 0 at the origin. Profit has no relation, so it serves
// as an objective and adds no row. Several tests rely on these numbers, so a changed coefficient
// changes their expected texts too.
const char *k_lp =
    "declarations\n"
    "  x, y: mpvar\n"
    "  C1, C2, C3, Profit: linctr\n"
    "end-declarations\n"
    "C1:= x + 2*y <= 14\n"
    "C2:= 3*x - y >= 0\n"
    "C3:= x - y <= 2\n"
    "Profit:= 3*x + 4*y\n";

TEST_F(VltrnsSolve, LinearProgramBothSenses)
{
    std::string out = output(trnsmodel(std::string(k_lp) +
        "maximize(Profit)\n"
        "writeln(getprobstat = TRNS_OPT, \" \", getobjval, \" \", getsol(x), \" \", getsol(y))\n"
        "writeln(getdual(C1), \" \", getdual(C2), \" \", getdual(C3))\n"
        "writeln(getslack(C1), \" \", getslack(C2), \" \", getact(C2), \" \", getrcost(x))\n"
        "minimize(Profit)\n"
        "writeln(getprobstat, \" \", getobjval, \" \", getsol(x), \" \", getsol(y))\n"
        "maximize(0, Profit)\n"
        "writeln(getobjval)\n"));
    // C1 and C3 are tight, so their duals solve u1 + u3 = 3 and 2*u1 - u3 = 4, which gives 7/3 and
    // 2/3. C2 is not tight and has dual 0. Its activity is 3*6 - 4 = 14, and slack is right-hand
    // side minus activity, hence -14 for this >= row. The last line shows that an option value of
    // 0 solves like no option at all.
    EXPECT_EQ(out, "true 34 6 4\n2.33333 0 0.666667\n0 -14 14 0\n2 0 0 0\n34\n");
}

TEST_F(VltrnsSolve, MixedIntegerAndRelaxation)
{
    // The three solves share one problem and differ only in the option. After the full search the
    // reduced cost of x and the dual of C1 read 0, while the slack of C1 comes from the integer
    // point: 7 - 2*3 = 1. TRNS_LIN reports the relaxation as optimal; TRNS_LPSTOP reaches the same
    // value but leaves the status unfinished, as the integer search has not run.
    std::string out = output(trnsmodel(
        "declarations\n"
        "  x, y: mpvar\n"
        "  C1, C2, Obj: linctr\n"
        "end-declarations\n"
        "x is_integer; y is_integer\n"
        "C1:= 2*x + 2*y <= 7\n"
        "C2:= 2*x - 2*y <= 1\n"
        "Obj:= x + 2*y\n"
        "maximize(Obj)\n"
        "writeln(getprobstat, \" \", getobjval, \" \", getsol(x), \" \", getsol(y))\n"
        "writeln(getrcost(x), \" \", getdual(C1), \" \", getslack(C1))\n"
        "maximize(TRNS_LIN, Obj)\n"
        "writeln(getprobstat, \" \", getobjval)\n"
        "maximize(TRNS_LPSTOP, Obj)\n"
        "writeln(getprobstat = TRNS_UNF, \" \", getobjval)\n"));
    /* x=0, y=3 is optimal (6); the relaxation reaches 7 at y=3.5 */
    EXPECT_EQ(out, "2 6 0 3\n0 0 1\n2 7\ntrue 7\n");
}

TEST_F(VltrnsSolve, InfeasibleUnboundedInconsistent)
{
    // Each step edits the model left by the one before, so their order matters. With only x + y >=
    // 5 the maximum is unbounded; adding x + y <= 3 makes the rows contradict each other; C2 := 0
    // takes that row away again and the minimum is 5. The bounds x >= 4 and x <= 2 then clash on a
    // single variable. Where there is no optimum, getobjval gives 0.
    std::string out = output(trnsmodel(
        "declarations\n"
        "  x, y: mpvar\n"
        "  C1, C2, Obj: linctr\n"
        "end-declarations\n"
        "C1:= x + y >= 5\n"
        "Obj:= x + y\n"
        "maximize(Obj)\n"
        "writeln(getprobstat = TRNS_UNB, \" \", getobjval)\n"
        "C2:= x + y <= 3\n"
        "minimize(Obj)\n"
        "writeln(getprobstat = TRNS_INF, \" \", getobjval)\n"
        "C2:= 0\n"
        "minimize(Obj)\n"
        "writeln(getprobstat, \" \", getobjval)\n"
        "x >= 4\n"
        "x <= 2\n"
        "minimize(Obj)\n"
        "writeln(getprobstat = TRNS_INF, \" \", getobjval)\n"
        "setparam(\"trns_verbose\", true)\n"
        "minimize(Obj)\n"));
    // The clash of bounds gives the infeasible status silently at first; its message appears only
    // in the last solve, once trns_verbose is on. The exact match also shows that no optimizer log
    // comes with it.
    EXPECT_EQ(out, "true 0\ntrue 0\n2 5\ntrue 0\n"
                   "TRNS: Inconsistent bounds for variable `x'.\n");
}

TEST_F(VltrnsSolve, VerboseLogAndOptionNotes)
{
    // No solve has run before the first line, so TRNS_CONT has nothing to continue, and the LP has
    // no integer search for TRNS_LPSTOP to stop before. The options are dropped and the solves
    // still go through.
    std::string body = std::string(k_lp) +
        "minimize(TRNS_CONT, Profit)\n"
        "minimize(TRNS_LPSTOP, Profit)\n"
        "minimize(TRNS_ENUM + TRNS_DUAL, Profit)\n"
        "writeln(getobjval)\n";
    std::string quiet = output(trnsmodel(body));
    EXPECT_EQ(quiet, "0\n");
    // The same body runs a second time with only the parameter put in front, so the extra text is
    // due to trns_verbose alone. The optimizer's own log is mixed in, which is why single notes
    // are searched for instead of comparing the whole output.
    std::string loud = output(trnsmodel("setparam(\"trns_verbose\", true)\n" + body));
    EXPECT_NE(loud.find("TRNS: Option TRNS_CONT ignored.\n"), std::string::npos) << loud;
    EXPECT_NE(loud.find("TRNS: Option TRNS_LPSTOP ignored (problem is not a MIP).\n"),
              std::string::npos) << loud;
    EXPECT_NE(loud.find("TRNS: Option TRNS_ENUM ignored"), std::string::npos) << loud;
    EXPECT_NE(loud.find("objective"), std::string::npos) << "optimizer log expected:\n" << loud;
    // The model's own line has to come last, after the notes and the log: the final two characters
    // are the objective 0 and its newline.
    EXPECT_EQ(loud.substr(loud.size() - 2), "0\n");
}

TEST_F(VltrnsSolve, CompatibilityModeNotesOnce)
{
    // The old option comes first and triggers the notes without trns_verbose. The plain maximize
    // after it must add no further note, and its result 34 shows that solving still works in this
    // mode.
    std::string out = output(trnsmodel(std::string(k_lp) +
        "maximize(TRNS_TOP, Profit)\n"
        "maximize(Profit)\n"
        "writeln(getobjval)\n"));
    EXPECT_EQ(out, "TRNS: Switching to compatibility mode!\n"
                   "TRNS: Options TRNS_TOP/TRNS_NIG/TRNS_GLB have been deprecated.\n"
                   "TRNS: Please use TRNS_LPSTOP/TRNS_CONT instead.\n34\n");
}

TEST_F(VltrnsSolve, LoadUnloadAndObjectiveChange)
{
    std::string out = output(trnsmodel(std::string(k_lp) +
        "declarations\n  Other: linctr\nend-declarations\n"
        "Other:= x + y\n"
        "loadprob(Profit)\n"
        "writeln(getparam(\"trns_cols\"), \" \", getparam(\"trns_rows\"))\n"
        "maximize(Profit)\n"
        "writeln(getobjval)\n"
        "maximize(Other)\n"
        "writeln(getobjval)\n"
        "unloadprob\n"
        "writeln(getparam(\"trns_cols\"), \" \", getparam(\"trns_rows\"))\n"
        "maximize(Profit)\n"
        "writeln(getobjval)\n"));
    // The size is two columns and three rows, since neither Profit nor Other counts as a row.
    // Other reaches 6 + 4 = 10 at the same corner. Unloading brings both counts to 0, and the next
    // maximize loads the problem again by itself.
    EXPECT_EQ(out, "2 3\n34\n10\n0 0\n34\n");
}

TEST_F(VltrnsSolve, ColumnOrdersAndNamesKeepTheSolution)
{
    // Column order and name loading may change how the problem is passed on, but not what is read
    // back by variable or constraint. Each of the five rounds loads the problem anew after setting
    // both parameters, with names on for k = 1 and 3.
    std::string out = output(trnsmodel(
        "declarations\n"
        "  R = 1..4\n  x: array(R) of mpvar\n  C: array(1..3) of linctr\n  Obj: linctr\n"
        "end-declarations\n"
        "C(1):= x(1) + 2*x(2) + x(3) <= 10\n"
        "C(2):= x(2) + x(4) <= 4\n"
        "C(3):= 3*x(1) - x(3) + x(4) <= 6\n"
        "Obj:= 2*x(1) + 3*x(2) + x(3) + 2*x(4)\n"
        "setrandseed(7)\n"
        "forall(k in 0..4) do\n"
        "  setparam(\"trns_colorder\", k)\n"
        "  setparam(\"trns_loadnames\", isodd(k))\n"
        "  loadprob(true, Obj)\n"
        "  maximize(Obj)\n"
        "  writeln(getobjval, \" \", getsol(x(1)), \" \", getsol(x(2)), \" \", getsol(x(3)),"
        " \" \", getsol(x(4)), \" \", getdual(C(1)), \" \", getrcost(x(2)))\n"
        "end-do\n"));
    // All three rows are tight at x = (3, 0, 7, 4), and the value is 6 + 0 + 7 + 8 = 21. The
    // reduced cost of x(2) is its coefficient less the priced column: 3 - (2*1.25 + 1.75) = -1.25.
    std::string line = "21 3 0 7 4 1.25 -1.25\n"; /* u = (1.25, 1.75, 0.25) */
    EXPECT_EQ(out, line + line + line + line + line);
}

// The module is handed only the address of this struct and has to find the function in it, so fct
// keeps its place at the front; events is the test's own data behind it.
struct HostHook {
    trns_hookfct fct;
    std::vector<int> events;
};

// The hook argument is the address of the HostHook itself, which is how the callback reaches its
// event list without a global.
int host_event(TRNMcontext *, TRNSprob, void *hook, int event)
{
    ((HostHook *)hook)->events.push_back(event);
    return 0;
}

TEST_F(VltrnsSolve, HostHookSeesLoadsAndSolves)
{
    // The module works with this object's address during the run, so it has to stay alive and in
    // place until output returns.
    HostHook hook{host_event, {}};
    char param[64];
    // The address travels as text in a model parameter, with the 0x prefix from %#lx. With 16 hex
    // digits the string takes 23 characters and its terminator, well within the buffer.
    snprintf(param, sizeof param, "HOOK=%#lx", (unsigned long)(uintptr_t)&hook);
    std::string out = output(trnsmodel(
        "parameters\n  HOOK = \"\"\nend-parameters\n" + std::string(k_lp) +
        "setparam(\"trns_cblog\", HOOK)\n"
        "writeln(getparam(\"trns_cblog\") = HOOK)\n"
        "maximize(Profit)\n"
        "x is_integer\n"
        "maximize(Profit)\n"
        "setparam(\"trns_cblog\", \"0\")\n"
        "maximize(Profit)\n"
        "writeln(getobjval)\n"), param);
    EXPECT_EQ(out, "true\n34\n");
    /* the log polls of the search (event 0) come as often as the search logs */
    EXPECT_GT(std::count(hook.events.begin(), hook.events.end(), HOOK_LOG), 0);
    // The number of log polls depends on the search, so they are taken out before the remaining
    // events are compared in exact order.
    hook.events.erase(std::remove(hook.events.begin(), hook.events.end(), HOOK_LOG),
                      hook.events.end());
    // Creation is reported once, although making x integer causes a second load. The two solves
    // are told apart as LP and MIP. The third maximize leaves no events because the hook was set
    // to "0" before it.
    EXPECT_EQ(hook.events, (std::vector<int>{HOOK_CREATED, HOOK_LOADSTART, HOOK_LOADDONE,
                                             HOOK_LPBEFORE, HOOK_LPAFTER, HOOK_LOADSTART,
                                             HOOK_LOADDONE, HOOK_MIPBEFORE, HOOK_MIPAFTER}));
}

TEST_F(VltrnsSolve, SameModelRunTwice)
{
    bimwriter *w = nullptr;
    // The model turns trns_verbose on as its last statement, after printing it. If the setting
    // survived the first run, the second would print true.
    gentest::Result r = gentest::compile(trnsmodel(std::string(k_lp) +
        "parameters\n  SENSE = 1\nend-parameters\n"
        "if SENSE > 0 then maximize(Profit) else minimize(Profit) end-if\n"
        "writeln(getobjval, \" \", getparam(\"trns_verbose\"))\n"
        "setparam(\"trns_verbose\", true)\n"), vc_genopts{}, &w);
    ASSERT_EQ(r.rc, 0) << r.msgs;
    std::string bim = dir + "/twice.bim", out = dir + "/twice.txt";
    made.insert(made.end(), {bim, out});
    bimwopts wo = {};
    ASSERT_EQ(bimw_writefile(w, &wo, bim.c_str()), 0);
    bimw_destroy(w);
    ASSERT_EQ(TRNMsetdefstream(nullptr, VLF_WRITE, out.c_str()), 0);
    // The module is loaded once and run twice on the same handle, so anything left over from the
    // first run would show in the second. SENSE=-1 overrides the default of 1 and selects the
    // minimisation, whose value is 0.
    TRNMmodel *m = TRNMloadmod(bim.c_str(), nullptr);
    ASSERT_NE(m, nullptr);
    int code = -1;
    EXPECT_EQ(TRNMrunmod(m, &code, "SENSE=1"), 0);
    EXPECT_EQ(TRNMrunmod(m, &code, "SENSE=-1"), 0);
    TRNMunloadmod(m);
    // The default output goes back to normal before the file is read, so later tests do not write
    // into it.
    TRNMsetdefstream(nullptr, VLF_WRITE, nullptr);
    /* each run starts from the module's defaults */
    EXPECT_EQ(gentest::slurp(out), "34 false\n0 false\n");
}

TEST_F(VltrnsSolve, ContinueAnUnfinishedSolve)
{
    // One iteration is too few for this LP, so the first solve stops unfinished. The limit has to
    // be raised before TRNS_CONT, or the continued solve could stop again. In the last step
    // trns_outputlog is 0, so that trns_verbose shows the module's note without the optimizer's
    // log.
    std::string out = output(trnsmodel(
        "declarations\n"
        "  R = 1..4\n  x: array(R) of mpvar\n  C: array(1..3) of linctr\n  Obj: linctr\n"
        "end-declarations\n"
        "C(1):= x(1) + 2*x(2) + x(3) <= 10\n"
        "C(2):= x(2) + x(4) <= 4\n"
        "C(3):= 3*x(1) - x(3) + x(4) <= 6\n"
        "Obj:= 2*x(1) + 3*x(2) + x(3) + 2*x(4)\n"
        "setparam(\"trns_lpiterlimit\", 1)\n"
        "maximize(Obj)\n"
        "writeln(getprobstat = TRNS_UNF, \" \", getparam(\"trns_lpstatus\"))\n"
        "setparam(\"trns_lpiterlimit\", 1000)\n"
        "maximize(TRNS_CONT + TRNS_PRI, Obj)\n"
        "writeln(getprobstat, \" \", getobjval)\n"
        "maximize(TRNS_CONT, Obj)\n"
        "writeln(getprobstat, \" \", getobjval)\n"
        "setparam(\"trns_verbose\", true)\n"
        "setparam(\"trns_outputlog\", 0)\n"
        "minimize(TRNS_CONT, Obj)\n"
        "writeln(getprobstat, \" \", getobjval)\n"));
    /* A finished solve keeps its result; a change of sense drops the option. */
    EXPECT_EQ(out, "true 4\n2 21\n2 21\nTRNS: Option TRNS_CONT ignored.\n2 0\n");
}

TEST_F(VltrnsSolve, FailuresAreModuleErrors)
{
    // The model has an objective without terms and no constraint, so there is nothing to load. It
    // compiles, hence rc is 0, but the failure ends the run: status is non-zero and the line after
    // minimize is not printed.
    gentest::Result r = run(trnsmodel(
        "declarations\n  Obj: linctr\nend-declarations\n"
        "minimize(Obj)\n"
        "writeln(\"not reached\")\n"));
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out.find("not reached"), std::string::npos);
    EXPECT_NE(r.err.find("TRNS: Error when loading the problem.\n"), std::string::npos) << r.err;
}

TEST_F(VltrnsSolve, P0033FromDataFile)
{
    std::string data = dir + "/p0033.dat";
    made.push_back(data);
    // The stream is a temporary that closes at the end of this statement, so the data is
    // completely written before the model reads it.
    std::ofstream(data) << p0033_data();
    // The check line does not trust the reported objective: it recomputes the cost from the
    // solution values and tests each row's activity against its right-hand side, with 1e-6 allowed
    // for rounding.
    std::string out = output(trnsmodel(std::string(p0033_model()) +
        "minimize(TRNS_LIN, Cost)\n"
        "writeln(\"lp \", strfmt(getobjval, 0, 2))\n"
        "minimize(Cost)\n"
        "writeln(\"mip \", getprobstat, \" \", getobjval)\n"
        "writeln(\"check \", sum(c in COLS) OBJ(c)*getsol(x(c)), \" \","
        " and(r in ROWS) (getact(Row(r)) <= RHS(r) + 1e-6))\n"),
        ("DATA=" + data).c_str());
    EXPECT_EQ(out, "lp 2520.57\nmip 2 3089\ncheck 3089 true\n");
}

/* What a solve reports: "opt" with the value of v, "inf", or the status. */
const char *k_report =
    "if getprobstat = TRNS_OPT then writeln(\"opt \", getsol(v))\n"
    "elif getprobstat = TRNS_INF then writeln(\"inf\")\n"
    "else writeln(getprobstat) end-if\n";

// The bounds are model statements, sense is the name of the solving procedure, and want is the
// full expected output. It stays empty where the caller compares with a literal instead.
struct BoundCase {
    const char *bounds, *sense, *want;
};

std::string bounded_model(const char *kind, const BoundCase &c)
{
    // The integer y makes the problem a MIP whatever kind v has, and v + y <= 20 keeps v - y
    // bounded when it is minimised. For v = 1 the minimum takes y = 19; when maximising, y falls
    // to 0.
    return trnsmodel(std::string("declarations\n  v, y: mpvar\nend-declarations\n") + kind +
                     "\n" + c.bounds + "\nv + y <= 20\ny is_integer\n" + c.sense + "(v - y)\n" +
                     k_report);
}

TEST_F(VltrnsSolve, BoundsOfBinariesReachTheOptimizer)
{
    // A binary can take only 0 or 1, so fractional bounds round inwards: v >= 0.5 leaves 1 and v
    // <= 0.5 leaves 0. The case -v >= 0 states an upper bound of 0 through a negative coefficient,
    // which turns the relation round.
    const BoundCase cases[] = {
        {"v = 1", "minimize", "opt 1\n"},
        {"v >= 1", "minimize", "opt 1\n"},
        {"v <= 0", "maximize", "opt 0\n"},
        {"-v >= 0", "maximize", "opt 0\n"},
        {"v >= 0.5", "minimize", "opt 1\n"},
        {"v <= 0.5", "maximize", "opt 0\n"},
        /* bounds that leave neither 0 nor 1 */
        {"v >= 0.2\nv <= 0.8", "minimize", "inf\n"},
        {"v = 0.5", "minimize", "inf\n"},
        {"v >= 2", "minimize", "inf\n"},
        {"v <= -1", "maximize", "inf\n"},
    };
    for (const BoundCase &c : cases)
        EXPECT_EQ(output(bounded_model("v is_binary", c)), c.want) << c.bounds;
    /* integer and continuous columns keep theirs as before */
    EXPECT_EQ(output(bounded_model("v is_integer", {"v >= 1\nv <= 1.5", "minimize", ""})),
              "opt 1\n");
    EXPECT_EQ(output(bounded_model("", {"v = 0.5", "maximize", ""})), "opt 0.5\n");
}

/* The values of a partial integer are the integers from its lower bound up
 * to its limit, then anything from the limit to its upper bound; those of
 * a semi-continuous variable 0 and the span from its limit up. */
TEST_F(VltrnsSolve, PartialIntegersWithFractionalBounds)
{
    // The limit is 5. Below it only integers count, so 1.5 moves up to 2, 3.5 down to 3 and -2.5
    // up to -2, while 7.5 lies above it and is reached exactly. Between 1.5 and 1.8 there is no
    // integer, so nothing is feasible.
    const BoundCase partial[] = {
        {"v >= 1.5", "minimize", "opt 2\n"},
        {"v >= 1.5\nv <= 3.5", "maximize", "opt 3\n"},
        {"v >= -2.5\nv <= 3", "minimize", "opt -2\n"},
        {"v >= 0.5\nv <= 7.5", "maximize", "opt 7.5\n"},
        {"v >= 1.5\nv <= 1.8", "minimize", "inf\n"},
    };
    for (const BoundCase &c : partial)
        EXPECT_EQ(output(bounded_model("v is_partint 5", c)), c.want) << c.bounds;
    // The negative lower bound does not open values below 0: the choice is 0 or at least 5, and
    // the minimum takes 0.
    EXPECT_EQ(output(bounded_model("v is_semcont 5", {"v >= -3", "minimize", ""})), "opt 0\n");
    // The upper bound 4 is under the limit 5, so the upper span is empty and 0 is the only value
    // left, even when maximising.
    EXPECT_EQ(output(bounded_model("v is_semint 5", {"v >= -3\nv <= 4", "maximize", ""})),
              "opt 0\n");
}

} // namespace
