/*
 * vltrns: infeasibility analysis of the loaded problem. The optimizer finds
 * irreducible infeasible sets (IIS) on demand, numbered 1, 2, ... in the
 * order found, plus the initial infeasible subsystem numbered 0; these
 * functions ask for the one a model names, fetch its rows and columns and
 * hand them back as sets of variables and constraints, or as arrays of
 * duals, reduced costs, type codes and isolation flags indexed by them.
 * Also the infeasible entries of the current solution and the cause of
 * infeasibility found while loading. Optimizer numbers become model objects
 * through the column and row maps (vltrns_maps.cpp). Result sets are
 * filled only while they are modifiable; finalised ones stay as they are.
 */
#include <stdlib.h>
#include <string.h>

#include "vltrns.h"

// Answers questions about infeasible sets in three steps: iis_resolve turns the requested number
// into one the optimizer has, searching on if needed, iis_fetch reads that set into an iisdata
// block, and fill_sets, write_rows or write_cols translate the indices into model objects.
// Resolved numbers share one code throughout: -2 is a failed call, -1 means no set, and a result
// below the request means that the search ended early. The search state lives in the optimizer, so
// one call continues where an earlier one stopped until vltrns_resetiis clears it. The solution's
// infeasible entries and the load's cause of infeasibility use the same maps and add_to, but not
// the search.
#define ATT_NUMIIS 1031
#define ATT_IISSTATUS 1238
#define ATT_INFINDEX 1284
#define ATT_ROWS 1001
#define ATT_SPAREROWS 1019
#define CTL_MAXIIS 8131

// The record with a problem in the optimizer, or null without a message. The callers here treat
// null as nothing to report rather than as an error.
trnsprob *vltrns_loaded(TRNMcontext *ctx, void *libctx)
{
    trnsprob *rec = vltrns_current(ctx, (trnsctx *)libctx);
    return rec && rec->activeprob ? rec : nullptr;
}

// A failing call reads as 0, whatever it left in v, so callers cannot tell it from a true zero and
// treat both as "none".
int vltrns_intattr(TRNSprob p, int id)
{
    int v = 0;
    if (TRNSgetintattrib(p, id, &v) != 0)
        v = 0;
    return v;
}

/* ---- Resolving an IIS number ------------------------------------------------------------ */

/* Starts the search: 0 (an initial subsystem exists), -1 feasible, -2 failed. */
static int iis_start(TRNSprob p, int mode)
{
    int st = 0;
    if (TRNSiisfirst(p, mode, &st) != 0)
        return -2;
    // Status 1 is the optimizer's word for a feasible problem; other values count as a started
    // search.
    return st == 1 ? -1 : 0;
}

/* Searches on from `have` IIS until n exist or no more are found. */
static int iis_walk(TRNSprob p, int have, int n)
{
    // Each successful TRNSiisnext adds one set, so have stays equal to the number found. A
    // non-zero status ends the search early and the result is then below n: asked for 5 with 2 at
    // hand and one more to find, it returns 3. If have is already n or more, nothing is searched.
    while (have < n) {
        int st = 0;
        if (TRNSiisnext(p, &st) != 0)
            return -2;
        if (st != 0)
            break;
        ++have;
    }
    return have;
}

static int resolve_initial(TRNSprob p)
{
    int count = 0;
    if (TRNSiisstatus(p, &count, nullptr, nullptr, nullptr, nullptr) != 0)
        return -2;
    // -1 says that no search has been started yet, so one is started in mode 0.
    if (count == -1)
        return iis_start(p, 0);
    // No numbered set exists. Whether the initial subsystem is there already is decided by the
    // status attribute, and the search starts only when that is still 0.
    if (count == 0)
        return vltrns_intattr(p, ATT_IISSTATUS) == 0 ? iis_start(p, 0) : 0;
    return count;
}

