/*
 * Filling arrays from outside the interpreter's entry accesses: the
 * initialisation mode of initialisations blocks (records collected in
 * 4096-byte pages while the indexing sets are still open, the storage
 * built once at the end), built-in 22 that initialises an array from a
 * list of values, and the entries through which modules and the data
 * readers read and write single entries.
 *
 * Pages are cleared when made, so that a record whose value the reader
 * never stored replays as the type's default value.
 */
#include <algorithm>
#include <string.h>

#include "vlarray.h"
#include "vlarrstack.h"
#include "vlbiserv.h"
#include "vlmsg.h"
#include "vlopcodes.h"
#include "vlrefcheck.h"

/* ---- Pages ---------------------------------------------------------------------- */

typedef struct initpage {
    int32_t used;
    int32_t capacity;
    int32_t unsorted;
    int32_t *tuples;
    char *values;
    struct initpage *newer;
    struct initpage *older;
} initpage;

#define INITPAGE_BYTES 4096u
#define INITPAGE_HEAD ((uint32_t)sizeof(initpage))

static uint32_t page_capacity(int n, uint32_t es)
{
    uint32_t c = (INITPAGE_BYTES - INITPAGE_HEAD - 8u) / ((uint32_t)n * 4u + es);
    return c ? c : 1u;
}

/* Bytes of a page: 4096, or one record's room for very many dimensions. */
static uint32_t page_bytes(int n, uint32_t es)
{
    uint32_t need = INITPAGE_HEAD + 8u + page_capacity(n, es) * ((uint32_t)n * 4u + es);
    return need > INITPAGE_BYTES ? (need + 7u) & ~7u : INITPAGE_BYTES;
}

static initpage *new_page(TRNMcontext *ctx, vlarray *a, initpage *older)
{
    uint32_t es = arr_elsize(arr_code(a));
    initpage *p = (initpage *)vlallocmem(vlgenmem(ctx->model), page_bytes(a->ndim, es), 1);
    p->capacity = (int32_t)page_capacity(a->ndim, es);
    p->tuples = (int32_t *)((char *)p + INITPAGE_HEAD);
    uintptr_t v = (uintptr_t)(p->tuples + (size_t)p->capacity * a->ndim);
    p->values = (char *)((v + 7u) & ~(uintptr_t)7u);
    p->older = older;
    if (older)
        older->newer = p;
    return p;
}

static void *page_value(const vlarray *a, const initpage *p, int r)
{
    return p->values + (size_t)r * arr_elsize(arr_code(a));
}

static void free_page(TRNMcontext *ctx, vlarray *a, initpage *p, int releaseobjs)
{
    uint32_t code = arr_code(a);
    if (releaseobjs && arr_isobjcode(code))
        for (int r = 0; r < p->used; r++)
            arr_objrelease(ctx, code, arr_obj(page_value(a, p, r)));
    vlrecyclemem(vlgenmem(ctx->model), p, page_bytes(a->ndim, arr_elsize(code)));
}

static initpage *oldest_page(initpage *p)
{
    while (p && p->older)
        p = p->older;
    return p;
}

void arr_freepages(TRNMcontext *ctx, vlarray *a)
{
    for (initpage *p = oldest_page((initpage *)a->root), *next; p; p = next) {
        next = p->newer;
        free_page(ctx, a, p, 1);
    }
    a->root = nullptr;
}

/* ---- The initialisation pair ---------------------------------------------------- */

static int tuple_cmp(const int32_t *x, const int32_t *y, int n)
{
    return TRNMcmpindices(n, (int *)x, (int *)y);
}

void *arr_initref(TRNMcontext *ctx, vlarray *a, const int32_t *t)
{
    if (!ctx || arr_widen(ctx, a, t))
        return nullptr;
    initpage *p = (initpage *)a->root;
    if (!p || p->used == p->capacity)
        a->root = p = new_page(ctx, a, p);
    int n = a->ndim;
    int32_t *slot = p->tuples + (size_t)p->used * n;
    if (p->used > 0 && !p->unsorted && tuple_cmp(t, slot - n, n) < 0)
        p->unsorted = 1;
    uint32_t code = arr_code(a);
    void *value = page_value(a, p, p->used);
    if (arr_isobjcode(code)) {
        void *obj = arr_objnew(ctx, code);
        arr_setobj(value, obj);
        if (!obj)
            return nullptr;
    }
    memcpy(slot, t, (size_t)n * 4u);
    p->used++;
    return value;
}

