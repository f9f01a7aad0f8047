/*
 * Storage of sets. A range set is an interval of integers held as its
 * lower bound and count; its positions are the integers themselves. A
 * general set keeps its elements in nodes linked into one ring in position
 * order (positions 1 .. count), with a cursor that makes sequential access
 * and appending one step long, a hash table once it held more than 16
 * elements, and an optional position index for modules.
 *
 * Finalisation lays the nodes of a general set out in one block in
 * position order, so that a finalised set is addressed by position without
 * a walk. The block is the set's own allocation: nodes inside it are never
 * recycled one by one (the block goes back whole), and nodes are only
 * moved to another set together with it. The position index and the
 * direct addressing are trusted only while the ring has not changed since
 * they were made: every change of the ring marks them (set_changed), and a
 * marked index is rebuilt before it is read.
 *
 * A set still modifiable (one read from a file, say) is addressed by
 * position through its position directory: one slot per position, made
 * the first time an access lands far from the cursor and kept valid
 * through appends, the way such sets grow; any other change of the ring
 * drops it (set_changed) until the next far access makes it again.
 */
#include <string.h>

#include "vlmsg.h"
#include "vlopcodes.h"
#include "vltypes.h"

static meman *genmem(TRNMcontext *ctx) { return vlgenmem(ctx->model); }
static meman *idxmem(TRNMcontext *ctx) { return vlsetidxmem(ctx->model); }

/* ---- Hashes ---------------------------------------------------------------- */

uint32_t vlhash_word(uint32_t v)
{
    v = ~v + (v << 15);
    v = v ^ (v >> 12);
    v = v * 5;
    v = v ^ (v >> 4);
    v = v * 2057;
    v = v ^ (v >> 16);
    return v;
}

uint32_t vlhash_real(double d)
{
    uint64_t k;
    memcpy(&k, &d, sizeof k);
    k = ~k + (k << 18);
    k = k ^ (k >> 31);
    k = k * 21;
    k = k ^ (k >> 11);
    k = k + (k << 6);
    k = k ^ (k >> 22);
    return (uint32_t)k;
}

int set_keyisobj(uint32_t code)
{
    return code == VLTY_MPVAR || code == VLTY_LINCTR || code >= VLTY_FIRSTTYPE;
}

/* ---- Records ---------------------------------------------------------------- */

vlset *set_newrange(TRNMcontext *ctx, uint32_t type, int32_t first, uint32_t count)
{
    vlset *s = (vlset *)vlobj_new(genmem(ctx), VLSET_RANGE_BYTES, VLK_SET, 1);
    s->type = (type & (VLTY_MODIF | 0xFFFu)) & ~VLTY_GENERAL;
    s->first = count ? first : 0;
    s->count = count;
    s->refcnt = 1;
    return s;
}

vlset *set_newgeneral(TRNMcontext *ctx, uint32_t type)
{
    vlset *s = (vlset *)vlobj_new(genmem(ctx), VLSET_GENERAL_BYTES, VLK_SET, 1);
    s->type = (type & (VLTY_MODIF | 0xFFFu)) | VLTY_GENERAL;
    s->first = 1;
    s->refcnt = 1;
    return s;
}

vlset *set_new(TRNMcontext *ctx, uint32_t type, int32_t lower, int32_t upper)
{
    if (type & VLTY_GENERAL)
        return set_newgeneral(ctx, type);
    if (VLTY_CODE(type) != VLTY_INT) {
        vlerror(ctx, VLE_SET_TYPES, "..");
        return nullptr;
    }
    if (lower > upper) {
        vlerror(ctx, VLE_INCONSISTENT_RANGE);
        return nullptr;
    }
    if (type & VLTY_MODIF)
        return set_newrange(ctx, type, 0, 0);
    if (!set_countfits(lower, upper)) {
        set_toolarge(ctx);
        return nullptr;
    }
    return set_newrange(ctx, type, lower, (uint32_t)((int64_t)upper - lower + 1));
}

