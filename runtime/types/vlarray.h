/*
 * Arrays: tables of values indexed by tuples of set elements. This header
 * holds the array object, its storage forms (one dense block, or a level
 * tree of sparse lists and vectors, or the pages of the initialisation
 * mode), the table of access functions an array swaps as its storage
 * changes, and the operations the array files share.
 *
 * Files: vlarray.cpp (objects: creation, blocks, release, type operations),
 * vlarrtree.cpp (the level tree: lists, entries, clearing, deletion, the
 * move to dense storage), vlarraccess.cpp (the eight access functions),
 * vlarrbi.cpp (built-ins of arrays), vlarrenum.cpp (enumeration and the
 * public functions), vlarrinit.cpp (initialisation mode, array
 * initialisation and the setters of the native interface), vlarrcopy.cpp
 * (assignment and comparison of whole arrays), vlarriter.cpp (loops over
 * existing entries); vlarrstack.h holds the stack helpers of the
 * built-ins.
 *
 * Operand order on the evaluation stack (first operand in the top cell):
 *   14  top: type word; below it n; below that set_0, set_1, ... set_{n-1}
 *   16, 17, 18, 24, 116  top: array; below it i_0, i_1, ... i_{n-1}
 *   117-119  top: array; below it the address of the loop variable of
 *            dimension 0, then of dimension 1, ...
 *   120-122  top: mask; below it the array; below that one cell per
 *            dimension, dimension 0 first (the mask is read, and tested,
 *            before the array)
 *   19  top: array; below it the dimension
 *   22  top: variable address; c; when c > 0 the start tuple (i_0 first);
 *       the source word; with source 0 the c values, the first value in
 *       the cell right below the source word
 *   25  top: address of the destination variable; below it the source
 *   160 top: array a; below it array b
 * Results replace the consumed cells; operands are popped, not released,
 * except by 15 (release).
 */
#ifndef VORLA_VLARRAY_H
#define VORLA_VLARRAY_H

#include <stdint.h>

#include "vlmsg.h"
#include "vltypes.h"

typedef struct vlarray vlarray;

/* Write access: the address of the entry's value (made when missing), or
 * null after a message. Read access: 0 with the value copied (8 bytes for
 * reals, a pointer for strings and objects, 4 otherwise), 11 after a
 * message, 1 for a refusal. */
typedef void *(*vlarrwritefct)(TRNMcontext *ctx, vlarray *a, const int32_t *t);
typedef int (*vlarrreadfct)(TRNMcontext *ctx, vlarray *a, const int32_t *t, void *out);

/* Storage bits of the type word. */
#define VLARR_TREE 0x20000u   /* level tree (or none yet) */
#define VLARR_DYN 0x40000u    /* with VLARR_TREE: declared dynamic */
#define VLARR_KIND (VLARR_TREE | VLARR_DYN)
#define VLARR_LOCALBIT 0x100000u
#define VLARR_MEMBITS 0xFFF00000u

/* Which manager holds a dense block. */
#define VLARR_MEM_MODEL 0
#define VLARR_MEM_RUN 1

struct vlarray {
    uint32_t type;
    int32_t ndim;
    int32_t nbelt;
    int32_t refcnt;
    union {
        vlset *one;   /* one dimension */
        vlset **many; /* block of ndim references */
    } sets;
    void *root;
    vlarrwritefct wref;
    vlarrreadfct rget;
    /* Kept by the runtime after the words above. */
    int32_t blockmem; /* VLARR_MEM_*: the manager of the dense block */
};

static inline vlset *arr_set(const vlarray *a, int k)
{
    return a->ndim == 1 ? a->sets.one : a->sets.many[k];
}
static inline uint32_t arr_code(const vlarray *a) { return VLTY_CODE(a->type); }
static inline uint32_t arr_kind(const vlarray *a) { return a->type & VLARR_KIND; }
static inline int arr_isdense(const vlarray *a) { return arr_kind(a) == 0; }
static inline int arr_istree(const vlarray *a) { return (a->type & VLARR_TREE) != 0; }
static inline int arr_isdyn(const vlarray *a) { return arr_kind(a) == VLARR_KIND; }
static inline int arr_isfirst(const vlarray *a) { return arr_kind(a) == VLARR_TREE; }
/* Element types that hold objects made with the entry. */
static inline int arr_isobjcode(uint32_t code) { return code >= VLTY_MPVAR; }
/* Bytes of one element in dense blocks and rows (objects: a 4-byte
 * reference, arr_obj and arr_setobj). */
