/*
 * Subroutines: every header of the model is registered before any code is
 * compiled (so that calls may precede definitions and `forward'
 * declarations pair with their definitions), overloads are kept per name
 * by parameter types, and each definition is compiled into its own
 * function: arguments in slots 1..n in push order, the result of a
 * function in slot 0 (`returned'), locals after the arguments. Sets and
 * lists are passed by reference: the caller hands over one count, which
 * the subroutine gives back at its end with those of its own set and
 * list locals.
 */
#include <string.h>

#include "vcint.h"
#include "vlopcodes.h"

static const vf_node *kid(const vf_node *n, int k)
{
    return n && k < n->nkids ? n->kids[k] : nullptr;
}

static int is_sub(const vf_node *n)
{
    return n && (n->kind == N_PROC || n->kind == N_FUNC);
}

static const vf_node *body_of(const vf_node *n)
{
    const vf_node *b = kid(n, n->kind == N_FUNC ? 2 : 1);
    return b && b->kind == N_BLOCK ? b : nullptr;
}

static int is_definition(const vf_node *n)
{
    return !(n->flags & VF_FORWARD);
}

static void header_error(vcgen *g, const vf_node *hdr, const vf_node *at, int id,
                         const char *arg)
{
    g->later[hdr].push_back({at, id, arg ? arg : ""});
}

/* Parameter types and names; 0 after a message. */
static int parameters(vcgen *g, const vf_node *n, vcsub *s)
{
    const vf_node *fp = kid(n, 0);
    int ok = 1;
    for (int k = 0; fp && k < fp->nkids; k++) {
        const vf_node *v = fp->kids[k], *names = kid(v, 0), *type = kid(v, 1);
        if (!names || !type)
            return 0;
        type = vc_resolvetype(g, type); /* named types */
        int isrange;
        int t = type->kind == N_TARRAY ? vc_arrparamtype(g, type) : vc_decltype(type, &isrange);
        if (!t)
            t = vc_usertype(g, type); /* records and module types, by reference */
        if (t == VT_ERR)
            ok = 0;
        else if (!t) {
            header_error(g, n, type, VC_E_UNSUPPORTED, "Parameters of this type");
            ok = 0;
        }
        for (int j = 0; j < names->nkids; j++) {
            s->ptypes.push_back(t ? t : VT_ERR);
            s->pnames.push_back(names->kids[j] ? names->kids[j]->text : "");
            s->ptnodes.push_back(type);
        }
    }
    if (s->ptypes.size() > 255) {
        header_error(g, n, n, VC_E_TOO_MANY_PARAMS, n->text);
        ok = 0;
    }
    return ok;
}

static int result_type(vcgen *g, const vf_node *n)
{
    if (n->kind != N_FUNC)
        return VT_NONE;
    const vf_node *t = kid(n, 1);
    int r = vc_basictype(t);
    if (!r && t)
        r = vc_resulttype(g, t); /* sets, lists, records, module types */
    if (vc_islinobj(r))
        r = VT_NONE; /* variables and constraints as results: not yet */
    if (!r && t)
        header_error(g, n, t, VC_E_UNSUPPORTED, "Results of this type");
    return r ? r : VT_ERR;
}

static vcsub *same_params(vcsym *set, const vcsub *s)
{
    for (vcsub *o : set->subs)
        if (o->ptypes == s->ptypes)
            return o;
    return nullptr;
}

/* A later header of an existing overload: the forward declaration meets
 * its definition, or the same subroutine is defined twice. */
static void merge_header(vcgen *g, const vf_node *n, vcsub *old, const vcsub *s, int *defs)
{
    if (old->rtype != s->rtype) {
        header_error(g, n, n, VC_E_MISMATCH_DECL, n->text);
    } else if (is_definition(n) && (*defs)++) {
        header_error(g, n, n, VC_E_REDEFINED, n->text);
        return;
    }
    if (is_definition(n)) {
        old->pnames = s->pnames; /* the body uses the definition's names */
        old->ptnodes = s->ptnodes;
    }
    g->subof[n] = old;
}

