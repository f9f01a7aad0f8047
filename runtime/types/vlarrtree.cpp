/*
 * The level tree of arrays that are not dense: one level per dimension,
 * each held in one word that is null, a tagged sparse list (ascending
 * indices, with a cursor that speeds up searches in ascending order) or a
 * vector of one slot per position of the dimension's set. Vectors of the
 * last level are rows holding the values themselves; a row is always
 * whole. This file finds and makes entries, deletes one entry of a
 * dynamic array, clears and frees trees, walks them in tuple order and
 * turns a tree into a dense block.
 */
#include <string.h>

#include "vlarray.h"
#include "vlmsg.h"
#include "vlopcodes.h"

/* ---- Nodes and lists ---------------------------------------------------------- */

static meman *tmem(TRNMcontext *ctx) { return vlgenmem(ctx->model); }

void *arr_newnode(TRNMcontext *ctx, int off) { return vlallocmem(tmem(ctx), node_bytes(off), 1); }

void arr_freenode(TRNMcontext *ctx, void *n, int off) { vlrecyclemem(tmem(ctx), n, node_bytes(off)); }

vlarrlist *arr_newlist(TRNMcontext *ctx)
{
    vlarrlist *l = (vlarrlist *)vlallocmem(tmem(ctx), sizeof(vlarrlist), 1);
    l->mem = tmem(ctx);
    l->slotmem = vlsetidxmem(ctx->model);
    return l;
}

void arr_freelist(TRNMcontext *ctx, vlarrlist *l)
{
    list_dropfingers(l);
    vlrecyclemem(tmem(ctx), l, sizeof(vlarrlist));
}

/* ---- Fingers and slots -----------------------------------------------------------
 * A list is searched from its cursor, which makes ascending access cheap;
 * any other order would walk from the head each time. When a walk grows
 * long, every FINGER_STRIDE-th node is noted in an array (in the list's
 * own memory manager: a search may have no run context), and a search starts from the
 * last finger not past its index when that is ahead of the cursor. Inserts
 * keep the fingers valid (they only lengthen the walks between them); the
 * fingers are made again after a long walk once enough nodes came in.
 *
 * A list whose nodes fill at least a quarter of the span of their indices
 * (a level over a set read from a file, whose positions its entries mostly
 * use) gets direct slots at the same time: one per index of the span, so
 * that a node is found without a walk whatever the order of the accesses,
 * and the node before a new index by a short scan back through the slots.
 * Inserts and deletions keep the slots; an insert outside the span widens
 * it, and when the nodes would fill less than a quarter of the widened span
 * the slots are dropped (the fingers serve alone). */
#define FINGER_STRIDE 16
#define LONG_WALK 64
#define SLOT_DENSITY 4
#define SLOT_SCAN 32
#define SLOT_MAX 0x4000000

static void drop_slots(vlarrlist *l)
{
    if (l->slots)
        vlrecyclemem(l->slotmem, l->slots, (uint32_t)l->nslots * sizeof(void *));
    l->slots = nullptr;
    l->slotlo = l->nslots = l->slotted = 0;
}

static void drop_fingers(vlarrlist *l)
{
    if (l->fingers)
        vlrecyclemem(l->mem, l->fingers, (uint32_t)l->capfingers * sizeof(void *));
    l->fingers = nullptr;
    l->nfingers = l->capfingers = 0;
    l->inserts = 0;
}

void list_dropfingers(vlarrlist *l)
{
    drop_fingers(l);
    drop_slots(l);
}

/* The slot of index i, or -1 outside the span. */
static int64_t slot_of(const vlarrlist *l, int32_t i)
{
    int64_t p = (int64_t)i - l->slotlo;
    return p >= 0 && p < l->nslots ? p : -1;
}

/* Slots over [lo, lo + n), the slots held copied in place; 0 when the
 * span is too thin for count nodes or too large. */
static int place_slots(vlarrlist *l, int64_t lo, int64_t n, int64_t count)
{
    if (n > count * SLOT_DENSITY || n > SLOT_MAX)
        return 0;
    void **v = (void **)vlallocmem(l->slotmem, (uint32_t)n * sizeof(void *), 1);
    if (l->slots)
        memcpy(v + (l->slotlo - lo), l->slots, (size_t)l->nslots * sizeof(void *));
    int32_t slotted = l->slotted;
    drop_slots(l);
    l->slots = v;
    l->slotlo = (int32_t)lo;
    l->nslots = (int32_t)n;
    l->slotted = slotted;
    return 1;
}

