/*
 * Dictionaries and interned strings. A dictionary (dico) is a hash table of
 * named entries (htentry) that owns all its memory in one recycling memory
 * manager. Texts entered in it are interned: two interned texts are equal
 * exactly when their addresses are equal. Entries carry a scope level; in a
 * bucket, entries are kept by decreasing level so that the highest level of
 * a name is found first. A dictionary can remember one moment of its
 * contents and return to it later (a model's loaded state), and it can carry
 * static keyword and built-in function tables linked in without copying.
 *
 * Layouts are the target's natural ones (8-byte pointers on x86-64): the
 * compiler and the modules read entries directly.
 */
#ifndef VORLA_VLDICO_H
#define VORLA_VLDICO_H

#include <stdint.h>

#include "rt_export.h"
#include "vlmem.h"

typedef struct htentry {
    const char *name;         /* zero-terminated text */
    int32_t level;            /* scope level, VLLEV_* below for the special ones */
    uint32_t type;            /* type word; 0 for a plain interned string */
    intptr_t value;           /* the value or its address */
    struct htentry *shadowed; /* the entry of the same name this one hides */
    struct htentry *next;     /* next entry of the bucket */
} htentry;

typedef struct dico {
    meman mem;              /* bucket array, entries and interned texts */
    uint32_t nbuckets;      /* a power of two */
    int32_t nentries;       /* entries reachable from the buckets */
    htentry **buckets;      /* nbuckets heads */
    int32_t threshold;      /* grow at this entry count; VLDICO_FIXED never */
    uint32_t pres_nbuckets; /* bucket count at the remembered moment */
    void *pres_mark;        /* memory mark at that moment; null: none */
    htentry **pres_buckets; /* bucket array current at that moment */
} dico;

/* Levels with a meaning of their own. */
#define VLLEV_KEYWORD (-256)  /* keyword entry of a static table */
#define VLLEV_BUILTIN (-257)  /* built-in function entry of a static table */
#define VLLEV_LOOKUP (-258)   /* lookup functions: find only, never insert */
#define VLLEV_INPLACE (-1)    /* lookup functions: insert the caller's text,
                                 which must be zero-terminated and outlive
                                 the dictionary */
/* The level of a temporary string of a run: a text that a string built-in
 * made and that only the run's own values can hold, so that it can be given
 * back once none holds it (vltemps.h). Every exported lookup that meets such
 * an entry makes it an ordinary string of level 1 before handing it out. */
#define VLLEV_TEMP 0x40000000

#define VLDICO_FIXED 2147483647

/* 1024 growing buckets for size <= 0, else a fixed table of the smallest
 * power of two at least max(128, size). Returns 0. */
VL_API int vlnewdico(dico *d, int size);
VL_API int vldeldico(dico *d);
/* Find-or-insert; null only for VLLEV_LOOKUP on an absent name. An empty
 * (or null) text gives the shared empty entry, whose name is null. */
VL_API htentry *vlfindword(dico *d, const char *name, int level);
VL_API htentry *vlfindstring(dico *d, const char *text, int length, int level);
/* The entry whose name is this very address (an interned text). */
VL_API htentry *vlfastfindword(dico *d, const char *name);
/* A new entry of the same name text at level (not below e's), hiding the
 * entry visible under that name until now; type and value 0. */
VL_API htentry *vlduphtentry(dico *d, htentry *e, int level);
/* Changes e's level and moves it to its place in its bucket. Returns 0. */
VL_API int vlchlevhte(dico *d, htentry *e, int level);
/* Leaves every scope above level: entries that hide another are given back,
 * the others come down to level with type and value cleared. Returns 0. */
VL_API int vlclearlevel(dico *d, int level);
/* Links static tables in: keyword records while their level is
 * VLLEV_KEYWORD; built-in records while their level is VLLEV_BUILTIN, each
 * valued with the address of its 12-byte descriptor. Returns 0. */
VL_API int vlapp_dico_kf(dico *d, htentry *keywords, void *descriptors, htentry *functions);
/* Detaches every entry of negative level. Returns 0. */
VL_API int vldel_dico_kf(dico *d);
/* Remembers the present moment; afterwards only entries above level 0 are
 * meant to be added. Returns 0. */
VL_API int vldicosetpres(dico *d);
/* partial non-zero and a moment remembered: back to that moment; else the
 * dictionary is emptied and forgets the moment. Returns 0. */
VL_API int vldicoreset(dico *d, int partial);
/* The interned text of a followed by b (b when a is null, a when b is). */
VL_API const char *vlstrcat(dico *d, const char *a, const char *b, int level);
/* The interned text of a without its trailing b; a when b is null, not
 * shorter or not at a's end; null when a is null or a == b. */
VL_API const char *vlstrdif(dico *d, const char *a, const char *b, int level);
/* Iterates every entry; start with previous null. */
VL_API htentry *vlgetnexthte(dico *d, int *cursor, htentry *previous);

/* Find-or-insert of a temporary string: an absent text of n bytes without a
 * zero byte is entered at VLLEV_TEMP, *fresh set to 1 and *hash to the
 * text's hash; a present one is returned as it is (*fresh 0). A text
 * holding a zero byte is entered as an ordinary string of level 1. n must
 * be above 0. */
htentry *vldico_findtemp(dico *d, const char *text, uint32_t n, int *fresh, uint32_t *hash);
/* Unlinks a temporary entry, whose text has this hash (as findtemp gave
 * it), and gives its entry and text back. */
void vldico_droptemp(dico *d, htentry *e, uint32_t hash);
/* A temporary entry becomes an ordinary string of level 1. Its place in
 * the bucket stays: no other entry bears its name, so lookups find it. */
static inline void vldico_keep(htentry *e)
{
    if (e->level == VLLEV_TEMP)
        e->level = 1;
}

/* One mixing step of the text hash (also used by the hash maps). */
static inline uint32_t vldico_mix(uint32_t h, uint32_t w)
{
    h = (h ^ w) * 32767u - 1u;
    h ^= h >> 12;
    h *= 5u;
    h ^= h >> 4;
    h *= 2057u;
    h ^= h >> 16;
    return h;
}

/* The hash of a text of n bytes (bucket = hash & (nbuckets - 1)). */
uint32_t vldico_hash(const char *text, uint32_t n);

#endif
