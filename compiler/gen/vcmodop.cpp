/*
 * Operators that modules define ("@+", "@*", "@^", "@/", "@-", "@&",
 * "@:", "@P", "@M"): a `+', `-', `*', `/' or `^' with an operand of a
 * module type, a product of two linear operands, a power with a linear
 * base or exponent or a quotient by a linear operand, when a used module has an overload that takes the operands,
 * becomes a call of that overload. `+' and `*' try the operands in the
 * other order when the module has only that one; `a - b' is `a + (-b)',
 * with "@-" of the module for an object and the linear negation
 * otherwise; `sum' over such operands adds them one by one into an
 * accumulator that starts as the module's "@0". `:=', `+=' and `-=' on a
 * variable of a module type call "@:", "@P" and "@M" where the module has
 * them for the value's type.
 *
 * Ownership follows the modules' rule: an operator consumes its operands
 * of module types (it reuses or releases them) and returns a new object,
 * so an object named by the model is first copied with the module's "@&";
 * the target of "@:", "@P" and "@M" is the variable's own object. Linear
 * operands are passed as temporary constraints, released after the call.
 */
#include <string.h>

#include <vector>

#include "vcint.h"
#include "vlopcodes.h"

namespace {

enum { BI_NEGLIN = 13, BI_DELCTR = 54, BI_MAKECTR = 56 };

int is(const vf_node *e, const char *op)
{
    return e && e->text && strcmp(e->text, op) == 0;
}

int islin(int t)
{
    return t == VT_MPVAR || t == VT_LINCTR || t == VT_LINEXP;
}

struct pick {
    int mod = -1;
    const vms_function *f = nullptr;
};

vms_arg arg_of_type(int t)
{
    vms_arg a;
    a.kind = t;
    if (vc_isuser(t) && vc_usertypename(t)) {
        a.kind = VMS_EXTN;
        a.tname = vc_usertypename(t);
    }
    return a;
}

bool choose(vcgen *g, const char *name, const std::vector<int> &types, pick *p)
{
    std::vector<vms_arg> args;
    for (int t : types) {
        if (t == VT_ERR || t == VT_NONE)
            return false;
        args.push_back(arg_of_type(t));
    }
    for (size_t k = 0; k < g->mods.size(); k++) {
        vms_choice c;
        if (vms_choose(&g->mods[k]->m, name, args.data(), (int)args.size(), &c) != VMS_MATCH_OK)
            continue;
        p->mod = (int)k;
        p->f = &g->mods[k]->m.functions[(size_t)c.index];
        return true;
    }
    return false;
}

int result_type(vcgen *g, const pick &p)
{
    if (p.f->result == VMS_EXTN)
        return vc_objmodtype(g, p.mod, p.f->sig.result_tname);
    return p.f->result >= VMS_NONE && p.f->result <= VMS_BOOL ? p.f->result : VT_ERR;
}

/* The type of -b as the sum sees it. */
int negated_type(vcgen *g, int t)
{
    if (vc_isuser(t)) {
        pick p;
        return choose(g, "@-", {t}, &p) && result_type(g, p) == t ? t : VT_ERR;
    }
    return islin(t) || vc_isnum(t) ? VT_LINEXP : VT_ERR;
}

/* How a binary operator node is compiled: the overload, whether the
 * operands go in the other order, whether the right one is negated. */
struct binplan {
    pick p;
    bool swap = false;
    bool negright = false;
};

bool plan_binary(vcgen *g, const char *op, int ta, int tb, binplan *b)
{
    if (!strcmp(op, "-")) {
        int nt = negated_type(g, tb);
        if (nt == VT_ERR)
            return false;
        b->negright = true;
        op = "+";
        tb = nt;
    }
    char name[4] = {'@', op[0], 0, 0};
    if (choose(g, name, {ta, tb}, &b->p))
        return true;
    if ((op[0] == '+' || op[0] == '*') && choose(g, name, {tb, ta}, &b->p)) {
        b->swap = true;
        return true;
    }
    return false;
}

bool is_arith(const vf_node *e)
{
    return is(e, "+") || is(e, "-") || is(e, "*") || is(e, "/") || is(e, "^") ||
           is(e, "div") || is(e, "mod");
}

/* Whether the operands ask for a module's operator at all. */
bool wants_module(const vf_node *e, int ta, int tb)
{
    if (vc_isuser(ta) || vc_isuser(tb))
        return true;
    if (is(e, "div") || is(e, "mod"))
        return false;
    if (is(e, "*"))
        return islin(ta) && islin(tb);
    if (is(e, "^"))
        return (islin(ta) && vc_isnum(tb)) || (islin(tb) && (islin(ta) || vc_isnum(ta)));
    if (is(e, "/"))
        return islin(tb) && (islin(ta) || vc_isnum(ta));
    return false;
}

int typeof_binary(vcgen *g, const vf_node *e, binplan *b)
{
    int ta = vc_typeof(g, e->kids[0]), tb = vc_typeof(g, e->kids[1]);
    if (ta == VT_ERR || tb == VT_ERR || !wants_module(e, ta, tb))
        return VT_NONE;
    if (!plan_binary(g, e->text, ta, tb, b))
        return vc_isuser(ta) || vc_isuser(tb) ? VT_ERR : VT_NONE;
    int r = result_type(g, b->p);
    return r == VT_NONE ? VT_ERR : r;
}

/* An operand: a node, or a new object held in a slot. */
struct operand {
    const vf_node *n = nullptr;
    int slot = -1;
    int type = VT_ERR;
};

operand of_node(vcgen *g, const vf_node *n)
{
    operand o;
    o.n = n;
    o.type = vc_typeof(g, n);
    return o;
}

void call(vcgen *g, const pick &p)
{
    vc_modfct(g, p.mod, p.f->code);
}

/* Leaves a new object of the operand on top: a module's result as it is,
 * an object the model names copied with "@&". */
bool push_object(vcgen *g, const operand &o)
{
    if (o.slot >= 0) {
        vc_op(g, VLOP_PUSHLR, o.slot);
        return true;
    }
    if (vc_objisnew(g, o.n)) {
        vc_expr(g, o.n);
        return true;
    }
    pick cp;
    if (!choose(g, "@&", {o.type}, &cp) || result_type(g, cp) != o.type) {
        vc_error(g, o.n, VC_E_UNSUPPORTED, "Objects of a module type without a copy operator");
        return false;
    }
    vc_expr(g, o.n);
    call(g, cp);
    return true;
}

/* Pushes the operand as the parameter takes it; temporary constraints
 * are noted in temps. */
bool push_operand(vcgen *g, const operand &o, const vms_item &param, bool negate,
                  std::vector<int> *temps)
{
    switch (param.kind) {
    case VMS_EXTN: {
        if (!push_object(g, o))
            return false;
        if (negate) {
            pick np;
            if (!choose(g, "@-", {o.type}, &np))
                return false;
            call(g, np);
        }
        return true;
    }
    case VMS_LINCTR: {
        /* A named constraint goes to the operator itself, with its type,
         * as it goes to a module function as an argument; any other linear
         * value becomes a temporary constraint without a type. */
        if (o.slot < 0 && !negate && o.n && vc_typeof(g, o.n) == VT_LINCTR && !vc_isctrcmp(g, o.n))
            return vc_expr(g, o.n) != VT_ERR;
        if (o.slot >= 0 || vc_linvalue(g, o.n) == VT_ERR)
            return false;
        if (negate)
            vc_op(g, VLOP_BUILTIN, BI_NEGLIN);
        vc_opimm(g, VLOP_PUSHI, 0);
        vc_op(g, VLOP_BUILTIN, BI_MAKECTR);
        int slot = vc_newslot(g, o.n);
        vc_op(g, VLOP_DUP);
        vc_op(g, VLOP_POPLR, slot);
        temps->push_back(slot);
        return true;
    }
    case VMS_MPVAR: return o.n && vc_expr(g, o.n) != VT_ERR;
    case VMS_INT: return o.n && vc_exprto(g, o.n, VT_INT) != VT_ERR;
    case VMS_REAL: return o.n && vc_exprto(g, o.n, VT_REAL) != VT_ERR;
    default: return false;
    }
}

void release_temps(vcgen *g, const std::vector<int> &temps)
{
    for (int s : temps) {
        vc_op(g, VLOP_PUSHLR, s);
        vc_op(g, VLOP_BUILTIN, BI_DELCTR);
    }
}

/* The call of a two-operand overload, the first parameter's value on
 * top. */
int emit_call2(vcgen *g, const pick &p, const operand &first, bool negfirst,
               const operand &second, bool negsecond)
{
    std::vector<int> temps;
    int mark = vc_slotmark(g);
    bool ok = push_operand(g, second, p.f->sig.params[1], negsecond, &temps) &&
              push_operand(g, first, p.f->sig.params[0], negfirst, &temps);
    if (ok)
        call(g, p);
    release_temps(g, temps);
    vc_slotrelease(g, mark);
    return ok ? result_type(g, p) : VT_ERR;
}

int emit_binary(vcgen *g, const binplan &b, const operand &a, const operand &c)
{
    if (b.swap)
        return emit_call2(g, b.p, c, b.negright, a, false);
    return emit_call2(g, b.p, a, false, c, b.negright);
}

/* A left-leaning chain of `+' and `-' of module type, one operator after
 * the other into an accumulator, without recursing per operator. */
bool chain_link(vcgen *g, const vf_node *n)
{
    binplan b;
    return n && n->kind == N_BINOP && n->nkids == 2 && n->kids[0] && n->kids[1] &&
           (is(n, "+") || is(n, "-")) && vc_isuser(typeof_binary(g, n, &b));
}

int emit_chain(vcgen *g, const vf_node *e)
{
    std::vector<const vf_node *> chain;
    const vf_node *n = e;
    for (; chain_link(g, n); n = n->kids[0])
        chain.push_back(n);
    /* the deepest link has a left operand that is no such link */
    const vf_node *deepest = chain.back();
    binplan b;
    int t = typeof_binary(g, deepest, &b);
    int mark = vc_slotmark(g);
    operand acc;
    acc.slot = vc_newslot(g, e);
    if (emit_binary(g, b, of_node(g, deepest->kids[0]), of_node(g, deepest->kids[1])) == VT_ERR)
        return VT_ERR;
    vc_op(g, VLOP_POPLR, acc.slot);
    acc.type = t;
    for (size_t level = chain.size() - 1; level > 0; level--) {
        const vf_node *op = chain[level - 1];
        binplan s;
        int tr = vc_typeof(g, op->kids[1]);
        if (!plan_binary(g, op->text, acc.type, tr, &s))
            return VT_ERR;
        acc.type = emit_binary(g, s, acc, of_node(g, op->kids[1]));
        if (acc.type == VT_ERR)
            return VT_ERR;
        vc_op(g, VLOP_POPLR, acc.slot);
    }
    vc_op(g, VLOP_PUSHLR, acc.slot);
    vc_slotrelease(g, mark);
    return acc.type;
}

int typeof_unary(vcgen *g, const vf_node *e, pick *p)
{
    int ta = vc_typeof(g, e->kids[0]);
    if (!vc_isuser(ta) || !is(e, "-"))
        return VT_NONE; /* `not' of a module's value is the logic rules' */
    if (!choose(g, "@-", {ta}, p))
        return VT_ERR;
    return result_type(g, *p);
}

const vf_node *kid(const vf_node *n, int k)
{
    return n && k < n->nkids ? n->kids[k] : nullptr;
}

int agg_operand_type(vcgen *g, const vf_node *e)
{
    vc_pushscope(g);
    vc_declareindices(g, kid(e, 0));
    int t = vc_typeof(g, kid(e, 1));
    vc_popscope(g);
    return t;
}

} // namespace

