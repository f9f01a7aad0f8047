/*
 * Matrix loading and solution values: the two solver operation records
 * that the optimizer module binds to a problem, the load operation that
 * puts the runtime's generated matrix into the optimizer problem (full
 * load with entities, names and column order, or an objective-only
 * update), and the column- and row-value operations that read the
 * optimizer's solution lazily into cached arrays.
 */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "vltrns.h"

#define LETTERS "NGLER12+IBPSR\0\0"

// Initializers are positional, so load, release, column value and row value must stay in this
// order. Every operation takes the record as an untyped handle and casts it back to trnsprob.
const vlsolverops vltrns_ops = {LETTERS, vltrns_loadmatrix, vltrns_releasesol, vltrns_colvalue,
                                vltrns_rowvalue};
// Same operations with a null row-value slot; a caller using this table has to test that slot
// before calling it.
const vlsolverops vltrns_ops_norow = {LETTERS, vltrns_loadmatrix, vltrns_releasesol,
                                      vltrns_colvalue, nullptr};

/* ---- Solution state ---------------------------------------------------------------- */

void vltrns_clearsol(TRNMcontext *ctx, trnsprob *rec)
{
    free(rec->colvals);
    free(rec->coldjs);
    free(rec->rowduals);
    free(rec->rowslacks);
    // Null pointers make a repeated clear harmless, and a null colvals is what tells
    // vltrns_ensurearrays to allocate again.
    rec->colvals = rec->coldjs = rec->rowduals = rec->rowslacks = nullptr;
    rec->ncols = rec->nrows = 0;
    rec->badvar = nullptr;
    rec->solstatus = 0;
    rec->lastsolve = -1;
    vltrns_dropmaps(rec, 1);
    vltrns_dropenum(rec);
}

void vltrns_releasesol(TRNMcontext *ctx, void *handle)
{
    if (handle)
        vltrns_clearsol(ctx, (trnsprob *)handle);
}

/* The four arrays, sized by the optimizer's current counts; 0 or 1. */
int vltrns_ensurearrays(TRNMcontext *ctx, trnsprob *rec)
{
    // colvals stands for all four arrays: they are allocated together, and a partial failure frees
    // them all.
    if (rec->colvals)
        return 0;
    int nc = 0, nr = 0;
    TRNSgetintattrib(rec->activeprob, ATT_ORIGCOLS, &nc);
    TRNSgetintattrib(rec->activeprob, ATT_ORIGROWS, &nr);
    // At least one element is requested, because calloc of zero elements may return null and would
    // then be taken for lack of memory on a problem without rows or columns.
    size_t c = (size_t)(nc > 0 ? nc : 1), r = (size_t)(nr > 0 ? nr : 1);
    rec->colvals = (double *)calloc(c, sizeof(double));
    rec->coldjs = (double *)calloc(c, sizeof(double));
    rec->rowduals = (double *)calloc(r, sizeof(double));
    rec->rowslacks = (double *)calloc(r, sizeof(double));
    if (!rec->colvals || !rec->coldjs || !rec->rowduals || !rec->rowslacks) {
        // vltrns_clearsol zeroes the status, so it is saved first. Only SOL_MIP is put back: the
        // next read then finds no filled arrays, tries the allocation again and still takes the
        // MIP branch.
        uint32_t keep = rec->solstatus;
        vltrns_clearsol(ctx, rec);
        rec->solstatus = keep & SOL_MIP;
        vltrns_error(ctx, TRNSMSG_OUT_OF_MEMORY);
        return 1;
    }
    rec->ncols = nc;
    rec->nrows = nr;
    return 0;
}

