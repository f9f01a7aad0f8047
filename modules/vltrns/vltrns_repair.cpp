/*
 * vltrns: infeasibility repair. The model's penalty arrays, indexed by
 * constraints or variables, become vectors by optimizer row and column; the
 * optimizer relaxes the problem with them (or with one preference per kind
 * of limit) and solves the relaxed problem, whose status and objective are
 * then reported to the runtime. That status refresh is also entry 1 of the
 * table the module offers other modules. Every form exists as a procedure
 * and as a deprecated function returning the optimizer's repair status.
 */
#include <stdlib.h>
#include <string.h>

#include "vltrns.h"

/* ---- Status refresh --------------------------------------------------------------------- */

/* Status word and objective of a MIP status 3-7; 0 or 1 (not decisive). */
static int mip_status(TRNSprob p, int mip, trnsprob *rec, int *word, double *obj)
{
    // Indexed by the status minus TRNS_MIP_NO_SOL_FOUND: status 3 takes entry 0 and gives word 4,
    // status 6 takes entry 3 and gives word 3. The entries must follow the order of the
    // optimizer's codes.
    static const int words[] = {4, 5, 6, 3, 8};
    if (mip < TRNS_MIP_NO_SOL_FOUND || mip > TRNS_MIP_UNBOUNDED)
        return 1;
    *word = words[mip - TRNS_MIP_NO_SOL_FOUND];
    *obj = 0;
    if (mip == TRNS_MIP_SOLUTION || mip == TRNS_MIP_OPTIMAL) {
        TRNSgetdblattrib(p, ATT_MIPOBJVAL, obj);
        rec->solstatus |= SOL_MIP;
    }
    return 0;
}

// Used when the MIP status decides nothing. The word combines a low bit taken from the presolve
// state with the flag for the LP status; a result of 1 means the status lies outside 0-7.
static int lp_status(TRNSprob p, int *word, double *obj)
{
    static const int adds[] = {0, PST_OPT, PST_INF, PST_OTH, PST_UNF, PST_UNB, PST_OTH, PST_OTH};
    int lp = vltrns_intattr(p, ATT_LPSTATUS);
    if (lp < 0 || lp > 7)
        return 1;
    *word = 0;
    *obj = 0;
    // Without bit 128 the LP objective is not read and 0 is reported. With it, LP status 1 gives
    // the word 1 | PST_OPT, while status 0 adds nothing and leaves 1.
    if (vltrns_intattr(p, ATT_PRESOLVESTATE) & 128) {
        *word = 1;
        TRNSgetdblattrib(p, ATT_LPOBJVAL, obj);
    }
    *word |= adds[lp];
    return 0;
}

/* Reports the optimizer's status; 0, or 2 when it is outside the known range. */
static int refresh(TRNMcontext *ctx, trnsprob *rec)
{
    TRNSprob p = rec->activeprob;
    // Clears SOL_MIP and SOL_RANGES with the rest, so ranges cached from an earlier solve are
    // computed again at the next request. This happens even when the status turns out to be
    // unknown.
    rec->solstatus = 0;
    int mip = vltrns_intattr(p, ATT_MIPSTATUS), word = 0;
    double obj = 0;
    int unknown = mip > 7 || mip < 0;
    if (!unknown && mip_status(p, mip, rec, &word, &obj) != 0)
        unknown = lp_status(p, &word, &obj);
    if (unknown)
        return 2;
    vltrns_mx->setprobstat(ctx, word, obj);
    return 0;
}

int vltrns_refreshstatus(TRNMcontext *ctx, void *libctx)
{
    trnsprob *rec = vltrns_loaded(ctx, libctx);
    if (!rec || !vltrns_mx)
        return 2;
    return refresh(ctx, rec);
}

/* ---- Penalty vectors -------------------------------------------------------------------- */

