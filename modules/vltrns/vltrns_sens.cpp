/*
 * vltrns: analyses of a solved linear problem: ranging of constraints and
 * variables (computed once per load and cached in the record), the lists of
 * loaded variables and constraints, the unbounded direction and the
 * infeasibility certificate (rays), and estimates of marginal values from
 * strong branching and of dual value ranges of rows.
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vltrns.h"

#define ATT_ROWS 1001
#define ATT_COLS 1018
#define ATT_QELEMS 1030
#define ATT_QCELEMS 1232
#define CTL_PRESOLVE 8011
// Vectors per row and per column in the cached block. The type checks in the two getrange
// functions, 0-3 and 0-5, must agree with them.
#define NB_ROWRANGES 4
#define NB_COLRANGES 6

static int fail(TRNMcontext *ctx, const char *fmt, const char *name = nullptr)
{
    if (name)
        vltrns_error(ctx, fmt, name);
    else
        vltrns_error(ctx, fmt);
    return TRNM_RT_ERROR;
}

/* ---- Ranging ---------------------------------------------------------------------------- */

/* Removes the file the ranging may leave beside the problem. */
static void remove_rangefile(TRNMcontext *ctx, trnsprob *rec)
{
    if (!rec->probname)
        return;
    char name[1100];
    snprintf(name, sizeof name, "%s.rng", rec->probname);
    vltrns_ni->vlfremove(ctx, name);
}

/* Runs the ranging once per solve (a new objective, sense or bound solves
 * again without a new matrix); TRNM_RT_OK or an error after its message. */
static int ensure_ranges(TRNMcontext *ctx, trnsprob *rec)
{
    // Both are needed: the block may still exist after a status refresh has cleared SOL_RANGES,
    // and is then out of date.
    if (rec->ranges && (rec->solstatus & SOL_RANGES))
        return TRNM_RT_OK;
    vltrns_dropranges(rec);
    TRNSprob p = rec->activeprob;
    int ncols = vltrns_intattr(p, ATT_ORIGCOLS), nrows = vltrns_intattr(p, ATT_ORIGROWS);
    if (TRNSrange(p) != 0 || ncols <= 0)
        return fail(ctx, TRNSMSG_ERROR_WHEN_EXECUTING, "TRNSrange");
    if (nrows < 0)
        nrows = 0;
    // Four vectors of nrows, then six of ncols. With 10 rows and 20 columns that is 40 + 120 = 160
    // reals; c starts at 40, and type 2 of column 5 lies at 40 + 2 * 20 + 5 = 85.
    size_t size = (size_t)NB_ROWRANGES * nrows + (size_t)NB_COLRANGES * ncols;
    double *r = (double *)calloc(size, sizeof(double));
    if (!r)
        return fail(ctx, TRNSMSG_OUT_OF_MEMORY);
    double *c = r + NB_ROWRANGES * nrows;
    if (nrows > 0)
        TRNSgetrowrange(p, r, r + nrows, r + 2 * nrows, r + 3 * nrows);
    TRNSgetcolrange(p, c, c + ncols, c + 2 * ncols, c + 3 * ncols, c + 4 * ncols, c + 5 * ncols);
    remove_rangefile(ctx, rec);
    // The record keeps the block from here on, until vltrns_dropranges. The sizes are kept with it
    // because the lookups use them for both stride and bounds.
    rec->ranges = r;
    rec->rangerows = nrows;
    rec->rangecols = ncols;
    rec->solstatus |= SOL_RANGES;
    return TRNM_RT_OK;
}

// A constraint that is null or has no row, or a missing problem, yields 0 without an error and
// without running the ranging. The real is pushed on errors too.
int vltrns_getrange_c(TRNMcontext *ctx, void *libctx)
{
    int type = TRNM_POP_INT(ctx);
    void *c = TRNM_POP_REF(ctx);
    trnsprob *rec = vltrns_loaded(ctx, libctx);
    int row = c && rec ? vltrns_ni->vlgetctrrow(ctx, c) : -1;
    double value = 0;
    int rc = TRNM_RT_OK;
    if (row >= 0) {
        if (type < 0 || type > 3)
            rc = fail(ctx, TRNSMSG_WRONG_RANGE_TYPE);
        else if ((rc = ensure_ranges(ctx, rec)) == TRNM_RT_OK) {
            // The runtime's row number becomes the optimizer's. With 10 rows, type 2 and resulting
            // row 3 the value is at 2 * 10 + 3 = 23.
            row += vltrns_rowoffset(rec);
            if (row < rec->rangerows)
                value = rec->ranges[type * rec->rangerows + row];
        }
    }
    TRNM_PUSH_REAL(ctx, value);
    return rc;
}

