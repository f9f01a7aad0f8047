/* A test solver module: it receives the runtime's matrix interface through
 * the matrix-interface service, loads the current problem with its own
 * solver operations, writes down everything its load operation received
 * (sizes, columns with their names, objective, bounds and coefficients,
 * rows, entities, ordered sets), reverses the column order with the
 * runtime's reordering and writes the matrix down again, and answers the
 * solution queries with values derived from the positions, so that the
 * test can check that every value reaches the right variable or
 * constraint. The layouts below are those a solver module is given; they
 * are written out here as an outside module has to. */
#include <math.h>
#include <stdarg.h>

#include "tmcommon.h"

/* Stands in for a solver by recording text instead of solving. The runtime calls tm_matrixif with
   a getter that supplies mif; tmsolve then passes ops to loadmat, and tms_load appends the matrix
   to report before and after reversing its columns. tmreport hands that text out and empties the
   buffer, and tmunload asks the runtime to unload the matrix. The interface pointers, the report
   and the counters are statics, so all contexts in the process share them. */
typedef struct tmdesc {
    int32_t ncols, nrows, nnz;
    double objrhs;
    double *obj;
    char *rowtype;
    double *rhs;
    double *range;
    int32_t *colstart;
    int32_t *collen;
    int32_t *rowind;
    double *coef;
    double *lb, *ub;
    int32_t nents;
    char *enttype;
    int32_t *entcol;
    double *entlim;
    int32_t nsos, nsosnnz;
    char *sostype;
    /* Read as nsos + 1 entries, because a set ends where the next one starts: with 0, 2, 5 the
       second set covers entries 2 to 4. */
    int32_t *sosstart;
    int32_t *soscol;
    double *soswt;
    int32_t nnzall;
    int32_t *colstartw;
    int32_t nsosnnzall;
    int32_t *sosstartw;
} tmdesc;

typedef struct tmops {
    char letters[16];
    int (*load)(TRNMcontext *ctx, void *handle, void *desc);
    void (*release)(TRNMcontext *ctx, void *handle);
    double (*colvalue)(TRNMcontext *ctx, void *handle, int kind, int col);
    double (*rowvalue)(TRNMcontext *ctx, void *handle, int kind, int row);
} tmops;

/* The getter's table is read through this layout, so the order and signatures of the members must
   agree with the runtime's table; moving one member would make calls reach a different function. */
typedef struct tmmatrixif {
    int (*loadmat)(TRNMcontext *ctx, void *obj, void **extra, int flags, const tmops *ops,
                   void *handle);
    int (*reordermat)(TRNMcontext *ctx, tmdesc *d, const int32_t *order);
    int (*getvarnum)(TRNMcontext *ctx, void *v);
    int (*getsolverbinding)(TRNMcontext *ctx, const tmops **ops, void **handle);
    void (*getmatsizes)(TRNMcontext *ctx, int *ncols, int *nrows, int *nsos, int *nents);
    int (*getmatcol)(TRNMcontext *ctx, int index, void **v, int *col);
    void *(*nextmatrow)(TRNMcontext *ctx, void *c, void **out, int *row);
    int (*genmatnames)(TRNMcontext *ctx, void *obj, void **extra, int anon);
    const char *(*getmatname)(TRNMcontext *ctx, int kind, int index);
    void *(*getobjctr)(TRNMcontext *ctx);
    void (*setprobstat)(TRNMcontext *ctx, int status, double objval);
    void *(*nextproblemctr)(TRNMcontext *ctx, void **c);
    int (*getmatstatus)(TRNMcontext *ctx);
    void (*unloadmat)(TRNMcontext *ctx);
    int (*setsolverbinding)(TRNMcontext *ctx, const tmops *ops, void *handle);
    void *(*nextmatsos)(TRNMcontext *ctx, void *c, void **out, int *nsos);
    void (*unassigned)(void);
} tmmatrixif;

static TRNMnifct vl;
static const tmmatrixif *mif;

/* ---- The report -------------------------------------------------------- */

static char report[16384];
/* Length of the text without its closing zero; it stays below the buffer size, so vsnprintf has at
   least one byte to write to. */
static size_t reportlen;

