/* getprob.cpp: TSLPgetprob, the SLP content of a problem in one call, in
 * the array layout that the loading functions take: SLP variables,
 * coefficients with their formulas (user form), initial-value formulas
 * (as stored), character variables, tolerance sets, delayed constraints
 * and extended variable arrays. Indices are 0-based; a null pointer is
 * skipped; the caller sizes the arrays (typically by a first call for the
 * counts). Formulas are read one at a time through the getters. */
#include "guards.h"

#include "coef.h"

#include <cstring>
#include <vector>

namespace {

// One formula as parallel arrays. Only the first len entries count; the vectors are usually
// longer, because they are sized before the real length is known.
struct Tokens {
  std::vector<int> types;
  std::vector<double> values;
  int len = 0;
};

/* Appends a formula at position *at of the caller's token arrays. */
void put(const Tokens &f, int *at, int *types, double *values) {
  // Either target may be null, yet the position advances by the full length, so the starts come
  // out right in a call that asks for no tokens. With *at = 3 and a length of 4, entries 3 to 6
  // are written and *at becomes 7.
  for (int i = 0; i < f.len; ++i) {
    if (types) types[*at + i] = f.types[(size_t)i];
    if (values) values[*at + i] = f.values[(size_t)i];
  }
  *at += f.len;
}

// An estimate of the buffer size from the stored length, with slack for a returned form that is
// longer than the stored one. The callers allocate one entry more than this.
int room_for(TSLPprob p, int start) { return 4 * slp_formula_length(p, start) + 8; }

// k is the 1-based record number, while the getter takes 0-based row and column, hence the two
// subtractions. If the getter fails or its count does not fit the room, the result is a formula of
// just the end token, so each coefficient still has a length of at least 1.
Tokens coef_formula(TSLPprob p, int k) {
  const slp_coef &c = slp_coefs(p)[k];
  Tokens f;
  int room = room_for(p, slp_coef_formula_first(p, c.formula));
  f.types.assign((size_t)room + 1, 0);
  f.values.assign((size_t)room + 1, 0.0);
  int count = 0;
  if (slp_getcoefformula_rows(p, k, c.row - 1, c.col - 1, nullptr, 0, room, &count,
                              f.types.data(), f.values.data()) ||
      count < 0 || count >= room)
    count = 0;
  /* the count leaves out the end token; each formula keeps it, so that the
   * arrays load back (as the other kinds' lengths do) */
  f.types[(size_t)count] = slpf::TSLP_TOKEN_END;
  f.values[(size_t)count] = 0.0;
  f.len = count + 1;
  return f;
}

// Unlike coef_formula, this takes the length as the getter reports it and adds no end token; a
// failure gives an empty formula.
Tokens iv_formula(TSLPprob p, int col0, int start) {
  Tokens f;
  int room = room_for(p, start);
  f.types.assign((size_t)room + 1, 0);
  f.values.assign((size_t)room + 1, 0.0);
  if (TSLPgetivformula(p, col0, 0, room, &f.len, f.types.data(), f.values.data())) f.len = 0;
  return f;
}

// Also called for a row that has a delay but no condition, where start is 0.
Tokens dc_formula(TSLPprob p, int row0, int start) {
  Tokens f;
  int room = room_for(p, start);
  f.types.assign((size_t)room + 1, 0);
  f.values.assign((size_t)room + 1, 0.0);
  if (TSLPgetdcformula(p, row0, nullptr, nullptr, nullptr, 0, room, &f.len, f.types.data(),
                       f.values.data()))
    f.len = 0;
  return f;
}

// Asks twice: the first call has no token arrays and yields the length, the second fills arrays of
// that size. type and index are passed to both calls, so an item without a formula can still
// report them while its token list stays empty.
Tokens xv_item(TSLPprob p, int n, int m, int *type, int *index) {
  Tokens f;
  int len = 0;
  if (TSLPgetxvitemformula(p, n, m, 0, type, index, nullptr, nullptr, nullptr, nullptr, -1, &len,
                           nullptr, nullptr) ||
      len <= 0)
    return f;
  f.types.assign((size_t)len + 1, 0);
  f.values.assign((size_t)len + 1, 0.0);
  if (!TSLPgetxvitemformula(p, n, m, 0, type, index, nullptr, nullptr, nullptr, nullptr, -1,
                            &f.len, f.types.data(), f.values.data()))
    return f;
  f.len = 0;
  return f;
}

// The caller's pointers under short names, grouped by kind of item. TSLPgetprob fills this by
// position, so the order of the fields must match its initializer list; many neighbours share a
// type, and a swap would compile silently.
struct Args {
  int *nvars, *vcols, *vdrows; double *vsbs, *vivs; int *vtolsets;
  int *ncoefs, *crows, *ccols; double *cfactors; int *cstarts, *ctypes; double *cvalues;
  int *nivfs, *icols, *istarts, *itypes; double *ivalues;
  int *ncvars, *cvlens; char *cvtexts;
  int *ntolsets; double *tol[9];
  int *ndcs, *drows; char *dctypes; int *ddelays, *dstarts, *dtypes; double *dvalues;
  int *nxvs, *xstarts, *xitypes, *xinums, *xfstarts, *xftypes; double *xfvalues;
};

// Records are numbered from 1 and the output from 0, so a reference of 0 in a record comes out as
// -1.
void get_vars(TSLPprob p, const Args &a) {
  slp_var *v = slp_items<slp_var>(p, A_VARS);
  int n = v ? (int)p->dims[D_VARS].used : 0;
  if (a.nvars) *a.nvars = n;
  for (int i = 1; i <= n; ++i) {
    if (a.vcols) a.vcols[i - 1] = v[i].col - 1;
    if (a.vdrows) a.vdrows[i - 1] = v[i].drow - 1;
    if (a.vsbs) a.vsbs[i - 1] = v[i].sb;
    if (a.vivs) a.vivs[i - 1] = v[i].iv;
    if (a.vtolsets) a.vtolsets[i - 1] = v[i].tolset;
  }
}

// cstarts needs room for one entry more than there are coefficients, as the last one holds the
// total number of tokens. The factor is written as the constant 1.0.
void get_coefs(TSLPprob p, const Args &a) {
  int n = slp_coefs(p) ? slp_ncoefs(p) : 0;
  if (a.ncoefs) *a.ncoefs = n;
  int at = 0;
  if (a.cstarts) a.cstarts[0] = 0;
  for (int k = 1; k <= n; ++k) {
    const slp_coef &c = slp_coefs(p)[k];
    if (a.crows) a.crows[k - 1] = c.row - 1;
    if (a.ccols) a.ccols[k - 1] = c.col - 1;
    if (a.cfactors) a.cfactors[k - 1] = 1.0;
    // Formulas are fetched if at least one of the three arrays is given, since the starts depend
    // on their lengths; a call for counts alone skips that work.
    if (a.cstarts || a.ctypes || a.cvalues) put(coef_formula(p, k), &at, a.ctypes, a.cvalues);
    if (a.cstarts) a.cstarts[k] = at;
  }
}

// Lists only variables that have an initial-value formula, so the output position n runs
// separately from the record number i. If just records 2 and 5 have one, they land at 0 and 1, and
// istarts gets three entries.
void get_ivfs(TSLPprob p, const Args &a) {
  slp_var *v = slp_items<slp_var>(p, A_VARS);
  int n = 0, at = 0;
  if (a.istarts) a.istarts[0] = 0;
  for (unsigned i = 1; v && i <= p->dims[D_VARS].used; ++i) {
    if (!v[i].ivf) continue;
    if (a.icols) a.icols[n] = v[i].col - 1;
    ++n;
    if (!a.istarts) continue;   /* the formulas only with their starts */
    put(iv_formula(p, v[i].col - 1, slp_formula_start(p, v[i].ivf)), &at, a.itypes, a.ivalues);
    a.istarts[n] = at;
  }
  if (a.nivfs) *a.nivfs = n;
}

// The texts are packed one after another with their terminators, while cvlens leaves the
// terminator out. For "ab" and an empty text the lengths are 2 and 0 and four bytes are written,
// so the second text begins at byte 3.
void get_cvars(TSLPprob p, const Args &a) {
  slp_cvar *c = slp_items<slp_cvar>(p, A_CVAR);
  int n = c ? (int)p->dims[D_CVAR].used : 0;
  if (a.ncvars) *a.ncvars = n;
  size_t at = 0;
  for (int i = 1; i <= n; ++i) {
    const char *s = slp_string(p, c[i].value);
    if (!s) s = "";
    size_t len = strlen(s);
    if (a.cvlens) a.cvlens[i - 1] = (int)len;
    if (a.cvtexts) memcpy(a.cvtexts + at, s, len + 1);
    at += len + 1;
  }
}

// Turns each set of nine values into one entry in each of nine separate arrays. A set that cannot
// be read is skipped and its entries keep what the caller had there.
void get_tolsets(TSLPprob p, const Args &a) {
  int n = 0;
  TSLPgetintattrib(p, TSLP_TOLSETS, &n);
  if (a.ntolsets) *a.ntolsets = n;
  for (int s = 1; s <= n; ++s) {
    double t[9] = {0};
    if (TSLPgettolset(p, s, nullptr, t)) continue;
    for (int k = 0; k < 9; ++k)
      if (a.tol[k]) a.tol[k][s - 1] = t[k];
  }
}

void get_dcs(TSLPprob p, const Args &a) {
  slp_xrow *x = slp_items<slp_xrow>(p, A_XROWS);
  unsigned nx = x ? p->dims[D_XROWS].used : 0;
  // A row counts as delayed with either a delay or a condition. Both passes below use this same
  // test, which keeps the tokens in step with the rows listed in the first pass.
  auto delayed = [&](unsigned i) { return x[i].delay || x[i].cond; };
  int n = 0;
  for (unsigned i = 1; i <= nx; ++i) {
    if (!delayed(i)) continue;
    if (a.drows) a.drows[n] = x[i].row - 1;
    if (a.dctypes) a.dctypes[n] = (char)x[i].dctype;
    if (a.ddelays) a.ddelays[n] = x[i].delay;
    ++n;
  }
  if (a.ndcs) *a.ndcs = n;
  if (!a.dctypes && !a.ddelays && !a.dstarts && !a.dtypes && !a.dvalues) return;
  int k = 0, at = 0;
  if (a.dstarts) a.dstarts[0] = 0;
  for (unsigned i = 1; i <= nx; ++i) {
    if (!delayed(i)) continue;
    if (a.dtypes || a.dvalues || a.dstarts)
      put(dc_formula(p, x[i].row - 1, x[i].cond), &at, a.dtypes, a.dvalues);
    if (a.dstarts) a.dstarts[++k] = at;
  }
}

// Two levels of starts: xstarts points into the items, xfstarts into the tokens. Arrays of 2 and 1
// items give xstarts 0, 2, 3 and four entries in xfstarts; an item without a formula shows as two
// equal neighbours there.
void get_xvs(TSLPprob p, const Args &a) {
  int n = 0;
  TSLPgetintattrib(p, TSLP_XVS, &n);
  if (a.nxvs) *a.nxvs = n;
  int item = 0, at = 0;
  if (a.xstarts) a.xstarts[0] = 0;
  if (a.xfstarts) a.xfstarts[0] = 0;
  for (int x = 1; x <= n; ++x) {
    int count = 0;
    TSLPgetxv(p, x, &count);
    for (int m = 1; m <= count; ++m) {
      int type = 0, index = 0;
      Tokens f = xv_item(p, x, m, &type, &index);
      if (a.xitypes) a.xitypes[item] = type;
      if (a.xinums) a.xinums[item] = index;
      put(f, &at, a.xftypes, a.xfvalues);
      ++item;
      if (a.xfstarts) a.xfstarts[item] = at;
    }
    if (a.xstarts) a.xstarts[x] = item;
  }
}

}  // namespace

