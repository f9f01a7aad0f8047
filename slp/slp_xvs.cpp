/* slp_xvs.cpp: extended variable arrays. An XV is a linked list of items
 * in the shared item table; a formula token of type 3 stands for the whole
 * list. Items name an object (column, nested XV, ...), carry up to two
 * numbers and a parameter name, or hold a postfix formula in the token
 * store. Items are only ever appended to the item table. */
#include "slp_internal.h"

#include <cstdlib>
#include <cstring>
#include <vector>

// Working bits that slp_delxvs keeps in the flags of an XV. It clears both on all XVs before it
// starts and again when it has finished, so neither bit carries a meaning between calls.
#define XV_INUSE 0x2000
#define XV_DELETE 0x4000

// Token types that set one field of an item in the arrays handed to slp_read_xv. A type of 0
// closes the item there, and any other type is taken as the first token of a formula.
enum { XT_TYPE = 71, XT_INDEX = 72, XT_PARAM = 73, XT_VALUE = 74, XT_VALUE2 = 75 };

static slp_xv *slp_xv_table(TSLPprob p) { return slp_items<slp_xv>(p, A_XV); }
static slp_xvitem *slp_xv_items(TSLPprob p) { return slp_items<slp_xvitem>(p, A_XVITEM); }
static int slp_nxv(TSLPprob p) { return (int)p->dims[D_XV].used; }

/* A new XV with the empty name; its number, or 0 when the table cannot
 * grow (the grower has reported it). */
static int slp_new_xv(TSLPprob p, const char *label) {
  slp_namelist nl;
  slp_namelist_init(p, label, &nl, A_XV, 0, -1);
  return slp_find_name(p, "", 2, &nl);
}

/* Appends a new item to XV n; its number, or 0. */
static int slp_new_item(TSLPprob p, int n) {
  TSLPdim *d = &p->dims[D_XVITEM];
  // Items are numbered from 1, so that 0 can mean "no item" in first, last, next and prev.
  unsigned k = d->used + 1;
  if (slp_grow_to(p, D_XVITEM, k + 2)) return 0;
  d->used = k;
  slp_xvitem &it = slp_xv_items(p)[k];
  memset(&it, 0, sizeof it);
  // Both tables are looked up only after the growth has succeeded. The item goes to the tail: with
  // a list 4, 9 and a new item 10, item 9 gets next = 10, item 10 gets prev = 9, and last becomes
  // 10. Numbers in one list need not be consecutive, because XVs share the table.
  slp_xv &x = slp_xv_table(p)[n];
  it.owner = n;
  if (!x.first) {
    x.first = (int)k;
  } else {
    slp_xv_items(p)[x.last].next = (int)k;
    it.prev = x.last;
  }
  x.last = (int)k;
  x.count++;
  return (int)k;
}

/* Item m (1-based) of XV n by walking the list; 0 when absent. */
static int slp_item_at(TSLPprob p, int n, int m) {
  slp_xvitem *it = slp_xv_items(p);
  int k = slp_xv_table(p)[n].first;
  // With the chain 4, 9, 10 and m = 3 the loop takes two steps and returns 10. An m of 1 or less
  // yields the first item, so callers check m against the XV's count themselves.
  for (int i = 1; i < m && k; ++i) k = it[k].next;
  return k;
}