static inline uint32_t arr_elsize(uint32_t code)
{
    return code == VLTY_REAL ? 8u : code == VLTY_BOOL ? 1u : 4u;
}
/* The object in the element slot at p, and an object stored there. */
static inline void *arr_obj(const void *p) { return vlrefget(p); }
static inline void arr_setobj(void *p, const void *obj) { vlrefput(p, obj); }
/* The same for the k-th slot of a block of object elements. */
static inline void *arr_objk(const void *block, uint32_t k)
{
    return vlrefget((const char *)block + (size_t)k * 4u);
}
static inline void arr_setobjk(void *block, uint32_t k, const void *obj)
{
    vlrefput((char *)block + (size_t)k * 4u, obj);
}
static inline int set_hasindex(const vlset *s, int32_t i)
{
    return s->count && i >= s->first && (int64_t)i < (int64_t)s->first + s->count;
}

/* The access-function table: 0-7 the access functions, 8-11 the matrix
 * naming callbacks (vlentity.h: set column, set row, column filter, row
 * filter). */
#define VLARR_NACCESS 12
extern void *const vlarraccess[VLARR_NACCESS];
enum {
    VLARR_PAIR_DYN = 0,   /* arr_dynref, gettabval_dyn */
    VLARR_PAIR_FIRST = 2, /* arr_firstref, arr_firstget */
    VLARR_PAIR_DENSE = 4, /* arr_denseref, arr_denseget */
    VLARR_PAIR_INIT = 6   /* arr_initref, getarrval */
};
void arr_setpair(vlarray *a, int pair);
int arr_haspair(const vlarray *a, int pair);

void *arr_dynref(TRNMcontext *ctx, vlarray *a, const int32_t *t);
int gettabval_dyn(TRNMcontext *ctx, vlarray *a, const int32_t *t, void *out);
void *arr_firstref(TRNMcontext *ctx, vlarray *a, const int32_t *t);
int arr_firstget(TRNMcontext *ctx, vlarray *a, const int32_t *t, void *out);
void *arr_denseref(TRNMcontext *ctx, vlarray *a, const int32_t *t);
int arr_denseget(TRNMcontext *ctx, vlarray *a, const int32_t *t, void *out);
void *arr_initref(TRNMcontext *ctx, vlarray *a, const int32_t *t);
int getarrval(TRNMcontext *ctx, vlarray *a, const int32_t *t, void *out);
/* Widening of modifiable range sets for a write: 0, or 11 after message 70. */
int arr_widen(TRNMcontext *ctx, vlarray *a, const int32_t *t);

/* ---- Objects (vlarray.cpp) ------------------------------------------------ */
vlarray *newarray(TRNMcontext *ctx, uint32_t type, int n, vlset *const *sets);
void *arr_newblock(TRNMcontext *ctx, meman *mem, uint32_t type, uint32_t n);
void arr_freeblock(TRNMcontext *ctx, meman *mem, uint32_t type, void *block, uint32_t n);
/* Bytes of a block of n elements; 0 after message 23 when too large. */
uint32_t arr_blockbytes(uint32_t code, uint32_t n);
void deldyntab(TRNMcontext *ctx, vlarray *a);
void *arr_typecreate(TRNMcontext *ctx, void *libctx, void *obj, int index);
void arr_typedelete(TRNMcontext *ctx, void *libctx, void *obj, int index);
int arr_typecopy(TRNMcontext *ctx, void *libctx, void *target, void *source, int flags);
int arr_typecompare(TRNMcontext *ctx, void *libctx, void *a, void *b, int flags);
/* The loader's array type operations (create, delete, copy, compare). */
void vlarr_fillloadops(vltypeloadops *ops);
/* Product of the set sizes, stopping at the first 0; -1 above 2^32-1. */
int64_t arr_product(const vlarray *a);
/* Row-major offset of a tuple (every index in range). */
uint32_t arr_offset(const vlarray *a, const int32_t *t);
meman *arr_blockmem(TRNMcontext *ctx, const vlarray *a);

/* ---- Element objects: the one path for decision variables, constraints,
 * records and module types ------------------------------------------------ */
