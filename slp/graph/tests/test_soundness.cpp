/* Soundness of bound reduction and probing: on 200 small random problems
 * (products, quotients, powers, exp/log/sqrt/trig, min/max/abs, quadratic
 * rows) every feasible point found by rejection sampling in the original
 * box must lie inside the tightened box, and a problem reported
 * infeasible must have no feasible sample. */
#include "mem_problem.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

using namespace slpg;

namespace {

// Draws a random problem from one seeded engine, so a seed that fails can be run again. Each draw
// moves the engine on: adding, dropping or reordering one changes the values drawn after it.
struct gen {
  std::mt19937 rng;
  int ncols;
  explicit gen(unsigned seed, int nc) : rng(seed), ncols(nc) {}
  double uni(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  std::string col() { return "c" + std::to_string(pick(ncols)); }
  // The text, not the drawn double, goes to both the graph and the evaluator here, so rounding to
  // 3 digits cannot make them differ.
  std::string num(double a, double b) {
    std::ostringstream o;
    o.precision(3);
    o << uni(a, b);
    return o.str();
  }
  std::string leaf() { return pick(10) < 8 ? col() : num(-3, 3); }
  // Each level of recursion takes one from depth, and depth 0 gives a leaf. At depth 1, case 2 may
  // give "c0 3 ^" and case 3 ") c0 , c1 MIN".
  std::string expr(int depth) {
    if (depth == 0) return leaf();
    static const char *un[] = {"EXP", "LN", "LOG10", "SQRT", "SIN", "COS", "ARCTAN", "ABS",
                               "TAN", "ARCSIN", "ARCCOS", "SIGN"};
    static const char *bin[] = {"+", "-", "*", "/", "*"};
    static const char *powers[] = {"2", "3", "-1", "-2", "0.5", "1.5", "4", "-0.5"};
    switch (pick(6)) {
      case 0: case 1: {
        std::string a = expr(depth - 1);
        if (pick(3) == 0) a = a + " 0.3 *";   /* keep exp and trig arguments moderate */
        // 12, like the 8 and the 5 below, is the length of its array and has to follow a change
        // there.
        return ") " + a + " " + un[pick(12)];
      }
      case 2: return expr(depth - 1) + " " + powers[pick(8)] + " ^";
      case 3: return ") " + expr(depth - 1) + " , " + expr(depth - 1) + (pick(2) ? " MIN" : " MAX");
      case 4: return expr(depth - 1) + " ~";
      default: return expr(depth - 1) + " " + expr(depth - 1) + " " + bin[pick(5)];
    }
  }
};

/* One postfix word, read once: a number, a column (1-based), a bracket
 * mark, a comma, a negation, an operator, MIN or MAX, or a function (its
 * name kept; an unknown one fails the evaluation). */
struct word {
  // The default, function, is what remains for a word that matches none of the tests in
  // read_words; eval then rejects a name it does not know.
  enum kind_t { number, column, mark, comma, negate, binary, minmax, function } kind = function;
  double value = 0;
  int col = 0;
  std::string name;
};

std::vector<word> read_words(const std::string &words, const mem_problem &m) {
  std::vector<word> out;
  std::istringstream in(words);
  std::string w;
  while (in >> w) {
    word k;
    char *end;
    double d = strtod(w.c_str(), &end);
    // Numbers are tried first, so "-2" is one number. For a lone "-" strtod reads nothing and
    // leaves end at the start, and the word goes on to the operators.
    if (*end == 0 && end != w.c_str()) k.kind = word::number, k.value = d;
    else if (w == ",") k.kind = word::comma;
    else if (w == ")") k.kind = word::mark;
    else if (w == "~") k.kind = word::negate;
    else if (w.size() == 1 && std::string("+-*/^").find(w) != std::string::npos) k.kind = word::binary;
    else if (w == "MIN" || w == "MAX") k.kind = word::minmax;
    else if (m.colno(w)) k.kind = word::column, k.col = m.colno(w);
    k.name = w;
    out.push_back(k);
  }
  return out;
}

/* The postfix words evaluated with ordinary mathematics; false where a
 * function is undefined. */
bool eval(const std::vector<word> &words, const std::vector<double> &x, double *out) {
  std::vector<double> st;
  // Height of st at each open bracket mark. MIN and MAX take what lies above the last one, which
  // also keeps nested calls apart.
  std::vector<size_t> marks;
  // Overflow counts as undefined, so such a point is rejected rather than compared with a
  // right-hand side.
  auto bad = [](double v) { return !std::isfinite(v); };
  for (const word &k : words) {
    const std::string &w = k.name;
    if (k.kind == word::number) { st.push_back(k.value); continue; }
    if (k.kind == word::comma) continue;
    if (k.kind == word::mark) { marks.push_back(st.size()); continue; }
    if (k.kind == word::negate) { st.back() = -st.back(); continue; }
    if (k.kind == word::binary) {
      double b = st.back(); st.pop_back();
      double a = st.back(), r;
      switch (w[0]) {
        case '+': r = a + b; break;
        case '-': r = a - b; break;
        case '*': r = a * b; break;
        case '/': if (b == 0) return false; r = a / b; break;
        default: {
          // b is whole when it equals m2: 2 gives floor(2.5) = 2, but 0.5 gives floor(1.0) = 1. A
          // negative base with a fractional exponent has no real value.
          double m2 = floor(b + 0.5);
          if (b != m2 && a < 0) return false;
          if (b < 0 && a == 0) return false;
          r = pow(a, b);
        }
      }
      if (bad(r)) return false;
      st.back() = r;
      continue;
    }
    if (k.kind == word::minmax) {
      // For ") c0 , c1 MIN" on an empty stack mk is 0: the values from st[0] up are folded into
      // one, then replaced by it.
      size_t mk = marks.back(); marks.pop_back();
      double r = st[mk];
      for (size_t i = mk + 1; i < st.size(); ++i) r = w == "MIN" ? std::min(r, st[i]) : std::max(r, st[i]);
      st.resize(mk);
      st.push_back(r);
      continue;
    }
    if (k.kind == word::column) { st.push_back(x[k.col - 1]); continue; }
    marks.pop_back();
    double a = st.back(), r;
    if (w == "EXP") r = exp(a);
    else if (w == "LN") { if (a <= 0) return false; r = log(a); }
    else if (w == "LOG10") { if (a <= 0) return false; r = log10(a); }
    else if (w == "SQRT") { if (a < 0) return false; r = sqrt(a); }
    else if (w == "SIN") r = sin(a);
    else if (w == "COS") r = cos(a);
    else if (w == "TAN") r = tan(a);
    else if (w == "ARCTAN") r = atan(a);
    else if (w == "ABS") r = fabs(a);
    else if (w == "ARCSIN") { if (fabs(a) > 1) return false; r = asin(a); }
    else if (w == "ARCCOS") { if (fabs(a) > 1) return false; r = acos(a); }
    else if (w == "SIGN") r = a < 0 ? -1 : a > 0 ? 1 : 0;
    else return false;
    if (bad(r)) return false;
    st.back() = r;
  }
  *out = st.back();
  return true;
}

/* A coefficient of a row: column times formula, or the formula alone
 * (col empty); its words read once, since the sampling evaluates it
 * thousands of times. */
struct term {
  std::string col, words;
  int colno;  /* 1-based; 0 for none */
  std::vector<word> post;
};

// Holds the rows twice: m for the code under test, terms for a check by plain arithmetic on
// points. terms and m.rows must stay parallel, as activity uses one index for both.
struct problem {
  mem_problem m;
  std::vector<std::vector<term>> terms;   /* per row */
  // The bounds at creation. Tightening rewrites m.cols, so sampling must use these.
  std::vector<std::pair<double, double>> box;