int set_toolarge(TRNMcontext *ctx)
{
    vlerror(ctx, VLE_GENERAL, "..", "range of more than 2147483647 elements");
    return VLST_ERROR;
}

vlset *set_addref(vlset *s)
{
    if (s)
        s->refcnt++;
    return s;
}

void vlsetfix(vlset *s)
{
    s->refcnt++;
    s->fixcnt++;
    s->type |= VLTY_FIXED;
}

void vlsetunfix(TRNMcontext *ctx, vlset *s)
{
    if (s->fixcnt > 0 && --s->fixcnt == 0)
        s->type &= ~VLTY_FIXED;
    set_release(ctx, s);
}

/* ---- Nodes ------------------------------------------------------------------ */

static int in_block(const vlset *s, const vlsetnode *n)
{
    uintptr_t a = (uintptr_t)n, b = (uintptr_t)s->block;
    return s->block && a >= b && a < b + (uintptr_t)s->blockn * set_nodesize(s);
}

static void free_node(TRNMcontext *ctx, vlset *s, vlsetnode *n)
{
    if (!in_block(s, n))
        vlrecyclemem(genmem(ctx), n, set_nodesize(s));
}

static void free_block(TRNMcontext *ctx, vlset *s)
{
    if (s->block)
        vlrecyclemem(genmem(ctx), s->block, s->blockn * set_nodesize(s));
    s->block = nullptr;
    s->blockn = 0;
}

static void release_element(TRNMcontext *ctx, const vlset *s, const vlsetnode *n)
{
    uint32_t code = VLTY_CODE(s->type);
    if (set_keyisobj(code))
        vlrelease(ctx, code, vlrefdec(n->word));
}

void set_nodevalue(const vlset *s, const vlsetnode *n, vlcell *out)
{
    memset(out, 0, sizeof *out);
    uint32_t code = VLTY_CODE(s->type);
    if (set_isreal(s))
        out->r = n->real;
    else if (code == VLTY_STRING || set_keyisobj(code))
        out->p = vlrefdec(n->word);
    else
        out->u = n->word;
}

/* ---- Hash table --------------------------------------------------------------- */

static uint32_t table_bytes(const vlset *s)
{
    return 2 * s->nbuckets * (uint32_t)sizeof(vlsetslot);
}

static void free_table(TRNMcontext *ctx, vlset *s)
{
    if (s->table)
        vlrecyclemem(idxmem(ctx), s->table, table_bytes(s));
    s->table = nullptr;
    s->nbuckets = 0;
}

static uint32_t slot_mask(const vlset *s) { return 2 * s->nbuckets - 1; }

static uint32_t node_tag(const vlset *s, const vlsetnode *n)
{
    return set_isreal(s) ? vlhash_real(n->real) : n->word;
}

/* The slot where probing for a tag starts. A word is taken modulo the odd
 * number slots - 1, as it is: words close to each other (integers looked
 * up in order, strings and objects made one after another) land in slots
 * close to each other, so that a run of such lookups reads memory in
 * order, and a stride that is a power of two still spreads over all
 * slots. The hash of a real is already mixed. */
static inline uint32_t home_slot(const vlset *s, uint32_t tag)
{
    return set_isreal(s) ? tag & slot_mask(s) : tag % slot_mask(s);
}

/* How far the entry of slot i lies from its home slot. */
static inline uint32_t displacement(const vlset *s, uint32_t i)
{
    return (i - home_slot(s, s->table[i].tag)) & slot_mask(s);
}

static vlsetnode *slot_node(const vlsetslot *t) { return (vlsetnode *)vlrefdec(t->node); }

/* Robin Hood insertion: an entry that has come further from its home than
 * the one in its way takes that slot, and the one displaced goes on. The
 * entries along every run are thus in the order of their home slots, so
 * that a lookup stops at the first entry nearer to its home than the
 * lookup has come: runs of words next to each other, which the order-
 * keeping homes make long, cost a failing lookup no walk. */