/* A new object of the element code, null when it cannot be made. */
void *arr_objnew(TRNMcontext *ctx, uint32_t code);
void arr_objrelease(TRNMcontext *ctx, uint32_t code, void *obj);
void arr_objleave(TRNMcontext *ctx, uint32_t code, void *obj);
void arr_objdelete(TRNMcontext *ctx, uint32_t code, void *obj);
/* Copy of src (null: reset) into the existing object dst: 0, or non-zero. */
int arr_objcopy(TRNMcontext *ctx, uint32_t code, void *dst, void *src);
/* One entry value of element code code from src into dst (objects copied
 * into dst's object): 0, or 11 after a message naming where. */
int arr_copyvalue(TRNMcontext *ctx, uint32_t code, void *dst, const void *src,
                  const char *where);
/* Equality of two objects: 1 equal, 0 different, -1 not comparable. */
int arr_objequal(TRNMcontext *ctx, uint32_t code, void *a, void *b);
/* The type table entry of a code from 10 on, and its context word. */
vltypeentry *arr_typeentry(TRNMcontext *ctx, uint32_t code);
void *arr_entryctx(const vltypeentry *te);

/* ---- Level tree (vlarrtree.cpp) ------------------------------------------- */
#define VLARR_LISTTAG ((uintptr_t)1)
typedef struct vlarrlist {
    void *cursor;
    void *head;
    /* every FINGER_STRIDE-th node in index order, made when a search walks
     * far, so that searches behind the cursor need not start at the head
     * (null until then; kept through inserts, a deleted node is taken out) */
    void **fingers;
    int32_t nfingers;
    int32_t capfingers; /* slots of the fingers' piece */
    int32_t inserts;    /* nodes inserted since the fingers were made */
    meman *mem;         /* the manager of the nodes and the fingers */
    /* a dense list's direct slots: the node of index slotlo + p in slot p
     * (null: no node), covering every node of the list; made with the
     * fingers when the indices fill at least a quarter of their span, kept
     * through inserts and deletions, dropped when the list thins out */
    void **slots;
    meman *slotmem; /* the manager of the slots, apart from the values' */
    int32_t slotlo;
    int32_t nslots;
    int32_t slotted; /* nodes in the slots: the list's length */
} vlarrlist;
static inline int lw_islist(uintptr_t w) { return (w & VLARR_LISTTAG) != 0; }
static inline vlarrlist *lw_list(uintptr_t w) { return (vlarrlist *)(w & ~VLARR_LISTTAG); }
/* Node fields: the value (or, at inner levels, the child word of
 * pointer width) first, then the index and, at the next pointer-aligned
 * place, the next node; off is the index's byte offset (4 in last levels
 * of 4-byte values, 8 otherwise). */
static inline int32_t *node_idx(void *n, int off) { return (int32_t *)((char *)n + off); }
static inline int node_nextoff(int off)
{
    return (int)(((size_t)off + 4u + sizeof(void *) - 1u) & ~(sizeof(void *) - 1u));
}
static inline void **node_next(void *n, int off) { return (void **)((char *)n + node_nextoff(off)); }
static inline uint32_t node_bytes(int off) { return (uint32_t)(node_nextoff(off) + (int)sizeof(void *)); }
static inline int node_off(const vlarray *a, int k)
{
    if (k < a->ndim - 1)
        return (int)sizeof(uintptr_t);
    return arr_elsize(arr_code(a)) == 8u ? 8 : 4;
}
/* Bytes of a vector of n child words (an inner level held by position). */
static inline uint32_t arr_vecbytes(uint32_t n)
{
    if (n > 0xFFFFFFF0u / sizeof(uintptr_t))
        vlerror(nullptr, VLE_NOMEM);
    return n ? n * (uint32_t)sizeof(uintptr_t) : (uint32_t)sizeof(uintptr_t);
}
/* The node of index i in a list, null when missing; moves the cursor. */
void *list_find(vlarrlist *l, int32_t i, int off);
/* First node whose index is at least i (null: none); moves the cursor. */
void *list_ceiling(vlarrlist *l, int32_t i, int off);
void *arr_getentry(TRNMcontext *ctx, vlarray *a, const int32_t *t);
/* The value address of an existing entry, null when missing (no change
 * but the cursors). */
