/*
 * The entity scan of native-interface slot 112: a module asks for every
 * object of some types that the model keeps in its named scalars and array
 * cells, each with the name the model gives it ("x", or "x(1,a,2.5)" for a
 * cell), so that it can find all its objects (the matrix names of columns
 * and rows come from here too). The model's identifier table is walked in
 * order; inside a subroutine the local identifiers of the scopes visible
 * from the current statement are visited as well, their values being in
 * the current frame. Names are built in a 512-byte buffer on the stack and
 * move to the thread's growing text buffer only when they do not fit; the
 * name of an array cell keeps the text of the indices it shares with the
 * cell named before it.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vlarray.h"
#include "vldyntext.h"
#include "vlentity.h"
#include "vlmodel.h"
#include "vltypes.h"

#define SCAN_NAMEBUF 512
#define SCAN_SLOT(t) ((uint32_t)(t) >> 20)
#define SCAN_NOSLOT 0xFFEu

/* ---- What the caller asked for -------------------------------------------- */

typedef struct scanreq {
    TRNMcontext *ctx;
    int nb;
    const int *types;
    TRNMscanfilter *filters;
    TRNMscanhandler *handlers;
    void **users;
} scanreq;

static int valid_request(const scanreq *r)
{
    int largest = 9 + r->ctx->model->nbtypes;
    for (int i = 0; i < r->nb; i++)
        if (r->types[i] < VLTY_MPVAR || r->types[i] > largest || !r->handlers[i])
            return 0;
    return 1;
}

/* The position of a type code in the request, -1 when not asked. */
static int type_slot(const scanreq *r, uint32_t code)
{
    for (int i = 0; i < r->nb; i++)
        if ((uint32_t)r->types[i] == code)
            return i;
    return -1;
}

/* The filter's answer (no filter accepts) and, when accepted, the
 * handler's: non-zero stops the walk. */
static int visit(const scanreq *r, int i, void *obj, const char *name)
{
    TRNMscanfilter f = r->filters ? r->filters[i] : nullptr;
    void *user = r->users ? r->users[i] : nullptr;
    if (f && !f(r->ctx, user, r->types[i], obj))
        return 0;
    return r->handlers[i](r->ctx, user, r->types[i], obj, name);
}

/* ---- Names of array cells -------------------------------------------------- */

typedef struct namebuf {
    char *text;
    int size; /* usable bytes of text */
    int len;
    int dyn;  /* text is the thread's growing buffer */
    char local[SCAN_NAMEBUF];
} namebuf;

static void name_start(namebuf *b, const char *ident)
{
    b->text = b->local;
    b->size = SCAN_NAMEBUF;
    b->len = 0;
    b->dyn = 0;
    size_t n = strlen(ident);
    if (n >= SCAN_NAMEBUF - 1) {
        int keep = 0;
        vlgetdyntext((int)n + 1, &b->text, &keep);
        b->size = keep;
        b->dyn = 1;
    }
    memcpy(b->text, ident, n + 1);
    b->len = (int)n;
}

/* A name of 511 bytes or more leaves the stack buffer. */
static void name_append(namebuf *b, const char *s, int n)
{
    int need = b->len + n;
    if (b->dyn ? need + 1 > b->size : need >= SCAN_NAMEBUF - 1) {
        int keep = b->len;
        vlgetdyntext(b->len + n + 1, &b->text, &keep);
        b->size = keep;
        b->dyn = 1;
    }
    memcpy(b->text + b->len, s, (size_t)n);
    b->len += n;
    b->text[b->len] = 0;
}

/* 1 when n more bytes (and the final zero) fit the buffer as it is: the
 * test by which name_append keeps the buffer. */
static inline int name_room(const namebuf *b, int n)
{
    return b->len + n < (b->dyn ? b->size : SCAN_NAMEBUF - 1);
}

static inline void name_putc(namebuf *b, char c)
{
    if (!name_room(b, 1)) {
        name_append(b, &c, 1);
        return;
    }
    b->text[b->len++] = c;
    b->text[b->len] = 0;
}

/* An integer in decimal, as "%d" writes it (names are made for every
 * column of a matrix: this is most of their cost), written in place. */
