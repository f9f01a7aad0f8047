/*
 * vlnl's part in the runtime's exportprob. The LP and MPS files hold the
 * linear constraints of a problem and, in the forms the optimizer's reader
 * takes (products in brackets in LP, a QCMATRIX block in MPS), quadratic
 * ones: every stated nlctr constraint of degree two at most is split into
 * its linear and quadratic parts and handed to the runtime's writer as a
 * row of its own, its variables made columns of the file. A constraint
 * with any other function is left out, and named, so a file that holds
 * another problem than the model's says so.
 */
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "vlnl.h"

struct nlexport {
    struct row {
        const nlctr *rec;
        int number;
        std::string name;
        int type;
        double rhs;
        std::vector<vlnl_qterm> terms;
        std::vector<int> lincol, qcol1, qcol2;
        std::vector<double> linval, qval;
    };
    std::vector<row> rows;   /* quadratic at most: written */
    std::vector<row> others; /* left out */
};

namespace {

typedef std::unordered_map<const void *, std::string> namemap;

int name_of_record(TRNMcontext *, void *user, int, void *obj, const char *name)
{
    if (obj && name)
        ((namemap *)user)->emplace(obj, name); /* the first name an object gets stays */
    return 0;
}

/* The model's names of its nlctr entities, in one visit. */
namemap entity_names(TRNMcontext *ctx)
{
    namemap names;
    int type = vlnl_ni->vlfindtypecode(ctx, "nlctr");
    if (type >= 0) {
        TRNMscanhandler handler = name_of_record;
        void *user = &names;
        vlnl_ni->vlscanentities(ctx, 1, &type, nullptr, &handler, &user);
    }
    return names;
}

/* The model's name of the constraint, else its row name by position. */
std::string record_name(TRNMcontext *ctx, vlnl_ctx *c, const namemap &names, const nlctr *r,
                        int number)
{
    auto it = names.find(r);
    if (it != names.end())
        return it->second;
    char buf[192];
    nl_rowname(ctx, c, "_NL", number, r, buf, sizeof buf);
    return buf;
}

/* Splits each stated constraint; the variables of those written are the
 * file's extra columns. */
int export_begin(TRNMcontext *ctx, void *libctx, void ***extra, int *owned)
{
    vlnl_ctx *c = (vlnl_ctx *)libctx;
    nlprob *pb = c ? nl_curprob(ctx, c) : nullptr;
    if (!pb)
        return 0;
    nl_exportdone(c);
    c->exporting = new nlexport;
    std::vector<void *> vars;
    int number = 0;
    for (nlcell *k = pb->ctrs; k; k = k->next) {
        nlctr *r = (nlctr *)k->e;
        if (!r || (r->flags & NF_HIDDEN) || !(r->flags & NF_TYPE) || !r->tree)
            continue;
        nlexport::row row;
        row.rec = r;
        row.number = ++number;
        row.type = (int)(r->flags & NF_TYPE);
        vlnl_qterm *terms = nullptr;
        int count = 0;
        double constant = 0;
        int degree = nl_quadlin(ctx, c, r, 0, &terms, &count, &constant);
        row.rhs = -constant;
        if (terms)
            row.terms.assign(terms, terms + count);
        free(terms);
        bool written = degree >= 0 && degree <= 2 && row.type >= 1 && row.type <= 3;
        for (const vlnl_qterm &t : row.terms)
            for (void *v : {t.v1, t.v2})
                if (v && written)
                    vars.push_back(v);
        (written ? c->exporting->rows : c->exporting->others).push_back(std::move(row));
    }
    std::sort(vars.begin(), vars.end());
    vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
    if (vars.empty())
        return 0;
    void **list = (void **)calloc(vars.size() + 1, sizeof(void *));
    if (!list) {
        vlnl_msg(ctx, NLMSG_NOMEM);
        return 1;
    }
    std::copy(vars.begin(), vars.end(), list);
    *extra = list;
    *owned = 1;
    return 0;
}

/* The terms over the file's columns; false when a variable is none. */
bool to_columns(TRNMcontext *ctx, nlexport::row &row)
{
    for (const vlnl_qterm &t : row.terms) {
        int a = t.v1 ? vlnl_ni->vlgetvarcol(ctx, t.v1) : -1;
        int b = t.v2 ? vlnl_ni->vlgetvarcol(ctx, t.v2) : -1;
        if ((t.v1 && a < 0) || (t.v2 && b < 0))
            return false;
        if (t.v1 && t.v2) {
            row.qcol1.push_back(std::min(a, b));
            row.qcol2.push_back(std::max(a, b));
            row.qval.push_back(t.coef);
        } else if (t.v1 || t.v2) {
            row.lincol.push_back(t.v1 ? a : b);
            row.linval.push_back(t.coef);
        }
    }
    return true;
}

void export_ready(TRNMcontext *ctx, void *libctx)
{
    vlnl_ctx *c = (vlnl_ctx *)libctx;
    nlexport *x = c ? c->exporting : nullptr;
    if (!x)
        return;
    namemap names = entity_names(ctx);
    std::vector<nlexport::row> kept;
    for (nlexport::row &row : x->rows) {
        row.name = record_name(ctx, c, names, row.rec, row.number);
        if (to_columns(ctx, row))
            kept.push_back(std::move(row));
        else
            x->others.push_back(std::move(row));
    }
    x->rows.swap(kept);
    for (nlexport::row &row : x->others)
        vlnl_msg(ctx, NLMSG_LEFT_OUT_OF_EXPORT,
                 record_name(ctx, c, names, row.rec, row.number).c_str());
}

int export_row(TRNMcontext *, void *libctx, int k, TRNMexportrow *out)
{
    vlnl_ctx *c = (vlnl_ctx *)libctx;
    nlexport *x = c ? c->exporting : nullptr;
    if (!x || k < 0 || k >= (int)x->rows.size())
        return 0;
    const nlexport::row &r = x->rows[(size_t)k];
    out->name = r.name.c_str();
    out->type = r.type;
    out->rhs = r.rhs;
    out->nlin = (int)r.lincol.size();
    out->lincol = r.lincol.data();
    out->linval = r.linval.data();
    out->nquad = (int)r.qcol1.size();
    out->qcol1 = r.qcol1.data();
    out->qcol2 = r.qcol2.data();
    out->qval = r.qval.data();
    return 1;
}

void export_end(TRNMcontext *, void *libctx)
{
    if (libctx)
        nl_exportdone((vlnl_ctx *)libctx);
}

} // namespace

void nl_exportdone(vlnl_ctx *c)
{
    delete c->exporting;
    c->exporting = nullptr;
}

const TRNMexportext vlnl_exportext = {export_begin, export_ready, export_end, export_row};
