/* slp_cvars.cpp: character variables (named string values that formulas
 * refer to by number) and delayed constraints (rows kept inactive, type N
 * in the optimizer problem, for a number of SLP iterations counted from
 * the start or from when a condition formula becomes non-zero), with the
 * per-iteration activation that the SLP loop calls. */
#include "slp_internal.h"

#include <cstdlib>
#include <cstring>
#include <vector>

// Both bits are working marks in slp_cvar.flags for the length of one slp_delcvars call. They are
// cleared before and after it, and the other flag bits are left alone.
#define CV_USED 0x2000
#define CV_DELETE 0x4000

static slp_cvar *slp_cvars(TSLPprob p) { return slp_items<slp_cvar>(p, A_CVAR); }

static int slp_addcvars(TSLPprob p, int count, const char *values) {
  if (int rc = slp_check_problem(p)) return rc;
  if (count <= 0 || !values) return 0;
  slp_begin_change(p);
  TSLPdim *d = &p->dims[D_CVAR];
  // Asks for room for the new values in advance; need is only ever raised here, so a larger
  // request already made is kept.
  d->need = std::max(d->need, d->used + (unsigned)count + 2);
  slp_namelist nl;
  slp_namelist_init(p, "AddCV", &nl, A_CVAR, 0, -1);
  const char *s = values;
  for (int i = 0; i < count; ++i) {
    int k = slp_find_name(p, "", 2, &nl);
    if (!k) break;
    int h = slp_intern_string(p, s, -1);
    // The array is fetched after the string has been interned, so no pointer taken before that
    // call is relied on. Keep this order.
    slp_cvars(p)[k].value = h;
    // values holds the strings back to back, each with its terminator: "ab\0\0c\0" with count 3
    // gives "ab", an empty string and "c". The count must match, since nothing else marks the end.
    s += strlen(s) + 1;
  }
  slp_end_change(p);
  return 0;
}

extern "C" TSLP_API int TSLPaddcvars(TSLPprob p, int count, const char *values) {
  SLP_WRAP(slp_addcvars(p, count, values));
}

extern "C" TSLP_API int TSLPloadcvars(TSLPprob p, int count, const char *values) {
  if (int rc = slp_wrap_check(p)) return rc;
  if (slp_check_problem(p)) return slp_check_problem(p);
  slp_free_arrays(p, &p->dims[D_CVAR]);
  // The control is clamped at 0 because a negative value cast to unsigned would become a huge
  // step.
  p->dims[D_CVAR].step = (unsigned)std::max(0, slp_ic(p, TSLP_EXTRACVS));
  slp_addcvars(p, count, values);
  slp_fold_errors(p);
  return 0;
}

static int slp_chgcvar(TSLPprob p, int n, const char *value) {
  if (int rc = slp_check_problem(p)) return rc;
  // Numbers here start at 1, and 0 is allowed as a request for a new variable. slp_getcvar rejects
  // 0, and slp_delcvars counts from 0 instead.
  if (n < 0 || n > (int)p->dims[D_CVAR].used) {
    slp_report(p, 12015, "chgcvar", "CVar", n);
    return SLP_ERR_CHECK;
  }
  if (n == 0) {
    slp_namelist nl;
    slp_namelist_init(p, "AddCV", &nl, A_CVAR, 0, -1);
    n = slp_find_name(p, "", 2, &nl);
    if (!n) return -1;
  }
  // A null value leaves an existing variable as it is; with n = 0 the new slot has been taken by
  // then and simply gets no string.
  if (value) {
    int h = slp_intern_string(p, value, -1);
    slp_cvars(p)[n].value = h;
  }
  return 0;
}

extern "C" TSLP_API int TSLPchgcvar(TSLPprob p, int n, const char *value) {
  SLP_WRAP(slp_chgcvar(p, n, value));
}

static int slp_getcvar(TSLPprob p, int n, char *buf) {
  // Emptied before the checks, so a failed call leaves an empty string in the buffer.
  if (buf) buf[0] = 0;
  if (int rc = slp_check_problem(p)) return rc;
  if (n < 1 || n > (int)p->dims[D_CVAR].used) {
    slp_report(p, 12015, "getcvar", "CVar", n);
    return SLP_ERR_CHECK;
  }
  const char *s = slp_string(p, slp_cvars(p)[n].value);
  if (buf) strcpy(buf, s ? s : "");
  return 0;
}

extern "C" TSLP_API int TSLPgetcvar(TSLPprob p, int n, char *buffer) {
  SLP_WRAP(slp_getcvar(p, n, buffer));
}

