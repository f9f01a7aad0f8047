/* The choice of the solver and the classification over a table of small
 * problems: linear, quadratic objective, quadratic (two-column product)
 * rows, general nonlinear rows, formula sets dominated by trigonometrical
 * calls or fractional exponents, integer columns, problems read from an
 * AMPL file, SLP-only data and complementarity pairs. The base problem is
 * min x3 over x1 + x2 <= 2 and r2: x3 - f(x1, x2) = 0, whose "=" formula
 * each case chooses. Knitro's link is a stand-in of the route table that
 * answers as the case says; without it the library's own answer (no
 * link) makes the choice fall back to SLP. */
#include "finish_fixture.h"

namespace {

int hook_answer = 1, hook_calls = 0;
int hook(TSLPprob, int, int, int, int) { return ++hook_calls, hook_answer; }
int no_objrow(TSLPprob, int) { return 0; }

struct Case {
  const char *name;
  const char *eqformula;     /* formula of r2 in the "=" column, or null */
  const char *x1formula;     /* formula of r1 in column x1, or null */
  bool integer;              /* x1 integer */
  int convex;                /* TSLP_CONVEX before the call */
  int source;                /* TSLP_PROBLEMSOURCE */
  int link;                  /* 1 the link can be made, 0 it cannot, -1 library default */
  int selected, classification, trig;
  const char *message;       /* a classification message expected, or null */
};

class FinishClassifyTest : public FinishTest {
 protected:
  void make(const Case &c) {
    load(3, {{1, 1, 0}, {0, 0, 1}}, "LE", {2, 0}, {0, 0, 1}, {0, 0, -1e20}, {10, 10, 1e20},
         c.integer ? std::vector<int>{0} : std::vector<int>{});
    int eq = -1;
    ASSERT_EQ(TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &eq), 0);
    if (c.eqformula) { ASSERT_EQ(TSLPchgccoef(p, 1, eq, nullptr, c.eqformula), 0) << c.eqformula; }
    if (c.x1formula) { ASSERT_EQ(TSLPchgccoef(p, 0, 0, nullptr, c.x1formula), 0); }
    slp_sync_dimensions(p);
    slp_ia(p, FN_CONVEX) = c.convex;
    slp_ia(p, FN_PROBLEMSOURCE) = c.source;
    slp_finish_route.find_objective_row = no_objrow;
    if (c.link >= 0) slp_finish_route.hook_knitro = hook;
    hook_answer = c.link == 1 ? 0 : 1;
    hook_calls = 0;
  }
  void classify(int solver = -1) {
    slp_ic(p, TSLP_SOLVER) = solver;
    slp_ia(p, FN_SOLVERSELECTED) = solver;
    slp_mark_quadratic_rows(p);
    ASSERT_EQ(slp_classify_problem(p), 0);
  }
};

const Case cases[] = {
    {"linear", nullptr, nullptr, false, 0, 0, 1, 0, 0, 0, nullptr},
    {"convex quadratic objective", nullptr, nullptr, false, 1, 0, 1, 0, 0, 0, nullptr},
    {"non-convex quadratic objective, link", nullptr, nullptr, false, 2, 0, 1, 1, 0, 0, nullptr},
    {"non-convex quadratic objective, no link", nullptr, nullptr, false, 2, 0, -1, 0, 0, 0, nullptr},
    {"two-column products", "x1 * x2", nullptr, false, 0, 0, 1, 0, 5, 0,
     "Problem classification: simple mixing constraints (1)"},
    {"coefficient in an ordinary column", "x1 * x2", "x2 * x2", false, 0, 0, 1, 0, 6, 0,
     "Problem classification: general with process flow structure (1)"},
    {"trigonometrical", "sin ( x1 ) + cos ( x2 )", nullptr, false, 0, 0, 1, 1, 7, 2,
     "Problem classification: trigonometrical functions (2)"},
    {"trigonometrical without the link", "sin ( x1 ) + cos ( x2 )", nullptr, false, 0, 0, 0, 0, 7,
     2, "Problem classification: trigonometrical functions (2)"},
    {"trigonometrical with a logarithm", "sin ( x1 ) + ln ( x2 )", nullptr, false, 0, 0, 1, 1, 0, 1,
     nullptr},
    {"fractional exponent", "x1 ^ 0.5 + x2 ^ 1.7", nullptr, false, 0, 0, 1, 1, 8, 0,
     "Problem classification: fractional exponentials (2)"},
    {"exponent within 0.01 of an integer", "x1 ^ 2.005 + x2", nullptr, false, 0, 0, 1, 1, 0, 0,
     nullptr},
    {"absolute value stops the scan", "abs ( x1 ) + x2 ^ 0.5", nullptr, false, 0, 0, 1, 1, 0, 0,
     nullptr},
    {"integer column", "sin ( x1 )", nullptr, true, 0, 0, 1, 0, 7, 1,
     "Problem classification: trigonometrical functions (1)"},
    {"read from an AMPL file, no link", "x1 * x2", "x2 * x2", false, 0, 3, 0, 1, 0, 0, nullptr},
};

}  // namespace

