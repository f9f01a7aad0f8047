/*
 * Constant folding: literals, named constants (the model's and the
 * modules') and the operators on them computed at compile time with the
 * runtime's own rules (32-bit integers, `/' is real). Comparisons of reals
 * are left to the run, whose comparisons are tolerant by the run's
 * zerotol; divisions by zero and integer results outside the 32-bit range
 * are not folded, so the run reports them where they happen. Subtrees found not constant are
 * remembered so that long operator chains are walked once.
 */
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "vcint.h"
#include "vlopcodes.h"

static int is(const vf_node *e, const char *op)
{
    return strcmp(e->text, op) == 0;
}

/* v as a 32-bit integer in *out: 0 when it has no such value. */
static int fits32(int64_t v, int32_t *out)
{
    if (v < INT32_MIN || v > INT32_MAX)
        return 0;
    *out = (int32_t)v;
    return 1;
}

static int fold_int(const vf_node *e, int32_t a, int32_t b, vcconst *out)
{
    out->type = VT_INT;
    if (is(e, "+"))
        return fits32((int64_t)a + b, &out->i);
    if (is(e, "-"))
        return fits32((int64_t)a - b, &out->i);
    if (is(e, "*"))
        return fits32((int64_t)a * b, &out->i);
    if (is(e, "div") && b != 0)
        return fits32((int64_t)a / b, &out->i);
    if (is(e, "mod") && b != 0)
        return fits32((int64_t)a % b, &out->i);
    return 0;
}

static int fold_real(const vf_node *e, double a, double b, vcconst *out)
{
    out->type = VT_REAL;
    if (is(e, "+"))
        out->r = a + b;
    else if (is(e, "-"))
        out->r = a - b;
    else if (is(e, "*"))
        out->r = a * b;
    else if (is(e, "/") && b != 0)
        out->r = a / b;
    else
        return 0;
    return 1;
}

static int fold_cmp_int(const vf_node *e, int32_t a, int32_t b, vcconst *out)
{
    int r;
    if (is(e, "="))
        r = a == b;
    else if (is(e, "<>"))
        r = a != b;
    else if (is(e, "<"))
        r = a < b;
    else if (is(e, ">"))
        r = a > b;
    else if (is(e, "<="))
        r = a <= b;
    else if (is(e, ">="))
        r = a >= b;
    else
        return 0;
    out->type = VT_BOOL;
    out->i = r;
    return 1;
}

/* The operator e applied to the folded operands a and b. */
static int fold_pair(const vf_node *e, const vcconst &a, const vcconst &b, vcconst *out)
{
    if (a.type == VT_INT && b.type == VT_INT) {
        if (is(e, "/"))
            return fold_real(e, a.i, b.i, out);
        return fold_int(e, a.i, b.i, out) || fold_cmp_int(e, a.i, b.i, out);
    }
    if (a.type == VT_BOOL && b.type == VT_BOOL) {
        out->type = VT_BOOL;
        if (is(e, "and"))
            out->i = a.i && b.i;
        else if (is(e, "or"))
            out->i = a.i || b.i;
        else
            return fold_cmp_int(e, a.i, b.i, out) && (is(e, "=") || is(e, "<>"));
        return 1;
    }
    if (vc_isnum(a.type) && vc_isnum(b.type) && !is(e, "div") && !is(e, "mod")) {
        double x = a.type == VT_REAL ? a.r : a.i, y = b.type == VT_REAL ? b.r : b.i;
        return fold_real(e, x, y, out);
    }
    if (a.type == VT_STR && b.type == VT_STR && is(e, "+")) {
        out->type = VT_STR;
        out->s = a.s + b.s;
        return 1;
    }
    if (a.type == VT_STR && b.type == VT_STR && is(e, "-")) {
        /* the runtime's suffix removal: a unchanged unless it ends with b */
        out->type = VT_STR;
        size_t n = a.s.size(), m = b.s.size();
        int ends = m > 0 && m < n && a.s.compare(n - m, m, b.s) == 0;
        out->s = ends ? a.s.substr(0, n - m) : n > 0 && a.s == b.s ? "" : a.s;
        return 1;
    }
    return 0;
}

