/* Searches over lot-size columns: their start solutions, and their cuts
 * beside a free column. Over partial-integer and semi-continuous
 * columns the search checked a start by fixing its integer columns and
 * solving the LP over the rest, which left a partial integer between its
 * integers (0.5 where it takes 0, 1 or [2, 2]): CBC's lot-size object
 * then asserted, ending the process, or that point stayed the incumbent.
 * And a maximisation given a start that is not optimal ended at once,
 * the start (its continuous columns completed) called optimal: -9 where
 * the maximum is 0. Each start here (whole or partial, at the optimum,
 * elsewhere, or breaking a row) ends in the optimum the problem has
 * without a start, in both senses, with the lot-size kinds and with
 * plain integer and continuous columns in their place. */
#include "trns_test_util.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

/* x1, x3 integer in 0..3, x2 and x4 of the kinds given (the lot-size
 * ones: x2 semi-continuous, 0 or [1, 4], x4 partial integer, 0, 1 or
 * [2, 2]); c4 the objective's coefficient of x4, b the right-hand side of
 * the row x2 + 2 x4 <= b. */
const char *k_lot_kinds = "Semi Continuous\n x2 > 1\nPartial Integers\n x4 > 2\n";
std::string lot_term(double c, const char *name) {
  char buf[64];
  snprintf(buf, sizeof buf, " %c %g %s", c < 0 ? '-' : '+', c < 0 ? -c : c, name);
  return buf;
}

std::string lot_problem(bool maximise, int c4, double b, const char *kinds) {
  double s = maximise ? 1 : -1;
  char row[64];
  snprintf(row, sizeof row, "\n r1: x2 + 2 x4 <= %g", b);
  return std::string(maximise ? "Maximize\n" : "Minimize\n") + lot_term(-5 * s, "x1") +
         lot_term(-3 * s, "x2") + lot_term(-3 * s, "x3") + lot_term(c4 * s, "x4") +
         "\nSubject To" + row +
         "\n r2: - 2 x1 - x2 + x3 >= -3\nBounds\n x1 <= 3\n x2 <= 4\n x3 <= 3\n x4 <= 2\n"
         "Generals\n x1 x3\n" + kinds + "End\n";
}

class TrnsLotStarts : public TrnsTest {
 protected:
  std::string dir = trns_tempdir();

  void load(const std::string &text) {
    std::string file = dir + "/lot.lp";
    std::ofstream(file) << text;
    ASSERT_EQ(TRNSreadprob(p, file.c_str(), ""), 0) << lasterror();
    TRNSsetdblcontrol(p, TRNS_MIPRELSTOP, 0);
    TRNSsetdblcontrol(p, TRNS_MIPABSSTOP, 0);
  }

  double optimum() {
    EXPECT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
    EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
    return dblattr(TRNS_MIPOBJVAL);
  }
};

TEST_F(TrnsLotStarts, StartsOfSearchesOverLotSizeColumnsEndInTheOptimum) {
  struct Case {
    const char *what, *kinds;
    int c4;
    double b, best; /* the maximum */
  } problems[] = {{"x4 held at 0 by its row", k_lot_kinds, 1, 1, 0},
                  {"x4 at 1, not 1.25", k_lot_kinds, 4, 2.5, 4},
                  {"x4 integer", "Generals\n x4\n", 4, 2.5, 4},
                  {"x2 and x4 continuous", "", 1, 1, 0.5}};
  struct Start {
    const char *what;
    std::vector<double> x; /* x1..x4 */
    bool whole;            /* TRNSloadmipsol, else x1 and x3 by TRNSaddmipsol */
  } starts[] = {{"whole, at zero", {0, 0, 0, 0}, true},
                {"whole, breaking r2", {3, 0, 0, 0}, true},
                {"whole, another point", {0, 1, 2, 0}, true},
                {"the integers only", {0, 0, 0, 0}, false},
                {"the integers only, elsewhere", {1, 0, 2, 0}, false}};
  for (const Case &c : problems)
    for (bool maximise : {true, false})
      for (const Start &s : starts) {
        SCOPED_TRACE(std::string(c.what) + (maximise ? ", maximised" : ", minimised negated") +
                     ", start " + s.what);
        load(lot_problem(maximise, c.c4, c.b, c.kinds));
        if (s.whole) {
          int status = -1;
          ASSERT_EQ(TRNSloadmipsol(p, s.x.data(), &status), 0) << lasterror();
        } else {
          const int cols[] = {0, 2};
          const double vals[] = {s.x[0], s.x[2]};
          ASSERT_EQ(TRNSaddmipsol(p, 2, vals, cols, "ints"), 0) << lasterror();
        }
        EXPECT_NEAR(optimum(), maximise ? c.best : -c.best, 1e-9);
      }
}

}  // namespace

