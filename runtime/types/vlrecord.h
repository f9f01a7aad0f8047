/*
 * Records: the runtime values of the model's record types. A record is one
 * block from the model's general memory holding its fields at fixed
 * places: reals first (8-byte aligned without padding), then the object
 * fields (decision variables, constraints, objects of module and user
 * types: one reference each), the strings, the reference count, the
 * integers and the booleans (one byte each). The loader asks reclayout to
 * lay out each record type of the model; the layout fixes the slot of every
 * field (the loader writes it into the code of the field instructions) and
 * the four type operations the entry gets. Everything else reaches records
 * through those operations (by type word, as for every object of the type
 * table) or through the field accessors below.
 *
 * Slot numbers count in units of the field's size: real slot k lies at
 * byte 8k, boolean slot k at byte k, every other slot k at byte 4k.
 *
 * Implemented in vlreclayout.cpp (layout and field handlers), vlrecord.cpp
 * (the type operations and the record service), vlrecfield.cpp (field
 * access for modules, hosts and readers) and vlrecwrite.cpp (the text
 * form). vltypeload.cpp hands the layout to the loader with the other
 * data types' operations.
 */
#ifndef VORLA_VLRECORD_H
#define VORLA_VLRECORD_H

#include <stddef.h>
#include <stdint.h>

#include "rt_export.h"
#include "vlmodel.h"
#include "vltypetab.h"

/* The most real fields and the most object fields of one record type. */
#define VLREC_MAXREALS 65534
#define VLREC_MAXOBJS 65534

/* One object field: where it lives and the operations that serve it, with
 * the context word to hand them (the address of the owner's per-model
 * word, read at each call) and the type index of module and user types. */
typedef struct vlrecobjfield {
    uint32_t slot;     /* word slot in the block */
    uint32_t code;     /* 5, 6, or 10 and above */
    void *create;      /* (ctx, libctx, object or null, type index) */
    void *del;         /* (ctx, libctx, object, type index) */
    void *copy;        /* (ctx, libctx, target, source, type index) */
    void *compare;     /* (ctx, libctx, a, b, flag word) */
    void **ctxref;     /* null: no context word */
    int32_t typeindex; /* code - 10, or -1 for variables and constraints */
} vlrecobjfield;

/* The layout of a record type, kept in the model's own memory. The entry's
 * optable points at slots, so that the loader's fix-up of the field
 * instructions reads the slot of field k as optable[k]. */
typedef struct vlrectype {
    uint32_t size;       /* bytes of a record block */
    uint32_t rcslot;     /* word index of the reference count */
    uint16_t nreals;
    uint16_t nobjs;
    uint32_t nstrings;
    uint32_t nints;
    uint32_t nbools;
    int32_t nfields;
    uint32_t *ftypes;    /* field type words, in declaration order */
    vlrecobjfield *objfields; /* nobjs entries, in declaration order */
    uint32_t slots[1];   /* nfields slots (at least one word allocated) */
} vlrectype;

/* The name of field k of a record type's entry: the field-names table
 * (refs2) is the image's words, each a 4-byte text reference or 0 for an
 * unnamed slot. */
static inline const char *vlrec_fieldname(const vltypeentry *te, int k)
{
    return (const char *)vlrefget((const char *)te->refs2 + 4 * (size_t)k);
}

/* ---- Layout (vlreclayout.cpp) ---------------------------------------------- */
/* Lays out a record type: counts, slots, size, object-field handlers and
 * the entry's operations, field count, type words and names. 0, or 1 when
 * a field type is refused or the type has too many fields of a kind. */
int reclayout(TRNMmodel *m, vltypeentry *e, int nfields, const uint32_t *ftypes,
              const void *names);
/* The layout of entry index of the model, null when that entry is not a
 * record type laid out by reclayout. */
vlrectype *vlrec_layout(TRNMmodel *m, int index);
/* Fills the record slot of the loader's table of type operations. */
void vlrec_fillloadops(vltypeloadops *ops);
/* The operations of an object field, bound from its type's entry when the
 * layout met the entry before its operations were installed. */