static void say(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(report + reportlen, sizeof report - reportlen, fmt, ap);
    va_end(ap);
    /* vsnprintf returns the length it wanted, not what fitted. With 4 bytes left, a text of 10
       characters adds only 3, and later calls then add nothing. */
    if (n > 0)
        reportlen += (size_t)n < sizeof report - reportlen ? (size_t)n : sizeof report - reportlen - 1;
}

static void say_real(double v)
{
    /* Infinities and finite values from 1e308 upwards print alike, so the report does not depend
       on which of them stands for no bound. */
    if (v >= 1e308)
        say("inf");
    else if (v <= -1e308)
        say("-inf");
    else
        say("%g", v);
}

/* Callers use kind 0 for columns, 1 for rows and 2 for ordered sets. The "?" keeps a null pointer
   away from %s. */
static const char *name_of(TRNMcontext *ctx, int kind, int index)
{
    const char *n = mif->getmatname(ctx, kind, index);
    return n ? n : "?";
}

static void say_columns(TRNMcontext *ctx, const tmdesc *d, const int32_t *start)
{
    for (int j = 0; j < d->ncols; j++) {
        say("C %s obj=", name_of(ctx, 0, j));
        say_real(d->obj ? d->obj[j] : 0);
        /* lb stands for both bounds: ub is read without a test of its own, so a description has to
           supply the two together. */
        if (d->lb) {
            say(" lb=");
            say_real(d->lb[j]);
            say(" ub=");
            say_real(d->ub[j]);
        }
        if (start && d->collen) {
            say(" :");
            /* A column's length comes from collen, not from the next start, so gaps between
               columns do no harm: start 4 and length 3 read entries 4, 5 and 6. */
            for (int k = start[j]; k < start[j] + d->collen[j]; k++)
                say(" %s=%g", name_of(ctx, 1, d->rowind[k]), d->coef[k]);
        }
        say("\n");
    }
}

static void say_rows_and_sets(TRNMcontext *ctx, const tmdesc *d)
{
    for (int i = 0; d->rowtype && i < d->nrows; i++)
        say("R %s %c %g\n", name_of(ctx, 1, i), d->rowtype[i], d->rhs[i]);
    for (int e = 0; e < d->nents; e++)
        say("E %c %s %g\n", d->enttype[e], name_of(ctx, 0, d->entcol[e]), d->entlim[e]);
    const int32_t *ss = d->sosstart ? d->sosstart : d->sosstartw;
    for (int s = 0; ss && s < d->nsos; s++) {
        say("S %s %c :", name_of(ctx, 2, s), d->sostype[s]);
        for (int k = ss[s]; k < ss[s + 1]; k++)
            say(" %s=%g", name_of(ctx, 0, d->soscol[k]), d->soswt[k]);
        say("\n");
    }
}

static void say_matrix(TRNMcontext *ctx, const tmdesc *d, const char *what)
{
    /* Adding 0.0 turns a negative zero into a plain zero, which %g would otherwise print as "-0". */
    say("%s cols=%d rows=%d nnz=%d all=%d ents=%d sos=%d sosnnz=%d objrhs=%g\n", what,
        d->ncols, d->nrows, d->nnz, d->nnzall, d->nents, d->nsos, d->nsosnnz, d->objrhs + 0.0);
    say_columns(ctx, d, d->colstart ? d->colstart : d->colstartw);
    say_rows_and_sets(ctx, d);
}

/* Every column's variable knows its (new) column, in both tables. */
static int column_mismatches(TRNMcontext *ctx, int ncols)
{
    int bad = 0;
    for (int j = 0; j < ncols; j++) {
        void *v = NULL;
        int col = -1;
        /* The tests run left to right, so v is filled by getmatcol before vlgetvarcol receives it.
           A column that fails several tests still counts once. */
        if (mif->getmatcol(ctx, j, &v, &col) != j + 1 || col != j || vl->vlgetvarcol(ctx, v) != j)
            bad++;
    }
    return bad;
}

/* ---- Solver operations ----------------------------------------------------- */

static int loads, releases;