// Does the least work that settles the number: sets already found cost nothing, a search under way
// is continued, and only when none was started is a new one begun. The result is n, or a smaller
// value when the sets run out.
static int resolve_numbered(TRNSprob p, int n)
{
    int num = vltrns_intattr(p, ATT_NUMIIS);
    if (num >= n)
        return n;
    if (num > 0)
        return iis_walk(p, num, n);
    int count = 0;
    if (TRNSiisstatus(p, &count, nullptr, nullptr, nullptr, nullptr) != 0)
        return -2;
    // A search was started although the attribute shows no sets; it goes on from the optimizer's
    // count instead of starting over.
    if (count >= 0)
        return count >= n ? n : iis_walk(p, count, n);
    int r = iis_start(p, n);
    // A started search is counted as having one set, so the walk has n - 1 left to find.
    return r < 0 ? r : iis_walk(p, 1, n);
}

// Finds every set and returns how many there are, which is also the number of the last one. With
// none known yet the optimizer does it in one call; otherwise the running search is carried on
// until it reports no more, which keeps the sets already numbered.
static int resolve_all(TRNSprob p)
{
    if (vltrns_intattr(p, ATT_NUMIIS) <= 0) {
        if (TRNSiisall(p) != 0)
            return -2;
        int num = vltrns_intattr(p, ATT_NUMIIS);
        return num == 0 ? -1 : num;
    }
    int st = 0;
    do {
        if (TRNSiisnext(p, &st) != 0)
            return -2;
    } while (st == 0);
    return vltrns_intattr(p, ATT_NUMIIS);
}

/* The IIS that number n stands for, -1 none, -2 after a failing call. */
static int iis_resolve(TRNSprob p, int n)
{
    if (n == 0)
        return resolve_initial(p);
    return n > 0 ? resolve_numbered(p, n) : resolve_all(p);
}

/* ---- Fetching an IIS -------------------------------------------------------------------- */

enum { W_CTYPE = 1, W_BTYPE = 2, W_DUALS = 4, W_RDCS = 8, W_ISOROWS = 16, W_ISOCOLS = 32 };

// One infeasible set. The lists are slices of block, so freeing block frees them together and none
// may be freed singly. Lists that were not asked for are null, which also tells the optimizer to
// skip them.
typedef struct iisdata {
    int nrows, ncols;
    int *rows, *cols;
    char *contype, *bndtype, *isorows, *isocols;
    double *duals, *rdcs;
    void *block;
} iisdata;

static int search_failed(TRNMcontext *ctx)
{
    vltrns_error(ctx, TRNSMSG_SEARCH_FOR_IIS);
    return TRNM_RT_ERROR;
}

/* Lays the wanted lists out in one block; 0 or 1 (out of memory). */
static int iis_alloc(iisdata *d, int want)
{
    size_t nr = (size_t)d->nrows, nc = (size_t)d->ncols;
    // Room is reserved as if every list were wanted, and the extra 8 bytes keep the size above
    // zero for an empty set.
    size_t size = 2 * sizeof(double) * (nr + nc) + sizeof(int) * (nr + nc) + 4 * (nr + nc) + 8;
    char *b = (char *)calloc(1, size);
    if (!b)
        return 1;
    d->block = b;
    // Doubles come first, then ints, then chars, so each slice is aligned without padding. The
    // offset moves on even past a list that is not wanted. With 2 rows and 3 columns, 8-byte
    // doubles and 4-byte ints, rdcs starts at 16, rows at 40, cols at 48, contype at 60, bndtype
    // at 62, isorows at 65 and isocols at 67.
    d->duals = (want & W_DUALS) ? (double *)b : nullptr;
    b += sizeof(double) * nr;
    d->rdcs = (want & W_RDCS) ? (double *)b : nullptr;
    b += sizeof(double) * nc;
    d->rows = (int *)b;
    b += sizeof(int) * nr;
    d->cols = (int *)b;
    b += sizeof(int) * nc;
    d->contype = (want & W_CTYPE) ? b : nullptr;
    b += nr;
    d->bndtype = (want & W_BTYPE) ? b : nullptr;
    b += nc;
    d->isorows = (want & W_ISOROWS) ? b : nullptr;
    b += nr;
    d->isocols = (want & W_ISOCOLS) ? b : nullptr;
    return 0;
}