int getarrval(TRNMcontext *ctx, vlarray *, const int32_t *, void *)
{
    vlerror(ctx, VLE_GENERAL, "getarrval", "not autorised during init");
    return 1;
}

/* ---- Entering the mode ---------------------------------------------------------------- */

static int has_open_set(const vlarray *a)
{
    for (int k = 0; k < a->ndim; k++)
        if (set_ismodif(arr_set(a, k)))
            return 1;
    return 0;
}

int vlarrsetaccess(TRNMcontext *ctx, void *array)
{
    vlarray *a = (vlarray *)array;
    if (!ctx || !a || !arr_haspair(a, VLARR_PAIR_FIRST))
        return 0;
    if (has_open_set(a)) {
        int init = (ctx->flags & VLCTX_AUTOFINAL) && !a->root;
        arr_setpair(a, init ? VLARR_PAIR_INIT : VLARR_PAIR_DYN);
        return 0;
    }
    if (!arr_isfirst(a))
        return 0;
    int64_t p = arr_product(a);
    if (p <= 0) {
        arr_setpair(a, VLARR_PAIR_DYN);
        return 0;
    }
    if (a->root)
        return arr_todense(ctx, a);
    void *block = arr_newblock(ctx, vlgenmem(ctx->model), a->type, (uint32_t)p);
    if (!block) {
        arr_setpair(a, VLARR_PAIR_DYN);
        return VLST_ERROR;
    }
    a->root = block;
    a->nbelt = (int32_t)p;
    a->blockmem = VLARR_MEM_MODEL;
    a->type &= ~(VLARR_KIND | VLARR_LOCALBIT);
    arr_setpair(a, VLARR_PAIR_DENSE);
    return 0;
}

void vlarrsetaccess_ni(TRNMcontext *ctx, void *array) { (void)vlarrsetaccess(ctx, array); }

/* ---- Leaving the mode ------------------------------------------------------------------- */

/* A second record of one tuple: the later value kept in the earlier
 * entry (plain values simply overwrite). 0, or non-zero when a copy
 * failed. */
static int merge_duplicate(TRNMcontext *ctx, uint32_t code, void *earlier, void *later)
{
    if (code == VLTY_MPVAR) {
        arr_objrelease(ctx, code, later);
        return 0;
    }
    int r = arr_objcopy(ctx, code, earlier, later);
    arr_objrelease(ctx, code, later);
    return r;
}

/* Stores one record's value at an entry: 0, or non-zero on a failed copy. */
static int store_record(TRNMcontext *ctx, uint32_t code, void *entry, const void *value)
{
    if (!arr_isobjcode(code)) {
        memcpy(entry, value, arr_elsize(code));
        return 0;
    }
    void *obj = arr_obj(value);
    if (arr_obj(entry))
        return merge_duplicate(ctx, code, arr_obj(entry), obj);
    arr_setobj(entry, obj);
    return 0;
}

static int in_product(const vlarray *a, const int32_t *t)
{
    for (int k = 0; k < a->ndim; k++)
        if (!set_hasindex(arr_set(a, k), t[k]))
            return 0;
    return 1;
}

