/* lpw_fixture.cpp: the fixture of lpw_fixture.h. */
#include "lpw_fixture.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

// The message callback that make registers with msgs as its data. It copies len characters, so the
// caller's buffer need not outlive the call; said later searches the copies.
static void lpw_record(TSLPprob, void *data, const char *text, int len, int type) {
  if (type < 0 || !text) return;
  ((std::vector<std::string> *)data)->push_back(std::string(text, (size_t)len));
}

void LpwTest::SetUp() {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  ASSERT_EQ(TSLPinit(), 0);
  saved = slp_lpwrite_table;
  // mkdtemp replaces the X characters in place, so the template must be a writable array and not a
  // string literal.
  char tmpl[] = "/tmp/lpwXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  dir = tmpl;
}

void LpwTest::TearDown() {
  slp_lpwrite_table = saved;
  // The SLP problem was created over the optimizer problem, so it goes first, and the libraries
  // are released after both. The null tests allow for tests that built nothing or destroyed their
  // own problems.
  if (p) TSLPdestroyprob(p);
  if (o) TRNSdestroyprob(o);
  TSLPfree();
  TRNSfree();
  std::string cmd = "rm -rf '" + dir + "'";
  if (system(cmd.c_str())) {}
}

static std::vector<std::string> lpw_words(const char *s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

void LpwTest::make(const char *cols, const char *rows, const char *types,
                   const LpwEntries &entries, std::vector<double> objv, std::vector<double> rhs,
                   std::vector<double> lo, std::vector<double> up, std::vector<double> range) {
  std::vector<std::string> cn = lpw_words(cols), rn = lpw_words(rows);
  // The row count comes from the type string, not from the number of row names.
  int n = (int)cn.size(), m = (int)std::string(types).size();
  std::vector<int> start, ri;
  std::vector<double> vals;
  // Resizing only fills in what the test left out: zeros, and 1e20 as the upper bound.
  objv.resize((size_t)n, 0.0);
  rhs.resize((size_t)m, 0.0);
  range.resize((size_t)m, 0.0);
  lo.resize((size_t)n, 0.0);
  up.resize((size_t)n, 1e20);
  // Entries may come in any order and are gathered by column. Entries (0,0,1) and (0,1,2) give
  // starts 0, 1, 2, rows 0, 0 and values 1, 2.
  for (int j = 0; j < n; ++j) {
    start.push_back((int)ri.size());
    for (auto &e : entries)
      if (std::get<1>(e) == j) ri.push_back(std::get<0>(e)), vals.push_back(std::get<2>(e));
  }
  start.push_back((int)ri.size());
  ASSERT_EQ(TRNScreateprob(&o), 0);
  ASSERT_EQ(TRNSloadlp(o, "tl", n, m, types, rhs.data(), range.data(), objv.data(), start.data(),
                       nullptr, ri.data(), vals.data(), lo.data(), up.data()),
            0);
  std::string buf;
  // Each name needs its own terminating null in one block. It is added as a character because
  // appending "\0" as a string would add nothing.
  for (auto &s : cn) buf += s + '\0';
  ASSERT_EQ(TRNSaddnames(o, 2, buf.data(), 0, n - 1), 0);
  buf.clear();
  for (auto &s : rn) buf += s + '\0';
  if (m) { ASSERT_EQ(TRNSaddnames(o, 1, buf.data(), 0, m - 1), 0); }
  ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
  ASSERT_EQ(TSLPsetcbmessage(p, lpw_record, &msgs), 0);
  slp_sync_dimensions(p);
}

void LpwTest::coef(int row, int col, const char *text, double factor) {
  ASSERT_EQ(TSLPchgccoef(p, row, col, &factor, text), 0);
}

std::string LpwTest::slurp(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool LpwTest::said(const std::string &part) const {
  for (auto &m : msgs)
    if (m.find(part) != std::string::npos) return true;
  return false;
}

std::string lpw_capture(const std::function<int(FILE *)> &write) {
  char *data = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&data, &size);
  int rc = write(f);
  // The stream's data and size are final only after the close, so both are read afterwards; the
  // buffer is then freed here.
  fclose(f);
  std::string s(data ? data : "", size);
  free(data);
  // A failing return code is added to the text, for example "<rc 32>", so one string comparison
  // checks both.
  if (rc) s += "<rc " + std::to_string(rc) + ">";
  return s;
}
