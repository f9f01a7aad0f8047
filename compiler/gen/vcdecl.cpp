/*
 * Declarations: constants (folded at compile time when they can be, else
 * read-only variables computed where they are declared), scalar variables
 * of the basic types (global cells of the model, or frame slots of a
 * subroutine, cleared where they are declared), the model's parameters
 * (global cells set through built-in 2 from the run's settings, listed by
 * name in the "!parlst" table), and the public symbol entries that hosts
 * and the debugger read.
 */
#include <string.h>

#include "vcint.h"
#include "vlopcodes.h"

static const vf_node *kid(const vf_node *n, int k)
{
    return n && k < n->nkids ? n->kids[k] : nullptr;
}

/* Storage for a new variable of a basic type: a global cell or a slot. */
static vcsym *new_variable(vcgen *g, const vf_node *at, const char *name, int type, int local)
{
    vcsym *s = vc_declare(g, at, name, local ? SK_LOCAL : SK_GLOBAL, type);
    if (!s)
        return nullptr;
    if (local) {
        s->slot = vc_iscoll(type) ? vc_reserveslot(g, at) : vc_newslot(g, at);
        vc_addlocal(g, name, s->slot, type);
    } else {
        s->gref = type == VT_REAL ? bimw_global(g->w, 8, 8) : bimw_global(g->w, 4, 4);
        g->entries.push_back({s, nullptr});
    }
    return s;
}

static const char *unsupported_type(const vf_node *t)
{
    int isrange;
    if (!t || vc_decltype(t, &isrange) != VT_NONE)
        return nullptr;
    switch (t->kind) {
    case N_TSET: return "Sets of this type";
    case N_TLIST: return "Lists of this type";
    case N_TARRAY: return "Arrays";
    case N_TRECORD: return "Records";
    case N_TNAMED: return "Module and named types";
    case N_TBASIC: return vc_basictype(t) ? nullptr : "Decision variables and constraints";
    default: return "This type";
    }
}

/* Set and list locals have slots of their own for the whole subroutine:
 * null at its entry, released at its end, and released before they are
 * made again when their declaration is passed again (in a loop). */
static void coll_variable(vcgen *g, vcsym *s, int isrange, int local)
{
    if (local) {
        /* a declaration passed again (in a loop) starts afresh */
        g->funcs[g->cur].colls.push_back({s->slot, s->type});
        vc_pushslot(g, s->type, s->slot);
        vc_collrelease_top(g, s->type);
    }
    vc_collcreate(g, s, isrange);
}

static void variable(vcgen *g, const vf_node *v, int local)
{
    const vf_node *names = kid(v, 0), *type = vc_resolvetype(g, kid(v, 1));
    if (!names || !type)
        return;
    if (vc_objdecl(g, names, type, local)) /* records and module types */
        return;
    if (type->kind == N_TARRAY)
        return vc_arrdecl(g, names, type, local);
    if (vc_lintype(type))
        return vc_lindecl(g, names, type, local);
    const char *bad = unsupported_type(type);
    if (bad) {
        vc_error(g, type, VC_E_UNSUPPORTED, bad);
        /* the names stay known, so that their uses give no further message */
        for (int k = 0; k < names->nkids; k++)
            if (names->kids[k])
                vc_declare(g, names->kids[k], names->kids[k]->text, local ? SK_LOCAL : SK_GLOBAL,
                           VT_ERR);
        return;
    }
    int isrange;
    int t = vc_decltype(type, &isrange);
    for (int k = 0; k < names->nkids; k++) {
        const vf_node *n = names->kids[k];
        vcsym *s = n ? new_variable(g, n, n->text, t, local) : nullptr;
        if (s && vc_iscoll(t)) {
            coll_variable(g, s, isrange, local);
        } else if (s && local) {
            /* A local declared inside a loop starts cleared on every pass. */
            if (t == VT_REAL)
                vc_opreal(g, VLOP_PUSHD, 0.0);
            else
                vc_opimm(g, VLOP_PUSHI, 0);
            vc_storesym(g, s);
        }
    }
}

/* A constant set or list: a read-only variable holding the value. */
static void coll_constant(vcgen *g, const vf_node *c, const vf_node *v, int t, int local)
{
    if (vc_elemtype(t) == 0)
        t |= VT_INT; /* an empty literal: a set or list of integers */
    vcsym *s = new_variable(g, c, c->text, t, local);
    if (!s)
        return;
    if (local) {
        g->funcs[g->cur].colls.push_back({s->slot, s->type});
        vc_pushslot(g, s->type, s->slot);
        vc_collrelease_top(g, s->type);
    }
    vc_collvalue(g, v, t, CM_PRIV); /* a copy of a named set: no alias */
    vc_storesym(g, s);
    s->readonly = 1;
    s->value = v;
}