/* Fills every cached array at once from the optimizer. */
static void fill_arrays(trnsprob *rec)
{
    if (rec->solstatus & SOL_MIP) {
        TRNSgetmipsol(rec->activeprob, rec->colvals, rec->rowslacks);
        // The MIP call delivers no reduced costs or duals. The arrays may still hold figures from
        // an earlier LP fill, so they are zeroed rather than left stale.
        memset(rec->coldjs, 0, sizeof(double) * (size_t)(rec->ncols > 0 ? rec->ncols : 1));
        memset(rec->rowduals, 0, sizeof(double) * (size_t)(rec->nrows > 0 ? rec->nrows : 1));
    } else {
        TRNSgetlpsol(rec->activeprob, rec->colvals, rec->rowslacks, rec->rowduals, rec->coldjs);
    }
    // All four bits are set together, so one fetch serves later reads of any kind until the status
    // is reset. SOL_MIP is kept by the OR.
    rec->solstatus |= SOL_COLVALS | SOL_DJS | SOL_DUALS | SOL_SLACKS;
}

// Returns the array that belongs to one status bit, fetching the solution first if that bit is
// clear. Null means that the arrays could not be allocated.
static double *values_of(TRNMcontext *ctx, trnsprob *rec, uint32_t bit)
{
    if (!(rec->solstatus & bit)) {
        if (vltrns_ensurearrays(ctx, rec))
            return nullptr;
        fill_arrays(rec);
    }
    switch (bit) {
    case SOL_COLVALS: return rec->colvals;
    case SOL_DJS: return rec->coldjs;
    case SOL_DUALS: return rec->rowduals;
    default: return rec->rowslacks;
    }
}

// Kind 0 reads the solution value, any other kind the reduced cost. The first read after a reset
// fetches the whole solution. A null handle, failed allocation or column outside 0..ncols-1 gives
// 0.
double vltrns_colvalue(TRNMcontext *ctx, void *handle, int kind, int col)
{
    trnsprob *rec = (trnsprob *)handle;
    if (!rec)
        return 0;
    double *a = values_of(ctx, rec, kind == 0 ? SOL_COLVALS : SOL_DJS);
    return a && col >= 0 && col < rec->ncols ? a[col] : 0;
}

// Kind 0 reads the slack, any other kind the dual; failures and rows out of range give 0, as for
// columns.
double vltrns_rowvalue(TRNMcontext *ctx, void *handle, int kind, int row)
{
    trnsprob *rec = (trnsprob *)handle;
    if (!rec)
        return 0;
    double *a = values_of(ctx, rec, kind == 0 ? SOL_SLACKS : SOL_DUALS);
    return a && row >= 0 && row < rec->nrows ? a[row] : 0;
}

/* ---- Preparing the description ---------------------------------------------------- */

void vltrns_fixsemicont(vlmatrixdesc *d)
{
    // Entities are compacted in place: k is the next slot to write and never passes i, so no
    // unread entry is overwritten.
    int32_t k = 0;
    for (int32_t i = 0; i < d->nents; i++) {
        char t = d->enttype[i];
        int32_t c = d->entcol[i];
        double lim = d->entlim ? d->entlim[i] : 0;
        // With a positive lower bound the column can no longer be zero, so the semi-continuous
        // choice is moot and the limit simply becomes a lower bound. For example, type S with
        // bound 2 and limit 5 gets bound 5 and leaves the list; type R with bound 2 and limit 3
        // gets bound 3 and stays as a plain I.
        if ((t == 'S' || t == 'R') && c >= 0 && c < d->ncols && d->lb[c] > 0) {
            d->lb[c] = fmax(d->lb[c], lim);
            if (t == 'S')
                continue;
            t = 'I';
            lim = 0;
        }
        d->enttype[k] = t;
        d->entcol[k] = c;
        if (d->entlim)
            d->entlim[k] = lim;
        k++;
    }
    d->nents = k;
}

static const int32_t *col_starts(const vlmatrixdesc *d)
{
    return d->colstart ? d->colstart : d->colstartw;
}

// Without explicit lengths, the length is the distance to the next start, which requires ncols + 1
// entries in the start array.
static int32_t col_len(const vlmatrixdesc *d, int32_t j)
{
    const int32_t *s = col_starts(d);
    return d->collen ? d->collen[j] : s[j + 1] - s[j];
}

