/*
 * The model's type table and problem-type table as the loader builds them.
 * Every type code from 10 on names one entry (index code - 10): a
 * type of a module the model uses, bound through "!libtyp", or a set, list,
 * array, record or problem type that the model defines itself. An entry
 * carries the operations through which every part of the runtime creates,
 * releases, copies, compares and converts values of the type, always with
 * the entry's context word. Problem types (module problem extensions and
 * the model's own problems with components) also own an entry of the
 * problem-type table.
 *
 * The operations of the model's own types belong to the data types; they
 * hand them to the loader through vlsettypeloadops. Until they do, model
 * types are entered without operations and records without a field layout
 * (code that reads a record field then cannot be loaded).
 */
#ifndef VORLA_VLTYPETAB_H
#define VORLA_VLTYPETAB_H

#include <stdint.h>

#include "trnm_ni.h"

typedef struct TRNMmodel TRNMmodel;

/* Binding marks of an entry (bound). */
#define VLTE_MODULE 0x1  /* bound to a module type */
#define VLTE_MODEL 0x2   /* defined by the model */
#define VLTE_CLASH 0x4   /* defined by the model over a module type */

/* One entry of the type table (natural layout: 16 words on a 32-bit
 * target). typeword is the definition word of a model type (structure in
 * bits 12-16; 0 for a module type) and cache the cache of an array type,
 * cleared at every reset. */
typedef struct vltypeentry {
    void **ctxref;        /* address of the owner's per-model context word */
    void *create;         /* (ctx, libctx, object or null, type index) */
    void *del;            /* (ctx, libctx, object, type index) */
    void *copy;           /* (ctx, libctx, target, source, flag word) */
    void *compare;        /* (ctx, libctx, a, b, flag word) */
    uint32_t typeword;    /* definition word bits 0-19; 0 for a module type */
    void *tostr;          /* module types only */
    void *fromstr;
    const TRNMdsotyp *dsotyp; /* the module's type record, null for model types */
    void *cache;          /* array types: cache word, null until first used */
    int32_t count;        /* dimensions, fields or components */
    void *refs;           /* arrays: index set references; records: field
                             type words; problems: component type words */
    void *refs2;          /* records: the further table (field names) */
    uint32_t *optable;    /* records: field slots, read by the code fix-up */
    int32_t pbentry;      /* entry in the problem-type table, -1 when none */
    uint32_t bound;       /* VLTE_* */
} vltypeentry;

/* One entry of the problem-type table. */
typedef struct vlpbtypeentry {
    int32_t typeindex;    /* the problem type's index in the type table */
    int32_t flag;         /* 1 for a module problem type */
    void *copy;           /* the type's copy operation */
    int32_t ncomps;       /* number of component type words */
    const uint32_t *comptypes; /* component type words */
    int32_t *compentries; /* problem-type entry of each component, -1 none */
} vlpbtypeentry;

#if defined(__i386__) && defined(__cplusplus)
static_assert(sizeof(vltypeentry) == 64, "type table entry");
static_assert(sizeof(vlpbtypeentry) == 24, "problem-type entry");
#endif

/* Operation slots of an entry, in order: create, delete, copy, compare. */
#define VLTOPS_N 4

/* What the data types lend the loader for the model's own types. */
typedef struct vltypeloadops {
    void *setops[VLTOPS_N];
    void *listops[VLTOPS_N];
    void *arrayops[VLTOPS_N];
    /* Lay a record type out and install its operations and field slots
     * (optable, count); 0, or non-zero when a field type is refused. */
    int (*reclayout)(TRNMmodel *m, vltypeentry *e, int nfields,
                     const uint32_t *ftypes, const void *names);
    void *probops[3];      /* create, release, copy: no components */
    void *probcompops[3];  /* with components */
    void *probcompops2[3]; /* with components, the first the MP part */
    void *modprobops[3];   /* module problem types given components */
    /* Value of a package's empty structured constant (a shared marker). */
    void *emptymarker;
} vltypeloadops;

void vlsettypeloadops(const vltypeloadops *ops);
/* Gathers the data types' operations and hands them to the loader (done
 * at start-up). */
void vltypes_installloadops(void);
const vltypeloadops *vlgettypeloadops(void);

/* Include after vlmodel.h for these two. */
#ifdef VORLA_VLMODEL_H
static inline vltypeentry *vltypeentries(TRNMmodel *m)
{
    return (vltypeentry *)m->typetable;
}
static inline vlpbtypeentry *vlpbtypeentries(TRNMmodel *m)
{
    return (vlpbtypeentry *)m->pbtypetable;
}
#endif

#endif