// The checks come first, so a rejected problem returns its code before an output is touched. After
// that the result is 0 even if a single formula could not be read, because the helpers put an
// empty one in its place.
extern "C" TSLP_API int TSLPgetprob(
    TSLPprob p, int *nvars, int *vcols, int *vdrows, double *vsbs, double *vivs, int *vtolsets,
    int *ncoefs, int *crows, int *ccols, double *cfactors, int *cstarts, int *ctypes,
    double *cvalues, int *nivfs, int *icols, int *istarts, int *itypes, double *ivalues,
    int *ncvars, int *cvlens, char *cvtexts, int *ntolsets, double *tol1, double *tol2,
    double *tol3, double *tol4, double *tol5, double *tol6, double *tol7, double *tol8,
    double *tol9, int *ndcs, int *drows, char *dctypes, int *ddelays, int *dstarts, int *dtypes,
    double *dvalues, int *nxvs, int *xstarts, int *xitypes, int *xinums, int *xfstarts,
    int *xftypes, double *xfvalues) {
  if (int rc = slp_wrap_check(p)) return rc;
  if (int rc = slp_check_problem(p)) return rc;
  // Must precede the helpers, which take their counts from the problem's dimensions.
  slp_sync_dimensions(p);
  Args a{nvars, vcols, vdrows, vsbs, vivs, vtolsets, ncoefs, crows, ccols, cfactors, cstarts,
         ctypes, cvalues, nivfs, icols, istarts, itypes, ivalues, ncvars, cvlens, cvtexts,
         ntolsets, {tol1, tol2, tol3, tol4, tol5, tol6, tol7, tol8, tol9}, ndcs, drows, dctypes,
         ddelays, dstarts, dtypes, dvalues, nxvs, xstarts, xitypes, xinums, xfstarts, xftypes,
         xfvalues};
  get_vars(p, a);
  get_coefs(p, a);
  get_ivfs(p, a);
  get_cvars(p, a);
  get_tolsets(p, a);
  get_dcs(p, a);
  get_xvs(p, a);
  slp_fold_errors(p);
  return 0;
}
