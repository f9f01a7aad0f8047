/*
 * Expressions on integers, reals, booleans and strings: typing (mixed
 * integer and real arithmetic is real, `/' and `^' are real, `div' and
 * `mod' integer, string `+' converts a number or boolean operand), and the
 * code that leaves the value on the evaluation stack. `and' and `or' are
 * evaluated by jumps, so that the right operand runs only when needed.
 * Calls are compiled by vccall.cpp, constants folded by vcfold.cpp.
 */
#include <string.h>

#include <algorithm>
#include <vector>

#include "vcint.h"
#include "vlopcodes.h"

static int is(const vf_node *e, const char *op)
{
    return strcmp(e->text, op) == 0;
}

static int is_cmp(const vf_node *e)
{
    static const char *ops[] = {"=", "<>", "<", ">", "<=", ">="};
    for (const char *o : ops)
        if (is(e, o))
            return 1;
    return 0;
}

static int kid_ok(const vf_node *e, int n)
{
    if (!e || e->nkids < n)
        return 0;
    for (int k = 0; k < n; k++)
        if (!e->kids[k])
            return 0;
    return 1;
}

/* ---- Types --------------------------------------------------------------------- */

static int arith_type(const vf_node *e, int a, int b)
{
    if (is(e, "+") && (a == VT_STR || b == VT_STR)) {
        int other = a == VT_STR ? b : a;
        return other == VT_STR || vc_isnum(other) || other == VT_BOOL ? VT_STR : VT_ERR;
    }
    if (is(e, "-") && (a == VT_STR || b == VT_STR))
        return a == VT_STR && b == VT_STR ? VT_STR : VT_ERR; /* a suffix removed */
    if (!vc_isnum(a) || !vc_isnum(b))
        return VT_ERR;
    if (is(e, "/") || is(e, "^"))
        return VT_REAL;
    if (is(e, "div"))
        return a == VT_INT && b == VT_INT ? VT_INT : VT_ERR;
    return a == VT_INT && b == VT_INT ? VT_INT : VT_REAL;
}

static int is_range(const vf_node *e)
{
    return e && e->kind == N_BINOP && is(e, "..") && kid_ok(e, 2);
}

static int binop_type(vcgen *g, const vf_node *e)
{
    if (!kid_ok(e, 2))
        return VT_ERR;
    int mt = vc_modlogictypeof(g, e); /* and/or of a module's values */
    if (mt == VT_NONE)
        mt = vc_modoptypeof(g, e); /* other operators of modules */
    if (mt != VT_NONE)
        return mt;
    int lt = vc_lintypeof(g, e);
    if (lt != VT_NONE)
        return lt;
    int ot = vc_objcmptypeof(g, e); /* records and module objects */
    if (ot != VT_NONE)
        return ot;
    int at = vc_arrcmptypeof(g, e); /* whole arrays */
    if (at != VT_NONE)
        return at;
    if (!((is(e, "in") || is(e, "not in")) && is_range(e->kids[1]))) {
        int c = vc_colltypeof(g, e);
        if (c != VT_NONE)
            return c;
    }
    if (is(e, "in") || is(e, "not in")) {
        const vf_node *r = e->kids[1];
        if (!is_range(r))
            return VT_ERR;
        int x = vc_typeof(g, e->kids[0]), lo = vc_typeof(g, r->kids[0]),
            hi = vc_typeof(g, r->kids[1]);
        return vc_isnum(x) && vc_isnum(lo) && vc_isnum(hi) ? VT_BOOL : VT_ERR;
    }
    int a = vc_typeof(g, e->kids[0]), b = vc_typeof(g, e->kids[1]);
    if (a == VT_ERR || b == VT_ERR)
        return VT_ERR;
    if (is(e, "and") || is(e, "or"))
        return a == VT_BOOL && b == VT_BOOL ? VT_BOOL : VT_ERR;
    if (is_cmp(e)) {
        if ((vc_isnum(a) && vc_isnum(b)) || (a == VT_STR && b == VT_STR))
            return VT_BOOL;
        if (a == VT_BOOL && b == VT_BOOL && (is(e, "=") || is(e, "<>")))
            return VT_BOOL;
        return VT_ERR;
    }
    static const char *arith[] = {"+", "-", "*", "/", "div", "mod", "^"};
    for (const char *o : arith)
        if (is(e, o))
            return arith_type(e, a, b);
    return VT_ERR;
}

