// The execution thread with the real compiler, runtime and optimizer module:
// runs, their output and status, the parameter text, console input, pause,
// stop and unload, driven from the test thread as the GUI thread would.
#include "test_paths.h"
#include <algorithm>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "exec_thread.h"
#include "opt_progress.h"
#include "snapshots.h"
#include "sinks.h"
#include "trnm_mc.h"
#include "trnm_rt.h"
#include "vlintrospect.h"
#include "vlloader.h"
#include "vlmodel.h"

using namespace qen;
using namespace std::chrono;

namespace {

/* Records every report; waits for a report to come. */
class RecordingSink : public RunOutputSink {
public:
  void outputText(const std::string &t, int style) override {
    add([&] {
      if (style == 0) output += t;
      else other.emplace_back(t, style);
    });
  }
  void statusMessage(const std::string &t) override { add([&] { status.push_back(t); }); }
  void runPaneText(const std::string &t, int style) override {
    add([&] { paneTexts.emplace_back(t, style); });
  }
  void reportError(const std::string &t, int kind) override {
    add([&] { errors.emplace_back(t, kind); });
  }
  void runStarted() override {
    add([&] { events.push_back("started"); });
    if (onStarted) onStarted();
  }
  std::function<void()> onStarted;   /* the GUI thread's answer to the start */
  void runEnded(int s) override { add([&] { events.push_back("ended " + std::to_string(s)); }); }
  void consoleInputWanted() override { add([&] { ++inputWanted; }); }
  void optimizerPaused(bool held) override { add([&] { holds.push_back(held); }); }

  /* a condition that no report announces: polled */
  template <class F> static bool poll(F cond, int ms = 30000) {
    auto end = steady_clock::now() + milliseconds(ms);
    while (!cond()) {
      if (steady_clock::now() > end) return false;
      std::this_thread::sleep_for(milliseconds(10));
    }
    return true;
  }
  template <class F> bool waitFor(F cond, int ms = 60000) {
    std::unique_lock<std::mutex> g(m);
    return cv.wait_for(g, milliseconds(ms), [&] { return cond(); });
  }
  bool waitOutput(const std::string &part, int ms = 60000) {
    return waitFor([&] { return output.find(part) != std::string::npos; }, ms);
  }
  bool hasStatus(const std::string &prefix) {
    std::lock_guard<std::mutex> g(m);
    for (auto &s : status)
      if (s.rfind(prefix, 0) == 0) return true;
    return false;
  }
  bool hasOther(const std::string &text, int style) {
    std::lock_guard<std::mutex> g(m);
    for (auto &o : other)
      if (o.first == text && o.second == style) return true;
    return false;
  }
  std::string out() {
    std::lock_guard<std::mutex> g(m);
    return output;
  }
  std::vector<std::string> ev() {
    std::lock_guard<std::mutex> g(m);
    return events;
  }