static void header(vcgen *g, const vf_node *n, std::map<vcsub *, int> *defs)
{
    if (!n->text[0])
        return; /* no name: the parser reported it */
    vcsub *s = new vcsub();
    g->allsubs.push_back(s);
    s->name = n->text;
    s->file = n->file, s->line = n->line, s->col = n->col;
    s->defined = 0;
    s->entered = 0;
    s->func = -1;
    s->rtype = result_type(g, n);
    int ok = parameters(g, n, s);
    vcsym *set = g->scopes[0].names.count(n->text) ? g->scopes[0].names[n->text] : nullptr;
    if (set && set->kind != SK_SUBR) {
        header_error(g, n, n, VC_E_REDECLARED, n->text);
        return;
    }
    if (!set) {
        set = vc_declare(g, n, n->text, SK_SUBR, VT_NONE);
        if (!set)
            return;
    }
    if (!ok || s->rtype == VT_ERR) {
        set->broken = 1; /* calls of it give no further message */
        return;
    }
    vcsub *old = same_params(set, s);
    if (old) {
        merge_header(g, n, old, s, &(*defs)[old]);
        return;
    }
    s->func = vc_newfunc(g, s->name, (int)s->ptypes.size());
    set->subs.push_back(s);
    g->subof[n] = s;
    if (is_definition(n))
        (*defs)[s] = 1;
}

void vc_subheaders(vcgen *g, const vf_node *model)
{
    std::map<vcsub *, int> defs;
    for (int k = 0; k < model->nkids; k++) {
        const vf_node *n = model->kids[k];
        if (is_sub(n))
            header(g, n, &defs);
        for (int j = 0; n && n->kind == N_REQS && j < n->nkids; j++)
            if (is_sub(n->kids[j]))
                header(g, n->kids[j], &defs);
    }
}

/* ---- Bodies -------------------------------------------------------------------------- */

static void declare_params(vcgen *g, const vcsub *s, const vf_node *n)
{
    for (size_t k = 0; k < s->ptypes.size(); k++) {
        vcsym *p = vc_declare(g, n, s->pnames[k].c_str(), SK_LOCAL, s->ptypes[k]);
        if (p) {
            p->slot = (int)k + 1;
            vc_addlocal(g, s->pnames[k], p->slot, s->ptypes[k]);
            /* sets and lists come by reference, with a count of their own */
            if (vc_iscoll(s->ptypes[k]))
                g->funcs[g->cur].collargs.push_back({p->slot, s->ptypes[k]});
            /* arrays come by reference and stay the caller's */
            if (vc_isarr(s->ptypes[k]) && k < s->ptnodes.size())
                vc_arrparam(g, p, s->ptnodes[k]);
        }
    }
    if (s->rtype != VT_NONE) {
        vcsym *r = vc_declare(g, n, "returned", SK_RETURNED, s->rtype);
        if (r)
            r->slot = 0;
        if (r)
            vc_resultmake(g, r); /* a set, list or object result starts empty */
    }
}

void vc_subroutine(vcgen *g, const vf_node *n)
{
    auto msgs = g->later.find(n);
    if (msgs != g->later.end())
        for (const vcgen::deferred &m : msgs->second)
            vc_error(g, m.at, m.id, m.arg.c_str());
    auto it = g->subof.find(n);
    if (it == g->subof.end())
        return; /* a header with errors */
    vcsub *s = it->second;
    /* the public entry comes where the subroutine is first declared */
    if (!s->entered) {
        s->entered = 1;
        g->entries.push_back({nullptr, s});
    }
    if (!is_definition(n) || s->defined)
        return;
    s->defined = 1;
    int save = g->cur;
    std::vector<vcloop> loops;
    loops.swap(g->loops);
    g->cur = s->func;
    vc_pushscope(g);
    int savescope = g->subscope;
    g->subscope = (int)g->scopes.size() - 1;
    vc_blockopen(g, 0);
    declare_params(g, s, n);
    vc_block(g, body_of(n));
    vc_blockclose(g);
    g->subscope = savescope;
    vc_popscope(g);
    vc_collepilogue(g);
    vc_collprologue(g, g->cur);
    if (s->rtype != VT_NONE)
        vc_pushslot(g, s->rtype, 0);
    vc_op(g, VLOP_RET);
    vc_shortreturns(g);
    g->cur = save;
    g->loops.swap(loops);
}

/* A package compiled alone calls its required subroutines through a body
 * that returns at once; the entry written for it has no code (the model
 * using the package defines it). */
static void required_stub(vcgen *g, vcsub *s)
{
    s->defined = 1;
    int save = g->cur;
    g->cur = s->func;
    if (s->rtype != VT_NONE)
        vc_pushslot(g, s->rtype, 0);
    vc_op(g, VLOP_RET);
    g->cur = save;
}

void vc_checkforwards(vcgen *g)
{
    for (vcsub *s : g->allsubs) {
        if (s->req && !s->defined && s->func >= 0)
            required_stub(g, s);
        if (s->defined || s->func < 0)
            continue;
        vf_node at{};
        at.file = s->file, at.line = s->line, at.col = s->col;
        at.text = "";
        vc_error(g, &at, VC_E_NOT_DEFINED, s->name.c_str());
    }
}
