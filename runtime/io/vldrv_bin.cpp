/*
 * The "bin" driver: initialisations data in the compact tagged-token
 * format (vlbin.h). This file holds the driver's options, its open and
 * close, the item operations of its two modes (one file for the block,
 * labelled entries; or one file per item named by its label) and the
 * writer of values. The reader is vlbinread.cpp.
 */
#include <stdlib.h>
#include <string.h>

#include "vlarray.h"
#include "vlbin.h"
#include "vldrivers.h"
#include "vlmem.h"
#include "vlmsg.h"
#include "vlrecord.h"
#include "vltypes.h"

/* ---- Options ------------------------------------------------------------- */

/* After "slength": '=' and a number (decimal, 0 octal, 0x hex). The end
 * of the number, or null when the word is not followed by one. */
static const char *slength_number(const char *p)
{
    if (p[0] != '=' || p[1] < '0' || p[1] > '9')
        return nullptr;
    char *end = nullptr;
    (void)strtol(p + 1, &end, 0);
    return end;
}

const char *bin_options(const char *text, int label, int *append)
{
    static const char *const names[] = {"append", "slength", "all", "noindex", "align", "noalign"};
    const char *p = text ? text : "";
    *append = 0;
    for (;;) {
        const char *w = p;
        int len = 0;
        while (vlopt_isletter(w[len]))
            len++;
        if (len < 2)
            return w;
        int opt = -1;
        const char *after = w + len;
        for (int k = 0; k < 6 && opt < 0; k++) {
            if (!vlopt_prefix(w, len, names[k]))
                continue;
            if (k == 1) {
                const char *e = slength_number(after);
                if (!e)
                    continue;
                after = e;
            }
            opt = k;
        }
        if (opt < 0)
            return w;
        if (opt == 0)
            *append = 1;
        if (*after == 0)
            return label ? w : nullptr;
        p = after + 1;
    }
}

/* ---- Item operations ------------------------------------------------------ */

static int bin_writelabel(TRNMcontext *ctx, int32_t *flags, const char *label);

static int null_end(TRNMcontext *, int32_t, int) { return 0; }

void bin_onestream(vlbinhandle *h)
{
    if (h->begin)
        return;
    h->flags |= VLBIN_ONESTREAM;
    h->begin = bin_writelabel;
    h->end = null_end;
}

int bin_itemopen(TRNMcontext *ctx, int32_t *flags, const char *label)
{
    if (!label || !*label)
        return 0;
    int append = 0;
    const char *name = bin_options(label, 1, &append);
    if (append)
        *flags |= VLBIN_APPEND;
    if (!name || !*name)
        return 0;
    int mode = !(*flags & VLBIN_OUTPUT) ? VLF_BINARY
               : (*flags & VLBIN_APPEND) ? (VLF_BINARY | VLF_WRITE | VLF_APPEND)
                                         : (VLF_BINARY | VLF_WRITE | VLF_REPLACE);
    return vlopenfile(ctx, mode, name) > 0;
}

int bin_itemclose(TRNMcontext *ctx, int32_t flags, int)
{
    return vlclosefile(ctx, (flags & VLBIN_OUTPUT) * 2);
}

/* ---- Open and close ---------------------------------------------------------- */

static void *bin_open(TRNMcontext *ctx, int *mode, const char *arg, int *)
{
    if (!ctx || !(*mode & VLF_INIT))
        return nullptr;
    *mode = (*mode & ~VLF_INIT) | VLF_BINARY;
    int append = 0;
    const char *name = bin_options(arg, 0, &append);
    int32_t flags = ((*mode & VLF_WRITE) ? VLBIN_OUTPUT : 0) | (append ? VLBIN_APPEND : 0);
    vlbinhandle h = {flags, bin_itemopen, bin_itemclose};
    if (name && *name) {
        /* The option "append" is honoured here too: without it the file
         * would be overwritten against what was asked. */
        int m = (*mode & (VLF_WRITE | VLF_SILENT)) | VLF_BINARY;
        if ((m & VLF_WRITE) && append)
            m |= VLF_APPEND;
        else if (m & VLF_WRITE)
            m |= VLF_REPLACE; /* written as a whole: a failed block keeps the old file */
        if (vlopenfile(ctx, m, name) < 0) {
            *mode |= VLF_SILENT;
            return nullptr;
        }
        h.flags |= VLBIN_ONESTREAM;
        h.begin = bin_writelabel;
        h.end = null_end;
    }
    vlbinhandle *p = (vlbinhandle *)vlstreamalloc(ctx, (int)sizeof(vlbinhandle));
    *p = h;
    return p;
}

