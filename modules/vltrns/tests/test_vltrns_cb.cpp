/*
 * Optimizer callbacks from models: binding with `setcallback` (refused
 * codes and subroutines, the PRENODE forms, overloads, unbinding), the
 * procedures that only work inside their callback, and searches in which
 * bound subroutines run at the optimizer's events and change what it does:
 * log functions that stop it, solutions rejected, a model error that stops
 * the run. p0033 (optimum 3089, as the cbc command line finds) still reaches
 * its optimum with cut-offs set from the solution callback, and a cut-off
 * below the optimum set while rejecting ends the search at once.
 */
#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "p0033data.h"
#include "trnsfixture.h"

using namespace trnstest;

namespace {

// Models assembled here report through writeln, and the tests compare that output or the error
// stream with fixed text, so the counters and comparisons a model prints are the real assertions.
// `failure` is for models that must stop early. `p0033` is for whole searches on the larger
// instance, where callbacks are bound in the body after the problem has been stated.
class VltrnsCb : public TrnsTest {
  protected:
    /* Runs a model that must fail; the error stream. */
    std::string failure(const std::string &body)
    {
        // The marker goes after the body, so its absence from the output shows that execution
        // stopped inside the body. rc and status are checked in opposite directions: rc must be 0
        // while the model's own status must not be.
        gentest::Result r = run(trnsmodel(body + "\nwriteln(\"not reached\")\n"));
        EXPECT_EQ(r.rc, 0) << r.msgs;
        EXPECT_NE(r.status, 0) << body;
        EXPECT_EQ(r.out.find("not reached"), std::string::npos) << body;
        return r.err;
    }

