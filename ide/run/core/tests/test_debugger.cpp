/*
** The debugger on a recursive model compiled and run for real: breakpoints
** from the line tables, conditions over model identifiers, stepping into,
** over and out through the recursion, run to cursor, breakpoints added
** while stopped, the trace lines of the options, watches at a stop, and
** stopping a stopped run.
*/
#include "debugfixture.h"

#include "debugger.h"
#include "entity_tree.h"
#include "frame_output.h"
#include "value_text.h"
#include "watch_list.h"
#include "progress_probe.h"

#include <set>

namespace qen {
namespace {

const char *kFact =
    "model fact\n"                          /* 1 */
    "declarations\n"                        /* 2 */
    "  total: integer\n"                    /* 3 */
    "  label: string\n"                     /* 4 */
    "end-declarations\n"                    /* 5 */
    "\n"                                    /* 6 */
    "function fact(n: integer): integer\n"  /* 7 */
    "  if n <= 1 then\n"                    /* 8 */
    "    returned := 1\n"                   /* 9 */
    "  else\n"                              /* 10 */
    "    returned := n * fact(n - 1)\n"     /* 11 */
    "  end-if\n"                            /* 12 */
    "end-function\n"                        /* 13 */
    "\n"                                    /* 14 */
    "! a comment line\n"                    /* 15 */
    "label := \"start\"\n"                  /* 16 */
    "total := fact(5)\n"                    /* 17 */
    "forall(i in 1..3) do\n"                /* 18 */
    "  total += i\n"                        /* 19 */
    "end-do\n"                              /* 20 */
    "writeln(\"total=\", total)\n"          /* 21 */
    "end-model\n";                          /* 22 */

/* The frame and editors as the debugger sees them, with one open model. */
class RecordingDebugSink : public DebuggerSink {
public:
  RecordingDebugSink(RunContext &rc, TRNMmodel **model) : eval(rc) { rc.model = *model; }
  std::string path;
  FakeEditor *editor = nullptr;
  RunValueTexts eval;   /* the program's evaluator of watches and conditions */
  WatchList watches;
  std::vector<std::pair<int, std::string>> breaks; /* showBreak calls */
  std::vector<std::pair<bool, int>> marks;
  std::vector<int> stops;                          /* lines marked as stopped */
  std::vector<std::vector<WatchRow>> watchShots;   /* the watch list at each stop */
  std::vector<std::pair<std::string, int>> output;
  std::vector<std::string> opened;
  int clears = 0, flushes = 0, prints = 0;

