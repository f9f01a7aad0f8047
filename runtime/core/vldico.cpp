/*
 * Dictionaries: find-or-insert of named entries, growth, scope levels,
 * static keyword and built-in tables, remembering and returning to one
 * moment, and the joining and cutting of interned strings.
 *
 * Every bucket is kept by decreasing level, the newest entry first among
 * equals, so that a lookup takes the first match. Entries and text copies
 * come from the dictionary's recycling memory manager; texts are padded to
 * a multiple of 4 bytes. Temporary strings of a run (VLLEV_TEMP) are the
 * only entries given back one by one, by the run's collection (vltemps.h);
 * no exported function ever hands one out as a temporary.
 */
#include "vldico.h"

#include <stdlib.h>
#include <string.h>

#include "vlmsg.h"

static_assert(sizeof(htentry) == 16 + 3 * sizeof(void *), "htentry: name, level, type, value, shadowed, next");

#define ENTRYBYTES ((uint32_t)sizeof(htentry))
#define GROWING_BUCKETS 1024u
#define MIN_FIXED_BUCKETS 128u
/* Larger tables could not be measured in 32 bits. */
#define MAX_BUCKETS 0x20000000u
#define STACK_JOIN 4096u

/* What every empty text is: it belongs to no dictionary. */
static htentry empty_entry;

[[noreturn]] static void internal_error(const char *routine, const char *reason)
{
    vlerror(nullptr, VLE_INTERNAL, routine, reason);
    abort(); /* not reached: the message is fatal */
}

/* A group of 4 bytes as a little-endian word: one load on a little-endian
 * machine. */
static inline uint32_t le_word(const unsigned char *p)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint32_t w;
    memcpy(&w, p, 4);
    return w;
#else
    return p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
#endif
}

uint32_t vldico_hash(const char *text, uint32_t n)
{
    const unsigned char *p = (const unsigned char *)text;
    uint32_t h = 0;
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4)
        h = vldico_mix(h, le_word(p + i));
    switch (n - i) {
    case 3: return vldico_mix(h, p[i] | (uint32_t)p[i + 1] << 8 | (uint32_t)p[i + 2] << 16);
    case 2: return vldico_mix(h, p[i] | (uint32_t)p[i + 1] << 8);
    case 1: return vldico_mix(h, p[i]);
    default: return h;
    }
}

static htentry **bucket_of(const dico *d, const char *name, uint32_t n)
{
    return &d->buckets[vldico_hash(name, n) & (d->nbuckets - 1)];
}

static htentry **bucket_of_entry(const dico *d, const htentry *e)
{
    return bucket_of(d, e->name, (uint32_t)strlen(e->name));
}

/* Links e in front of the first entry whose level is not above its own. */
static void link_by_level(htentry **head, htentry *e)
{
    htentry **pp = head;
    while (*pp && (*pp)->level > e->level)
        pp = &(*pp)->next;
    e->next = *pp;
    *pp = e;
}

/* Links e behind every entry of the same or a higher level. Entries of
 * negative level (the static tables, where a built-in function lies in
 * front of the keyword of its name) go behind everything, so that they keep
 * their order. */
static void link_behind_equals(htentry **head, htentry *e)
{
    htentry **pp = head;
    while (*pp && ((*pp)->level >= e->level || e->level < 0))
        pp = &(*pp)->next;
    e->next = *pp;
    *pp = e;
}

/* Links a static record behind every entry of level 0 or more. */
static htentry **link_static(htentry **head, htentry *e)
{
    htentry **pp = head;
    while (*pp && (*pp)->level >= 0)
        pp = &(*pp)->next;
    e->next = *pp;
    *pp = e;
    return pp;
}

static htentry **new_buckets(dico *d, uint32_t n)
{
    return (htentry **)vlallocmem(&d->mem, n * (uint32_t)sizeof(htentry *), 1);
}

