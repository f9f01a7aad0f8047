/* test_observer.cpp: the time limit kept inside the SLP limit, the
 * wildcard matching of traced names, and the trace table after a solved
 * LP and at the other observation points. */
#include "validate_test_util.h"
#include "../observer.h"

// Exercises the observer calls made around a solve: matching names against a table of patterns,
// deriving the optimizer's time limit, and printing trace tables at several observation points.
// The time-limit test swaps functions in the global slp_observer for fakes driven by two static
// variables, and puts the saved ones back at its end. The trace tests share a three-column
// problem: each sets a mask with its option bits, calls slp_observer_report_iteration and examines
// the lines collected in msgs.
class Observer : public ValidateTest {};

// The cases pin down that * is a wildcard at the end of a pattern but an ordinary character inside
// it (a*b does not match acb), that ? needs exactly one character, and that trailing blanks in the
// name are ignored.
TEST_F(Observer, WildcardMatching) {
  struct Case {
    const char *pattern, *name;
    int match;
  } cases[] = {
      {"x1*", "x1", 1},  {"x1*", "x10", 1}, {"x1*", "x1_a", 1}, {"x1*", "y1", 0},
      {"x?", "x1", 1},   {"x?", "x", 0},    {"x?", "x12", 0},   {"a*b", "a*b", 1},
      {"a*b", "acb", 0}, {"x1", "x1  ", 1}, {"", "", 1},        {"", "  ", 1},
      {"x1", "x10", 0},
  };
  for (auto &k : cases)
    EXPECT_EQ(slp_trace_name_matches(k.pattern, k.name), k.match) << k.pattern << " / " << k.name;
}

static double fake_now = 0;
static int fake_incumbent = -1;
static double test_clock(TSLPprob) { return fake_now; }
static int test_incumbent(TSLPprob) { return fake_incumbent; }

TEST_F(Observer, TimeLimitStaysInsideTheSlpLimit) {
  Model m;
  m.cols = 1;
  m.rows = 1;
  m.types = "N";
  make(m);
  slp_observer_services saved = slp_observer;
  slp_observer.clock = test_clock;
  slp_observer.incumbent_node = test_incumbent;
  // With a limit of 100 and 30.2 elapsed, 69.8 remain and -70 is expected, so the remainder is
  // rounded up. Once the time is used up the expected value is -1, not 0. An own limit of -20 is
  // tighter and stays, while a positive 50 gives way to -70; with maxtime 0 it is left alone.
  struct Case {
    int maxtime;
    double elapsed;
    int own, incumbent, expect;
  } cases[] = {
      {-100, 30.2, 0, -1, -70}, {-100, 30.2, -20, -1, -20}, {-100, 30.2, 50, -1, -70},
      {-100, 100, 0, -1, -1},   {-100, 120, 0, -1, -1},     {0, 30.2, 50, -1, 50},
      {100, 30.2, 50, -1, 50},  {100, 30.2, 0, 3, -70},
  };
  for (auto &k : cases) {
    integer(SLP_O_MAXTIME, k.maxtime);
    // The start time is stored as 1000 and the fake clock reads 1000 plus the elapsed time, so
    // their difference is exactly the case's figure.
    slp_da(p, SLP_O_XTIME) = 1000;
    fake_now = 1000 + k.elapsed;
    fake_incumbent = k.incumbent;
    ASSERT_EQ(TRNSsetintcontrol(o, TRNS_O_MAXTIME, k.own), 0);
    EXPECT_EQ(slp_observer_time_limit(p, o), 0);
    int got = 0;
    TRNSgetintcontrol(o, TRNS_O_MAXTIME, &got);
    EXPECT_EQ(got, k.expect) << k.maxtime << " " << k.elapsed << " " << k.own;
    // The optimizer's own limit must be saved here, since the report call below restores it from
    // the problem.
    EXPECT_EQ(slp_ia(p, SLP_O_TRNS_MAXTIME), k.own);
    /* the observer after the solve puts the optimizer's own limit back */
    EXPECT_EQ(slp_observer_report_iteration(p, 0, 1, 0, 0), 0);
    TRNSgetintcontrol(o, TRNS_O_MAXTIME, &got);
    EXPECT_EQ(got, k.own);
  }
  // The services are global, so later tests would otherwise run on the fake clock.
  slp_observer = saved;
}

/* min x1 + 2 x2 + x10 subject to x1 + x2 + x10 >= 2, x1 <= 1.5 (row r2):
 * x1 = 1.5, x2 = 0, x10 = 0.5 at the optimum. */
