/*
 * What an export does around the LP and MPS writers. Modules that keep
 * constraints of their own (logical and indicator constraints, nonlinear
 * rows) take part through their export service: their rows enter the
 * matrix as for a load, each says what the file cannot carry, and hands
 * over the rows it writes itself (quadratic ones) for the writers. And an
 * export leaves the model's solution as it found it: when the matrix it
 * generated numbers columns and rows as the one the solver was given, the
 * solution status and objective value that the generation cleared are
 * put back, so getsol and getobjval read what they read before.
 */
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "trnm_ni.h"
#include "vldso.h"
#include "vlexportkeep.h"
#include "vlmodel.h"

/* ---- Module rows ----------------------------------------------------------------- */

template <typename F> static void each_export_service(TRNMcontext *ctx, F fn)
{
    TRNMmodel *m = ctx->model;
    for (int32_t i = 0; m && i < m->nbreq; i++) {
        vldso *d = m->reqdso ? m->reqdso[i] : nullptr;
        const TRNMexportext *x = d ? (const TRNMexportext *)vlfindsvc(d, TRNM_SRV_EXPORT) : nullptr;
        if (x)
            fn(x, m->dsoctx ? m->dsoctx[d->number] : nullptr);
    }
}

int vlexp_modulesbegin(TRNMcontext *ctx, vlexpmods *em)
{
    memset(em, 0, sizeof *em);
    std::vector<void *> cols;
    int rc = 0;
    each_export_service(ctx, [&](const TRNMexportext *x, void *libctx) {
        void **extra = nullptr;
        int owned = 0;
        if (rc || !x->begin)
            return;
        rc = x->begin(ctx, libctx, &extra, &owned);
        for (void **p = extra; p && *p; p++)
            cols.push_back(*p);
        if (owned)
            free(extra);
    });
    em->begun = 1;
    if (!cols.empty()) {
        em->extra = (void **)calloc(cols.size() + 1, sizeof(void *));
        if (em->extra)
            memcpy(em->extra, cols.data(), cols.size() * sizeof(void *));
    }
    return rc;
}

void vlexp_modulesready(TRNMcontext *ctx)
{
    each_export_service(ctx, [&](const TRNMexportext *x, void *libctx) {
        if (x->ready)
            x->ready(ctx, libctx);
    });
}

std::vector<TRNMexportrow> vlexp_modulerows(TRNMcontext *ctx)
{
    std::vector<TRNMexportrow> rows;
    each_export_service(ctx, [&](const TRNMexportext *x, void *libctx) {
        TRNMexportrow r;
        for (int k = 0; x->row && x->row(ctx, libctx, k, &r); k++)
            rows.push_back(r);
    });
    return rows;
}

void vlexp_modulesend(TRNMcontext *ctx, vlexpmods *em)
{
    if (em->begun)
        each_export_service(ctx, [&](const TRNMexportext *x, void *libctx) {
            if (x->end)
                x->end(ctx, libctx);
        });
    free(em->extra);
    em->extra = nullptr;
    em->begun = 0;
}

/* ---- The solution kept ----------------------------------------------------------- */

static void free_kept(vlexpsol *ks)
{
    if (!ks)
        return;
    free(ks->cols);
    free(ks->ctrs);
    free(ks->rows);
    free(ks);
}

void vlsol_drop(vlmpproblem *pb)
{
    if (!pb)
        return;
    free_kept(pb->solkept);
    pb->solkept = nullptr;
}

void vlsol_keep(vlmpproblem *pb)
{
    vlsol_drop(pb);
    if (!pb || !(pb->status & PB_SOLMASK) || !pb->colmap)
        return;
    vlexpsol *ks = (vlexpsol *)calloc(1, sizeof(vlexpsol));
    if (!ks)
        return;
    ks->solstatus = pb->status & PB_SOLMASK;
    ks->objval = pb->objval;
    ks->ncols = pb->ncols;
    ks->nrows = pb->nrows;
    ks->nsos = pb->nsos;
    size_t n = 0;
    for (vllinctr *c = pb->ctrs; c; c = c->next)
        n += c->row != -1;
    ks->nnumbered = n;
    ks->cols = (vlmpvar **)malloc(((size_t)pb->ncols + 1) * sizeof(vlmpvar *));
    ks->ctrs = (vllinctr **)malloc((n + 1) * sizeof(vllinctr *));
    ks->rows = (int32_t *)malloc((n + 1) * sizeof(int32_t));
    if (!ks->cols || !ks->ctrs || !ks->rows) {
        free_kept(ks);
        return;
    }
    memcpy(ks->cols, pb->colmap, (size_t)pb->ncols * sizeof(vlmpvar *));
    n = 0;
    for (vllinctr *c = pb->ctrs; c; c = c->next)
        if (c->row != -1) {
            ks->ctrs[n] = c;
            ks->rows[n++] = c->row;
        }
    pb->solkept = ks;
}

/* The constraints numbered now are those numbered then, at the same
 * places, and so are the columns. */
static int same_numbering(const vlmpproblem *pb, const vlexpsol *ks)
{
    if (!pb->colmap || pb->ncols != ks->ncols || pb->nrows != ks->nrows || pb->nsos != ks->nsos)
        return 0;
    if (memcmp(pb->colmap, ks->cols, (size_t)pb->ncols * sizeof(vlmpvar *)) != 0)
        return 0;
    size_t n = 0;
    for (vllinctr *c = pb->ctrs; c; c = c->next) {
        if (c->row == -1)
            continue;
        if (n >= ks->nnumbered || ks->ctrs[n] != c || ks->rows[n] != c->row)
            return 0;
        n++;
    }
    return n == ks->nnumbered;
}

void vlsol_back(vlmpproblem *pb)
{
    vlexpsol *ks = pb ? pb->solkept : nullptr;
    if (ks && !(pb->status & PB_SOLMASK) && same_numbering(pb, ks)) {
        pb->status |= ks->solstatus;
        pb->objval = ks->objval;
    }
}
