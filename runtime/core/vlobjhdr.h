/*
 * Kind words of the runtime's objects. Every set, list, list node, array,
 * record, decision variable, constraint, linear expression and term the
 * runtime makes is preceded by a hidden header of two words: the kind of
 * the object and the bytes of the object. The object's own layout (which
 * modules read) is unchanged: its address is the word after the header.
 *
 * The cells of the evaluation stack carry no type, so a crafted compiled
 * model can hand a built-in an object of another kind than it works on, or
 * an address inside other memory. The checks of references taken from the
 * stack (vlrefcheck.h) read the kind word before they let a built-in use
 * the object; a freed object's header is cleared, so that a second release
 * or a use after the last one is refused as well.
 *
 * Terms and linear expressions have a single owner: a free-standing one
 * (a value on the stack) has kind VLK_TERM or VLK_LINEXP; one that an
 * expression or a constraint took over is marked owned (VLK_OWNED), so
 * that a copy of its reference left on the stack cannot hand it to a
 * second owner.
 *
 * The kind words are 32-bit values that data rarely holds; their low three
 * bits number the kind (the slot of its last checked object, vlrefcheck.h).
 */
#ifndef VORLA_VLOBJHDR_H
#define VORLA_VLOBJHDR_H

#include <stdint.h>

#include "vlmem.h"

#define VLK_SET 0x5E7C1A30u
#define VLK_LIST 0x6B1D4E71u
#define VLK_ARRAY 0x7A2F9C52u
#define VLK_RECORD 0x4C8E3B13u
#define VLK_MPVAR 0x39D6A704u
#define VLK_LINCTR 0x2EB45D85u
#define VLK_LINEXP 0x1F93C266u
#define VLK_TERM 0x0DA7E8F7u
/* List nodes share slot 0 with sets: a node is never checked on a hot path. */
#define VLK_LISTNODE 0x53C0B6E8u
/* Owned terms and expressions: the kind word with these bits flipped. */
#define VLK_OWNED 0xA5000000u

#define VLK_SLOT(kind) ((kind) & 7u)
#define VLOBJ_HDR 8u

/* The header of an object. */
static inline uint32_t *vlobj_hdr(const void *obj) { return (uint32_t *)obj - 2; }
static inline uint32_t vlobj_kind(const void *obj) { return vlobj_hdr(obj)[0]; }
static inline uint32_t vlobj_size(const void *obj) { return vlobj_hdr(obj)[1]; }

/* The last object of each slot that a check found of its kind (vlrefcheck.h);
 * freeing or handing over an object forgets it, and so does giving memory
 * back in bulk (vlmem.cpp). */
extern const void *vlobj_lastok[8];

static inline void vlobj_forget(const void *obj)
{
    const void **last = &vlobj_lastok[VLK_SLOT(vlobj_kind(obj))];
    if (__atomic_load_n(last, __ATOMIC_RELAXED) == obj)
        __atomic_store_n(last, (const void *)nullptr, __ATOMIC_RELAXED);
}

/* A new object of size bytes and of a kind, from manager m (zero-filled
 * when zero is non-zero). */
static inline void *vlobj_new(meman *m, uint32_t size, uint32_t kind, int zero)
{
    uint32_t *h = (uint32_t *)vlallocmem(m, size + VLOBJ_HDR, zero);
    h[0] = kind;
    h[1] = size;
    return h + 2;
}

/* Gives an object of size bytes back to m; its header is cleared. */
static inline void vlobj_free(meman *m, void *obj, uint32_t size)
{
    uint32_t *h = vlobj_hdr(obj);
    vlobj_forget(obj);
    h[0] = 0;
    vlrecyclemem(m, h, size + VLOBJ_HDR);
}

/* Changes the kind of a live object (taken over, kept apart, restored). */
static inline void vlobj_setkind(void *obj, uint32_t kind)
{
    vlobj_forget(obj);
    vlobj_hdr(obj)[0] = kind;
}

/* 1 when a word is the kind word of a runtime object (owned or not). */
static inline int vlobj_iskindword(uint32_t w)
{
    switch (w & ~VLK_OWNED) {
    case VLK_SET & ~VLK_OWNED:
    case VLK_LIST & ~VLK_OWNED:
    case VLK_ARRAY & ~VLK_OWNED:
    case VLK_RECORD & ~VLK_OWNED:
    case VLK_MPVAR & ~VLK_OWNED:
    case VLK_LINCTR & ~VLK_OWNED:
    case VLK_LINEXP & ~VLK_OWNED:
    case VLK_TERM & ~VLK_OWNED:
    case VLK_LISTNODE & ~VLK_OWNED:
        return 1;
    default:
        return 0;
    }
}

/* 1 when obj (a runtime object, or null) is of the kind. */
static inline int vlobj_is(const void *obj, uint32_t kind)
{
    return obj && vlobj_kind(obj) == kind;
}

#endif