void *arr_findentry(const vlarray *a, const int32_t *t);
void arr_clear(TRNMcontext *ctx, vlarray *a, void **rootword);
/* Deletes the subtree below a level word of dimension k; the word null. */
void arr_deltree(TRNMcontext *ctx, vlarray *a, uintptr_t *w, int k);
/* The same for entries that leave the array while it stays (arr_objleave). */
void arr_droptree(TRNMcontext *ctx, vlarray *a, uintptr_t *w, int k);
int arr_todense(TRNMcontext *ctx, vlarray *a);
void arr_delentry(TRNMcontext *ctx, vlarray *a, const int32_t *t);
/* Visits every entry of a level tree in tuple order: fn(arg, tuple, value
 * address); a non-zero answer stops the walk and is returned. */
typedef int (*arrvisitfct)(void *arg, const int32_t *t, void *value);
int arr_walktree(const vlarray *a, arrvisitfct fn, void *arg);
/* Frees the list header, vectors, rows and nodes of a level tree without
 * touching the values (they were moved). */
void arr_freetree(TRNMcontext *ctx, vlarray *a, uintptr_t w, int k);
void *arr_newnode(TRNMcontext *ctx, int off);
void arr_freenode(TRNMcontext *ctx, void *n, int off);
vlarrlist *arr_newlist(TRNMcontext *ctx);
/* The list's node n is about to be unlinked: it leaves the fingers and
 * the slots. */
void list_forgetnode(vlarrlist *l, void *n, int off);
/* The list is relinked wholesale: its fingers and slots are dropped. */
void list_dropfingers(vlarrlist *l);
void arr_freelist(TRNMcontext *ctx, vlarrlist *l);

/* ---- Enumeration (vlarrenum.cpp) ------------------------------------------ */
int arr_exists(vlarray *a, const int32_t *t);
int arr_nexttrue(vlarray *a, int32_t *t);
int arr_nextmasked(vlarray *a, int32_t *t, int mask, const int *links);
/* The smallest existing tuple after t (strict) or from t on, among those
 * whose dimensions outside the mask equal t's: 0 and t moved, or 1. */
int arr_seek(vlarray *a, int32_t *t, uint32_t freemask, int inclusive);
TRNM_API int TRNMgetarrval(void *array, int *indices, void *value);
TRNM_API int TRNMgetarrsets(void *array, void **sets);
TRNM_API int TRNMgetfirstarrentry(void *array, int *indices);
TRNM_API int TRNMgetlastarrentry(void *array, int *indices);
TRNM_API int TRNMgetnextarrentry(void *array, int *indices);
TRNM_API int TRNMgetfirstarrtruentry(void *array, int *indices);
TRNM_API int TRNMgetnextarrtruentry(void *array, int *indices);
TRNM_API int TRNMcmpindices(int n, int *a, int *b);
TRNM_API int TRNMchkarrind(void *array, int *indices);

/* ---- Initialisation mode and setters (vlarrinit.cpp) ----------------------- */
int vlarrsetaccess(TRNMcontext *ctx, void *array);
int vlarrfinalize(TRNMcontext *ctx, void *array, int error);
/* The forms of slots 104 and 105, whose table entries return nothing. */
void vlarrsetaccess_ni(TRNMcontext *ctx, void *array);
void vlarrfinalize_ni(TRNMcontext *ctx, void *array, int error);
void *vlgetarrref(TRNMcontext *ctx, void *array, int *indices);
int vlgetarrval(TRNMcontext *ctx, void *array, int *indices, void *value);
int vlsetarrval(TRNMcontext *ctx, void *array, int *indices, void *value);
int vlsetarrint(TRNMcontext *ctx, void *array, int *indices, int v);
int vlsetarrreal(TRNMcontext *ctx, void *array, int *indices, double v);
int vlsetarrstr(TRNMcontext *ctx, void *array, int *indices, const char *v);
int vlsetarrbool(TRNMcontext *ctx, void *array, int *indices, int v);
void *vlnewarray(TRNMcontext *ctx, int type, int n, void **sets);
/* Frees the chain of pages of an array in initialisation mode, releasing
 * the objects they hold (release of an array left in that mode). */
void arr_freepages(TRNMcontext *ctx, vlarray *a);

/* ---- Copy and comparison (vlarrcopy.cpp) ----------------------------------- */
int arr_copy(TRNMcontext *ctx, vlarray *d, vlarray *s);
int arr_compare(TRNMcontext *ctx, vlarray *a, vlarray *b, int *result);

#endif
