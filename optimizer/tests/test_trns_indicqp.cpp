/* Quadratic objectives with indicator rows: the search of the rewritten
 * copy runs on the MIQP branch and bound and must prove the optimum that
 * an enumeration finds, within a small multiple of the nodes that the same
 * problem written with explicit big-M rows takes. The enumeration goes
 * over every integer column and binary; with those fixed the problem is a
 * one-column convex QP in y whose optimum is exact (y's separable term
 * clamped to the interval the active rows leave). The table: the logical
 * model x integer, implies(x >= 3, y >= 4) as the optimizer module hands
 * it over (its failure side shifted by 1e-5), and random small problems
 * made with a fixed seed, both senses of indicator, L and G rows, rows
 * that cannot hold anywhere in the box (their binary must stay off),
 * minimised and, with the objective negated, maximised. */
#include "trns_test_util.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace {

/* One indicator row: a.(x1, x2, y) <= or >= rhs while binary b is 1
 * (sense 1) or 0 (sense -1). */
struct IndRow {
  double a[3];
  char type;
  double rhs;
  int sense;
};

/* Columns x1 (integer 0..u1), x2 (integer 0..u2), y (continuous 0..uy),
 * then the binaries b1..bk; the objective sum q_j (v_j - c_j)^2 over
 * x1, x2, y plus cost_b b; one row over the binaries (sum b >= link, or
 * the fixed pattern of the logical model); the indicator rows. */
struct Model {
  std::string what;
  double u[3];
  double q[3], c[3];
  std::vector<double> costb;
  std::vector<IndRow> ind;
  /* the row over the binaries: coefficients, type, rhs (none when empty) */
  std::vector<std::vector<double>> brow;
  std::vector<char> btype;
  std::vector<double> brhs;
  bool maximise = false; /* the problem maximises the objective's negative */
};

int binaries(const Model &m) { return (int)m.costb.size(); }

double objective(const Model &m, const double v[3], const std::vector<int> &b) {
  double f = 0;
  for (int j = 0; j < 3; ++j) f += m.q[j] * (v[j] - m.c[j]) * (v[j] - m.c[j]);
  for (size_t k = 0; k < b.size(); ++k) f += m.costb[k] * b[k];
  return f;
}

bool holds(char type, double act, double rhs) {
  return type == 'L' ? act <= rhs + 1e-9 : type == 'G' ? act >= rhs - 1e-9
                                                       : std::fabs(act - rhs) <= 1e-9;
}

/* The least objective over every integer point, the continuous y at its
 * exact optimum for each; INFINITY when none is feasible. */
double enumerate(const Model &m) {
  int nb = binaries(m);
  double best = INFINITY;
  for (int x1 = 0; x1 <= m.u[0]; ++x1)
    for (int x2 = 0; x2 <= m.u[1]; ++x2)
      for (int code = 0; code < (1 << nb); ++code) {
        std::vector<int> b(nb);
        for (int k = 0; k < nb; ++k) b[k] = (code >> k) & 1;
        bool ok = true;
        for (size_t r = 0; r < m.brow.size() && ok; ++r) {
          double act = 0;
          for (int k = 0; k < nb; ++k) act += m.brow[r][k] * b[k];
          ok = holds(m.btype[r], act, m.brhs[r]);
        }
        double lo = 0, hi = m.u[2];
        for (int k = 0; k < nb && ok; ++k) {
          const IndRow &row = m.ind[k];
          if ((row.sense > 0) != (b[k] == 1)) continue;
          double rest = row.rhs - row.a[0] * x1 - row.a[1] * x2, ay = row.a[2];
          if (ay == 0) {
            ok = holds(row.type, 0, rest);
            continue;
          }
          bool upper = (row.type == 'L') == (ay > 0);
          if (upper) hi = std::min(hi, rest / ay);
          else lo = std::max(lo, rest / ay);
        }
        if (!ok || lo > hi + 1e-9) continue;
        double v[3] = {(double)x1, (double)x2, std::min(std::max(m.c[2], lo), hi)};
        best = std::min(best, objective(m, v, b));
      }
  return best;
}

/* Least and greatest activity of an indicator row over the box. */
void activity(const Model &m, const IndRow &row, double *lo, double *hi) {
  *lo = *hi = 0;
  for (int j = 0; j < 3; ++j) {
    double a = row.a[j];
    *lo += std::min(0.0, a * m.u[j]);
    *hi += std::max(0.0, a * m.u[j]);
  }
}

/* Loads the model: the indicator rows as indicators, or (bigm) rewritten
 * by hand with the big M of the box. */
