/* nl_fixture.cpp: the fixture of nl_fixture.h. */
#include "nl_fixture.h"
#include "trns_revise.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// Message callback: data is the fixture's msgs vector. Calls with a negative type or no text are
// not recorded. The text is copied by its length, so it need not end in a null character.
static void record(TSLPprob, void *data, const char *text, int len, int type) {
  if (type < 0 || len <= 0) return;
  ((std::vector<std::pair<std::string, int>> *)data)->push_back({std::string(text, (size_t)len), type});
}

// The optimizer is initialised before SLP, and o is created before p, which is built on it. A
// failed ASSERT leaves the function at once, yet GoogleTest still runs TearDown.
void NlTest::SetUp() {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  ASSERT_EQ(TSLPinit(), 0);
  // Saved before the test body can replace entries of the table; TearDown puts it back, so one
  // test's routines do not reach the next.
  saved = slp_nlread_route;
  msgs.clear();
  // A writable array, not a string literal, because mkdtemp replaces the X characters in place.
  char tmpl[] = "/tmp/nlreadXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  dir = tmpl;
  ASSERT_EQ(TRNScreateprob(&o), 0);
  TRNSsetintcontrol(o, 8035, 0);
  ASSERT_EQ(TSLPcreateprob(&p, (TSLPtrnsprob *)&o), 0);
  TSLPsetcbmessage(p, record, &msgs);
}

// Undoes SetUp in reverse: p goes before the o it was built on, and TSLPfree runs before TRNSfree.
void NlTest::TearDown() {
  slp_nlread_route = saved;
  if (p) TSLPdestroyprob(p);
  if (o) TRNSdestroyprob(o);
  p = nullptr;
  o = nullptr;
  TSLPfree();
  TRNSfree();
  std::string cmd = "rm -rf '" + dir + "'";
  // The result is taken and ignored, so a failed removal does not fail the test.
  if (system(cmd.c_str())) {}
}

std::string NlTest::path(const std::string &name) const { return dir + "/" + name; }

// Binary mode and the explicit size keep zero bytes and line ends as given. The path is returned
// even when the file could not be opened; the reader then fails on it.
std::string NlTest::write(const std::string &name, const std::string &bytes) const {
  std::string f = path(name);
  FILE *out = fopen(f.c_str(), "wb");
  if (out) {
    fwrite(bytes.data(), 1, bytes.size(), out);
    fclose(out);
  }
  return f;
}

int NlTest::read(const std::string &bytes, const std::string &name) {
  // The temporary string from write lives until the end of the full expression, so the pointer
  // stays valid during the call.
  return slp_read_nl_file(p, write(name, bytes).c_str());
}

// Counts messages, not occurrences: a message that holds the part twice counts once.
int NlTest::said(const std::string &part) const {
  int n = 0;
  for (const auto &m : msgs)
    if (m.first.find(part) != std::string::npos) ++n;
  return n;
}

std::string NlTest::messages() const {
  std::string s;
  for (const auto &m : msgs) s += m.first + "\n";
  return s;
}

int NlTest::cols() const {
  int n = 0;
  TRNSgetintattrib(o, 1018, &n);
  return n;
}
int NlTest::rows() const {
  int n = 0;
  TRNSgetintattrib(o, 1001, &n);
  return n;
}
std::string NlTest::rowtypes() const {
  std::string t((size_t)rows(), ' ');
  // Skipped for an empty problem, where the last index would be -1.
  if (rows()) TRNSgetrowtype(o, &t[0], 0, rows() - 1);
  return t;
}
std::string NlTest::coltypes() const {
  std::string t((size_t)cols(), ' ');
  if (cols()) TRNSgetcoltype(o, &t[0], 0, cols() - 1);
  return t;
}
// Defines a getter that returns a whole vector through a call taking a first and last 0-based
// index, both included: 3 rows ask for 0 to 2. With none, the call is left out and the vector is
// empty.
#define NL_GETTER(name, fn, count)                    \
  std::vector<double> NlTest::name() const {          \
    std::vector<double> v((size_t)count());           \
    if (count()) fn(o, v.data(), 0, count() - 1);     \
    return v;                                         \
  }
NL_GETTER(rhs, TRNSgetrhs, rows)
NL_GETTER(range, TRNSgetrhsrange, rows)
NL_GETTER(lb, TRNSgetlb, cols)
NL_GETTER(ub, TRNSgetub, cols)
NL_GETTER(obj, TRNSgetobj, cols)

