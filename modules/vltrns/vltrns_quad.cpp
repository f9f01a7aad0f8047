/*
 * Quadratic objectives of the optimizer module: `minimise`/`maximise` and
 * `loadprob` with an objective of `vlquad`'s type `qexp`. The module finds
 * `vlquad` through the runtime, takes its per-model context and its table
 * (entries 0 getterms, 1 free, 2 nextterm), has the runtime generate the
 * matrix without a linear objective but with every variable of the
 * objective among the columns, and loads it as a QP (or, with integer
 * entities, a MIQP): the constant as the objective's right-hand side, the
 * linear terms as objective coefficients, the products as the terms of
 * 1/2 x'Qx (a square's coefficient doubled, a product of two columns
 * given once).
 */
#include <stdlib.h>

#include <vector>

#include "vltrns.h"

#define OBJ_QUAD 3

namespace {

typedef int (*getterms_fn)(TRNMcontext *, void *, void *, int *, int *, int *, void ***);
typedef void (*free_fn)(TRNMcontext *, void *);
typedef void *(*nextterm_fn)(TRNMcontext *, void *, void *, void *, void **, void **, double *);

/* The quadratic objective of the load that runs on this thread. */
struct quadload {
    void *qctx;
    void **tab;
    void *obj;
    int nlin, nprod;
};

/* In the static TLS block: the sanitizers' leak checker misreads the heap
 * blocks of a dlopen'ed module's dynamic TLS when their address ends in 0x010
 * (it takes the allocator's header for glibc's and scans a wild range). */
__attribute__((tls_model("initial-exec"))) thread_local quadload *active;

/* vlquad's table and per-model context; false after a message. */
bool attach(TRNMcontext *ctx, void **qctx, void ***tab)
{
    vldso *d = vltrns_ni->TRNMfinddso("vlquad");
    void *table = nullptr;
    void **slot = d ? vltrns_ni->vlgetdsoctx(ctx, d, &table) : nullptr;
    if (!slot || !table) {
        vltrns_error(ctx, TRNSMSG_INTERNAL_ERROR);
        return false;
    }
    *qctx = *slot;
    *tab = (void **)table;
    return true;
}

} // namespace

int vltrns_quadactive(void)
{
    return active != nullptr;
}

int vltrns_quadloadfull(TRNMcontext *ctx, trnsprob *rec, vlmatrixdesc *d, const char *name,
                        const int32_t *starts, const int32_t *lens)
{
    quadload *q = active;
    nextterm_fn next = (nextterm_fn)q->tab[2];
    void *v1, *v2;
    double coef;
    void *cur = next(ctx, q->qctx, q->obj, nullptr, &v1, &v2, &coef);
    d->objrhs = -coef;
    std::vector<int> c1, c2;
    std::vector<double> qv;
    for (int k = 0; cur && k < q->nlin + q->nprod; k++) {
        cur = next(ctx, q->qctx, q->obj, cur, &v1, &v2, &coef);
        int j2 = vltrns_ni->vlgetvarcol(ctx, v2);
        if (!v1) {
            if (j2 >= 0 && j2 < d->ncols)
                d->obj[j2] += coef;
            continue;
        }
        int j1 = vltrns_ni->vlgetvarcol(ctx, v1);
        if (j1 < 0 || j2 < 0)
            continue;
        c1.push_back(j1);
        c2.push_back(j2);
        qv.push_back(j1 == j2 ? 2 * coef : coef);
    }
    int nq = (int)qv.size();
    if (rec->ismip)
        return TRNSloadqglobal(rec->activeprob, name, d->ncols, d->nrows, d->rowtype, d->rhs,
                               d->range, d->obj, starts, lens, d->rowind, d->coef, d->lb, d->ub,
                               nq, c1.data(), c2.data(), qv.data(), d->nents, d->nsos,
                               d->enttype, d->entcol, d->entlim, d->sostype,
                               d->sosstart ? d->sosstart : d->sosstartw, d->soscol, d->soswt);
    return TRNSloadqp(rec->activeprob, name, d->ncols, d->nrows, d->rowtype, d->rhs, d->range,
                      d->obj, starts, lens, d->rowind, d->coef, d->lb, d->ub, nq, c1.data(),
                      c2.data(), qv.data());
}

