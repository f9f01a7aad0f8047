/* Tests of the calculation-stack route of formula derivatives: the
 * partials that the evaluation leaves on the stack are collected into the
 * formula's run, second partials without a Hessian slot never land on
 * another run, and a failed evaluation counts on the coefficient and falls
 * back to central differences. The evaluation is a test-only stand-in that
 * leaves a prepared group on the stack. */
#include "lin_fixture.h"

namespace {
int g_fail = 0;
}

static int prepared_group(TSLPprob p, int, int, double, int mode) {
  EXPECT_EQ(mode, 3);
  if (g_fail) return 100;
  TSLPdim *d = &p->dims[D_CALCSTAK];
  EXPECT_EQ(slp_grow_to(p, D_CALCSTAK, 16), 0);
  slp_calcstack_entry *st = slp_items<slp_calcstack_entry>(p, A_CALCSTAK);
  st[0] = {0, 1, SLP_K_END, 0, 0};
  st[1] = {7.0, 1, SLP_K_FIRST, 0, 0};     /* d/dx1 */
  st[2] = {-5.0, 2, SLP_K_FIRST, 0, 0};    /* d/dx2 */
  st[3] = {99.0, 1, SLP_K_SECOND, 0, 2};   /* a second partial */
  st[4] = {6.0, 0, SLP_K_VALUE, 0, 0};
  st[5] = {0, 4, SLP_K_END, 0, 0};
  d->used = 5;
  return 0;
}

namespace {
class LinStack : public LinTest {
 protected:
  void SetUp() override {
    LinTest::SetUp();
    saved = lin_route;
    lin_route.eval_with_derivatives = prepared_group;
  }
  void TearDown() override {
    lin_route = saved;
    LinTest::TearDown();
  }
  lin_routes saved{};
  int derivatives() {
    frec().flags &= ~(LIN_F_VALUE | LIN_F_DERIVS);
    int domain = 0;
    return slp_coef_formula_derivatives(p, fnum, 1, 1, 0, 1, 1, 0, 0x04, 1, &domain);
  }
};
}  // namespace

TEST_F(LinStack, PartialsAreCollectedIntoTheRunAndSecondsWithoutASlotDropped) {
  g_fail = 0;
  build("c0 c1 *", 2, 3);
  ASSERT_EQ(derivatives(), 0);
  EXPECT_EQ(run()[0].value, 6);            /* the value is not overwritten */
  EXPECT_EQ(run()[1].value, 7);
  EXPECT_EQ(run()[2].value, -5);
  EXPECT_EQ(slp_coefs(p)[1].errors, 0);
}

TEST_F(LinStack, FailedEvaluationCountsAndFallsBackToDifferences) {
  g_fail = 1;
  build("c0 c1 *", 2, 3);
  ASSERT_EQ(derivatives(), 0);
  EXPECT_NEAR(run()[1].value, 3, 1e-9);
  EXPECT_NEAR(run()[2].value, 2, 1e-9);
  EXPECT_EQ(slp_coefs(p)[1].errors, 1);
  EXPECT_EQ(slp_ia(p, SLP_C_TOTALEVALERRORS), 1);
  g_fail = 0;
}
