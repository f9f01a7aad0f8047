/*
 * Sets and lists: their literals and ranges, the operators on them, the
 * assignments to set and list variables, their core functions and their
 * creation and release.
 *
 * Ownership: a set or list on the evaluation stack is either borrowed (a
 * variable's reference, pushed as it is, for a built-in that only reads
 * it) or owned (a new object, or a variable's reference with one more
 * count). The union, difference and intersection built-ins change their
 * lower operand in place and consume the upper one, so the lower operand
 * is a private object (a copy of a variable) and the upper one owned.
 * Assignments consume their value. A temporary that only a query reads is
 * kept in a slot and released after the query.
 */
#include <string.h>

#include "vcint.h"
#include "vlopcodes.h"

enum {
    BI_SNEW = 26, BI_SCOPY = 27, BI_SDEL = 28, BI_SASSIGN = 30, BI_SADD = 31, BI_SSUB = 32,
    BI_SUNION = 33, BI_SDIFF = 34, BI_SINTER = 35, BI_SFINAL = 36, BI_SFIRST = 37,
    BI_SLAST = 38, BI_SSIZE = 39, BI_INSTR = 43, BI_ININT = 44, BI_INREAL = 45, BI_SINCL = 46,
    BI_SEQ = 47, BI_SELT = 49,
    BI_LNEW = 129, BI_LCOPY = 130, BI_LDEL = 131, BI_LASSIGN = 133, BI_LAPPEND = 134,
    BI_LDIFF = 135, BI_LCONCAT = 136, BI_LDIFF2 = 137, BI_LSIZE = 138, BI_LFINAL = 139,
    BI_LEQ = 140, BI_LFIRST = 143, BI_LLAST = 144, BI_LCUTHEAD = 145, BI_LCUTTAIL = 146,
    BI_LREVERSE = 149, BI_LSPLITHEAD = 147, BI_LSPLITTAIL = 148, BI_LGETREVERSE = 150,
    BI_LFINDFIRST = 151, BI_LFINDLAST = 152, BI_LGETHEAD = 153, BI_LGETTAIL = 154
};

/* Type-word flags of the constructors. */
#define TW_MODIF 0x20000
#define TW_GENERAL 0x40000

static int is(const vf_node *e, const char *op)
{
    return strcmp(e->text, op) == 0;
}

static void builtin(vcgen *g, int n)
{
    vc_op(g, VLOP_BUILTIN, n);
}

/* The element type a literal of an empty kind takes from its context. */
static int elem_or(int t, int want)
{
    int e = vc_elemtype(t);
    if (e == 0)
        e = vc_elemtype(want);
    return e ? e : VT_INT;
}

/* ---- Types --------------------------------------------------------------------- */

/* Element type of a literal: one basic type (integers widen to reals);
 * 0 for an empty one; VT_ERR when the elements do not agree. */
/* A list literal whose elements are all named arrays. */
static int array_list(vcgen *g, const vf_node *e)
{
    if (e->kind != N_LISTLIT || e->nkids == 0)
        return 0;
    for (int k = 0; k < e->nkids; k++)
        if (!vc_modarrsym(g, e->kids[k]))
            return 0;
    return 1;
}

static int literal_elem(vcgen *g, const vf_node *e)
{
    int elem = 0;
    if (array_list(g, e))
        return VT_ANYARRAY;
    for (int k = 0; k < e->nkids; k++) {
        int t = vc_typeof(g, e->kids[k]);
        /* sets of decision variables and of named constraints (a comparison
         * would be a constraint that nothing owns) */
        int linset = e->kind == N_SETLIT && vc_islinobj(t) && !vc_isctrcmp(g, e->kids[k]);
        if ((t < VT_INT || t > VT_BOOL) && !linset)
            return VT_ERR;
        if (elem == 0 || elem == t)
            elem = t;
        else if (vc_isnum(elem) && vc_isnum(t))
            elem = VT_REAL;
        else
            return VT_ERR;
    }
    return elem;
}

static int is_range(const vf_node *e)
{
    return e->kind == N_BINOP && is(e, "..") && e->nkids == 2 && e->kids[0] && e->kids[1];
}

/* Two collections of one kind: the type of the result of an operator on
 * them (an empty literal takes the other's element type). */
