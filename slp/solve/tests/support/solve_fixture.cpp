/* solve_fixture.cpp: the fixture of solve_fixture.h. */
#include "solve_fixture.h"

#include <cmath>

std::vector<std::string> solve_journal;

// data is the msgs vector given at registration. The text is copied by its length, so no
// terminator is needed; calls with a negative type are dropped.
static void record(TSLPprob, void *data, const char *text, int len, int type) {
  if (type < 0) return;
  ((std::vector<std::pair<std::string, int>> *)data)->push_back({std::string(text, (size_t)len), type});
}

void SolveTest::SetUp() {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  ASSERT_EQ(TSLPinit(), 0);
  saved = slp_solve_route;
  solve_journal.clear();
  msgs.clear();
}

// Runs in reverse order of creation: the SLP problem goes before the optimizer problem it was
// created on, and both go before their libraries are freed.
void SolveTest::TearDown() {
  slp_solve_route = saved;
  if (p) TSLPdestroyprob(p);
  if (o) TRNSdestroyprob(o);
  p = nullptr;
  o = nullptr;
  TSLPfree();
  TRNSfree();
}

// The matrix is given by columns: entries of column j run from start[j] up to start[j + 1], so
// start holds n + 1 numbers. In make_nlp, {0, 1, 2, 3} with rows {0, 0, 1} puts x1 and x2 into r1
// and x3 into r2.
static void load(TRNSprob o, int n, int m, const char *types, const double *rhs, const double *obj,
                 const std::vector<int> &start, const std::vector<int> &rows,
                 const std::vector<double> &vals, const double *lb, const double *ub) {
  ASSERT_EQ(TRNSloadlp(o, "solve", n, m, types, rhs, nullptr, obj, start.data(), nullptr, rows.data(),
                       vals.data(), lb, ub), 0);
  std::string names;
  // Names are packed back to back, each closed by a zero byte that the string keeps as an ordinary
  // character.
  for (int j = 0; j < n; ++j) names += "x" + std::to_string(j + 1) + '\0';
  ASSERT_EQ(TRNSaddnames(o, 2, names.data(), 0, n - 1), 0);
  names.clear();
  for (int r = 0; r < m; ++r) names += "r" + std::to_string(r + 1) + '\0';
  ASSERT_EQ(TRNSaddnames(o, 1, names.data(), 0, m - 1), 0);
}

// The formula enters r2 with its minus signs, so x3 equals (x1 - 2)^2 + (x2 - 1)^2. Minimized
// under x1 + x2 <= 2, this gives x1 = 1.5, x2 = 0.5 and x3 = 0.5.
void SolveTest::make_nlp() {
  ASSERT_EQ(TRNScreateprob(&o), 0);
  TRNSsetintcontrol(o, 8035, 0);
  /* r1: x1 + x2 <= 2; r2: x3 - f(x1, x2) = 0 through the "=" column */
  double rhs[2] = {2, 0}, obj[3] = {0, 0, 1}, lb[3] = {0, 0, -1e20}, ub[3] = {10, 10, 1e20};
  load(o, 3, 2, "LE", rhs, obj, {0, 1, 2, 3}, {0, 0, 1}, {1, 1, 1}, lb, ub);
  ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
  ASSERT_EQ(TSLPsetcbmessage(p, record, &msgs), 0);
  int eq = -1;
  ASSERT_EQ(TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &eq), 0);
  ASSERT_GE(eq, 0);
  ASSERT_EQ(TSLPchgccoef(p, 1, eq, nullptr, "0 - ( x1 - 2 ) ^ 2 - ( x2 - 1 ) ^ 2"), 0);
  /* a problem for the SLP iterations: the presolve's reformulation would
   * move r2 into a quadratic objective and leave the optimizer alone to
   * solve it */
  slp_ic(p, 12392) = 0;   /* TSLP_REFORMULATE */
}

// No formula is added, so the problem stays linear. Among nonnegative points, minimizing picks x2
// = 2 with objective -4, ahead of x1 = 2 with -2.
void SolveTest::make_lp() {
  ASSERT_EQ(TRNScreateprob(&o), 0);
  TRNSsetintcontrol(o, 8035, 0);
  double rhs[1] = {2}, obj[2] = {-1, -2};
  load(o, 2, 1, "L", rhs, obj, {0, 1, 2}, {0, 0}, {1, 1}, nullptr, nullptr);
  ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
  ASSERT_EQ(TSLPsetcbmessage(p, record, &msgs), 0);
}

std::string SolveTest::calls() const {
  std::string s;
  for (const std::string &c : solve_journal) s += (s.empty() ? "" : " ") + c;
  return s;
}

// Counts messages, not occurrences: one that holds part twice adds 1.
int SolveTest::said(const std::string &part) const {
  int n = 0;
  for (auto &m : msgs) n += m.first.find(part) != std::string::npos;
  return n;
}

