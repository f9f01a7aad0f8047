/*
 * vlsystem (stand-in): the text type `text` that other modules (vlxml,
 * later vljobs) use for modifiable character strings, and the table that
 * the module offers them (module service 5). Only what those callers use
 * is here: the type with its operations, `text(s)` to make one from a
 * string, and the table entries 3 (length), 4 (bytes) and 5 (set length).
 */
#ifndef VORLA_VLSYSTEM_H
#define VORLA_VLSYSTEM_H

#include "trnm_ni.h"
#include "vlsystem_msgs.h"

#define VLSYSTEM_VERSION TRNM_MKVER(1, 15, 0)

/* A text value: bytes with a terminating zero, counted references. A text
 * made for a model comes from that model's pool (its context) and goes
 * back there; the pool's reset releases whatever is left. The record takes
 * 16 bytes in the runtime's arena: texts of up to VLTEXT_INLINE - 1 bytes
 * keep them in the record itself, longer ones in a buffer of the pool
 * (a power of two of 16 to VLTEXT_CLASS_MAX bytes) or, beyond, a block of
 * the C heap. The capacity follows from the length, so it is not kept. */
#define VLTEXT_INLINE 8
#define VLTEXT_CLASSES 8                           /* pieces of 16 << k bytes */
#define VLTEXT_CLASS_MAX (16 << (VLTEXT_CLASSES - 1)) /* 2048 */
#define VLTEXT_REFBITS 24                          /* low bits of refs: the count */
#define VLTEXT_REFMAX ((1u << VLTEXT_REFBITS) - 1) /* a count that stays */
typedef struct vltext {
    uint32_t refs;  /* references (sticky at VLTEXT_REFMAX); top 8 bits: the pool's slot */
    int32_t length; /* bytes, without the terminator */
    union {
        char inl[VLTEXT_INLINE]; /* length below VLTEXT_INLINE */
        char *heap;              /* any longer one */
    } u;
} vltext;
static_assert(sizeof(vltext) == 16, "a text record takes 16 bytes");

/* The bytes of t. */
static inline char *vltext_buf(vltext *t)
{
    return t->length < VLTEXT_INLINE ? t->u.inl : t->u.heap;
}

/* A pool of text records and buffers: pieces cut from chunks of the
 * runtime's arena with a free list per size class, and heap blocks for
 * the long buffers. Each model's context is one, used by that model's
 * thread; the shared pool of texts made without a model takes a lock. */
typedef struct vlsysctx {
    int texts;                    /* texts alive */
    int slot;                     /* index in the table of pools; 0: the shared pool */
    void *free[VLTEXT_CLASSES];   /* free pieces per size class */
    struct vlchunk *chunks;       /* every chunk, newest first */
    char *cut, *cut_end;          /* room left in the newest chunk */
    struct vlbigbuf *big;         /* the heap blocks, for the reset */
} vlsysctx;

/* A new model's pool (null when no memory) and its release. */
vlsysctx *vlsystem_newctx(void);
/* Releases every text still in the pool and the pool itself (at the
 * model's reset). */
void vlsystem_freetexts(vlsysctx *c);

/* Entries of the table for other modules, each called as
 * (run context, per-model context, text, ...). */
typedef int (*vlsys_textlen)(TRNMcontext *ctx, void *sysctx, vltext *t);
typedef const char *(*vlsys_textbytes)(TRNMcontext *ctx, void *sysctx, vltext *t);
typedef char *(*vlsys_textsetlen)(TRNMcontext *ctx, void *sysctx, vltext *t, int n);

extern const TRNMnitable *vlsystem_ni;

void *vlsystem_text_create(TRNMcontext *ctx, void *libctx, void *ref, int typnum);
void vlsystem_text_delete(TRNMcontext *ctx, void *libctx, void *obj, int typnum);
int vlsystem_text_copy(TRNMcontext *ctx, void *libctx, void *dst, void *src, int typnum);
int vlsystem_text_tostr(TRNMcontext *ctx, void *libctx, void *obj, char *buf, int size,
                        int typnum);
int vlsystem_text_fromstr(TRNMcontext *ctx, void *libctx, void *obj, const char *text,
                          int typnum, void *extra);

int vlsystem_textlen(TRNMcontext *ctx, void *sysctx, vltext *t);
const char *vlsystem_textbytes(TRNMcontext *ctx, void *sysctx, vltext *t);
char *vlsystem_textsetlen(TRNMcontext *ctx, void *sysctx, vltext *t, int n);

int vlsystem_fct_text(TRNMcontext *ctx, void *libctx);

#endif
