/* The KKT validation on small problems whose multipliers are known by
 * hand. min (x1-2)^2 + (x2-1)^2 subject to x1 + x2 <= 2 has its optimum
 * at (1.5, 0.5) with multiplier 1 on the row; the point (1, 0.5) is
 * feasible but not optimal (gradient (-2, -1), the row inactive). The
 * solutions are put in place by hand: solved by the optimizer for the
 * problems without nonlinear coefficients, loaded with TRNSloadlpsol for
 * a chosen point, or written into the SLP solution arrays. */
#include "kkt_fixture.h"
#include "../../coef/coef.h"

#include <cmath>

extern "C" int slptcl_validatekkt(TSLPprob, int, char **);

namespace {

double kvalue(TSLPprob p) { return p->da[KKT_VALIDATIONINDEX_K - SLP_DA0]; }

}  // namespace

class KktValidate : public KktTest {
 protected:
  /* the problem above as a QP: x1^2 - 4 x1 + x2^2 - 2 x2 (+5) */
  void quadratic() {
    load(2, 1, "L", {2}, {-4, -2}, {1, 1}, {-10, -10}, {10, 10}, {0, 1}, {0, 1}, {2, 2});
    solved_by_optimizer();
  }
  /* the selection a solve by the optimizer alone leaves (the loop's
   * direct path): the point is the optimizer's solution */
  void solved_by_optimizer() { slp_ia(p, TSLP_SOLVERSELECTED) = 2; }
  /* a point with its row duals and reduced costs as the solution */
  void point(std::vector<double> x, std::vector<double> dual, std::vector<double> dj) {
    int st = -1;
    ASSERT_EQ(TRNSloadlpsol(o, x.data(), nullptr, dual.data(), dj.data(), &st), 0);
    ASSERT_EQ(st, 0);
  }
  int validate(int calc, int qual, int update = 0, double tol = 0, int *lp = nullptr) {
    int st = -9;
    int rc = slp_kkt_validate(p, calc, qual, update, tol, 1, lp ? lp : &st);
    return rc;
  }
};

TEST_F(KktValidate, OptimumOfTheQuadraticProblemHasNoViolation) {
  quadratic();
  ASSERT_EQ(TRNSlpoptimize(o, ""), 0);
  std::vector<double> x(2), dual(1);
  ASSERT_EQ(TRNSgetlpsol(o, x.data(), nullptr, dual.data(), nullptr), 0);
  ASSERT_NEAR(x[0], 1.5, 1e-6);
  ASSERT_NEAR(x[1], 0.5, 1e-6);
  /* the solution's multiplier, in the sense of the stationarity rows */
  EXPECT_NEAR(-dual[0], 1.0, 1e-6);
  /* at this optimum (not a vertex) the basis may hold the row's slack:
   * judged by the basis alone the row is then inactive, its multiplier
   * held at 0, and the gradient part 1 stays unbalanced (a superbasic
   * status is not at a bound either) */
  std::vector<int> rs(1), cs(2);
  ASSERT_EQ(TRNSgetbasis(o, rs.data(), cs.data()), 0);
  double bybasis = rs[0] == 0 || rs[0] == 2 ? 0.0 : 1.0;
  for (int calc = 0; calc <= 2; ++calc) {
    for (int qual = 0; qual <= 2; ++qual) {
      msgs.clear();
      int lp = -9;
      ASSERT_EQ(validate(calc, qual, 0, 0, &lp), 0) << log();
      EXPECT_EQ(lp, TRNS_LP_OPTIMAL) << calc << qual;
      double expect = qual == 1 && calc != 0 ? bybasis : 0.0;
      EXPECT_NEAR(kvalue(p), expect, 1e-6) << calc << qual << log();
      /* a successful search gives the value; the recalculation only
       * when there is none yet */
      EXPECT_EQ(said("KKT validation value (minimized)"), calc != 0) << log();
      EXPECT_EQ(said("KKT validation value (current)"), calc == 0) << log();
    }
  }
  EXPECT_EQ(said("1  - active constraints are qualified by their slack's basis status"), 0);
  EXPECT_TRUE(said("KKT validation:"));
}

