/*
 * Runtime values: type words, sets and lists. Every value the interpreter,
 * the built-ins and the modules exchange is an 8-byte cell whose meaning a
 * 32-bit type word gives; scalars live in the cell, everything else is a
 * reference-counted object the cell points to. This header holds the type
 * word bits, the operations on a value by its type word (taking and
 * dropping references, new objects), the set record with its two forms
 * (range of integers, general set of nodes) and the list record, and the
 * operations that the set and list built-ins, the native interface and the
 * other data types share.
 *
 * Implemented in vlvalues.cpp (values by type word), vlset.cpp (set
 * storage), vlsetops.cpp (set algebra), vlsetbi.cpp and vlsetopsbi.cpp
 * (set built-ins and the set types' operations), vlsetni.cpp (native
 * interface and public functions of sets), vllist.cpp, vllistbi.cpp and
 * vllistni.cpp (lists).
 *
 * Sets and lists take their records and nodes from the model's general
 * manager and the hash tables and position indexes of sets from the
 * model's manager for set indexes (vlgenmem, vlsetidxmem).
 */
#ifndef VORLA_VLTYPES_H
#define VORLA_VLTYPES_H

#include <stddef.h>
#include <stdint.h>

#include "rt_export.h"
#include "trnm_rt.h"
#include "vlmodel.h"
#include "vlobjhdr.h"
#include "vltypetab.h"

/* ---- Type words ---------------------------------------------------------- */
#define VLTY_CODE(w) ((uint32_t)(w) & 0xFFFu)
#define VLTY_STRUCT(w) ((uint32_t)(w) & 0x1F000u)
#define VLTY_ELEMWORD(w) ((uint32_t)(w) & 0x1FFFFu) /* code and structure */
#define VLTY_SCALAR 0x0000u
#define VLTY_ENTITY 0x1000u
#define VLTY_ARRAY 0x2000u
#define VLTY_SET 0x3000u
#define VLTY_LIST 0x4000u
#define VLTY_RECORD 0xA000u
#define VLTY_MODIF 0x20000u   /* set or list that may still change */
#define VLTY_GENERAL 0x40000u /* general set (else a range of integers) */
#define VLTY_FIXED 0x80000u   /* set that indexes at least one array */

#define VLTY_INT 1
#define VLTY_REAL 2
#define VLTY_STRING 3
#define VLTY_BOOL 4
#define VLTY_MPVAR 5
#define VLTY_LINCTR 6
#define VLTY_FIRSTTYPE 10 /* codes from here index the model's type table */

/* Operator codes of compare operations (bits 12-16) and their failure. */
#define VLTY_OP_EQ 0x0000u
#define VLTY_OP_NE 0x1000u
#define VLTY_CMPFAIL (-13)

/* ---- Memories -------------------------------------------------------------- */
static inline meman *vlgenmem(TRNMmodel *m) { return &m->valmem1; }
static inline meman *vlsetidxmem(TRNMmodel *m) { return &m->valmem2; }

/* ---- Values by type word (vlvalues.cpp) ------------------------------------- */
/* Kinds of objects whose data types live elsewhere and lend their
 * reference operations: arrays, decision variables, linear constraints.
 * Until a kind's operations are installed its objects are left alone. */
enum { VLOK_ARRAY = 0, VLOK_MPVAR, VLOK_LINCTR, VLOK_COUNT };
typedef struct vlobjkindops {
    void (*addref)(TRNMcontext *ctx, uint32_t type, void *obj);
    void (*release)(TRNMcontext *ctx, uint32_t type, void *obj);
    void *(*create)(TRNMcontext *ctx, uint32_t type); /* new object, or null */
} vlobjkindops;
void vlsetobjkindops(int kind, const vlobjkindops *ops);

/* 1 when values of a type word are objects that hold references (sets,
 * lists, arrays, records, decision variables, constraints, the model's and
 * modules' types); 0 for the scalars, whose cells hold no reference. */
int vlholdsobject(uint32_t type);
/* One more reference on obj of type word type (nothing for null or for a
 * scalar type). */
void vladdref(TRNMcontext *ctx, uint32_t type, void *obj);
/* One reference less; the object is freed when it was the last one. */
void vlrelease(TRNMcontext *ctx, uint32_t type, void *obj);
/* The kind word (vlobjhdr.h) of the objects of a type word: sets, lists,
 * arrays, records, decision variables and constraints, also through the
 * model's named types; 0 for scalars and the objects of modules. */
