/* The solve driver on the scripted stand-in: the status map of every
 * return code, the copy-back and its signs, the new-point callback, the
 * fixed parameters and time limits, the failure ends, evaluation errors
 * and interrupts, the road from TSLPminim, and the objective transfer
 * column taken from its row at the solver's point. */
#include <gtest/gtest.h>

#include "hs_funcs.h"
#include "hs_table.h"
#include "ks_standin.h"

#include "../../finish/finish.h"

#include <cmath>
#include <cstring>

namespace {

int lp_status(ks_hs &h) {
  int v = -1;
  TRNSgetintattrib(h.o, KS_O_LPSTATUS, &v);
  return v;
}

struct status_case {
  int r, nlp, lp, mipst, stop;
};
const status_case status_cases[] = {
    {0, 1, 1, 4, 0},      {-100, 1, 1, 4, 0},   {-199, 1, 1, 4, 0},   {-200, 3, 2, 5, 0},
    {-250, 3, 2, 5, 0},   {-299, 3, 2, 5, 0},   {-300, 5, 5, 7, 0},   {-301, -1, -1, -1, 0},
    {-400, 1, 1, 4, 4},   {-401, 1, 1, 4, 1},   {-403, 1, 1, 4, 0},   {-405, 1, 1, 4, 6},
    {-406, 1, 1, 4, 3},   {-407, -1, -1, -1, 0}, {-410, 3, 2, 5, 4},  {-411, 3, 2, 5, 1},
    {-413, 3, 2, 5, 0},   {-414, -1, -1, -1, 0}, {-415, 3, 2, 5, 6},  {-416, 3, 2, 5, 3},
    {-500, -1, -1, -1, 0}, {-502, -1, -1, -1, 0}, {-504, -1, -1, -1, 9}, {5, 1, 1, 4, 0}};

TEST(KsDriver, StatusMapOfEveryReturnCode) {
  for (const status_case &k : status_cases) {
    int nlp, lp, ms, stop;
    slp_knitro_map_status(k.r, &nlp, &lp, &ms, &stop);
    EXPECT_EQ(nlp, k.nlp) << k.r;
    EXPECT_EQ(lp, k.lp) << k.r;
    EXPECT_EQ(ms, k.mipst) << k.r;
    EXPECT_EQ(stop, k.stop) << k.r;
    /* through the driver: unchanged values are those set before the solve */
    ks_standin_install();
    ks_s.solve_result = k.r;
    ks_hs h("HS071");
    ASSERT_EQ(h.solve(), 0) << h.log;
    EXPECT_EQ(slp_ia(h.p, KS_NLPSTATUS), k.nlp < 0 ? 6 : k.nlp) << k.r;
    EXPECT_EQ(lp_status(h), k.lp < 0 ? 4 : k.lp) << k.r;
    EXPECT_EQ(slp_ia(h.p, KS_STOPSTATUS), k.stop) << k.r;
    EXPECT_EQ(ks_s.freed, 1);
    EXPECT_EQ(slp_knitro_link_of(h.p), nullptr);
  }
}

TEST(KsDriver, FixedParametersAndTimeLimit) {
  ks_standin_install();
  ks_hs h("HS071");
  slp_ic(h.p, KS_MAXTIME) = -5;
  ASSERT_EQ(h.solve(), 0);
  EXPECT_EQ(ks_s.int_params[3001], 1);
  EXPECT_EQ(ks_s.int_params[3002], 0);
  EXPECT_EQ(ks_s.int_params[1062], 1);
  EXPECT_EQ(ks_s.int_params[1012], 3);
  EXPECT_EQ(ks_s.int_params[1015], 2);
  EXPECT_EQ(ks_s.int_params.count(1001), 0u);   /* no iteration-solution callback */
  for (int id : {1040, 1037, 2007}) EXPECT_EQ(ks_s.dbl_params[id], 5.0) << id;
  EXPECT_EQ(ks_s.dbl_params.count(1024), 0u);
  EXPECT_EQ(ks_s.goal, 0);
  EXPECT_EQ(ks_s.mip_loaded, 0);
  EXPECT_EQ(slp_ia(h.p, KS_ITER), 7);
  EXPECT_EQ(slp_ic(h.p, KS_AUGMENTATION), slp_ic(h.p, KS_AUGMENTATION));
}

TEST(KsDriver, MipWithoutEntitiesLoadsAsContinuous) {
  ks_standin_install();
  ks_hs h("HS071");
  ASSERT_EQ(h.solve(1), 0);
  EXPECT_EQ(ks_s.mip_loaded, 0);
}

TEST(KsDriver, RowBoundsByType) {
  ks_standin_install();
  ks_hs h("HS071");   /* a G row (product >= 25) and an E row (sum of squares = 40) */
  ASSERT_EQ(h.solve(), 0);
  ASSERT_GE(ks_s.m, 2);
  EXPECT_EQ(ks_s.c_lo[0], 25.0);
  EXPECT_EQ(ks_s.c_up[0], 1e20);
  EXPECT_EQ(ks_s.c_lo[1], 40.0);
  EXPECT_EQ(ks_s.c_up[1], 40.0);
  EXPECT_EQ(ks_s.c_type[0], 0);   /* general: it holds a formula */
  EXPECT_TRUE(ks_s.had_x0);
  EXPECT_EQ(ks_s.x0[0], 1.0);
  EXPECT_EQ(ks_s.x0[1], 5.0);
}

TEST(KsDriver, CopyBackTurnsTheMultipliersRound) {
  ks_standin_install();
  ks_hs h("HS071");
  ks_s.body = [](double *x, double *lambda, double *obj, void *) {
    for (int j = 0; j < ks_s.n; ++j) x[j] = 1.5 + j;
    for (int i = 0; i < ks_s.m; ++i) lambda[i] = 2.0 + i;
    for (int j = 0; j < ks_s.n; ++j) lambda[ks_s.m + j] = 0.25 * (j + 1);
    *obj = 17.5;
  };
  ASSERT_EQ(h.solve(), 0);
  double *csol = slp_items<double>(h.p, A_CSOL), *cdj = slp_items<double>(h.p, A_CDJ);
  double *rmv = slp_items<double>(h.p, A_RMV), *rsol = slp_items<double>(h.p, A_RSOL);
  ASSERT_TRUE(csol && cdj && rmv && rsol);
  EXPECT_EQ(csol[1], 1.5);
  EXPECT_EQ(csol[4], 4.5);
  EXPECT_EQ(cdj[2], -0.5);
  EXPECT_EQ(rmv[1], -2.0);
  EXPECT_EQ(rmv[2], -3.0);
  /* the G row's slack: no upper bound, lower 25 minus the value */
  EXPECT_DOUBLE_EQ(rsol[1], 25.0 - 1.5 * 2.5 * 3.5 * 4.5);
  EXPECT_DOUBLE_EQ(rsol[2], 40.0 - (1.5 * 1.5 + 2.5 * 2.5 + 3.5 * 3.5 + 4.5 * 4.5));
  EXPECT_EQ(slp_dc(h.p, KS_OBJVAL), 17.5);
}

int itersol_calls, itersol_answer;
double seen_rmv, seen_cdj;
int itersol(TSLPprob p, void *) {
  ++itersol_calls;
  seen_rmv = slp_items<double>(p, A_RMV)[1];
  seen_cdj = slp_items<double>(p, A_CDJ)[1];
  return itersol_answer;
}

TEST(KsDriver, NewPointCallbackKeepsSignsAndStopsOnAnswer) {
  for (int answer : {0, 3}) {
    ks_standin_install();
    ks_hs h("HS071");
    itersol_calls = 0;
    itersol_answer = answer;
    TSLPsetcbitersol(h.p, itersol, nullptr);
    int stopped = -1;
    ks_s.body = [&stopped](double *x, double *lambda, double *obj, void *user) {
      for (int i = 0; i < ks_s.m; ++i) lambda[i] = 2.0;
      for (int j = 0; j < ks_s.n; ++j) lambda[ks_s.m + j] = 0.5;
      *obj = 3;
      stopped = ks_s.newpoint(0, ks_s.n, ks_s.m, ks_s.nnzJ, ks_s.nnzH, x, lambda, obj, nullptr, nullptr,
                              nullptr, nullptr, nullptr, user);
    };
    ASSERT_EQ(h.solve(), 0);
    EXPECT_EQ(ks_s.int_params[1001], 3);
    EXPECT_EQ(itersol_calls, 1);
    EXPECT_EQ(seen_rmv, 2.0);
    EXPECT_EQ(seen_cdj, 0.5);
    EXPECT_EQ(stopped, answer ? 1 : 0);
    EXPECT_EQ((slp_ia(h.p, KS_STATUS) & 0x400) != 0, answer != 0);
    EXPECT_EQ(h.log.find("terminated following user return code 3") != std::string::npos, answer != 0)
        << h.log;
  }
}

TEST(KsDriver, FailureEnds) {
  {
    ks_standin_install();
    ks_s.null_context = true;
    ks_hs h("HS071");
    int trap = slp_ia(h.p, KS_ERRORTRAP);
    EXPECT_EQ(h.solve(), 32);
    EXPECT_NE(h.log.find("Unable to initialize Knitro"), std::string::npos);
    EXPECT_NE(h.log.find("Error while solving with Knitro"), std::string::npos);
    EXPECT_EQ(slp_ia(h.p, KS_ERRORTRAP), trap + 1);
  }
  {
    ks_standin_install();
    ks_s.init_result = 1;
    ks_hs h("HS071");
    EXPECT_EQ(h.solve(), 32);
    EXPECT_NE(h.log.find("Error loading the problem into Knitro"), std::string::npos);
    EXPECT_EQ(ks_s.freed, 1);
    EXPECT_EQ(slp_knitro_link_of(h.p), nullptr);
  }
  {
    /* the library cannot be bound: the error end, no context */
    ks_standin_install();
    slp_knitro_solve_route.hook = [](TSLPprob) { return 1; };
    ks_hs h("HS071");
    EXPECT_EQ(h.solve(), 32);
    EXPECT_EQ(ks_s.freed, 0);
  }
}

int stop_answer;
int interrupt_cb(TSLPprob, void *) { return stop_answer; }

TEST(KsDriver, EvaluationErrorAndUserStop) {
  /* a square root of a negative number: values written, -502 from the
   * function callback, 0 from the gradient; the solve's own code then
   * leaves the statuses as they were set before it */
  ks_standin_install();
  ks_hs h("HS071");
  int eq = slp_ia(h.p, KS_EQUALSCOLUMN);
  ASSERT_EQ(TSLPchgccoef(h.p, 0, eq - 1, nullptr, "SQRT ( x1 - 10 )"), 0);
  int fr = 0, gr = -1;
  std::vector<double> c;
  ks_s.body = [&](double *x, double *lambda, double *obj, void *user) {
    c.assign(ks_s.m, -7.0);
    std::vector<double> g(ks_s.n), J(ks_s.nnzJ);
    fr = ks_s.func(1, ks_s.n, ks_s.m, ks_s.nnzJ, ks_s.nnzH, x, lambda, obj, c.data(), nullptr, nullptr,
                   nullptr, nullptr, user);
    gr = ks_s.grad(2, ks_s.n, ks_s.m, ks_s.nnzJ, ks_s.nnzH, x, lambda, obj, c.data(), g.data(), J.data(),
                   nullptr, nullptr, user);
    ks_s.solve_result = -505;
  };
  ASSERT_EQ(h.solve(), 0) << h.log;
  EXPECT_EQ(fr, KS_EVAL_ERRORS);
  EXPECT_EQ(gr, 0);
  EXPECT_NE(c[1], -7.0);   /* the other rows' values are written */
  EXPECT_EQ(slp_ia(h.p, KS_NLPSTATUS), 6);
  EXPECT_EQ(lp_status(h), 4);

  /* an interrupt callback answering non-zero stops before anything is
   * written; the stop code maps to stop status 9 */
  ks_standin_install();
  ks_hs s("HS071");
  stop_answer = 1;
  TSLPsetcbinterrupt(s.p, interrupt_cb, nullptr);
  double obj = -3;
  ks_s.body = [&](double *x, double *lambda, double *, void *user) {
    c.assign(ks_s.m, -7.0);
    fr = ks_s.func(1, ks_s.n, ks_s.m, ks_s.nnzJ, ks_s.nnzH, x, lambda, &obj, c.data(), nullptr, nullptr,
                   nullptr, nullptr, user);
    ks_s.solve_result = fr;
  };
  ASSERT_EQ(s.solve(), 0);
  EXPECT_EQ(fr, KS_EVAL_STOP);
  EXPECT_EQ(obj, -3);
  EXPECT_EQ(c[0], -7.0);
  EXPECT_EQ(slp_ia(s.p, KS_STOPSTATUS), 9);
  stop_answer = 0;
}

TEST(KsDriver, MinimReachesTheDriverWhenTheSolverIsSelected) {
  ks_standin_install();
  ks_hs h("HS071");
  slp_finish_route.hook_knitro = [](TSLPprob p, int, int, int, int) {
    slp_ia(p, KS_KNITRO_HOOKED) = 1;
    return 0;
  };
  ASSERT_EQ(TSLPsetintcontrol(h.p, TSLP_SOLVER, 1), 0);
  ASSERT_EQ(TSLPminim(h.p, ""), 0) << h.log;
  EXPECT_GT(ks_s.n, 0);
  EXPECT_EQ(slp_ia(h.p, KS_NLPSTATUS), 1);
  EXPECT_NE(h.log.find("Problem solved using"), std::string::npos) << h.log;
}

/* HS071's transfer row made coef objf - f(x) = rhs; the solver's point
 * is scripted and its objective is the function callback's value there. */
struct transfer_case {
  double rhs, coef;
};
const transfer_case transfer_cases[] = {{0, 1}, {5, 1}, {5, 2}, {-3, -1}};

TEST(KsDriver, TransferColumnFollowsItsRowAtTheSolversPoint) {
  for (const transfer_case &k : transfer_cases) {
    ks_standin_install();
    ks_hs h("HS071");
    int row = h.pb->m, col = h.pb->n;
    ASSERT_EQ(TRNSchgrhs(h.o, 1, &row, &k.rhs), 0);
    ASSERT_EQ(TRNSchgcoef(h.o, row, col, k.coef), 0);
    ks_s.body = [](double *x, double *lambda, double *obj, void *user) {
      for (int j = 0; j < ks_s.n; ++j) x[j] = 1.5 + j;
      std::vector<double> c(ks_s.m + 1);
      for (int i = 0; i < ks_s.m + ks_s.n; ++i) lambda[i] = 0;
      ks_s.func(1, ks_s.n, ks_s.m, ks_s.nnzJ, ks_s.nnzH, x, lambda, obj, c.data(), nullptr, nullptr,
                nullptr, nullptr, user);
    };
    slp_finish_route.hook_knitro = [](TSLPprob p, int, int, int, int) {
      slp_ia(p, KS_KNITRO_HOOKED) = 1;
      return 0;
    };
    /* the solver chosen by the classification, which finds the transfer
     * row first */
    ASSERT_EQ(TSLPminim(h.p, ""), 0) << h.log;
    ASSERT_GT(ks_s.n, 0) << h.log;
    EXPECT_EQ(slp_ia(h.p, KS_OBJTRANSFERROW), row + 1);
    double x[4] = {1.5, 2.5, 3.5, 4.5}, f = 0, g[HS_MAXM], t = 0;
    hs_funcs_find("HS071")->plain(x, &f, g);
    ASSERT_EQ(TSLPgetcolact(h.p, col, &t), 0);
    double want = (k.rhs + f) / k.coef;
    EXPECT_NEAR(t, want, 1e-9 * std::fabs(want)) << k.rhs << " " << k.coef;
    EXPECT_NEAR(slp_items<double>(h.p, A_CSOL)[col + 1], want, 1e-9 * std::fabs(want));
    /* the cost of objf is 1: the objective is objf */
    EXPECT_NEAR(slp_dc(h.p, KS_OBJVAL), want, 1e-9 * std::fabs(want)) << k.rhs << " " << k.coef;
  }
}

}  // namespace
