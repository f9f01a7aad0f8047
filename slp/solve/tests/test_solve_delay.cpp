/* Delayed update rows: with TSLP_DELAYUPDATEROWS -2 and cascading on, the
 * update-row coefficient of a determined variable's delta column is 0 in
 * the first linearization, -UPDATESCALE x DELTASCALE in the second and
 * -DELTASCALE from the third on. */
#include "solve_fixture.h"

namespace {
int urow = -1, dcol = -1;
std::vector<double> seen;

int record_update_coefficient(TSLPprob p, slp_loop *L) {
  int start[2], idx[16], nz = 0;
  double val[16];
  EXPECT_EQ(TRNSgetcols((TRNSprob)p->trns, start, idx, val, 16, &nz, dcol, dcol), 0);
  double v = 0;
  for (int k = 0; k < nz; ++k)
    if (idx[k] == urow) v = val[k];
  seen.push_back(v);
  return SLP_STAGE_GO;
}
}  // namespace

TEST_F(SolveTest, DelayedUpdateRowsComeInInTwoSteps) {
  make_nlp();
  ASSERT_EQ(TSLPconstruct(p), 0);
  journal_stages();
  slp_solve_route.construct = saved.construct;
  slp_solve_route.evaluate_linearization = saved.evaluate_linearization;
  slp_solve_route.solve_with_retries = record_update_coefficient;
  slp_var *v = slp_items<slp_var>(p, A_VARS);
  int k = 0;
  for (unsigned i = 1; i <= p->dims[D_VARS].used; ++i)
    if (v[i].col == 1) k = (int)i;
  ASSERT_GT(k, 0);
  ASSERT_GT(v[k].updaterow, 0);
  ASSERT_GT(v[k].deltacol, 0);
  v[k].drow = 1;
  v[k].flags &= ~0x200000;
  urow = v[k].updaterow - 1;
  dcol = v[k].deltacol - 1;
  slp_ic(p, SV_CASCADE) = 1;
  slp_ic(p, SV_DELAYUPDATEROWS) = -2;
  slp_dc(p, SV_UPDATESCALE) = 0.25;
  slp_dc(p, SV_DELTASCALE) = 2;
  slp_ic(p, SV_ITERLIMIT) = 4;
  seen.clear();
  ASSERT_EQ(TSLPminim(p, nullptr), 0);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], 0.0);
  EXPECT_EQ(seen[1], -0.5);
  EXPECT_EQ(seen[2], -2.0);
  EXPECT_EQ(seen[3], -2.0);
}