/* Moves a chain of entries into a bucket array of n heads, each entry
 * behind the entries of the same or a higher level already there. */
static void rehash_chain(dico *d, htentry *chain, htentry **buckets, uint32_t n)
{
    while (chain) {
        htentry *e = chain;
        chain = e->next;
        uint32_t h = vldico_hash(e->name, (uint32_t)strlen(e->name));
        link_behind_equals(&buckets[h & (n - 1)], e);
    }
}

/* All entries in one chain: buckets in order, each front to back. */
static htentry *collect_entries(dico *d)
{
    htentry *all = nullptr;
    htentry **tail = &all;
    for (uint32_t i = 0; i < d->nbuckets; i++) {
        *tail = d->buckets[i];
        while (*tail)
            tail = &(*tail)->next;
        d->buckets[i] = nullptr;
    }
    return all;
}

static void give_back_buckets(dico *d, htentry **buckets, uint32_t n)
{
    if (buckets && buckets != d->pres_buckets)
        vlrecyclemem(&d->mem, buckets, n * (uint32_t)sizeof(htentry *));
}

/* Doubling splits old bucket i into new buckets i and i + oldn; its entries
 * are taken front to back, so appending each at the tail of its new bucket
 * puts it behind every entry of the same or a higher level there, and keeps
 * the order of the static records. */
static void split_buckets(htentry **old, uint32_t oldn, htentry **buckets)
{
    for (uint32_t i = 0; i < oldn; i++) {
        htentry **tail[2] = {&buckets[i], &buckets[i + oldn]};
        for (htentry *e = old[i]; e;) {
            htentry *next = e->next;
            uint32_t h = vldico_hash(e->name, (uint32_t)strlen(e->name));
            int upper = (h & oldn) != 0;
            *tail[upper] = e;
            tail[upper] = &e->next;
            e = next;
        }
        *tail[0] = nullptr;
        *tail[1] = nullptr;
    }
}

static void grow(dico *d)
{
    uint32_t n = d->nbuckets * 2;
    if (n > MAX_BUCKETS)
        return; /* chains get longer; nothing breaks */
    htentry **buckets = new_buckets(d, n);
    htentry **old = d->buckets;
    uint32_t oldn = d->nbuckets;
    split_buckets(old, oldn, buckets);
    d->buckets = buckets;
    d->nbuckets = n;
    give_back_buckets(d, old, oldn);
    d->threshold = (int32_t)(n + 1);
}

/* ---- Creation and deletion --------------------------------------------- */

static uint32_t fixed_bucket_count(int size)
{
    uint32_t n = MIN_FIXED_BUCKETS;
    while (n < (uint32_t)size && n < MAX_BUCKETS)
        n *= 2;
    return n;
}

VL_API int vlnewdico(dico *d, int size)
{
    memset(d, 0, sizeof *d);
    /* Entries and bucket arrays hold 8-byte pointers: the aligned kind puts
     * them (sizes of multiples of 8) on 8-byte boundaries between the texts. */
    vlinitmeman(&d->mem, VLMEM_DEFBLKSIZE, VLMEM_RECYCLING_ALIGNED);
    if (size <= 0) {
        d->nbuckets = GROWING_BUCKETS;
        d->threshold = (int32_t)GROWING_BUCKETS + 1;
    } else {
        d->nbuckets = fixed_bucket_count(size);
        d->threshold = VLDICO_FIXED;
    }
    d->buckets = new_buckets(d, d->nbuckets);
    d->pres_nbuckets = d->nbuckets;
    return 0;
}

VL_API int vldeldico(dico *d)
{
    if (!d)
        internal_error("deldico", "NULL");
    vlclearmeman(&d->mem);
    memset(d, 0, sizeof *d);
    return 0;
}

/* ---- Find-or-insert ----------------------------------------------------- */

static htentry **find_link(htentry **head, const htentry *e);

