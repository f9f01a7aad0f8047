/*
 * Linear and quadratic parts of expression trees, for solver modules: the
 * constant term of a tree's linear part, the linear coefficients by
 * column (with marks for columns met in nonlinear position), and the
 * split of an expression into constant, linear and quadratic terms with
 * its degree (0 to 2, or 4 when it is not quadratic).
 */
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "vlnl.h"

// Trees are read here in two ways. nl_constvalue and nl_lincoefs rely on the tree's shape, in
// which the first operand of a sum holds the linear part, and nl_lincoefs adds coefficients into a
// dense array indexed by column. nl_quadlin instead multiplies the whole tree out into a flat list
// of terms, sorts it so that like terms are neighbours, merges them and hands out a malloc'd
// array. The expansion gives up by throwing notquad, which nl_quadlin catches and turns into a
// result code.
int nl_leafcol(TRNMcontext *, const nlnode *n)
{
    // The bits above the low eight hold the column plus one, so a leaf with zero there gives -1.
    return (int)(n->kw >> 8) - 1;
}

double nl_constvalue(const nlnode *t)
{
    if (!t)
        return 0;
    if (nk(t) == NK_SUM)
        t = t->a;
    if (nk(t) == NK_CONST)
        return t->d;
    // A list's constant is expected as its first item; later items are not searched.
    if (nk(t) == NK_LIST && t->first && nk(t->first->e) == NK_CONST)
        return t->first->e->d;
    return 0;
}

namespace {

// State of one walk. coefs and marks are the caller's arrays, indexed by column, and marks may be
// null. cols takes one entry per variable leaf, duplicates included, until nl_lincoefs sorts it.
struct linwalk {
    TRNMcontext *ctx;
    double *coefs;
    char *marks;
    std::vector<int32_t> cols;
};

// The linear flag survives only through nested lists; any other inner node passes false down. A
// variable under a negation is therefore marked, and its coefficient is not added.
void visit(linwalk &w, const nlnode *t, bool linear)
{
    if (!t)
        return;
    switch (nshape(t)) {
    case NS_LEAF:
        if (nk(t) == NK_VAR) {
            int col = vlnl_ni->vlgetvarcol(w.ctx, t->var);
            if (col < 0)
                return;
            if (linear)
                w.coefs[col] += t->d;
            else if (w.marks)
                w.marks[col] = 1;
            // Recorded in both cases, so the list also holds columns met only in nonlinear
            // position.
            w.cols.push_back(col);
        }
        return;
    case NS_UNARY: visit(w, t->a, false); return;
    case NS_BINARY:
        visit(w, t->a, false);
        visit(w, t->p.b, false);
        return;
    default:
        for (const nlcell *k = t->first; k; k = k->next)
            visit(w, k->e, linear && nk(t) == NK_LIST);
    }
}

} // namespace

// Returns the number of columns written, at most |n|. coefs is added to, not cleared, and a
// negative n leaves cols uncleared too. With leaves in columns 4, 1 and 4 and n = 5, cols becomes
// 1, 4, 0, 0, 0 and the result is 2.
int nl_lincoefs(TRNMcontext *ctx, const nlnode *t, double *coefs, char *marks, int32_t *cols,
                int n)
{
    linwalk w = {ctx, coefs, marks, {}};
    if (n >= 1)
        memset(cols, 0, sizeof(int32_t) * (size_t)n);
    int cap = n < 0 ? -n : n;
    if (t && nk(t) == NK_SUM) {
        bool linfirst = nk(t->a) == NK_LIST || nshape(t->a) == NS_LEAF;
        visit(w, t->a, linfirst);
        visit(w, t->p.b, false);
    } else {
        visit(w, t, t && (nk(t) == NK_LIST || nshape(t) == NS_LEAF));
    }
    std::sort(w.cols.begin(), w.cols.end());
    w.cols.erase(std::unique(w.cols.begin(), w.cols.end()), w.cols.end());
    int k = 0;
    for (; k < (int)w.cols.size() && k < cap; k++)
        cols[k] = w.cols[(size_t)k];
    return k;
}

// Keeps list an ascending set of the columns touched. It must be sorted on entry and have room for
// one more: with 2, 5, 9 and index 7, lower_bound stops at 9, which moves up, and the count
// becomes 4.
void nl_addcoef(double *coefs, int32_t *list, int32_t *count, double value, int32_t index)
{
    coefs[index] += value;
    int32_t *end = list + *count;
    int32_t *at = std::lower_bound(list, end, index);
    if (at != end && *at == index)
        return;
    memmove(at + 1, at, sizeof(int32_t) * (size_t)(end - at));
    *at = index;
    (*count)++;
}

/* ---- Quadratic split ---------------------------------------------------------------- */