/* The variables of first followed by those of vars, null-terminated;
 * null when out of memory. */
static void **merged_list(void **first, void **vars)
{
    size_t n1 = 0, n2 = 0;
    while (first[n1])
        n1++;
    while (vars && vars[n2])
        n2++;
    void **l = (void **)calloc(n1 + n2 + 1, sizeof(void *));
    if (!l)
        return nullptr;
    for (size_t k = 0; k < n1; k++)
        l[k] = first[k];
    for (size_t k = 0; k < n2; k++)
        l[n1 + k] = vars[k];
    return l;
}

int vltrns_quadloadmat(TRNMcontext *ctx, trnsprob *rec, void *obj, void **first)
{
    quadload q = {};
    if (!attach(ctx, &q.qctx, &q.tab))
        return -1;
    int fresh = 0;
    void **vars = nullptr;
    int n = ((getterms_fn)q.tab[0])(ctx, q.qctx, obj, &q.nlin, &q.nprod, &fresh, &vars);
    if (n < 0)
        return -1;
    void **cols = vars, **merged = nullptr;
    if (first && first[0]) {
        merged = merged_list(first, vars);
        ((free_fn)q.tab[1])(ctx, q.qctx);
        if (!merged) {
            vltrns_error(ctx, TRNSMSG_OUT_OF_MEMORY);
            return -1;
        }
        cols = merged;
    }
    q.obj = obj;
    active = &q;
    /* the objective's variables become columns; the matrix is made anew
     * since the objective is not the runtime's */
    int rc = vltrns_mx->loadmat(ctx, nullptr, cols, 1, &vltrns_ops, rec);
    active = nullptr;
    if (merged)
        free(merged);
    else
        ((free_fn)q.tab[1])(ctx, q.qctx);
    return rc;
}

/* The list of first (may be null) followed by the variables of extra,
 * null-terminated; first itself when extra is empty, null when out of
 * memory. */
static void **with_columns(void **first, TRNMmpvar *extra, void ***made)
{
    *made = nullptr;
    if (!extra || !extra[0])
        return first;
    static void *none[1] = {nullptr};
    *made = merged_list(first ? first : none, (void **)extra);
    return *made;
}

int vltrns_quadloadlogic(TRNMcontext *ctx, trnsprob *rec, void *obj, void **first)
{
    if (!rec->logctrs)
        return vltrns_quadloadmat(ctx, rec, obj, first);
    /* the logical constraints expanded as for a linear objective: their
     * rows shown for this load, their indicator variables among the
     * columns, their indicator rows given after the load */
    TRNMmpvar *extra = nullptr;
    int owned = 0;
    if (vltrns_postlogctrs(ctx, rec->owner, rec, &extra, &owned) != 0)
        return -1;
    void **made = nullptr;
    void **cols = with_columns(first, extra, &made);
    int rc = -1;
    if (cols || !extra || !extra[0])
        rc = vltrns_quadloadmat(ctx, rec, obj, cols);
    else
        vltrns_error(ctx, TRNSMSG_OUT_OF_MEMORY);
    if (rec->nindrows > 0)
        vltrns_hidelogrows(ctx, rec);
    free(made);
    if (owned)
        free(extra);
    return rc;
}

/* ---- Language functions ------------------------------------------------------------ */

int vltrns_fmin_iq(TRNMcontext *ctx, void *lc)
{
    int f = TRNM_POP_INT(ctx);
    void *obj = TRNM_POP_REF(ctx);
    return vltrns_optimise_kind(ctx, lc, f, OBJ_QUAD, obj);
}

int vltrns_fmax_iq(TRNMcontext *ctx, void *lc)
{
    int f = TRNM_POP_INT(ctx);
    void *obj = TRNM_POP_REF(ctx);
    return vltrns_optimise_kind(ctx, lc, f + OPT_MAXIM, OBJ_QUAD, obj);
}

int vltrns_fmin_q(TRNMcontext *ctx, void *lc)
{
    return vltrns_optimise_kind(ctx, lc, 0, OBJ_QUAD, TRNM_POP_REF(ctx));
}

int vltrns_fmax_q(TRNMcontext *ctx, void *lc)
{
    return vltrns_optimise_kind(ctx, lc, OPT_MAXIM, OBJ_QUAD, TRNM_POP_REF(ctx));
}
