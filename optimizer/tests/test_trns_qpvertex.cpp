/* Convex QPs and MIQPs whose optimum rests on a degenerate active set:
 * more bounds and rows hold at it than it has columns, some rows depend
 * on others, a bound and a row hold on the same face. The methods end a
 * little outside such a vertex, where the objective is below the
 * optimum, and the exact settle on the active set could not prove the
 * vertex (its dependent rows dropped, the bounds' multipliers came out
 * with the wrong sign), so the search kept the outside point: a binary
 * and two columns held at their bounds by two rows came back optimal
 * 4.5e-7 outside both rows, 8.6e-6 below the optimum 6. Each answer must
 * hold the rows and bounds at the primal tolerance and have the exact
 * oracle's optimum (trns_qp_oracle.h) with no gap allowed: the reported
 * model and its variants in both senses, as a QP and as an MIQP, and
 * random vertices of the same kind; with a quadratic row away from the
 * optimum too, which sends the problem to Ipopt, whose points lie outside
 * such a vertex likewise. */
#include "trns_qp_oracle.h"
#include "trns_test_util.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

/* min -2x0 + 3x1 - 4x2 + 2x0^2 + 3x1^2 + 2x2^2 over 2x0 - 3x1 + x2 >= -1,
 * -2x0 + x1 >= 1, x1 <= 1, x2 <= 2, x0 binary: only (0, 1, 2) holds, at
 * 6; x1's bound and the second row hold on the same face, x2's bound and
 * the first row on another. */
Qp reported_vertex_qp(bool integer) {
  Qp qp;
  qp.n = 3, qp.m = 2;
  qp.c = {-2, 3, -4};
  qp.q = {4, 0, 0, 0, 6, 0, 0, 0, 4};
  qp.a = {2, -3, 1, -2, 1, 0};
  qp.b = {-1, 1};
  qp.sense = "GG";
  qp.lo = {0, 0, 0};
  qp.up = {1, 1, 2};
  qp.integer = {(char)integer, 0, 0};
  return qp;
}

void add_row(Qp *qp, std::vector<double> row, char sense, double rhs) {
  qp->a.insert(qp->a.end(), row.begin(), row.end());
  qp->sense += sense;
  qp->b.push_back(rhs);
  qp->m++;
}

/* A seeded random QP whose optimum tends to a vertex v of whole numbers:
 * 3 or 4 columns, some bounded at v's values, rows through v (some of
 * them multiples or sums of others, of either sense, or equalities) and
 * rows that v holds strictly, a strictly convex objective whose free
 * minimum lies well outside the rows; a column binary at times. */
Qp random_vertex_qp(std::mt19937 &rng) {
  std::uniform_int_distribution<int> coef(-3, 3), size(3, 4), value(-2, 2);
  Qp qp;
  qp.n = size(rng);
  int n = qp.n;
  std::vector<double> v(n);
  qp.q = trns_test_convex_q(rng, coef, n);
  for (int j = 0; j < n; ++j) {
    v[j] = value(rng);
    qp.c.push_back(8 * coef(rng));
    qp.integer.push_back(0);
    int k = (int)(rng() % 4);
    qp.lo.push_back(k == 1 || k == 3 ? v[j] : v[j] - 3);
    qp.up.push_back(k == 2 || k == 3 ? v[j] : v[j] + 3);
  }
  if (rng() % 3 != 0) {
    int j = (int)(rng() % n);
    v[j] = 0, qp.lo[j] = 0, qp.up[j] = 1, qp.integer[j] = 1;
  }
  int through = 2 + (int)(rng() % 3);
  for (int r = 0; r < through; ++r) {
    std::vector<double> row(n);
    double at = 0;
    for (int j = 0; j < n; ++j) row[j] = coef(rng), at += row[j] * v[j];
    char s = "LGE"[rng() % 3];
    add_row(&qp, row, s, at);
  }
  int dependent = (int)(rng() % 3);
  for (int k = 0; k < dependent; ++k) {
    int r1 = (int)(rng() % qp.m), r2 = (int)(rng() % qp.m);
    double f1 = 1 + (int)(rng() % 3), f2 = (int)(rng() % 3) - 1;
    std::vector<double> row(n);
    for (int j = 0; j < n; ++j) row[j] = f1 * qp.a[r1 * n + j] + f2 * qp.a[r2 * n + j];
    double at = 0;
    for (int j = 0; j < n; ++j) at += row[j] * v[j];
    add_row(&qp, row, "LGE"[rng() % 3], at);
  }
  std::vector<double> row(n);
  double at = 0;
  for (int j = 0; j < n; ++j) row[j] = coef(rng), at += row[j] * v[j];
  add_row(&qp, row, 'L', at + 2);
  qp.maximise = rng() % 2 == 0;
  return qp;
}