/* Dense path: every record stored at its offset of a new block. */
static int finalize_dense(TRNMcontext *ctx, vlarray *a, uint32_t prod)
{
    uint32_t code = arr_code(a);
    uint32_t es = arr_elsize(code);
    char *block = prod ? (char *)vlallocmem(vlgenmem(ctx->model), arr_blockbytes(code, prod), 1)
                       : nullptr;
    int failed = 0;
    for (initpage *p = oldest_page((initpage *)a->root), *next; p; p = next) {
        next = p->newer;
        for (int r = 0; r < p->used; r++) {
            const int32_t *t = p->tuples + (size_t)r * a->ndim;
            void *value = page_value(a, p, r);
            if (!block || !in_product(a, t)) {
                if (arr_isobjcode(code))
                    arr_objrelease(ctx, code, arr_obj(value));
                continue;
            }
            if (store_record(ctx, code, block + (size_t)arr_offset(a, t) * es, value))
                failed = 1;
        }
        free_page(ctx, a, p, 0);
    }
    a->root = block;
    a->nbelt = (int32_t)prod;
    a->blockmem = VLARR_MEM_MODEL;
    a->type &= ~(VLARR_KIND | VLARR_LOCALBIT);
    arr_setpair(a, VLARR_PAIR_DENSE);
    if (block && arr_isobjcode(code)) {
        for (uint32_t k = 0; k < prod; k++) {
            if (arr_objk(block, k))
                continue;
            void *obj = arr_objnew(ctx, code);
            arr_setobjk(block, k, obj);
            if (!obj)
                failed = 1;
        }
    }
    return failed ? VLST_ERROR : 0;
}

/* The records of a page in tuple order (stable for equal tuples). */
static void page_order(const vlarray *a, const initpage *p, int *order)
{
    for (int r = 0; r < p->used; r++)
        order[r] = r;
    if (!p->unsorted)
        return;
    int n = a->ndim;
    std::stable_sort(order, order + p->used, [&](int x, int y) {
        return tuple_cmp(p->tuples + (size_t)x * n, p->tuples + (size_t)y * n, n) < 0;
    });
}

/* New objects in the null slots of rows made while replaying. */
static int fill_null(void *arg, const int32_t *, void *value)
{
    void **pair = (void **)arg;
    TRNMcontext *ctx = (TRNMcontext *)pair[0];
    uint32_t code = (uint32_t)(uintptr_t)pair[1];
    if (arr_obj(value))
        return 0;
    void *obj = arr_objnew(ctx, code);
    arr_setobj(value, obj);
    return obj ? 0 : 1;
}

/* Tree path: the records placed by arr_getentry in tuple order per page,
 * objects handled as plain words while placing. 0, or 1 on a failure. */
static int finalize_tree(TRNMcontext *ctx, vlarray *a)
{
    uint32_t type = a->type, code = arr_code(a);
    initpage *p = oldest_page((initpage *)a->root);
    a->root = nullptr;
    if (arr_isobjcode(code))
        a->type = (type & ~0xFFFu) | VLTY_INT;
    int failed = 0;
    int order_small[64];
    for (initpage *next; p; p = next) {
        next = p->newer;
        int *order = p->used <= 64 ? order_small : new int[(size_t)p->used];
        page_order(a, p, order);
        for (int r = 0; r < p->used; r++) {
            const int32_t *t = p->tuples + (size_t)order[r] * a->ndim;
            void *value = page_value(a, p, order[r]);
            void *entry = arr_getentry(ctx, a, t);
            if (!entry || store_record(ctx, code, entry, value))
                failed = 1;
        }
        if (order != order_small)
            delete[] order;
        free_page(ctx, a, p, 0);
    }
    a->type = type;
    if (arr_isobjcode(code)) {
        void *arg[2] = {ctx, (void *)(uintptr_t)code};
        if (arr_walktree(a, fill_null, arg))
            failed = 1;
    }
    arr_setpair(a, VLARR_PAIR_DYN);
    return failed;
}

int vlarrfinalize(TRNMcontext *ctx, void *array, int error)
{
    vlarray *a = (vlarray *)array;
    if (!ctx || !a || !arr_haspair(a, VLARR_PAIR_INIT))
        return error;
    if (!error) {
        for (int k = 0; k < a->ndim; k++)
            if (set_ismodif(arr_set(a, k)))
                vlfinalizeset(ctx, arr_set(a, k));
        int64_t p = arr_product(a);
        if (p >= 0)
            return finalize_dense(ctx, a, (uint32_t)p);
    }
    int failed = finalize_tree(ctx, a);
    return error || failed ? 1 : 0;
}

