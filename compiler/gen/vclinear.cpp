/*
 * Linear expressions: typing of the operators whose operands hold decision
 * variables (`+', `-', `*' and `/' by numbers, negation, `sum'), and the
 * code that builds the runtime's expressions with built-ins 4-13. A value
 * is built either as a single term (a number, or a coefficient times a
 * variable) or as an expression; terms are combined by the cheaper
 * built-ins (10 adds two terms, 7 inserts a term) and become expressions
 * only when needed. Comparisons `<=', `>=', `=' of linear operands are
 * constraints: the expression left minus right with the type code of the
 * sense. A product of two linear operands is refused here: the types show
 * it before the run.
 */
#include <string.h>

#include <vector>

#include "vcint.h"
#include "vlopcodes.h"

enum {
    BI_LINCONST = 4, BI_LINTERM = 5, BI_MULTTERM = 6, BI_ADDTERMLIN = 7, BI_NEGTERM = 8,
    BI_TERM2LIN = 9, BI_ADDTERMS = 10, BI_MULTLIN = 11, BI_ADDLIN = 12, BI_NEGLIN = 13,
    BI_MAKECTR = 56, BI_GETCTREXP = 59
};

enum { K_ERR = -1, K_TERM = 0, K_EXPR = 1 };

static const vf_node *kid(const vf_node *n, int k)
{
    return n && k < n->nkids ? n->kids[k] : nullptr;
}

static int is(const vf_node *e, const char *op)
{
    return e && e->text && strcmp(e->text, op) == 0;
}

static void builtin(vcgen *g, int n)
{
    vc_op(g, VLOP_BUILTIN, n);
}

static int islin(int t)
{
    return t == VT_MPVAR || t == VT_LINCTR || t == VT_LINEXP;
}

/* Sense of a constraint comparison: the runtime's type code, 0 for none. */
static int sense_of(const vf_node *e)
{
    if (!e || e->kind != N_BINOP || e->nkids != 2)
        return 0;
    return is(e, ">=") ? 1 : is(e, "<=") ? 2 : is(e, "=") ? 3 : 0;
}

static int is_cmpop(const vf_node *e)
{
    return e && e->kind == N_BINOP &&
           (sense_of(e) || is(e, "<") || is(e, ">") || is(e, "<>"));
}

/* The type of an operand of an arithmetic operator: a constraint written
 * as a comparison is no operand. */
static int operand_type(vcgen *g, const vf_node *e)
{
    int t = vc_typeof(g, e);
    if (t == VT_LINCTR && is_cmpop(e))
        return VT_ERR;
    return t;
}

int vc_lintype(const vf_node *t)
{
    if (!t || t->kind != N_TBASIC || !t->text)
        return VT_NONE;
    if (strcmp(t->text, "mpvar") == 0)
        return VT_MPVAR;
    if (strcmp(t->text, "linctr") == 0)
        return VT_LINCTR;
    return VT_NONE;
}

static int agg_operand_type(vcgen *g, const vf_node *e)
{
    vc_pushscope(g);
    vc_declareindices(g, kid(e, 0));
    int t = operand_type(g, kid(e, 1));
    vc_popscope(g);
    return t;
}

static int binop_lintype(vcgen *g, const vf_node *e)
{
    if (!kid(e, 0) || !kid(e, 1))
        return VT_NONE;
    /* membership in a set of variables or constraints is a set operator */
    if (is(e, "in") || is(e, "not in"))
        return VT_NONE;
    /* and/or of constraints are logical operators of a module */
    if (is(e, "and") || is(e, "or"))
        return VT_NONE;
    int a = vc_typeof(g, e->kids[0]), b = vc_typeof(g, e->kids[1]);
    if (!islin(a) && !islin(b))
        return VT_NONE;
    if (sense_of(e)) {
        /* one side may be a comparison only when its operands were wrong */
        int ok = (islin(a) || vc_isnum(a)) && (islin(b) || vc_isnum(b)) &&
                 !is_cmpop(e->kids[0]) && !is_cmpop(e->kids[1]);
        return ok ? VT_LINCTR : VT_ERR;
    }
    a = operand_type(g, e->kids[0]);
    b = operand_type(g, e->kids[1]);
    int la = islin(a), lb = islin(b);
    if ((!la && !vc_isnum(a)) || (!lb && !vc_isnum(b)))
        return VT_ERR;
    if (is(e, "+") || is(e, "-"))
        return VT_LINEXP;
    if (is(e, "*"))
        return la && lb ? VT_ERR : VT_LINEXP;
    if (is(e, "/"))
        return lb ? VT_ERR : VT_LINEXP;
    return VT_ERR;
}

