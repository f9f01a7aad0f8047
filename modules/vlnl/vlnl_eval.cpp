/*
 * Evaluation of expression trees: the value of a tree with the current
 * solution (or a solver's solution provider), and, on a built evaluation
 * structure, the values of the objective and the rows at a point, their
 * gradients by reverse accumulation and the Hessian of the Lagrangian by
 * forward-over-reverse accumulation (as Hessian-vector products, and as a
 * dense, triangular or sparse matrix built from them).
 *
 * Each node annotated by the build keeps its local partial derivatives in
 * the structure's workspace at its offset: unary nodes o = df/du, o+1 =
 * the operand's tangent, o+2 = d2f/du2; binary nodes o, o+1 the partials,
 * o+2, o+3 the operands' tangents, then the second partials (products
 * none, quotients d2/dadb and d2/db2, the others d2/da2, d2/dadb, d2/db2).
 * An evaluation error leaves the sweep at once; the solver entries then
 * return 1, the tree evaluator 0 with the status and the function's name.
 */
#include <math.h>
#include <string.h>

#include <algorithm>

#include "vlnl.h"

// Natural logarithm of 10; the derivative of log10(u) is 1 / (ln 10 * u), so both log10 partials
// divide by it.
const double vlnl_ln10 = 2.302585092994046;

