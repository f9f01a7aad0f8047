/*
 * Arrays: declarations (the array object made from its index sets with
 * built-in 14: dense storage when every index set is a constant, a level
 * tree when declared `dynamic' or over sets written in place that are not
 * constant; over named sets known only at run time the runtime chooses,
 * dense when they are constant by then), entries read and written
 * through the index positions of their sets, `exists' and `delcell', and
 * the `::' initialisers. An index value becomes a position of its set with
 * built-ins 40-42 for a write (a modifiable set takes a new value) and
 * 161-163 for a read (a missing value gives position -1, which no entry
 * has). Local arrays have reserved slots released at the subroutine's end
 * like local sets.
 */
#include <string.h>

#include "vcint.h"
#include "vlopcodes.h"

#define ARR_TREEBITS 0x20000   /* the runtime's level-tree storage bit */

enum {
    BI_NEWARR = 14, BI_ARRREF = 16, BI_ARRGET8 = 18, BI_ARRSET = 19, BI_DELENTRY = 24,
    BI_EXISTS = 116
};

static const vf_node *kid(const vf_node *n, int k)
{
    return n && k < n->nkids ? n->kids[k] : nullptr;
}

static void builtin(vcgen *g, int n)
{
    vc_op(g, VLOP_BUILTIN, n);
}

/* ---- Declarations ------------------------------------------------------------ */

/* An index set known when the model is compiled: a constant set or a
 * range with constant bounds. */
static int constant_set(vcgen *g, const vf_node *e)
{
    if (e->kind == N_IDENT) {
        const vcsym *s = vc_lookup(g, e->text);
        return s && s->readonly && !s->isparam && vc_isset(s->type);
    }
    vcconst a, b;
    return e->kind == N_BINOP && strcmp(e->text, "..") == 0 && e->nkids == 2 &&
           vc_fold(g, e->kids[0], &a) && vc_fold(g, e->kids[1], &b);
}

static int element_type(vcgen *g, const vf_node *type)
{
    int e = vc_lintype(type) ? vc_lintype(type) : vc_basictype(type);
    int isrange = 0;
    int ct = e ? VT_NONE : vc_decltype(vc_resolvetype(g, type), &isrange);
    if (vc_iscoll(ct) && !vc_islinobj(vc_elemtype(ct)))
        e = vc_typetab_collof(g, ct, isrange); /* sets and lists: a type of the table */
    if (!e)
        e = vc_usertype(g, type); /* records and module types */
    if (!e)
        vc_error(g, type, VC_E_UNSUPPORTED, "Arrays of this type");
    return e ? e : VT_ERR;
}

int vc_istypenode(const vf_node *e)
{
    return e && (e->kind == N_TBASIC || e->kind == N_TNAMED || e->kind == N_TSET ||
                 e->kind == N_TLIST || e->kind == N_TARRAY || e->kind == N_TRECORD);
}

/* An index set given by its type (`range', `set of string', or the
 * element type alone, `string'): the set of its elements, VT_ERR after a
 * message for any other type. *isrange is set for `range'. */
static int typed_set(const vf_node *e, int *isrange)
{
    int t = vc_decltype(e, isrange);
    if (!vc_isset(t) && vc_basictype(e))
        t = VT_SETOF(vc_basictype(e));
    return vc_isset(t) ? t : VT_NONE;
}

static int anonymous_set(vcgen *g, const vf_node *e, int *isrange)
{
    int t = typed_set(e, isrange);
    if (t != VT_NONE)
        return t;
    vc_error(g, e, VC_E_UNSUPPORTED, "Index sets of this type");
    return VT_ERR;
}

/* The type of one declared index set; VT_ERR after a message (an
 * expression that cannot be typed is compiled for its messages). */
