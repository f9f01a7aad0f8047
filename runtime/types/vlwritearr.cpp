/*
 * The text form of an array, as the %A conversion of formatted output and
 * the value writers print it: its existing entries in index order between
 * brackets, separated by commas. A dense array prints its values only, as
 * in [1,2,3]; an array kept as a level tree prints each entry as its index
 * tuple followed by the value, as in [(1,2,7),(2,3,8)], the indices of
 * general sets in the element form of their elements. String values print
 * unquoted. A null array prints "(nil)"; this writer never fails.
 */
#include <string.h>

#include "vlarray.h"
#include "vlmem.h"
#include "vlstream.h"
#include "vltypes.h"
#include "vlvalwrite.h"

#define ARRW_LOCALDIMS 16

/* One index of dimension k: a general set's element, else the number. */
static int write_index(TRNMcontext *ctx, vlset *s, int32_t index)
{
    if (!s || !set_isgeneral(s))
        return vlprintf(ctx, "%d", index);
    vlcell v;
    memset(&v, 0, sizeof v);
    if (!vlgetelsetval(ctx, s, index, &v))
        return vlprintf(ctx, "%d", index);
    return vlwriteelem(ctx, VLTY_CODE(s->type), &v);
}

/* The value of the entry at t: strings unquoted, others in element form.
 * An entry whose value cannot be read prints nothing. */
static int write_value(TRNMcontext *ctx, vlarray *a, int *t)
{
    vlcell v;
    memset(&v, 0, sizeof v);
    if (vlgetarrval(ctx, a, t, &v) != 0)
        return 0;
    if (arr_code(a) == VLTY_STRING)
        return vlprintf(ctx, "%s", v.s ? v.s : "");
    return vlwriteelem(ctx, arr_code(a), &v);
}

static int write_entry(TRNMcontext *ctx, vlarray *a, vlset **sets, int *t)
{
    if (!(a->type & VLARR_KIND))
        return write_value(ctx, a, t);
    int n = vlprintf(ctx, "(");
    for (int k = 0; k < a->ndim; k++) {
        n += write_index(ctx, sets[k], t[k]);
        n += vlprintf(ctx, ",");
    }
    n += write_value(ctx, a, t);
    return n + vlprintf(ctx, ")");
}

static int write_entries(TRNMcontext *ctx, vlarray *a, vlset **sets, int *t)
{
    int n = vlprintf(ctx, "[");
    int first = 1;
    for (int r = TRNMgetfirstarrtruentry(a, t); r == 0; r = TRNMgetnextarrtruentry(a, t)) {
        if (!first)
            n += vlprintf(ctx, ",");
        first = 0;
        n += write_entry(ctx, a, sets, t);
    }
    return n + vlprintf(ctx, "]");
}

int vlwritearr(TRNMcontext *ctx, void *array)
{
    vlarray *a = (vlarray *)array;
    if (!a)
        return vlprintf(ctx, "(nil)");
    int ndim = a->ndim > 0 ? a->ndim : 0;
    vlset *localsets[ARRW_LOCALDIMS];
    int localidx[ARRW_LOCALDIMS];
    vlset **sets = localsets;
    int *t = localidx;
    void *mark = nullptr;
    if (ndim > ARRW_LOCALDIMS) {
        uint32_t room;
        mark = vlnextmemblk(&ctx->runmem, &room);
        sets = (vlset **)vlallocmem(&ctx->runmem, (uint32_t)ndim * sizeof *sets, 1);
        t = (int *)vlallocmem(&ctx->runmem, (uint32_t)ndim * sizeof *t, 1);
    }
    memset(t, 0, (size_t)ndim * sizeof *t);
    TRNMgetarrsets(a, (void **)sets);
    /* Position indexes make each fetch of a set element direct. */
    for (int k = 1; k < ndim; k++)
        vlsetposindex_on(ctx, sets[k]);
    int n = write_entries(ctx, a, sets, t);
    for (int k = ndim - 1; k >= 1; k--)
        vlsetposindex_off(ctx, sets[k]);
    if (ndim > ARRW_LOCALDIMS)
        vlfreemem(&ctx->runmem, mark);
    return n;
}
