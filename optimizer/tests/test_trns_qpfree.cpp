/* Convex QPs and MIQPs with free columns and columns bounded on one side,
 * some of them in no row: a free column only in the objective, tied to
 * another by a cross term, sent the barrier to a point a thousand units
 * out, which was then called optimal because the objective's
 * linearisation there has no least value. Each answer is checked against
 * an exact oracle: the least objective over every active set of bounds
 * and rows (the objectives are strictly convex, so the least feasible
 * stationary point of those is the optimum), over every integer value for
 * MIQPs; a minimised QP's answer also holds the optimality conditions at
 * its own multipliers. And a QP whose rows have no point, on which the
 * barrier ended the process, is infeasible. */
#include "trns_qp_oracle.h"
#include "trns_test_util.h"

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

/* The reported model: x0 free in the row, x3 free in no row and tied to
 * x0 by a cross term; maximised (its optimum 1013/123), minimised
 * negated, and with x2 integer (97/12). */
Qp reported(bool maximise, bool x2_integer) {
  Qp qp;
  qp.n = 4, qp.m = 1;
  qp.c = {0, 3, -5, 4};
  qp.q = {4, 0, 0, 3, 0, 6, 0, 0, 0, 0, 2, 0, 3, 0, 0, 6};
  qp.a = {3, 3, 1, 0};
  qp.b = {6};
  qp.sense = "E";
  qp.lo = {-INFINITY, 0, 0, -INFINITY};
  qp.up = {INFINITY, 5, 4, INFINITY};
  qp.integer = {0, 0, (char)x2_integer, 0};
  qp.maximise = maximise;
  return qp;
}

/* A seeded random strictly convex QP: each column free, bounded below or
 * above only, or boxed (integer ones boxed in 0..2 when integers), a
 * third of them in no row; the rows hold at the point of all ones. */
Qp random_qp(std::mt19937 &rng, bool integers) {
  std::uniform_int_distribution<int> coef(-3, 3), size(2, 4), kind(0, 3), rows(0, 3);
  Qp qp;
  qp.n = size(rng), qp.m = rows(rng);
  int n = qp.n;
  qp.q = trns_test_convex_q(rng, coef, n);
  for (int j = 0; j < n; ++j) {
    qp.c.push_back(4 * coef(rng));
    bool integer = integers && j < 2 && rng() % 2 == 0;
    qp.integer.push_back(integer);
    int k = integer ? 3 : kind(rng);
    const double lows[] = {-3, 0, 1}, ups[] = {1, 2, 4};
    qp.lo.push_back(k == 0 || k == 2 ? -INFINITY : k == 3 && integer ? 0 : lows[rng() % 3]);
    qp.up.push_back(k == 0 || k == 1 ? INFINITY : k == 3 && integer ? 2 : ups[rng() % 3]);
    if (k == 3 && !integer) qp.lo.back() = -2, qp.up.back() = 3;
  }
  std::vector<char> in_rows(n);
  for (int j = 0; j < n; ++j) in_rows[j] = rng() % 3 != 0;
  for (int r = 0; r < qp.m; ++r) {
    double at = 0;
    for (int j = 0; j < n; ++j) {
      qp.a.push_back(in_rows[j] ? coef(rng) : 0);
      at += qp.a.back();
    }
    int s = rng() % 3;
    qp.sense += "LGE"[s];
    qp.b.push_back(s == 0 ? at + (double)(rng() % 3) : s == 1 ? at - (double)(rng() % 3) : at);
  }
  qp.maximise = rng() % 2 == 0;
  return qp;
}

class TrnsQpFree : public TrnsTest {
 protected:
  std::string dir = trns_tempdir();
  std::string write(const Qp &qp) {
    std::string file = dir + "/m.lp";
    std::ofstream(file) << qp.lp();
    return file;
  }