  std::mutex m;
  std::condition_variable cv;
  std::string output;
  std::vector<std::pair<std::string, int>> other, paneTexts, errors;
  std::vector<std::string> status, events;
  int inputWanted = 0;
  std::vector<bool> holds;   /* optimizerPaused calls */

private:
  template <class F> void add(F f) {
    std::lock_guard<std::mutex> g(m);
    f();
    cv.notify_all();
  }
};

const char *kSplit =
    "model Split\n"
    "  uses \"vltrns\"\n"
    "  declarations\n"
    "    R = 1..4\n"
    "    C = 1..34\n"
    "    A: array(R, C) of integer\n"
    "    B: array(R) of integer\n"
    "    x: array(C) of mpvar\n"
    "    sp, sm: array(R) of mpvar\n"
    "  end-declarations\n"
    "  setrandseed(3)\n"
    "  forall(i in R, j in C) A(i, j) := floor(random * 100)\n"
    "  forall(i in R) B(i) := floor(sum(j in C) A(i, j) / 2)\n"
    "  forall(j in C) x(j) is_binary\n"
    "  forall(i in R) sum(j in C) A(i, j) * x(j) + sp(i) - sm(i) = B(i)\n"
    "  setparam(\"trns_maxtime\", 120)\n"
    "  writeln(\"solving\")\n"
    "  minimize(sum(i in R) (sp(i) + sm(i)))\n"
    "  writeln(\"best \", getobjval, \" status \", getprobstat)\n"
    "end-model\n";

const char *kAsk =
    "model Ask\n"
    "  declarations\n"
    "    s: string\n"
    "  end-declarations\n"
    "  readln(s)\n"
    "  writeln(\"got \", strlen(s), \" \", substr(s, strlen(s) - 2, strlen(s)))\n"
    "  readln(s)\n"
    "  writeln(\"then \", s)\n"
    "end-model\n";

class ExecThreadTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(TRNMinit(), 0);
    TRNMsetdsopath(VORLA_DSO_DIR);
  }
  static void TearDownTestSuite() {
    TRNMsetdsopath(nullptr);
    TRNMfinish();
  }
  void SetUp() override {
    char t[] = "/tmp/qen_exec_XXXXXX";
    dir = mkdtemp(t);
  }
  void TearDown() override {
    exec.reset();
    if (TRNMmodel *m = rc.model.exchange(nullptr)) TRNMunloadmod(m);
    EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
  }
  /* compiles and loads a model as the compile command does, before a run */
  void load(const std::string &name, const std::string &source) {
    std::string base = dir + "/" + name;
    std::ofstream(base + ".vrl") << source;
    ASSERT_EQ(TRNMcompmod("", (base + ".vrl").c_str(), (base + ".bim").c_str(), nullptr), 0);
    TRNMmodel *m = TRNMloadmod((base + ".bim").c_str(), nullptr);
    ASSERT_NE(m, nullptr);
    rc.model = m;
    rc.modelBase = base;
    rc.compileFailed = false;
  }
  void start() { exec.reset(new ExecThread(rc, options, sink)); }
  /* a console line entered as the run pane's Enter hands it over: the line
     first, then the model's input wait woken */
  void enterLine(const std::string &line) {
    rc.putConsoleInput(line);
    plat_event_set(&rc.consoleInputEvent);
  }
  /* runs to the end */
  void runToEnd(RunMode mode = RunMode::Normal) {
    ASSERT_TRUE(exec->run(mode));
    ASSERT_TRUE(exec->waitIdle(120000));
    EXPECT_TRUE(rc.idle);
    EXPECT_FALSE(rc.executing);
  }
  void unload() {
    exec->requestUnload();
    ASSERT_TRUE(exec->waitUnloadDone(10000));
    ASSERT_TRUE(exec->waitIdle(10000));
    EXPECT_EQ(rc.model.load(), nullptr);
  }

  std::string dir;
  RunContext rc;
  RunOptions options;
  RecordingSink sink;
  std::unique_ptr<ExecThread> exec;
};

} // namespace

TEST_F(ExecThreadTest, TheShippedModelRunsAndItsOutputArrives) {
  std::ifstream in(std::string(VORLA_SOURCE_DIR) + "/examples/transport.vrl");
  std::stringstream src;
  src << in.rdbuf();
  load("transport", src.str());
  start();
  runToEnd();
  std::string out = sink.out();
  EXPECT_NE(out.find("Least total cost: "), std::string::npos) << out;
  EXPECT_NE(out.find("Shipments\n"), std::string::npos);
  EXPECT_NE(out.find("Depots      demand  one more unit costs"), std::string::npos);
  EXPECT_EQ(sink.ev(), (std::vector<std::string>{"started", "ended 0"}));
  EXPECT_TRUE(sink.hasStatus("Vorla version: "));
  EXPECT_TRUE(sink.hasStatus("Module(s) in use: vltrns version "));
  /* the version is the loaded module's own, not the lowest one the model
   * was compiled to need */
  uintptr_t version = 0;
  ASSERT_EQ(TRNMgetdsoprop(TRNMfinddso("vltrns"), 2, &version), 0);
  char loaded[64];
  std::snprintf(loaded, sizeof loaded, "Module(s) in use: vltrns version %d.%d.%d.",
                (int)(version / 1000000), (int)(version / 1000 % 1000), (int)(version % 1000));
  EXPECT_TRUE(sink.hasStatus(loaded)) << loaded;
  EXPECT_TRUE(sink.hasStatus("Started running " + dir + "/transport"));
  EXPECT_TRUE(sink.hasStatus("Tarnel-QEN: Model run complete"));
  EXPECT_TRUE(rc.resultsAvailable);
  EXPECT_NE(rc.model.load(), nullptr);   /* stays loaded for the views */

  /* the user's parameters reach the model: a cheaper overtime, a lower cost */
  std::string first = out.substr(out.find("Least total cost: "));
  first = first.substr(0, first.find('\n'));
  options.values.parameters = "OVERTIME=0";
  runToEnd();
  out = sink.out();
  std::string second = out.substr(out.rfind("Least total cost: "));
  second = second.substr(0, second.find('\n'));
  EXPECT_LT(std::atof(second.c_str() + 18), std::atof(first.c_str() + 18)) << first << second;
  EXPECT_EQ(exec->lastParameters().substr(exec->lastParameters().size() - 12), ", OVERTIME=0");
  unload();
}