  std::vector<OpenDocumentEntry> openDocuments() override {
    if (!editor) return {};
    return {{path, path.substr(path.find_last_of('/') + 1)}};
  }
  BreakpointLines *breakpointLines(const OpenDocumentEntry &d) override {
    return d.path == path ? editor : nullptr;
  }
  void openDocument(const std::string &p) override { opened.push_back(p); }
  void clearExecutionMarkers() override { clears++; }
  void showBreak(int line, const std::string &file) override { breaks.push_back({line, file}); }
  void markLine(bool set, int line) override {
    marks.push_back({set, line});
    if (set) stops.push_back(line);
  }
  std::string lineText(const std::string &file, int line) override {
    if (file != path || !editor || line < 0 || line >= editor->lineCount()) return "";
    return editor->text[line];
  }
  std::string valueText(const std::string &ident, int mode) override {
    return eval.evaluateText(ident, mode);
  }
  void refreshWatches() override {
    watches.refresh(eval, nullptr);
    watchShots.push_back(watches.rows());
  }
  void printWatches() override {
    prints++;
    for (auto &l : watches.printLines(eval)) output.push_back({l, OutWatch});
  }
  void writeOutput(const std::string &t, int style) override { output.push_back({t, style}); }
  void flushOutput() override { flushes++; }
};

class DebuggerTest : public ModelFixture {
protected:
  void SetUp() override {
    ModelFixture::SetUp();
    load("fact", kFact);
    editor = FakeEditor(kFact);
    sink.reset(new RecordingDebugSink(rc, &model));
    sink->path = path;
    sink->editor = &editor;
    sink->watches.setIdentifier(0, "n");
    sink->watches.setIdentifier(1, "total");
    sink->watches.setIdentifier(2, "label");
    dbg.reset(new Debugger(rc, sink.get(), gui.sender()));
  }
  void TearDown() override {
    if (runner.joinable()) {
      dbg->releaseStop();
      gui.serveUntil([&] { return finished.load(); });
      runner.join();
    }
    ModelFixture::TearDown();
  }
  /* Starts a debug run with the command (as the frame does when no run is stopped). */
  void start(bool (Debugger::*cmd)() = &Debugger::startContinue) {
    ASSERT_FALSE((dbg.get()->*cmd)());
    ASSERT_TRUE(rc.debugging);
    rc.executing = true;
    rc.idle = false;
    runner = std::thread([&] {
      status = dbg->run(model, &exitcode, "");
      rc.executing = false;
      rc.idle = true;
      finished = true;
    });
  }
  /* Serves the GUI until the k-th stop (true) or the end of the run (false). */
  bool nextStop() {
    size_t k = sink->stops.size() + 1;
    bool ok = gui.serveUntil([&] { return finished || (sink->stops.size() >= k && rc.inBreak); });
    EXPECT_TRUE(ok) << "neither a stop nor the end of the run";
    return !finished && sink->stops.size() >= k;
  }
  void finish() {
    ASSERT_TRUE(gui.serveUntil([&] { return finished.load(); }));
    runner.join();
  }
  std::string value(const std::string &ident) { return sink->valueText(ident, ValueInline); }
  /* Runs to the end, answering every stop with the command; the stop lines and n there. */
  std::vector<std::pair<int, std::string>> stopsUntilEnd(bool (Debugger::*cmd)()) {
    std::vector<std::pair<int, std::string>> seen;
    while (nextStop()) {
      seen.push_back({sink->stops.back(), value("n")});
      EXPECT_TRUE((dbg.get()->*cmd)());
      if (seen.size() > 40) break;
    }
    return seen;
  }