int vc_lintypeof(vcgen *g, const vf_node *e)
{
    if (!e)
        return VT_NONE;
    if (e->kind == N_BINOP)
        return binop_lintype(g, e);
    if (e->kind == N_UNOP && (is(e, "-") || is(e, "+")) && kid(e, 0)) {
        int t = vc_typeof(g, e->kids[0]);
        if (!islin(t))
            return VT_NONE;
        return operand_type(g, e->kids[0]) == VT_ERR ? VT_ERR : VT_LINEXP;
    }
    if (e->kind == N_AGG && is(e, "sum")) {
        int t = agg_operand_type(g, e);
        return islin(t) ? VT_LINEXP : VT_NONE;
    }
    return VT_NONE;
}

/* ---- Code ---------------------------------------------------------------------- */

static int lin(vcgen *g, const vf_node *e);
static int lin_chain(vcgen *g, const vf_node *e);

static int to_expr(vcgen *g, int k)
{
    if (k == K_TERM)
        builtin(g, BI_TERM2LIN);
    return k == K_ERR ? K_ERR : K_EXPR;
}

static void negate(vcgen *g, int k)
{
    builtin(g, k == K_TERM ? BI_NEGTERM : BI_NEGLIN);
}

/* The two values on top (b on top) become their sum. */
static int combine(vcgen *g, int ka, int kb)
{
    if (ka == K_ERR || kb == K_ERR)
        return K_ERR;
    if (ka == K_TERM && kb == K_TERM) {
        builtin(g, BI_ADDTERMS);
    } else if (ka == K_EXPR && kb == K_TERM) {
        builtin(g, BI_ADDTERMLIN);
    } else if (ka == K_TERM) {
        vc_op(g, VLOP_SWAP);
        builtin(g, BI_ADDTERMLIN);
    } else {
        builtin(g, BI_ADDLIN);
    }
    return K_EXPR;
}

/* The value on top multiplied by the real below it. */
static int scale(vcgen *g, int k)
{
    if (k == K_ERR)
        return K_ERR;
    builtin(g, k == K_TERM ? BI_MULTTERM : BI_MULTLIN);
    return k;
}

/* Reports what makes a linear operator node wrong. */
static int lin_error(vcgen *g, const vf_node *e)
{
    for (int k = 0; k < e->nkids; k++) {
        const vf_node *x = e->kids[k];
        if (!x)
            return K_ERR;
        int t = vc_typeof(g, x);
        if (t == VT_ERR) {
            vc_expr(g, x);
            return K_ERR;
        }
        if (t == VT_LINCTR && is_cmpop(x)) {
            vc_error(g, x, VC_E_LIN_NOTCTR);
            return K_ERR;
        }
    }
    if (e->kind == N_BINOP && e->nkids == 2) {
        int a = vc_typeof(g, e->kids[0]), b = vc_typeof(g, e->kids[1]);
        if (is(e, "*") && islin(a) && islin(b)) {
            vc_error(g, e, VC_E_LIN_PRODUCT);
            return K_ERR;
        }
        if (is(e, "/") && islin(b)) {
            vc_error(g, e, VC_E_LIN_DIVISOR);
            return K_ERR;
        }
        vc_error(g, e, VC_E_OPERANDS, e->text, vc_typename(a), vc_typename(b));
        return K_ERR;
    }
    int a = e->nkids ? vc_typeof(g, e->kids[0]) : VT_ERR;
    vc_error(g, e, VC_E_OPERANDS, e->text, vc_typename(a), vc_typename(a));
    return K_ERR;
}

/* c * v, v * c and v / c, c a number. */
static int product(vcgen *g, const vf_node *e)
{
    const vf_node *a = e->kids[0], *b = e->kids[1];
    if (is(e, "/")) {
        int k = lin(g, a);
        vc_opreal(g, VLOP_PUSHD, 1.0);
        vc_exprto(g, b, VT_REAL);
        vc_op(g, VLOP_DIVD);
        vc_op(g, VLOP_SWAP);
        return scale(g, k);
    }
    int lina = islin(vc_typeof(g, a));
    const vf_node *num = lina ? b : a, *var = lina ? a : b;
    if (!lina) {
        vc_exprto(g, num, VT_REAL);
        if (vc_typeof(g, var) == VT_MPVAR) {
            vc_expr(g, var);
            builtin(g, BI_LINTERM);
            return K_TERM;
        }
        return scale(g, lin(g, var));
    }
    if (vc_typeof(g, var) == VT_MPVAR) {
        vc_expr(g, var);
        vc_exprto(g, num, VT_REAL);
        vc_op(g, VLOP_SWAP);
        builtin(g, BI_LINTERM);
        return K_TERM;
    }
    int k = lin(g, var);
    vc_exprto(g, num, VT_REAL);
    vc_op(g, VLOP_SWAP);
    return scale(g, k);
}