static int unop_type(vcgen *g, const vf_node *e)
{
    if (!kid_ok(e, 1))
        return VT_ERR;
    int mt = vc_modlogictypeof(g, e); /* not of a module's value */
    if (mt == VT_NONE)
        mt = vc_modoptypeof(g, e);
    if (mt != VT_NONE)
        return mt;
    int lt = vc_lintypeof(g, e);
    if (lt != VT_NONE)
        return lt;
    int a = vc_typeof(g, e->kids[0]);
    if (is(e, "not"))
        return a == VT_BOOL ? VT_BOOL : VT_ERR;
    return vc_isnum(a) ? a : VT_ERR;
}

static int ifexpr_type(vcgen *g, const vf_node *e)
{
    if (!kid_ok(e, 3) || vc_typeof(g, e->kids[0]) != VT_BOOL)
        return VT_ERR;
    int a = vc_typeof(g, e->kids[1]), b = vc_typeof(g, e->kids[2]);
    if (a == b)
        return a;
    return vc_isnum(a) && vc_isnum(b) ? VT_REAL : VT_ERR;
}

static int ident_type(vcgen *g, const vf_node *e)
{
    vcsym *s = vc_lookup(g, e->text);
    vcconst c;
    if (!s && vc_modconst(g, e->text, &c))
        return c.type;
    if (!s || s->kind == SK_SUBR)
        return vc_typeofcall(g, e);
    return s->type;
}

static int typeof_node(vcgen *g, const vf_node *e)
{
    switch (e->kind) {
    case N_INT: return VT_INT;
    case N_REAL: return VT_REAL;
    case N_STR: return VT_STR;
    case N_BOOL: return VT_BOOL;
    case N_IDENT: return ident_type(g, e);
    case N_CALL: return vc_typeofcall(g, e);
    case N_BINOP: return binop_type(g, e);
    case N_UNOP: return unop_type(g, e);
    case N_IFEXPR: return ifexpr_type(g, e);
    case N_SETLIT: case N_LISTLIT: return vc_colltypeof(g, e);
    case N_AGG: return vc_aggtypeof(g, e);
    case N_FIELD: return vc_fieldtypeof(g, e);
    default: return VT_ERR;
    }
}

static int memo_typeof(vcgen *g, const vf_node *e)
{
    auto it = g->typememo.find(e);
    if (it != g->typememo.end())
        return it->second;
    int t = typeof_node(g, e);
    g->typememo[e] = t;
    return t;
}

/* Operator nodes are typed once: the code of an operator asks for the
 * types of its operands, which would walk long chains again and again. A
 * left-leaning chain of operators is typed from its deepest operator
 * upwards, so that each level finds its left operand typed already and the
 * typing does not recurse once per operator. */
int vc_typeof(vcgen *g, const vf_node *e)
{
    if (!e)
        return VT_ERR;
    if (e->kind != N_BINOP && e->kind != N_UNOP && e->kind != N_AGG)
        return typeof_node(g, e);
    std::vector<const vf_node *> chain;
    for (const vf_node *n = e; n && n->kind == N_BINOP && n->nkids >= 2 && !g->typememo.count(n);
         n = n->kids[0])
        chain.push_back(n);
    for (size_t k = chain.size(); k > 1; k--)
        memo_typeof(g, chain[k - 1]);
    return memo_typeof(g, e);
}

/* ---- Symbols ------------------------------------------------------------------------ */

void vc_pushsym(vcgen *g, const vcsym *s)
{
    switch (s->kind) {
    case SK_CONST: {
        vcconst c;
        c.type = s->type;
        c.i = s->ival;
        c.r = s->rval;
        c.s = s->sval;
        vc_pushconst(g, &c);
        break;
    }
    case SK_GLOBAL:
        vc_opref(g, s->type == VT_REAL ? VLOP_PUSHGD
                    : vc_isref(s->type) ? VLOP_PUSHGR : VLOP_PUSHGI,
                 s->gref);
        break;
    default:
        vc_pushslot(g, s->type, s->slot);
        break;
    }
}

