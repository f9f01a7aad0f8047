/*
 * vltrns: small functions that read or change the loaded problem directly:
 * the bounds of a variable's column (`getlb`, `getub`, `setlb`, `setub`),
 * the matrix names of variables and constraints (`getname`) and the
 * integrality test of solution values (`isintegral` of a variable or a
 * set) and the sensitivity range of one column or row (`getsensrng`). A
 * variable that is not a column of the loaded matrix has the default
 * bounds and no name.
 */
#include <float.h>
#include <math.h>

#include "vltrns.h"

static trnsprob *bounds_record(TRNMcontext *ctx, void *libctx)
{
    trnsprob *rec = vltrns_current(ctx, (trnsctx *)libctx);
    return rec && rec->activeprob ? rec : nullptr;
}

/* The loaded column of v, or -1. */
static int column_of(TRNMcontext *ctx, void *v)
{
    return v ? vltrns_ni->vlgetvarcol(ctx, v) : -1;
}

static int get_bound(TRNMcontext *ctx, void *libctx, int upper)
{
    void *v = TRNM_POP_REF(ctx);
    double value = upper ? DBL_MAX : 0;
    trnsprob *rec = bounds_record(ctx, libctx);
    int col = column_of(ctx, v);
    double b;
    if (rec && col >= 0 &&
        (upper ? TRNSgetub(rec->activeprob, &b, col, col) : TRNSgetlb(rec->activeprob, &b, col, col)) == 0)
        value = b;
    TRNM_PUSH_REAL(ctx, value);
    return TRNM_RT_OK;
}

static int set_bound(TRNMcontext *ctx, void *libctx, char type)
{
    void *v = TRNM_POP_REF(ctx);
    double value = TRNM_POP_REAL(ctx);
    trnsprob *rec = bounds_record(ctx, libctx);
    int col = column_of(ctx, v);
    if (!rec || col < 0)
        return TRNM_RT_OK;
    return TRNSchgbounds(rec->activeprob, 1, &col, &type, &value) == 0 ? TRNM_RT_OK : TRNM_RT_ERROR;
}

int vltrns_getlb(TRNMcontext *ctx, void *libctx) { return get_bound(ctx, libctx, 0); }
int vltrns_getub(TRNMcontext *ctx, void *libctx) { return get_bound(ctx, libctx, 1); }
int vltrns_setlb(TRNMcontext *ctx, void *libctx) { return set_bound(ctx, libctx, 'L'); }
int vltrns_setub(TRNMcontext *ctx, void *libctx) { return set_bound(ctx, libctx, 'U'); }

const char *vltrns_matrix_name(TRNMcontext *ctx, int kind, int index)
{
    const char *name = vltrns_mx->getmatname(ctx, kind, index);
    if (!name) {
        vltrns_mx->genmatnames(ctx, (void *)1, nullptr, 0);
        name = vltrns_mx->getmatname(ctx, kind, index);
    }
    return name ? name : "";
}

int vltrns_getname_v(TRNMcontext *ctx, void *libctx)
{
    (void)libctx;
    void *v = TRNM_POP_REF(ctx);
    int col = vltrns_mx ? column_of(ctx, v) : -1;
    const char *name = col >= 0 ? vltrns_matrix_name(ctx, 0, col) : "";
    TRNM_PUSH_STRING(ctx, vltrns_ni->vldictword(ctx, name));
    return TRNM_RT_OK;
}

int vltrns_getname_c(TRNMcontext *ctx, void *libctx)
{
    (void)libctx;
    void *c = TRNM_POP_REF(ctx);
    int num = c && vltrns_mx ? vltrns_ni->vlgetctrrow(ctx, c) : -1;
    const char *name = "";
    if (num >= 0)
        name = vltrns_matrix_name(ctx, 1, num);
    else if (num < -1)
        name = vltrns_matrix_name(ctx, 2, num);
    TRNM_PUSH_STRING(ctx, vltrns_ni->vldictword(ctx, name));
    return TRNM_RT_OK;
}

/* Whether x lies within tol of its nearest integer. */
int vltrns_integral(double x, double tol)
{
    double nearest = x > 0 ? floor(x + 0.5) : ceil(x - 0.5);
    return tol >= fabs(x - nearest);
}

int vltrns_isintegral_v(TRNMcontext *ctx, void *libctx)
{
    void *v = TRNM_POP_REF(ctx);
    trnsprob *rec = bounds_record(ctx, libctx);
    double tol = 0;
    if (!rec || TRNSgetdblcontrol(rec->activeprob, TRNS_MIPTOL, &tol) != 0)
        tol = 0;
    double x = v ? vltrns_ni->vlgetvsol(ctx, v) : 0;
    TRNM_PUSH_INT(ctx, vltrns_integral(x, tol) ? TRNM_TRUE : TRNM_FALSE);
    return TRNM_RT_OK;
}

/* isintegral over a set: every element from the first position to the
 * last; a null or empty set is integral. */
int vltrns_isintegral_set(TRNMcontext *ctx, void *libctx)
{
    void *set = TRNM_POP_REF(ctx);
    trnsprob *rec = bounds_record(ctx, libctx);
    double tol = 0;
    if (!rec || TRNSgetdblcontrol(rec->activeprob, TRNS_MIPTOL, &tol) != 0)
        tol = 0;
    int size = set ? vltrns_ni->TRNMgetsetsize(set) : 0, ok = 1;
    for (int p = 1; ok && p <= size; p++) {
        void *v = nullptr;
        if (vltrns_ni->vlgetelsetval(ctx, set, p, &v) && v)
            ok = vltrns_integral(vltrns_ni->vlgetvsol(ctx, v), tol);
    }
    TRNM_PUSH_INT(ctx, ok ? TRNM_TRUE : TRNM_FALSE);
    return TRNM_RT_OK;
}

/* getsensrng (type, entity): the lower or (type 1) upper limit of the
 * objective range of a column or the right-hand-side range of a row;
 * 0 for an entity that is not in the matrix. */
static int sensrng(TRNMcontext *ctx, void *libctx, int isrow)
{
    int type = TRNM_POP_INT(ctx);
    void *obj = TRNM_POP_REF(ctx);
    trnsprob *rec = bounds_record(ctx, libctx);
    int index = -1;
    if (obj)
        index = isrow ? vltrns_ni->vlgetctrrow(ctx, obj) : vltrns_ni->vlgetvarcol(ctx, obj);
    if (!rec || index < 0) {
        TRNM_PUSH_REAL(ctx, 0.0);
        return TRNM_RT_OK;
    }
    if (isrow)
        index += vltrns_rowoffset(rec);
    double lo = 0, up = 0;
    int rc = isrow ? TRNSrhssa(rec->activeprob, 1, &index, &lo, &up)
                   : TRNSobjsa(rec->activeprob, 1, &index, &lo, &up);
    if (rc != 0)
        return TRNM_RT_ERROR;
    TRNM_PUSH_REAL(ctx, type == 1 ? up : lo);
    return TRNM_RT_OK;
}

int vltrns_getsensrng_v(TRNMcontext *ctx, void *libctx) { return sensrng(ctx, libctx, 0); }
int vltrns_getsensrng_c(TRNMcontext *ctx, void *libctx) { return sensrng(ctx, libctx, 1); }
