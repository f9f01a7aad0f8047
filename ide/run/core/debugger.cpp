/*
** The debugger: breakpoint transfer, the debug commands, the runtime's
** callback and the debug run.
**
** The per-file table is rebuilt on the GUI thread (before a run, after each
** hard stop, by Run to cursor) and read by the callback on the execution
** thread; the lock around it is held only while the table is read or
** swapped, never across a call to the GUI thread or the wait of a stop.
*/
#include "debugger.h"

#include <stdio.h>
#include <strings.h>
#include <sys/stat.h>

#include "crash_guard.h"
#include "frame_output.h"
#include "plat_thread.h"
#include "trnm_rt.h"
#include "vlmodel.h"
#include "vlopcodes.h"
#include "nls_strings.h"

namespace qen {

static const int kStopRequestEvent = 128, kInterruptEvent = 15;

/* ---- Options ---- */

const char *const DebugOptions::kValueName = "DebugOptionsData";

std::vector<unsigned char> DebugOptions::serialize() const {
  std::vector<unsigned char> b;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(w >> (8 * i)));
  return b;
}

bool DebugOptions::deserialize(const std::vector<unsigned char> &b) {
  if (b.size() != sizeof words) return false;
  for (int k = 0; k < 7; ++k) {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w |= static_cast<uint32_t>(b[4 * k + i]) << (8 * i);
    words[k] = w;
  }
  return true;
}

bool DebugOptions::load(const SettingsStore &store) {
  std::vector<unsigned char> b;
  if (loadSerialized(store, kValueName, &b) && deserialize(b)) return true;
  *this = DebugOptions();
  return false;
}

bool DebugOptions::save(SettingsStore &store) const {
  return saveSerialized(store, kValueName, serialize());
}

/* ---- The debugger ---- */

Debugger::Debugger(RunContext &rc, DebuggerSink *sink, Send send)
    : rc_(rc), sink_(sink), send_(std::move(send)) {}

void Debugger::gui(const std::function<void()> &f) {
  if (send_)
    send_(f);
  else
    f();
}

DebugOptions Debugger::options() {
  std::lock_guard<std::mutex> g(lock_);
  return options_;
}

void Debugger::setOptions(const DebugOptions &o) {
  std::lock_guard<std::mutex> g(lock_);
  options_ = o;
}

bool Debugger::command(int action) {
  if (rc_.debugging && rc_.inBreak) {
    rc_.debugAction = action;
    plat_event_set(&rc_.continueEvent);
    return true;
  }
  rc_.debugAction = action;
  rc_.debugging = true;
  return false;
}

bool Debugger::runToCursor(const std::string &file, int line) {
  if (!(rc_.debugging && rc_.inBreak) || !model_) return false;
  {
    std::lock_guard<std::mutex> g(lock_);
    runToFile_ = file;
    runToLine_ = line;
  }
  transferBreakpoints(model_);
  rc_.debugAction = ActionContinue;
  plat_event_set(&rc_.continueEvent);
  return true;
}

void Debugger::releaseStop() {
  rc_.debugAction = ActionStop;
  plat_event_set(&rc_.continueEvent);
}

static bool sameDocument(const OpenDocumentEntry &d, const std::string &file) {
  return d.path == file || d.name == file;
}

