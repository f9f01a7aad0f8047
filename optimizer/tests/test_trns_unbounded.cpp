/* Problems whose relaxation is unbounded while the problem itself may be
 * bounded, infeasible or unbounded: MIPs with indicator rows (on 1 and on
 * 0, both senses, rows whose activity has no bound) and with special
 * ordered sets of types 1 and 2, in a table of cases (searched by CBC, by
 * the library's own branch and bound, and stopped at the first solution,
 * which must not hide unboundedness) and in seeded random models; and
 * unbounded LPs over free columns that the dual simplex ends
 * "optimal" at values near 1e15. The oracle is glpsol's exact simplex on
 * every binary assignment and every support the sets allow, each an LP
 * file of its own; an LP it calls unbounded counts as unbounded only when
 * the same LP without objective is feasible. */
#include "trns_test_util.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
/* CoinUtils' presolve leaks a little on some random models (inside the
 * engine, below any frame a suppression could name). */
struct EngineLeaksIgnored {
  EngineLeaksIgnored() { __lsan_disable(); }
  ~EngineLeaksIgnored() { __lsan_enable(); }
};
#else
struct EngineLeaksIgnored {};
#endif

namespace {

const double inf = 1e20;

enum Verdict { OPT, INF, UNB, UNKNOWN };

struct Answer {
  Verdict v = UNKNOWN;
  double obj = 0;
};

struct Indicator {
  int row, col, sense;  /* sense 1: the row holds when col is 1; -1: when 0 */
};

struct Set {
  int type;
  std::vector<int> members;  /* in the order of their reference values */
};

/* A small model: columns with bounds, some binary; dense rows; the
 * objective with its sense (1 minimise, -1 maximise); indicators; sets. */
struct Model {
  std::vector<double> obj, lb, ub;
  std::vector<bool> binary;
  std::vector<std::vector<double>> a;
  std::vector<char> type;  /* 'L', 'G', 'E' */
  std::vector<double> rhs;
  int sense = 1;
  std::vector<Indicator> indicators;
  std::vector<Set> sets;

  int ncols() const { return (int)obj.size(); }
  int nrows() const { return (int)a.size(); }

  std::string text() const {
    std::ostringstream s;
    s << (sense > 0 ? "min" : "max");
    for (int j = 0; j < ncols(); ++j) s << " " << obj[j] << "x" << j;
    for (int r = 0; r < nrows(); ++r) {
      s << " | ";
      for (int j = 0; j < ncols(); ++j) s << a[r][j] << " ";
      s << type[r] << " " << rhs[r];
    }
    for (const Indicator &i : indicators) s << " | ind(" << i.sense << ", x" << i.col << ", r" << i.row << ")";
    for (const Set &t : sets) {
      s << " | sos" << t.type << "(";
      for (int m : t.members) s << " x" << m;
      s << ")";
    }
    s << " | bounds";
    for (int j = 0; j < ncols(); ++j) s << " [" << lb[j] << "," << ub[j] << "]" << (binary[j] ? "b" : "");
    return s.str();
  }

