/*
 * Loading through the nonlinear module: when the model uses `vlnl`, the
 * optimizer module has it build the problem's evaluation structure (the
 * runtime's matrix after vlnl's own rows, one per stated nonlinear
 * constraint) and loads that as an LP, a QP or, with quadratic rows, a
 * quadratically constrained problem into the optimizer library. Rows that
 * are nonlinear but not quadratic, and nonlinear objectives, are refused:
 * the optimizer solves no other nonlinearity. The structure stays bound to
 * the problem (`nlbinding`) until the runtime releases it; reusing it only
 * reloads the objective constant and the extras.
 *
 * Also `minimise`/`maximise`/`loadprob` with an `nlctr` objective.
 */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "vlnl_srv.h"
#include "vltrns.h"

#define OBJ_LINEAR 0
#define OBJ_NL 4

namespace {

typedef int (*buildeval_fn)(TRNMcontext *, void *, vlnl_eval **, int, void *, void *, void **,
                            void *, void *);
typedef void (*freeparts_fn)(TRNMcontext *, vlnl_eval *, int);
typedef int (*quadlin_fn)(TRNMcontext *, void *, void *, int, vlnl_qterm **, int *, double *);
typedef void (*free_fn)(TRNMcontext *, void *, void *);

struct nlmod {
    void *ctx;
    void **tab;
};

/* vlnl's per-model context and table, when the model uses the module. */
bool attached(TRNMcontext *ctx, nlmod *m)
{
    vldso *d = vltrns_ni->TRNMfinddso("vlnl");
    void *table = nullptr;
    void **slot = d ? vltrns_ni->vlgetdsoctx(ctx, d, &table) : nullptr;
    if (!slot || !*slot || !table)
        return false;
    m->ctx = *slot;
    m->tab = (void **)table;
    return true;
}

double colvalue(TRNMcontext *ctx, void *data, int kind, int col)
{
    return vltrns_colvalue(ctx, data, kind, col);
}

double rowvalue(TRNMcontext *ctx, void *data, int kind, int row)
{
    return vltrns_rowvalue(ctx, data, kind >= 2 ? kind - 2 : kind, row);
}

void release(TRNMcontext *ctx, void *data)
{
    trnsprob *rec = (trnsprob *)data;
    if (!rec)
        return;
    rec->nlbinding = nullptr;
    vltrns_clearsol(ctx, rec);
}

const char *kLetters = "NGLER12";

/* The quadratic part of one expression as optimizer terms; false when it
 * is not quadratic (or out of memory, after the message). */
bool quad_terms(TRNMcontext *ctx, const nlmod &m, void *expr, bool objective,
                std::vector<int> *c1, std::vector<int> *c2, std::vector<double> *v,
                double *constant)
{
    vlnl_qterm *terms = nullptr;
    int n = 0;
    int cls = ((quadlin_fn)m.tab[VLNL_SRV_QUADLIN])(ctx, m.ctx, expr, 1, &terms, &n, constant);
    if (cls < 0 || cls > 3) {
        ((free_fn)m.tab[VLNL_SRV_FREE])(ctx, m.ctx, terms);
        return false;
    }
    for (int k = 0; k < n; k++) {
        if (!terms[k].v1 || !terms[k].v2)
            continue;
        int i = vltrns_ni->vlgetvarcol(ctx, terms[k].v1);
        int j = vltrns_ni->vlgetvarcol(ctx, terms[k].v2);
        if (i < 0 || j < 0)
            continue;
        double q = terms[k].coef;
        /* the objective is 1/2 x'Qx, a row x'Qx; an (i,j) term stands for
         * both Q(i,j) and Q(j,i) */
        c1->push_back(i < j ? i : j);
        c2->push_back(i < j ? j : i);
        v->push_back(objective ? (i == j ? 2 * q : q) : (i == j ? q : q / 2));
    }
    ((free_fn)m.tab[VLNL_SRV_FREE])(ctx, m.ctx, terms);
    return true;
}

/* Names of the loaded problem: the columns and the runtime's rows as the
 * runtime names them, vlnl's rows by vlnl's names; 0 or 1. */
int load_names(TRNMcontext *ctx, TRNSprob p, const vlnl_eval *s)
{
    vltrns_mx->genmatnames(ctx, (void *)1, nullptr, 0);
    for (int kind = 0; kind < 2; kind++) {
        int n = kind == 0 ? s->ncols : s->nrows;
        std::string buf;
        for (int i = 0; i < n; i++) {
            const char *name;
            if (kind == 1 && i < s->nmodrows)
                name = s->rownames ? s->rownames[i] : "";
            else
                name = vltrns_mx->getmatname(ctx, kind, kind == 1 ? i - s->nmodrows : i);
            buf += name ? name : "";
            buf += '\0';
        }
        if (n > 0 && TRNSaddnames(p, kind == 0 ? 2 : 1, buf.data(), 0, n - 1) != 0) {
            vltrns_error(ctx, TRNSMSG_ERROR_WHEN_EXECUTING, "addnames");
            return 1;
        }
    }
    TRNSsetintcontrol(p, CTL_NAMESLOADED, 1);
    return 0;
}

/* Column order of the problem's trns_colorder, applied by vlnl's loader to
 * the runtime's matrix before it reads it (the problem record is the data);
 * ordering by name needs the names first. */
int nl_colorder(TRNMcontext *ctx, void *data, void *desc)
{
    const trnsprob *rec = (const trnsprob *)data;
    if (!rec || rec->colorder == 0)
        return 0;
    if (rec->colorder == 2)
        vltrns_mx->genmatnames(ctx, (void *)1, nullptr, 0);
    vltrns_reordercols(ctx, (vlmatrixdesc *)desc, rec->colorder);
    return 0;
}

int refuse(TRNMcontext *ctx, const char *msg)
{
    vltrns_error(ctx, msg);
    vltrns_mx->unloadmat(ctx);
    return -1;
}

int load_structure(TRNMcontext *ctx, trnsprob *rec, const nlmod &m, vlnl_eval *s, void *nlobj)
{
    vltrns_clearsol(ctx, rec);
    rec->ismip = s->nents > 0 || s->nsos > 0;
    if (s->nqrows < s->nnlrows)
        return refuse(ctx, TRNSMSG_PROBLEM_CONTAINS_NON);
    if (s->objclass == VLNL_OBJ_NONLINEAR)
        return refuse(ctx, TRNSMSG_OBJECTIVE_IS_NON);
    vltrns_callhook(rec->owner, ctx, rec->activeprob, HOOK_LOADSTART);
    s->odata = rec;
    s->ocolval = (void *)colvalue;
    s->orowval = rowvalue;
    s->orelease = release;
    rec->nlbinding = s;
    std::vector<char> types((size_t)s->nrows + 1, 'N');
    for (int i = 0; i < s->nrows; i++) {
        int t = (unsigned char)s->rowtype[i];
        types[(size_t)i] = t >= 0 && t <= 4 ? kLetters[t] : 'N';
    }
    std::vector<int> q1, q2;
    std::vector<double> qv;
    if (s->objclass == VLNL_OBJ_QUADRATIC &&
        !quad_terms(ctx, m, nlobj, true, &q1, &q2, &qv, nullptr))
        return refuse(ctx, TRNSMSG_OBJECTIVE_IS_NON);
    std::vector<int> rows, counts, c1, c2;
    std::vector<double> cv;
    for (int i = 0; i < s->nqrows; i++) {
        double constant = 0;
        size_t before = cv.size();
        if (!quad_terms(ctx, m, s->rowrecs[i], false, &c1, &c2, &cv, &constant))
            return refuse(ctx, TRNSMSG_PROBLEM_CONTAINS_NON);
        rows.push_back(i);
        counts.push_back((int)(cv.size() - before));
        s->rhs[i] = -constant;
    }
    if (!rec->probname)
        rec->probname = vltrns_defprobname(ctx, rec);
    const char *name = rec->probname ? rec->probname : "";
    TRNSprob p = rec->activeprob;
    int nq = (int)qv.size(), nqc = (int)rows.size();
    int rc;
    if (nqc > 0 && rec->ismip)
        rc = TRNSloadqcqpglobal(p, name, s->ncols, s->nrows, types.data(), s->rhs, s->range,
                                s->objcoefs, s->colstart, nullptr, s->rowind, s->coef, s->lb,
                                s->ub, nq, q1.data(), q2.data(), qv.data(), nqc, rows.data(),
                                counts.data(), c1.data(), c2.data(), cv.data(), s->nents,
                                s->nsos, s->enttype, s->entcol, s->entlim, s->sostype,
                                s->sosstart, s->soscol, s->soswt);
    else if (nqc > 0)
        rc = TRNSloadqcqp(p, name, s->ncols, s->nrows, types.data(), s->rhs, s->range,
                          s->objcoefs, s->colstart, nullptr, s->rowind, s->coef, s->lb, s->ub,
                          nq, q1.data(), q2.data(), qv.data(), nqc, rows.data(), counts.data(),
                          c1.data(), c2.data(), cv.data());
    else if (rec->ismip)
        rc = TRNSloadqglobal(p, name, s->ncols, s->nrows, types.data(), s->rhs, s->range,
                             s->objcoefs, s->colstart, nullptr, s->rowind, s->coef, s->lb,
                             s->ub, nq, q1.data(), q2.data(), qv.data(), s->nents, s->nsos,
                             s->enttype, s->entcol, s->entlim, s->sostype, s->sosstart,
                             s->soscol, s->soswt);
    else
        rc = TRNSloadqp(p, name, s->ncols, s->nrows, types.data(), s->rhs, s->range,
                        s->objcoefs, s->colstart, nullptr, s->rowind, s->coef, s->lb, s->ub, nq,
                        q1.data(), q2.data(), qv.data());
    if (rc == 0 && (rec->flags & PF_LOADNAMES))
        rc = load_names(ctx, p, s);
    else
        TRNSsetintcontrol(p, CTL_NAMESLOADED, 0);
    ((freeparts_fn)m.tab[VLNL_SRV_FREEEVALPARTS])(ctx, s, 255);
    if (rc != 0) {
        vltrns_error(ctx, TRNSMSG_ERROR_WHEN_EXECUTING, "loadprob");
        return -1;
    }
    return 0;
}

} // namespace