void Debugger::transferBreakpoints(TRNMmodel *model) {
  std::map<std::string, FileBreakpoints> table;
  if (!model) {
    std::lock_guard<std::mutex> g(lock_);
    breakpoints_.clear();
    return;
  }
  std::map<std::string, bool> exists;
  int n = TRNMdbg_getnblndx(model);
  for (int k = 0; k < n; ++k) {
    int line = 0;
    const char *file = nullptr;
    if (TRNMdbg_getlocation(model, k, &line, &file) != 0 || line == 0 || !file || !*file)
      continue;
    std::string f = file; /* the runtime's encoding, the IDE's own */
    auto e = exists.find(f);
    if (e == exists.end()) {
      struct stat st;
      e = exists.emplace(f, stat(FromNlsString(f).c_str(), &st) == 0).first;
    }
    if (!e->second) continue;
    FileBreakpoints &fb = table[f];
    fb.lineOfIndex[k] = line;
    fb.indicesOfLine.emplace(line, k);
  }
  std::string runToFile;
  int runToLine;
  {
    std::lock_guard<std::mutex> g(lock_);
    runToFile = runToFile_;
    runToLine = runToLine_;
  }
  if (sink_) {
    std::vector<OpenDocumentEntry> docs = sink_->openDocuments();
    bool opened = false;
    for (auto &f : table) {
      bool open = false;
      for (auto &d : docs) open = open || sameDocument(d, f.first);
      if (!open) {
        sink_->openDocument(f.first);
        opened = true;
      }
    }
    if (opened) docs = sink_->openDocuments();
    for (auto &f : table) {
      for (auto &d : docs) {
        if (!sameDocument(d, f.first)) continue;
        BreakpointLines *bl = sink_->breakpointLines(d);
        if (!bl) continue;
        int lines = bl->lineCount();
        for (int l = 0; l < lines; ++l) {
          unsigned b = bl->markerByte(l);
          if (b & MarkBreakpoint) {
            f.second.conditions[l + 1] = std::string();
          } else if (b & MarkCondition) {
            std::string t;
            bl->condition(l, &t);
            f.second.conditions[l + 1] = t;
          }
        }
        if (!runToFile.empty() && sameDocument(d, runToFile) && runToLine >= 0)
          f.second.conditions[runToLine + 1] = std::string();
      }
    }
  }
  TRNMdbg_clearbrkp(model, -1);
  for (auto &f : table)
    for (auto &c : f.second.conditions) {
      auto range = f.second.indicesOfLine.equal_range(c.first);
      for (auto i = range.first; i != range.second; ++i) TRNMdbg_setbrkp(model, i->second);
    }
  std::lock_guard<std::mutex> g(lock_);
  breakpoints_.swap(table);
}

int Debugger::callback(void *data, int event, int lndx) {
  HostCall host;   /* the IDE's own code: a fault here is not the run's */
  return static_cast<Debugger *>(data)->onEvent(event, lndx);
}

