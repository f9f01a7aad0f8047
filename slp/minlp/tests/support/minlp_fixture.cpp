/* minlp_fixture.cpp: the fixture of minlp_fixture.h. */
#include "minlp_fixture.h"

#include <cstdlib>

// The data pointer is the fixture's msgs. Messages with a negative type are dropped, and the text
// is taken by its length.
static void record(TSLPprob, void *data, const char *text, int len, int type) {
  if (type < 0) return;
  ((std::vector<std::pair<std::string, int>> *)data)->push_back({std::string(text, (size_t)len), type});
  if (getenv("MINLP_TRACE")) fprintf(stderr, "%.*s\n", len, text);
}

// Minimises -x for an integer x in [0, 2.5]. The relaxation ends at the fractional 2.5, so the
// solve has an integer decision to make. Only the return codes decide the answer; the solution is
// not read.
bool minlp_own_tree_available() {
  TRNSprob q = nullptr;
  if (TRNScreateprob(&q)) return false;
  TRNSsetintcontrol(q, 8035, 0);
  double obj = -1, lb = 0, ub = 2.5, rhs = 10, val = 1;
  int start[2] = {0, 1}, row = 0, col = 0;
  bool ok = TRNSloadglobal(q, "probe", 1, 1, "L", &rhs, nullptr, &obj, start, nullptr, &row, &val,
                           &lb, &ub, 1, 0, "I", &col, nullptr, nullptr, nullptr, nullptr,
                           nullptr) == 0 &&
            TRNSsetcbsolvenode(q, [](TRNSprob, void *, int *, int *, double *, double *, double *,
                                     double *) { return 0; }, nullptr) == 0 &&
            TRNSmipoptimize(q, "") == 0;
  TRNSdestroyprob(q);
  return ok;
}

void MinlpTest::SetUp() {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  ASSERT_EQ(TSLPinit(), 0);
  msgs.clear();
}

// Clearing the pointers lets this run again from build or TearDown without destroying a problem
// twice.
void MinlpTest::drop() {
  if (p) TSLPdestroyprob(p);
  if (o) TRNSdestroyprob(o);
  p = nullptr;
  o = nullptr;
}

void MinlpTest::TearDown() {
  // The problems go before the libraries that own them are freed, in the reverse order of SetUp.
  drop();
  TSLPfree();
  TRNSfree();
}

// A test may build several cases in turn. A failed assertion leaves only this function, and
// TearDown still frees a partly built pair.
void MinlpTest::build(const minlp_case &q, bool continuous, const std::vector<double> *lb,
                      const std::vector<double> *ub) {
  drop();
  msgs.clear();
  ASSERT_EQ(minlp_build(q, continuous, lb, ub, &o, &p), 0) << q.name;
  // Replaces the silent callback set by minlp_build, so msgs holds what comes after the build.
  ASSERT_EQ(TSLPsetcbmessage(p, record, &msgs), 0);
}

std::string MinlpTest::log() const {
  std::string all;
  for (auto &m : msgs) all += m.first + "\n";
  return all;
}

void MinlpTest::expect_moved_objective_value(const minlp_case &c, const minlp_moved_objective &m) {
  ASSERT_NE(log().find("Converted objective transfer row to quadratic objective"), std::string::npos)
      << log();
  /* room for every column of the problem as it now is ("=" too) */
  std::vector<double> x((size_t)slp_ncols(p) + 1);
  ASSERT_EQ(TSLPgetslpsol(p, x.data(), nullptr, nullptr, nullptr), 0);
  for (int j = 0; j < c.n; ++j) EXPECT_NEAR(x[(size_t)j], column(j), 1e-9);
  // Recomputes the objective from the returned columns, so a stale objective column cannot agree
  // with itself.
  double f = m.f(x.data());
  EXPECT_GT(f, 0.1);   /* every case's optimum is above it: the column is not left at 0 */
  EXPECT_NEAR(column(c.n), f, 1e-6) << log();
  EXPECT_NEAR(x[(size_t)c.n], f, 1e-6);
}