  RunContext rc;
  FakeEditor editor;
  std::unique_ptr<RecordingDebugSink> sink;
  std::unique_ptr<Debugger> dbg;
  GuiQueue gui;
  std::thread runner;
  std::atomic<bool> finished{false};
  int status = -1, exitcode = -1;
};

using Stops = std::vector<std::pair<int, std::string>>;

TEST_F(DebuggerTest, TransferBuildsTheTableFromTheLineTables) {
  editor.breakAt(9);
  editor.breakAt(15);  /* a comment: no code */
  editor.breakAt(17, joinCondition("total", "0", "=", kNumericComparison));
  dbg->transferBreakpoints(model);
  auto table = DebuggerProbe::breakpointTable(*dbg);
  ASSERT_EQ(table.size(), 1u);
  ASSERT_EQ(table.begin()->first, path);
  const FileBreakpoints &fb = table.begin()->second;
  /* every statement line has an index, lines without code have none */
  std::set<int> lines;
  for (auto &p : fb.lineOfIndex) lines.insert(p.second);
  for (int l : {8, 9, 11, 16, 17, 18, 19, 21}) EXPECT_EQ(lines.count(l), 1u) << l;
  for (int l : {1, 6, 10, 12, 14, 15, 20}) EXPECT_EQ(lines.count(l), 0u) << l;
  for (auto &p : fb.lineOfIndex) {
    int line = 0;
    const char *file = nullptr;
    ASSERT_EQ(TRNMdbg_getlocation(model, p.first, &line, &file), 0);
    EXPECT_EQ(line, p.second);
    EXPECT_EQ(std::string(file), path);
  }
  EXPECT_EQ(fb.conditions.size(), 3u);
  EXPECT_EQ(fb.conditions.at(9), "");
  EXPECT_EQ(fb.conditions.at(15), "");
  EXPECT_NE(fb.conditions.at(17).find('\x01'), std::string::npos);
  EXPECT_TRUE(sink->opened.empty()); /* the model's file is open */
}

TEST_F(DebuggerTest, BreakpointsStopAtTheirLinesOnly) {
  /* a breakpoint on a line without code is not handed to the runtime */
  editor.breakAt(15);
  editor.breakAt(9);
  editor.breakAt(21);
  start();
  /* at line 21 the function's argument n is out of scope: the evaluator says so */
  EXPECT_EQ(stopsUntilEnd(&Debugger::startContinue), (Stops{{9, "1"}, {21, "Symbol `n' not found."}}));
  finish();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(output(), "total=126\n");
  EXPECT_FALSE(rc.debugging);
  EXPECT_FALSE(rc.inBreak);
}

TEST_F(DebuggerTest, WatchesAtAStop) {
  editor.breakAt(9);
  start();
  ASSERT_TRUE(nextStop());
  ASSERT_EQ(sink->watchShots.size(), 1u);
  const auto &w = sink->watchShots[0];
  EXPECT_EQ(w[0].identifier, "n");
  EXPECT_EQ(w[0].value, "1");       /* the innermost call's argument */
  EXPECT_EQ(w[1].value, "0");
  EXPECT_EQ(w[2].value, "\"start\"");
  EXPECT_EQ(w[3].value, "");        /* an empty row */
  EXPECT_EQ(sink->breaks.back(), std::make_pair(9, path));
  /* while the run goes on outside a stop, values are not available */
  EXPECT_TRUE(dbg->startContinue());
  finish();
  rc.executing = true;
  EXPECT_EQ(value("total"), kValuesNotAvailable);
  rc.executing = false;
}

TEST_F(DebuggerTest, ConditionsOverAModelIdentifier) {
  struct Case {
    std::string cond;
    Stops want;
  } cases[] = {
      {joinCondition("n", "3", "=", kNumericComparison), {{11, "3"}}},
      {joinCondition("n", "3.000000001", "=", kNumericComparison), {{11, "3"}}},
      {joinCondition("n", "3.1", "=", kNumericComparison), {}},
      {joinCondition("n", "3", ">=", kNumericComparison), {{11, "5"}, {11, "4"}, {11, "3"}}},
      {joinCondition("n", "4", "<", kNumericComparison), {{11, "3"}, {11, "2"}}},
      {joinCondition("n", "4", "<=", kNumericComparison), {{11, "4"}, {11, "3"}, {11, "2"}}},
      {joinCondition("n", "4", ">", kNumericComparison), {{11, "5"}}},
      /* byte-wise: "5" > "10" and "2" > "10" */
      {joinCondition("n", "10", ">", kAlphabeticComparison), {{11, "5"}, {11, "4"}, {11, "3"}, {11, "2"}}},
      {joinCondition("n", "3", "=", kAlphabeticComparison), {{11, "3"}}},
      /* fewer fields: "=" and the alphabetic kind */
      {std::string("n\x01") + "4", {{11, "4"}}},
      /* no separator: never stops */
      {"n", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cond);
    editor.marks.assign(editor.text.size(), 0);
    editor.conds.clear();
    editor.breakAt(11, c.cond);
    finished = false;
    sink->stops.clear();
    start();
    EXPECT_EQ(stopsUntilEnd(&Debugger::startContinue), c.want);
    finish();
    EXPECT_EQ(status, 0);
  }
}

TEST_F(DebuggerTest, SteppingThroughTheRecursion) {
  editor.breakAt(17);
  start();
  ASSERT_TRUE(nextStop());
  EXPECT_EQ(sink->stops.back(), 17);
  Stops seen;
  /* into the calls down to n = 1 */
  for (int k = 0; k < 10; ++k) {
    ASSERT_TRUE(dbg->stepInto());
    ASSERT_TRUE(nextStop());
    seen.push_back({sink->stops.back(), value("n")});
  }
  EXPECT_EQ(seen, (Stops{{8, "5"}, {11, "5"}, {8, "4"}, {11, "4"}, {8, "3"}, {11, "3"},
                         {8, "2"}, {11, "2"}, {8, "1"}, {9, "1"}}));
  /* out of the innermost call: the next statement after it returned */
  ASSERT_TRUE(dbg->stepOut());
  ASSERT_TRUE(nextStop());
  EXPECT_EQ(sink->stops.back(), 18);
  EXPECT_EQ(value("total"), "120");
  /* over the loop's statements: each iteration's body */
  ASSERT_TRUE(dbg->stepOver());
  ASSERT_TRUE(nextStop());
  EXPECT_EQ(sink->stops.back(), 19);
  EXPECT_EQ(value("i"), "1");
  ASSERT_TRUE(dbg->startContinue());
  finish();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(output(), "total=126\n");
}

TEST_F(DebuggerTest, StepOverACallStaysInTheFrame) {
  editor.breakAt(8);
  start();
  ASSERT_TRUE(nextStop());
  EXPECT_EQ(value("n"), "5");
  ASSERT_TRUE(dbg->stepOver());
  ASSERT_TRUE(nextStop());
  EXPECT_EQ(sink->stops.back(), 11);
  EXPECT_EQ(value("n"), "5");
  /* the breakpoint on line 8 is hit again inside the call being stepped over */
  ASSERT_TRUE(dbg->stepOver());
  ASSERT_TRUE(nextStop());
  EXPECT_EQ(sink->stops.back(), 8);
  EXPECT_EQ(value("n"), "4");
  /* without breakpoints in the way: over the statement that holds the
     recursive call; no statement of the frame is left, so the next stop is
     the caller's next statement after the whole recursion returned */
  editor.marks.assign(editor.text.size(), 0);
  ASSERT_TRUE(dbg->stepOver());
  ASSERT_TRUE(nextStop());
  EXPECT_EQ(sink->stops.back(), 11);
  EXPECT_EQ(value("n"), "4");
  ASSERT_TRUE(dbg->stepOver());
  ASSERT_TRUE(nextStop());
  EXPECT_EQ(sink->stops.back(), 18);
  EXPECT_EQ(value("total"), "120");
  /* then each iteration's body */
  Stops seen;
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(dbg->stepOver());
    ASSERT_TRUE(nextStop());
    seen.push_back({sink->stops.back(), value("total")});
  }
  EXPECT_EQ(seen, (Stops{{19, "120"}, {19, "121"}}));
  ASSERT_TRUE(dbg->startContinue());
  finish();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(output(), "total=126\n");
}

TEST_F(DebuggerTest, StepIntoOnAnIdleIdeStopsAtTheFirstStatement) {
  editor.breakAt(19);
  start(&Debugger::stepInto);
  ASSERT_TRUE(nextStop());
  EXPECT_EQ(sink->stops.back(), 16);
  EXPECT_EQ(value("label"), "\"\"");
  ASSERT_TRUE(dbg->startContinue()); /* F5: to the next breakpoint */
  ASSERT_TRUE(nextStop());
  EXPECT_EQ(sink->stops.back(), 19);
  EXPECT_EQ(value("label"), "\"start\"");
  EXPECT_EQ(value("total"), "120");
}

TEST_F(DebuggerTest, RunToCursorStopsOnceThere) {
  editor.breakAt(17);
  EXPECT_FALSE(dbg->runToCursor(path, 18)); /* no run is stopped */
  start();
  ASSERT_TRUE(nextStop());
  ASSERT_TRUE(dbg->runToCursor(path, 18)); /* 0-based: line 19 */
  ASSERT_TRUE(nextStop());
  EXPECT_EQ(sink->stops.back(), 19);
  EXPECT_EQ(value("i"), "1");
  EXPECT_EQ(value("total"), "120");
  ASSERT_TRUE(dbg->startContinue()); /* the cursor's breakpoint is gone */
  EXPECT_FALSE(nextStop());
  finish();
  EXPECT_EQ(sink->stops, (std::vector<int>{17, 19}));
  EXPECT_EQ(output(), "total=126\n");
}

TEST_F(DebuggerTest, ABreakpointAddedWhileStoppedTakesEffect) {
  editor.breakAt(16);
  start();
  ASSERT_TRUE(nextStop());
  editor.breakAt(21);
  ASSERT_TRUE(dbg->startContinue());
  ASSERT_TRUE(nextStop());
  EXPECT_EQ(sink->stops.back(), 21);
  EXPECT_EQ(value("total"), "126");
  ASSERT_TRUE(dbg->startContinue());
  finish();
  /* the marker moved: the old line was cleared before the new one was set */
  EXPECT_EQ(sink->marks, (std::vector<std::pair<bool, int>>{{true, 16}, {false, 16}, {true, 21}}));
}

TEST_F(DebuggerTest, StopWhileStoppedEndsTheRun) {
  editor.breakAt(17);
  for (int how = 0; how < 2; ++how) {
    finished = false;
    start();
    ASSERT_TRUE(nextStop());
    if (how == 0) {
      rc.debugAction = DebugStop; /* the Stop command */
      plat_event_set(&rc.continueEvent);
    } else {
      dbg->releaseStop(); /* an unload or close */
    }
    finish();
    EXPECT_NE(status, 0);
    EXPECT_FALSE(rc.inBreak);
  }
  EXPECT_EQ(output(), "");
}

TEST_F(DebuggerTest, TraceLinesFollowTheOptions) {
  struct Case {
    std::vector<std::pair<int, uint32_t>> words;
    std::vector<std::string> want;
    bool waits;
  } cases[] = {
      /* defaults: hard, line number + content + expanded identifiers */
      {{}, {"LINE:   17(fact.vrl):total[=0] := fact(5)"}, true},
      {{{5, 0}, {3, 1}}, {"LINE:   17(fact.vrl):total := fact(5)"}, true},
      /* soft breakpoints with the line number only: no wait */
      {{{4, 0}, {0, 1}, {5, 0}, {1, 1}},
       {"LINE:   17(fact.vrl):", "LINE:   21(fact.vrl):"}, false},
      {{{4, 0}, {0, 1}, {5, 0}, {2, 1}}, {}, false},
  };
  for (const Case &c : cases) {
    DebugOptions o;
    for (auto &w : c.words) o.words[w.first] = w.second;
    dbg->setOptions(o);
    editor.marks.assign(editor.text.size(), 0);
    editor.breakAt(17);
    editor.breakAt(21);
    sink->output.clear();
    sink->stops.clear();
    finished = false;
    start();
    if (c.waits) {
      ASSERT_TRUE(nextStop());
      dbg->releaseStop();
    }
    finish();
    std::vector<std::string> traces;
    for (auto &l : sink->output)
      if (l.second == OutTrace) traces.push_back(l.first);
    EXPECT_EQ(traces, c.want);
    EXPECT_EQ(sink->stops.empty(), !c.waits);
  }
}

TEST_F(DebuggerTest, WatchesPrintedAtEachStopWhenAsked) {
  DebugOptions o;
  o.words[DebugOptions::OutputWatches] = 1;
  dbg->setOptions(o);
  editor.breakAt(9);
  start();
  ASSERT_TRUE(nextStop());
  std::vector<std::string> printed;
  for (auto &l : sink->output)
    if (l.second == OutWatch) printed.push_back(l.first);
  EXPECT_EQ(printed, (std::vector<std::string>{
                         std::string(31, ' ') + "Values of watches" + std::string(32, ' '),
                         " n=1 ", " total=0 ", " label=\"start\" ",
                         std::string(31, ' ') + "just before line:" + std::string(32, ' ')}));
}

TEST_F(DebuggerTest, SourceFileTableOfTheModel) {
  std::vector<SourceFileEntry> t = sourceFileTable(model);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].fullName, path);
  EXPECT_EQ(t[0].shortName, "fact.vrl");
  EXPECT_EQ(t[0].lines, 22);
  EXPECT_TRUE(sourceFileTable(nullptr).empty());
}