/* What the comparisons of an ordering need (qsort_r keeps it per call, so
 * that models loading at the same time on other threads do not meet). */
typedef struct orderctx {
    const vlmatrixdesc *d;
    // Applied to the length comparison only: -1 puts long columns first, 1 short ones. Ties are
    // ordered the same way in both modes.
    int sign;
    TRNMcontext *ctx;
} orderctx;

/* Orders columns by length, then (row, coefficient) pairs. */
static int cmp_columns(const void *a, const void *b, void *arg)
{
    const orderctx *o = (const orderctx *)arg;
    int32_t i = *(const int32_t *)a, j = *(const int32_t *)b;
    const vlmatrixdesc *d = o->d;
    int32_t li = col_len(d, i), lj = col_len(d, j);
    if (li != lj)
        return o->sign * (li < lj ? -1 : 1);
    // Both columns have length li from here on. All rows are compared before any coefficient, so
    // columns with the same row pattern end up next to each other.
    const int32_t *s = col_starts(d);
    for (int32_t k = 0; k < li; k++) {
        int32_t ri = d->rowind[s[i] + k], rj = d->rowind[s[j] + k];
        if (ri != rj)
            return ri < rj ? -1 : 1;
    }
    for (int32_t k = 0; k < li; k++) {
        double ci = d->coef[s[i] + k], cj = d->coef[s[j] + k];
        if (ci != cj)
            return ci < cj ? -1 : 1;
    }
    // qsort_r is not stable; falling back to the column number makes the result the same on every
    // run.
    return i < j ? -1 : (i > j);
}

static int cmp_names(const void *a, const void *b, void *arg)
{
    TRNMcontext *ctx = ((const orderctx *)arg)->ctx;
    int32_t i = *(const int32_t *)a, j = *(const int32_t *)b;
    const char *x = vltrns_mx->getmatname(ctx, 0, i);
    const char *y = vltrns_mx->getmatname(ctx, 0, j);
    int c = strcmp(x ? x : "", y ? y : "");
    return c ? c : (i < j ? -1 : (i > j));
}

// Fills order so that order[p] is the old number of the column going to position p. Mode 1 sorts
// longest first, 3 shortest first, 2 by name, and any other value shuffles.
void vltrns_colorder(TRNMcontext *ctx, const vlmatrixdesc *d, int mode, int32_t *order)
{
    int32_t n = d->ncols;
    for (int32_t j = 0; j < n; j++)
        order[j] = j;
    orderctx o = {d, mode == 1 ? -1 : 1, ctx};
    if (mode == 1 || mode == 3) {
        // Sorting stops at the first empty column; that one and all after it stay put. Lengths 2,
        // 3, 0, 1 in mode 1 give the order 1, 0, 2, 3.
        int32_t lead = 0;
        while (lead < n && col_len(d, lead) > 0)
            lead++;
        qsort_r(order, (size_t)lead, sizeof(int32_t), cmp_columns, &o);
    } else if (mode == 2) {
        qsort_r(order, (size_t)n, sizeof(int32_t), cmp_names, &o);
    } else {
        for (int32_t j = 0; j < n; j++) {
            // Each position j swaps with one drawn from j..n-1. With n = 5, j = 2 and a draw of
            // 0.5, k is 1 and positions 2 and 3 trade places. A k outside the range becomes 0,
            // leaving the entry where it is.
            double r = vltrns_ni->vlrandom(ctx);
            int32_t k = (int32_t)(r * (double)(n - j));
            if (k < 0 || j + k >= n)
                k = 0;
            int32_t t = order[j];
            order[j] = order[j + k];
            order[j + k] = t;
        }
    }
}