int vc_modoptypeof(vcgen *g, const vf_node *e)
{
    if (!e || g->mods.empty())
        return VT_NONE;
    if (e->kind == N_BINOP && e->nkids == 2 && e->kids[0] && e->kids[1] && is_arith(e)) {
        binplan b;
        return typeof_binary(g, e, &b);
    }
    if (e->kind == N_UNOP && e->nkids >= 1 && e->kids[0]) {
        pick p;
        return typeof_unary(g, e, &p);
    }
    if (e->kind == N_AGG && is(e, "sum") && kid(e, 1)) {
        int t = agg_operand_type(g, e);
        if (!vc_isuser(t))
            return VT_NONE;
        pick p, z;
        return choose(g, "@+", {t, t}, &p) && result_type(g, p) == t &&
                       choose(g, "@0", {}, &z) && result_type(g, z) == t
                   ? t
                   : VT_ERR;
    }
    return VT_NONE;
}

int vc_modopisnew(vcgen *g, const vf_node *e)
{
    return e && (e->kind == N_BINOP || e->kind == N_UNOP || e->kind == N_AGG) &&
           vc_isuser(vc_modoptypeof(g, e));
}

static int modop_sum(vcgen *g, const vf_node *e, int t)
{
    pick add, zero;
    choose(g, "@+", {t, t}, &add);
    choose(g, "@0", {}, &zero);
    int mark = vc_slotmark(g);
    operand acc;
    acc.slot = vc_newslot(g, e);
    acc.type = t;
    call(g, zero);
    vc_op(g, VLOP_POPLR, acc.slot);
    vc_pushscope(g);
    vcnest n;
    n.debug = 0;
    vc_nestopen(g, kid(e, 0), &n);
    int ok = n.ok;
    if (n.ok) {
        if (emit_call2(g, add, acc, false, of_node(g, kid(e, 1)), false) == VT_ERR)
            ok = 0;
        else
            vc_op(g, VLOP_POPLR, acc.slot);
    }
    vc_nestclose(g, &n);
    vc_popscope(g);
    vc_op(g, VLOP_PUSHLR, acc.slot);
    vc_slotrelease(g, mark);
    return ok ? t : VT_ERR;
}