    /* The output of p0033 as a model: the problem stated, decls in a
     * declarations block of their own, then the body. */
    std::string p0033(const std::string &decls, const std::string &body)
    {
        std::string data = dir + "/p0033.dat";
        made.push_back(data);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the model opens it.
        std::ofstream(data) << p0033_data();
        // Empty decls add no block at all. Otherwise decls must end with a newline, because the
        // closing keyword is appended directly after it.
        std::string more = decls.empty() ? "" : "declarations\n" + decls + "end-declarations\n";
        return output(trnsmodel(p0033_model() + more + body), ("DATA=" + data).c_str());
    }
};

// Each subroutine stands for one signature, so a refused binding can be caused by the result type,
// the number of arguments or the absence of arguments. The name `nosuch` used below is left
// undefined here.
const char *k_subs =
    "function bfun: boolean\n  returned := false\nend-function\n"
    "procedure proc\nend-procedure\n"
    "function ifun(a: integer): integer\n  returned := a\nend-function\n"
    "function ifun2(a, b: integer): integer\n  returned := a\nend-function\n";

TEST_F(VltrnsCb, RefusedBindingsAndCallsOutsideTheirCallback)
{
    // The codes 22, -1 and 1000 are refused as codes whatever the name, even the empty one that
    // otherwise unbinds. The last four cases call a procedure with no search running, so the
    // refusal comes from the missing callback and not from the arguments.
    struct Case {
        const char *body, *message;
    } cases[] = {
        {"setcallback(22, \"proc\")", "TRNS: Wrong callback code.\n"},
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
        {"setcallback(TRNS_CB_INITCUTMGR, \"bfun\")",
         "TRNS: Wrong procedure type for callback `INITCUTMGR'.\n"},
        {"setcallback(TRNS_CB_FREECUTMGR, \"ifun\")",
         "TRNS: Wrong procedure type for callback `FREECUTMGR'.\n"},
        {"setcallback(TRNS_CB_TOPCUTMGR, \"proc\")",
         "TRNS: Wrong procedure type for callback `TOPCUTMGR'.\n"},
        {"rejectintsol", "TRNS: 'rejectintsol' can only be called from 'PREINTSOL' callback.\n"},
        {"setcbcutoff(10)", "TRNS: 'setcbcutoff' can only be called from 'PREINTSOL' callback.\n"},
        {"setgndata(TRNS_GN_RELTARGET, 0.5)",
         "TRNS: 'setgndata' can only be called from 'GAPNOTIFY' callback.\n"},
        {"setucbdata(1, 1, 0.5)",
         "TRNS: 'setucbdata' can only be called from 'CHGBRANCH' callback.\n"},
    };
    // Each case gets a model of its own, since the first failure ends the run and would hide the
    // cases after it. The message is searched for, not compared whole, so other text around it in
    // the error stream does no harm.
    for (const Case &c : cases) {
        std::string err = failure(std::string(k_subs) + c.body);
        EXPECT_NE(err.find(c.message), std::string::npos) << c.body << "\n" << err;
    }
}

TEST_F(VltrnsCb, AcceptedBindings)
{
    // k_subs already defines `ifun` for an integer, and a real overload joins it here, so binding
    // PRENODE by that name has to find the fitting form among two. CHGNODE is bound twice and then
    // unbound, which must all be accepted. No problem is optimized, so only the binding checks are
    // exercised and none of the handlers has to run.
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
        "setcallback(TRNS_CB_INITCUTMGR, \"proc\")\n"
        "setcallback(TRNS_CB_FREECUTMGR, \"proc\")\n"
        "setcallback(TRNS_CB_TOPCUTMGR, \"bfun\")\n"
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
    // Every coefficient lies between 1 and 7, so row 1 alone keeps the sum of the nonnegative
    // variables at or below 101 and the LP has a finite optimum for the second solve. `div 2 * 2`
    // clears the lowest bit of the status: 4 and 5 both give 4.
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
    // `calls` stays at 1 in both lines: the first answer of true ends the solve at once, and after
    // unbinding the second solve no longer reaches the function.
    EXPECT_EQ(out, "1 true true\n1 true\n");
}

/* The candidate of PREINTSOL is readable with getsol; each solve calls
 * the handlers once per event (none is left over from an earlier solve). */
TEST_F(VltrnsCb, SolutionCallbacksOncePerSolve)
{
    // `cand` is overwritten at each candidate, so it ends as the last one: 0 + 2*3 = 6. `npre` may
    // exceed `nsol` because a candidate is announced before it is accepted. `nsol` is reset before
    // each later solve, so handlers called twice would show as a count different from `first`, and
    // a binding that survived the empty name would show as a nonzero count.
    std::string out = output(trnsmodel(std::string(k_mip) +
        "declarations\n  nsol, npre, first: integer\n  cand: real\nend-declarations\n"
        "procedure onsol\n  nsol += 1\nend-procedure\n"
        "procedure onpre(t: boolean, c: real)\n"
        "  npre += 1\n"
        "  cand := getsol(x) + 2*getsol(y)\n"
        "end-procedure\n"
        "setcallback(TRNS_CB_INTSOL, \"onsol\")\n"
        "setcallback(TRNS_CB_PREINTSOL, \"onpre\")\n"
        "maximize(Obj)\n"
        "first := nsol\n"
        "writeln(getobjval, \" \", nsol >= 1, \" \", npre >= nsol, \" \", cand)\n"
        "nsol := 0\n"
        "maximize(Obj)\n"
        "writeln(nsol = first)\n"
        "setcallback(TRNS_CB_INTSOL, \"\")\n"
        "nsol := 0\n"
        "maximize(Obj)\n"
        "writeln(nsol)\n"));
    EXPECT_EQ(out, "6 true true 6\ntrue\n0\n");
}

TEST_F(VltrnsCb, RejectedSolutionsLeaveNoSolution)
{
    // With every candidate refused the search ends without an incumbent and reports infeasible,
    // although the problem has solutions. The same problem is then solved again unbound, and
    // status 2 with objective 6 shows that the rejections left nothing behind.
    std::string out = output(trnsmodel(std::string(k_mip) +
        "procedure rejectall(t: boolean, c: real)\n  rejectintsol\nend-procedure\n"
        "setcallback(TRNS_CB_PREINTSOL, \"rejectall\")\n"
        "maximize(Obj)\n"
        "writeln(getprobstat = TRNS_INF)\n"
        "setcallback(TRNS_CB_PREINTSOL, \"\")\n"
        "maximize(Obj)\n"
        "writeln(getprobstat, \" \", getobjval)\n"));
    EXPECT_EQ(out, "true\n2 6\n");
}

TEST_F(VltrnsCb, ModelErrorInACallbackStopsTheRun)
{
    // The array has indices 1 and 2 only, so the assignment through k = 3 fails while the callback
    // is running. The error must pass out through the optimizer: `failure` checks that the
    // statement after maximize is never reached.
    std::string err = failure(std::string(k_mip) +
        "declarations\n  A: array(1..2) of integer\n  k: integer\nend-declarations\n"
        "procedure boom\n  k := 3\n  A(k) := 1\nend-procedure\n"
        "setcallback(TRNS_CB_INTSOL, \"boom\")\n"
        "maximize(Obj)\n");
    // Some text must arrive, but its wording is left open.
    EXPECT_NE(err, "");
}

/* stopoptimize from the first integer solution interrupts the search; the
 * next search is not affected. */
TEST_F(VltrnsCb, StopOptimizeFromACallback)
{
    // `nsol` must be exactly 1, so a search that carried on to another solution after the stop
    // request would be noticed. The second search runs without the handler and has to prove the
    // optimum, which a stop request still pending would prevent.
    std::string out = p0033("  nsol: integer\n",
        "procedure onsol\n"
        "  nsol += 1\n  flushmsgq\n  stopoptimize(TRNS_STOP_USER)\n"
        "end-procedure\n"
        "setcallback(TRNS_CB_INTSOL, \"onsol\")\n"
        "minimize(Cost)\n"
        "writeln(getprobstat = TRNS_UNF, \" \", nsol)\n"
        "setcallback(TRNS_CB_INTSOL, \"\")\n"
        "minimize(Cost)\n"
        "writeln(getprobstat, \" \", getobjval)\n");
    EXPECT_EQ(out, "true 1\n2 3089\n");
}

// The module receives only the address of this struct, and the function is called with that same
// address, so `fct` has to stay the first member. The members behind it belong to the test.
struct LogHook {
    trns_hookfct fct;
    int answer;
    std::vector<int> events;
};

// Every event is recorded, but only the log event gets the configured answer. The others get 0, so
// a stop can come from nothing but a log call.
int log_event(TRNMcontext *, TRNSprob, void *hook, int event)
{
    LogHook *h = (LogHook *)hook;
    h->events.push_back(event);
    return event == HOOK_LOG ? h->answer : 0;
}

/* Log callbacks without a binding ask the host hook (event 0) during the
 * search only; a nonzero answer stops the search. */
TEST_F(VltrnsCb, UnboundLogCallbacksAskTheHostHook)
{
    for (int answer : {0, 1}) {
        // The hook must outlive the whole run, as the model holds its raw address. A new one for
        // each answer keeps the recorded events apart.
        LogHook hook{log_event, answer, {}};
        char param[64];
        // The address travels as text in a string parameter, written in hexadecimal with its 0x
        // prefix.
        snprintf(param, sizeof param, "%#lx", (unsigned long)(uintptr_t)&hook);
        std::string out = p0033("",
            "setparam(\"trns_cblog\", \"" + std::string(param) + "\")\n"
            "minimize(Cost)\n"
            "writeln(getprobstat, \" \", getobjval)\n"
            "setparam(\"trns_cblog\", \"0\")\n");
        /* stopped at the first event: unfinished, with the relaxation's
         * value, or with the value of an incumbent that the preprocessed
         * search's heuristics found before that event (no better than the
         * optimum) */
        if (answer) {
            double obj = 0;
            ASSERT_EQ(sscanf(out.c_str(), "4 %lf", &obj), 1) << out;
            // In a minimization no incumbent can be below the optimum, so a value such as 3095 is
            // acceptable and 3000 is not, unless it is exactly the relaxation's value.
            EXPECT_TRUE(out == "4 2520.57\n" || obj >= 3089) << out;
        } else {
            EXPECT_EQ(out, "2 3089\n");
        }
        auto before = std::find(hook.events.begin(), hook.events.end(), HOOK_MIPBEFORE);
        auto after = std::find(hook.events.begin(), hook.events.end(), HOOK_MIPAFTER);
        // This has to be an ASSERT: the ranges below are valid only if both events were found and
        // in this order. `before < after` also rules out a missing first event, whose iterator
        // would be the end.
        ASSERT_TRUE(before < after && after != hook.events.end());
        EXPECT_NE(std::find(before, after, HOOK_LOG), after);
        // Log events are counted in the two stretches outside the search, and both must be empty.
        EXPECT_EQ(std::count(hook.events.begin(), before, HOOK_LOG) +
                      std::count(after, hook.events.end(), HOOK_LOG), 0);
    }
}

/* The record's queue as (error flag, text) pairs. */
std::vector<std::pair<int, std::string>> queued(const trnsprob *rec)
{
    std::vector<std::pair<int, std::string>> v;
    // Text is taken by its stored length, not up to a terminator. The copies let the test compare
    // contents without keeping pointers into the queue.
    for (const trnsmsg *m = rec->msghead; m; m = m->next)
        v.push_back({m->iserror, std::string(m->text, (size_t)m->len)});
    return v;
}

/* Messages of a thread that cannot enter the record wait in the queue
 * (information only when verbose, errors always, empty texts never) and
 * come out in arrival order before the next message of a thread that
 * enters. */
TEST(VltrnsMsgQueue, BlockedThreadsQueueInOrder)
{
    // Zeroed memory gives the record an empty queue, with head and tail null. The record is a
    // member of the context, so the single free at the end releases both.
    trnsctx *tc = (trnsctx *)calloc(1, sizeof(trnsctx));
    trnsprob *rec = &tc->mainprob;
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    // A recursive mutex never shuts out the thread that owns it, so the test could not block
    // itself; that is why a second thread has to hold the lock.
    pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&rec->lock, &a);
    pthread_mutex_init(&tc->lock, nullptr);
    rec->owner = tc;
    rec->threads = 2;
    rec->flags = PF_VERBOSE;

