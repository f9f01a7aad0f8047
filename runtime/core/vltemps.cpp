/*
 * Temporary strings of a run: their bookkeeping, and the collection that
 * gives back those no value of the run holds (see vltemps.h for what may
 * hold one and why the collection runs only where it does).
 *
 * The collection is conservative: every aligned word of the places where
 * the run's values live is taken as a possible reference, so a word that
 * merely looks like the address of a temporary keeps it one more round,
 * but no referenced text is ever given back. The cost of a collection grows
 * with the words scanned and the temporaries counted; the next one is due
 * only after as many new temporaries as twice the survivors, and never
 * sooner than a fixed share of the words scanned, so that the work per
 * string made stays bounded. Long texts (labels of requests, lines read)
 * also bring the next one forward by their bytes: it is due once the texts
 * made since hold as many bytes as the survivors and the words scanned
 * (at least a megabyte), so that memory stays within a bounded factor of
 * what the run holds whatever the length of the texts.
 */
#include "vltemps.h"

#include <stdlib.h>
#include <string.h>

#define TEMPS_FIRST_TRIGGER 4096u
#define TEMPS_WORDS_PER_STRING 16u /* words scanned per string made, at most */
#define TEMPS_FIRST_BYTES (1u << 20)

/* ---- Bookkeeping ------------------------------------------------------------ */

static vltemps *state_of(TRNMmodel *m)
{
    if (!m->temps) {
        vltemps *t = (vltemps *)calloc(1, sizeof(vltemps));
        if (!t)
            return nullptr;
        t->trigger = TEMPS_FIRST_TRIGGER;
        t->bytetrigger = TEMPS_FIRST_BYTES;
        m->temps = t;
    }
    return (vltemps *)m->temps;
}

static int make_room(vltemps *t)
{
    if (t->count < t->capacity)
        return 1;
    uint32_t cap = t->capacity ? t->capacity * 2 : 1024;
    htentry **grown = (htentry **)realloc(t->entries, (size_t)cap * sizeof(htentry *));
    if (!grown)
        return 0;
    t->entries = grown;
    uint32_t *hashes = (uint32_t *)realloc(t->hashes, (size_t)cap * sizeof(uint32_t));
    if (!hashes)
        return 0;
    t->hashes = hashes;
    t->capacity = cap;
    return 1;
}

/* A new temporary of n bytes is counted; when it cannot be, it is made
 * ordinary. */
static void remember(TRNMmodel *m, htentry *e, uint32_t n, uint32_t hash)
{
    vltemps *t = state_of(m);
    if (!t || !make_room(t)) {
        vldico_keep(e);
        return;
    }
    t->hashes[t->count] = hash;
    t->entries[t->count++] = e;
    t->bytes += n + 1;
}

const char *vltempstring(TRNMcontext *ctx, const char *text, int n)
{
    if (!ctx || !ctx->model || !text || n <= 0)
        return nullptr;
    TRNMmodel *m = ctx->model;
    int fresh;
    uint32_t hash;
    htentry *e = vldico_findtemp(&m->dict, text, (uint32_t)n, &fresh, &hash);
    if (fresh)
        remember(m, e, (uint32_t)n, hash);
    return e->name;
}

void vltemps_keepall(TRNMmodel *m)
{
    vltemps *t = m ? (vltemps *)m->temps : nullptr;
    if (!t)
        return;
    for (uint32_t i = 0; i < t->count; i++)
        vldico_keep(t->entries[i]);
    t->count = 0;
    t->bytes = 0;
}

void vltemps_keep(TRNMcontext *ctx, const char *text)
{
    TRNMmodel *m = ctx ? ctx->model : nullptr;
    if (m && text && m->temps && ((vltemps *)m->temps)->count)
        vlfastfindword(&m->dict, text); /* an exported lookup makes it ordinary */
}

void vltemps_forget(TRNMmodel *m)
{
    vltemps *t = m ? (vltemps *)m->temps : nullptr;
    if (!t)
        return;
    free(t->entries);
    free(t->hashes);
    free(t);
    m->temps = nullptr;
}

/* ---- Marking ---------------------------------------------------------------- */

/* The texts of the temporaries in an open-addressing table by address. */
typedef struct markset {
    htentry **entries;  /* the temporaries, in the order of the bookkeeping */
    uint32_t *slots;    /* index + 1 into entries; 0 free */
    uint32_t mask;
    uintptr_t lo, hi;   /* the lowest and highest text address */
    unsigned char *marks;
    uint64_t scanned;   /* words looked at */
} markset;

static inline uint32_t slot_of(uintptr_t a, uint32_t mask)
{
    return (uint32_t)(((uint32_t)a >> 2) * 2654435761u) & mask;
}

static int markset_init(markset *s, htentry **entries, uint32_t n)
{
    uint32_t size = 16;
    while (size < 2 * n)
        size *= 2;
    s->entries = entries;
    s->slots = (uint32_t *)calloc(size, sizeof(uint32_t));
    s->marks = (unsigned char *)calloc(n ? n : 1, 1);
    s->mask = size - 1;
    s->lo = UINTPTR_MAX;
    s->hi = 0;
    s->scanned = 0;
    if (!s->slots || !s->marks)
        return 0;
    for (uint32_t i = 0; i < n; i++) {
        uintptr_t a = (uintptr_t)entries[i]->name;
        uint32_t k = slot_of(a, s->mask);
        while (s->slots[k])
            k = (k + 1) & s->mask;
        s->slots[k] = i + 1;
        if (a < s->lo)
            s->lo = a;
        if (a > s->hi)
            s->hi = a;
    }
    return 1;
}