TEST_F(ModelFixture, SourceFileTableWithAnInclude) {
  std::ofstream(dir + "/part.vrl") << "writeln(\"part\")\nwriteln(2)";
  load("main", "model main\ninclude \"" + dir + "/part.vrl\"\nend-model\n");
  std::vector<SourceFileEntry> t = sourceFileTable(model);
  std::map<std::string, int> lines;
  for (auto &e : t) lines[e.shortName] = e.lines;
  EXPECT_EQ(lines["main.vrl"], 3);
  EXPECT_EQ(lines["part.vrl"], 2); /* the last line has no line end */
  /* a file that can no longer be read keeps its entry with 0 lines */
  unlink((dir + "/part.vrl").c_str());
  lines.clear();
  for (auto &e : sourceFileTable(model)) lines[e.shortName] = e.lines;
  EXPECT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines["part.vrl"], 0);
}

/* The frame with several editors: a file the transfer asks to open gets an
   editor that restores its breakpoints from its debugger file. */
class OpeningSink : public RecordingDebugSink {
public:
  using RecordingDebugSink::RecordingDebugSink;
  std::map<std::string, std::unique_ptr<FakeEditor>> others;
  std::vector<OpenDocumentEntry> openDocuments() override {
    std::vector<OpenDocumentEntry> d = RecordingDebugSink::openDocuments();
    for (auto &o : others) d.push_back({o.first, o.first.substr(o.first.find_last_of('/') + 1)});
    return d;
  }
  BreakpointLines *breakpointLines(const OpenDocumentEntry &d) override {
    auto i = others.find(d.path);
    return i != others.end() ? i->second.get() : RecordingDebugSink::breakpointLines(d);
  }
  void openDocument(const std::string &p) override {
    RecordingDebugSink::openDocument(p);
    std::unique_ptr<FakeEditor> e(new FakeEditor(slurp(p)));
    DebugFileData d;
    d.modelPath = p;
    if (d.loadFromFile()) restoreBreakpoints(*e, d);
    others[p] = std::move(e);
  }
};

