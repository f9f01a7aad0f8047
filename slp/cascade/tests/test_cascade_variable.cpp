/* test_cascade_variable.cpp: recomputing one variable from its
 * determining row: the secant-Newton iteration against a bisection of
 * the same row written here, bounds that clip, rows without a solution
 * in the bounds, the linear solve, the zero driver, the callbacks and the
 * log line. */
#include "cascade_test_util.h"

#include <cmath>

class CascadeVariable : public CascadeTest {
 protected:
  void TearDown() override {
    slp_coef_free_row_index(p, &w.index);
    slp_cascade_work_free(&w);
    CascadeTest::TearDown();
  }
  /* recomputes the variable of the 0-based column */
  int run(int col, int *answer) {
    if (!w.cols) {
      EXPECT_EQ(slp_cascade_work_alloc(p, &w), 0);
      EXPECT_EQ(slp_coef_build_row_index(p, &w.index, 1), 0);
    }
    w.header_pending = 1;
    int var = slp_items<slp_col>(p, A_COLS)[col + 1].var;
    return slp_cascade_variable(p, var, &w, answer);
  }
  slp_cascade_work w;
};

static int calls_var = 0, calls_fail = 0, answer_var = 0;
static int on_var(TSLPprob, void *, int) { ++calls_var; return answer_var; }
static int on_fail(TSLPprob, void *, int) { ++calls_fail; return 0; }

/* One determining row a*x1 + F(x1)*x2 = b, with x2 held at y. */
struct NewtonCase {
  const char *name;
  double a;
  const char *formula;
  double (*f)(double);
  double y, b, lo, up, start;
};

static double cube(double x) { return x * x * x; }
static double square(double x) { return x * x; }
static double ln(double x) { return log(x); }
static double sine(double x) { return sin(x); }
static double expo(double x) { return exp(x); }

TEST_F(CascadeVariable, NewtonAgreesWithBisectionOfTheRow) {
  const NewtonCase cases[] = {
      {"cubic", 1, "x1 ^ 3", cube, 1, 10, -1e20, 1e20, 0.5},
      {"exponential", 1, "EXP ( x1 )", expo, 2, 5, -1e20, 1e20, 0},
      {"sine", 2, "SIN ( x1 )", sine, 1, 1.3, -1e20, 1e20, 3},
      {"logarithm", 1, "LN ( x1 )", ln, 1, 3, 0.1, 100, 1},
      {"negative start", 1, "x1 ^ 3", cube, 0.5, -20, -1e20, 1e20, -1},
      {"clipped above", 1, "x1 ^ 3", cube, 1, 10, 0, 1.5, 0.5},
      {"clipped below", 1, "EXP ( x1 )", expo, 1, 2, 1, 4, 3},
      {"no root in the bounds", 0, "x1 * x1", square, 1, 4, 3, 10, 5},
  };
  for (const NewtonCase &k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<Entry> e = {{0, 1, 0.0}};
    if (k.a != 0) e.push_back({0, 0, k.a});
    make(2, 1, "E", e, {k.b}, {k.lo, -1e20}, {k.up, 1e20});
    vars({0}, {0});
    coef(0, 1, k.formula);
    ASSERT_EQ(TSLPsetintcontrol(p, SLP_K_CASCADENLIMIT, 50), 0);
    set_x(1, k.y);
    set_x(0, k.start);
    int answer = -1;
    ASSERT_EQ(run(0, &answer), 0);
    EXPECT_EQ(answer, 0);
    auto row = [&](double x) { return k.a * x + k.f(x) * k.y - k.b; };
    double lo = std::max(k.lo, -50.0), up = std::min(k.up, 50.0);
    double oracle = bisect(row, lo, up);
    EXPECT_NEAR(x(0), oracle, 1e-3) << "residual " << row(x(0));
    EXPECT_GE(x(0), k.lo);
    EXPECT_LE(x(0), k.up);
    TearDown();
    w = slp_cascade_work();
    msgs.clear();
    p = nullptr;
    o = nullptr;
    SetUp();
  }
}

/* With an iteration limit of 1 the one secant step is taken and its point
 * evaluated: a row that is linear in the variable is solved. */
TEST_F(CascadeVariable, IterationLimitOneStillTakesItsStep) {
  make(2, 1, "E", {{0, 0, 2}, {0, 1, 0}}, {13});
  vars({0}, {0});
  coef(0, 1, "x2");
  ASSERT_EQ(TSLPchgcascadenlimit(p, 0, 1), 0);
  set_x(1, 3);
  set_x(0, 0);
  int answer = 0;
  ASSERT_EQ(run(0, &answer), 0);
  EXPECT_NEAR(x(0), 2, 1e-6);
}