void vc_storesym(vcgen *g, const vcsym *s)
{
    if (s->kind == SK_GLOBAL)
        vc_opref(g, s->type == VT_REAL ? VLOP_POPGD
                    : vc_isref(s->type) ? VLOP_POPGR : VLOP_POPGI,
                 s->gref);
    else
        vc_popslot(g, s->type, s->slot);
}

/* ---- Code ---------------------------------------------------------------------------- */

void vc_convert(vcgen *g, int from, int to)
{
    if (from == VT_INT && to == VT_REAL)
        vc_op(g, VLOP_I2D);
}

int vc_exprto(vcgen *g, const vf_node *e, int want)
{
    /* an empty literal takes the element type wanted */
    int t = vc_iscoll(want) ? vc_collvalue(g, e, want, CM_OWN) : vc_expr(g, e);
    if (t == VT_ERR)
        return VT_ERR;
    if (!vc_assignable(want, t)) {
        vc_error(g, e, VC_E_VALUE_TYPE, vc_typename(want));
        return VT_ERR;
    }
    vc_convert(g, t, want);
    return want;
}

void vc_cond(vcgen *g, const vf_node *e)
{
    int t = vc_expr(g, e);
    if (t != VT_ERR && t != VT_BOOL)
        vc_error(g, e, VC_E_BOOL_EXPECTED);
}

/* Conditions of statements jump directly: `and', `or' and `not' become
 * jumps instead of values that are tested afterwards. */
static int is_logic(vcgen *g, const vf_node *e)
{
    return e && e->kind == N_BINOP && e->nkids == 2 && e->kids[0] && e->kids[1] &&
           (is(e, "and") || is(e, "or")) && vc_typeof(g, e) == VT_BOOL;
}

/* The operands of a left-leaning chain of one logical operator, leftmost
 * first: x1 and x2 and ... and xn. */
static std::vector<const vf_node *> logic_operands(vcgen *g, const vf_node *e)
{
    std::vector<const vf_node *> ops;
    const vf_node *n = e;
    for (; is_logic(g, n) && is(n, e->text); n = n->kids[0])
        ops.push_back(n->kids[1]);
    ops.push_back(n);
    std::reverse(ops.begin(), ops.end());
    return ops;
}

void vc_branch(vcgen *g, const vf_node *e, int target, int when)
{
    if (is_logic(g, e)) {
        int conj = is(e, "and");
        std::vector<const vf_node *> ops = logic_operands(g, e);
        if (conj != when) {
            /* and-false / or-true: any operand decides */
            for (const vf_node *x : ops)
                vc_branch(g, x, target, when);
        } else {
            /* and-true / or-false: the last operand decides once the
             * others did not */
            int skip = vc_label(g);
            for (size_t k = 0; k + 1 < ops.size(); k++)
                vc_branch(g, ops[k], skip, !when);
            vc_branch(g, ops.back(), target, when);
            vc_place(g, skip);
        }
        return;
    }
    if (e && e->kind == N_UNOP && is(e, "not") && e->nkids == 1 && e->kids[0] &&
        vc_typeof(g, e) == VT_BOOL) {
        vc_branch(g, e->kids[0], target, !when);
        return;
    }
    vc_cond(g, e);
    vc_jump(g, when ? VLOP_JNZ : VLOP_JZ, target);
}

/* The string form of a value of type t on top. */
static void stringify(vcgen *g, int t)
{
    if (t == VT_INT)
        vc_op(g, VLOP_BUILTIN, 93);
    else if (t == VT_REAL)
        vc_op(g, VLOP_BUILTIN, 94);
    else if (t == VT_BOOL)
        vc_op(g, VLOP_BUILTIN, 95);
}

/* ---- Operators made of their left operand and the rest -------------------------------- */

/* The code of `+', `-', `*', `/', `div', `mod' on numbers, string `+', and
 * `and'/`or' values: the left operand's value, made the operand the
 * operator takes (convert_left), then the right operand and the operator
 * (finish_right). A chain of them compiles without recursing per level. */

