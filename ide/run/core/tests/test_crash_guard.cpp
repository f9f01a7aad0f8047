// The crash guard of a run: a module that faults on the execution thread
// ends the run through the guard's report, the model is dropped and the
// thread runs the next model; a fault anywhere else still ends the process.
#include "test_paths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "crash_guard.h"
#include "exec_thread.h"
#include "sinks.h"
#include "trnm_mc.h"
#include "trnm_rt.h"
#include "vlloader.h"

using namespace qen;

/* A run abandoned at a fault never gives back what its frames held (the
   runtime's result cells, the interpreter's temporaries): that is the
   guard's stated cost, and every run of this program abandons some on
   purpose, so its exit is not checked for leaks. (The build's own default,
   no record of dynamic TLS, is repeated.) */
extern "C" __attribute__((visibility("default"), used)) const char *__asan_default_options() {
  return "detect_leaks=0:intercept_tls_get_addr=0";
}

namespace {

const char *kGuardText =
    "An unexpected exception occurred in Vorla/Optimizer.\n\nIt is UNSAFE to continue: "
    "please save your work and restart.";

/* Records what the execution thread reports. */
class Sink : public RunOutputSink {
public:
  void outputText(const std::string &t, int style) override {
    std::lock_guard<std::mutex> g(m);
    if (style == 0) output += t;
    else other.emplace_back(t, style);
  }
  void statusMessage(const std::string &t) override {
    std::lock_guard<std::mutex> g(m);
    status.push_back(t);
  }
  void runPaneText(const std::string &, int) override {}
  void reportError(const std::string &t, int kind) override {
    std::lock_guard<std::mutex> g(m);
    errors.emplace_back(t, kind);
  }
  void runStarted() override {}
  void runEnded(int s) override {
    std::lock_guard<std::mutex> g(m);
    ended.push_back(s);
  }
  void consoleInputWanted() override {}
  void optimizerPaused(bool) override {}

  void clear() {
    std::lock_guard<std::mutex> g(m);
    output.clear();
    other.clear();
    status.clear();
    errors.clear();
    ended.clear();
  }
  bool has(const std::vector<std::pair<std::string, int>> &v, const std::string &t, int style) {
    std::lock_guard<std::mutex> g(m);
    for (auto &o : v)
      if (o.first == t && o.second == style) return true;
    return false;
  }
  bool hasStatus(const std::string &t) {
    std::lock_guard<std::mutex> g(m);
    for (auto &s : status)
      if (s == t) return true;
    return false;
  }

  std::mutex m;
  std::string output;
  std::vector<std::pair<std::string, int>> other, errors;
  std::vector<std::string> status;
  std::vector<int> ended;
};

/* A debugger-like run: the hook runs the model itself. */
struct RunningHooks : RunHooks {
  int run(TRNMmodel *m, int *exitcode, const std::string &params) override {
    ++calls;
    return TRNMrunmod(m, exitcode, params.c_str());
  }
  void afterRun(int) override { ++after; }
  int calls = 0, after = 0;
};

std::string crashingModel(int kind) {
  return "model Crash\n"
         "  uses \"qcrash\"\n"
         "  writeln(\"before\")\n"
         "  qcrash(" + std::to_string(kind) + ")\n"
         "  writeln(\"after\")\n"
         "end-model\n";
}

/* a model whose result is known: the optimizer works after the fault */
const char *kGood =
    "model Good\n"
    "  uses \"vltrns\"\n"
    "  declarations\n"
    "    x, y: mpvar\n"
    "  end-declarations\n"
    "  x + y >= 2\n"
    "  x <= 1.5\n"
    "  minimize(3 * x + 4 * y)\n"
    "  writeln(\"objective \", getobjval)\n"
    "end-model\n";

class CrashGuardRun : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(TRNMinit(), 0);
    TRNMsetdsopath((std::string(VORLA_BINARY_DIR) + "/qendso:" + VORLA_DSO_DIR).c_str());
  }
  static void TearDownTestSuite() {
    TRNMsetdsopath(nullptr);
    TRNMfinish();
  }
  void SetUp() override {
    char t[] = "/tmp/qen_crash_XXXXXX";
    dir = mkdtemp(t);
  }
  void TearDown() override {
    exec.reset();
    if (TRNMmodel *m = rc.model.exchange(nullptr)) TRNMunloadmod(m);
    EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
  }
  TRNMmodel *load(const std::string &name, const std::string &source) {
    std::string base = dir + "/" + name;
    std::ofstream(base + ".vrl") << source;
    EXPECT_EQ(TRNMcompmod("", (base + ".vrl").c_str(), (base + ".bim").c_str(), nullptr), 0);
    TRNMmodel *m = TRNMloadmod((base + ".bim").c_str(), nullptr);
    EXPECT_NE(m, nullptr);
    rc.model = m;
    rc.modelBase = base;
    rc.compileFailed = false;
    return m;
  }
  void start() { exec.reset(new ExecThread(rc, options, sink)); }
  void runToEnd(RunMode mode = RunMode::Normal) {
    ASSERT_TRUE(exec->run(mode));
    ASSERT_TRUE(exec->waitIdle(120000));
    EXPECT_TRUE(rc.idle);
    EXPECT_FALSE(rc.executing);
  }

  std::string dir;
  RunContext rc;
  RunOptions options;
  Sink sink;
  std::unique_ptr<ExecThread> exec;
};

} // namespace

