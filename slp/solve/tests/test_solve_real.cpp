/* Smooth NLPs solved through TSLPminim and TSLPmaxim with every stage of
 * the loop on its owner's routine (no stand-in in the route table), held
 * against their known optima. Each problem is given through the API: the
 * objective through a free column (or directly as a coefficient of the
 * objective row), the nonlinear terms as coefficients of the "=" column. */
#include "solve_fixture.h"

#include <cmath>

namespace {

struct nlp {
  const char *name;
  int n;                              /* columns x1..xn */
  std::vector<double> lb, ub, x0;
  /* rows: type, rhs, linear coefficients (x1..xn), formula of the "=" column */
  struct row { char type; double rhs; std::vector<double> a; const char *f; };
  std::vector<row> rows;
  int objrow;                         /* the row the objective column is defined by */
};

class SolveReal : public SolveTest {
 protected:
  /* the columns x1..xn and the objective column obj (last), free */
  void build(const nlp &q) {
    ASSERT_EQ(TRNScreateprob(&o), 0);
    TRNSsetintcontrol(o, 8035, 0);
    int n = q.n + 1, m = (int)q.rows.size();
    std::vector<double> obj((size_t)n, 0.0), lb = q.lb, ub = q.ub, rhs;
    obj[(size_t)q.n] = 1;
    lb.push_back(-1e20);
    ub.push_back(1e20);
    std::string types;
    for (auto &r : q.rows) types += r.type, rhs.push_back(r.rhs);
    std::vector<int> start, idx;
    std::vector<double> val;
    for (int j = 0; j < n; ++j) {
      start.push_back((int)idx.size());
      for (int i = 0; i < m; ++i) {
        double a = j < q.n ? (j < (int)q.rows[(size_t)i].a.size() ? q.rows[(size_t)i].a[(size_t)j] : 0)
                           : (i == q.objrow ? 1 : 0);
        if (a != 0) idx.push_back(i), val.push_back(a);
      }
    }
    start.push_back((int)idx.size());
    ASSERT_EQ(TRNSloadlp(o, q.name, n, m, types.c_str(), rhs.data(), nullptr, obj.data(), start.data(),
                         nullptr, idx.data(), val.data(), lb.data(), ub.data()), 0);
    std::string names;
    for (int j = 0; j < q.n; ++j) names += "x" + std::to_string(j + 1) + '\0';
    names += std::string("obj") + '\0';
    ASSERT_EQ(TRNSaddnames(o, 2, names.data(), 0, n - 1), 0);
    names.clear();
    for (int r = 0; r < m; ++r) names += "r" + std::to_string(r + 1) + '\0';
    ASSERT_EQ(TRNSaddnames(o, 1, names.data(), 0, m - 1), 0);
    ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
    ASSERT_EQ(TSLPsetcbmessage(p, record_message, &msgs), 0);
    int eq = -1;
    ASSERT_EQ(TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &eq), 0);
    for (int i = 0; i < m; ++i)
      if (q.rows[(size_t)i].f) { ASSERT_EQ(TSLPchgccoef(p, i, eq, nullptr, q.rows[(size_t)i].f), 0); }
    for (int j = 0; j < q.n && !q.x0.empty(); ++j) {
      ASSERT_EQ(TSLPchgvar(p, j, nullptr, nullptr, nullptr, nullptr, nullptr, &q.x0[(size_t)j], nullptr,
                           nullptr, nullptr, nullptr, nullptr), 0);
    }
  }
  static void record_message(TSLPprob, void *data, const char *text, int len, int type) {
    if (type < 0) return;
    ((std::vector<std::pair<std::string, int>> *)data)->push_back({std::string(text, (size_t)len), type});
    if (getenv("SOLVE_TRACE")) fprintf(stderr, "%.*s\n", len, text);
  }
  /* convergence tolerances well below the accuracy the tests ask, and the
   * optimizer's feasibility and optimality tolerances too: near the
   * optimum the step bounds are a few 1e-7, the size of the default LP
   * tolerances, and the LP's moves would be decided by them */
  void tight() {
    for (int code = 12124; code <= 12132; ++code) ASSERT_EQ(TSLPsetdblcontrol(p, code, 1e-9), 0);
    ASSERT_EQ(TRNSsetdblcontrol(o, 7003, 1e-9), 0);
    ASSERT_EQ(TRNSsetdblcontrol(o, 7006, 1e-9), 0);
  }
  std::string log() const {
    std::string all;
    for (auto &m : msgs) all += m.first + "\n";
    return all;
  }
};

}  // namespace

/* Each quadratic objective through its transfer row twice: by the SLP
 * iterations (reformulation off, NLP status 1) and, as the library's
 * default presolve does, moved into a quadratic objective the optimizer
 * solves alone (status 2), the transfer column then given the row's value
 * at the solution. */
TEST_F(SolveReal, QuadraticOverAHalfPlane) {
  /* min (x1-2)^2 + (x2-1)^2, x1 + x2 <= 2: (1.5, 0.5), 0.5 */
  nlp q{"quad", 2, {0, 0}, {10, 10}, {}, {{'L', 2, {1, 1}, nullptr},
        {'E', 0, {}, "0 - ( x1 - 2 ) ^ 2 - ( x2 - 1 ) ^ 2"}}, 1};
  for (int reformulate : {0, -1}) {
    SCOPED_TRACE(reformulate);
    build(q);
    tight();
    slp_ic(p, 12392) = reformulate;   /* TSLP_REFORMULATE */
    int rc = TSLPminim(p, nullptr);
    ASSERT_EQ(rc, 0) << log();
    EXPECT_NEAR(column(0), 1.5, 1e-6) << log();
    EXPECT_NEAR(column(1), 0.5, 1e-6);
    EXPECT_NEAR(column(2), 0.5, 1e-6);
    EXPECT_EQ(slp_ia(p, TSLP_NLPSTATUS), reformulate ? 2 : 1) << log();
    TSLPdestroyprob(p), TRNSdestroyprob(o);
    p = nullptr, o = nullptr;
    msgs.clear();
  }
}

