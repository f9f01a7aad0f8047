/* Infeasibility repair against an elastic LP built here and solved by the
 * cbc command line: the least weighted violation, and the objective of
 * the second phase under the violation budget, must agree; zero
 * preferences keep limits hard, relaxation limits are kept, entities go
 * to the MIP search, and bad letters are refused. */
#include "support/trns_test_util.h"
#include "trns_internal.h"
#include "trns_revise.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

struct Prefs {
  std::vector<double> lrp, grp, lbp, ubp;
};

/* min x0 + 2 x1: x0 + x1 >= 10, x0 <= 3, x1 <= 4, x0 - x1 = 1,
 * 0 <= x0 <= 8, 0 <= x1 <= 2: infeasible in several ways. */
TrnsDense fixture() {
  TrnsDense d;
  d.ncol = 2; d.nrow = 4;
  d.type = {'G', 'L', 'L', 'E'};
  d.rhs = {10, 3, 4, 1};
  d.obj = {1, 2};
  d.lb = {0, 0};
  d.ub = {8, 2};
  d.a = {1, 1,
         1, 0,
         0, 1,
         1, -1};
  return d;
}

std::string term(double c, const std::string &v) {
  std::ostringstream s;
  s.precision(17);
  s << (c < 0 ? " - " : " + ") << std::fabs(c) << " " << v;
  return s.str();
}

/* The elastic LP of d with the preferences; budget >= 0 adds the second
 * phase (violation within budget, the problem's objective). */
std::string elastic_lp(const TrnsDense &d, const Prefs &w, double budget) {
  std::string viol, rows, bounds;
  auto elastic = [&](const std::string &name, double pref) {
    viol += term(1.0 / pref, name);
    bounds += " " + name + " >= 0\n";
  };
  for (int r = 0; r < d.nrow; ++r) {
    std::string row = " r" + std::to_string(r) + ":";
    for (int j = 0; j < d.ncol; ++j)
      if (d.a[r * d.ncol + j] != 0) row += term(d.a[r * d.ncol + j], "x" + std::to_string(j));
    char t = d.type[r];
    if (t != 'L' && w.grp[r] > 0) { row += " + s" + std::to_string(r); elastic("s" + std::to_string(r), w.grp[r]); }
    if (t != 'G' && w.lrp[r] > 0) { row += " - n" + std::to_string(r); elastic("n" + std::to_string(r), w.lrp[r]); }
    rows += row + (t == 'L' ? " <= " : t == 'G' ? " >= " : " = ") + std::to_string(d.rhs[r]) + "\n";
  }
  for (int j = 0; j < d.ncol; ++j) {
    std::string x = "x" + std::to_string(j);
    std::string lo = std::to_string(d.lb[j]), up = std::to_string(d.ub[j]);
    if (w.lbp[j] > 0) {
      rows += " bl" + std::to_string(j) + ": " + x + " + bls" + std::to_string(j) + " >= " + lo + "\n";
      elastic("bls" + std::to_string(j), w.lbp[j]);
      lo = "-inf";
    }
    if (w.ubp[j] > 0) {
      rows += " bu" + std::to_string(j) + ": " + x + " - bus" + std::to_string(j) + " <= " + up + "\n";
      elastic("bus" + std::to_string(j), w.ubp[j]);
      up = "+inf";
    }
    bounds += " " + lo + " <= " + x + " <= " + up + "\n";
  }
  std::string obj = viol;
  if (budget >= 0) {
    rows += " budget:" + viol + " <= " + std::to_string(budget) + "\n";
    obj.clear();
    for (int j = 0; j < d.ncol; ++j) obj += term(d.obj[j], "x" + std::to_string(j));
  }
  return "Minimize\n obj:" + obj + "\nSubject To\n" + rows + "Bounds\n" + bounds + "End\n";
}

double cbc_objective(const std::string &lp) {
  std::string dir = trns_tempdir(), file = dir + "/elastic.lp";
  std::ofstream(file) << lp;
  FILE *f = popen(("cbc " + file + " -solve 2>&1").c_str(), "r");
  std::string out;
  char buf[256];
  while (f && fgets(buf, sizeof buf, f)) out += buf;
  if (f) pclose(f);
  remove(file.c_str());
  rmdir(dir.c_str());
  for (const char *key : {"Optimal - objective value ", "Objective value:"}) {
    size_t at = out.find(key);
    if (at != std::string::npos) return atof(out.c_str() + at + strlen(key));
  }
  ADD_FAILURE() << "no objective from cbc:\n" << lp << out;
  return NAN;
}

