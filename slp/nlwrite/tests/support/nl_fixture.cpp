/* nl_fixture.cpp: see nl_fixture.h. */
#include "nl_fixture.h"

#include <cstdio>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Message callback: data points to the std::string that gathers the log, one line per message.
// Null text or a negative length is skipped.
void collect(TSLPprob, void *data, const char *text, int len, int) {
  if (text && len >= 0) *(std::string *)data += std::string(text, (size_t)len) + "\n";
}

// Builds the NUL-separated list that TRNSaddnames reads: prefix "x", n = 2 and last "objf" give
// x1, x2, objf, each with its own terminator. That is n + 1 names, matching the index range 0 to
// n.
std::string names(const char *prefix, int n, const char *last) {
  std::string out;
  for (int j = 1; j <= n; ++j) out += prefix + std::to_string(j) + '\0';
  out += last;
  out += '\0';
  return out;
}

}  // namespace

void NlFixture::SetUp() {
  ASSERT_EQ(0, TRNSinit(nullptr));
  ASSERT_EQ(0, TSLPinit());
  ASSERT_EQ(0, TRNScreateprob(&o));
  TRNSsetintcontrol(o, TRNS_OUTPUTLOG, 0);
}

// Runs in the reverse order of setup, with the SLP problem released before the optimizer problem
// it was created on. The handles are tested because googletest calls this even after a fatal
// failure in SetUp.
void NlFixture::TearDown() {
  if (p) TSLPdestroyprob(p);
  if (o) TRNSdestroyprob(o);
  TSLPfree();
  TRNSfree();
}

std::string NlFixture::path(const std::string &leaf) {
  const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string dir = std::string("nlwrite_") + std::to_string(getpid()) + "_" +
                    t->test_suite_name() + "_" + t->name();
  // Parameterized tests have slashes in their names, which would ask for nested directories. The
  // replacement comes before TempDir is prepended, so the real path separators survive.
  for (char &c : dir)
    if (c == '/') c = '_';
  dir = ::testing::TempDir() + dir;
  ::mkdir(dir.c_str(), 0700);
  return dir + "/" + leaf;
}