TEST_F(ExecThreadTest, ParameterTextPerModuleMix) {
  struct Case {
    const char *name, *source;
    bool trns;
  };
  const Case cases[] = {
      {"none", "model None\n  writeln(\"plain\")\nend-model\n", false},
      {"one", "model One\n  uses \"vltrns\"\n  writeln(\"one\")\nend-model\n", true},
      {"several", "model Several\n  uses \"vltrns\", \"vlsystem\"\n  writeln(\"several\")\nend-model\n",
       true},
      {"other", "model Other\n  uses \"vlsystem\"\n  writeln(\"other\")\nend-model\n", false},
  };
  start();
  options.values.parameters = "P=1";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    load(c.name, c.source);
    runToEnd();
    std::string p = exec->lastParameters();
    if (c.trns) {
      std::string sel = formatAddress(&rc.selectedSolution);
      EXPECT_EQ(p.rfind("vltrns.trns_loadnames='true',vltrns.trns_cblog='0x", 0), 0u) << p;
      EXPECT_NE(p.find(",vltrns.trns_irefsln='" + sel + "',vltrns.trns_enumstorslak=1, P=1"),
                std::string::npos) << p;
    } else {
      EXPECT_EQ(p, "P=1");
    }
    EXPECT_EQ(sink.ev().back(), "ended 0");
    unload();
  }
}

TEST_F(ExecThreadTest, ConsoleInputLongerThanTheBufferKeepsItsRemainder) {
  load("ask", kAsk);
  start();
  ASSERT_TRUE(exec->run());
  ASSERT_TRUE(sink.waitFor([&] { return sink.inputWanted >= 1; }));
  enterLine(std::string(5000, 'a') + "xyz");   /* no newline: one is added */
  ASSERT_TRUE(sink.waitOutput("got 5003 xyz\n"));
  ASSERT_TRUE(sink.waitFor([&] { return sink.inputWanted >= 2; }));
  enterLine("next\n");
  ASSERT_TRUE(exec->waitIdle(60000));
  EXPECT_NE(sink.out().find("then next\n"), std::string::npos) << sink.out();
  EXPECT_EQ(sink.ev().back(), "ended 0");
}

TEST_F(ExecThreadTest, StopWhileTheModelWaitsForInputEndsTheRun) {
  load("ask", kAsk);
  start();
  ASSERT_TRUE(exec->run());
  ASSERT_TRUE(sink.waitFor([&] { return sink.inputWanted >= 1; }));
  EXPECT_FALSE(exec->run());   /* not idle: nothing is done */
  exec->stop(StopKind::Stop);
  ASSERT_TRUE(exec->waitIdle(30000));
  EXPECT_EQ(sink.out().find("then"), std::string::npos);
  auto ev = sink.ev();
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_NE(ev[1], "ended 0");
  EXPECT_TRUE(sink.hasOther("QEN: Execution interrupted", 3));
  EXPECT_TRUE(sink.hasStatus("Error running model or execution interrupted"));
  EXPECT_FALSE(rc.resultsAvailable);
  EXPECT_TRUE(rc.idle);
}

