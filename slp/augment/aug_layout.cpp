/* aug_layout.cpp: the placeholder layout of the linearization: every
 * matrix position that the linearization rewrites at each point (the
 * coefficients' values, their derivatives on the delta and penalty delta
 * columns, the penalty vectors' weights), sorted by row and column, the
 * row index of its first positions, and the placeholder cache that gives
 * each coefficient where its value and derivatives go. */
#include "augment.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

// Entries are 1-based (row, column) pairs; the ordering of std::pair sorts them by row first, then
// by column, as the layout needs.
typedef std::vector<std::pair<int, int>> slp_aug_entries;

static bool slp_aug_coef_live(const slp_coef &k) { return !(k.flags & SLP_COEF_DELETED); }

// Takes a 1-based column, while slp_var_of wants it 0-based. Zero means that the column has no
// variable or its variable no delta column.
static int slp_aug_deltacol_of(TSLPprob p, int col) {
  slp_var *v = col >= 1 ? slp_var_of(p, col - 1) : nullptr;
  return v ? v->deltacol : 0;
}

/* The room the entries may take, as the layout counts it. */
static unsigned slp_aug_room(slp_aug &a) {
  // An upper estimate made before any entry exists: positions shared by several coefficients are
  // counted each time, though slp_aug_store later keeps one. A nonconstant coefficient whose
  // formula has two columns counts 1 + 2 x 3 + 1 = 8 under 0x12.
  TSLPprob p = a.p;
  unsigned room = 2, kinds = (a.pen_delta ? 1u : 0u) + (a.pen_error ? 1u : 0u);
  std::vector<int> cols;
  for (int i = 1; i <= slp_ncoefs(p); ++i) {
    slp_coef &k = slp_coefs(p)[i];
    if (k.row < 1 || k.col < 1 || !slp_aug_coef_live(k)) continue;
    int bits = 0;
    slp_aug_formula_columns(p, k.formula, cols, &bits);
    unsigned len = (k.flags & AK_CONST) ? 0u : (unsigned)cols.size() * ((a.aug & 0x10) ? 3u : 1u);
    room += 1 + len + ((a.aug & 0x2) ? 1u : 0u);
  }
  return room + a.plus + a.minus + 2 * a.pairs + kinds;
}

static void slp_aug_coef_entries(slp_aug &a, const slp_coef &k, slp_aug_entries &e,
                                 std::vector<int> &cols) {
  TSLPprob p = a.p;
  int r = k.row, c = k.col, eq = slp_ia(p, TSLP_EQUALSCOLUMN);
  // With 0x2 the coefficient's value goes to the equals column and its derivative for its own
  // column to that column's delta; otherwise the value stays in its own column. The same delta may
  // be added again by the formula loop below, which is harmless because duplicates are removed
  // after sorting.
  if (a.aug & 0x2) {
    e.push_back({r, eq});
    int d = slp_aug_deltacol_of(p, c);
    if (c != eq && d) e.push_back({r, d});
  } else {
    e.push_back({r, c});
  }
  if (k.flags & AK_CONST) return;
  int bits = 0;
  slp_aug_formula_columns(p, k.formula, cols, &bits);
  for (int col : cols) {
    slp_var *v = slp_var_of(p, col - 1);
    if (!v || !v->deltacol) continue;
    e.push_back({r, v->deltacol});
    // The two penalty delta columns of a variable are neighbours, so only the first index is
    // stored and the second is that plus one.
    if (v->pdeltacol) e.push_back({r, v->pdeltacol}), e.push_back({r, v->pdeltacol + 1});
  }
}

static void slp_aug_penalty_entries(slp_aug &a, slp_aug_entries &e) {
  TSLPprob p = a.p;
  int prd = slp_ia(p, AUG_PENALTYDELTAROW), pre = slp_ia(p, AUG_PENALTYERRORROW);
  slp_col *c = slp_aug_cols(p);
  // A penalty row index below 1 means the row does not exist, and the loop ends before its first
  // pass.
  for (int j = 1; prd >= 1 && j <= slp_ncols(p); ++j)
    if (c[j].flags & (AC_DPLUS | AC_DMINUS)) e.push_back({prd, j});
  for (int j = 1; pre >= 1 && j <= slp_ncols(p); ++j)
    if (c[j].flags & (AC_EPLUS | AC_EMINUS)) e.push_back({pre, j});
}

