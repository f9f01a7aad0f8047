/*
** The execution thread's loop, the run of a model with its parameter text
** and its three callback streams, and the stop, pause and unload requests.
*/
#include "exec_thread.h"

#include <condition_variable>
#include <cstring>
#include <exception>
#include <sys/stat.h>

#include "crash_guard.h"
#include "sinks.h"
#include "trnm_rt.h"
#include "trns.h"
#include "vlintrospect.h"
#include "vlloader.h"
#include "vlmodel.h"
#include "vlstream.h"
#include "nls_strings.h"

namespace qen {

namespace {

/* The optimizer module's host hook: a record whose first word is the
   function, called with the record's address (events of the module). */
typedef int (*HookFct)(void *ctx, TRNSprob prob, void *hook, int event);
enum { HookLog = 0, HookLpBefore = 3, HookMipBefore = 5, HookDeleted = 8 };

const char *kInfoFailed = "Cannot get Vorla information.\n\nCheck for syntax errors";
const char *kLoadFailed = "Compilation or Loading failed. Please check for errors.";
const char *kException =
    "An unexpected exception occurred in Vorla/Optimizer.\n\nIt is UNSAFE to continue: "
    "please save your work and restart.";
const char *kUnloadFailed =
    "An error occurred while unloading the previous model.\nIt is unsafe to continue: "
    "please save your work and restart.";
const char *kLeftRunning =
    "The model did not stop within a second: it is left to finish on its own.";
/* the status of a run that never started: a parameter the model refuses
   (the command line's status for a wrong setting) */
constexpr int kParametersRefused = 6;

} // namespace

struct ExecThread::Shared {
  Shared(RunContext &r, RunOptions &o, RunOutputSink &k) : rc(r), options(o), sink(&k) {}
  RunContext &rc;
  RunOptions &options;
  std::atomic<RunOutputSink *> sink;  /* null once the thread was left to finish */

  struct HookRecord {
    HookFct fct;
    Shared *owner;
  } hook{nullptr, nullptr};

  std::mutex lock;                     /* the settings below */
  std::function<bool()> loader;
  RunHooks *hooks[3] = {nullptr, nullptr, nullptr};
  CallbackWords words;
  std::string projectDir, lastParams;
  std::function<int(void *, int)> optimizerLog;
  RunMode mode = RunMode::Normal;
  RunOptionValues opts;                /* the options as the Run command saw them */

  std::mutex problemLock;              /* a problem is not deleted while it is interrupted */
  /* The model's streams are set and a stop is asked for one at a time: the
     runtime resets the model while its streams are set. */
  std::mutex runtimeLock;
  std::atomic<bool> stopRequested{false};
  std::string inputRemainder;          /* the execution thread's alone */
  std::string lastConsoleLine;         /* under lock */

  std::mutex busyLock;
  std::condition_variable busyCond;
  int busy = 0;                        /* runs and unloads asked for and not done */
  std::atomic<bool> finished{false};

  ControlNames controlNames = ControlNames::fromOptimizer();

  void report(const std::function<void(RunOutputSink &)> &f) {
    if (RunOutputSink *k = sink.load()) f(*k);
  }
  void status(const std::string &text) {
    report([&](RunOutputSink &k) { k.statusMessage(text); });
  }
  void addBusy() {
    std::lock_guard<std::mutex> g(busyLock);
    ++busy;
  }
  void doneBusy() {
    std::lock_guard<std::mutex> g(busyLock);
    if (busy > 0) --busy;
    busyCond.notify_all();
  }

  /* A stop asked for just before the runtime took the run is asked for
     again from the run's own thread, at its next output, input or search
     event. */
  void passStop() {
    if (stopRequested)
      if (TRNMmodel *m = rc.model) TRNMstoprunmod(m);
  }
  void loop();
  void unload(bool atExit);
  void runOnce();
  int guardedRun(int *exitcode);
  int runModel(int *exitcode, bool *faulted);
  void dropModel();
  std::string moduleVersions(TRNMmodel *m);