    std::mutex m;
    std::condition_variable cv;
    // Phase 1 means the record is locked, phase 2 that it may be released. It is read and written
    // only under `m`.
    int phase = 0;
    std::thread holder([&] {
        // The record is locked before phase 1 is announced. In the reverse order the main thread
        // could enter the record and print its messages instead of queueing them.
        pthread_mutex_lock(&rec->lock);
        std::unique_lock<std::mutex> l(m);
        phase = 1;
        cv.notify_all();
        // Waiting gives up `m` but keeps the record's lock, so the main thread can go on while it
        // stays shut out of the record. The predicate covers spurious wakeups.
        cv.wait(l, [&] { return phase == 2; });
        pthread_mutex_unlock(&rec->lock);
    });
    {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [&] { return phase == 1; });
    }
    // The last argument is the message type: 1 is queued as information and 4 as an error. The
    // empty error and the call with type 0 must add no entry.
    vltrns_msgcb(nullptr, rec, "one", 3, 1);
    vltrns_msgcb(nullptr, rec, "", 0, 4);
    vltrns_msgcb(nullptr, rec, "two", 3, 4);
    vltrns_msgcb(nullptr, rec, "flush", 5, 0);
    // Without the verbose flag the type 2 message is dropped, while the error after it, sent
    // through the second entry point, is still queued.
    rec->flags = 0;
    vltrns_msgcb(nullptr, rec, "quiet", 5, 2);
    vltrns_msgcb2(nullptr, rec, nullptr, "three", 4, nullptr);
    EXPECT_EQ(queued(rec), (std::vector<std::pair<int, std::string>>{
                               {0, "one"}, {1, "two"}, {1, "three"}}));
    {
        std::lock_guard<std::mutex> l(m);
        phase = 2;
        cv.notify_all();
    }
    // Joining guarantees that the record's lock is free. Without it "four" might find the record
    // still locked and be queued as well.
    holder.join();
    testing::internal::CaptureStderr();
    // This call can enter the record, so it first empties the queue and then prints its own text,
    // each message on a line of its own. Being an error, it is printed although the verbose flag
    // is off.
    vltrns_msgcb(nullptr, rec, "four", 4, 4);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "one\ntwo\nthree\nfour\n");
    EXPECT_EQ(rec->msghead, nullptr);
    // The tail must be cleared along with the head, or a later message could be linked to an entry
    // that has already been taken out.
    EXPECT_EQ(rec->msgtail, nullptr);
    pthread_mutex_destroy(&rec->lock);
    pthread_mutex_destroy(&tc->lock);
    free(tc);
}