static int slp_aug_store(slp_aug &a, slp_aug_entries &e) {
  TSLPprob p = a.p;
  // std::unique drops only adjacent duplicates, so e must arrive sorted. After this each matrix
  // position has exactly one placeholder, numbered from 1.
  e.erase(std::unique(e.begin(), e.end()), e.end());
  unsigned n = (unsigned)e.size();
  int32_t *row = slp_items<int32_t>(p, A_PHROW), *col = slp_items<int32_t>(p, A_PHCOL);
  double *val = slp_items<double>(p, A_PHVALUE);
  for (unsigned k = 0; k < n; ++k) row[k + 1] = e[k].first, col[k + 1] = e[k].second,
                                   val[k + 1] = 0.0;
  p->dims[D_PLACEHOLDER].used = n;
  if (int rc = slp_grow_to(p, D_ETYP, n + 2)) return rc;
  memset(slp_items<unsigned char>(p, A_ETYP), 0, (size_t)n + 2);
  if (n) slp_report_info(p, 12091, n);
  slp_ia(p, AUG_NONCONST) = (int)n;
  /* the row index: an empty row holds the first position of the next */
  int m = slp_nrows(p);
  std::vector<int> first((size_t)m + 2, 0);
  // Walking k downwards leaves the lowest position of each row in first; 0 marks a row without
  // entries.
  for (unsigned k = n; k >= 1; --k) first[(size_t)row[k]] = (int)k;
  slp_row *rw = slp_aug_rows(p);
  int next = (int)n + 1;
  // Going from the last row up lets an empty row inherit the start of the row after it, so row r
  // always ends just before the start of row r + 1. With entries in rows 1, 1 and 3 of four rows,
  // the starts are 1, 3, 3 and 4.
  for (int r = m; r >= 1; --r) {
    if (first[(size_t)r]) next = first[(size_t)r];
    slp_set_row_first_placeholder(rw[r], next);
  }
  return 0;
}

/* The 0-based position of (r, c), or -1. */
static int slp_aug_pos(TSLPprob p, int r, int c) {
  if (r < 1 || c < 1) return -1;
  int at = slp_coef_find_position(p, r, c);
  return at ? at - 1 : -1;
}

// Gives every coefficient, deleted ones included, a run of consecutive cache slots. The first loop
// sizes the cache with the same column lists that the second one writes, so the two must stay in
// step.
static int slp_aug_cache(slp_aug &a) {
  TSLPprob p = a.p;
  std::vector<int> cols;
  unsigned need = 10;
  for (int i = 1; i <= slp_ncoefs(p); ++i) {
    int bits = 0;
    slp_aug_formula_columns(p, slp_coefs(p)[i].formula, cols, &bits);
    need += (unsigned)cols.size() + 2;
  }
  p->dims[D_PHCACHE].used = 0;
  if (int rc = slp_grow_to(p, D_PHCACHE, need)) return rc;
  int32_t *cache = slp_items<int32_t>(p, A_PHCACHE);
  std::vector<slpf::slp_formula> &f = slp_formula_store_of(p).formulas;
  unsigned at = 1;
  for (int i = 1; i <= slp_ncoefs(p); ++i) {
    slp_coef &k = slp_coefs(p)[i];
    int bits = 0;
    slp_aug_formula_columns(p, k.formula, cols, &bits);
    // The run holds the position of the coefficient itself, then that of its own delta column,
    // then one slot for each formula column in ascending order. With formula columns 3 and 7, a
    // run starting at slot 1 fills slots 1 to 4 and the next starts at 5.
    k.phrun = (int)at;
    cache[at++] = slp_aug_pos(p, k.row, k.col);
    cache[at++] = slp_aug_pos(p, k.row, slp_aug_deltacol_of(p, k.col));
    bool typed = false;
    for (int col : cols) {
      slp_var *v = slp_var_of(p, col - 1);
      // A column without a delta still takes a slot, with -1, so the slots stay aligned with the
      // column list.
      cache[at++] = v && v->deltacol ? slp_aug_pos(p, k.row, v->deltacol) : -1;
      if (v && v->deltatype) typed = true;
    }
    if (typed && k.formula >= 1 && (size_t)k.formula < f.size())
      f[(size_t)k.formula].flags |= (int)AF_DELTATYPE;
  }
  p->dims[D_PHCACHE].used = at - 1;   /* the last entry written */
  return 0;
}

// The entries are collected, sorted, stored and only then looked up for the cache, whose slots are
// positions in the stored order.
int slp_aug_layout(slp_aug &a) {
  TSLPprob p = a.p;
  slp_report_info(p, 12090);
  p->dims[D_PLACEHOLDER].used = 0;
  unsigned room = slp_aug_room(a);
  // One more than the room, because slot 0 of the 1-based arrays is unused.
  if (int rc = slp_grow_to(p, D_PLACEHOLDER, room + 1)) return rc;
  slp_aug_entries e;
  std::vector<int> cols;
  for (int i = 1; i <= slp_ncoefs(p); ++i) {
    slp_coef &k = slp_coefs(p)[i];
    if (k.row >= 1 && k.col >= 1 && slp_aug_coef_live(k)) slp_aug_coef_entries(a, k, e, cols);
  }
  slp_aug_penalty_entries(a, e);
  try {
    std::sort(e.begin(), e.end());
  } catch (const std::bad_alloc &) {   /* the sort's work memory */
    slp_report(p, 12005);
    return SLP_ERR_CHECK;
  }
  if (int rc = slp_aug_store(a, e)) return rc;
  return slp_aug_cache(a);
}