static void push_bucket(vlset *s, vlsetnode *n)
{
    uint32_t mask = slot_mask(s);
    vlsetslot e = {node_tag(s, n), vlrefenc(n)};
    uint32_t i = home_slot(s, e.tag), d = 0;
    while (s->table[i].node) {
        uint32_t rd = displacement(s, i);
        if (rd < d) {
            vlsetslot t = s->table[i];
            s->table[i] = e;
            e = t;
            d = rd;
        }
        i = (i + 1) & mask;
        d++;
    }
    s->table[i] = e;
}

static uint32_t grown_buckets(uint32_t old, uint32_t count)
{
    uint32_t b = old ? old : VLSET_HASHMIN;
    while (b < count)
        b *= 2;
    return b;
}

static void build_table(TRNMcontext *ctx, vlset *s, uint32_t nbuckets)
{
    free_table(ctx, s);
    s->nbuckets = nbuckets;
    s->table = (vlsetslot *)vlallocmem(idxmem(ctx), table_bytes(s), 1);
    vlsetnode *n = s->cursor;
    for (uint32_t i = 0; i < s->count; i++, n = n->next)
        push_bucket(s, n);
}

/* After a node was linked into the ring: enter it in the table. */
static void hash_added(TRNMcontext *ctx, vlset *s, vlsetnode *n)
{
    if (!s->table) {
        if (s->count > VLSET_HASHMIN)
            build_table(ctx, s, grown_buckets(0, s->count));
        return;
    }
    uint32_t nb = s->count < s->nbuckets ? s->nbuckets : grown_buckets(s->nbuckets, s->count);
    if (nb == s->nbuckets)
        push_bucket(s, n);
    else
        build_table(ctx, s, nb);
}

/* Takes n out of the table; the entries after it up to one at its home
 * (or an empty slot) move back one slot (no tombstones), which keeps the
 * order of the runs. */
static void unlink_bucket(vlset *s, const vlsetnode *n)
{
    uint32_t mask = slot_mask(s), ref = vlrefenc(n), i = home_slot(s, node_tag(s, n));
    while (s->table[i].node && s->table[i].node != ref)
        i = (i + 1) & mask;
    if (!s->table[i].node)
        return;
    for (uint32_t j = (i + 1) & mask; s->table[j].node && displacement(s, j) != 0;
         j = (j + 1) & mask) {
        s->table[i] = s->table[j];
        i = j;
    }
    s->table[i].tag = 0;
    s->table[i].node = 0;
}

/* ---- Lookup ------------------------------------------------------------------- */

static vlsetnode *find_word(const vlset *s, uint32_t w)
{
    if (s->table) {
        uint32_t mask = slot_mask(s), i = w % mask;
        for (uint32_t d = 0; s->table[i].node; i = (i + 1) & mask, d++) {
            if (s->table[i].tag == w)
                return slot_node(&s->table[i]);
            if (d && displacement(s, i) < d)
                break;
        }
        return nullptr;
    }
    vlsetnode *n = s->cursor;
    for (uint32_t i = 0; i < s->count; i++, n = n->next)
        if (n->word == w)
            return n;
    return nullptr;
}

static vlsetnode *find_real(const vlset *s, double d)
{
    if (d != d)
        return nullptr; /* a NaN equals nothing */
    if (s->table) {
        uint32_t h = vlhash_real(d), mask = slot_mask(s);
        for (uint32_t i = h & mask, k = 0; s->table[i].node; i = (i + 1) & mask, k++) {
            if (s->table[i].tag == h && slot_node(&s->table[i])->real == d)
                return slot_node(&s->table[i]);
            if (k && displacement(s, i) < k)
                break;
        }
        return nullptr;
    }
    vlsetnode *n = s->cursor;
    for (uint32_t i = 0; i < s->count; i++, n = n->next)
        if (n->real == d)
            return n;
    return nullptr;
}

static vlsetnode *last_node(const vlset *s)
{
    if (s->xflags & VLSX_DIR)
        return s->dir[s->count - 1];
    vlsetnode *n = s->cursor;
    while ((uint32_t)n->pos != s->count)
        n = n->next;
    return n;
}