double NlTest::coef(int row, int col) const {
  // Fetches the whole row and searches it. The result is -999 when the call fails, and 0 when the
  // row has no entry in that column.
  int start[2] = {0, 0}, nz = 0;
  int idx[4096];
  double val[4096];
  if (TRNSgetrows(o, start, idx, val, 4096, &nz, row, row)) return -999;
  for (int k = 0; k < nz; ++k)
    if (idx[k] == col) return val[k];
  return 0;
}

std::string NlTest::formula(int row) const {
  int eq = 0;
  TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &eq);
  char text[1000] = "";
  double f = 0;
  if (TSLPgetccoef(p, row, eq, &f, text, sizeof text)) return "<none>";
  return text;
}

std::vector<std::pair<int, std::vector<double>>> NlTest::coefficients() const {
  int n = 0;
  TSLPgetcoefs(p, &n, nullptr, nullptr);
  // The first call only asks for the count. The extra element keeps data() from being null when
  // there are no coefficients, so the second call is not another count query.
  std::vector<int> r((size_t)n + 1), c((size_t)n + 1);
  TSLPgetcoefs(p, &n, r.data(), c.data());
  std::vector<std::pair<int, std::vector<double>>> out;
  for (int k = 0; k < n; ++k) {
    int types[200];
    double values[200], f = 0;
    int count = 0;
    TSLPgetcoefformula(p, r[(size_t)k], c[(size_t)k], &f, 1, 200, &count, types, values);
    std::vector<double> t;
    // Type and value alternate in one list, so 3 tokens give 6 numbers; the column is not part of
    // the result.
    for (int i = 0; i < count; ++i) t.push_back(types[i]), t.push_back(values[i]);
    out.push_back({r[(size_t)k], t});
  }
  return out;
}

int NlTest::iattr(int code) const {
  int v = 0;
  TSLPgetintattrib(p, code, &v);
  return v;
}

std::string nl_header(char letter, int n, int m, int common, const char *line7) {
  char buf[600];
  snprintf(buf, sizeof buf,
           "%c3 1 1 0\t# problem t\n %d %d 1 0 0\t# vars, constraints, objectives, ranges, eqns\n"
           " 0 0\n 0 0\n 0 0 0\n 0 0 0 1\n %s\n 0 0\n 0 0\n 0 %d 0 0 0\n",
           letter, n, m, line7, common);
  return buf;
}

// Shared by the text and binary forms. With 2 constraints and no common expressions, the reader's
// transfer row for the objective is row 2.
const char *const hs071_header =
    "g3 1 1 0\t# problem hs071\n"
    " 4 2 1 0 1\t# vars, constraints, objectives, ranges, eqns\n"
    " 2 1\t# nonlinear constraints, objectives\n"
    " 0 0\t# network constraints: nonlinear, linear\n"
    " 4 4 4\t# nonlinear vars in constraints, objectives, both\n"
    " 0 0 0 1\t# linear network variables; functions; arith, flags\n"
    " 0 0 0 0 0\t# discrete variables: binary, integer, nonlinear (b,c,o)\n"
    " 8 4\t# nonzeros in Jacobian, gradients\n"
    " 0 0\t# max name lengths: constraints, variables\n"
    " 0 0 0 0 0\t# common exprs: b,c,o,c1,o1\n";

/* min x1 x4 (x1 + x2 + x3) + x3  s.t.  x1 x2 x3 x4 >= 25,
 * x1^2 + x2^2 + x3^2 + x4^2 = 40, 1 <= x <= 5, start (1, 5, 5, 1);
 * the linear x3 of the objective is in its G segment. */
std::string hs071_text() {
  // The zeros in J and G only list which variables occur. The reader counts 12 entries in the
  // first pass but stores one in the second: the 1 of "2 1" in G0, at row 2, column 2.
  return std::string(hs071_header) +
         "C0\no2\nv0\no2\nv1\no2\nv2\nv3\n"
         "C1\no54\n4\no5\nv0\nn2\no5\nv1\nn2\no5\nv2\nn2\no5\nv3\nn2\n"
         "O0 0\no2\nv0\no2\nv3\no54\n3\nv0\nv1\nv2\n"
         "x4\n0 1\n1 5\n2 5\n3 1\n"
         "r\n2 25\n4 40\n"
         "b\n0 1 5\n0 1 5\n0 1 5\n0 1 5\n"
         "k3\n2\n4\n6\n"
         "J0 4\n0 0\n1 0\n2 0\n3 0\n"
         "J1 4\n0 0\n1 0\n2 0\n3 0\n"
         "G0 4\n0 0\n1 0\n2 1\n3 0\n";
}

