/* The multistart job pool: jobs and their names, the stack order of the
 * entries, presets and their counts, random initial points, clearing,
 * bad column indices, the console's commands. */
#include "multistart/multistart.h"
#include "../../grid/tests/support/nlp_fixture.h"

#include <cstring>

extern "C" int slptcl_ms_addcontrol(TSLPprob, int, char **);
extern "C" int slptcl_ms_addpreset(TSLPprob, int, char **);

namespace {

class MsPool : public NlpTest {
 protected:
  void SetUp() override {
    NlpTest::SetUp();
    /* x1 in [0, 10], x2 in [5, 10], x3 free */
    nlp_spec q{"pool", 3, {0, 5, -1e20}, {10, 10, 1e20}, {},
               {{'E', 0, {}, "0 - x1 ^ 2 - x2 ^ 2 - x3 ^ 2"}}, 0};
    build(q);
    for (int j = 0; j < 3; ++j)
      ASSERT_EQ(TSLPchgvar(p, j, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr), 0);
  }
  /* the initial value of a column (0-based) in the first job, or -1 */
  double first_job_iv(int col) {
    for (int k = 1; k <= used() && item(k).kind != MS_JOB_START; ++k)
      if (item(k).kind == MS_INITIAL_VALUE && item(k).index == col + 1) return item(k).value.dvalue;
    return -1;
  }
  std::string job_name(int index) {
    char buf[1024] = "";
    int len = 0;
    TRNS_nml_getnames(p->nml, 0, buf, sizeof buf, &len, index, index);
    return buf;
  }
  int used() { return slp_ms_used(p); }
  slp_ms_item &item(int k) { return slp_ms_items(p)[k]; }
  int jobs() { return slp_ia(p, MS_MSJOBS); }
  /* the names of the job starts from the bottom of the stack */
  std::vector<std::string> names() {
    std::vector<std::string> v;
    for (int k = 1; k <= used(); ++k)
      if (item(k).kind == MS_JOB_START) v.push_back(job_name(item(k).index));
    return v;
  }
};

TEST_F(MsPool, JobsAreNamedAndNumberedAndClearStartsAgain) {
  int col = 0, code = MS_LOG, val = 3, dcode = 12122;
  double iv = 2.5, dv = 0.4;
  ASSERT_EQ(TSLPmsaddjob(p, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr,
                         nullptr), 0);
  ASSERT_EQ(TSLPmsaddjob(p, "abc", 1, &col, &iv, 1, &code, &val, 1, &dcode, &dv, (void *)&col), 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"Job #1", "abc (#2)"}));
  EXPECT_EQ(jobs(), 2);
  ASSERT_EQ(used(), 5);
  /* settings below their job start: initial values, integer, double */
  EXPECT_EQ(item(2).kind, MS_INITIAL_VALUE);
  EXPECT_EQ(item(2).index, 1);
  EXPECT_EQ(item(2).value.dvalue, 2.5);
  EXPECT_EQ(item(3).kind, MS_INT_CONTROL);
  EXPECT_EQ(item(3).value.ivalue, 3);
  EXPECT_EQ(item(4).kind, MS_DBL_CONTROL);
  EXPECT_EQ(item(4).value.dvalue, 0.4);
  EXPECT_EQ(item(5).value.data, (void *)&col);
  EXPECT_EQ(slp_ms_job_count(p), 2);
  ASSERT_EQ(TSLPmsclear(p), 0);
  EXPECT_EQ(used(), 0);
  EXPECT_EQ(jobs(), 0);
  EXPECT_EQ(p->nml, nullptr);
  ASSERT_EQ(TSLPmsaddjob(p, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr,
                         nullptr), 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"Job #1"}));
}

TEST_F(MsPool, BadColumnStopsTheJobAndKeepsEarlierEntries) {
  int ncols = slp_ncols(p);
  for (int bad : {-1, ncols}) {
    int cols[2] = {1, bad};
    double values[2] = {7, 8};
    EXPECT_EQ(TSLPmsaddjob(p, "x", 2, cols, values, 0, nullptr, nullptr, 0, nullptr, nullptr,
                           nullptr), 32);
  }
  EXPECT_EQ(said("Incorrect column index in 'TSLPmsaddjob'"), 2);
  EXPECT_EQ(jobs(), 0);
  EXPECT_EQ(used(), 2);          /* the good initial values stay, closed by no job */
  EXPECT_EQ(item(1).kind, MS_INITIAL_VALUE);
}

TEST_F(MsPool, FixedPresetsStopAtTheirCount) {
  ASSERT_EQ(TSLPmsaddpreset(p, nullptr, 2, 3, nullptr), 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"SLP: early step bounding (#1)",
                                               "SLP: no nonlinear presolve (#2)",
                                               "SLP: automatic derivatives (#3)"}));
  ASSERT_EQ(used(), 9);
  EXPECT_EQ(item(1).index, MS_SOLVER);
  EXPECT_EQ(item(1).value.ivalue, 0);
  EXPECT_EQ(item(2).index, 12320);
  EXPECT_EQ(said("  +SLP: no nonlinear presolve"), 1);
  struct { int preset, count, jobs; } cases[] = {
      {2, -1, 11}, {2, 50, 11}, {2, 0, 0}, {7, 5, 0}, {-1, 5, 0},
      {1, -1, 4}, {3, -1, 19}, {4, 2, 2}, {5, -1, 18},
  };
  for (auto &c : cases) {
    ASSERT_EQ(TSLPmsclear(p), 0);
    EXPECT_EQ(TSLPmsaddpreset(p, nullptr, c.preset, c.count, nullptr), 0);
    EXPECT_EQ(jobs(), c.jobs) << "preset " << c.preset << " count " << c.count;
  }
  /* the last of preset 5 is knitro_basic's last, with its solver entry */
  EXPECT_EQ(names().back(), "Knitro: active set algorithm (#18)");
  EXPECT_EQ(item(used() - 2).index, MS_SOLVER);
  EXPECT_EQ(item(used() - 2).value.ivalue, 1);
  EXPECT_EQ(item(used() - 1).index, 101003);
}