static void convert_left(vcgen *g, int r, int t)
{
    if (r == VT_STR)
        stringify(g, t);
    else if (r != VT_BOOL)
        vc_convert(g, t, r);
}

static void arith_op(vcgen *g, const vf_node *e, int real)
{
    if (is(e, "+"))
        vc_op(g, real ? VLOP_ADDD : VLOP_ADDI);
    else if (is(e, "-"))
        vc_op(g, real ? VLOP_SUBD : VLOP_SUBI);
    else if (is(e, "*"))
        vc_op(g, real ? VLOP_MULD : VLOP_MULI);
    else if (is(e, "/"))
        vc_op(g, VLOP_DIVD);
    else if (is(e, "div"))
        vc_op(g, VLOP_DIVI);
    else if (is(e, "mod"))
        vc_op(g, VLOP_INLINE, real ? 14 : 13);
    else
        vc_op(g, VLOP_INLINE, 16); /* ^ */
}

static void finish_right(vcgen *g, const vf_node *e, int r)
{
    const vf_node *b = e->kids[1];
    if (r == VT_STR && is(e, "-")) {
        /* s - t: s without a trailing t (s unchanged when it does not end with t) */
        vc_expr(g, b);
        vc_op(g, VLOP_BUILTIN, 92); /* the operand below without the one on top */
    } else if (r == VT_STR) {
        vc_expr(g, b);
        stringify(g, vc_typeof(g, b));
        vc_op(g, VLOP_BUILTIN, 91); /* the operand below, then the one on top */
    } else if (r == VT_BOOL) {
        int end = vc_label(g);
        vc_op(g, VLOP_DUP);
        vc_jump(g, is(e, "and") ? VLOP_JZ : VLOP_JNZ, end);
        vc_op(g, VLOP_POP);
        vc_cond(g, b);
        vc_place(g, end);
    } else {
        vc_exprto(g, b, r);
        arith_op(g, e, r == VT_REAL);
    }
}

static int left_then_right(vcgen *g, const vf_node *e, int r)
{
    int t = vc_typeof(g, e->kids[0]);
    if (r == VT_BOOL)
        vc_cond(g, e->kids[0]);
    else if (vc_expr(g, e->kids[0]) != VT_ERR)
        convert_left(g, r, t);
    finish_right(g, e, r);
    return r;
}

static int arith(vcgen *g, const vf_node *e, int r)
{
    if (r == VT_STR)
        return left_then_right(g, e, r);
    vc_exprto(g, e->kids[0], r);
    finish_right(g, e, r);
    return r;
}

static int cmp_opcode(const vf_node *e, int real)
{
    static const struct {
        const char *op;
        int i, d;
    } ops[] = {{"=", VLOP_EQI, VLOP_EQD}, {"<>", VLOP_NEI, VLOP_NED}, {"<", VLOP_LTI, VLOP_LTD},
               {">", VLOP_GTI, VLOP_GTD}, {"<=", VLOP_LEI, VLOP_LED}, {">=", VLOP_GEI, VLOP_GED}};
    for (auto &o : ops)
        if (is(e, o.op))
            return real ? o.d : o.i;
    return VLOP_EQI;
}

static int compare(vcgen *g, const vf_node *e)
{
    int a = vc_typeof(g, e->kids[0]), b = vc_typeof(g, e->kids[1]);
    if (a == VT_STR) {
        vc_expr(g, e->kids[0]);
        vc_expr(g, e->kids[1]);
        if (is(e, "=") || is(e, "<>")) {
            /* Strings are unique texts: equal strings are the same reference. */
            vc_op(g, is(e, "=") ? VLOP_EQR : VLOP_NER);
            return VT_BOOL;
        }
        vc_op(g, VLOP_INLINE, 18);
        vc_opimm(g, VLOP_PUSHI, 0);
        vc_op(g, cmp_opcode(e, 0));
        return VT_BOOL;
    }
    int opnd = (a == VT_REAL || b == VT_REAL) ? VT_REAL : a;
    vc_exprto(g, e->kids[0], opnd);
    vc_exprto(g, e->kids[1], opnd);
    vc_op(g, cmp_opcode(e, opnd == VT_REAL));
    return VT_BOOL;
}

