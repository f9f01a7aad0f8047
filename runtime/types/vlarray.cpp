/*
 * Array objects: creation with the choice of storage (dense block, level
 * tree chosen at first access, dynamic level tree), blocks of elements,
 * the release of the last reference, the operations of the model's array
 * types, and the one path through which element objects (decision
 * variables, constraints, records and module types) are made, released,
 * copied and compared.
 *
 * The object and its block of set references come from the model's value
 * memory; a dense block made at creation may come from the run's memory
 * when the creator asked for it in the type word. The array remembers
 * which manager holds its block, so that the release always gives the
 * block back to the manager it came from.
 */
#include <string.h>

#include "vlarray.h"
#include "vlentity.h"
#include "vllinexp.h"
#include "vlmsg.h"
#include "vlrecord.h"
#include "vlopcodes.h"
#include "vlrefcheck.h"

/* ---- Element objects --------------------------------------------------------- */

vltypeentry *arr_typeentry(TRNMcontext *ctx, uint32_t code)
{
    TRNMmodel *m = ctx ? ctx->model : nullptr;
    if (!m || !m->typetable || code < VLTY_FIRSTTYPE)
        return nullptr;
    uint32_t index = code - VLTY_FIRSTTYPE;
    return index < (uint32_t)m->nbtypes ? &vltypeentries(m)[index] : nullptr;
}

void *arr_entryctx(const vltypeentry *te) { return te && te->ctxref ? *te->ctxref : nullptr; }

/* Records go through the record service, every other type code through
 * the operations by type word. */
static int is_record(TRNMcontext *ctx, uint32_t code)
{
    return code >= VLTY_FIRSTTYPE && vlrec_isrecord(ctx, code);
}

void *arr_objnew(TRNMcontext *ctx, uint32_t code)
{
    if (is_record(ctx, code))
        return vlrec_new(ctx, code);
    return vlnewobj(ctx, (int)code, nullptr);
}

void arr_objrelease(TRNMcontext *ctx, uint32_t code, void *obj)
{
    if (obj && is_record(ctx, code))
        vlrec_release(ctx, code, obj);
    else
        vlrelease(ctx, code, obj);
}

/* An entry leaves its array (deleted, or dropped by a copy): a constraint
 * it was the last holder of leaves its problem (a released constraint
 * otherwise stays there), and so does an object of a module's constraint
 * type. The entry's reference is released afterwards, as for any entry. */
void arr_objleave(TRNMcontext *ctx, uint32_t code, void *obj)
{
    if (!obj)
        return;
    if (code == VLTY_LINCTR) {
        ctr_leave(ctx, (vllinctr *)obj);
        return;
    }
    vltypeentry *te = !is_record(ctx, code) ? arr_typeentry(ctx, code) : nullptr;
    if (te && te->dsotyp && (te->dsotyp->flags & TRNM_DTYP_CTR) && te->copy)
        ((TRNMtypcopy)te->copy)(ctx, arr_entryctx(te), obj, nullptr, (int)(code - VLTY_FIRSTTYPE));
}

void arr_objdelete(TRNMcontext *ctx, uint32_t code, void *obj)
{
    arr_objleave(ctx, code, obj);
    arr_objrelease(ctx, code, obj);
}

int arr_objcopy(TRNMcontext *ctx, uint32_t code, void *dst, void *src)
{
    if (code == VLTY_LINCTR) {
        if (!dst)
            return 1;
        ctrassign(ctx, (vllinctr *)dst, (const vllinctr *)src);
        return 0;
    }
    if (is_record(ctx, code))
        return vlrec_copy(ctx, code, dst, src);
    vltypeentry *te = arr_typeentry(ctx, code);
    if (!te || !te->copy)
        return 1;
    return ((TRNMtypcopy)te->copy)(ctx, arr_entryctx(te), dst, src,
                                   (int)(code - VLTY_FIRSTTYPE));
}

int arr_objequal(TRNMcontext *ctx, uint32_t code, void *a, void *b)
{
    if (is_record(ctx, code)) {
        int r = vlrec_compare(ctx, code, a, b, VLTY_OP_EQ);
        return r == VLTY_CMPFAIL ? -1 : r != 0;
    }
    vltypeentry *te = arr_typeentry(ctx, code);
    if (!te || !te->compare)
        return -1;
    int r = ((TRNMtypcompare)te->compare)(ctx, arr_entryctx(te), a, b, (int)code);
    return r == VLTY_CMPFAIL ? -1 : r != 0;
}