  /* The problem loaded into p, binaries as entities, with its sets and
   * indicators, in its sense. */
  int load(TRNSprob p) const {
    int n = ncols(), m = nrows();
    std::vector<int> start{0}, idx, ecol, sstart{0}, scol;
    std::vector<double> val, ref;
    std::vector<char> etype, stype;
    for (int j = 0; j < n; ++j) {
      for (int r = 0; r < m; ++r)
        if (a[r][j] != 0) idx.push_back(r), val.push_back(a[r][j]);
      start.push_back((int)idx.size());
      if (binary[j]) etype.push_back('B'), ecol.push_back(j);
    }
    for (const Set &t : sets) {
      stype.push_back(t.type == 1 ? '1' : '2');
      for (size_t k = 0; k < t.members.size(); ++k) scol.push_back(t.members[k]), ref.push_back(k + 1.0);
      sstart.push_back((int)scol.size());
    }
    std::vector<char> rt(type);
    std::vector<double> rh(rhs), o(obj), l(lb), u(ub);
    int rc = TRNSloadglobal(p, "unbounded", n, m, rt.data(), rh.data(), nullptr, o.data(),
                            start.data(), nullptr, idx.data(), val.data(), l.data(), u.data(),
                            (int)ecol.size(), (int)sets.size(), etype.data(), ecol.data(),
                            nullptr, stype.data(), sstart.data(), scol.data(), ref.data());
    if (rc) return rc;
    if (!indicators.empty()) {
      std::vector<int> rows, cols, senses;
      for (const Indicator &i : indicators)
        rows.push_back(i.row), cols.push_back(i.col), senses.push_back(i.sense);
      if ((rc = TRNSsetindicators(p, (int)rows.size(), rows.data(), cols.data(), senses.data())))
        return rc;
    }
    return TRNSchgobjsense(p, sense);
  }
};

std::string number(double v) {
  char b[64];
  snprintf(b, sizeof b, "%.17g", v);
  return b;
}

/* The LP of a model with every binary fixed (values in fix, -1 for a
 * column left free), the rows in `on` only, and the objective unless
 * withObjective is false. */
std::string lp_text(const Model &m, const std::vector<double> &fixlo, const std::vector<double> &fixup,
                    const std::vector<bool> &on, bool withObjective) {
  std::ostringstream s;
  auto term = [&](double v, int j) { s << (v < 0 ? " - " : " + ") << number(std::fabs(v)) << " x" << j; };
  s << (m.sense > 0 ? "Minimize" : "Maximize") << "\n obj:";
  for (int j = 0; j < m.ncols(); ++j) term(withObjective ? m.obj[j] : 0, j);
  s << "\nSubject To\n";
  for (int r = 0; r < m.nrows(); ++r) {
    if (!on[r]) continue;
    s << " r" << r << ":";
    for (int j = 0; j < m.ncols(); ++j) term(m.a[r][j], j);
    s << (m.type[r] == 'L' ? " <= " : m.type[r] == 'G' ? " >= " : " = ") << number(m.rhs[r]) << "\n";
  }
  s << " always: + 0 x0 >= 0\n";  /* the reader wants a row */
  s << "Bounds\n";
  for (int j = 0; j < m.ncols(); ++j) {
    s << " " << (fixlo[j] <= -inf ? std::string("-inf") : number(fixlo[j])) << " <= x" << j << " <= "
      << (fixup[j] >= inf ? std::string("+inf") : number(fixup[j])) << "\n";
  }
  s << "End\n";
  return s.str();
}

/* glpsol's exact simplex on an LP file. */
Answer glpsol_exact(const std::string &dir, const std::string &text) {
  std::string lp = dir + "/p.lp", out = dir + "/p.out", log = dir + "/p.log";
  std::ofstream(lp) << text;
  std::string cmd = "glpsol --lp '" + lp + "' --exact -o '" + out + "' >'" + log + "' 2>&1";
  Answer a;
  if (system(cmd.c_str()) != 0) return a;
  std::ifstream said(log);
  std::string all((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
  if (all.find("PROBLEM HAS NO PRIMAL FEASIBLE SOLUTION") != std::string::npos ||
      all.find("PROBLEM HAS NO FEASIBLE SOLUTION") != std::string::npos)
    a.v = INF;
  else if (all.find("PROBLEM HAS NO DUAL FEASIBLE SOLUTION") != std::string::npos ||
           all.find("PROBLEM HAS UNBOUNDED SOLUTION") != std::string::npos)
    a.v = UNB;
  else if (all.find("OPTIMAL") != std::string::npos) {
    std::string line;
    for (std::ifstream in(out); std::getline(in, line);)
      if (line.find("Objective:") == 0 && line.find(" = ") != std::string::npos) {
        sscanf(line.c_str() + line.find(" = ") + 3, "%lf", &a.obj);
        a.v = OPT;
      }
  }
  return a;
}

/* The verdict of one LP of the enumeration: unbounded only when its rows hold a point. */
Answer lp_verdict(const std::string &dir, const Model &m, const std::vector<double> &lo,
             const std::vector<double> &up, const std::vector<bool> &on) {
  Answer a = glpsol_exact(dir, lp_text(m, lo, up, on, true));
  if (a.v == UNB && glpsol_exact(dir, lp_text(m, lo, up, on, false)).v == INF) a.v = INF;
  return a;
}

/* The supports a set allows: none, one member, two neighbours (type 2). */
std::vector<std::vector<int>> supports(const Set &t) {
  std::vector<std::vector<int>> s{{}};
  for (size_t k = 0; k < t.members.size(); ++k) {
    s.push_back({t.members[k]});
    if (t.type == 2 && k + 1 < t.members.size()) s.push_back({t.members[k], t.members[k + 1]});
  }
  return s;
}

/* The model's verdict by enumeration of the binaries and the supports. */
Answer enumerate(const std::string &dir, const Model &m) {
  std::vector<int> bins;
  for (int j = 0; j < m.ncols(); ++j)
    if (m.binary[j]) bins.push_back(j);
  std::vector<std::vector<std::vector<int>>> sup;
  for (const Set &t : m.sets) sup.push_back(supports(t));
  Answer best;
  best.v = INF;
  std::vector<size_t> pick(m.sets.size(), 0);
  for (int mask = 0; mask < (1 << bins.size()); ++mask) {
    for (bool more = true; more;) {
      std::vector<double> lo(m.lb), up(m.ub);
      for (size_t k = 0; k < bins.size(); ++k) lo[bins[k]] = up[bins[k]] = (mask >> k) & 1;
      bool possible = true;
      for (size_t s = 0; s < m.sets.size(); ++s)
        for (int c : m.sets[s].members) {
          bool in = false;
          for (int c2 : sup[s][pick[s]]) in |= c2 == c;
          if (in) continue;
          if (lo[c] > 0) possible = false;
          up[c] = 0;
        }
      std::vector<bool> on(m.nrows(), true);
      for (const Indicator &i : m.indicators)
        on[i.row] = i.sense > 0 ? lo[i.col] == 1 : lo[i.col] == 0;
      if (possible) {
        Answer a = lp_verdict(dir, m, lo, up, on);
        if (a.v == UNKNOWN || a.v == UNB) return a;
        if (a.v == OPT && (best.v != OPT || m.sense * a.obj < m.sense * best.obj)) best = a;
      }
      more = false;
      for (size_t s = 0; s < pick.size() && !more; ++s) {
        if (++pick[s] < sup[s].size()) more = true;
        else pick[s] = 0;
      }
    }
  }
  return best;
}

Verdict verdict_of(int mipstatus) {
  switch (mipstatus) {
    case TRNS_MIP_OPTIMAL: return OPT;
    case TRNS_MIP_INFEAS: return INF;
    case TRNS_MIP_UNBOUNDED: return UNB;
    default: return UNKNOWN;
  }
}

const char *name_of(Verdict v) {
  return v == OPT ? "optimal" : v == INF ? "infeasible" : v == UNB ? "unbounded" : "unknown";
}

/* A solvenode handler that leaves every node to the library: with it the
 * search is the library's own branch and bound. */
int library_solves_node(TRNSprob, void *, int *, int *, double *, double *, double *, double *) {
  return 0;
}

/* How a model is searched: by CBC, by the library's own branch and bound,
 * or stopped at its first solution (MAXMIPSOL 1). */
enum Mode { CBC, OWN_TREE, FIRST_SOLUTION };

class TrnsUnbounded : public TrnsTest {
 protected:
  std::string dir = trns_tempdir();
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir + "'";
    if (dir.rfind("/tmp/trns_test_", 0) == 0) (void)system(cmd.c_str());
    TrnsTest::TearDown();
  }
  /* The search's answer on the model, gaps at 0; its incumbent checked
   * against the indicator rows and the sets. */
  Answer search(const Model &m, Mode mode) {
    Answer a;
    EXPECT_EQ(m.load(p), 0) << lasterror();
    EXPECT_EQ(TRNSsetcbsolvenode(p, mode == OWN_TREE ? library_solves_node : nullptr, nullptr), 0);
    TRNSsetintcontrol(p, TRNS_MAXMIPSOL, mode == FIRST_SOLUTION ? 1 : 0);
    TRNSsetdblcontrol(p, TRNS_MIPRELSTOP, 0);
    TRNSsetdblcontrol(p, TRNS_MIPABSSTOP, 0);
    {
      EngineLeaksIgnored engine;
      EXPECT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
    }
    int status = intattr(TRNS_MIPSTATUS);
    a.v = verdict_of(status);
    /* a search stopped at a solution is judged by that solution */
    if (mode == FIRST_SOLUTION && status == TRNS_MIP_SOLUTION) a.v = OPT;
    if (a.v != OPT) return a;
    a.obj = dblattr(TRNS_MIPOBJVAL);
    std::vector<double> x(m.ncols());
    EXPECT_EQ(TRNSgetmipsol(p, x.data(), nullptr), 0);
    expect_point_of(m, x);
    return a;
  }
  void expect_point_of(const Model &m, const std::vector<double> &x) {
    for (const Indicator &i : m.indicators) {
      bool on = i.sense > 0 ? x[i.col] > 0.5 : x[i.col] < 0.5;
      if (!on) continue;
      double act = 0;
      for (int j = 0; j < m.ncols(); ++j) act += m.a[i.row][j] * x[j];
      char t = m.type[i.row];
      if (t != 'G') {
        EXPECT_LE(act, m.rhs[i.row] + 1e-6) << "indicator row " << i.row;
      }
      if (t != 'L') {
        EXPECT_GE(act, m.rhs[i.row] - 1e-6) << "indicator row " << i.row;
      }
    }
    for (const Set &t : m.sets) {
      int first = -1, last = -1;
      for (size_t k = 0; k < t.members.size(); ++k)
        if (std::fabs(x[t.members[k]]) > 1e-6) {
          if (first < 0) first = (int)k;
          last = (int)k;
        }
      EXPECT_LT(last - first, t.type) << "set broken";
    }
  }
  void expect_as_oracle(const Model &m, Verdict expected = UNKNOWN, Mode mode = CBC) {
    Answer want = enumerate(dir, m);
    ASSERT_NE(want.v, UNKNOWN) << "glpsol gave no verdict";
    if (expected != UNKNOWN) {
      EXPECT_EQ(name_of(want.v), std::string(name_of(expected))) << "the oracle";
    }
    Answer got = search(m, mode);
    EXPECT_EQ(name_of(got.v), std::string(name_of(want.v)));
    double tol = 1e-6 * std::max(1.0, std::fabs(want.obj));
    if (want.v == OPT && got.v == OPT && mode == FIRST_SOLUTION) {
      EXPECT_GE(m.sense * got.obj, m.sense * want.obj - tol) << "better than the optimum";
    } else if (want.v == OPT && got.v == OPT) {
      EXPECT_NEAR(got.obj, want.obj, tol);
    }
  }
};

/* The model the tester found: x0, x1 binary with -2x0 + 2x1 = -2 (so x0
 * is 1 and x1 is 0), -3x2 + 3x3 <= -1 while x0 is 1, -x2 + x3 >= -2
 * while x1 is 0, x2 <= 4; max -5x0 + 4x1 - 4x2 + 5x3 is -8/3, though x3
 * grows without end in the relaxation. sense and the objective's sign
 * flip it; the rest are variants. */
Model found(int sense) {
  Model m;
  m.obj = {-5, 4, -4, 5};
  if (sense > 0)
    for (double &c : m.obj) c = -c;
  m.sense = sense;
  m.lb = {0, 0, 0, 0};
  m.ub = {1, 1, 4, inf};
  m.binary = {true, true, false, false};
  m.a = {{-2, 2, 0, 0}, {0, 0, -3, 3}, {0, 0, -1, 1}};
  m.type = {'E', 'L', 'G'};
  m.rhs = {-2, -1, -2};
  m.indicators = {{1, 0, 1}, {2, 1, -1}};
  return m;
}

/* One binary y forced to `y` by a row, x2 >= 0 without bound rewarded,
 * the indicator x2 - x1 <= 1 (x1 <= 3) on `on`: bounded (4) when the
 * indicator is on, unbounded when it is off. */
Model one_indicator(int sense, int on, int y) {
  Model m;
  m.obj = {0, 0, sense > 0 ? -1.0 : 1.0};
  m.sense = sense;
  m.lb = {0, 0, 0};
  m.ub = {1, 3, inf};
  m.binary = {true, false, false};
  m.a = {{1, 0, 0}, {0, -1, 1}};
  m.type = {'E', 'L'};
  m.rhs = {(double)y, 1};
  m.indicators = {{1, 0, on}};
  return m;
}

/* Members x0, x1 (and x2 for type 2, x1 between them, bounded by 5)
 * without upper bounds, rewarded together while |x0 - xlast| <= 1 (or
 * only x0 - xlast <= 1 when `open`): the relaxation grows along
 * x0 = xlast, which the set forbids. */
Model set_model(int type, int sense, bool open) {
  Model m;
  int n = type == 1 ? 2 : 3, last = n - 1;
  m.obj.assign(n, sense > 0 ? -1.0 : 1.0);
  m.sense = sense;
  m.lb.assign(n, 0);
  m.ub.assign(n, inf);
  if (type == 2) m.ub[1] = 5;
  m.binary.assign(n, false);
  std::vector<double> r1(n, 0), r2(n, 0);
  r1[0] = 1, r1[last] = -1, r2[0] = -1, r2[last] = 1;
  m.a = {r1};
  m.type = {'L'};
  m.rhs = {1};
  if (!open) {
    m.a.push_back(r2);
    m.type.push_back('L');
    m.rhs.push_back(1);
  }
  Set s{type, {}};
  for (int j = 0; j < n; ++j) s.members.push_back(j);
  m.sets = {s};
  return m;
}

/* An indicator that must hold while its side cannot: y = 1 forces
 * x <= 2 with x >= 3; the relaxation frees x upward. */
Model infeasible_indicator(int sense) {
  Model m;
  m.obj = {0, sense > 0 ? -1.0 : 1.0};
  m.sense = sense;
  m.lb = {0, 3};
  m.ub = {1, inf};
  m.binary = {true, false};
  m.a = {{1, 0}, {0, 1}};
  m.type = {'E', 'L'};
  m.rhs = {1, 2};
  m.indicators = {{1, 0, 1}};
  return m;
}

/* Binaries with 2x0 + 2x1 = 1, which no integer point meets, beside x2
 * rewarded without bound. */
Model integer_infeasible(int sense) {
  Model m;
  m.obj = {0, 0, sense > 0 ? -1.0 : 1.0};
  m.sense = sense;
  m.lb = {0, 0, 0};
  m.ub = {1, 1, inf};
  m.binary = {true, true, false};
  m.a = {{2, 2, 0}, {0, 0, 1}};
  m.type = {'E', 'G'};
  m.rhs = {1, 0};
  return m;
}

TEST_F(TrnsUnbounded, IndicatorAndSetModelsWithUnboundedRelaxations) {
  struct Case {
    std::string what;
    Model m;
    Verdict expected;
  };
  std::vector<Case> cases;
  for (int sense : {1, -1}) {
    std::string s = sense > 0 ? ", min" : ", max";
    cases.push_back({"the found model" + s, found(sense), OPT});
    cases.push_back({"indicator on 1, held" + s, one_indicator(sense, 1, 1), OPT});
    cases.push_back({"indicator on 1, off" + s, one_indicator(sense, 1, 0), UNB});
    cases.push_back({"indicator on 0, held" + s, one_indicator(sense, -1, 0), OPT});
    cases.push_back({"indicator on 0, off" + s, one_indicator(sense, -1, 1), UNB});
    cases.push_back({"indicator that cannot hold" + s, infeasible_indicator(sense), INF});
    cases.push_back({"no integer point" + s, integer_infeasible(sense), INF});
    for (int type : {1, 2}) {
      std::string t = ", type " + std::to_string(type);
      cases.push_back({"set blocking the ray" + t + s, set_model(type, sense, false), OPT});
      cases.push_back({"set leaving a ray" + t + s, set_model(type, sense, true), UNB});
    }
  }
  const char *modes[] = {"", ", the own branch and bound", ", stopped at its first solution"};
  for (Mode mode : {CBC, OWN_TREE, FIRST_SOLUTION})
    for (const Case &c : cases) {
      SCOPED_TRACE(c.what + modes[mode] + ": " + c.m.text());
      expect_as_oracle(c.m, c.expected, mode);
    }
}

/* Seeded random models in the tester's shape: two binaries, two or three
 * continuous columns (some without upper bound, some free), two or three
 * rows, one or two indicators or a set over the continuous columns that
 * cannot be negative, either sense. */
Model random_model(std::mt19937 &rng, bool withSet) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Model m;
  int nc = pick(2, 3), n = 2 + nc;
  m.sense = pick(0, 1) ? 1 : -1;
  for (int j = 0; j < n; ++j) {
    bool bin = j < 2;
    m.binary.push_back(bin);
    m.obj.push_back(pick(-5, 5));
    int kind = bin ? 0 : pick(0, withSet ? 1 : 3);
    m.lb.push_back(bin ? 0 : kind == 3 ? -inf : 0);
    m.ub.push_back(bin ? 1 : kind == 1 ? pick(2, 6) : inf);
  }
  int nr = pick(2, 3);
  const char types[] = {'L', 'G', 'E'};
  for (int r = 0; r < nr; ++r) {
    std::vector<double> row;
    for (int j = 0; j < n; ++j) row.push_back(pick(0, 2) ? pick(-3, 3) : 0);
    m.a.push_back(row);
    m.type.push_back(types[pick(0, withSet ? 2 : 1)]);
    m.rhs.push_back(pick(-4, 4));
  }
  if (withSet) {
    Set s{pick(1, 2), {}};
    for (int j = 2; j < n; ++j) s.members.push_back(j);
    m.sets.push_back(s);
  } else {
    int ni = pick(1, 2);
    for (int k = 0; k < ni; ++k) m.indicators.push_back({nr - 1 - k, pick(0, 1), pick(0, 1) ? 1 : -1});
  }
  return m;
}

TEST_F(TrnsUnbounded, RandomIndicatorModelsAgainstEnumeration) {
  std::mt19937 rng(9811);
  for (int k = 0; k < 150; ++k) {
    Model m = random_model(rng, false);
    SCOPED_TRACE(m.text());
    expect_as_oracle(m);
  }
}

TEST_F(TrnsUnbounded, RandomSetModelsAgainstEnumeration) {
  std::mt19937 rng(9812);
  for (int k = 0; k < 80; ++k) {
    Model m = random_model(rng, true);
    SCOPED_TRACE(m.text());
    expect_as_oracle(m);
  }
}

/* An LP over free columns that the tester found reported optimal at
 * values near 1e15: max x0 - 5x1 - 2x2 with 3x0 - 3x1 >= -13 and
 * -2x0 + 2x1 - 3x3 >= 17, x0, x1, x3 free, grows without end along
 * x0 = -x1. In both senses, with every algorithm, presolved or not, as an
 * LP and as a MIP; with x0 and x1 bounded it is optimal. */
Model free_columns(int sense, double bound) {
  Model m;
  m.obj = {1, -5, -2, 0};
  if (sense > 0)
    for (double &c : m.obj) c = -c;
  m.sense = sense;
  m.lb = {-bound, -bound, 0, -inf};
  m.ub = {bound, bound, inf, inf};
  m.binary = {false, false, false, false};
  m.a = {{3, -3, 0, 0}, {-2, 2, 0, -3}};
  m.type = {'G', 'G'};
  m.rhs = {-13, 17};
  return m;
}

TEST_F(TrnsUnbounded, UnboundedLpsOverFreeColumnsAreUnbounded) {
  for (int sense : {1, -1})
    for (double bound : {inf, 100.0})
      for (const char *alg : {"", "d", "p"})
        for (int pre : {1, 0}) {
          Model m = free_columns(sense, bound);
          SCOPED_TRACE(m.text() + " algorithm '" + alg + "' presolve " + std::to_string(pre));
          Answer want = lp_verdict(dir, m, m.lb, m.ub, std::vector<bool>(m.nrows(), true));
          ASSERT_EQ(want.v, bound >= inf ? UNB : OPT);
          ASSERT_EQ(m.load(p), 0) << lasterror();
          TRNSsetintcontrol(p, TRNS_PRESOLVE, pre);
          ASSERT_EQ(TRNSlpoptimize(p, alg), 0) << lasterror();
          EXPECT_EQ(intattr(TRNS_LPSTATUS), want.v == UNB ? TRNS_LP_UNBOUNDED : TRNS_LP_OPTIMAL);
          if (want.v == OPT) {
            EXPECT_NEAR(dblattr(TRNS_LPOBJVAL), want.obj, 1e-6);
          }
          ASSERT_EQ(TRNSmipoptimize(p, alg), 0) << lasterror();
          EXPECT_EQ(name_of(verdict_of(intattr(TRNS_MIPSTATUS))), std::string(name_of(want.v)));
        }
}

/* Seeded random LPs of three or four columns, most of them free, two or
 * three rows, either sense, against glpsol. */
TEST_F(TrnsUnbounded, RandomLpsOverFreeColumnsAgainstGlpsol) {
  std::mt19937 rng(9813);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int k = 0; k < 300; ++k) {
    Model m;
    int n = pick(3, 4), nr = pick(2, 3);
    m.sense = pick(0, 1) ? 1 : -1;
    for (int j = 0; j < n; ++j) {
      m.obj.push_back(pick(-5, 5));
      m.binary.push_back(false);
      int kind = pick(0, 3);
      m.lb.push_back(kind == 0 ? 0 : -inf);
      m.ub.push_back(kind == 1 ? pick(0, 5) : inf);
    }
    for (int r = 0; r < nr; ++r) {
      std::vector<double> row;
      for (int j = 0; j < n; ++j) row.push_back(pick(-3, 3));
      m.a.push_back(row);
      m.type.push_back(pick(0, 1) ? 'L' : 'G');
      m.rhs.push_back(pick(-20, 20));
    }
    SCOPED_TRACE(m.text());
    Answer want = lp_verdict(dir, m, m.lb, m.ub, std::vector<bool>(nr, true));
    ASSERT_NE(want.v, UNKNOWN);
    ASSERT_EQ(m.load(p), 0) << lasterror();
    {
      EngineLeaksIgnored engine;
      ASSERT_EQ(TRNSlpoptimize(p, ""), 0) << lasterror();
    }
    int st = intattr(TRNS_LPSTATUS);
    EXPECT_EQ(st, want.v == OPT ? TRNS_LP_OPTIMAL : want.v == INF ? TRNS_LP_INFEAS : TRNS_LP_UNBOUNDED);
    if (want.v == OPT && st == TRNS_LP_OPTIMAL) {
      EXPECT_NEAR(dblattr(TRNS_LPOBJVAL), want.obj, 1e-6 * std::max(1.0, std::fabs(want.obj)));
    }
  }
}

