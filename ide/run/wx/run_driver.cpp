#include "run_driver.h"

#include <algorithm>
#include <cstdio>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <sstream>
#include <strings.h>

#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/docview.h>
#include <wx/stc/stc.h>

#include "breakpoints.h"
#include "compile.h"
#include "debug_dialogs.h"
#include "debugger.h"
#include "deploy_codegen.h"
#include "deploy_dialogs.h"
#include "documents.h"
#include "editor_analysis.h"
#include "editor_bridge.h"
#include "entity_tree.h"
#include "editor_breakpoints.h"
#include "exec_thread.h"
#include "export_dialog_window.h"
#include "crash_guard.h"
#include "frame_output.h"
#include "info_pane.h"
#include "info_pane_window.h"
#include "matrix_optimise_dialog.h"
#include "model_information.h"
#include "module_views.h"
#include "views/wx/module_windows.h"
#include "neos.h"
#include "neos_dialog.h"
#include "profiler.h"
#include "run_options.h"
#include "run_options_dialog.h"
#include "run_pane.h"
#include "selfrun_writer.h"
#include "settings.h"
#include "shell/wx/ids.h"
#include "shell/wx/main_frame.h"
#include "run_progress.h"
#include "shell/wx/project_pane.h"
#include "shell/wx/tool_dialogs.h"
#include "shell/wx/wait_window.h"
#include "views/wx/run_pane_window.h"
#include "views/wx/stoch_dashboard_window.h"
#include "views/wx/text_view_dialog.h"
#include "trnm_rt.h"
#include "vlintrospect.h"
#include "value_text.h"
#include "watch_list.h"
#include "shell/wx/wx_text.h"
#include "stop_dialog.h"
#include "symbol_tips.h"
#include "stop_dialog_window.h"

namespace qen {

namespace {

std::string baseName(const std::string &path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

/* The work the execution thread hands to the GUI thread, in order. */
class GuiQueue {
public:
  static const size_t kMaxBytes = 4u << 20;
  explicit GuiQueue(wxEvtHandler *owner) : owner_(owner) {}

  /* From any thread but the GUI's: queues f; sync waits until it ran (or
     the queue closed: then it does not run). */
  void post(std::function<void()> f, bool sync, size_t bytes = 0) {
    if (wxThread::IsMain()) {   /* already on the GUI thread: in order, at once */
      drain(0);
      f();
      return;
    }
    std::unique_lock<std::mutex> g(lock_);
    if (closed_) return;
    if (!sync) space_.wait(g, [&] { return closed_ || bytes_ < kMaxBytes; });
    if (closed_) return;
    auto item = std::make_shared<Item>();
    item->f = std::move(f);
    item->bytes = bytes;
    items_.push_back(item);
    bytes_ += bytes;
    /* output text waits for the drain timer; a sender that waits wakes the
       GUI thread at once (a wake-up per text would keep the toolkit in its
       pending-event loop for as long as a model prints) */
    if (!sync) return;
    wake();
    done_.wait(g, [&] { return closed_ || item->done; });
  }

  /* GUI thread: runs queued work for at most budgetMs (0: all of it). */
  void drain(int budgetMs) {
    wxLongLong start = wxGetLocalTimeMillis();
    for (;;) {
      std::shared_ptr<Item> item;
      {
        std::lock_guard<std::mutex> g(lock_);
        if (items_.empty() || closed_) {
          posted_ = false;
          return;
        }
        item = items_.front();
        items_.pop_front();
      }
      item->f();
      {
        std::lock_guard<std::mutex> g(lock_);
        item->done = true;
        bytes_ -= item->bytes;
      }
      done_.notify_all();
      space_.notify_all();
      if (budgetMs > 0 && wxGetLocalTimeMillis() - start >= budgetMs) {
        std::lock_guard<std::mutex> g(lock_);
        posted_ = false;   /* the rest goes with the drain timer */
        return;
      }
    }
  }

  /* GUI thread: every waiting sender goes on, nothing runs any more. */
  void close() {
    {
      std::lock_guard<std::mutex> g(lock_);
      closed_ = true;
      items_.clear();
      bytes_ = 0;
    }
    done_.notify_all();
    space_.notify_all();
  }
  bool closed() {
    std::lock_guard<std::mutex> g(lock_);
    return closed_;
  }

private:
  struct Item {
    std::function<void()> f;
    size_t bytes = 0;
    bool done = false;
  };
  /* with lock_ held: one wake-up at a time */
  void wake() {
    if (posted_) return;
    posted_ = true;
    owner_->CallAfter([this] { drain(50); });
  }
  wxEvtHandler *owner_;
  std::mutex lock_;
  std::condition_variable done_, space_;
  std::deque<std::shared_ptr<Item>> items_;
  size_t bytes_ = 0;
  bool posted_ = false, closed_ = false;
};

} // namespace

struct RunDriver::Impl : public RunOutputSink, public DebuggerSink, public ProfilerSink, public CompileHost {
  Impl(RunDriver *owner, MainFrame *f, RunPaneWindow *p, InfoPaneWindow *i)
      : self(owner), frame(f), pane(p), infoWin(i), queue(owner), out(p), paneCore(rc, *p, out),
        info(*i), compiler(*this), debugger(rc, this, [this](const std::function<void()> &fn) { queue.post(fn, true); }),
        profiler(rc, this, [this](const std::function<void()> &fn) { queue.post(fn, true); }),
        exec(rc, options, *this), flushTimer(owner, 10), drainTimer(owner, 11) {}

  RunDriver *self;
  MainFrame *frame;
  RunPaneWindow *pane;
  InfoPaneWindow *infoWin;
  RunContext rc;
  RunOptions options;
  GuiQueue queue;
  OutputBuffer out;
  RunPaneCore paneCore;
  InfoPane info;
  ModelCompiler compiler;
  Debugger debugger;
  Profiler profiler;
  WatchList watches;
  /* the stop dialog's last choice and settings, offered again (the tool-dialog holder's) */
  StopDialogModel &stopChoices = ToolDialogs::held().stopChoices;
  RunValueTexts evaluator{rc};   /* watches, conditions and trace values: the full value texts */
  ExecThread exec;
  wxTimer flushTimer;          /* the frame's output timer 10 of a run (200 ms) */
  wxTimer drainTimer;          /* works the queue: 30 ms of every 40 at most */
  std::string activePath;      /* of the compile and the run */
  std::string breakFile;       /* the file shown at the last debugger stop */
  std::vector<std::string> editorsWithMarker;
  int runs = 0, lastStatus = -1;
  bool closing = false, leftRunning = false;
  /* the optimizer's progress of the pane, kept here too while a worker that
     was left to finish may still report into it */
  std::shared_ptr<RunProgress> progress;
  // the outside solver modules' callbacks and their windows (the tool-dialog
  // holder's, which destroys them before the frame and these views go)
  std::unique_ptr<ModuleViews> moduleViews;
  ModuleWindows *moduleWindows = nullptr;
  /* the NEOS submission of the last command (its worker joined at the next
     one and at shutdown) */
  struct NeosWindowSink;
  std::unique_ptr<NeosWindowSink> neosSink;
  std::unique_ptr<NeosSubmission> neos;
  std::thread neosThread;
  void submitToNeos();
  void endNeos() {
    if (neos) neos->cancel();
    if (neosThread.joinable()) neosThread.join();
  }

  EditorCtrl *activeEditor() { return frame->activeEditor(); }