TEST_F(ModelFixture, ABreakpointInAnIncludedFileThatIsNotOpen) {
  std::string part = dir + "/part.vrl";
  std::ofstream(part) << "writeln(\"in part\")\nwriteln(\"again\")\n";
  /* its breakpoints, kept from an earlier session: the second line */
  DebugFileData kept;
  kept.modelPath = part;
  kept.lines = {1};
  kept.conditions = {""};
  ASSERT_EQ(kept.saveToFile(), 1);
  const std::string src = "model main\ninclude \"" + part + "\"\nwriteln(\"end\")\nend-model\n";
  load("main", src);
  RunContext rc;
  FakeEditor mainEditor(src);
  OpeningSink sink(rc, &model);
  sink.path = path;
  sink.editor = &mainEditor;
  GuiQueue gui;
  Debugger dbg(rc, &sink, gui.sender());
  ASSERT_FALSE(dbg.startContinue());
  std::atomic<bool> finished{false};
  int status = -1, exitcode = -1;
  std::thread t([&] {
    status = dbg.run(model, &exitcode, "");
    finished = true;
  });
  /* the transfer before the run opened the file; the stop is on its line 2 */
  ASSERT_TRUE(gui.serveUntil([&] { return finished || !sink.stops.empty(); }));
  EXPECT_EQ(sink.opened.size() >= 1 ? sink.opened[0] : "", part);
  ASSERT_EQ(sink.stops, std::vector<int>{2});
  EXPECT_EQ(sink.breaks.back().second, part);
  EXPECT_TRUE(dbg.startContinue());
  ASSERT_TRUE(gui.serveUntil([&] { return finished.load(); }));
  t.join();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(output(), "in part\nagain\nend\n");
}

