/*
 * The callback driver "cb" and its data protocol, shared between the driver
 * (vldrv_cb.cpp: stream names, transfers, the item loops of the
 * initialisations operations) and the token parser (vlcbparse.cpp: the
 * host's send functions and the pushdown parser that turns their tokens
 * into an item's value).
 *
 * A host that fills the items of an "initialisations from" block through
 * the driver receives a read context (vlcbctx) and answers by sending
 * tokens: integers, reals, strings and control codes. Tokens are buffered
 * (128 per parse); the parser keeps a stack of states so that a value can
 * be sent over any number of calls and flushes.
 */
#ifndef VORLA_VLCB_H
#define VORLA_VLCB_H

#include <stdint.h>

#include "trnm_rt.h"
#include "vlmem.h"
#include "vlmodel.h"
#include "vlstream.h"

/* The driver handle: two words of the model's memory. */
typedef struct vlcbhandle {
    void *fct;  /* the host function */
    void *info; /* the user word */
} vlcbhandle;

/* ---- Tokens ------------------------------------------------------------- */
#define VLCB_TOK_CTRL 0
#define VLCB_TOK_INT 1
#define VLCB_TOK_REAL 2
#define VLCB_TOK_STRING 3
#define VLCB_CAPACITY 128
#define VLCB_MAXCTRL 120

/* A received string: its length, its bytes and a zero byte. */
typedef struct vlcbstr {
    int32_t length;
    char bytes[1];
} vlcbstr;

typedef struct vlcbtoken {
    int32_t kind;
    int32_t pad;
    vlcell v; /* i: control code or integer; r: real; p: vlcbstr */
} vlcbtoken;

#if defined(__x86_64__) && defined(__LP64__) && defined(__cplusplus)
static_assert(sizeof(vlcbtoken) == 16, "token slot");
static_assert(offsetof(vlcbtoken, v) == 8, "token slot");
static_assert(sizeof(vlcbhandle) == 16, "callback handle");
#endif

/* ---- Parser states --------------------------------------------------------- */
#define VLCB_ST_FAILED (-1)
#define VLCB_ST_ITEM 0
#define VLCB_ST_SCALAR 1
#define VLCB_ST_SET 2
#define VLCB_ST_LIST 3
#define VLCB_ST_RECORD 4
#define VLCB_ST_ARRAY 5
#define VLCB_ST_LISTTAB 6

typedef struct vlcbstate {
    int32_t kind;
    int32_t sub;            /* sub-state of a structured value */
    struct vlcbstate *below;
    uint32_t type;          /* type word of the value */
    void *target;           /* item start: reference; scalar: its cell */
    const int32_t *types;   /* the block's types array */
    int32_t wordbool;       /* booleans stored as 4-byte words */
    uint32_t elemtype;      /* sets and lists: element type word */
    void **arrays;          /* arrays being filled (one, or a table's) */
    int32_t narr;           /* their number; 0 once they are finished */
    int32_t *tuple;         /* the current entry's tuple (first array's) */
    int32_t member;         /* tuple member being read */
    int32_t col;            /* table row: the array of the next value */
    int32_t fresh;          /* no entry taken yet */
    int32_t ready;          /* the state ends without another token (its
                             * last value was read through a state above) */
} vlcbstate;

/* The read context of one "initialisations from" call of the driver. */
typedef struct vlcbctx {
    TRNMcontext *ctx;   /* the run that executes the block */
    meman mem;          /* type 2, private to the block */
    int32_t capacity;   /* token slots */
    int32_t rpos;       /* index of the next token to parse */
    int32_t fill;       /* tokens in the buffer */
    uint32_t consumed;  /* tokens parsed since the block began */
    vlcbstate *top;     /* null when no value is being read */
    vlcbtoken *tokens;  /* capacity slots */
    void *mark;         /* the manager's mark right after the token buffer */
    int32_t nbread;     /* elements read for the current item */
    vlcbstr *empty;     /* the shared record of empty strings */
} vlcbctx;

/* Read context life: set up on the caller's record, and emptied. */
void cb_ctxinit(vlcbctx *rc, TRNMcontext *ctx);
void cb_ctxclear(vlcbctx *rc);
/* Push the item-start state of an item (type word, reference, types). */
void cb_beginitem(vlcbctx *rc, uint32_t type, void *ref, const int32_t *types);
/* Parse the buffered tokens: 0 more needed, 1 complete, 2 complete with
 * tokens dropped, -1 failure (now or before). */
int cbflush(vlcbctx *rc);
/* Drop every state of an unfinished item; arrays left in filling mode
 * are finished with a failure status. */
void cb_abandon(vlcbctx *rc);
/* 1 when the stack is empty (the value is complete) or the item failed. */
static inline int cb_itemdone(const vlcbctx *rc)
{
    return !rc->top || rc->top->kind == VLCB_ST_FAILED;
}

/* ---- Parser steps shared by the readers (vlcbparse.cpp) ------------------ */
vlcbtoken *cb_peek(vlcbctx *rc);  /* the next token, null when none is left */
vlcbtoken *cb_take(vlcbctx *rc);  /* the next token, consumed */
int cb_isctrl(const vlcbtoken *t, int code);
vlcbstate *cb_pushstate(vlcbctx *rc, int kind);
void cb_popstate(vlcbctx *rc);
/* Marks the reading failed (the top state, or a new one): -1. */
int cb_fail(vlcbctx *rc);
/* A scalar of code 1 to 4 from a taken token into target: 0, or -1 after
 * the message (booleans as 4-byte words when wordbool is set). */
int cb_readscalar(vlcbctx *rc, uint32_t code, const vlcbtoken *t, void *target,
                  int wordbool);
/* Gives back the token just taken (a reader that hands the value to
 * cb_readobject after looking at its first token). */
void cb_untake(vlcbctx *rc);
/* A value of a type of the model's type table (a record, a module type,
 * a set, list or array type) into its object, from the next tokens: 0
 * done, 1 a state of the value waits on the stack for more tokens, -1
 * failure. types locates the record descriptions (bits 22-31 of t). */
int cb_readobject(vlcbctx *rc, uint32_t t, void *obj, const int32_t *types);

/* ---- Arrays and tables of arrays (vlcbtab.cpp) ----------------------------- */
/* Begin an array item or element (t its type word), or a table of arrays
 * (a list of arrays); continue either. 0 progress, 1 more tokens needed,
 * -1 failure. */
int cb_readtab_begin(vlcbctx *rc, uint32_t t, void *obj, const int32_t *types);
int cb_readlstab_begin(vlcbctx *rc, void *obj);
int cb_readtab(vlcbctx *rc);

/* Values whose type the reader cannot fill (an element type without the
 * operations it needs): a message naming the reader, failure. */
int cb_unbuilt(vlcbctx *rc, const char *reader);

#endif