uint32_t vlkindoftype(TRNMcontext *ctx, uint32_t type);
/* 1 when a type code names an element type: 1-6, or an entry of the
 * model's type table. */
int vlvalidcode(TRNMcontext *ctx, uint32_t code);
/* Fills the set and list slots of the loader's table of type operations
 * (create, delete, copy, compare) with the operations of this file set. */
void vltypes_fillloadops(vltypeloadops *ops);
/* Native-interface slots 79 and 80. */
void *vlnewobj(TRNMcontext *ctx, int type, void *obj);
void vldelobj(TRNMcontext *ctx, int type, void *obj);

/* ---- Sets (vlset.cpp) -------------------------------------------------------- */
/* A node of a general set. Nodes of real sets hold the value in real; the
 * nodes of every other set end before it and hold the value in word (an
 * object or a string as its 4-byte reference, vlrefenc). */
typedef struct vlsetnode {
    struct vlsetnode *next;  /* ring, in position order */
    struct vlsetnode *nextb; /* unused (kept for the node's layout) */
    int32_t pos;
    uint32_t word;
    alignas(8) double real;
} vlsetnode;

#define VLSET_NODE_WORD ((uint32_t)offsetof(vlsetnode, real))
#define VLSET_NODE_REAL ((uint32_t)sizeof(vlsetnode))
#define VLSET_HASHMIN 16u /* a table exists once a set held more elements */

/* A slot of a general set's hash table: open addressing with linear
 * probing over 2 * nbuckets slots (at most half full), Robin Hood order
 * (vlset.cpp), a word's home slot the word modulo 2 * nbuckets - 1. The tag is the
 * element's word (a real set: the hash of its value), so that a lookup
 * of a word compares in the table without reading the node; node is the
 * node's 4-byte reference (vlrefenc), 0 for an empty slot. */
typedef struct vlsetslot {
    uint32_t tag;
    uint32_t node;
} vlsetslot;

/* The set record. A range set is the first five words; a general set all. */
typedef struct vlset {
    uint32_t type;      /* element code | VLTY_MODIF | VLTY_GENERAL | VLTY_FIXED */
    int32_t first;      /* range: lower bound (0 when empty); general: 1 */
    uint32_t count;
    int32_t refcnt;
    int32_t fixcnt;     /* arrays indexed by the set */
    /* general sets only */
    uint32_t nbuckets;  /* power of two, at least count; 0 without table */
    vlsetnode *cursor;  /* a node of the ring, null when empty */
    uint32_t *posindex; /* {users, words, node of position 1, ...} or null */
    vlsetslot *table;   /* 2 * nbuckets slots */
    /* Kept by the runtime after the words above: */
    vlsetnode *block;   /* node block made by finalisation, or null */
    uint32_t blockn;    /* slots in it */
    uint32_t xflags;    /* VLSX_* */
    vlsetnode **dir;    /* node of position p in slot p - 1 (VLSX_DIR: valid) */
    uint32_t dircap;    /* slots in dir */
} vlset;

/* A range set's record: the words before nbuckets, to a whole number of
 * 8-byte units. */
#define VLSET_RANGE_BYTES ((uint32_t)((offsetof(vlset, nbuckets) + 7u) & ~(size_t)7u))
#define VLSET_GENERAL_BYTES ((uint32_t)sizeof(vlset))
#define VLSX_STALEINDEX 0x1 /* the position index must be rebuilt before use */
#define VLSX_COMPACT 0x2    /* the nodes lie in one block in position order */
#define VLSX_DIR 0x4        /* dir holds the node of every position */

static inline int set_isgeneral(const vlset *s) { return (s->type & VLTY_GENERAL) != 0; }
static inline int set_ismodif(const vlset *s) { return (s->type & VLTY_MODIF) != 0; }
static inline int set_isfixed(const vlset *s) { return (s->type & VLTY_FIXED) != 0; }
static inline int set_isreal(const vlset *s) { return VLTY_CODE(s->type) == VLTY_REAL; }
static inline int32_t set_last(const vlset *s) { return (int32_t)((int64_t)s->first + s->count - 1); }
static inline uint32_t set_nodesize(const vlset *s)
{
    return set_isreal(s) ? VLSET_NODE_REAL : VLSET_NODE_WORD;
}
/* 1 when element code names objects that sets count references on. */
int set_keyisobj(uint32_t code);