  /* The continuous QP solved: optimal at the oracle's optimum, and when
   * minimised with multipliers that prove it. */
  void expect_qp_optimum(const Qp &qp) {
    ASSERT_EQ(TRNSreadprob(p, write(qp).c_str(), ""), 0) << lasterror();
    ASSERT_EQ(TRNSlpoptimize(p, ""), 0) << lasterror();
    double least = least_over_active_sets(qp, std::vector<double>(qp.n, 0.0));
    ASSERT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_OPTIMAL);
    std::vector<double> x(qp.n), y(std::max(qp.m, 1));
    ASSERT_EQ(TRNSgetlpsol(p, x.data(), nullptr, y.data(), nullptr), 0);
    std::ostringstream at;
    for (int j = 0; j < qp.n; ++j) at << " " << x[j];
    double want = qp.maximise ? -least : least;
    EXPECT_NEAR(dblattr(TRNS_LPOBJVAL), want, 1e-6 * (1 + std::fabs(least))) << "at x =" << at.str();
    if (!qp.maximise) {
      EXPECT_EQ(qp.violated(x.data(), y.data()), "") << "at x =" << at.str();
    }
  }

  /* The MIQP searched with no gap: optimal at the oracle's optimum. */
  void expect_miqp_optimum(const Qp &qp) {
    ASSERT_EQ(TRNSreadprob(p, write(qp).c_str(), ""), 0) << lasterror();
    TRNSsetdblcontrol(p, TRNS_MIPRELSTOP, 0);
    TRNSsetdblcontrol(p, TRNS_MIPABSSTOP, 0);
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
    double least = least_over_integers(qp);
    ASSERT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
    double want = qp.maximise ? -least : least;
    EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), want, 1e-6 * (1 + std::fabs(least)));
  }
};

TEST_F(TrnsQpFree, ReportedFreeColumnInNoRowEndsAtTheOptimum) {
  struct Case {
    const char *name;
    bool maximise, integer;
    double optimum;
  } cases[] = {{"maximised", true, false, 1013.0 / 123},
               {"minimised negated", false, false, -1013.0 / 123},
               {"maximised with x2 integer", true, true, 97.0 / 12},
               {"minimised with x2 integer", false, true, -97.0 / 12}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Qp qp = reported(c.maximise, c.integer);
    double least = c.integer ? least_over_integers(qp) : least_over_active_sets(qp, std::vector<double>(4, 0.0));
    EXPECT_NEAR(c.maximise ? -least : least, c.optimum, 1e-9); /* the oracle agrees */
    if (c.integer) expect_miqp_optimum(qp);
    else expect_qp_optimum(qp);
  }
}

TEST_F(TrnsQpFree, RandomQpsWithFreeAndHalfBoundedColumnsEndAtTheirOptimum) {
  std::mt19937 rng(98001);
  for (int k = 0; k < 600; ++k) {
    Qp qp = random_qp(rng, false);
    SCOPED_TRACE("random " + std::to_string(k) + "\n" + qp.lp());
    expect_qp_optimum(qp);
  }
}

TEST_F(TrnsQpFree, RandomMiqpsWithFreeAndHalfBoundedColumnsEndAtTheirOptimum) {
  std::mt19937 rng(98002);
  for (int k = 0; k < 300; ++k) {
    Qp qp = random_qp(rng, true);
    SCOPED_TRACE("random " + std::to_string(k) + "\n" + qp.lp());
    expect_miqp_optimum(qp);
  }
}

}  // namespace

/* A QP whose equality rows contradict each other (-x0 + 2x1 = 2 and
 * -2x0 + 3x1 = -2 meet at x1 = 6, beyond x1's bound): the barrier ended
 * the process on it, as a QP of its own and as the root of its MIQP. */
TEST_F(TrnsQpFree, QpWhoseRowsHaveNoPointIsInfeasible) {
  const char *lp =
      "minimize\n obj: 3 x1 + [ 2 x0 ^ 2 ] / 2\nsubject to\n r0: - 2 x0 - x1 <= -1\n"
      " r1: - 2 x0 + 3 x1 = -2\n r2: - x0 + 2 x1 = 2\nbounds\n x0 <= 3\n x1 <= 1\n";
  for (bool integers : {false, true}) {
    SCOPED_TRACE(integers ? "MIQP" : "QP");
    std::string file = dir + "/m.lp";
    std::ofstream(file) << lp << (integers ? "general\n x0\n x1\n" : "") << "end\n";
    ASSERT_EQ(TRNSreadprob(p, file.c_str(), ""), 0) << lasterror();
    if (integers) {
      ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
      EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_INFEAS);
    } else {
      ASSERT_EQ(TRNSlpoptimize(p, ""), 0) << lasterror();
      EXPECT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_INFEAS);
    }
  }
}