void vlrec_bindfield(TRNMmodel *m, vlrecobjfield *f);
static inline void *vlrec_fieldctx(const vlrecobjfield *f)
{
    return f->ctxref ? *f->ctxref : nullptr;
}

/* Field handlers of decision variables and constraints. */
void *mpvar_fieldcreate(TRNMcontext *ctx, void *libctx, void *obj, int index);
void mpvar_fielddelete(TRNMcontext *ctx, void *libctx, void *obj, int index);
void *linctr_fieldcreate(TRNMcontext *ctx, void *libctx, void *obj, int index);
void linctr_fielddelete(TRNMcontext *ctx, void *libctx, void *obj, int index);
int linctr_fieldcopy(TRNMcontext *ctx, void *libctx, void *target, void *source, int index);

/* ---- Type operations (vlrecord.cpp) ------------------------------------------ */
/* Plain records (no object field): whole-block copy and comparison; the _r
 * comparison compares reals within the run's zero tolerance. */
void *rec_create(TRNMcontext *ctx, void *libctx, void *obj, int index);
void rec_delete(TRNMcontext *ctx, void *libctx, void *obj, int index);
int rec_copy(TRNMcontext *ctx, void *libctx, void *target, void *source, int flags);
int rec_compare(TRNMcontext *ctx, void *libctx, void *a, void *b, int flags);
int rec_compare_r(TRNMcontext *ctx, void *libctx, void *a, void *b, int flags);
/* Records with object fields: every field object through its handlers. */
void *rec_create_obj(TRNMcontext *ctx, void *libctx, void *obj, int index);
void rec_delete_obj(TRNMcontext *ctx, void *libctx, void *obj, int index);
int rec_copy_obj(TRNMcontext *ctx, void *libctx, void *target, void *source, int flags);
int rec_compare_obj(TRNMcontext *ctx, void *libctx, void *a, void *b, int flags);

/* The record service for holders of record cells (arrays of records):
 * code is the record type code (10 and above). Each goes through the
 * operations of the type's entry. */
/* 1 when code names a record type of the context's model. */
int vlrec_isrecord(TRNMcontext *ctx, uint32_t code);
/* A new record (reference count 1), null when it cannot be made. */
void *vlrec_new(TRNMcontext *ctx, uint32_t code);
/* One reference less; freed with its field objects at the last one. */
void vlrec_release(TRNMcontext *ctx, uint32_t code, void *rec);
/* The contents of src copied into dst (null src: cleared). 0, or 1. */
int vlrec_copy(TRNMcontext *ctx, uint32_t code, void *dst, void *src);
/* Comparison for an operator code (0 equal, 0x1000 different): 1 or 0,
 * -13 when the records cannot be compared. */
int vlrec_compare(TRNMcontext *ctx, uint32_t code, void *a, void *b, uint32_t op);

/* ---- Field access (vlrecfield.cpp) ------------------------------------------- */
/* Enumeration of the named fields: position 0 starts; the result is the
 * next position, 0 when no field is left. */
TRNM_API int TRNMgetnextfield(TRNMmodel *model, int pos, int rectype, const char **name,
                              int *ftype, int *fnum);
/* A field's value: reals 8 bytes, booleans sign-extended to 32 bits,
 * integers 4 bytes, strings and objects a pointer (vlsetfieldval takes the
 * same forms). */
TRNM_API void TRNMgetfieldval(TRNMmodel *model, int rectype, void *rec, int field, void *value);
/* Native-interface slots 89, 90 and 91. */
int vlgetnextfield(TRNMcontext *ctx, int pos, int rectype, const char **name, int *ftype,
                   int *fnum);
void vlgetfieldval(TRNMcontext *ctx, int rectype, void *rec, int field, void *value);
/* Stores an integer, real, string or boolean field: 0, or 1 (nothing
 * stored) for any other field. */
int vlsetfieldval(TRNMcontext *ctx, int rectype, void *rec, int field, void *value);
/* Address of a field inside the record, null when there is no such field. */
void *vlgetfieldref(TRNMcontext *ctx, int rectype, void *rec, int field);

#endif