/* name equals the n bytes of a text that holds no zero byte. */
static int same_name(const char *name, const char *text, uint32_t n)
{
    return name[0] == text[0] && strncmp(name, text, n) == 0 && name[n] == '\0';
}

static const char *copy_text(dico *d, const char *text, uint32_t n)
{
    uint32_t bytes = (n + 4) & ~3u;
    char *copy = (char *)vlallocmem(&d->mem, bytes, 0);
    memset(copy + bytes - 4, 0, 4); /* the terminator and the padding */
    memcpy(copy, text, n);
    return copy;
}

static htentry *lookup(dico *d, const char *text, uint32_t n, uint32_t hash)
{
    for (htentry *e = d->buckets[hash & (d->nbuckets - 1)]; e; e = e->next)
        if (same_name(e->name, text, n))
            return e;
    return nullptr;
}

/* hash: the hash of the visible text (the bytes before a zero byte). */
static htentry *insert(dico *d, const char *text, uint32_t n, int level, uint32_t hash)
{
    if (d->nentries >= d->threshold)
        grow(d);
    htentry *e = (htentry *)vlallocmem(&d->mem, ENTRYBYTES, 1);
    if (level == VLLEV_INPLACE) {
        e->name = text;
        e->level = 0;
    } else {
        e->name = copy_text(d, text, n);
        e->level = level;
    }
    /* A text holding a zero byte is placed by the bytes before it, which is
     * all that strlen sees of the name when the table grows. */
    link_by_level(&d->buckets[hash & (d->nbuckets - 1)], e);
    d->nentries++;
    return e;
}

VL_API htentry *vlfindstring(dico *d, const char *text, int length, int level)
{
    if (!text || length <= 0)
        return &empty_entry;
    uint32_t n = (uint32_t)length;
    uint32_t visible = (uint32_t)strnlen(text, n);
    uint32_t hash = vldico_hash(text, visible);
    /* A text with a zero byte inside never equals a zero-terminated name:
     * only texts without one are looked up. */
    if (visible == n) {
        htentry *e = lookup(d, text, n, hash);
        if (e) {
            vldico_keep(e); /* whoever asked may keep the text */
            return e;
        }
    }
    if (level == VLLEV_LOOKUP)
        return nullptr;
    if (level == VLLEV_INPLACE && visible != n)
        level = 0; /* the caller's text would not read back as itself */
    return insert(d, text, n, level, hash);
}

htentry *vldico_findtemp(dico *d, const char *text, uint32_t n, int *fresh, uint32_t *hash)
{
    *fresh = 0;
    if (memchr(text, 0, n))
        return vlfindstring(d, text, (int)n, 1);
    *hash = vldico_hash(text, n);
    htentry *e = lookup(d, text, n, *hash);
    if (e)
        return e;
    *fresh = 1;
    return insert(d, text, n, VLLEV_TEMP, *hash);
}

void vldico_droptemp(dico *d, htentry *e, uint32_t hash)
{
    uint32_t n = (uint32_t)strlen(e->name);
    htentry **link = find_link(&d->buckets[hash & (d->nbuckets - 1)], e);
    if (!link)
        internal_error("droptemp", "entry not found");
    *link = e->next;
    d->nentries--;
    vlrecyclemem(&d->mem, (void *)e->name, (n + 4) & ~3u);
    vlrecyclemem(&d->mem, e, ENTRYBYTES);
}

VL_API htentry *vlfindword(dico *d, const char *name, int level)
{
    if (!name || !*name)
        return &empty_entry;
    return vlfindstring(d, name, (int)strlen(name), level);
}

VL_API htentry *vlfastfindword(dico *d, const char *name)
{
    if (!d || !d->buckets || !name || !*name)
        return nullptr;
    for (htentry *e = *bucket_of(d, name, (uint32_t)strlen(name)); e; e = e->next)
        if (e->name == name) {
            vldico_keep(e);
            return e;
        }
    return nullptr;
}