/* ---- Position directory ------------------------------------------------------- */

static void free_dir(TRNMcontext *ctx, vlset *s)
{
    if (s->dir)
        vlrecyclemem(idxmem(ctx), s->dir, s->dircap * (uint32_t)sizeof(vlsetnode *));
    s->dir = nullptr;
    s->dircap = 0;
    s->xflags &= ~VLSX_DIR;
}

/* Room for n slots; the slots held are kept. */
static void dir_reserve(TRNMcontext *ctx, vlset *s, uint32_t n)
{
    if (n <= s->dircap)
        return;
    uint32_t cap = s->dircap ? s->dircap : 64u;
    while (cap < n)
        cap = cap > 0x7FFFFFFFu / 2 ? n : cap * 2;
    vlsetnode **d = (vlsetnode **)vlallocmem(idxmem(ctx), cap * (uint32_t)sizeof(vlsetnode *), 0);
    if (s->dir)
        memcpy(d, s->dir, s->dircap * sizeof(vlsetnode *));
    uint32_t keep = s->xflags & VLSX_DIR;
    free_dir(ctx, s);
    s->dir = d;
    s->dircap = cap;
    s->xflags |= keep;
}

static void build_dir(TRNMcontext *ctx, vlset *s)
{
    dir_reserve(ctx, s, s->count);
    vlsetnode *n = s->cursor;
    for (uint32_t i = 0; i < s->count; i++, n = n->next)
        s->dir[n->pos - 1] = n;
    s->xflags |= VLSX_DIR;
}

/* After n was linked as the last node of a set whose directory was valid. */
static void dir_append(TRNMcontext *ctx, vlset *s, vlsetnode *n)
{
    dir_reserve(ctx, s, s->count);
    s->dir[s->count - 1] = n;
    s->xflags |= VLSX_DIR;
}

/* Links a new node after the last one and gives it the next position. */
static void link_last(TRNMcontext *ctx, vlset *s, vlsetnode *n)
{
    int keepdir = s->count > 0 && (s->xflags & VLSX_DIR);
    n->nextb = nullptr;
    if (s->count == 0) {
        n->next = n;
        n->pos = 1;
        s->count = 1;
    } else {
        vlsetnode *last = last_node(s);
        n->next = last->next;
        last->next = n;
        n->pos = (int32_t)++s->count;
    }
    s->cursor = n;
    set_changed(s);
    if (keepdir)
        dir_append(ctx, s, n);
    hash_added(ctx, s, n);
}

static vlsetnode *append_word(TRNMcontext *ctx, vlset *s, uint32_t w)
{
    vlsetnode *n = (vlsetnode *)vlallocmem(genmem(ctx), set_nodesize(s), 0);
    n->word = w;
    link_last(ctx, s, n);
    return n;
}

static vlsetnode *append_real(TRNMcontext *ctx, vlset *s, double d)
{
    vlsetnode *n = (vlsetnode *)vlallocmem(genmem(ctx), set_nodesize(s), 0);
    n->word = 0;
    n->real = d;
    link_last(ctx, s, n);
    return n;
}

vlsetnode *set_lookup_int(TRNMcontext *ctx, vlset *s, int32_t v, int findonly)
{
    vlsetnode *n = find_word(s, (uint32_t)v);
    if (n || findonly)
        return n;
    return append_word(ctx, s, (uint32_t)v);
}

vlsetnode *set_lookup_real(TRNMcontext *ctx, vlset *s, double v, int findonly)
{
    vlsetnode *n = find_real(s, v);
    if (n || findonly)
        return n;
    return append_real(ctx, s, v);
}

/* The set word of a key: a text or an object as its 4-byte reference,
 * anything else (a boolean or integer passed in the text form) as the low
 * word of the cell. 0 when the key is a reference outside the arena, which
 * no element can be. */