namespace {

// Carries an error out of any recursion depth to the entry functions. Status 1 comes from a zero
// divisor or from differentiating an integer division or remainder, 2 from an argument outside a
// function's domain, 3 from a node or row this evaluation can't handle.
struct evalerr {
    int status;
    // Points to a string literal or is null, so it stays valid after the exception is gone and
    // nobody frees it.
    const char *name;
};

[[noreturn]] void fail(int status, const char *name = nullptr)
{
    throw evalerr{status, name};
}

bool isint(double e)
{
    return ceil(e) == e;
}

// Halves move away from zero: 2.5 gives floor(3.0) = 3 and -2.5 gives ceil(-3.0) = -3.
double round_half_away(double u)
{
    return u > 0 ? floor(u + 0.5) : ceil(u - 0.5);
}

double checked_pow(double b, double e)
{
    // Rejects 0 to a zero or negative power, and a negative base with a fractional exponent, where
    // pow would give infinity, NaN or the convention 0^0 = 1. A negative base with a whole
    // exponent passes: (-2)^3 = -8.
    if ((e <= 0 && b == 0) || (b < 0 && !isint(e)))
        fail(2, "^");
    return pow(b, e);
}

/* Where a tree's variable values come from. */
struct values {
    TRNMcontext *ctx;
    vlnl_ctx *c;
    const double *x; /* by column (solver entries), or null */
    bool tree;       /* tree evaluator: tokens and sign allowed */
};

/* The column a built structure keeps in a variable leaf (nl_leafcol),
 * inline for the sweeps. */
inline int leafcol(const nlnode *n)
{
    // The column is stored plus one above the low eight bits, so a stored 4 means column 3 and a
    // stored 0 gives -1, a variable with no column.
    return (int)(n->kw >> 8) - 1;
}

// Tries the sources in a fixed order: the solver's point, then the owner's solution provider, then
// the current solution. With none of them the variable counts as 0.
double varvalue(const values &v, const nlnode *n)
{
    if (v.x) {
        int col = leafcol(n);
        return col >= 0 ? v.x[col] : 0;
    }
    if (v.c && v.c->solprov)
        return v.c->solprov(v.c->soldata, n->var);
    return vlnl_ni ? vlnl_ni->vlgetvsol(v.ctx, n->var) : 0;
}

// The extra argument is the node's constant: the exponent for NK_POWC, the base for NK_CPOW.
// Domain checks come before the library call, so a bad argument raises an error instead of passing
// NaN up the tree.
double unary_value(int kind, double u, double d)
{
    switch (kind) {
    case NK_NEG: return -u;
    case NK_POWC: return checked_pow(u, d);
    case NK_CPOW: return checked_pow(d, u);
    case NK_FLOOR: return floor(u);
    case NK_CEIL: return ceil(u);
    case NK_ROUND: return round_half_away(u);
    case NK_ABS: return fabs(u);
    case NK_SQRT:
        if (u < 0)
            fail(2, "sqrt");
        return sqrt(u);
    case NK_EXP: return exp(u);
    case NK_LN:
        if (u <= 0)
            fail(2, "ln");
        return log(u);
    case NK_LOG:
        if (u <= 0)
            fail(2, "log");
        return log10(u);
    case NK_TAN: return tan(u);
    case NK_SIN: return sin(u);
    case NK_COS: return cos(u);
    case NK_ATAN: return atan(u);
    case NK_ASIN:
        if (u < -1 || u > 1)
            fail(2, "arcsin");
        return asin(u);
    case NK_ACOS:
        if (u < -1 || u > 1)
            fail(2, "arccos");
        return acos(u);
    default: fail(3);
    }
}

// Plain recursive evaluation that writes nothing to the workspace, so it also serves structures
// built without derivatives. A null tree is worth 0, which gives a nonlinear row without a tree
// the value 0.
double value(const values &v, const nlnode *n)
{
    if (!n)
        return 0;
    int kind = nk(n);
    switch (kind) {
    case NK_CONST: return n->d;
    case NK_VAR: return n->d * varvalue(v, n);
    case NK_SUM: {
        double s = 0;
        // Walks the right-hand chain of sums in a loop, so a long chain doesn't deepen the
        // recursion by one level per term. The node where the chain ends is added after the loop.
        for (; n && nk(n) == NK_SUM; n = n->p.b)
            s += value(v, n->a);
        return s + value(v, n);
    }
    case NK_LIST: {
        double s = 0;
        for (const nlcell *k = n->first; k; k = k->next)
            s += value(v, k->e);
        return s;
    }
    case NK_PROD: return value(v, n->a) * value(v, n->p.b);
    case NK_QUOT:
    case NK_IDIV:
    case NK_MOD: {
        // The divisor is evaluated and tested first, so a zero divisor is reported even when the
        // numerator would fail too.
        double den = value(v, n->p.b);
        if (den == 0)
            fail(1);
        double num = value(v, n->a);
        if (kind == NK_QUOT)
            return num / den;
        double q = num / den;
        // Truncates toward zero, so the remainder takes the numerator's sign: for -7 and 3, q goes
        // from -2.33 to -2 and the remainder is -7 - 3 * (-2) = -1.
        q = q >= 0 ? floor(q) : ceil(q);
        return kind == NK_IDIV ? q : num - den * q;
    }
    case NK_POW: return checked_pow(value(v, n->a), value(v, n->p.b));
    case NK_TOKEN: {
        // Tokens need the context's callback and have no derivative rule here, so solver
        // evaluations refuse them.
        if (!v.tree)
            fail(3);
        vlnl_token *tok = (vlnl_token *)n->p.tentry;
        if (!tok || !tok->ops || !tok->ops->eval)
            fail(3);
        int st = 0;
        double r = tok->ops->eval(v.ctx, tok->id, tok->ops->data, n->p.tdata, &st);
        if (st)
            fail(2, "extn");
        return r;
    }
    case NK_SIGN: {
        if (!v.tree)
            fail(3);
        double u = value(v, n->a);
        return u > 0 ? 1 : u < 0 ? -1 : 0;
    }
    default:
        if (nshape(n) != NS_UNARY)
            fail(3);
        return unary_value(kind, value(v, n->a), n->d);
    }
}

/* ---- Local derivatives ---------------------------------------------------------------- */

/* First and second derivative of a unary node at u (value f). */
/* p2 null: the first-order sweep, which needs no second partial. */
void unary_partials(int kind, double u, double d, double f, double *p, double *p2)
{
    // Gives the second-partial writes below a harmless target when the caller passed null, so each
    // case can store without testing. The costly ones test the flag to skip their pow or log
    // calls.
    double unused;
    bool second = p2 != nullptr;
    if (!second)
        p2 = &unused;
    *p2 = 0;
    switch (kind) {
    case NK_NEG: *p = -1; return;
    case NK_POWC:
        if (!(d > 0 || u != 0) || (u < 0 && !isint(d)))
            fail(2, "^");
        if (u == 0) {
            // At 0 the first partial d * u^(d-1) is infinite for d < 1, and d = 1 is refused with
            // it. For 1 < d < 2 the slope is 0 but the curvature infinite: x^1.5 at 0 passes the
            // gradient sweep and is stopped in the second-order one.
            if (d <= 1)
                fail(2, "^");
            *p = 0;
            *p2 = d == 2 ? 2 : d > 2 ? 0 : INFINITY;
        } else if (d == 2) {
            /* pow(u, 1) and pow(u, 0) are exact: the same values */
            *p = 2 * u;
            *p2 = 2;
        } else {
            *p = d * pow(u, d - 1);
            if (second)
                *p2 = d * (d - 1) * pow(u, d - 2);
        }
        return;
    case NK_CPOW:
        // For a constant base d the partials are ln(d) * f and ln(d)^2 * f. Base 0 is set to 0
        // separately, because log(0) is minus infinity and times f = 0 would give NaN.
        if (!(u > 0 && d >= 0))
            fail(2, "^");
        *p = d > 0 ? log(d) * f : 0;
        if (second)
            *p2 = d > 0 ? log(d) * log(d) * f : 0;
        return;
    // Step functions are treated as flat everywhere, jumps included; the second partial keeps the
    // 0 set above.
    case NK_FLOOR:
    case NK_CEIL:
    case NK_ROUND: *p = 0; return;
    // At the kink u = 0 the right-hand slope 1 is used.
    case NK_ABS: *p = u >= 0 ? 1 : -1; return;
    case NK_SQRT:
        // Stricter than the value, which accepts 0: the slope 0.5 / sqrt(u) would divide by zero
        // there.
        if (u <= 0)
            fail(2, "sqrt");
        *p = 0.5 / sqrt(u);
        *p2 = -0.25 / (u * sqrt(u));
        return;
    case NK_EXP: *p = *p2 = f; return;
    case NK_LN:
        if (u <= 0)
            fail(2, "ln");
        *p = 1 / u;
        *p2 = -1 / (u * u);
        return;
    case NK_LOG:
        if (u <= 0)
            fail(2, "log");
        *p = 1 / (vlnl_ln10 * u);
        *p2 = -1 / (vlnl_ln10 * u * u);
        return;
    case NK_TAN: {
        double cu = cos(u);
        if (cu == 0)
            fail(2, "tan");
        *p = 1 / (cu * cu);
        *p2 = 2 * tan(u) / (cu * cu);
        return;
    }
    case NK_SIN: *p = cos(u); *p2 = -sin(u); return;
    case NK_COS: *p = -sin(u); *p2 = -cos(u); return;
    case NK_ATAN: {
        double q = u * u + 1;
        *p = 1 / q;
        *p2 = -2 * u / (q * q);
        return;
    }
    case NK_ASIN:
    case NK_ACOS: {
        // The end points -1 and 1 have a value but no finite slope, since q would be 0.
        if (!(u > -1 && u < 1))
            fail(2, kind == NK_ASIN ? "arcsin" : "arccos");
        double q = 1 - u * u;
        double s = kind == NK_ASIN ? 1 : -1;
        *p = s / sqrt(q);
        *p2 = s * u / (q * sqrt(q));
        return;
    }
    default: fail(3);
    }
}

/* Partials of a binary node: p[0], p[1] first, h[0..2] = d2/da2, d2/dadb, d2/db2. */
double binary_partials(int kind, double a, double b, double *p, double *h)
{
    h[0] = h[1] = h[2] = 0;
    switch (kind) {
    case NK_PROD:
        p[0] = b;
        p[1] = a;
        h[1] = 1;
        return a * b;
    case NK_QUOT: {
        if (b == 0)
            fail(1);
        double q = a / b;
        // For a = 6, b = 3: q = 2, the partials are 1/3 and -2/3, and the second partials are h[1]
        // = -1/9 and h[2] = 4/9. h[0] stays 0 because a quotient is linear in its numerator.
        p[0] = 1 / b;
        p[1] = -(1 / b) * q;
        h[1] = -1 / (b * b);
        h[2] = 2 * q / (b * b);
        return q;
    }
    case NK_IDIV:
    // Integer division and remainder have no derivative here, so they fail whatever the operands
    // are.
    case NK_MOD: fail(1);
    case NK_POW: {
        // With a variable exponent the partials contain ln(a), so a negative base is refused even
        // where the value exists, such as (-2)^3.
        if (!(b > 0 && a >= 0))
            fail(2, "^");
        double f = pow(a, b);
        // For a = 0 the logarithm is replaced by 0, which makes p[1] and h[2] zero. That is the
        // limit of a^b * ln(a) for b > 0, where the direct product would be 0 times infinity.
        double lna = a > 0 ? log(a) : 0;
        p[0] = a > 0 ? b * pow(a, b - 1) : (b > 1 ? 0 : b == 1 ? 1 : INFINITY);
        p[1] = lna * f;
        h[0] = a > 0 ? b * (b - 1) * pow(a, b - 2) : (b == 2 ? 2 : b > 2 ? 0 : INFINITY);
        h[1] = a > 0 ? pow(a, b - 1) * (1 + b * lna) : 0;
        h[2] = lna * lna * f;
        // Catches a zero base with an exponent below 1, whose slope is infinite, and overflow.
        if (!std::isfinite(p[0]))
            fail(2, "^");
        return f;
    }
    default: fail(3);
    }
}

/* ---- First order ------------------------------------------------------------------- */

struct sweep {
    values v;
    double *ws;
    double *out; /* gradient or Hessian-vector result, dense by column */
};

// Forward pass: returns the value and stores each node's first partials for rev1. It must run on
// the same tree at the same point just before rev1, because all trees are evaluated in one
// workspace.
double fwd1(sweep &s, const nlnode *n)
{
    if (!n)
        return 0;
    int kind = nk(n);
    switch (kind) {
    // Constants, variables, negations, sums and lists have constant partials, so they store
    // nothing, and the reverse passes handle them without reading an offset.
    case NK_CONST: return n->d;
    case NK_VAR: return n->d * varvalue(s.v, n);
    case NK_NEG: return -fwd1(s, n->a);
    case NK_SUM: return fwd1(s, n->a) + fwd1(s, n->p.b);
    case NK_LIST: {
        double t = 0;
        for (const nlcell *k = n->first; k; k = k->next)
            t += fwd1(s, k->e);
        return t;
    }
    default: break;
    }
    double *w = s.ws + noff(n);
    if (nshape(n) == NS_BINARY) {
        double b = fwd1(s, n->p.b);
        double a = fwd1(s, n->a);
        if (kind == NK_PROD) {
            w[0] = b;
            w[1] = a;
            return a * b;
        }
        double h[3];
        return binary_partials(kind, a, b, w, h);
    }
    if (nshape(n) != NS_UNARY || kind == NK_SIGN)
        fail(3);
    double u = fwd1(s, n->a);
    double f = unary_value(kind, u, n->d);
    unary_partials(kind, u, n->d, f, &w[0], nullptr);
    return f;
}

// Passes the weight w, the derivative of the root with respect to this node, down to the
// variables. Left operands recurse and right ones continue the loop, which keeps long sums
// shallow. A variable that occurs several times adds up in its column, so the caller must clear
// the output first.
void rev1(sweep &s, const nlnode *n, double w)
{
    while (n) {
        int kind = nk(n);
        switch (kind) {
        case NK_CONST: return;
        case NK_VAR: {
            int col = leafcol(n);
            if (col >= 0)
                s.out[col] += w * n->d;
            return;
        }
        case NK_NEG: w = -w; n = n->a; continue;
        case NK_SUM: rev1(s, n->a, w); n = n->p.b; continue;
        case NK_LIST:
            for (const nlcell *k = n->first; k; k = k->next)
                rev1(s, k->e, w);
            return;
        default: break;
        }
        const double *p = s.ws + noff(n);
        if (nshape(n) == NS_BINARY) {
            rev1(s, n->a, w * p[0]);
            w *= p[1];
            n = n->p.b;
        } else {
            w *= p[0];
            n = n->a;
        }
    }
}

/* ---- Second order ------------------------------------------------------------------ */

/* Value and tangent along d of every node; partials into the workspace. */
double fwd2(sweep &s, const nlnode *n, const double *d, double *tan)
{
    *tan = 0;
    if (!n)
        return 0;
    // Nodes without workspace slots carry their tangent straight through; for the rest it follows
    // the chain rule from the operands' tangents.
    int kind = nk(n);
    switch (kind) {
    case NK_CONST: return n->d;
    case NK_VAR: {
        int col = leafcol(n);
        *tan = col >= 0 ? n->d * d[col] : 0;
        return n->d * varvalue(s.v, n);
    }
    case NK_NEG: {
        double f = -fwd2(s, n->a, d, tan);
        *tan = -*tan;
        return f;
    }
    case NK_SUM: {
        double ta, tb;
        double f = fwd2(s, n->a, d, &ta) + fwd2(s, n->p.b, d, &tb);
        *tan = ta + tb;
        return f;
    }
    case NK_LIST: {
        double f = 0;
        for (const nlcell *k = n->first; k; k = k->next) {
            double t;
            f += fwd2(s, k->e, d, &t);
            *tan += t;
        }
        return f;
    }
    default: break;
    }
    double *w = s.ws + noff(n);
    if (nshape(n) == NS_BINARY) {
        double tb, ta;
        double b = fwd2(s, n->p.b, d, &tb);
        double a = fwd2(s, n->a, d, &ta);
        double p[2], h[3];
        double f = binary_partials(kind, a, b, p, h);
        w[0] = p[0];
        w[1] = p[1];
        w[2] = ta;
        w[3] = tb;
        // The number of second partials differs by kind, and binary_second must read back the same
        // slots. A product stores none, as its only nonzero one is the constant 1.
        if (kind == NK_QUOT) {
            w[4] = h[1];
            w[5] = h[2];
        } else if (kind != NK_PROD) {
            w[4] = h[0];
            w[5] = h[1];
            w[6] = h[2];
        }
        *tan = p[0] * ta + p[1] * tb;
        return f;
    }
    if (nshape(n) != NS_UNARY || kind == NK_SIGN)
        fail(3);
    double tu;
    double u = fwd2(s, n->a, d, &tu);
    double f = unary_value(kind, u, n->d);
    double p, p2;
    unary_partials(kind, u, n->d, f, &p, &p2);
    // An infinite second partial times a zero tangent would put NaN into the result, so the sweep
    // stops here.
    if (!std::isfinite(p2))
        fail(2, "^");
    w[0] = p;
    // For exp the second partial equals the first, and for abs it is 0, so those slots are left
    // unwritten and rev2 supplies the values itself.
    if (kind == NK_EXP) {
        w[1] = tu;
    } else if (kind != NK_ABS) {
        w[1] = tu;
        w[2] = p2;
    }
    *tan = p * tu;
    return f;
}

// Rebuilds the three second partials from what fwd2 stored, filling in those that are fixed for
// the kind.
void binary_second(int kind, const double *w, double *h)
{
    h[0] = h[1] = h[2] = 0;
    if (kind == NK_PROD)
        h[1] = 1;
    else if (kind == NK_QUOT) {
        h[1] = w[4];
        h[2] = w[5];
    } else {
        h[0] = w[4];
        h[1] = w[5];
        h[2] = w[6];
    }
}

/* Adjoint w and its directional derivative v. */
void rev2(sweep &s, const nlnode *n, double w, double v)
{
    // Example: x * y with direction (1, 0), w = 1 and v = 0. The operand tangents are 1 and 0, so
    // x receives 0 and y receives 1, which is the first column of the Hessian.
    while (n) {
        int kind = nk(n);
        switch (kind) {
        case NK_CONST: return;
        case NK_VAR: {
            int col = leafcol(n);
            if (col >= 0)
                s.out[col] += v * n->d;
            return;
        }
        case NK_NEG: w = -w; v = -v; n = n->a; continue;
        case NK_SUM: rev2(s, n->a, w, v); n = n->p.b; continue;
        case NK_LIST:
            for (const nlcell *k = n->first; k; k = k->next)
                rev2(s, k->e, w, v);
            return;
        default: break;
        }
        const double *p = s.ws + noff(n);
        if (nshape(n) == NS_BINARY) {
            double h[3];
            binary_second(kind, p, h);
            double ta = p[2], tb = p[3];
            rev2(s, n->a, w * p[0], v * p[0] + w * (h[0] * ta + h[1] * tb));
            // Both new values are computed from the old w before it is overwritten; updating w
            // first would spoil the curvature term.
            double nw = w * p[1], nv = v * p[1] + w * (h[1] * ta + h[2] * tb);
            w = nw;
            v = nv;
            n = n->p.b;
        } else {
            // Reads only slots that fwd2 wrote for this kind; the others may hold values from
            // another node or an earlier sweep.
            double p2 = kind == NK_ABS ? 0 : kind == NK_EXP ? p[0] : p[2];
            double tu = kind == NK_ABS ? 0 : p[1];
            double nv = v * p[0] + w * p2 * tu;
            w *= p[0];
            v = nv;
            n = n->a;
        }
    }
}

// Reaches the extended record behind the public pointer, so s must point to a vlnl_evalx.
vlnl_evalx *X(vlnl_eval *s)
{
    return (vlnl_evalx *)s;
}

const nlnode *row_tree(vlnl_eval *s, int i)
{
    return s->rowrecs && s->rowrecs[i] ? s->rowrecs[i]->tree : nullptr;
}

// Row i occupies entries rowstart[i] up to, but not including, rowstart[i + 1]; an empty row gives
// 0.
double linear_row(vlnl_evalx *e, int i, const double *x)
{
    double t = 0;
    for (int k = e->rowstart[i]; k < e->rowstart[i + 1]; k++)
        t += e->rowval[k] * x[e->rowcol[k]];
    return t;
}

double linear_objective(vlnl_eval *s, const double *x)
{
    double t = s->objconst;
    for (int k = 0; k < s->nobjterms; k++) {
        int col = s->objcols[k];
        // With the flag set, coefficients run parallel to the terms; otherwise they are indexed by
        // column.
        t += (s->flags & VLNL_BF_OBJTERMS ? s->objcoefs[k] : s->objcoefs[col]) * x[col];
    }
    return t;
}

bool tree_objective(vlnl_eval *s)
{
    return s->objective && s->objective->tree;
}

/* Value of one row (or of the objective for -1). */
double row_value(TRNMcontext *ctx, vlnl_eval *s, int i, const double *x)
{
    vlnl_evalx *e = X(s);
    values v = {ctx, s->owner, x, false};
    if (i == -1)
        return tree_objective(s) ? value(v, s->objective->tree) : linear_objective(s, x);
    // Rows are ordered with the nonlinear ones first; from nnlrows on they are linear and have no
    // tree.
    if (i < s->nnlrows)
        return value(v, row_tree(s, i));
    // With this flag, rows from nmodrows on can't be evaluated, so the row arrays are not touched
    // for them.
    if ((s->flags & VLNL_BF_NOLINROWS) && i >= s->nmodrows)
        fail(3);
    if (!e->rowstart)
        fail(3);
    return linear_row(e, i, x);
}

/* The rows an index selects: [lo, hi). */
bool row_range(vlnl_eval *s, int index, int *lo, int *hi)
{
    switch (index) {
    case -2: *lo = 0; *hi = s->nrows; return true;
    case -3: *lo = 0; *hi = s->nnlrows; return true;
    case -4: *lo = s->nnlrows; *hi = s->nrows; return true;
    // Other negative indexes select nothing; the callers then return 0 without writing output.
    default: return false;
    }
}

} // namespace