TEST_F(VltrnsCb, P0033WithCutoffFromIntegerSolutionCallback)
{
    // The first handler sets the cut-off to the candidate's cost less 1: a candidate of 3100 gives
    // 3099, which still admits 3089, and after 3089 itself only costs up to 3088 remain, so the
    // search ends with the optimum. `rej` then runs twice. While `limit` is 0 it only rejects, and
    // the search goes on to further candidates. With 3000, below the optimum, nothing can remain.
    std::string out = p0033("  nsol, npre: integer\n  limit: real\n",
        "procedure pis(t: boolean, c: real)\n"
        "  npre += 1\n"
        "  setcbcutoff(sum(j in COLS) OBJ(j)*getsol(x(j)) - 1)\n"
        "end-procedure\n"
        "procedure onsol\n  nsol += 1\nend-procedure\n"
        "setcallback(TRNS_CB_PREINTSOL, \"pis\")\n"
        "setcallback(TRNS_CB_INTSOL, \"onsol\")\n"
        "minimize(Cost)\n"
        "writeln(\"mip \", getprobstat, \" \", getobjval, \" \", npre >= nsol, \" \", nsol >= 1)\n"
        "! rejected candidates: a cut-off below the optimum ends the search at once\n"
        "procedure rej(t: boolean, c: real)\n"
        "  npre += 1\n"
        "  rejectintsol\n"
        "  if limit > 0 then setcbcutoff(limit) end-if\n"
        "end-procedure\n"
        "setcallback(TRNS_CB_INTSOL, \"\")\n"
        "setcallback(TRNS_CB_PREINTSOL, \"rej\")\n"
        "npre := 0\n"
        "minimize(Cost)\n"
        "writeln(\"rejected \", npre > 1, \" \", getprobstat = TRNS_INF)\n"
        "limit := 3000\n"
        "npre := 0\n"
        "minimize(Cost)\n"
        "writeln(\"cut off \", npre, \" \", getprobstat = TRNS_INF)\n");
    // Both rejecting runs end infeasible, so the call count tells them apart: more than one
    // without a cut-off, exactly one with it.
    EXPECT_EQ(out, "mip 2 3089 true true\nrejected true true\ncut off 1 true\n");
}

