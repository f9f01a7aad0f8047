/* aug_test_util.cpp: the fixture of aug_test_util.h. */
#include "aug_test_util.h"

#include <cstdlib>
#include <sstream>

// The data pointer is the fixture's msgs vector, registered in make. Calls with a negative type or
// without text are not recorded. The text is taken by its length, not up to a terminator.
static void aug_record(TSLPprob, void *data, const char *text, int len, int type) {
  if (type < 0 || !text) return;
  ((std::vector<std::string> *)data)->push_back(std::string(text, (size_t)len));
}

void AugTest::SetUp() {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  ASSERT_EQ(TSLPinit(), 0);
}

void AugTest::TearDown() {
  // The SLP problem goes before the optimizer problem it was created over, and both before their
  // libraries are freed. Tests that destroy the problems themselves must reset p and o to null, or
  // they would be destroyed twice here.
  if (p) TSLPdestroyprob(p);
  if (o) TRNSdestroyprob(o);
  TSLPfree();
  TRNSfree();
}

void AugTest::make(const char *cols, const char *types, const AugEntries &entries) {
  std::vector<std::string> names;
  std::istringstream in(cols);
  for (std::string w; in >> w;) names.push_back(w);
  int n = (int)names.size(), m = (int)std::string(types).size();
  std::vector<int> start, rows;
  std::vector<double> vals, obj((size_t)n, 0.0), rhs((size_t)m, 1.0), range((size_t)m, 0.0);
  // The matrix is loaded by columns, so the entries are scanned once per column and may come in
  // any order. Entries (0,0), (0,2), (1,1), (2,2) give starts 0, 1, 2, 4 and rows 0, 1, 0, 2.
  for (int j = 0; j < n; ++j) {
    start.push_back((int)rows.size());
    for (auto &e : entries)
      if (std::get<1>(e) == j) rows.push_back(std::get<0>(e)), vals.push_back(std::get<2>(e));
  }
  // The closing start marks the end of the last column, as no column lengths are passed.
  start.push_back((int)rows.size());
  ASSERT_EQ(TRNScreateprob(&o), 0);
  ASSERT_EQ(TRNSloadlp(o, "aug", n, m, types, rhs.data(), range.data(), obj.data(), start.data(),
                       nullptr, rows.data(), vals.data(), nullptr, nullptr),
            0);
  std::string buf;
  // Names are handed over back to back, each ended by its own null character; type 2 names columns
  // and type 1 names rows.
  for (auto &s : names) buf += s + '\0';
  ASSERT_EQ(TRNSaddnames(o, 2, buf.data(), 0, n - 1), 0);
  buf.clear();
  for (int r = 0; r < m; ++r) buf += "r" + std::to_string(r + 1) + '\0';
  ASSERT_EQ(TRNSaddnames(o, 1, buf.data(), 0, m - 1), 0);
  ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
  ASSERT_EQ(TSLPsetcbmessage(p, aug_record, &msgs), 0);
  slp_sync_dimensions(p);
}

// Each word becomes a type and value pair, and a pair of zeros ends the formula. The words "c0 c1
// *" give (10,0), (10,1), (31,3), (0,0), where 3 is the 1-based place of the operator in ops.
void AugTest::coef(int row, int col, const char *words) {
  std::vector<int> types;
  std::vector<double> values;
  std::istringstream in(words);
  static const char *ops[] = {"neg", "^", "*", "/", "+", "-"};
  for (std::string w; in >> w;) {
    int op = 0;
    for (int k = 0; k < 6; ++k)
      if (w == ops[k]) op = k + 1;
    if (op) types.push_back(31), values.push_back(op);
    else if (w[0] == 'c') types.push_back(10), values.push_back(atoi(w.c_str() + 1));
    else types.push_back(1), values.push_back(atof(w.c_str()));
  }
  types.push_back(0);
  values.push_back(0);
  int start = 0;
  ASSERT_EQ(TSLPaddcoefs(p, 1, &row, &col, nullptr, &start, 1, types.data(), values.data()), 0);
}