static int key_word(const vlset *s, const void *k, uint32_t *w)
{
    uint32_t code = VLTY_CODE(s->type);
    if (code != VLTY_STRING && !set_keyisobj(code)) {
        *w = (uint32_t)(uintptr_t)k;
        return 1;
    }
    if (k && !vlmem_inarena(k))
        return 0;
    *w = vlrefenc(k);
    return 1;
}

vlsetnode *set_lookup_key(TRNMcontext *ctx, vlset *s, const void *k, int findonly)
{
    uint32_t w;
    if (!key_word(s, k, &w))
        return nullptr; /* neither found nor added */
    vlsetnode *n = find_word(s, w);
    if (n || findonly)
        return n;
    uint32_t code = VLTY_CODE(s->type);
    if (k && set_keyisobj(code))
        vladdref(ctx, code, (void *)k);
    return append_word(ctx, s, w);
}

vlsetnode *set_lookup_cell(TRNMcontext *ctx, vlset *s, const vlcell *v, int findonly)
{
    uint32_t code = VLTY_CODE(s->type);
    if (code == VLTY_REAL)
        return set_lookup_real(ctx, s, v->r, findonly);
    if (code == VLTY_INT || code == VLTY_BOOL)
        return set_lookup_int(ctx, s, v->i, findonly);
    return set_lookup_key(ctx, s, v->p, findonly);
}

/* ---- Removal -------------------------------------------------------------------- */

static void renumber_after(vlsetnode *removed)
{
    for (vlsetnode *n = removed->next; n->pos != 1; n = n->next)
        n->pos--;
}

static vlsetnode *predecessor(const vlset *s, const vlsetnode *target)
{
    vlsetnode *p = s->cursor;
    for (uint32_t i = 0; i < s->count; i++, p = p->next)
        if (p->next == target)
            return p;
    return nullptr;
}

int set_remove_node(TRNMcontext *ctx, vlset *s, const vlsetnode *cn)
{
    vlsetnode *n = (vlsetnode *)cn;
    if (s->count == 0 || !n)
        return -1;
    if (s->count == 1) {
        if (n != s->cursor)
            return -1;
        free_table(ctx, s);
        s->cursor = nullptr;
    } else {
        vlsetnode *pred = predecessor(s, n);
        if (!pred)
            return -1;
        if (s->table)
            unlink_bucket(s, n);
        pred->next = n->next;
        s->cursor = pred;
        renumber_after(n);
    }
    set_changed(s);
    release_element(ctx, s, n);
    free_node(ctx, s, n);
    s->count--;
    if (s->count == 0)
        free_block(ctx, s);
    return (int)s->count;
}

int set_remove_int(TRNMcontext *ctx, vlset *s, int32_t v)
{
    return set_remove_node(ctx, s, find_word(s, (uint32_t)v));
}

int set_remove_real(TRNMcontext *ctx, vlset *s, double v)
{
    return set_remove_node(ctx, s, find_real(s, v));
}

int set_remove_key(TRNMcontext *ctx, vlset *s, const void *k)
{
    uint32_t w;
    return key_word(s, k, &w) ? set_remove_node(ctx, s, find_word(s, w)) : -1;
}

/* ---- Clearing and release --------------------------------------------------------- */

static void clear_general(TRNMcontext *ctx, vlset *s)
{
    free_table(ctx, s);
    vlsetnode *n = s->cursor;
    for (uint32_t i = 0; i < s->count; i++) {
        vlsetnode *next = n->next;
        release_element(ctx, s, n);
        free_node(ctx, s, n);
        n = next;
    }
    free_block(ctx, s);
    s->count = 0;
    s->cursor = nullptr;
    set_changed(s);
}

void set_clear(TRNMcontext *ctx, vlset *s)
{
    if (set_isgeneral(s)) {
        clear_general(ctx, s);
        return;
    }
    s->first = 0;
    s->count = 0;
}

static void free_posindex(TRNMcontext *ctx, vlset *s)
{
    if (s->posindex)
        vlrecyclemem(idxmem(ctx), s->posindex, s->posindex[1] * 4u);
    s->posindex = nullptr;
}

