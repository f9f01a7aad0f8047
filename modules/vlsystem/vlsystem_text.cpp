/*
 * The text type of the stand-in vlsystem: a counted, growable byte string
 * with a terminating zero. Holds the pools texts come from (one per model,
 * cut from chunks of the arena, released whole at the model's reset), the
 * storage of a text's bytes by its length, the type's operations (create,
 * delete, copy, to and from a string), the three table entries other
 * modules call (length, bytes, set length) and the language function
 * `text(s)`.
 */
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>

/* Test builds with AddressSanitizer keep a gap of 16 bytes after every
 * piece, its first 8 poisoned (the runtime reads the 8 bytes before an
 * object for its header check), and poison the unused end of each buffer,
 * so that writing past a text's terminator is caught as it is in a block of
 * the C heap. */
#if defined(__SANITIZE_ADDRESS__)
#define VLTEXT_GUARDS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VLTEXT_GUARDS 1
#endif
#endif
#ifdef VLTEXT_GUARDS
#include <sanitizer/asan_interface.h>
#define PIECE_GAP 16
#define POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define PIECE_GAP 0
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#include "vlsystem.h"

/* ---- Pools ------------------------------------------------------------------------ */

/* A chunk of the runtime's arena that pieces are cut from. */
typedef struct vlchunk {
    struct vlchunk *next;
    uint64_t pad; /* pieces start 16 bytes in */
} vlchunk;

#define CHUNK_BYTES (64 * 1024)

/* A heap block of a long buffer: linked into its pool, its capacity kept. */
typedef struct vlbigbuf {
    struct vlbigbuf *prev, *next;
    size_t capacity; /* bytes of the buffer that follows */
    uint64_t pad;
} vlbigbuf;

/* The pools by slot: a text's top 8 bits of refs name its pool. Slot 0 is
 * the shared pool, for texts made without a model and for the models that
 * find no free slot; only it is locked. */
#define POOL_SLOTS 256
static vlsysctx shared_pool;
static vlsysctx *pools[POOL_SLOTS] = {&shared_pool};
static std::mutex pools_lock;  /* the table */
static std::mutex shared_lock; /* the shared pool's pieces */

vlsysctx *vlsystem_newctx(void)
{
    vlsysctx *c = (vlsysctx *)calloc(1, sizeof(vlsysctx));
    if (!c)
        return nullptr;
    std::lock_guard<std::mutex> hold(pools_lock);
    for (int k = 1; k < POOL_SLOTS; k++)
        if (!pools[k]) {
            pools[k] = c;
            c->slot = k;
            break;
        }
    return c;
}

/* Where a model's texts are made: its own pool, or the shared one. */
static vlsysctx *pool_of_owner(vlsysctx *owner)
{
    return owner && owner->slot ? owner : &shared_pool;
}

static vlsysctx *pool_of_text(vltext *t)
{
    return pools[t->refs >> VLTEXT_REFBITS];
}

/* A new chunk's room; 0 ok. */
static int add_chunk(TRNMcontext *ctx, vlsysctx *p)
{
    vlchunk *c = (vlchunk *)vlsystem_ni->vlallocobj(ctx, CHUNK_BYTES);
    if (!c)
        return 1;
    c->next = p->chunks;
    p->chunks = c;
    p->cut = (char *)(c + 1);
    p->cut_end = (char *)c + CHUNK_BYTES;
    return 0;
}

/* A piece of 16 << k bytes, or null. */
static void *piece_take(TRNMcontext *ctx, vlsysctx *p, int k)
{
    void *piece = p->free[k];
    if (piece) {
        memcpy(&p->free[k], piece, sizeof(void *));
        return piece;
    }
    size_t size = (size_t)16 << k;
    if (p->cut_end - p->cut < (ptrdiff_t)(size + PIECE_GAP) && add_chunk(ctx, p))
        return nullptr;
    piece = p->cut;
    p->cut += size + PIECE_GAP;
    POISON(p->cut - PIECE_GAP, PIECE_GAP / 2);
    return piece;
}

static void piece_give(vlsysctx *p, void *piece, int k)
{
    memcpy(piece, &p->free[k], sizeof(void *));
    p->free[k] = piece;
}

/* Each of the pool's operations, under the lock for the shared pool. */
template <typename F> static auto in_pool(vlsysctx *p, F f)
{
    if (p != &shared_pool)
        return f();
    std::lock_guard<std::mutex> hold(shared_lock);
    return f();
}

void vlsystem_freetexts(vlsysctx *c)
{
    for (vlbigbuf *b = c->big, *next; b; b = next) {
        next = b->next;
        free(b);
    }
    for (vlchunk *k = c->chunks, *next; k; k = next) {
        next = k->next;
        UNPOISON(k, CHUNK_BYTES);
        vlsystem_ni->vlfreeobj(nullptr, k, CHUNK_BYTES);
    }
    std::lock_guard<std::mutex> hold(pools_lock);
    if (c->slot)
        pools[c->slot] = nullptr;
    free(c);
}

/* ---- Buffers ------------------------------------------------------------------------ */

