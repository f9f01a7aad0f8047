/*
 * Assignment and comparison of whole arrays (A := B, A = B, A <> B) for
 * the interpreter and for the type machinery. Assignment copes with every
 * pair of storage forms: it aligns the destination's storage with the
 * source's, then copies dense blocks as blocks and level trees by a merge
 * that reuses the destination's nodes, vectors and objects wherever the
 * indices match. The destination keeps its own objects (constraints and
 * module objects are assigned, not shared). Comparison treats a missing
 * entry as its default value; reals compare within the run's zero
 * tolerance.
 */
#include <math.h>
#include <string.h>

#include "vlarray.h"
#include "vlarrstack.h"
#include "vlmsg.h"
#include "vlopcodes.h"
#include "vlrefcheck.h"

static meman *tmem(TRNMcontext *ctx) { return vlgenmem(ctx->model); }

// Sets are compared by identity, not by content: two arrays over different set objects holding the
// same elements do not match. The level copies rely on this, since a position in a row or vector
// then means the same index on both sides.
static int compatible(const vlarray *d, const vlarray *s)
{
    if (arr_code(d) != arr_code(s) || d->ndim != s->ndim)
        return 0;
    for (int k = 0; k < d->ndim; k++)
        if (arr_set(d, k) != arr_set(s, k))
            return 0;
    return 1;
}

static int conflict(TRNMcontext *ctx)
{
    vlerror(ctx, VLE_ARRAY_TYPES, "copy");
    return VLST_ERROR;
}

static int wrong_type(TRNMcontext *ctx, const char *where)
{
    vlerror(ctx, VLE_GENERAL_TYPE, where);
    return VLST_ERROR;
}

/* ---- Values ------------------------------------------------------------------- */

/* One value from src into dst (both entries): 0, or 11. */
int arr_copyvalue(TRNMcontext *ctx, uint32_t code, void *dst, const void *src,
                  const char *where)
{
    // Only integers, strings, reals and booleans are copied as bytes, in the size of their slot. A
    // string copies its 4-byte reference, not its text.
    switch (code) {
    case VLTY_INT:
    case VLTY_STRING:
        memcpy(dst, src, 4);
        return 0;
    case VLTY_REAL:
        memcpy(dst, src, 8);
        return 0;
    case VLTY_BOOL:
        *(unsigned char *)dst = *(const unsigned char *)src;
        return 0;
    default:
        break;
    }
    // The destination slot must already hold its own object, because the contents are copied into
    // it and the reference in the slot stays. Decision variables fall through to the type message.
    if (code == VLTY_LINCTR || code >= VLTY_FIRSTTYPE)
        return arr_objcopy(ctx, code, arr_obj(dst), arr_obj(src)) ? VLST_ERROR : 0;
    return wrong_type(ctx, where);
}

/* Resets an object entry (constraints emptied, module objects copied
 * from nothing); decision variables stay. */
static int reset_object(TRNMcontext *ctx, uint32_t code, void *obj)
{
    if (code == VLTY_MPVAR)
        return 0;
    return arr_objcopy(ctx, code, obj, nullptr) ? VLST_ERROR : 0;
}

/* ---- Clearing ---------------------------------------------------------------------- */

static int clear_dense(TRNMcontext *ctx, vlarray *d)
{
    uint32_t code = arr_code(d);
    if (!d->root || d->nbelt <= 0)
        return 0;
    // For plain element types the default value is all zero bytes, so one memset does. Object
    // blocks cannot be zeroed, as that would lose the references to the objects they own.
    if (!arr_isobjcode(code)) {
        memset(d->root, 0, arr_blockbytes(code, (uint32_t)d->nbelt));
        return 0;
    }
    for (int32_t k = 0; k < d->nbelt; k++)
        if (reset_object(ctx, code, arr_objk(d->root, (uint32_t)k)))
            return VLST_ERROR;
    return 0;
}