/* A convex (concave when maximised) quadratic objective in x0 over
 * binaries x0, x1 with 2x0 + 2x1 = b, and x2 >= x0 rewarded without
 * bound: the relaxation is unbounded (its QP was reported optimal at
 * -1e30); the problem is infeasible for b = 1 (no integer point) and
 * unbounded for b = 2 (it was reported optimal, or infeasible). */
TEST_F(TrnsUnbounded, ConvexMiqpsWithUnboundedRelaxations) {
  for (int sense : {1, -1})
    for (double b : {1.0, 2.0}) {
      SCOPED_TRACE(std::string(sense > 0 ? "min" : "max") + " b = " + std::to_string(b));
      const char rowtype[] = {'E', 'G'};
      const double rhs[] = {b, 0}, obj[] = {0, 0, -1.0 * sense}, lb[] = {0, 0, 0},
                   ub[] = {1, 1, inf};
      const int start[] = {0, 2, 3, 4}, rows[] = {0, 1, 0, 1};
      const double val[] = {2, -1, 2, 1};
      const int q1[] = {0}, q2[] = {0};
      const double qv[] = {2.0 * sense};
      const char et[] = {'B', 'B'};
      const int ec[] = {0, 1};
      ASSERT_EQ(TRNSloadqglobal(p, "miqp", 3, 2, rowtype, rhs, nullptr, obj, start, nullptr, rows,
                                val, lb, ub, 1, q1, q2, qv, 2, 0, et, ec, nullptr, nullptr,
                                nullptr, nullptr, nullptr), 0)
          << lasterror();
      ASSERT_EQ(TRNSchgobjsense(p, sense), 0);
      ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
      EXPECT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_UNBOUNDED);
      {
        EngineLeaksIgnored engine;
        ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
      }
      EXPECT_EQ(intattr(TRNS_MIPSTATUS), b == 1 ? TRNS_MIP_INFEAS : TRNS_MIP_UNBOUNDED);
    }
}