static int index_type(vcgen *g, const vf_node *e)
{
    int isrange;
    if (!e)
        return VT_ERR;
    if (e->kind == N_NAMEDIDX) {
        vc_error(g, e, VC_E_UNSUPPORTED, "Named index sets");
        return VT_ERR;
    }
    if (vc_istypenode(e))
        return anonymous_set(g, e, &isrange);
    int t = vc_typeof(g, e);
    if (t == VT_ERR)
        vc_expr(g, e);
    else if (!vc_isset(t))
        vc_error(g, e, VC_E_VALUE_TYPE, "set");
    return vc_isset(t) ? t : VT_ERR;
}

/* Index set types of an N_INDEXES node; VT_ERR entries after messages. */
static int index_types(vcgen *g, const vf_node *idx, std::vector<int> *dims, int *dense)
{
    int ok = 1;
    *dense = 1;
    for (int k = 0; k < idx->nkids; k++) {
        const vf_node *e = idx->kids[k];
        int t = index_type(g, e);
        if (t == VT_ERR) {
            ok = 0;
            dims->push_back(VT_ERR);
            continue;
        }
        if (vc_elemtype(t) == 0)
            t |= VT_INT;
        dims->push_back(vc_elemtype(t));
        if (!constant_set(g, e))
            *dense = 0;
    }
    return ok;
}

/* Every index set is constant when compiled or a set that a `finalize'
 * earlier in the source names. */
static int finalized_sets(vcgen *g, const vf_node *idx)
{
    for (int k = 0; k < idx->nkids; k++) {
        const vf_node *e = idx->kids[k];
        if (constant_set(g, e))
            continue;
        if (!e || e->kind != N_IDENT || !g->finalized.count(vc_lookup(g, e->text)))
            return 0;
    }
    return 1;
}

/* A new empty set for an index set given by its type, held in a slot
 * until the array that takes it is made. */
static void anonymous_hold(vcgen *g, const vf_node *e, vchold *h)
{
    int isrange;
    h->type = anonymous_set(g, e, &isrange);
    h->slot = vc_newslot(g, e);
    vc_collnew(g, h->type, isrange);
    vc_op(g, VLOP_POPLR, h->slot);
}

/* The code that makes the array: set_{n-1} ... set_0, n, type word. */
static void make_array(vcgen *g, const vcsym *s, const vf_node *idx, uint32_t typeword)
{
    int mark = vc_slotmark(g);
    std::vector<vchold> held(idx->nkids);
    for (int k = 0; k < idx->nkids; k++) {
        const vcsym *shared = vc_sharedrange(g, idx->kids[k]);
        if (shared) {
            held[k].sym = shared;
            held[k].type = shared->type;
        } else if (vc_istypenode(idx->kids[k])) {
            anonymous_hold(g, idx->kids[k], &held[k]);
        } else {
            vc_collhold(g, idx->kids[k], VT_SETOF(s->dims[k]), &held[k]);
        }
    }
    for (int k = idx->nkids - 1; k >= 0; k--)
        vc_collpush(g, &held[k]);
    vc_opimm(g, VLOP_PUSHI, idx->nkids);
    vc_opimm(g, VLOP_PUSHI, (int32_t)typeword);
    builtin(g, BI_NEWARR);
    vc_storesym(g, s);
    for (int k = 0; k < idx->nkids; k++)
        vc_collfree(g, &held[k]);
    vc_slotrelease(g, mark);
}

/* An index set expression whose value is a range at run time: `a..b'
 * (a constant range object, whatever its bounds), or a constant set
 * declared with such a value (also through other constant sets). */
static int range_valued(vcgen *g, const vf_node *e, int depth)
{
    if (!e || depth > 16)
        return 0;
    if (e->kind == N_BINOP && strcmp(e->text, "..") == 0 && e->nkids == 2)
        return 1;
    if (e->kind != N_IDENT)
        return 0;
    const vcsym *s = vc_lookup(g, e->text);
    return s && s->readonly && !s->isparam && vc_isset(s->type) && s->value &&
           range_valued(g, s->value, depth + 1);
}