/* ---- Entries ------------------------------------------------------------------------ */

double nl_evaltree(TRNMcontext *ctx, vlnl_ctx *c, const nlnode *t, int *status,
                   const char **name)
{
    *status = 0;
    if (name)
        *name = nullptr;
    // With no point given, variables are read from the solution, and the last field admits tokens
    // and sign.
    values v = {ctx, c, nullptr, true};
    try {
        return value(v, t);
    } catch (const evalerr &e) {
        *status = e.status;
        if (name)
            *name = e.name;
        return 0;
    }
}

int nl_evalfunc(TRNMcontext *ctx, vlnl_eval *s, int index, const double *x, double *res)
{
    if (!s || !x)
        return 1;
    try {
        int lo, hi;
        if (index >= -1) {
            // Index -1 is the objective and 0 to nrows - 1 a single row; both write just res[0].
            if (index >= s->nrows)
                return 1;
            *res = row_value(ctx, s, index, x);
            return 0;
        }
        if (!row_range(s, index, &lo, &hi))
            return 0;
        // Results are numbered from the start of the range. If a row fails, the values of the rows
        // before it are already in res.
        for (int i = lo; i < hi; i++)
            res[i - lo] = row_value(ctx, s, i, x);
        return 0;
    } catch (const evalerr &) {
        return 1;
    }
}

