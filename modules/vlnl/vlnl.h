/*
 * vlnl: the nonlinear-expressions module. It gives models the type
 * `nlctr` (expressions of decision variables, constants, operators and
 * mathematical functions, optionally compared with zero as constraints),
 * the problem extension `mpproblem.nl` that holds the stated nonlinear
 * constraints and initial values of a problem, evaluation with first and
 * second derivatives, and the table through which solver modules build
 * evaluation structures.
 *
 * This header holds what the module's files share: the records of the
 * per-run storage, the tree nodes, the per-model context and the internal
 * operations of each file.
 */
#ifndef VORLA_VLNL_H
#define VORLA_VLNL_H

#include <stdint.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "trnm_ni.h"
#include "vlnl_srv.h"
#include "vlnl_msgs.h"

#define VLNL_NIVERSION 5015
#define VLNL_VERSION 1006002 /* 1.6.2 */
#define VLNL_MINVERSION 1002000

/* ---- Tree nodes ----------------------------------------------------------------- */

enum nlkind {
    NK_CONST = 1, NK_VAR, NK_NEG, NK_SUM, NK_PROD, NK_QUOT, NK_IDIV, NK_MOD, NK_POW,
    NK_POWC, NK_CPOW, NK_FLOOR, NK_CEIL, NK_ROUND, NK_ABS, NK_SQRT, NK_EXP, NK_LN, NK_LOG,
    NK_TAN, NK_SIN, NK_COS, NK_ATAN, NK_ASIN, NK_ACOS, NK_LIST, NK_TOKEN, NK_SIGN
};

#define NS_LEAF 0x00u
#define NS_UNARY 0x40u
#define NS_BINARY 0x80u
#define NS_LIST 0xc0u
#define NS_MASK 0xc0u

struct nlcell;

/* NL_NODEUNITS storage units. Word 0: kind (bits 0-5), shape (6-7), workspace
 * offset (8-31; for a variable leaf of a built structure, its column + 1). */
struct nlnode {
    uint32_t kw;
    union {
        void *var;     /* variable leaf: a counted reference */
        nlnode *a;     /* unary operand, first operand */
        nlcell *first; /* list */
        int32_t token; /* token leaf */
    };
    union {
        double d;      /* constant, coefficient, exponent or base */
        struct {
            union {
                nlnode *b;     /* second operand */
                nlcell *last;  /* list */
                void *tdata;   /* token data */
            };
            void *tentry;      /* token: the registered entry */
        } p;
    };
};

struct nlcell {
    nlcell *next;
    nlnode *e;
};

static inline int nk(const nlnode *n) { return (int)(n->kw & 0x3f); }
static inline uint32_t nshape(const nlnode *n) { return n->kw & NS_MASK; }
static inline uint32_t noff(const nlnode *n) { return n->kw >> 8; }

/* ---- Records -------------------------------------------------------------------- */

#define NF_TYPE 0x7u
#define NF_STATED 0x40u
#define NF_HIDDEN 0x80u
#define NF_CHANGED 0x100u
#define NF_CLASS 0xe00u
#define NF_NL 0x200u
#define NF_QUAD 0x400u
#define NF_TOKEN 0x800u

struct nlctr {
    uint32_t flags; /* bits 16-31: index of the problem it is stated in */
    int32_t refs;
    int32_t row;
    nlnode *tree;
};

typedef int (*vlnl_initvalhandler)(TRNMcontext *ctx, void *data, void *var, double value);

struct nlprob {
    int32_t index;
    int32_t changed;
    nlcell *ctrs;     /* cells of nlctr records (e = the record) */
    nlcell *initvals; /* cells of variable nodes (or constant nodes) */
    void *initval_data;
    vlnl_initvalhandler initval_handler;
};

/* A registered external token's operations. */
struct vlnl_tokenops {
    void *data;
    void *(*copy)(TRNMcontext *ctx, int id, void *data, void *ndata);
    void (*release)(TRNMcontext *ctx, int id, void *data, void *ndata);
    double (*eval)(TRNMcontext *ctx, int id, void *data, void *ndata, int *status);
    int (*classify)(TRNMcontext *ctx, int id, void *state, void *data, void *ndata, int mode,
                    int row);
};

struct vlnl_token {
    int32_t id;
    vlnl_tokenops *ops;
};

/* ---- Storage -------------------------------------------------------------------- */

#define NL_BLOCKUNITS 1000

struct nlblock {
    double units[NL_BLOCKUNITS];
    int32_t count;
    nlblock *prev;
};

typedef double (*vlnl_solprovider)(void *data, void *var);

/* A row name entry: a text set by setname, or a source position. */
struct nlname {
    std::string text;
    int32_t position; /* -1 when text is the name */
};