static int common(int a, int b)
{
    if ((a & 0xF000) != (b & 0xF000))
        return VT_ERR;
    if (vc_elemtype(a) == 0)
        return b;
    if (vc_elemtype(b) == 0 || a == b)
        return a;
    return VT_ERR;
}

/* A literal of integers takes the type of a set or list of reals where
 * one is expected. */
static int adapt(const vf_node *e, int t, int want)
{
    int lit = e->kind == N_SETLIT || e->kind == N_LISTLIT;
    if (lit && vc_iscoll(t) && (t & 0xF000) == (want & 0xF000) && vc_elemtype(t) == VT_INT &&
        vc_elemtype(want) == VT_REAL)
        return want;
    return t;
}

static int binop_type(vcgen *g, const vf_node *e)
{
    if (e->nkids != 2 || !e->kids[0] || !e->kids[1])
        return VT_NONE;
    if (is_range(e)) {
        int a = vc_typeof(g, e->kids[0]), b = vc_typeof(g, e->kids[1]);
        if (a == VT_ERR || b == VT_ERR)
            return VT_NONE;
        return a == VT_INT && b == VT_INT ? VT_SETOF(VT_INT) : VT_ERR;
    }
    int a = vc_typeof(g, e->kids[0]), b = vc_typeof(g, e->kids[1]);
    if (is(e, "in") || is(e, "not in")) {
        if (!vc_isset(b))
            return VT_NONE;
        int el = vc_elemtype(b);
        /* a comparison would be a constraint made only to be looked for */
        if (vc_islinobj(el) && vc_isctrcmp(g, e->kids[0]))
            return VT_ERR;
        return a != VT_ERR && (el == 0 || vc_assignable(el, a)) ? VT_BOOL : VT_ERR;
    }
    if (!vc_iscoll(a) && !vc_iscoll(b))
        return VT_NONE;
    if (a == VT_ERR || b == VT_ERR)
        return VT_ERR;
    a = adapt(e->kids[0], a, b);
    b = adapt(e->kids[1], b, a);
    int c = common(a, b);
    if (c == VT_ERR)
        return VT_ERR;
    if (is(e, "=") || is(e, "<>"))
        return VT_BOOL;
    if (vc_isset(c)) {
        if (is(e, "<=") || is(e, ">="))
            return VT_BOOL;
        if (is(e, "+") || is(e, "union") || is(e, "-") || is(e, "inter"))
            return c;
        return VT_ERR;
    }
    return is(e, "+") || is(e, "-") ? c : VT_ERR;
}

int vc_colltypeof(vcgen *g, const vf_node *e)
{
    switch (e->kind) {
    case N_SETLIT: case N_LISTLIT: {
        int el = literal_elem(g, e);
        if (el == VT_ERR)
            return VT_ERR;
        return e->kind == N_SETLIT ? VT_SETOF(el) : VT_LISTOF(el);
    }
    case N_BINOP: return binop_type(g, e);
    default: return VT_NONE;
    }
}

/* ---- Values -------------------------------------------------------------------------- */

/* A literal whose elements are all constants: a table in the data area. */
static int const_table(vcgen *g, const vf_node *e, int elem, uint32_t *ref)
{
    std::vector<vcconst> vals(e->nkids);
    for (int k = 0; k < e->nkids; k++)
        if (!vc_fold(g, e->kids[k], &vals[k]))
            return 0;
    std::vector<uint32_t> words;
    std::vector<double> reals;
    for (const vcconst &c : vals) {
        if (elem == VT_REAL)
            reals.push_back(c.type == VT_INT ? (double)c.i : c.r);
        else if (elem == VT_STR)
            words.push_back(c.s.empty() ? 0 : bimw_text(g->w, c.s.c_str()));
        else
            words.push_back((uint32_t)c.i);
    }
    if (elem == VT_REAL)
        *ref = bimw_datareals(g->w, reals.data(), (int)reals.size());
    else if (elem == VT_STR)
        *ref = bimw_datarefs(g->w, words.data(), (int)words.size(), BIMSECT_REFS);
    else
        *ref = bimw_datawords(g->w, words.data(), (int)words.size());
    return 1;
}

/* An untyped list of the arrays themselves (each with its type word
 * above it, the first on top), which the list counts. */