static int iis_getlists(TRNSprob p, int r, iisdata *d)
{
    return TRNSgetiisdata(p, r, &d->nrows, &d->ncols, d->rows, d->cols, d->contype, d->bndtype,
                          d->duals, d->rdcs, d->isorows, d->isocols);
}

/* Sizes, then the lists wanted; TRNM_RT_OK or an error after its message. */
static int iis_fetch(TRNMcontext *ctx, TRNSprob p, int r, int want, iisdata *d)
{
    // Callers free d->block whatever the outcome, so it has to be null before the first failure
    // can happen.
    memset(d, 0, sizeof *d);
    // With null lists the optimizer fills in just the two counts, which iis_alloc needs.
    if (TRNSgetiisdata(p, r, &d->nrows, &d->ncols, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr) != 0)
        return search_failed(ctx);
    if (iis_alloc(d, want)) {
        vltrns_error(ctx, TRNSMSG_OUT_OF_MEMORY);
        return TRNM_RT_ERROR;
    }
    if (iis_getlists(p, r, d) != 0) {
        free(d->block);
        // Cleared because the caller frees the block again after an error.
        d->block = nullptr;
        return search_failed(ctx);
    }
    return TRNM_RT_OK;
}

/* ---- getiis into sets ------------------------------------------------------------------- */

static int add_to(TRNMcontext *ctx, void *set, void *obj)
{
    if (!obj || !vltrns_setmodif(set))
        return 0;
    return vltrns_ni->vlsetaddelt(ctx, set, &obj, nullptr) != 0;
}

/* The map entry of an IIS row: sets ('1', '2') after the rows. */
static TRNMlinctr row_entry(const TRNMlinctr *map, TRNSprob p, int index, char type)
{
    // The map holds the original rows first and the sets behind them, while the optimizer numbers
    // sets from 0 on their own. With 10 rows, set 2 is map[12] and row 2 is map[2]. An index out
    // of range gives null, which the callers skip.
    int nrows = vltrns_intattr(p, ATT_ORIGROWS);
    if (type == '1' || type == '2')
        return index >= 0 && index < vltrns_intattr(p, TRNS_ORIGINALSETS) ? map[nrows + index] : nullptr;
    return index >= 0 && index < nrows ? map[index] : nullptr;
}

// Needs d->contype, so the data must have been fetched with W_CTYPE. A map is asked for only when
// there are entries to translate.
static int fill_sets(TRNMcontext *ctx, trnsprob *rec, const iisdata *d, void *vars, void *ctrs)
{
    TRNSprob p = rec->activeprob;
    int ncols = vltrns_intattr(p, ATT_ORIGCOLS);
    if (d->ncols > 0) {
        TRNMmpvar *cmap = vltrns_colmap(ctx, rec);
        if (!cmap)
            return TRNM_RT_ERROR;
        for (int k = 0; k < d->ncols; ++k)
            if (d->cols[k] >= 0 && d->cols[k] < ncols && add_to(ctx, vars, cmap[d->cols[k]]))
                return TRNM_RT_ERROR;
    }
    if (d->nrows > 0) {
        TRNMlinctr *rmap = vltrns_rowmap(ctx, rec);
        if (!rmap)
            return TRNM_RT_ERROR;
        for (int k = 0; k < d->nrows; ++k)
            if (add_to(ctx, ctrs, row_entry(rmap, p, d->rows[k], d->contype[k])))
                return TRNM_RT_ERROR;
    }
    return TRNM_RT_OK;
}

/* The numbered form once n is resolved to r. */
static int iis_tosets(TRNMcontext *ctx, trnsprob *rec, int n, int r, void *vars, void *ctrs)
{
    if (r < -1)
        return search_failed(ctx);
    // Fewer sets exist than the number asked for. That is not an error: the sets stay empty.
    if (r < n)
        return TRNM_RT_OK;
    iisdata d;
    int rc = iis_fetch(ctx, rec->activeprob, r, W_CTYPE, &d);
    if (rc == TRNM_RT_OK)
        rc = fill_sets(ctx, rec, &d, vars, ctrs);
    free(d.block);
    return rc;
}

