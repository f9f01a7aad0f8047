/*
 * A sample problem of the optimizer library solved as a model run reports
 * it: created, loaded, its optimisation started, the matrix ready, the LP
 * or the global search, the end, the problem destroyed, every event through
 * the run pane's progress callbacks.
 */
#ifndef QEN_VIEWS_TESTS_SAMPLE_RUN_H
#define QEN_VIEWS_TESTS_SAMPLE_RUN_H

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "run_progress.h"
#include "trns.h"

namespace qen {

/* The optimizer library initialised for the rig's life, and a run pane's
   progress whose matrix record and windows are the test's (the progress
   goes before the library: its callbacks free their problem copies). */
struct SampleRunRig {
  explicit SampleRunRig(ProgressViewsSink &views) {
    EXPECT_EQ(TRNSinit(nullptr), 0);
    progress.reset(new RunProgress());
    progress->results = &shown;
    progress->setViews(&views);
  }
  ~SampleRunRig() {
    progress.reset();
    TRNSfree();
  }
  MatrixResults shown;
  std::unique_ptr<RunProgress> progress;
};

/* file: a name under the sample folder; inspect (when given) sees the
   solved problem before it goes */
inline void solveSampleAsARun(RunProgress &rp, const std::string &file, bool mip,
                              const std::function<void(TRNSprob)> &inspect = {}) {
  TRNSprob p = nullptr;
  ASSERT_EQ(TRNScreateprob(&p), 0);
  rp.logCallback(p, OE_CREATED);
  ASSERT_EQ(TRNSreadprob(p, ("/usr/share/coin/Data/Sample/" + file).c_str(), ""), 0);
  rp.logCallback(p, OE_LOADED);
  rp.logCallback(p, OE_OPT_START);
  rp.logCallback(p, OE_MATRIX_READY);
  if (mip) {
    rp.logCallback(p, OE_GLOBAL_START);
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  } else {
    ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
    rp.logCallback(p, OE_LP_FINISHED);
  }
  rp.logCallback(p, OE_OPT_FINISHED);
  if (inspect) inspect(p);
  removeTrnsCallbacks(rp.callbacks, p);
  rp.logCallback(p, OE_DESTROYED);
  TRNSdestroyprob(p);
}

} // namespace qen

#endif