void vltrns_reordercols(TRNMcontext *ctx, vlmatrixdesc *d, int mode)
{
    int32_t *order = (int32_t *)malloc(sizeof(int32_t) * (size_t)(d->ncols > 0 ? d->ncols : 1));
    // The order is only a preference, so without memory the columns keep the order they have and
    // loading goes on.
    if (!order)
        return;
    vltrns_colorder(ctx, d, mode, order);
    vltrns_mx->reordermat(ctx, d, order);
    free(order);
}

/* ---- Names ------------------------------------------------------------------------------- */

static int names_total(TRNMcontext *ctx, int kind, int count)
{
    int total = 0;
    for (int i = 0; i < count; i++) {
        const char *s = vltrns_mx->getmatname(ctx, kind, i);
        // Must count exactly what add_names writes: the text plus its terminator, a null name
        // being an empty one. Names "x" and "ab" need 2 + 3 = 5 bytes.
        total += (int)strlen(s ? s : "") + 1;
    }
    return total;
}

static int add_names(TRNMcontext *ctx, trnsprob *rec, char *buf, int kind, int code, int count)
{
    // Names are packed back to back, each with its terminator, and handed over in one call for
    // indices 0 to count - 1. The count must be positive.
    char *p = buf;
    for (int i = 0; i < count; i++) {
        const char *s = vltrns_mx->getmatname(ctx, kind, i);
        size_t n = strlen(s ? s : "");
        memcpy(p, s ? s : "", n + 1);
        p += n + 1;
    }
    if (TRNSaddnames(rec->activeprob, code, buf, 0, count - 1) != 0) {
        vltrns_error(ctx, TRNSMSG_ERROR_WHEN_EXECUTING, "addnames");
        return 1;
    }
    return 0;
}

static int load_names(TRNMcontext *ctx, trnsprob *rec, const vlmatrixdesc *d)
{
    int sizes[3] = {names_total(ctx, 0, d->ncols), names_total(ctx, 1, d->nrows),
                    names_total(ctx, 2, d->nsos)};
    // One buffer serves columns, rows and sets in turn, so it is sized for the largest of the
    // three.
    int big = sizes[0] > sizes[1] ? sizes[0] : sizes[1];
    big = big > sizes[2] ? big : sizes[2];
    char *buf = (char *)malloc((size_t)(big > 0 ? big : 1));
    if (!buf) {
        vltrns_error(ctx, TRNSMSG_NOT_ENOUGH_MEMORY);
        // Running out of memory here is reported but does not fail the load; the problem just
        // stays without names.
        return 0;
    }
    // The matrix side numbers columns 0, rows 1 and sets 2, while the optimizer call takes 2, 1
    // and 3 for them.
    int rc = d->ncols > 0 ? add_names(ctx, rec, buf, 0, 2, d->ncols) : 0;
    if (!rc && d->nrows > 0)
        rc = add_names(ctx, rec, buf, 1, 1, d->nrows);
    if (!rc && d->nsos > 0)
        rc = add_names(ctx, rec, buf, 2, 3, d->nsos);
    free(buf);
    if (!rc)
        TRNSsetintcontrol(rec->activeprob, CTL_NAMESLOADED, 1);
    return rc;
}

/* ---- Loading --------------------------------------------------------------------------- */

