/*
 * Fuzz target for the reader of the text data format: the input is a data
 * file, read through the "mem" driver by built-in 114 into a fixed block of
 * items of every structure (scalars of the four basic types, a range set, a
 * general set of texts, a list, a dense two-dimensional array and a dynamic
 * array over a general set, a table of two arrays). Whatever the file holds
 * the block must end with a status, never a crash, a read outside the
 * values or a leak; the sanitizers check the rest.
 */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "trnm_rt.h"
#include "vlarray.h"
#include "vlmodel.h"
#include "vlstate.h"
#include "vlstream.h"
#include "vltxtdata.h"
#include "vltypes.h"

#define CHECK(cond)                                                                      \
    do {                                                                                 \
        if (!(cond))                                                                     \
            __builtin_trap();                                                            \
    } while (0)

#define NCELLS 128

static TRNMmodel *fuzz_model(void)
{
    TRNMmodel *m = vlnewmodelrec();
    CHECK(m);
    m->name = vlfindword(&m->dict, "fuzz", 0)->name;
    setloadmark(m);
    vl_dblock();
    vllinkmodel(m);
    vl_dbunlock();
    return m;
}

typedef struct values {
    int32_t i, b;
    double r;
    const char *s;
    vlset *range, *names, *rows, *cols, *keys, *tabidx;
    vllist *list, *table;
    vlarray *dense, *dyn, *tx, *ty;
} values;

static void make_values(TRNMcontext *ctx, values *v)
{
    memset(v, 0, sizeof *v);
    v->range = set_new(ctx, VLTY_MODIF | VLTY_INT, 0, 0);
    v->names = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | VLTY_STRING, 0, 0);
    v->rows = set_new(ctx, VLTY_INT, 1, 3);
    v->cols = set_new(ctx, VLTY_INT, 1, 4);
    v->keys = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | VLTY_STRING, 0, 0);
    v->tabidx = set_new(ctx, VLTY_MODIF | VLTY_INT, 0, 0);
    v->list = list_new(ctx, VLTY_INT | VLTY_MODIF);
    vlset *dense_sets[2] = {v->rows, v->cols};
    v->dense = (vlarray *)vlnewarray(ctx, VLTY_REAL, 2, (void **)dense_sets);
    v->dyn = (vlarray *)vlnewarray(ctx, VLTY_INT | 0x20000, 1, (void **)&v->keys);
    v->tx = (vlarray *)vlnewarray(ctx, VLTY_INT | 0x20000, 1, (void **)&v->tabidx);
    v->ty = (vlarray *)vlnewarray(ctx, VLTY_STRING | 0x20000, 1, (void **)&v->tabidx);
    v->table = list_new(ctx, VLTY_MODIF);
    vlcell c;
    c.p = v->tx;
    list_append(ctx, v->table, VLTY_ARRAY | VLTY_INT, &c);
    c.p = v->ty;
    list_append(ctx, v->table, VLTY_ARRAY | VLTY_STRING, &c);
}

static void free_values(TRNMcontext *ctx, values *v)
{
    list_release(ctx, v->table);
    list_release(ctx, v->list);
    deldyntab(ctx, v->tx);
    deldyntab(ctx, v->ty);
    deldyntab(ctx, v->dense);
    deldyntab(ctx, v->dyn);
    vlset *sets[] = {v->range, v->names, v->rows, v->cols, v->keys, v->tabidx};
    for (vlset *s : sets)
        set_release(ctx, s);
}

static void push(TRNMcontext *ctx, void *p) { (++ctx->top)->p = p; }
static void push_i(TRNMcontext *ctx, int i) { (++ctx->top)->i = i; }

static int run_block(TRNMcontext *ctx, const char *file, values *v)
{
    struct {
        const char *label;
        uint32_t type;
        void *ref;
    } items[] = {
        {"i", 0x1001, &v->i},         {"r", 0x1002, &v->r},        {"s", 0x1003, &v->s},
        {"b", 0x1004, &v->b},         {"rs", 0x3001, v->range},    {"gs", 0x3003, v->names},
        {"l", 0x4001, v->list},       {"a", 0x2002, v->dense},     {"d", 0x2001, v->dyn},
        {"t", 0x4000, v->table},
    };
    int n = (int)(sizeof items / sizeof items[0]);
    for (int k = 0; k < n; k++) {
        push(ctx, items[k].ref);
        push(ctx, (void *)vlfindstring(&ctx->model->dict, items[k].label, (int)strlen(items[k].label), 1)->name);
        push_i(ctx, (int)items[k].type);
    }
    push(ctx, (void *)file);
    push_i(ctx, n);
    return scfinit(ctx);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int started = TRNMinit() == 0;
    CHECK(started);
    static TRNMmodel *m = fuzz_model();
    alignas(8) static unsigned char room[sizeof(TRNMcontext) + 64];
    static vlcell cells[NCELLS];
    TRNMcontext *ctx = (TRNMcontext *)room;
    vlinitctx(ctx, m);
    ctx->base = ctx->top = cells;
    ctx->limit = cells + NCELLS - 1;
    vlinitmeman(&ctx->runmem, VLMEM_DEFBLKSIZE, VLMEM_ALIGNED);
    char name[64];
    snprintf(name, sizeof name, "mem:%#zx/%zu", (size_t)(uintptr_t)data, size);
    values v;
    make_values(ctx, &v);
    int st = run_block(ctx, vlfindstring(&m->dict, name, (int)strlen(name), 1)->name, &v);
    CHECK(st == 0 || st == 11 || st == 13);
    CHECK(ctx->top == ctx->base);
    free_values(ctx, &v);
    closeuserstreams(ctx);
    vlclearmeman(&ctx->runmem);
    m->running = nullptr;
    return 0;
}