/* Copies a model array over constraints (rows) or variables into vec. */
static void fill_vector(TRNMcontext *ctx, trnsprob *rec, void *arr, int rows, double *vec, int n)
{
    void *set = vltrns_firstset(arr);
    // vec must arrive zero-filled: a missing or empty array, an element without a row or column
    // and an index without a value all leave the 0 in place.
    if (!set || vltrns_ni->TRNMgetarrsize(arr) == 0)
        return;
    int offset = rows ? vltrns_rowoffset(rec) : 0;
    for (int pos = vltrns_ni->TRNMgetfirstsetndx(set); pos <= vltrns_ni->TRNMgetlastsetndx(set);
         ++pos) {
        void *obj = nullptr;
        if (!vltrns_ni->vlgetelsetval(ctx, set, pos, &obj) || !obj)
            continue;
        int k = rows ? vltrns_ni->vlgetctrrow(ctx, obj) : vltrns_ni->vlgetvarcol(ctx, obj);
        // The offset counts in the upper test, since vec is indexed by optimizer row. With n = 10
        // and offset 1, row 8 lands in entry 9 and row 9 is skipped.
        if (k < 0 || k + offset >= n)
            continue;
        double v = 0;
        if (vltrns_ni->TRNMgetarrval(arr, &pos, &v) == 0)
            vec[k + offset] = v;
    }
}

typedef struct repairargs {
    void *arrays[8];   /* rows 1, 2, columns 1, 2, rows 3, 4, columns 3, 4 */
    int narrays;       /* 4 or 8 */
    const char *type;
    double delta;
    const char *options;
} repairargs;

static int weighted_call(trnsprob *rec, const repairargs *a, double *const v[8], int *status)
{
    char phase = a->type ? a->type[0] : 'd';
    if (a->narrays == 4)
        return TRNSrepairweightedinfeas(rec->activeprob, status, v[0], v[1], v[2], v[3], phase,
                                        a->delta, a->options);
    return TRNSrepairweightedinfeasbounds(rec->activeprob, status, v[0], v[1], v[2], v[3], v[4],
                                          v[5], v[6], v[7], phase, a->delta, a->options);
}

static int weighted(TRNMcontext *ctx, void *libctx, const repairargs *a, int *status)
{
    trnsprob *rec = vltrns_loaded(ctx, libctx);
    *status = 4;
    // Nothing loaded, or no columns, is not an error: the call succeeds and the deprecated forms
    // push the 4 set above.
    if (!rec)
        return TRNM_RT_OK;
    int ncols = vltrns_intattr(rec->activeprob, ATT_ORIGCOLS), nrows = vltrns_intattr(rec->activeprob, ATT_ORIGROWS);
    if (ncols <= 0)
        return TRNM_RT_OK;
    if (nrows < 0)
        nrows = 0;
    // Half the arrays are over rows and half over columns. With 4 arrays, 10 rows and 20 columns
    // that is 2 * 30 + 1 = 61 reals, and the vectors start at 0, 10, 20 and 40.
    double *block = (double *)calloc((size_t)(a->narrays / 2) * (nrows + ncols) + 1, sizeof(double));
    if (!block) {
        vltrns_error(ctx, TRNSMSG_OUT_OF_MEMORY);
        return TRNM_RT_ERROR;
    }
    double *v[8] = {};
    double *b = block;
    for (int k = 0; k < a->narrays; ++k) {
        // Bit 1 of k separates the kinds: 0, 1, 4 and 5 are over constraints, 2, 3, 6 and 7 over
        // variables, matching the order of the arrays field.
        int rows = (k & 2) == 0;
        v[k] = b;
        b += rows ? nrows : ncols;
        fill_vector(ctx, rec, a->arrays[k], rows, v[k], rows ? nrows : ncols);
    }
    int rc = weighted_call(rec, a, v, status);
    // The vectors in v point into block, so it can go only after the optimizer call, and it goes
    // before the test so that both outcomes release it.
    free(block);
    if (rc != 0) {
        vltrns_error(ctx, TRNSMSG_ERROR_WHEN_EXECUTING, "TRNSrepairweightedinfeas");
        return TRNM_RT_ERROR;
    }
    refresh(ctx, rec);
    return TRNM_RT_OK;
}