static int array_literal(vcgen *g, const vf_node *e)
{
    for (int k = e->nkids - 1; k >= 0; k--) {
        const vcsym *s = vc_modarrsym(g, e->kids[k]);
        vc_pushsym(g, s);
        vc_opimm(g, VLOP_PUSHI, (int32_t)(VT_ARRAYOF(vc_elemtype(s->type))));
    }
    vc_opimm(g, VLOP_PUSHI, 0); /* no table */
    vc_opimm(g, VLOP_PUSHI, e->nkids);
    vc_opimm(g, VLOP_PUSHI, 0); /* elements of any type */
    builtin(g, BI_LNEW);
    return VT_LISTOF(VT_ANYARRAY);
}

/* Constructor operands, from the bottom: the values (the first on top)
 * or a table, the count, the type word. */
static int literal(vcgen *g, const vf_node *e, int t, int want)
{
    if (vc_elemtype(t) == VT_ANYARRAY)
        return array_literal(g, e);
    int elem = elem_or(adapt(e, t, want), want);
    int set = e->kind == N_SETLIT;
    int n = e->nkids;
    if (n > 0) {
        uint32_t table = 0;
        if (const_table(g, e, elem, &table)) {
            vc_opref(g, VLOP_PUSHR, table);
        } else {
            std::vector<const vf_node *> args(e->kids, e->kids + n);
            std::vector<int> types(n, elem);
            vc_args_firstontop(g, args.data(), types.data(), n);
            vc_opimm(g, VLOP_PUSHI, 0);
        }
    }
    vc_opimm(g, VLOP_PUSHI, n);
    vc_opimm(g, VLOP_PUSHI, set ? TW_GENERAL | elem : elem);
    builtin(g, set ? BI_SNEW : BI_LNEW);
    return set ? VT_SETOF(elem) : VT_LISTOF(elem);
}

static int range_value(vcgen *g, const vf_node *e)
{
    vc_exprto(g, e->kids[1], VT_INT);
    vc_exprto(g, e->kids[0], VT_INT);
    vc_opimm(g, VLOP_PUSHI, VT_INT);
    builtin(g, BI_SNEW);
    return VT_SETOF(VT_INT);
}

static const vcsym *named(vcgen *g, const vf_node *e)
{
    if (e->kind != N_IDENT)
        return nullptr;
    const vcsym *s = vc_lookup(g, e->text);
    return s && (s->kind == SK_GLOBAL || s->kind == SK_LOCAL || s->kind == SK_RETURNED) &&
                   vc_iscoll(s->type)
               ? s
               : nullptr;
}

static void push_ref(vcgen *g, const vcsym *s)
{
    if (s->kind == SK_GLOBAL)
        vc_opref(g, VLOP_PUSHGR, s->gref);
    else
        vc_op(g, VLOP_PUSHLR, s->slot);
}

static void push_addr(vcgen *g, const vcsym *s)
{
    if (s->kind == SK_GLOBAL)
        vc_opref(g, VLOP_PUSHR, s->gref);
    else
        vc_op(g, VLOP_LOCADDR, s->slot);
}

/* An owned reference on top made private: copied, the original released. */
static void make_private(vcgen *g, int t)
{
    vc_op(g, VLOP_DUP);
    builtin(g, vc_isset(t) ? BI_SCOPY : BI_LCOPY);
    vc_op(g, VLOP_SWAP);
    builtin(g, vc_isset(t) ? BI_SDEL : BI_LDEL);
}

void vc_collrelease_top(vcgen *g, int type)
{
    if (vc_isuser(type))
        return vc_objrelease_top(g, type); /* records and module objects */
    if (vc_islinobj(type))
        return vc_linrelease_top(g, type);
    builtin(g, vc_isarr(type) ? 15 : vc_isset(type) ? BI_SDEL : BI_LDEL);
}

static int set_opcode(const vf_node *e)
{
    if (is(e, "-"))
        return BI_SDIFF;
    return is(e, "inter") ? BI_SINTER : BI_SUNION;
}

static int coll_operator(vcgen *g, const vf_node *e, int t)
{
    vc_collvalue(g, e->kids[0], t, CM_PRIV);
    vc_collvalue(g, e->kids[1], t, CM_OWN);
    if (vc_isset(t))
        builtin(g, set_opcode(e));
    else
        builtin(g, is(e, "-") ? BI_LDIFF2 : BI_LCONCAT);
    return t;
}