// Marks the variables that delayed-constraint conditions and the ivf formulas of SLP variables
// refer to. Old marks go first, or a variable released since would still count as used. cond is
// already a position in the token list, while ivf has to be turned into one by slp_formula_start.
static void slp_mark_used_cvars(TSLPprob p) {
  slp_cvar *c = slp_cvars(p);
  for (unsigned i = 1; i <= p->dims[D_CVAR].used; ++i) c[i].flags &= ~(CV_USED | CV_DELETE);
  slp_xrow *x = slp_items<slp_xrow>(p, A_XROWS);
  for (unsigned i = 1; x && i <= p->dims[D_XROWS].used; ++i)
    if (x[i].cond) slp_mark_usage(p, 8, x[i].cond, CV_USED);
  slp_var *v = slp_items<slp_var>(p, A_VARS);
  for (unsigned i = 1; v && i <= p->dims[D_VARS].used; ++i)
    if (v[i].ivf) slp_mark_usage(p, 8, slp_formula_start(p, v[i].ivf), CV_USED);
}

// Works in two passes: all indices are checked and marked first, and the array is compacted only
// if none failed. One bad index therefore leaves each variable in place.
static int slp_delcvars(TSLPprob p, int count, const int *idx) {
  unsigned n = p->dims[D_CVAR].used;
  // Has n + 1 entries because variable numbers start at 1; entry 0 stays unused. calloc also
  // leaves deleted variables mapped to 0.
  int *map = (int *)calloc(n + 1, sizeof(int));
  if (!map) {
    slp_report(p, 12005);
    return -1;
  }
  slp_cvar *c = slp_cvars(p);
  if (c) slp_mark_used_cvars(p);
  int rc = 0;
  // Only a good index reaches the continue; either error falls through to the break. An index
  // given twice just sets the same mark again and does no harm.
  for (int i = 0; i < count; ++i) {
    int k = idx[i] + 1;
    if (k < 1 || k > (int)n) {
      ts_printf(p, "4Invalid character variable index %i", idx[i]);
      rc = SLP_ERR_CHECK;
    } else if (c[k].flags & CV_USED) {
      ts_printf(p, "4Character variable %i is still in use", idx[i]);
      rc = SLP_ERR_CHECK;
    } else {
      c[k].flags |= CV_DELETE;
      continue;
    }
    break;
  }
  if (!rc && c) {
    // Moves the kept records down in their old order; out never passes i, so no record is
    // overwritten before it is read. Deleting index 1 of four variables removes number 2 and gives
    // the map 1 to 1, 3 to 2, 4 to 3, with used = 3.
    unsigned out = 1;
    for (unsigned i = 1; i <= n; ++i) {
      if (c[i].flags & CV_DELETE) continue;
      map[i] = (int)out;
      c[out++] = c[i];
    }
    for (unsigned i = out; i <= n; ++i) memset(&c[i], 0, sizeof(slp_cvar));
    p->dims[D_CVAR].used = out - 1;
    // Formulas refer to variables by number, so their tokens must follow the move. Without this
    // step, a formula using variable 3 in that example would read what used to be variable 4.
    slp_renumber_tokens(p, slpf::TSLP_TOKEN_CHARVAR, map, (int)n);
  }
  for (unsigned i = 1; c && i <= p->dims[D_CVAR].used; ++i) c[i].flags &= ~(CV_USED | CV_DELETE);
  free(map);
  return rc;
}

extern "C" TSLP_API int TSLPdelcvars(TSLPprob p, int count, const int *indices) {
  if (int rc = slp_wrap_check(p)) return rc;
  // Tested before the indices are read; a null array is accepted when count is zero or less, as
  // the loop then does not run.
  if (count > 0 && !indices) return SLP_ERR_CHECK;
  SLP_WRAP(slp_delcvars(p, count, indices));
}

/* Appends the formula that starts at types[0]; 0 and its position. */
static int slp_condition(TSLPprob p, int parsed, const int *types, const double *values, int *start) {
  return slp_user_to_tokens(p, parsed, types, values, start);
}

static int slp_rowtype_of(TSLPprob p, int row, char *t) {
  *t = 'N';
  // Without an optimizer problem the type stays 'N' and the result is 0, so callers need no
  // separate test.
  return p->trns ? slp_trns(p, TRNSgetrowtype((TRNSprob)p->trns, t, row, row)) : 0;
}