TEST_F(ExecThreadTest, EventProtocolRunPauseContinueStopUnload) {
  load("split", kSplit);
  start();
  auto t0 = steady_clock::now();
  ASSERT_TRUE(exec->run());
  EXPECT_FALSE(rc.idle);
  ASSERT_TRUE(sink.waitOutput("solving\n"));
  ASSERT_TRUE(RecordingSink::poll([&] { return exec->hasCurrentProblem(); }));
  std::this_thread::sleep_for(milliseconds(300));
  exec->pause();
  EXPECT_TRUE(rc.paused);
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_TRUE(rc.executing);
  exec->resume();
  EXPECT_FALSE(rc.paused);
  std::this_thread::sleep_for(milliseconds(300));
  exec->stop(StopKind::Stop);
  ASSERT_TRUE(exec->waitIdle(60000));
  EXPECT_LT(duration_cast<seconds>(steady_clock::now() - t0).count(), 60);
  auto ev = sink.ev();
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0], "started");
  /* Stop asks the model to stop too: it ends interrupted after the solve */
  EXPECT_NE(ev[1], "ended 0");
  EXPECT_TRUE(sink.hasOther("QEN: Execution interrupted", 3));
  EXPECT_EQ(sink.out(), "solving\n");
  EXPECT_TRUE(rc.idle);
  unload();
  /* a run after the unload finds no model */
  ASSERT_TRUE(exec->run());
  ASSERT_TRUE(exec->waitIdle(10000));
  ASSERT_FALSE(sink.errors.empty());
  EXPECT_EQ(sink.errors.back().first, "Compilation or Loading failed. Please check for errors.");
}

TEST_F(ExecThreadTest, AcceptingTheSolutionKeepsTheBestOneFound) {
  load("split", kSplit);
  start();
  auto t0 = steady_clock::now();
  ASSERT_TRUE(exec->run());
  ASSERT_TRUE(RecordingSink::poll([&] { return exec->hasCurrentProblem(); }));
  std::this_thread::sleep_for(milliseconds(1500));
  exec->stop(StopKind::AcceptSolution);
  ASSERT_TRUE(exec->waitIdle(60000));
  EXPECT_LT(duration_cast<seconds>(steady_clock::now() - t0).count(), 60);
  std::string out = sink.out();
  size_t at = out.find("best ");
  ASSERT_NE(at, std::string::npos) << out;
  /* an integer solution found by the search (status 4: solution, not proven) */
  double best = std::atof(out.c_str() + at + 5);
  EXPECT_LT(best, 1e6);
  EXPECT_NE(out.find(" status 4\n"), std::string::npos) << out;
  EXPECT_EQ(sink.ev().back(), "ended 0");
}

TEST_F(ExecThreadTest, ControlSettingsAreAppliedDuringTheSearch) {
  load("split", kSplit);
  start();
  ASSERT_TRUE(exec->run());
  ASSERT_TRUE(RecordingSink::poll([&] { return exec->hasCurrentProblem(); }));
  exec->stop(StopKind::ApplyControls, "(stop soon) MAXTIME=2");
  /* the report goes to the status line, then to the output as a line of its own */
  const std::string report = "-->Applying integer control settings: MAXTIME=2(was 120)";
  ASSERT_TRUE(sink.waitFor([&] {
    for (auto &o : sink.other)
      if (o.first == report + "\n" && o.second == 10) return true;
    return false;
  }));
  EXPECT_TRUE(sink.hasStatus(report));
  /* the search goes on */
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_TRUE(rc.executing);
  exec->stop(StopKind::AcceptSolution);
  ASSERT_TRUE(exec->waitIdle(60000));
  EXPECT_NE(sink.out().find(" status 4\n"), std::string::npos) << sink.out();
  EXPECT_EQ(sink.ev().back(), "ended 0");
}

