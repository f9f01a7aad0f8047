/* The multistart run: a double well whose global minimum a single start
 * misses and multistart finds, the winner rules, job callbacks that skip
 * or stop, and the solve limit. */
#include "multistart/ms_run.h"
#include "../../grid/tests/support/nlp_fixture.h"

#include <cmath>

namespace {

/* f(x) = (x^2 - 4)^2 + x on [-4, 4]: a local minimum near 1.97, the
 * global one near -2.03 */
double well(double x) { return (x * x - 4) * (x * x - 4) + x; }
double global_minimizer() {
  double x = -2;
  for (int k = 0; k < 50; ++k) x -= (4 * x * (x * x - 4) + 1) / (12 * x * x - 16);
  return x;
}

class MsRun : public NlpTest {
 protected:
  void SetUp() override {
    NlpTest::SetUp();
    /* the run needs the optimizer's task queue */
    TRNSprob q = nullptr;
    TRNSdpq queue = nullptr;
    ASSERT_EQ(TRNScreateprob(&q), 0);
    int rc = TRNS_dpq_create(
        q, &queue, [](TRNSprob, TRNSdpq, void *, void *) { return 0; }, nullptr, nullptr);
    if (queue) TRNS_dpq_destroy(queue);
    TRNSdestroyprob(q);
    ASSERT_EQ(rc, 0) << "the optimizer's task queue cannot be made";
  }
  void double_well(double x0) {
    nlp_spec q{"well", 1, {-4}, {4}, {x0}, {{'E', 0, {}, "0 - ( x1 ^ 2 - 4 ) ^ 2 - x1"}}, 0};
    build(q);
    for (int code = 12124; code <= 12132; ++code) TSLPsetdblcontrol(p, code, 1e-9);
    slp_ic(p, MS_MULTISTART_THREADS) = 2;
  }
  void add_start(double x, const char *name = nullptr) {
    int col = 0;
    ASSERT_EQ(TSLPmsaddjob(p, name, 1, &col, &x, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr),
              0);
  }
};

TEST_F(MsRun, MultistartFindsTheGlobalMinimum) {
  double xs = global_minimizer();
  double_well(2);
  for (double x : {2.0, 1.5, -3.5}) add_start(x);
  ASSERT_EQ(TSLPminim(p, nullptr), 0) << log();
  EXPECT_NEAR(column(0), xs, 1e-5) << log();
  EXPECT_NEAR(column(1), well(xs), 1e-6);
  EXPECT_EQ(slp_ia(p, MS_NLPSTATUS), 1);
  EXPECT_EQ(slp_ia(p, MS_MSSTATUS), 1);
  EXPECT_EQ(slp_ia(p, MS_MSJOBS), 0);
  EXPECT_EQ(slp_ms_used(p), 0);
  EXPECT_EQ(said("3 jobs in the multi-start pool"), 1) << log();
  EXPECT_EQ(said("Starting deterministic multistart using 2 threads and 4 parallel tasks"), 1);
}

/* Multimodal problems with known global minima: a single start from x0
 * (step bounds of 0.1 from the first iteration) ends at a local minimum,
 * multistart from the listed starts (x0 among them) finds the global one.
 * The two wells: (x^2 - 4)^2 + x, global near -2.03; the same in x plus
 * (y^2 - 1)^2 + 0.3 y in y, four local minima, the global one near
 * (-2.03, -1.04) (each coordinate by Newton's method on its derivative). */
double newton(double x, double a, double t) {
  for (int k = 0; k < 50; ++k) x -= (4 * x * (x * x - a) + t) / (12 * x * x - 4 * a);
  return x;
}
double wells2(double x, double y) { return well(x) + (y * y - 1) * (y * y - 1) + 0.3 * y; }

struct multimodal {
  nlp_spec q;
  std::vector<double> x0;
  std::vector<std::vector<double>> starts;
  double global;
};

const multimodal multimodal_cases[] = {
    {{"well", 1, {-4}, {4}, {}, {{'E', 0, {}, "0 - ( x1 ^ 2 - 4 ) ^ 2 - x1"}}, 0},
     {2}, {{2}, {1.5}, {-3.5}}, well(newton(-2, 4, 1))},
    {{"wells2", 2, {-4, -3}, {4, 3}, {},
      {{'E', 0, {}, "0 - ( x1 ^ 2 - 4 ) ^ 2 - x1 - ( x2 ^ 2 - 1 ) ^ 2 - 0.3 * x2"}}, 0},
     {2, 1}, {{2, 1}, {-3.5, 1.5}, {-3.5, -2}, {3, -2}}, wells2(newton(-2, 4, 1), newton(-1, 1, 0.3))},
};

TEST_F(MsRun, MultistartFindsWhatASingleStartMisses) {
  for (const multimodal &m : multimodal_cases) {
    SCOPED_TRACE(m.q.name);
    for (bool multi : {false, true}) {
      nlp_spec q = m.q;
      q.x0 = m.x0;
      build(q);
      for (int code = 12124; code <= 12132; ++code) TSLPsetdblcontrol(p, code, 1e-9);
      /* small step bounds, in force from the first iteration: without
       * them the first linearizations leap to the box's corners and any
       * start may end in any basin */
      ASSERT_EQ(TSLPsetintcontrol(p, 12320, 0), 0);
      ASSERT_EQ(TSLPsetdblcontrol(p, 12136, 0.1), 0);
      slp_ic(p, MS_MULTISTART_THREADS) = 2;
      if (multi)
        for (const std::vector<double> &x : m.starts) {
          std::vector<int> cols;
          for (int j = 0; j < q.n; ++j) cols.push_back(j);
          ASSERT_EQ(TSLPmsaddjob(p, nullptr, q.n, cols.data(), x.data(), 0, nullptr, nullptr, 0,
                                 nullptr, nullptr, nullptr), 0);
        }
      ASSERT_EQ(TSLPminim(p, nullptr), 0) << log();
      int nlp = slp_ia(p, MS_NLPSTATUS);
      EXPECT_TRUE(nlp == 1 || nlp == 2) << nlp << "\n" << log();
      double f = column(q.n);
      if (multi)
        EXPECT_NEAR(f, m.global, 1e-6) << log();
      else
        EXPECT_GT(f, m.global + 0.1) << "a single start found the global minimum";
      TSLPdestroyprob(p), TRNSdestroyprob(o);
      p = nullptr, o = nullptr;
      msgs.clear();
    }
  }
}

TEST_F(MsRun, RandomPointsFindTheGlobalMinimum) {
  double_well(3);
  slp_ic(p, MS_MULTISTART_SEED) = 7;
  slp_dc(p, MS_MSMAXBOUNDRANGE) = 4;
  ASSERT_EQ(TSLPmsaddpreset(p, nullptr, 0, 8, nullptr), 0);
  ASSERT_EQ(TSLPminim(p, nullptr), 0) << log();
  EXPECT_NEAR(column(0), global_minimizer(), 1e-5) << log();
}

TEST_F(MsRun, DeterministicRunsPickTheSameWinner) {
  std::string first;
  for (int run = 0; run < 2; ++run) {
    double_well(3);
    for (double x : {-3.5, -1.0, -2.5, 3.0}) add_start(x);
    ASSERT_EQ(TSLPminim(p, nullptr), 0) << log();
    char name[1024] = "";
    int len = 0;
    TRNSgetprobname(o, name, sizeof name, &len);
    if (run == 0) first = name;
    else EXPECT_EQ(first, name);
    TSLPdestroyprob(p), TRNSdestroyprob(o);
    p = nullptr, o = nullptr;
  }
}

int skip_all(TSLPprob, void *, void *, const char *, int *status) {
  *status = 1;
  return 0;
}
int stop_first(TSLPprob, void *data, void *, const char *, int *status) {
  ++*(int *)data;
  *status = 2;
  return 0;
}
int stop_at_end(TSLPprob, void *, void *, const char *, int *status) {
  *status = 2;
  return 0;
}

TEST_F(MsRun, SkippedJobsLeaveNoWinner) {
  double_well(3);
  for (double x : {3.0, 0.5, -3.5}) add_start(x);
  ASSERT_EQ(TSLPsetcbmsjobstart(p, skip_all, nullptr), 0);
  ASSERT_EQ(TSLPminim(p, nullptr), 0) << log();
  EXPECT_EQ(slp_ia(p, MS_NLPSTATUS), 4);
  EXPECT_EQ(slp_ia(p, MS_MSSTATUS), 3);
  EXPECT_EQ(slp_ia(p, MS_MSJOBS), 0);
}

TEST_F(MsRun, CallbacksStopTheRun) {
  double_well(3);
  for (double x : {3.0, 0.5, -3.5}) add_start(x);
  int calls = 0;
  ASSERT_EQ(TSLPsetcbmsjobstart(p, stop_first, &calls), 0);
  slp_ic(p, MS_MULTISTART_THREADS) = 1;
  slp_ic(p, MS_MULTISTART_POOLSIZE) = -1;   /* one task at a time */
  ASSERT_EQ(TSLPminim(p, nullptr), 0) << log();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(slp_ia(p, MS_MSSTATUS), 6);
  EXPECT_EQ(said("Multistart terminated from callback"), 0);
  TSLPdestroyprob(p), TRNSdestroyprob(o);
  p = nullptr, o = nullptr;
  msgs.clear();
  double_well(3);
  for (double x : {3.0, 0.5, -3.5}) add_start(x);
  ASSERT_EQ(TSLPsetcbmsjobend(p, stop_at_end, nullptr), 0);
  slp_ic(p, MS_MULTISTART_THREADS) = 1;
  slp_ic(p, MS_MULTISTART_POOLSIZE) = -1;
  ASSERT_EQ(TSLPminim(p, nullptr), 0) << log();
  EXPECT_EQ(said("Multistart terminated from callback"), 1) << log();
  EXPECT_EQ(slp_ia(p, MS_MSSTATUS), 6);
}

TEST_F(MsRun, SolveLimitEndsTheRunEarly) {
  double_well(3);
  for (double x : {3.0, 0.5, -3.5, -1.0, 2.0}) add_start(x);
  slp_ic(p, MS_MULTISTART_MAXSOLVES) = 2;
  ASSERT_EQ(TSLPminim(p, nullptr), 0) << log();
  EXPECT_EQ(slp_ia(p, MS_MSSTATUS), 6) << log();
  EXPECT_EQ(said("Multistart run terminated"), 1);
  EXPECT_EQ(slp_ms_used(p), 0);
}

/* ---- the winner rules on recorded figures ---- */

class MsCompare : public NlpTest {
 protected:
  void SetUp() override {
    NlpTest::SetUp();
    nlp_spec q{"cmp", 1, {-4}, {4}, {}, {{'E', 0, {}, "0 - x1 ^ 2"}}, 0};
    build(q);
    c.main = p;
    c.sense = 1;
    slp_dc(p, MS_VALIDATIONTOL_A) = 1e-5;
    slp_dc(p, MS_VALIDATIONTOL_R) = 1e-5;
  }
  void retained(double obj, double A, double R, int iter, double start) {
    c.best_status = 1, c.best_obj = obj, c.best_A = A, c.best_R = R, c.best_iter = iter,
    c.best_start = start;
  }
  bool wins(double obj, double A, double R, int iter, double start) {
    slp_dc(p, MS_OBJVAL) = obj;
    slp_dc(p, MS_VALIDATIONINDEX_A) = A;
    slp_dc(p, MS_VALIDATIONINDEX_R) = R;
    slp_ia(p, MS_ITER) = iter;
    p->da[MS_XTIME - SLP_DA0] = start;
    return slp_ms_job_wins(&c, p);
  }
  slp_ms_run_context c;
};

TEST_F(MsCompare, RulesDecideInOrder) {
  EXPECT_TRUE(wins(5, 1, 1, 9, 9));           /* nothing retained yet */
  struct { double bo, bA, bR; int bi; double bs; double jo, jA, jR; int ji; double js; int det; bool win; } cases[] = {
      {5, 0, 0, 9, 1, 1, 1e-3, 0, 9, 1, 1, false},        /* retained ok, job not */
      {5, 1e-3, 0, 9, 1, 9, 0, 0, 9, 1, 1, true},         /* job ok, retained not */
      {1, 1e-6, 0, 9, 1, 9, 0, 0, 9, 1, 1, true},         /* both ok, exact zero validation beats A > 0 */
      {1, 1, 1, 9, 1, 2, 1, 0.05, 9, 1, 1, true},         /* much smaller R, A not 10 times worse */
      {1, 1, 1, 9, 1, 2, 0.05, 1.5, 9, 1, 1, true},       /* much smaller A, R not twice worse */
      {1, 1, 1, 9, 1, 2, 1, 0.5, 9, 1, 1, false},         /* neither: objective decides */
      {5, 0, 0, 9, 1, 4, 0, 0, 9, 1, 1, true},            /* lower objective */
      {5, 0, 0, 9, 1, 5.000001, 0, 0, 3, 1, 1, true},     /* tie within 1e-6: fewer iterations */
      {5, 0, 0, 9, 1, 5, 0, 0, 9, 1, 1, false},           /* equal iterations keep the first */
      {5, 0, 0, 9, 10, 5, 0, 0, 3, 9.6, 0, false},        /* opportunistic: start not 5% earlier */
      {5, 0, 0, 9, 10, 5, 0, 0, 30, 9.4, 0, true},        /* opportunistic: earlier start */
  };
  for (auto &k : cases) {
    retained(k.bo, k.bA, k.bR, k.bi, k.bs);
    c.deterministic = k.det;
    EXPECT_EQ(wins(k.jo, k.jA, k.jR, k.ji, k.js), k.win)
        << "retained " << k.bo << " " << k.bA << " " << k.bR << " job " << k.jo << " " << k.jA << " "
        << k.jR;
  }
  c.sense = -1;                                   /* maximizing */
  retained(5, 0, 0, 9, 1);
  EXPECT_TRUE(wins(6, 0, 0, 9, 1));
  EXPECT_FALSE(wins(4, 0, 0, 9, 1));
}

}  // namespace