static int slp_adddcs(TSLPprob p, int count, const int *rows, const int *delays, const int *starts,
                      int parsed, const int *types, const double *values) {
  int result = 0;
  for (int i = 0; i < count; ++i) {
    if (rows[i] < 0 || rows[i] >= slp_nrows(p)) {
      slp_report(p, 12015, "adddcs", "Row", rows[i]);
      return SLP_ERR_CHECK;
    }
    int x = slp_xrow_of(p, rows[i], true, 2);
    // A negative result carries an error code with its sign turned; slp_chgdc undoes it the same
    // way.
    if (x < 0) return -x;
    char t;
    if (int rc = slp_rowtype_of(p, rows[i], &t)) return rc;
    slp_xrow &r = slp_items<slp_xrow>(p, A_XROWS)[x];
    // A non-zero dctype is what makes a row a delayed constraint. A repeated row is reported, yet
    // its new data still replace the old and the loop goes on; the error is returned at the end.
    if (r.dctype) {
      slp_report(p, 12021, rows[i]);
      result = SLP_ERR_CHECK;
    }
    // Remembers the row's type in the optimizer, which slp_update_rows puts back when the wait is
    // over.
    r.dctype = t;
    if (delays) r.delay = delays[i];
    // starts[i] is an offset into both types and values, and a negative one means no condition:
    // with starts = {0, -1, 4} the second row has none and counts from the beginning.
    if (starts && types && values && starts[i] >= 0) {
      int start = 0;
      if (int rc = slp_condition(p, parsed, types + starts[i], values + starts[i], &start)) return rc;
      // Looks the record up again instead of using r, so no reference from before the formula was
      // appended is relied on.
      slp_items<slp_xrow>(p, A_XROWS)[x].cond = start;
    }
  }
  return result;
}

static int slp_dcs_entry(TSLPprob p, bool load, int count, const int *rows, const int *delays,
                         const int *starts, int parsed, const int *types, const double *values) {
  if (int rc = slp_check_problem(p)) return rc;
  if (count > 0 && !rows) return SLP_ERR_CHECK;
  slp_begin_change(p);
  if (load) {
    slp_xrow *x = slp_items<slp_xrow>(p, A_XROWS);
    // Loading replaces all delayed constraints by clearing just these four fields; the records and
    // their other fields stay.
    for (unsigned i = 0; x && i <= p->dims[D_XROWS].used; ++i) {
      x[i].delay = x[i].cond = x[i].iter = 0;
      x[i].dctype = 0;
    }
  }
  int rc = slp_adddcs(p, count, rows, delays, starts, parsed, types, values);
  slp_end_change(p);
  return rc;
}

extern "C" TSLP_API int TSLPloaddcs(TSLPprob p, int count, const int *rows, const int *delays,
                                    const int *starts, int parsed, const int *types,
                                    const double *values) {
  SLP_WRAP(slp_dcs_entry(p, true, count, rows, delays, starts, parsed, types, values));
}
extern "C" TSLP_API int TSLPadddcs(TSLPprob p, int count, const int *rows, const int *delays,
                                   const int *starts, int parsed, const int *types,
                                   const double *values) {
  SLP_WRAP(slp_dcs_entry(p, false, count, rows, delays, starts, parsed, types, values));
}

static int slp_chgdc(TSLPprob p, int row, const char *type, const int *delay, const int *count,
                     int parsed, const int *types, const double *values) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_sync_dimensions(p);
  if (row < 0 || row >= slp_nrows(p)) {
    slp_report(p, 12015, "chgdcr", "Row", row);
    return SLP_ERR_CHECK;
  }
  slp_begin_change(p);
  // Errors from here on are kept in rc instead of returned, so that slp_end_change is reached and
  // the pair stays balanced.
  int rc = 0;
  int x = slp_xrow_of(p, row, true, 3);
  if (x < 0) rc = -x;
  if (!rc) {
    slp_xrow *r = &slp_items<slp_xrow>(p, A_XROWS)[x];
    // Changes only the stored type; the optimizer's row is left to the next slp_update_rows. Null
    // arguments leave their fields as they are.
    if (type) r->dctype = *type;
    if (delay) r->delay = *delay;
    if (count) r->iter = *count;
    if (types && values) {
      // A formula that starts with token type 0 is empty and removes the condition, whereas null
      // types or values keep the old one.
      if (types[0] == 0) {
        r->cond = 0;
      } else {
        int start = 0;
        rc = slp_condition(p, parsed, types, values, &start);
        if (!rc) slp_items<slp_xrow>(p, A_XROWS)[x].cond = start;
      }
    }
  }
  slp_end_change(p);
  return rc;
}

extern "C" TSLP_API int TSLPchgdc(TSLPprob p, int row, const char *type, const int *delay,
                                  const int *count, int parsed, const int *types,
                                  const double *values) {
  SLP_WRAP(slp_chgdc(p, row, type, delay, count, parsed, types, values));
}

static int slp_getdc(TSLPprob p, int row, char *type, int *delay, int *count, int size, int *len,
                     int *types, double *values, bool always) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_sync_dimensions(p);
  if (row < 0 || row >= slp_nrows(p)) {
    slp_report(p, 12015, "getdcformula", "Row", row);
    return SLP_ERR_CHECK;
  }
  int x = slp_xrow_of(p, row, false, 0);
  // A row without a record reads as all zeros, that is, not delayed. The lookup passes false so
  // that asking does not create a record.
  slp_xrow none;
  memset(&none, 0, sizeof none);
  slp_xrow &r = x ? slp_items<slp_xrow>(p, A_XROWS)[x] : none;
  if (type) *type = (char)r.dctype;
  if (delay) *delay = r.delay;
  if (count) *count = r.iter;
  // TSLPgetdcformula may be called just for type, delay and count, and then no tokens are
  // produced. TSLPgetdc sets always, so slp_tokens_out runs for it even with null arrays.
  if (!always && !len && !types && !values) return 0;
  return slp_tokens_out(p, r.cond, size, len, types, values);
}

