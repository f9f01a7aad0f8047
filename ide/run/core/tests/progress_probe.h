/*
** What the tests read of the progress callbacks' and the debugger's state:
** the master problem, the stages done, the SLP problems, the SLP point and
** the debugger's breakpoint table (each under the lock its class takes).
*/
#ifndef QEN_RUN_TESTS_PROGRESS_PROBE_H
#define QEN_RUN_TESTS_PROGRESS_PROBE_H

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "debugger.h"
#include "module_progress.h"
#include "opt_progress.h"

namespace qen {

struct ProgressProbe {
  static void *masterProblem(ProgressCallbacks &cb) {
    std::lock_guard<std::mutex> g(cb.maps_);
    return cb.masterProblem_;
  }
  /* the stage of p's master, -1 none */
  static int stageOf(ProgressCallbacks &cb, void *p) {
    void *m = cb.masterOf(p);
    std::lock_guard<std::mutex> g(cb.maps_);
    auto it = cb.progress_.find(m);
    return it == cb.progress_.end() ? -1 : it->second.stage;
  }
  /* (master, stage) of every stage done, in order */
  static std::vector<std::pair<void *, int>> stagesDone(ProgressCallbacks &cb) {
    std::lock_guard<std::mutex> g(cb.maps_);
    return cb.stagesDone_;
  }
  static bool isSlpProblem(ProgressCallbacks &cb, void *p) {
    if (!p) return false;
    void *m = cb.masterOf(p);
    std::lock_guard<std::mutex> g(cb.maps_);
    return cb.isSlpLocked(p, m);
  }
  static void *slpProblem(ModuleProgress &mp) {
    std::lock_guard<std::recursive_mutex> g(mp.data_);
    return mp.slp_;
  }
  static SlpPoint slpProgress(ModuleProgress &mp) {
    std::lock_guard<std::recursive_mutex> g(mp.data_);
    return mp.point_;
  }
};

struct DebuggerProbe {
  static std::map<std::string, FileBreakpoints> breakpointTable(Debugger &d) {
    std::lock_guard<std::mutex> g(d.lock_);
    return d.breakpoints_;
  }
};

} // namespace qen

#endif