TEST_F(FinishClassifyTest, TableOfSmallProblems) {
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    make(c);
    slp_ia(p, FN_PROBLEMCLASS) = 3;   /* recorded before: reset by the call */
    classify();
    EXPECT_EQ(slp_ia(p, FN_SOLVERSELECTED), c.selected);
    EXPECT_EQ(slp_ia(p, FN_PROBLEMCLASS), c.classification);
    EXPECT_EQ(slp_ia(p, FN_TRIGONOMETRIALS), c.trig);
    EXPECT_EQ(said("Problem classification"), c.message ? 1 : 0) << messages();
    if (c.message) { EXPECT_EQ(said(c.message), 1) << messages(); }
    TearDown();
    SetUp();
  }
}

TEST_F(FinishClassifyTest, WithoutTheLinkTheHookReportsAndSlpIsChosen) {
  make({"", nullptr, nullptr, false, 2, 0, -1, 0, 0, 0, nullptr});
  classify();
  EXPECT_EQ(slp_ia(p, FN_SOLVERSELECTED), 0);
  EXPECT_EQ(said("Knitro not found, link disabled"), 1);
  /* an already hooked link is not hooked again */
  make({"", nullptr, nullptr, false, 2, 0, 1, 0, 0, 0, nullptr});
  slp_ia(p, FN_KNITRO_HOOKED) = 1;
  classify();
  EXPECT_EQ(hook_calls, 0);
  EXPECT_EQ(slp_ia(p, FN_SOLVERSELECTED), 1);
}

TEST_F(FinishClassifyTest, AnExplicitSolverChangesNothing) {
  for (int solver : {0, 1}) {
    make({"", "sin ( x1 )", nullptr, false, 0, 0, 1, 0, 0, 0, nullptr});
    slp_ia(p, FN_PROBLEMCLASS) = 3;
    slp_ia(p, FN_TRIGONOMETRIALS) = 9;
    classify(solver);
    EXPECT_EQ(slp_ia(p, FN_SOLVERSELECTED), solver);
    EXPECT_EQ(slp_ia(p, FN_PROBLEMCLASS), 3);
    EXPECT_EQ(slp_ia(p, FN_TRIGONOMETRIALS), 9);
    EXPECT_EQ(hook_calls, 0);
    EXPECT_TRUE(msgs.empty()) << messages();
    TearDown();
    SetUp();
  }
}

/* Pairs choose Knitro over integer deltas; a column in two pairs or a
 * paired column with a lower bound other than 0 chooses SLP; SLP-only
 * data chooses SLP. */
TEST_F(FinishClassifyTest, PairsDeltasAndSlpOnlyData) {
  struct P { const char *name; int a[2], b[2], n; double lb0; int intdeltas; double damp; int selected; };
  const P table[] = {
      {"pair over integer deltas", {0}, {1}, 1, 0, 2, 0, 1},
      {"two pairs", {0, 1}, {2, 2}, 1, 0, 0, 0, 1},
      {"a column in two pairs", {0, 1}, {2, 2}, 2, 0, 0, 0, 0},
      {"a paired column with lower bound 1", {0}, {1}, 1, 1, 0, 0, 0},
      {"integer deltas alone", {0}, {1}, 0, 0, 2, 0, 0},
      {"a damping factor", {0}, {1}, 0, 0, 0, 0.5, 0},
      {"nothing of these", {0}, {1}, 0, 0, 0, 0, 1},
  };
  for (const P &t : table) {
    SCOPED_TRACE(t.name);
    make({"", "x1 * x2 + x1 ^ 3", nullptr, false, 0, 0, 1, 0, 0, 0, nullptr});
    int c[2] = {0, 2};
    char L[2] = {'L', 'L'};
    double lb[2] = {t.lb0, 0};
    ASSERT_EQ(TRNSchgbounds(o, 2, c, L, lb), 0);
    if (t.n) { ASSERT_EQ(TSLPaddcomplementaryvars(p, t.n, t.a, t.b), 0); }
    if (t.damp != 0) { ASSERT_EQ(TSLPchgvar(p, 1, nullptr, nullptr, nullptr, nullptr, &t.damp, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, nullptr), 0); }
    slp_ia(p, FN_INTEGERDELTAS) = t.intdeltas;
    classify();
    EXPECT_EQ(slp_ia(p, FN_SOLVERSELECTED), t.selected);
    TearDown();
    SetUp();
  }
}

TEST_F(FinishClassifyTest, RowMarks) {
  make({"", "x1 * x2 + x1 * x2", nullptr, false, 0, 0, 1, 0, 0, 0, nullptr});
  slp_mark_quadratic_rows(p);
  const int32_t *mark = slp_items<int32_t>(p, A_ROWQUAL);
  /* one coefficient per cell: the second product replaced the first */
  EXPECT_EQ(mark[1], 0);
  EXPECT_EQ(mark[2], 0x400);   /* a sum of products is one formula, not a product */
  int eq = -1;
  TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &eq);
  ASSERT_EQ(TSLPchgccoef(p, 1, eq, nullptr, "x1 * x2"), 0);
  ASSERT_EQ(TSLPchgccoef(p, 0, 1, nullptr, "x1"), 0);
  ASSERT_EQ(TSLPchgccoef(p, 0, eq, nullptr, "x2 * x2"), 0);
  slp_mark_quadratic_rows(p);
  mark = slp_items<int32_t>(p, A_ROWQUAL);
  EXPECT_EQ(mark[1], 0x2);   /* 2 and 4: only 2 stays */
  EXPECT_EQ(mark[2], 0x4);
}