/* Gradient of row i (or the objective) into e->dense; its value. */
static double gradient_of(TRNMcontext *ctx, vlnl_eval *s, int i, const double *x)
{
    vlnl_evalx *e = X(s);
    // The workspace holds the node slots first, then ncols doubles for the dense gradient, then
    // ncols for the kept point.
    double *g = (double *)e->ws + e->wslen;
    // Both the reverse sweep and the linear branches add into g, so what the last row left must be
    // cleared.
    memset(g, 0, sizeof(double) * (size_t)s->ncols);
    const nlnode *t = i == -1 ? (tree_objective(s) ? s->objective->tree : nullptr)
                              : i < s->nnlrows ? row_tree(s, i) : nullptr;
    if (t) {
        sweep sw = {{ctx, s->owner, x, false}, e->ws, g};
        double f = fwd1(sw, t);
        rev1(sw, t, 1);
        return f;
    }
    if (i == -1) {
        for (int k = 0; k < s->nobjterms; k++) {
            int col = s->objcols[k];
            g[col] += s->flags & VLNL_BF_OBJTERMS ? s->objcoefs[k] : s->objcoefs[col];
        }
        return linear_objective(s, x);
    }
    // Evaluating first makes a row that is unavailable throw before its entries are read.
    double f = row_value(ctx, s, i, x);
    for (int k = e->rowstart[i]; k < e->rowstart[i + 1]; k++)
        g[e->rowcol[k]] += e->rowval[k];
    return f;
}

