/* A test module for objects of module types: "cnt" keeps no reference
 * count (the runtime counts extra references for it), "rc" counts its own.
 * Both hold an integer; their text is the integer in decimal, except that
 * the value 700 has a text of 700 characters. Comparison answers equal and
 * different; any other operator fails with -13. The module's table for
 * other modules (service 5) is a record of counters that tests read. */
#include <stdlib.h>

#include "tmcommon.h"
#include "tmext.h"

static tmext_stats stats;
static TRNMnifct ni;

static void *ext_create(TRNMcontext *ctx, void *libctx, void *ref, int typnum)
{
    stats.lastctx = libctx;
    if (ref) {
        stats.addrefs++;
        ((tmobj *)ref)->refs++;
        return ref;
    }
    tmobj *o = (tmobj *)ni->vlallocobj(ctx, sizeof *o);
    o->refs = 1;
    stats.live++;
    stats.creates++;
    return o;
}

static void ext_delete(TRNMcontext *ctx, void *libctx, void *obj, int typnum)
{
    tmobj *o = (tmobj *)obj;
    stats.lastctx = libctx;
    stats.deletes++;
    if (--o->refs > 0)
        return;
    stats.live--;
    ni->vlfreeobj(ctx, o, sizeof *o);
}

static int ext_tostr(TRNMcontext *ctx, void *libctx, void *obj, char *buf, int size, int typnum)
{
    tmobj *o = (tmobj *)obj;
    stats.lastctx = libctx;
    stats.tostrs++;
    if (!o)
        return -1;
    if (o->value == 700) {
        int i;
        for (i = 0; i < size - 1 && i < 700; i++)
            buf[i] = (char)('a' + i % 26);
        if (size > 0)
            buf[i] = '\0';
        return 700;
    }
    return snprintf(buf, (size_t)size, "%d", o->value);
}

/* A decimal integer; anything else fails. The empty text is 0. */
static int ext_fromstr(TRNMcontext *ctx, void *libctx, void *obj, const char *text, int typnum,
                       void *extra)
{
    tmobj *o = (tmobj *)obj;
    char *end;
    stats.lastctx = libctx;
    if (!o || !text)
        return 1;
    long v = strtol(text, &end, 10);
    if (*end)
        return 1;
    o->value = (int)v;
    return 0;
}

static int ext_copy(TRNMcontext *ctx, void *libctx, void *target, void *source, int typnum)
{
    stats.lastctx = libctx;
    if (!target || !source)
        return 1;
    ((tmobj *)target)->value = ((tmobj *)source)->value;
    return 0;
}

static int ext_compare(TRNMcontext *ctx, void *libctx, void *a, void *b, int type)
{
    stats.lastctx = libctx;
    if (!a || !b)
        return -13;
    int eq = ((tmobj *)a)->value == ((tmobj *)b)->value;
    switch (type & 0x1F000) {
    case 0: return eq;
    case 0x1000: return !eq;
    default: return -13;
    }
}

static void *ext_reset(TRNMcontext *ctx, void *libctx, int version)
{
    return libctx ? NULL : (void *)&stats;
}

static TRNMdsotyp types[] = {
    {"cnt", 1, TRNM_DTYP_PNCTX, ext_create, ext_delete, ext_tostr, ext_fromstr, ext_copy,
     ext_compare},
    {"rc", 2, TRNM_DTYP_PNCTX | TRNM_DTYP_RFCNT, ext_create, ext_delete, ext_tostr, ext_fromstr,
     ext_copy, ext_compare},
};

static TRNMdsoserv services[] = {
    {TRNM_SRV_RESET, (void *)ext_reset},
    {TRNM_SRV_MODTABLE, (void *)&stats},
};

static TRNMdsointer interf = {0, NULL, 0, NULL, 2, types, 2, services};

DSO_INIT tmext_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interfp)
{
    ni = nifct;
    *interver = TRNM_NIVERS;
    *libver = TRNM_MKVER(1, 0, 0);
    *interfp = &interf;
    return 0;
}