namespace {

/* A maximisation stopped at its first solution and continued: the
 * incumbent goes back to the search as its start. */
TEST_F(TrnsLotStarts, AStoppedMaximisationContinuesToItsOptimum) {
  for (const char *kinds : {"", "Generals\n x4\n", k_lot_kinds}) {
    SCOPED_TRACE(*kinds ? kinds : "continuous x2 and x4");
    load(lot_problem(true, 4, 2.5, kinds));
    TRNSsetintcontrol(p, TRNS_MAXMIPSOL, 1);
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
    TRNSsetintcontrol(p, TRNS_MAXMIPSOL, 0);
    ASSERT_EQ(TRNSglobal(p), 0) << lasterror();
    EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
    EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), *kinds == 0 ? 5 : 4, 1e-9);
  }
}

}  // namespace

/* A lot-size column (semi-continuous, semi-integer or partial integer)
 * beside a free column: max 2 x0 + 3 x3 over integers x0 <= 3,
 * x1 <= 2, x3 free, x3 = x1 - 4, 3 x0 + x3 <= 2 is -4 at (1, 2, -2); the
 * search called (0, 2, -2), -6, optimal (the differential tester's model
 * status_wide 700058). The lot-size column only sent the problem to the
 * search without preprocessing, whose probing gave the free column the
 * bounds -1e20 and 1e20; the rounding cuts took them for bounds and cut
 * off the optimum. Each lot-size kind, and integer and continuous columns
 * in its place, searched without preprocessing too; x3 free or bounded
 * below; both senses; x2 in no row or in a row of its own with x0. */
TEST_F(TrnsLotStarts, ALotSizeColumnBesideAFreeOneKeepsTheOptimum) {
  const double inf = 1e20;
  for (const char *kinds : {"IIS", "IIR", "IIP", "III", "IIC"})
    for (double low : {-inf, -10.0})
      for (double sense : {-1.0, 1.0})
        for (bool inRow : {false, true}) {
          SCOPED_TRACE(std::string(kinds) + (low < -1e19 ? ", x3 free" : ", x3 >= -10") +
                       (sense < 0 ? ", maximised" : ", minimised negated") +
                       (inRow ? ", x2 in a row" : ", x2 in no row"));
          TrnsDense d{4, 3, {'E', 'L', 'L'}, {-4, 2, 5}, {2, 0, 0, 3}, {0, 0, 0, low}, {3, 2, 3, inf},
                      {0, -1, 0, 1, 3, 0, 0, 1, 1, 0, inRow ? 1.0 : 0.0, 0}};
          for (double &c : d.obj) c *= -sense;
          const int cols[3] = {0, 1, 2};
          const double limits[3] = {0, 0, 2};
          int n = kinds[2] == 'C' ? 2 : 3;
          ASSERT_EQ(d.load(p, n, kinds, cols, limits), 0) << lasterror();
          ASSERT_EQ(TRNSchgobjsense(p, sense), 0);
          for (int presolve : {1, 0}) {
            TRNSsetintcontrol(p, TRNS_PRESOLVE, presolve);
            ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
            EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL) << "presolve " << presolve;
            EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), 4 * sense, 1e-6) << "presolve " << presolve;
          }
        }
}

/* The same search reached by a set instead (a set of type 1 over two
 * continuous columns in no row, x2 and x4 at most 3), with x0 and x1
 * integer: the set sends the problem to the search without
 * preprocessing as well. */