int vltrns_nlattached(TRNMcontext *ctx)
{
    nlmod m;
    return attached(ctx, &m);
}

void *vltrns_nlentry(TRNMcontext *ctx, int entry, void **nlctx)
{
    nlmod m;
    if (!attached(ctx, &m))
        return nullptr;
    *nlctx = m.ctx;
    return m.tab[entry];
}

int vltrns_loadnlprob(TRNMcontext *ctx, trnsprob *rec, int reload, int kind, void *obj,
                      void **extra)
{
    nlmod m;
    if (!attached(ctx, &m)) {
        vltrns_error(ctx, TRNSMSG_INTERNAL_ERROR);
        return -1;
    }
    void *objctr = kind == OBJ_LINEAR ? obj : nullptr;
    void *nlobj = kind == OBJ_NL ? obj : nullptr;
    int flags = VLNL_BF_NOLINROWS | VLNL_BF_QUADTERMS;
    if (rec->flags & PF_VERBOSE)
        flags |= VLNL_BF_VERBOSE;
    if (rec->flags & PF_LOADNAMES)
        flags |= VLNL_BF_NAMES;
    vlnl_eval *s = reload ? nullptr : (vlnl_eval *)rec->nlbinding;
    int rc = ((buildeval_fn)m.tab[VLNL_SRV_BUILDEVAL])(ctx, m.ctx, &s, flags, objctr, nlobj,
                                                       extra, (void *)nl_colorder, rec);
    if (rc != 0)
        return rc;
    rec->solstatus = 0;
    if (!s)
        return -1;
    if (s->orelease != release && load_structure(ctx, rec, m, s, nlobj) != 0)
        return -1;
    double minus = -s->objconst;
    int col = -1;
    TRNSchgobj(rec->activeprob, 1, &col, &minus);
    if (vltrns_loadextras(ctx, rec) != 0 || vltrns_loadindicators(ctx, rec) != 0)
        return -1;
    vltrns_callhook(rec->owner, ctx, rec->activeprob, HOOK_LOADDONE);
    return 0;
}

/* ---- Language functions -------------------------------------------------------------- */

int vltrns_fmin_n(TRNMcontext *ctx, void *lc)
{
    return vltrns_optimise_kind(ctx, lc, 0, OBJ_NL, TRNM_POP_REF(ctx));
}

int vltrns_fmax_n(TRNMcontext *ctx, void *lc)
{
    return vltrns_optimise_kind(ctx, lc, OPT_MAXIM, OBJ_NL, TRNM_POP_REF(ctx));
}

int vltrns_fmin_in(TRNMcontext *ctx, void *lc)
{
    int f = TRNM_POP_INT(ctx);
    void *obj = TRNM_POP_REF(ctx);
    return vltrns_optimise_kind(ctx, lc, f, OBJ_NL, obj);
}

int vltrns_fmax_in(TRNMcontext *ctx, void *lc)
{
    int f = TRNM_POP_INT(ctx);
    void *obj = TRNM_POP_REF(ctx);
    return vltrns_optimise_kind(ctx, lc, f + OPT_MAXIM, OBJ_NL, obj);
}