/* Reads the tokens of one XV (positions from..to-1) into items of XV n. */
static int slp_read_xv(TSLPprob p, int n, int parsed, const int *types, const double *values,
                       int from, int to) {
  int item = 0;
  for (int i = from; i < to;) {
    if (!item && !(item = slp_new_item(p, n))) return -1;
    slp_xvitem &it = slp_xv_items(p)[item];
    int t = types[i];
    double v = values ? values[i] : 0.0;
    switch (t) {
      case XT_TYPE: it.type = (int)v; break;
      case XT_INDEX: it.index = (int)v; break;
      case XT_PARAM: it.param = (int)v; break;
      // Bit 1 records that a value was given; slp_xv_collect reads value only when it is set. Bit
      // 2 does the same for value2.
      case XT_VALUE: it.value = v; it.flags |= 1; break;
      case XT_VALUE2: it.value2 = v; it.flags |= 2; break;
      case 0: item = 0; break;
      default: {
        int start = 0;
        if (int rc = slp_user_to_tokens(p, parsed, types + i, values ? values + i : nullptr, &start))
          return rc;
        // The formula joins the item already open, so fields set by earlier tokens stay with it.
        // The item is looked up again by number here instead of through the reference taken before
        // the translation.
        slp_xv_items(p)[item].formula = start;
        // Skips the caller's tokens of the formula just translated. With the formula at positions
        // 3 to 6 and its 0 at 7, j stops at 7 and reading resumes at 8 with a new item.
        int j = i;
        while (j < to && types[j] != 0) ++j;
        i = j + 1;  /* past the formula's end token */
        item = 0;
        continue;
      }
    }
    ++i;
  }
  return 0;
}

// Array i takes positions starts[i] to starts[i + 1] - 1, so starts needs count + 1 entries. An
// empty range still creates an XV without items. The first failure stops the loop, and the XVs
// added before it remain.
static int slp_addxvs_common(TSLPprob p, int count, const int *starts, int parsed,
                             const int *types, const double *values) {
  if (count <= 0) return 0;
  if (!starts || (!types && starts[count] > starts[0])) return SLP_ERR_CHECK;
  slp_profile_start(p, 13, 4);
  slp_begin_change(p);
  TSLPdim *d = &p->dims[D_XV];
  // Asks for the whole batch at once and never lowers an earlier demand: with 3 XVs in use and 2
  // to add, need becomes at least 7.
  d->need = std::max(d->need, d->used + (unsigned)count + 2);
  int rc = 0;
  for (int i = 0; i < count && !rc; ++i) {
    int n = slp_new_xv(p, "AddXV");
    if (!n) rc = -1;
    else if (starts[i] < starts[i + 1])
      rc = slp_read_xv(p, n, parsed, types, values, starts[i], starts[i + 1]);
  }
  slp_end_change(p);
  slp_profile_stop(p, 13, 4);
  return rc;
}

static int slp_loadxvs(TSLPprob p, int count, const int *starts, int parsed, const int *types,
                       const double *values) {
  if (int rc = slp_check_problem(p)) return rc;
  p->dims[D_XV].used = 0;
  // Old entries are zeroed because slp_new_item takes a non-zero first as a list to extend. The
  // item table is not reset, so the former items stay there without an XV that leads to them. A
  // count of 0 therefore just empties the XV table.
  if (slp_xv_table(p)) memset(slp_xv_table(p), 0, (size_t)p->dims[D_XV].capacity * sizeof(slp_xv));
  return slp_addxvs_common(p, count, starts, parsed, types, values);
}

static int slp_addxvs(TSLPprob p, int count, const int *starts, int parsed, const int *types,
                      const double *values) {
  if (int rc = slp_check_problem(p)) return rc;
  return slp_addxvs_common(p, count, starts, parsed, types, values);
}

// The lower limit lo is 1 where the XV must exist, and 0 where the caller accepts 0 as a request
// for a new one.
static int slp_xv_range(TSLPprob p, const char *op, int n, int lo) {
  if (n < lo || n > slp_nxv(p)) {
    slp_report(p, 12015, op, "XV", n);
    return SLP_ERR_CHECK;
  }
  return 0;
}

static int slp_getxv(TSLPprob p, int n, int *count) {
  // Cleared before the checks, so that a failing call leaves 0 in the caller's count.
  if (count) *count = 0;
  if (int rc = slp_check_problem(p)) return rc;
  if (!count) return SLP_ERR_CHECK;
  slp_profile_start(p, 120, 4);
  int rc = slp_xv_range(p, "TSLPgetxv", n, 1);
  if (!rc) *count = slp_xv_table(p)[n].count;
  slp_profile_stop(p, 120, 4);
  return rc;
}