/* In a range an integer is its own position, so that an array declared
 * in the model over a range needs no position lookup for that index: the
 * array keeps the set it was made with, and the access built-ins treat a
 * value outside the range as the position built-ins would have left it. */
static void note_range_dims(vcgen *g, vcsym *s)
{
    s->rangedims.assign(s->dims.size(), 0);
    for (size_t k = 0; k < s->dims.size() && k < s->dimsrc.size(); k++)
        s->rangedims[k] = s->dims[k] == VT_INT && range_valued(g, s->dimsrc[k], 0);
}

static int identity_position(const vcsym *s, int k)
{
    return s->arrword && k < (int)s->rangedims.size() && s->rangedims[k];
}

static vcsym *array_symbol(vcgen *g, const vf_node *n, int t, int local)
{
    vcsym *s = vc_declare(g, n, n->text, local ? SK_LOCAL : SK_GLOBAL, t);
    if (!s)
        return nullptr;
    if (local) {
        s->slot = vc_reserveslot(g, n);
        vc_addlocal(g, n->text, s->slot, t);
        g->funcs[g->cur].colls.push_back({s->slot, t});
        /* a declaration passed again (in a loop) starts afresh */
        vc_pushslot(g, t, s->slot);
        vc_collrelease_top(g, t);
    } else {
        s->gref = bimw_global(g->w, 4, 4);
        g->entries.push_back({s, nullptr});
    }
    return s;
}

void vc_arrdecl(vcgen *g, const vf_node *names, const vf_node *type, int local)
{
    const vf_node *idx = kid(type, 0);
    int e = element_type(g, kid(type, 1));
    std::vector<int> dims;
    int dense = 1;
    int ok = idx && idx->nkids > 0 && index_types(g, idx, &dims, &dense) && e != VT_ERR;
    int t = ok ? VT_ARRAYOF(e) : VT_ERR;
    uint32_t word = (uint32_t)e | ((dense && !(type->flags & VF_DYNAMIC)) ? 0 : ARR_TREEBITS);
    /* An array of numbers, texts or booleans over sets that a `finalize'
     * before it in the source names leaves the storage to the runtime,
     * which makes it dense when those sets are constant at the declaration,
     * as it does for variables. Every other array keeps the word the
     * earlier build wrote (a level tree), so that its compiled file stays
     * the same. */
    if (!dense && !(type->flags & VF_DYNAMIC) && (vc_isnum(e) || e == VT_STR || e == VT_BOOL) &&
        finalized_sets(g, idx))
        word = (uint32_t)e;
    /* Variables and constraints not declared dynamic exist for every
     * tuple of the index sets as they are at the declaration: the runtime
     * makes them when no storage bit is given. */
    if (vc_islinobj(e) && !(type->flags & VF_DYNAMIC))
        word = (uint32_t)e;
    for (int k = 0; k < names->nkids; k++) {
        const vf_node *n = names->kids[k];
        if (!n)
            continue;
        vcsym *s = array_symbol(g, n, t, local);
        if (!s || !ok)
            continue;
        s->dims = dims;
        s->dimsrc.assign(idx->kids, idx->kids + idx->nkids);
        s->arrword = word;
        note_range_dims(g, s);
        make_array(g, s, idx, word);
    }
}

/* ---- Entries ------------------------------------------------------------------- */

/* The set or list type of an element code naming a set or list type of
 * the type table (an array of sets or lists), else VT_NONE. */
static int coll_entry(vcgen *g, int code)
{
    const vctypeslot *t = vc_isuser(code) ? vc_typetab_slot(g, code) : nullptr;
    if (!t || (t->kind != TS_SET && t->kind != TS_LIST))
        return VT_NONE;
    int e = (int)(t->d & 0xFFFu);
    return t->kind == TS_SET ? VT_SETOF(e) : VT_LISTOF(e);
}

/* The type of an entry's value: the element type, or the set or list
 * type an element code of the table stands for. */
