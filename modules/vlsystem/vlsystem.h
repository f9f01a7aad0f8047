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
 * made for a model is listed in that model's context until it is released.
 * Short texts (up to VLTEXT_INLINE - 1 bytes) keep their bytes in the
 * record itself, longer ones in the C heap; the list links are the 32-bit
 * words of the records' addresses, which lie in the runtime's arena. */
#define VLTEXT_INLINE 8
typedef struct vltext {
    int refcount;
    int length;     /* bytes, without the terminator */
    int capacity;   /* bytes of the buffer (at least length + 1) */
    uint32_t prev, next;
    struct vlsysctx *owner; /* null for a text made without a model */
    union {
        char inl[VLTEXT_INLINE]; /* capacity VLTEXT_INLINE */
        char *heap;              /* any larger capacity */
    } u;
} vltext;

/* The bytes of t. */
static inline char *vltext_buf(vltext *t)
{
    return t->capacity <= VLTEXT_INLINE ? t->u.inl : t->u.heap;
}

/* The per-model context: the texts alive, released at the reset (a run
 * stopped by an error leaves its values to the modules' reset). */
typedef struct vlsysctx {
    int texts;    /* texts alive */
    vltext *live; /* their list */
} vlsysctx;

/* Releases every text still listed in the context (at its reset). */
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
