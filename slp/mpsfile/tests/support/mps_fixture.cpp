/* mps_fixture.cpp: the fixture of mps_fixture.h. */
#include "mps_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

// Message callback that make() registers, with msgs as its data pointer. Negative types and null
// texts are ignored; the text is copied by its length, so it need not end in a null character.
static void mps_record(TSLPprob, void *data, const char *text, int len, int type) {
  if (type < 0 || !text) return;
  ((std::vector<std::string> *)data)->push_back(std::string(text, (size_t)len));
}

void MpsTest::SetUp() {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  ASSERT_EQ(TSLPinit(), 0);
  char tmpl[] = "/tmp/mpsfileXXXXXX";
  ASSERT_TRUE(mkdtemp(tmpl));
  dir = tmpl;
}

// Undoes the setup in reverse: the SLP problem goes before the optimizer problem it was built
// over, and both before their libraries are freed. The null checks cover tests that never reached
// make().
void MpsTest::TearDown() {
  if (p) TSLPdestroyprob(p);
  if (o) TRNSdestroyprob(o);
  TSLPfree();
  TRNSfree();
  std::string cmd = "rm -rf '" + dir + "'";
  (void)!system(cmd.c_str());
}

// Builds the matrix column by column, loads it, names columns and rows, and only then creates the
// SLP problem over it. Rows and columns in the entries are 0-based.
void MpsTest::make(const char *types, const std::vector<MpsCol> &cols,
                   const std::vector<MpsEntry> &entries, const char *rownames,
                   const std::vector<double> &given) {
  int n = (int)cols.size(), m = (int)std::string(types).size();
  std::vector<int> start, rows;
  std::vector<double> vals, obj, lb, ub, rhs, range;
  // Values in given replace the defaults from the first row on: with given = {7} and three rows
  // the right-hand sides are 7, 2, 3.
  for (int r = 0; r < m; ++r)
    rhs.push_back((size_t)r < given.size() ? given[(size_t)r] : 1 + r),
        range.push_back(types[r] == 'R' ? 2 : 0);
  std::vector<char> enttype;
  std::vector<int> entcol;
  std::vector<double> limit;
  for (int j = 0; j < n; ++j) {
    start.push_back((int)rows.size());
    // Scanning all entries for each column lets a test list them in any order. Entries (0,0),
    // (1,1), (0,1) give starts 0, 1, 3.
    for (auto &e : entries)
      if (e.col == j) rows.push_back(e.row), vals.push_back(e.value);
    obj.push_back(cols[(size_t)j].obj);
    lb.push_back(cols[(size_t)j].lb);
    ub.push_back(cols[(size_t)j].ub);
    if (cols[(size_t)j].type != 'C') {
      enttype.push_back(cols[(size_t)j].type);
      entcol.push_back(j);
      limit.push_back(cols[(size_t)j].limit);
    }
  }
  // The closing start marks the end of the last column; it is needed because no column lengths are
  // passed below.
  start.push_back((int)rows.size());
  ASSERT_EQ(TRNScreateprob(&o), 0);
  ASSERT_EQ(TRNSloadglobal(o, "fixture", n, m, types, rhs.data(), range.data(), obj.data(),
                           start.data(), nullptr, rows.data(), vals.data(), lb.data(), ub.data(),
                           (int)entcol.size(), 0, enttype.data(), entcol.data(), limit.data(),
                           nullptr, nullptr, nullptr, nullptr),
            0);
  std::string buf;
  // The names go over as one block, each ended by its own null character, as in "x\0y\0".
  for (auto &c : cols) buf += std::string(c.name) + '\0';
  ASSERT_EQ(TRNSaddnames(o, 2, buf.data(), 0, n - 1), 0);
  buf.clear();
  std::istringstream in(rownames ? rownames : "");
  for (int r = 0; r < m; ++r) {
    std::string w;
    // Rows beyond the end of the list fall back to r and their 1-based number, so "a,b" with three
    // rows gives a, b, r3.
    if (!std::getline(in, w, ',')) w = "r" + std::to_string(r + 1);
    buf += w + '\0';
  }
  ASSERT_EQ(TRNSaddnames(o, 1, buf.data(), 0, m - 1), 0);
  ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
  ASSERT_EQ(TSLPsetcbmessage(p, mps_record, &msgs), 0);
}

void MpsTest::formula(int row, int col, const char *text, double factor) {
  ASSERT_EQ(TSLPchgccoef(p, row, col, &factor, text), 0) << text;
}

std::string mps_read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The name must come without an extension, since the text is read from the path with ".mps" added.
// A failed write is reported with the last message, and the call still returns whatever can be
// read.
std::string MpsTest::write(const char *flags, const char *name) {
  std::string path = dir + "/" + name;
  int rc = TSLPwriteprob(p, path.c_str(), flags);
  EXPECT_EQ(rc, 0) << (msgs.empty() ? "" : msgs.back());
  return mps_read_file(path + ".mps");
}

std::vector<std::string> MpsTest::lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

/* the lines after a section's header up to the next header */
std::vector<std::string> MpsTest::section(const std::string &text, const char *name) {
  std::vector<std::string> out;
  bool in = false;
  for (auto &l : lines(text)) {
    // Comment lines starting with "*" and empty lines do not end a section.
    bool head = !l.empty() && l[0] != ' ' && l[0] != '*';
    if (head) {
      if (in) break;
      in = l.compare(0, strlen(name), name) == 0;
      continue;
    }
    if (in) out.push_back(l);
  }
  return out;
}

// Searches everything recorded so far, so a test interested only in later messages clears msgs
// first.
bool MpsTest::said(const std::string &part) {
  for (auto &m : msgs)
    if (m.find(part) != std::string::npos) return true;
  return false;
}