TEST_F(ExecThreadTest, FailuresBeforeTheRun) {
  start();
  /* the information load fails */
  load("none", "model None\n  writeln(\"plain\")\nend-model\n");
  exec->setModelInformationLoader([] { return false; });
  ASSERT_TRUE(exec->run());
  ASSERT_TRUE(exec->waitIdle(10000));
  ASSERT_EQ(sink.paneTexts.size(), 1u);
  EXPECT_EQ(sink.paneTexts[0],
            std::make_pair(std::string("Cannot get Vorla information.\n\nCheck for syntax errors"), 2));
  EXPECT_TRUE(rc.compileFailed);
  EXPECT_TRUE(rc.idle);
  /* the compiled file was deleted after compiling */
  exec->setModelInformationLoader(nullptr);
  rc.compileFailed = false;
  ASSERT_EQ(unlink((dir + "/none.bim").c_str()), 0);
  ASSERT_TRUE(exec->run());
  ASSERT_TRUE(exec->waitIdle(10000));
  ASSERT_EQ(sink.errors.size(), 1u);
  EXPECT_EQ(sink.errors[0], std::make_pair(std::string("Compilation or Loading failed. Please check for errors."),
                                           int(BoxError)));
  EXPECT_TRUE(sink.ev().empty());
  EXPECT_TRUE(rc.idle);
}

namespace {
struct FakeHooks : RunHooks {
  std::string params;
  int calls = 0, before = 0, after = -1;
  int run(TRNMmodel *model, int *exitcode, const std::string &p) override {
    ++calls;
    params = p;
    return TRNMrunmod(model, exitcode, p.c_str());
  }
  void beforeRun() override { ++before; }
  void afterRun(int status) override { after = status; }
};
} // namespace

TEST_F(ExecThreadTest, DebugAndProfileRunsGoThroughTheirHooks) {
  load("none", "model None\n  writeln(\"hooked\")\nend-model\n");
  start();
  FakeHooks debug, profile;
  exec->setHooks(RunMode::Debug, &debug);
  exec->setHooks(RunMode::Profile, &profile);
  runToEnd(RunMode::Debug);
  EXPECT_EQ(debug.calls, 1);
  EXPECT_EQ(debug.before, 1);
  EXPECT_EQ(debug.after, 0);
  EXPECT_FALSE(rc.debugging);
  runToEnd(RunMode::Profile);
  EXPECT_EQ(profile.calls, 1);
  EXPECT_FALSE(rc.profiling);
  runToEnd(RunMode::Normal);
  EXPECT_EQ(debug.calls + profile.calls, 2);
  EXPECT_EQ(sink.out(), "hooked\nhooked\nhooked\n");
}

TEST_F(ExecThreadTest, ClosingWhileTheModelWaitsStopsItAndUnloads) {
  load("ask", kAsk);
  start();
  ASSERT_TRUE(exec->run());
  ASSERT_TRUE(sink.waitFor([&] { return sink.inputWanted >= 1; }));
  EXPECT_TRUE(exec->shutdown(true, 10000));
  EXPECT_EQ(rc.model.load(), nullptr);
  EXPECT_TRUE(sink.errors.empty());
}

namespace {
/* A run that ignores the stop for a while. */
struct SlowHooks : RunHooks {
  std::atomic<bool> entered{false}, done{false};
  int run(TRNMmodel *, int *, const std::string &) override {
    entered = true;
    std::this_thread::sleep_for(milliseconds(1500));
    done = true;
    return 0;
  }
};
} // namespace

TEST_F(ExecThreadTest, AWorkerThatDoesNotStopIsLeftToFinishAndTheIdeSaysSo) {
  /* the worker outlives the object: what it uses must outlive the worker */
  static RunContext lrc;
  static RunOptions lopt;
  static SlowHooks slow;
  load("none", "model None\n  writeln(\"x\")\nend-model\n");
  lrc.model = rc.model.exchange(nullptr);
  lrc.modelBase = rc.modelBase;
  auto *e = new ExecThread(lrc, lopt, sink);
  e->setHooks(RunMode::Debug, &slow);
  ASSERT_TRUE(e->run(RunMode::Debug));
  ASSERT_TRUE(RecordingSink::poll([&] { return slow.entered.load(); }));
  auto t0 = steady_clock::now();
  EXPECT_FALSE(e->shutdown(true, 1000));
  EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - t0).count(), 1400);
  ASSERT_FALSE(sink.errors.empty());
  EXPECT_EQ(sink.errors.back(),
            std::make_pair(std::string("The model did not stop within a second: it is left to "
                                       "finish on its own."),
                           int(BoxWarning)));
  delete e;   /* returns at once */
  /* the worker finishes on its own, unloads the model and reports nothing more */
  ASSERT_EQ(plat_event_wait(&lrc.threadFinishedEvent, 10000), 1);
  EXPECT_TRUE(slow.done);
  EXPECT_EQ(lrc.model.load(), nullptr);
  EXPECT_EQ(sink.ev(), std::vector<std::string>{"started"});
}