static int bin_close(TRNMcontext *ctx, void *handle, int flags)
{
    vlbinhandle *h = (vlbinhandle *)handle;
    int r = 0;
    if (h->flags & VLBIN_ONESTREAM)
        r = vlclosefile(ctx, (flags & VLF_WRITE) |
                                 ((flags & VLF_WRITE) && (flags & VLF_FAILED) ? VLF_DISCARD : 0));
    vlstreamfree(ctx, handle, (int)sizeof(vlbinhandle));
    return r;
}

/* ---- Tokens -------------------------------------------------------------------- */

static void put_byte(TRNMcontext *ctx, int b)
{
    unsigned char c = (unsigned char)b;
    vlwrite_bytes(ctx, &c, 1);
}

static void put_ctrl(TRNMcontext *ctx, int code) { put_byte(ctx, 0xE0 + code); }

static void put_int(TRNMcontext *ctx, int32_t v)
{
    if (v >= 0 && v <= 31)
        return put_byte(ctx, v);
    if (v < 0 && v >= -32)
        return put_byte(ctx, 0x20 + (-v - 1));
    uint32_t u = v < 0 ? (uint32_t)0 - (uint32_t)v : (uint32_t)v;
    unsigned char b[5];
    int k = 1;
    while (k < 4 && (u >> (8 * k)) != 0)
        k++;
    b[0] = (unsigned char)((v < 0 ? 0x48 : 0x40) + (k - 1));
    for (int j = 0; j < k; j++)
        b[1 + j] = (unsigned char)(u >> (8 * j));
    vlwrite_bytes(ctx, b, k + 1);
}

static void bin_writereal(TRNMcontext *ctx, double x)
{
    if (x == 0.0)
        return put_byte(ctx, 0x80);
    uint64_t bits;
    memcpy(&bits, &x, 8);
    unsigned char b[9];
    int n = 8;
    while (n > 0 && ((bits >> (8 * (8 - n))) & 0xFF) == 0)
        n--;
    b[0] = (unsigned char)(0x80 + n);
    for (int j = 0; j < n; j++)
        b[1 + j] = (unsigned char)(bits >> (8 * (7 - j)));
    vlwrite_bytes(ctx, b, n + 1);
}

static void put_str(TRNMcontext *ctx, const char *s, int len)
{
    if (!s)
        len = 0;
    if (len <= 30) {
        put_byte(ctx, 0xA0 + len);
    } else {
        put_byte(ctx, 0xBF);
        put_int(ctx, len - 31);
    }
    if (len > 0)
        vlwrite_bytes(ctx, s, len);
}

static int bin_writelabel(TRNMcontext *ctx, int32_t *flags, const char *label)
{
    if (!(*flags & VLBIN_OUTPUT))
        return 0;
    put_ctrl(ctx, VLBIN_LABEL);
    put_str(ctx, label, label ? (int)strlen(label) : 0);
    return 1;
}

/* ---- Values ---------------------------------------------------------------------- */

static void bin_writeval(TRNMcontext *ctx, uint32_t type, void *addr, const int32_t *types);

static uint32_t elem_word(uint32_t type) { return (type & ~0x1F000u) | VLTY_ENTITY; }

static void write_module(TRNMcontext *ctx, uint32_t code, void *obj)
{
    vltypeentry *te = arr_typeentry(ctx, code);
    typedef int (*tostrfct)(TRNMcontext *, void *, void *, char *, int, int);
    tostrfct fn = te ? (tostrfct)te->tostr : nullptr;
    char local[512];
    int len = 0;
    local[0] = 0;
    if (fn)
        len = fn(ctx, arr_entryctx(te), obj, local, (int)sizeof local, (int)(code - 10));
    if (len < (int)sizeof local) {
        put_str(ctx, local, len > 0 ? len : 0);
        return;
    }
    char *big = (char *)malloc((size_t)len + 1);
    if (!big) {
        vlerror(ctx, VLE_NOMEM);
        return;
    }
    int got = fn(ctx, arr_entryctx(te), obj, big, len + 1, (int)(code - 10));
    put_str(ctx, big, got < len ? (got > 0 ? got : 0) : len);
    free(big);
}