static void make_slots(vlarrlist *l, int off, int32_t count)
{
    if (l->slots || !l->head || !l->slotmem)
        return;
    int32_t lo = *node_idx(l->head, off), hi = lo;
    for (void *n = l->head; n; n = *node_next(n, off))
        hi = *node_idx(n, off);
    if (!place_slots(l, lo, (int64_t)hi - lo + 1, count))
        return;
    for (void *n = l->head; n; n = *node_next(n, off))
        l->slots[*node_idx(n, off) - lo] = n;
    l->slotted = count;
}

/* A node of index i was linked in: into its slot, the span widened to
 * reach it (or the slots dropped when that leaves them too thin). */
static void slot_added(vlarrlist *l, void *n, int32_t i)
{
    if (!l->slots)
        return;
    if (slot_of(l, i) < 0) {
        int64_t lo = l->slotlo, hi = (int64_t)l->slotlo + l->nslots - 1;
        if (i < lo)
            lo = i < lo - l->nslots ? i : lo - l->nslots;
        else
            hi = i > hi + l->nslots ? i : hi + l->nslots;
        lo = lo < INT32_MIN ? INT32_MIN : lo;
        hi = hi > INT32_MAX ? INT32_MAX : hi;
        if (!place_slots(l, lo, hi - lo + 1, (int64_t)l->slotted + 1)) {
            drop_slots(l);
            return;
        }
    }
    l->slots[slot_of(l, i)] = n;
    l->slotted++;
}