TEST_F(ExecThreadTest, APausedSearchWaitsUntilItIsContinued) {
  load("split", kSplit);
  start();
  ASSERT_TRUE(exec->run());
  ASSERT_TRUE(RecordingSink::poll([&] { return exec->hasCurrentProblem(); }));
  std::this_thread::sleep_for(milliseconds(300));
  exec->pause();
  /* held in its log, the model's thread has the windows copy the model once */
  EXPECT_TRUE(sink.waitFor([&] { return sink.holds == std::vector<bool>{true}; }));
  std::this_thread::sleep_for(milliseconds(300));
  /* the search is held in its log: even an interrupted search does not return */
  exec->stop(StopKind::AcceptSolution);
  std::this_thread::sleep_for(milliseconds(1000));
  EXPECT_TRUE(rc.executing);
  EXPECT_EQ(sink.out(), "solving\n");
  exec->resume();
  ASSERT_TRUE(exec->waitIdle(30000));
  EXPECT_NE(sink.out().find(" status 4\n"), std::string::npos) << sink.out();
  EXPECT_EQ(sink.ev().back(), "ended 0");
  /* and tells them when the search goes on */
  EXPECT_EQ(sink.holds, (std::vector<bool>{true, false}));
}

TEST_F(ExecThreadTest, AStopAsTheRunStartsIsNotLost) {
  load("none", "model None\n  writeln(\"ran\")\nend-model\n");
  start();
  sink.onStarted = [&] { exec->stop(StopKind::Stop); };
  ASSERT_TRUE(exec->run());
  ASSERT_TRUE(exec->waitIdle(10000));
  EXPECT_EQ(sink.out(), "");
  auto ev = sink.ev();
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_NE(ev[1], "ended 0");
  EXPECT_TRUE(sink.hasOther("QEN: Execution interrupted", 3));
  /* the next run is not stopped */
  sink.onStarted = nullptr;
  runToEnd();
  EXPECT_EQ(sink.out(), "ran\n");
}

namespace {
struct ThrowingHooks : RunHooks {
  int run(TRNMmodel *, int *, const std::string &) override { throw std::runtime_error("boom"); }
};
} // namespace

TEST_F(ExecThreadTest, AnExceptionInARunIsReportedAndTheModelDropped) {
  load("none", "model None\n  writeln(\"x\")\nend-model\n");
  TRNMmodel *m = rc.model;
  start();
  ThrowingHooks hooks;
  exec->setHooks(RunMode::Debug, &hooks);
  runToEnd(RunMode::Debug);
  ASSERT_EQ(sink.errors.size(), 1u);
  EXPECT_EQ(sink.errors[0].first,
            "An unexpected exception occurred in Vorla/Optimizer.\n\nIt is UNSAFE to continue: "
            "please save your work and restart.");
  EXPECT_EQ(sink.errors[0].second, int(BoxError));
  EXPECT_EQ(rc.model.load(), nullptr);   /* dropped without unloading */
  EXPECT_NE(sink.ev().back(), "ended 0");
  EXPECT_FALSE(rc.debugging);
  exec.reset();
  EXPECT_EQ(TRNMunloadmod(m), 0);
}

TEST_F(ExecThreadTest, TheFramesStopEndsAModelWaitingForInput) {
  load("ask", kAsk);
  start();
  ASSERT_TRUE(exec->run());
  ASSERT_TRUE(sink.waitFor([&] { return sink.inputWanted >= 1; }));
  /* what the frame's stop command does through RunControl */
  RunControl *control = exec.get();
  EXPECT_FALSE(control->hasCurrentProblem());
  control->stopModel();
  rc.putConsoleInput("11\n");
  plat_event_set(&rc.consoleInputEvent);
  ASSERT_TRUE(exec->waitIdle(30000));
  EXPECT_EQ(sink.out().find("got"), std::string::npos) << sink.out();
  EXPECT_NE(sink.ev().back(), "ended 0");
  EXPECT_TRUE(sink.hasOther("QEN: Execution interrupted", 3));
}