/* Hashes of a 32-bit word and of the bits of a real. */
uint32_t vlhash_word(uint32_t v);
uint32_t vlhash_real(double d);

/* New sets. set_new: a general type word gives an empty general set; any
 * other a range of element type integer (message 69 "..", null), lower
 * <= upper (message 21, null): modifiable words an empty range, constant
 * words the range lower..upper. Reference count 1. */
vlset *set_new(TRNMcontext *ctx, uint32_t type, int32_t lower, int32_t upper);
/* A set holds at most 2147483647 elements: its size and the positions of
 * its elements are 32-bit integers. A range that would hold more (the whole
 * integer range -2147483648..2147483647 among them) is refused with a
 * message by set_toolarge (VLST_ERROR), never counted wrong. */
#define VLSET_MAXCOUNT 2147483647
static inline int set_countfits(int64_t lo, int64_t hi) { return hi - lo + 1 <= VLSET_MAXCOUNT; }
int set_toolarge(TRNMcontext *ctx);
vlset *set_newrange(TRNMcontext *ctx, uint32_t type, int32_t first, uint32_t count);
vlset *set_newgeneral(TRNMcontext *ctx, uint32_t type);
vlset *set_addref(vlset *s);
void set_release(TRNMcontext *ctx, vlset *s);
void vlsetfix(vlset *s);
void vlsetunfix(TRNMcontext *ctx, vlset *s);
vlset *set_copy(TRNMcontext *ctx, const vlset *s);
/* Empties a set (flags, fix count and position index stay). */
void set_clear(TRNMcontext *ctx, vlset *s);
/* Lookup with insertion (find-only when findonly is set): the node, or
 * null when absent and not added. The key form takes a reference on a new
 * object element. */
vlsetnode *set_lookup_int(TRNMcontext *ctx, vlset *s, int32_t v, int findonly);
vlsetnode *set_lookup_real(TRNMcontext *ctx, vlset *s, double v, int findonly);
vlsetnode *set_lookup_key(TRNMcontext *ctx, vlset *s, const void *k, int findonly);
/* The form of lookup the set's element type uses, on a value cell. */
vlsetnode *set_lookup_cell(TRNMcontext *ctx, vlset *s, const vlcell *v, int findonly);
/* Removal: the new count, or -1 when the value is absent. */
int set_remove_int(TRNMcontext *ctx, vlset *s, int32_t v);
int set_remove_real(TRNMcontext *ctx, vlset *s, double v);
int set_remove_key(TRNMcontext *ctx, vlset *s, const void *k);
int set_remove_node(TRNMcontext *ctx, vlset *s, const vlsetnode *n);
/* The node at position p (1 .. count) of a non-empty general set. A jump
 * far from the cursor makes the set's position directory (kept through
 * appends), so that access in any order costs no walk. */
vlsetnode *set_nodeat(TRNMcontext *ctx, vlset *s, int32_t p);
/* The value of a node as a cell (reals in 8 bytes, others in the first 4). */
void set_nodevalue(const vlset *s, const vlsetnode *n, vlcell *out);
/* Finalisation: compaction of a general set, then the flag cleared. */
void set_finalize(TRNMcontext *ctx, vlset *s);
void set_posindex_on(TRNMcontext *ctx, vlset *s);
void set_posindex_off(TRNMcontext *ctx, vlset *s);
/* A range set replaced by a modifiable general set of its integers; *cell
 * (the caller's reference) is released and receives the new set. */
vlset *set_range_to_general(TRNMcontext *ctx, vlset **cell);
/* Range sets: grow the interval to include v; VLST_ERROR (message given,
 * the set unchanged) when the interval would be too large. */
int set_range_include(TRNMcontext *ctx, vlset *s, int32_t v);
/* Moves the ring, table and node block of from into the empty general set
 * to; from is left empty. */
void set_takeover(vlset *to, vlset *from);
/* The node of position 1, null for an empty set. */
vlsetnode *set_firstnode(const vlset *s);
/* Removes, in one pass in position order, every element for which drop
 * answers non-zero (object elements released); the new count. */
uint32_t set_remove_if(TRNMcontext *ctx, vlset *s, int (*drop)(void *arg, const vlcell *v),
                       void *arg);
/* The node-moving step of a union: the nodes of a whose values b lacks
 * leave a and are appended to b in a's position order. Both general sets
 * with nodes of one size; a has no node block of its own. */