struct vlnl_ctx {
    int32_t nlprob_slot;
    int32_t oom;
    nlblock *blocks;
    void *freelist[5]; /* by size in units: 1 to NL_MAXUNITS */
    int32_t nlprob_cap, nlprob_free;
    uintptr_t *nlprob_table;
    int32_t last_position;
    std::unordered_map<const nlctr *, nlname> *names;
    std::vector<vlnl_token> *tokens;
    vlnl_solprovider solprov;
    void *soldata;
    int32_t exprs_made; /* an expression node was made in the run */
    struct nlexport *exporting; /* rows of an exportprob under way (vlnl_export.cpp) */
};

extern const TRNMnitable *vlnl_ni;
extern const void *vlnl_mxif; /* the runtime's matrix interface */
extern const double vlnl_ln10;

/* ---- Messages and storage (vlnl_store.cpp) ----------------------------------- */
void vlnl_msg(TRNMcontext *ctx, const char *fmt, ...);    /* translated */
void vlnl_rawmsg(TRNMcontext *ctx, const char *fmt, ...); /* untranslated */
void *nl_alloc(TRNMcontext *ctx, vlnl_ctx *c, int units); /* zeroed; null after the message */
void nl_free(vlnl_ctx *c, void *piece, int units);
void nl_freeblocks(vlnl_ctx *c);
nlprob *nl_curprob(TRNMcontext *ctx, vlnl_ctx *c);
nlprob *nl_probof(vlnl_ctx *c, const nlctr *r);

/* Pieces in whole 8-byte units: nodes and expression records share a
 * size, cells and problem records have their own. */
#define NL_UNITSOF(T) ((int)((sizeof(T) + 7) / 8))
#define NL_NODEUNITS NL_UNITSOF(nlnode)
#define NL_CELLUNITS NL_UNITSOF(nlcell)
#define NL_PROBUNITS NL_UNITSOF(nlprob)
#define NL_MAXUNITS 5
static_assert(sizeof(nlctr) <= sizeof(nlnode), "expression records are cut as nodes");
static_assert(NL_NODEUNITS <= NL_MAXUNITS && NL_CELLUNITS <= NL_MAXUNITS &&
                  NL_PROBUNITS <= NL_MAXUNITS,
              "one free list per piece size");

/* ---- Trees (vlnl_tree.cpp) ----------------------------------------------------- */
nlnode *nl_node(TRNMcontext *ctx, vlnl_ctx *c, uint32_t kw);
nlnode *nl_const(TRNMcontext *ctx, vlnl_ctx *c, double v);
nlnode *nl_varleaf(TRNMcontext *ctx, vlnl_ctx *c, void *var, double coef);
nlnode *nl_unary(TRNMcontext *ctx, vlnl_ctx *c, int kind, nlnode *a, double d);
nlnode *nl_binary(TRNMcontext *ctx, vlnl_ctx *c, int kind, nlnode *a, nlnode *b);
nlcell *nl_cell(TRNMcontext *ctx, vlnl_ctx *c, nlnode *e);
void nl_freetree(TRNMcontext *ctx, vlnl_ctx *c, nlnode *t);
nlnode *nl_copytree(TRNMcontext *ctx, vlnl_ctx *c, const nlnode *t, int *failed);
nlctr *nl_newrec(TRNMcontext *ctx, vlnl_ctx *c);
void nl_release(TRNMcontext *ctx, vlnl_ctx *c, nlctr *r); /* one reference */
static inline bool nl_iszero(const nlctr *r) { return !r || !r->tree; }
/* Linear expression into target (or a new record); null for zero without
 * type; *failed after out of memory. */
nlctr *nl_fromlinear(TRNMcontext *ctx, vlnl_ctx *c, void *lin, nlctr *target, int *failed);
/* The operators; each returns 0, 3 or 11 and leaves the result in *res. */
int nl_sum(TRNMcontext *ctx, vlnl_ctx *c, nlctr *a, nlctr *b, nlctr **res);
int nl_negate(TRNMcontext *ctx, vlnl_ctx *c, nlctr *a);
int nl_product(TRNMcontext *ctx, vlnl_ctx *c, nlctr *a, nlctr *b, nlctr **res);
int nl_quotient(TRNMcontext *ctx, vlnl_ctx *c, nlctr *a, nlctr *b, int kind, nlctr **res);
int nl_power(TRNMcontext *ctx, vlnl_ctx *c, nlctr *a, nlctr *b, nlctr **res);
int nl_powreal(TRNMcontext *ctx, vlnl_ctx *c, nlctr *a, double r, nlctr **res);
int nl_realpow(TRNMcontext *ctx, vlnl_ctx *c, double r, nlctr *a, nlctr **res);
int nl_compare(TRNMcontext *ctx, vlnl_ctx *c, nlctr *a, nlctr *b, int type, nlctr **res);
int nl_function(TRNMcontext *ctx, vlnl_ctx *c, int kind, nlctr *x, nlctr **res);
int nl_state(TRNMcontext *ctx, vlnl_ctx *c, nlctr *r);
void nl_markexpr(nlctr *r); /* type and bits 8-15 cleared, changed set */
void nl_markprob(TRNMcontext *ctx, vlnl_ctx *c, nlctr *r);