int vltrns_getrange_v(TRNMcontext *ctx, void *libctx)
{
    int type = TRNM_POP_INT(ctx);
    void *v = TRNM_POP_REF(ctx);
    trnsprob *rec = vltrns_loaded(ctx, libctx);
    int col = v && rec ? vltrns_ni->vlgetvarcol(ctx, v) : -1;
    double value = 0;
    int rc = TRNM_RT_OK;
    // The column vectors follow all row vectors, hence the NB_ROWRANGES * rangerows at the front
    // of the index; columns need no offset.
    if (col >= 0) {
        if (type < 0 || type > 5)
            rc = fail(ctx, TRNSMSG_WRONG_RANGE_TYPE);
        else if ((rc = ensure_ranges(ctx, rec)) == TRNM_RT_OK && col < rec->rangecols)
            value = rec->ranges[NB_ROWRANGES * rec->rangerows + type * rec->rangecols + col];
    }
    TRNM_PUSH_REAL(ctx, value);
    return rc;
}

/* ---- Loaded variables and constraints --------------------------------------------------- */

static int add_all(TRNMcontext *ctx, void *set, void **objs, int n, const char *name)
{
    for (int k = 0; k < n; ++k) {
        void *obj = objs[k];
        // Null entries of the map are skipped. A null set or a refused element ends the loop with
        // an error, and what was added before stays in the set.
        if (obj && (!set || vltrns_ni->vlsetaddelt(ctx, set, &obj, nullptr) != 0))
            return fail(ctx, TRNSMSG_PLEASE_USE_A, name);
    }
    return TRNM_RT_OK;
}

int vltrns_getloadedmpvars(TRNMcontext *ctx, void *libctx)
{
    void *set = TRNM_POP_REF(ctx);
    trnsprob *rec = vltrns_loaded(ctx, libctx);
    int n = rec ? vltrns_intattr(rec->activeprob, ATT_ORIGCOLS) : 0;
    if (n <= 0)
        return fail(ctx, TRNSMSG_EMPTY_PROBLEM);
    TRNMmpvar *map = vltrns_colmap(ctx, rec);
    if (!map)
        return TRNM_RT_ERROR;
    // The set is emptied only once the problem and its column map are known to exist, so an
    // earlier failure leaves it as it was.
    vltrns_emptyset(ctx, set);
    return add_all(ctx, set, map, n, "getloadeddmpvars");
}

int vltrns_getloadedlinctrs(TRNMcontext *ctx, void *libctx)
{
    void *set = TRNM_POP_REF(ctx);
    trnsprob *rec = vltrns_loaded(ctx, libctx);
    int n = rec ? vltrns_intattr(rec->activeprob, ATT_ORIGROWS) : 0;
    if (n <= 0)
        return fail(ctx, TRNSMSG_EMPTY_PROBLEM);
    TRNMlinctr *map = vltrns_rowmap(ctx, rec);
    if (!map)
        return TRNM_RT_ERROR;
    return add_all(ctx, set, map, n, "getloadedlinctrs");
}

/* ---- Rays ------------------------------------------------------------------------------- */

typedef struct raykind {
    const char *name;
    int sizeattr;     /* columns or rows */
    int lpstatus;     /* unbounded or infeasible */
    // Messages for a wrong LP status before and after the second solve.
    const char *before, *after;
    const char *alg;
    const char *refused;
} raykind;

// ray_fetch tells the kinds apart by the address of this object, so a copy of it would be handled
// as dual.
static const raykind primal_kind = {
    "getprimalray", ATT_COLS, TRNS_LP_UNBOUNDED, TRNSMSG_PROBLEM_IS_NOT_DECLARED,
    TRNSMSG_REOPTIMIZED_PROBLEM_IS, "p",
    TRNSMSG_PLEASE_USE_A_DYNAMIC};