static int entry_value_type(vcgen *g, const vcsym *s)
{
    int e = vc_elemtype(s->type);
    int c = coll_entry(g, e);
    return c != VT_NONE ? c : e;
}

static int nargs_of(const vf_node *call)
{
    return call->kind == N_CALL ? call->nkids - 1 : 0;
}

static int outside_range(vcgen *g, const vcsym *s, int k, const vf_node *a, int report);

/* The index arguments are all there and of the index sets' types. */
static int check_indices(vcgen *g, const vcsym *s, const vf_node *call, int report)
{
    int n = nargs_of(call);
    if (n != (int)s->dims.size()) {
        if (report)
            vc_error(g, call, VC_E_NINDICES, s->name.c_str(), (int)s->dims.size(), n);
        return 0;
    }
    int ok = 1;
    for (int k = 0; k < n; k++) {
        const vf_node *a = call->kids[k + 1];
        int t = a ? vc_typeof(g, a) : VT_ERR;
        if (t == VT_ERR) {
            if (report && a)
                vc_expr(g, a); /* its own message */
            ok = 0;
        } else if (!vc_assignable(s->dims[k], t) || (s->dims[k] == VT_REAL && t != VT_REAL)) {
            if (report)
                vc_error(g, a, VC_E_VALUE_TYPE, vc_typename(s->dims[k]));
            ok = 0;
        } else if (outside_range(g, s, k, a, report)) {
            ok = 0;
        }
    }
    return ok;
}

/* A constant index outside a constant range index set: 1 after a message. */
static int outside_range(vcgen *g, const vcsym *s, int k, const vf_node *a, int report)
{
    if (k >= (int)s->dimsrc.size())
        return 0;
    const vf_node *e = s->dimsrc[k];
    vcconst lo, hi, v;
    if (!e || e->kind != N_BINOP || strcmp(e->text, "..") != 0 || e->nkids != 2 ||
        !vc_fold(g, e->kids[0], &lo) || !vc_fold(g, e->kids[1], &hi) || lo.type != VT_INT ||
        hi.type != VT_INT || !vc_fold(g, a, &v) || v.type != VT_INT)
        return 0;
    if (v.i >= lo.i && v.i <= hi.i)
        return 0;
    if (report)
        vc_error(g, a, VC_E_INDEX_RANGE, (int)v.i, s->name.c_str());
    return 1;
}

static int position_builtin(int elem, int write)
{
    if (elem == VT_STR || elem == VT_BOOL)
        return write ? 40 : 161;
    return elem == VT_REAL ? (write ? 42 : 163) : (write ? 41 : 162);
}

/* Pushes i_{n-1} ... i_0 (positions in the index sets), then the array. */
static void push_tuple(vcgen *g, const vcsym *s, const vf_node *call, int write)
{
    int n = nargs_of(call);
    for (int k = n - 1; k >= 0; k--) {
        int e = s->dims[k];
        vc_exprto(g, call->kids[k + 1], e);
        if (identity_position(s, k))
            continue;
        vc_opimm(g, VLOP_PUSHI, k);
        vc_pushsym(g, s);
        builtin(g, BI_ARRSET);
        builtin(g, position_builtin(e, write));
    }
    vc_pushsym(g, s);
}

int vc_arrtypeof(vcgen *g, const vcsym *s, const vf_node *call)
{
    if (!vc_isarr(s->type) || !check_indices(g, s, call, 0))
        return VT_ERR;
    return entry_value_type(g, s);
}

int vc_arrget(vcgen *g, const vcsym *s, const vf_node *call)
{
    if (s->type == VT_ERR)
        return VT_ERR;
    if (!check_indices(g, s, call, 1))
        return VT_ERR;
    /* an entry of records or module objects is made when it is missing */
    int obj = vc_isuser(vc_elemtype(s->type));
    push_tuple(g, s, call, obj);
    builtin(g, obj ? 17 : BI_ARRGET8);
    int c = coll_entry(g, vc_elemtype(s->type));
    if (c != VT_NONE) {
        /* a set or list value is owned: one more count of the entry's */
        vc_opimm(g, VLOP_PUSHI, -1);
        builtin(g, vc_isset(c) ? 26 : 129);
        return c;
    }
    return vc_elemtype(s->type);
}