/* Where the bytes of a text of length n are kept: -1 in the record, a
 * size class, or VLTEXT_CLASSES for a heap block. */
static int storage_of(int64_t n)
{
    if (n < VLTEXT_INLINE)
        return -1;
    int k = 0;
    while (k < VLTEXT_CLASSES && ((int64_t)16 << k) < n + 1)
        k++;
    return k;
}

static size_t big_capacity(const char *buf)
{
    return ((const vlbigbuf *)buf - 1)->capacity;
}

/* A heap block of at least n + 1 bytes (doubling from the old capacity
 * while that stays below 1 GiB), linked into the pool; null when no memory. */
static size_t big_grown(int n, size_t old)
{
    size_t cap = old ? old : VLTEXT_CLASS_MAX * 2;
    while (cap < (size_t)n + 1)
        cap = cap > ((size_t)1 << 29) ? (size_t)n + 1 : cap * 2;
    return cap;
}

static char *big_new(vlsysctx *p, int n)
{
    size_t cap = big_grown(n, 0);
    vlbigbuf *b = (vlbigbuf *)malloc(sizeof(vlbigbuf) + cap);
    if (!b)
        return nullptr;
    b->capacity = cap;
    b->prev = nullptr;
    b->next = p->big;
    if (p->big)
        p->big->prev = b;
    p->big = b;
    return (char *)(b + 1);
}

/* The heap block of buf grown for n + 1 bytes in place or moved by
 * realloc (so a long text's growth need not copy), its bytes and its
 * links kept; null when no memory (buf unchanged). */
static char *big_grow(vlsysctx *p, char *buf, int n)
{
    vlbigbuf *b = (vlbigbuf *)buf - 1;
    size_t cap = big_grown(n, b->capacity);
    vlbigbuf *m = (vlbigbuf *)realloc(b, sizeof(vlbigbuf) + cap);
    if (!m)
        return nullptr;
    m->capacity = cap;
    if (m->prev)
        m->prev->next = m;
    else
        p->big = m;
    if (m->next)
        m->next->prev = m;
    return (char *)(m + 1);
}

static void big_free(vlsysctx *p, char *buf)
{
    vlbigbuf *b = (vlbigbuf *)buf - 1;
    if (b->prev)
        b->prev->next = b->next;
    else
        p->big = b->next;
    if (b->next)
        b->next->prev = b->prev;
    free(b);
}

/* The bytes of a pool buffer past the text's terminator (tests only). */
static void guard_tail(char *buf, int where, int n)
{
    if (where >= 0 && where < VLTEXT_CLASSES)
        POISON(buf + n + 1, ((size_t)16 << where) - (size_t)n - 1);
}

static void unguard(char *buf, int where)
{
    if (where >= 0 && where < VLTEXT_CLASSES)
        UNPOISON(buf, (size_t)16 << where);
}

static void buffer_give(vlsysctx *p, char *buf, int where)
{
    if (where == VLTEXT_CLASSES)
        big_free(p, buf);
    else if (where >= 0)
        piece_give(p, buf, where);
}

/* t gets length n, its first bytes kept (as many as both lengths hold)
 * and the terminator written; the bytes move when the storage the length
 * asks for changes. 0 ok, 1 when no memory (t unchanged). */
static int text_resize(TRNMcontext *ctx, vltext *t, int n)
{
    if (n < 0)
        return 1;
    vlsysctx *p = pool_of_text(t);
    int was = storage_of(t->length), will = storage_of(n);
    bool same = was == will && (will != VLTEXT_CLASSES || big_capacity(t->u.heap) >= (size_t)n + 1);
    unguard(vltext_buf(t), was);
    if (!same && was == VLTEXT_CLASSES && will == VLTEXT_CLASSES) {
        char *buf = in_pool(p, [&] { return big_grow(p, t->u.heap, n); });
        if (!buf)
            return 1;
        t->u.heap = buf;
    } else if (!same) {
        char *old = vltext_buf(t);
        char *buf = nullptr;
        if (will >= 0) {
            buf = in_pool(p, [&] {
                return will == VLTEXT_CLASSES ? big_new(p, n) : (char *)piece_take(ctx, p, will);
            });
            if (!buf) {
                guard_tail(vltext_buf(t), was, t->length);
                return 1;
            }
        }
        char inl[VLTEXT_INLINE];
        char *to = buf ? buf : inl;
        int keep = t->length < n ? t->length : n;
        memcpy(to, old, (size_t)keep);
        in_pool(p, [&] {
            buffer_give(p, old, was);
            return 0;
        });
        if (buf)
            t->u.heap = buf;
        else
            memcpy(t->u.inl, inl, sizeof inl);
    }
    t->length = n;
    vltext_buf(t)[n] = 0;
    guard_tail(vltext_buf(t), will, n);
    return 0;
}

/* ---- Records ------------------------------------------------------------------------ */