// The set is chosen by the optimizer's control CTL_MAXIIS; if that cannot be read, n becomes -1
// and iis_resolve looks for every set and returns the last.
int vltrns_getiis(TRNMcontext *ctx, void *libctx)
{
    // References are popped before the first return so that the stack is left balanced in every
    // case.
    void *vars = TRNM_POP_REF(ctx);
    void *ctrs = TRNM_POP_REF(ctx);
    trnsprob *rec = vltrns_loaded(ctx, libctx);
    if (!rec)
        return TRNM_RT_OK;
    int n = 0;
    if (TRNSgetintcontrol(rec->activeprob, CTL_MAXIIS, &n) != 0)
        n = -1;
    int r = iis_resolve(rec->activeprob, n);
    if (r < -1)
        return search_failed(ctx);
    // Emptied only after the search has succeeded, so a failed search leaves the caller's sets as
    // they were. vltrns_getiis_n empties them first.
    vltrns_emptyset(ctx, vars);
    vltrns_emptyset(ctx, ctrs);
    if (r == -1 || vltrns_intattr(rec->activeprob, ATT_ORIGCOLS) <= 0)
        return TRNM_RT_OK;
    // The resolved number is passed as the request too, so the "fewer than asked" test in
    // iis_tosets cannot apply.
    return iis_tosets(ctx, rec, r, r, vars, ctrs);
}

int vltrns_getiis_n(TRNMcontext *ctx, void *libctx)
{
    int n = TRNM_POP_INT(ctx);
    void *vars = TRNM_POP_REF(ctx);
    void *ctrs = TRNM_POP_REF(ctx);
    vltrns_emptyset(ctx, vars);
    vltrns_emptyset(ctx, ctrs);
    trnsprob *rec = vltrns_loaded(ctx, libctx);
    if (!rec || vltrns_intattr(rec->activeprob, ATT_ORIGCOLS) <= 0)
        return TRNM_RT_OK;
    return iis_tosets(ctx, rec, n, iis_resolve(rec->activeprob, n), vars, ctrs);
}

/* ---- getiis into arrays ----------------------------------------------------------------- */

enum { K_DUAL, K_TYPE, K_ISO };

static int row_code(char c)
{
    switch (c) {
    case 'L': return 2;
    case 'G': return 1;
    case 'E': return 3;
    case '1': return 5;
    case '2': return 6;
    case 'I': return 7;
    default: return 0;
    }
}

// The low four bits tell the bound, the next four the kind of column: 'L' gives 1, 'B' gives 144.
// The split is what vltrns_getiissense and vltrns_getiistype take apart again. Unknown letters
// give 0.
static int col_code(char c)
{
    switch (c) {
    case 'L': return 1;
    case 'U': return 2;
    case 'F': return 3;
    case 'I': return 128;
    case 'B': return 144;
    case 'P': return 160;
    case 'S': return 176;
    case 'R': return 192;
    default: return 0;
    }
}

// A lower bound (1) and an upper bound (2) of one column combine to 4, not to 3, which is the code
// of 'F'. Everything else is joined bit by bit: 2 and 144 give 146, and 1 with that 146 gives 4 |
// 144 = 148.
static int merge_codes(int earlier, int later)
{
    if ((earlier == 1 && (later & 15) == 2) || (earlier == 2 && (later & 15) == 1))
        return 4 | (later & 240);
    return earlier | later;
}

// Joins the entries of a column listed several times, in place, and returns the new length. Only
// neighbours are compared, so equal columns must stand next to each other. Without memory for the
// marks the lists stay unmerged and n is returned.
int vltrns_mergecoltypes(int n, int *cols, int *codes)
{
    if (n <= 0)
        return 0;
    char *drop = (char *)calloc((size_t)n, 1);
    if (!drop)
        return n;
    // Going from the end lets a run of equal columns fold into its first entry: columns 7, 7, 7
    // with codes 1, 2, 144 become 146 at the second place, then 148 at the first, and the other
    // two are dropped.
    for (int k = n - 2; k >= 0; --k)
        if (cols[k] == cols[k + 1]) {
            codes[k] = merge_codes(codes[k], codes[k + 1]);
            drop[k + 1] = 1;
        }
    int m = 0;
    for (int k = 0; k < n; ++k)
        if (!drop[k]) {
            // m never exceeds k, so the forward copy does not overwrite an entry still to be read.
            cols[m] = cols[k];
            codes[m++] = codes[k];
        }
    free(drop);
    return m;
}