class ObserverTrace : public ValidateTest {
 protected:
  void SetUp() override {
    ValidateTest::SetUp();
    Model m;
    m.cols = 3;
    m.rows = 2;
    m.types = "GL";
    m.entries = {{0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {1, 0, 1}};
    m.rhs = {2, 1.5};
    m.obj = {1, 2, 1};
    make(m);
    // Each name ends in a null, the last one in the literal's own terminator. Renaming x3 to x10
    // gives the masks a name that x1* matches and plain x1 does not.
    const char names[] = "x1\0x2\0x10";
    ASSERT_EQ(TRNSaddnames(o, 2, names, 0, 2), 0);
    for (int j = 0; j < 3; ++j) set_x(j, 0);
  }
  // The zero lower bounds are needed for an optimum to exist: with free columns, lowering x2 by 1
  // and raising x10 by 1 keeps r1 satisfied and cuts the objective by 1 each time.
  void solve() {
    double lb[3] = {0, 0, 0};
    int idx[3] = {0, 1, 2};
    ASSERT_EQ(TRNSchgbounds(o, 3, idx, "LLL", lb), 0);
    ASSERT_EQ(TRNSlpoptimize(o, ""), 0);
  }
  void mask(const char *m, int ops) {
    ASSERT_EQ(TSLPsetstrcontrol(p, SLP_O_TRACEMASK, m), 0);
    integer(SLP_O_TRACEMASKOPS, ops);
  }
};

TEST_F(ObserverTrace, TracesTheNamedColumnsOfTheLpSolution) {
  solve();
  mask("x1 x2", 0x4 | 0x10 | 0x100);
  ASSERT_EQ(slp_observer_report_iteration(p, 0, 1, 0, 0), 0);
  EXPECT_EQ(count("** Tracing variable mask x1 x2 after re-optimize (iter 0) (lp solution):"), 1)
      << all();
  EXPECT_EQ(count(" ent   name"), 1);
  EXPECT_EQ(count(" type  "), 1);
  EXPECT_EQ(count(" col "), 2) << all();
  EXPECT_EQ(count("x10"), 0);
  /* x2 = 0 prints 12 blanks */
  for (auto &m : msgs)
    if (m.text.rfind(" col ", 0) == 0 && m.text.find(" x2") != std::string::npos) {
      EXPECT_EQ(m.text.substr(m.text.size() - 13), " " + std::string(12, ' ')) << m.text;
    }
  // The counts run over everything recorded, so the first table has to go before the second is
  // checked.
  msgs.clear();
  mask("x1*", 0x1 | 0x4);
  ASSERT_EQ(slp_observer_report_iteration(p, 0, 1, 0, 0), 0);
  EXPECT_EQ(count(" col "), 2) << all();  /* x1 and x10 */
}

TEST_F(ObserverTrace, TracesRowsWithSlackAndDual) {
  solve();
  mask("r2", 0x2 | 0x10 | 0x20 | 0x40);
  ASSERT_EQ(slp_observer_report_iteration(p, 0, 1, 0, 0), 0);
  ASSERT_EQ(count(" row "), 1) << all();
  EXPECT_EQ(count("struct "), 1) << all();
}

// Three separate reasons for silence: no solution yet, a mask that matches nothing, and
// observation point 2 with cascading switched off. In the last case a solution and a matching mask
// are both present, so only the control can explain the empty output.
TEST_F(ObserverTrace, NothingWithoutASolutionOrAMatch) {
  mask("x1", 0x4);
  ASSERT_EQ(slp_observer_report_iteration(p, 0, 1, 0, 0), 0);  /* not solved */
  EXPECT_TRUE(msgs.empty()) << all();
  solve();
  mask("nomatch", 0x6);
  ASSERT_EQ(slp_observer_report_iteration(p, 0, 1, 0, 0), 0);
  EXPECT_TRUE(msgs.empty()) << all();
  integer(SLP_O_CASCADE, 0);
  mask("x1", 0x4);
  ASSERT_EQ(slp_observer_report_iteration(p, 0, 2, 0, 1), 0);
  EXPECT_TRUE(msgs.empty()) << all();
}

// Nothing is solved here: observation point 3 has to print from the column values that set_x
// stored.
TEST_F(ObserverTrace, LineSearchPointShowsTheColumnValues) {
  set_x(0, 2.5);
  mask("x1", 0x4 | 0x400 | 0x1000);
  ASSERT_EQ(slp_observer_report_iteration(p, 0, 3, 0, 0), 0);
  EXPECT_EQ(count("after linesearch  (iter 0) (linesearch solution):"), 1) << all();
  EXPECT_EQ(count(" int/weight  conv"), 1) << all();
  EXPECT_EQ(count(" .  "), 1) << all();
}

/* The fixed-variable tag is four characters wide like the others. */
TEST_F(Observer, ConvergenceTags) {
  EXPECT_STREQ(slp_convergence_tag[11], "(FX)");
  EXPECT_STREQ(slp_convergence_tag[1], "(C )");
  EXPECT_STREQ(slp_convergence_tag[10], "(USR)");
}