/* The sparsity list of a row: columns in the row's entry order. */
static void row_list(vlnl_eval *s, int i, const int32_t **cols, int *n)
{
    vlnl_evalx *e = X(s);
    if (i == -1) {
        *cols = s->objcols;
        *n = s->nobjterms;
        return;
    }
    *cols = e->rowcol + e->rowstart[i];
    *n = e->rowstart[i + 1] - e->rowstart[i];
}

int nl_evalgrad(TRNMcontext *ctx, vlnl_eval *s, int index, double *grad, const double *x,
                double *value, int dense)
{
    if (!s || !x || !grad || !(s->flags & VLNL_BF_DERIVS) || !X(s)->ws)
        return 1;
    int lo = index, hi = index + 1;
    // A single index keeps the one-element range set above; for the objective that is -1 up to 0.
    if (index < -1 && !row_range(s, index, &lo, &hi))
        return 0;
    if (index >= s->nrows)
        return 1;
    try {
        // The same buffer gradient_of fills; it is overwritten for each row, so the row must be
        // copied out before the next one.
        const double *g = X(s)->ws + X(s)->wslen;
        for (int i = lo; i < hi; i++) {
            if (i >= s->nmodrows && (s->flags & VLNL_BF_NOLINROWS))
                return 1;
            double f = gradient_of(ctx, s, i, x);
            if (value)
                value[index < -1 ? i - lo : 0] = f;
            if (dense) {
                memcpy(grad, g, sizeof(double) * (size_t)s->ncols);
                grad += s->ncols;
            } else {
                // Sparse output is packed row after row with no gaps, each row as long as its
                // entry list.
                const int32_t *cols;
                int n;
                row_list(s, i, &cols, &n);
                for (int k = 0; k < n; k++)
                    *grad++ = g[cols[k]];
            }
        }
        return 0;
    } catch (const evalerr &) {
        return 1;
    }
}

