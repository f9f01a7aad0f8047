/*
 * Matrix generation and the solver interface: the runtime numbers the
 * columns, rows, special ordered sets and integer-type entities of the
 * current problem, keeps the numbering in the variables and constraints,
 * and hands a column-wise matrix description to the load operation of the
 * solver table a language module binds. Modules reach all of it through
 * the matrix interface table `vlmatrixif` (module service 7).
 *
 * Implemented in vlmatrix.cpp (numbering, generation, loading, reordering),
 * vlmatif.cpp (the interface table and its queries), vlmatnames.cpp (the
 * names of columns, rows and SOS), vlsolution.cpp (solution values read
 * back through the bound solver), vlexport.cpp (LP and MPS texts) and
 * vlexportkeep.cpp (modules' rows and the solution around an export).
 */
#ifndef VORLA_VLMATRIX_H
#define VORLA_VLMATRIX_H

#include "vllinexp.h"

/* Column-wise matrix description given to a solver's load operation. */
typedef struct vlmatrixdesc {
    int32_t ncols, nrows, nnz; /* nnz -1 in the wide form */
    double objrhs;
    double *obj;
    char *rowtype;
    double *rhs;
    double *range; /* always null */
    int32_t *colstart;
    int32_t *collen;
    int32_t *rowind;
    double *coef;
    double *lb, *ub;
    int32_t nents;
    char *enttype;
    int32_t *entcol;
    double *entlim;
    int32_t nsos, nsosnnz; /* nsosnnz -1 in the wide form */
    char *sostype;
    int32_t *sosstart;
    int32_t *soscol;
    double *soswt;
    int32_t nnzall;
    int32_t *colstartw;
    int32_t nsosnnzall;
    int32_t *sosstartw;
} vlmatrixdesc;

#define VLMAT_INF 1.7976931348623157e308
#define VLMAT_FREELB (-1.7976931348623158e307)

/* The matrix interface, in slot order. */
typedef struct vlmatrixif {
    int (*loadmat)(TRNMcontext *ctx, void *obj, void **extra, int flags, const vlsolverops *ops,
                   void *handle);
    int (*reordermat)(TRNMcontext *ctx, vlmatrixdesc *d, const int32_t *order);
    int (*getvarnum)(TRNMcontext *ctx, vlmpvar *v);
    int (*getsolverbinding)(TRNMcontext *ctx, const vlsolverops **ops, void **handle);
    void (*getmatsizes)(TRNMcontext *ctx, int *ncols, int *nrows, int *nsos, int *nents);
    int (*getmatcol)(TRNMcontext *ctx, int index, vlmpvar **v, int *col);
    vllinctr *(*nextmatrow)(TRNMcontext *ctx, vllinctr *c, vllinctr **out, int *row);
    int (*genmatnames)(TRNMcontext *ctx, void *obj, void **extra, int anon);
    const char *(*getmatname)(TRNMcontext *ctx, int kind, int index);
    vllinctr *(*getobjctr)(TRNMcontext *ctx);
    void (*setprobstat)(TRNMcontext *ctx, int status, double objval);
    vllinctr *(*nextproblemctr)(TRNMcontext *ctx, vllinctr **c);
    int (*getmatstatus)(TRNMcontext *ctx);
    void (*unloadmat)(TRNMcontext *ctx);
    int (*setsolverbinding)(TRNMcontext *ctx, const vlsolverops *ops, void *handle);
    vllinctr *(*nextmatsos)(TRNMcontext *ctx, vllinctr *c, vllinctr **out, int *nsos);
    void (*unassigned)(void);
} vlmatrixif;

extern const vlmatrixif vl_matrixif;

/* ---- Generation (vlmatrix.cpp) -------------------------------------------------- */
int loadmat(TRNMcontext *ctx, void *obj, void **extra, int flags, const vlsolverops *ops,
            void *handle);
int reordermat(TRNMcontext *ctx, vlmatrixdesc *d, const int32_t *order);
/* Computes the matrix of pb (objective 1: the problem's own); 0 or -1. */
int cptsizmat(TRNMcontext *ctx, vlmpproblem *pb, void *obj, void **extra, int force);
void dropmat_mx(TRNMcontext *ctx, vlmpproblem *pb);
/* Makes pb's numbering the one written into the variables. */
void mat_activate(TRNMcontext *ctx, vlmpproblem *pb);
/* A variable record is being freed: no problem's column map keeps it. */
void mat_forgetvar(TRNMcontext *ctx, vlmpvar *v);
/* The column of v in pb (-1 none), whether or not pb is active. */
int mat_varcol(TRNMcontext *ctx, vlmpproblem *pb, const vlmpvar *v);
/* The objective an argument names (1: the problem's own). */
vllinctr *mat_objective(vlmpproblem *pb, void *obj);

/* ---- Interface queries (vlmatif.cpp) --------------------------------------------- */
int vlgetvarcol(TRNMcontext *ctx, void *var);
int vlgetctrrow(TRNMcontext *ctx, void *ctr);
int vlgenmatnames(TRNMcontext *ctx, void *obj, void **extra, int anon);
const char *vlgetmatname(TRNMcontext *ctx, int kind, int index);

/* ---- Solution values (vlsolution.cpp) -------------------------------------------- */
double vlgetobjval(TRNMcontext *ctx);
double vlgetvsol(TRNMcontext *ctx, void *var);
double vlgetcsol(TRNMcontext *ctx, void *ctr);
double vlgetrcost(TRNMcontext *ctx, void *var);
double vlgetdual(TRNMcontext *ctx, void *ctr);
double vlgetslack(TRNMcontext *ctx, void *ctr);
double vlgetact(TRNMcontext *ctx, void *ctr);

/* ---- LP and MPS export (vlexport.cpp) ------------------------------------------- */
/* extra: columns the modules' rows need (zero-terminated) or null. */
int writelp(TRNMcontext *ctx, void *obj, int anon, int maximise, void **extra);
int showprob_mps(TRNMcontext *ctx, void *obj, int anon, int maximise, void **extra);
int vlexportprob(TRNMcontext *ctx, const char *options, const char *fname, void *obj);

#endif
