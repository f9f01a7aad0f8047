/* partials_fixture.cpp: the fixture of partials_fixture.h. */
#include "partials_fixture.h"

using namespace slpf;

ftok tcol(int c) { return slp_tok_index(TSLP_TOKEN_COLUMN, c); }
ftok tnum(double v) { return slp_tok_const(v); }
ftok top(int code, int mark) { return slp_tok_index(TSLP_TOKEN_OPERATOR, code, mark); }
ftok tfn(int n) { return slp_tok_index(TSLP_TOKEN_INTLFUNC, n); }
ftok trb() { return slp_tok_index(TSLP_TOKEN_RIGHTBRACKET, 0); }
ftok tend() { return slp_tok_index(TSLP_TOKEN_END, 0); }
ftok temb(int formula) { return slp_tok_index(TSLP_TOKEN_ELIMINATED, formula); }

// data is the fixture's msgs vector. The text is copied by its given length, so the stored message
// does not depend on a terminator or on the caller's buffer.
static void record(TSLPprob, void *data, const char *text, int len, int type) {
  ((std::vector<PartialsTest::Message> *)data)->push_back({std::string(text, (size_t)len), type});
}

void PartialsTest::SetUp() {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  ASSERT_EQ(TSLPinit(), 0);
}

// The SLP problem was created over the optimizer problem, so it goes first, and the libraries are
// released in reverse order of SetUp. Either pointer is null if make did not get that far.
void PartialsTest::TearDown() {
  if (p) TSLPdestroyprob(p);
  if (o) TRNSdestroyprob(o);
  TSLPfree();
  TRNSfree();
}

void PartialsTest::make(int ncols, int nrows, const char *types) {
  ASSERT_EQ(TRNScreateprob(&o), 0);
  std::vector<double> obj((size_t)ncols, 0.0), rhs((size_t)nrows, 0.0);
  // ncols + 1 zero starts describe a matrix without elements; formulas come later through coef and
  // store.
  std::vector<int> start((size_t)ncols + 1, 0);
  ASSERT_EQ(TRNSloadlp(o, "partials", ncols, nrows, types, rhs.data(), nullptr, obj.data(),
                       start.data(), nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  std::string names;
  // Names are packed one after another, each ended by a null character: two columns give x1, null,
  // x2, null.
  for (int j = 0; j < ncols; ++j) names += "x" + std::to_string(j + 1) + '\0';
  ASSERT_EQ(TRNSaddnames(o, 2, names.data(), 0, ncols - 1), 0);
  names.clear();
  for (int r = 0; r < nrows; ++r) names += "r" + std::to_string(r + 1) + '\0';
  ASSERT_EQ(TRNSaddnames(o, 1, names.data(), 0, nrows - 1), 0);
  ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
  ASSERT_EQ(TSLPsetcbmessage(p, record, &msgs), 0);
  slp_sync_dimensions(p);
}

// row and col are 0-based, while the coefficient lookup counts from 1. Returns 0 when no
// coefficient is found there.
int PartialsTest::coef(const char *text, int row, int col) {
  EXPECT_EQ(TSLPchgccoef(p, row, col, nullptr, text), 0) << text;
  int k = slp_coef_find(p, row + 1, col + 1);
  return k ? slp_coefs(p)[k].formula : 0;
}

int PartialsTest::store(const std::vector<ftok> &t) {
  int k = 0;
  EXPECT_EQ(slp_coef_store_tokens(p, t, &k), 0);
  return k;
}

PartialsGroup PartialsTest::eval(int formula, int column, int mode, void *rec) {
  PartialsGroup g;
  slp_ad_formula f{first(formula), 0, 0, nullptr, nullptr};
  g.rc = slp_analytic_eval_with_derivatives(p, &f, 1e-6, column, mode, rec);
  const slp_calcstack_entry *st = slp_items<slp_calcstack_entry>(p, A_CALCSTAK);
  unsigned used = p->dims[D_CALCSTAK].used;
  // An empty formula returns only rc, with no entries read from the stack.
  if (!st || slp_coef_tokens(p)[first(formula)].type == TSLP_TOKEN_END) return g;
  g.entries.assign(st, st + used + 1);
  // A later entry for the same column or pair overwrites an earlier one. Pairs keep the column
  // order they have on the stack.
  for (const slp_calcstack_entry &e : g.entries) {
    if (e.kind == SLP_K_FIRST) g.first[e.number] = e.value;
    else if (e.kind == SLP_K_SECOND) g.second[{e.number, e.second}] = e.value;
    else if (e.kind != SLP_K_END) g.value = e.value;
  }
  return g;
}

double PartialsTest::value(int formula) {
  double v = 0;
  EXPECT_EQ(slp_evaluate_formula(p, first(formula), &v), 0);
  return v;
}

std::vector<std::string> PartialsTest::texts() const {
  std::vector<std::string> out;
  for (const Message &m : msgs) out.push_back(m.text);
  return out;
}