// Computes the Lagrangian's Hessian times d. Only the objective tree and the nonlinear rows
// contribute, because linear parts have no second derivative. The result replaces what out held,
// and out must not overlap d, since it is cleared before d is read.
int nl_addlaghess(TRNMcontext *ctx, vlnl_eval *s, double *out, const double *d, double sigma,
                  const double *lambda, const double *x)
{
    if (!s || !out || !d || !(s->flags & VLNL_BF_DERIVS) || !X(s)->ws)
        return 1;
    vlnl_evalx *e = X(s);
    double *keep = e->ws + e->wslen + s->ncols;
    // Keeps a copy of the point so later calls may pass null and reuse it. The pointer test avoids
    // copying the buffer onto itself.
    if (x && x != keep) {
        memcpy(keep, x, sizeof(double) * (size_t)s->ncols);
        e->havex = 1;
    }
    if (!e->havex)
        return 1;
    memset(out, 0, sizeof(double) * (size_t)s->ncols);
    sweep sw = {{ctx, s->owner, keep, false}, e->ws, out};
    try {
        double tan;
        // Zero weights skip the tree entirely, so a function outside its domain does no harm when
        // its multiplier is 0. A null lambda drops all rows.
        if (sigma != 0 && tree_objective(s)) {
            fwd2(sw, s->objective->tree, d, &tan);
            rev2(sw, s->objective->tree, sigma, 0);
        }
        for (int i = 0; lambda && i < s->nnlrows; i++) {
            if (lambda[i] == 0)
                continue;
            // The forward and reverse passes are paired per tree, because the next tree reuses the
            // workspace; out is shared, so the contributions add up.
            fwd2(sw, row_tree(s, i), d, &tan);
            rev2(sw, row_tree(s, i), lambda[i], 0);
        }
        return 0;
    } catch (const evalerr &) {
        return 1;
    }
}