static const raykind dual_kind = {
    "getdualray", ATT_ROWS, TRNS_LP_INFEAS, TRNSMSG_PROBLEM_IS_NOT_DECLARED_INFEASIBLE,
    TRNSMSG_PROBLEM_IS_NOT_DECLARED_INFEASIBLE, "d",
    TRNSMSG_PLEASE_USE_A_DYNAMIC_SET};

/* Solves once more without presolve, restoring its setting. */
static void resolve_nopresolve(TRNSprob p, const char *alg)
{
    int presolve = 1;
    TRNSgetintcontrol(p, CTL_PRESOLVE, &presolve);
    TRNSsetintcontrol(p, CTL_PRESOLVE, 0);
    // The result is not looked at here; ray_prepare reads the LP status again and judges by that.
    TRNSlpoptimize(p, alg);
    TRNSsetintcontrol(p, CTL_PRESOLVE, presolve);
}

/* Checks and the second solve; TRNM_RT_OK or an error after its message. */
static int ray_prepare(TRNMcontext *ctx, TRNSprob p, const raykind *k)
{
    if (vltrns_intattr(p, ATT_LPSTATUS) != k->lpstatus)
        return fail(ctx, k->before);
    if (vltrns_intattr(p, ATT_QELEMS) + vltrns_intattr(p, ATT_QCELEMS) != 0)
        return fail(ctx, TRNSMSG_NOT_AVAILABLE_FOR, k->name);
    resolve_nopresolve(p, k->alg);
    // The solve without presolve may end with another status, and the ray is fetched only for the
    // one the kind asks for.
    if (vltrns_intattr(p, ATT_LPSTATUS) != k->lpstatus)
        return fail(ctx, k->after);
    return TRNM_RT_OK;
}

static int ray_store(TRNMcontext *ctx, void *arr, void **map, int maplen, const double *ray, int n,
                     const raykind *k)
{
    // n is the current size of the problem and maplen the original one, so the loop stops at the
    // shorter. Entries without a variable or constraint are skipped.
    for (int j = 0; j < n && j < maplen; ++j)
        if (map[j] && vltrns_addreal(ctx, arr, map[j], ray[j]))
            return fail(ctx, k->refused, k->name);
    return TRNM_RT_OK;
}

static int ray_fetch(TRNMcontext *ctx, trnsprob *rec, void *arr, double *ray, int n,
                     const raykind *k, int *found)
{
    TRNSprob p = rec->activeprob;
    int primal = k == &primal_kind;
    void **map = primal ? (void **)vltrns_colmap(ctx, rec) : (void **)vltrns_rowmap(ctx, rec);
    int maplen = vltrns_intattr(p, primal ? ATT_ORIGCOLS : ATT_ORIGROWS);
    if (!map)
        return TRNM_RT_ERROR;
    int rc = primal ? TRNSgetprimalray(p, ray, found) : TRNSgetdualray(p, ray, found);
    if (rc != 0)
        return fail(ctx, TRNSMSG_ERROR_WHEN_EXECUTING,
                    primal ? "TRNSgetprimalray" : "TRNSgetdualray");
    // Emptied only after the call succeeded: a failed call leaves the index set alone, while a ray
    // that was not found leaves it empty.
    vltrns_emptyset(ctx, vltrns_firstset(arr));
    return *found ? ray_store(ctx, arr, map, maplen, ray, n, k) : TRNM_RT_OK;
}