TEST_F(KktValidate, NonOptimalPointIsClearlyViolated) {
  quadratic();
  point({1, 0.5}, {0}, {0, 0});
  for (int calc : {0, 1}) {
    ASSERT_EQ(validate(calc, 0), 0) << log();
    /* the row is inactive, so its multiplier is held at 0 and the
     * gradient (-2, -1) is left unbalanced: the larger part is 2 */
    EXPECT_NEAR(kvalue(p), 2.0, 1e-6) << calc;
  }
  /* the wrong multiplier at the optimum is also seen by the recalculation */
  point({1.5, 0.5}, {-3}, {0, 0});
  ASSERT_EQ(validate(0, 0), 0);
  EXPECT_NEAR(kvalue(p), 2.0, 1e-6);
  /* and the search finds the right one */
  ASSERT_EQ(validate(1, 0), 0);
  EXPECT_NEAR(kvalue(p), 0.0, 1e-6);
}

TEST_F(KktValidate, SearchedMultiplierAndTheAdjustmentReport) {
  quadratic();
  slp_ic(p, KKT_LOG) = 2;
  /* the optimum with a wrong multiplier 3 on the row */
  point({1.5, 0.5}, {-3}, {0, 0});
  ASSERT_EQ(validate(1, 0), 0);
  EXPECT_NEAR(kvalue(p), 0.0, 1e-6);
  EXPECT_TRUE(said("KKT dual adjustment report:"));
  EXPECT_TRUE(said("Dual multipliers:"));
  EXPECT_TRUE(said("  Row        Assumed value  Adjusted value")) << log();
  EXPECT_EQ(said("Reduced costs:"), 0) << log();
  EXPECT_EQ(said("All multipliers are optimal"), 0);
  /* the right one: nothing to adjust */
  msgs.clear();
  point({1.5, 0.5}, {-1}, {0, 0});
  ASSERT_EQ(validate(1, 0), 0);
  EXPECT_TRUE(said("All multipliers are optimal")) << log();
}

/* A column at its bound: min (x1 + 1)^2 over 0 <= x1 <= 5, and a fixed
 * column x2 = 1 with a cost; the row x1 + x2 >= 0 is inactive. At the
 * optimum x1 = 0 the reduced cost is 2; the fixed column gives a free
 * stationarity row and never counts. Minimised and maximised (with the
 * objective negated), the solution's own reduced costs need no
 * adjustment. */
TEST_F(KktValidate, ColumnAtItsBoundAndAFixedColumnInBothSenses) {
  for (int sense : {1, -1}) {
    SCOPED_TRACE(sense);
    load(2, 1, "G", {0}, {2.0 * sense, 5.0 * sense}, {1, 1}, {0, 1}, {5, 1}, {0}, {0},
         {2.0 * sense});
    solved_by_optimizer();
    slp_ic(p, KKT_LOG) = 2;
    if (sense < 0) {
      ASSERT_EQ(TRNSchgobjsense(o, -1), 0);
      slp_dc(p, KKT_OBJSENSE) = -1;
    }
    ASSERT_EQ(TRNSlpoptimize(o, ""), 0);
    std::vector<double> x(2);
    ASSERT_EQ(TRNSgetlpsol(o, x.data(), nullptr, nullptr, nullptr), 0);
    ASSERT_NEAR(x[0], 0.0, 1e-7);
    /* by the basis alone, x1 is at its bound only with a bound status */
    std::vector<int> rs(1), cs(2);
    ASSERT_EQ(TRNSgetbasis(o, rs.data(), cs.data()), 0);
    bool atbound = cs[0] == 0 || cs[0] == 2;
    for (int qual = 0; qual <= 2; ++qual) {
      msgs.clear();
      ASSERT_EQ(validate(2, qual), 0);
      if (qual == 1 && !atbound) {
        EXPECT_NEAR(kvalue(p), 2.0, 1e-6);
        continue;
      }
      EXPECT_NEAR(kvalue(p), 0.0, 1e-6) << qual;
      EXPECT_TRUE(said("All multipliers are optimal")) << log();
    }
    /* the bound is not active at x1 = 1: the gradient 4 stays */
    point({1, 1}, {0}, {0, 0});
    ASSERT_EQ(validate(1, 0), 0);
    EXPECT_NEAR(kvalue(p), 4.0, 1e-6);
    TSLPdestroyprob(p);
    TRNSdestroyprob(o);
    p = nullptr;
    o = nullptr;
  }
}