void vlarrfinalize_ni(TRNMcontext *ctx, void *array, int error)
{
    (void)vlarrfinalize(ctx, array, error);
}

/* ---- Built-in 22: initialisation from values ------------------------------------------ */

/* Stores one value taken from src (a packed table cell or a stack cell). */
static int store_init_value(TRNMcontext *ctx, vlarray *a, void *entry, const void *src)
{
    return arr_copyvalue(ctx, arr_code(a), entry, src, "scinitarr");
}

/* Advances t over the whole product: 0, or 1 when it wrapped. */
static int next_tuple(const vlarray *a, int32_t *t)
{
    return TRNMgetnextarrentry((void *)a, (int *)t);
}

static int init_values(TRNMcontext *ctx, vlarray *a, int32_t *t, int64_t count,
                       const char *table, const vlcell *cells)
{
    uint32_t code = arr_code(a);
    uint32_t step = code == VLTY_REAL ? 8u : 4u;
    if (table && (code > VLTY_BOOL || code < VLTY_INT)) {
        vlerror(ctx, VLE_GENERAL_TYPE, "scinitarr");
        return VLST_ERROR;
    }
    for (int64_t v = 0; v < count; v++) {
        void *entry = a->wref(ctx, a, t);
        if (!entry)
            return VLST_ERROR;
        if (!table && code == VLTY_STRING) { /* a cell's text into the reference slot */
            if (!vlref_keepable(cells[-v].p)) {
                vlerror(ctx, VLE_GENERAL, "scinitarr", "reference outside the runtime's memory");
                return VLST_ERROR;
            }
            arr_setobj(entry, cells[-v].p);
        } else if (store_init_value(ctx, a, entry,
                                    table ? (const void *)(table + (size_t)v * step)
                                          : (const void *)&cells[-v]))
            return VLST_ERROR;
        if (next_tuple(a, t) && v + 1 < count) {
            vlerror(ctx, VLE_TOO_MANY_INIT);
            return VLST_ERROR;
        }
    }
    return 0;
}

int scinitarr(TRNMcontext *ctx)
{
    vlcell *top = ctx->top;
    void *var = vlrefcell(ctx, top->p); /* a 4-byte reference slot */
    vlarray *a = var ? vlrefarray(ctx, vlrefget(var)) : nullptr;
    int32_t c = top[-1].i;
    if (!a || c == 0)
        return arr_noarray(ctx);
    int n = a->ndim;
    int64_t count = c < 0 ? -(int64_t)c : c;
    arrtuple tu;
    vlcell *src;
    /* the index tuple, the table cell, and the values when no table */
    if (!arr_hascells(ctx, top - 2, (c > 0 ? n : 0) + 1))
        return vlbi_badoperands(ctx, "initarr");
    if (c > 0) {
        arr_taketuple(&tu, top - 2, n);
        src = top - 2 - n;
    } else {
        arrtuple_init(&tu, n);
        TRNMgetfirstarrentry(a, tu.v);
        src = top - 2;
    }
    const char *table = (const char *)vlref(src->p);
    if (!vlbi_valuesok(ctx, c, table, src - 1, 1, arr_code(a) == VLTY_REAL ? 8 : 4)) {
        arrtuple_done(&tu);
        return vlbi_badoperands(ctx, "initarr");
    }
    ctx->top = table ? src - 1 : src - 1 - count;
    int status = 0;
    if (n == 1 && arr_haspair(a, VLARR_PAIR_FIRST)) {
        int32_t lastidx = (int32_t)(tu.v[0] + count - 1);
        if (!a->wref(ctx, a, &lastidx))
            status = VLST_ERROR;
    }
    if (!status)
        status = init_values(ctx, a, tu.v, count, table, src - 1);
    arrtuple_done(&tu);
    return status;
}

/* ---- Entries for modules and the data readers ------------------------------------------ */

