/*
 * The run pane's two SLP charts fed by a real solve of the SLP library: the
 * module's log events as the SLP module sends them, the IDE's iteration-end
 * callback chained in, and each iteration's message carried out on the
 * charts "SLP: Unconverged variables" and "SLP: Evolution of objective":
 * one point per reported iteration, at increasing times, the unconverged
 * count the library gives, the objective ending at the published optimum.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "hs_host.h"
#include "module_views.h"
#include "run_progress.h"
#include "tslp.h"

using namespace qen;

namespace {

ModuleViews *views = nullptr;
std::vector<int> unconverged;

int countUnconverged(TSLPprob slp, void *) {
  int n = -1;
  TSLPgetintattrib(slp, TSLP_UNCONVERGED, &n);
  unconverged.push_back(n);
  return 0;
}

void beforeSolve(void *slp) {
  TSLPsetintcontrol(static_cast<TSLPprob>(slp), 12392 /* reformulation off */, 0);
  /* the module's own callback, chained behind the IDE's: it reads what the
     library reports at the same moment */
  TSLPsetcbiterend(static_cast<TSLPprob>(slp), countUnconverged, nullptr);
  EXPECT_EQ(views->modules.nonlinearLog(slp, 7), 0);
  EXPECT_EQ(views->modules.nonlinearLog(slp, 1), 0);
}

} // namespace

TEST(SlpCharts, EachIterationOfARealSolveIsAPointOfBothCharts) {
  const hs_problem *pb = hs_find("HS071");
  ASSERT_NE(pb, nullptr);
  RunProgress rp;
  Chart slp1, slp2;
  rp.attachChart(ChartSlp1, &slp1);
  rp.attachChart(ChartSlp2, &slp2);
  RunOptionValues opts;
  rp.runStarted(opts, "hs071.vrl");
  EXPECT_EQ(slp1.data().title, "SLP: Unconverged variables");
  EXPECT_EQ(slp2.data().title, "SLP: Evolution of objective");
  ModuleViews mv(rp);
  views = &mv;
  unconverged.clear();
  auto r = std::make_unique<hs_result>();
  hs_solver = 0;
  hs_before_solve = beforeSolve;
  int rc = hs_solve(pb, nullptr, r.get());
  hs_before_solve = nullptr;
  hs_solver = -1;
  views = nullptr;
  ASSERT_EQ(rc, 0) << r->log;
  ASSERT_GE(r->iterations, 2);
  Plot *count = slp1.getPlot(0), *objective = slp2.getPlot(0);
  ASSERT_NE(count, nullptr);
  ASSERT_NE(objective, nullptr);
  EXPECT_EQ(count->name, "Unconverged variables");
  /* the iteration that ends the solve has no end-of-iteration callback */
  ASSERT_EQ(count->count(), r->iterations - 1);
  ASSERT_EQ(objective->count(), r->iterations - 1);
  ASSERT_EQ(static_cast<int>(unconverged.size()), count->count());
  /* the library counts the variables: none is negative, some did not
     converge at the first iteration */
  EXPECT_GT(count->y(0), 0);
  for (int i = 0; i < count->count(); ++i) {
    EXPECT_GE(count->y(i), 0) << i;
    EXPECT_EQ(count->y(i), unconverged[static_cast<size_t>(i)]) << i;
    EXPECT_TRUE(std::isfinite(objective->y(i))) << i;
    if (i) { EXPECT_GE(count->x(i), count->x(i - 1)) << i; }
  }
  EXPECT_NEAR(objective->y(objective->count() - 1), pb->fstar, 1e-3 * std::max(1.0, std::fabs(pb->fstar)));
  EXPECT_EQ(rp.handled(MM_SLP_POINT), r->iterations - 1);
}