void set_release(TRNMcontext *ctx, vlset *s)
{
    /* The arrays a set indexes hold a reference each (vlsetfix): a release
     * beyond the others (a crafted model's) leaves the set to them. */
    if (!s || s->refcnt <= s->fixcnt || --s->refcnt > 0)
        return;
    if (set_isgeneral(s)) {
        clear_general(ctx, s);
        free_posindex(ctx, s);
        free_dir(ctx, s);
        vlobj_free(genmem(ctx), s, VLSET_GENERAL_BYTES);
    } else {
        vlobj_free(genmem(ctx), s, VLSET_RANGE_BYTES);
    }
}

/* ---- Copies and conversions -------------------------------------------------------- */

/* Copies of the nodes of src in ring order from its cursor, as the ring of
 * the empty general set dst (same positions; the cursor's copy first). */
static void copy_ring(TRNMcontext *ctx, vlset *dst, const vlset *src)
{
    uint32_t code = VLTY_CODE(src->type), size = set_nodesize(src);
    vlsetnode *n = src->cursor, *prev = nullptr, *head = nullptr;
    for (uint32_t i = 0; i < src->count; i++, n = n->next) {
        vlsetnode *c = (vlsetnode *)vlallocmem(genmem(ctx), size, 0);
        memcpy(c, n, size);
        c->nextb = nullptr;
        if (set_keyisobj(code))
            vladdref(ctx, code, vlrefdec(n->word));
        if (prev)
            prev->next = c;
        else
            head = c;
        prev = c;
    }
    prev->next = head;
    dst->cursor = head;
    dst->count = src->count;
    if (dst->count > VLSET_HASHMIN)
        build_table(ctx, dst, grown_buckets(0, dst->count));
}

vlset *set_copy(TRNMcontext *ctx, const vlset *s)
{
    uint32_t type = (s->type & (VLTY_GENERAL | 0xFFFu)) | VLTY_MODIF;
    if (!set_isgeneral(s))
        return set_newrange(ctx, type, s->first, s->count);
    vlset *c = set_newgeneral(ctx, type);
    if (s->count)
        copy_ring(ctx, c, s);
    return c;
}

void set_takeover(vlset *to, vlset *from)
{
    to->cursor = from->cursor;
    to->count = from->count;
    to->table = from->table;
    to->nbuckets = from->nbuckets;
    to->block = from->block;
    to->blockn = from->blockn;
    to->xflags = (to->xflags & ~(VLSX_COMPACT | VLSX_DIR)) | (from->xflags & VLSX_COMPACT);
    if (to->posindex)
        to->xflags |= VLSX_STALEINDEX;
    from->cursor = nullptr;
    from->count = 0;
    from->table = nullptr;
    from->nbuckets = 0;
    from->block = nullptr;
    from->blockn = 0;
    set_changed(from);
}

vlset *set_range_to_general(TRNMcontext *ctx, vlset **cell)
{
    vlset *r = *cell;
    int32_t first = r->first;
    uint32_t count = r->count;
    set_release(ctx, r);
    vlset *g = set_newgeneral(ctx, VLTY_MODIF | VLTY_INT);
    for (uint32_t i = 0; i < count; i++)
        append_word(ctx, g, (uint32_t)(int32_t)((int64_t)first + i));
    *cell = g;
    return g;
}

int set_range_include(TRNMcontext *ctx, vlset *s, int32_t v)
{
    if (s->count == 0) {
        s->first = v;
        s->count = 1;
    } else if (v < s->first) {
        if (!set_countfits(v, set_last(s)))
            return set_toolarge(ctx);
        s->count += (uint32_t)((int64_t)s->first - v);
        s->first = v;
    } else if (v > set_last(s)) {
        if (!set_countfits(s->first, v))
            return set_toolarge(ctx);
        s->count = (uint32_t)((int64_t)v - s->first + 1);
    }
    return 0;
}