static int store_opcode(int e)
{
    return e == VT_REAL ? VLOP_STORED : e == VT_STR ? VLOP_STORER
           : e == VT_BOOL ? VLOP_STOREB : VLOP_STOREI;
}

static void assign_error(vcgen *g, const vf_node *v, const vcsym *s, int t)
{
    vc_error(g, v, VC_E_ASSIGN_TYPE, vc_typename(t), s->name.c_str(),
             vc_typename(vc_elemtype(s->type)));
}

/* The new value of a += or -= on an entry: the entry read, then the
 * operation; 0 after a message. */
static int update_value(vcgen *g, const vf_node *a, const vcsym *s, const vf_node *call,
                        const vf_node *v, int t)
{
    int e = vc_elemtype(s->type), add = strcmp(a->text, "+=") == 0;
    if (e == VT_STR) {
        if (add ? !(t >= VT_INT && t <= VT_BOOL) : t != VT_STR)
            return assign_error(g, v, s, t), 0;
        vc_arrget(g, s, call);
        vc_expr(g, v);
        if (t != VT_STR)
            builtin(g, t == VT_INT ? 93 : t == VT_REAL ? 94 : 95);
        builtin(g, add ? 91 : 92);
        return 1;
    }
    if (!vc_isnum(e) || !vc_assignable(e, t))
        return assign_error(g, v, s, t), 0;
    vc_arrget(g, s, call);
    vc_exprto(g, v, e);
    int real = e == VT_REAL;
    vc_op(g, add ? (real ? VLOP_ADDD : VLOP_ADDI) : (real ? VLOP_SUBD : VLOP_SUBI));
    return 1;
}

/* `:=', `+=', `-=' on an entry of sets or lists: the value (owned), then
 * the entry's cell (made with its empty set or list when missing), then
 * the set or list assignment built-in. */
static void coll_assign(vcgen *g, const vf_node *a, const vcsym *s, const vf_node *call,
                        const vf_node *v, int c, int t)
{
    int op = !strcmp(a->text, ":=") ? 0 : !strcmp(a->text, "+=") ? 1 : 2;
    if (!vc_iscoll(t) || !vc_assignable(c, t)) {
        vc_error(g, v, VC_E_ASSIGN_TYPE, vc_typename(t), s->name.c_str(), vc_typename(c));
        return;
    }
    vc_collvalue(g, v, c, CM_OWN);
    push_tuple(g, s, call, 1);
    builtin(g, BI_ARRREF);
    static const int sets[] = {30, 31, 32}, lists[] = {133, 134, 135};
    builtin(g, vc_isset(c) ? sets[op] : lists[op]);
}

void vc_arrassign(vcgen *g, const vf_node *a, const vcsym *s, const vf_node *call,
                  const vf_node *v)
{
    if (s->type == VT_ERR || !check_indices(g, s, call, 1)) {
        vc_typeof(g, v);
        return;
    }
    int e = vc_elemtype(s->type);
    if (e == VT_LINCTR)
        return vc_ctrassign(g, a, s, call, v);
    if (e == VT_MPVAR) {
        vc_error(g, call, VC_E_NOT_ASSIGNABLE, s->name.c_str());
        return;
    }
    int t = vc_typeof(g, v);
    if (t == VT_ERR) {
        vc_expr(g, v);
        return;
    }
    int c = coll_entry(g, e);
    if (c != VT_NONE)
        return coll_assign(g, a, s, call, v, c, t);
    if (strcmp(a->text, ":=") != 0) {
        if (!update_value(g, a, s, call, v, t))
            return;
    } else {
        if (!vc_assignable(e, t))
            return assign_error(g, v, s, t);
        vc_exprto(g, v, e);
    }
    push_tuple(g, s, call, 1);
    if (vc_isuser(e)) {
        builtin(g, 17); /* the entry's object (made when missing) takes a copy */
        vc_objcopy_top(g, v, e);
        return;
    }
    builtin(g, BI_ARRREF);
    vc_op(g, store_opcode(e));
}