/* The weighted violation of p's solution against p's own limits. */
double weighted_violation(TRNSprob p, const TrnsDense &d, const Prefs &w) {
  std::vector<double> x(d.ncol), slack(d.nrow);
  EXPECT_EQ(TRNSgetlpsol(p, x.data(), slack.data(), nullptr, nullptr), 0);
  double v = 0;
  for (int r = 0; r < d.nrow; ++r) {
    double over = -slack[r];  /* activity - rhs */
    if (d.type[r] != 'G' && over > 1e-9) v += over / w.lrp[r];
    if (d.type[r] != 'L' && over < -1e-9) v += -over / w.grp[r];
  }
  for (int j = 0; j < d.ncol; ++j) {
    if (x[j] < d.lb[j] - 1e-9) v += (d.lb[j] - x[j]) / w.lbp[j];
    if (x[j] > d.ub[j] + 1e-9) v += (x[j] - d.ub[j]) / w.ubp[j];
  }
  return v;
}

}  // namespace

TEST_F(TrnsTest, RepairMatchesTheElasticLpSolvedByCbc) {
  TrnsDense d = fixture();
  const Prefs cases[] = {
      {{0, 0.5, 1, 1}, {1, 0, 0, 2}, {0, 0}, {0, 4}},
      {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1}, {1, 1}},
      {{0, 2, 1, 0}, {0, 0, 0, 0.25}, {0, 0}, {0, 0.1}},
  };
  for (const Prefs &w : cases) {
    ASSERT_EQ(d.load(p), 0);
    double least = cbc_objective(elastic_lp(d, w, -1));
    int st = -1;
    ASSERT_EQ(TRNSrepairweightedinfeas(p, &st, w.lrp.data(), w.grp.data(), w.lbp.data(),
                                       w.ubp.data(), 'n', 0.0, ""), 0);
    ASSERT_EQ(st, 0);
    EXPECT_NEAR(weighted_violation(p, d, w), least, 1e-6);
    for (double delta : {0.0, 0.5}) {
      ASSERT_EQ(TRNSrepairweightedinfeas(p, &st, w.lrp.data(), w.grp.data(), w.lbp.data(),
                                         w.ubp.data(), 'd', delta, nullptr), 0);
      ASSERT_EQ(st, 0);
      double budget = least * (1 + delta);
      EXPECT_LE(weighted_violation(p, d, w), budget + 1e-6);
      EXPECT_NEAR(dblattr(TRNS_LPOBJVAL), cbc_objective(elastic_lp(d, w, budget)), 1e-6)
          << "delta " << delta;
      EXPECT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_OPTIMAL);
    }
  }
}

TEST_F(TrnsTest, RepairFinishLetterOptimisesWithinTheBudgetAsO) {
  TrnsDense d = fixture();
  const Prefs w = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1}, {1, 1}};
  ASSERT_EQ(d.load(p), 0);
  double least = cbc_objective(elastic_lp(d, w, -1));
  int st = -1;
  ASSERT_EQ(TRNSrepairweightedinfeas(p, &st, w.lrp.data(), w.grp.data(), w.lbp.data(),
                                     w.ubp.data(), 'f', 1.0, "pl"), 0);
  ASSERT_EQ(st, 0);
  EXPECT_LE(weighted_violation(p, d, w), 2 * least + 1e-6);
  EXPECT_NEAR(dblattr(TRNS_LPOBJVAL), cbc_objective(elastic_lp(d, w, 2 * least)), 1e-6);
}

TEST_F(TrnsTest, RepairKeepsHardLimitsAndRelaxationBounds) {
  TrnsDense d = fixture();
  ASSERT_EQ(d.load(p), 0);
  int st = -1;
  /* nothing relaxable: no repair */
  ASSERT_EQ(TRNSrepairweightedinfeas(p, &st, nullptr, nullptr, nullptr, nullptr, 0, 0.001,
                                     nullptr), 0);
  EXPECT_EQ(st, 1);
  /* only the upper bound of x1 may move, by at most 1: not enough */
  std::vector<double> zr(4, 0.0), zc(2, 0.0), ub{0, 1}, ubb{0, 1};
  std::vector<double> lrp{0, 0, 1, 1}, grp{1, 1, 1, 1};
  ASSERT_EQ(TRNSrepairweightedinfeasbounds(p, &st, zr.data(), zr.data(), zc.data(),
                                           ub.data(), nullptr, nullptr, nullptr, ubb.data(),
                                           'n', 0, ""), 0);
  EXPECT_EQ(st, 1);
  /* the rows may move too, the bound by at most 1 */
  ASSERT_EQ(TRNSrepairweightedinfeasbounds(p, &st, lrp.data(), grp.data(), zc.data(),
                                           ub.data(), nullptr, nullptr, nullptr, ubb.data(),
                                           'n', 0, ""), 0);
  ASSERT_EQ(st, 0);
  std::vector<double> x(2);
  ASSERT_EQ(TRNSgetlpsol(p, x.data(), nullptr, nullptr, nullptr), 0);
  EXPECT_LE(x[1], 3 + 1e-7);
  EXPECT_GE(x[0], -1e-7);
  EXPECT_LE(x[0], 3 + 1e-7);  /* row 1 has preference 0 */
  /* the problem itself is unchanged */
  double bnd[2];
  ASSERT_EQ(TRNSgetub(p, bnd, 0, 1), 0);
  EXPECT_EQ(bnd[1], 2);
}