static void write_record(TRNMcontext *ctx, uint32_t type, void *rec, const int32_t *base)
{
    const int32_t *d = base + ((int32_t)type >> 22);
    int count = d[0];
    if (count <= 0)
        return;
    if (count > 1)
        put_ctrl(ctx, VLBIN_OPEN);
    for (int j = 1; j <= count; j++) {
        uint32_t fw = (uint32_t)d[j];
        vlcell cell;
        memset(&cell, 0, sizeof cell);
        vlgetfieldval(ctx, (int)VLTY_CODE(type), rec, (int)((fw >> 12) & 0x3FF), &cell);
        bin_writeval(ctx, (fw & 0xFFC00FFFu) | VLTY_ENTITY, &cell, &d[j]);
    }
    if (count > 1)
        put_ctrl(ctx, VLBIN_CLOSE);
}

/* A value of an alias type is held in a cell (a record field, an array
 * entry): sets, lists and arrays are written from the object the cell
 * refers to, scalars from the cell. */
static void *alias_value(uint32_t def, void *addr)
{
    uint32_t st = VLTY_STRUCT(def);
    return st == VLTY_SET || st == VLTY_LIST || st == VLTY_ARRAY ? *(void **)addr : addr;
}

static void write_scalar(TRNMcontext *ctx, uint32_t type, void *addr, const int32_t *types)
{
    uint32_t code = VLTY_CODE(type);
    switch (code) {
    case VLTY_INT: put_int(ctx, *(int32_t *)addr); return;
    case VLTY_REAL: bin_writereal(ctx, *(double *)addr); return;
    case VLTY_STRING: {
        /* a string variable's 4-byte slot or a cell (whose low half is the
         * same word) */
        const char *s = (const char *)vlrefget(addr);
        put_str(ctx, s, s ? (int)strlen(s) : 0);
        return;
    }
    case VLTY_BOOL: put_byte(ctx, *(int32_t *)addr ? 0xC1 : 0xC0); return;
    default: break;
    }
    vltypeentry *te = code >= VLTY_FIRSTTYPE ? arr_typeentry(ctx, code) : nullptr;
    if (!te) {
        vlerror(ctx, VLE_GENERAL_TYPE, "write");
        return;
    }
    uint32_t def = te->typeword;
    if (VLTY_STRUCT(def) == VLTY_RECORD || vlrec_isrecord(ctx, code))
        write_record(ctx, type, *(void **)addr, types);
    else if (def)
        bin_writeval(ctx, (type & 0xFFC00000u) | (def & 0x1FFFFu), alias_value(def, addr), types);
    else
        write_module(ctx, code, *(void **)addr);
}

static void write_set(TRNMcontext *ctx, uint32_t type, vlset *s, const int32_t *types)
{
    if (!s || VLTY_CODE(s->type) != VLTY_CODE(type)) {
        vlerror(ctx, VLE_GENERAL_TYPE, "writeset");
        return;
    }
    put_ctrl(ctx, VLBIN_OPEN);
    uint32_t et = elem_word(type);
    int size = TRNMgetsetsize(s);
    if (set_isgeneral(s)) {
        for (int p = 1; p <= size; p++) {
            vlcell c;
            memset(&c, 0, sizeof c);
            vlgetelsetval(ctx, s, p, &c);
            bin_writeval(ctx, et, &c, types);
        }
    } else {
        if (size >= 1)
            put_int(ctx, TRNMgetfirstsetndx(s));
        if (size >= 2)
            put_int(ctx, TRNMgetlastsetndx(s));
    }
    put_ctrl(ctx, VLBIN_CLOSE);
}

static void bin_writelstab(TRNMcontext *ctx, vllist *l, const int32_t *types);

static void write_list(TRNMcontext *ctx, uint32_t type, vllist *l, const int32_t *types)
{
    if (l && VLTY_ELEMWORD(l->type) == 0)
        return bin_writelstab(ctx, l, types);
    if (!l || VLTY_CODE(l->type) != VLTY_CODE(type)) {
        vlerror(ctx, VLE_GENERAL_TYPE, "writeset");
        return;
    }
    put_ctrl(ctx, VLBIN_OPEN);
    uint32_t et = elem_word(type);
    void *elt = nullptr;
    vlcell c;
    int t = 0;
    while ((elt = TRNMgetnextlistelt(l, elt, &t, &c)) != nullptr)
        bin_writeval(ctx, et, &c, types);
    put_ctrl(ctx, VLBIN_CLOSE);
}