static int get_ray(TRNMcontext *ctx, void *libctx, const raykind *k)
{
    void *arr = TRNM_POP_REF(ctx);
    trnsprob *rec = vltrns_loaded(ctx, libctx);
    int found = 0, rc = TRNM_RT_OK;
    int n = rec ? vltrns_intattr(rec->activeprob, k->sizeattr) : 0;
    double *ray = nullptr;
    // Each test runs only if those before it passed, and all paths meet at the free and the push
    // below. ray is still null when an early test fails, which free accepts.
    if (n <= 0)
        rc = fail(ctx, TRNSMSG_EMPTY_PROBLEM);
    else if (vltrns_intattr(rec->activeprob, ATT_PRESOLVESTATE) & 6)
        rc = fail(ctx, TRNSMSG_CANNOT_BE_APPLIED, k->name);
    else if (!(ray = (double *)calloc((size_t)n, sizeof(double))))
        rc = fail(ctx, TRNSMSG_OUT_OF_MEMORY);
    else if (!arr)
        rc = fail(ctx, TRNSMSG_TRYING_TO_ACCESS);
    else if ((rc = ray_prepare(ctx, rec->activeprob, k)) == TRNM_RT_OK)
        rc = ray_fetch(ctx, rec, arr, ray, n, k, &found);
    free(ray);
    // True needs both a ray and its complete storage; a found ray that the array refused gives
    // false along with the error.
    TRNM_PUSH_INT(ctx, found && rc == TRNM_RT_OK ? TRNM_TRUE : TRNM_FALSE);
    return rc;
}

int vltrns_getprimalray(TRNMcontext *ctx, void *libctx) { return get_ray(ctx, libctx, &primal_kind); }
int vltrns_getdualray(TRNMcontext *ctx, void *libctx) { return get_ray(ctx, libctx, &dual_kind); }

/* ---- Marginal estimates of variables ---------------------------------------------------- */

typedef struct margwork {
    // cols, status, letters, vals and objs have one entry per candidate; x, lb and ub are indexed
    // by column. All of them point into block, which alone is freed.
    int *cols, *status;
    char *letters;
    double *vals, *objs;
    double *x, *lb, *ub;
    void *block;
} margwork;

static int marg_alloc(margwork *w, int m, int n)
{
    // Reals come first, then integers, then the letters, so each part is aligned without padding.
    // For m = 3 and n = 5, with 8-byte reals and 4-byte integers, that is 168 + 24 + 3 + 8 = 203
    // bytes.
    size_t size = sizeof(double) * (2 * (size_t)m + 3 * (size_t)n) + sizeof(int) * 2 * (size_t)m +
                  (size_t)m + 8;
    char *b = (char *)calloc(1, size);
    if (!b)
        return 1;
    w->block = b;
    w->vals = (double *)b, b += sizeof(double) * m;
    w->objs = (double *)b, b += sizeof(double) * m;
    w->x = (double *)b, b += sizeof(double) * n;
    w->lb = (double *)b, b += sizeof(double) * n;
    w->ub = (double *)b, b += sizeof(double) * n;
    w->cols = (int *)b, b += sizeof(int) * m;
    w->status = (int *)b, b += sizeof(int) * m;
    w->letters = b;
    return 0;
}

/* The column of the decision variable at pos of set, or -1. */
static int column_at(TRNMcontext *ctx, void *set, int pos, int ncols)
{
    void *v = nullptr;
    if (!vltrns_ni->vlgetelsetval(ctx, set, pos, &v) || !v)
        return -1;
    int col = vltrns_ni->vlgetvarcol(ctx, v);
    // A negative column comes back as it is, so callers test for less than 0 rather than for -1.
    return col < ncols ? col : -1;
}

/* First pass: one candidate per variable with a column; their count. */
static int marg_candidates(TRNMcontext *ctx, void *set, int ncols, double step, margwork *w)
{
    int k = 0;
    for (int pos = vltrns_ni->TRNMgetfirstsetndx(set); pos <= vltrns_ni->TRNMgetlastsetndx(set);
         ++pos) {
        int c = column_at(ctx, set, pos, ncols);
        if (c < 0)
            continue;
        double x = w->x[c], l = w->lb[c], u = w->ub[c];
        // The nearer bound is moved inward by step, and a tie goes to the upper one. With bounds 0
        // and 10 and step 0.0001, x = 2 gives 'L' and 0.0001, while x = 8 or x = 5 gives 'U' and
        // 9.9999.
        int lower = fabs(u - x) > fabs(x - l);
        w->cols[k] = c;
        w->letters[k] = lower ? 'L' : 'U';
        w->vals[k] = lower ? l + step : u - step;
        ++k;
    }
    return k;
}