/* ---- Access by position -------------------------------------------------------------- */

static void fill_posindex(vlset *s)
{
    vlsetnode *n = s->cursor;
    for (uint32_t i = 0; i < s->count; i++, n = n->next)
        s->posindex[n->pos + 1] = vlrefenc(n);
    s->xflags &= ~VLSX_STALEINDEX;
}

static void refresh_posindex(TRNMcontext *ctx, vlset *s)
{
    if (s->count + 2 > s->posindex[1]) {
        uint32_t users = s->posindex[0];
        free_posindex(ctx, s);
        s->posindex = (uint32_t *)vlallocmem(idxmem(ctx), (s->count + 2) * 4u, 1);
        s->posindex[0] = users;
        s->posindex[1] = s->count + 2;
    }
    fill_posindex(s);
}

/* Positions ahead of the cursor reached by walking rather than through
 * the directory. */
#define NEAR_WALK 8

vlsetnode *set_nodeat(TRNMcontext *ctx, vlset *s, int32_t p)
{
    vlsetnode *c = s->cursor;
    if (!set_ismodif(s) && (s->xflags & VLSX_COMPACT) && s->count > 1)
        return (vlsetnode *)((char *)c + (int64_t)(p - c->pos) * set_nodesize(s));
    if (s->posindex && !(s->xflags & VLSX_STALEINDEX))
        return (vlsetnode *)vlrefdec(s->posindex[p + 1]);
    if (s->xflags & VLSX_DIR)
        return s->dir[p - 1];
    uint32_t ahead = p >= c->pos ? (uint32_t)(p - c->pos) : s->count - (uint32_t)(c->pos - p);
    if (ahead > NEAR_WALK && ctx) {
        build_dir(ctx, s);
        return s->dir[p - 1];
    }
    while (c->pos != p)
        c = c->next;
    s->cursor = c;
    return c;
}

void set_posindex_on(TRNMcontext *ctx, vlset *s)
{
    if ((s->type & (VLTY_MODIF | VLTY_GENERAL)) != (VLTY_MODIF | VLTY_GENERAL))
        return;
    if (s->posindex) {
        s->posindex[0]++;
        if (s->xflags & VLSX_STALEINDEX)
            refresh_posindex(ctx, s);
        return;
    }
    if (s->count < 3)
        return;
    s->posindex = (uint32_t *)vlallocmem(idxmem(ctx), (s->count + 2) * 4u, 1);
    s->posindex[0] = 1;
    s->posindex[1] = s->count + 2;
    fill_posindex(s);
}

void set_posindex_off(TRNMcontext *ctx, vlset *s)
{
    if (!set_isgeneral(s) || !s->posindex)
        return;
    if (--s->posindex[0] == 0) {
        free_posindex(ctx, s);
        s->xflags &= ~VLSX_STALEINDEX;
    }
}

/* ---- Finalisation -------------------------------------------------------------------- */

static int nodes_in_order(const vlset *s)
{
    uint32_t size = set_nodesize(s);
    const vlsetnode *n = s->cursor;
    for (uint32_t i = 0; i < s->count; i++, n = n->next)
        if (n->next->pos != 1 && (const char *)n->next != (const char *)n + size)
            return 0;
    return 1;
}

/* Moves the nodes into a new block of the set's own, slot p - 1 holding
 * the node of position p. */
static void compact(TRNMcontext *ctx, vlset *s)
{
    uint32_t size = set_nodesize(s), count = s->count;
    free_table(ctx, s);
    char *blk = (char *)vlallocmem(genmem(ctx), count * size, 0);
    vlsetnode *n = s->cursor;
    for (uint32_t i = 0; i < count; i++) {
        vlsetnode *next = n->next;
        vlsetnode *slot = (vlsetnode *)(blk + (size_t)(n->pos - 1) * size);
        memcpy(slot, n, size);
        slot->next = (vlsetnode *)(blk + (size_t)((uint32_t)n->pos % count) * size);
        slot->nextb = nullptr;
        free_node(ctx, s, n);
        n = next;
    }
    free_block(ctx, s);
    s->block = (vlsetnode *)blk;
    s->blockn = count;
    s->cursor = (vlsetnode *)blk;
    if (count > VLSET_HASHMIN)
        build_table(ctx, s, grown_buckets(0, count));
    set_changed(s);
}