/* Node numbers grow from the root 1; a gap target left unchanged (kind 7
 * changes nothing) is notified once; PRENODE in both forms. */
TEST_F(VltrnsCb, NodeCallbacksOnP0033)
{
    // `bad` collects broken numbering rules: a child must have a higher number than its parent,
    // parents start at 1, the branch is 0 or 1, and a node offered to `onchg` is never the root.
    // `onchg` returns the node it was given, so the choice is unchanged. `nn`, `nchg`, `nopt` and
    // `npre` are printed too, since `bad` = 0 would mean nothing if the handlers had not run.
    std::string out = p0033("  nn, bad, nchg, nopt, ngap, npre, flags: integer\n  rel: real\n",
        "procedure onnew(p, n, b: integer)\n"
        "  nn += 1\n"
        "  if n <= p or p < 1 or b < 0 or b > 1 then bad += 1 end-if\n"
        "end-procedure\n"
        "function onchg(n: integer): integer\n"
        "  nchg += 1\n  if n < 2 then bad += 1 end-if\n  returned := n\n"
        "end-function\n"
        "function onopt: boolean\n  nopt += 1\n  returned := false\nend-function\n"
        "procedure ongap(r, a, o, b: real)\n"
        "  ngap += 1\n  rel := r\n  setgndata(7, 5)\n"
        "end-procedure\n"
        "function prefalse: boolean\n  npre += 1\n  returned := false\nend-function\n"
        "function preint(f: integer): integer\n"
        "  npre += 1\n  flags += f\n  returned := 1\n"
        "end-function\n"
        "setcallback(TRNS_CB_NEWNODE, \"onnew\")\n"
        "setcallback(TRNS_CB_CHGNODE, \"onchg\")\n"
        "setcallback(TRNS_CB_OPTNODE, \"onopt\")\n"
        "setcallback(TRNS_CB_GAPNOTIFY, \"ongap\")\n"
        "setcallback(TRNS_CB_PRENODE, \"prefalse\")\n"
        "setparam(\"trns_miprelgapnotify\", 0.5)\n"
        "minimize(Cost)\n"
        "writeln(getprobstat, \" \", getobjval, \" \", nn >= 2, \" \", bad, \" \", nchg >= 1,"
        " \" \", nopt >= 1, \" \", npre >= 1, \" \", ngap, \" \", rel)\n"
        "setcallback(TRNS_CB_PRENODE, \"preint\")\n"
        "npre := 0\n"
        "minimize(Cost)\n"
        "writeln(getprobstat = TRNS_INF, \" \", npre, \" \", flags)\n");
    // In the second line `preint` has replaced `prefalse`. Its answer of 1 discards the root, so
    // the search ends infeasible after one call, which was passed the value 0.
    EXPECT_EQ(out, "2 3089 true 0 true true true 1 0.5\ntrue 1 0\n");
}

} // namespace