/* sum(...) of linear operands: an expression accumulated in a slot. */
static int lin_sum(vcgen *g, const vf_node *e)
{
    int mark = vc_slotmark(g);
    int acc = vc_newslot(g, e);
    vc_opimm(g, VLOP_PUSHI, 0);
    vc_op(g, VLOP_POPLR, acc);
    vc_pushscope(g);
    vcnest n;
    n.debug = 0;
    vc_nestopen(g, kid(e, 0), &n);
    int ok = n.ok;
    if (n.ok) {
        vc_op(g, VLOP_PUSHLR, acc);
        int k = lin(g, kid(e, 1));
        if (k == K_ERR)
            ok = 0;
        combine(g, K_EXPR, k);
        vc_op(g, VLOP_POPLR, acc);
    }
    vc_nestclose(g, &n);
    vc_popscope(g);
    vc_op(g, VLOP_PUSHLR, acc);
    vc_slotrelease(g, mark);
    return ok ? K_EXPR : K_ERR;
}

/* Whether e is a `+' or `-' of linear operands. */
static int is_linsum(vcgen *g, const vf_node *e)
{
    return e && e->kind == N_BINOP && e->nkids == 2 && e->kids[0] && e->kids[1] &&
           (is(e, "+") || is(e, "-")) && vc_typeof(g, e) == VT_LINEXP;
}

/* A left-leaning chain of `+' and `-' (a generated sum of thousands of
 * terms) from its leftmost operand on, each right operand added or
 * subtracted in turn, without recursing per operator. */
static int lin_chain(vcgen *g, const vf_node *e)
{
    std::vector<const vf_node *> chain;
    const vf_node *n = e;
    for (; is_linsum(g, n); n = n->kids[0])
        chain.push_back(n);
    int k = lin(g, n);
    for (size_t level = chain.size(); level > 0; level--) {
        const vf_node *op = chain[level - 1];
        int kb = lin(g, op->kids[1]);
        if (kb != K_ERR && is(op, "-"))
            negate(g, kb);
        k = combine(g, k, kb);
    }
    return k;
}

/* The value of e (a number, a variable, a constraint or a linear
 * operator) as a term or an expression on top. */
static int lin(vcgen *g, const vf_node *e)
{
    if (!e)
        return K_ERR;
    int t = vc_typeof(g, e);
    if (vc_isnum(t)) {
        vc_exprto(g, e, VT_REAL);
        builtin(g, BI_LINCONST);
        return K_TERM;
    }
    if (t == VT_MPVAR) {
        vc_opreal(g, VLOP_PUSHD, 1.0);
        vc_expr(g, e);
        builtin(g, BI_LINTERM);
        return K_TERM;
    }
    if (t == VT_LINCTR && !is_cmpop(e)) {
        vc_expr(g, e);
        builtin(g, BI_GETCTREXP);
        return K_EXPR;
    }
    if (t != VT_LINEXP) {
        if (t == VT_ERR && (e->kind == N_BINOP || e->kind == N_UNOP) &&
            vc_lintypeof(g, e) == VT_ERR)
            return lin_error(g, e);
        if (t == VT_ERR)
            vc_expr(g, e);
        else
            vc_error(g, e, VC_E_LIN_NOTCTR);
        return K_ERR;
    }
    if (e->kind == N_AGG)
        return lin_sum(g, e);
    if (e->kind != N_BINOP && e->kind != N_UNOP)
        return vc_expr(g, e) == VT_ERR ? K_ERR : K_EXPR; /* if(c, a, b) */
    if (e->kind == N_UNOP) {
        int k = lin(g, e->kids[0]);
        if (k != K_ERR && is(e, "-"))
            negate(g, k);
        return k;
    }
    if (is(e, "*") || is(e, "/"))
        return product(g, e);
    return lin_chain(g, e);
}

/* A comparison: left minus right as an expression on top. */
static int difference(vcgen *g, const vf_node *e)
{
    const vf_node *a = e->kids[0], *b = e->kids[1];
    int ka = lin(g, a);
    int kb;
    if (vc_isnum(vc_typeof(g, b))) {
        vc_exprto(g, b, VT_REAL);
        vc_op(g, VLOP_NEGD);
        builtin(g, BI_LINCONST);
        kb = K_TERM;
    } else {
        kb = lin(g, b);
        if (kb != K_ERR)
            negate(g, kb);
    }
    return to_expr(g, combine(g, ka, kb));
}

int vc_linvalue(vcgen *g, const vf_node *e)
{
    return to_expr(g, lin(g, e)) == K_ERR ? VT_ERR : VT_LINEXP;
}

/* The expression of a constraint comparison and its type word on top. */
int vc_linctrparts(vcgen *g, const vf_node *e)
{
    if (difference(g, e) == K_ERR)
        return 0;
    vc_opimm(g, VLOP_PUSHI, sense_of(e) << 16);
    return 1;
}

int vc_linexpr(vcgen *g, const vf_node *e)
{
    int t = vc_lintypeof(g, e);
    if (t == VT_ERR) {
        lin_error(g, e);
        return VT_ERR;
    }
    if (t == VT_LINCTR) {
        if (!vc_linctrparts(g, e))
            return VT_ERR;
        builtin(g, BI_MAKECTR);
        return VT_LINCTR;
    }
    return vc_linvalue(g, e);
}

int vc_isctrcmp(vcgen *g, const vf_node *e)
{
    return sense_of(e) && vc_lintypeof(g, e) == VT_LINCTR;
}