// Shortens XV n to *count items, or first creates an XV when n is 0. A null or negative count
// leaves the items alone.
static int slp_chgxv(TSLPprob p, int n, const int *count) {
  if (int rc = slp_check_problem(p)) return rc;
  if (int rc = slp_xv_range(p, "TSLPchgxv", n, 0)) return rc;
  slp_profile_start(p, 47, 4);
  slp_begin_change(p);
  int rc = 0;
  if (n == 0 && !(n = slp_new_xv(p, "ChgXV"))) rc = -1;
  if (!rc && count && *count >= 0) {
    slp_xv &x = slp_xv_table(p)[n];
    int c = *count;
    if (c > x.count) {
      slp_report(p, 12036, n);
    } else if (c == 0) {
      x.count = x.first = x.last = 0;
    } else if (c < x.count) {
      // Keeps the first c items. Item c becomes the tail, so its next must be cut as well as last
      // being moved, or a later append would leave last and the chain in disagreement. With the
      // chain 4, 9, 10 and c = 2, item 9 ends the list; item 10 keeps its place in the table.
      int k = slp_item_at(p, n, c);
      slp_xv_items(p)[k].next = 0;
      x.last = k;
      x.count = c;
    }
  }
  slp_end_change(p);
  slp_profile_stop(p, 47, 4);
  return rc;
}

// Copies the item's fields to whichever pointers are not null, then translates its formula for the
// caller. The fields are written first, so they are filled even when the translation fails. With
// always set, the translation runs and can fail even if no formula output was asked for.
static int slp_getxvitemformula(TSLPprob p, int n, int m, int parsed, int *type, int *index,
                                int *param, double *value, double *value2, int *flags, int size,
                                int *len, int *ftypes, double *fvalues, bool always) {
  if (int rc = slp_check_problem(p)) return rc;
  if (int rc = slp_xv_range(p, "TSLPgetxvitem", n, 1)) return rc;
  if (m < 1 || m > slp_xv_table(p)[n].count) {
    slp_report(p, 12015, "TSLPgetxvitem", "XVitem", m);
    return SLP_ERR_CHECK;
  }
  slp_profile_start(p, 121, 4);
  const slp_xvitem &it = slp_xv_items(p)[slp_item_at(p, n, m)];
  if (type) *type = it.type;
  if (index) *index = it.index;
  if (param) *param = it.param;
  if (value) *value = it.value;
  if (value2) *value2 = it.value2;
  if (flags) *flags = it.flags;
  int rc = 0;
  if (always || len || ftypes || fvalues) {
    static const slpf::slp_token end = slpf::slp_tok_index(slpf::TSLP_TOKEN_END, 0);
    const std::vector<slpf::slp_token> &t = slp_formula_store_of(p).tokens;
    // An item without a formula is presented as a lone end token, so the translation below needs
    // no special case.
    const slpf::slp_token *f = it.formula > 0 && (size_t)it.formula < t.size() ? &t[it.formula] : &end;
    int n0 = slpf::slp_formula_length(f);
    // A formula of length 5 gets room for 4 * 5 + 8 = 28 tokens, and the buffers hold one more for
    // the end token.
    int room = size >= 0 ? size : 4 * n0 + 8;  /* unlimited: the infix form's bound */
    std::vector<int> tt(room + 1);
    std::vector<double> tv(room + 1);
    int count = 0;
    slpf::slpf_host *h = slp_formula_host(p);
    rc = parsed ? slpf::slp_tokens_to_user_raw(h, f, room, &count, tt.data(), tv.data())
                : slpf::slp_formula_to_user(h, f, room, &count, tt.data(), tv.data());
    if (!rc) {
      // count leaves out the end token, while the reported length and the copy loop include it: a
      // count of 3 gives a length of 4 and entries 0 to 3.
      if (len) *len = count + 1;
      for (int i = 0; i <= count; ++i) {
        if (ftypes) ftypes[i] = tt[i];
        if (fvalues) fvalues[i] = tv[i];
      }
    }
  }
  slp_profile_stop(p, 121, 4);
  return rc;
}