TEST_F(TrnsTest, RepairOfAMipAndLetters) {
  TrnsDense d = fixture();
  d.rhs[0] = 9.5;
  int ent[2] = {0, 1};
  ASSERT_EQ(d.load(p, 2, "II", ent), 0);
  int st = -1;
  ASSERT_EQ(TRNSrepairinfeas(p, &st, 'c', 'o', 'g', 1, 1, 1, 1, 0.001), 0);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
  std::vector<double> x(2);
  ASSERT_EQ(TRNSgetmipsol(p, x.data(), nullptr), 0);
  for (double v : x) EXPECT_NEAR(v, std::round(v), 1e-6);
  EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), x[0] + 2 * x[1], 1e-9);
  ASSERT_EQ(TRNSrepairinfeas(p, &st, 'c', 'n', 'l', 1, 1, 1, 1, 0.001), 0);
  EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_NOT_LOADED);
  EXPECT_EQ(TRNSrepairinfeas(p, &st, 'q', 'o', 'g', 1, 1, 1, 1, 0), TRNS_ERR_ARG);
  EXPECT_EQ(TRNSrepairinfeas(p, &st, 'c', 'x', 'g', 1, 1, 1, 1, 0), TRNS_ERR_ARG);
  EXPECT_EQ(TRNSrepairweightedinfeas(p, &st, nullptr, nullptr, nullptr, nullptr, 'z', 0,
                                     nullptr), TRNS_ERR_ARG);
  EXPECT_EQ(TRNSrepairweightedinfeas(p, nullptr, nullptr, nullptr, nullptr, nullptr, 'd',
                                     0, nullptr), TRNS_ERR_ARG);
}

namespace {
/* A callback that records its phases and saves the relaxed problem's
 * basis after the solve, then loads it before the next one. */
struct BasisKeeper {
  std::vector<int> phases;
  std::vector<int> rows, cols;
  int loaded = 0, iterations_after_load = -1;
};
int keep_basis(TRNSprob q, void *data, int phase) {
  BasisKeeper &k = *(BasisKeeper *)data;
  k.phases.push_back(phase);
  int m = 0, n = 0;
  TRNSgetintattrib(q, TRNS_ROWS, &m);
  TRNSgetintattrib(q, TRNS_COLS, &n);
  if (phase == 1) {
    if ((int)k.rows.size() == m && (int)k.cols.size() == n && m + n > 0) {
      EXPECT_EQ(TRNSloadbasis(q, k.rows.data(), k.cols.data()), 0);
      ++k.loaded;
    }
    return 0;
  }
  if (k.loaded) TRNSgetintattrib(q, TRNS_SIMPLEXITER, &k.iterations_after_load);
  k.rows.assign((size_t)m, 0);
  k.cols.assign((size_t)n, 0);
  return TRNSgetbasis(q, k.rows.data(), k.cols.data());
}
int refuse(TRNSprob, void *, int) { return 1; }
}  // namespace

TEST_F(TrnsTest, RepairCallbackSeesTheRelaxedProblemAroundItsSolve) {
  TrnsDense d = fixture();
  const Prefs w = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1}, {1, 1}};
  ASSERT_EQ(d.load(p), 0);
  double least = cbc_objective(elastic_lp(d, w, -1));
  BasisKeeper k;
  int st = -1;
  for (char letter : {'r', 's'}) {
    ASSERT_EQ(TRNSrepairweightedinfeasboundscb(p, &st, w.lrp.data(), w.grp.data(), w.lbp.data(),
                                               w.ubp.data(), nullptr, nullptr, nullptr, nullptr,
                                               letter, 0.0, "", keep_basis, &k), 0);
    ASSERT_EQ(st, 0);
    EXPECT_NEAR(weighted_violation(p, d, w), least, 1e-6);
    EXPECT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_OPTIMAL);
  }
  EXPECT_EQ(k.phases, (std::vector<int>{1, 2, 1, 2}));
  /* the second run started from the first run's optimal basis */
  EXPECT_EQ(k.loaded, 1);
  EXPECT_EQ(k.iterations_after_load, 0);
  /* a refusal stops the repair */
  ASSERT_EQ(TRNSrepairweightedinfeasboundscb(p, &st, w.lrp.data(), w.grp.data(), w.lbp.data(),
                                             w.ubp.data(), nullptr, nullptr, nullptr, nullptr,
                                             'r', 0.0, "", refuse, nullptr), 0);
  EXPECT_EQ(st, 3);
}