static int logical(vcgen *g, const vf_node *e)
{
    return left_then_right(g, e, VT_BOOL);
}

/* x in a..b: x evaluated once into a temporary slot. */
static int in_range(vcgen *g, const vf_node *e)
{
    const vf_node *r = e->kids[1];
    int t = vc_typeof(g, e->kids[0]), lo = vc_typeof(g, r->kids[0]), hi = vc_typeof(g, r->kids[1]);
    int opnd = (t == VT_REAL || lo == VT_REAL || hi == VT_REAL) ? VT_REAL : VT_INT;
    int mark = vc_slotmark(g);
    int slot = vc_newslot(g, e);
    vc_exprto(g, e->kids[0], opnd);
    vc_popslot(g, opnd, slot);
    int end = vc_label(g);
    vc_pushslot(g, opnd, slot);
    vc_exprto(g, r->kids[0], opnd);
    vc_op(g, opnd == VT_REAL ? VLOP_GED : VLOP_GEI);
    vc_op(g, VLOP_DUP);
    vc_jump(g, VLOP_JZ, end);
    vc_op(g, VLOP_POP);
    vc_pushslot(g, opnd, slot);
    vc_exprto(g, r->kids[1], opnd);
    vc_op(g, opnd == VT_REAL ? VLOP_LED : VLOP_LEI);
    vc_place(g, end);
    vc_slotrelease(g, mark);
    if (is(e, "not in"))
        vc_op(g, VLOP_NOT);
    return VT_BOOL;
}

/* An operator node whose code would report its error through the plain
 * path of binop_error below (wrongly typed, not linear, not on objects,
 * not a membership test). */
static int wrong_operator(vcgen *g, const vf_node *e)
{
    if (!e || e->kind != N_BINOP || !kid_ok(e, 2) || is(e, "in") || is(e, "not in"))
        return 0;
    return vc_typeof(g, e) == VT_ERR && vc_lintypeof(g, e) == VT_NONE &&
           vc_objcmptypeof(g, e) == VT_NONE;
}

/* Reports the first failing operand or the operator itself. */
static int binop_error(vcgen *g, const vf_node *e)
{
    if (!kid_ok(e, 2))
        return VT_ERR;
    if (is(e, "in") || is(e, "not in")) {
        if (!is_range(e->kids[1])) {
            int a = vc_expr(g, e->kids[0]);
            int b = vc_typeof(g, e->kids[1]);
            if (b == VT_ERR)
                vc_expr(g, e->kids[1]);
            else if (a != VT_ERR)
                vc_error(g, e, VC_E_OPERANDS, e->text, vc_typename(a), vc_typename(b));
            return VT_ERR;
        }
        int n = 0;
        const vf_node *parts[3] = {e->kids[0], e->kids[1]->kids[0], e->kids[1]->kids[1]};
        for (const vf_node *p : parts)
            if (vc_expr(g, p) == VT_ERR)
                n++;
        if (!n)
            vc_error(g, e, VC_E_OPERANDS, e->text, vc_typename(vc_typeof(g, parts[0])), "range");
        return VT_ERR;
    }
    /* types only: the operands' own errors are reported by compiling them;
     * a left operand that is itself a wrong operator of this kind is
     * reported first, from the deepest one up, without recursing per level */
    std::vector<const vf_node *> chain;
    const vf_node *n = e;
    for (; wrong_operator(g, n->kids[0]); n = n->kids[0])
        chain.push_back(n);
    int a = vc_typeof(g, n->kids[0]);
    int b = vc_typeof(g, n->kids[1]);
    if (a == VT_ERR)
        vc_expr(g, n->kids[0]);
    if (b == VT_ERR)
        vc_expr(g, n->kids[1]);
    int nc = a == b && (is(n, "=") || is(n, "<>")) ? vc_objnocompare(g, a) : VT_NONE;
    if (a != VT_ERR && nc != VT_NONE)
        vc_error(g, n, VC_E_NO_COMPARE, n->text, vc_typename(nc));
    else if (a != VT_ERR && b != VT_ERR)
        vc_error(g, n, VC_E_OPERANDS, n->text, vc_typename(a), vc_typename(b));
    for (size_t k = chain.size(); k > 0; k--)
        if (vc_typeof(g, chain[k - 1]->kids[1]) == VT_ERR)
            vc_expr(g, chain[k - 1]->kids[1]);
    return VT_ERR;
}