// Changes item m of XV n, or appends a new one when m is 0. Null pointers leave their fields as
// they are. Setting value does not touch flags, and slp_xv_collect uses the value only with bit 1
// on.
static int slp_chgxvitem(TSLPprob p, int n, int m, int parsed, const int *type, const int *index,
                         const int *param, const double *value, const double *value2,
                         const int *flags, const int *ftypes, const double *fvalues) {
  if (int rc = slp_check_problem(p)) return rc;
  if (int rc = slp_xv_range(p, "TSLPchgxvitem", n, 1)) return rc;
  if (m < 0 || m > slp_xv_table(p)[n].count) {
    slp_report(p, 12015, "TSLPchgxvitem", "XVitem", m);
    return SLP_ERR_CHECK;
  }
  slp_profile_start(p, 48, 4);
  int rc = 0;
  int k = m == 0 ? slp_new_item(p, n) : slp_item_at(p, n, m);
  if (!k) rc = -1;
  if (!rc) {
    slp_xvitem &it = slp_xv_items(p)[k];
    if (type) it.type = *type;
    if (index) it.index = *index;
    if (param) it.param = *param;
    if (value) it.value = *value;
    if (value2) it.value2 = *value2;
    if (flags) it.flags = *flags;
  }
  if (!rc && ftypes && fvalues) {
    int start = 0;
    // The formula changes only when both arrays are given. A leading 0 removes it; otherwise the
    // new start is stored only after a successful translation, so a failure keeps the old formula
    // although the other fields have already changed.
    if (ftypes[0] == 0) slp_xv_items(p)[k].formula = 0;
    else if (!(rc = slp_user_to_tokens(p, parsed, ftypes, fvalues, &start)))
      slp_xv_items(p)[k].formula = start;
  }
  slp_profile_stop(p, 48, 4);
  return rc;
}

// Declared ahead because the two marking routines call each other.
void slp_mark_xv(TSLPprob p, int n, int depth);

/* Marks every XV that the formula at start names, following XV items
 * (nested arrays and item formulas) in turn. */
static void slp_mark_xvs(TSLPprob p, int start, int depth) {
  const std::vector<slpf::slp_token> &t = slp_formula_store_of(p).tokens;
  if (start <= 0 || depth > 64) return;
  for (size_t i = (size_t)start; i < t.size() && t[i].type != slpf::TSLP_TOKEN_END; ++i)
    if (t[i].type == slpf::TSLP_TOKEN_XV) slp_mark_xv(p, t[i].v.w.index, depth + 1);
}

void slp_mark_xv(TSLPprob p, int n, int depth) {
  if (n < 1 || n > slp_nxv(p) || depth > 64) return;
  slp_xv &x = slp_xv_table(p)[n];
  if (x.flags & XV_INUSE) return;  /* already followed: also ends cycles */
  // Set before the items are followed; an XV that reaches itself through its own items would
  // otherwise be walked again.
  x.flags |= XV_INUSE;
  slp_xvitem *it = slp_xv_items(p);
  int steps = 0;
  // The count bounds the walk as well as the end of the chain does.
  for (int k = x.first; k && steps < x.count; k = it[k].next, ++steps) {
    if (it[k].type == slpf::TSLP_TOKEN_XV) slp_mark_xv(p, it[k].index, depth + 1);
    if (it[k].formula) slp_mark_xvs(p, it[k].formula, depth + 1);
  }
}