/* ---- Blocks ------------------------------------------------------------------ */

uint32_t arr_blockbytes(uint32_t code, uint32_t n)
{
    if (code == VLTY_REAL) {
        if (n > 536870911u)
            vlerror(nullptr, VLE_NOMEM);
        return n * 8u;
    }
    if (code == VLTY_BOOL) {
        if (n > 0xFFFFFFF0u)
            vlerror(nullptr, VLE_NOMEM);
        return (n + 3u) & ~3u;
    }
    if (n > 1073741823u)
        vlerror(nullptr, VLE_NOMEM);
    return n * 4u;
}

void *arr_newblock(TRNMcontext *ctx, meman *mem, uint32_t type, uint32_t n)
{
    uint32_t code = VLTY_CODE(type);
    uint32_t bytes = arr_blockbytes(code, n);
    void *block = vlallocmem(mem, bytes ? bytes : 4, 1);
    if (!arr_isobjcode(code))
        return block;
    for (uint32_t k = 0; k < n; k++) {
        void *obj = arr_objnew(ctx, code);
        arr_setobjk(block, k, obj);
        if (!obj) {
            while (k > 0)
                arr_objrelease(ctx, code, arr_objk(block, --k));
            vlrecyclemem(mem, block, bytes ? bytes : 4);
            return nullptr;
        }
    }
    return block;
}

void arr_freeblock(TRNMcontext *ctx, meman *mem, uint32_t type, void *block, uint32_t n)
{
    uint32_t code = VLTY_CODE(type);
    if (!block)
        return;
    if (arr_isobjcode(code)) {
        for (uint32_t k = n; k > 0; k--)
            arr_objrelease(ctx, code, arr_objk(block, k - 1));
    }
    uint32_t bytes = arr_blockbytes(code, n);
    vlrecyclemem(mem, block, bytes ? bytes : 4);
}

/* ---- Geometry ---------------------------------------------------------------- */

int64_t arr_product(const vlarray *a)
{
    uint64_t p = 1;
    for (int k = 0; k < a->ndim; k++) {
        p *= arr_set(a, k)->count;
        if (p == 0)
            return 0;
        if (p > 0xFFFFFFFFull)
            return -1;
    }
    return (int64_t)p;
}

uint32_t arr_offset(const vlarray *a, const int32_t *t)
{
    uint32_t off = 0;
    for (int k = 0; k < a->ndim; k++) {
        const vlset *s = arr_set(a, k);
        off = off * s->count + (uint32_t)(t[k] - s->first);
    }
    return off;
}

meman *arr_blockmem(TRNMcontext *ctx, const vlarray *a)
{
    return a->blockmem == VLARR_MEM_RUN ? &ctx->runmem : vlgenmem(ctx->model);
}

/* ---- Pairs of access functions -------------------------------------------------- */

void *const vlarraccess[VLARR_NACCESS] = {
    (void *)arr_dynref,   (void *)gettabval_dyn, (void *)arr_firstref, (void *)arr_firstget,
    (void *)arr_denseref, (void *)arr_denseget,  (void *)arr_initref,  (void *)getarrval,
    (void *)matname_setcol, (void *)matname_setrow, (void *)matname_colfilter,
    (void *)matname_rowfilter,
};

void arr_setpair(vlarray *a, int pair)
{
    a->wref = (vlarrwritefct)vlarraccess[pair];
    a->rget = (vlarrreadfct)vlarraccess[pair + 1];
}

int arr_haspair(const vlarray *a, int pair)
{
    return (void *)a->rget == vlarraccess[pair + 1];
}

/* ---- Creation -------------------------------------------------------------------- */

static void kind_addref(TRNMcontext *ctx, uint32_t, void *obj)
{
    arr_typecreate(ctx, nullptr, obj, 0);
}

static void kind_release(TRNMcontext *ctx, uint32_t, void *obj)
{
    deldyntab(ctx, (vlarray *)obj);
}

static const vlobjkindops g_arrkind = {kind_addref, kind_release, nullptr};

static void install_kind(void)
{
    static const int once = (vlsetobjkindops(VLOK_ARRAY, &g_arrkind), 1);
    (void)once;
}

void vlarr_fillloadops(vltypeloadops *ops)
{
    install_kind();
    ops->arrayops[0] = (void *)arr_typecreate;
    ops->arrayops[1] = (void *)arr_typedelete;
    ops->arrayops[2] = (void *)arr_typecopy;
    ops->arrayops[3] = (void *)arr_typecompare;
}