TEST_F(CascadeVariable, LinearRowIsSolvedAndLogged) {
  make(2, 1, "E", {{0, 0, 1}, {0, 1, -2}}, {4});
  vars({0}, {0});
  ASSERT_EQ(TSLPsetintcontrol(p, SLP_K_LOG, 2), 0);
  set_x(1, 3);
  int answer = 0;
  ASSERT_EQ(run(0, &answer), 0);
  EXPECT_DOUBLE_EQ(x(0), 10);
  EXPECT_EQ(count("Cascading log:"), 1);
  char line[200];
  snprintf(line, sizeof line, "%-16s  %14lf  %14lf  %14lf ", "x1", 0.0, 10.0, 10.0);
  EXPECT_EQ(msgs.back().text, line);
}

TEST_F(CascadeVariable, LinearResultOutsideTheBoundsIsClampedWithANote) {
  make(2, 1, "E", {{0, 0, 1}, {0, 1, -2}}, {4}, {-1e20, -1e20}, {8, 1e20});
  vars({0}, {0});
  ASSERT_EQ(TSLPsetintcontrol(p, SLP_K_LOG, 2), 0);
  set_x(1, 3);
  int answer = 0;
  ASSERT_EQ(run(0, &answer), 0);
  EXPECT_DOUBLE_EQ(x(0), 8);
  char note[200];
  snprintf(note, sizeof note, "reset within bounds: was %le LO=%le UP=%le", 10.0, -1e20, 8.0);
  EXPECT_EQ(count(note), 1) << all();
}

/* A small change is logged only from TSLP_LOG 5. */
TEST_F(CascadeVariable, SmallChangesAreLoggedOnlyAtLevelFive) {
  for (int level : {2, 5}) {
    make(2, 1, "E", {{0, 0, 1}, {0, 1, -2}}, {4});
    vars({0}, {0});
    ASSERT_EQ(TSLPsetintcontrol(p, SLP_K_LOG, level), 0);
    set_x(1, 3);
    set_x(0, 10.001);
    int answer = 0;
    ASSERT_EQ(run(0, &answer), 0);
    EXPECT_EQ(count("Cascading log:"), level == 5 ? 1 : 0) << level;
    TearDown();
    w = slp_cascade_work();
    msgs.clear();
    p = nullptr;
    o = nullptr;
    SetUp();
  }
}

/* Not cascaded: a linear row without the variable's column and a fixed
 * column call cascadevarfail; bounds that meet only after combining the
 * variable's and the column's end the call without any callback. */
TEST_F(CascadeVariable, RowsThatCannotMoveTheVariable) {
  struct { const char *name; std::vector<Entry> e; double vlo, vup, clo, cup; int fails; } cases[] = {
      {"no entry for the variable", {{0, 1, 1}, {0, 2, -2}}, -1e20, 1e20, -1e20, 1e20, 1},
      {"fixed column", {{0, 0, 1}, {0, 1, -2}}, -1e20, 1e20, 2, 2, 1},
      {"bounds meet", {{0, 0, 1}, {0, 1, -2}}, 1, 5, 0, 1, 0},
  };
  for (auto &k : cases) {
    SCOPED_TRACE(k.name);
    make(3, 1, "E", k.e, {4}, {k.clo, -1e20, -1e20}, {k.cup, 1e20, 1e20});
    vars({0}, {0});
    var_of(0).work1 = k.vlo;
    var_of(0).work2 = k.vup;
    var_of(0).flags |= SLP_VAR_BOUNDS_COPIED;
    ASSERT_EQ(TSLPsetcbcascadevar(p, on_var, nullptr), 0);
    ASSERT_EQ(TSLPsetcbcascadevarfail(p, on_fail, nullptr), 0);
    calls_var = calls_fail = 0;
    set_x(0, 0.25);
    set_x(1, 3);
    int answer = -1;
    ASSERT_EQ(run(0, &answer), 0);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(x(0), 0.25);
    EXPECT_EQ(calls_fail, k.fails);
    EXPECT_EQ(calls_var, 0);
    TearDown();
    w = slp_cascade_work();
    msgs.clear();
    p = nullptr;
    o = nullptr;
    SetUp();
  }
}

/* x1 enters its row only through g(x1) * x3 with x3 = 0: x1 is moved to
 * the root of g, found here by bisection. */
TEST_F(CascadeVariable, ZeroDriverMovesToTheRootOfItsCoefficient) {
  make(3, 1, "E", {{0, 2, 0.0}}, {0}, {0, -1e20, -1e20}, {10, 1e20, 1e20});
  vars({0}, {0});
  coef(0, 2, "x1 * x1 - 2");
  ASSERT_EQ(TSLPsetintcontrol(p, SLP_K_LOG, 2), 0);
  ASSERT_EQ(TSLPsetintcontrol(p, SLP_K_CASCADENLIMIT, 50), 0);
  ASSERT_EQ(TSLPsetcbcascadevar(p, on_var, nullptr), 0);
  calls_var = 0;
  set_x(0, 1);
  set_x(2, 0);
  int answer = 0;
  ASSERT_EQ(run(0, &answer), 0);
  double oracle = bisect([](double x) { return x * x - 2; }, 0, 10);
  EXPECT_NEAR(x(0), oracle, 1e-4);
  EXPECT_EQ(calls_var, 1);
  EXPECT_EQ(count("reset to zero driver coefficient"), 1) << all();
}