// Deletes the XVs given by 0-based indices, so index k means XV k + 1. Only XVs that cannot be
// reached from a row's cond or a variable's ivf formula may go; being named by another unreached
// XV does not protect one. All indices are checked before the table is changed, so one bad index
// deletes nothing.
static int slp_delxvs(TSLPprob p, int count, const int *indices) {
  if (count <= 0) return 0;
  if (!indices) return SLP_ERR_CHECK;
  slp_begin_change(p);
  int nx = slp_nxv(p);
  int *map = (int *)calloc((size_t)nx + 1, sizeof(int));
  if (!map) {
    slp_report(p, 12005);
    slp_end_change(p);
    return -1;
  }
  slp_xv *x = slp_xv_table(p);
  for (int i = 1; i <= nx; ++i) x[i].flags &= ~(XV_INUSE | XV_DELETE);
  slp_xrow *xr = slp_items<slp_xrow>(p, A_XROWS);
  for (unsigned i = 1; xr && i <= p->dims[D_XROWS].used; ++i) slp_mark_xvs(p, xr[i].cond, 0);
  slp_var *v = slp_items<slp_var>(p, A_VARS);
  for (unsigned i = 1; v && i <= p->dims[D_VARS].used; ++i)
    slp_mark_xvs(p, slp_formula_start(p, v[i].ivf), 0);
  int rc = 0, marked = 0;
  for (int i = 0; i < count && !rc; ++i) {
    int k = indices[i];
    if (k < 0 || k >= nx) {
      ts_printf(p, "4Invalid extended variable index %i", k);
      rc = -3;
    } else if (x[k + 1].flags & XV_INUSE) {
      ts_printf(p, "4Extended variable index %i is still in use", k);
      rc = -3;
    } else {
      // A repeated index just sets the same bit again; marked is only tested for being non-zero.
      x[k + 1].flags |= XV_DELETE;
      ++marked;
    }
  }
  if (!rc && marked) {
    int out = 1;
    // Closes the gaps in ascending order, and since out never exceeds i, no entry is overwritten
    // before it has been moved. Deleting index 1 of four XVs gives map[1] = 1, map[2] = 0, map[3]
    // = 2, map[4] = 3 and leaves 3 in use. The map then renumbers the XV tokens.
    for (int i = 1; i <= nx; ++i) {
      if (x[i].flags & XV_DELETE) continue;
      map[i] = out;
      if (out != i) x[out] = x[i];
      ++out;
    }
    // The vacated tail is zeroed so that no old first or count remains beyond the used entries.
    for (int i = out; i <= nx; ++i) memset(&x[i], 0, sizeof x[i]);
    p->dims[D_XV].used = (unsigned)(out - 1);
    slp_renumber_tokens(p, slpf::TSLP_TOKEN_XV, map, nx);
  }
  x = slp_xv_table(p);
  for (int i = 1; x && i <= slp_nxv(p); ++i) x[i].flags &= ~(XV_INUSE | XV_DELETE);
  free(map);
  slp_end_change(p);
  return rc;
}

/* The values of XV n's items, first to last, nested arrays expanded in
 * place, for the evaluator: fills up to room values and returns the
 * count, or -1 (a nesting too deep or a failing item formula). */