/* ---- Levels ------------------------------------------------------------- */

VL_API htentry *vlduphtentry(dico *d, htentry *e, int level)
{
    if (level < e->level)
        internal_error("duphtentry", "HTE duplication not possible (level)");
    if (!e->name)
        return &empty_entry; /* the empty text is in no dictionary */
    htentry **head = bucket_of_entry(d, e);
    htentry *dup = (htentry *)vlallocmem(&d->mem, ENTRYBYTES, 1);
    dup->name = e->name;
    dup->level = level;
    for (htentry *p = *head; p; p = p->next)
        if (p->name == e->name) {
            dup->shadowed = p;
            break;
        }
    link_by_level(head, dup);
    d->nentries++;
    return dup;
}

/* The link that points at e in its bucket, or null when e is not there. */
static htentry **find_link(htentry **head, const htentry *e)
{
    for (htentry **pp = head; *pp; pp = &(*pp)->next)
        if (*pp == e)
            return pp;
    return nullptr;
}

static int first_of_its_name(htentry **head, const htentry *e)
{
    for (htentry *p = *head; p != e; p = p->next)
        if (p->name == e->name)
            return 0;
    return 1;
}

VL_API int vlchlevhte(dico *d, htentry *e, int level)
{
    if (level == e->level || !e->name)
        return 0;
    htentry **head = bucket_of_entry(d, e);
    if (level < e->level) {
        if (e->shadowed && e->shadowed->level > level)
            internal_error("chlevhte", "Complex Change Hte Level not implemented");
    } else if (!first_of_its_name(head, e)) {
        internal_error("chlevhte", "Complex Change Hte Level not implemented");
    }
    htentry **link = find_link(head, e);
    if (link) {
        /* Unlinked and linked again in front of the first entry that is not
         * above the new level: behind the entries that stay above it. */
        *link = e->next;
        e->level = level;
        link_by_level(head, e);
    }
    e->level = level;
    return 0;
}

static void clear_bucket(dico *d, htentry **head, int level)
{
    htentry *kept = nullptr;
    htentry **tail = &kept;
    htentry *e = *head;
    while (e && e->level > level) {
        htentry *next = e->next;
        if (e->shadowed) {
            vlrecyclemem(&d->mem, e, ENTRYBYTES);
            d->nentries--;
        } else {
            e->level = level;
            e->type = 0;
            e->value = 0;
            *tail = e;
            tail = &e->next;
        }
        e = next;
    }
    *tail = e;
    *head = kept ? kept : e;
}

VL_API int vlclearlevel(dico *d, int level)
{
    for (uint32_t i = 0; i < d->nbuckets; i++)
        clear_bucket(d, &d->buckets[i], level);
    return 0;
}

/* ---- Static tables ------------------------------------------------------ */

VL_API int vlapp_dico_kf(dico *d, htentry *keywords, void *descriptors, htentry *functions)
{
    for (htentry *k = keywords; k && k->name && k->level == VLLEV_KEYWORD; k++) {
        link_static(bucket_of_entry(d, k), k);
        d->nentries++;
    }
    if (!functions || !descriptors)
        return 0;
    char *desc = (char *)descriptors;
    for (htentry *f = functions; f->name && f->level == VLLEV_BUILTIN; f++, desc += 12) {
        f->value = (intptr_t)desc;
        htentry **at = link_static(bucket_of_entry(d, f), f);
        htentry *after = (*at)->next;
        if (after && strcmp(after->name, f->name) == 0)
            f->shadowed = after;
        d->nentries++;
    }
    return 0;
}

VL_API int vldel_dico_kf(dico *d)
{
    for (uint32_t i = 0; i < d->nbuckets; i++) {
        htentry **pp = &d->buckets[i];
        while (*pp && (*pp)->level >= 0)
            pp = &(*pp)->next;
        for (htentry *e = *pp; e; e = e->next)
            d->nentries--;
        *pp = nullptr;
    }
    return 0;
}