// A tree loses its entries, while a dense array keeps its block and its entry count and only has
// its values put back to the default.
static int clear_array(TRNMcontext *ctx, vlarray *d)
{
    if (arr_istree(d)) {
        arr_reset(ctx, d);
        return 0;
    }
    return clear_dense(ctx, d);
}

/* ---- Level conversions ----------------------------------------------------------------- */

static uint32_t vec_bytes(const vlarray *a, int k, int last)
{
    // The size is worked out from the set's current count, and tree2row (allocation) and row2tree
    // (return) both use it, so the two must go on computing it alike. An empty last level still
    // takes 4 bytes.
    uint32_t n = arr_set(a, k)->count;
    if (!last)
        return arr_vecbytes(n);
    uint32_t b = arr_blockbytes(arr_code(a), n);
    return b ? b : 4;
}

/* A vector (row at the last level) in place of the list or null in *w:
 * 0, or 1 when an object of a new entry cannot be made. */
static int tree2row(TRNMcontext *ctx, vlarray *d, uintptr_t *w, int k)
{
    int last = k == d->ndim - 1;
    uint32_t code = arr_code(d);
    const vlset *s = arr_set(d, k);
    uint32_t es = last ? arr_elsize(code) : (uint32_t)sizeof(uintptr_t);
    char *vec = (char *)vlallocmem(tmem(ctx), vec_bytes(d, k, last), 1);
    // Marks the positions that received a value from the list. A zero in the row cannot tell a
    // missing entry from an entry whose value is 0, and nbelt must grow only for the missing ones.
    char *filled = last ? new char[s->count ? s->count : 1]() : nullptr;
    if (*w) {
        vlarrlist *l = lw_list(*w);
        int off = node_off(d, k);
        for (void *n = l->head, *next; n; n = next) {
            // The link is read first because the node is freed at the end of the pass.
            next = *node_next(n, off);
            int32_t i = *node_idx(n, off);
            if (set_hasindex(s, i)) {
                // The value or child word sits at the start of the node, so es bytes from the node
                // address are the whole element. References and subtrees move to the vector with
                // it, and the node can be freed without touching them.
                memcpy(vec + (size_t)(i - s->first) * es, n, es);
                if (filled)
                    filled[i - s->first] = 1;
            } else if (last) {
                if (arr_isobjcode(code))
                    arr_objdelete(ctx, code, arr_obj(n));
                d->nbelt--;
            } else {
                // A subtree under an index that is no longer in the set has no position in the
                // vector, so all entries below it go; at the last level the single entry goes and
                // is taken off nbelt above.
                arr_droptree(ctx, d, (uintptr_t *)n, k + 1);
            }
            arr_freenode(ctx, n, off);
        }
        arr_freelist(ctx, l);
    }
    *w = (uintptr_t)vec;
    int status = 0;
    if (last) {
        // A row has an entry at every position, so each gap becomes a counted entry. With a set
        // 1..4 and nodes at 2 and 4, positions 1 and 3 are filled already and positions 0 and 2
        // add 2 to nbelt.
        for (uint32_t p = 0; p < s->count; p++) {
            if (filled[p])
                continue;
            d->nbelt++;
            if (!arr_isobjcode(code))
                continue;
            void *obj = arr_objnew(ctx, code);
            arr_setobjk(vec, p, obj);
            // The loop goes on after a failure, so every position is counted and every slot is
            // written, with null where no object could be made. row2tree takes such null slots off
            // the count again.
            if (!obj)
                status = 1;
        }
        delete[] filled;
    }
    return status;
}