  static int outputCallback(TRNMmodel *, void *, const char *text, int len);
  static int errorCallback(TRNMmodel *, void *, const char *text, int len);
  static int inputCallback(TRNMmodel *, void *, char *buf, int size);
  static int optimizerHook(void *ctx, TRNSprob prob, void *hook, int event);
};

namespace {
/* The thread whose model's streams are being served: the execution thread
   sets it for itself; a module writing from a thread of its own finds the
   one that runs (one model runs at a time in the IDE). */
thread_local ExecThread::Shared *t_current = nullptr;
std::atomic<ExecThread::Shared *> g_running{nullptr};

ExecThread::Shared *current() {
  return t_current ? t_current : g_running.load();
}
} // namespace

/* ---- Stream callbacks */

int ExecThread::Shared::outputCallback(TRNMmodel *, void *, const char *text, int len) {
  HostCall host;
  Shared *s = current();
  if (!s || len <= 0) return 0;
  if (t_current == s) s->passStop();
  std::string t(text, static_cast<size_t>(len));
  int style = s->rc.outputStyle;
  s->report([&](RunOutputSink &k) { k.outputText(t, style); });
  return 0;
}

int ExecThread::Shared::errorCallback(TRNMmodel *, void *, const char *text, int len) {
  HostCall host;
  Shared *s = current();
  if (!s || len <= 0) return 0;
  std::string t(text, static_cast<size_t>(len));
  if (s->rc.captureOutput) s->rc.appendCapturedOutput(t);
  else s->report([&](RunOutputSink &k) { k.outputText(t, 1); });
  return 0;
}

int ExecThread::Shared::inputCallback(TRNMmodel *, void *, char *buf, int size) {
  HostCall host;
  Shared *s = current();
  if (!s || size <= 0) return 0;
  if (s->inputRemainder.empty()) {
    /* a stop hands the model one line (kStopConsoleLine); a read after it
       that finds none ends at once instead of waiting for a line nobody
       types */
    if (s->stopRequested && !s->rc.consoleInputReady()) {
      if (t_current == s) s->passStop();
      return 0;
    }
    s->report([](RunOutputSink &k) { k.consoleInputWanted(); });
    plat_event_wait(&s->rc.consoleInputEvent, -1);
    if (!s->rc.consoleInputReady()) return 0;  /* end of input */
    std::string line = s->rc.takeConsoleInput();
    if (line.empty() || line.back() != '\n') line += '\n';
    {
      std::lock_guard<std::mutex> g(s->lock);
      s->lastConsoleLine = line;
    }
    s->inputRemainder = std::move(line);
  }
  /* room for at most size - 1 bytes, as the line reader keeps one; what does
     not fit is kept for the next read */
  size_t room = static_cast<size_t>(size > 1 ? size - 1 : size);
  size_t n = std::min(room, s->inputRemainder.size());
  std::memcpy(buf, s->inputRemainder.data(), n);
  s->inputRemainder.erase(0, n);
  return static_cast<int>(n);
}

int ExecThread::Shared::optimizerHook(void *, TRNSprob prob, void *hook, int event) {
  HostCall host;
  Shared *s = static_cast<HookRecord *>(hook)->owner;
  RunContext &rc = s->rc;
  if (event > HookLog) {
    /* the progress callbacks see every problem event; taken under the
       settings lock only to copy it (the call itself may send and pause) */
    std::function<int(void *, int)> log;
    {
      std::lock_guard<std::mutex> g(s->lock);
      log = s->optimizerLog;
    }
    if (log) log(prob, event);
  }
  switch (event) {
  case HookLpBefore:
  case HookMipBefore: {
    std::lock_guard<std::mutex> g(s->problemLock);
    rc.setRunProblem(prob);
    break;
  }
  case HookDeleted: {
    std::lock_guard<std::mutex> g(s->problemLock);
    if (rc.runProblem() == prob) {
      rc.setRunProblem(nullptr);
      rc.setMasterProblem(nullptr);
    }
    break;
  }
  case HookLog: {
    if (t_current == s) s->passStop();
    /* a paused run waits here, in the optimizer's log, until continued;
       on the model's own thread (not a worker of a parallel search) the
       windows get their copy of the model first */
    bool copied = rc.paused && !s->stopRequested && t_current == s;
    if (copied) s->report([](RunOutputSink &k) { k.optimizerPaused(true); });
    while (rc.paused && !s->stopRequested) plat_event_wait(&rc.continueEvent, 200);
    if (copied) s->report([](RunOutputSink &k) { k.optimizerPaused(false); });
    std::string text;
    if (rc.takePendingControls(&text)) {
      struct Reports : ControlReportSink {
        Shared *s;
        void statusMessage(const std::string &t) override { s->status(t); }
        void outputText(const std::string &t, int style) override {
          /* a report is a line of its own: the model's next output starts
             on the next line */
          s->report([&](RunOutputSink &k) { k.outputText(t + "\n", style); });
        }
      } reports;
      reports.s = s;
      applyControlSettings(&reports, text, prob, s->controlNames);
    }
    break;
  }
  default: break;
  }
  return 0;
}

/* ---- The loop */

void ExecThread::Shared::loop() {
  t_current = this;
  for (;;) {
    int w = rc.waitRunOrUnload(-1);
    if (rc.exit) {
      unload(true);
      break;
    }
    if (rc.quitting) break;
    if (w == 0) {
      unload(false);
    } else if (w == 1) {
      runOnce();
    } else {
      report([](RunOutputSink &k) {
        k.reportError("Synchronization error waiting for multiple objects", BoxError);
      });
    }
    doneBusy();
  }
  t_current = nullptr;
  finished = true;
  plat_event_set(&rc.threadFinishedEvent);
  {
    std::lock_guard<std::mutex> g(busyLock);
    busy = 0;
    busyCond.notify_all();
  }
}

void ExecThread::Shared::unload(bool atExit) {
  rc.resultsAvailable = false;
  TRNMmodel *m = rc.model.exchange(nullptr);
  if (m) {
    rc.captureOutput = true;
    rc.takeCapturedOutput();
    try {
      TRNMunloadmod(m);
    } catch (...) {
      report([](RunOutputSink &k) { k.reportError(kUnloadFailed, BoxError); });
    }
    rc.captureOutput = false;
  }
  if (atExit) return;
  plat_event_set(&rc.unloadDoneEvent);
  std::string captured = rc.takeCapturedOutput();
  if (!captured.empty()) report([&](RunOutputSink &k) { k.outputText(captured, 1); });
}

/* The version of the module the model runs with: the loaded module's own,
 * or, when none is loaded by that name, the one the model needs. */
static int loadedVersion(const char *name, int needed) {
  uintptr_t v = 0;
  vldso *d = TRNMfinddso(name);
  return d && TRNMgetdsoprop(d, 2, &v) == 0 ? static_cast<int>(v) : needed;
}

std::string ExecThread::Shared::moduleVersions(TRNMmodel *m) {
  std::string list;
  const char *name = nullptr;
  int needed = 0, kind = 0;
  for (void *c = TRNMgetnextdep(m, nullptr, &name, &needed, &kind); c;
       c = TRNMgetnextdep(m, c, &name, &needed, &kind)) {
    if (kind != 0 || !name) continue;
    int version = loadedVersion(name, needed);
    char buf[256];
    std::snprintf(buf, sizeof buf, "%s version %d.%d.%d", name, version / 1000000,
                  (version / 1000) % 1000, version % 1000);
    if (!list.empty()) list += ", ";
    list += buf;
  }
  /* a model without modules has no list (not "Module(s) in use: .") */
  return list.empty() ? std::string() : "Module(s) in use: " + list + ".";
}

void ExecThread::Shared::runOnce() {
  std::function<bool()> load;
  {
    std::lock_guard<std::mutex> g(lock);
    load = loader;
  }
  auto backToIdle = [&] {
    rc.debugging = false;
    rc.profiling = false;
    rc.idle = true;
  };
  if (load && !load()) {
    report([](RunOutputSink &k) { k.runPaneText(kInfoFailed, 2); });
    rc.compileFailed = true;
    backToIdle();
    return;
  }
  rc.idle = false;
  struct stat st;
  TRNMmodel *m = rc.model;
  if (!m || rc.compileFailed || stat(FromNlsString(rc.modelBase + ".bim").c_str(), &st) != 0) {
    report([](RunOutputSink &k) { k.reportError(kLoadFailed, BoxError); });
    backToIdle();
    return;
  }
  rc.resultsAvailable = false;
  rc.firstMipSolution = true;

  status(std::string("Vorla version: ") + TRNMgetversion());
  rc.moduleVersions = moduleVersions(m);
  if (!rc.moduleVersions.empty()) status(rc.moduleVersions);
  status("Started running " + rc.runModelName);

  plat_event_reset(&rc.consoleInputEvent);
  inputRemainder.clear();
  rc.runStartTick = plat_monotonic_ms();
  rc.executing = true;
  report([](RunOutputSink &k) { k.runStarted(); });
  g_running = this;
  int exitcode = 0;
  int result = guardedRun(&exitcode);
  g_running = nullptr;
  rc.executing = false;
  /* a Stop that came after the model's last statement finds nothing to
     stop and the runtime reports success: the user stopped the run all the
     same, and it ends as interrupted */
  if (result == 0 && stopRequested) result = VLSTOP_REQUEST;
  if (result != 0) {
    status("Error running model or execution interrupted");
    rc.resultsAvailable = false;
    plat_event_set(&rc.consoleInputEvent);  /* a pending input wait goes on */
    report([](RunOutputSink &k) { k.outputText("QEN: Execution interrupted", 3); });
  } else {
    rc.resultsAvailable = true;
    status("Tarnel-QEN: Model run complete");
  }
  report([&](RunOutputSink &k) { k.runEnded(result); });
  backToIdle();
}

int ExecThread::Shared::guardedRun(int *exitcode) {
  bool faulted = false;
  try {
    int status = runModel(exitcode, &faulted);
    if (!faulted) return status;
  } catch (...) {
  }
  dropModel();
  report([](RunOutputSink &k) { k.reportError(kException, BoxError); });
  return 1;
}

/* After an exception or a fault in a run: the model is dropped without
   unloading (its state is unknown; the next compile starts from a clean
   handle) and nothing of the IDE refers to it or to its problems any more.
   A thread of the run that waits for the continue event goes on. */
void ExecThread::Shared::dropModel() {
  keepDroppedModel(rc.model.exchange(nullptr));
  {
    std::lock_guard<std::mutex> g(problemLock);   /* not while one is interrupted */
    rc.clearRunState();
  }
  rc.inBreak = false;
  rc.paused = false;
  plat_event_set(&rc.continueEvent);
}

int ExecThread::Shared::runModel(int *exitcode, bool *faulted) {
  TRNMmodel *m = rc.model;
  RunHooks *h = nullptr;
  RunMode md;
  RunParamInput in;
  {
    std::lock_guard<std::mutex> g(lock);
    md = mode;
    h = hooks[static_cast<int>(md)];
    in.words = words;
    in.projectDir = projectDir;
    in.useParameters = opts.useParameters != 0;
    in.userParameters = opts.parameters;
  }
  /* a parameter value the model's type refuses would run as 0 (the
     runtime reads values leniently): the run stops with the message the
     command line gives for it */
  std::string refused = in.useParameters ? refusedUserSetting(m, in.userParameters) : "";
  if (!refused.empty()) {
    report([&](RunOutputSink &k) { k.outputText(refused + "\n", 1); });
    status(refused);
    return kParametersRefused;
  }
  if (h) h->beforeRun();
  rc.clearRunState();
  in.moduleVersions = rc.moduleVersions;
  in.modelInProject = !in.projectDir.empty();
  if (!in.words.optimizerLog) in.words.optimizerLog = &hook;
  if (!in.words.selectedSolution) in.words.selectedSolution = &rc.selectedSolution;
  std::string params = buildRunParameters(in);
  {
    std::lock_guard<std::mutex> g(lock);
    lastParams = params;
  }
  {
    std::lock_guard<std::mutex> g(runtimeLock);
    TRNMsetdefstream(m, VLF_WRITE, callbackStreamName(reinterpret_cast<void *>(&outputCallback), StreamOutput).c_str());
    TRNMsetdefstream(m, VLF_ERROR, callbackStreamName(reinterpret_cast<void *>(&errorCallback), StreamError).c_str());
    TRNMsetdefstream(m, 0, callbackStreamName(reinterpret_cast<void *>(&inputCallback), StreamInput).c_str());
  }

  int status;
  if (stopRequested) {
    status = VLSTOP_REQUEST;   /* stopped before the runtime took the run */
  } else {
    /* the run itself under the crash guard: a fault of this thread in the
       runtime, a module or the optimizer ends it here */
    struct Call {
      RunHooks *hooks;
      TRNMmodel *model;
      int *exitcode;
      const std::string *params;
      static int invoke(void *p) {
        Call *c = static_cast<Call *>(p);
        if (c->hooks) return c->hooks->run(c->model, c->exitcode, *c->params);
        return TRNMrunmod(c->model, c->exitcode, c->params->c_str());
      }
    } call{h && md != RunMode::Normal ? h : nullptr, m, exitcode, &params};
    GuardedResult r = guardedCall(&Call::invoke, &call);
    if (r.faulted) {
      /* on this thread, before anything else takes the runtime's lock: what
         the abandoned run held of it is given back, and its model frees
         its name for the next load */
      TRNMabandonmod(m);
      *faulted = true;
      return 1;
    }
    status = r.value;
    if (call.hooks) h->afterRun(status);
  }
  if (md == RunMode::Profile) rc.profiling = false;
  bool drawTree;
  {
    std::lock_guard<std::mutex> g(lock);
    drawTree = opts.drawTree != 0;
  }
  if (drawTree) options.highlightAvailable = true;
  return status;
}

/* ---- The object */

ExecThread::ExecThread(RunContext &rc, RunOptions &options, RunOutputSink &sink)
    : s_(std::make_shared<Shared>(rc, options, sink)) {
  s_->hook.fct = &Shared::optimizerHook;
  s_->hook.owner = s_.get();
  rc.exit = false;
  plat_event_reset(&rc.threadFinishedEvent);
  std::shared_ptr<Shared> s = s_;
  thread_ = std::thread([s] { s->loop(); });
}

ExecThread::~ExecThread() {
  if (thread_.joinable()) shutdown(true, 1000);
}

void ExecThread::setModelInformationLoader(std::function<bool()> loader) {
  std::lock_guard<std::mutex> g(s_->lock);
  s_->loader = std::move(loader);
}

void ExecThread::setHooks(RunMode mode, RunHooks *hooks) {
  std::lock_guard<std::mutex> g(s_->lock);
  s_->hooks[static_cast<int>(mode)] = hooks;
}

void ExecThread::setOptimizerLog(std::function<int(void *, int)> log) {
  std::lock_guard<std::mutex> g(s_->lock);
  s_->optimizerLog = std::move(log);
}

void ExecThread::setCallbackWords(const CallbackWords &words) {
  std::lock_guard<std::mutex> g(s_->lock);
  s_->words = words;
}

void ExecThread::setProjectDir(const std::string &dir) {
  std::lock_guard<std::mutex> g(s_->lock);
  s_->projectDir = dir;
}

bool ExecThread::run(RunMode mode) {
  RunContext &rc = s_->rc;
  bool idle = true;
  if (s_->finished || !rc.idle.compare_exchange_strong(idle, false)) return false;
  {
    std::lock_guard<std::mutex> g(s_->lock);
    s_->mode = mode;
    s_->opts = s_->options.values;
  }
  rc.debugging = mode == RunMode::Debug;
  rc.profiling = mode == RunMode::Profile;
  rc.runModelName = rc.modelBase;   /* the active model's path without extension */
  s_->stopRequested = false;
  s_->addBusy();
  rc.signalRun();
  return true;
}

void ExecThread::pause() {
  RunContext &rc = s_->rc;
  if ((!rc.executing && !rc.matrixOptBusy) || rc.paused) return;
  rc.paused = true;
  plat_event_reset(&rc.continueEvent);
}

void ExecThread::resume() {
  RunContext &rc = s_->rc;
  rc.paused = false;
  rc.stochStagePause = false;
  plat_event_set(&rc.continueEvent);
}

const char *ExecThread::kStopConsoleLine = "11\n";

const char *ExecThread::kTadMessage =
    "You are running an TAD application.\r\n\r\nTarnel-QEN cannot stop an TAD application "
    "safely, due to the special window handling in TAD.\r\n\r\nPlease stop the application "
    "by closing the TAD window(s).";

bool ExecThread::tadRefusesStop() {
  RunContext &rc = s_->rc;
  if (!rc.executing || rc.profiling || !moduleLoaded(rc.moduleVersions, "vltad")) return false;
  if (!rc.inBreak && hasCurrentProblem()) interruptProblem(TRNS_STOP_USER);
  return true;
}

void ExecThread::stop(StopKind kind, const std::string &controlText) {
  RunContext &rc = s_->rc;
  switch (kind) {
  case StopKind::Stop: {
    rc.setPendingControls(false, "");
    rc.stopSlp = true;
    if (!rc.executing) return;
    /* the line is there before the stop is: a read that sees the stop finds
       it (a run held at a line is ended by the debugger and reads nothing) */
    bool heldAtLine = rc.inBreak;
    if (!heldAtLine) rc.putConsoleInput(kStopConsoleLine);
    s_->stopRequested = true;
    if (rc.paused) resume();   /* a paused run is released, then stopped */
    RunHooks *h;
    {
      std::lock_guard<std::mutex> g(s_->lock);
      h = s_->hooks[static_cast<int>(s_->mode)];
    }
    if (rc.inBreak || rc.profiling) {
      rc.debugAction = DebugStop;
      if (h) h->stopRequested();
      plat_event_set(&rc.continueEvent);
      if (heldAtLine) return;
    }
    if (hasCurrentProblem()) interruptProblem(TRNS_STOP_USER);
    stopModel();
    plat_event_set(&rc.consoleInputEvent);   /* a model waiting for input gets the line */
    break;
  }
  case StopKind::AcceptSolution:
    rc.setPendingControls(false, "");
    if (rc.executing && hasCurrentProblem()) interruptProblem(TRNS_STOP_USER);
    break;
  case StopKind::ApplyControls:
    rc.setPendingControls(true, controlText);
    break;
  }
}

void ExecThread::requestUnload() {
  plat_event_reset(&s_->rc.unloadDoneEvent);
  s_->addBusy();
  s_->rc.signalUnload();
}

bool ExecThread::waitUnloadDone(int ms) {
  return plat_event_wait(&s_->rc.unloadDoneEvent, ms) != 0;
}

/* The default hooks around a run do nothing (out of line: one copy for
   every hook class). */
void RunHooks::beforeRun() {}
void RunHooks::afterRun(int) {}

bool ExecThread::waitIdle(int ms) {
  std::unique_lock<std::mutex> g(s_->busyLock);
  auto done = [&] { return s_->busy == 0; };
  if (ms < 0) {
    s_->busyCond.wait(g, done);
    return true;
  }
  return s_->busyCond.wait_for(g, std::chrono::milliseconds(ms), done);
}

bool ExecThread::shutdown(bool unload, int ms) {
  if (!thread_.joinable()) return true;
  RunContext &rc = s_->rc;
  if (rc.executing) stop(StopKind::Stop);
  if (unload) rc.exit = true;
  else rc.quitting = true;
  rc.signalRun();
  if (plat_event_wait(&rc.threadFinishedEvent, ms) || s_->finished) {
    thread_.join();
    return true;
  }
  s_->report([](RunOutputSink &k) { k.reportError(kLeftRunning, BoxWarning); });
  s_->sink = nullptr;    /* the worker reports nothing more */
  thread_.detach();      /* it keeps its own reference to the shared state */
  return false;
}

bool ExecThread::hasCurrentProblem() { return s_->rc.runProblem() != nullptr; }

void ExecThread::interruptProblem(int reason) {
  std::lock_guard<std::mutex> g(s_->problemLock);
  if (void *p = s_->rc.runProblem()) TRNSinterrupt(static_cast<TRNSprob>(p), reason);
}

void ExecThread::stopModel() {
  std::lock_guard<std::mutex> g(s_->runtimeLock);
  if (TRNMmodel *m = s_->rc.model) TRNMstoprunmod(m);
}

void ExecThread::interruptMatrixOpt() {}

std::string ExecThread::lastParameters() {
  std::lock_guard<std::mutex> g(s_->lock);
  return s_->lastParams;
}

std::string ExecThread::lastConsoleLine() {
  std::lock_guard<std::mutex> g(s_->lock);
  return s_->lastConsoleLine;
}

} // namespace qen