void AugTest::vars(std::vector<int> cols) {
  for (int c : cols) ASSERT_EQ(TSLPchgvar(p, c, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
                               0);
}

/* The real analyse phase: the initial linearization that ends the
 * augment phase evaluates the coefficients from the column lists it
 * stores. */
void AugTest::analysed() {
  if (!(slp_ia(p, TSLP_STATE) & 0x10000000)) { EXPECT_EQ(slp_construct_analyse(p, 0), 0); }
}

int AugTest::augment(int aug) {
  EXPECT_EQ(TSLPsetintcontrol(p, SLP_C_AUGMENTATION, aug), 0);
  // The code is returned instead of asserted, which lets a test expect the phase to fail.
  return slp_construct_augment(p, 0);
}

int AugTest::ncols() {
  int n = 0;
  TRNSgetintattrib(o, TRNS_COLS, &n);
  return n;
}

int AugTest::nrows() {
  int n = 0;
  TRNSgetintattrib(o, TRNS_ROWS, &n);
  return n;
}

std::string AugTest::colname(int c) {
  const char *s = nullptr;
  // The fixture counts from 1 and the optimizer from 0, hence the subtraction here and in the
  // reads below.
  TRNSgetnamepointer(o, 2, &s, c - 1);
  return s ? s : "";
}

std::string AugTest::rowname(int r) {
  const char *s = nullptr;
  TRNSgetnamepointer(o, 1, &s, r - 1);
  return s ? s : "";
}

char AugTest::rowtype(int r) {
  char t = 0;
  TRNSgetrowtype(o, &t, r - 1, r - 1);
  return t;
}

double AugTest::lb(int c) {
  double v = 0;
  TRNSgetlb(o, &v, c - 1, c - 1);
  return v;
}

double AugTest::ub(int c) {
  double v = 0;
  TRNSgetub(o, &v, c - 1, c - 1);
  return v;
}

std::vector<std::pair<int, double>> AugTest::column(int c) {
  int start[2] = {0, 0}, nz = 0;
  // The first call has no room for entries and only asks for their number; the second fetches
  // them. The extra element in the vectors keeps them non-empty for an empty column.
  EXPECT_EQ(TRNSgetcols(o, start, nullptr, nullptr, 0, &nz, c - 1, c - 1), 0);
  std::vector<int> idx((size_t)nz + 1);
  std::vector<double> val((size_t)nz + 1);
  EXPECT_EQ(TRNSgetcols(o, start, idx.data(), val.data(), nz, &nz, c - 1, c - 1), 0);
  std::vector<std::pair<int, double>> out;
  /* the linearization's values at the placeholders are the initial
   * linearization's business: the structure is what is left */
  for (int k = 0; k < nz; ++k)
    if (!slp_coef_has_placeholder(p, idx[(size_t)k] + 1, c))
      out.push_back({idx[(size_t)k] + 1, val[(size_t)k]});
  return out;
}

std::string AugTest::prefix() {
  char buf[64] = "";
  TSLPgetstrattrib(p, TSLP_UNIQUEPREFIX, buf);
  return buf;
}

bool AugTest::said(const std::string &text) {
  for (auto &m : msgs)
    if (m == text) return true;
  return false;
}

// The record is dereferenced without a test, so the column must have one.
slp_var &AugTest::var_of(int col1) { return *slp_var_of(p, col1 - 1); }

std::vector<std::pair<int, int>> AugTest::placeholders() {
  std::vector<std::pair<int, int>> out;
  const int32_t *r = slp_items<int32_t>(p, A_PHROW), *c = slp_items<int32_t>(p, A_PHCOL);
  // The placeholder arrays are filled from index 1, so the last one sits at the used count itself.
  for (unsigned k = 1; k <= p->dims[D_PLACEHOLDER].used; ++k) out.push_back({r[k], c[k]});
  return out;
}

std::vector<int> AugTest::cache(int k) {
  slp_coef &cf = slp_coefs(p)[k];
  std::vector<int> cols;
  int bits = 0;
  slp_aug_formula_columns(p, cf.formula, cols, &bits);
  const int32_t *c = slp_items<int32_t>(p, A_PHCACHE);
  // The run starts at phrun and is read as one entry per formula column plus two more: two columns
  // give four entries. The cache array must exist by then.
  return std::vector<int>(c + cf.phrun, c + cf.phrun + cols.size() + 2);
}