int vc_collvalue(vcgen *g, const vf_node *e, int want, int mode)
{
    if (!e)
        return VT_ERR;
    if (const vcsym *s = named(g, e)) {
        push_ref(g, s);
        if (mode == CM_OWN) {
            vc_opimm(g, VLOP_PUSHI, -1);
            builtin(g, vc_isset(s->type) ? BI_SNEW : BI_LNEW);
        } else if (mode == CM_PRIV) {
            builtin(g, vc_isset(s->type) ? BI_SCOPY : BI_LCOPY);
        }
        return s->type;
    }
    int t = vc_typeof(g, e);
    if (t == VT_ERR || !vc_iscoll(t))
        return vc_expr(g, e); /* reports the error */
    if (e->kind == N_SETLIT || e->kind == N_LISTLIT)
        return literal(g, e, t, want);
    if (is_range(e))
        return range_value(g, e);
    if (e->kind == N_BINOP)
        return coll_operator(g, e, vc_elemtype(t) ? t : (want ? want : t));
    if (e->kind == N_AGG)
        return vc_aggregate(g, e);
    /* anything else (an if-expression of sets) is owned, maybe shared */
    int r = vc_expr(g, e);
    if (r != VT_ERR && mode == CM_PRIV)
        make_private(g, r);
    return r;
}

/* ---- Held values ------------------------------------------------------------------------- */

int vc_collhold(vcgen *g, const vf_node *e, int want, vchold *h)
{
    h->sym = named(g, e);
    h->slot = -1;
    if (h->sym) {
        h->type = h->sym->type;
        return h->type;
    }
    h->type = vc_collvalue(g, e, want, CM_OWN);
    if (h->type == VT_ERR)
        return VT_ERR;
    h->slot = vc_newslot(g, e);
    vc_op(g, VLOP_POPLR, h->slot);
    return h->type;
}

void vc_collpush(vcgen *g, const vchold *h)
{
    if (h->sym)
        push_ref(g, h->sym);
    else
        vc_op(g, VLOP_PUSHLR, h->slot);
}

void vc_collfree(vcgen *g, const vchold *h)
{
    if (h->sym || h->slot < 0)
        return;
    vc_op(g, VLOP_PUSHLR, h->slot);
    vc_collrelease_top(g, h->type);
}

/* ---- Operators with a non-collection result ------------------------------------------- */

/* Strings, variables and constraints are looked for by their reference. */
static int key_builtin(int elem)
{
    if (elem == VT_STR || vc_islinobj(elem))
        return BI_INSTR;
    return elem == VT_REAL ? BI_INREAL : BI_ININT;
}

static int membership(vcgen *g, const vf_node *e)
{
    int mark = vc_slotmark(g);
    vchold h;
    int st = vc_typeof(g, e->kids[1]);
    int kt = vc_typeof(g, e->kids[0]);
    int elem = vc_elemtype(st) ? vc_elemtype(st) : kt;
    /* the key first: the source order of evaluation */
    int kslot = vc_newslot(g, e);
    vc_exprto(g, e->kids[0], elem);
    vc_popslot(g, elem, kslot);
    vc_collhold(g, e->kids[1], VT_SETOF(elem), &h);
    vc_collpush(g, &h);
    vc_pushslot(g, elem, kslot);
    builtin(g, key_builtin(elem));
    vc_collfree(g, &h);
    vc_slotrelease(g, mark);
    if (is(e, "not in"))
        vc_op(g, VLOP_NOT);
    return VT_BOOL;
}

