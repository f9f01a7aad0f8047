/*
** The profiled run, its callback and the table of results.
*/
#include "profiler.h"

#include <stdio.h>

#include <algorithm>
#include <new>

#include "crash_guard.h"
#include "frame_output.h"
#include "plat.h"
#include "trnm_rt.h"
#include "vlmodel.h"
#include "vlopcodes.h"

namespace qen {

// Measures a model run statement by statement and prints the result as a table. run sizes times_
// and counts_ to one slot per line index, sets the breakpoints and hands itself to the runtime,
// which calls callback with that pointer. callback works with lastLine_ and lastTime_: a
// statement's time is known only when the next one starts. run then charges the last statement and
// calls writeTable, which must come before the arrays are cleared.
Profiler::Profiler(RunContext &rc, ProfilerSink *sink, Send send)
    : rc_(rc), sink_(sink), send_(std::move(send)) {}

int Profiler::callback(void *data, int event, int lndx) {
  HostCall host;   /* the IDE's own code: a fault here is not the run's */
  Profiler *p = static_cast<Profiler *>(data);
  /* A stop request (event 128 at a statement, 15 inside a module) ends the
     run; error reports come at a statement already counted at its start.
     Only statement starts (events 14 and 0) count. */
  if (event == 128 || event == 15) return -3;
  /* a breakpoint on every statement: the runtime reports a pending stop
     request as that breakpoint's event and forgets it after the answer */
  if (!TRNMisrunmod(p->model_)) return -3;
  // Other events are not counted. debugAction is 0 until stopRequested sets it to -3, so a stop
  // takes effect through the next answer given here.
  if (event != 14 && event != 0) return p->rc_.debugAction;
  int64_t now = plat_monotonic_ms();
  if (lndx >= 0 && static_cast<size_t>(lndx) < p->counts_.size()) {
    p->counts_[lndx] += 1;
    // The elapsed time belongs to the statement that started before this one; -1 means none has
    // started yet.
    if (p->lastLine_ != -1)
      p->times_[p->lastLine_] += static_cast<uint32_t>(now - p->lastTime_);
    p->lastLine_ = lndx;
  }
  // The clock is read again, so the bookkeeping above is not charged to the statement about to
  // run.
  p->lastTime_ = plat_monotonic_ms();
  return p->rc_.debugAction;
}

std::vector<int> Profiler::tableOrder(const std::vector<uint32_t> &times,
                                      const std::vector<uint32_t> &counts) {
  std::vector<int> order(times.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // The index as last key makes the order total, so the result does not depend on how std::sort
  // treats equals: times {5, 9, 5} with counts {1, 1, 3} give 1, 2, 0.
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    if (times[a] != times[b]) return times[a] > times[b];
    if (counts[a] != counts[b]) return counts[a] > counts[b];
    return a < b;
  });
  return order;
}

int Profiler::run(TRNMmodel *model, int *exitcode, const std::string &params) {
  model_ = model;
  int n = TRNMdbg_getnblndx(model);
  times_.assign(n > 0 ? n : 0, 0);
  counts_.assign(n > 0 ? n : 0, 0);
  for (int k = 0; k < n; ++k) TRNMdbg_setbrkp(model, k);
  lastTime_ = plat_monotonic_ms();
  lastLine_ = -1;
  // Clears a stop left from an earlier run, which would otherwise end this one at its first event.
  rc_.debugAction = 0;
  int status = TRNMdbg_runmod(model, exitcode, params.c_str(), &Profiler::callback, this);
  if (lastLine_ != -1)
    times_[lastLine_] += static_cast<uint32_t>(plat_monotonic_ms() - lastTime_);
  writeTable(model);
  times_.clear();
  counts_.clear();
  rc_.profiling = false;
  return status;
}

static std::string shortName(const char *path) {
  std::string p = path;
  size_t s = p.find_last_of('/');
  return s == std::string::npos ? p : p.substr(s + 1);
}

void Profiler::writeTable(TRNMmodel *model) {
  rows_.clear();
  std::vector<int> order;
  bool allocated = !counts_.empty();
  if (allocated) {
    try {
      order = tableOrder(times_, counts_);
    } catch (const std::bad_alloc &) {
      allocated = false;
    }
  }
  for (int k : order) {
    int line = 0;
    const char *file = nullptr;
    if (TRNMdbg_getlocation(model, k, &line, &file) != 0 || line == 0 || !file || !*file)
      continue;
    ProfileRow r;
    r.lndx = k;
    r.line = line;
    r.file = shortName(file);
    r.msec = times_[k];
    r.count = counts_[k];
    rows_.push_back(r);
  }
  // Captures by reference, so send_ must have finished calling it before writeTable returns. rows_
  // is filled beforehand and is there for lastTable even without a sink.
  auto write = [&] {
    if (!sink_) return;
    sink_->writeOutput("", OutNormal);
    sink_->writeOutput("", OutNormal);
    static const char *const head[] = {
        "###################################################",
        "###              Profiling results              ###",
        "###################################################",
        "Line   /   File name    /   Total time  /  Executed",
        "###################################################"};
    for (const char *h : head) sink_->writeOutput(h, OutProfileHeader);
    if (!allocated) {
      sink_->writeOutput("Could not allocate memory for profiling results", OutError);
      return;
    }
    for (const ProfileRow &r : rows_) {
      char buf[64];
      snprintf(buf, sizeof buf, "LINE:%5d(", r.line);
      std::string text = buf + r.file;
      snprintf(buf, sizeof buf, "):%8u msec, run %8u times.", r.msec, r.count);
      sink_->writeOutput(text + buf, OutProfileLine);
    }
    sink_->flushOutput();
  };
  if (send_)
    send_(write);
  else
    write();
}

} // namespace qen