/* A driver that vanishes at 0 sets the variable to 0 and counts as not
 * cascaded. */
TEST_F(CascadeVariable, ZeroDriverVanishingAtZero) {
  make(3, 1, "E", {{0, 2, 0.0}}, {0}, {0, -1e20, -1e20}, {10, 1e20, 1e20});
  vars({0}, {0});
  coef(0, 2, "3 * x1");
  ASSERT_EQ(TSLPsetcbcascadevar(p, on_var, nullptr), 0);
  ASSERT_EQ(TSLPsetcbcascadevarfail(p, on_fail, nullptr), 0);
  calls_var = calls_fail = 0;
  set_x(0, 4);
  int answer = 0;
  ASSERT_EQ(run(0, &answer), 0);
  EXPECT_EQ(x(0), 0);
  EXPECT_EQ(calls_var, 0);
  EXPECT_EQ(calls_fail, 1);
}

TEST_F(CascadeVariable, CallbackAnswerIsReportedAndHandedBack) {
  make(2, 1, "E", {{0, 0, 1}, {0, 1, -2}}, {4});
  vars({0}, {0});
  ASSERT_EQ(TSLPsetcbcascadevar(p, on_var, nullptr), 0);
  answer_var = 5;
  int answer = 0;
  ASSERT_EQ(run(0, &answer), 0);
  answer_var = 0;
  EXPECT_EQ(answer, 5);
  EXPECT_EQ(count("Tarnel-SLP warning: terminated following user return code 5"), 1);
}

/* A residual that no step of up to 10 changes: the start is kept and the
 * trace says so; a Newton result below the feasibility tolerance is 0. */
TEST_F(CascadeVariable, FlatResidualKeepsTheStartAndTinyResultsBecomeZero) {
  make(2, 1, "E", {{0, 1, 0.0}}, {5});
  vars({0}, {0});
  coef(0, 1, "0 * x1 + 2");
  ASSERT_EQ(TSLPsetintcontrol(p, SLP_K_DEBUG, 1), 0);
  set_x(0, 0.75);
  set_x(1, 1);
  int answer = 0;
  ASSERT_EQ(run(0, &answer), 0);
  EXPECT_EQ(x(0), 0.75);
  EXPECT_EQ(count("x1 not converged"), 1) << all();
  TearDown();
  w = slp_cascade_work();
  msgs.clear();
  p = nullptr;
  o = nullptr;
  SetUp();
  make(2, 1, "E", {{0, 0, 1}, {0, 1, 0.0}}, {1e-8});
  vars({0}, {0});
  coef(0, 1, "x1 ^ 3");
  set_x(0, 0.5);
  set_x(1, 1);
  ASSERT_EQ(run(0, &answer), 0);
  EXPECT_EQ(x(0), 0);
}

/* A change against the direction of the last step and larger than half of
 * it marks the column as overshot. */
TEST_F(CascadeVariable, OvershootMarksTheColumn) {
  make(2, 1, "E", {{0, 0, 1}, {0, 1, -2}}, {0});
  vars({0}, {0});
  var_of(0).prev = 0;
  set_x(0, 10);
  set_x(1, 1);
  int answer = 0;
  ASSERT_EQ(run(0, &answer), 0);
  EXPECT_DOUBLE_EQ(x(0), 2);
  EXPECT_TRUE((unsigned)slp_cascade_cols(p)[1].flags & SLP_COL_CASCADE_MARK);
}

/* The variable enters only through a coefficient of a zero column while
 * the row asks for a non-zero activity: nothing can be computed. With
 * TSLP_ALGORITHM bit 0x20 the variable goes back to its previous value. */
TEST_F(CascadeVariable, RowThatCannotDetermineTheVariable) {
  for (int algorithm : {0, 0x20}) {
    make(2, 1, "E", {{0, 1, 0.0}}, {1});
    vars({0}, {0});
    coef(0, 1, "x1");
    ASSERT_EQ(TSLPsetintcontrol(p, SLP_K_ALGORITHM, algorithm), 0);
    ASSERT_EQ(TSLPsetintcontrol(p, SLP_K_LOG, 2), 0);
    ASSERT_EQ(TSLPsetcbcascadevarfail(p, on_fail, nullptr), 0);
    calls_fail = 0;
    var_of(0).prev = 3;
    set_x(0, 5);
    set_x(1, 0);
    int answer = 0;
    ASSERT_EQ(run(0, &answer), 0);
    EXPECT_EQ(calls_fail, 1);
    EXPECT_EQ(x(0), algorithm ? 3 : 5);
    EXPECT_EQ(count("reset - zero DR"), algorithm ? 1 : 0) << all();
    TearDown();
    w = slp_cascade_work();
    msgs.clear();
    p = nullptr;
    o = nullptr;
    SetUp();
  }
}