/* Comparisons: equality of sets or lists, inclusion of sets. */
static int comparison(vcgen *g, const vf_node *e)
{
    int a = vc_typeof(g, e->kids[0]), b = vc_typeof(g, e->kids[1]);
    int t = common(adapt(e->kids[0], a, b), adapt(e->kids[1], b, a));
    int mark = vc_slotmark(g);
    vchold ha, hb;
    vc_collhold(g, e->kids[0], t, &ha);
    vc_collhold(g, e->kids[1], t, &hb);
    if (is(e, "<=")) {
        /* inclusion: the subset on top */
        vc_collpush(g, &hb);
        vc_collpush(g, &ha);
        builtin(g, BI_SINCL);
    } else if (is(e, ">=")) {
        vc_collpush(g, &ha);
        vc_collpush(g, &hb);
        builtin(g, BI_SINCL);
    } else {
        vc_collpush(g, &ha);
        vc_collpush(g, &hb);
        builtin(g, vc_isset(t) ? BI_SEQ : BI_LEQ);
        if (is(e, "<>"))
            vc_op(g, VLOP_NOT);
    }
    vc_collfree(g, &hb);
    vc_collfree(g, &ha);
    vc_slotrelease(g, mark);
    return VT_BOOL;
}

int vc_collbinop(vcgen *g, const vf_node *e)
{
    int t = binop_type(g, e);
    if (t == VT_BOOL && (is(e, "in") || is(e, "not in")))
        return membership(g, e);
    if (t == VT_BOOL)
        return comparison(g, e);
    return vc_collvalue(g, e, t, CM_OWN);
}

/* ---- Assignments ------------------------------------------------------------------------ */

void vc_collassign(vcgen *g, const vf_node *a, vcsym *s, const vf_node *v)
{
    int t = vc_typeof(g, v);
    if (t == VT_ERR) {
        vc_expr(g, v);
        return;
    }
    if (!vc_assignable(s->type, adapt(v, t, s->type))) {
        vc_error(g, v, VC_E_ASSIGN_TYPE, vc_typename(t), s->name.c_str(), vc_typename(s->type));
        return;
    }
    int set = vc_isset(s->type);
    int op = is(a, ":=") ? 0 : is(a, "+=") ? 1 : 2;
    static const int sets[] = {BI_SASSIGN, BI_SADD, BI_SSUB};
    static const int lists[] = {BI_LASSIGN, BI_LAPPEND, BI_LDIFF};
    vc_collvalue(g, v, s->type, CM_OWN);
    push_addr(g, s);
    builtin(g, set ? sets[op] : lists[op]);
}

void vc_collnew(vcgen *g, int type, int isrange)
{
    int e = vc_elemtype(type);
    if (vc_isset(type))
        vc_opimm(g, VLOP_PUSHI, isrange ? TW_MODIF | VT_INT : TW_MODIF | TW_GENERAL | e);
    else
        vc_opimm(g, VLOP_PUSHI, TW_MODIF | e);
    builtin(g, vc_isset(type) ? BI_SNEW : BI_LNEW);
}

void vc_collcreate(vcgen *g, const vcsym *s, int isrange)
{
    vc_collnew(g, s->type, isrange);
    vc_storesym(g, s);
}

/* ---- Core functions ------------------------------------------------------------------- */

enum { C_SIZE, C_FIRST, C_LAST, C_FINALIZE, C_CUTHEAD, C_CUTTAIL, C_REVERSE,
       /* functions of lists with a result: a new list, or a position */
       C_GETREVERSE, C_GETHEAD, C_GETTAIL, C_SPLITHEAD, C_SPLITTAIL, C_FINDFIRST, C_FINDLAST };

static const struct {
    const char *name;
    int code;
    int nargs;
} k_collfcts[] = {
    {"getsize", C_SIZE, 1}, {"getfirst", C_FIRST, 1}, {"getlast", C_LAST, 1},
    {"finalize", C_FINALIZE, 1}, {"cuthead", C_CUTHEAD, 2}, {"cuttail", C_CUTTAIL, 2},
    {"reverse", C_REVERSE, 1}, {"getreverse", C_GETREVERSE, 1}, {"gethead", C_GETHEAD, 2},
    {"gettail", C_GETTAIL, 2}, {"splithead", C_SPLITHEAD, 2}, {"splittail", C_SPLITTAIL, 2},
    {"findfirst", C_FINDFIRST, 2}, {"findlast", C_FINDLAST, 2},
};

/* maxlist and minlist: any number of arguments, the first the largest */
static const char *const k_extremes[] = {"maxlist", "minlist"};

/* the table's names, then maxlist and minlist */
const char *vc_coll_word(int i)
{
    const int n = (int)(sizeof k_collfcts / sizeof k_collfcts[0]);
    if (i >= 0 && i < n)
        return k_collfcts[i].name;
    return i >= n && i < n + 2 ? k_extremes[i - n] : nullptr;
}