/* The same problem with the objective as the nonlinear coefficient of the
 * "=" column in a transfer row: r2: x3 - (x1-2)^2 - (x2-1)^2 = 0, min x3.
 * The solution goes into the SLP solution arrays; the Jacobian comes from
 * the coefficient's derivatives. */
class KktNonlinear : public KktValidate {
 protected:
  void nlp() {
    load(3, 2, "LE", {2, 0}, {0, 0, 1}, {1, 1, 0, 0, 0, 1}, {0, 0, -1e20}, {10, 10, 1e20});
    int eq = -1;
    ASSERT_EQ(TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &eq), 0);
    ASSERT_EQ(TSLPchgccoef(p, 1, eq, nullptr, "0 - ( x1 - 2 ) ^ 2 - ( x2 - 1 ) ^ 2"), 0);
    ASSERT_EQ(slp_sync_dimensions(p), 0);
    n = slp_ncols(p);
    m = slp_nrows(p);
    ASSERT_EQ(n, 4);
    ASSERT_EQ(m, 2);
  }
  /* x1, x2 and the row duals; x3 = f and "=" = 1 */
  void solution(double x1, double x2, double d1, double d2) {
    double *x = slp_items<double>(p, A_CSOL), *dj = slp_items<double>(p, A_CDJ);
    double *s = slp_items<double>(p, A_RSOL), *d = slp_items<double>(p, A_RMV);
    ASSERT_TRUE(x && dj && s && d);
    double f = std::pow(x1 - 2, 2) + std::pow(x2 - 1, 2);
    double v[4] = {x1, x2, f, 1};
    for (int j = 1; j <= n; ++j) {
      x[j] = v[j - 1];
      dj[j] = 0;
    }
    s[1] = 2 - x1 - x2;
    s[2] = 0;
    d[1] = d1;
    d[2] = d2;
  }
  int n = 0, m = 0;
};

TEST_F(KktNonlinear, HandDerivedMultipliersAtTheOptimum) {
  nlp();
  /* row 1: multiplier 1 (dual -1 of a <= row when minimising); the
   * transfer row carries the objective: its multiplier is -1 (dual 1) */
  solution(1.5, 0.5, -1, 1);
  for (int calc = 0; calc <= 2; ++calc) {
    ASSERT_EQ(validate(calc, 0), 0) << log();
    EXPECT_NEAR(kvalue(p), 0.0, 1e-5) << calc << log();
  }
  /* the search writes its multipliers back in the solution's own sign */
  solution(1.5, 0.5, -7, 1);
  ASSERT_EQ(validate(1, 0, 1), 0) << log();
  EXPECT_NEAR(kvalue(p), 0.0, 1e-5);
  EXPECT_NEAR(slp_items<double>(p, A_RMV)[1], -1.0, 1e-5);
  EXPECT_NEAR(slp_items<double>(p, A_RMV)[2], 1.0, 1e-5);
  for (int j = 1; j <= 2; ++j) EXPECT_NEAR(slp_items<double>(p, A_CDJ)[j], 0.0, 1e-5);
}