void set_move_missing(TRNMcontext *ctx, vlset *b, vlset *a);
/* Marks a change of the ring: the nodes are no longer known to lie in
 * order, a position index in use must be rebuilt and the position
 * directory is no longer valid. */
static inline void set_changed(vlset *s)
{
    s->xflags &= ~(VLSX_COMPACT | VLSX_DIR);
    if (s->posindex)
        s->xflags |= VLSX_STALEINDEX;
}

/* ---- Set algebra (vlsetops.cpp) ------------------------------------------------ */
/* Each returns 0, or 11 after a message. The cell forms receive the
 * receiving operand's reference in *b and consume a (one reference). */
int set_assign(TRNMcontext *ctx, vlset *s, vlset *t);
int set_union(TRNMcontext *ctx, vlset **b, vlset *a);
int set_difference(TRNMcontext *ctx, vlset **b, vlset *a);
int set_intersect(TRNMcontext *ctx, vlset **t, vlset *r);
int set_includes(TRNMcontext *ctx, vlset *b, vlset *a, int *answer);
int set_equal(TRNMcontext *ctx, vlset *a, vlset *b, int *answer);
/* Adds n values (n < 0: empties first and adds -n) from a packed table or,
 * with a null table, from cells[0], cells[-1], ... (one cell each). */
int set_add_values(TRNMcontext *ctx, vlset *s, int n, const void *table, const vlcell *cells);
/* In-place union or difference on a set variable (built-ins 31 and 32). */
int set_varunion(TRNMcontext *ctx, vlset *s, vlset *t);
int set_vardifference(TRNMcontext *ctx, vlset *s, vlset *t);

/* ---- Set types of the model (vlsetbi.cpp) ------------------------------------ */
void *settype_create(TRNMcontext *ctx, void *libctx, void *obj, int index);
void settype_delete(TRNMcontext *ctx, void *libctx, void *obj, int index);
int settype_copy(TRNMcontext *ctx, void *libctx, void *target, void *source, int flags);
int settype_compare(TRNMcontext *ctx, void *libctx, void *a, void *b, int flags);

/* ---- Native interface and public functions of sets (vlsetni.cpp) -------------- */
/* TRNMgetsetsize ... TRNMgetelsetndx: the public accessors (trnm_rt.h). */
int vlclearset(TRNMcontext *ctx, void *set);
int vlgetsetpos(TRNMcontext *ctx, void *set, void *value);
int vlsetcontains(TRNMcontext *ctx, void *set, void *value);
int vlsetaddelt(TRNMcontext *ctx, void *set, void *value, int *pos);
void *vlgetelsetval(TRNMcontext *ctx, void *set, int pos, void *value);
void vlsetposindex_on(TRNMcontext *ctx, void *set);
void vlsetposindex_off(TRNMcontext *ctx, void *set);
void vlfinalizeset(TRNMcontext *ctx, void *set);

/* ---- Lists (vllist.cpp) -------------------------------------------------------- */
/* A list node. Typed lists of reals hold the value in value.r, integers
 * and booleans in value.i, strings and objects in value.p (whole pointers,
 * so the upper half of the cell is never left over); nodes of typed lists
 * end before type, nodes of untyped lists also keep the element's type
 * word. */
typedef struct vllistnode {
    struct vllistnode *next;
    struct vllistnode *prev;
    vlcell value;
    uint32_t type; /* untyped lists only */
} vllistnode;

#define VLLIST_NODE_TYPED ((uint32_t)offsetof(vllistnode, type))
#define VLLIST_NODE_UNTYPED ((uint32_t)sizeof(vllistnode))

typedef struct vllist {
    uint32_t type; /* element word (0 untyped) | VLTY_MODIF */
    uint32_t length;
    int32_t refcnt;
    vllistnode *first;
    vllistnode *last;
} vllist;

static inline int list_isuntyped(const vllist *l) { return VLTY_ELEMWORD(l->type) == 0; }
static inline int list_ismodif(const vllist *l) { return (l->type & VLTY_MODIF) != 0; }
/* The type word of a node's element (the list's element word when typed). */
static inline uint32_t list_elemtype(const vllist *l, const vllistnode *n)
{
    return list_isuntyped(l) ? n->type : VLTY_ELEMWORD(l->type);
}
/* 1 for reals; 1 for strings and objects (held by pointer in cells and
 * nodes, by a 4-byte reference in variables and slots). */