static void constant(vcgen *g, const vf_node *c, int local)
{
    const vf_node *v = kid(c, 0);
    if (!v)
        return;
    vcconst k;
    if (vc_fold(g, v, &k)) {
        vcsym *s = vc_declare(g, c, c->text, SK_CONST, k.type);
        if (!s)
            return;
        s->ival = k.i;
        s->rval = k.r;
        s->sval = k.s;
        if (!local)
            g->entries.push_back({s, nullptr});
        return;
    }
    int t = vc_typeof(g, v);
    if (vc_iscoll(t)) {
        coll_constant(g, c, v, t, local);
        return;
    }
    if (t == VT_ERR) {
        int r = vc_expr(g, v);
        if (r != VT_ERR)
            vc_error(g, v, VC_E_UNSUPPORTED, "Constants of this kind");
        vc_declare(g, c, c->text, SK_CONST, VT_ERR);
        return;
    }
    /* Computed from run-time values (parameters): a read-only variable. */
    vc_expr(g, v);
    vcsym *s = new_variable(g, c, c->text, t, local);
    if (!s) {
        vc_op(g, VLOP_POP);
        return;
    }
    vc_storesym(g, s);
    s->readonly = 1;
}

void vc_decls(vcgen *g, const vf_node *decls, int local)
{
    for (int k = 0; k < decls->nkids; k++) {
        const vf_node *n = decls->kids[k];
        if (!n)
            continue;
        if (n->kind == N_VAR)
            variable(g, n, local);
        else if (n->kind == N_CONST)
            constant(g, n, local);
        else if (n->kind == N_TYPEDEF)
            vc_typedef(g, n, local);
    }
}

/* ---- Model parameters ------------------------------------------------------------ */

static void parameter(vcgen *g, const vf_node *p)
{
    const vf_node *v = kid(p, 0);
    vcconst k;
    if (!v)
        return;
    if (!vc_fold(g, v, &k)) {
        vc_error(g, v, VC_E_PARAM_VALUE, p->text);
        vc_declare(g, p, p->text, SK_CONST, VT_ERR);
        return;
    }
    vcsym *s = new_variable(g, p, p->text, k.type, 0);
    if (!s)
        return;
    s->readonly = 1;
    s->isparam = 1;
    /* default, type code, parameter number; the default is replaced by the
     * run's value of that name when it was given */
    vc_pushconst(g, &k);
    vc_opimm(g, VLOP_PUSHI, k.type);
    vc_opimm(g, VLOP_PUSHI, (int32_t)g->params.size());
    vc_op(g, VLOP_BUILTIN, 2);
    vc_storesym(g, s);
    g->params.push_back(s);
}

void vc_parameters(vcgen *g, const vf_node *params)
{
    for (int k = 0; k < params->nkids; k++)
        if (params->kids[k] && params->kids[k]->kind == N_PARAM) {
            vc_line(g, params->kids[k]);
            parameter(g, params->kids[k]);
        }
}

/* ---- Symbol entries ------------------------------------------------------------------ */

static void parlst(vcgen *g)
{
    if (g->params.empty())
        return;
    std::vector<uint32_t> refs;
    for (vcsym *s : g->params)
        refs.push_back(bimw_text(g->w, s->name.c_str()));
    uint32_t ref = bimw_datarefs(g->w, refs.data(), (int)refs.size(), BIMSECT_REFS);
    bimw_systable(g->w, "!parlst", BIMT_STRING, ref, (uint32_t)(4 * refs.size()));
}

static void sym_entry(vcgen *g, const vcsym *s)
{
    if (s->type == VT_ERR)
        return;
    if (s->kind == SK_GLOBAL && s->req) {
        /* a package's requirement: no value of its own; an array's pair
         * refers to itself */
        uint32_t kind = vc_symkind(s->type);
        if (vc_isarr(s->type))
            bimw_symarray2(g->w, s->name.c_str(), kind & 0xFFFFFu, 0, s->gref);
        else
            bimw_symref(g->w, s->name.c_str(), kind, 0);
        return;
    }
    if (s->kind == SK_GLOBAL) {
        bimw_symref(g->w, s->name.c_str(), vc_symkind(s->type), s->gref);
        return;
    }
    switch (s->type) {
    case VT_REAL: bimw_symreal(g->w, s->name.c_str(), BIMT_REAL, s->rval); break;
    case VT_STR:
        bimw_symref(g->w, s->name.c_str(), BIMT_STRING,
                    s->sval.empty() ? 0 : bimw_text(g->w, s->sval.c_str()));
        break;
    default: bimw_symint(g->w, s->name.c_str(), (uint32_t)s->type, s->ival); break;
    }
}

