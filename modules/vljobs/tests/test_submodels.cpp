// Local submodels: a master runs eight submodels in parallel, each solving
// a scenario of a small LP with the optimizer module and sending its
// objective back through an event and a memory file; the results equal the
// same scenarios solved one after the other in one model. Also a submodel
// that fails reports its status, stop and new run of a running submodel,
// reset of submodels, and the refusals of the Model functions.
#include "jobsfixture.h"

#include <map>
#include <sstream>

namespace {

using jobstest::vrlstr;

// Builds masters and submodels as source text, runs them and compares what they print, their
// status and their errors. Submodels report to their master through events and, in the scenario
// test, through memory files as well. The parallel and the serial solves share the text of
// k_scenario, so they differ only in where K comes from. The later tests take a single Model
// through failure, stop, a second run, reset and unload. Throughout, waitfor leaves the event it
// waited for in the queue, so a master has to take or drop it before it looks at the next one.
class JobsSubmodels : public jobstest::JobsTest {};

/* The LP of scenario K. */
const char *k_scenario =
    "declarations\n"
    "  x, y: mpvar\n"
    "end-declarations\n"
    "Profit := (3 + K) * x + 2 * y\n"
    "x + y <= 4 + K\n"
    "x + 3 * y <= 6 + 2 * K\n"
    "x <= 2 + K / 2\n";

std::string submodel()
{
    // K is a run parameter that the master sets, and it is part of the file name, so the eight
    // submodels never write to the same memory file. The file is closed before the event is sent.
    // Class 2 is the lowest that send accepts; 1 is the class of the end event.
    return std::string("model sub\nuses \"vljobs\", \"vltrns\"\n"
                       "parameters\n  K = 1\nend-parameters\n") +
           k_scenario +
           "maximize(Profit)\n"
           "fopen(\"shmem:res\" + K, F_OUTPUT)\n"
           "writeln(getobjval)\n"
           "fclose(F_OUTPUT)\n"
           "send(2, getobjval)\n"
           "end-model\n";
}

std::string master(const std::string &sub)
{
    // Each submodel normally causes two events, its objective and its end, so about sixteen arrive
    // in an order that is not fixed. The loop takes one per pass and counts only the ends. An
    // objective finds its place through the uid, which is why setuid gives each Model its index k
    // before the run. The memory files are read only after all eight ends, when no submodel can
    // still be writing.
    return "model master\nuses \"vljobs\"\n"
           "declarations\n"
           "  R = 1..8\n"
           "  M: array(R) of Model\n"
           "  fromev, fromfile: array(R) of real\n"
           "  ev: Event\n"
           "  ended, failed: integer\n"
           "  v: real\n"
           "end-declarations\n"
           "forall(k in R) do\n"
           "  setuid(M(k), k)\n"
           "  load(M(k), " + vrlstr(sub) + ")\n"
           "end-do\n"
           "forall(k in R) run(M(k), \"K=\" + k)\n"
           "while (ended < 8) do\n"
           "  wait\n"
           "  ev := getnextevent\n"
           "  if getclass(ev) = EVENT_END then\n"
           "    ended += 1\n"
           "    if getvalue(ev) <> 0 then failed += 1; end-if\n"
           "  else\n"
           "    fromev(getfromuid(ev)) := getvalue(ev)\n"
           "  end-if\n"
           "end-do\n"
           "forall(k in R) do\n"
           "  fopen(\"shmem:res\" + k, F_INPUT)\n"
           "  readln(v)\n"
           "  fromfile(k) := v\n"
           "  fclose(F_INPUT)\n"
           "end-do\n"
           "writeln(\"failed \", failed)\n"
           "forall(k in R) writeln(k, \" \", fromev(k), \" \", fromfile(k))\n"
           "end-model\n";
}

std::string serial()
{
    // The scenario text reads the global K, so the loop copies its index k into it before each
    // call. The objective is printed twice because the master prints two copies as well, one from
    // the event and one from the file. For K = 2 the LP maximizes 5x + 2y with x at most 3; then x
    // + 3y <= 10 gives y = 7/3 and an objective of about 19.67.
    return std::string("model serial\nuses \"vltrns\"\n"
                       "declarations\n  K: integer\nend-declarations\n"
                       "forall(k in 1..8) do\n"
                       "  K := k\n") +
           "  (! one scenario !)\n" + "  solve_one\n" + "end-do\n" +
           "procedure solve_one\n" + k_scenario + "maximize(Profit)\n" +
           "writeln(K, \" \", getobjval, \" \", getobjval)\n" + "end-procedure\n" + "end-model\n";
}

TEST_F(JobsSubmodels, EightParallelScenariosEqualTheSerialSolves)
{
    std::string sub = bim("sub", submodel());
    ASSERT_FALSE(sub.empty());
    std::string parallel = output(master(sub));
    std::string one = output(serial());
    ASSERT_FALSE(one.empty());
    // The comparison is by text, so both models must print their numbers and separators in the
    // same form, and the master's count of failures must come first.
    EXPECT_EQ(parallel, "failed 0\n" + one);
}

TEST_F(JobsSubmodels, FailingSubmodelReportsItsStatus)
{
    // The index 3 lies outside 1..2 and is held in a variable, so the submodel fails while it
    // runs.
    std::string bad = bim("bad", "model bad\nuses \"vljobs\"\n"
                                 "declarations\n  a: array(1..2) of integer\n  i: integer\n"
                                 "end-declarations\n"
                                 "i := 3\nwriteln(a(i))\nend-model\n");
    // The status is compared with the value of the end event and with 0, not with a fixed error
    // number. The leading 1 in the output is the class of the end event.
    std::string out = output("model m\nuses \"vljobs\"\n"
                             "declarations\n  M: Model\n  ev: Event\nend-declarations\n"
                             "load(M, " + vrlstr(bad) + ")\n"
                             "run(M)\n"
                             "waitfor(EVENT_END, -1, WAIT_EXACT)\n"
                             "ev := getnextevent\n"
                             "writeln(getclass(ev), \" \", getfromid(ev) = getid(M), \" \", "
                             "getvalue(ev) = getstatus(M), \" \", getstatus(M) <> 0)\n"
                             "end-model\n");
    EXPECT_EQ(out, "1 true true true\n");
}

TEST_F(JobsSubmodels, StopAndResetOfARunningSubmodel)
{
    // The submodel tells it runs, then waits for an event that never comes.
    std::string idle = bim("idle", "model idle\nuses \"vljobs\"\n"
                                   "send(5, 1)\nwaitfor(7)\nexit(3)\nend-model\n");
    // The first dropnextevent matters: with the class 5 event still in the queue, getnextevent
    // after the stop would return that one, whose value 1 would also pass the test for a nonzero
    // value. The second run needs no new load, since a stopped Model keeps its submodel.
    std::string out = output("model m\nuses \"vljobs\"\n"
                             "declarations\n  M: Model\n  ev: Event\nend-declarations\n"
                             "load(M, " + vrlstr(idle) + ")\n"
                             "run(M)\n"
                             "waitfor(5, -1, WAIT_EXACT)\n"
                             "dropnextevent\n"
                             "writeln(getstatus(M) = RT_RUNNING)\n"
                             "stop(M)\n"
                             "waitfor(EVENT_END, -1, WAIT_EXACT)\n"
                             "ev := getnextevent\n"
                             "writeln(getvalue(ev) <> 0, \" \", getstatus(M) <> RT_RUNNING)\n"
                             "run(M)\n"
                             "waitfor(5, -1, WAIT_EXACT)\n"
                             "dropnextevent\n"
                             "send(M, 7, 0)\n"
                             "waitfor(EVENT_END, -1, WAIT_EXACT)\n"
                             "writeln(getstatus(M), \" \", getexitcode(M))\n"
                             "unload(M)\n"
                             "writeln(getstatus(M))\n"
                             "end-model\n");
    // The line "0 3" is a normal end: exit(3) sets the exit code and leaves the status at 0. The
    // -2 is the status once unload has emptied the Model.
    EXPECT_EQ(out, "true\ntrue true\n0 3\n-2\n");
}

/* reset(M): of a Model that holds nothing, of a submodel that ended (it
 * runs again afterwards), and of a running submodel, which the module
 * refuses: the master's run stops with the module's message. */
TEST_F(JobsSubmodels, ResetOfASubmodel)
{
    std::string idle = bim("idle2", "model idle\nuses \"vljobs\"\n"
                                    "send(5, 1)\nwaitfor(7)\nexit(3)\nend-model\n");
    // Both masters below start with this text, which ends with the submodel running and held in
    // waitfor(7). Only an event of class 7 lets it go on to its exit.
    const std::string head = "model m\nuses \"vljobs\"\n"
                             "declarations\n  M, E: Model\nend-declarations\n"
                             "reset(E)\n"
                             "load(M, " + vrlstr(idle) + ")\n"
                             "reset(M)\n"
                             "run(M)\n"
                             "waitfor(5, -1, WAIT_EXACT)\n"
                             "dropnextevent\n";
    std::string ended = output(head +
                               "send(M, 7, 0)\n"
                               "waitfor(EVENT_END, -1, WAIT_EXACT)\n"
                               "dropnextevent\n"
                               "reset(M)\n"
                               "writeln(getexitcode(M))\n"
                               "run(M)\n"
                               "waitfor(5, -1, WAIT_EXACT)\n"
                               "dropnextevent\n"
                               "send(M, 7, 0)\n"
                               "waitfor(EVENT_END, -1, WAIT_EXACT)\n"
                               "writeln(getstatus(M), \" \", getexitcode(M))\n"
                               "end-model\n");
    // The first 3 is read after reset(M), so a reset keeps the exit code of the run before it. The
    // second line comes from the new run, which needed no second load.
    EXPECT_EQ(ended, "3\n0 3\n");
    // This master never sends class 7, so the submodel is still waiting when reset(M) is called
    // and the refusal does not depend on timing.
    gentest::Result r = run(head + "writeln(\"before\")\nreset(M)\nwriteln(\"after\")\nend-model\n");
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "before\n");
    EXPECT_NE(r.err.find("JOBS: Operation failed because model is running."), std::string::npos)
        << r.err;
}