/* ---- Remembering and resetting ------------------------------------------ */

VL_API int vldicosetpres(dico *d)
{
    if (!d)
        internal_error("dicosetpres", "NULL");
    if (d->pres_buckets && d->pres_buckets != d->buckets)
        vlrecyclemem(&d->mem, d->pres_buckets, d->pres_nbuckets * (uint32_t)sizeof(htentry *));
    d->pres_mark = vlnextmemblk(&d->mem, nullptr);
    d->pres_buckets = d->buckets;
    d->pres_nbuckets = d->nbuckets;
    return 0;
}

/* The memory that a release to mark gives up: the part of the mark's block
 * from the mark on, and every block after it, as sorted address ranges. */
typedef struct released {
    uintptr_t *ranges; /* pairs {from, to}, sorted by address */
    uint32_t count;
} released;

static void released_init(released *r, meman *m, void *mark)
{
    uint32_t blocks = 0;
    for (memblk *b = m->current; b; b = b->prev) {
        blocks++;
        if ((uintptr_t)b <= (uintptr_t)mark && (uintptr_t)mark <= (uintptr_t)b->end)
            break;
    }
    r->ranges = (uintptr_t *)malloc((size_t)blocks * 2 * sizeof(uintptr_t));
    r->count = 0;
    if (!r->ranges) {
        vlerror(nullptr, VLE_NOMEM);
        abort();
    }
    for (memblk *b = m->current; b; b = b->prev) {
        int holds_mark = (uintptr_t)b <= (uintptr_t)mark && (uintptr_t)mark <= (uintptr_t)b->end;
        r->ranges[2 * r->count] = holds_mark ? (uintptr_t)mark : (uintptr_t)b;
        r->ranges[2 * r->count + 1] = (uintptr_t)b->end;
        r->count++;
        if (holds_mark)
            break;
    }
    qsort(r->ranges, r->count, 2 * sizeof(uintptr_t), [](const void *a, const void *b) {
        uintptr_t x = *(const uintptr_t *)a, y = *(const uintptr_t *)b;
        return x < y ? -1 : x > y;
    });
}

static int released_holds(const released *r, const void *p)
{
    uintptr_t a = (uintptr_t)p;
    uint32_t lo = 0, hi = r->count;
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        if (a < r->ranges[2 * mid])
            hi = mid;
        else if (a >= r->ranges[2 * mid + 1])
            lo = mid + 1;
        else
            return 1;
    }
    return 0;
}

/* Unlinks what the release to the mark ends: the entries above level 0 at
 * the front of each bucket, and any other entry that lies in the released
 * memory (one entered at level 0 or lowered to it after the remembered
 * moment), so that no bucket keeps an entry whose memory is gone. */
static void drop_entries_since_mark(dico *d)
{
    released r;
    released_init(&r, &d->mem, d->pres_mark);
    for (uint32_t i = 0; i < d->nbuckets; i++) {
        htentry **pp = &d->buckets[i];
        while (*pp) {
            htentry *e = *pp;
            if (e->level > 0 || released_holds(&r, e)) {
                *pp = e->next;
                d->nentries--;
            } else {
                pp = &e->next;
            }
        }
    }
    free(r.ranges);
}