static int find_fct(const char *name)
{
    for (auto &f : k_collfcts)
        if (strcmp(f.name, name) == 0)
            return (int)(&f - k_collfcts);
    return -1;
}

static const vf_node *arg(const vf_node *call, int k)
{
    return call->kind == N_CALL && k + 1 < call->nkids ? call->kids[k + 1] : nullptr;
}

static int nargs(const vf_node *call)
{
    return call->kind == N_CALL ? call->nkids - 1 : 0;
}

/* Result type of a core collection function on an argument of type t;
 * VT_ERR when it does not apply to it. */
static int fct_type(int code, int t)
{
    int e = vc_elemtype(t);
    switch (code) {
    case C_SIZE: return vc_iscoll(t) || vc_isarr(t) || t == VT_STR ? VT_INT : VT_ERR;
    case C_FIRST: case C_LAST: return vc_iscoll(t) && e ? e : VT_ERR;
    case C_FINALIZE: return vc_iscoll(t) ? VT_NONE : VT_ERR;
    case C_GETREVERSE: case C_GETHEAD: case C_GETTAIL: case C_SPLITHEAD: case C_SPLITTAIL:
        return vc_islist(t) ? VT_LISTOF(e ? e : VT_INT) : VT_ERR;
    case C_FINDFIRST: case C_FINDLAST: return vc_islist(t) && e ? VT_INT : VT_ERR;
    default: return vc_islist(t) ? VT_NONE : VT_ERR;
    }
}

/* ---- maxlist and minlist -------------------------------------------------------------- */

static int is_extreme(const char *name)
{
    return strcmp(name, k_extremes[0]) == 0 || strcmp(name, k_extremes[1]) == 0;
}

/* The largest (smallest) of the arguments, numbers, or of the elements of
 * one list of numbers. */
static int extreme_type(vcgen *g, const vf_node *call)
{
    int n = nargs(call), t = VT_INT;
    if (n == 1) {
        int l = vc_typeof(g, arg(call, 0));
        if (vc_islist(l))
            return vc_isnum(vc_elemtype(l)) ? vc_elemtype(l) : VT_ERR;
    }
    for (int k = 0; k < n; k++) {
        int a = vc_typeof(g, arg(call, k));
        if (!vc_isnum(a))
            return VT_ERR;
        if (a == VT_REAL)
            t = VT_REAL;
    }
    return n > 0 ? t : VT_ERR;
}

static int extreme_inline(const char *name, int t)
{
    int max = strcmp(name, k_extremes[0]) == 0;
    return t == VT_REAL ? (max ? 10 : 12) : (max ? 9 : 11);
}

/* The first element (an empty list ends the run with the runtime's
 * message), then every element compared with the best so far. */
static void extreme_of_list(vcgen *g, const char *name, const vf_node *l, int t)
{
    int mark = vc_slotmark(g);
    vchold h;
    vc_collhold(g, l, VT_LISTOF(t), &h);
    int acc = vc_newslot(g, l), v = vc_newslot(g, l), it = vc_newslot(g, l);
    int top = vc_label(g), end = vc_label(g);
    vc_collpush(g, &h);
    builtin(g, BI_LFIRST);
    vc_popslot(g, t, acc);
    vc_opimm(g, VLOP_PUSHI, 0);
    vc_popslot(g, VT_INT, it);
    vc_place(g, top);
    vc_op(g, VLOP_LOCADDR, v);
    vc_op(g, VLOP_LOCADDR, it);
    vc_collpush(g, &h);
    builtin(g, 142);
    vc_jump(g, VLOP_JNZ, end);
    vc_pushslot(g, t, acc);
    vc_pushslot(g, t, v);
    vc_op(g, VLOP_INLINE, extreme_inline(name, t));
    vc_popslot(g, t, acc);
    vc_jump(g, VLOP_JMP, top);
    vc_place(g, end);
    vc_pushslot(g, t, acc);
    vc_collfree(g, &h);
    vc_slotrelease(g, mark);
}

