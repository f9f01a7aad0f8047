/*
 * vlnl_srv: what a solver module needs to use `vlnl` through its table
 * (module service 5): the entry numbers of `vlnl_srvtab`, the evaluation
 * structure's fields that solver modules read or fill (the counted fields
 * and the owner's binding words keep this order; the fields after them
 * are vlnl's own except the arrays of the loaded matrix), and the
 * quadratic term that `vlnl_quadlin` hands out.
 *
 * The optimizer module includes this header; nothing else of vlnl is
 * visible to it.
 */
#ifndef VORLA_VLNL_SRV_H
#define VORLA_VLNL_SRV_H

#include <stdint.h>

#include "trnm_ni.h"

#define VLNL_SRV_BUILDEVAL 0
#define VLNL_SRV_FREEEVALPARTS 1
#define VLNL_SRV_EVALFUNC 2
#define VLNL_SRV_EVALGRAD 3
#define VLNL_SRV_EVALHESS 4
#define VLNL_SRV_ADDLAGHESS 5
#define VLNL_SRV_REPORTSTATUS 6
#define VLNL_SRV_ROWINDEX 7
#define VLNL_SRV_NLROW 8
#define VLNL_SRV_NEXTCTR 9
#define VLNL_SRV_NEXTINITVAL 10
#define VLNL_SRV_ETRNTREE 11
#define VLNL_SRV_EVALETRN 12
#define VLNL_SRV_BUILDVARINDEX 13
#define VLNL_SRV_FREEVARINDEX 14
#define VLNL_SRV_CONSTVALUE 15
#define VLNL_SRV_LINCOEFS 16
#define VLNL_SRV_ADDCOEF 17
#define VLNL_SRV_QUADLIN 18
#define VLNL_SRV_FREE 19
#define VLNL_SRV_TESTCLRCHANGED 20
#define VLNL_SRV_TESTCHANGED 21
#define VLNL_SRV_REGTOKEN 22
#define VLNL_SRV_MKTOKEN 23
#define VLNL_SRV_WRAPETRN 24
#define VLNL_SRV_FROMLINEAR 25
#define VLNL_SRV_ADDETRN 26
#define VLNL_SRV_REGVAR 27
#define VLNL_SRV_SETSOLPROVIDER 28
#define VLNL_SRV_SETINITVAL 29
#define VLNL_SRV_ROWNAME 30
#define VLNL_SRV_COUNT 31

/* Build flags of entry 0. */
#define VLNL_BF_VERBOSE 0x1
#define VLNL_BF_OBJTERMS 0x2
#define VLNL_BF_ROWPLACE 0x4
#define VLNL_BF_NOLINROWS 0x8
#define VLNL_BF_DERIV1 0x10
#define VLNL_BF_DERIV2 0x20
#define VLNL_BF_SPHESS 0x40
#define VLNL_BF_DERIVS 0x70
#define VLNL_BF_SQUAREH 0x30
#define VLNL_BF_BOUNDBITS 0x80
#define VLNL_BF_KEEPLB 0x100
#define VLNL_BF_QUADTERMS 0x200
#define VLNL_BF_NAMES 0x400

/* Objective classes. */
#define VLNL_OBJ_LINEAR 0
#define VLNL_OBJ_NONLINEAR 1
#define VLNL_OBJ_QUADRATIC 2

/* A term of vlnl_quadlin: a constant has no variables, a linear term
 * only v2, a product or a square both. */
typedef struct vlnl_qterm {
    double coef;
    void *v1, *v2;
} vlnl_qterm;

struct vlnl_ctx;
struct nlctr;

/* The variable index of a build state (entries 13, 14, 26, 27): 3001
 * buckets of chained entries, a variable's bucket being its record's
 * address shifted right by 2, modulo 3001. Mode bits: 0x20 objective,
 * 0x40 constraint, 0x80 nonlinear position, 0x100 nonlinear position in
 * a constraint. */
#define VLNL_VARBUCKETS 3001
typedef struct vlnl_varentry {
    void *var;
    int32_t lastrow;              /* last row seen */
    int32_t nlrows;               /* nonlinear rows that contain it */
    uint32_t mode;
    struct vlnl_varentry *next;   /* next entry of the bucket */
} vlnl_varentry;

static inline uint32_t vlnl_varbucket(const void *var)
{
    return (uint32_t)(((uintptr_t)var >> 2) % VLNL_VARBUCKETS);
}

/* A build state: filled by vlnl_buildvarindex and read by its caller. */
typedef struct vlnl_buildstate {
    int32_t deriv;                /* derivative level (flags & 0x70) */
    int32_t nnl, nq, objclass;    /* nonlinear rows, quadratic rows, objective class */
    int32_t nkept;                /* kept module rows */
    vlnl_varentry **index;        /* VLNL_VARBUCKETS heads; null when freed */
    int32_t nvars;                /* variables in the index; -1 after an error */
    int32_t nobjvars;             /* distinct variables of the objective */
    int32_t wslen, curoff;        /* workspace length, running annotation offset */
    void **vars;                  /* after the build: the indexed variables, null-terminated */
    int32_t tokenbits;            /* 1 objective, 2 a row holds external tokens */
} vlnl_buildstate;

/* Solver operations of an owner bound to a structure. */
typedef double (*vlnl_ownerval)(TRNMcontext *ctx, void *data, int kind, int index);
typedef void (*vlnl_ownerrelease)(TRNMcontext *ctx, void *data);
/* Column ordering asked before the loader reads the description. */
typedef int (*vlnl_colorder)(TRNMcontext *ctx, void *data, void *desc);

/* The evaluation structure. Rows are numbered module rows first (the
 * nonlinear ones, then the quadratic ones among them, then the linear
 * module rows), then the runtime's rows. */
typedef struct vlnl_eval {
    struct vlnl_ctx *owner;       /* 1 */
    int32_t flags;                /* 2 */
    int32_t ncols;                /* 3 */
    int32_t nrows;                /* 4 */
    int32_t nmodrows;             /* 5 */
    int32_t nnlrows;              /* 6 */
    int32_t nqrows;               /* 7 */
    void *odata;                  /* 8 */
    void *ocolval;                /* 9: column order during the build, then vlnl_ownerval */
    vlnl_ownerval orowval;        /* 10 */
    vlnl_ownerrelease orelease;   /* 11 */
    int32_t objclass;             /* 12 */
    struct nlctr *objective;      /* 13 */
    int32_t nobjterms;            /* 14 */
    int32_t *objcols;             /* 15 */
    double *objcoefs;             /* 16: dense by column unless VLNL_BF_OBJTERMS */
    double objconst;              /* 17 */
    struct nlctr **rowrecs;       /* 18 */
    int32_t njac;                 /* 19 */
    int32_t nlin;                 /* 20 */
    /* The loaded matrix, column-wise over all rows (module rows first). */
    int32_t *colstart;            /* ncols + 1 */
    int32_t *rowind;
    double *coef;
    char *rowtype;                /* codes 0 N, 1 G, 2 L, 3 E, 4 R */
    double *rhs, *range;
    double *lb, *ub;
    int32_t nents;
    char *enttype;
    int32_t *entcol;
    double *entlim;
    int32_t nsos;
    char *sostype;
    int32_t *sosstart;            /* nsos + 1 */
    int32_t *soscol;
    double *soswt;
    char **rownames;              /* names of the module rows, or null */
} vlnl_eval;

#endif