/* Whether e is one of the operators compiled as its left operand and the
 * rest (not linear, not constant, not on collections or objects, well
 * typed); its value type goes to *r. */
static int chainable(vcgen *g, const vf_node *e, int *r)
{
    static const char *ops[] = {"+", "-", "*", "/", "div", "mod", "and", "or"};
    if (!e || e->kind != N_BINOP || !kid_ok(e, 2))
        return 0;
    int known = 0;
    for (const char *o : ops)
        known |= is(e, o);
    vcconst c;
    if (!known || vc_lintypeof(g, e) != VT_NONE || vc_fold(g, e, &c) ||
        vc_modlogictypeof(g, e) != VT_NONE)
        return 0;
    int t = vc_typeof(g, e);
    if (t == VT_ERR || vc_objcmptypeof(g, e) != VT_NONE)
        return 0;
    if (t == VT_BOOL ? vc_colltypeof(g, e) == VT_BOOL : vc_iscoll(t))
        return 0;
    int logic = is(e, "and") || is(e, "or");
    *r = t;
    return logic ? t == VT_BOOL : (vc_isnum(t) || t == VT_STR);
}

static int binop_one(vcgen *g, const vf_node *e);

/* A left-leaning chain of such operators (a sum of thousands of terms, a
 * long `and') from its leftmost operand upwards, without recursing per
 * operator. */
static int binop(vcgen *g, const vf_node *e)
{
    if (kid_ok(e, 2) && vc_modoptypeof(g, e) != VT_NONE)
        return vc_modop(g, e);
    std::vector<const vf_node *> chain;
    std::vector<int> types;
    int r;
    for (const vf_node *n = e; chainable(g, n, &r); n = n->kids[0]) {
        chain.push_back(n);
        types.push_back(r);
    }
    if (chain.size() < 2)
        return binop_one(g, e);
    size_t k = chain.size() - 1;
    if (types[k] == VT_STR || types[k] == VT_BOOL)
        left_then_right(g, chain[k], types[k]);
    else
        arith(g, chain[k], types[k]);
    while (k-- > 0) {
        convert_left(g, types[k], types[k + 1]);
        finish_right(g, chain[k], types[k]);
    }
    return types[0];
}

static int binop_one(vcgen *g, const vf_node *e)
{
    vcconst c;
    if (kid_ok(e, 2) && vc_lintypeof(g, e) != VT_NONE)
        return vc_linexpr(g, e);
    if (vc_fold(g, e, &c)) {
        vc_pushconst(g, &c);
        return c.type;
    }
    if (vc_modlogictypeof(g, e) != VT_NONE)
        return vc_modlogic(g, e);
    int r = binop_type(g, e);
    if (r == VT_ERR)
        return binop_error(g, e);
    if (vc_objcmptypeof(g, e) == VT_BOOL)
        return vc_objcompare(g, e);
    if (vc_arrcmptypeof(g, e) == VT_BOOL)
        return vc_arrcompare(g, e);
    if ((is(e, "in") || is(e, "not in")) && is_range(e->kids[1]))
        return in_range(g, e);
    if (r == VT_BOOL ? vc_colltypeof(g, e) == VT_BOOL : vc_iscoll(r))
        return vc_collbinop(g, e);
    if (is(e, "and") || is(e, "or"))
        return logical(g, e);
    if (is_cmp(e))
        return compare(g, e);
    return arith(g, e, r);
}

