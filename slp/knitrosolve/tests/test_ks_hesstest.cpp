/* The Hessian tests: the test driver before the solve and the heavy-duty
 * tests of the Hessian callback, on a correct and on a deliberately wrong
 * Hessian and Jacobian structure, with the progress output they print. */
#include <gtest/gtest.h>

#include "hs_table.h"
#include "ks_standin.h"

#include <algorithm>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

/* runs fn on the link inside the solve and returns its result */
int inside(ks_hs &h, std::function<int(TSLPprob, slp_knitro_link &)> fn, std::string *out) {
  int rc = -99;
  ks_s.body = [&](double *, double *, double *, void *user) {
    TSLPprob p = ((slp_knitro_user *)user)->problem;
    CaptureStdout();
    rc = fn(p, *slp_knitro_link_of(p));
    *out = GetCapturedStdout();
  };
  h.solve();
  return rc;
}

size_t count(const std::string &s, char c) { return (size_t)std::count(s.begin(), s.end(), c); }

TEST(KsHessTest, DriverPassesOnTheCallbacksHessian) {
  for (const char *name : {"HS071", "HS007", "HS065", "HS043"}) {
    ks_standin_install();
    ks_hs h(name);
    std::string out;
    int n = 0, m = 0;
    int rc = inside(h, [&](TSLPprob p, slp_knitro_link &L) {
      n = L.n, m = L.m;
      return slp_knitro_hessian_test(p, L);
    }, &out);
    EXPECT_EQ(rc, 0) << name << "\n" << out;
    EXPECT_EQ(out.rfind("Heavy duty Hessian callback tests", 0), 0u) << out;
    EXPECT_NE(out.find("Hessian tests complete\n"), std::string::npos);
    EXPECT_EQ(count(out, '!'), 4u);
    EXPECT_EQ(count(out, '.'), 4u * n * m) << name;
    EXPECT_EQ(count(out, ':'), 4u * n * n + 4) << name;   /* and the colon of each "LOC:" */
    EXPECT_NE(out.find("LOC: x1 x x1\n"), std::string::npos) << out.substr(0, 200);
  }
}

TEST(KsHessTest, DriverFailsOnAWrongHessian) {
  ks_standin_install();
  ks_hs h("HS071");
  std::string out;
  int rc = inside(h, [](TSLPprob p, slp_knitro_link &L) {
    /* a second copy of an off-diagonal element (x3 x4 of the product row)
     * doubles its entry */
    int k = 0;
    while (k < L.n_hess_elems && L.hess_elem_col1[k] == L.hess_elem_col2[k]) ++k;
    L.hess_elem_formula.push_back(L.hess_elem_formula[k]);
    L.hess_elem_col1.push_back(L.hess_elem_col1[k]);
    L.hess_elem_col2.push_back(L.hess_elem_col2[k]);
    L.hess_elem_row.push_back(L.hess_elem_row[k]);
    L.hess_elem_pos.push_back(L.hess_elem_pos[k]);
    L.hess_elem_mult.push_back(L.hess_elem_mult[k]);
    L.hess_elem_slot.push_back(0);
    ++L.n_hess_elems;
    return slp_knitro_hessian_test(p, L);
  }, &out);
  EXPECT_EQ(rc, -3) << out;
  EXPECT_EQ(out.find("Hessian tests complete"), std::string::npos);
  EXPECT_EQ(count(out, '!'), 0u);
}

TEST(KsHessTest, DriverFailsTheCountOnARepeatedJacobianEntry) {
  ks_standin_install();
  ks_hs h("HS071");
  std::string out;
  int rc = inside(h, [](TSLPprob p, slp_knitro_link &L) {
    L.jac_vars.push_back(L.jac_vars[L.nnz_j - 1]);
    L.jac_cons.push_back(L.jac_cons[L.nnz_j - 1]);
    ++L.nnz_j;
    ++L.n_nonlin_jac;
    return slp_knitro_hessian_test(p, L);
  }, &out);
  EXPECT_EQ(rc, -3) << out;
}

TEST(KsHessTest, DriverFailsTheCountOnAMissingHessianEntry) {
  ks_standin_install();
  ks_hs h("HS071");
  std::string out;
  int rc = inside(h, [](TSLPprob p, slp_knitro_link &L) {
    /* a structural pair no element fills and no difference sees */
    L.hess_rows.push_back(L.n - 1);
    L.hess_cols.push_back(L.n - 1);
    ++L.nnz_h;
    L.hess_rows.push_back(L.n - 1);
    L.hess_cols.push_back(L.n - 1);
    ++L.nnz_h;
    return slp_knitro_hessian_test(p, L);
  }, &out);
  EXPECT_EQ(rc, 1) << out;
}

/* The heavy-duty tests compare at the callback's point. Their cut of tiny
 * differences multiplies the difference by the largest Lagrangian value
 * (as the callbacks' tests are meant to), so at small multipliers every
 * difference quotient is cut to 0 and an entry above 0.001 fails even
 * when right; their result is not used by the solve. Checked here: the
 * output and the failure on a wrong Hessian. */
TEST(KsHessTest, HeavyDutyTestsAtTheCallbacksPoint) {
  for (int request : {3, 8}) {
    ks_standin_install();
    ks_hs h("HS071");
    std::string out;
    int rc = inside(h, [request](TSLPprob p, slp_knitro_link &L) {
      std::vector<double> x = L.x_initial, lambda(L.m + L.n, 1.5), H(L.nnz_h);
      slp_knitro_user u{p, 0, nullptr, nullptr, 0, 1};
      slp_knitro_hess_cb(request, L.n, L.m, L.nnz_j, L.nnz_h, x.data(), lambda.data(), nullptr, nullptr,
                         nullptr, nullptr, H.data(), nullptr, &u);
      for (double &v : H) v += 1.0;
      return slp_knitro_hess_cb_tests(request, L, p, x.data(), lambda.data(), H.data());
    }, &out);
    EXPECT_EQ(rc, 1) << request << "\n" << out;
    EXPECT_EQ(out.rfind("Heavy duty Hessian callback tests", 0), 0u) << out;
    EXPECT_NE(out.find("OBJ LOC: x3 \n"), std::string::npos) << out.substr(0, 300);
    EXPECT_EQ(out.find("Hessian tests complete"), std::string::npos);
  }
}

TEST(KsHessTest, SolveStopsWhenTheDriversTestFails) {
  /* with the Hessian by differences (mode 1, as construction sets it for
   * the control 12361 at 1; otherwise it is analytic), differences of a quartic row taken with a step of 0.5 and
   * more give a wrong Hessian: the test before the solve fails and the
   * solve ends */
  for (double delta : {1e-4, 0.5}) {
    ks_standin_install();
    ks_hs h("HS007");
    slp_ia(h.p, KS_HESSIAN_MODE) = 1;
    slp_ic(h.p, KS_TESTDERIVATIVES) = 1;
    slp_dc(h.p, KS_DELTA_A) = delta;
    slp_dc(h.p, KS_DELTA_R) = delta;
    bool solved = false;
    ks_s.body = [&](double *, double *, double *, void *) { solved = true; };
    CaptureStdout();
    int rc = h.solve();
    std::string out = GetCapturedStdout();
    EXPECT_EQ(ks_s.checked, 1);
    EXPECT_EQ(rc, delta < 0.1 ? 0 : 32) << out << h.log;
    EXPECT_EQ(solved, delta < 0.1);
  }
}

}  // namespace