  bool activity(int r, const std::vector<double> &x, double *a) {
    double s = 0;
    for (auto &t : terms[r]) {
      double v;
      if (!eval(t.post, x, &v)) return false;
      s += t.col.empty() ? v : x[t.colno - 1] * v;
    }
    for (auto &l : m.rows[r].lin) s += l.second * x[l.first];
    for (auto &q : m.rows[r].quad) {
      // An off-diagonal entry is stored once and stands for two equal ones: 1.5 on c0 and c1 adds
      // 3 * c0 * c1, while 1.5 on c0 twice adds 1.5 * c0 * c0.
      double w = q.first.first == q.first.second ? q.second : 2 * q.second;
      s += w * x[q.first.first] * x[q.first.second];
    }
    *a = s;
    return std::isfinite(s);
  }
  bool feasible(const std::vector<double> &x) {
    for (size_t r = 0; r < m.rows.size(); ++r) {
      double a;
      // A point where a formula is undefined is rejected, also in an 'N' row, which otherwise
      // accepts anything.
      if (!activity((int)r, x, &a)) return false;
      auto &w = m.rows[r];
      if (w.type == 'L' && a > w.rhs) return false;
      if (w.type == 'G' && a < w.rhs) return false;
      if (w.type == 'R' && (a > w.rhs || a < w.rhs - w.range)) return false;
    }
    return true;
  }
};

void make(problem &pb, unsigned seed) {
  gen g(seed * 7919u + 13u, 2 + (int)(seed % 3));
  mem_problem &m = pb.m;
  for (int c = 0; c < g.ncols; ++c) {
    double lb = g.uni(-4, 2), ub = lb + g.uni(0.5, 6);
    char type = g.pick(7) == 0 ? 'I' : 'C';
    // Rounded outwards to whole ends: [-1.4, 2.3] becomes [-2, 3], so rounding a sample cannot
    // leave the box.
    if (type == 'I') lb = floor(lb), ub = ceil(ub);
    m.add_col("c" + std::to_string(c), lb, ub, type);
    pb.box.push_back({lb, ub});
  }
  m.ints[G_PROBING] = 5;
  int nrows = 1 + g.pick(3);
  std::vector<double> x0(g.ncols);
  for (int r = 0; r < nrows; ++r) {
    int row = m.add_row('L', 0);
    pb.terms.emplace_back();
    int nterms = g.pick(4) == 0 ? 0 : 1 + g.pick(2);
    for (int k = 0; k < nterms; ++k) {
      std::string f = g.expr(1 + g.pick(2));
      std::string c = g.pick(2) ? "" : g.col();
      m.add_coef(row, c, f);
      pb.terms.back().push_back({c, f, c.empty() ? 0 : m.colno(c), read_words(f, m)});
    }
    // A row without formulas always gets this part, so no row is left empty.
    if (nterms == 0 || g.pick(3) == 0) {
      m.lin(row, g.col(), g.uni(-3, 3));
      std::string a = g.col(), b = g.col();
      if (a != b || g.pick(2)) m.quad(row, a, b, g.uni(-2, 2));
    }
  }
  /* some columns are unbounded on one side in the problem while the
   * samples stay in the finite box: points feasible there are feasible in
   * the problem, so they too must survive the reduction */
  for (int c = 0; c < g.ncols; ++c) {
    int k = g.pick(8);
    if (k == 0) m.cols[c].lb = -1e20;
    if (k == 1) m.cols[c].ub = 1e20;
  }
  /* right-hand sides around the activity at a point where it is defined,
   * so that feasible points exist but the rows bind */
  for (int r = 0; r < nrows; ++r) {
    // A point is drawn afresh for each row, so rows can still contradict one another and yield an
    // infeasible problem.
    double a = 0;
    bool ok = false;
    for (int tries = 0; tries < 50 && !ok; ++tries) {
      for (int c = 0; c < g.ncols; ++c) {
        x0[c] = g.uni(pb.box[c].first, pb.box[c].second);
        if (m.cols[c].type == 'I') x0[c] = std::round(x0[c]);
      }
      ok = pb.activity(r, x0, &a);
    }
    auto &w = m.rows[r];
    // Grows with the activity, and the 1 keeps it from vanishing with a. With a = 9 and a draw of
    // 0.5 it is 0.5 * 10 * 0.3 = 1.5; a range row then gets rhs 10.5 and range 3.1, which is [7.4,
    // 10.5].
    double margin = fabs(g.uni(0, 1)) * (1 + fabs(a)) * 0.3;
    switch (g.pick(3)) {
      case 0: w.type = 'L', w.rhs = a + margin; break;
      case 1: w.type = 'G', w.rhs = a - margin; break;
      default: w.type = 'R', w.rhs = a + margin, w.range = 2 * margin + 0.1;
    }
    // Must follow the switch: without a point where the row is defined, a means nothing, so the
    // row is freed.
    if (!ok) w.type = 'N';
  }
}

::testing::AssertionResult inside(const problem &pb, const std::vector<double> &x) {
  for (size_t c = 0; c < x.size(); ++c) {
    double lb = pb.m.cols[c].lb, ub = pb.m.cols[c].ub;
    double tol = 1e-6 * (1 + fabs(x[c]));
    if (x[c] < lb - tol || x[c] > ub + tol)
      return ::testing::AssertionFailure()
             << "column " << c << " value " << x[c] << " outside [" << lb << ", " << ub << "]";
  }
  return ::testing::AssertionSuccess();
}

std::string describe(const problem &pb) {
  std::ostringstream o;
  o.precision(17);
  for (size_t c = 0; c < pb.box.size(); ++c)
    o << pb.m.cols[c].name << " in [" << pb.box[c].first << ", " << pb.box[c].second << "] "
      << pb.m.cols[c].type << "\n";
  for (size_t r = 0; r < pb.terms.size(); ++r) {
    auto &w = pb.m.rows[r];
    o << "row " << r << " " << w.type << " " << w.rhs << " range " << w.range << ":";
    for (auto &t : pb.terms[r]) o << " [" << t.col << " * (" << t.words << ")]";
    for (auto &l : w.lin) o << " + " << l.second << "*c" << l.first;
    // Printed as stored, before the doubling that activity applies off the diagonal.
    for (auto &q : w.quad) o << " + " << q.second << "*c" << q.first.first << "*c" << q.first.second;
    o << "\n";
  }
  return o.str();
}

}  // namespace

TEST(SlpgSoundness, TightenedBoxesKeepEveryFeasibleSample) {
  int tightened = 0, infeasible = 0, withpoints = 0;
  for (unsigned seed = 0; seed < 200; ++seed) {
    problem pb;
    make(pb, seed);
    std::mt19937 rng(seed);
    std::vector<std::vector<double>> points;
    std::vector<double> x(pb.box.size());
    for (int s = 0; s < 3000; ++s) {
      for (size_t c = 0; c < x.size(); ++c) {
        x[c] = std::uniform_real_distribution<double>(pb.box[c].first, pb.box[c].second)(rng);
        if (pb.m.cols[c].type == 'I') x[c] = std::round(x[c]);
      }
      if (pb.feasible(x)) points.push_back(x);
    }
    withpoints += !points.empty();
    int count = 0;
    ASSERT_EQ(0, slp_boundtighten(&pb.m.prob, &count)) << describe(pb);
    // -1 comes with a return code of 0; a single feasible sample is enough to refute the claim.
    if (count == -1) {
      ++infeasible;
      EXPECT_TRUE(points.empty()) << "seed " << seed << " reported infeasible\n" << describe(pb);
      continue;
    }
    tightened += count > 0;
    for (auto &pt : points) {
      ASSERT_TRUE(inside(pb, pt)) << "seed " << seed << " after reduction\n" << describe(pb);
    }
    // A formula the graph cannot read leaves trees null with no error, and then there is nothing
    // to probe.
    if (pb.m.prob.trees) {
      int pcount = 0;
      // Starts from the bounds that reduction left in m, so the check after it covers both steps
      // together.
      ASSERT_EQ(0, slp_probe_bounds(&pb.m.prob, &pcount, 1)) << describe(pb);
      if (pcount == -1) {
        EXPECT_TRUE(points.empty()) << "seed " << seed << " probed infeasible\n" << describe(pb);
        continue;
      }
      for (auto &pt : points)
        ASSERT_TRUE(inside(pb, pt)) << "seed " << seed << " after probing\n" << describe(pb);
    }
  }
  /* the problems must exercise the reduction, not pass vacuously */
  EXPECT_GT(tightened, 50);
  // Seeds without samples pass the containment checks untested, so enough seeds must have some.
  EXPECT_GT(withpoints, 120);
  printf("%d of 200 tightened, %d infeasible, %d with feasible samples\n", tightened, infeasible, withpoints);
  RecordProperty("tightened", tightened);
  RecordProperty("infeasible", infeasible);
}