TEST_F(SolveReal, MaximisationOfTheNegatedQuadratic) {
  /* max -(x1-2)^2 - (x2-1)^2, x1 + x2 <= 2: (1.5, 0.5), -0.5 */
  nlp q{"maxq", 2, {0, 0}, {10, 10}, {}, {{'L', 2, {1, 1}, nullptr},
        {'E', 0, {}, "( x1 - 2 ) ^ 2 + ( x2 - 1 ) ^ 2"}}, 1};
  for (int reformulate : {0, -1}) {
    SCOPED_TRACE(reformulate);
    build(q);
    tight();
    slp_ic(p, 12392) = reformulate;   /* TSLP_REFORMULATE */
    ASSERT_EQ(TSLPmaxim(p, nullptr), 0) << log();
    EXPECT_NEAR(column(0), 1.5, 1e-6) << log();
    EXPECT_NEAR(column(1), 0.5, 1e-6);
    EXPECT_NEAR(column(2), -0.5, 1e-6);
    EXPECT_EQ(slp_ia(p, TSLP_NLPSTATUS), reformulate ? 2 : 1);
    EXPECT_EQ(slp_dc(p, TSLP_OBJSENSE), -1.0);
    TSLPdestroyprob(p), TRNSdestroyprob(o);
    p = nullptr, o = nullptr;
    msgs.clear();
  }
}

/* Fails today (a CTest expected failure): the linearizations step to the
 * corners of the step-bound box, the step bounds shrink at each reversal in
 * the curved valley and the iterates creep along it; after 1000 iterations
 * they are near (-4.96, 24.62), objective 35.5, NLP status 6. */
TEST_F(SolveReal, Hs001FromItsStartingPoint) {
  /* min 100 (x2 - x1^2)^2 + (1 - x1)^2, x2 >= -1.5, start (-2, 1): 0 at (1, 1) */
  nlp q{"hs001", 2, {-1e20, -1.5}, {1e20, 1e20}, {-2, 1},
        {{'E', 0, {}, "0 - 100 * ( x2 - x1 ^ 2 ) ^ 2 - ( 1 - x1 ) ^ 2"}}, 0};
  build(q);
  tight();
  slp_ic(p, SV_ITERLIMIT) = 1000;
  ASSERT_EQ(TSLPminim(p, nullptr), 0) << log();
  EXPECT_NEAR(column(0), 1, 1e-5) << log();
  EXPECT_NEAR(column(1), 1, 1e-5);
  EXPECT_NEAR(column(2), 0, 1e-6);
  EXPECT_EQ(slp_ia(p, TSLP_NLPSTATUS), 1);
}

TEST_F(SolveReal, Hs071FromItsStartingPoint) {
  /* min x1 x4 (x1 + x2 + x3) + x3, x1 x2 x3 x4 >= 25, sum xi^2 = 40,
   * 1 <= xi <= 5, start (1, 5, 5, 1): 17.0140173 */
  nlp q{"hs071", 4, {1, 1, 1, 1}, {5, 5, 5, 5}, {1, 5, 5, 1},
        {{'G', 25, {}, "x1 * x2 * x3 * x4"},
         {'E', 40, {}, "x1 ^ 2 + x2 ^ 2 + x3 ^ 2 + x4 ^ 2"},
         {'E', 0, {}, "0 - x1 * x4 * ( x1 + x2 + x3 ) - x3"}}, 2};
  build(q);
  tight();
  slp_ic(p, SV_ITERLIMIT) = 1000;
  ASSERT_EQ(TSLPminim(p, nullptr), 0) << log();
  EXPECT_NEAR(column(4), 17.0140173, 1e-6) << log();
  EXPECT_EQ(slp_ia(p, TSLP_NLPSTATUS), 1);
}

TEST_F(SolveReal, InfeasibleAndUnboundedGetTheirStatuses) {
  {
    /* x1^2 + x2^2 <= -1 has no point */
    nlp q{"infeas", 2, {-10, -10}, {10, 10}, {1, 1},
          {{'L', -1, {}, "x1 ^ 2 + x2 ^ 2"}, {'E', 0, {1, 1}, nullptr}}, 1};
    for (int presolve : {1, 0}) {
      build(q);
      slp_ic(p, 12344) = presolve;   /* TSLP_PRESOLVE */
      EXPECT_EQ(TSLPminim(p, nullptr), 0) << log();
      /* the presolve's bound tightening proves it (4); the iterations
       * find it (3) */
      EXPECT_EQ(slp_ia(p, TSLP_NLPSTATUS), presolve ? 4 : 3) << log();
      TSLPdestroyprob(p), TRNSdestroyprob(o);
      p = nullptr, o = nullptr;
    }
  }
  /* min -x1^2 with x1 free */
  nlp q{"unbd", 1, {-1e20}, {1e20}, {1}, {{'E', 0, {}, "x1 ^ 2"}}, 0};
  build(q);
  /* without step bounds the linearizations stay unbounded */
  slp_ic(p, SV_ALGORITHM) |= 0x1;
  EXPECT_EQ(TSLPminim(p, nullptr), 0) << log();
  EXPECT_EQ(slp_ia(p, TSLP_NLPSTATUS), 5) << log();
}

