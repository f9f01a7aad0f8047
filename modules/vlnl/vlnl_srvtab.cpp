/*
 * `vlnl_srvtab`, the table of 31 functions that solver modules reach as
 * the module's service 5: building and releasing evaluation structures,
 * evaluation with derivatives, status reports, row lookups, iteration over
 * stated constraints and initial values, tree evaluation with a solution
 * provider, variable indexes of a caller's own, linear and quadratic
 * parts, change bits, external tokens, conversions and row names.
 */
#include <stddef.h>
#include <stdlib.h>

#include "vlmatrix.h"
#include "vlnl.h"

// Typed wrappers around vlnl's internal functions are collected in a table of untyped pointers, so
// a caller must cast each entry back to its exact signature. Most wrappers only forward, some
// after testing for a null context or build state. Others work on data reached through the
// context: nextctr and nextinitval walk cell lists of the current problem, and mktoken makes
// records for token kinds that regtoken has added before. MX reads vlnl_mxif anew at each use, and
// that pointer may be null.
#define MX ((const vlmatrixif *)vlnl_mxif)

namespace {

// Without a context nothing is built and the result is -1.
int buildeval(TRNMcontext *ctx, vlnl_ctx *c, vlnl_eval **h, int flags, void *objctr,
              nlctr *obj, void **keep, vlnl_colorder order, void *data)
{
    return c ? nl_buildeval(ctx, c, h, flags, objctr, obj, keep, order, data) : -1;
}

void freeevalparts(TRNMcontext *ctx, vlnl_eval *s, int mask)
{
    nl_freeevalparts(ctx, s, mask);
}

int evalfunc(TRNMcontext *ctx, vlnl_eval *s, int index, const double *x, double *res)
{
    return nl_evalfunc(ctx, s, index, x, res);
}

int evalgrad(TRNMcontext *ctx, vlnl_eval *s, int index, double *g, const double *x, double *v,
             int dense)
{
    return nl_evalgrad(ctx, s, index, g, x, v, dense);
}

int evalhess(TRNMcontext *ctx, vlnl_eval *s, double *out, double sigma, const double *lambda,
             const double *x)
{
    return nl_evalhess(ctx, s, out, sigma, lambda, x);
}

int addlaghess(TRNMcontext *ctx, vlnl_eval *s, double *out, const double *d, double sigma,
               const double *lambda, const double *x)
{
    return nl_addlaghess(ctx, s, out, d, sigma, lambda, x);
}

// Does nothing while no matrix interface is present.
void reportstatus(TRNMcontext *ctx, void *, int status, double objval)
{
    if (MX)
        MX->setprobstat(ctx, status, objval);
}

// The runtime's rows follow the module rows, so with 10 module rows the runtime's row 3 becomes
// 13. A negative row or a null structure gives -1.
int rowindex(TRNMcontext *ctx, vlnl_eval *s, void *lin)
{
    int r = vlnl_ni->vlgetctrrow(ctx, lin);
    return r < 0 || !s ? -1 : r + s->nmodrows;
}

// The record's row counts from 1, and zero or less means it has none; row 1 is returned as 0.
// Records that are hidden or not stated give -1 as well.
int nlrow(TRNMcontext *, void *, nlctr *r)
{
    if (!r || !(r->flags & NF_STATED) || (r->flags & NF_HIDDEN) || r->row <= 0)
        return -1;
    return r->row - 1;
}

// The caller starts with a null cursor and passes it back unchanged. The cursor is the list cell
// itself, so that cell must still exist at the next call. After the last record the cursor is null
// again, and a further call would start over.
nlctr *nextctr(TRNMcontext *ctx, vlnl_ctx *c, void **cursor)
{
    nlcell *k;
    if (!*cursor) {
        nlprob *p = c ? nl_curprob(ctx, c) : nullptr;
        k = p ? p->ctrs : nullptr;
    } else {
        k = ((nlcell *)*cursor)->next;
    }
    *cursor = k;
    return k ? (nlctr *)k->e : nullptr;
}

// The returned cell serves as prev for the next call. At the end the result is null, and *var and
// *value keep their old contents. *var is null when the entry is not a variable node.
void *nextinitval(TRNMcontext *ctx, vlnl_ctx *c, void *prev, void **var, double *value)
{
    nlcell *k;
    if (!prev) {
        nlprob *p = c ? nl_curprob(ctx, c) : nullptr;
        k = p ? p->initvals : nullptr;
    } else {
        k = ((nlcell *)prev)->next;
    }
    if (k) {
        *var = nk(k->e) == NK_VAR ? k->e->var : nullptr;
        *value = k->e->d;
    }
    return k;
}

nlnode *etrntree(nlctr *r)
{
    return r ? r->tree : nullptr;
}

double evaletrn(TRNMcontext *ctx, nlnode *t, int *status, const char **name)
{
    // This entry gets no module context, so it is looked up under the module's name. If the lookup
    // fails, c stays null and is passed on as such.
    vlnl_ctx *c = nullptr;
    vldso *d = vlnl_ni ? vlnl_ni->TRNMfinddso("vlnl") : nullptr;
    void **slot = d ? vlnl_ni->vlgetdsoctx(ctx, d, nullptr) : nullptr;
    if (slot)
        c = (vlnl_ctx *)*slot;
    return nl_evaltree(ctx, c, t, status, name);
}

int buildvarindex(TRNMcontext *ctx, vlnl_ctx *c, nlctr *obj, nlbuild *st, int flags,
                  void **keep)
{
    return nl_buildvarindex(ctx, c, obj, st, flags, keep);
}

void freevarindex(TRNMcontext *ctx, nlbuild *st)
{
    nl_freevarindex(ctx, st);
}

double constvalue(nlnode *t)
{
    return nl_constvalue(t);
}

int lincoefs(TRNMcontext *ctx, nlnode *t, double *coefs, char *marks, int32_t *cols, int n)
{
    return nl_lincoefs(ctx, t, coefs, marks, cols, n);
}

void addcoef(double *coefs, int32_t *list, int32_t *count, double value, int32_t index)
{
    nl_addcoef(coefs, list, count, value, index);
}

int quadlin(TRNMcontext *ctx, vlnl_ctx *c, nlctr *r, int mode, vlnl_qterm **terms, int *count,
            double *constant)
{
    return nl_quadlin(ctx, c, r, mode, terms, count, constant);
}

// Arrays from quadlin come from malloc, so giving them back through this entry pairs them with the
// matching free.
void freemem(TRNMcontext *, vlnl_ctx *, void *mem)
{
    free(mem);
}

// Reads and clears the bit in one call, so a second call returns 0 unless the record has changed
// in between. The result is the flag's own bit, not necessarily 1. A null record counts as changed
// here, but as unchanged in testchanged.
int testclrchanged(nlctr *r)
{
    if (!r)
        return 1;
    int bit = (int)(r->flags & NF_CHANGED);
    r->flags &= ~NF_CHANGED;
    return bit;
}

int testchanged(nlctr *r)
{
    return r ? (int)(r->flags & NF_CHANGED) : 0;
}

// Returns the index that mktoken expects, -2 when registration is refused and -1 when memory runs
// out.
int regtoken(TRNMcontext *ctx, vlnl_ctx *c, int id, vlnl_tokenops *ops)
{
    /* the problem records of the run come from the storage before any
     * model code runs, so the test is on expressions: none made yet */
    if (!c || c->exprs_made) {
        vlnl_rawmsg(ctx, NLMSG_TOKREJECT);
        return -2;
    }
    try {
        if (!c->tokens)
            c->tokens = new std::vector<vlnl_token>();
        // Grows in steps of eight. Growth moves the entries, while mktoken stores an entry's
        // address in its node, so an entry must not move once a node refers to it.
        if (c->tokens->size() == c->tokens->capacity())
            c->tokens->reserve(c->tokens->size() + 8);
        c->tokens->push_back(vlnl_token{id, ops});
    } catch (...) {
        vlnl_msg(ctx, NLMSG_NOMEM);
        return -1;
    }
    return (int)c->tokens->size() - 1;
}

nlctr *mktoken(TRNMcontext *ctx, vlnl_ctx *c, int index, void *ndata)
{
    if (!c || !c->tokens || index < 0 || index >= (int)c->tokens->size()) {
        vlnl_rawmsg(ctx, NLMSG_TOKINDEX);
        return nullptr;
    }
    nlctr *r = nl_newrec(ctx, c);
    nlnode *n = r ? nl_node(ctx, c, NK_TOKEN) : nullptr;
    if (!n) {
        // The record was made before the node, so it has to be released when the node could not be
        // had.
        if (r)
            nl_release(ctx, c, r);
        return nullptr;
    }
    n->token = index;
    n->p.tdata = ndata;
    // The node keeps both the index and the entry's address. ndata is stored as a bare pointer.
    n->p.tentry = &(*c->tokens)[(size_t)index];
    r->tree = n;
    r->flags = NF_CHANGED;
    return r;
}

// The record gets a copy of the tree, so the caller's tree is not shared with it. If copying
// fails, the record is released and null is returned.
nlctr *wrapetrn(TRNMcontext *ctx, vlnl_ctx *c, nlnode *t)
{
    if (!t || !c)
        return nullptr;
    nlctr *r = nl_newrec(ctx, c);
    int failed = 0;
    if (r)
        r->tree = nl_copytree(ctx, c, t, &failed);
    if (r && failed) {
        nl_release(ctx, c, r);
        return nullptr;
    }
    return r;
}

nlctr *fromlinear(TRNMcontext *ctx, vlnl_ctx *c, void *lin)
{
    if (!lin || !c)
        return nullptr;
    int failed = 0;
    nlctr *r = nl_fromlinear(ctx, c, lin, nullptr, &failed);
    if (r) {
        // Clears the type bits that the conversion may have set and marks the record as changed;
        // the other flags stay.
        r->flags = (r->flags & ~NF_TYPE) | NF_CHANGED;
    }
    return r;
}

int addetrn(TRNMcontext *ctx, nlbuild *st, nlnode *t, int mode, int row)
{
    if (!st)
        return 31;
    // Annotation offsets start again from zero for each tree added.
    st->curoff = 0;
    return nl_classify(ctx, st, t, (uint32_t)mode, row);
}

int regvar(TRNMcontext *ctx, nlbuild *st, void *var, int mode, int row)
{
    if (!st)
        return 1;
    int known = 0;
    // The lookup has to come before nl_regvar, because afterwards a new variable could not be told
    // from one already indexed.
    if (st->index)
        for (nlvarentry *e = st->index[vlnl_varbucket(var)]; e && !known; e = e->next)
            known = e->var == var;
    int rc = nl_regvar(ctx, st, var, (uint32_t)mode, row);
    if (!rc && !known && (mode & 0x20) && (mode & 0x40))
        st->nobjvars++;
    return rc;
}

// Function and data are replaced together, so a later call overrides an earlier one.
void setsolprovider(void *, vlnl_ctx *c, vlnl_solprovider fn, void *data)
{
    if (!c)
        return;
    c->solprov = fn;
    c->soldata = data;
}

int rowname(TRNMcontext *ctx, vlnl_ctx *c, const char *prefix, int number, nlctr *r, char *buf,
            int size)
{
    return c ? nl_rowname(ctx, c, prefix, number, r, buf, size) : 0;
}

} // namespace