static int extreme_call(vcgen *g, const char *name, const vf_node *call)
{
    int t = extreme_type(g, call);
    if (t == VT_ERR) {
        for (int k = 0; k < nargs(call); k++)
            if (vc_typeof(g, arg(call, k)) == VT_ERR)
                return vc_expr(g, arg(call, k));
        vc_error(g, call, nargs(call) ? VC_E_VALUE_TYPE : VC_E_NARGS,
                 nargs(call) ? "integer or real (or one list of them)" : name);
        return VT_ERR;
    }
    if (nargs(call) == 1 && vc_islist(vc_typeof(g, arg(call, 0)))) {
        extreme_of_list(g, name, arg(call, 0), t);
        return t;
    }
    vc_exprto(g, arg(call, 0), t);
    for (int k = 1; k < nargs(call); k++) {
        vc_exprto(g, arg(call, k), t);
        vc_op(g, VLOP_INLINE, extreme_inline(name, t));
    }
    return t;
}

int vc_colltypeofcall(vcgen *g, const char *name, const vf_node *call)
{
    if (is_extreme(name))
        return extreme_type(g, call);
    int f = find_fct(name);
    if (f < 0)
        return VT_NONE;
    if (nargs(call) != k_collfcts[f].nargs)
        return VT_ERR;
    int r = fct_type(k_collfcts[f].code, vc_typeof(g, arg(call, 0)));
    return r == VT_NONE ? VT_ERR : r; /* a procedure has no value */
}

/* A set's first or last element: its position, then the element there. */
static void set_end(vcgen *g, const vchold *h, int last)
{
    vc_collpush(g, h);
    builtin(g, last ? BI_SLAST : BI_SFIRST);
    vc_collpush(g, h);
    builtin(g, BI_SELT);
}

static void list_cut(vcgen *g, const vf_node *call, const vchold *h, int tail)
{
    vc_exprto(g, arg(call, 1), VT_INT);
    vc_collpush(g, h);
    builtin(g, tail ? BI_LCUTTAIL : BI_LCUTHEAD);
}

/* The list with a count below it (operands of 147, 148, 153, 154). */
static void list_counted(vcgen *g, const vf_node *call, const vchold *h, int bi)
{
    vc_exprto(g, arg(call, 1), VT_INT);
    vc_collpush(g, h);
    builtin(g, bi);
}

/* findfirst/findlast: the value (of the element type) below the list. */
static void list_find(vcgen *g, const vf_node *call, const vchold *h, int last)
{
    vc_exprto(g, arg(call, 1), vc_elemtype(h->type));
    vc_collpush(g, h);
    builtin(g, last ? BI_LFINDLAST : BI_LFINDFIRST);
}

static void emit_fct(vcgen *g, int code, const vf_node *call, const vchold *h)
{
    int set = vc_isset(h->type);
    switch (code) {
    case C_SIZE:
        vc_collpush(g, h);
        builtin(g, set ? BI_SSIZE : BI_LSIZE);
        break;
    case C_FIRST: case C_LAST:
        if (set) {
            set_end(g, h, code == C_LAST);
        } else {
            vc_collpush(g, h);
            builtin(g, code == C_LAST ? BI_LLAST : BI_LFIRST);
        }
        break;
    case C_FINALIZE:
        if (set && h->sym)
            g->finalized.insert(h->sym);
        vc_collpush(g, h);
        builtin(g, set ? BI_SFINAL : BI_LFINAL);
        break;
    case C_CUTHEAD: case C_CUTTAIL: list_cut(g, call, h, code == C_CUTTAIL); break;
    case C_GETHEAD: list_counted(g, call, h, BI_LGETHEAD); break;
    case C_GETTAIL: list_counted(g, call, h, BI_LGETTAIL); break;
    case C_SPLITHEAD: list_counted(g, call, h, BI_LSPLITHEAD); break;
    case C_SPLITTAIL: list_counted(g, call, h, BI_LSPLITTAIL); break;
    case C_FINDFIRST: case C_FINDLAST: list_find(g, call, h, code == C_FINDLAST); break;
    case C_GETREVERSE:
        vc_collpush(g, h);
        builtin(g, BI_LGETREVERSE);
        break;
    default:
        vc_collpush(g, h);
        builtin(g, BI_LREVERSE);
        break;
    }
}

