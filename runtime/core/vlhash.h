/*
 * Hash maps from 32-bit unsigned keys to 32-bit values (integers or
 * addresses), kept entirely in block memory managers: the bucket array in a
 * table memory, the record and the entries in an entry memory. Modules reach
 * them through the native interface, with their maps placed in the memory
 * of the running model so that they disappear when the model is reset.
 *
 * Layouts are the target's natural ones (8-byte pointers on x86-64); every
 * piece is a multiple of 8 bytes, so the memories must keep such pieces on
 * 8-byte boundaries: an aligned manager, or one that holds only pieces of
 * multiples of 8 (runtime/README.md).
 */
#ifndef VORLA_VLHASH_H
#define VORLA_VLHASH_H

#include <stdint.h>

#include "rt_export.h"
#include "vlmem.h"

typedef struct vlhmentry {
    uint32_t key;
    uintptr_t value;
    struct vlhmentry *next; /* next entry of the bucket */
} vlhmentry;

typedef struct vlhashmap {
    meman *tabmem;       /* holds the bucket array */
    meman *entmem;       /* holds the entries and the record itself */
    uint32_t nentries;
    uint32_t nbuckets;   /* a power of two, at least 16 */
    vlhmentry **buckets; /* null until first needed */
} vlhashmap;

/* Modes of vlhmset (vlhmfind knows only VLHM_REPLACE as "look up only"). */
#define VLHM_SET 0     /* insert or replace */
#define VLHM_REMOVE 1  /* remove; returns the old value */
#define VLHM_INSERT 2  /* insert only when absent */
#define VLHM_REPLACE 3 /* replace only when present */

VL_API vlhashmap *vlhmnew(meman *mem, uint32_t size);
/* 0, or -1 for a null map. */
VL_API int vlhmdel(vlhashmap *map);
VL_API uintptr_t vlhmset(vlhashmap *map, uint32_t key, uintptr_t value, int mode);
/* The address of the key's value cell; when the key is absent, null for
 * VLHM_REPLACE, else the key is inserted with value 0. */
VL_API uintptr_t *vlhmfind(vlhashmap *map, uint32_t key, int mode);
VL_API uintptr_t vlhmget(vlhashmap *map, uint32_t key);
/* Copies keys and values of at most n entries (either array may be null);
 * returns the number of entries of the map. */
VL_API uint32_t vlhmdump(vlhashmap *map, uint32_t *keys, uintptr_t *values, uint32_t n);

/* A map whose bucket array lives in tabmem and whose record and entries
 * live in entmem (the run-context variants place them in a model's
 * memories this way). */
vlhashmap *vlhm_newin(meman *tabmem, meman *entmem, uint32_t size);

/* The same with the memories of the context's model (null for a null
 * context): they end with the model's next reset or unload. */
typedef struct TRNMcontext TRNMcontext;
VL_API vlhashmap *vlhmnewctx(TRNMcontext *ctx, uint32_t size);
VL_API int vlhmdelctx(TRNMcontext *ctx, vlhashmap *map);
VL_API uintptr_t vlhmsetctx(TRNMcontext *ctx, vlhashmap *map, uint32_t key, uintptr_t value,
                            int mode);
VL_API uintptr_t vlhmgetctx(TRNMcontext *ctx, vlhashmap *map, uint32_t key);
VL_API uint32_t vlhmdumpctx(TRNMcontext *ctx, vlhashmap *map, uint32_t *keys,
                            uintptr_t *values, uint32_t n);
VL_API uintptr_t *vlhmfindctx(TRNMcontext *ctx, vlhashmap *map, uint32_t key, int mode);

#endif