TEST_F(TrnsLotStarts, ASetBesideAFreeColumnKeepsTheOptimum) {
  const double inf = 1e20;
  TrnsDense d{5, 2, {'E', 'L'}, {-4, 2}, {2, 0, 0, 3, 0}, {0, 0, 0, -inf, 0}, {3, 2, 3, inf, 3},
              {0, -1, 0, 1, 0, 3, 0, 0, 1, 0}};
  std::vector<int> start, idx;
  std::vector<double> val;
  d.columns(start, idx, val);
  const int ents[2] = {0, 1}, setstart[2] = {0, 2}, setcols[2] = {2, 4};
  const double refs[2] = {1, 2};
  ASSERT_EQ(TRNSloadglobal(p, "set", d.ncol, d.nrow, d.type.data(), d.rhs.data(), nullptr,
                           d.obj.data(), start.data(), nullptr, idx.data(), val.data(), d.lb.data(),
                           d.ub.data(), 2, 1, "II", ents, nullptr, "1", setstart, setcols, refs),
            0)
      << lasterror();
  ASSERT_EQ(TRNSchgobjsense(p, -1), 0);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
  EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
  EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), -4, 1e-6);
}

namespace {

/* Random problems of that kind: two or three integers x0.. in 0..ub, a
 * free column f in every row, two or three rows of each sense, a
 * semi-continuous column s in no row, either sense; searched without
 * presolve (CoinUtils' presolve of implied free columns leaks two blocks
 * of its own on some of them), on the problem itself as s sends it. The oracle tries every
 * integer point: the rows leave f an interval there, the objective takes
 * its better end. Problems that are unbounded or infeasible are left
 * out. */
struct FreeColumnProblem {
  int nint;
  std::vector<int> ub, obj; /* obj over x0.., then f */
  std::vector<std::vector<int>> rows; /* coefficients over x0.., then f, then the limit */
  std::string senses;
  bool maximise;

  std::string text() const {
    std::string t = maximise ? "Maximize\n" : "Minimize\n";
    for (int j = 0; j <= nint; ++j) t += lot_term(obj[j], j < nint ? ("x" + std::to_string(j)).c_str() : "f");
    t += " + 0 s\nSubject To\n";
    for (size_t r = 0; r < rows.size(); ++r) {
      t += " r" + std::to_string(r) + ":";
      for (int j = 0; j <= nint; ++j) t += lot_term(rows[r][j], j < nint ? ("x" + std::to_string(j)).c_str() : "f");
      t += std::string(" ") + (senses[r] == 'L' ? "<=" : senses[r] == 'G' ? ">=" : "=") + " " +
           std::to_string(rows[r][nint + 1]) + "\n";
    }
    t += "Bounds\n";
    for (int j = 0; j < nint; ++j) t += " x" + std::to_string(j) + " <= " + std::to_string(ub[j]) + "\n";
    t += " f free\n s <= 3\nGenerals\n";
    for (int j = 0; j < nint; ++j) t += " x" + std::to_string(j);
    return t + "\nSemi Continuous\n s > 2\nEnd\n";
  }

  /* The best objective over f at the integer point x, false where the
   * rows leave no f; *open when the objective improves without end. */
  bool best_at(const std::vector<int> &x, double *best, bool *open) const {
    double lo = -1e30, hi = 1e30;
    for (size_t r = 0; r < rows.size(); ++r) {
      double rest = rows[r][nint + 1], a = rows[r][nint];
      for (int j = 0; j < nint; ++j) rest -= rows[r][j] * x[j];
      double v = rest / a;
      bool upper = (senses[r] == 'L') == (a > 0);
      if (senses[r] == 'E' || upper) hi = std::min(hi, v);
      if (senses[r] == 'E' || !upper) lo = std::max(lo, v);
    }
    if (lo > hi + 1e-9) return false;
    double base = 0, c = obj[nint] * (maximise ? 1 : -1);
    for (int j = 0; j < nint; ++j) base += obj[j] * x[j];
    double end = c > 0 ? hi : lo;
    *open = c != 0 && std::fabs(end) >= 1e30;
    *best = base + (c == 0 ? 0 : obj[nint] * end);
    return true;
  }