  EditorCtrl *editorOf(const std::string &path) {
    wxAuiNotebook *book = frame->docBook();
    for (size_t k = 0; k < book->GetPageCount(); ++k)
      if (EditorCtrl *e = edit::fromObject(book->GetPage(k)))
        if (strcasecmp(edit::path(e).c_str(), path.c_str()) == 0) return e;
    return nullptr;
  }
  std::vector<EditorCtrl *> editors() {
    std::vector<EditorCtrl *> v;
    wxAuiNotebook *book = frame->docBook();
    for (size_t k = 0; k < book->GetPageCount(); ++k)
      if (EditorCtrl *e = edit::fromObject(book->GetPage(k))) v.push_back(e);
    return v;
  }
  void openFile(const std::string &path) {
    if (!editorOf(path)) frame->GetDocumentManager()->CreateDocument(wxs(path), wxDOC_SILENT);
  }

  /* ---- RunOutputSink (execution thread) ---- */
  void outputText(const std::string &text, int style) override {
    queue.post([this, text, style] { out.outputText(text, style); }, false, text.size() + 64);
  }
  void statusMessage(const std::string &text) override {
    queue.post([this, text] {
      info.writeBuildMessage(text, rc.quitting);
      frame->SetStatusText(wxs(text), 0);
    }, false, text.size() + 64);
  }
  void runPaneText(const std::string &text, int style) override {
    queue.post([this, text, style] { out.writeOutput(text, style); }, false, text.size() + 64);
  }
  void reportError(const std::string &text, int kind) override {
    queue.post([this, text, kind] { frame->showMessageBox(text, kind, ButtonsOk); }, true);
  }
  void runStarted() override {
    queue.post([this] {
      ++runs;
      options.cpOptionsAvailable = false;
      // the files the output's trace lines name, from the loaded model
      if (TRNMmodel *m = rc.model.load()) {
        std::vector<SourceFileEntry> files = sourceFileTable(m);
        if (!files.empty()) {
          pane->sourceFiles().clear();
          for (const SourceFileEntry &f : files) pane->sourceFiles().add({f.fullName, f.shortName, f.lines});
        }
      }
      progress->runStarted(options.values, rc.modelFile);
      moduleViews->runStarted(options.values, rc.moduleVersions.find("tulvo version") != std::string::npos);
      moduleWindows->runStarted();
      paneCore.handle(UWM_RUN_STARTED, 0, 0);
      if (self->onRunState) self->onRunState(false);
    }, true);
  }
  void runEnded(int status) override {
    queue.post([this, status] {
      lastStatus = status;
      options.cpOptionsAvailable = true;
      paneCore.setResultsAvailable(status == 0);
      paneCore.handle(UWM_RUN_ENDED, 0, 0);
      moduleWindows->runEnded();
      if (self->onRunState) self->onRunState(true);
      for (EditorCtrl *e : editors()) clearExecLine(e);
      if (EditorCtrl *e = activeEditor()) edit::view(e)->setFocus();
    }, true);
  }
  void consoleInputWanted() override {
    queue.post([this] { paneCore.handle(UWM_CONSOLE_INPUT, 0, 0); }, true);
  }
  /* the search holds its problem: the model's own data only */
  void optimizerPaused(bool held) override { showHeldEntities(held, SnapshotValues::DataOnly); }

  /* ---- DebuggerSink (GUI thread) ---- */
  std::vector<OpenDocumentEntry> openDocuments() override {
    std::vector<OpenDocumentEntry> v;
    lines_.clear();
    for (EditorCtrl *e : editors()) v.push_back({edit::path(e), baseName(edit::path(e))});
    return v;
  }
  std::vector<std::unique_ptr<EditorBreakpoints>> lines_;
  BreakpointLines *breakpointLines(const OpenDocumentEntry &doc) override {
    EditorCtrl *e = editorOf(doc.path);
    if (!e) return nullptr;
    lines_.emplace_back(new EditorBreakpoints(e));
    return lines_.back().get();
  }
  void openDocument(const std::string &path) override { openFile(path); }
  void clearExecLine(EditorCtrl *e) {
    for (int l = 0; l < edit::lineCount(e); ++l) {
      unsigned b = edit::markerByte(e, l);
      if (b & edit::execLineBit()) edit::setMarkerByte(e, l, b & ~edit::execLineBit());
    }
  }
  void clearExecutionMarkers() override {
    for (EditorCtrl *e : editors()) clearExecLine(e);
  }
  void showBreak(int line, const std::string &file) override {
    openFile(file);
    EditorCtrl *e = editorOf(file);
    if (!e) return;
    breakFile = file;
    // the stop in its document: a hard stop brings its line into view when
    // it is out of view, the caret stays where the user put it otherwise;
    // the editor takes the focus (the steps are its keys)
    bool hard = debugger.options().on(DebugOptions::HardBreakpoints);
    if (showDebugStop(frame->documentTable(), frame, line, file, hard)) return;
    frame->activateView(edit::view(e));   /* a document the tab table does not list yet */
    edit::view(e)->gotoLine(line - 1);
    edit::view(e)->setFocus();
  }
  void markLine(bool set, int line) override {
    EditorCtrl *e = editorOf(breakFile);
    if (!e) e = activeEditor();
    if (!e || line < 1) return;
    unsigned b = edit::markerByte(e, line - 1);
    edit::setMarkerByte(e, line - 1, set ? (b | edit::execLineBit()) : (b & ~edit::execLineBit()));
  }
  std::string lineText(const std::string &file, int line) override {
    EditorCtrl *e = editorOf(file);
    if (!e || line < 0 || line >= edit::lineCount(e)) return std::string();
    return edit::lineText(e, line);
  }
  std::string valueText(const std::string &identifier, int mode) override {
    return evaluator.evaluateText(identifier, mode);
  }
  void refreshWatches() override {
    watches.refresh(evaluator, infoWin);
  }
  void printWatches() override {
    for (const std::string &l : watches.printLines(evaluator)) out.writeOutput(l, OutWatch);
  }
  void writeOutput(const std::string &text, int style) override { out.writeOutput(text, style); }
  void flushOutput() override { out.flush(); }

  /* execution thread, the model held between two statements or its search
     paused: its entities and their values copied, then shown on the GUI
     thread; once it goes on (held false) the copy is no longer its */
  void showHeldEntities(bool held, SnapshotValues which = SnapshotValues::All) {
    TRNMmodel *m = rc.model.load();
    if (!m || !self->onEntitySnapshot) return;
    if (!held) {
      queue.post([this] {
        if (self->onEntitySnapshot) self->onEntitySnapshot(nullptr);
      }, true);
      return;
    }
    std::string name = baseName(rc.runModelName.empty() ? rc.modelBase : rc.runModelName);
    ModelLookup lookup = modelLookup(m);
    auto snapshot = std::make_shared<EntitySnapshot>(takeEntitySnapshot(
        m, name, [&](const std::string &n) { return identifierKind(n, lookup); }, which));
    queue.post([this, snapshot] {
      if (self->onEntitySnapshot) self->onEntitySnapshot(snapshot.get());
    }, true);
  }

