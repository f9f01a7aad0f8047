/* slp_ivs.cpp: initial values of SLP variables: initial-value formulas
 * (stored in the formula store, given in postfix token form) and initial
 * values read from a text file of names and values. */
#include "slp_internal.h"

#include <cstdlib>
#include <cstring>
#include <cmath>

// Gives the variable of a column its starting value in one of two forms: a formula handle in ivf,
// or a plain number in iv marked by V_IVGIVEN. The load, add and change calls pass postfix tokens
// through slp_set_ivf into the formula store, while slp_loadivs fills iv from a text file. When
// both forms are present, slp_getivf reports the formula. Deleting or loading formulas leaves iv
// and its flag alone, so the number shows again once ivf is 0.
#define V_IVGIVEN 0x4
#define STATE_PRESOLVED 0x20000000

// Replaces ivf as the last step, so tokens that fail to parse or store leave the previous formula
// in place.
static int slp_set_ivf(TSLPprob p, int col, int parsed, const int *types, const double *values) {
  if (!slp_make_var(p, col)) return -1;
  if (types[0] == 0) {
    slp_var_of(p, col)->ivf = 0;
    return 0;
  }
  int start = 0;
  if (int rc = slp_user_to_tokens(p, parsed, types, values, &start)) return rc;
  int f = slp_store_formula(p, start);
  // A handle of 0 must count as failure, because ivf == 0 means that the variable has no formula.
  if (!f) return -1;
  slp_var_of(p, col)->ivf = f;
  return 0;
}

static int slp_addivfs(TSLPprob p, bool load, int count, const int *cols, const int *starts,
                       int parsed, const int *types, const double *values) {
  if (int rc = slp_check_problem(p)) return rc;
  /* a presolved problem refuses changes once the presolve has
   * substituted eliminated columns */
  if ((unsigned)slp_ia(p, TSLP_STATE) & STATE_PRESOLVED) {
    int allowed = 1;
    slp_presolve_allows_change(p, &allowed);
    if (!allowed) return -3;
  }
  // A count of 0 needs no arrays: with load set, such a call just clears the existing formulas.
  if (count > 0 && (!cols || !starts || !types)) return SLP_ERR_CHECK;
  slp_begin_change(p);
  int rc = 0;
  if (load) {
    slp_var *v = slp_items<slp_var>(p, A_VARS);
    // Variable records start at index 1, so used is itself the index of the last one.
    for (unsigned i = 1; v && i <= p->dims[D_VARS].used; ++i) v[i].ivf = 0;
  }
  for (int i = 0; i < count && !rc; ++i) {
    if (cols[i] < 0 || cols[i] >= slp_ncols(p)) {
      slp_report(p, 12015, "TSLPaddivfs", "Column", cols[i]);
      rc = SLP_ERR_CHECK;
      // Leaves the loop instead of returning, so that slp_end_change still matches
      // slp_begin_change. Formulas set before the bad entry stay set.
      break;
    }
    if (starts[i] < 0) {
      slp_report(p, 12015, "TSLPaddivfs", "Start", starts[i]);
      rc = SLP_ERR_CHECK;
      break;
    }
    // Each start is an offset into types and values alike. With starts {0, 3} and types[3] == 0,
    // the second column loses its formula.
    rc = slp_set_ivf(p, cols[i], parsed, types + starts[i], values ? values + starts[i] : nullptr);
  }
  slp_end_change(p);
  return rc;
}

extern "C" TSLP_API int TSLPloadivfs(TSLPprob p, int count, const int *cols, const int *starts,
                                     int parsed, const int *types, const double *values) {
  SLP_WRAP(slp_addivfs(p, true, count, cols, starts, parsed, types, values));
}
extern "C" TSLP_API int TSLPaddivfs(TSLPprob p, int count, const int *cols, const int *starts,
                                    int parsed, const int *types, const double *values) {
  SLP_WRAP(slp_addivfs(p, false, count, cols, starts, parsed, types, values));
}

static int slp_chgivf(TSLPprob p, int col, int parsed, const int *types, const double *values) {
  if (int rc = slp_check_problem(p)) return rc;
  if (col < 0 || col >= slp_ncols(p)) {
    slp_report(p, 12015, "TSLPchgivf", "Column", col);
    return SLP_ERR_CHECK;
  }
  if (!types) return SLP_ERR_CHECK;
  slp_begin_change(p);
  int rc = slp_set_ivf(p, col, parsed, types, values);
  slp_end_change(p);
  return rc;
}

extern "C" TSLP_API int TSLPchgivf(TSLPprob p, int col, int parsed, const int *types,
                                   const double *values) {
  SLP_WRAP(slp_chgivf(p, col, parsed, types, values));
}