/* Isolation flags of IIS r, computed by the optimizer when not known yet. */
static int fetch_isolations(TRNSprob p, int r, iisdata *d, int rows)
{
    char *flags = rows ? d->isorows : d->isocols;
    int count = rows ? d->nrows : d->ncols;
    // The first flag speaks for the whole list: -1 there means that the isolations have not been
    // worked out. The optimizer then computes them and the lists are read again into the same
    // block, which was sized by the earlier counts.
    if (count > 0 && flags[0] == -1) {
        if (TRNSiisisolations(p, r) != 0 || iis_getlists(p, r, d) != 0)
            return TRNM_RT_ERROR;
    }
    return TRNM_RT_OK;
}

static int write_rows(TRNMcontext *ctx, trnsprob *rec, void *arr, int kind, int r, iisdata *d)
{
    TRNMlinctr *map = vltrns_rowmap(ctx, rec);
    if (!arr) {
        vltrns_error(ctx, TRNSMSG_TRYING_TO_ACCESS);
        return TRNM_RT_ERROR;
    }
    if (!map)
        return TRNM_RT_ERROR;
    // For the initial subsystem (r is 0) iis_toarray fetched no isolation list, so isorows is
    // null. Both this call and the flag test below depend on r > 0 being checked first.
    if (kind == K_ISO && r > 0 && fetch_isolations(rec->activeprob, r, d, 1) != TRNM_RT_OK)
        return TRNM_RT_ERROR;
    for (int k = 0; k < d->nrows; ++k) {
        TRNMlinctr c = row_entry(map, rec->activeprob, d->rows[k], d->contype[k]);
        // Rows without a model constraint get no array entry, and the others are still written.
        if (!c)
            continue;
        int bad = kind == K_DUAL   ? vltrns_addreal(ctx, arr, c, d->duals[k])
                  : kind == K_TYPE ? vltrns_addint(ctx, arr, c, row_code(d->contype[k]))
                                   : vltrns_addbool(ctx, arr, c, r > 0 && d->isorows[k] == 1);
        if (bad)
            return TRNM_RT_ERROR;
    }
    return TRNM_RT_OK;
}

static int write_cols(TRNMcontext *ctx, trnsprob *rec, void *arr, int kind, int r, iisdata *d)
{
    TRNMmpvar *map = vltrns_colmap(ctx, rec);
    if (!arr) {
        vltrns_error(ctx, TRNSMSG_TRYING_TO_ACCESS);
        return TRNM_RT_ERROR;
    }
    if (!map)
        return TRNM_RT_ERROR;
    if (kind == K_ISO && r > 0 && fetch_isolations(rec->activeprob, r, d, 0) != TRNM_RT_OK)
        return TRNM_RT_ERROR;
    int n = d->ncols, ncols = vltrns_intattr(rec->activeprob, ATT_ORIGCOLS);
    int *codes = nullptr;
    // Only type codes are merged. Duals and isolation flags are written once per listed entry, so
    // a column that is listed twice keeps the value that vltrns_addreal or vltrns_addbool makes of
    // the second write.
    if (kind == K_TYPE) {
        codes = (int *)calloc((size_t)n, sizeof(int));
        if (!codes) {
            vltrns_error(ctx, TRNSMSG_OUT_OF_MEMORY);
            return TRNM_RT_ERROR;
        }
        for (int k = 0; k < n; ++k)
            codes[k] = col_code(d->bndtype[k]);
        // Shortens d->cols along with codes, so the loop below must run to the new n and not to
        // d->ncols.
        n = vltrns_mergecoltypes(n, d->cols, codes);
    }
    int rc = TRNM_RT_OK;
    for (int k = 0; k < n && rc == TRNM_RT_OK; ++k) {
        int j = d->cols[k];
        if (j < 0 || j >= ncols || !map[j])
            continue;
        int bad = kind == K_DUAL   ? vltrns_addreal(ctx, arr, map[j], d->rdcs[k])
                  : kind == K_TYPE ? vltrns_addint(ctx, arr, map[j], codes[k])
                                   : vltrns_addbool(ctx, arr, map[j], r > 0 && d->isocols[k] == 1);
        if (bad)
            rc = TRNM_RT_ERROR;
    }
    // Null for the other kinds, which free accepts; the loop therefore ends through rc instead of
    // returning.
    free(codes);
    return rc;
}

