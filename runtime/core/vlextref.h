/*
 * Extra references of module-type objects for types that keep no count of
 * their own (without TRNM_DTYP_RFCNT): the runtime counts every reference
 * beyond the creator's in a table of the model and calls the type's delete
 * operation only when the last one goes. The loader installs extref_add and
 * extref_release as the first two operations of such a type's entry in the
 * model's type table.
 */
#ifndef VORLA_VLEXTREF_H
#define VORLA_VLEXTREF_H

#include <stdint.h>

#include "trnm_ni.h"

#define VLEXTREF_NBUCKETS 1009

/* One object with extra references (12 bytes). */
typedef struct vlextrefent {
    int32_t count; /* references, 2 or more while the entry exists */
    void *object;
    struct vlextrefent *next;
} vlextrefent;

/* The model's table: word 0 points at the per-type counters that follow
 * the 1009 bucket heads (one counter per module type of the model). */
typedef struct vlextreftab {
    int32_t *counters;
    vlextrefent *buckets[VLEXTREF_NBUCKETS];
} vlextreftab;

/* The module's own create and delete of type index typnum of the context's
 * model; installed by the loader, which knows the type table's layout. */
typedef const TRNMdsotyp *(*vlextreftypefct)(TRNMcontext *ctx, int typnum);
void vlsetextreftype(vlextreftypefct fn);

/* (context, per-model context, object, type index): a creation for a null
 * object, else one more reference to it. */
void *extref_add(TRNMcontext *ctx, void *libctx, void *obj, int typnum);
/* One reference less; the object is deleted with its last one. */
void extref_release(TRNMcontext *ctx, void *libctx, void *obj, int typnum);

/* The same with the type's operations given (the bodies of the two). */
void *extref_addwith(TRNMcontext *ctx, void *libctx, void *obj, int typnum,
                     TRNMtypcreate create);
void extref_releasewith(TRNMcontext *ctx, void *libctx, void *obj, int typnum,
                        TRNMtypdelete del);

#endif
