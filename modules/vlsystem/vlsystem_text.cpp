/*
 * The text type of the stand-in vlsystem: a counted, growable byte string
 * with a terminating zero. Holds the type's operations (create, delete,
 * copy, to and from a string), the three table entries other modules call
 * (length, bytes, set length) and the language function `text(s)`.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vlsystem.h"

/* The record lies in the runtime's arena (the runtime keeps texts in
 * 4-byte slots), so the 32-bit word of its address stands for it. */
static uint32_t text_word(vltext *t)
{
    if ((uintptr_t)t >> 32) {
        fprintf(stderr, SYSMSG_INTERNAL_ERROR_A);
        abort();
    }
    return (uint32_t)(uintptr_t)t;
}

static vltext *text_at(uint32_t w)
{
    return (vltext *)(uintptr_t)w;
}

static vltext *text_new(TRNMcontext *ctx, vlsysctx *owner)
{
    vltext *t = (vltext *)vlsystem_ni->vlallocobj(ctx, sizeof(vltext));
    if (!t)
        return nullptr;
    memset(t, 0, sizeof *t);
    t->capacity = VLTEXT_INLINE;
    t->refcount = 1;
    if (owner) {
        t->owner = owner;
        t->next = text_word(owner->live);
        if (owner->live)
            owner->live->prev = text_word(t);
        owner->live = t;
        owner->texts++;
    }
    return t;
}

static void text_free(TRNMcontext *ctx, vltext *t)
{
    vlsysctx *c = t->owner;
    if (c) {
        if (t->prev)
            text_at(t->prev)->next = t->next;
        else
            c->live = text_at(t->next);
        if (t->next)
            text_at(t->next)->prev = t->prev;
        c->texts--;
    }
    if (t->capacity > VLTEXT_INLINE)
        free(t->u.heap);
    vlsystem_ni->vlfreeobj(ctx, t, sizeof(vltext));
}

void vlsystem_freetexts(vlsysctx *c)
{
    while (c->live)
        text_free(nullptr, c->live);
}

/* Room for n bytes and the terminator, the bytes kept; 0 on success. */
static int text_reserve(vltext *t, int n)
{
    if (n < 0)
        return 1;
    if (n + 1 <= t->capacity)
        return 0;
    int cap = t->capacity < 16 ? 16 : t->capacity;
    while (cap < n + 1)
        cap = cap > (1 << 29) ? n + 1 : cap * 2;
    char *b;
    if (t->capacity <= VLTEXT_INLINE) {
        b = (char *)malloc((size_t)cap);
        if (b)
            memcpy(b, t->u.inl, (size_t)t->length + 1);
    } else {
        b = (char *)realloc(t->u.heap, (size_t)cap);
    }
    if (!b)
        return 1;
    t->u.heap = b;
    t->capacity = cap;
    return 0;
}

static int text_assign(vltext *t, const char *bytes, int n)
{
    if (text_reserve(t, n))
        return 1;
    char *buf = vltext_buf(t);
    if (n > 0)
        memmove(buf, bytes, (size_t)n);
    buf[n] = 0;
    t->length = n;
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
        ((vltext *)ref)->refcount++;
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
    if (!t || --t->refcount > 0)
        return;
    text_free(ctx, t);
}

int vlsystem_text_copy(TRNMcontext *ctx, void *libctx, void *dst, void *src, int typnum)
{
    (void)libctx;
    (void)typnum;
    vltext *d = (vltext *)dst, *s = (vltext *)src;
    if (!d || d == s)
        return 0;
    if (text_assign(d, s ? vltext_buf(s) : "", s ? s->length : 0)) {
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
    if (text_assign(t, text ? text : "", text ? (int)strlen(text) : 0)) {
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
    if (text_reserve(t, n)) {
        out_of_memory(ctx);
        return nullptr;
    }
    t->length = n;
    char *buf = vltext_buf(t);
    buf[n] = 0;
    return buf;
}

/* ---- text(s) ----------------------------------------------------------------------- */

int vlsystem_fct_text(TRNMcontext *ctx, void *libctx)
{
    const char *s = TRNM_POP_STRING(ctx);
    vltext *t = text_new(ctx, (vlsysctx *)libctx);
    if (!t || text_assign(t, s ? s : "", s ? (int)strlen(s) : 0)) {
        if (t)
            vlsystem_text_delete(ctx, nullptr, t, 0);
        out_of_memory(ctx);
        return TRNM_RT_ERROR;
    }
    TRNM_PUSH_REF(ctx, t);
    return TRNM_RT_OK;
}