/* A list in place of the vector or null in *w (possibly empty). */
static void row2tree(TRNMcontext *ctx, vlarray *d, uintptr_t *w, int k)
{
    int last = k == d->ndim - 1;
    uint32_t code = arr_code(d);
    vlarrlist *l = arr_newlist(ctx);
    uintptr_t old = *w;
    *w = (uintptr_t)l | VLARR_LISTTAG;
    if (!old)
        return;
    const vlset *s = arr_set(d, k);
    int off = node_off(d, k);
    uint32_t es = last ? arr_elsize(code) : (uint32_t)sizeof(uintptr_t);
    void *tail = nullptr;
    for (uint32_t p = 0; p < s->count; p++) {
        char *slot = (char *)old + (size_t)p * es;
        // Inner levels keep only positions with a child. At the last level a plain value is kept
        // even when it is 0, since it is an existing entry; an object slot is dropped only when
        // its reference is null.
        int keep = !last                  ? *(uintptr_t *)slot != 0
                   : arr_isobjcode(code) ? arr_obj(slot) != nullptr
                                         : 1;
        if (!keep) {
            if (last)
                d->nbelt--;
            // A null child at an inner level never held entries, so nbelt changes only at the last
            // level.
            continue;
        }
        void *n = arr_newnode(ctx, off);
        memcpy(n, slot, es);
        *node_idx(n, off) = s->first + (int32_t)p;
        if (tail)
            *node_next(tail, off) = n;
        else
            l->head = n;
        // Positions are taken in rising order and appended at the tail, which gives the index
        // order that merge_lists depends on.
        tail = n;
    }
    l->cursor = l->head;
    vlrecyclemem(tmem(ctx), (void *)old, vec_bytes(d, k, last));
}

/* ---- Level copy ----------------------------------------------------------------------- */

static int copy_level(TRNMcontext *ctx, vlarray *d, uintptr_t *wd, uintptr_t ws, int k);

/* A new node of D for index i taking S's node sn. */
static int merge_new(TRNMcontext *ctx, vlarray *d, void *dn, void *sn, int k)
{
    uint32_t code = arr_code(d);
    // The child word of the fresh node must be null here, because copy_level reads it to choose
    // between reusing and building a level.
    if (k < d->ndim - 1)
        return copy_level(ctx, d, (uintptr_t *)dn, *(uintptr_t *)sn, k + 1);
    // The entry is counted before its object is made. If that fails, merge_lists still links the
    // node, so count and list agree.
    d->nbelt++;
    if (arr_isobjcode(code) && code != VLTY_MPVAR) {
        void *obj = arr_objnew(ctx, code);
        arr_setobj(dn, obj);
        if (!obj)
            return VLST_ERROR;
    }
    return arr_copyvalue(ctx, code, dn, sn, "copy_tree_v");
}

// Removes one destination node with all that hangs below it and corrects nbelt. The caller still
// has to relink the list around it.
static void merge_drop(TRNMcontext *ctx, vlarray *d, void *dn, int k)
{
    uint32_t code = arr_code(d);
    if (k < d->ndim - 1) {
        arr_droptree(ctx, d, (uintptr_t *)dn, k + 1);
    } else {
        if (arr_isobjcode(code))
            arr_objdelete(ctx, code, arr_obj(dn));
        d->nbelt--;
    }
    arr_freenode(ctx, dn, node_off(d, k));
}

// Both lists are in index order, so one pass is enough. With indices 1, 3, 5 in the destination
// and 2, 3 in the source, 1 is dropped, 2 is inserted before 3, node 3 is reused with its value
// overwritten, and 5 is dropped at the end.
static int merge_lists(TRNMcontext *ctx, vlarray *d, vlarrlist *ld, vlarrlist *ls, int k)
{
    int off = node_off(d, k);
    int last = k == d->ndim - 1;
    uint32_t code = arr_code(d);
    void **link = &ld->head;
    void *dn = ld->head;
    int status = 0;
    // Fingers and slots point at nodes that may be freed below and would not know the inserted
    // ones, so they go before the first change.
    list_dropfingers(ld);
    for (void *sn = ls->head; sn && !status; sn = *node_next(sn, off)) {
        int32_t i = *node_idx(sn, off);
        while (dn && *node_idx(dn, off) < i) {
            void *next = *node_next(dn, off);
            merge_drop(ctx, d, dn, k);
            dn = next;
        }
        if (dn && *node_idx(dn, off) == i) {
            status = last ? arr_copyvalue(ctx, code, dn, sn, "copy_tree_v")
                          : copy_level(ctx, d, (uintptr_t *)dn, *(uintptr_t *)sn, k + 1);
        } else {
            void *fresh = arr_newnode(ctx, off);
            *node_idx(fresh, off) = i;
            *node_next(fresh, off) = dn;
            // The fresh node already points at the rest of the old list, so the list stays whole
            // even when filling the node fails.
            dn = fresh;
            status = merge_new(ctx, d, fresh, sn, k);
        }
        *link = dn;
        // link is the place that must point to the next node kept, either the head or the last
        // kept node's next field. Nodes dropped meanwhile are bypassed when it is written.
        link = node_next(dn, off);
        dn = *link;
    }
    // After a failure the remaining old nodes are left in the list and not deleted; the chain is
    // complete at that point.
    while (!status && dn) {
        void *next = *node_next(dn, off);
        merge_drop(ctx, d, dn, k);
        dn = next;
        *link = dn;
    }
    // The old cursor may have been on a node that is now freed.
    ld->cursor = ld->head;
    return status;
}

