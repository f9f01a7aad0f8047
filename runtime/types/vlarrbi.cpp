/*
 * Built-ins of arrays: creation and release, the address, word and value
 * of an entry, the indexing set of a dimension, the number of dimensions
 * and of entries, the reset of a level tree, the deletion of one entry of
 * a dynamic array and the dynamic test (operand orders: vlarray.h).
 *
 * Every access goes through the access functions the array holds, so
 * that the first access of an array chooses its storage.
 */
#include "vlarray.h"
#include "vlarrstack.h"
#include "vlbiserv.h"
#include "vlmsg.h"
#include "vlopcodes.h"
#include "vlrefcheck.h"

int arr_noarray(TRNMcontext *ctx)
{
    vlerror(ctx, VLE_UNINITIALIZED, "array");
    return VLST_ERROR;
}

/* ---- 14, 15: creation and release ----------------------------------------------- */

int scnewarray(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    uint32_t type = t->u;
    int32_t n = t[-1].i;
    if (n >= 1 && !arr_hascells(ctx, t - 2, n))
        return vlbi_badoperands(ctx, "newarray");
    if (n < 1) {
        ctx->top = t - 1;
        arr_putref(ctx->top, nullptr);
        vlerror(ctx, VLE_NULL_DIM);
        return VLST_ERROR;
    }
    vlset *small[ARRTUPLE_SMALL];
    vlset **sv = n <= ARRTUPLE_SMALL ? small : new vlset *[(size_t)n];
    int status = 0;
    for (int k = 0; k < n && !status; k++) {
        sv[k] = vlrefset(ctx, t[-2 - k].p);
        if (!sv[k]) {
            vlerror(ctx, VLE_UNINITIALIZED, "set");
            status = VLST_ERROR;
        }
    }
    vlarray *a = status ? nullptr : newarray(ctx, type, n, sv);
    if (sv != small)
        delete[] sv;
    ctx->top = t - 1 - n;
    arr_putref(ctx->top, a);
    return status ? status : a ? 0 : VLST_ERROR;
}

int scdelarray(TRNMcontext *ctx)
{
    vlarray *a = vlrefarray(ctx, ctx->top->p);
    ctx->top--;
    if (a)
        deldyntab(ctx, a);
    return 0;
}

/* ---- 16, 17, 18: entries ------------------------------------------------------------ */

/* The entry address from the write function, with the operands popped
 * down to the result cell; null after a message. */
static void *entry_ref(TRNMcontext *ctx, int *status, uint32_t *code = nullptr)
{
    vlcell *t = ctx->top;
    vlarray *a = vlrefarray(ctx, t->p);
    *status = 0;
    if (!a) {
        *status = arr_noarray(ctx);
        return nullptr;
    }
    if (!arr_hascells(ctx, t - 1, a->ndim)) {
        *status = vlbi_badoperands(ctx, "arrref");
        return nullptr;
    }
    if (code)
        *code = arr_code(a);
    arrtuple tu;
    arr_taketuple(&tu, t - 1, a->ndim);
    void *addr = a->wref(ctx, a, tu.v);
    arrtuple_done(&tu);
    ctx->top = t - a->ndim;
    if (!addr)
        *status = VLST_ERROR;
    return addr;
}

int vlarr_entryref(TRNMcontext *ctx, uint32_t *code)
{
    int status;
    void *addr = entry_ref(ctx, &status, code);
    if (!status)
        arr_putref(ctx->top, addr);
    return status;
}

int scarrref(TRNMcontext *ctx) { return vlarr_entryref(ctx, nullptr); }

int scarrget(TRNMcontext *ctx)
{
    int status;
    uint32_t code = 0;
    void *addr = entry_ref(ctx, &status, &code);
    if (status)
        return status;
    if (code == VLTY_STRING || arr_isobjcode(code))
        arr_putref(ctx->top, arr_obj(addr)); /* a 4-byte reference slot */
    else if (code == VLTY_BOOL)
        arr_putint(ctx->top, (int32_t)(signed char)*(const unsigned char *)addr);
    else
        arr_putint(ctx->top, *(int32_t *)addr);
    return status;
}

int scarrget8(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    vlarray *a = vlrefarray(ctx, t->p);
    if (!a)
        return arr_noarray(ctx);
    if (!arr_hascells(ctx, t - 1, a->ndim))
        return vlbi_badoperands(ctx, "arrget");
    arrtuple tu;
    arr_taketuple(&tu, t - 1, a->ndim);
    vlcell v;
    v.r = 0;
    int status = a->rget(ctx, a, tu.v, &v);
    arrtuple_done(&tu);
    ctx->top = t - a->ndim;
    *ctx->top = v;
    return status;
}

/* ---- 19, 20, 21, 176: queries ---------------------------------------------------------- */

int scarrindexset(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    vlarray *a = vlrefarray(ctx, t->p);
    int32_t k = t[-1].i;
    ctx->top = t - 1;
    if (!a)
        return arr_noarray(ctx);
    if (k < 0 || k >= a->ndim) {
        vlerror(ctx, VLE_WRONG_DIM);
        return VLST_ERROR;
    }
    arr_putref(ctx->top, arr_set(a, k));
    return 0;
}

int scarrdim(TRNMcontext *ctx)
{
    vlarray *a = vlrefarray(ctx, ctx->top->p);
    if (!a)
        return arr_noarray(ctx);
    arr_putint(ctx->top, a->ndim);
    return 0;
}

int scarrsize(TRNMcontext *ctx)
{
    vlarray *a = vlrefarray(ctx, ctx->top->p);
    if (!a)
        return arr_noarray(ctx);
    arr_putint(ctx->top, a->nbelt);
    return 0;
}

int scarrisdyn(TRNMcontext *ctx)
{
    vlarray *a = vlrefarray(ctx, ctx->top->p);
    if (!a)
        return arr_noarray(ctx);
    arr_putint(ctx->top, arr_isdyn(a));
    return 0;
}

/* ---- 23, 24: reset and deletion ------------------------------------------------------------ */

void arr_reset(TRNMcontext *ctx, vlarray *a)
{
    if (!arr_istree(a) || arr_haspair(a, VLARR_PAIR_INIT))
        return;
    /* the entries leave the array that stays: constraints leave their problem */
    if (a->root)
        arr_droptree(ctx, a, (uintptr_t *)&a->root, 0);
    if (a->nbelt != 0)
        vlerror(ctx, VLE_INTERNAL, "deldyntab", "nbelt<>0");
    if (arr_isfirst(a))
        arr_setpair(a, VLARR_PAIR_FIRST);
}

int scresetarr(TRNMcontext *ctx)
{
    vlarray *a = vlrefarray(ctx, ctx->top->p);
    ctx->top--;
    if (!a)
        return arr_noarray(ctx);
    arr_reset(ctx, a);
    return 0;
}

int scdelentry(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    vlarray *a = vlrefarray(ctx, t->p);
    if (!a) {
        ctx->top = t - 1;
        return arr_noarray(ctx);
    }
    if (!arr_hascells(ctx, t - 1, a->ndim))
        return vlbi_badoperands(ctx, "delentry");
    arrtuple tu;
    arr_taketuple(&tu, t - 1, a->ndim);
    arr_delentry(ctx, a, tu.v);
    arrtuple_done(&tu);
    ctx->top = t - 1 - a->ndim;
    return 0;
}