// Indexed by K_DUAL, K_TYPE, K_ISO. The row types need no extra bit because W_CTYPE is requested
// in each case.
static const int row_wants[] = {W_DUALS, 0, W_ISOROWS};
static const int col_wants[] = {W_RDCS, W_BTYPE, W_ISOCOLS};

// The common body of the six functions below: rows selects constraints or variables, kind the
// value written. The array is not emptied first, so entries outside the set keep what they held.
static int iis_toarray(TRNMcontext *ctx, void *libctx, int rows, int kind)
{
    int n = TRNM_POP_INT(ctx);
    void *arr = TRNM_POP_REF(ctx);
    trnsprob *rec = vltrns_loaded(ctx, libctx);
    if (!rec || vltrns_intattr(rec->activeprob, rows ? ATT_ORIGROWS : ATT_ORIGCOLS) <= 0)
        return TRNM_RT_OK;
    TRNSprob p = rec->activeprob;
    int r = iis_resolve(p, n);
    if (r < -1)
        return search_failed(ctx);
    // Asking for number 5 when 3 exist leaves the array unchanged and is not an error.
    if (r < n)
        return TRNM_RT_OK;
    int want = W_CTYPE | (rows ? row_wants[kind] : col_wants[kind]);
    // The initial subsystem has no isolation data; write_rows and write_cols then put false for
    // each of its members.
    if (kind == K_ISO && r == 0)
        want = W_CTYPE;
    iisdata d;
    int rc = iis_fetch(ctx, p, r, want, &d);
    // An empty side is skipped, so the writers can count on at least one entry.
    if (rc == TRNM_RT_OK && (rows ? d.nrows : d.ncols) > 0)
        rc = rows ? write_rows(ctx, rec, arr, kind, r, &d) : write_cols(ctx, rec, arr, kind, r, &d);
    free(d.block);
    return rc;
}

int vltrns_getiis_cdual(TRNMcontext *ctx, void *libctx) { return iis_toarray(ctx, libctx, 1, K_DUAL); }
int vltrns_getiis_ctype(TRNMcontext *ctx, void *libctx) { return iis_toarray(ctx, libctx, 1, K_TYPE); }
int vltrns_getiis_ciso(TRNMcontext *ctx, void *libctx) { return iis_toarray(ctx, libctx, 1, K_ISO); }
int vltrns_getiis_vrdc(TRNMcontext *ctx, void *libctx) { return iis_toarray(ctx, libctx, 0, K_DUAL); }
int vltrns_getiis_vtype(TRNMcontext *ctx, void *libctx) { return iis_toarray(ctx, libctx, 0, K_TYPE); }
int vltrns_getiis_viso(TRNMcontext *ctx, void *libctx) { return iis_toarray(ctx, libctx, 0, K_ISO); }

/* ---- Small functions -------------------------------------------------------------------- */

int vltrns_isiisvalid(TRNMcontext *ctx, void *libctx)
{
    int n = TRNM_POP_INT(ctx);
    trnsprob *rec = vltrns_loaded(ctx, libctx);
    // iis_resolve may search for further sets to answer this, so the test can take time and leaves
    // the sets it found in the optimizer. With 3 sets in total, 3 is valid, while 4 resolves to 3
    // and is not.
    int valid = rec && n > 0 && vltrns_intattr(rec->activeprob, ATT_ORIGCOLS) > 0 &&
                iis_resolve(rec->activeprob, n) == n;
    TRNM_PUSH_INT(ctx, valid ? TRNM_TRUE : TRNM_FALSE);
    return TRNM_RT_OK;
}

