/* inst_test_util.cpp: the fixture of inst_test_util.h. */
#include "test_paths.h"
#include "inst_test_util.h"
#include "../../../coef/coef.h"

#include <cstring>

namespace itest {
using slpf::slp_tok_index;
slp_token col(int c) { return slp_tok_index(slpf::TSLP_TOKEN_COLUMN, c); }
slp_token num(double v) { return slpf::slp_tok_const(v); }
slp_token op(int code) { return slp_tok_index(slpf::TSLP_TOKEN_OPERATOR, code); }
slp_token br() { return slp_tok_index(slpf::TSLP_TOKEN_RIGHTBRACKET, 0); }
slp_token colon() { return slp_tok_index(slpf::TSLP_TOKEN_SEPARATOR, 2); }
slp_token sep() { return slp_tok_index(slpf::TSLP_TOKEN_SEPARATOR, 1); }
slp_token uf(int n) { return slp_tok_index(slpf::TSLP_TOKEN_USERFUNC, n); }
slp_token ifn(int n) { return slp_tok_index(slpf::TSLP_TOKEN_INTLFUNC, n); }
slp_token xv(int n) { return slp_tok_index(slpf::TSLP_TOKEN_XV, n); }
// Takes a handle from string_handle, not a text.
slp_token str(int h) { return slp_tok_index(slpf::TSLP_TOKEN_STRING, h); }
}  // namespace itest

// data is the fixture's msgs vector. The text is copied by its given length, so a record does not
// depend on the caller's buffer, and messages of negative type are not recorded.
static void inst_test_record(TSLPprob, void *data, const char *text, int len, int type) {
  if (type < 0) return;
  ((std::vector<InstMessage> *)data)->push_back({std::string(text, (size_t)len), type});
}

// The optimizer library is started before the SLP library, and TearDown releases them in the
// opposite order, after the problems.
void InstTest::SetUp() {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  ASSERT_EQ(TSLPinit(), 0);
}

void InstTest::TearDown() {
  // Either pointer is still null when a test did not call make or make stopped early.
  if (p) TSLPdestroyprob(p);
  if (o) TRNSdestroyprob(o);
  TSLPfree();
  TRNSfree();
}

void InstTest::make(int ncols, int nrows, const std::vector<std::string> &given) {
  ASSERT_EQ(TRNScreateprob(&o), 0);
  std::vector<double> obj((size_t)ncols, 0.0), rhs((size_t)nrows, 10.0);
  // Equal column starts give a matrix without elements, so the element arrays can be null.
  std::vector<int> start((size_t)ncols + 1, 0);
  std::string types((size_t)nrows, 'N');
  ASSERT_EQ(TRNSloadlp(o, "inst", ncols, nrows, types.c_str(), rhs.data(), nullptr, obj.data(),
                       start.data(), nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  // Names are packed with a zero byte after each. Missing ones are filled by position: {"a"} with
  // three columns gives a, x2 and x3.
  std::string names;
  for (int j = 0; j < ncols; ++j)
    names += ((size_t)j < given.size() ? given[(size_t)j] : "x" + std::to_string(j + 1)) + '\0';
  ASSERT_EQ(TRNSaddnames(o, 2, names.data(), 0, ncols - 1), 0);
  names.clear();
  for (int r = 0; r < nrows; ++r) names += "r" + std::to_string(r + 1) + '\0';
  ASSERT_EQ(TRNSaddnames(o, 1, names.data(), 0, nrows - 1), 0);
  ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
  ASSERT_EQ(TSLPsetcbmessage(p, inst_test_record, &msgs), 0);
  slp_sync_dimensions(p);
}

int InstTest::function(const char *entry, int argtype, int flags) {
  int type = 0x101 | flags, n = 0;
  EXPECT_EQ(TSLPchguserfunc(p, 0, entry, &argtype, &type, UFTEST_LIB, nullptr, nullptr), 0);
  // The number returned is the function count after the call, so the new function is taken to be
  // the last one.
  TSLPgetintattrib(p, TSLP_UFS, &n);
  return n;
}

int InstTest::put(const std::vector<slpf::slp_token> &t) {
  std::vector<slpf::slp_token> &s = slp_formula_store_of(p).tokens;
  // Position 0 is filled first, so no run starts at 0. In an empty store, a run of 3 tokens takes
  // positions 1 to 3 and its end token position 4.
  if (s.empty()) s.push_back(slpf::slp_tok_index(0, 0));
  int start = (int)s.size();
  s.insert(s.end(), t.begin(), t.end());
  s.push_back(slpf::slp_tok_index(0, 0));
  EXPECT_GT(slp_store_formula(p, start), 0);
  return start;
}

slpf::slp_token &InstTest::tok(int pos) { return slp_formula_store_of(p).tokens[(size_t)pos]; }

int InstTest::find() { return slp_construct_find_instances(p); }

int InstTest::string_handle(const char *s) { return slp_intern_string(p, s, -1); }

bool InstTest::logged(const std::string &part) const {
  for (const InstMessage &m : msgs)
    if (m.text.find(part) != std::string::npos) return true;
  return false;
}

int InstTest::coef(int row, int col, const char *text) {
  return TSLPchgccoef(p, row, col, nullptr, text);
}

void InstTest::column_lists() {
  slpf::slp_formula_store &s = slp_formula_store_of(p);
  const slp_coef *c = slp_coefs(p);
  unsigned pos = p->dims[D_FORMVALUE].used + 1;
  for (int i = 1; i <= slp_ncoefs(p); ++i) {
    int f = c[i].formula;
    // Coefficients sharing a formula get one list, and a repeated call passes over formulas that
    // already have a start, so tests may add coefficients between two set-ups.
    if ((c[i].flags & 0x10) || f < 1 || f > s.count() || slp_formula_fvstart(p, f)) continue;
    std::vector<int> cols;
    slpf::slp_formula_columns(s, &s.tokens[(size_t)s.formulas[(size_t)f].start], f, cols, nullptr);
    // Entry pos itself stays unused. From an empty array, a formula of two columns has start 1,
    // columns in entries 2 and 3, and leaves used at 3. The last field starts at 0, meaning no
    // derivative formula yet.
    ASSERT_EQ(slp_grow_to(p, D_FORMVALUE, pos + (unsigned)cols.size() + 3), 0);
    slp_formvalue *fv = slp_items<slp_formvalue>(p, A_FORMVALUE);
    for (size_t k = 0; k < cols.size(); ++k) fv[pos + 1 + k] = slp_formvalue{0.0, cols[k], 0};
    slp_formula_set_columns(p, f, (int)cols.size(), (int)pos);
    pos += (unsigned)cols.size() + 1;
    p->dims[D_FORMVALUE].used = pos - 1;
  }
}

// A failed evaluation marks the test as failed but does not stop it.
double InstTest::eval(int formula) {
  double v = 0;
  EXPECT_EQ(slp_evaluate_formula(p, slp_formula_start(p, formula), &v), 0);
  return v;
}

// Writes the column record directly, so col1 counts from 1, unlike the column given to coef.
void InstTest::set_x(int col1, double v) { slp_items<slp_col>(p, A_COLS)[col1].value = v; }