static int copy_vector(TRNMcontext *ctx, vlarray *d, uintptr_t *wd, uintptr_t ws, int k)
{
    int last = k == d->ndim - 1;
    uint32_t code = arr_code(d);
    // An existing vector is reused as it is. Only a null word or a list is converted, and that
    // also brings nbelt up to a full row at the last level.
    if ((!*wd || lw_islist(*wd)) && tree2row(ctx, d, wd, k))
        return VLST_ERROR;
    uint32_t cnt = arr_set(d, k)->count;
    if (last) {
        if (code == VLTY_MPVAR || code == 0 || (code > VLTY_LINCTR && code < VLTY_FIRSTTYPE))
            return wrong_type(ctx, "copy_row_v");
        // Plain rows are copied as one block; object rows go slot by slot, so each destination
        // object stays and takes the contents of its counterpart.
        if (!arr_isobjcode(code)) {
            memcpy((void *)*wd, (const void *)ws, arr_blockbytes(code, cnt));
            return 0;
        }
        for (uint32_t p = 0; p < cnt; p++)
            if (arr_copyvalue(ctx, code, (char *)*wd + 4 * (size_t)p, (const char *)ws + 4 * (size_t)p,
                              "copy_row_v"))
                return VLST_ERROR;
        return 0;
    }
    // Source children that are null are passed on as well, since copy_level then removes the
    // destination's subtree at that position.
    for (uint32_t p = 0; p < cnt; p++)
        if (copy_level(ctx, d, (uintptr_t *)*wd + p, ((uintptr_t *)ws)[p], k + 1))
            return VLST_ERROR;
    return 0;
}

// The form of the source level decides the form of the destination level: null empties it, a
// vector calls for a vector, a list for a list. Levels can differ in form within one tree, so this
// is decided anew for each word.
static int copy_level(TRNMcontext *ctx, vlarray *d, uintptr_t *wd, uintptr_t ws, int k)
{
    if (!ws) {
        arr_droptree(ctx, d, wd, k);
        return 0;
    }
    if (!lw_islist(ws))
        return copy_vector(ctx, d, wd, ws, k);
    if (k == d->ndim - 1 && (arr_code(d) == VLTY_MPVAR || arr_code(d) == 0))
        return wrong_type(ctx, "copy_tree_v");
    if (!*wd || !lw_islist(*wd))
        row2tree(ctx, d, wd, k);
    return merge_lists(ctx, d, lw_list(*wd), lw_list(ws), k);
}

/* ---- Dense copies --------------------------------------------------------------------------- */