int vltrns_resetiis(TRNMcontext *ctx, void *libctx)
{
    trnsprob *rec = vltrns_loaded(ctx, libctx);
    if (!rec)
        return TRNM_RT_OK;
    vltrns_dropmaps(rec, 0);
    return TRNSiisclear(rec->activeprob) == 0 ? TRNM_RT_OK : TRNM_RT_ERROR;
}

int vltrns_getiissense(TRNMcontext *ctx, void *libctx)
{
    (void)libctx;
    int code = TRNM_POP_INT(ctx);
    // Keeps the bound part of a code: 148 gives 4. Row codes fit into these bits and come back
    // unchanged.
    TRNM_PUSH_INT(ctx, code & 15);
    return TRNM_RT_OK;
}

int vltrns_getiistype(TRNMcontext *ctx, void *libctx)
{
    (void)libctx;
    int code = TRNM_POP_INT(ctx);
    // Keeps the kind of column: 148 gives 144, and a row code or a plain bound gives 0.
    TRNM_PUSH_INT(ctx, code & 240);
    return TRNM_RT_OK;
}

/* ---- Infeasible entries of the solution ------------------------------------------------- */

static int add_cols(TRNMcontext *ctx, trnsprob *rec, const int *idx, int n, void *set)
{
    int ncols = vltrns_intattr(rec->activeprob, ATT_ORIGCOLS);
    // Tested before the map is asked for, so an empty list or a finalised set costs no map.
    if (n <= 0 || !vltrns_setmodif(set))
        return TRNM_RT_OK;
    TRNMmpvar *map = vltrns_colmap(ctx, rec);
    if (!map)
        return TRNM_RT_ERROR;
    for (int k = 0; k < n; ++k)
        if (idx[k] >= 0 && idx[k] < ncols && add_to(ctx, set, map[idx[k]]))
            return TRNM_RT_ERROR;
    return TRNM_RT_OK;
}

static int add_rows(TRNMcontext *ctx, trnsprob *rec, const int *idx, int n, void *set)
{
    int nrows = vltrns_intattr(rec->activeprob, ATT_ORIGROWS);
    if (n <= 0 || !vltrns_setmodif(set))
        return TRNM_RT_OK;
    TRNMlinctr *map = vltrns_rowmap(ctx, rec);
    if (!map)
        return TRNM_RT_ERROR;
    for (int k = 0; k < n; ++k)
        if (idx[k] >= 0 && idx[k] < nrows && add_to(ctx, set, map[idx[k]]))
            return TRNM_RT_ERROR;
    return TRNM_RT_OK;
}

// n holds the sizes found by the caller's first query, in the order columns, rows, rows, columns,
// and sets follows the same order. Their sum must be above zero.
static int infeas_lists(TRNMcontext *ctx, trnsprob *rec, const int n[4], void *sets[4])
{
    TRNSprob p = rec->activeprob;
    size_t total = (size_t)n[0] + n[1] + n[2] + n[3];
    int *block = (int *)calloc(total, sizeof(int));
    if (!block) {
        vltrns_error(ctx, TRNSMSG_OUT_OF_MEMORY);
        return TRNM_RT_ERROR;
    }
    // One block cut into four lists: sizes 2, 1, 3, 4 start at 0, 2, 3 and 6 of 10 ints.
    int *pc = block, *pr = pc + n[0], *dr = pr + n[1], *dc = dr + n[2];
    int c[4];
    int rc = TRNM_RT_OK;
    if (TRNSgetinfeas(p, &c[0], &c[1], &c[2], &c[3], pc, pr, dr, dc) != 0) {
        vltrns_error(ctx, TRNSMSG_ERROR_WHEN_EXECUTING, "TRNSgetinfeas");
        rc = TRNM_RT_ERROR;
    }
    if (rc == TRNM_RT_OK)
        rc = add_cols(ctx, rec, pc, n[0], sets[0]);
    if (rc == TRNM_RT_OK)
        rc = add_cols(ctx, rec, dc, n[3], sets[3]);
    if (rc == TRNM_RT_OK)
        rc = add_rows(ctx, rec, pr, n[1], sets[1]);
    if (rc == TRNM_RT_OK)
        rc = add_rows(ctx, rec, dr, n[2], sets[2]);
    free(block);
    return rc;
}