/* k columns x_i >= 0 without bound, binaries y_i, x_i <= 5 while y_i is 1
 * and x_i <= 3 while it is 0, max the sum of the x_i: 5k, though every
 * x_i grows without end in the relaxation. The parts multiply with k:
 * with k = 3 the search reaches the optimum, with k = 12 and a node limit
 * it stops at the limit, neither optimal nor unbounded. */
Model independent_indicators(int k) {
  Model m;
  m.sense = -1;
  for (int i = 0; i < k; ++i) {
    m.obj.push_back(0), m.lb.push_back(0), m.ub.push_back(1), m.binary.push_back(true);
    m.obj.push_back(1), m.lb.push_back(0), m.ub.push_back(inf), m.binary.push_back(false);
  }
  for (int i = 0; i < k; ++i)
    for (int on : {1, -1}) {
      std::vector<double> row(2 * k, 0.0);
      row[2 * i + 1] = 1;
      m.a.push_back(row);
      m.type.push_back('L');
      m.rhs.push_back(on > 0 ? 5 : 3);
      m.indicators.push_back({m.nrows() - 1, 2 * i, on});
    }
  return m;
}

TEST_F(TrnsUnbounded, ManyIndicatorsWithoutBoundsReachTheOptimumOrTheNodeLimit) {
  Answer got = search(independent_indicators(3), CBC);
  EXPECT_EQ(name_of(got.v), std::string("optimal"));
  EXPECT_NEAR(got.obj, 15, 1e-6);
  ASSERT_EQ(independent_indicators(12).load(p), 0) << lasterror();
  TRNSsetintcontrol(p, TRNS_MAXNODE, 100);
  {
    EngineLeaksIgnored engine;
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
  }
  int status = intattr(TRNS_MIPSTATUS);
  EXPECT_TRUE(status == TRNS_MIP_SOLUTION || status == TRNS_MIP_NO_SOL_FOUND) << status;
  EXPECT_EQ(intattr(TRNS_STOPSTATUS), TRNS_STOP_NODELIMIT);
}