static int copy_dense(TRNMcontext *ctx, vlarray *d, vlarray *s)
{
    uint32_t code = arr_code(d);
    uint32_t n = (uint32_t)d->nbelt;
    if (!d->root || !s->root)
        return 0;
    if (code == VLTY_MPVAR || code == 0 || (code > VLTY_LINCTR && code < VLTY_FIRSTTYPE))
        return wrong_type(ctx, "copy_row_v");
    if (!arr_isobjcode(code)) {
        memcpy(d->root, s->root, arr_blockbytes(code, n));
        return 0;
    }
    for (uint32_t k = 0; k < n; k++)
        if (arr_copyvalue(ctx, code, (char *)d->root + 4 * (size_t)k, (const char *)s->root + 4 * (size_t)k,
                          "copy_row_v"))
            return VLST_ERROR;
    return 0;
}

typedef struct entrycopy {
    TRNMcontext *ctx;
    vlarray *d;
    int status;
} entrycopy;

static int copy_entry(void *arg, const int32_t *t, void *value)
{
    entrycopy *ec = (entrycopy *)arg;
    vlarray *d = ec->d;
    // arr_offset needs every index in range, so an entry outside the current sets is passed over.
    // Answering 0 lets the walk go on.
    for (int k = 0; k < d->ndim; k++)
        if (!set_hasindex(arr_set(d, k), t[k]))
            return 0;
    void *slot = (char *)d->root + (size_t)arr_offset(d, t) * arr_elsize(arr_code(d));
    ec->status = arr_copyvalue(ec->ctx, arr_code(d), slot, value, "copy");
    return ec->status;
}

/* A level-tree source into a dense destination, entry by entry. */
static int copy_entries(TRNMcontext *ctx, vlarray *d, vlarray *s)
{
    uint32_t code = arr_code(d);
    if (code == 0 || code == VLTY_MPVAR || code == 9)
        return VLST_ERROR;
    // The walk visits only entries the source has, so everything else in the destination must be
    // at its default beforehand.
    if (clear_dense(ctx, d))
        return VLST_ERROR;
    if (!d->root)
        return 0;
    entrycopy ec = {ctx, d, 0};
    arr_walktree(s, copy_entry, &ec);
    return ec.status;
}

/* ---- Assignment ------------------------------------------------------------------------------ */

/* A first-access destination made dense for a dense source: 0, or 11. */
static int make_dense(TRNMcontext *ctx, vlarray *d)
{
    // Plain values are about to be overwritten, so the old tree is simply emptied. Objects are
    // kept and moved by arr_todense, so that the copy can assign into them.
    if (!arr_isobjcode(arr_code(d)) && d->root)
        arr_reset(ctx, d);
    int64_t p = arr_product(d);
    // No block is made when a set is empty or the product is too large, and the answer is still 0.
    // The comparison of storage kinds in arr_copy then decides the outcome.
    if (p <= 0) {
        arr_setpair(d, VLARR_PAIR_DYN);
        return 0;
    }
    if (d->root)
        return arr_todense(ctx, d);
    void *block = arr_newblock(ctx, tmem(ctx), d->type, (uint32_t)p);
    if (!block) {
        arr_setpair(d, VLARR_PAIR_DYN);
        return VLST_ERROR;
    }
    // The array changes only once the block exists. Clearing the kind bits is what makes
    // arr_isdense true, and blockmem has to name the manager behind tmem, which the block came
    // from.
    d->root = block;
    d->nbelt = (int32_t)p;
    d->blockmem = VLARR_MEM_MODEL;
    d->type &= ~(VLARR_KIND | VLARR_LOCALBIT);
    arr_setpair(d, VLARR_PAIR_DENSE);
    return 0;
}