// The position of each pointer must equal its VLNL_SRV_ number, as callers index by it: quadlin
// stands at 18, which is VLNL_SRV_QUADLIN. A new entry belongs at the end, together with a higher
// VLNL_SRV_COUNT. The second group fills the solver operations record.
vlnl_service vlnl_srvdata = {{
    (void *)buildeval,     (void *)freeevalparts, (void *)evalfunc,     (void *)evalgrad,
    (void *)evalhess,      (void *)addlaghess,    (void *)reportstatus, (void *)rowindex,
    (void *)nlrow,         (void *)nextctr,       (void *)nextinitval,  (void *)etrntree,
    (void *)evaletrn,      (void *)buildvarindex, (void *)freevarindex, (void *)constvalue,
    (void *)lincoefs,      (void *)addcoef,       (void *)quadlin,      (void *)freemem,
    (void *)testclrchanged, (void *)testchanged,  (void *)regtoken,     (void *)mktoken,
    (void *)wrapetrn,      (void *)fromlinear,    (void *)addetrn,      (void *)regvar,
    (void *)setsolprovider, (void *)vlnl_setinitval, (void *)rowname,
}, {{0, 1, 2, 3, 4, '1', '2', ' ', 'I', 'B', 'P', 'S', 'R', 0, 0, 0},
    nl_loadmatrix, nl_freeeval, nl_getcolsol, nl_getrowsol}};

// With 8-byte pointers the record must start at byte 248, which is 31 times 8.
static_assert(offsetof(vlnl_service, ops) == VLNL_SRV_COUNT * sizeof(void *),
              "the solver operations record follows the table directly");
// The sixteen leading codes fill the bytes before load, so adding or removing one would shift the
// function pointers.
static_assert(sizeof(vlnl_srvdata.ops) == sizeof(vlsolverops) &&
                  offsetof(vlsolverops, load) == 16,
              "the record has the runtime's layout");

// Both names point into the single vlnl_srvdata object, so the table and the record share its
// storage.
void **const vlnl_srvtab = vlnl_srvdata.tab;
const void *vlnl_solverops = &vlnl_srvdata.ops;