int vc_modop(vcgen *g, const vf_node *e)
{
    int t = vc_modoptypeof(g, e);
    if (t == VT_ERR) {
        for (int k = 0; k < e->nkids; k++)
            if (e->kids[k] && vc_typeof(g, e->kids[k]) == VT_ERR)
                return vc_expr(g, e->kids[k]);
        int ta = e->nkids > 0 ? vc_typeof(g, e->kids[0]) : VT_ERR;
        int tb = e->nkids > 1 ? vc_typeof(g, e->kids[1]) : ta;
        vc_error(g, e, VC_E_OPERANDS, e->text, vc_typename(ta), vc_typename(tb));
        return VT_ERR;
    }
    if (e->kind == N_AGG)
        return modop_sum(g, e, t);
    if (e->kind == N_UNOP) {
        pick p;
        typeof_unary(g, e, &p);
        if (!push_object(g, of_node(g, e->kids[0])))
            return VT_ERR;
        call(g, p);
        return t;
    }
    if (chain_link(g, e))
        return emit_chain(g, e);
    binplan b;
    typeof_binary(g, e, &b);
    return emit_binary(g, b, of_node(g, e->kids[0]), of_node(g, e->kids[1]));
}

int vc_modopassign(vcgen *g, const vf_node *a, const vcsym *s, const vf_node *v)
{
    const char *name = is(a, ":=") ? "@:" : is(a, "+=") ? "@P" : is(a, "-=") ? "@M" : nullptr;
    int tv = vc_typeof(g, v);
    if (!name || tv == VT_ERR || !vc_isuser(s->type))
        return 0;
    /* a copy between objects of one type stays the type's copy */
    if (!strcmp(name, "@:") && tv == s->type)
        return 0;
    pick p;
    if (!choose(g, name, {s->type, tv}, &p) || p.f->result != VMS_NONE)
        return 0;
    std::vector<int> temps;
    int mark = vc_slotmark(g);
    /* the target is the variable's object itself (not consumed) */
    bool ok = push_operand(g, of_node(g, v), p.f->sig.params[1], false, &temps);
    if (ok) {
        vc_pushsym(g, s);
        call(g, p);
    }
    release_temps(g, temps);
    vc_slotrelease(g, mark);
    return 1;
}