int vc_collcall(vcgen *g, const char *name, const vf_node *call, int asstmt, int *handled)
{
    if (is_extreme(name)) {
        *handled = 1;
        return extreme_call(g, name, call);
    }
    int f = find_fct(name);
    *handled = f >= 0;
    if (f < 0)
        return VT_ERR;
    int code = k_collfcts[f].code;
    if (nargs(call) != k_collfcts[f].nargs) {
        vc_error(g, call, VC_E_NARGS, name);
        return VT_ERR;
    }
    const vf_node *a = arg(call, 0);
    int t = vc_typeof(g, a);
    if (t == VT_ERR) {
        for (int k = 0; k < nargs(call); k++)
            vc_expr(g, arg(call, k));
        return VT_ERR;
    }
    int r = fct_type(code, t);
    if (r == VT_ERR) {
        vc_error(g, a, VC_E_VALUE_TYPE, code <= C_FINALIZE ? "set or list" : "list");
        return VT_ERR;
    }
    if (code == C_SIZE && (t == VT_STR || vc_isarr(t))) {
        vc_expr(g, a);
        builtin(g, t == VT_STR ? 101 : 21); /* a string's length, an array's entries */
        return VT_INT;
    }
    if (r == VT_NONE && !asstmt) {
        vc_error(g, call, VC_E_NOT_FUNCTION, name);
        return VT_ERR;
    }
    if (code == C_FINDFIRST || code == C_FINDLAST) {
        int v = vc_typeof(g, arg(call, 1));
        if (v == VT_ERR || !vc_assignable(vc_elemtype(t), v)) {
            if (v == VT_ERR)
                vc_expr(g, arg(call, 1));
            else
                vc_error(g, arg(call, 1), VC_E_VALUE_TYPE, vc_typename(vc_elemtype(t)));
            return VT_ERR;
        }
    }
    if (code == C_CUTHEAD || code == C_CUTTAIL || code == C_GETHEAD || code == C_GETTAIL ||
        code == C_SPLITHEAD || code == C_SPLITTAIL) {
        int n = vc_typeof(g, arg(call, 1));
        if (n != VT_INT) {
            if (n == VT_ERR)
                vc_expr(g, arg(call, 1));
            else
                vc_error(g, arg(call, 1), VC_E_INT_EXPECTED);
            return VT_ERR;
        }
    }
    int mark = vc_slotmark(g);
    vchold h;
    vc_collhold(g, a, t, &h);
    emit_fct(g, code, call, &h);
    vc_collfree(g, &h); /* a temporary's release leaves the result on top */
    vc_slotrelease(g, mark);
    return r;
}

/* ---- Functions owning sets and lists ---------------------------------------------------- */

/* Set and list locals start as null references, so that a release at the
 * end is safe on every path. */
void vc_collprologue(vcgen *g, int func)
{
    vcfunc &f = g->funcs[func];
    if (f.colls.empty() && f.zeroed.empty())
        return;
    std::vector<vcins> pro;
    for (auto &c : f.colls) {
        vcins a{IK_IMM, vlop_word(VLOP_PUSHI, 0, 0), 0, 0};
        vcins b{IK_OP, vlop_word(VLOP_POPLR, 0, c.first), 0, 0};
        pro.push_back(a);
        pro.push_back(b);
    }
    for (auto &z : f.zeroed) {
        int real = z.second == VT_REAL;
        vcins a = real ? vcins{IK_REAL, vlop_word(VLOP_PUSHD, 0, 0), 0, 0.0}
                       : vcins{IK_IMM, vlop_word(VLOP_PUSHI, 0, 0), 0, 0};
        int pop = real ? VLOP_POPLD : z.second == VT_STR ? VLOP_POPLR : VLOP_POPLI;
        vcins b{IK_OP, vlop_word(pop, 0, z.first), 0, 0};
        pro.push_back(a);
        pro.push_back(b);
    }
    f.code.insert(f.code.begin() + 1, pro.begin(), pro.end());
}

void vc_collepilogue(vcgen *g)
{
    vcfunc &f = g->funcs[g->cur];
    for (auto *list : {&f.colls, &f.collargs})
        for (auto &c : *list) {
            vc_op(g, VLOP_PUSHLR, c.first);
            vc_collrelease_top(g, c.second);
        }
}