const EntityNode *nodeAt(const std::vector<EntityNode> &items, const std::vector<std::string> &path) {
  const std::vector<EntityNode> *level = &items;
  const EntityNode *n = nullptr;
  for (const std::string &t : path) {
    n = nullptr;
    for (const EntityNode &c : *level)
      if (c.text == t) n = &c;
    if (!n) return nullptr;
    level = &n->children;
  }
  return n;
}

TEST_F(ModelFixture, TheStoppedModelsEntitiesAreCopiedBeforeTheWindowsLearnOfTheStop) {
  const std::string src =
      "model snap\n"
      "declarations\n"
      "  k: integer\n"
      "  x, y: mpvar\n"
      "  c: linctr\n"
      "  pb: mpproblem\n"
      "end-declarations\n"
      "c := x + y >= 1\n"
      "with pb do\n"
      "  y >= 2\n"
      "  exportprob(EP_MIN, \"\", y)\n"
      "end-do\n"
      "exportprob(EP_MIN, \"\", x)\n"
      "k := 3\n"
      "writeln(k)\n"       /* 15 */
      "end-model\n";
  load("snap", src);
  RunContext rc;
  FakeEditor editor(src);
  editor.breakAt(15);
  RecordingDebugSink sink(rc, &model);
  sink.path = path;
  sink.editor = &editor;
  GuiQueue gui;
  Debugger dbg(rc, &sink, gui.sender());
  bool windowsMayRead = true;
  EntitySnapshot snap, data;
  std::vector<bool> holds;
  dbg.onHold = [&](bool held) {
    holds.push_back(held);
    if (!held) return;
    windowsMayRead = rc.inBreak;
    snap = takeEntitySnapshot(model, "snap", [](const std::string &) { return 7; });
    /* what a paused search may read: the model's own data, not the solver's */
    data = takeEntitySnapshot(model, "snap", [](const std::string &) { return 7; }, SnapshotValues::DataOnly);
  };
  ASSERT_FALSE(dbg.startContinue());
  rc.executing = true;
  std::atomic<bool> finished{false};
  int status = -1, exitcode = -1;
  std::thread t([&] {
    status = dbg.run(model, &exitcode, "");
    finished = true;
  });
  ASSERT_TRUE(gui.serveUntil([&] { return finished || (!sink.stops.empty() && rc.inBreak); }));
  ASSERT_EQ(sink.stops, std::vector<int>{15});
  EXPECT_FALSE(windowsMayRead);
  const std::vector<EntityNode> &items = snap.tree.items;
  const EntityNode *k = nodeAt(items, {"Primitives", "scalars:", "k"});
  ASSERT_NE(k, nullptr);
  EXPECT_TRUE(k->hasValue);
  EXPECT_EQ(k->value, "3");
  /* the main problem's variables and constraint while the model runs; pb
     cannot be made current then, and shows nothing */
  const EntityNode *main = nodeAt(items, {"Problems", "Main Problem"});
  ASSERT_NE(main, nullptr);
  const EntityNode *vars = nodeAt(main->children, {"Decision Variables", "scalars:"});
  ASSERT_NE(vars, nullptr);
  ASSERT_EQ(vars->children.size(), 2u);
  EXPECT_EQ(vars->children[0].text, "x");
  EXPECT_TRUE(vars->children[0].hasValue);
  EXPECT_NE(vars->children[0].value.find("Solution"), std::string::npos) << vars->children[0].value;
  EXPECT_NE(nodeAt(main->children, {"Constraints", "scalars:", "c"}), nullptr);
  const EntityNode *pb = nodeAt(items, {"Problems", "pb"});
  ASSERT_NE(pb, nullptr);
  EXPECT_TRUE(pb->children.empty());
  EXPECT_EQ(snap.values["k"], "3");
  EXPECT_EQ(snap.values["x"], vars->children[0].value);
  EXPECT_EQ(snap.nameImages["k"], 7);
  EXPECT_EQ(data.values, (std::map<std::string, std::string>{{"k", "3"}}));
  const EntityNode *dataX = nodeAt(data.tree.items, {"Problems", "Main Problem", "Decision Variables", "scalars:", "x"});
  ASSERT_NE(dataX, nullptr);
  EXPECT_FALSE(dataX->hasValue);
  EXPECT_TRUE(dbg.startContinue());
  ASSERT_TRUE(gui.serveUntil([&] { return finished.load(); }));
  t.join();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(holds, (std::vector<bool>{true, false}));
}