// The same model with the segments in the same order as hs071_text, so both can be held to the
// same results. Only the first letter of the header differs; it makes the reader switch to binary
// after the header.
std::string hs071_binary() {
  std::string h(hs071_header);
  h[0] = 'b';
  NlBinary b(h);
  b.c('C').i(0).c('o').i(2).c('v').i(0).c('o').i(2).c('v').i(1).c('o').i(2).c('v').i(2).c('v').i(3);
  b.c('C').i(1).c('o').i(54).i(4);
  for (int j = 0; j < 4; ++j) b.c('o').i(5).c('v').i(j).c('n').d(2);
  b.c('O').i(0).i(0).c('o').i(2).c('v').i(0).c('o').i(2).c('v').i(3).c('o').i(54).i(3);
  b.c('v').i(0).c('v').i(1).c('v').i(2);
  b.c('x').i(4).i(0).d(1).i(1).d(5).i(2).d(5).i(3).d(1);
  // The row codes are digit characters here, which read_code turns into numbers: '2' becomes 2.
  b.c('r').c('2').d(25).c('4').d(40);
  b.c('b');
  for (int j = 0; j < 4; ++j) b.c('0').d(1).d(5);
  b.c('k').i(3).i(2).i(4).i(6);
  for (int r = 0; r < 2; ++r) {
    b.c('J').i(r).i(4);
    for (int j = 0; j < 4; ++j) b.i(j).d(0);
  }
  b.c('G').i(0).i(4).i(0).d(0).i(1).d(0).i(2).d(1).i(3).d(0);
  return b.bytes;
}

/* max x + 2y  s.t.  x + y <= 4, x + 3y <= 6, x, y >= 0: 5 at (3, 1). */
std::string linear_text() {
  // All expressions are the single 0, so no coefficients arise. The G segment chooses the
  // objective, and its 1 and 2 go to the objective vector instead of a transfer row.
  return nl_header('g', 2, 2) +
         "C0\nn0\nC1\nn0\nO0 1\nn0\n"
         "r\n1 4\n1 6\nb\n2 0\n2 0\n"
         "k1\n2\nJ0 2\n0 1\n1 1\nJ1 2\n0 1\n1 3\nG0 2\n0 1\n1 2\n";
}

/* The written columns and rows, as the .nl writer marks them for a
 * problem that is not constructed and has no global entities. */
int nl_stand_in_prepare_maps(TSLPprob p, int *marks, int *rows_written, int *, int *, int *, int *,
                          int *, int *var_index, int *con_index, int keep_free) {
  TRNSprob o = (TRNSprob)p->trns;
  int n = slp_ncols(p), m = slp_nrows(p);
  const slp_col *c = slp_items<slp_col>(p, A_COLS);
  const slp_row *r = slp_items<slp_row>(p, A_ROWS);
  for (int j = 1; j <= n; ++j) {
    // -1 means not written. Written columns get 0 below as a mere mark, not a position, whereas
    // con_index receives real positions.
    var_index[j] = -1;
    int f = c[j].flags;
    if (j == slp_ia(p, TSLP_EQUALSCOLUMN) || j == slp_ia(p, TSLP_OBJTRANSFERCOL)) continue;
    // A low bit excludes the column unless 0x100000 is set as well, but a bit of 0x1e00 excludes
    // it regardless: 0x100001 is written, 0x100200 is not.
    if (((f & 0xffff) && !(f & 0x100000)) || (f & 0x1e00)) continue;
    var_index[j] = 0;
    char t = 'C';
    // The SLP items count from 1 and the optimizer's columns from 0, hence j - 1.
    TRNSgetcoltype(o, &t, j - 1, j - 1);
    if (t == 'B' || t == 'I' || t == 'R') marks[j] |= 4;
  }
  int k = 0;
  for (int i = 1; i <= m; ++i) {
    con_index[i] = -1;
    int f = r[i].status;
    if (i == slp_ia(p, TSLP_OBJTRANSFERROW) || ((f & 0xff) && !(f & 0x40000))) continue;
    char t = 'N';
    TRNSgetrowtype(o, &t, i - 1, i - 1);
    if (!keep_free && t == 'N') continue;
    // Only written rows advance k, so positions have no gaps: rows L, N, G without keep_free give
    // 0, -1, 1, and rows_written becomes 2.
    con_index[i] = k++;
  }
  *rows_written = k;
  return 0;
}