static int valid_code(TRNMcontext *ctx, uint32_t code)
{
    if (code >= 1 && code <= 6)
        return 1;
    return code >= VLTY_FIRSTTYPE && arr_typeentry(ctx, code) != nullptr;
}

static vlarray *new_object(TRNMcontext *ctx, uint32_t type, int n, vlset *const *sets)
{
    meman *mem = vlgenmem(ctx->model);
    vlarray *a = (vlarray *)vlobj_new(mem, sizeof(vlarray), VLK_ARRAY, 1);
    a->type = type;
    a->ndim = n;
    a->refcnt = 1;
    if (n == 1) {
        a->sets.one = sets[0];
    } else {
        a->sets.many = (vlset **)vlallocmem(mem, (uint32_t)n * (uint32_t)sizeof(vlset *), 0);
        memcpy(a->sets.many, sets, (size_t)n * sizeof(vlset *));
    }
    for (int k = 0; k < n; k++)
        vlsetfix(sets[k]);
    return a;
}

/* Makes the objects of every tuple of the current product (object types
 * over open sets): 0, or 1 when one cannot be made. */
static int make_all_entries(TRNMcontext *ctx, vlarray *a)
{
    int n = a->ndim;
    int32_t t[64], *tp = n <= 64 ? t : (int32_t *)vlallocmem(&ctx->runmem, (uint32_t)n * 4u, 0);
    for (int k = 0; k < n; k++) {
        if (arr_set(a, k)->count == 0)
            return 0;
        tp[k] = arr_set(a, k)->first;
    }
    int lastwhole = !set_ismodif(arr_set(a, n - 1));
    int top = lastwhole ? n - 2 : n - 1;
    for (;;) {
        if (!arr_getentry(ctx, a, tp))
            return 1;
        int k = top;
        for (; k >= 0; k--) {
            const vlset *s = arr_set(a, k);
            if (++tp[k] <= set_last(s))
                break;
            tp[k] = s->first;
        }
        if (k < 0)
            return 0;
    }
}

static vlarray *choose_storage(TRNMcontext *ctx, vlarray *a)
{
    uint32_t code = arr_code(a);
    if (a->type & VLARR_TREE) {
        a->type = (a->type | VLARR_DYN) & ~VLARR_LOCALBIT;
        arr_setpair(a, VLARR_PAIR_DYN);
        return a;
    }
    if (a->type & VLARR_DYN) {
        a->type = (a->type | VLARR_TREE) & ~(VLARR_DYN | VLARR_LOCALBIT);
        arr_setpair(a, VLARR_PAIR_FIRST);
        return a;
    }
    uint64_t p = 1;
    int open = 0;
    for (int k = 0; k < a->ndim && p != 0; k++) {
        const vlset *s = arr_set(a, k);
        if (set_ismodif(s))
            open = 1;
        p *= s->count;
        if (p > 0xFFFFFFFFull)
            open = 1;
        if (open)
            break;
    }
    if (open) {
        a->type = (a->type | VLARR_TREE) & ~VLARR_LOCALBIT;
        arr_setpair(a, VLARR_PAIR_FIRST);
        if (arr_isobjcode(code)) {
            if (make_all_entries(ctx, a)) {
                deldyntab(ctx, a);
                return nullptr;
            }
            if (a->nbelt > 0)
                arr_setpair(a, VLARR_PAIR_DYN);
        }
        return a;
    }
    uint32_t mb = a->type >> 20;
    a->blockmem = (mb == 0 || mb == 0xFFE) ? VLARR_MEM_MODEL : VLARR_MEM_RUN;
    arr_setpair(a, VLARR_PAIR_DENSE);
    if (p) {
        a->root = arr_newblock(ctx, arr_blockmem(ctx, a), a->type, (uint32_t)p);
        if (!a->root) {
            deldyntab(ctx, a);
            return nullptr;
        }
        a->nbelt = (int32_t)p;
    }
    return a;
}

vlarray *newarray(TRNMcontext *ctx, uint32_t type, int n, vlset *const *sets)
{
    install_kind();
    if (!ctx || !ctx->model)
        return nullptr;
    if (!valid_code(ctx, VLTY_CODE(type))) {
        vlerror(ctx, VLE_GENERAL, "newarray", "type corruption");
        return nullptr;
    }
    if (n < 1) {
        vlerror(ctx, VLE_NULL_DIM);
        return nullptr;
    }
    for (int k = 0; k < n; k++)
        if (!sets || !sets[k]) {
            vlerror(ctx, VLE_UNINITIALIZED, "set");
            return nullptr;
        }
    return choose_storage(ctx, new_object(ctx, type, n, sets));
}