/* Index sets of an array with their position indexes on (sets 2 to d). */
typedef struct tabwalk {
    int d;
    vlset *sets[VLBIN_MAXDIM];
    uint32_t itypes[VLBIN_MAXDIM];
    int32_t t[VLBIN_MAXDIM], prev[VLBIN_MAXDIM];
} tabwalk;

/* 0, or 1 (nothing turned on) for more dimensions than a tuple holds. */
static int walk_begin(TRNMcontext *ctx, vlarray *a, tabwalk *w)
{
    w->d = TRNMgetarrdim(a);
    if (w->d < 1 || w->d > VLBIN_MAXDIM)
        return 1;
    TRNMgetarrsets(a, (void **)w->sets);
    for (int k = 0; k < w->d; k++)
        w->itypes[k] = elem_word(w->sets[k]->type);
    for (int k = 1; k < w->d; k++)
        vlsetposindex_on(ctx, w->sets[k]);
    return 0;
}

static void walk_end(TRNMcontext *ctx, tabwalk *w)
{
    for (int k = w->d - 1; k >= 1; k--)
        vlsetposindex_off(ctx, w->sets[k]);
}

static void write_tuple(TRNMcontext *ctx, tabwalk *w, const int32_t *t, const int32_t *types)
{
    put_ctrl(ctx, VLBIN_OPENIDX);
    for (int k = 0; k < w->d; k++) {
        vlcell c;
        memset(&c, 0, sizeof c);
        vlgetelsetval(ctx, w->sets[k], t[k], &c);
        bin_writeval(ctx, w->itypes[k], &c, types);
    }
    put_ctrl(ctx, VLBIN_CLOSEIDX);
}

static int follows(const tabwalk *w, const int32_t *t)
{
    for (int k = 0; k < w->d - 1; k++)
        if (t[k] != w->prev[k])
            return 0;
    return t[w->d - 1] == w->prev[w->d - 1] + 1;
}

static void bin_writetab(TRNMcontext *ctx, uint32_t type, vlarray *a, const int32_t *types)
{
    if (!a || arr_code(a) != VLTY_CODE(type)) {
        vlerror(ctx, VLE_GENERAL_TYPE, "writetab");
        return;
    }
    tabwalk w;
    if (walk_begin(ctx, a, &w) != 0) {
        vlerror(ctx, VLE_GENERAL_TYPE, "writetab");
        return;
    }
    int dense = (a->type & VLTY_MODIF) == 0;
    for (int k = 0; k < w.d; k++)
        dense = dense && !set_isgeneral(w.sets[k]);
    uint32_t et = elem_word(type);
    put_ctrl(ctx, VLBIN_OPEN);
    int more = TRNMgetfirstarrtruentry(a, w.t) == 0;
    if (more) {
        memcpy(w.prev, w.t, sizeof w.t);
        w.prev[0] += 1;
    }
    for (; more; more = TRNMgetnextarrtruentry(a, w.t) == 0) {
        if (!dense || !follows(&w, w.t))
            write_tuple(ctx, &w, w.t, types);
        vlcell c;
        memset(&c, 0, sizeof c);
        vlgetarrval(ctx, a, w.t, &c);
        bin_writeval(ctx, et, &c, types);
        memcpy(w.prev, w.t, sizeof w.t);
    }
    put_ctrl(ctx, VLBIN_CLOSE);
    walk_end(ctx, &w);
}

/* ---- Tables of several arrays ---------------------------------------------------- */

typedef struct tabcursor {
    vlarray *a;
    int done;
    int32_t t[VLBIN_MAXDIM];
} tabcursor;

static int smallest(const tabcursor *c, int m, int d)
{
    int best = -1;
    for (int i = 0; i < m; i++)
        if (!c[i].done && (best < 0 || TRNMcmpindices(d, (int *)c[i].t, (int *)c[best].t) < 0))
            best = i;
    return best;
}

static int write_row(TRNMcontext *ctx, tabcursor *c, int m, tabwalk *w, const int32_t *row,
                     const int32_t *types)
{
    write_tuple(ctx, w, row, types);
    put_ctrl(ctx, VLBIN_OPEN);
    for (int i = 0; i < m; i++) {
        if (c[i].done || TRNMcmpindices(w->d, (int *)c[i].t, (int *)row) != 0) {
            put_ctrl(ctx, VLBIN_NONE);
            continue;
        }
        vlcell v;
        memset(&v, 0, sizeof v);
        if (vlgetarrval(ctx, c[i].a, c[i].t, &v) != 0)
            return 1;
        bin_writeval(ctx, arr_code(c[i].a) | VLTY_ENTITY, &v, types);
        c[i].done = TRNMgetnextarrtruentry(c[i].a, c[i].t) != 0;
    }
    put_ctrl(ctx, VLBIN_CLOSE);
    return 0;
}