void NlFixture::build_hs(const hs_problem &pb) {
  int n = pb.n, m = pb.m;
  std::vector<char> types((size_t)m + 1);
  std::vector<double> rhs((size_t)m + 1), obj((size_t)n + 1), lb((size_t)n + 1), ub((size_t)n + 1),
      vals;
  std::vector<int> start((size_t)n + 2), rows;
  for (int i = 0; i < m; ++i) types[(size_t)i] = pb.rows[i].type, rhs[(size_t)i] = pb.rows[i].rhs;
  // Row m, an equality with right-hand side 0, defines the objective through the extra column n:
  // objf - objlin*x - objective(x) = 0. Minimizing objf alone then minimizes the whole objective.
  types[(size_t)m] = 'E';
  for (int j = 0; j < n; ++j) {
    // The matrix is built column by column, with start[j] marking where column j begins; the entry
    // after the last column closes the list.
    start[(size_t)j] = (int)rows.size();
    for (int i = 0; i < m; ++i)
      if (pb.rows[i].lin[j] != 0) rows.push_back(i), vals.push_back(pb.rows[i].lin[j]);
    /* linear objective terms sit in the transfer row */
    if (pb.objlin[j] != 0) rows.push_back(m), vals.push_back(-pb.objlin[j]);
    lb[(size_t)j] = pb.lb[j], ub[(size_t)j] = pb.ub[j];
  }
  start[(size_t)n] = (int)rows.size();
  rows.push_back(m), vals.push_back(1);
  start[(size_t)n + 1] = (int)rows.size();
  // The transfer column must be free in both directions, or its bounds would limit the objective
  // value.
  obj[(size_t)n] = 1, lb[(size_t)n] = -HS_INF, ub[(size_t)n] = HS_INF;
  ASSERT_EQ(0, TRNSloadlp(o, pb.name, n + 1, m + 1, types.data(), rhs.data(), nullptr, obj.data(),
                          start.data(), nullptr, rows.data(), vals.data(), lb.data(), ub.data()));
  std::string cn = names("x", n, "objf"), rn = names("c", m, "objrow");
  ASSERT_EQ(0, TRNSaddnames(o, 2, cn.data(), 0, n));
  ASSERT_EQ(0, TRNSaddnames(o, 1, rn.data(), 0, m));
  ASSERT_EQ(0, TSLPcreateprob(&p, (TSLPtrnsprob *)&o));
  TSLPsetcbmessage(p, collect, &log);
  int eq = -1;
  ASSERT_EQ(0, TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &eq));
  for (int i = 0; i < m; ++i)
    if (pb.rows[i].nl) {
      ASSERT_EQ(0, TSLPchgccoef(p, i, eq, nullptr, pb.rows[i].nl)) << pb.name;
    }
  // The nonlinear part is negated like the linear terms, because it sits on the same side of the
  // transfer row as objf.
  std::string f = std::string("0 - ( ") + pb.objective + " )";
  ASSERT_EQ(0, TSLPchgccoef(p, m, eq, nullptr, f.c_str())) << pb.name;
  std::vector<int> cols((size_t)n);
  for (int j = 0; j < n; ++j) cols[(size_t)j] = j;
  ASSERT_EQ(0, TSLPaddvars(p, n, cols.data(), nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr));
  // The starting point goes into the argument just before the one evaluate_hs uses for its x, so
  // the two do not overwrite each other.
  for (int j = 0; j < n; ++j)
    ASSERT_EQ(0, TSLPchgvar(p, j, nullptr, nullptr, nullptr, nullptr, nullptr, &pb.x0[j], nullptr,
                            nullptr, nullptr, nullptr, nullptr));
}

// Needs a problem loaded by build_hs from the same pb, since it relies on that row order and on
// the negated objective. Each g[i] is the row's activity, with the right-hand side not subtracted.
void NlFixture::evaluate_hs(const hs_problem &pb, const double *x, double *f, double *g) {
  int eq = -1;
  for (int j = 0; j < pb.n; ++j)
    ASSERT_EQ(0, TSLPchgvar(p, j, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &x[j],
                            nullptr, nullptr, nullptr, nullptr));
  ASSERT_EQ(0, TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &eq));
  double v = 0;
  // The stored coefficient is minus the nonlinear objective, so the sign is turned back before the
  // linear terms are added. For x1^2 with linear term 2*x1 at x1 = 3, v is -9 and f becomes 9 + 6
  // = 15.
  ASSERT_EQ(0, TSLPevaluatecoef(p, pb.m, eq, &v));
  *f = -v;
  for (int j = 0; j < pb.n; ++j) *f += pb.objlin[j] * x[j];
  for (int i = 0; i < pb.m; ++i) {
    v = 0;
    if (pb.rows[i].nl) {
      ASSERT_EQ(0, TSLPevaluatecoef(p, i, eq, &v));
    }
    for (int j = 0; j < pb.n; ++j) v += pb.rows[i].lin[j] * x[j];
    g[i] = v;
  }
}

// A file that cannot be opened gives an empty list, just as an empty file does.
std::vector<std::string> nl_lines(const std::string &file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

bool nl_exists(const std::string &file) { return access(file.c_str(), F_OK) == 0; }

int nl_map_position(const std::vector<std::string> &map, bool variables, const std::string &name) {
  if (map.size() < 2) return -1;
  int m = std::stoi(map[0]), n = std::stoi(map[1]);
  int first = 2 + (variables ? m : 0), count = variables ? n : m;
  for (int k = 0; k < count && first + k < (int)map.size(); ++k)
    if (map[(size_t)(first + k)] == name) return k;
  return -1;
}