void vc_arrentryaddr(vcgen *g, const vcsym *s, const vf_node *call)
{
    push_tuple(g, s, call, 1);
    builtin(g, BI_ARRREF);
}

/* ---- exists and delcell ------------------------------------------------------------ */

/* The array entry named by the only argument of exists/delcell. */
static const vcsym *entry_arg(vcgen *g, const vf_node *call, const vf_node **entry)
{
    *entry = nargs_of(call) == 1 ? call->kids[1] : nullptr;
    const vf_node *e = *entry;
    if (!e || e->kind != N_CALL || !e->kids[0] || e->kids[0]->kind != N_IDENT)
        return nullptr;
    const vcsym *s = vc_lookup(g, e->kids[0]->text);
    return s && (vc_isarr(s->type) || s->type == VT_ERR) ? s : nullptr;
}

int vc_arrtypeofcore(vcgen *g, const char *name, const vf_node *call)
{
    int ex = strcmp(name, "exists") == 0;
    if (!ex && strcmp(name, "delcell") != 0)
        return VT_NONE;
    if (vc_lookup(g, name))
        return VT_NONE;
    const vf_node *entry;
    const vcsym *s = entry_arg(g, call, &entry);
    if (!s || s->type == VT_ERR || !check_indices(g, s, entry, 0))
        return VT_ERR;
    return ex ? VT_BOOL : VT_ERR;
}

int vc_arrcore(vcgen *g, const char *name, const vf_node *call, int *handled)
{
    int ex = strcmp(name, "exists") == 0;
    *handled = (ex || strcmp(name, "delcell") == 0) && !vc_lookup(g, name);
    if (!*handled)
        return VT_NONE;
    const vf_node *entry;
    const vcsym *s = entry_arg(g, call, &entry);
    if (!s) {
        vc_error(g, entry ? entry : call, VC_E_NOT_ARRAY, name);
        return VT_ERR;
    }
    if (s->type == VT_ERR || !check_indices(g, s, entry, 1))
        return VT_ERR;
    push_tuple(g, s, entry, 0);
    builtin(g, ex ? BI_EXISTS : BI_DELENTRY);
    return ex ? VT_BOOL : VT_NONE;
}

/* ---- Initialisers ------------------------------------------------------------------ */

/* Stores value v at the tuple held in slots (integer positions pushed by
 * the caller's loop) -- the initialiser's values go one by one through
 * the ordinary entry write, so every storage form takes them alike. */
static int init_value(vcgen *g, const vcsym *s, const vf_node *v, const std::vector<vcconst> &tuple,
                      const vf_node *at)
{
    int e = vc_elemtype(s->type);
    int t = vc_typeof(g, v);
    if (t == VT_ERR) {
        vc_expr(g, v);
        return 0;
    }
    if (!vc_assignable(e, t)) {
        assign_error(g, v, s, t);
        return 0;
    }
    vc_exprto(g, v, e);
    for (int k = (int)tuple.size() - 1; k >= 0; k--) {
        vc_pushconst(g, &tuple[k]);
        vc_opimm(g, VLOP_PUSHI, k);
        vc_pushsym(g, s);
        builtin(g, BI_ARRSET);
        builtin(g, position_builtin(s->dims[k], 1));
    }
    vc_pushsym(g, s);
    builtin(g, BI_ARRREF);
    vc_op(g, store_opcode(e));
    (void)at;
    return 1;
}

/* A value not yet in the list (sets hold each element once). */
static void add_value(std::vector<vcconst> *out, const vcconst &c, int unique)
{
    if (unique)
        for (const vcconst &o : *out)
            if (o.type == c.type && o.i == c.i && o.r == c.r && o.s == c.s)
                return;
    out->push_back(c);
}