TEST(DebugOptionsTest, SerialisedAsSevenWordsWithDefaults) {
  DebugOptions o;
  std::vector<unsigned char> b = o.serialize();
  ASSERT_EQ(b.size(), 28u);
  std::vector<unsigned char> want(28, 0);
  want[16] = 1;
  want[20] = 1;
  EXPECT_EQ(b, want);
  char tmpl[] = "/tmp/qenopts_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  SettingsStore store(std::string(tmpl) + "/key");
  DebugOptions back;
  back.words[0] = 7;
  EXPECT_FALSE(back.load(store)); /* missing: defaults */
  EXPECT_EQ(back.serialize(), want);
  o.words[DebugOptions::SoftBreakpoints] = 1;
  o.words[DebugOptions::HardBreakpoints] = 0;
  o.words[DebugOptions::OutputWatches] = 1;
  ASSERT_TRUE(o.save(store));
  SettingsStore again(store.file());
  ASSERT_EQ(again.load(), LoadStatus::Ok);
  ASSERT_TRUE(back.load(again));
  EXPECT_EQ(back.serialize(), o.serialize());
  again.setBinary(DebugOptions::kValueName, {1, 2, 3}); /* damaged */
  EXPECT_FALSE(back.load(again));
  EXPECT_EQ(back.serialize(), want);
  std::string cmd = std::string("rm -rf ") + tmpl;
  EXPECT_EQ(system(cmd.c_str()), 0);
}

} // namespace
} // namespace qen