/* The index of the last finger whose node index is at most i, or -1. */
static int32_t finger_below(const vlarrlist *l, int32_t i, int off)
{
    int32_t lo = 0, hi = l->nfingers - 1, found = -1;
    while (lo <= hi) {
        int32_t mid = lo + (hi - lo) / 2;
        if (*node_idx(l->fingers[mid], off) <= i) {
            found = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return found;
}

void list_forgetnode(vlarrlist *l, void *n, int off)
{
    int64_t p = l->slots ? slot_of(l, *node_idx(n, off)) : -1;
    if (p >= 0 && l->slots[p] == n) {
        l->slots[p] = nullptr;
        l->slotted--;
    }
    int32_t k = l->nfingers > 0 ? finger_below(l, *node_idx(n, off), off) : -1;
    if (k < 0 || l->fingers[k] != n)
        return;
    memmove(&l->fingers[k], &l->fingers[k + 1], (size_t)(l->nfingers - k - 1) * sizeof(void *));
    l->nfingers--;
}

static void make_fingers(vlarrlist *l, int off)
{
    int32_t count = 0;
    for (void *n = l->head; n; n = *node_next(n, off))
        count++;
    if (!l->mem)
        return; /* the searches stay correct, only slower */
    drop_fingers(l);
    int32_t cap = count / FINGER_STRIDE + 1;
    void **f = (void **)vlallocmem(l->mem, (uint32_t)cap * sizeof(void *), 0);
    l->fingers = f;
    l->capfingers = cap;
    int32_t k = 0;
    for (void *n = l->head; n; n = *node_next(n, off), k++)
        if (k % FINGER_STRIDE == 0)
            f[l->nfingers++] = n;
    make_slots(l, off, count);
}

/* After a walk of steps nodes. */
static void walked(vlarrlist *l, int32_t steps, int off)
{
    if (steps > LONG_WALK && (!l->fingers || l->inserts * 4 >= l->nfingers))
        make_fingers(l, off);
}

/* Where a search for i starts: the cursor when it is not past i, or the
 * nearest finger when that is closer. */
static void *search_start(const vlarrlist *l, int32_t i, int off)
{
    void *c = l->cursor;
    void *start = c && *node_idx(c, off) <= i ? c : l->head;
    int32_t k = l->nfingers > 0 ? finger_below(l, i, off) : -1;
    if (k >= 0 && (start == l->head || *node_idx(l->fingers[k], off) > *node_idx(start, off)))
        start = l->fingers[k];
    return start;
}

/* Through the slots: the first node whose index is at least i in *n (null:
 * none); 0 when a scan of SLOT_SCAN slots did not settle it. */
static int slot_ceiling(const vlarrlist *l, int32_t i, void **n)
{
    if (i <= l->slotlo) {
        *n = l->head;
        return 1;
    }
    int64_t p = (int64_t)i - l->slotlo;
    for (int k = 0; k < SLOT_SCAN; k++, p++) {
        if (p >= l->nslots) {
            *n = nullptr;
            return 1;
        }
        if (l->slots[p]) {
            *n = l->slots[p];
            return 1;
        }
    }
    return 0;
}

/* Through the slots: the last node whose index is below i in *n (null:
 * none); 0 when a scan of SLOT_SCAN slots did not settle it. */
static int slot_floor(const vlarrlist *l, int32_t i, void **n)
{
    int64_t p = (int64_t)i - l->slotlo;
    if (p > l->nslots)
        p = l->nslots;
    for (int k = 0; k < SLOT_SCAN; k++) {
        if (--p < 0) {
            *n = nullptr;
            return 1;
        }
        if (l->slots[p]) {
            *n = l->slots[p];
            return 1;
        }
    }
    return 0;
}

void *list_ceiling(vlarrlist *l, int32_t i, int off)
{
    void *n;
    if (l->slots && slot_ceiling(l, i, &n)) {
        if (n)
            l->cursor = n;
        return n;
    }
    n = search_start(l, i, off);
    int32_t steps = 0;
    while (n && *node_idx(n, off) < i) {
        l->cursor = n;
        n = *node_next(n, off);
        steps++;
    }
    if (n)
        l->cursor = n;
    walked(l, steps, off);
    return n;
}

void *list_find(vlarrlist *l, int32_t i, int off)
{
    if (l->slots) {
        int64_t p = slot_of(l, i);
        void *n = p >= 0 ? l->slots[p] : nullptr;
        if (n)
            l->cursor = n;
        return n;
    }
    void *n = list_ceiling(l, i, off);
    return n && *node_idx(n, off) == i ? n : nullptr;
}

/* The node after which index i goes in l->cursor (null: at the head), and
 * its node when it exists. */
static void *walk_to(vlarrlist *l, int32_t i, int off)
{
    void *n = search_start(l, i, off);
    if (n == l->head || *node_idx(n, off) <= i)
        l->cursor = n;
    int32_t steps = 0;
    while (n && *node_idx(n, off) < i) {
        l->cursor = n;
        n = *node_next(n, off);
        steps++;
    }
    walked(l, steps, off);
    return n && *node_idx(n, off) == i ? n : nullptr;
}

/* The node of index i, inserted (cleared) when missing; *made tells. */
static void *list_get(TRNMcontext *ctx, vlarrlist *l, int32_t i, int off, int *made)
{
    *made = 0;
    void *n = nullptr, *prev = nullptr;
    int64_t p = l->slots ? slot_of(l, i) : -1;
    if (p >= 0 && l->slots[p]) {
        n = l->slots[p];
    } else if (l->slots && slot_floor(l, i, &prev)) {
        l->cursor = prev ? prev : l->head;
    } else {
        n = walk_to(l, i, off);
        prev = l->cursor && *node_idx(l->cursor, off) < i ? l->cursor : nullptr;
    }
    if (n) {
        l->cursor = n;
        return n;
    }
    void *fresh = arr_newnode(ctx, off);
    *node_idx(fresh, off) = i;
    if (!prev) {
        *node_next(fresh, off) = l->head;
        l->head = fresh;
    } else {
        *node_next(fresh, off) = *node_next(prev, off);
        *node_next(prev, off) = fresh;
    }
    l->cursor = fresh;
    l->inserts++;
    slot_added(l, fresh, i);
    *made = 1;
    return fresh;
}

/* A new list holding one cleared node of index i, stored in *w. */
static void *new_list_in(TRNMcontext *ctx, uintptr_t *w, int32_t i, int off)
{
    vlarrlist *l = arr_newlist(ctx);
    void *n = arr_newnode(ctx, off);
    *node_idx(n, off) = i;
    l->head = l->cursor = n;
    *w = (uintptr_t)l | VLARR_LISTTAG;
    return n;
}

/* ---- Finding and making entries ------------------------------------------------- */

static int level_is_list(const vlarray *a, int k)
{
    return arr_isdyn(a) || set_ismodif(arr_set(a, k));
}

static void *row_slot(const vlarray *a, void *row, int k, int32_t i)
{
    uint32_t pos = (uint32_t)(i - arr_set(a, k)->first);
    return (char *)row + (size_t)pos * arr_elsize(arr_code(a));
}

/* The child word of index t[k] at an inner level, made when missing. */
static uintptr_t *inner_get(TRNMcontext *ctx, vlarray *a, uintptr_t *w, int k, int32_t i)
{
    if (!*w) {
        if (level_is_list(a, k))
            return (uintptr_t *)new_list_in(ctx, w, i, node_off(a, k));
        const vlset *s = arr_set(a, k);
        *w = (uintptr_t)vlallocmem(tmem(ctx), arr_vecbytes(s->count), 1);
    }
    if (lw_islist(*w)) {
        int made;
        return (uintptr_t *)list_get(ctx, lw_list(*w), i, node_off(a, k), &made);
    }
    return (uintptr_t *)*w + (i - arr_set(a, k)->first);
}

/* The value of a last-level node, with its object made when missing. */
static void *node_value(TRNMcontext *ctx, vlarray *a, void *n)
{
    uint32_t code = arr_code(a);
    if (arr_isobjcode(code) && !arr_obj(n)) {
        void *obj = arr_objnew(ctx, code);
        if (!obj)
            return nullptr;
        arr_setobj(n, obj);
    }
    return n;
}

void *arr_getentry(TRNMcontext *ctx, vlarray *a, const int32_t *t)
{
    uintptr_t *w = (uintptr_t *)&a->root;
    int last = a->ndim - 1;
    for (int k = 0; k < last; k++)
        w = inner_get(ctx, a, w, k, t[k]);
    int off = node_off(a, last);
    if (!*w) {
        if (!level_is_list(a, last)) {
            const vlset *s = arr_set(a, last);
            void *row = arr_newblock(ctx, tmem(ctx), a->type, s->count);
            if (!row)
                return nullptr;
            *w = (uintptr_t)row;
            a->nbelt += (int32_t)s->count;
            return row_slot(a, row, last, t[last]);
        }
        void *n = new_list_in(ctx, w, t[last], off);
        a->nbelt++;
        return node_value(ctx, a, n);
    }
    if (lw_islist(*w)) {
        int made;
        void *n = list_get(ctx, lw_list(*w), t[last], off, &made);
        if (made)
            a->nbelt++;
        return node_value(ctx, a, n);
    }
    return row_slot(a, (void *)*w, last, t[last]);
}

void *arr_findentry(const vlarray *a, const int32_t *t)
{
    uintptr_t w = (uintptr_t)a->root;
    int last = a->ndim - 1;
    for (int k = 0; k <= last; k++) {
        if (!w)
            return nullptr;
        int off = node_off(a, k);
        void *slot;
        if (lw_islist(w)) {
            slot = list_find(lw_list(w), t[k], off);
            if (!slot)
                return nullptr;
        } else {
            if (!set_hasindex(arr_set(a, k), t[k]))
                return nullptr;
            if (k == last)
                return row_slot(a, (void *)w, k, t[k]);
            slot = (uintptr_t *)w + (t[k] - arr_set(a, k)->first);
        }
        if (k == last)
            return slot;
        w = *(uintptr_t *)slot;
    }
    return nullptr;
}

/* ---- Clearing and freeing --------------------------------------------------------- */

static uint32_t vector_bytes(const vlarray *a, int k)
{
    uint32_t n = arr_set(a, k)->count;
    if (k < a->ndim - 1)
        return arr_vecbytes(n);
    uint32_t b = arr_blockbytes(arr_code(a), n);
    return b ? b : 4;
}

/* leave: the entries leave the array (deleted or overwritten by a copy),
 * so a constraint among them leaves its problem (arr_objdelete); else the
 * array itself goes and its objects are only released. */
static void del_level(TRNMcontext *ctx, vlarray *a, uintptr_t *w, int k, int leave);

void arr_deltree(TRNMcontext *ctx, vlarray *a, uintptr_t *w, int k) { del_level(ctx, a, w, k, 0); }

void arr_droptree(TRNMcontext *ctx, vlarray *a, uintptr_t *w, int k) { del_level(ctx, a, w, k, 1); }

static void release_entry(TRNMcontext *ctx, uint32_t code, void *obj, int leave)
{
    if (leave)
        arr_objdelete(ctx, code, obj);
    else
        arr_objrelease(ctx, code, obj);
}

static void del_level(TRNMcontext *ctx, vlarray *a, uintptr_t *w, int k, int leave)
{
    if (!*w)
        return;
    int last = k == a->ndim - 1;
    uint32_t code = arr_code(a);
    if (lw_islist(*w)) {
        vlarrlist *l = lw_list(*w);
        int off = node_off(a, k);
        for (void *n = l->head, *next; n; n = next) {
            next = *node_next(n, off);
            if (!last) {
                del_level(ctx, a, (uintptr_t *)n, k + 1, leave);
            } else {
                if (arr_isobjcode(code))
                    release_entry(ctx, code, arr_obj(n), leave);
                a->nbelt--;
            }
            arr_freenode(ctx, n, off);
        }
        arr_freelist(ctx, l);
    } else {
        uint32_t cnt = arr_set(a, k)->count;
        if (!last) {
            uintptr_t *v = (uintptr_t *)*w;
            for (uint32_t i = 0; i < cnt; i++)
                del_level(ctx, a, v + i, k + 1, leave);
            vlrecyclemem(tmem(ctx), v, vector_bytes(a, k));
        } else {
            if (leave && arr_isobjcode(code))
                for (uint32_t i = 0; i < cnt; i++)
                    arr_objleave(ctx, code, arr_objk((void *)*w, i));
            arr_freeblock(ctx, tmem(ctx), a->type, (void *)*w, cnt);
            a->nbelt -= (int32_t)cnt;
        }
    }
    *w = 0;
}

void arr_clear(TRNMcontext *ctx, vlarray *a, void **rootword)
{
    arr_deltree(ctx, a, (uintptr_t *)rootword, 0);
}

void arr_freetree(TRNMcontext *ctx, vlarray *a, uintptr_t w, int k)
{
    if (!w)
        return;
    int last = k == a->ndim - 1;
    if (lw_islist(w)) {
        vlarrlist *l = lw_list(w);
        int off = node_off(a, k);
        for (void *n = l->head, *next; n; n = next) {
            next = *node_next(n, off);
            if (!last)
                arr_freetree(ctx, a, *(uintptr_t *)n, k + 1);
            arr_freenode(ctx, n, off);
        }
        arr_freelist(ctx, l);
        return;
    }
    if (!last) {
        uint32_t cnt = arr_set(a, k)->count;
        for (uint32_t i = 0; i < cnt; i++)
            arr_freetree(ctx, a, ((uintptr_t *)w)[i], k + 1);
    }
    vlrecyclemem(tmem(ctx), (void *)w, vector_bytes(a, k));
}

/* ---- Deleting one entry of a dynamic array --------------------------------------------- */

/* 1 when the list in *w was emptied and freed. */
static int delete_in(TRNMcontext *ctx, vlarray *a, uintptr_t *w, int k, const int32_t *t)
{
    if (!*w || !lw_islist(*w))
        return 0;
    vlarrlist *l = lw_list(*w);
    int off = node_off(a, k);
    int32_t i = t[k];
    void *prev = nullptr, *n;
    if (l->slots && slot_floor(l, i, &prev)) {
        n = prev ? *node_next(prev, off) : l->head;
    } else {
        prev = l->cursor && *node_idx(l->cursor, off) < i ? l->cursor : nullptr;
        n = prev ? *node_next(prev, off) : l->head;
    }
    while (n && *node_idx(n, off) < i) {
        prev = n;
        n = *node_next(n, off);
    }
    if (!n || *node_idx(n, off) != i)
        return 0;
    if (k < a->ndim - 1) {
        if (!delete_in(ctx, a, (uintptr_t *)n, k + 1, t))
            return 0;
    } else {
        if (arr_isobjcode(arr_code(a)))
            arr_objdelete(ctx, arr_code(a), arr_obj(n));
        a->nbelt--;
    }
    void *next = *node_next(n, off);
    list_forgetnode(l, n, off);
    if (prev) {
        *node_next(prev, off) = next;
        l->cursor = prev;
    } else {
        l->head = next;
        l->cursor = next;
    }
    arr_freenode(ctx, n, off);
    if (l->head)
        return 0;
    arr_freelist(ctx, l);
    *w = 0;
    return 1;
}

void arr_delentry(TRNMcontext *ctx, vlarray *a, const int32_t *t)
{
    if (arr_isdyn(a))
        delete_in(ctx, a, (uintptr_t *)&a->root, 0, t);
}

/* ---- Walking ------------------------------------------------------------------------- */

typedef struct walkstate {
    const vlarray *a;
    arrvisitfct fn;
    void *arg;
    int32_t *t;
} walkstate;

static int walk_level(walkstate *ws, uintptr_t w, int k)
{
    const vlarray *a = ws->a;
    int last = k == a->ndim - 1;
    if (!w)
        return 0;
    int r;
    if (lw_islist(w)) {
        int off = node_off(a, k);
        for (void *n = lw_list(w)->head; n; n = *node_next(n, off)) {
            ws->t[k] = *node_idx(n, off);
            r = last ? ws->fn(ws->arg, ws->t, n) : walk_level(ws, *(uintptr_t *)n, k + 1);
            if (r)
                return r;
        }
        return 0;
    }
    const vlset *s = arr_set(a, k);
    for (uint32_t p = 0; p < s->count; p++) {
        ws->t[k] = s->first + (int32_t)p;
        if (last)
            r = ws->fn(ws->arg, ws->t, row_slot(a, (void *)w, k, ws->t[k]));
        else
            r = walk_level(ws, ((uintptr_t *)w)[p], k + 1);
        if (r)
            return r;
    }
    return 0;
}

int arr_walktree(const vlarray *a, arrvisitfct fn, void *arg)
{
    int32_t small[32];
    int32_t *t = a->ndim <= 32 ? small : new int32_t[(size_t)a->ndim];
    walkstate ws = {a, fn, arg, t};
    int r = walk_level(&ws, (uintptr_t)a->root, 0);
    if (t != small)
        delete[] t;
    return r;
}

/* ---- Tree to dense ------------------------------------------------------------------------ */

typedef struct movestate {
    TRNMcontext *ctx;
    vlarray *a;
    char *block;
} movestate;

static int in_product(const vlarray *a, const int32_t *t)
{
    for (int k = 0; k < a->ndim; k++)
        if (!set_hasindex(arr_set(a, k), t[k]))
            return 0;
    return 1;
}

static int move_value(void *arg, const int32_t *t, void *value)
{
    movestate *ms = (movestate *)arg;
    uint32_t code = arr_code(ms->a);
    uint32_t es = arr_elsize(code);
    if (!in_product(ms->a, t)) {
        if (arr_isobjcode(code))
            arr_objrelease(ms->ctx, code, arr_obj(value));
        return 0;
    }
    memcpy(ms->block + (size_t)arr_offset(ms->a, t) * es, value, es);
    return 0;
}

/* Fills the null slots of an object block: 0, or 11 when one fails (the
 * slots left null read as null references). */
static int fill_objects(TRNMcontext *ctx, uint32_t code, void *block, uint32_t n)
{
    for (uint32_t k = 0; k < n; k++) {
        if (arr_objk(block, k))
            continue;
        void *obj = arr_objnew(ctx, code);
        if (!obj)
            return VLST_ERROR;
        arr_setobjk(block, k, obj);
    }
    return 0;
}

int arr_todense(TRNMcontext *ctx, vlarray *a)
{
    for (int k = 0; k < a->ndim; k++)
        if (set_ismodif(arr_set(a, k)))
            vlfinalizeset(ctx, arr_set(a, k));
    int64_t p = arr_product(a);
    if (p < 0)
        return VLST_ERROR;
    uint32_t code = arr_code(a);
    uint32_t bytes = arr_blockbytes(code, (uint32_t)p);
    char *block = p ? (char *)vlallocmem(tmem(ctx), bytes, 1) : nullptr;
    movestate ms = {ctx, a, block};
    if (block)
        arr_walktree(a, move_value, &ms);
    arr_freetree(ctx, a, (uintptr_t)a->root, 0);
    a->root = block;
    a->type &= ~(VLARR_KIND | VLARR_LOCALBIT);
    a->blockmem = VLARR_MEM_MODEL;
    arr_setpair(a, VLARR_PAIR_DENSE);
    a->nbelt = (int32_t)p;
    if (block && arr_isobjcode(code))
        return fill_objects(ctx, code, block, (uint32_t)p);
    return 0;
}