/* ---- Evaluation (vlnl_eval.cpp) ------------------------------------------------ */
/* Tree value with the solution provider or the current solution. */
double nl_evaltree(TRNMcontext *ctx, vlnl_ctx *c, const nlnode *t, int *status,
                   const char **name);
int nl_evalfunc(TRNMcontext *ctx, vlnl_eval *s, int index, const double *x, double *res);
int nl_evalgrad(TRNMcontext *ctx, vlnl_eval *s, int index, double *grad, const double *x,
                double *value, int dense);
int nl_evalhess(TRNMcontext *ctx, vlnl_eval *s, double *out, double sigma,
                const double *lambda, const double *x);
int nl_addlaghess(TRNMcontext *ctx, vlnl_eval *s, double *out, const double *d, double sigma,
                  const double *lambda, const double *x);

/* ---- Evaluation structure (vlnl_build.cpp) ------------------------------------- */
/* The build state and its variable index: the layout solver modules see
 * (vlnl_srv.h). */
typedef vlnl_varentry nlvarentry;
struct nlbuild : vlnl_buildstate {};

/* Private part of a structure, behind the public fields. */
struct vlnl_evalx {
    vlnl_eval pub;
    nlbuild *state;
    int32_t wslen;
    double *ws;        /* wslen partials, then ncols of gradient scratch, then
                        * the point of the last second-order sweep */
    int32_t havex;
    int32_t *rowstart; /* row-wise over all rows: nrows + 1 */
    int32_t *rowcol;
    double *rowval;    /* linear coefficients; 0 for entries of nonlinear rows */
    int32_t nhess;     /* entries of the sparse Hessian structure */
    int32_t *hstart, *hrow;
    void **colvars;    /* the variable of each column */
};

int nl_classify(TRNMcontext *ctx, nlbuild *st, nlnode *t, uint32_t mode, int row);
int nl_buildeval(TRNMcontext *ctx, vlnl_ctx *c, vlnl_eval **handle, int flags, void *objctr,
                 nlctr *obj, void **keep, vlnl_colorder order, void *odata);
void nl_freeevalparts(TRNMcontext *ctx, vlnl_eval *s, int mask);
void nl_freeeval(TRNMcontext *ctx, void *s);
int nl_buildvarindex(TRNMcontext *ctx, vlnl_ctx *c, nlctr *obj, nlbuild *st, int flags,
                     void **keep);
void nl_freevarindex(TRNMcontext *ctx, nlbuild *st);
int nl_regvar(TRNMcontext *ctx, nlbuild *st, void *var, uint32_t mode, int row);
int nl_loadmatrix(TRNMcontext *ctx, void *handle, void *desc);
double nl_getcolsol(TRNMcontext *ctx, void *handle, int kind, int col);
double nl_getrowsol(TRNMcontext *ctx, void *handle, int kind, int row);
extern const void *vlnl_solverops;

/* ---- Linear and quadratic parts (vlnl_quadlin.cpp) --------------------------- */
double nl_constvalue(const nlnode *t);
/* Returns the number of distinct columns written to cols (ascending). */
int nl_lincoefs(TRNMcontext *ctx, const nlnode *t, double *coefs, char *marks, int32_t *cols,
                int n);
void nl_addcoef(double *coefs, int32_t *list, int32_t *count, double value, int32_t index);
int nl_quadlin(TRNMcontext *ctx, vlnl_ctx *c, nlctr *r, int mode, vlnl_qterm **terms,
               int *count, double *constant);
/* Column of a variable leaf in a built structure (-1 none). */
int nl_leafcol(TRNMcontext *ctx, const nlnode *n);

/* ---- Table, initial values, row names (vlnl_srvtab.cpp, vlnl_frame.cpp) ------ */
/* The data of service 5: the table, followed directly by the solver
 * operations record (16 type bytes, load, release, column value, row
 * value) with which vlnl takes part in matrix generation. */
struct vlnl_service {
    void *tab[VLNL_SRV_COUNT];
    struct {
        char letters[16];
        int (*load)(TRNMcontext *, void *, void *);
        void (*release)(TRNMcontext *, void *);
        double (*colvalue)(TRNMcontext *, void *, int, int);
        double (*rowvalue)(TRNMcontext *, void *, int, int);
    } ops;
};
extern vlnl_service vlnl_srvdata;
extern void **const vlnl_srvtab;
int vlnl_setinitval(TRNMcontext *ctx, void *libctx);
int nl_rowname(TRNMcontext *ctx, vlnl_ctx *c, const char *prefix, int number, const nlctr *r,
               char *buf, int size);

extern TRNMdsofct vlnl_fcts[];
/* exportprob's part of the module (vlnl_export.cpp); nl_exportdone drops
 * what an export left (the context's release). */
extern const TRNMexportext vlnl_exportext;
void nl_exportdone(vlnl_ctx *c);
extern const int vlnl_nbfcts;

#endif
