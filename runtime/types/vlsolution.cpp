/*
 * Solution values of the current problem, asked from the bound solver
 * each time they are read (nothing is cached): the objective value,
 * primal values and reduced costs of columns, duals and slacks of rows,
 * and activities and values of constraints, which are computed from the
 * primal values when the solver offers no row operation or the
 * constraint is not a row of the current problem. Columns of a problem
 * whose numbering is not the active one are found through its
 * serial-to-column index, so its values stay readable.
 */
#include "vlmatrix.h"
#include "vlopcodes.h"

static vlmpproblem *solved(TRNMcontext *ctx)
{
    vlmpproblem *pb = ctx ? vlcurprob(ctx) : nullptr;
    return pb && (pb->status & 1) && pb->solver ? pb : nullptr;
}

static double colvalue(TRNMcontext *ctx, vlmpvar *v, int kind)
{
    vlmpproblem *pb = solved(ctx);
    int j = pb && v ? mat_varcol(ctx, pb, v) : -1;
    if (j < 0 || j >= pb->ncols)
        return 0;
    return pb->solver->colvalue(ctx, pb->handle, kind, j);
}

/* The row of c in the current problem with a row operation, or -1. */
static int solver_row(vlmpproblem *pb, const vllinctr *c)
{
    if (!pb || !c || !pb->solver->rowvalue || (c->type & CT_PENDING))
        return -1;
    if ((c->type & CT_PBMASK) != ((uint32_t)pb->number & CT_PBMASK))
        return -1;
    return c->row >= 0 && c->row < pb->nrows ? c->row : -1;
}

/* Sum of coefficient times primal value over the column terms. */
static double terms_value(TRNMcontext *ctx, const vllinctr *c)
{
    double s = 0;
    for (vlterm *t = c->exp ? c->exp->first : nullptr; t; t = t->next)
        if (t->var)
            s += t->coef * colvalue(ctx, t->var, 0);
    return s;
}

static double constant_of(const vllinctr *c)
{
    return c && c->exp ? linexp_const(c->exp) : 0;
}

/* The objective value a solver stored; 0 before any. A problem without
 * columns has one too when a solver stored a status for it (the
 * optimizer's console solves a problem it read itself); without a status
 * its value word may hold the variable a failed load names. */
double vlgetobjval(TRNMcontext *ctx)
{
    vlmpproblem *pb = ctx ? vlcurprob(ctx) : nullptr;
    return pb && (pb->ncols > 0 || (pb->status & PB_SOLMASK)) ? pb->objval : 0;
}

double vlgetvsol(TRNMcontext *ctx, void *var)
{
    return colvalue(ctx, (vlmpvar *)var, 0);
}

double vlgetrcost(TRNMcontext *ctx, void *var)
{
    return colvalue(ctx, (vlmpvar *)var, 1);
}

double vlgetdual(TRNMcontext *ctx, void *ctr)
{
    vlmpproblem *pb = solved(ctx);
    int r = solver_row(pb, (vllinctr *)ctr);
    return r < 0 ? 0 : pb->solver->rowvalue(ctx, pb->handle, 1, r);
}

double vlgetslack(TRNMcontext *ctx, void *ctr)
{
    vlmpproblem *pb = solved(ctx);
    vllinctr *c = (vllinctr *)ctr;
    if (!pb || !c || !c->exp)
        return 0;
    int r = solver_row(pb, c);
    if (r >= 0)
        return pb->solver->rowvalue(ctx, pb->handle, 0, r);
    return -(constant_of(c) + terms_value(ctx, c));
}

double vlgetact(TRNMcontext *ctx, void *ctr)
{
    vlmpproblem *pb = solved(ctx);
    vllinctr *c = (vllinctr *)ctr;
    if (!pb || !c || !c->exp)
        return 0;
    if (solver_row(pb, c) >= 0)
        return -constant_of(c) - vlgetslack(ctx, c);
    return terms_value(ctx, c);
}

double vlgetcsol(TRNMcontext *ctx, void *ctr)
{
    vllinctr *c = (vllinctr *)ctr;
    double k = constant_of(c);
    if (!c || !solved(ctx))
        return k;
    return k + terms_value(ctx, c);
}

/* ---- Built-ins: the operand on top becomes the real result ---------------------- */

int scgetobjval(TRNMcontext *ctx)
{
    if (ctx->top >= ctx->limit)
        return 4;
    (++ctx->top)->r = vlgetobjval(ctx);
    return 0;
}

#define SOLUTION_BUILTIN(name, fn)            \
    int name(TRNMcontext *ctx)                \
    {                                         \
        void *p = ctx->top->p;                \
        ctx->top->r = fn(ctx, p);             \
        return 0;                             \
    }

SOLUTION_BUILTIN(scgetsol, vlgetvsol)
SOLUTION_BUILTIN(scgetrcost, vlgetrcost)
SOLUTION_BUILTIN(scgetdual, vlgetdual)
SOLUTION_BUILTIN(scgetslack, vlgetslack)
SOLUTION_BUILTIN(scgetact, vlgetact)
SOLUTION_BUILTIN(scgetlinval, vlgetcsol)
