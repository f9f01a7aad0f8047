/*
 * Initialisations blocks: built-in 114 and the dispatch of a block's items.
 * The compiled code pushes the record descriptions, the items (reference,
 * label, type word each), the file name and a control word; the built-in
 * opens the file when one is named, hands the items to the stream's driver
 * when the driver reads or writes blocks itself (operations 5 and 6), else
 * to the text data format, and turns the outcome into messages 41/42, the
 * run's I/O status, nbread and, under readcnt, one "!#label" entry per
 * label holding its count.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vlmsg.h"
#include "vlopcodes.h"
#include "vlstream.h"
#include "vltxtdata.h"

#define MAXITEMS 0xFFF

/* ---- Dispatch -------------------------------------------------------------- */

int initfrom_dispatch(TRNMcontext *ctx, int n, const char **labels, int32_t *types,
                      void **refs, int32_t *counts)
{
    vlstream *s = vlgetstreamstate(ctx)->curin;
    vldrv_initfromfct op =
        s ? (vldrv_initfromfct)vlgetdrvfct(s->driver, VLDRV_INITFROM) : nullptr;
    if (s && !(s->mode & VLF_INIT) && op) {
        vldrvframe f;
        drvframe_enter(ctx, s, &f);
        int r = op(ctx, s->handle, n, labels, types, refs, counts);
        drvframe_leave(&f);
        return r;
    }
    return txt_initfrom(ctx, nullptr, n, labels, types, refs, counts);
}

int initto_dispatch(TRNMcontext *ctx, int n, const char **labels, int32_t *types,
                    void **refs)
{
    vlstream *s = vlgetstreamstate(ctx)->curout;
    if (s && s->position > 0 && flush_outbuf(ctx, s) != 0)
        return -1;
    vldrv_inittofct op = s ? (vldrv_inittofct)vlgetdrvfct(s->driver, VLDRV_INITTO) : nullptr;
    if (s && !(s->mode & VLF_INIT) && op) {
        vldrvframe f;
        drvframe_enter(ctx, s, &f);
        int r = op(ctx, s->handle, n, labels, types, refs);
        drvframe_leave(&f);
        return r;
    }
    return txt_initto(ctx, nullptr, n, labels, types, refs);
}

/* ---- Outcome ----------------------------------------------------------------- */

/* Message 41 or 42 naming at most r labels of the items not handled. */
static void report_left(TRNMcontext *ctx, int to, const char *file, int n, const char **labels,
                        void **refs, int r)
{
    size_t size = 1;
    for (int i = 0; i < n; i++)
        if (refs[i])
            size += strlen(labels[i]) + 4;
    char local[1024];
    char *list = size <= sizeof local ? local : (char *)malloc(size);
    if (!list)
        return;
    size_t len = 0;
    int shown = 0;
    list[0] = 0;
    for (int i = 0; i < n && shown < r; i++) {
        if (!refs[i])
            continue;
        if (shown++ > 0)
            list[len++] = ',';
        len += (size_t)snprintf(list + len, size - len, "`%s'", labels[i]);
    }
    vlerror(ctx, to ? VLE_INIT_TO : VLE_INIT_FROM, file, list);
    if (list != local)
        free(list);
}

static void store_readcnt(TRNMcontext *ctx, int n, const char **labels, const int32_t *counts)
{
    for (int i = 0; i < n; i++) {
        size_t len = strlen(labels[i]) + 3;
        char local[512];
        char *name = len <= sizeof local ? local : (char *)malloc(len);
        if (!name)
            continue;
        snprintf(name, len, "!#%s", labels[i]);
        htentry *e = vlfindstring(&ctx->model->dict, name, (int)len - 1, 1);
        if (e) {
            e->type = 1;
            e->value = counts[i];
        }
        if (name != local)
            free(name);
    }
}

/* ---- The built-in -------------------------------------------------------------------- */

typedef struct initblock {
    int n, to, m;
    const char *file;
    const char **labels;
    int32_t *types;
    void **refs;
    int32_t *counts;
} initblock;