/* A left-leaning chain of operators (generated models write sums of
 * thousands of terms) is folded from its leftmost operand upwards, without
 * one level of recursion per operator. When a level does not fold, it and
 * every level above it are remembered as not constant. */
static int fold_binop(vcgen *g, const vf_node *e, vcconst *out)
{
    std::vector<const vf_node *> chain;
    const vf_node *n = e;
    while (n && n->kind == N_BINOP && n->nkids >= 2 && !g->notconst.count(n)) {
        chain.push_back(n);
        n = n->kids[0];
    }
    vcconst acc, b, r;
    size_t level = chain.size();
    int ok = vc_fold(g, n, &acc);
    while (ok && level > 0) {
        const vf_node *op = chain[level - 1];
        ok = vc_fold(g, op->kids[1], &b);
        if (ok && acc.type == VT_STR && b.type == VT_STR && is(op, "+")) {
            acc.s += b.s; /* in place: a long chain of texts stays linear */
        } else if (ok) {
            ok = fold_pair(op, acc, b, &r);
            if (ok)
                acc = r;
        }
        if (ok)
            level--;
    }
    if (!ok) {
        for (size_t k = 1; k < level; k++)
            g->notconst[chain[k]] = 1;
        return 0;
    }
    *out = acc;
    return 1;
}

static int fold_unop(vcgen *g, const vf_node *e, vcconst *out)
{
    if (e->nkids < 1 || !vc_fold(g, e->kids[0], out))
        return 0;
    if (is(e, "not"))
        return out->type == VT_BOOL ? (out->i = !out->i, 1) : 0;
    if (out->type == VT_INT && is(e, "-"))
        return fits32(-(int64_t)out->i, &out->i);
    else if (out->type == VT_REAL && is(e, "-"))
        out->r = -out->r;
    else if (!vc_isnum(out->type))
        return 0;
    return 1;
}

static int fold_ident(vcgen *g, const vf_node *e, vcconst *out)
{
    vcsym *s = vc_lookup(g, e->text);
    if (!s)
        return vc_modconst(g, e->text, out);
    if (s->kind != SK_CONST)
        return 0;
    out->type = s->type;
    out->i = s->ival;
    out->r = s->rval;
    out->s = s->sval;
    return 1;
}

static int fold_node(vcgen *g, const vf_node *e, vcconst *out)
{
    out->i = 0;
    out->r = 0;
    out->s.clear();
    switch (e->kind) {
    case N_INT: out->type = VT_INT; out->i = e->ival; return 1;
    case N_REAL: out->type = VT_REAL; out->r = e->rval; return 1;
    case N_STR: out->type = VT_STR; out->s = e->text; return 1;
    case N_BOOL: out->type = VT_BOOL; out->i = e->ival ? 1 : 0; return 1;
    case N_IDENT: return fold_ident(g, e, out);
    case N_BINOP: return fold_binop(g, e, out);
    case N_UNOP: return fold_unop(g, e, out);
    default: return 0;
    }
}

int vc_fold(vcgen *g, const vf_node *e, vcconst *out)
{
    if (!e || g->notconst.count(e))
        return 0;
    if (fold_node(g, e, out))
        return 1;
    /* Identifiers may become constants later (a name declared after a use
     * is another scope's): only operator nodes are remembered. */
    if (e->kind == N_BINOP || e->kind == N_UNOP)
        g->notconst[e] = 1;
    return 0;
}

void vc_pushconst(vcgen *g, const vcconst *c)
{
    switch (c->type) {
    case VT_REAL: vc_opreal(g, VLOP_PUSHD, c->r); break;
    case VT_STR: vc_pushstr(g, c->s.c_str()); break;
    default: vc_opimm(g, VLOP_PUSHI, c->i); break;
    }
}
