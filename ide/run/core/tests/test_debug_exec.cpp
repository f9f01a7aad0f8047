/*
** The debugger and the profiler as the execution thread's hooks: a debug
** run driven through the thread's Run and Stop, stopped at a breakpoint,
** continued or stopped there; a Stop while a debug run executes between
** stops; a profiled run and its table.
*/
#include "debugfixture.h"

#include "debugger.h"
#include "exec_thread.h"
#include "profiler.h"

namespace qen {
namespace {

const char *kCount =
    "model count\n"                          /* 1 */
    "declarations k: integer end-declarations\n" /* 2 */
    "forall(i in 1..5) do\n"                 /* 3 */
    "  k += i\n"                             /* 4 */
    "end-do\n"                               /* 5 */
    "writeln(\"k=\", k)\n"                   /* 6 */
    "end-model\n";

const char *kEndless =
    "model endless\n"
    "declarations k: integer end-declarations\n"
    "repeat\n"
    "  k += 1\n"
    "until k < 0\n"
    "end-model\n";

/* The thread's reports, kept under a lock (they come from the worker). */
class RecordingRunSink : public RunOutputSink {
public:
  std::mutex m;
  std::string out;
  std::vector<int> ended;
  void statusMessage(const std::string &) override {}
  void outputText(const std::string &t, int style) override {
    std::lock_guard<std::mutex> g(m);
    if (style == 0) out += t;
  }
  void runPaneText(const std::string &, int) override {}
  void reportError(const std::string &, int) override {}
  void runStarted() override {}
  void runEnded(int status) override {
    std::lock_guard<std::mutex> g(m);
    ended.push_back(status);
  }
  void consoleInputWanted() override {}
  void optimizerPaused(bool) override {}
  std::string output() {
    std::lock_guard<std::mutex> g(m);
    return out;
  }
};

/* The frame as the debugger sees it: one open editor. */
class OneEditorSink : public DebuggerSink, public ProfilerSink {
public:
  std::string path;
  FakeEditor *editor = nullptr;
  std::vector<int> stops;
  std::vector<std::string> lines;
  std::vector<OpenDocumentEntry> openDocuments() override { return {{path, ""}}; }
  BreakpointLines *breakpointLines(const OpenDocumentEntry &) override { return editor; }
  void openDocument(const std::string &) override {}
  void clearExecutionMarkers() override {}
  void showBreak(int, const std::string &) override {}
  void markLine(bool set, int line) override {
    if (set) stops.push_back(line);
  }
  std::string lineText(const std::string &, int) override { return ""; }
  std::string valueText(const std::string &, int) override { return ""; }
  void refreshWatches() override {}
  void printWatches() override {}
  void writeOutput(const std::string &t, int) override { lines.push_back(t); }
  void flushOutput() override {}
};

class DebugExec : public ModelFixture {
protected:
  void startThread() {
    exec.reset(new ExecThread(rc, options, runSink));
    rc.model = model;
    rc.modelBase = path.substr(0, path.size() - 4); /* the compiled model beside it */
    sink.path = path;
    editor = FakeEditor(source);
    sink.editor = &editor;
    exec->setHooks(RunMode::Debug, &dbg);
    exec->setHooks(RunMode::Profile, &prof);
  }
  void TearDown() override {
    if (exec) {
      exec->stop(StopKind::Stop);
      gui.serveUntil([&] { return exec->waitIdle(0); }, 10000);
      exec->shutdown(false, 1000);
      exec.reset();
    }
    rc.model = nullptr;
    ModelFixture::TearDown();
  }
  bool idle() { return exec->waitIdle(0); }

  RunContext rc;
  RunOptions options;
  RecordingRunSink runSink;
  OneEditorSink sink;
  FakeEditor editor;
  GuiQueue gui;
  Debugger dbg{rc, &sink, gui.sender()};
  Profiler prof{rc, &sink, gui.sender()};
  std::unique_ptr<ExecThread> exec;
};

TEST_F(DebugExec, ContinueOrStopAtABreakpoint) {
  load("count", kCount);
  startThread();
  for (bool stopThere : {false, true}) {
    SCOPED_TRACE(stopThere ? "stopped" : "continued");
    editor.marks.assign(editor.text.size(), 0);
    editor.breakAt(4);
    sink.stops.clear();
    ASSERT_FALSE(dbg.startContinue());
    ASSERT_TRUE(exec->run(RunMode::Debug));
    ASSERT_TRUE(gui.serveUntil([&] { return sink.stops.size() == 1 && rc.inBreak; }));
    if (stopThere) {
      exec->stop(StopKind::Stop);
    } else {
      editor.marks.assign(editor.text.size(), 0); /* removed while stopped */
      ASSERT_TRUE(dbg.startContinue());
    }
    ASSERT_TRUE(gui.serveUntil([&] { return idle(); }));
    EXPECT_EQ(sink.stops, std::vector<int>{4});
    EXPECT_FALSE(rc.debugging);
    EXPECT_FALSE(rc.inBreak);
  }
  EXPECT_EQ(runSink.output(), "k=15\n"); /* only the continued run printed */
  std::lock_guard<std::mutex> g(runSink.m);
  ASSERT_EQ(runSink.ended.size(), 2u);
  EXPECT_EQ(runSink.ended[0], 0);
  EXPECT_NE(runSink.ended[1], 0);
}

TEST_F(DebugExec, StopWhileADebugRunExecutes) {
  load("endless", kEndless);
  startThread();
  /* no breakpoint, and a breakpoint whose condition never holds on the
     loop's statement (the runtime then reports the stop request as that
     breakpoint's event) */
  for (int withBreakpoint = 0; withBreakpoint < 2; ++withBreakpoint) {
    SCOPED_TRACE(withBreakpoint ? "conditional breakpoint" : "no breakpoint");
    editor.marks.assign(editor.text.size(), 0);
    if (withBreakpoint) editor.breakAt(4, joinCondition("k", "-1", "=", kNumericComparison));
    ASSERT_FALSE(dbg.startContinue());
    ASSERT_TRUE(exec->run(RunMode::Debug));
    ASSERT_TRUE(gui.serveUntil([&] { return rc.executing.load(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(idle());
    exec->stop(StopKind::Stop);
    /* the run ends at its next statement, without waiting for the user */
    EXPECT_TRUE(gui.serveUntil([&] { return idle(); }, 5000));
    EXPECT_TRUE(sink.stops.empty());
  }
}

TEST_F(DebugExec, ProfiledRunThroughTheThread) {
  load("count", kCount);
  startThread();
  ASSERT_TRUE(exec->run(RunMode::Profile));
  ASSERT_TRUE(gui.serveUntil([&] { return idle(); }));
  EXPECT_EQ(runSink.output(), "k=15\n");
  EXPECT_FALSE(rc.profiling);
  std::map<int, uint32_t> counts;
  for (auto &r : prof.lastTable()) counts[r.line] += r.count;
  EXPECT_EQ(counts[4], 5u);
  EXPECT_EQ(counts[6], 1u);
  ASSERT_GT(sink.lines.size(), 7u);
  EXPECT_EQ(sink.lines[3], "###              Profiling results              ###");
}

} // namespace
} // namespace qen
