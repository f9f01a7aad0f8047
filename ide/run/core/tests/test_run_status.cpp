// The status bar's message pane over the compile and run paths, with the
// real compiler, runtime and execution thread driven as the run commands
// drive them: after a completed run, no path that compiles, refuses, fails
// or is stopped leaves "Tarnel-QEN: Model run complete" standing.
#include "test_paths.h"
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>

#include "compile_recorders.h"
#include "exec_thread.h"
#include "run_context.h"

using namespace qen;

namespace {

::testing::Environment *const g_env = ::testing::AddGlobalTestEnvironment(new RuntimeEnv);

const char *kComplete = "Tarnel-QEN: Model run complete";
const char *kFailed = "Error running model or execution interrupted";

const char *kGood = "model Good\n  writeln(\"good\")\nend-model\n";
const char *kBroken = "model Good\n  writeln(\"good\"\nend-model\n";
const char *kDivides = "model Good\n  declarations\n    n: integer\n  end-declarations\n"
                       "  writeln(3 div n)\nend-model\n";

/* The message pane as the frame shows it: the compile's text and every
   status line of the execution thread, in the order they came. */
struct MessagePane {
  std::mutex lock;
  std::string text;
  void set(const std::string &t) {
    std::lock_guard<std::mutex> g(lock);
    text = t;
  }
  std::string get() {
    std::lock_guard<std::mutex> g(lock);
    return text;
  }
};

struct ThreadSink : RunOutputSink {
  MessagePane *pane = nullptr;
  std::mutex lock;
  std::vector<std::string> boxes, paneTexts;
  std::atomic<int> runs{0};
  void outputText(const std::string &, int) override {}
  void statusMessage(const std::string &t) override { pane->set(t); }
  void runPaneText(const std::string &t, int) override {
    std::lock_guard<std::mutex> g(lock);
    paneTexts.push_back(t);
  }
  void reportError(const std::string &t, int) override {
    std::lock_guard<std::mutex> g(lock);
    boxes.push_back(t);
  }
  void runStarted() override { ++runs; }
  void runEnded(int) override {}
  void consoleInputWanted() override {}
  void optimizerPaused(bool) override {}
};

struct Host : CompileHost {
  MessagePane *pane = nullptr;
  ExecThread *exec = nullptr;
  void showStatus(const std::string &t) override { pane->set(t); }
  void unloadExecutionModel() override {
    exec->requestUnload();
    exec->waitUnloadDone(-1);
    exec->waitIdle(-1);
  }
};

/* A debugged run whose Stop comes once the model has run to its end. */
struct StopAtTheEnd : RunHooks {
  ExecThread *exec = nullptr;
  int run(TRNMmodel *model, int *exitcode, const std::string &params) override {
    int status = TRNMrunmod(model, exitcode, params.c_str());
    exec->stop(StopKind::Stop);
    return status;
  }
};

/* The compiler and the execution thread on one run context, as the frame
   holds them. */
struct Ide {
  Scratch scratch;
  MessagePane pane;
  RunContext rc;
  RunOptions options;
  ThreadSink sink;
  Host host;
  ModelCompiler compiler{host};
  std::unique_ptr<ExecThread> exec;
  StopAtTheEnd stopAtTheEnd;

  Ide() {
    sink.pane = &pane;
    exec.reset(new ExecThread(rc, options, sink));
    host.pane = &pane;
    host.exec = exec.get();
    compiler.setRunContext(&rc);
    exec->setModelInformationLoader([this] { return compiler.loadIntoRunContext(); });
    stopAtTheEnd.exec = exec.get();
    exec->setHooks(RunMode::Debug, &stopAtTheEnd);
  }
  ~Ide() { exec->shutdown(true, 10000); }

  std::string model(const std::string &text, const std::string &name = "m.vrl") {
    std::string path = scratch.path(name);
    spit(path, text);
    return path;
  }
  /* the Run command: the model is run when its compile succeeded */
  bool run(const std::string &path, RunMode mode = RunMode::Normal) {
    if (compiler.compileActiveModel(path) != CompileResult::Ok) return false;
    if (!exec->run(mode)) return false;
    return exec->waitIdle(60000);
  }
};

} // namespace

TEST(RunStatus, AfterACompletedRunEachPathSaysWhatBecameOfIt) {
  struct Case {
    const char *path;
    std::function<void(Ide &, const std::string &good)> act;
    std::string pane;
  } cases[] = {
      {"a compile with errors",
       [](Ide &ide, const std::string &good) {
         spit(good, kBroken);
         EXPECT_EQ(ide.compiler.compileActiveModel(good), CompileResult::Failed);
       },
       ""},
      {"the run of a model that does not compile",
       [](Ide &ide, const std::string &good) {
         spit(good, kBroken);
         EXPECT_FALSE(ide.run(good));
         EXPECT_EQ(ide.sink.runs, 1);
       },
       ""},
      {"the compile of a file that is no model source",
       [](Ide &ide, const std::string &) {
         EXPECT_EQ(ide.compiler.compileActiveModel(ide.model("text", "notes.txt")),
                   CompileResult::WrongExtension);
       },
       ""},
      {"the run with no document",
       [](Ide &ide, const std::string &) { EXPECT_FALSE(ide.run("")); },
       ""},
      {"a run whose compiled model went after its compile",
       [](Ide &ide, const std::string &good) {
         ASSERT_EQ(ide.compiler.compileActiveModel(good), CompileResult::Ok);
         ASSERT_EQ(unlink((ide.compiler.names().base + ".bim").c_str()), 0);
         ASSERT_TRUE(ide.exec->run());
         ASSERT_TRUE(ide.exec->waitIdle(60000));
         EXPECT_EQ(ide.sink.paneTexts,
                   std::vector<std::string>{"Cannot get Vorla information.\n\nCheck for syntax errors"});
       },
       ""},
      {"a run that fails",
       [](Ide &ide, const std::string &good) {
         spit(good, kDivides);
         EXPECT_TRUE(ide.run(good));
       },
       kFailed},
      {"a run stopped as its model ended",
       [](Ide &ide, const std::string &good) { EXPECT_TRUE(ide.run(good, RunMode::Debug)); },
       kFailed},
      {"a run that completes", [](Ide &ide, const std::string &good) { EXPECT_TRUE(ide.run(good)); },
       kComplete},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    Ide ide;
    std::string good = ide.model(kGood);
    ASSERT_TRUE(ide.run(good));
    ASSERT_EQ(ide.pane.get(), kComplete);
    c.act(ide, good);
    EXPECT_EQ(ide.pane.get(), c.pane);
    EXPECT_TRUE(ide.rc.idle);
  }
}