static void partial_reset(dico *d)
{
    drop_entries_since_mark(d);
    if (d->buckets == d->pres_buckets) {
        vlfreemem(&d->mem, d->pres_mark);
        return;
    }
    htentry *all = collect_entries(d);
    htentry **grown = d->buckets;
    uint32_t grown_n = d->nbuckets;
    d->nbuckets = d->pres_nbuckets;
    d->threshold = d->threshold == VLDICO_FIXED ? VLDICO_FIXED : (int32_t)(d->nbuckets + 1);
    if (d->pres_buckets) {
        memset(d->pres_buckets, 0, d->nbuckets * sizeof(htentry *));
        d->buckets = d->pres_buckets;
        rehash_chain(d, all, d->buckets, d->nbuckets);
        vlrecyclemem(&d->mem, grown, grown_n * (uint32_t)sizeof(htentry *));
        vlfreemem(&d->mem, d->pres_mark);
        return;
    }
    /* The remembered array is gone: a new one must lie before nothing that
     * the release gives up, so it is made after the release. */
    vlfreemem(&d->mem, d->pres_mark);
    d->buckets = new_buckets(d, d->nbuckets);
    rehash_chain(d, all, d->buckets, d->nbuckets);
    d->pres_buckets = d->buckets;
    d->pres_mark = vlnextmemblk(&d->mem, nullptr);
}

VL_API int vldicoreset(dico *d, int partial)
{
    if (!d)
        internal_error("dicoreset", "NULL");
    if (partial && d->pres_mark) {
        partial_reset(d);
        return 0;
    }
    vlclearmeman(&d->mem);
    d->nbuckets = d->pres_nbuckets;
    d->buckets = new_buckets(d, d->nbuckets);
    d->pres_mark = nullptr;
    d->pres_buckets = nullptr;
    d->nentries = 0;
    if (d->threshold != VLDICO_FIXED)
        d->threshold = (int32_t)(d->nbuckets + 1);
    return 0;
}

/* ---- Joining and cutting strings ---------------------------------------- */

/* The joined or cut text is temporary: it is always copied. */
static int copying_level(int level)
{
    return level == VLLEV_INPLACE ? 0 : level;
}

static const char *intern(dico *d, const char *text, uint32_t n, int level)
{
    htentry *e = vlfindstring(d, text, (int)n, copying_level(level));
    return e ? e->name : nullptr;
}

VL_API const char *vlstrcat(dico *d, const char *a, const char *b, int level)
{
    if (!a)
        return b;
    if (!b)
        return a;
    size_t la = strlen(a), lb = strlen(b);
    if (la + lb > (size_t)INT32_MAX) {
        vlerror(nullptr, VLE_NOMEM);
        abort();
    }
    uint32_t n = (uint32_t)(la + lb);
    char stackbuf[STACK_JOIN];
    char *buf = stackbuf;
    uint32_t heapbytes = 0;
    if (n >= STACK_JOIN) {
        heapbytes = (n + 3) & ~3u;
        buf = (char *)vlallocmem(&d->mem, heapbytes, 0);
    }
    memcpy(buf, a, la);
    memcpy(buf + la, b, lb);
    const char *joined = intern(d, buf, n, level);
    if (heapbytes)
        vlrecyclemem(&d->mem, buf, heapbytes);
    return joined;
}

VL_API const char *vlstrdif(dico *d, const char *a, const char *b, int level)
{
    if (!a || a == b)
        return nullptr;
    if (!b)
        return a;
    size_t la = strlen(a), lb = strlen(b);
    if (lb >= la || memcmp(a + la - lb, b, lb) != 0)
        return a;
    return intern(d, a, (uint32_t)(la - lb), level);
}

/* ---- Iteration ---------------------------------------------------------- */

static htentry *first_from(dico *d, int *cursor, uint32_t start)
{
    for (uint32_t i = start; i < d->nbuckets; i++)
        if (d->buckets[i]) {
            *cursor = (int)i;
            return d->buckets[i];
        }
    *cursor = (int)d->nbuckets;
    return nullptr;
}

VL_API htentry *vlgetnexthte(dico *d, int *cursor, htentry *previous)
{
    if (!d || !d->buckets)
        return nullptr;
    htentry *e;
    if (!previous || *cursor < 0 || (uint32_t)*cursor >= d->nbuckets)
        e = first_from(d, cursor, 0);
    else if (previous->next)
        e = previous->next;
    else
        e = first_from(d, cursor, (uint32_t)*cursor + 1);
    if (e)
        vldico_keep(e);
    return e;
}
