/*
 * Whole arrays: `A := B' (built-in 25: the source, then the address of the
 * cell that holds the destination) and `A = B', `A <> B' (built-in 160).
 * The runtime takes two arrays as compatible only when each dimension has
 * the very same set object, so index sets written as a constant range
 * (`array(1..3)') are one shared range per pair of bounds, made at the
 * start of the main program: arrays declared over the same constant range
 * can then be assigned and compared, as arrays over the same named set
 * can. The compiler checks what it knows (element type, number and element
 * types of the index sets); the runtime checks the identity of the sets.
 */
#include <string.h>

#include "vcint.h"
#include "vlopcodes.h"

enum { BI_NEWSET = 26, BI_COPYARR = 25, BI_CMPARR = 160 };

static const vf_node *kid(const vf_node *n, int k)
{
    return n && k < n->nkids ? n->kids[k] : nullptr;
}

/* ---- Shared constant ranges ---------------------------------------------------- */

const vcsym *vc_sharedrange(vcgen *g, const vf_node *e)
{
    vcconst lo, hi;
    if (!e || e->kind != N_BINOP || strcmp(e->text, "..") != 0 || e->nkids != 2 ||
        !vc_fold(g, e->kids[0], &lo) || !vc_fold(g, e->kids[1], &hi) || lo.type != VT_INT ||
        hi.type != VT_INT || lo.i > hi.i)
        return nullptr; /* an inconsistent range stays an error where it is written */
    vcsym *&s = g->ranges[{lo.i, hi.i}];
    if (!s) {
        s = vc_newsym(g);
        s->kind = SK_GLOBAL;
        s->type = VT_SETOF(VT_INT);
        s->readonly = 1;
        s->name = "!range";
        s->gref = bimw_global(g->w, 4, 4);
    }
    return s;
}

void vc_rangeprologue(vcgen *g)
{
    if (g->ranges.empty() || g->funcs.empty())
        return;
    int cur = g->cur;
    g->cur = 0;
    std::vector<vcins> &main = g->funcs[0].code;
    size_t from = main.size();
    for (const auto &r : g->ranges) {
        vc_opimm(g, VLOP_PUSHI, r.first.second);
        vc_opimm(g, VLOP_PUSHI, r.first.first);
        vc_opimm(g, VLOP_PUSHI, VT_INT);
        vc_op(g, VLOP_BUILTIN, BI_NEWSET);
        vc_storesym(g, r.second);
    }
    std::vector<vcins> pro(main.begin() + (long)from, main.end());
    main.resize(from);
    main.insert(main.begin() + 1, pro.begin(), pro.end());
    g->cur = cur;
}

/* ---- Checks -------------------------------------------------------------------- */

/* The named array an operand names, or null. */
static const vcsym *array_sym(vcgen *g, const vf_node *e)
{
    if (!e || e->kind != N_IDENT)
        return nullptr;
    const vcsym *s = vc_lookup(g, e->text);
    return s && s->kind != SK_SUBR && s->kind != SK_CONST && vc_isarr(s->type) ? s : nullptr;
}

/* Both are arrays of the same element type and index element types. */
static int same_shape(const vcsym *a, const vcsym *b)
{
    return a->type == b->type && a->dims == b->dims;
}

/* ---- Assignment ------------------------------------------------------------------ */

void vc_arrcopy(vcgen *g, const vf_node *a, const vcsym *s, const vf_node *v)
{
    if (strcmp(a->text, ":=") != 0) {
        vc_error(g, a, VC_E_OPERANDS, a->text, vc_typename(s->type),
                 vc_typename(vc_typeof(g, v)));
        return;
    }
    if (vc_elemtype(s->type) == VT_MPVAR) {
        vc_error(g, kid(a, 0), VC_E_NOT_ASSIGNABLE, s->name.c_str());
        return;
    }
    const vcsym *src = array_sym(g, v);
    if (!src) {
        int t = vc_typeof(g, v);
        if (t == VT_ERR)
            vc_expr(g, v);
        else
            vc_error(g, v, VC_E_ASSIGN_TYPE, vc_typename(t), s->name.c_str(),
                     vc_typename(s->type));
        return;
    }
    if (!same_shape(s, src)) {
        vc_error(g, v, VC_E_ASSIGN_TYPE, vc_typename(src->type), s->name.c_str(),
                 vc_typename(s->type));
        return;
    }
    vc_pushsym(g, src);
    if (s->kind == SK_GLOBAL)
        vc_opref(g, VLOP_PUSHR, s->gref);
    else
        vc_op(g, VLOP_LOCADDR, s->slot);
    vc_op(g, VLOP_BUILTIN, BI_COPYARR);
}

/* ---- Comparison ------------------------------------------------------------------ */

static int is_equality(const vf_node *e)
{
    return e && e->kind == N_BINOP && e->nkids == 2 &&
           (strcmp(e->text, "=") == 0 || strcmp(e->text, "<>") == 0);
}

int vc_arrcmptypeof(vcgen *g, const vf_node *e)
{
    if (!is_equality(e) || !e->kids[0] || !e->kids[1])
        return VT_NONE;
    const vcsym *a = array_sym(g, e->kids[0]), *b = array_sym(g, e->kids[1]);
    if (!a && !b)
        return VT_NONE;
    /* variables compare through no value; other arrays by their entries */
    if (!a || !b || !same_shape(a, b) || vc_objnocompare(g, a->type) != VT_NONE)
        return VT_ERR;
    return VT_BOOL;
}

int vc_arrcompare(vcgen *g, const vf_node *e)
{
    vc_pushsym(g, array_sym(g, e->kids[1]));
    vc_pushsym(g, array_sym(g, e->kids[0]));
    vc_op(g, VLOP_BUILTIN, BI_CMPARR);
    if (strcmp(e->text, "<>") == 0)
        vc_op(g, VLOP_NOT);
    return VT_BOOL;
}