  /* The optimum by enumeration; false when there is none to compare. */
  bool optimum(double *best) const {
    bool found = false;
    std::vector<int> x(nint, 0);
    for (;;) {
      double v;
      bool open;
      if (best_at(x, &v, &open)) {
        if (open) return false;
        if (!found || (maximise ? v > *best : v < *best)) *best = v;
        found = true;
      }
      int j = 0;
      while (j < nint && ++x[j] > ub[j]) x[j++] = 0;
      if (j == nint) return found;
    }
  }
};

FreeColumnProblem random_free_column_problem(std::mt19937 &rng) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  FreeColumnProblem q;
  q.nint = pick(2, 3);
  q.maximise = pick(0, 1) == 1;
  for (int j = 0; j < q.nint; ++j) q.ub.push_back(pick(1, 4));
  for (int j = 0; j <= q.nint; ++j) q.obj.push_back(pick(-5, 5));
  const int fcoefs[] = {1, -1, 2, 3};
  for (int r = pick(2, 3); r > 0; --r) {
    std::vector<int> row;
    for (int j = 0; j < q.nint; ++j) row.push_back(pick(-4, 4));
    row.push_back(fcoefs[pick(0, 3)]);
    row.push_back(pick(-8, 8));
    q.rows.push_back(row);
    q.senses += "LGE"[pick(0, 2)];
  }
  return q;
}

TEST_F(TrnsLotStarts, RandomProblemsWithAFreeColumnKeepTheirOptimum) {
  std::mt19937 rng(20270102);
  int compared = 0;
  for (int k = 0; k < 400; ++k) {
    FreeColumnProblem q = random_free_column_problem(rng);
    double best = 0;
    if (!q.optimum(&best)) continue;
    ++compared;
    SCOPED_TRACE("case " + std::to_string(k) + "\n" + q.text());
    load(q.text());
    TRNSsetintcontrol(p, TRNS_PRESOLVE, 0);
    EXPECT_NEAR(optimum(), best, 1e-6);
  }
  EXPECT_GT(compared, 100);
}

}  // namespace

namespace {

/* A maximisation over semi-integer columns started at its optimum: the
 * start reached CBC at a node event, after the node in hand was solved,
 * and its cutoff then lay below that node's objective; CBC asserted
 * ("newNode->objectiveValue() <= getCutoff()"), ending the process. The
 * problem the differential tester found first, then random ones: each is
 * searched without a start, then again from the point found, in both
 * senses, and ends in the same optimum. */
std::string semiint_problem(bool maximise, const std::vector<int> &c, const std::vector<int> &a, int b,
                            const std::vector<int> &ub, int semilower) {
  double s = maximise ? 1 : -1;
  std::string text = maximise ? "Maximize\n" : "Minimize\n";
  for (int j = 0; j < 3; ++j) text += lot_term(c[j] * s, ("x" + std::to_string(j + 1)).c_str());
  text += "\nSubject To\n r1:";
  for (int j = 0; j < 3; ++j) text += lot_term(a[j], ("x" + std::to_string(j + 1)).c_str());
  text += " <= " + std::to_string(b) + "\nBounds\n";
  for (int j = 0; j < 3; ++j) text += " x" + std::to_string(j + 1) + " <= " + std::to_string(ub[j]) + "\n";
  return text + "Generals\n x1 x3\nSemi Integers\n x2 > " + std::to_string(semilower) + "\nEnd\n";
}

TEST_F(TrnsLotStarts, AMaximisationOverSemiIntegersStartedAtItsOptimumEndsThere) {
  struct Case {
    std::vector<int> c, a;
    int b;
    std::vector<int> ub;
    int semilower;
  };
  std::vector<Case> cases = {{{4, 5, 3}, {1, 3, 2}, 14, {2, 3, 4}, 3}};
  std::mt19937 rng(20270101);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int k = 0; k < 40; ++k) {
    int hi = pick(2, 5);
    cases.push_back({{pick(1, 6), pick(1, 6), pick(1, 6)}, {pick(1, 4), pick(1, 4), pick(1, 4)}, pick(5, 20),
                     {pick(1, 4), hi, pick(1, 5)}, pick(1, hi)});
  }
  for (size_t k = 0; k < cases.size(); ++k)
    for (bool maximise : {true, false}) {
      const Case &c = cases[k];
      std::string text = semiint_problem(maximise, c.c, c.a, c.b, c.ub, c.semilower);
      SCOPED_TRACE("case " + std::to_string(k) + (maximise ? ", maximised" : ", minimised negated") + "\n" + text);
      load(text);
      double best = optimum();
      std::vector<double> x(3);
      ASSERT_EQ(TRNSgetmipsol(p, x.data(), nullptr), 0) << lasterror();
      load(text);
      int status = -1;
      ASSERT_EQ(TRNSloadmipsol(p, x.data(), &status), 0) << lasterror();
      EXPECT_NEAR(optimum(), best, 1e-9);
    }
}

}  // namespace