/* ---- Release ------------------------------------------------------------------------- */

static void free_object(TRNMcontext *ctx, vlarray *a)
{
    meman *mem = vlgenmem(ctx->model);
    int n = a->ndim;
    vlset *one = a->sets.one;
    vlset **many = n == 1 ? &one : a->sets.many;
    for (int k = n - 1; k >= 0; k--)
        vlsetunfix(ctx, many[k]);
    if (n > 1)
        vlrecyclemem(mem, a->sets.many, (uint32_t)n * (uint32_t)sizeof(vlset *));
    vlobj_free(mem, a, sizeof(vlarray));
}

/* Empties a level tree; entries left are an internal fault. */
static void clear_tree(TRNMcontext *ctx, vlarray *a)
{
    if (a->root)
        arr_clear(ctx, a, &a->root);
    if (a->nbelt != 0)
        vlerror(ctx, VLE_INTERNAL, "deldyntab", "nbelt<>0");
    if (arr_isfirst(a))
        arr_setpair(a, VLARR_PAIR_FIRST);
}

void deldyntab(TRNMcontext *ctx, vlarray *a)
{
    if (!a || --a->refcnt > 0)
        return;
    if (arr_haspair(a, VLARR_PAIR_INIT)) {
        arr_freepages(ctx, a);
    } else if (arr_istree(a)) {
        clear_tree(ctx, a);
    } else if (a->root) {
        arr_freeblock(ctx, arr_blockmem(ctx, a), a->type, a->root, (uint32_t)a->nbelt);
    }
    free_object(ctx, a);
}

/* ---- Type operations -------------------------------------------------------------- */

/* The dense block of a run-memory array moved to the model's memory, so
 * that the array may outlive the frame that made it. */
static void move_to_model(TRNMcontext *ctx, vlarray *a)
{
    if (!arr_isdense(a) || a->blockmem != VLARR_MEM_RUN || a->nbelt <= 0 || !a->root)
        return;
    uint32_t bytes = arr_blockbytes(arr_code(a), (uint32_t)a->nbelt);
    a->root = vlchgmeman(vlgenmem(ctx->model), &ctx->runmem, a->root, bytes);
    a->blockmem = VLARR_MEM_MODEL;
    a->type &= ~VLARR_LOCALBIT;
}

/* The indexing sets of an array type, read once from the variables that
 * hold them (last dimension first) and cached in the entry. */
static vlset **type_sets(TRNMcontext *ctx, vltypeentry *te)
{
    if (te->cache)
        return (vlset **)te->cache;
    int n = te->count;
    if (n < 1 || !te->refs)
        return nullptr;
    uint32_t bytes = (uint32_t)n * (uint32_t)sizeof(vlset *);
    vlset **sets = (vlset **)vlallocmem(vlgenmem(ctx->model), bytes, 1);
    const char *vars = (const char *)te->refs; /* the image's reference words */
    for (int k = 0; k < n; k++) {
        /* the file names the variables: cells of the image's data or
         * global area holding sets (4-byte references), or nothing usable */
        void *var = vlrefcell(ctx, vlrefget(vars + 4 * (size_t)k));
        vlset *s = var ? vlrefset(ctx, vlrefget(var)) : nullptr;
        if (!s) {
            vlrecyclemem(vlgenmem(ctx->model), sets, bytes);
            vlerror(ctx, VLE_UNINITIALIZED, "set");
            return nullptr;
        }
        sets[n - 1 - k] = s;
    }
    te->cache = sets;
    return sets;
}

void *arr_typecreate(TRNMcontext *ctx, void *, void *obj, int index)
{
    if (obj) {
        vlarray *a = (vlarray *)obj;
        a->refcnt++;
        if (ctx)
            move_to_model(ctx, a);
        return a;
    }
    if (!ctx || !ctx->model || index < 0 || index >= ctx->model->nbtypes)
        return nullptr;
    vltypeentry *te = &vltypeentries(ctx->model)[index];
    vlset **sets = type_sets(ctx, te);
    if (!sets)
        return nullptr;
    uint32_t type = te->typeword & (0xFFFu | VLARR_KIND);
    return newarray(ctx, type, te->count, sets);
}

void arr_typedelete(TRNMcontext *ctx, void *, void *obj, int)
{
    deldyntab(ctx, (vlarray *)obj);
}