  /* ---- CompileHost (GUI thread) ---- */
  /* the previous model's results go: the entities, the run's problems and
     solution choice, the output */
  void clearViewsForCompile() override {
    if (self->onRunState) self->onRunState(false);
    rc.clearRunState();
    pane->clearOutput();
    // the run pane's other views showed the previous model's run: its
    // statistics, charts, lists, matrix pictures and tree go too
    progress->status.clear();
    progress->setupCharts();
    progress->handle(PM_RESET_RUN_VIEWS, 0);
  }
  /* the compiled model's information, for its entity tree (read on the
     GUI thread by a compile, on the execution thread before a run: the
     unload handshake keeps them apart) */
  ModelInformation compiledInfo;
  bool readModelInformation(TRNMmodel *model) override {
    compiledInfo.load(model);
    return true;
  }
  void fillEntityTree(TRNMmodel *model) override {
    if (self->onModelCompiled) self->onModelCompiled(model, compiledInfo, compiler.names().file);
  }
  void showStatus(const std::string &text) override { frame->SetStatusText(wxs(text), 0); }
  void clearBuildList() override { info.clearBuild(); }
  void writeBuildMessage(const std::string &line) override { info.writeBuildMessage(line, rc.quitting); }
  void showCompilerMessages(const std::vector<CompilerMessage> &records) override {
    info.showCompilerMessages(records, activePath, rc.quitting);
  }
  void showBuildTab() override { info.showBuildTab(); }
  void unloadExecutionModel() override {
    // what the windows hold of the loaded model goes before the model does
    if (self->onRunState) self->onRunState(false);
    exec.requestUnload();
    // the worker may ask the GUI thread for something while it unloads
    while (!exec.waitUnloadDone(20)) queue.drain(0);
  }
  // The model compiled is saved as it stands; every other modified document is
  // asked about (its own question), and a Cancel ends the compile.
  bool saveForCompile() override {
    std::string activePath;
    if (EditorCtrl *e = activeEditor()) activePath = edit::path(e);
    wxDocVector docs = frame->GetDocumentManager()->GetDocumentsVector();
    wxDocument *active = nullptr;
    for (wxDocument *d : docs)
      if (!activePath.empty() && utf8(d->GetFilename()) == activePath) active = d;
    if (active && active->IsModified() && !active->Save()) return false;
    if (ProjectPaneWindow *pp = frame->projectPane())
      if (!pp->pane().saveModifiedProject()) return false;
    std::vector<std::function<bool()>> ask;
    for (wxDocument *d : docs)
      if (d != active) ask.push_back([d] { return d->OnSaveModified(); });
    return saveAllModified(ask);
  }
  void showErrorBox(const std::string &text) override { frame->showMessageBox(text, BoxError, ButtonsOk); }
  void focusActiveDocument() override {
    if (EditorCtrl *e = activeEditor()) edit::view(e)->setFocus();
  }

  /* ---- commands ---- */
  /* the marker byte of the active editor's caret line (0: no editor) */
  unsigned caretMarker() {
    EditorCtrl *e = activeEditor();
    if (!e) return 0;
    wxStyledTextCtrl *c = edit::control(e);
    return edit::markerByte(e, c->LineFromPosition(c->GetCurrentPos()));
  }

  bool modelSource() {
    EditorCtrl *e = activeEditor();
    if (!e) return false;
    ModelNames n = ModelNames::of(edit::path(e));
    return n.isModelSource();
  }

  /* Compile the active model and, when that worked, run it in a mode. */
  bool compileAndRun(RunMode mode) {
    EditorCtrl *e = activeEditor();
    if (!e || !rc.idle || rc.executing || rc.matrixOptBusy) return false;
    activePath = edit::path(e);
    // the compile clears the output and writes its flags and the model's
    // names into the run context
    if (compiler.compileActiveModel(activePath) != CompileResult::Ok) return false;
    const ModelNames &n = compiler.names();
    rc.runModelName = n.file;
    pane->sourceFiles().clear();
    pane->sourceFiles().add({n.file, baseName(n.file), edit::lineCount(e)});
    exec.setModelInformationLoader([this] { return compiler.loadIntoRunContext(); });
    exec.setHooks(RunMode::Debug, &debugger);
    exec.setHooks(RunMode::Profile, &profiler);
    // a model of the open project runs with the project's directory as PROJECTDIR
    ProjectPaneWindow *pp = frame->projectPane();
    bool inProject = pp && pp->pane().tree().containsFile(activePath);
    exec.setProjectDir(inProject ? pp->pane().tree().projectDirectory() : "");
    return exec.run(mode);
  }

  void debugCommand(int action) {
    bool resumed = false;
    switch (action) {
    case ActionContinue: resumed = debugger.startContinue(); break;
    case ActionStepInto: resumed = debugger.stepInto(); break;
    case ActionStepOver: resumed = debugger.stepOver(); break;
    case ActionStepOut: resumed = debugger.stepOut(); break;
    default: break;
    }
    if (resumed) {
      clearExecutionMarkers();
      return;
    }
    if (rc.idle && !rc.executing) compileAndRun(RunMode::Debug);
  }

  void stop() {
    if (rc.neosBusy && neos) {
      neos->cancel();
      return;
    }
    if (!rc.executing && !rc.inBreak && !rc.matrixOptBusy) return;
    StopChoice c = runStopDialog(frame, stopChoices);
    if (c.cancelled) return;
    StopKind kind = static_cast<StopKind>(c.option);
    if (rc.matrixOptBusy) {
      stopMatrixOptimisation(kind, c.controlText);
      return;
    }
    if (!rc.executing && !rc.inBreak) return;   /* the run may have ended meanwhile */
    if (kind == StopKind::Stop && exec.tadRefusesStop()) {
      frame->showMessageBox(ExecThread::kTadMessage, BoxInfo, ButtonsOk);
      return;
    }
    exec.stop(kind, c.controlText);
    if (kind == StopKind::Stop) {
      debugger.releaseStop();
      moduleViews->modules.stopSlp = true;   /* the SLP solve ends at its next iteration */
    }
  }

  /* The stop dialog's choice during a matrix optimisation: its search
     takes the control settings at its next log, or the paused run is
     released and the optimizer asked to stop (the accepted solution is
     the one it has then). */
  void stopMatrixOptimisation(StopKind kind, const std::string &controlText) {
    if (kind == StopKind::ApplyControls) {
      rc.setPendingControls(true, controlText);
      return;
    }
    rc.setPendingControls(false, "");
    exec.resume();
    askMatrixOptimiseToStop();
  }

  /* the watch names and the run options into the settings (the key's
     other values and the record's other fields kept) */
  void saveSettings() {
    SettingsStore store(SettingsStore::keyFile(SettingsStore::kAppKey));
    store.load();
    watches.save(store);
    IDESettingsRecord r;
    if (!r.loadFrom(store)) r.setDefaults();
    captureRunOptions(options.values, &r);
    r.saveTo(store);
    store.save();
  }