static int unop(vcgen *g, const vf_node *e)
{
    if (kid_ok(e, 1) && vc_modoptypeof(g, e) != VT_NONE)
        return vc_modop(g, e);
    vcconst c;
    if (vc_fold(g, e, &c)) {
        vc_pushconst(g, &c);
        return c.type;
    }
    if (!kid_ok(e, 1))
        return VT_ERR;
    if (vc_modlogictypeof(g, e) != VT_NONE)
        return vc_modlogic(g, e);
    if (vc_lintypeof(g, e) != VT_NONE)
        return vc_linexpr(g, e);
    int a = vc_expr(g, e->kids[0]);
    if (a == VT_ERR)
        return VT_ERR;
    if (is(e, "not")) {
        if (a != VT_BOOL) {
            vc_error(g, e->kids[0], VC_E_BOOL_EXPECTED);
            return VT_ERR;
        }
        vc_op(g, VLOP_NOT);
        return VT_BOOL;
    }
    if (!vc_isnum(a)) {
        vc_error(g, e, VC_E_OPERANDS, e->text, vc_typename(a), vc_typename(a));
        return VT_ERR;
    }
    if (is(e, "-"))
        vc_op(g, a == VT_REAL ? VLOP_NEGD : VLOP_NEGI);
    return a;
}

static int ifexpr(vcgen *g, const vf_node *e)
{
    if (!kid_ok(e, 3))
        return VT_ERR;
    int r = ifexpr_type(g, e);
    int a = vc_typeof(g, e->kids[1]), b = vc_typeof(g, e->kids[2]);
    int lelse = vc_label(g), lend = vc_label(g);
    vc_branch(g, e->kids[0], lelse, 0);
    if (r == VT_ERR && a != VT_ERR && b != VT_ERR && vc_typeof(g, e->kids[0]) == VT_BOOL) {
        vc_error(g, e, VC_E_OPERANDS, "if", vc_typename(a), vc_typename(b));
        return VT_ERR;
    }
    vc_exprto(g, e->kids[1], r == VT_ERR ? a : r);
    vc_jump(g, VLOP_JMP, lend);
    vc_place(g, lelse);
    vc_exprto(g, e->kids[2], r == VT_ERR ? b : r);
    vc_place(g, lend);
    return r;
}

static int ident(vcgen *g, const vf_node *e)
{
    vcsym *s = vc_lookup(g, e->text);
    vcconst c;
    if (!s && vc_modconst(g, e->text, &c)) {
        vc_pushconst(g, &c);
        return c.type;
    }
    if (!s || s->kind == SK_SUBR)
        return vc_callexpr(g, e, 0);
    if (s->type == VT_ERR)
        return VT_ERR;
    if (vc_iscoll(s->type))
        return vc_collvalue(g, e, s->type, CM_OWN);
    vc_pushsym(g, s);
    return s->type;
}

int vc_expr(vcgen *g, const vf_node *e)
{
    if (!e)
        return VT_ERR;
    switch (e->kind) {
    case N_INT: vc_opimm(g, VLOP_PUSHI, e->ival); return VT_INT;
    case N_REAL: vc_opreal(g, VLOP_PUSHD, e->rval); return VT_REAL;
    case N_STR: vc_pushstr(g, e->text); return VT_STR;
    case N_BOOL: vc_opimm(g, VLOP_PUSHI, e->ival ? 1 : 0); return VT_BOOL;
    case N_IDENT: return ident(g, e);
    case N_CALL: return vc_callexpr(g, e, 0);
    case N_BINOP: return binop(g, e);
    case N_UNOP: return unop(g, e);
    case N_IFEXPR: return ifexpr(g, e);
    case N_SETLIT: case N_LISTLIT: {
        int t = vc_colltypeof(g, e);
        if (t != VT_ERR)
            return vc_collvalue(g, e, t, CM_OWN);
        for (int k = 0; k < e->nkids; k++)
            if (vc_typeof(g, e->kids[k]) == VT_ERR)
                return vc_expr(g, e->kids[k]);
        vc_error(g, e, VC_E_VALUE_TYPE, "integer, real, string or boolean elements of one type");
        return VT_ERR;
    }
    case N_AGG: return vc_aggregate(g, e);
    case N_FIELD: return vc_field(g, e);
    default:
        vc_error(g, e, VC_E_UNSUPPORTED, "This expression");
        return VT_ERR;
    }
}
