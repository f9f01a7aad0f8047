/*
 * What the fuzz targets of the data readers share: a fresh model for each
 * input, the items of one initialisations block (scalars, a general set of
 * strings, a list, a dense and a dynamic array, a table of two arrays) and
 * the block read through a driver's initialisations operation, all freed
 * again so that leaks and stray accesses show.
 */
#ifndef VORLA_FUZZDATA_H
#define VORLA_FUZZDATA_H

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "trnm_rt.h"
#include "vlarray.h"
#include "vlinit.h"
#include "vlmodel.h"
#include "vlstate.h"
#include "vlstream.h"
#include "vltypes.h"

#define CHECK(cond)                                                                      \
    do {                                                                                 \
        if (!(cond))                                                                     \
            __builtin_trap();                                                            \
    } while (0)

static TRNMmodel *new_model(void)
{
    TRNMmodel *m = vlnewmodelrec();
    CHECK(m != nullptr);
    m->name = vlfindword(&m->dict, "fuzz", 0)->name;
    setloadmark(m);
    vl_dblock();
    vllinkmodel(m);
    vl_dbunlock();
    return m;
}

/* Items x, r, s, b, S, L, A, D and T; the labels interned. */
/* The block read from stream name; item, when not null, is the label of
 * every item (drivers that open one stream per item), else each item has
 * its own label. */
static void read_block(TRNMcontext *ctx, const char *name, const char *item)
{
    int32_t x = 0, b = 0;
    double r = 0;
    uint32_t s = 0; /* a string variable: a 4-byte reference slot */
    vlset *gs = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | VLTY_STRING, 0, 0);
    vllist *li = list_new(ctx, VLTY_INT | VLTY_MODIF);
    vlset *rg = set_new(ctx, VLTY_INT, 1, 4);
    vlset *dynset = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | VLTY_INT, 0, 0);
    vlset *sets2[2] = {rg, dynset};
    vlarray *dense = newarray(ctx, VLTY_REAL, 1, &rg);
    vlarray *dyn = newarray(ctx, VLTY_INT | VLTY_MODIF, 2, sets2);
    vlarray *t1 = newarray(ctx, VLTY_INT | VLTY_MODIF, 1, &rg);
    vlarray *t2 = newarray(ctx, VLTY_BOOL | VLTY_MODIF, 1, &rg);
    vllist *tab = list_new(ctx, VLTY_MODIF);
    vlcell c{};
    c.p = t1;
    list_append(ctx, tab, VLTY_ARRAY | VLTY_INT, &c);
    c.p = t2;
    list_append(ctx, tab, VLTY_ARRAY | VLTY_BOOL, &c);
    const char *names[] = {"x", "r", "s", "b", "S", "L", "A", "D", "T"};
    const char *labels[9];
    for (int i = 0; i < 9; i++)
        labels[i] = vlfindword(&ctx->model->dict, item ? item : names[i], 1)->name;
    int32_t types[9] = {0x1001, 0x1002, 0x1003, 0x1004, 0x3003, 0x4001, 0x2002, 0x2001, 0x4000};
    void *refs[9] = {&x, &r, &s, &b, gs, li, dense, dyn, tab};
    int32_t counts[9];
    if (vlopenfile(ctx, VLF_INIT, name) >= 0) {
        vlstream *st = vlgetstreamstate(ctx)->curin;
        vldrvframe f;
        drvframe_enter(ctx, st, &f);
        auto op5 = (vldrv_initfromfct)vlgetdrvfct(st->driver, VLDRV_INITFROM);
        int left = op5(ctx, st->handle, 9, labels, types, refs, counts);
        CHECK(left >= 0 && left <= 9);
        drvframe_leave(&f);
        vlclosefile(ctx, 0);
    }
    list_release(ctx, tab);
    deldyntab(ctx, t2);
    deldyntab(ctx, t1);
    deldyntab(ctx, dyn);
    deldyntab(ctx, dense);
    set_release(ctx, dynset);
    set_release(ctx, rg);
    list_release(ctx, li);
    set_release(ctx, gs);
}

extern "C" const char *__asan_default_options(void)
{
    return "allocator_may_return_null=1";
}

/* One input: a fresh model whose run reads the block. */
static int fuzz_block(const char *name, const char *item)
{
    static int started = TRNMinit() == 0;
    CHECK(started);
    TRNMmodel *m = new_model();
    alignas(8) static unsigned char room[sizeof(TRNMcontext) + VLTMPCTX_CELLS * sizeof(vlcell) + 64];
    static vlcell cells[16];
    TRNMcontext *ctx = (TRNMcontext *)room;
    vlinitctx(ctx, m);
    ctx->base = ctx->top = cells;
    ctx->limit = cells + 15;
    vlinitmeman(&ctx->runmem, VLMEM_DEFBLKSIZE, VLMEM_ALIGNED);
    read_block(ctx, name, item);
    closeuserstreams(ctx);
    vlclearmeman(&ctx->runmem);
    m->running = nullptr;
    CHECK(TRNMunloadmod(m) == 0);
    return 0;
}

#endif