/* Pops n arrays, then (with `full`) type, delta and options. */
static void pop_args(TRNMcontext *ctx, repairargs *a, int n, int full)
{
    // The short forms rely on this: type stays null, so weighted_call picks its default, and
    // options is passed on as null.
    memset(a, 0, sizeof *a);
    a->narrays = n;
    for (int k = 0; k < n; ++k)
        a->arrays[k] = TRNM_POP_REF(ctx);
    a->delta = 0.001;
    if (full) {
        a->type = TRNM_POP_STRING(ctx);
        a->delta = TRNM_POP_REAL(ctx);
        a->options = TRNM_POP_STRING(ctx);
    }
}

// Pops every argument before anything can fail, so the stack is consumed even when no problem is
// loaded. A deprecated form pushes its status on failure as well.
static int weighted_form(TRNMcontext *ctx, void *libctx, int n, int full, int deprec)
{
    repairargs a;
    pop_args(ctx, &a, n, full);
    int status = 0;
    int rc = weighted(ctx, libctx, &a, &status);
    if (deprec)
        TRNM_PUSH_INT(ctx, status);
    return rc;
}

int vltrns_repair4(TRNMcontext *ctx, void *libctx) { return weighted_form(ctx, libctx, 4, 0, 0); }
int vltrns_repair4_d(TRNMcontext *ctx, void *libctx) { return weighted_form(ctx, libctx, 4, 0, 1); }
int vltrns_repair4t(TRNMcontext *ctx, void *libctx) { return weighted_form(ctx, libctx, 4, 1, 0); }
int vltrns_repair4t_d(TRNMcontext *ctx, void *libctx) { return weighted_form(ctx, libctx, 4, 1, 1); }
int vltrns_repair8(TRNMcontext *ctx, void *libctx) { return weighted_form(ctx, libctx, 8, 1, 0); }
int vltrns_repair8_d(TRNMcontext *ctx, void *libctx) { return weighted_form(ctx, libctx, 8, 1, 1); }

/* ---- Preference forms ------------------------------------------------------------------- */

static int preference(TRNMcontext *ctx, void *libctx, const char *type, const double r[5],
                      int *status)
{
    trnsprob *rec = vltrns_loaded(ctx, libctx);
    *status = 0;
    // Here a call without a loaded problem reports status 0, where the weighted forms give 4.
    if (!rec)
        return TRNM_RT_OK;
    // A type that does not have exactly three characters is replaced as a whole by the default, so
    // t[0] to t[2] can be read.
    const char *t = type && strlen(type) == 3 ? type : "cog";
    if (TRNSrepairinfeas(rec->activeprob, status, t[0], t[1], t[2], r[0], r[1], r[2], r[3],
                         r[4]) != 0) {
        vltrns_error(ctx, TRNSMSG_ERROR_WHEN_EXECUTING, "TRNSrepairinfeas");
        return TRNM_RT_ERROR;
    }
    refresh(ctx, rec);
    return TRNM_RT_OK;
}

static int preference_form(TRNMcontext *ctx, void *libctx, int reals, int deprec)
{
    const char *type = TRNM_POP_STRING(ctx);
    // The short form runs on these defaults; the long one replaces all five in the order popped.
    double r[5] = {1.0, 1.0, 1.0, 1.0, 0.001};
    if (reals)
        for (double &x : r)
            x = TRNM_POP_REAL(ctx);
    int status = 0;
    int rc = preference(ctx, libctx, type, r, &status);
    if (deprec)
        TRNM_PUSH_INT(ctx, status);
    return rc;
}

int vltrns_repairp(TRNMcontext *ctx, void *libctx) { return preference_form(ctx, libctx, 1, 0); }
int vltrns_repairp_d(TRNMcontext *ctx, void *libctx) { return preference_form(ctx, libctx, 1, 1); }
int vltrns_repair1(TRNMcontext *ctx, void *libctx) { return preference_form(ctx, libctx, 0, 0); }
int vltrns_repair1_d(TRNMcontext *ctx, void *libctx) { return preference_form(ctx, libctx, 0, 1); }