int vltrns_getinfeas(TRNMcontext *ctx, void *libctx)
{
    void *sets[4];
    // The loop variable is a reference to the array element, so the popped value is stored in
    // sets. Index 0 is the reference on top of the stack.
    for (void *&s : sets)
        s = TRNM_POP_REF(ctx);
    // Done before looking for a problem, so stale contents do not survive when there is none.
    for (void *s : sets)
        vltrns_emptyset(ctx, s);
    trnsprob *rec = vltrns_loaded(ctx, libctx);
    if (!rec || vltrns_intattr(rec->activeprob, ATT_ORIGCOLS) <= 0)
        return TRNM_RT_OK;
    int n[4] = {0, 0, 0, 0};
    if (TRNSgetinfeas(rec->activeprob, &n[0], &n[1], &n[2], &n[3], nullptr, nullptr, nullptr,
                      nullptr) != 0) {
        vltrns_error(ctx, TRNSMSG_ERROR_WHEN_EXECUTING, "TRNSgetinfeas");
        return TRNM_RT_ERROR;
    }
    if (n[0] + n[1] + n[2] + n[3] == 0)
        return TRNM_RT_OK;
    return infeas_lists(ctx, rec, n, sets);
}

/* ---- Cause of infeasibility ------------------------------------------------------------- */

static int cause_of_presolve(TRNMcontext *ctx, trnsprob *rec, void *vars, void *ctrs)
{
    TRNSprob p = rec->activeprob;
    int index = vltrns_intattr(p, ATT_INFINDEX), rows = vltrns_intattr(p, ATT_ROWS);
    if (index < 0)
        return TRNM_RT_OK;
    if (index < rows) {
        if (!vltrns_setmodif(ctrs))
            return TRNM_RT_OK;
        TRNMlinctr *map = vltrns_rowmap(ctx, rec);
        return !map || add_to(ctx, ctrs, map[index]) ? TRNM_RT_ERROR : TRNM_RT_OK;
    }
    int spare = vltrns_intattr(p, ATT_SPAREROWS);
    if (index < rows + spare)
        return TRNM_RT_ERROR;
    int col = index - rows - spare;
    if (!vltrns_setmodif(vars))
        return TRNM_RT_OK;
    TRNMmpvar *map = vltrns_colmap(ctx, rec);
    if (!map || col >= vltrns_intattr(p, ATT_ORIGCOLS))
        return TRNM_RT_ERROR;
    return add_to(ctx, vars, map[col]) ? TRNM_RT_ERROR : TRNM_RT_OK;
}

int vltrns_getinfcause(TRNMcontext *ctx, void *libctx)
{
    // Popped and emptied first, so the sets come back empty whenever no cause can be named.
    void *vars = TRNM_POP_REF(ctx);
    void *ctrs = TRNM_POP_REF(ctx);
    vltrns_emptyset(ctx, vars);
    vltrns_emptyset(ctx, ctrs);
    trnsprob *rec = vltrns_loaded(ctx, libctx);
    if (!rec)
        return TRNM_RT_OK;
    /* A load refused for inconsistent bounds leaves the optimizer with its
     * former (loaded) problem, so the variable is the cause whatever the
     * optimizer's state says. */
    if (rec->badvar || !(vltrns_intattr(rec->activeprob, ATT_PRESOLVESTATE) & 1))
        return add_to(ctx, vars, rec->badvar) ? TRNM_RT_ERROR : TRNM_RT_OK;
    // Reached only with no refused bound and with bit 1 of the presolve state set. Otherwise the
    // answer is rec->badvar alone, and a null one leaves the set of variables empty.
    return cause_of_presolve(ctx, rec, vars, ctrs);
}