void load(TRNSprob p, const Model &m, bool bigm) {
  int nb = binaries(m), ncol = 3 + nb;
  int nrow = (int)m.brow.size() + nb;
  std::vector<char> type;
  std::vector<double> rhs;
  std::vector<std::vector<double>> dense;
  for (size_t r = 0; r < m.brow.size(); ++r) {
    std::vector<double> row(ncol, 0.0);
    for (int k = 0; k < nb; ++k) row[3 + k] = m.brow[r][k];
    dense.push_back(row);
    type.push_back(m.btype[r]);
    rhs.push_back(m.brhs[r]);
  }
  for (int k = 0; k < nb; ++k) {
    const IndRow &ir = m.ind[k];
    std::vector<double> row(ncol, 0.0);
    for (int j = 0; j < 3; ++j) row[j] = ir.a[j];
    double r = ir.rhs;
    if (bigm) {
      double lo, hi;
      activity(m, ir, &lo, &hi);
      double M = ir.type == 'L' ? hi - r : r - lo, dir = ir.type == 'L' ? 1 : -1;
      if (M > 0) {
        /* dir*(a.x) <= dir*r + M*(1 - on), on = b or 1 - b */
        if (ir.sense > 0) row[3 + k] = dir * M, r += dir * M;
        else row[3 + k] = -dir * M;
      }
    }
    dense.push_back(row);
    type.push_back(ir.type);
    rhs.push_back(r);
  }
  std::vector<int> start{0}, idx;
  std::vector<double> val, obj(ncol, 0.0), lb(ncol, 0.0), ub(ncol, 1.0);
  for (int j = 0; j < ncol; ++j) {
    for (int r = 0; r < nrow; ++r)
      if (dense[r][j] != 0) idx.push_back(r), val.push_back(dense[r][j]);
    start.push_back((int)idx.size());
  }
  std::vector<int> q1, q2, ents;
  std::vector<double> qv;
  double sign = m.maximise ? -1 : 1;
  for (int j = 0; j < 3; ++j) {
    obj[j] = -2 * sign * m.q[j] * m.c[j];
    ub[j] = m.u[j];
    q1.push_back(j), q2.push_back(j), qv.push_back(2 * sign * m.q[j]);
  }
  for (int k = 0; k < nb; ++k) obj[3 + k] = sign * m.costb[k];
  std::vector<char> etype;
  for (int j = 0; j < ncol; ++j)
    if (j != 2) ents.push_back(j), etype.push_back(j < 2 ? 'I' : 'B');
  ASSERT_EQ(TRNSloadqglobal(p, "indicqp", ncol, nrow, type.data(), rhs.data(), nullptr,
                            obj.data(), start.data(), nullptr, idx.data(), val.data(),
                            lb.data(), ub.data(), (int)qv.size(), q1.data(), q2.data(),
                            qv.data(), (int)ents.size(), 0, etype.data(), ents.data(),
                            nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  if (m.maximise) {
    ASSERT_EQ(TRNSchgobjsense(p, -1), 0);
  }
  if (bigm) return;
  std::vector<int> rows, cols, senses;
  for (int k = 0; k < nb; ++k) {
    rows.push_back((int)m.brow.size() + k);
    cols.push_back(3 + k);
    senses.push_back(m.ind[k].sense);
  }
  ASSERT_EQ(TRNSsetindicators(p, nb, rows.data(), cols.data(), senses.data()), 0);
}

/* The logical model of the optimizer module: minimise x^2 - 8x + y^2 - 2y
 * (the constant 17 apart), x integer, x, y <= 10, implies(x >= 3, y >= 4)
 * with binaries n (the implication, fixed to 1; its indicator row is
 * empty), l (x >= 3, whose failure x <= 3 - 1e-5 holds while l is 0) and
 * r (y >= 4, holding while r is 1): n + l - r <= 1. The optimum is x = 2,
 * y = 1: -13, here 4 with the constant 17. */
Model logical() {
  Model m;
  m.what = "implies(x >= 3, y >= 4)";
  m.u[0] = 10, m.u[1] = 0, m.u[2] = 10;
  m.q[0] = 1, m.q[1] = 0, m.q[2] = 1;
  m.c[0] = 4, m.c[1] = 0, m.c[2] = 1;
  m.costb = {0, 0, 0};
  m.ind = {{{0, 0, 0}, 'L', 0, 1}, {{1, 0, 0}, 'L', 3 - 1e-5, -1}, {{0, 0, 1}, 'G', 4, 1}};
  m.brow = {{1, 0, 0}, {1, 1, -1}};
  m.btype = {'E', 'L'};
  m.brhs = {1, 1};
  return m;
}

/* Random small models from a fixed seed: integer data (but the shift of
 * 1e-5 that half of the rows take), so that every infeasible integer point
 * misses its rows by far more than a tolerance. Wide models have bounds
 * of 8 to 12, hold rows that cannot hold and maximise as often as they
 * minimise. */
Model random_model(std::mt19937 &g, int n, bool wide) {
  auto pick = [&](int lo, int hi) { return lo + (int)(g() % (uint32_t)(hi - lo + 1)); };
  Model m;
  m.what = "random model " + std::to_string(n);
  m.u[0] = pick(2, 6), m.u[1] = pick(1, 4), m.u[2] = pick(3, 8);
  /* wide: bounds of 8 to 12, where a tolerance scaled by the rows' size
   * reaches the shift of 1e-5 */
  if (wide) m.u[0] = pick(8, 12), m.u[1] = pick(4, 8), m.u[2] = pick(8, 12);
  for (int j = 0; j < 3; ++j) {
    m.q[j] = pick(1, 4);
    m.c[j] = pick(0, 2 * (int)m.u[j] + 2) / 2.0 + 0.25;
  }
  int nb = pick(2, 3);
  for (int k = 0; k < nb; ++k) {
    IndRow r;
    for (int j = 0; j < 3; ++j) r.a[j] = pick(-3, 3);
    if (r.a[0] == 0 && r.a[2] == 0) r.a[2] = 1;
    r.type = pick(0, 1) ? 'L' : 'G';
    double lo, hi;
    Model box = m;
    activity(box, r, &lo, &hi);
    r.rhs = std::floor(lo + (hi - lo) * pick(20, 80) / 100.0);
    /* wide: one row in six lies beyond the box's activities (it cannot
     * hold) */
    if (wide && pick(0, 5) == 0) r.rhs = r.type == 'L' ? lo - pick(1, 3) : hi + pick(1, 3);
    /* half of them exclude their boundary, as the failure side of a
     * logical constraint does */
    if (pick(0, 1)) r.rhs += r.type == 'L' ? -1e-5 : 1e-5;
    r.sense = pick(0, 1) ? 1 : -1;
    m.ind.push_back(r);
    m.costb.push_back(pick(0, 6));
  }
  m.brow = {std::vector<double>(nb, 1.0)};
  m.btype = {'G'};
  m.brhs = {(double)pick(1, nb - 1)};
  m.maximise = wide && pick(0, 1) == 1;
  return m;
}

class TrnsIndicQpTest : public TrnsTest {
 protected:
  /* MIP status, objective (without the constant) and nodes of a search */
  void solve(const Model &m, bool bigm, int *status, double *obj, int *nodes) {
    TRNSprob q = nullptr;
    ASSERT_EQ(TRNScreateprob(&q), 0);
    TRNSsetintcontrol(q, TRNS_OUTPUTLOG, 0);
    TRNSsetintcontrol(q, TRNS_MAXNODE, 5000);
    load(q, m, bigm);
    ASSERT_EQ(TRNSmipoptimize(q, ""), 0);
    TRNSgetintattrib(q, TRNS_MIPSTATUS, status);
    TRNSgetdblattrib(q, TRNS_MIPOBJVAL, obj);
    TRNSgetintattrib(q, TRNS_NODES, nodes);
    if (m.maximise) *obj = -*obj;
    for (int j = 0; j < 3; ++j) *obj += m.q[j] * m.c[j] * m.c[j];
    EXPECT_EQ(TRNSdestroyprob(q), 0);
  }
};

}  // namespace

TEST_F(TrnsIndicQpTest, SearchProvesTheEnumerationsOptimumWithinTenTimesTheBigMNodes) {
  std::vector<Model> table = {logical()};
  std::mt19937 g(93), wide(98);
  for (int n = 0; n < 40; ++n) table.push_back(random_model(g, n, false));
  for (int n = 40; n < 100; ++n) table.push_back(random_model(wide, n, true));
  int feasibleModels = 0;
  for (const Model &m : table) {
    SCOPED_TRACE(m.what);
    double opt = enumerate(m);
    int st = 0, bst = 0, nodes = 0, bnodes = 0;
    double obj = 0, bobj = 0;
    solve(m, true, &bst, &bobj, &bnodes);
    solve(m, false, &st, &obj, &nodes);
    if (!std::isfinite(opt)) {
      EXPECT_EQ(bst, TRNS_MIP_INFEAS);
      EXPECT_EQ(st, TRNS_MIP_INFEAS);
      continue;
    }
    ++feasibleModels;
    double tol = 1e-4 * std::max(1.0, std::fabs(opt));
    EXPECT_EQ(bst, TRNS_MIP_OPTIMAL);
    EXPECT_NEAR(bobj, opt, tol);
    EXPECT_EQ(st, TRNS_MIP_OPTIMAL);
    EXPECT_NEAR(obj, opt, tol);
    EXPECT_LE(nodes, 10 * std::max(bnodes, 1)) << "big-M form: " << bnodes << " nodes";
  }
  EXPECT_GE(feasibleModels, 20);
}