/* The optimizer module's problem events reach the progress callbacks'
   hook, on the run's thread, in their order: created before the load, the
   load, the search and its end; a run without the hook runs as before. */
TEST_F(ExecThreadTest, TheOptimizerModulesProblemEventsReachTheLog) {
  load("knap",
       "model Knap\n"
       "  uses \"vltrns\"\n"
       "  declarations\n"
       "    C = 1..12\n"
       "    x: array(C) of mpvar\n"
       "  end-declarations\n"
       "  forall(j in C) x(j) is_binary\n"
       "  sum(j in C) (7 + (j * 5) mod 11) * x(j) <= 40\n"
       "  maximize(sum(j in C) (3 + (j * 7) mod 13) * x(j))\n"
       "  writeln(\"best \", getobjval)\n"
       "end-model\n");
  std::mutex m;
  std::vector<std::pair<void *, int>> events;
  start();
  exec->setOptimizerLog([&](void *p, int event) {
    std::lock_guard<std::mutex> g(m);
    events.emplace_back(p, event);
    return 0;
  });
  runToEnd();
  EXPECT_NE(sink.out().find("best "), std::string::npos) << sink.out();
  std::lock_guard<std::mutex> g(m);
  ASSERT_FALSE(events.empty());
  void *p = nullptr;
  std::vector<int> order;
  for (auto &e : events)
    if (e.second == 5) p = e.first;   /* the problem that was searched */
  ASSERT_NE(p, nullptr);
  for (auto &e : events)
    if (e.first == p) order.push_back(e.second);
  auto at = [&](int ev) {
    return static_cast<int>(std::find(order.begin(), order.end(), ev) - order.begin());
  };
  int n = static_cast<int>(order.size());
  EXPECT_LT(at(7), n);                  /* created */
  EXPECT_LT(at(7), at(1));              /* ... before its load starts */
  EXPECT_LT(at(1), at(2));              /* load done */
  EXPECT_LT(at(2), at(5));              /* the search starts */
  EXPECT_LT(at(5), at(6));              /* and ends */
  for (int ev : order) EXPECT_TRUE(ev >= 1 && ev <= 9) << ev;  /* no log polls */
}

/* A search that enumerates its best solutions: the progress callbacks read
   the enumerator and pool from the optimizer module's "trns_problem" value
   when the search starts, and the stored solutions of the snapshot are the
   pool's, best first, against a brute force of the knapsack. */