/* The values of one index list, in the order of the set they make:
 * constant ranges, literals, and named constant sets (through their
 * declared values, `R = 1..8', `S = {"a", "b"}'); 0 when they are not
 * known when the model is compiled. */
static int index_values(vcgen *g, const vf_node *e, int elem, std::vector<vcconst> *out,
                        int depth = 0)
{
    vcconst a, b;
    if (!e || depth > 32)
        return 0;
    if (e->kind == N_BINOP && strcmp(e->text, "..") == 0 && e->nkids == 2 &&
        vc_fold(g, e->kids[0], &a) && vc_fold(g, e->kids[1], &b) && a.type == VT_INT &&
        b.type == VT_INT) {
        for (int64_t i = a.i; i <= b.i; i++) {
            vcconst c;
            c.type = VT_INT;
            c.i = (int32_t)i;
            out->push_back(c);
        }
        return 1;
    }
    if (e->kind == N_SETLIT || e->kind == N_LISTLIT) {
        for (int k = 0; k < e->nkids; k++) {
            vcconst c;
            if (!e->kids[k] || !vc_fold(g, e->kids[k], &c))
                return 0;
            add_value(out, c, e->kind == N_SETLIT);
        }
        return 1;
    }
    if (e->kind == N_IDENT) {
        const vcsym *s = vc_lookup(g, e->text);
        if (s && vc_isset(s->type) && s->readonly && !s->isparam && s->value)
            return index_values(g, s->value, elem, out, depth + 1);
    }
    vcconst c;
    if (vc_fold(g, e, &c)) {
        out->push_back(c);
        return 1;
    }
    (void)elem;
    return 0;
}

static int next_tuple(std::vector<size_t> &pos, const std::vector<std::vector<vcconst>> &vals)
{
    for (int k = (int)pos.size() - 1; k >= 0; k--) {
        if (++pos[k] < vals[k].size())
            return 1;
        pos[k] = 0;
    }
    return 0;
}

void vc_arrinit(vcgen *g, const vf_node *st)
{
    const vf_node *target = kid(st, 0);
    const vf_node *idx = st->nkids == 3 ? kid(st, 1) : nullptr;
    const vf_node *vals = kid(st, st->nkids - 1);
    const vf_node *name = target && target->kind == N_CALL ? target->kids[0] : target;
    const vcsym *s = name && name->kind == N_IDENT ? vc_lookup(g, name->text) : nullptr;
    if (!s || !vals) {
        if (name && !s)
            vc_error(g, name, VC_E_UNKNOWN_IDENT, name->text ? name->text : "?");
        else
            vc_error(g, target ? target : st, VC_E_NOT_ARRAY, "::");
        return;
    }
    if (s->type == VT_ERR)
        return;
    if (!vc_isarr(s->type)) {
        vc_error(g, target, VC_E_NOT_ARRAY, "::");
        return;
    }
    size_t n = s->dims.size();
    std::vector<std::vector<vcconst>> lists(n);
    for (size_t k = 0; k < n; k++) {
        const vf_node *e = nullptr;
        int declared = 0;
        if (idx && idx->nkids == (int)n)
            e = idx->kids[k];
        else if (!idx && target->kind == N_CALL && nargs_of(target) == (int)n)
            e = target->kids[k + 1];
        else if (!idx && target->kind == N_IDENT && k < s->dimsrc.size())
            e = s->dimsrc[k], declared = 1; /* the declared index sets, when constant */
        else {
            vc_error(g, idx ? idx : target, VC_E_NINDICES, s->name.c_str(), (int)n,
                     idx ? idx->nkids : nargs_of(target));
            return;
        }
        if (!e || !index_values(g, e, s->dims[k], &lists[k])) {
            /* the statement is at fault, not the declaration of the sets */
            vc_error(g, e && !declared ? e : target, VC_E_UNSUPPORTED,
                     "Initialisers without constant indices");
            return;
        }
    }
    std::vector<size_t> pos(n, 0);
    for (int k = 0; k < vals->nkids; k++) {
        for (size_t d = 0; d < n; d++)
            if (lists[d].empty())
                return;
        std::vector<vcconst> tuple(n);
        for (size_t d = 0; d < n; d++)
            tuple[d] = lists[d][pos[d]];
        if (vals->kids[k] && !init_value(g, s, vals->kids[k], tuple, st))
            return;
        if (!next_tuple(pos, lists) && k + 1 < vals->nkids) {
            vc_error(g, vals->kids[k + 1], VC_E_INIT_VALUES, s->name.c_str());
            return;
        }
    }
}