void *vlgetarrref(TRNMcontext *ctx, void *array, int *indices)
{
    vlarray *a = (vlarray *)array;
    if (!a || !indices) {
        arr_noarray(ctx);
        return nullptr;
    }
    return a->wref(ctx, a, (const int32_t *)indices);
}

int vlgetarrval(TRNMcontext *ctx, void *array, int *indices, void *value)
{
    vlarray *a = (vlarray *)array;
    if (!a || !value || !indices)
        return arr_noarray(ctx);
    return a->rget(ctx, a, (const int32_t *)indices, value);
}

void *vlnewarray(TRNMcontext *ctx, int type, int n, void **sets)
{
    return newarray(ctx, (uint32_t)type, n, (vlset *const *)sets);
}

/* The entry for a setter, made when missing; null after a message. */
static void *setter_entry(TRNMcontext *ctx, vlarray *a, int *indices)
{
    if (!a || !indices) {
        arr_noarray(ctx);
        return nullptr;
    }
    return a->wref(ctx, a, (const int32_t *)indices);
}

/* Texts from modules are interned, so that the array holds the model's
 * own copy (compared by reference, alive as long as the dictionary). */
static const char *own_text(TRNMcontext *ctx, const char *s)
{
    return s ? vldictword(ctx, s) : nullptr;
}

int vlsetarrval(TRNMcontext *ctx, void *array, int *indices, void *value)
{
    vlarray *a = (vlarray *)array;
    void *entry = setter_entry(ctx, a, indices);
    if (!entry || !value)
        return 1;
    uint32_t w;
    const char *text;
    void *obj;
    switch (arr_code(a)) {
    case VLTY_INT:
        memcpy(entry, value, 4);
        return 0;
    case VLTY_STRING: /* the value is a text pointer, the entry its reference */
        memcpy(&text, value, sizeof text);
        arr_setobj(entry, own_text(ctx, text));
        return 0;
    case VLTY_REAL:
        memcpy(entry, value, 8);
        return 0;
    case VLTY_BOOL:
        memcpy(&w, value, 4);
        *(unsigned char *)entry = (unsigned char)w;
        return 0;
    default: /* objects: the entry's object handed out by pointer */
        obj = arr_obj(entry);
        memcpy(value, &obj, sizeof obj);
        return 2;
    }
}

int vlsetarrint(TRNMcontext *ctx, void *array, int *indices, int v)
{
    vlarray *a = (vlarray *)array;
    void *entry = setter_entry(ctx, a, indices);
    if (!entry || arr_code(a) != VLTY_INT)
        return 1;
    memcpy(entry, &v, 4);
    return 0;
}

int vlsetarrreal(TRNMcontext *ctx, void *array, int *indices, double v)
{
    vlarray *a = (vlarray *)array;
    void *entry = setter_entry(ctx, a, indices);
    if (!entry || arr_code(a) != VLTY_REAL)
        return 1;
    memcpy(entry, &v, 8);
    return 0;
}

int vlsetarrbool(TRNMcontext *ctx, void *array, int *indices, int v)
{
    vlarray *a = (vlarray *)array;
    void *entry = setter_entry(ctx, a, indices);
    if (!entry || arr_code(a) != VLTY_BOOL)
        return 1;
    *(unsigned char *)entry = (unsigned char)v;
    return 0;
}

int vlsetarrstr(TRNMcontext *ctx, void *array, int *indices, const char *v)
{
    vlarray *a = (vlarray *)array;
    void *entry = setter_entry(ctx, a, indices);
    if (!entry)
        return 1;
    uint32_t code = arr_code(a);
    if (code == VLTY_STRING) {
        arr_setobj(entry, own_text(ctx, v));
        return 0;
    }
    vltypeentry *te = code >= VLTY_FIRSTTYPE ? arr_typeentry(ctx, code) : nullptr;
    if (!te || !te->fromstr)
        return 1;
    return ((TRNMtypfromstr)te->fromstr)(ctx, arr_entryctx(te), arr_obj(entry), v,
                                         (int)(code - VLTY_FIRSTTYPE), nullptr);
}