TEST_F(ExecThreadTest, TheStoredSolutionsComeFromTheModulesPool) {
  const int w[6] = {5, 7, 4, 3, 6, 2}, v[6] = {8, 11, 6, 5, 9, 3}, cap = 13;
  std::vector<int> best;
  for (int m = 0; m < 64; ++m) {
    int ww = 0, vv = 0;
    for (int j = 0; j < 6; ++j)
      if (m >> j & 1) ww += w[j], vv += v[j];
    if (ww <= cap) best.push_back(vv);
  }
  std::sort(best.rbegin(), best.rend());
  load("pool",
       "model Pool\n"
       "  uses \"vltrns\"\n"
       "  declarations\n"
       "    J = 1..6\n"
       "    W, V: array(J) of integer\n"
       "    x: array(J) of mpvar\n"
       "  end-declarations\n"
       "  W :: [5, 7, 4, 3, 6, 2]\n"
       "  V :: [8, 11, 6, 5, 9, 3]\n"
       "  forall(j in J) x(j) is_binary\n"
       "  sum(j in J) W(j) * x(j) <= 13\n"
       "  setparam(\"trns_enummaxsol\", 4)\n"
       "  maximize(TRNS_ENUM, sum(j in J) V(j) * x(j))\n"
       "  writeln(\"best \", getobjval, \" held \", getparam(\"trns_enumsols\"))\n"
       "end-model\n");
  struct Sink : ProgressSink {
    std::mutex m;
    std::string said;
    void send(int, intptr_t) override {}
    void pause() override {}
    void simplexPoint(int, double) override {}
    void barrierPoint(int, double, double) override {}
    void mipPoint(int, int, double, double, double, double) override {}
    void integerSolution(int, double, double, double, double) override {}
    void treeNode(const TreeNodeRecord &) override {}
    void resetTree(int) override {}
    void output(const std::string &t, int) override {
      std::lock_guard<std::mutex> g(m);
      said += t + "\n";
    }
  } progressSink;
  OptStatus status;
  SnapshotStore snaps(trnsAccess());
  ProgressCallbacks cb(trnsAccess(), progressSink, status, snaps);
  void *searched = nullptr, *readEnumerator = nullptr, *readPool = nullptr;
  cb.readSolutionHandles = [&](void *p, void **e, void **pool) {
    readSolutionHandles(rc.model.load(), e, pool);
    if (*e) searched = p, readEnumerator = *e, readPool = *pool;
  };
  start();
  exec->setOptimizerLog([&](void *p, int event) { return cb.logCallback(p, event); });
  runToEnd();
  EXPECT_NE(sink.out().find("best " + std::to_string(best[0]) + " held 4"), std::string::npos)
      << sink.out();
  ASSERT_NE(searched, nullptr) << "no enumerator was read";
  EXPECT_NE(readPool, nullptr);
  EXPECT_EQ(cb.solutionHandles(searched), std::make_pair(readEnumerator, readPool));
  EXPECT_EQ(progressSink.said, "");
  const ProblemSnapshot &s = snaps.snapshot;
  ASSERT_EQ(s.solutions.size(), 4u);
  ASSERT_EQ(s.objectiveValues.size(), 4u);
  ASSERT_EQ(s.columns.size(), 6u);
  for (size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_DOUBLE_EQ(s.objectiveValues[k], best[k]);
    double value = 0, weight = 0;
    for (int j = 0; j < 6; ++j) value += v[j] * s.solutions[k][j], weight += w[j] * s.solutions[k][j];
    EXPECT_DOUBLE_EQ(value, best[k]);
    EXPECT_LE(weight, cap);
  }
  /* the columns show the first (the best) solution */
  for (int j = 0; j < 6; ++j) EXPECT_EQ(s.columns[j].value, s.solutions[0][j]);
}


namespace {
/* A run held before the runtime takes it, until the test lets it go: a stop
   asked meanwhile reaches the model only through its streams. */
struct HeldRun : RunHooks {
  std::mutex m;
  std::condition_variable cv;
  bool reached = false, released = false;
  int run(TRNMmodel *model, int *exitcode, const std::string &params) override {
    std::unique_lock<std::mutex> g(m);
    reached = true;
    cv.notify_all();
    cv.wait(g, [&] { return released; });
    g.unlock();
    return TRNMrunmod(model, exitcode, params.c_str());
  }
  void waitReached() {
    std::unique_lock<std::mutex> g(m);
    cv.wait(g, [&] { return reached; });
  }
  void release() {
    std::lock_guard<std::mutex> g(m);
    released = true;
    cv.notify_all();
  }
};
} // namespace

/* A Stop hands the model's console read the line "11": the read waiting
   for input, or the model's next read when the stop comes before the
   runtime has taken the run (then the model reads the line and is stopped
   at its next output); a read after that line ends the input at once. */
TEST_F(ExecThreadTest, AStopHandsTheModelsConsoleReadTheLine11) {
  load("echo",
       "model Echo\n"
       "  declarations\n"
       "    s: string\n"
       "  end-declarations\n"
       "  readln(s)\n"
       "  writeln(\"[\", s, \"]\")\n"
       "  readln(s)\n"
       "  writeln(\"then [\", s, \"]\")\n"
       "end-model\n");
  start();
  HeldRun held;
  exec->setHooks(RunMode::Debug, &held);
  ASSERT_TRUE(exec->run(RunMode::Debug));
  held.waitReached();
  exec->stop(StopKind::Stop);
  held.release();
  ASSERT_TRUE(exec->waitIdle(30000));
  EXPECT_NE(sink.out().find("[11"), std::string::npos) << sink.out();
  EXPECT_EQ(sink.out().find("then"), std::string::npos) << sink.out();
  EXPECT_NE(sink.ev().back(), "ended 0");
  EXPECT_TRUE(sink.hasOther("QEN: Execution interrupted", 3));
  EXPECT_FALSE(rc.consoleInputReady());   /* the line was taken by the read */
}