void set_finalize(TRNMcontext *ctx, vlset *s)
{
    if (set_isgeneral(s) && set_ismodif(s) && s->count > 1) {
        if (!nodes_in_order(s))
            compact(ctx, s);
        s->xflags |= VLSX_COMPACT;
    }
    s->type &= ~VLTY_MODIF;
}

/* ---- Passes over a whole set ----------------------------------------------------------- */

vlsetnode *set_firstnode(const vlset *s)
{
    vlsetnode *n = s->cursor;
    if (!n)
        return nullptr;
    while (n->pos != 1)
        n = n->next;
    return n;
}

static vlsetnode *find_node_value(const vlset *s, const vlset *from, const vlsetnode *n)
{
    vlcell v;
    set_nodevalue(from, n, &v);
    if (set_isreal(s))
        return find_real(s, v.r);
    return find_word(s, v.u);
}

uint32_t set_remove_if(TRNMcontext *ctx, vlset *s, int (*drop)(void *arg, const vlcell *v),
                       void *arg)
{
    if (s->count == 0)
        return 0;
    vlsetnode *n = set_firstnode(s), *head = nullptr, *tail = nullptr, *cursor = nullptr;
    uint32_t kept = 0, total = s->count;
    for (uint32_t i = 0; i < total; i++) {
        vlsetnode *next = n->next;
        vlcell v;
        set_nodevalue(s, n, &v);
        if (drop(arg, &v)) {
            if (s->table)
                unlink_bucket(s, n);
            release_element(ctx, s, n);
            free_node(ctx, s, n);
            cursor = tail;
        } else {
            n->pos = (int32_t)++kept;
            if (tail)
                tail->next = n;
            else
                head = n;
            tail = n;
        }
        n = next;
    }
    if (kept == total)
        return kept;
    s->count = kept;
    set_changed(s);
    if (kept == 0) {
        free_table(ctx, s);
        free_block(ctx, s);
        s->cursor = nullptr;
        return 0;
    }
    tail->next = head;
    s->cursor = cursor ? cursor : tail;
    return kept;
}

void set_move_missing(TRNMcontext *ctx, vlset *b, vlset *a)
{
    vlsetnode *n = set_firstnode(a), *kept = nullptr, *keptlast = nullptr;
    vlsetnode *taken = nullptr, *takenlast = nullptr;
    uint32_t nkept = 0, ntaken = 0, total = a->count;
    for (uint32_t i = 0; i < total; i++) {
        vlsetnode *next = n->next;
        vlsetnode **head = find_node_value(b, a, n) ? &kept : &taken;
        vlsetnode **last = head == &kept ? &keptlast : &takenlast;
        if (*last)
            (*last)->next = n;
        else
            *head = n;
        *last = n;
        if (head == &kept)
            nkept++;
        else
            ntaken++;
        n = next;
    }
    if (!ntaken)
        return;
    free_table(ctx, a);
    a->count = nkept;
    a->cursor = kept;
    if (kept)
        keptlast->next = kept;
    set_changed(a);

    vlsetnode *last = last_node(b);
    takenlast->next = last->next;
    last->next = taken;
    for (n = taken; ntaken--; n = n->next) {
        n->pos = (int32_t)++b->count;
        n->nextb = nullptr;
    }
    b->cursor = takenlast;
    set_changed(b);
    if (!b->table && b->count <= VLSET_HASHMIN)
        return;
    uint32_t nb = grown_buckets(b->nbuckets, b->count);
    if (b->table && nb == b->nbuckets)
        for (n = taken; n != takenlast->next; n = n->next)
            push_bucket(b, n);
    else
        build_table(ctx, b, nb);
}
