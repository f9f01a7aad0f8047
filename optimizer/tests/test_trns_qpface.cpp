/* Convex QPs whose optimum lies on a face of the rows that runs without
 * end along a direction the objective's linearisation there is flat on
 * (free columns, an equality row and a row at its limit leave such a
 * direction). The LP that proves an answer by that linearisation has its
 * optimum on the whole face, and the simplex ended it 1e10 out, where
 * rounding took 2.5e-5 off the bound: the exact optimum -3.6 of the
 * reported QP came back with LP status "unsolved" and no solution. Each
 * answer is checked against the exact oracle of trns_qp_oracle.h: the
 * reported QP in both senses and with an integer column, and random QPs
 * of the same shape. */
#include "trns_qp_oracle.h"
#include "trns_test_util.h"

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

/* min -4x0 + 5x1 + 3x0^2 + x1^2 - x1x2 + x2^2 over -3x0 - x1 = -3,
 * -2x1 + 3x2 <= -3, x0 - x1 >= -1, x0 >= 0, x1 free, x2 <= 3: the optimum
 * -3.6 at (1.6, -1.8, -2.2), the rows' face through it unbounded along
 * (1, -3, -2). */
Qp reported_face_qp(bool maximise, bool x0_integer) {
  Qp qp;
  qp.n = 3, qp.m = 3;
  qp.c = {-4, 5, 0};
  qp.q = {6, 0, 0, 0, 2, -1, 0, -1, 2};
  qp.a = {-3, -1, 0, 0, -2, 3, 1, -1, 0};
  qp.b = {-3, -3, -1};
  qp.sense = "ELG";
  qp.lo = {0, -INFINITY, -INFINITY};
  qp.up = {x0_integer ? 3 : INFINITY, INFINITY, 3};
  qp.integer = {(char)x0_integer, 0, 0};
  qp.maximise = maximise;
  return qp;
}

/* A seeded random QP of that shape: 3 or 4 columns, free or bounded on
 * one side, an equality row and one or two inequality rows, all holding
 * at the point of all ones (the equality and the first inequality at
 * their limit), a strictly convex objective. */
Qp random_face_qp(std::mt19937 &rng) {
  std::uniform_int_distribution<int> coef(-3, 3), size(3, 4), kind(0, 2);
  Qp qp;
  qp.n = size(rng), qp.m = 2 + (int)(rng() % 2);
  int n = qp.n;
  qp.q = trns_test_convex_q(rng, coef, n);
  for (int j = 0; j < n; ++j) {
    qp.c.push_back(4 * coef(rng));
    qp.integer.push_back(0);
    int k = kind(rng);
    qp.lo.push_back(k == 1 ? -1 : -INFINITY);
    qp.up.push_back(k == 2 ? 3 : INFINITY);
  }
  for (int r = 0; r < qp.m; ++r) {
    double at = 0;
    for (int j = 0; j < n; ++j) {
      qp.a.push_back(coef(rng));
      at += qp.a.back();
    }
    char s = r == 0 ? 'E' : "LG"[rng() % 2];
    qp.sense += s;
    qp.b.push_back(r < 2 ? at : s == 'L' ? at + 1 : at - 1);
  }
  qp.maximise = rng() % 2 == 0;
  return qp;
}

std::string face_qp_lp(const Qp &qp) {
  std::ostringstream t;
  t.precision(17);
  t << trns_test_qp_lp_head(qp.n, qp.m, qp.q, qp.c, qp.a, qp.b, qp.sense, qp.maximise);
  for (int j = 0; j < qp.n; ++j) {
    if (std::isinf(qp.lo[j]) && std::isinf(qp.up[j])) t << " x" << j << " free\n";
    else if (std::isinf(qp.lo[j])) t << " -inf <= x" << j << " <= " << qp.up[j] << "\n";
    else if (std::isinf(qp.up[j])) t << " x" << j << " >= " << qp.lo[j] << "\n";
    else t << " " << qp.lo[j] << " <= x" << j << " <= " << qp.up[j] << "\n";
  }
  bool any = false;
  for (int j = 0; j < qp.n; ++j)
    if (qp.integer[j]) t << (any ? "" : "general\n") << " x" << j << "\n", any = true;
  t << "end\n";
  return t.str();
}

class TrnsQpFace : public TrnsTest {
 protected:
  std::string dir = trns_tempdir();

  void load(const Qp &qp) {
    std::string file = dir + "/m.lp";
    std::ofstream(file) << face_qp_lp(qp);
    ASSERT_EQ(TRNSreadprob(p, file.c_str(), ""), 0) << lasterror();
  }

  /* Solved as a QP (or searched as an MIQP with no gap): optimal at the
   * oracle's optimum. */
  void expect_optimum(const Qp &qp) {
    load(qp);
    bool mip = false;
    for (char i : qp.integer) mip = mip || i;
    double least = mip ? least_over_integers(qp)
                       : least_over_active_sets(qp, std::vector<double>(qp.n, 0.0));
    ASSERT_TRUE(std::isfinite(least)) << "the oracle has no optimum";
    double want = qp.maximise ? -least : least;
    if (mip) {
      TRNSsetdblcontrol(p, TRNS_MIPRELSTOP, 0);
      TRNSsetdblcontrol(p, TRNS_MIPABSSTOP, 0);
      ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
      ASSERT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
      EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), want, 1e-6 * (1 + std::fabs(want)));
      return;
    }
    ASSERT_EQ(TRNSlpoptimize(p, ""), 0) << lasterror();
    ASSERT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_OPTIMAL);
    EXPECT_NEAR(dblattr(TRNS_LPOBJVAL), want, 1e-6 * (1 + std::fabs(want)));
  }
};

TEST_F(TrnsQpFace, ReportedQpOnAnEndlessFlatFaceIsOptimalAtItsOptimum) {
  struct Case {
    const char *name;
    bool maximise, integer;
    double optimum; /* of the minimised form */
  } cases[] = {{"minimised", false, false, -3.6},
               {"maximised negated", true, false, -3.6},
               {"minimised, x0 integer in 0..3", false, true, NAN},
               {"maximised negated, x0 integer in 0..3", true, true, NAN}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Qp qp = reported_face_qp(c.maximise, c.integer);
    if (!std::isnan(c.optimum)) {
      EXPECT_NEAR(least_over_active_sets(qp, std::vector<double>(3, 0.0)), c.optimum, 1e-9);
    }
    expect_optimum(qp);
  }
}

TEST_F(TrnsQpFace, RandomQpsOnFacesOfFreeColumnsEndAtTheirOptimum) {
  std::mt19937 rng(111001);
  for (int k = 0; k < 400; ++k) {
    Qp qp = random_face_qp(rng);
    if (!std::isfinite(least_over_active_sets(qp, std::vector<double>(qp.n, 0.0)))) continue;
    SCOPED_TRACE("random " + std::to_string(k) + "\n" + face_qp_lp(qp));
    expect_optimum(qp);
  }
}

}  // namespace