TEST_F(KktNonlinear, NonOptimalPointAndTheConvergedGuard) {
  nlp();
  solution(1, 0.5, 0, 1);
  /* not converged: refused */
  EXPECT_EQ(TSLPvalidatekkt(p, 1, 0, 0, 0.0), -3);
  EXPECT_TRUE(said("KKT validation: problem has not converged to a feasible solution"));
  slp_ia(p, KKT_NLPSTATUS) = 1;
  ASSERT_EQ(TSLPvalidatekkt(p, 1, 0, 0, 0.0), 0) << log();
  EXPECT_GT(kvalue(p), 0.5);
  double k = 0;
  ASSERT_EQ(TSLPgetdblattrib(p, KKT_VALIDATIONINDEX_K, &k), 0);
  EXPECT_EQ(k, kvalue(p));
  /* the console command with its flags */
  solution(1.5, 0.5, -1, 1);
  const char *w[] = {"validatekkt", "-mb", "1e-3"};
  ASSERT_EQ(slptcl_validatekkt(p, 3, (char **)w), 0) << log();
  EXPECT_NEAR(kvalue(p), 0.0, 1e-5);
  EXPECT_TRUE(said("active constraints are qualified by their slack's basis status and their activity"));
}

TEST_F(KktValidate, RepairBasisIsKeptAndReusedWhenTheSizesMatch) {
  quadratic();
  ASSERT_EQ(TRNSlpoptimize(o, ""), 0);
  EXPECT_EQ(p->dims[KKT_D_REPROW].used + p->dims[KKT_D_REPCOL].used, 0u);
  ASSERT_EQ(validate(1, 0), 0);
  unsigned rows = p->dims[KKT_D_REPROW].used, cols = p->dims[KKT_D_REPCOL].used;
  EXPECT_GT(rows + cols, 0u);
  std::vector<int> first(slp_items<int32_t>(p, A_KKTCOL) + 1,
                         slp_items<int32_t>(p, A_KKTCOL) + 1 + cols);
  ASSERT_EQ(validate(1, 0), 0);
  EXPECT_EQ(p->dims[KKT_D_REPROW].used, rows);
  std::vector<int> second(slp_items<int32_t>(p, A_KKTCOL) + 1,
                          slp_items<int32_t>(p, A_KKTCOL) + 1 + cols);
  EXPECT_EQ(first, second);
  /* with a relaxation limit the search still ends at the first repair */
  ASSERT_EQ(validate(1, 0, 0, 1e-3), 0);
  EXPECT_NEAR(kvalue(p), 0.0, 1e-6);
}

/* A quadratic row: min x1 + x2 subject to x1^2 + x2^2 <= 2 has its optimum
 * at (-1, -1) with multiplier 1/2 (the gradient (1, 1) balances 1/2 of the
 * row's gradient (-2, -2)); the Jacobian entries come from the row's
 * quadratic terms at the point. */
TEST_F(KktValidate, QuadraticRowJacobianAtThePoint) {
  ASSERT_EQ(TRNScreateprob(&o), 0);
  TRNSsetintcontrol(o, TRNS_OUTPUTLOG, 0);
  double rhs[1] = {2}, obj[2] = {1, 1}, lb[2] = {-5, -5}, ub[2] = {5, 5};
  int start[3] = {0, 0, 0}, qr[1] = {0}, qn[1] = {2}, q1[2] = {0, 1}, q2[2] = {0, 1};
  double qv[2] = {1, 1};
  ASSERT_EQ(TRNSloadqcqp(o, "qc", 2, 1, "L", rhs, nullptr, obj, start, nullptr, nullptr, nullptr,
                         lb, ub, 0, nullptr, nullptr, nullptr, 1, qr, qn, q1, q2, qv), 0);
  ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
  solved_by_optimizer();
  point({-1, -1}, {-0.5}, {0, 0});
  for (int calc = 0; calc <= 1; ++calc) {
    ASSERT_EQ(validate(calc, 0), 0) << log();
    EXPECT_NEAR(kvalue(p), 0.0, 1e-6) << calc;
  }
  /* a multiplier twice too large is seen by the recalculation: held at 1
   * each stationarity row would be off by 1; the repair may also move the
   * active row's multiplier off its fixed value (weight 1), and moving it
   * by 1/2 to the right value is the cheaper violation */
  point({-1, -1}, {-1}, {0, 0});
  ASSERT_EQ(validate(0, 0), 0);
  EXPECT_NEAR(kvalue(p), 0.5, 1e-6);
}