TEST_F(CrashGuardRun, AModuleFaultingInItsRunEndsTheRunThroughTheGuard) {
  struct Case {
    const char *what;
    int kind;
    RunMode mode;
  };
  const Case cases[] = {
      {"null store", 1, RunMode::Normal},   {"division by zero", 2, RunMode::Normal},
      {"invalid instruction", 3, RunMode::Normal}, {"page past the file's end", 4, RunMode::Normal},
      {"stack overflow", 7, RunMode::Normal}, {"null store in a hooked run", 1, RunMode::Debug},
  };
  start();
  RunningHooks hooks;
  exec->setHooks(RunMode::Debug, &hooks);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    sink.clear();
    TRNMmodel *m = load("crash", crashingModel(c.kind));
    int afterBefore = hooks.after;
    runToEnd(c.mode);
    ASSERT_EQ(sink.errors.size(), 1u) << sink.output;
    EXPECT_EQ(sink.errors[0].first, kGuardText);
    EXPECT_EQ(sink.errors[0].second, int(BoxError));
    EXPECT_EQ(sink.output, "before\n");   /* the model went no further */
    EXPECT_EQ(sink.ended, std::vector<int>{1});
    EXPECT_TRUE(sink.hasStatus("Error running model or execution interrupted"));
    EXPECT_TRUE(sink.has(sink.other, "QEN: Execution interrupted", 3));
    /* dropped, never unloaded: kept for the process, nothing refers to it */
    EXPECT_EQ(rc.model.load(), nullptr);
    std::vector<void *> dropped = droppedModels();
    EXPECT_NE(std::find(dropped.begin(), dropped.end(), m), dropped.end());
    EXPECT_EQ(rc.runProblem(), nullptr);
    EXPECT_FALSE(rc.resultsAvailable);
    EXPECT_EQ(hooks.after, afterBefore);   /* the interrupted hook is not asked again */

    /* the same execution thread takes the next run, and it works */
    sink.clear();
    load("good", kGood);
    runToEnd();
    EXPECT_EQ(sink.output, "objective 6.5\n");
    EXPECT_EQ(sink.ended, std::vector<int>{0});
    EXPECT_TRUE(sink.errors.empty());
    EXPECT_TRUE(rc.resultsAvailable);
    exec->requestUnload();
    ASSERT_TRUE(exec->waitUnloadDone(10000));
    ASSERT_TRUE(exec->waitIdle(10000));
  }
  EXPECT_EQ(hooks.calls, 1);
}

namespace {

int returnsSeven(void *) { return 7; }
int faultsAt16(void *) {
  volatile std::uintptr_t bad = 16;
  *reinterpret_cast<volatile int *>(bad) = 1;
  return 0;
}
int throws(void *) { throw std::runtime_error("thrown"); }
int guardsAFault(void *) { return guardedCall(&faultsAt16, nullptr).faulted ? 1 : 0; }

} // namespace

TEST(CrashGuard, ReturnsWhatTheCallReturnsOrTheFault) {
  GuardedResult r = guardedCall(&returnsSeven, nullptr);
  EXPECT_FALSE(r.faulted);
  EXPECT_EQ(r.value, 7);
  r = guardedCall(&faultsAt16, nullptr);
  EXPECT_TRUE(r.faulted);
  EXPECT_EQ(r.signal, SIGSEGV);
  EXPECT_EQ(r.address, 16u);
  /* a guarded call inside another is covered by the outer guard */
  r = guardedCall(&guardsAFault, nullptr);
  EXPECT_TRUE(r.faulted);
  EXPECT_THROW(guardedCall(&throws, nullptr), std::runtime_error);
  /* the signal mask is back: a second fault is trapped as the first */
  r = guardedCall(&faultsAt16, nullptr);
  EXPECT_TRUE(r.faulted);
  EXPECT_EQ(guardedCall(&returnsSeven, nullptr).value, 7);
}

namespace {

/* How a process ends when its fault reached the handler that was there
   before the guard: the sanitizer's report, or the signal itself. */
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const char *kFaultReport = "Sanitizer:DEADLYSIGNAL";
bool diedOfSegv(int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }
#else
const char *kFaultReport = "";
bool diedOfSegv(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV; }
#endif

int faultInHostCall(void *) {
  HostCall host;
  return faultsAt16(nullptr);
}
int sendsSegv(void *) {
  raise(SIGSEGV);
  return 0;
}

} // namespace

TEST_F(CrashGuardRun, FaultsElsewhereStillEndTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  /* a fault on a thread of the module's own during a guarded run */
  EXPECT_EXIT(
      {
        load("own", crashingModel(5));
        start();
        exec->run();
        exec->waitIdle(60000);
        std::_Exit(0);
      },
      diedOfSegv, kFaultReport);
  /* a SIGSEGV sent to the running thread is no fault of its own */
  EXPECT_EXIT(
      {
        load("sent", crashingModel(6));
        start();
        exec->run();
        exec->waitIdle(60000);
        std::_Exit(0);
      },
      diedOfSegv, kFaultReport);
  /* on the guarded thread outside a guarded call (the handlers installed),
     and inside the IDE's own code called back from a guarded call */
  EXPECT_EXIT(
      {
        guardedCall(&returnsSeven, nullptr);
        faultsAt16(nullptr);
        std::_Exit(0);
      },
      diedOfSegv, kFaultReport);
  EXPECT_EXIT(
      {
        guardedCall(&faultInHostCall, nullptr);
        std::_Exit(0);
      },
      diedOfSegv, kFaultReport);
  EXPECT_EXIT(
      {
        guardedCall(&sendsSegv, nullptr);
        std::_Exit(0);
      },
      diedOfSegv, kFaultReport);
}