/* Pop the block from the stack: 0, or VLST_ERROR after message 74. */
static int pop_block(TRNMcontext *ctx, initblock *b)
{
    int null_ref = 0;
    for (int i = b->n - 1; i >= 0; i--) {
        b->types[i] = (ctx->top--)->i;
        const char *l = (ctx->top--)->s;
        b->labels[i] = l ? l : "";
        b->refs[i] = (ctx->top--)->p;
        null_ref |= b->refs[i] == nullptr;
    }
    for (int j = 0; j < b->m; j++)
        b->types[b->n + j] = (ctx->top--)->i;
    if (null_ref) {
        vlerror(ctx, VLE_NULL_REF, "initialisations");
        return VLST_ERROR;
    }
    return 0;
}

static int run_to(TRNMcontext *ctx, initblock *b)
{
    if (*b->file && vlopenfile(ctx, VLF_WRITE | VLF_INIT, b->file) < 0) {
        ctx->iostatus |= 2;
        return -1000;
    }
    int r = initto_dispatch(ctx, b->n, b->labels, b->types, b->refs);
    /* a block that was not written whole leaves the old file */
    if (*b->file && vlclosefile(ctx, VLF_WRITE | (r != 0 ? VLF_DISCARD : 0)) != 0 && r == 0)
        r = -1;
    return r;
}

static int run_from(TRNMcontext *ctx, initblock *b)
{
    if (*b->file && vlopenfile(ctx, VLF_INIT, b->file) < 0) {
        ctx->iostatus |= 1;
        return -1000;
    }
    memset(b->counts, 0, sizeof(int32_t) * (size_t)b->n);
    int r = initfrom_dispatch(ctx, b->n, b->labels, b->types, b->refs, b->counts);
    if (*b->file && vlclosefile(ctx, 0) != 0 && r == 0)
        r = -1;
    int sum = 0;
    for (int i = 0; i < b->n; i++)
        sum += b->counts[i];
    ctx->nbread = sum;
    if (ctx->flags & VLCTX_READCNT)
        store_readcnt(ctx, b->n, b->labels, b->counts);
    return r;
}

int scfinit(TRNMcontext *ctx)
{
    ctx->nbread = 0;
    if (ctx->top - ctx->base < 2) {
        vlerror(ctx, VLE_GENERAL, "scfinit", "corrupted parameters");
        return VLST_ERROR;
    }
    int32_t word = (ctx->top--)->i;
    const char *file = (ctx->top--)->s;
    initblock b;
    b.n = word & MAXITEMS;
    b.to = (word & 0x1F000) != 0;
    b.m = word >> 17;
    b.file = file ? file : "";
    /* A corrupted block fails the run; it does not end the host process. */
    if (b.n == 0 || b.m < 0 || ctx->top - ctx->base < 3 * b.n + b.m) {
        vlerror(ctx, VLE_GENERAL, "scfinit", "corrupted parameters");
        return VLST_ERROR;
    }
    const char *labels[MAXITEMS];
    void *refs[MAXITEMS];
    int32_t counts[MAXITEMS];
    int32_t local_types[MAXITEMS + 256];
    int32_t *types = local_types;
    if (b.n + b.m > (int)(sizeof local_types / sizeof local_types[0]))
        types = (int32_t *)malloc(sizeof(int32_t) * (size_t)(b.n + b.m));
    if (!types) {
        vlerror(ctx, VLE_NOMEM);
        return VLST_ERROR;
    }
    b.labels = labels;
    b.refs = refs;
    b.counts = counts;
    b.types = types;
    int r = pop_block(ctx, &b) != 0 ? -2000 : b.to ? run_to(ctx, &b) : run_from(ctx, &b);
    if (types != local_types)
        free(types);
    if (r == -2000)
        return VLST_ERROR;
    if (r == -1000)
        return VLST_IO;
    if (r > 0) {
        report_left(ctx, b.to, b.file, b.n, b.labels, b.refs, r);
        ctx->iostatus |= 1;
        return VLST_IO;
    }
    return r == 0 ? 0 : VLST_IO;
}