static vltext *text_new(TRNMcontext *ctx, vlsysctx *owner)
{
    vlsysctx *p = pool_of_owner(owner);
    vltext *t = in_pool(p, [&] {
        vltext *r = (vltext *)piece_take(ctx, p, 0);
        if (r)
            p->texts++;
        return r;
    });
    if (!t)
        return nullptr;
    memset(t, 0, sizeof *t);
    t->refs = 1 | (uint32_t)p->slot << VLTEXT_REFBITS;
    return t;
}

static void text_free(vltext *t)
{
    vlsysctx *p = pool_of_text(t);
    int where = storage_of(t->length);
    unguard(vltext_buf(t), where);
    in_pool(p, [&] {
        buffer_give(p, vltext_buf(t), where);
        piece_give(p, t, 0);
        p->texts--;
        return 0;
    });
}

static int text_assign(TRNMcontext *ctx, vltext *t, const char *bytes, int n)
{
    if (text_resize(ctx, t, n))
        return 1;
    if (n > 0)
        memmove(vltext_buf(t), bytes, (size_t)n);
    return 0;
}

static void out_of_memory(TRNMcontext *ctx)
{
    if (vlsystem_ni)
        vlsystem_ni->dispmsg(ctx, SYSMSG_OUT_OF_MEMORY);
}

/* ---- Type operations ------------------------------------------------------------- */

void *vlsystem_text_create(TRNMcontext *ctx, void *libctx, void *ref, int typnum)
{
    (void)libctx;
    (void)typnum;
    if (ref) {
        vltext *r = (vltext *)ref;
        if ((r->refs & VLTEXT_REFMAX) != VLTEXT_REFMAX)
            r->refs++; /* a count at its largest stays: the text lives to the reset */
        return ref;
    }
    vltext *t = text_new(ctx, (vlsysctx *)libctx);
    if (!t)
        out_of_memory(ctx);
    return t;
}

void vlsystem_text_delete(TRNMcontext *ctx, void *libctx, void *obj, int typnum)
{
    (void)libctx;
    (void)typnum;
    vltext *t = (vltext *)obj;
    if (!t)
        return;
    uint32_t count = t->refs & VLTEXT_REFMAX;
    if (count == VLTEXT_REFMAX)
        return;
    t->refs--;
    if (count == 1)
        text_free(t);
}

int vlsystem_text_copy(TRNMcontext *ctx, void *libctx, void *dst, void *src, int typnum)
{
    (void)libctx;
    (void)typnum;
    vltext *d = (vltext *)dst, *s = (vltext *)src;
    if (!d || d == s)
        return 0;
    if (text_assign(ctx, d, s ? vltext_buf(s) : "", s ? s->length : 0)) {
        out_of_memory(ctx);
        return 1;
    }
    return 0;
}

/* The characters as they stand; the length the whole text needs (the
 * caller retries with a larger buffer when it is not below size). */
int vlsystem_text_tostr(TRNMcontext *ctx, void *libctx, void *obj, char *buf, int size,
                        int typnum)
{
    (void)ctx;
    (void)libctx;
    (void)typnum;
    vltext *t = (vltext *)obj;
    int n = t ? t->length : 0;
    if (buf && size > 0) {
        int k = n < size - 1 ? n : size - 1;
        if (k > 0)
            memcpy(buf, vltext_buf(t), (size_t)k);
        buf[k] = 0;
    }
    return n;
}

int vlsystem_text_fromstr(TRNMcontext *ctx, void *libctx, void *obj, const char *text,
                          int typnum, void *extra)
{
    (void)libctx;
    (void)typnum;
    (void)extra;
    vltext *t = (vltext *)obj;
    if (!t)
        return 1;
    if (text_assign(ctx, t, text ? text : "", text ? (int)strlen(text) : 0)) {
        out_of_memory(ctx);
        return 1;
    }
    return 0;
}

/* ---- Table entries for other modules ------------------------------------------------- */

int vlsystem_textlen(TRNMcontext *ctx, void *sysctx, vltext *t)
{
    (void)ctx;
    (void)sysctx;
    return t ? t->length : 0;
}

const char *vlsystem_textbytes(TRNMcontext *ctx, void *sysctx, vltext *t)
{
    (void)ctx;
    (void)sysctx;
    return t ? vltext_buf(t) : "";
}

char *vlsystem_textsetlen(TRNMcontext *ctx, void *sysctx, vltext *t, int n)
{
    (void)sysctx;
    if (!t || n < 0)
        return nullptr;
    if (text_resize(ctx, t, n)) {
        out_of_memory(ctx);
        return nullptr;
    }
    return vltext_buf(t);
}

/* ---- text(s) ----------------------------------------------------------------------- */

int vlsystem_fct_text(TRNMcontext *ctx, void *libctx)
{
    const char *s = TRNM_POP_STRING(ctx);
    vltext *t = text_new(ctx, (vlsysctx *)libctx);
    if (!t || text_assign(ctx, t, s ? s : "", s ? (int)strlen(s) : 0)) {
        if (t)
            text_free(t);
        out_of_memory(ctx);
        return TRNM_RT_ERROR;
    }
    TRNM_PUSH_REF(ctx, t);
    return TRNM_RT_OK;
}
