/*
 * The host's view of the model's current problem: the matrix column of a
 * decision variable, the matrix row of a linear constraint and the
 * problem's solution status. They read what the problem records hold (the
 * columns and rows numbered by matrix generation, the status set by the
 * solver module); a model that never selected a problem answers -1.
 */
#include "vlintrospect.h"
#include "vllinexp.h"

/* The model's current mathematical-programming problem, or null. */
static vlmpproblem *current_problem(TRNMmodel *m)
{
    if (!m || !m->pbselection)
        return nullptr;
    return (vlmpproblem *)m->pbselection[0];
}

/* The column word of a variable belongs to the active matrix problem; any
 * other problem keeps its numbering in its serial-to-column index. */
TRNM_API int TRNMgetvarnum(TRNMmodel *m, void *var)
{
    vlmpproblem *pb = current_problem(m);
    const vlmpvar *v = (const vlmpvar *)var;
    const vlmpstate *st = m ? (const vlmpstate *)m->varstate : nullptr;
    if (!pb || !v || !st || !pb->colmap)
        return -1;
    if (st->active == pb)
        return v->col >= 0 && v->col < pb->ncols ? v->col : -1;
    if (!pb->ser2col || v->serial < pb->serlow || v->serial > pb->serhigh)
        return -1;
    int32_t j = pb->ser2col[v->serial - pb->serlow];
    return j >= 0 && j < pb->ncols && pb->colmap[j] == v ? j : -1;
}

TRNM_API int TRNMgetctrnum(TRNMmodel *m, void *ctr)
{
    vlmpproblem *pb = current_problem(m);
    const vllinctr *c = (const vllinctr *)ctr;
    if (!pb || !c || (c->type & CT_PBMASK) != (uint32_t)pb->number)
        return -1;
    /* below -1: an ordered set, which has no row */
    return c->row >= 0 && c->row < pb->nrows ? c->row : -1;
}

TRNM_API int TRNMgetprobstat(TRNMmodel *m)
{
    vlmpproblem *pb = current_problem(m);
    if (!pb)
        return -1;
    /* As the language's getprobstat: the solution status without its
     * "values readable" bit. */
    return (int)(pb->status & PB_SOLMASK & ~1u);
}
