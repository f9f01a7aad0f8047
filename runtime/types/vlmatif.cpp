/*
 * The matrix interface that solver modules receive (module service 7):
 * the table of operations in slot order and its queries over the current
 * problem's numbering (sizes, columns, rows, SOS, the objective, the
 * solver binding and the solution status), plus the module interface
 * entries that map variables and constraints to matrix positions.
 */
#include <string.h>

#include "vldso.h"
#include "vlexportkeep.h"
#include "vlmatrix.h"

// Answers a solver module's queries about the problem current in the context, and tells modules
// where a variable or constraint sits in its matrix. Queries that need the problem fetch it
// through cur and turn a missing one into a zero, null or error result. The constraint walks share
// first_after and the sign of the row field: 0 and up is a matrix row, -1 is no place, -2 and
// below is an SOS. Solvers reach the operations through the vl_matrixif table, which is registered
// when the library loads.
static vlmpproblem *cur(TRNMcontext *ctx)
{
    return ctx ? vlcurprob(ctx) : nullptr;
}

static int getvarnum(TRNMcontext *ctx, vlmpvar *v)
{
    return v ? v->serial : vlmp_state(ctx->model)->serialcount;
}

static int getsolverbinding(TRNMcontext *ctx, const vlsolverops **ops, void **handle)
{
    vlmpproblem *pb = cur(ctx);
    if (!pb || !pb->solver)
        return 1;
    if (ops)
        *ops = pb->solver;
    if (handle)
        *handle = pb->handle;
    return 0;
}

static void getmatsizes(TRNMcontext *ctx, int *ncols, int *nrows, int *nsos, int *nents)
{
    vlmpproblem *pb = cur(ctx);
    if (ncols)
        *ncols = pb ? pb->ncols : 0;
    if (nrows)
        *nrows = pb ? pb->nrows : 0;
    if (nsos)
        *nsos = pb ? pb->nsos : 0;
    if (nents)
        *nents = pb ? pb->nents : 0;
}

/* A freed column's placeholder is never handed out: its variable is null. */
static int getmatcol(TRNMcontext *ctx, int index, vlmpvar **v, int *col)
{
    vlmpproblem *pb = cur(ctx);
    if (!pb || !pb->colmap || index < 0 || index >= pb->ncols)
        return 0;
    vlmpvar *x = pb->colmap[index];
    if (v)
        *v = x == &pb->placeholder ? nullptr : x;
    if (col)
        *col = index;
    // Returns the next index to ask for, so a walk starts at 0 and ends on 0: with 3 columns,
    // index 2 returns 3 and index 3 returns 0.
    return index + 1;
}

static vllinctr *first_after(vlmpproblem *pb, vllinctr *c)
{
    return c ? c->next : pb->ctrs;
}

static vllinctr *nextmatrow(TRNMcontext *ctx, vllinctr *c, vllinctr **out, int *row)
{
    vlmpproblem *pb = cur(ctx);
    if (!pb || pb->nrows == 0)
        return nullptr;
    for (c = first_after(pb, c); c; c = c->next)
        if (c->row >= 0) {
            if (out)
                *out = c;
            if (row)
                *row = c->row;
            return c;
        }
    return nullptr;
}

static vllinctr *nextmatsos(TRNMcontext *ctx, vllinctr *c, vllinctr **out, int *nsos)
{
    vlmpproblem *pb = cur(ctx);
    if (!pb || pb->nsos == 0)
        return nullptr;
    for (c = first_after(pb, c); c; c = c->next)
        if (c->row < -1) {
            if (out)
                *out = c;
            // Undoes the SOS encoding of the row field: -2 is SOS 0, -3 is SOS 1.
            if (nsos)
                *nsos = -(c->row + 2);
            return c;
        }
    return nullptr;
}

static vllinctr *getobjctr(TRNMcontext *ctx)
{
    vlmpproblem *pb = cur(ctx);
    return pb ? pb->objective : nullptr;
}

static void setprobstat(TRNMcontext *ctx, int status, double objval)
{
    vlmpproblem *pb = cur(ctx);
    if (!pb)
        return;
    // Replaces just the solution bits; the other status flags survive whatever the solver passes.
    pb->status = (pb->status & ~PB_SOLMASK) | ((uint32_t)status & PB_SOLMASK);
    pb->objval = objval;
    vlsol_keep(pb);
}

static vllinctr *nextproblemctr(TRNMcontext *ctx, vllinctr **c)
{
    vlmpproblem *pb = cur(ctx);
    if (!pb || !c)
        return nullptr;
    // Pending constraints are passed over. At the end *c becomes null, so a further call starts
    // again from the first constraint.
    vllinctr *x = first_after(pb, *c);
    while (x && (x->type & CT_PENDING))
        x = x->next;
    *c = x;
    return x;
}

static int getmatstatus(TRNMcontext *ctx)
{
    vlmpproblem *pb = cur(ctx);
    if (!pb || pb->ncols > 0)
        return 0;
    int32_t w;
    // Copies the leading bytes of objval as an integer; this is a reinterpretation, not a numeric
    // conversion.
    memcpy(&w, &pb->objval, sizeof w);
    return w;
}

static void unloadmat(TRNMcontext *ctx)
{
    vlmpproblem *pb = cur(ctx);
    if (!pb)
        return;
    dropmat_mx(ctx, pb);
    unloadmat_body(ctx, pb);
}

static int setsolverbinding(TRNMcontext *ctx, const vlsolverops *ops, void *handle)
{
    vlmpproblem *pb = cur(ctx);
    // Replaces parts of an existing binding and refuses to create one. A null argument keeps the
    // current value, and the old solver's release is not called here.
    if (!pb || !pb->solver)
        return 1;
    if (ops)
        pb->solver = ops;
    if (handle)
        pb->handle = handle;
    return 0;
}

static void unassigned(void) {}

// Slots are filled by position, so the order must match vlmatrixif; swapping two entries would
// make solvers call the wrong operation.
const vlmatrixif vl_matrixif = {
    loadmat,        reordermat,   getvarnum,      getsolverbinding, getmatsizes,
    getmatcol,      nextmatrow,   vlgenmatnames,  vlgetmatname,     getobjctr,
    setprobstat,    nextproblemctr, getmatstatus, unloadmat,        setsolverbinding,
    nextmatsos,     unassigned,
};

int vlgetvarcol(TRNMcontext *ctx, void *var)
{
    vlmpproblem *pb = cur(ctx);
    vlmpvar *v = (vlmpvar *)var;
    if (!pb || !v)
        return -1;
    // A variable has one col field, which is read directly just for the active problem; for
    // another problem the column is looked up.
    if (vlmp_state(ctx->model)->active == pb)
        return v->col;
    return mat_varcol(ctx, pb, v);
}

int vlgetctrrow(TRNMcontext *ctx, void *ctr)
{
    vlmpproblem *pb = cur(ctx);
    vllinctr *c = (vllinctr *)ctr;
    if (!pb || !c || (c->type & CT_PENDING) || (c->type & CT_PBMASK) != ((uint32_t)pb->number & CT_PBMASK))
        return -1;
    // Passed on undecoded, so an SOS constraint yields -2 or below and one without a place yields
    // -1, the same as the error answer.
    return c->row;
}

__attribute__((constructor)) static void install_matrixif(void)
{
    vlsetmatrixif((void *)&vl_matrixif);
}