/* ---- Parameters ---------------------------------------------------------------------- */

int vc_arrparamtype(vcgen *g, const vf_node *type)
{
    int e = vc_lintype(kid(type, 1)) ? vc_lintype(kid(type, 1)) : vc_basictype(kid(type, 1));
    if (!e && kid(type, 1))
        e = vc_usertype(g, kid(type, 1)); /* arrays of records and module objects */
    if (e == VT_ERR)
        return VT_ERR;
    const vf_node *idx = kid(type, 0);
    if (!e || !idx || idx->nkids == 0)
        return VT_NONE;
    return VT_ARRAYOF(e);
}

/* Element type of dimension k of an array parameter's declared sets. */
static int param_dim(vcgen *g, const vf_node *e)
{
    if (e && e->kind == N_NAMEDIDX) {
        int isrange;
        int t = vc_decltype(kid(e, 0), &isrange);
        return vc_isset(t) ? vc_elemtype(t) : VT_ERR;
    }
    int isrange;
    int t = vc_istypenode(e) ? typed_set(e, &isrange) : e ? vc_typeof(g, e) : VT_ERR;
    return vc_isset(t) ? (vc_elemtype(t) ? vc_elemtype(t) : VT_INT) : VT_ERR;
}

void vc_arrparam(vcgen *g, vcsym *p, const vf_node *type)
{
    const vf_node *idx = kid(type, 0);
    for (int k = 0; idx && k < idx->nkids; k++) {
        const vf_node *e = idx->kids[k];
        int d = param_dim(g, e);
        if (d == VT_ERR) {
            vc_error(g, e ? e : type, VC_E_VALUE_TYPE, "set");
            p->type = VT_ERR;
            return;
        }
        p->dims.push_back(d);
        if (!e || e->kind != N_NAMEDIDX)
            continue;
        /* the named set is the argument's own index set (the array holds it) */
        vcsym *s = vc_declare(g, e, e->text, SK_LOCAL, VT_SETOF(d));
        if (!s)
            continue;
        s->slot = vc_reserveslot(g, e);
        s->readonly = 1;
        vc_addlocal(g, e->text, s->slot, s->type);
        vc_opimm(g, VLOP_PUSHI, k);
        vc_pushsym(g, p);
        builtin(g, BI_ARRSET);
        vc_popslot(g, s->type, s->slot);
    }
}

int vc_arrargcheck(vcgen *g, const vf_node *arg, const vf_node *ptype)
{
    const vf_node *idx = kid(ptype, 0);
    const vcsym *s = arg && arg->kind == N_IDENT ? vc_lookup(g, arg->text) : nullptr;
    if (!s || !vc_isarr(s->type) || !idx)
        return 1;
    if ((int)s->dims.size() != idx->nkids) {
        vc_error(g, arg, VC_E_NINDICES, s->name.c_str(), (int)s->dims.size(), idx->nkids);
        return 0;
    }
    for (int k = 0; k < idx->nkids; k++)
        if (param_dim(g, idx->kids[k]) != s->dims[k]) {
            vc_error(g, arg, VC_E_VALUE_TYPE, "array over other index sets");
            return 0;
        }
    return 1;
}