TEST_F(JobsSubmodels, RefusalsOfModelFunctions)
{
    // The two send cases lie just outside the range, 1 below it and 65536 above it, and cover both
    // forms of the call, with and without a Model.
    struct Case {
        const char *body, *message;
    } cases[] = {
        {"run(M)", "JOBS: No model loaded."},
        {"load(M, \"\")", "JOBS: Empty file name."},
        {"send(M, 1, 0)", "JOBS: Event class must be in range 2..65535."},
        {"send(65536, 0)", "JOBS: Event class must be in range 2..65535."},
        {"load(M, \"/nonexistent/x.bim\")", ""},
    };
    for (const Case &c : cases) {
        gentest::Result r = run(std::string("model m\nuses \"vljobs\"\n"
                                            "declarations\n  M: Model\nend-declarations\n") +
                                c.body + "\nwriteln(\"after\")\nend-model\n");
        ASSERT_EQ(r.rc, 0) << r.msgs;
        EXPECT_NE(r.status, 0) << c.body;
        // A refusal must end the master's run at the call itself, so the line after it is not
        // reached.
        EXPECT_EQ(r.out.find("after"), std::string::npos) << c.body;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.body << "\n" << r.err;
    }
}

/* compile with an empty source is a compile of no source: the compiler's
 * "No source given" and a failed result, in each form of compile. */
TEST_F(JobsSubmodels, CompileOfAnEmptySourceSaysNoSourceGiven)
{
    for (const char *call : {"compile(\"\")", "compile(\"\", \"\")", "compile(\"\", \"\", \"x.bim\")"}) {
        gentest::Result r = run(std::string("model m\nuses \"vljobs\"\nwriteln(\"result \", ") + call +
                                ")\nend-model\n");
        ASSERT_EQ(r.rc, 0) << r.msgs;
        // Unlike the refusals above, a failed compile does not end the run: the master prints the
        // result 1 and finishes with status 0. The error text is compared whole, so an extra
        // message would fail the test too.
        EXPECT_EQ(r.status, 0) << call << "\n" << r.err;
        EXPECT_EQ(r.out, "result 1\n") << call;
        EXPECT_EQ(r.err, "Vorla: E-302: No source given.\n") << call;
    }
}

} // namespace