static int slp_xv_collect(TSLPprob p, int n, std::vector<double> &out, int depth) {
  if (n < 1 || n > slp_nxv(p) || depth > 64) return -1;
  const slp_xv &x = slp_xv_table(p)[n];
  slp_xvitem *it = slp_xv_items(p);
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  int steps = 0;
  for (int k = x.first; k && steps < x.count; k = it[k].next, ++steps) {
    const slp_xvitem &i = it[k];
    // A formula takes precedence over the item's type. Nested XVs add all their values, and every
    // other item adds exactly one, with 0.0 for a column out of range or a type not handled here.
    if (i.formula) {
      const std::vector<slpf::slp_token> &t = slp_formula_store_of(p).tokens;
      if ((size_t)i.formula >= t.size()) return -1;
      // Evaluates a copy that includes the end token, so f does not depend on where the store's
      // vector holds its tokens.
      std::vector<slpf::slp_token> f(t.begin() + i.formula,
                                     t.begin() + i.formula + slpf::slp_formula_length(&t[i.formula]) + 1);
      double v = 0;
      if (slpf::slp_evaluate_formula(slp_formula_host(p), &slp_formula_store_of(p), f.data(), 0, &v))
        return -1;
      out.push_back(v);
    } else if (i.type == slpf::TSLP_TOKEN_XV) {
      if (slp_xv_collect(p, i.index, out, depth + 1) < 0) return -1;
    } else if (i.type == slpf::TSLP_TOKEN_COLUMN) {
      out.push_back(c && i.index >= 1 && i.index <= slp_ncols(p) ? c[i.index].value : 0.0);
    } else {
      out.push_back(i.type == 0 && (i.flags & 1) ? i.value : 0.0);
    }
  }
  // out is shared by the whole recursion, so this is the total so far and not the count of this XV
  // alone. Nested calls therefore test only for a negative result.
  return (int)out.size();
}

// Returns the full count even when fewer values fit: 5 values with room 2 writes two and returns
// 5. A null values array just obtains the count.
int slp_xv_values(TSLPprob p, int n, double *values, int room) {
  std::vector<double> out;
  int k = slp_xv_collect(p, n, out, 0);
  if (k < 0) return -1;
  for (int i = 0; i < k && i < room && values; ++i) values[i] = out[i];
  return k;
}

extern "C" {
TSLP_API int TSLPloadxvs(TSLPprob p, int count, const int *starts, int parsed, const int *types,
                         const double *values) {
  SLP_WRAP(slp_loadxvs(p, count, starts, parsed, types, values));
}
TSLP_API int TSLPaddxvs(TSLPprob p, int count, const int *starts, int parsed, const int *types,
                        const double *values) {
  SLP_WRAP(slp_addxvs(p, count, starts, parsed, types, values));
}
TSLP_API int TSLPgetxv(TSLPprob p, int n, int *count) { SLP_WRAP(slp_getxv(p, n, count)); }
TSLP_API int TSLPchgxv(TSLPprob p, int n, const int *count) { SLP_WRAP(slp_chgxv(p, n, count)); }
// Passes size -1 for the computed room, and always as true, so the formula is translated on each
// successful lookup.
TSLP_API int TSLPgetxvitem(TSLPprob p, int n, int m, int parsed, int *type, int *index,
                           int *param, double *value, double *value2, int *flags, int *ftypes,
                           double *fvalues) {
  SLP_WRAP(slp_getxvitemformula(p, n, m, parsed, type, index, param, value, value2, flags, -1,
                                nullptr, ftypes, fvalues, true));
}
TSLP_API int TSLPgetxvitemformula(TSLPprob p, int n, int m, int parsed, int *type, int *index,
                                  int *param, double *value, double *value2, int *flags,
                                  int size, int *len, int *ftypes, double *fvalues) {
  SLP_WRAP(slp_getxvitemformula(p, n, m, parsed, type, index, param, value, value2, flags, size,
                                len, ftypes, fvalues, false));
}
TSLP_API int TSLPchgxvitem(TSLPprob p, int n, int m, int parsed, const int *type,
                           const int *index, const int *param, const double *value,
                           const double *value2, const int *flags, const int *ftypes,
                           const double *fvalues) {
  SLP_WRAP(slp_chgxvitem(p, n, m, parsed, type, index, param, value, value2, flags, ftypes,
                         fvalues));
}
// The indices here count from 0, unlike the XV numbers of the other calls, which count from 1.
TSLP_API int TSLPdelxvs(TSLPprob p, int count, const int *indices) {
  SLP_WRAP(slp_delxvs(p, count, indices));
}
}