/* An LP over free columns that CLP's dual simplex, and the clp command
 * line's, ended "optimal" at -3.05e20 with x2 at -1.5e20, beyond every
 * bound (the differential tester's model status 230237): min
 * -2 x1 + 2 x2 + 2 x3 + 2 x4 over -x1 + x3 - x4 >= 1,
 * -2 x1 + 2 x2 + 2 x4 <= 11, x1, x2, x3 free, x4 >= 0, unbounded as x2
 * falls (glpsol: no dual feasible solution). */
TEST_F(TrnsUnbounded, AnLpEndedOptimalFarOutOnAFreeColumnIsUnbounded) {
  const char rowtype[] = {'G', 'L'};
  const double rhs[] = {1, 11}, obj[] = {-2, 2, 2, 2}, lb[] = {-inf, -inf, -inf, 0},
               ub[] = {inf, inf, inf, inf};
  const int start[] = {0, 2, 3, 4, 6}, rows[] = {0, 1, 1, 0, 0, 1};
  const double val[] = {-1, -2, 2, 1, -1, 2};
  ASSERT_EQ(TRNSloadlp(p, "farout", 4, 2, rowtype, rhs, nullptr, obj, start, nullptr, rows, val,
                       lb, ub), 0)
      << lasterror();
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0) << lasterror();
  EXPECT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_UNBOUNDED);
}

}  // namespace