// Multiplies by each unit vector in turn, so product j is column j of the Hessian. It costs ncols
// products, each a forward and reverse sweep over the trees with nonzero weight.
int nl_evalhess(TRNMcontext *ctx, vlnl_eval *s, double *out, double sigma,
                const double *lambda, const double *x)
{
    if (!s || !out || !(s->flags & VLNL_BF_DERIVS))
        return 1;
    vlnl_evalx *e = X(s);
    int n = s->ncols;
    std::vector<double> d((size_t)n, 0.0), col((size_t)n, 0.0);
    // Compares against the whole mask, so every bit of it must be set.
    bool square = (s->flags & VLNL_BF_SQUAREH) == VLNL_BF_SQUAREH;
    bool sparse = (s->flags & VLNL_BF_SPHESS) && e->hstart;
    double *o = out;
    for (int j = 0; j < n; j++) {
        d[(size_t)j] = 1;
        // The point is passed for the first column only; later columns use the copy kept by that
        // call. If x is null, a point from an earlier call must exist or the first product fails.
        int rc = nl_addlaghess(ctx, s, col.data(), d.data(), sigma, lambda, j == 0 ? x : nullptr);
        d[(size_t)j] = 0;
        if (rc)
            return 1;
        // Sparse output wins over square when both are asked for, and takes only the rows listed
        // for column j.
        if (sparse) {
            for (int k = e->hstart[j]; k < e->hstart[j + 1]; k++)
                *o++ = col[(size_t)e->hrow[k]];
        } else if (square) {
            memcpy(o, col.data(), sizeof(double) * (size_t)n);
            o += n;
        } else {
            // Packs the lower triangle by columns, using symmetry: for n = 3 it writes rows 0, 1,
            // 2, then 1, 2, then 2, six values in all.
            for (int r = j; r < n; r++)
                *o++ = col[(size_t)r];
        }
    }
    return 0;
}
