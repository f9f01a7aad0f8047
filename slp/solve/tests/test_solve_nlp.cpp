/* A small smooth NLP through TSLPminim: min (x1-2)^2 + (x2-1)^2 subject to
 * x1 + x2 <= 2 (optimum x = (1.5, 0.5), objective 0.5). The stages other
 * parts own are least stand-ins of this test: a trust region around the
 * current point on the two columns (halved when the merit grows), one LP
 * solve, the read-back, and a step test that ends the iterations. */
#include "solve_fixture.h"

#include <cmath>

namespace {

double radius = 20;
double last_f = 1e20;

double f_at(TSLPprob p) {
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  return std::pow(c[1].value - 2, 2) + std::pow(c[2].value - 1, 2);
}

/* Error costs: a large cost on the error columns of the rows. */
int error_costs(TSLPprob p, slp_loop *) {
  TRNSprob o = (TRNSprob)p->trns;
  int n = 0;
  TRNSgetintattrib(o, 1018, &n);
  for (int j = 0; j < n; ++j) {
    char nm[64] = "";
    int len = 0;
    TRNSgetnames(o, 2, nm, 64, &len, j, j);
    double cost = 1000;
    if (nm[0] == 'B' && nm[1] == 'E') { EXPECT_EQ(TRNSchgobj(o, 1, &j, &cost), 0); }
  }
  solve_journal.push_back("costs");
  return 0;
}

int trust_region_solve(TSLPprob p, slp_loop *L) {
  TRNSprob o = (TRNSprob)p->trns;
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  solve_journal.push_back("solve");
  for (int j = 0; j < 2; ++j) {
    double x = c[j + 1].value, lo = std::max(0.0, x - radius), up = std::min(10.0, x + radius);
    char t[2] = {'L', 'U'};
    int cols[2] = {j, j};
    double b[2] = {lo, up};
    EXPECT_EQ(TRNSchgbounds(o, 2, cols, t, b), 0);
  }
  if ((L->result = TRNSlpoptimize(o, L->flags.c_str()))) return SLP_STAGE_EXIT;
  int st = 0;
  TRNSgetintattrib(o, 1010, &st);
  if (getenv("SOLVE_TRACE")) {
    int n = 0;
    TRNSgetintattrib(o, 1018, &n);
    std::vector<double> x((size_t)n);
    TRNSgetlpsol(o, x.data(), nullptr, nullptr, nullptr);
    fprintf(stderr, "k=%d st=%d flags=%s n=%d:", L->k, st, L->flags.c_str(), n);
    for (int j = 0; j < n; ++j) {
      char nm[64] = "";
      int len = 0;
      TRNSgetnames(o, 2, nm, 64, &len, j, j);
      fprintf(stderr, " %s=%g", nm, x[(size_t)j]);
    }
    fprintf(stderr, "\n");
  }
  return st == 1 ? SLP_STAGE_GO : SLP_STAGE_END;
}

int read_and_test(TSLPprob p, slp_loop *L) {
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  double before[2] = {c[1].value, c[2].value};
  if ((L->result = slp_getsol(p))) return SLP_STAGE_EXIT;
  double step = std::fabs(c[1].value - before[0]) + std::fabs(c[2].value - before[1]);
  double f = f_at(p);
  if (f > last_f) radius /= 2;
  last_f = f;
  return step < 1e-7 || radius < 1e-9 ? SLP_STAGE_END : SLP_STAGE_GO;
}

}  // namespace

TEST_F(SolveTest, SmoothNlpReachesItsOptimumThroughMinim) {
  make_nlp();
  radius = 20;
  last_f = 1e20;
  slp_solve_route.solve_with_retries = trust_region_solve;
  slp_solve_route.after_solve = read_and_test;
  slp_solve_route.penalty_init = error_costs;
  slp_ic(p, SV_ITERLIMIT) = 200;
  int rc = TSLPminim(p, nullptr);
  std::string all;
  for (auto &m : msgs) all += m.first + "\n";
  ASSERT_EQ(rc, 0) << all;
  EXPECT_NEAR(column(0), 1.5, 1e-5);
  EXPECT_NEAR(column(1), 0.5, 1e-5);
  EXPECT_NEAR(f_at(p), 0.5, 1e-5);
  EXPECT_GT(slp_ia(p, SV_ITER), 1);
  EXPECT_EQ(slp_ia(p, TSLP_NLPSTATUS), 1);
  EXPECT_EQ(said("*** Search completed ***"), 1);
  EXPECT_EQ(slp_dc(p, TSLP_OBJSENSE), 1.0);
}