static void name_int(namebuf *b, int32_t v)
{
    uint32_t u = v < 0 ? 0u - (uint32_t)v : (uint32_t)v;
    int n = v < 0 ? 2 : 1;
    for (uint32_t w = u; w >= 10; w /= 10)
        n++;
    if (!name_room(b, n)) {
        char num[12];
        char *p = num + sizeof num;
        do {
            *--p = (char)('0' + u % 10);
            u /= 10;
        } while (u);
        if (v < 0)
            *--p = '-';
        name_append(b, p, (int)(num + sizeof num - p));
        return;
    }
    char *p = b->text + b->len + n;
    *p = 0;
    do {
        *--p = (char)('0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0)
        *--p = '-';
    b->len += n;
}

/* The text of index t of dimension set s. */
static void name_index(namebuf *b, TRNMcontext *ctx, vlset *s, int32_t t)
{
    char num[32];
    int n;
    if (!set_isgeneral(s)) {
        name_int(b, t);
        return;
    }
    vlcell v;
    v.r = 0;
    if (!vlgetelsetval(ctx, s, t, &v))
        return;
    switch (VLTY_CODE(s->type)) {
    case VLTY_INT:
        name_int(b, v.i);
        break;
    case VLTY_REAL:
        n = snprintf(num, sizeof num, "%g", v.r);
        name_append(b, num, n);
        break;
    case VLTY_STRING:
        if (v.s)
            name_append(b, v.s, (int)strlen(v.s));
        break;
    case VLTY_BOOL:
        name_append(b, v.i ? "true" : "false", v.i ? 4 : 5);
        break;
    default: break;
    }
}

/* The name of the cell of tuple t, after the name of the cell of tuple
 * prev (null for the first cell): the text up to the first index that
 * differs is kept; at[k] is where the text of dimension k begins (its
 * separator). */
static void name_cell(namebuf *b, TRNMcontext *ctx, const vlarray *a, const int32_t *t,
                      const int32_t *prev, int *at)
{
    int k = 0;
    if (prev)
        while (k < a->ndim - 1 && t[k] == prev[k])
            k++;
    b->len = at[k];
    b->text[b->len] = 0;
    for (; k < a->ndim; k++) {
        at[k] = b->len;
        name_putc(b, k ? ',' : '(');
        name_index(b, ctx, arr_set(a, k), t[k]);
    }
    name_putc(b, ')');
}

/* ---- Scalars and arrays ---------------------------------------------------- */

/* 1 when the array keeps its object cells in a dense block, read as
 * TRNMgetarrval reads them: every tuple of the sets' product is a cell,
 * its slot the tuple's row-major position. */
static int dense_objects(const vlarray *a)
{
    return arr_isdense(a) && arr_haspair(a, VLARR_PAIR_DENSE) && a->nbelt > 0 && a->root &&
           arr_isobjcode(arr_code(a));
}

/* The tuple after t in the sets' product (the last index fastest), as
 * TRNMgetnextarrtruentry finds it in a dense array; 0 after the last. */
static int dense_next(const vlarray *a, int32_t *t)
{
    for (int k = a->ndim - 1; k >= 0; k--) {
        const vlset *s = arr_set(a, k);
        if ((int64_t)t[k] + 1 < (int64_t)s->first + s->count) {
            t[k]++;
            return 1;
        }
        t[k] = s->first;
    }
    return 0;
}

static int visit_array(const scanreq *r, int i, vlarray *a, const char *ident)
{
    /* the tuple, the tuple of the last cell named, and where the text of
     * each dimension begins in the name */
    int32_t small[3 * 16];
    int n = a->ndim > 0 ? a->ndim : 1;
    int32_t *t = n <= 16 ? small : (int32_t *)malloc((size_t)n * 3 * sizeof(int32_t));
    if (!t)
        return 0;
    int32_t *named = t + n;
    int *at = (int *)(t + 2 * n);
    for (int k = 1; k < a->ndim; k++)
        vlsetposindex_on(r->ctx, arr_set(a, k));
    namebuf b;
    name_start(&b, ident);
    at[0] = b.len;
    int stop = 0, any = 0;
    int more = !TRNMgetfirstarrtruentry(a, t);
    /* a dense block is read in tuple order, off being the slot of t */
    const void *block = more && dense_objects(a) ? a->root : nullptr;
    const vlarrreadfct rget = a->rget;
    const uint32_t type = a->type;
    uint32_t off = 0;
    while (more && !stop) {
        if (block && (a->root != block || a->rget != rget || a->type != type))
            block = nullptr; /* a handler changed the array: searched from t on */
        void *obj = nullptr;
        if (block)
            obj = arr_objk(block, off);
        else if (TRNMgetarrval(a, t, &obj) != 0)
            obj = nullptr;
        if (obj) {
            name_cell(&b, r->ctx, a, t, any ? named : nullptr, at);
            for (int k = 0; k < a->ndim; k++)
                named[k] = t[k];
            any = 1;
            stop = visit(r, i, obj, b.text);
        }
        if (block) {
            more = dense_next(a, t);
            off++;
        } else {
            more = !TRNMgetnextarrtruentry(a, t);
        }
    }
    for (int k = 1; k < a->ndim; k++)
        vlsetposindex_off(r->ctx, arr_set(a, k));
    if (b.dyn)
        vlresetdyntext();
    if (t != small)
        free(t);
    return stop;
}

/* One entity whose value word lies at addr: non-zero stops the walk. Only
 * scalars and arrays hold objects (the value of a type definition of the
 * same code, for one, is no address). */
static int visit_entity(const scanreq *r, int i, uint32_t type, void *const *addr,
                        const char *name)
{
    uint32_t kind = VLTY_STRUCT(type);
    if (!addr || (kind != VLTY_ENTITY && kind != VLTY_ARRAY))
        return 0;
    void *obj = vlrefget(addr); /* a 4-byte reference slot (a global cell) */
    if (!obj)
        return 0;
    if (kind == VLTY_ENTITY)
        return visit(r, i, obj, name);
    /* An array word pointing at itself stands for an array not made yet. */
    return obj != (void *)addr ? visit_array(r, i, (vlarray *)obj, name) : 0;
}

/* ---- Local identifiers ------------------------------------------------------ */

/* The scopes visible from the running statement: marks[b] set for every
 * block b of the chain from the current one outward. Null outside a
 * subroutine or without block tables. */
typedef struct scanlocals {
    vlcell *frame;
    unsigned char *marks;
} scanlocals;

static void locals_collect(TRNMcontext *ctx, scanlocals *l)
{
    TRNMmodel *m = ctx->model;
    l->frame = nullptr;
    l->marks = nullptr;
    int debugging = ctx->savedlndx >= 0 && ctx->dbgframe;
    vlcell *frame = (vlcell *)(debugging ? ctx->dbgframe : ctx->frame);
    int lndx = ctx->lndx;
    if (!frame || !m->lndxblock || !m->blocks || m->nbblocks <= 0 || lndx < 0 ||
        lndx > m->nblndx - 2)
        return;
    int block = m->lndxblock[lndx];
    if (block < 1 || block > m->nbblocks)
        return;
    l->marks = (unsigned char *)calloc((size_t)m->nbblocks + 1, 1);
    if (!l->marks)
        return;
    l->frame = frame;
    const int32_t *recs = (const int32_t *)m->blocks;
    for (int b = block; b >= 1 && b <= m->nbblocks && !l->marks[b]; b = recs[3 * (b - 1)])
        l->marks[b] = 1;
}

/* A local entry "!#<hex>~name" of a visible scope: its source name, else
 * null. */
static const char *local_name(const TRNMmodel *m, const scanlocals *l, const char *name)
{
    if (!l->marks || name[0] != '!' || name[1] != '#')
        return nullptr;
    char *end = nullptr;
    unsigned long h = strtoul(name + 2, &end, 16);
    if (end == name + 2 || *end != '~' || !end[1])
        return nullptr;
    long scope = (long)m->nbblocks - (long)h;
    if (scope < 1 || scope > m->nbblocks || !l->marks[scope])
        return nullptr;
    return end + 1;
}

static int visit_local(const scanreq *r, int i, const scanlocals *l, const htentry *e,
                       const char *lname)
{
    uint32_t slot = SCAN_SLOT(e->type);
    if (slot == 0 || slot == SCAN_NOSLOT)
        return 0;
    void *const *addr = (void *const *)&l->frame[slot];
    const htentry *g = vlfindword(&r->ctx->model->dict, lname, VLLEV_LOOKUP);
    if (!g || !g->type)
        return visit_entity(r, i, e->type, addr, lname);
    size_t n = strlen(lname) + 2;
    char small[128];
    char *shown = n <= sizeof small ? small : (char *)malloc(n);
    if (!shown)
        return 0;
    snprintf(shown, n, "~%s", lname);
    int stop = visit_entity(r, i, e->type, addr, shown);
    if (shown != small)
        free(shown);
    return stop;
}

/* ---- The walk ------------------------------------------------------------- */

static int walk_entries(const scanreq *r, const scanlocals *l)
{
    TRNMmodel *m = r->ctx->model;
    for (int32_t k = 0; m->entries && k < m->nbentries; k++) {
        const htentry *e = m->entries[k];
        if (!e || !e->name)
            continue;
        int i = type_slot(r, VLTY_CODE(e->type));
        if (i < 0)
            continue;
        int stop = 0;
        if (e->name[0] != '!') {
            stop = visit_entity(r, i, e->type, (void *const *)e->value, e->name);
        } else {
            const char *lname = local_name(m, l, e->name);
            if (lname)
                stop = visit_local(r, i, l, e, lname);
        }
        if (stop)
            return 1;
    }
    return 0;
}

int vlscanentities(TRNMcontext *ctx, int nb, int *types, TRNMscanfilter *filters,
                   TRNMscanhandler *handlers, void **users)
{
    if (!ctx || !ctx->model || nb < 0 || (nb > 0 && (!types || !handlers)))
        return -1;
    scanreq r = {ctx, nb, types, filters, handlers, users};
    if (!valid_request(&r))
        return -1;
    if (nb == 0)
        return 0;
    scanlocals l;
    locals_collect(ctx, &l);
    int result = walk_entries(&r, &l);
    free(l.marks);
    return result;
}