static uint32_t signature(vcgen *g, const vcsub *s)
{
    if (s->ptypes.empty())
        return 0;
    std::string sig;
    for (int t : s->ptypes)
        sig += vc_typesig(t);
    return bimw_text(g->w, sig.c_str());
}

void vc_symentries(vcgen *g)
{
    parlst(g);
    bimw_symsubr(g->w, "!zoumai", BIMK_SUBR, bim_coderef(g->funcoff[0]), 0, 0);
    for (auto &e : g->entries) {
        if (e.first) {
            sym_entry(g, e.first);
            continue;
        }
        const vcsub *s = e.second;
        uint32_t code = s->req ? BIMREF_PKGNULL : bim_coderef(g->funcoff[s->func]);
        bimw_symsubr(g->w, s->name.c_str(), BIMK_SUBR | vc_resultcode(g, s->rtype), code,
                     (int32_t)s->ptypes.size(), signature(g, s));
    }
}

/* ---- Implicit declarations --------------------------------------------------------- */

/* The type a first assignment of a value of type t declares: basic types,
 * sets and lists of them (an empty literal: of integers), constraints
 * (from a comparison or a linear expression); VT_NONE for any other. */
static int implicit_type(int t)
{
    if (t >= VT_INT && t <= VT_BOOL)
        return t;
    if (t == VT_LINCTR || t == VT_LINEXP || t == VT_MPVAR)
        return VT_LINCTR;
    if (vc_iscoll(t)) {
        int e = vc_elemtype(t) ? vc_elemtype(t) : VT_INT;
        return e >= VT_INT && e <= VT_BOOL ? (t & 0xF000) | e : VT_NONE;
    }
    return VT_NONE;
}

/* A name that stands for something already (a constant of the runtime or
 * of a module, a module function) is never declared by an assignment. */
static int name_taken(vcgen *g, const char *name)
{
    vcconst c;
    int type;
    return vc_linconst(name, &c) || vc_ioconst(name, &c) || vc_modconst(g, name, &c) ||
           vc_modhas(g, name) || vc_ctrlpar(name, &type) >= 0 || strcmp(name, "returned") == 0;
}

static void push_cell(vcgen *g, const vcsym *s, int address)
{
    if (s->kind == SK_GLOBAL)
        vc_opref(g, address ? VLOP_PUSHR : VLOP_PUSHGR, s->gref);
    else
        vc_op(g, address ? VLOP_LOCADDR : VLOP_PUSHLR, s->slot);
}

vcsym *vc_implicit(vcgen *g, const vf_node *name, const vf_node *v)
{
    if (g->noimplicit || !name || name->kind != N_IDENT || !v || name_taken(g, name->text))
        return nullptr;
    int t = implicit_type(vc_typeof(g, v));
    if (t == VT_NONE)
        return nullptr;
    int local = g->cur != 0;
    vcsym *s = vc_declare_in(g, (size_t)g->subscope, name, name->text, local ? SK_LOCAL : SK_GLOBAL,
                             t);
    if (!s)
        return nullptr;
    s->implicit = 1;
    int object = vc_iscoll(t) || t == VT_LINCTR;
    if (local) {
        /* a slot of the whole subroutine: the name outlives the loop or
         * branch that assigns it first */
        s->slot = vc_reserveslot(g, name);
        vc_addlocal(g, name->text, s->slot, t);
        if (object)
            g->funcs[g->cur].colls.push_back({s->slot, t});
        else
            g->funcs[g->cur].zeroed.push_back({s->slot, t});
    } else {
        s->gref = t == VT_REAL ? bimw_global(g->w, 8, 8) : bimw_global(g->w, 4, 4);
        g->entries.push_back({s, nullptr});
    }
    if (!object)
        return s;
    /* the object is made the first time the assignment runs */
    int made = vc_label(g);
    push_cell(g, s, 0);
    vc_jump(g, VLOP_JNZ, made);
    if (t == VT_LINCTR) {
        push_cell(g, s, 1);
        vc_op(g, VLOP_BUILTIN, 53);
    } else {
        vc_collcreate(g, s, 0);
    }
    vc_place(g, made);
    return s;
}