static inline int vlty_isreal(uint32_t t)
{
    return VLTY_CODE(t) == VLTY_REAL && VLTY_STRUCT(t) <= VLTY_ENTITY;
}
static inline int vlty_isref(uint32_t t)
{
    uint32_t code = VLTY_CODE(t);
    return VLTY_STRUCT(t) > VLTY_ENTITY || (code != VLTY_INT && code != VLTY_BOOL && code != VLTY_REAL);
}
/* Bytes of an element's value in a cell or a node (and in the values the
 * native interface exchanges by address): 8 for reals, a pointer for
 * strings and objects, else 4. */
static inline int list_valuebytes(uint32_t elemtype)
{
    return vlty_isreal(elemtype) ? 8 : vlty_isref(elemtype) ? (int)sizeof(void *) : 4;
}
/* A value of type word t stored in a variable of the model and read back
 * from one: 8 bytes for reals, a 4-byte reference (vlrefput, vlrefget) for
 * strings and objects, 4 bytes else. */
static inline void vlvar_store(void *var, uint32_t t, const vlcell *v)
{
    if (vlty_isreal(t))
        __builtin_memcpy(var, &v->r, 8);
    else if (vlty_isref(t))
        vlrefput(var, v->p);
    else
        __builtin_memcpy(var, &v->i, 4);
}
static inline void vlvar_load(const void *var, uint32_t t, vlcell *v)
{
    v->r = 0;
    if (vlty_isreal(t))
        __builtin_memcpy(&v->r, var, 8);
    else if (vlty_isref(t))
        v->p = vlrefget(var);
    else
        __builtin_memcpy(&v->i, var, 4);
}

vllist *list_new(TRNMcontext *ctx, uint32_t type);
vllist *list_addref(vllist *l);
void list_release(TRNMcontext *ctx, vllist *l);
void list_clear(TRNMcontext *ctx, vllist *l);
/* Appends a copy of value (type word type for untyped lists), taking a
 * reference on an object: 0, or the status of the run error (a text or an
 * object outside the runtime's memory, as a crafted model may give). */
int list_append(TRNMcontext *ctx, vllist *l, uint32_t type, const vlcell *value);
/* Appends copies of the nodes of source from first up to, not including,
 * end (null: to the last node): 0, or list_append's status at the first
 * node refused. */
int list_copy_nodes(TRNMcontext *ctx, vllist *target, const vllist *source,
                    const vllistnode *first, const vllistnode *end);
/* A new modifiable list of l's element type holding copies of its nodes. */
vllist *list_copy(TRNMcontext *ctx, const vllist *l);
/* Unlinks the nodes from first to last (inclusive, count of them) and frees
 * them, releasing their elements. */
void list_cut(TRNMcontext *ctx, vllist *l, vllistnode *first, vllistnode *last, uint32_t count);
/* Moves m's chain to the end of l (m left empty). */
void list_takechain(vllist *l, vllist *m);
/* The n-th node (1 .. length), walking from the nearer end. */
vllistnode *list_nodeat(const vllist *l, uint32_t n);
/* Element equality of lists: reals within the zero tolerance; untyped
 * elements by type word and exact value. */
int list_elemeq(TRNMcontext *ctx, uint32_t type1, const vlcell *v1, uint32_t type2,
                const vlcell *v2);
/* 1 when both lists hold equal elements in order (same code and length). */
int list_equal(TRNMcontext *ctx, const vllist *a, const vllist *b);
/* L - M: removes from the end of L the longest run equal to the end of M. */
void list_trailremove(TRNMcontext *ctx, vllist *l, const vllist *m);

/* ---- List types of the model (vllistbi.cpp) ------------------------------------ */
void *listtype_create(TRNMcontext *ctx, void *libctx, void *obj, int index);
void listtype_delete(TRNMcontext *ctx, void *libctx, void *obj, int index);
int listtype_copy(TRNMcontext *ctx, void *libctx, void *target, void *source, int flags);
int listtype_compare(TRNMcontext *ctx, void *libctx, void *a, void *b, int flags);

/* ---- Native interface of lists (vllistni.cpp) ---------------------------------- */
int vllistappend(TRNMcontext *ctx, void *list, int type, void *value);
int vllistprepend(TRNMcontext *ctx, void *list, int type, void *value);
int vllistclear(TRNMcontext *ctx, void *list);

#endif
