/*
 * The document model: the node table with its slot and pair allocation,
 * growth and free lists, node deletion, emptying a document, copying a
 * subtree between documents, the operations of the type `xmldoc`
 * (create, delete, copy) and the functions getmaxnodes, setmaxnodes and
 * getsize.
 */
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include "vlxml.h"

/* ---- Growth ------------------------------------------------------------------------ */

static int grow_step(int capacity)
{
    // Growth per step rises with the table, so small documents stay small and large ones are
    // resized less often. From empty the capacities run 256, 512, 768, 1024, then 2048, 3072,
    // 4096, then 8192, 16384 and on by 8192.
    if (capacity < 1024)
        return 256;
    if (capacity < 4096)
        return 1024;
    if (capacity < 8192)
        return 4096;
    return 8192;
}

/* A table of TABLE_MAPPED bytes or more is a mapping of its own, in whole
 * steps of TABLE_MAPPED, that asks the kernel for large pages: a large
 * document's first touch of its table is then one fault per 2 MiB instead
 * of one per 4 KiB page (most of the kernel's share of a load), and growth
 * moves the mapping's pages instead of copying them. Smaller tables come
 * from the C heap. */
#define TABLE_MAPPED ((size_t)2 << 20)

static size_t table_bytes(int cap)
{
    // A capacity of 0 is sized as one slot, so the allocator is not asked for zero bytes, where a
    // null result could not be told from a failure.
    return sizeof(xmlnode) * (size_t)(cap > 0 ? cap : 1);
}

static size_t mapped_bytes(size_t bytes)
{
    // Rounds up to whole steps: exactly 2 MiB stays 2 MiB, one byte more becomes 4 MiB. Mapping,
    // remapping and unmapping must all use this figure, or part of a mapping would be left behind.
    return (bytes + TABLE_MAPPED - 1) / TABLE_MAPPED * TABLE_MAPPED;
}