static void bin_writelstab(TRNMcontext *ctx, vllist *l, const int32_t *types)
{
    int m = TRNMgetlistsize(l);
    tabcursor *c = (tabcursor *)calloc((size_t)(m > 0 ? m : 1), sizeof *c);
    if (!c) {
        vlerror(ctx, VLE_NOMEM);
        return;
    }
    void *elt = nullptr;
    int t = 0, i = 0;
    vlcell v;
    while ((elt = TRNMgetnextlistelt(l, elt, &t, &v)) != nullptr && i < m) {
        if (VLTY_STRUCT((uint32_t)t) != VLTY_ARRAY || !v.p) {
            free(c);
            vlerror(ctx, VLE_INTERNAL_TYPE, "writelstab");
            return;
        }
        c[i++].a = (vlarray *)v.p;
    }
    for (int j = 1; j < i; j++)
        if (TRNMgetarrdim(c[j].a) != TRNMgetarrdim(c[0].a)) {
            free(c);
            vlerror(ctx, VLE_INTERNAL_TYPE, "writelstab");
            return;
        }
    if (m == 0) {
        free(c);
        put_ctrl(ctx, VLBIN_OPEN);
        put_ctrl(ctx, VLBIN_CLOSE);
        return;
    }
    tabwalk w;
    if (walk_begin(ctx, c[0].a, &w) != 0) {
        free(c);
        vlerror(ctx, VLE_GENERAL_TYPE, "writelstab");
        return;
    }
    for (i = 0; i < m; i++)
        c[i].done = TRNMgetfirstarrtruentry(c[i].a, c[i].t) != 0;
    put_ctrl(ctx, VLBIN_OPEN);
    int failed = 0;
    for (int b; !failed && (b = smallest(c, m, w.d)) >= 0;) {
        int32_t row[VLBIN_MAXDIM];
        memcpy(row, c[b].t, sizeof row);
        failed = write_row(ctx, c, m, &w, row, types);
    }
    if (!failed)
        put_ctrl(ctx, VLBIN_CLOSE);
    walk_end(ctx, &w);
    free(c);
}

static void bin_writeval(TRNMcontext *ctx, uint32_t type, void *addr, const int32_t *types)
{
    switch (VLTY_STRUCT(type)) {
    case VLTY_ENTITY: write_scalar(ctx, type, addr, types); return;
    case VLTY_SET: write_set(ctx, type, (vlset *)addr, types); return;
    case VLTY_LIST: write_list(ctx, type, (vllist *)addr, types); return;
    case VLTY_ARRAY: bin_writetab(ctx, type, (vlarray *)addr, types); return;
    default: return;
    }
}

/* ---- Writing a block ---------------------------------------------------------------- */

int bin_initto(TRNMcontext *ctx, void *handle, int n, const char **labels, int32_t *types,
               void **refs)
{
    vlbinhandle *h = (vlbinhandle *)handle;
    bin_onestream(h);
    int remaining = n;
    for (int i = 0; i < n; i++) {
        if (!refs[i])
            continue;
        int32_t copy = h->flags;
        int c = h->begin(ctx, &copy, labels[i]);
        if (!c)
            continue;
        uint32_t t = (uint32_t)types[i];
        void *cell = refs[i];
        int through_cell = VLTY_STRUCT(t) == VLTY_ENTITY && VLTY_CODE(t) >= VLTY_FIRSTTYPE;
        bin_writeval(ctx, t, through_cell ? (void *)&cell : refs[i], types);
        if (h->end(ctx, copy, c) != 0)
            break;
        refs[i] = nullptr;
        remaining--;
    }
    if (h->flags & VLBIN_ONESTREAM)
        vlwrite_flush(ctx);
    return remaining;
}

/* ---- Operation table ------------------------------------------------------------------ */

vliodriver vldrv_bin_ops[] = {
    {VLDRV_OPEN, (void *)bin_open},         {VLDRV_CLOSE, (void *)bin_close},
    {VLDRV_INITFROM, (void *)bin_initfrom}, {VLDRV_INITTO, (void *)bin_initto},
    {VLDRV_SYNTAX, (void *)"[append]"},     {0, nullptr}};