TEST_F(MsPool, CustomSettingsLieAboveThePresetsOwn) {
  int code = MS_SOLVER, one = 1;
  ASSERT_EQ(TSLPmsaddcustompreset(p, nullptr, 2, 1, 0, nullptr, nullptr, 1, &code, &one, 0,
                                  nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(used(), 4);   /* solver 0, own entry, custom solver 1, start */
  EXPECT_EQ(item(1).value.ivalue, 0);
  EXPECT_EQ(item(3).index, MS_SOLVER);
  EXPECT_EQ(item(3).value.ivalue, 1);
  /* applied from the top down, the entry lower in the stack prevails */
}

TEST_F(MsPool, RandomPointsSpreadWithinTheirBoundsAndAdvanceTheSeed) {
  slp_ic(p, MS_MULTISTART_SEED) = 0;
  slp_dc(p, MS_MSMAXBOUNDRANGE) = 10;
  /* every column but "=" takes one draw per job, in column order */
  uint32_t state = 0;
  int nc = slp_ncols(p);
  std::vector<double> expect;
  for (int k = 0; k < 2; ++k)
    for (int j = 1; j <= nc; ++j)
      if (j != slp_ia(p, MS_EQUALSCOLUMN)) expect.push_back(slp_ms_draw(&state));
  ASSERT_EQ(TSLPmsaddpreset(p, nullptr, 0, 2, (void *)p), 0);
  EXPECT_EQ((uint32_t)slp_ic(p, MS_MULTISTART_SEED), state);
  EXPECT_EQ(names(), (std::vector<std::string>{"Initial Values 1 (#1)", "Initial Values 2 (#2)"}));
  /* the initial values of the SLP variables x1, x2, x3 of the first job */
  double r1 = expect[0], r2 = expect[1], r3 = expect[2];
  EXPECT_DOUBLE_EQ(first_job_iv(0), 10 * r1);                /* [0, 10] */
  EXPECT_DOUBLE_EQ(first_job_iv(1), std::max(5.0, 5 * r2));  /* (10 - 5) r, raised to 5 */
  EXPECT_DOUBLE_EQ(first_job_iv(2), 20 * r3);                /* free: [0, 2M] */
  EXPECT_EQ(first_job_iv(3), -1);                            /* obj is no SLP variable */
  int start = 1;
  while (item(start).kind != MS_JOB_START) ++start;
  EXPECT_EQ(item(start).value.data, (void *)p);
  ASSERT_EQ(TSLPmsclear(p), 0);
  for (int count : {0, -5}) EXPECT_EQ(TSLPmsaddpreset(p, nullptr, 0, count, nullptr), 0);
  EXPECT_EQ(used(), 0);
}

TEST_F(MsPool, FilteredPointsAreTheBestOfTheirSeries) {
  slp_dc(p, MS_MSMAXBOUNDRANGE) = 10;
  ASSERT_EQ(TSLPmsaddpreset(p, nullptr, 6, 1, nullptr), 0);
  ASSERT_EQ(jobs(), 1);
  /* the objective row is infeasible for most draws: the filter keeps a
   * point whose infeasibility is small compared with a plain draw */
  double x1 = first_job_iv(0), x2 = first_job_iv(1), x3 = first_job_iv(2);
  EXPECT_GE(x1, 0);
  EXPECT_LE(x1, 10);
  EXPECT_GE(x2, 5);
  EXPECT_LE(x2, 10);
  EXPECT_GE(x3, 0);
}

TEST_F(MsPool, RandomDrawMatchesItsHashSteps) {
  uint32_t a = 0;
  double r = slp_ms_draw(&a);
  /* one step from 666 computed by hand in unsigned 32-bit arithmetic */
  uint32_t b = 666;
  b += b << 12; b ^= b >> 22; b += b << 4; b ^= b >> 9;
  b += b << 10; b ^= b >> 2; b += b << 7; b ^= b >> 12;
  EXPECT_EQ(a, b);
  EXPECT_DOUBLE_EQ(r, b / 4294967295.0);
  for (int k = 0; k < 1000; ++k) {
    double u = slp_ms_draw(&a);
    EXPECT_NE(a, 0u);
    EXPECT_GE(u, 0.0);
    EXPECT_LE(u, 1.0);
  }
}

TEST_F(MsPool, ConsoleBuildsACustomJobAndPresets) {
  const char *w[] = {"ms_addcontrol", "TSLP_LOG=2 TSLP_SHRINK = 0.25"};
  ASSERT_EQ(slptcl_ms_addcontrol(p, 2, (char **)w), 0) << log();
  EXPECT_EQ(names(), (std::vector<std::string>{"'custom run' (#1)"}));
  ASSERT_EQ(used(), 3);
  EXPECT_EQ(item(1).kind, MS_INT_CONTROL);
  EXPECT_EQ(item(2).kind, MS_DBL_CONTROL);
  EXPECT_EQ(item(2).value.dvalue, 0.25);
  const char *q[] = {"ms_addpreset", "slp_basic", "2"};
  ASSERT_EQ(slptcl_ms_addpreset(p, 3, (char **)q), 0) << log();
  EXPECT_EQ(jobs(), 3);
}

}  // namespace