namespace {

typedef std::vector<vlnl_qterm> terms;

struct notquad {};

int degree_of(const vlnl_qterm &t)
{
    return (t.v1 ? 1 : 0) + (t.v2 ? 1 : 0);
}

int degree(const terms &ts)
{
    int d = 0;
    for (const vlnl_qterm &t : ts)
        d = std::max(d, degree_of(t));
    return d;
}

// A lone variable goes to v2 and a pair is ordered by address, so x*y and y*x get the same key and
// can merge. At most two variables arrive, because multiply checks the degrees first.
vlnl_qterm times(const vlnl_qterm &a, const vlnl_qterm &b)
{
    void *vs[4];
    int n = 0;
    for (void *v : {a.v1, a.v2, b.v1, b.v2})
        if (v)
            vs[n++] = v;
    vlnl_qterm r = {a.coef * b.coef, nullptr, nullptr};
    if (n == 1)
        r.v2 = vs[0];
    else if (n == 2) {
        bool order = (uintptr_t)vs[0] <= (uintptr_t)vs[1];
        r.v1 = order ? vs[0] : vs[1];
        r.v2 = order ? vs[1] : vs[0];
    }
    return r;
}

// Forms every pair of terms without merging. An empty operand stands for zero and gives an empty
// product.
terms multiply(const terms &a, const terms &b)
{
    if (degree(a) + degree(b) > 2)
        throw notquad();
    terms r;
    r.reserve(a.size() * b.size());
    for (const vlnl_qterm &x : a)
        for (const vlnl_qterm &y : b)
            r.push_back(times(x, y));
    return r;
}

void expand(const nlnode *t, terms &out)
{
    if (!t)
        return;
    switch (nk(t)) {
    case NK_CONST:
        if (t->d != 0)
            out.push_back({t->d, nullptr, nullptr});
        return;
    case NK_VAR: out.push_back({t->d, nullptr, t->var}); return;
    case NK_NEG: {
        // Terms before this position belong to earlier siblings and must keep their sign.
        size_t from = out.size();
        expand(t->a, out);
        for (size_t i = from; i < out.size(); i++)
            out[i].coef = -out[i].coef;
        return;
    }
    case NK_SUM:
        // Follows the chain of second operands in a loop, so a long sum does not deepen the
        // recursion; the last operand is expanded afterwards.
        for (; t && nk(t) == NK_SUM; t = t->p.b)
            expand(t->a, out);
        expand(t, out);
        return;
    case NK_LIST:
        for (const nlcell *k = t->first; k; k = k->next)
            expand(k->e, out);
        return;
    case NK_PROD: {
        terms a, b;
        expand(t->a, a);
        expand(t->p.b, b);
        terms r = multiply(a, b);
        out.insert(out.end(), r.begin(), r.end());
        return;
    }
    case NK_QUOT: {
        terms den;
        expand(t->p.b, den);
        // The denominator must expand to exactly one nonzero constant term. A zero constant leaves
        // den empty and fails the size test.
        if (den.size() != 1 || degree(den) != 0 || den[0].coef == 0)
            throw notquad();
        size_t from = out.size();
        expand(t->a, out);
        for (size_t i = from; i < out.size(); i++)
            out[i].coef *= 1 / den[0].coef;
        return;
    }
    case NK_POWC: {
        terms a;
        expand(t->a, a);
        if (t->d == 1) {
            out.insert(out.end(), a.begin(), a.end());
            return;
        }
        if (t->d != 2 || degree(a) > 1)
            throw notquad();
        // For (2x+3)^2 this yields 4x*x, 6x, 6x and 9; nl_quadlin later merges the two 6x into
        // 12x.
        terms r = multiply(a, a);
        out.insert(out.end(), r.begin(), r.end());
        return;
    }
    default: throw notquad();
    }
}

// Null variables compare as address 0, so constants sort first, then linear terms, then products.
bool before(const vlnl_qterm &a, const vlnl_qterm &b)
{
    if (a.v1 != b.v1)
        return (uintptr_t)a.v1 < (uintptr_t)b.v1;
    return (uintptr_t)a.v2 < (uintptr_t)b.v2;
}

} // namespace

// On the results 4 and -1 the outputs are null, 0 and 0. Otherwise the caller owns *out, which
// stays null when no term is left. Mode 1 drops linear terms from the array, though they still
// count towards the degree.
int nl_quadlin(TRNMcontext *ctx, vlnl_ctx *, nlctr *r, int mode, vlnl_qterm **out, int *count,
               double *constant)
{
    *out = nullptr;
    *count = 0;
    if (constant)
        *constant = 0;
    terms ts;
    try {
        expand(r ? r->tree : nullptr, ts);
    } catch (const notquad &) {
        return 4;
    } catch (const std::bad_alloc &) {
        vlnl_msg(ctx, NLMSG_NOMEM);
        return -1;
    }
    // Taken before merging, so cancelled terms still count: x*x - x*x gives degree 2 with an empty
    // array.
    int deg = degree(ts);
    std::stable_sort(ts.begin(), ts.end(), before);
    terms merged;
    double k = 0;
    bool haveconst = false;
    for (size_t i = 0; i < ts.size();) {
        vlnl_qterm t = ts[i++];
        while (i < ts.size() && ts[i].v1 == t.v1 && ts[i].v2 == t.v2)
            t.coef += ts[i++].coef;
        if (!t.v1 && !t.v2) {
            k = t.coef;
            haveconst = true;
            // With a constant pointer the value is delivered there only; without one it stays in
            // the array as a term without variables.
            if (constant)
                continue;
        }
        if (mode == 1 && !t.v1 && t.v2)
            continue;
        if (t.coef != 0)
            merged.push_back(t);
    }
    if (constant && haveconst)
        *constant = k;
    if (!merged.empty()) {
        *out = (vlnl_qterm *)malloc(sizeof(vlnl_qterm) * merged.size());
        if (!*out) {
            vlnl_msg(ctx, NLMSG_NOMEM);
            if (constant)
                *constant = 0;
            return -1;
        }
        memcpy(*out, merged.data(), sizeof(vlnl_qterm) * merged.size());
    }
    *count = (int)merged.size();
    return deg;
}