// j is 0-based while the items start at index 1. A negative j becomes a huge unsigned number and
// so yields NAN, which compares equal to nothing.
double SolveTest::column(int j) {
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  return c && (unsigned)j < p->dims[D_COLS].used ? c[j + 1].value : NAN;
}

/* Recording stand-ins: each writes its name; the linear solve answers
 * optimal without solving, the iterations run to the limit. */
#define J(name) solve_journal.push_back(name)
namespace journal {
int presolve(TSLPprob) { return J("presolve"), 0; }
int postsolve(TSLPprob) { return J("postsolve"), 0; }
/* as the classification does, finding the solver not chosen it leaves
 * one chosen: here the SLP method */
int classify(TSLPprob p) {
  if (slp_ia(p, TSLP_SOLVERSELECTED) == -1) slp_ia(p, TSLP_SOLVERSELECTED) = 0;
  return J("classify"), 0;
}
int quadratic(TSLPprob) { return J("quadratic"), 0; }
int global(TSLPprob, const char *f) { return J(std::string("global:") + f), 0; }
int ms(TSLPprob) { return J("multistart"), 0; }
int grid(TSLPprob, const char *) { return J("grid"), 0; }
int knitro(TSLPprob, int) { return J("knitro"), 0; }
int nlpstatus(TSLPprob) { return J("nlpstatus"), 0; }
int construct(TSLPprob p) {
  J("construct");
  // The state bit is set as well as the name logged, so code that tests it sees the change; order
  // does likewise with 0x2.
  slp_ia(p, TSLP_STATE) |= 0x1;
  return 0;
}
int analyse(TSLPprob, int) { return J("analyse"), 0; }
int order(TSLPprob p) {
  slp_ia(p, TSLP_STATE) |= 0x2;
  return J("cascadeorder"), 0;
}
int cascade(TSLPprob) { return J("cascade"), 0; }
void drcols(TSLPprob) { J("drcols"); }
int banner(TSLPprob) { return J("banner"), 0; }
int header(TSLPprob) { return J("header"), 0; }
int line(TSLPprob, const slp_iterlog_entry *, int n) { return J("line" + std::to_string(n)), 0; }
int limit(TSLPprob, TRNSprob) { return J("limit"), 0; }
int ecf(TSLPprob) { return J("ecf"), 0; }
int stepbounds(TSLPprob) { return J("stepbounds"), 0; }
int lspoint(TSLPprob, const double *, double *a, double *b, double *, int *, double *c) {
  *a = *b = *c = 0;
  return J("lspoint"), 0;
}
int lsrun(TSLPprob p, const double *, slp_iterlog_entry *) {
  ++slp_ia(p, SV_LSSTUCK);
  return J("linesearch"), 0;
}
// Only the third argument is logged: a call with (p, 0, 1, 0, 1) gives "report1".
int report(TSLPprob, int, int point, int, int) { return J("report" + std::to_string(point)), 0; }
int evaluate(TSLPprob, int mode) { return J("evaluate" + std::to_string(mode)), 0; }
int pinit(TSLPprob, slp_loop *) { return J("costs"), 0; }
int papply(TSLPprob, slp_loop *) { return J("penalty"), 0; }
int choose(TSLPprob, slp_loop *) { return J("algorithm"), 0; }
// Logs the flags as they stand in L at the call; the iteration's record is left untouched.
int solve(TSLPprob, slp_loop *L) { return J("solve:" + L->flags), SLP_STAGE_GO; }
int after(TSLPprob, slp_loop *) { return J("after"), SLP_STAGE_GO; }
int end(TSLPprob, slp_loop *) { return J("end"), SLP_STAGE_GO; }
int final(TSLPprob p, slp_loop *L) {
  // Copies the loop's status word into the problem, where a test can read it afterwards.
  slp_ia(p, SV_STATUS) = (int)L->status;
  return J("final"), 0;
}
int pool(TSLPprob) { return J("pool"), 0; }
int jobs(TSLPprob) { return 0; }
int kkt(TSLPprob, int, int, int, double, int, int *result) { return *result = 0, J("kkt"), 0; }
// Leaves no journal entry, as do jobs, descent and valley, so calls() does not show them.
int save(TSLPprob, int) { return 0; }
int descent(TSLPprob, double *estimate) { return *estimate = 0, 0; }
int valley(TSLPprob, const double *, int *moved) { return *moved = 0, 0; }
}  // namespace journal

void SolveTest::journal_stages() {
  using namespace journal;
  // Filled by position, so the order must follow the fields of slp_solve_routes. Many entries
  // share one signature, and swapping two of those would still compile.
  slp_solve_route = slp_solve_routes{presolve, postsolve, classify, quadratic, global, ms, grid,
                                     knitro, nlpstatus, construct, analyse, order, cascade, drcols,
                                     banner, header, line, limit, ecf, stepbounds, lspoint, lsrun,
                                     report, evaluate, pinit, papply, choose, solve, after, end,
                                     final, pool, jobs, kkt, save, descent, valley};
}