static int load_full(TRNMcontext *ctx, trnsprob *rec, vlmatrixdesc *d)
{
    // Cached values, maps and ranges describe the matrix about to be replaced, so they go first.
    vltrns_clearsol(ctx, rec);
    vltrns_callhook(rec->owner, ctx, rec->activeprob, HOOK_LOADSTART);
    int names = (rec->flags & PF_LOADNAMES) != 0;
    // Ordering by name compares matrix names, so they must be generated before the reordering even
    // when they will not be loaded.
    if (names || rec->colorder == 2)
        vltrns_mx->genmatnames(ctx, (void *)1, nullptr, 0);
    if (rec->colorder != 0)
        vltrns_reordercols(ctx, d, rec->colorder);
    // Decided before vltrns_fixsemicont, which can shorten the entity list, possibly to nothing.
    rec->ismip = d->nents > 0 || d->nsos > 0;
    vltrns_fixsemicont(d);
    if (!rec->probname)
        rec->probname = vltrns_defprobname(ctx, rec);
    const char *name = rec->probname ? rec->probname : "";
    // Taken after the reordering, so that the pointers are those the description holds now.
    const int32_t *starts = col_starts(d);
    const int32_t *lens = d->colstart ? nullptr : d->collen;
    int rc;
    if (vltrns_quadactive())
        rc = vltrns_quadloadfull(ctx, rec, d, name, starts, lens); /* a qexp objective */
    else if (rec->ismip)
        rc = TRNSloadglobal(rec->activeprob, name, d->ncols, d->nrows, d->rowtype, d->rhs,
                            d->range, d->obj, starts, lens, d->rowind, d->coef, d->lb, d->ub,
                            d->nents, d->nsos, d->enttype, d->entcol, d->entlim, d->sostype,
                            d->sosstart ? d->sosstart : d->sosstartw, d->soscol, d->soswt);
    else
        rc = TRNSloadlp(rec->activeprob, name, d->ncols, d->nrows, d->rowtype, d->rhs, d->range,
                        d->obj, starts, lens, d->rowind, d->coef, d->lb, d->ub);
    if (rc == 0) {
        if (names)
            rc = load_names(ctx, rec, d);
        else
            TRNSsetintcontrol(rec->activeprob, CTL_NAMESLOADED, 0);
    }
    if (rc != 0)
        return rc;
    // Index -1 stands for no column; it carries d->objrhs, the part of the objective outside the
    // coefficients.
    int minus1 = -1;
    return TRNSchgobj(rec->activeprob, 1, &minus1, &d->objrhs);
}

// Replaces the objective of the problem already loaded, leaving rows, bounds and the cached
// arrays' storage alone.
static int load_objective(TRNMcontext *ctx, trnsprob *rec, vlmatrixdesc *d)
{
    int32_t *cols = (int32_t *)malloc(sizeof(int32_t) * (size_t)(d->ncols > 0 ? d->ncols : 1));
    if (!cols) {
        vltrns_error(ctx, TRNSMSG_OUT_OF_MEMORY);
        return 1;
    }
    // The coefficients are dense, one per column, so the index list is simply 0..ncols-1.
    for (int32_t j = 0; j < d->ncols; j++)
        cols[j] = j;
    int minus1 = -1;
    TRNSchgobj(rec->activeprob, 1, &minus1, &d->objrhs);
    int rc = d->ncols > 0 ? TRNSchgobj(rec->activeprob, d->ncols, cols, d->obj) : 0;
    free(cols);
    rec->lastsolve = -1;
    return rc;
}

int vltrns_loadmatrix(TRNMcontext *ctx, void *handle, void *desc)
{
    trnsprob *rec = (trnsprob *)handle;
    vlmatrixdesc *d = (vlmatrixdesc *)desc;
    if (!rec || !d || !vltrns_mx)
        return 1;
    // The objective-only path does not clear the record; resetting the status is what makes the
    // next value read fetch again instead of returning the old solution.
    rec->solstatus = 0;
    // A description without column starts holds no matrix, and so means an objective-only update.
    int rc = col_starts(d) ? load_full(ctx, rec, d) : load_objective(ctx, rec, d);
    if (rc != 0)
        return rc;
    // Extras and indicators are added to the problem just loaded, on both paths. The first nonzero
    // code ends the load and is returned, and HOOK_LOADDONE is then not called.
    if ((rc = vltrns_loadextras(ctx, rec)) != 0)
        return rc;
    if ((rc = vltrns_loadindicators(ctx, rec)) != 0)
        return rc;
    vltrns_callhook(rec->owner, ctx, rec->activeprob, HOOK_LOADDONE);
    return 0;
}