/* Second pass: the estimates into the candidates' entries. */
static void marg_store(TRNMcontext *ctx, void *arr, void *set, int ncols, double z, double step,
                       const margwork *w)
{
    // Smaller changes of the objective are stored as 0: with z = 1e6 that is anything under 1e-4.
    double tol = fabs(z) * 1e-10;
    // k advances exactly where marg_candidates advanced it. Both passes must skip the same
    // positions, or estimates would go to the wrong variables.
    int k = 0;
    for (int pos = vltrns_ni->TRNMgetfirstsetndx(set); pos <= vltrns_ni->TRNMgetlastsetndx(set);
         ++pos) {
        if (column_at(ctx, set, pos, ncols) < 0)
            continue;
        double est = 0;
        // Any other branch status stores an estimate of 0. For these two, an objective of 100.0005
        // against z = 100 with step 0.0001 gives 0.0005 / 0.0001 = 5.
        if (w->status[k] == 1 || w->status[k] == 4) {
            double d = w->objs[k] - z;
            est = fabs(d) < tol ? 0 : d / step;
        }
        vltrns_ni->vlsetarrval(ctx, arr, &pos, &est);
        ++k;
    }
}

static int estimate_vars(TRNMcontext *ctx, void *libctx, void *arr, int itlim, double step)
{
    trnsprob *rec = vltrns_loaded(ctx, libctx);
    int n = rec ? vltrns_intattr(rec->activeprob, ATT_COLS) : 0;
    if (n <= 0)
        return fail(ctx, TRNSMSG_EMPTY_PROBLEM);
    void *set = vltrns_firstset(arr);
    if (!arr || vltrns_ni->TRNMgetarrsize(arr) == 0 || !set)
        return TRNM_RT_OK;
    TRNSprob p = rec->activeprob;
    // The span of positions, an upper limit for the candidates, since variables without a column
    // are left out.
    int m = vltrns_ni->TRNMgetlastsetndx(set) - vltrns_ni->TRNMgetfirstsetndx(set) + 1;
    margwork w;
    if (m <= 0)
        return TRNM_RT_OK;
    if (marg_alloc(&w, m, n))
        return fail(ctx, TRNSMSG_OUT_OF_MEMORY);
    double z = 0;
    TRNSgetlpsol(p, w.x, nullptr, nullptr, nullptr);
    TRNSgetlb(p, w.lb, 0, n - 1);
    TRNSgetub(p, w.ub, 0, n - 1);
    TRNSgetdblattrib(p, ATT_LPOBJVAL, &z);
    int k = marg_candidates(ctx, set, n, step, &w);
    int rc = TRNM_RT_OK;
    if (k > 0 && TRNSstrongbranch(p, k, w.cols, w.letters, w.vals, itlim, w.objs, w.status) != 0)
        rc = fail(ctx, TRNSMSG_ERROR_WHEN_EXECUTING, "TRNSstrongbranch");
    if (rc == TRNM_RT_OK && k > 0)
        marg_store(ctx, arr, set, n, z, step, &w);
    free(w.block);
    return rc;
}

int vltrns_estmarg_v(TRNMcontext *ctx, void *libctx)
{
    void *arr = TRNM_POP_REF(ctx);
    return estimate_vars(ctx, libctx, arr, 100, 0.0001);
}

int vltrns_estmarg_vis(TRNMcontext *ctx, void *libctx)
{
    void *arr = TRNM_POP_REF(ctx);
    int itlim = TRNM_POP_INT(ctx);
    double step = TRNM_POP_REAL(ctx);
    return estimate_vars(ctx, libctx, arr, itlim, step);
}

/* ---- Dual value ranges of constraints --------------------------------------------------- */

/* The optimizer row of the constraint at pos of set, or -1. */
static int row_at(TRNMcontext *ctx, trnsprob *rec, void *set, int pos, int nrows)
{
    void *c = nullptr;
    if (!vltrns_ni->vlgetelsetval(ctx, set, pos, &c) || !c)
        return -1;
    int row = vltrns_ni->vlgetctrrow(ctx, c);
    // Tested before the offset is added: -1 plus an offset of 1 would otherwise pass as row 0.
    if (row < 0)
        return -1;
    row += vltrns_rowoffset(rec);
    return row < nrows ? row : -1;
}