static int tms_load(TRNMcontext *ctx, void *handle, void *descv)
{
    tmdesc *d = (tmdesc *)descv;
    loads++;
    /* Has to come before the first say_matrix, which looks the names up through getmatname. */
    mif->genmatnames(ctx, (void *)1, NULL, 0);
    say_matrix(ctx, d, "load");
    if (d->ncols > 1 && d->lb) {
        int32_t *order = (int32_t *)malloc((size_t)d->ncols * sizeof(int32_t));
        /* Three columns give 2, 1, 0. A reversal is its own inverse, so the result is the same
           whether order maps new positions to old ones or old to new. */
        for (int j = 0; j < d->ncols; j++)
            order[j] = d->ncols - 1 - j;
        int r = mif->reordermat(ctx, d, order);
        free(order);
        say_matrix(ctx, d, r ? "reorder refused" : "reversed");
        say("mismatches=%d\n", column_mismatches(ctx, d->ncols));
    }
    return 0;
}

static void tms_release(TRNMcontext *ctx, void *handle)
{
    releases++;
    say("released\n");
}

static double tms_colvalue(TRNMcontext *ctx, void *handle, int kind, int col)
{
    /* Column 2 answers 3 for kind 0 and -0.3 for other kinds, so the sign tells the two queries
       apart. */
    return kind == 0 ? col + 1 : -(col + 1) / 10.0;
}

static double tms_rowvalue(TRNMcontext *ctx, void *handle, int kind, int row)
{
    /* Row 2 answers 102 or 202; the two ranges stay apart for up to 100 rows. */
    return kind == 0 ? 100 + row : 200 + row;
}

static const tmops ops = {"NGLER12+IBPSR\0\0", tms_load, tms_release, tms_colvalue,
                          tms_rowvalue};
/* Only its address matters, as a non-null handle that the operations above ignore. */
static int handle_word;

/* ---- Language functions ----------------------------------------------------- */

/* tmsolve(objective, flags): load the current problem and, when it was
 * taken, record an optimal status with objective value 42.5. */
static int tm_solve(TRNMcontext *ctx, void *libctx)
{
    /* The first argument lies on top of the stack, so the objective is popped before the flags. */
    void *obj = TRNM_POP_REF(ctx);
    int flags = TRNM_POP_INT(ctx);
    int r = mif ? mif->loadmat(ctx, obj, NULL, flags, &ops, &handle_word) : -3;
    if (r == 0)
        mif->setprobstat(ctx, 3, 42.5);
    int nc = -1, nr = -1, ns = -1, ne = -1;
    if (mif)
        mif->getmatsizes(ctx, &nc, &nr, &ns, &ne);
    /* loads is not cleared by tmreport, so it counts the loads since the library was loaded, while
       the text starts afresh. */
    say("loadmat=%d loads=%d sizes=%d,%d,%d,%d status=%d\n", r, loads, nc, nr, ns, ne,
        mif ? mif->getmatstatus(ctx) : -1);
    TRNM_PUSH_INT(ctx, r);
    return TRNM_RT_OK;
}

/* tmreport: what happened since the last report. */
static int tm_report(TRNMcontext *ctx, void *libctx)
{
    TRNM_PUSH_STRING(ctx, vl->vldictword(ctx, report));
    reportlen = 0;
    /* Clearing reportlen alone would leave the old text readable, and a second tmreport in a row
       would return it again. */
    report[0] = 0;
    return TRNM_RT_OK;
}

static int tm_unload(TRNMcontext *ctx, void *libctx)
{
    mif->unloadmat(ctx);
    return TRNM_RT_OK;
}

static TRNMdsofct fcts[] = {
    {"tmsolve", 1000, TRNM_TYP_INT, 2, "ci", tm_solve},
    {"tmreport", 1001, TRNM_TYP_STRING, 0, "", tm_report},
    {"tmunload", 1002, TRNM_TYP_NOT, 0, "", tm_unload},
};

static int tm_matrixif(TRNMmatrixgetter getter, void *user)
{
    /* Starting from NULL leaves mif null when the getter stores nothing, and tmsolve then answers
       -3 instead of calling through it. */
    void *table = NULL;
    int r = getter(user, 0, 0, &table);
    mif = (const tmmatrixif *)table;
    return r;
}

static TRNMdsoserv services[] = {
    {TRNM_SRV_MATRIXIF, (void *)tm_matrixif},
};

static TRNMdsointer interf = {0, NULL, 3, fcts, 0, NULL, 1, services};

DSO_INIT tmsolver_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interfp)
{
    vl = nifct;
    *interver = TRNM_NIVERS;
    *libver = TRNM_MKVER(1, 0, 0);
    *interfp = &interf;
    return 0;
}
