/*
 * vlquad: the quadratic-expressions module. It gives models the type
 * `qexp` (a constant, linear terms and products of two decision variables,
 * each with a real coefficient), the operators that build such expressions,
 * `getsol`, `exportprob` with a quadratic objective, and the table through
 * which the optimizer module reads the terms of a quadratic objective.
 *
 * This header holds what the module's files share: the module globals,
 * the per-model context with its pool of fixed-size cells, the term nodes
 * and expression headers, and the term store's operations.
 */
#ifndef VORLA_VLQUAD_H
#define VORLA_VLQUAD_H

#include <stdint.h>

#include "trnm_ni.h"
#include "vlquad_msgs.h"

#define VLQUAD_NIVERSION 5015
#define VLQUAD_VERSION 1002008 /* 1.2.8 */
#define VLQUAD_MAXPENDING 255
#define VLQUAD_BLOCKCELLS 50

/* A term node: the key (v1, v2) is stored ordered, v1 <= v2 as unsigned
 * addresses; (null, null) is the constant, (null, v) a linear term. */
struct qterm {
    double coef;
    void *v1, *v2;
    qterm *next;
};

/* An expression: the sorted run from head to tail, then pending nodes
 * behind the tail in no order, their keys strictly between the head's
 * and the tail's. The pending run is normalised when it reaches
 * pendlimit nodes (the sorted run's length at the last normalisation;
 * 255 at least). A null qexp reference is the zero expression. */
struct qexp {
    qterm *head, *tail;
    int32_t refcnt;
    int32_t npending;
    int32_t handed;    /* terms handed to a solver module by getterms */
    int32_t pendlimit; /* a hint: 0 or below 255 means 255 */
};

/* Term nodes and headers share one cell size. */
union qcell {
    qterm t;
    qexp h;
    qcell *nextfree;
    char bytes[24];
};

struct qblock {
    qcell cells[VLQUAD_BLOCKCELLS];
    int32_t used;
    qblock *prev;
};

/* Per-model context (made and freed by the reset service). */
struct vlquad_ctx {
    void **handed;   /* variable array last given by vlquad_getterms */
    qcell *freelist;
    qblock *newest;
};

extern const TRNMnitable *vlquad_ni;
extern const void *vlquad_mx; /* the runtime's matrix interface (service 7) */

/* Messages: translated through the "vlquad" domain, on the error stream. */
void vlquad_msg(TRNMcontext *ctx, const char *fmt, ...);
/* ---- Term store (vlquad_store.cpp) ------------------------------------------ */
qexp *qexp_new(TRNMcontext *ctx, vlquad_ctx *qc);      /* null after the message */
void qexp_release(TRNMcontext *ctx, vlquad_ctx *qc, qexp *e); /* one reference */
void qexp_clear(TRNMcontext *ctx, vlquad_ctx *qc, qexp *e);   /* drops every node */
/* 0, or -1 after the out-of-memory message. */
int qexp_addterm(TRNMcontext *ctx, vlquad_ctx *qc, qexp *e, double coef, void *x, void *y);
int qexp_normalise(TRNMcontext *ctx, vlquad_ctx *qc, qexp *e);
/* Moves every term of src into dst; src is left without terms. */
int qexp_merge(TRNMcontext *ctx, vlquad_ctx *qc, qexp *dst, qexp *src);
/* Appends to dst (without terms) the terms of src by the copy rule. */
int qexp_copyinto(TRNMcontext *ctx, vlquad_ctx *qc, qexp *dst, const qexp *src);
/* Adds the terms of a linear constraint's expression, scaled. */
int qexp_addlinear(TRNMcontext *ctx, vlquad_ctx *qc, qexp *e, void *ctr, double scale);
/* Whether a linear constraint holds no term and a zero constant. */
int qexp_linzero(TRNMcontext *ctx, void *ctr);
void qexp_scale(qexp *e, double factor); /* every node, pending ones too */
/* Normalises, drops zero terms; gives the product count and (when vars is
 * not null) the sorted null-terminated array of distinct variables.
 * Returns linear terms plus products, -1 when the array cannot be had. */
int qexp_collect(TRNMcontext *ctx, vlquad_ctx *qc, qexp *e, int *nprod, void ***vars);
double qexp_value(TRNMcontext *ctx, vlquad_ctx *qc, qexp *e);
void vlquad_freeblocks(vlquad_ctx *qc);

/* ---- Type and table (vlquad_frame.cpp) -------------------------------------- */
void *qexp_create(TRNMcontext *ctx, void *libctx, void *ref, int typnum);
void qexp_delete(TRNMcontext *ctx, void *libctx, void *obj, int typnum);
int qexp_copy(TRNMcontext *ctx, void *libctx, void *target, void *source, int typnum);

/* ---- Language functions (vlquad_ops.cpp, vlquad_export.cpp) ------------------ */
extern TRNMdsofct vlquad_fcts[];
extern const int vlquad_nbfcts;
int vlquad_exportprob(TRNMcontext *ctx, vlquad_ctx *qc, int options, const char *fname,
                      qexp *obj);

#endif