static xmlnode *map_table(xmlnode *old, size_t oldbytes, size_t bytes)
{
    // The kernel may move the mapping, so the old address must not be used after a success. When
    // mremap fails the old mapping is still in place and still belongs to the caller.
    void *p = old ? mremap(old, mapped_bytes(oldbytes), mapped_bytes(bytes), MREMAP_MAYMOVE)
                  : mmap(nullptr, mapped_bytes(bytes), PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
#ifdef MADV_HUGEPAGE
    if (!old)
        madvise(p, mapped_bytes(bytes), MADV_HUGEPAGE); /* advice only: kept by mremap */
#endif
    return (xmlnode *)p;
}

/* The table's memory for cap slots, its first slots kept; null when none. */
static xmlnode *table_realloc(xmlnode *old, int oldcap, int cap)
{
    size_t was = table_bytes(oldcap), will = table_bytes(cap);
    // Where a table lives is not recorded; it follows from its byte size alone. table_release
    // makes the same test on the capacity, so the capacity must match the memory actually held.
    bool mapped = old && was >= TABLE_MAPPED, to_map = will >= TABLE_MAPPED;
    // Both sizes are of the same sort. Two mapped sizes that round to the same number of steps
    // need no kernel call, and the table stays where it is.
    if (mapped == to_map)
        return mapped ? (mapped_bytes(was) == mapped_bytes(will) ? old : map_table(old, was, will))
                      : (xmlnode *)realloc(old, will);
    // The size crosses the threshold, so the table changes allocator. The new memory is obtained
    // before the old is given up, which leaves the old table usable on failure.
    xmlnode *n = to_map ? map_table(nullptr, 0, will) : (xmlnode *)malloc(will);
    if (!n)
        return nullptr;
    // When shrinking, the slots beyond the new size are lost, so the caller must not go below the
    // slots in use.
    if (old)
        memcpy(n, old, was < will ? was : will);
    if (mapped)
        munmap(old, mapped_bytes(was));
    else
        free(old);
    return n;
}

static void table_release(xmldoc *d)
{
    // Reads the capacity to choose between munmap and free, hence before it is zeroed below. The
    // end, the count and the free lists are untouched here; doc_clear resets them beforehand.
    if (d->nodes && table_bytes(d->capacity) >= TABLE_MAPPED)
        munmap(d->nodes, mapped_bytes(table_bytes(d->capacity)));
    else
        free(d->nodes);
    d->nodes = nullptr;
    d->capacity = 0;
}

static int resize(xmldoc *d, int cap)
{
    // On failure the document keeps its table and capacity. On success the table may have moved,
    // so a pointer to a node taken before the call is stale; code that allocates should hold slot
    // numbers instead.
    xmlnode *n = table_realloc(d->nodes, d->nodes ? d->capacity : 0, cap);
    if (!n)
        return 1;
    d->nodes = n;
    d->capacity = cap;
    return 0;
}

/* Room for need slots from end; 0 ok, 1 out of memory (already printed
 * by the caller's message). */
static int grow(xmldoc *d, int need)
{
    while (d->end + need > d->capacity)
        if (resize(d, d->capacity + grow_step(d->capacity)))
            return 1;
    return 0;
}

static inline int ensure(xmldoc *d, int need)
{
    // The comparison comes first, so grow is called just when the slots do not fit. Nonzero means
    // out of memory.
    return d->end + need > d->capacity && grow(d, need);
}

static void clear_node(xmlnode *s, int kind)
{
    // Zero is a real slot number (the root), so an absent link must be -1. A KIND_NAMEVAL slot is
    // left out because its next field holds the name word, not a link.
    memset(s, 0, sizeof *s);
    s->kind = (uint8_t)kind;
    if (kind != KIND_NAMEVAL) {
        s->next = -1;
        s->parent = -1;
    }
}

int slot_alloc_any(xmldoc *d, int kind)
{
    int n;
    // Tries a free single slot first, then splits a free pair, and extends the table last, so
    // holes are refilled before memory grows.
    if (d->free_slots >= 0) {
        n = d->free_slots;
        d->free_slots = (int)d->nodes[n].next;
    } else if (d->free_pairs >= 0) {
        n = d->free_pairs;
        d->free_pairs = (int)d->nodes[n].next;
        // The unused half becomes the whole single-slot list, which is known to be empty in this
        // branch. Splitting free pair 10 hands out slot 10 and leaves 11 on the list.
        d->nodes[n + 1].next = -1;
        d->free_slots = n + 1;
    } else {
        if (ensure(d, 1))
            return -1;
        n = d->end++;
    }
    clear_node(&d->nodes[n], kind);
    d->count++;
    return n;
}

/* Drops from the single-slot list the entries at or above end. */
static void drop_high_free(xmldoc *d)
{
    // Entries cut off by a lowered end must leave the list, or the same slot could be handed out
    // twice: once from the list and once by extending the table. prev stays on the last entry
    // kept.
    int prev = -1, cur = d->free_slots;
    while (cur >= 0) {
        int next = (int)d->nodes[cur].next;
        if (cur >= d->end) {
            if (prev < 0)
                d->free_slots = next;
            else
                d->nodes[prev].next = next;
        } else {
            prev = cur;
        }
        cur = next;
    }
}

int pair_alloc_any(xmldoc *d)
{
    int n;
    if (d->free_pairs >= 0) {
        n = d->free_pairs;
        d->free_pairs = (int)d->nodes[n].next;
    } else {
        // With no free pair, two or more free slots at the very end can still serve as one. If end
        // is 12 and slots 10 and 11 are free, end drops to 10 and the new pair takes 10 and 11
        // without growing. The pair list is empty here, so the single-slot list alone needs
        // cleaning.
        if (d->free_slots >= 0 && d->end >= 2 && d->nodes[d->end - 1].kind == KIND_FREE &&
            d->nodes[d->end - 2].kind == KIND_FREE) {
            while (d->end > 0 && d->nodes[d->end - 1].kind == KIND_FREE)
                d->end--;
            drop_high_free(d);
        }
        if (ensure(d, 2))
            return -1;
        n = d->end;
        d->end += 2;
    }
    // An element takes two adjacent slots, the second being a KIND_LINK slot. The pair counts as
    // one node, and its three list heads start at -1 for empty.
    clear_node(&d->nodes[n], XML_ELT);
    clear_node(&d->nodes[n + 1], KIND_LINK);
    FIRST_CHILD(d, n) = -1;
    LAST_CHILD(d, n) = -1;
    FIRST_ATTR(d, n) = -1;
    d->count++;
    return n;
}

int doc_ensure_root(xmldoc *d)
{
    if (d->nodes && d->count > 0)
        return 0;
    // The root has to be slot 0. Resetting the end and both free lists makes the pair allocation
    // start at the bottom of the table.
    d->end = 0;
    d->count = 0;
    d->free_slots = d->free_pairs = -1;
    return pair_alloc(d) == 0 ? 0 : 1;
}

/* ---- Freeing --------------------------------------------------------------------------- */

static void free_single(xmldoc *d, int n)
{
    // The last slot is given back by lowering the end and does not go on the list. Free slots just
    // below it stay listed.
    if (n == d->end - 1) {
        d->end--;
        return;
    }
    d->nodes[n].kind = KIND_FREE;
    d->nodes[n].data = 0;
    d->nodes[n].next = d->free_slots;
    d->free_slots = n;
}

static void free_pair(xmldoc *d, int n)
{
    // n is the first slot of the pair, so the pair is last when n + 1 is the last slot in use.
    if (n + 1 == d->end - 1) {
        d->end = n;
        return;
    }
    d->nodes[n].kind = KIND_FREE;
    d->nodes[n].data = 0;
    d->nodes[n + 1].kind = KIND_FREE;
    d->nodes[n + 1].data = 0;
    // Free pairs are chained through their first slot; the second carries no link.
    d->nodes[n + 1].next = -1;
    d->nodes[n].next = d->free_pairs;
    d->free_pairs = n;
}

static int unlink_child(xmldoc *d, int n)
{
    // Siblings are linked forwards only, so finding the one before n walks the list from the
    // parent's first child. A node without a parent counts as already unlinked; 2 means that the
    // parent's list does not hold n.
    int q = (int)d->nodes[n].parent;
    if (q < 0)
        return 0;
    if (FIRST_CHILD(d, q) == n) {
        FIRST_CHILD(d, q) = d->nodes[n].next;
        if (LAST_CHILD(d, q) == n)
            FIRST_CHILD(d, q) = LAST_CHILD(d, q) = -1;
        return 0;
    }
    int p = (int)FIRST_CHILD(d, q);
    while (p >= 0 && d->nodes[p].next != n)
        p = (int)d->nodes[p].next;
    if (p < 0)
        return 2;
    d->nodes[p].next = d->nodes[n].next;
    if (LAST_CHILD(d, q) == n)
        LAST_CHILD(d, q) = p;
    return 0;
}

static int delete_rec(TRNMcontext *ctx, xmlctx *xc, xmldoc *d, int n, int unlink)
{
    if (n < 0 || n >= d->capacity || d->nodes[n].kind > XML_ATTR)
        return 1;
    int kind = d->nodes[n].kind;
    // Attributes are skipped because unlink_child searches the child list, and they hang on the
    // separate list under FIRST_ATTR.
    if (unlink && kind != XML_ATTR && unlink_child(d, n) != 0)
        return 2;
    int rc = 0;
    if (kind == XML_ELT) {
        while (FIRST_ATTR(d, n) >= 0) {
            int a = (int)FIRST_ATTR(d, n);
            // The head moves on before the attribute is deleted, since freeing a slot overwrites
            // its next field with a free-list link. The child loop below does the same.
            FIRST_ATTR(d, n) = d->nodes[a].next;
            if (delete_rec(ctx, xc, d, a, 0))
                rc = 3;
        }
        while (FIRST_CHILD(d, n) >= 0) {
            int c = (int)FIRST_CHILD(d, n);
            FIRST_CHILD(d, n) = d->nodes[c].next;
            if (LAST_CHILD(d, n) == c)
                LAST_CHILD(d, n) = -1;
            d->nodes[c].parent = -1;
            if (delete_rec(ctx, xc, d, c, 0)) {
                rc = 3;
                break;
            }
        }
        free_pair(d, n);
    } else if (kind == XML_PINST || kind == XML_ATTR) {
        int nv = NV_SLOT(d, n);
        txt_drop(ctx, xc, xml_ptr(d->nodes[nv].data));
        // A node whose name-value slot directly follows it is freed as a pair, which an element
        // can reuse. Otherwise the two slots go back separately.
        if (nv == n + 1) {
            free_pair(d, n);
        } else {
            free_single(d, n);
            free_single(d, nv);
        }
    } else {
        txt_drop(ctx, xc, xml_ptr(d->nodes[n].data));
        free_single(d, n);
    }
    d->count--;
    return rc;
}

void node_delete(TRNMcontext *ctx, xmlctx *xc, xmldoc *d, int n)
{
    delete_rec(ctx, xc, d, n, 1);
}

static void release_texts(TRNMcontext *ctx, xmlctx *xc, xmldoc *d)
{
    // Scans the slots in order instead of following the tree. An element's second slot holds
    // links, not a text, and is stepped over; the texts of attributes and processing instructions
    // are met at their KIND_NAMEVAL slots.
    for (int i = 0; i < d->end; i++) {
        int k = d->nodes[i].kind;
        if (k == XML_ELT)
            i++;
        else if ((k >= XML_TXT && k <= XML_DATA) || k == KIND_NAMEVAL)
            txt_drop(ctx, xc, xml_ptr(d->nodes[i].data));
    }
}

void doc_defaults(xmlctx *xc, xmldoc *d)
{
    // With a context, the version and encoding are its interned words; without one they are plain
    // literals.
    d->version = xc ? xc->defversion : "1.0";
    d->encoding = xc ? xc->defencoding : "UTF-8";
    d->standalone = -1;
    d->indent_mode = XML_AUTO;
    d->indent_skip = 2;
    d->line_len = 70;
}

void doc_empty_keep(TRNMcontext *ctx, xmlctx *xc, xmldoc *d)
{
    // Texts are dropped while end still says how far the slots reach. The table itself is kept, so
    // a document that is filled again need not grow anew.
    if (d->nodes)
        release_texts(ctx, xc, d);
    d->end = d->count = 0;
    d->free_slots = d->free_pairs = -1;
    doc_defaults(xc, d);
}

void doc_clear(TRNMcontext *ctx, xmlctx *xc, xmldoc *d)
{
    doc_empty_keep(ctx, xc, d);
    table_release(d);
}

/* ---- Copy ------------------------------------------------------------------------------ */

static void *copy_text(TRNMcontext *ctx, xmlctx *xc, void *src)
{
    /* the bytes are copied first: making the new text may not move them,
     * but the source may belong to the same table that grows */
    return txt_newfrom(ctx, xc, txt_bytes(ctx, xc, src), txt_len(ctx, xc, src));
}

static int copy_list(TRNMcontext *ctx, xmlctx *xc, xmldoc *dt, xmldoc *ds, int first, int owner,
                     int attrs)
{
    int prev = -1;
    // Slot numbers are used throughout because node_copy can grow and move the target's table.
    // Each copy is linked in before the next is made, so after a failure the owner's partial list
    // is complete enough for node_delete to free it.
    for (int c = first; c >= 0; c = (int)ds->nodes[c].next) {
        int k = node_copy(ctx, xc, dt, ds, c);
        if (k < 0)
            return 1;
        dt->nodes[k].parent = owner;
        if (prev < 0) {
            if (attrs)
                FIRST_ATTR(dt, owner) = k;
            else
                FIRST_CHILD(dt, owner) = k;
        } else {
            dt->nodes[prev].next = k;
        }
        if (!attrs)
            LAST_CHILD(dt, owner) = k;
        prev = k;
    }
    return 0;
}

int node_copy(TRNMcontext *ctx, xmlctx *xc, xmldoc *dt, xmldoc *ds, int ns)
{
    // These are read out before a slot is allocated: if both documents are the same one,
    // allocation may move the table. The copy comes back without a parent, and linking it is the
    // caller's task.
    int kind = ds->nodes[ns].kind;
    uint8_t vs = ds->nodes[ns].vspace;
    uint16_t hs = ds->nodes[ns].hspace;
    int n;
    if (kind == XML_ELT) {
        n = pair_alloc(dt);
        if (n < 0)
            return -1;
        dt->nodes[n].data = ds->nodes[ns].data;
        dt->nodes[n].vspace = vs;
        dt->nodes[n].hspace = hs;
        if (copy_list(ctx, xc, dt, ds, (int)FIRST_ATTR(ds, ns), n, 1) ||
            copy_list(ctx, xc, dt, ds, (int)FIRST_CHILD(ds, ns), n, 0)) {
            node_delete(ctx, xc, dt, n);
            return -1;
        }
        return n;
    }
    if (kind >= XML_TXT && kind <= XML_DATA) {
        n = slot_alloc(dt, kind);
        if (n < 0)
            return -1;
        void *t = copy_text(ctx, xc, xml_ptr(ds->nodes[ns].data));
        if (!t) {
            free_single(dt, n);
            dt->count--;
            return -1;
        }
        dt->nodes[n].data = xml_word(t);
        dt->nodes[n].vspace = vs;
        dt->nodes[n].hspace = hs;
        return n;
    }
    if (kind == XML_PINST || kind == XML_ATTR) {
        int32_t name = NV_NAME(ds, ns);
        void *src = xml_ptr(NV_VALUE(ds, ns));
        n = slot_alloc(dt, kind);
        if (n < 0)
            return -1;
        int nv = slot_alloc(dt, KIND_NAMEVAL);
        void *t = nv >= 0 ? copy_text(ctx, xc, src) : nullptr;
        if (!t) {
            if (nv >= 0) {
                // Freed in the reverse order of allocation. If the slots were appended as 20 and
                // 21, freeing 21 and then 20 lowers the end twice and leaves nothing on the free
                // list.
                free_single(dt, nv);
                dt->count--;
            }
            free_single(dt, n);
            dt->count--;
            return -1;
        }
        dt->nodes[n].data = nv;
        dt->nodes[nv].next = name;
        dt->nodes[nv].data = xml_word(t);
        dt->nodes[n].vspace = vs;
        dt->nodes[n].hspace = hs;
        return n;
    }
    return -1;
}

/* ---- Validity and lookups ------------------------------------------------------------------ */

int node_valid(xmldoc *d, int n, int maxkind)
{
    // The kinds are ordered, so maxkind sets what is accepted: XML_PINST admits elements, texts
    // and processing instructions but not attributes, and XML_ATTR admits those too.
    return d && d->nodes && n >= 0 && n < d->end && d->nodes[n].kind <= maxkind;
}

void *node_value(xmldoc *d, int n)
{
    int k = d->nodes[n].kind;
    if (k == XML_ELT) {
        // An element's value is its first direct XML_TXT child; CDATA children and deeper text are
        // not considered. The text returned still belongs to the node.
        for (int c = (int)FIRST_CHILD(d, n); c >= 0; c = (int)d->nodes[c].next)
            if (d->nodes[c].kind == XML_TXT)
                return xml_ptr(d->nodes[c].data);
        return nullptr;
    }
    if (k >= XML_TXT && k <= XML_DATA)
        return xml_ptr(d->nodes[n].data);
    if (k == XML_PINST || k == XML_ATTR)
        return xml_ptr(NV_VALUE(d, n));
    return nullptr;
}

int attr_find(xmldoc *d, int n, const char *name)
{
    // Names are compared by address, so name must be the interned word; an equal string stored
    // elsewhere is not found.
    for (int a = (int)FIRST_ATTR(d, n); a >= 0; a = (int)d->nodes[a].next)
        if (NODE_NAMEOF(d, a) == name)
            return a;
    return -1;
}

/* ---- The type's operations --------------------------------------------------------------- */

void *xmldoc_create(TRNMcontext *ctx, void *libctx, void *ref, int typnum)
{
    (void)typnum;
    if (ref) {
        ((xmldoc *)ref)->refcount++;
        return ref;
    }
    xmlctx *xc = (xmlctx *)libctx;
    /* in the runtime's arena (documents are kept in 4-byte slots); the
     * node table stays in the C heap */
    xmldoc *d = (xmldoc *)vlxml_ni->vlallocobj(ctx, sizeof(xmldoc));
    d->refcount = 1;
    d->free_slots = d->free_pairs = -1;
    doc_defaults(xc, d);
    if (xc) {
        d->next = xc->docs;
        xc->docs = d;
    }
    return d;
}

void xmldoc_delete(TRNMcontext *ctx, void *libctx, void *obj, int typnum)
{
    (void)typnum;
    xmldoc *d = (xmldoc *)obj;
    if (!d || --d->refcount > 0)
        return;
    xmlctx *xc = (xmlctx *)libctx;
    doc_clear(ctx, xc, d);
    if (xc) {
        // Walks the addresses of the links, so the head of the context's list and a later entry
        // are removed in the same way.
        xmldoc **link = &xc->docs;
        while (*link && *link != d)
            link = &(*link)->next;
        if (*link)
            *link = d->next;
    }
    vlxml_ni->vlfreeobj(ctx, d, sizeof(xmldoc));
}

int xmldoc_copy(TRNMcontext *ctx, void *libctx, void *dst, void *src, int op)
{
    xmlctx *xc = (xmlctx *)libctx;
    xmldoc *t = (xmldoc *)dst, *s = (xmldoc *)src;
    // Assigning a document to itself must stop here, because the next step empties the target.
    if (!t || t == s)
        return 0;
    doc_clear(ctx, xc, t);
    if ((op & 0x1f000) || !s)
        return 0;
    if (s->count > 0) {
        // Sizes the table once, rounded up to a multiple of 256, to spare the growth steps: 300
        // nodes give 512 slots.
        if (resize(t, (s->count + 255) / 256 * 256)) {
            xml_nomem(ctx);
            return 1;
        }
        // The target was just cleared, so the copied root must land in slot 0; another result,
        // including -1, is a failure.
        if (node_copy(ctx, xc, t, s, 0) != 0) {
            doc_clear(ctx, xc, t);
            return 1;
        }
    }
    t->version = s->version;
    t->encoding = s->encoding;
    t->standalone = s->standalone;
    return 0;
}

void xml_freectx(xmlctx *xc)
{
    // Frees the documents still on the list whatever their reference counts, and gives back their
    // node tables without visiting the nodes.
    while (xc->docs) {
        xmldoc *d = xc->docs;
        xc->docs = d->next;
        table_release(d);
        vlxml_ni->vlfreeobj(nullptr, d, sizeof(xmldoc));
    }
    free(xc);
}

/* ---- getmaxnodes, setmaxnodes, getsize ----------------------------------------------------- */

int fx_getmaxnodes(TRNMcontext *ctx, void *libctx)
{
    (void)libctx;
    xmldoc *d = (xmldoc *)TRNM_TOP(ctx)->p;
    if (!d)
        return xml_nodoc(ctx);
    TRNM_TOP(ctx)->i = d->capacity;
    return RC_OK;
}

int fx_getsize(TRNMcontext *ctx, void *libctx)
{
    (void)libctx;
    xmldoc *d = (xmldoc *)TRNM_TOP(ctx)->p;
    if (!d)
        return xml_nodoc(ctx);
    TRNM_TOP(ctx)->i = d->count;
    return RC_OK;
}

int fx_setmaxnodes(TRNMcontext *ctx, void *libctx)
{
    (void)libctx;
    xmldoc *d = (xmldoc *)TRNM_POP_REF(ctx);
    int n = TRNM_POP_INT(ctx);
    if (!d)
        return xml_nodoc(ctx);
    // A request that would cut into the slots in use is raised to one above the end. With 700
    // slots in use, asking for 100 gives 701, which rounds up to 768.
    if (n < d->capacity && n <= d->end)
        n = d->end + 1;
    n = (n + 255) / 256 * 256;
    if (n == d->capacity || (n == 0 && !d->nodes))
        return RC_OK;
    if (resize(d, n))
        return xml_nomem(ctx);
    return RC_OK;
}