static int slp_getivf(TSLPprob p, int col, int size, int *len, int *types, double *values) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_sync_dimensions(p);
  // Both output arrays need room for two entries, even when the column turns out to be invalid.
  if (types) types[0] = types[1] = 0;
  if (values) values[0] = values[1] = 0.0;
  if (col < 0 || col >= slp_ncols(p)) {
    slp_report(p, 12015, "TSLPgetivf", "Column", col);
    return SLP_ERR_CHECK;
  }
  slp_var *v = slp_var_of(p, col);
  // The length counts the closing zero token: 1 when there is no initial value, 2 for a constant,
  // whose type 1 is followed by the zero preset above.
  if (len) *len = 1;
  if (!v) return 0;
  if (v->ivf) return slp_tokens_out(p, slp_formula_start(p, v->ivf), size, len, types, values);
  if (v->flags & V_IVGIVEN) {
    if (types) types[0] = 1;
    if (values) values[0] = v->iv;
    if (len) *len = 2;
  }
  return 0;
}

extern "C" TSLP_API int TSLPgetivf(TSLPprob p, int col, int raw, int *types, double *values) {
  SLP_WRAP(slp_getivf(p, col, -1, nullptr, types, values));
}
extern "C" TSLP_API int TSLPgetivformula(TSLPprob p, int col, int raw, int size, int *len,
                                         int *types, double *values) {
  SLP_WRAP(slp_getivf(p, col, types || values ? size : -1, len, types, values));
}

static int slp_delivfs(TSLPprob p, int count, const int *cols) {
  for (int i = 0; i < count; ++i) {
    if (cols[i] < 0 || cols[i] >= slp_ncols(p)) {
      ts_printf(p, "4Invalid column index %i", cols[i]);
      return SLP_ERR_CHECK;
    }
    // Indices are checked as the loop goes, so entries ahead of an invalid one have already lost
    // their formulas.
    if (slp_var *v = slp_var_of(p, cols[i])) v->ivf = 0;
  }
  return 0;
}

extern "C" TSLP_API int TSLPdelivfs(TSLPprob p, int count, const int *cols) {
  if (int rc = slp_wrap_check(p)) return rc;
  if (count > 0 && !cols) return SLP_ERR_CHECK;
  SLP_WRAP(slp_delivfs(p, count, cols));
}

/* One line of at most size - 1 characters without its line end; -1 at
 * the end of the file. Longer lines are cut (the rest is dropped). */
static int slp_read_line(char *buf, int size, FILE *f) {
  if (!fgets(buf, size, f)) {
    buf[0] = 0;
    return -1;
  }
  size_t n = strlen(buf);
  // Reads away the rest of a cut line; otherwise the next call would return its tail as a line of
  // its own.
  if (n && buf[n - 1] != '\n' && !feof(f)) {
    int c;
    while ((c = fgetc(f)) != EOF && c != '\n') {}
  }
  while (n && (buf[n - 1] == '\n' || buf[n - 1] == '\r')) buf[--n] = 0;
  return (int)n;
}

static int slp_loadivs(TSLPprob p, const char *file, int nameword, int valueword, int setsb) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_sync_dimensions(p);
  FILE *f = file ? fopen(file, "r") : nullptr;
  if (!f) {
    slp_report(p, 12008, file ? file : "");
    return SLP_ERR_CHECK;
  }
  // Word positions count from 1. With the name in word 1 and the value in word 3, a line needs
  // three words, and later ones are ignored.
  int need = nameword > valueword ? nameword : valueword;
  char line[1001];
  while (slp_read_line(line, sizeof line, f) >= 0) {
    if (nameword < 1 || valueword < 1 || need > 100) continue;
    const char *words[100];
    if (TSLPqparse(line, words, need) < need) continue;
    char name[1001];
    // TSLPqparse returns pointers into the line without ending the words, so the name is copied up
    // to the next blank or tab. It fits because name is as large as line.
    size_t n = strcspn(words[nameword - 1], " \t");
    memcpy(name, words[nameword - 1], n);
    name[n] = 0;
    int col = -1;
    if (!p->trns || TRNSgetindex((TRNSprob)p->trns, 2, name, &col) || col < 0 || col >= slp_ncols(p))
      continue;
    double x = strtod(words[valueword - 1], nullptr);
    // The optimizer's column index starts at 0, the column records at 1.
    slp_items<slp_col>(p, A_COLS)[col + 1].value = x;
    if (slp_var *v = slp_var_of(p, col)) {
      v->iv = x;
      v->flags |= V_IVGIVEN;
      // The step bound scales with the value but has a floor: with wtol[1] = 1 and wtol[2] = 0.1,
      // x = -200 gives 20 and x = 0 gives 1.
      if (setsb) v->sb = std::max(p->wtol[1], std::fabs(x) * p->wtol[2]);
    }
  }
  fclose(f);
  return 0;
}

extern "C" TSLP_API int TSLPloadivs(TSLPprob p, const char *file, int nameword, int valueword,
                                    int setstepbounds) {
  if (int rc = slp_wrap_check(p)) return rc;
  SLP_WRAP(slp_loadivs(p, file, nameword, valueword, setstepbounds));
}