/* Columns x0, x1 in 0..3 and a binary y; row 0 the indicator row
 * x0 + x1 >= 10, on when y = 1; row 1 x0 + x1 >= 8 (infeasible: the
 * least repair moves it by 2); the objective rewards y. The repair keeps
 * the indicator row an indicator row (held only while y = 1) and y a
 * binary, whatever its preferences. */
TEST_F(TrnsTest, RepairKeepsIndicatorRowsAndTheirBinaries) {
  TrnsDense d;
  d.ncol = 3; d.nrow = 2;
  d.type = {'G', 'G'};
  d.rhs = {10, 8};
  d.obj = {0, 0, -1};
  d.lb = {0, 0, 0};
  d.ub = {3, 3, 1};
  d.a = {1, 1, 0,
         1, 1, 0};
  const std::vector<double> none(2, 0.0), rows{1, 1}, cols{1, 1, 1};
  for (char letter : {'n', 'o'}) {
    SCOPED_TRACE(std::string("letter ") + letter);
    int ent = 2, row = 0, col = 2, on = 1;
    ASSERT_EQ(d.load(p, 1, "B", &ent), 0);
    ASSERT_EQ(TRNSsetindicators(p, 1, &row, &col, &on), 0);
    int st = -1;
    ASSERT_EQ(TRNSrepairweightedinfeas(p, &st, none.data(), rows.data(), cols.data(),
                                       cols.data(), letter, 0.0, ""), 0);
    ASSERT_EQ(st, 0);
    std::vector<double> x(3), slack(2);
    ASSERT_EQ(TRNSgetmipsol(p, x.data(), slack.data()), 0);
    double violation = std::max(0.0, 8 - (x[0] + x[1]));
    for (int j = 0; j < 3; ++j) violation += std::max(0.0, x[j] - d.ub[j]) + std::max(0.0, -x[j]);
    EXPECT_NEAR(violation, 2, 1e-6);
    EXPECT_NEAR(x[2], 0, 1e-9);  /* on, the indicator row would cost 4 more */
  }
}

/* The second phase keeps the indicator rows too: x0 = -1 fixed, a binary
 * y, the indicator row x0 >= 0 on when y = 0 (so y must be 1), the row
 * 2 x0 >= 2 broken by 4 (preference 0.5: cost 8), -5 x0 - 4 y maximised
 * within the budget 12. With preference 0 on the indicator row y stays 1;
 * with one preference for every >= row (the constant form) the indicator
 * row may move too, and moving it by 1 (cost 2) for y = 0 is the best. */
TEST_F(TrnsTest, RepairSecondPhaseHoldsIndicatorRows) {
  TrnsDense d;
  d.ncol = 2; d.nrow = 2;
  d.type = {'G', 'G'};
  d.rhs = {0, 2};
  d.obj = {-5, -4};
  d.lb = {-1, 0};
  d.ub = {-1, 1};
  d.a = {1, 0,
         2, 0};
  const std::vector<double> lrp(2, 0.0), grp{0, 0.5}, cols(2, 0.0);
  struct Case { bool constants; char letter; double y; } cases[] = {
      {false, 'n', 1}, {false, 'o', 1}, {true, 'n', 1}, {true, 'o', 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.constants ? "constant form, letter " : "vectors, letter ") + c.letter);
    int ent = 1, row = 0, col = 1, on = -1;
    ASSERT_EQ(d.load(p, 1, "B", &ent), 0);
    ASSERT_EQ(TRNSsetindicators(p, 1, &row, &col, &on), 0);
    ASSERT_EQ(TRNSchgobjsense(p, -1), 0);
    int st = -1;
    if (c.constants)
      ASSERT_EQ(TRNSrepairinfeas(p, &st, 'c', c.letter, 'g', 0, 0.5, 0, 0, 0.5), 0);
    else
      ASSERT_EQ(TRNSrepairweightedinfeas(p, &st, lrp.data(), grp.data(), cols.data(),
                                         cols.data(), c.letter, 0.5, ""), 0);
    ASSERT_EQ(st, 0);
    std::vector<double> x(2);
    ASSERT_EQ(TRNSgetmipsol(p, x.data(), nullptr), 0);
    EXPECT_NEAR(x[1], c.y, 1e-9);
  }
}