int arr_copy(TRNMcontext *ctx, vlarray *d, vlarray *s)
{
    if (d == s)
        return 0;
    if (!s)
        return clear_array(ctx, d);
    // This comes before the test for an empty source, so arrays of different type or sets are
    // reported even when there is nothing to copy. Only a null source clears the destination
    // unchecked.
    if (!compatible(d, s))
        return conflict(ctx);
    if (arr_haspair(s, VLARR_PAIR_INIT) || arr_haspair(d, VLARR_PAIR_INIT))
        return conflict(ctx);
    if (s->nbelt <= 0)
        return clear_array(ctx, d);
    if (arr_isdense(s) && arr_isfirst(d)) {
        if (make_dense(ctx, d))
            return VLST_ERROR;
    } else if (arr_isfirst(s) && arr_isdense(d)) {
        return copy_entries(ctx, d, s);
    }
    // Kinds are 0 for dense, 0x20000 for first-access and 0x60000 for dynamic. A dynamic array
    // therefore takes only a dynamic source, and a dynamic source fits no other destination.
    if (arr_kind(s) != arr_kind(d))
        return conflict(ctx);
    if (arr_isdense(d))
        return copy_dense(ctx, d, s);
    return copy_level(ctx, d, (uintptr_t *)&d->root, (uintptr_t)s->root, 0);
}

int sccopyarray(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    void *var = vlrefcell(ctx, t->p); /* a 4-byte reference slot */
    vlarray *s = vlrefarray(ctx, t[-1].p);
    vlarray *d = var ? vlrefarray(ctx, vlrefget(var)) : nullptr;
    // Both operands are popped before any test, so the stack is the same on success and on
    // failure. A null source is legal and clears the destination.
    ctx->top = t - 2;
    if (!d)
        return arr_noarray(ctx);
    return arr_copy(ctx, d, s);
}

int arr_typecopy(TRNMcontext *ctx, void *, void *target, void *source, int)
{
    if (!target)
        return 1;
    return arr_copy(ctx, (vlarray *)target, (vlarray *)source);
}

/* ---- Comparison ------------------------------------------------------------------------------ */

/* The value address of an existing entry, null when missing. */
static const void *peek(const vlarray *a, const int32_t *t)
{
    if (arr_isdense(a)) {
        if (!a->root)
            return nullptr;
        // An index outside its set counts as a missing entry; without the test the offset would
        // fall on another element or outside the block.
        for (int k = 0; k < a->ndim; k++)
            if (!set_hasindex(arr_set(a, k), t[k]))
                return nullptr;
        return (char *)a->root + (size_t)arr_offset(a, t) * arr_elsize(arr_code(a));
    }
    return arr_findentry(a, t);
}

/* 1 when equal, 0 when different, -1 when not comparable. */
static int values_equal(TRNMcontext *ctx, uint32_t code, const void *x, const void *y)
{
    // The defaults are static so that their addresses can stand in for a missing entry of any
    // type; a 4-byte zero also serves as the null reference of an object.
    static const double zero8 = 0.0;
    static const uint32_t zero4 = 0;
    if (!x)
        x = code == VLTY_REAL ? (const void *)&zero8 : (const void *)&zero4;
    if (!y)
        y = code == VLTY_REAL ? (const void *)&zero8 : (const void *)&zero4;
    if (code == VLTY_REAL) {
        double a, b;
        memcpy(&a, x, 8);
        memcpy(&b, y, 8);
        double tol = ctx ? ctx->zerotol : VL_DEFZEROTOL;
        // The bound is inclusive, so a missing entry equals a stored real as small as the
        // tolerance. A NaN compares different from everything, itself included, and so do two
        // equal infinities, whose difference is NaN.
        return fabs(a - b) <= tol;
    }
    if (code == VLTY_BOOL)
        return *(const unsigned char *)x == *(const unsigned char *)y;
    // Strings are compared by their 4-byte reference, not by their characters.
    if (code < VLTY_FIRSTTYPE)
        return memcmp(x, y, 4) == 0;
    return arr_objequal(ctx, code, arr_obj(x), arr_obj(y));
}

static int compare_dense(TRNMcontext *ctx, const vlarray *a, const vlarray *b)
{
    uint32_t code = arr_code(a);
    uint32_t n = (uint32_t)a->nbelt, es = arr_elsize(code);
    // These types need an exact match, so the blocks compare as bytes. Reals need the tolerance
    // and objects their own comparison, hence the loop below.
    if (code == VLTY_INT || code == VLTY_STRING || code == VLTY_BOOL)
        return memcmp(a->root, b->root, code == VLTY_BOOL ? n : n * 4u) == 0;
    for (uint32_t k = 0; k < n; k++) {
        int r = values_equal(ctx, code, (char *)a->root + (size_t)k * es,
                             (char *)b->root + (size_t)k * es);
        if (r != 1)
            return r;
    }
    return 1;
}