  void marginClick(wxStyledTextEvent &ev) {
    EditorCtrl *e = edit::fromObject(ev.GetEventObject());
    if (!e || ev.GetMargin() != 1) {
      ev.Skip();
      return;
    }
    wxStyledTextCtrl *c = edit::control(e);
    int line = c->LineFromPosition(ev.GetPosition());
    if (!ModelNames::of(edit::path(e)).isModelSource()) return;
    EditorBreakpoints bl(e);
    toggleBreakpoint(bl, line);
  }
};

RunContext &RunDriver::runContext() { return d_->rc; }

void RunDriver::setDebugMode(bool on) {
  if (d_->moduleViews) d_->moduleViews->modules.debugLines = on;
  d_->compiler.setTrapExceptions(!on);   /* the special debug mode lets them through */
  setMatrixDebugMode(on);                /* so does the matrix optimisation's run */
}

RunDriver::RunDriver(MainFrame *frame, RunPaneWindow *pane, InfoPaneWindow *info)
    : d_(new Impl(this, frame, pane, info)) {
  Impl *d = d_.get();
  d->compiler.setRunContext(&d->rc);   /* the compile's flags and names are the run's */
  d->paneCore.setFrame(frame);
  d->paneCore.init();
  pane->onEnter = [d](const std::string &text) {
    if (!d->paneCore.onEnter(text)) return false;
    d->out.flush();
    return true;
  };
  pane->onOutputLine = [d](const std::string &text, int style) {
    JumpTarget t = parseJumpLine(text, style);
    if (t.form == JumpTarget::None) return;
    jumpToSource(t, d->pane->sourceFiles(), *d->frame, [d](const SourceFile &f) -> DocumentViewSink * {
      EditorCtrl *e = d->editorOf(f.fullName);
      return e ? edit::view(e) : nullptr;
    });
    d->pane->output()->SetFocus();   /* the output keeps the focus */
  };
  pane->onRunTimers = [d](bool on) {
    if (on) d->flushTimer.Start(200);
    else d->flushTimer.Stop();
  };
  pane->onFocusEditor = [d] {
    if (EditorCtrl *e = d->activeEditor()) edit::view(e)->setFocus();
  };
  pane->onOpenFile = [d](const std::string &p) { d->openFile(p); };
  // a hard stop: the model's thread copies the entities and their values
  // before it waits, and the windows show the copy until it goes on
  d->debugger.onHold = [d](bool held) { d->showHeldEntities(held); };
  // a model's drawing requests and QENpause reach the GUI thread through the
  // queue of its output (in order with it; released when the queue closes)
  if (UserGraphWindow *g = pane->userGraph()) {
    g->postToGui = [d](const std::function<void()> &fn) { d->queue.post(fn, true); };
    g->onPause = [d](const std::string &text) {
      d->queue.post([d, text] {
        d->exec.pause();
        if (!text.empty()) d->info.writeBuildMessage(text, d->rc.quitting);
      }, true);
      // the model's thread waits until the run is continued or stopped
      while (d->rc.paused) plat_event_wait(&d->rc.continueEvent, 200);
    };
  }
  // the optimizer's progress: the module's problem events go to the
  // callbacks; what they send reaches the GUI thread through the same queue
  // (in order with the output, released when it closes); a pause they ask
  // for is the IDE's pause, continued from Build > Pause
  d->progress = pane->progressShared();
  {
    RunProgress *p = d->progress.get();
    p->toGui = [d](const std::function<void()> &fn) { d->queue.post(fn, true); };
    p->pauseRun = [d] {
      d->queue.post([d] { d->exec.pause(); }, true);
      while (d->rc.paused && !d->queue.closed()) plat_event_wait(&d->rc.continueEvent, 200);
    };
    p->outputLine = [d](const std::string &text, int style) { d->outputText(text, style); };
    // a matrix optimisation's search takes the stop dialog's settings, and
    // holds while the run is paused, in its global log
    p->callbacks.takePendingControls = [d](std::string *text) { return d->rc.takePendingControls(text); };
    p->callbacks.holdWhilePaused = [d] {
      while (d->rc.paused && !d->queue.closed()) plat_event_wait(&d->rc.continueEvent, 200);
    };
    p->callbacks.firstMipSolution = &d->rc.firstMipSolution;
    // the search's stored solutions: the enumerator and pool the optimizer
    // module names, kept for the stored-solution views too
    p->callbacks.readSolutionHandles = [d](void *, void **enumerator, void **pool) {
      readSolutionHandles(d->rc.model.load(), enumerator, pool);
    };
    p->tree.setZeroTolerance(d->rc.zeroTolerance);
    pane->statsPage()->setZeroTolerance(d->rc.zeroTolerance);
    std::shared_ptr<RunProgress> keep = d->progress;
    d->exec.setOptimizerLog([keep](void *problem, int event) { return keep->logCallback(problem, event); });
  }
  // the other solver modules: their callback words go into the run's
  // parameter text; their views' work reaches the GUI thread through the
  // same queue
  d->moduleViews = std::make_unique<ModuleViews>(*d->progress);
  d->moduleViews->toGui = [d](const std::function<void()> &fn) { d->queue.post(fn, true); };
  d->moduleViews->showWait = [](const std::string &text) { showFrameWait(text); };
  d->moduleViews->closeWait = [] { closeFrameWait(); };
  d->moduleViews->moduleParam = [d](const std::string &module, const std::string &param, std::string *value) {
    return moduleParameterText(d->rc.model.load(), module, param, value);
  };
  d->moduleWindows = &ToolDialogs::held().moduleWindows(frame, *d->moduleViews);
  // the entity text view titles an array's index columns with the names of
  // its index sets that the compile's information lines gave
  TextViewDialog::sources().indexSetNames = [d](const std::string &array) {
    return d->compiler.identifierInfo().indexSets(array);
  };
  d->moduleWindows->loadedModel = [d]() -> TRNMmodel * { return d->rc.model.load(); };
  d->moduleWindows->onResume = [d] {
    if (d->rc.paused) d->exec.resume();
  };
  pane->makeModulePage = [d](wxWindow *book, const std::string &tab) { return d->moduleWindows->makePage(book, tab); };
  d->exec.setCallbackWords(d->moduleViews->words(CallbackWords{}));
  // the optimizer's status messages of a matrix optimisation: a line of the
  // "Build" list and the status bar, as the matrix run's own reports
  pane->onStatusText = [d](const std::string &text) {
    d->info.writeBuildMessage(text, d->rc.quitting);
    d->frame->SetStatusText(wxs(text), 0);
  };
  pane->executing = [d] { return d->rc.executing || d->rc.matrixOptBusy; };
  pane->mipSearchPage()->onAccept = [d] {
    // the search ends with the best solution found and the model goes on
    if (d->rc.executing && d->exec.hasCurrentProblem()) d->exec.stop(StopKind::AcceptSolution);
  };
  Bind(wxEVT_TIMER, [d](wxTimerEvent &) { d->out.onTimer(OutputBuffer::kFlushTimer); }, 10);
  Bind(wxEVT_TIMER, [d](wxTimerEvent &) { d->queue.drain(30); }, 11);
  d->drainTimer.Start(40);

  info->onActiveView = [d]() -> DocumentViewSink * {
    EditorCtrl *e = d->activeEditor();
    return e ? edit::view(e) : nullptr;
  };
  info->onOpen = [d](const std::string &p) { d->openFile(p); };
  info->onInfoBox = [d](const std::string &t) { d->frame->showMessageBox(t, BoxInfo, ButtonsOk); };
  info->onBuildLine = [d](int index) {
    EditorCtrl *e = d->activeEditor();
    d->info.selectBuildLine(index, e ? edit::path(e) : std::string());
  };
  info->onSearchLine = [d](int index) {
    const FindAllResult &found = d->frame->lastFindAll();
    EditorCtrl *e = d->activeEditor();
    d->info.selectSearchLine(index, found.lines, found.locationFile, e ? edit::path(e) : std::string());
  };
  info->onHelpKey = [d](const std::string &key) { d->frame->helpOnKeyword(key); };
  info->onCopy = [d] {
    const AboutTexts &a = d->frame->aboutTexts();
    std::string text = d->info.copyBuildList(a.versionText, a.runtimeVersion, a.optimizerVersion);
    (void)text;
  };
  info->onWatchEdited = [d](int row, const std::string &text) {
    d->watches.setIdentifier(row, text);
    d->refreshWatches();
  };
  info->onWatchDelete = [d](std::vector<int> rows) {
    d->watches.deleteRows(std::move(rows));
    d->refreshWatches();
  };
  info->onWatchRefresh = [d] { d->refreshWatches(); };
  {
    SettingsStore store(SettingsStore::keyFile(SettingsStore::kAppKey));
    store.load();
    d->watches.load(store);   /* 50 empty rows when the names are missing */
    DebugOptions o;           /* the debugging options, the defaults when none are kept */
    o.load(store);
    d->debugger.setOptions(o);
    IDESettingsRecord r;      /* the run options of the last session, when kept */
    if (r.loadFrom(store)) applyRunOptions(r, &d->options.values);
  }
  d->infoWin->showWatches(d->watches.rows());

  frame->Bind(wxEVT_STC_MARGINCLICK, [d](wxStyledTextEvent &e) { d->marginClick(e); });
}

RunDriver::~RunDriver() {
  if (!d_->closing) shutdown();
  TextViewDialog::sources().indexSetNames = nullptr;
  if (d_->leftRunning) d_.release();   /* see shutdown */
}

bool RunDriver::executing() const { return d_->rc.executing || !d_->rc.idle; }

void RunDriver::setMatrixOptBusy(bool on) {
  d_->rc.matrixOptBusy = on;
  if (on) d_->rc.firstMipSolution = true;
  else d_->exec.resume();   /* a pause ends with the run */
}

bool RunDriver::matrixOptBusy() const { return d_->rc.matrixOptBusy; }

RunOptionValues &RunDriver::runOptions() { return d_->options.values; }

bool RunDriver::handles(int id) {
  switch (id) {
  case ids::BuildCompile: case ids::BuildRun: case ids::BuildPause: case ids::BuildStop:
  case ids::DebugBreakpoint: case ids::DebugStart: case ids::DebugStepOver: case ids::DebugStepInto:
  case ids::DebugRunToCursor: case ids::DebugProfile: case ids::BuildOptions:
  case ids::DebugCondition: case ids::DebugOptions:
  case ids::Deploy: case ids::DeploySelfRun: case ids::Neos:
  case ids::ViewStochastic: case ids::ViewScheduling:
    return true;
  default:
    return false;
  }
}

/* What the NEOS worker shows: carried out on the GUI thread in order (boxes
   and the flags wait for it; text goes without waiting). */
struct RunDriver::Impl::NeosWindowSink : NeosSink {
  Impl *d; /* the calls queued take d, which outlives every sink */
  explicit NeosWindowSink(Impl *impl) : d(impl) {}
  void box(const std::string &text, int kind) override {
    Impl *dd = d;
    d->queue.post([dd, text, kind] { dd->frame->showMessageBox(text, kind, ButtonsOk); }, true);
  }
  void buildMessage(const std::string &line) override {
    Impl *dd = d;
    d->queue.post([dd, line] { dd->info.writeBuildMessage(line, dd->rc.quitting); }, false, line.size() + 64);
  }
  void output(const std::string &text, int style) override {
    Impl *dd = d;
    d->queue.post([dd, text, style] { dd->out.writeOutput(text, style); }, false, text.size() + 64);
  }
  void flush() override {
    Impl *dd = d;
    d->queue.post([dd] { dd->out.flush(); }, false);
  }
  void resetFlags() override {
    d->rc.idle = true;
    d->rc.executing = false;
    d->rc.neosBusy = false;
  }
};

/* The NEOS command: the compile and its checks, the dialog on the GUI
   thread, then the submission on a worker. */
void RunDriver::Impl::submitToNeos() {
  EditorCtrl *e = activeEditor();
  if (!e || !rc.idle || rc.executing || rc.neosBusy) return;
  endNeos();
  std::string path = edit::path(e);
  activePath = path;
  rc.idle = false;
  compiler.compileActiveModel(path);
  rc.idle = false;
  rc.executing = true;
  rc.neosBusy = true;
  rc.resultsAvailable = false;
  auto reset = [this] {
    rc.idle = true;
    rc.executing = false;
    rc.neosBusy = false;
  };
  std::string block = neosCommandCheck(ModelNames::of(path).compiledFile(), compiler.messages().size(),
                                       compiler.compileFailed(), utf8(edit::control(e)->GetText()));
  if (!block.empty()) {
    frame->showMessageBox(block, BoxError, ButtonsOk);
    reset();
    return;
  }
  info.clearBuild();
  std::string keyFile = SettingsStore::keyFile(NeosSettings::kKey);
  NeosSettings settings = NeosSettings::load(keyFile);
  NeosRequest request;
  request.modelPath = path;
  if (!runNeosDialog(frame, settings, keyFile, &request)) {
    reset();
    return;
  }
  neosSink = std::make_unique<NeosWindowSink>(this);
  neos = std::make_unique<NeosSubmission>(settings, *neosSink);
  NeosSubmission *job = neos.get();
  neosThread = std::thread([job, request] { job->run(request); });
}

namespace {

/* The self-running executable dialog on the active model: each platform's
   executable is written from a compile of it (refused while a model runs). */
void selfRunDialog(RunDriver::Impl *d) {
  EditorCtrl *e = d->activeEditor();
  if (!e) return;
  struct Host : SelfRunHost {
    RunDriver::Impl *d;
    std::string path;
    void clearEntityTree() override {
      if (d->self->onRunState) d->self->onRunState(false);
    }
    bool compileActiveModel() override {
      if (!d->rc.idle || d->rc.executing) return false;
      d->activePath = path;
      return d->compiler.compileActiveModel(path) == CompileResult::Ok;
    }
    std::string activeModelPath() override { return path; }
    std::string libDir() override {
      const char *lib = TRNMgetlibpath();
      return lib ? lib : "";
    }
  } host;
  host.d = d;
  host.path = edit::path(e);
  try {
    runSelfRunDialog(d->frame, host);
  } catch (const std::exception &) {
    d->frame->showMessageBox("An error occurred within the self-running Vorla model dialog.", BoxError, ButtonsOk);
  }
}

} // namespace

bool RunDriver::command(int id) {
  Impl *d = d_.get();
  if (d->closing) return handles(id);
  switch (id) {
  case ids::BuildCompile:
    if (EditorCtrl *e = d->activeEditor()) {
      if (!d->rc.idle || d->rc.executing || d->rc.matrixOptBusy) break;
      d->activePath = edit::path(e);
      d->compiler.compileActiveModel(d->activePath);
    }
    break;
  case ids::BuildRun: d->compileAndRun(RunMode::Normal); break;
  case ids::BuildPause:
    if (d->rc.paused) {
      // the views of the held model go with the pause
      if (TextViewDialog *t = ToolDialogs::held().textViewIfMade()) t->Hide();
      if (wxWindow *w = d->moduleWindows->stochWindow()) w->Hide();
      d->exec.resume();
    } else {
      d->exec.pause();
    }
    // paused, the nodes of the search so far can be highlighted
    d->pane->enableTreeHighlighter(d->rc.paused && d->options.values.drawTree && d->options.values.enableHighlight);
    break;
  case ids::BuildStop: d->stop(); break;
  case ids::DebugStart: d->debugCommand(ActionContinue); break;
  case ids::DebugStepOver: d->debugCommand(ActionStepOver); break;
  case ids::DebugStepInto: d->debugCommand(ActionStepInto); break;
  case ids::DebugProfile: d->compileAndRun(RunMode::Profile); break;
  case ids::BuildOptions: {
    // an empty parameters text is offered the loaded model's parameter names
    std::vector<std::string> names;
    TRNMmodel *m = d->rc.executing ? nullptr : loadedModel();
    for (int index = 0; m;) {
      const char *p = TRNMgetnextparam(m, &index);
      if (!p) break;
      names.push_back(p);
    }
    ProjectPaneWindow *pp = d->frame->projectPane();
    std::string dir = pp && pp->pane().hasProject() ? pp->pane().tree().projectDirectory() : "";
    runOptionsDialog(d->frame, d->options, m ? &names : nullptr, dir.empty() ? nullptr : &dir,
                     [d](bool on) { d->pane->enableHighlighterControl(on); });
    break;
  }
  case ids::DeploySelfRun: selfRunDialog(d); break;
  case ids::Neos: d->submitToNeos(); break;
  case ids::ViewStochastic: d->moduleWindows->toggleStochDashboard(); break;
  case ids::ViewScheduling: d->moduleWindows->toggleSchedDashboard(); break;
  case ids::Deploy: {
    // the active document, else the matrix file optimised or opened last
    runDeployDialog(d->frame, deployCandidate().candidate(d->activeEditor() ? edit::path(d->activeEditor()) : ""));
    break;
  }
  case ids::DebugRunToCursor:
    if (EditorCtrl *e = d->activeEditor()) {
      wxStyledTextCtrl *c = edit::control(e);
      if (d->debugger.runToCursor(edit::path(e), c->LineFromPosition(c->GetCurrentPos())))
        d->clearExecutionMarkers();
    }
    break;
  case ids::DebugBreakpoint:
    if (EditorCtrl *e = d->activeEditor()) {
      wxStyledTextCtrl *c = edit::control(e);
      EditorBreakpoints bl(e);
      toggleBreakpoint(bl, c->LineFromPosition(c->GetCurrentPos()));
    }
    break;
  case ids::DebugCondition:
    if (EditorCtrl *e = d->activeEditor()) {
      wxStyledTextCtrl *c = edit::control(e);
      EditorBreakpoints bl(e);
      ConditionDialogWindow dialog(d->frame);
      toggleBreakpointCondition(bl, c->LineFromPosition(c->GetCurrentPos()), dialog);
    }
    break;
  case ids::DebugOptions: {
    DebugOptions o;
    if (runDebugOptionsDialog(d->frame, &o)) d->debugger.setOptions(o);
    break;
  }
  default: return false;
  }
  return true;
}

bool RunDriver::updateUi(wxUpdateUIEvent &e) {
  if (!handles(e.GetId())) return false;
  Impl *d = d_.get();
  RunContext &rc = d->rc;
  bool source = d->modelSource(), idle = rc.idle && !rc.executing && !rc.matrixOptBusy && !d->closing;
  bool on = false;
  switch (e.GetId()) {
  case ids::BuildCompile: case ids::BuildRun: case ids::DebugProfile: on = source && idle; break;
  case ids::BuildPause:
    on = (rc.executing && !rc.inBreak) || rc.matrixOptBusy;
    if (e.IsCheckable()) e.Check(rc.paused);
    break;
  case ids::BuildStop: on = rc.executing || rc.inBreak || rc.matrixOptBusy; break;
  case ids::BuildOptions: on = !d->closing; break;
  case ids::DeploySelfRun: on = source && idle; break; /* its executables come from a compile */
  case ids::Deploy: on = idle; break;
  case ids::Neos: on = false; break; /* the submission stays disabled */
  case ids::ViewStochastic:
    on = d->moduleWindows->stochDashboardEnabled();
    if (e.IsCheckable()) e.Check(d->moduleWindows->stochDashboardShown());
    break;
  case ids::ViewScheduling:
    on = d->moduleWindows->schedDashboardEnabled();
    if (e.IsCheckable()) e.Check(d->moduleWindows->schedDashboardShown());
    break;
  case ids::DebugStart: case ids::DebugStepOver: case ids::DebugStepInto:
    on = source && (idle || rc.inBreak);
    break;
  case ids::DebugRunToCursor: on = source && rc.inBreak; break;
  case ids::DebugCondition: {
    unsigned caret = d->caretMarker();
    BreakpointCommandState s = conditionCommandState(source, caret);
    on = s.enabled && !d->closing;
    if (e.IsCheckable()) e.Check(s.checked);
    break;
  }
  case ids::DebugOptions: on = !d->closing; break;
  case ids::DebugBreakpoint: {
    unsigned caret = d->caretMarker();
    BreakpointCommandState s = breakpointCommandState(source, idle, rc.inBreak, caret);
    on = s.enabled;
    if (e.IsCheckable()) e.Check(s.checked);
    break;
  }
  default: break;
  }
  e.Enable(on);
  return true;
}

void RunDriver::shutdown() {
  Impl *d = d_.get();
  if (d->closing) return;
  d->closing = true;
  d->rc.quitting = true;
  d->flushTimer.Stop();
  d->drainTimer.Stop();
  // waiting senders go on and nothing is shown any more; then the run is
  // stopped and the thread left
  d->queue.close();
  d->endNeos();
  d->saveSettings();
  if (d->rc.executing || d->rc.inBreak) {
    d->exec.stop(StopKind::Stop);
    d->debugger.releaseStop();
  }
  // a worker that did not stop in time is left to finish (the IDE said so):
  // it still uses the run context and this object, which therefore stay
  // until the process ends
  d->leftRunning = !d->exec.shutdown(true, 1000);
}

TRNMmodel *RunDriver::loadedModel() const {
  TRNMmodel *m = d_->rc.model.load();
  return m ? m : d_->compiler.model();
}

std::string RunDriver::testState() const {
  Impl *d = d_.get();
  std::ostringstream o;
  RunPaneWindow *p = d->pane;
  wxStyledTextCtrl *out = p->output();
  int n = out->GetLineCount();
  o << "run=" << (d->rc.executing ? 1 : 0) << " " << (d->rc.idle ? 1 : 0) << " " << (d->rc.inBreak ? 1 : 0)
    << " " << (d->rc.paused ? 1 : 0) << " runs:" << d->runs << " status:" << d->lastStatus << "\n";
  // the execution thread idle or busy, the models a crashed run left loaded
  // on purpose, and the parameter text of the last run
  o << "exec=" << (d->exec.waitIdle(0) ? "idle" : "busy") << " dropped:" << droppedModels().size() << "\n";
  o << "runparams=" << d->exec.lastParameters() << "\n";
  // the console line the model's last read got, its line end as "\n"
  std::string read = d->exec.lastConsoleLine();
  if (!read.empty() && read.back() == '\n') read = read.substr(0, read.size() - 1) + "\\n";
  o << "consoleread=" << read << "\n";
  o << "outlines=" << n << "\n";
  o << d->moduleWindows->testState();
  // the first and the last lines with their style codes and marker bytes
  auto line = [&](int l) {
    std::string t = utf8(out->GetLine(l));
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    std::ostringstream s;
    s << out->GetLineState(l) << ":" << (out->MarkerGet(l) & 0xFF) << ":" << t;
    return s.str();
  };
  o << "outhead=";
  for (int l = 0; l < std::min(n, 40); ++l) o << line(l) << "|";
  o << "\n";
  o << "outtail=";
  for (int l = std::max(0, n - 5); l < n; ++l) o << line(l) << "|";
  o << "\n";
  // the IDE's own messages in the output (style 3), the last ten
  std::vector<std::string> own;
  for (int l = n - 1; l >= 0 && own.size() < 10; --l)
    if (out->GetLineState(l) == 3) own.insert(own.begin(), line(l));
  o << "outown=";
  for (const std::string &t : own) o << t << "|";
  o << "\n";
  wxPoint op = out->ClientToScreen(wxPoint(0, 0));
  wxSize os = out->GetClientSize();
  o << "output=" << op.x << " " << op.y << " " << os.x << " " << os.y << " " << out->TextHeight(0) << " "
    << out->GetFirstVisibleLine() << "\n";
  // the output's selection, and where its first error code ("E-" and digits) is shown
  o << "outsel=" << utf8(out->GetSelectedText()) << "\n";
  // (only the lines on screen are searched: the probe is asked every tick,
  // and a search of a flood's million lines would hold the event loop)
  int firstShown = out->GetFirstVisibleLine();
  int code = out->FindText(out->PositionFromLine(firstShown),
                           out->GetLineEndPosition(std::min(n - 1, firstShown + out->LinesOnScreen())),
                           "E-[0-9]", wxSTC_FIND_REGEXP);
  wxPoint cp = code < 0 ? wxPoint(-1, -1) : out->ClientToScreen(out->PointFromPosition(code));
  o << "outcode=" << cp.x << " " << cp.y << "\n";
  o << "runtabs=";
  for (size_t i = 0; i < p->tabBar()->GetPageCount(); ++i) o << utf8(p->tabBar()->GetPageText(i)) << "|";
  o << "\n";
  // the user graph: where it is, its plots and points, and where its tab is
  if (UserGraphWindow *g = p->userGraph()) {
    wxPoint gp = g->ClientToScreen(wxPoint(0, 0));
    wxSize gs = g->GetClientSize();
    const UserGraphData &gd = g->graph().data();
    int points = 0;
    for (int k = 0; k < gd.count; ++k) points += gd.series[k]->count();
    o << "usergraph=" << gp.x << " " << gp.y << " " << gs.x << " " << gs.y << " " << (g->IsShownOnScreen() ? 1 : 0)
      << " " << gd.count << " " << points << " " << gd.plot.left << " " << gd.plot.top << " " << gd.plot.right << " "
      << gd.plot.bottom << "\n";
    o << "usergraphbottom=" << g->bottomLabelsTestState() << "\n";
    int tab = p->tabBar()->FindPage(p->userGraphPage()), tx = -1, ty = -1;
    wxSize bsz = p->tabBar()->GetClientSize();
    for (int y = bsz.y - 2; tab >= 0 && y > bsz.y - 60 && tx < 0; y -= 3)
      for (int x = 2; x < bsz.x && tx < 0; x += 3)
        if (p->tabBar()->HitTest(wxPoint(x, y)) == tab) {
          tx = x + 12;
          ty = y - 3;
        }
    wxPoint tp = p->tabBar()->ClientToScreen(wxPoint(tx, ty));
    o << "usergraphtab=" << (tx < 0 ? -1 : tp.x) << " " << (tx < 0 ? -1 : tp.y) << "\n";
  }
  // the optimizer's progress: the tree, the MIP gap chart, the statistics
  {
    RunProgress &pr = *d->progress;
    int stored = 0, highest = 0, pending = 0;
    pr.tree.withStore([&](NodeStore &s) {
      stored = s.storedCount();
      highest = s.highestNumber();
      pending = static_cast<int>(s.pendingCount());
      return 0;
    });
    auto count = [&](int control, const char *series) {
      Chart *c = pr.chart(control);
      if (!c) return -1;
      for (int k = 0; k < c->data().count; ++k)
        if (c->getPlot(k)->name == series) return c->getPlot(k)->count();
      return -1;
    };
    char best[64], bound[64];
    std::snprintf(best, sizeof best, "%.6f", pr.status.bestSolution);
    std::snprintf(bound, sizeof bound, "%.6f", pr.status.bestBound);
    o << "tree=" << stored << " " << highest << " " << pending << "\n";
    o << "mipchart=" << count(ChartMipGap, "Gap") << " " << count(ChartMipGap, "Integer solution") << " "
      << count(ChartMipObjective, "Best bound") << " " << count(ChartSimplex, "Objective") << "\n";
    o << "stats=" << best << " " << bound << " " << pr.status.globalDone << " " << pr.status.globalStatus << "\n";
    std::string texts;
    for (const StatsText &t : p->statsPage()->page().texts) texts += t.text + "|";
    o << "statstexts=" << texts << "\n";
    // each text's place and drawn size on the page (x y w h)
    o << "statsextents=";
    {
      const StatsWindow *sw = p->statsPage();
      for (size_t k = 0; k < sw->page().texts.size() && k < sw->textSizes().size(); ++k)
        o << sw->page().texts[k].x << " " << sw->page().texts[k].y << " " << sw->textSizes()[k].x << " "
          << sw->textSizes()[k].y << "|";
    }
    o << "\n";
    auto shown = [](wxWindow *w) { return w->IsShownOnScreen() ? 1 : 0; };
    auto rect = [&](wxWindow *w) {
      wxPoint at = w->ClientToScreen(wxPoint(0, 0));
      wxSize sz = w->GetClientSize();
      std::ostringstream r;
      r << at.x << " " << at.y << " " << sz.x << " " << sz.y << " " << shown(w);
      return r.str();
    };
    o << "treepage=" << rect(p->treePage()) << "\n";
    o << "gapchart=" << rect(p->mipSearchPage()->upper()) << "\n";
    // the SLP tab: each chart's place, the points received, each chart's points
    o << "slpcharts=" << rect(p->slpPage()->upper()) << " " << rect(p->slpPage()->lower()) << " "
      << pr.handled(MM_SLP_POINT) << " " << count(ChartSlp1, "Unconverged variables") << " "
      << count(ChartSlp2, "Objective") << "\n";
    o << "graphhistory=" << rect(p->userGraphPage()->historyBox()) << " "
      << p->userGraphPage()->historyBox()->GetCount() << " " << p->userGraph()->graph().historySize() << "\n";
    // the two-chart tabs: split, slider, history selector (entries, the one
    // chosen) and the history entry each upper chart shows (-1: the live one)
    for (auto page : {std::make_pair(p->objectivePage(), "objpage"), std::make_pair(p->mipSearchPage(), "mippage")}) {
      TwoChartPage *t = page.first;
      o << page.second << "=" << t->split() << " " << t->splitSlider()->GetValue() << " | " << rect(t->splitSlider())
        << " | " << rect(t->historyBox()) << " " << t->historyBox()->GetCount() << " "
        << t->historyBox()->GetSelection() << " | " << rect(t->upper()) << " | " << rect(t->lower()) << " | "
        << t->upper()->chart().historySize() << " " << t->upper()->chart().historyShown() << " "
        << t->lower()->chart().historyShown() << "\n";
    }
    // where each chart of the MIP search and SLP pages put its legend and its plot (client pixels)
    o << "mipchartboxes=";
    for (ChartWindow *c : {p->mipSearchPage()->upper(), p->mipSearchPage()->lower(), p->slpPage()->upper(),
                           p->slpPage()->lower()}) {
      const ChartData &cd = c->chart().data();
      o << cd.legend.left << " " << cd.legend.top << " " << cd.legend.right << " " << cd.legend.bottom << " "
        << cd.plot.left << " " << cd.plot.top << " " << cd.plot.right << " " << cd.plot.bottom << " "
        << c->GetClientSize().x << "|";
    }
    o << "\n";
    // the Simplex chart's vertical axes: titles and numbers apart
    o << "simplexchart=" << rect(p->objectivePage()->upper()) << "\n";
    o << "simplexaxes=" << p->objectivePage()->upper()->axesTestState() << "\n";
    o << "simplexbottom=" << p->objectivePage()->upper()->bottomLabelsTestState() << "\n";
    o << "statspage=" << rect(p->statsPage()) << "\n";
    {
      StatsWindow *sw = p->statsPage();
      o << "statsscroll=" << sw->pageWidth() << " " << sw->GetVirtualSize().x << " " << sw->GetClientSize().x << " "
        << (sw->HasScrollbar(wxHORIZONTAL) && sw->GetScrollRange(wxHORIZONTAL) > 0 ? 1 : 0) << "\n";
    }
    // where the tabs are (the notebook's own hit test)
    o << "runtabsxy=";
    wxSize bsz = p->tabBar()->GetClientSize();
    for (size_t tab = 0; tab < p->tabBar()->GetPageCount(); ++tab) {
      int tx = -1, ty = -1;
      for (int y = bsz.y - 2; y > bsz.y - 60 && tx < 0; y -= 3)
        for (int x = 2; x < bsz.x && tx < 0; x += 3)
          if (p->tabBar()->HitTest(wxPoint(x, y)) == static_cast<int>(tab)) {
            tx = x + 12;
            ty = y - 3;
          }
      wxPoint tp = p->tabBar()->ClientToScreen(wxPoint(tx, ty));
      o << utf8(p->tabBar()->GetPageText(tab)) << ":" << (tx < 0 ? -1 : tp.x) << "," << (tx < 0 ? -1 : tp.y) << "|";
    }
    o << "\n";
    wxPoint bp0 = p->tabBar()->ClientToScreen(wxPoint(0, 0));
    o << "runtabbar=" << bp0.x << " " << bp0.y << " " << bsz.x << " " << bsz.y << "\n";
    // the Pause and Stop buttons of the execution toolbar: their middles
    // (-1 -1 when the bar has none), enabled and pressed; Build > Pause checked
    wxAuiToolBar *bar = dynamic_cast<wxAuiToolBar *>(d->frame->panes().GetPane("ExecutionToolbar").window);
    auto toolAt = [bar](int id) {
      wxRect r = bar ? bar->GetToolRect(id) : wxRect();
      if (r.width <= 0) return std::string("-1 -1");
      wxPoint c = bar->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
      return std::to_string(c.x) + " " + std::to_string(c.y);
    };
    o << "pausetool=" << toolAt(ids::BuildPause) << "\n";
    o << "stoptool=" << toolAt(ids::BuildStop) << "\n";
    wxMenuItem *pauseItem = d->frame->GetMenuBar() ? d->frame->GetMenuBar()->FindItem(ids::BuildPause) : nullptr;
    o << "pausestate=" << (bar && bar->FindTool(ids::BuildPause) && bar->GetToolEnabled(ids::BuildPause) ? 1 : 0)
      << " " << (bar && bar->FindTool(ids::BuildPause) && bar->GetToolToggled(ids::BuildPause) ? 1 : 0) << " "
      << (pauseItem && pauseItem->IsCheckable() && pauseItem->IsChecked() ? 1 : 0) << " "
      << (bar && bar->FindTool(ids::BuildStop) && bar->GetToolEnabled(ids::BuildStop) ? 1 : 0) << "\n";
    // the Compile and Run buttons enabled (1) or greyed (0)
    o << "runtools=" << (bar && bar->GetToolEnabled(ids::BuildCompile) ? 1 : 0) << " "
      << (bar && bar->GetToolEnabled(ids::BuildRun) ? 1 : 0) << "\n";
    // the Debug Options button of the tools toolbar
    wxAuiToolBar *tools = dynamic_cast<wxAuiToolBar *>(d->frame->panes().GetPane("ToolsToolbar").window);
    wxRect tr = tools ? tools->GetToolRect(ids::DebugOptions) : wxRect();
    wxPoint tc = tools ? tools->ClientToScreen(wxPoint(tr.x + tr.width / 2, tr.y + tr.height / 2)) : wxPoint();
    o << "debugoptionstool=" << (tr.width > 0 ? tc.x : -1) << " " << (tr.width > 0 ? tc.y : -1) << "\n";
  }
  o << stopDialogTestState() << debugDialogTestState() << waitDialogTestState() << runOptionsDialogTestState()
    << deployDialogTestState() << exportDialogTestState();
  o << "compiles=" << d->compiler.compileCommands() << "\n";
  o << "runoptions=";
  for (const auto &kv : d->options.values.toProject()) o << kv.first << ":" << kv.second << " ";
  o << "\n";
  o << "input=" << (p->consoleInputEnabled() ? 1 : 0) << "\n";
  wxPoint ip = p->inputLine()->ClientToScreen(wxPoint(0, 0));
  o << "inputxy=" << ip.x << " " << ip.y << "\n";
  InfoPaneWindow *i = d->infoWin;
  std::string tabLine;
  o << "infotab=" << i->GetSelection() << "\n";
  o << "build=";
  for (unsigned k = 0; k < i->buildList()->GetCount(); ++k) o << utf8(i->buildList()->GetString(k)) << "|";
  o << "\n";
  wxPoint bp = i->buildList()->ClientToScreen(wxPoint(0, 0));
  wxSize bs = i->buildList()->GetClientSize();
  // the height of a line of a list: where its first line ends
  auto rowHeight = [](wxListBox *list) {
    int row = 0;
    if (list->GetCount() > 0)
      for (int y = 1; y < 80 && !row; ++y)
        if (list->HitTest(wxPoint(5, y)) != 0) row = y;
    return row;
  };
  o << "buildxy=" << bp.x << " " << bp.y << " " << bs.x << " " << bs.y << " " << rowHeight(i->buildList()) << "\n";
  // the search list's lines, where its first line is, whether it is shown and its line height
  o << "search=";
  for (unsigned k = 0; k < i->searchList()->GetCount(); ++k) o << utf8(i->searchList()->GetString(k)) << "|";
  o << "\n";
  wxPoint sp = i->searchList()->ClientToScreen(wxPoint(0, 0));
  o << "searchxy=" << sp.x << " " << sp.y << " " << (i->searchList()->IsShownOnScreen() ? 1 : 0) << " "
    << rowHeight(i->searchList()) << "\n";
  o << "watch=";
  for (long k = 0; k < i->watchTable()->GetItemCount(); ++k) {
    wxString id = i->watchTable()->GetItemText(k, 0);
    if (!id.empty()) o << utf8(id) << "=" << utf8(i->watchTable()->GetItemText(k, 1)) << "|";
  }
  o << "\n";
  wxRect wr;
  i->watchTable()->GetItemRect(0, wr);
  wxPoint wp = i->watchTable()->ClientToScreen(wr.GetPosition());
  o << "watchxy=" << wp.x << " " << wp.y << " " << wr.width << " " << wr.height << "\n";
  // whether a name of the watch table is being edited (its editor takes the keys)
  wxTextCtrl *watchEditor = i->watchTable()->GetEditControl();
  o << "watchedit=" << (watchEditor && watchEditor->IsShown() ? 1 : 0) << "\n";
  // where the tabs are: scanned with the notebook's own hit test
  o << "infotabsxy=";
  for (int tab = 0; tab < 3; ++tab) {
    int tx = -1, ty = -1;
    for (int y = 2; y < 40 && tx < 0; y += 3)
      for (int x = 2; x < 800 && tx < 0; x += 3)
        if (i->HitTest(wxPoint(x, y)) == tab) {
          tx = x + 12;
          ty = y + 3;
        }
    wxPoint tp = i->ClientToScreen(wxPoint(tx, ty));
    o << (tx < 0 ? -1 : tp.x) << " " << (tx < 0 ? -1 : tp.y) << " ";
    if (tab == TabDebugWatch) tabLine = std::to_string(tx < 0 ? -1 : tp.x) + " " + std::to_string(tx < 0 ? -1 : tp.y);
  }
  o << "\n";
  o << "watchtab=" << tabLine << "\n";
  if (EditorCtrl *e = d->activeEditor()) {
    o << "execline=";
    for (int l = 0; l < edit::lineCount(e); ++l)
      if (edit::markerByte(e, l) & edit::execLineBit()) o << l << " ";
    o << "\n";
    wxStyledTextCtrl *c = edit::control(e);
    int first = c->GetFirstVisibleLine();
    wxPoint m = c->ClientToScreen(wxPoint(c->GetMarginWidth(0) + 2, c->PointFromPosition(c->PositionFromLine(first)).y));
    o << "margin=" << m.x << " " << m.y << " " << c->TextHeight(first) << " " << first << "\n";
  }
  return o.str();
}

} // namespace qen