static std::string shortName(const std::string &path) {
  size_t p = path.find_last_of('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

int Debugger::onEvent(int event, int lndx) {
  /* A stop request while the model runs (the Stop command, closing the IDE)
     reaches the callback as event 128 (at a statement) or 15 (inside a
     module): it ends the run instead of turning into a stop that waits for
     the user, who asked for the end. */
  if (event == kStopRequestEvent || event == kInterruptEvent) return ActionStop;
  /* at a statement with a breakpoint the request comes as that breakpoint's
     event (and is forgotten after the answer) */
  if (!TRNMisrunmod(model_)) return ActionStop;
  int line = 0;
  const char *cfile = nullptr;
  if (TRNMdbg_getlocation(model_, lndx, &line, &cfile) != 0 || line == 0 || !cfile || !*cfile)
    return rc_.debugAction;
  std::string file = cfile;
  std::string text;
  {
    std::lock_guard<std::mutex> g(lock_);
    auto f = breakpoints_.find(file);
    if (f == breakpoints_.end()) return rc_.debugAction;
    auto c = f->second.conditions.find(line);
    if (c != f->second.conditions.end()) text = c->second;
  }
  int action = rc_.debugAction;
  bool stepping = action == ActionStepInto || action == ActionStepOver || action == ActionStepOut;
  if (!stepping && !text.empty()) {
    BreakCondition c;
    if (!parseCondition(text, &c)) return rc_.debugAction;
    rc_.inBreak = true;
    std::string value;
    /* the flag goes on the GUI thread: no window reads the model after the
       model has gone on */
    gui([&] {
      value = sink_ ? sink_->valueText(c.identifier, 2) : std::string();
      rc_.inBreak = false;
    });
    rc_.inBreak = false;
    if (!conditionHolds(c, value)) return rc_.debugAction;
  }

  /* The stop. */
  const DebugOptions opts = options();
  std::string shortFile = shortName(file);
  bool hard = opts.on(DebugOptions::HardBreakpoints);
  if (hard) plat_event_reset(&rc_.continueEvent); /* commands from here on resume this stop */
  /* what the windows show of the held model is copied on its own thread,
     before the windows may read it (the flag below) */
  if (hard && onHold) onHold(true);
  rc_.inBreak = true;
  gui([&] {
    if (!sink_) return;
    if (opts.on(DebugOptions::OutputWatches)) sink_->printWatches();
    sink_->showBreak(line, file);
  });
  if (!opts.on(DebugOptions::NoOutput)) {
    char head[64];
    snprintf(head, sizeof head, "LINE:%5d(", line);
    std::string trace = head + shortFile + "):";
    gui([&] {
      if (!sink_) return;
      if (!opts.on(DebugOptions::OutputLineNumber)) trace += sink_->lineText(file, line - 1);
      if (opts.on(DebugOptions::ExpandIdentifiers))
        trace = expandTraceLine(trace, [&](const std::string &w) { return sink_->valueText(w, 3); });
      sink_->writeOutput(trace, OutTrace);
    });
  }
  if (hard) {
    std::string shownFile;
    int shownLine;
    {
      std::lock_guard<std::mutex> g(lock_);
      shownFile = shownBreakFile_;
      shownLine = shownBreakLine_;
      shownBreakFile_ = breakFile_ = file;
      shownBreakLine_ = breakLine_ = line;
    }
    gui([&] {
      if (!sink_) return;
      sink_->refreshWatches();
      if (!shownFile.empty() && strcasecmp(shownFile.c_str(), file.c_str()) != 0)
        sink_->showBreak(shownLine, shownFile);
      if (shownLine != -1) sink_->markLine(false, shownLine);
      sink_->showBreak(line, file);
      sink_->markLine(true, line);
    });
    if (rc_.debugAction != ActionStop) plat_event_wait(&rc_.continueEvent, -1);
    gui([&] {
      rc_.inBreak = false;
      if (sink_) sink_->flushOutput();
      if (rc_.debugAction != ActionStop) transferBreakpoints(model_);
    });
    {
      std::lock_guard<std::mutex> g(lock_);
      runToFile_.clear();
      runToLine_ = -1;
    }
    if (onHold) onHold(false);
  }
  rc_.inBreak = false;
  return rc_.debugAction;
}

std::vector<SourceFileEntry> sourceFileTable(TRNMmodel *model) {
  std::vector<SourceFileEntry> table;
  int nfiles = 0;
  TRNMdbg_getlndx(model, nullptr, nullptr, &nfiles, nullptr);
  if (!model || nfiles <= 0) return table;
  std::vector<const char *> names(static_cast<size_t>(nfiles), nullptr);
  TRNMdbg_getlndx(model, nullptr, nullptr, &nfiles, names.data());
  for (const char *n : names) {
    if (!n || !*n) continue;
    SourceFileEntry e;
    e.fullName = n;
    e.shortName = shortName(e.fullName);
    if (FILE *f = fopen(FromNlsString(n).c_str(), "rb")) {
      int c, last = '\n';
      while ((c = getc(f)) != EOF) {
        if (c == '\n') e.lines++;
        last = c;
      }
      if (last != '\n') e.lines++; /* a last line without its line end */
      fclose(f);
    }
    table.push_back(e);
  }
  return table;
}

int Debugger::run(TRNMmodel *model, int *exitcode, const std::string &params) {
  model_ = model;
  {
    std::lock_guard<std::mutex> g(lock_);
    shownBreakFile_.clear();
    breakFile_.clear();
    shownBreakLine_ = breakLine_ = -1;
  }
  gui([&] {
    if (sink_) sink_->clearExecutionMarkers();
    transferBreakpoints(model);
  });
  int action = rc_.debugAction;
  if (action == ActionStepInto || action == ActionStepOver) TRNMdbg_setbrkp(model, 0);
  int status = TRNMdbg_runmod(model, exitcode, params.c_str(), &Debugger::callback, this);
  gui([&] {
    if (sink_) sink_->clearExecutionMarkers();
    transferBreakpoints(model);
  });
  rc_.inBreak = false;
  rc_.debugging = false;
  return status;
}

} // namespace qen