class TrnsQpVertex : public TrnsTest {
 protected:
  std::string dir = trns_tempdir();

  /* Solved as a QP, or searched with no gap where a column is integer:
   * optimal at the oracle's optimum, its point holding the rows and
   * bounds at the primal tolerance. A quadratic row given (LP file text)
   * is added; it must not hold the oracle's optimum at its limit. */
  void expect_optimum(const Qp &qp, const std::string &quadratic_row = "") {
    std::string file = dir + "/m.lp", text = qp.lp();
    if (!quadratic_row.empty()) text.replace(text.find("subject to\n") + 11, 0, quadratic_row);
    std::ofstream(file) << text;
    ASSERT_EQ(TRNSreadprob(p, file.c_str(), ""), 0) << lasterror();
    bool mip = false;
    for (char i : qp.integer) mip = mip || i;
    double least = mip ? least_over_integers(qp)
                       : least_over_active_sets(qp, std::vector<double>(qp.n, 0.0));
    ASSERT_TRUE(std::isfinite(least)) << "the oracle has no optimum";
    std::vector<double> x(qp.n);
    double obj;
    if (mip) {
      TRNSsetdblcontrol(p, TRNS_MIPRELSTOP, 0);
      TRNSsetdblcontrol(p, TRNS_MIPABSSTOP, 0);
      ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
      ASSERT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
      obj = dblattr(TRNS_MIPOBJVAL);
      ASSERT_EQ(TRNSgetmipsol(p, x.data(), nullptr), 0);
    } else {
      ASSERT_EQ(TRNSlpoptimize(p, ""), 0) << lasterror();
      ASSERT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_OPTIMAL);
      obj = dblattr(TRNS_LPOBJVAL);
      ASSERT_EQ(TRNSgetlpsol(p, x.data(), nullptr, nullptr, nullptr), 0);
    }
    EXPECT_TRUE(qp.holds(x.data(), 1e-6)) << "the answer breaks a row or bound";
    expect_at_optimum(qp.objective(x.data()), least);
    expect_at_optimum(qp.maximise ? -obj : obj, least);
  }

  /* A minimised value at the optimum: below it by no more than rounding
   * (no gap is allowed), above it by no more than the proof's tolerance. */
  static void expect_at_optimum(double value, double optimum) {
    double scale = 1 + std::fabs(optimum);
    EXPECT_GE(value, optimum - 1e-9 * scale) << "below the optimum";
    EXPECT_LE(value, optimum + 1e-6 * scale) << "above the optimum";
  }
};