extern "C" TSLP_API int TSLPgetdc(TSLPprob p, int row, char *type, int *delay, int *count, int raw,
                                  int *types, double *values) {
  SLP_WRAP(slp_getdc(p, row, type, delay, count, -1, nullptr, types, values, true));
}
extern "C" TSLP_API int TSLPgetdcformula(TSLPprob p, int row, char *type, int *delay, int *count,
                                         int raw, int size, int *len, int *types, double *values) {
  SLP_WRAP(slp_getdc(p, row, type, delay, count, size, len, types, values, false));
}

static int slp_deldcs(TSLPprob p, int count, const int *rows) {
  slp_sync_dimensions(p);
  for (int i = 0; i < count; ++i) {
    if (rows[i] < 0 || rows[i] >= slp_nrows(p)) {
      ts_printf(p, "4Invalid row index %i", rows[i]);
      return SLP_ERR_CHECK;
    }
    int x = slp_xrow_of(p, rows[i], false, 0);
    // Deleting a row that has no record is not an error. Rows ahead of a bad index have already
    // been cleared when the loop stops, unlike in slp_delcvars.
    if (!x) continue;
    slp_xrow &r = slp_items<slp_xrow>(p, A_XROWS)[x];
    r.delay = r.iter = r.cond = 0;
    r.dctype = 0;
  }
  return 0;
}

extern "C" TSLP_API int TSLPdeldcs(TSLPprob p, int count, const int *rows) {
  if (int rc = slp_wrap_check(p)) return rc;
  if (count > 0 && !rows) return SLP_ERR_CHECK;
  SLP_WRAP(slp_deldcs(p, count, rows));
}

/* Called once per SLP iteration: counts, then switches each delayed row
 * to N while it must wait and back to its own type once it may act. With
 * a change flag only reports whether something would change. */
static int slp_update_rows(TSLPprob p, int *change) {
  if (change) *change = 0;
  slp_xrow *xs = slp_items<slp_xrow>(p, A_XROWS);
  for (unsigned i = 1; xs && i <= p->dims[D_XROWS].used; ++i) {
    slp_xrow &x = slp_items<slp_xrow>(p, A_XROWS)[i];
    if (!x.dctype || x.row < 1) continue;
    // Zero means the count has not begun. It begins at 1 at once without a condition, or on the
    // call where the condition is first non-zero; from then on it rises by one each call, and the
    // condition is not evaluated again.
    int iter = x.iter;
    if (iter) {
      ++iter;
    } else if (x.cond) {
      double v = 0;
      if (int rc = slp_evaluate_formula(p, x.cond, &v)) return rc;
      if (v != 0) iter = 1;
    } else {
      iter = 1;
    }
    // A call that only asks does not store the count, so asking does not use up an iteration.
    if (!change) x.iter = iter;
    // A delay of 0 takes the DCLIMIT control instead; the sign is dropped for the comparison
    // below.
    int d = x.delay ? x.delay : slp_ic(p, TSLP_DCLIMIT);
    int row = x.row - 1;
    char t;
    if (int rc = slp_rowtype_of(p, row, &t)) return rc;
    // With delay 3 and no condition, calls one and two give iter 1 and 2 and the row waits; the
    // third gives 3 and it acts. With delay 1 it acts from the first call.
    bool wait = iter < std::abs(d);
    // A waiting row that is already N, or an acting row that is not, needs no change.
    if (wait == (t == 'N')) continue;
    if (change && d > 0) {
      *change = 1;
      return 0;
    }
    char nt = wait ? 'N' : (char)x.dctype;
    if (p->trns)
      if (int rc = slp_trns(p, TRNSchgrowtype((TRNSprob)p->trns, 1, &row, &nt))) return rc;
    // Logged only when a row starts to act. slp_rowname gets the number counted from 1, while the
    // optimizer calls above use row counted from 0.
    if (!wait && slp_ic(p, TSLP_DCLOG)) slp_report_info(p, 12173, slp_rowname(p, row + 1));
  }
  return 0;
}

int slp_update_delayed_rows(TSLPprob p, int *change) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_begin_change(p);
  // The result is held until slp_end_change has run, so a failing condition formula still closes
  // the change.
  int rc = slp_update_rows(p, change);
  slp_end_change(p);
  return rc;
}