static void markset_done(markset *s)
{
    free(s->slots);
    free(s->marks);
}

/* The temporary whose text is at a, or -1. */
static inline int64_t find_text(const markset *s, uintptr_t a)
{
    for (uint32_t k = slot_of(a, s->mask); s->slots[k]; k = (k + 1) & s->mask) {
        uint32_t i = s->slots[k] - 1;
        if ((uintptr_t)s->entries[i]->name == a)
            return i;
    }
    return -1;
}

static inline void mark_word(markset *s, uintptr_t w)
{
    if (w < s->lo || w > s->hi)
        return;
    int64_t i = find_text(s, w);
    if (i >= 0)
        s->marks[i] = 1;
}

static void scan_range(markset *s, const void *from, const void *to)
{
    uintptr_t a = ((uintptr_t)from + 3) & ~(uintptr_t)3;
    const uint32_t *p = (const uint32_t *)a;
    const uint32_t *end = (const uint32_t *)to;
    if (!from || p >= end)
        return;
    s->scanned += (uint64_t)(end - p);
    for (; p < end; p++)
        mark_word(s, *p);
}

static void scan_manager(markset *s, const meman *mem)
{
    for (const memblk *b = mem->first; b; b = b->next)
        scan_range(s, b + 1, b->freepos);
}

/* Entries other than the temporaries themselves hold texts by their values
 * and, for an entry that hides another of the same name, by their names. */
static void scan_dictionary(markset *s, const dico *d)
{
    for (uint32_t i = 0; i < d->nbuckets; i++)
        for (const htentry *e = d->buckets[i]; e; e = e->next) {
            s->scanned += 2;
            mark_word(s, (uintptr_t)e->value);
            if (e->level != VLLEV_TEMP)
                mark_word(s, (uintptr_t)e->name);
        }
}

static void scan_roots(markset *s, TRNMcontext *ctx)
{
    TRNMmodel *m = ctx->model;
    if (ctx->base && ctx->top >= ctx->base)
        scan_range(s, ctx->base, ctx->top + 1);
    scan_range(s, ctx, ctx + 1);
    scan_range(s, m, m + 1);
    if (m->globals && m->globlen > 0)
        scan_range(s, m->globals, (const char *)m->globals + m->globlen);
    scan_manager(s, &ctx->runmem);
    scan_manager(s, &m->own);
    scan_manager(s, &m->valmem1);
    scan_manager(s, &m->valmem2);
    scan_dictionary(s, &m->dict);
}

/* ---- Sweeping ------------------------------------------------------------------ */

/* Gives back the unmarked temporaries and keeps the marked ones counted;
 * those made ordinary since are no longer counted. */
static uint32_t sweep(vltemps *t, const markset *s, dico *d, uint64_t *keptbytes)
{
    uint32_t kept = 0;
    *keptbytes = 0;
    for (uint32_t i = 0; i < t->count; i++) {
        htentry *e = t->entries[i];
        if (e->level != VLLEV_TEMP)
            continue;
        if (s->marks[i]) {
            t->hashes[kept] = t->hashes[i];
            t->entries[kept++] = e;
            *keptbytes += strlen(e->name) + 1;
        } else {
            vldico_droptemp(d, e, t->hashes[i]);
        }
    }
    t->count = kept;
    return kept;
}

void vltemps_collect(TRNMcontext *ctx)
{
    TRNMmodel *m = ctx ? ctx->model : nullptr;
    vltemps *t = m ? (vltemps *)m->temps : nullptr;
    if (!t || !t->count)
        return;
    /* Only the temporaries still at their level are candidates. */
    uint32_t n = 0;
    for (uint32_t i = 0; i < t->count; i++)
        if (t->entries[i]->level == VLLEV_TEMP) {
            t->hashes[n] = t->hashes[i];
            t->entries[n++] = t->entries[i];
        }
    t->count = n;
    markset s;
    if (!markset_init(&s, t->entries, n)) {
        markset_done(&s);
        vltemps_keepall(m); /* no room to mark: nothing is given back */
        return;
    }
    scan_roots(&s, ctx);
    uint64_t keptbytes;
    uint32_t kept = sweep(t, &s, &m->dict, &keptbytes);
    uint64_t pace = s.scanned / TEMPS_WORDS_PER_STRING;
    uint64_t byteroom = keptbytes > s.scanned * 4 ? keptbytes : s.scanned * 4;
    t->bytes = 0;
    t->bytetrigger = byteroom > TEMPS_FIRST_BYTES ? byteroom : TEMPS_FIRST_BYTES;
    markset_done(&s);
    uint64_t room = kept > TEMPS_FIRST_TRIGGER ? kept : TEMPS_FIRST_TRIGGER;
    if (room < pace)
        room = pace;
    uint64_t trigger = kept + room;
    t->trigger = trigger > 0x7FFFFFFFu ? 0x7FFFFFFFu : (uint32_t)trigger;
    t->collections++;
}