TEST_F(TrnsQpVertex, DegenerateVerticesAreOptimalAtTheirExactOptimum) {
  struct Case {
    const char *name;
    bool integer, maximise;
    int variant; /* 0 as reported, 1 a row doubled, 2 a row summed, 3 x1's face an equality */
    const char *quadratic_row = ""; /* solved through Ipopt with it */
  } cases[] = {
      {"reported MIQP", true, false, 0},
      {"reported MIQP maximised negated", true, true, 0},
      {"reported QP, x0 in 0..1", false, false, 0},
      {"reported QP maximised negated", false, true, 0},
      {"MIQP, the second row doubled as <=-form", true, false, 1},
      {"QP, the second row doubled, maximised", false, true, 1},
      {"MIQP, the sum of both rows beside them", true, true, 2},
      {"QP, the sum of both rows beside them", false, false, 2},
      {"MIQP, x1 = 1 as a row beside its bound", true, false, 3},
      {"QP, x1 = 1 as a row beside its bound, maximised", false, true, 3},
      {"MIQCQP, a quadratic row away from the optimum", true, false, 0, " q: [ x1 ^ 2 + x2 ^ 2 ] <= 10\n"},
      {"QCQP, a quadratic row away from the optimum, maximised", false, true, 0,
       " q: [ x1 ^ 2 + x2 ^ 2 ] <= 10\n"},
      {"MIQCQP, the sum of both rows beside them", true, true, 2, " q: [ x0 ^ 2 + x2 ^ 2 ] <= 5\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Qp qp = reported_vertex_qp(c.integer);
    qp.maximise = c.maximise;
    if (c.variant == 1) add_row(&qp, {4, -2, 0}, 'L', -2);
    if (c.variant == 2) add_row(&qp, {0, -2, 1}, 'G', 0);
    if (c.variant == 3) add_row(&qp, {0, 1, 0}, 'E', 1);
    EXPECT_NEAR(least_over_integers(qp), 6, 1e-12);
    expect_optimum(qp, c.quadratic_row);
  }
}

/* max 4x1 - 2x2 + 2x3 - 3x1^2 + 3x1x2 - 3x2^2 - 2x3^2 over 2x1 - 3x2 >= -11,
 * -3x1 - 3x2 <= -7 and, while the binary x3 is 0, -3x1 - x2 <= -4; x1
 * free, x2 semi-continuous 0 or 3..4 (the differential tester's model
 * resolve_wide 800196): the optimum -7 at (7/3, 0, 1) rests on the second
 * row. The node's QP point lay outside it, the bound its linearisation
 * proved there fell 2.3e-5 short of the candidate, and with no integer
 * left to split the search ended "solution found" with that bound. Both
 * senses (minimised as the negated objective). */
TEST_F(TrnsQpVertex, ANodeOnARowOfASemiContinuousIndicatorModelIsProven) {
  for (bool maximise : {true, false}) {
    SCOPED_TRACE(maximise ? "maximised" : "minimised negated");
    const char *sign = maximise ? "" : "-";
    std::string text =
        std::string(maximise ? "maximize\n" : "minimize\n") + " obj: " + sign + "4 x1 " +
        (maximise ? "- 2 x2 + 2 x3 + [ - 6 x1 ^ 2 + 6 x1 * x2 - 6 x2 ^ 2 - 4 x3 ^ 2 ] / 2\n"
                  : "+ 2 x2 - 2 x3 + [ 6 x1 ^ 2 - 6 x1 * x2 + 6 x2 ^ 2 + 4 x3 ^ 2 ] / 2\n") +
        "subject to\n ind: - 3 x1 - x2 <= -4\n r1: 2 x1 - 3 x2 >= -11\n r2: - 3 x1 - 3 x2 <= -7\n"
        "bounds\n x1 free\n 3 <= x2 <= 4\nbinaries\n x3\nsemi-continuous\n x2\nend\n";
    TRNSdestroyprob(p);
    ASSERT_EQ(TRNScreateprob(&p), 0);
    TRNSsetintcontrol(p, TRNS_OUTPUTLOG, 0);
    std::string file = dir + "/sc.lp";
    std::ofstream(file) << text;
    ASSERT_EQ(TRNSreadprob(p, file.c_str(), ""), 0) << lasterror();
    const int row[1] = {0}, col[1] = {2}, sense[1] = {-1};
    ASSERT_EQ(TRNSsetindicators(p, 1, row, col, sense), 0) << lasterror();
    TRNSsetdblcontrol(p, TRNS_MIPRELSTOP, 0);
    TRNSsetdblcontrol(p, TRNS_MIPABSSTOP, 0);
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
    ASSERT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
    double want = maximise ? -7 : 7;
    EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), want, 1e-6 * (1 + std::fabs(want)));
    EXPECT_NEAR(dblattr(TRNS_BESTBOUND), want, 1e-6 * (1 + std::fabs(want)));
  }
}

/* A quadratic row that no point of qp's box reaches: the sum of the
 * squares at most one more than their largest value there. */
std::string redundant_quadratic_row(const Qp &qp) {
  std::string terms;
  double most = 1;
  for (int j = 0; j < qp.n; ++j) {
    terms += (j ? " + x" : "x") + std::to_string(j) + " ^ 2";
    most += std::max(qp.lo[j] * qp.lo[j], qp.up[j] * qp.up[j]);
  }
  return " q: [ " + terms + " ] <= " + std::to_string((int)most) + "\n";
}

/* Every third one with a quadratic row that never holds at its limit, so
 * that Ipopt solves it. */
TEST_F(TrnsQpVertex, RandomDegenerateVerticesEndAtTheirOptimum) {
  std::mt19937 rng(113001);
  for (int k = 0; k < 210; ++k) {
    Qp qp = random_vertex_qp(rng);
    if (!std::isfinite(least_over_integers(qp))) continue;
    std::string row = k % 3 == 2 ? redundant_quadratic_row(qp) : "";
    SCOPED_TRACE("random " + std::to_string(k) + "\n" + row + qp.lp());
    expect_optimum(qp, row);
  }
}

}  // namespace