static void mark_rows(TRNMcontext *ctx, trnsprob *rec, void *arr, int nrows, int *slot)
{
    void *set = vltrns_firstset(arr);
    if (!set)
        return;
    for (int pos = vltrns_ni->TRNMgetfirstsetndx(set); pos <= vltrns_ni->TRNMgetlastsetndx(set);
         ++pos) {
        int row = row_at(ctx, rec, set, pos, nrows);
        if (row >= 0)
            slot[row] = 1;
    }
}

static void store_rows(TRNMcontext *ctx, trnsprob *rec, void *arr, int nrows, const int *slot,
                       const double *res)
{
    void *set = vltrns_firstset(arr);
    if (!set)
        return;
    for (int pos = vltrns_ni->TRNMgetfirstsetndx(set); pos <= vltrns_ni->TRNMgetlastsetndx(set);
         ++pos) {
        int row = row_at(ctx, rec, set, pos, nrows);
        if (row >= 0) {
            // Every row that passes row_at here was marked by the same test in mark_rows, so its
            // slot holds a place in the list. That matters because the slot of an unmarked row, 0,
            // looks like the first place.
            double v = res[slot[row]];
            vltrns_ni->vlsetarrval(ctx, arr, &pos, &v);
        }
    }
}

static int estimate_rows(TRNMcontext *ctx, void *libctx, void *a1, void *a2, int itlim)
{
    trnsprob *rec = vltrns_loaded(ctx, libctx);
    int nrows = rec ? vltrns_intattr(rec->activeprob, ATT_ORIGROWS) : 0;
    if (nrows <= 0)
        return fail(ctx, TRNSMSG_EMPTY_PROBLEM);
    int size1 = a1 ? vltrns_ni->TRNMgetarrsize(a1) : 0, size2 = a2 ? vltrns_ni->TRNMgetarrsize(a2) : 0;
    if (size1 == 0 && size2 == 0)
        return TRNM_RT_OK;
    /* slot[row]: the mark, then the row's place in the list; rows, lo, hi after it */
    char *block = (char *)calloc((size_t)nrows, 2 * sizeof(int) + 2 * sizeof(double));
    if (!block)
        return fail(ctx, TRNSMSG_OUT_OF_MEMORY);
    double *lo = (double *)block, *hi = lo + nrows;
    int *slot = (int *)(hi + nrows), *rows = slot + nrows;
    mark_rows(ctx, rec, a1, nrows, slot);
    mark_rows(ctx, rec, a2, nrows, slot);
    int k = 0;
    for (int r = 0; r < nrows; ++r)
        if (slot[r]) {
            // Marks turn into places in ascending row order: with rows 2, 5 and 7 marked, the list
            // becomes 2, 5, 7 and their slots 0, 1, 2.
            slot[r] = k;
            rows[k++] = r;
        }
    int rc = TRNM_RT_OK;
    if (k > 0 && TRNSestimaterowdualranges(rec->activeprob, k, rows, itlim, lo, hi) != 0)
        rc = TRNM_RT_ERROR;
    // The first array receives the lower ends of the ranges and the second the upper ends. On an
    // error neither is touched.
    if (rc == TRNM_RT_OK && k > 0) {
        store_rows(ctx, rec, a1, nrows, slot, lo);
        store_rows(ctx, rec, a2, nrows, slot, hi);
    }
    free(block);
    return rc;
}

int vltrns_estmarg_c(TRNMcontext *ctx, void *libctx)
{
    void *a1 = TRNM_POP_REF(ctx);
    void *a2 = TRNM_POP_REF(ctx);
    return estimate_rows(ctx, libctx, a1, a2, 100);
}

int vltrns_estmarg_ci(TRNMcontext *ctx, void *libctx)
{
    void *a1 = TRNM_POP_REF(ctx);
    void *a2 = TRNM_POP_REF(ctx);
    int itlim = TRNM_POP_INT(ctx);
    return estimate_rows(ctx, libctx, a1, a2, itlim);
}