/* Walks the true entries of both arrays together in tuple order. */
static int compare_walk(TRNMcontext *ctx, vlarray *a, vlarray *b)
{
    int n = a->ndim;
    uint32_t code = arr_code(a);
    arrtuple ta, tb;
    arrtuple_init(&ta, n);
    arrtuple_init(&tb, n);
    int ea = TRNMgetfirstarrtruentry(a, ta.v), eb = TRNMgetfirstarrtruentry(b, tb.v);
    int result = 1;
    while (result == 1 && (!ea || !eb)) {
        // ea and eb are non-zero once their array has run out. A negative c means the tuple is
        // current only in a, a positive one only in b, and 0 in both. With true entries at 1 and 3
        // in a and at 1 in b, the values at 1 are compared first, then a's value at 3 against the
        // default.
        int c = ea ? 1 : eb ? -1 : TRNMcmpindices(n, ta.v, tb.v);
        const int32_t *t = c <= 0 ? ta.v : tb.v;
        result = values_equal(ctx, code, c <= 0 ? peek(a, t) : nullptr,
                              c >= 0 ? peek(b, t) : nullptr);
        // Moving on comes after the comparison because t points into the tuple that is advanced.
        // Only the side or sides just used advance.
        if (c <= 0)
            ea = arr_nexttrue(a, ta.v);
        if (c >= 0)
            eb = arr_nexttrue(b, tb.v);
    }
    arrtuple_done(&ta);
    arrtuple_done(&tb);
    return result;
}

int arr_compare(TRNMcontext *ctx, vlarray *a, vlarray *b, int *result)
{
    if (!a || !b || !compatible(a, b))
        return VLST_ERROR;
    uint32_t code = arr_code(a);
    if (code == 0 || (code >= VLTY_MPVAR && code < VLTY_FIRSTTYPE))
        return VLST_ERROR;
    if (code >= VLTY_FIRSTTYPE) {
        vltypeentry *te = arr_typeentry(ctx, code);
        if (!te || !te->compare)
            return VLST_ERROR;
    }
    if (arr_haspair(a, VLARR_PAIR_INIT) || arr_haspair(b, VLARR_PAIR_INIT))
        return VLST_ERROR;
    int r;
    // Two arrays without entries are equal whatever their storage, and are settled before any
    // block is read.
    if (a->nbelt <= 0 && b->nbelt <= 0)
        r = 1;
    else if (arr_isdense(a) && arr_isdense(b))
        r = compare_dense(ctx, a, b);
    else
        r = compare_walk(ctx, a, b);
    // An error leaves *result untouched, so callers set it beforehand.
    if (r < 0)
        return VLST_ERROR;
    *result = r;
    return 0;
}

int sccmparray(TRNMcontext *ctx)
{
    vlcell *t = ctx->top;
    int r = 0;
    ctx->top = t - 1;
    int status = arr_compare(ctx, vlrefarray(ctx, t->p), vlrefarray(ctx, t[-1].p), &r);
    // The result cell is written on failure too, with the 0 that r started from.
    arr_putint(ctx->top, r);
    return status;
}

int arr_typecompare(TRNMcontext *ctx, void *, void *a, void *b, int flags)
{
    // Bits 12 to 16 of flags hold the operation: 0 asks for equality, 1 for difference, and
    // anything higher fails. Flags of 0x1000 give 1, so equal arrays answer 0.
    uint32_t op = ((uint32_t)flags >> 12) & 0x1Fu;
    int r = 0;
    if (op > 1 || arr_compare(ctx, (vlarray *)a, (vlarray *)b, &r))
        return VLTY_CMPFAIL;
    return op == 0 ? r : !r;
}
