/*
 * Expression trees of `nlctr` and the operations that build them. Every
 * constructor keeps the normal form of sums that the readers of linear
 * parts rely on: a linear part is one leaf or a list sum (constant cell
 * first, then variable terms ascending by variable identity, each variable
 * once, no cancelled term); a sum with nonlinear terms is a sum node whose
 * first operand is the linear part and whose second is the rest.
 *
 * Operators consume their `nlctr` operands: the arithmetic ones build the
 * result in the first operand's record and release the second; the
 * comparisons and functions build a new record from deep copies.
 */
#include <math.h>
#include <string.h>

#include "vlnl.h"

/* ---- Nodes, cells, records --------------------------------------------------------- */

nlnode *nl_node(TRNMcontext *ctx, vlnl_ctx *c, uint32_t kw)
{
    nlnode *n = (nlnode *)nl_alloc(ctx, c, NL_NODEUNITS);
    // nl_alloc returns zeroed memory, so a fresh node starts with null operands and a zero value;
    // the constructors below rely on that.
    if (n)
        n->kw = kw;
    c->exprs_made = 1;
    return n;
}

nlnode *nl_const(TRNMcontext *ctx, vlnl_ctx *c, double v)
{
    nlnode *n = nl_node(ctx, c, NK_CONST);
    if (n)
        n->d = v;
    return n;
}

// The leaf takes its own reference to the variable through vlnewobj when the runtime interface is
// present, and free_leaf gives it back. If the node can't be allocated, no reference is taken.
nlnode *nl_varleaf(TRNMcontext *ctx, vlnl_ctx *c, void *var, double coef)
{
    nlnode *n = nl_node(ctx, c, NK_VAR);
    if (n) {
        n->var = vlnl_ni ? vlnl_ni->vlnewobj(ctx, TRNM_TYP_MPVAR, var) : var;
        n->d = coef;
    }
    return n;
}

// If this returns null, the operand still belongs to the caller, who has to free it or keep it.
// The same holds for nl_binary and for the cells given to list_of_cells.
nlnode *nl_unary(TRNMcontext *ctx, vlnl_ctx *c, int kind, nlnode *a, double d)
{
    nlnode *n = nl_node(ctx, c, (uint32_t)kind | NS_UNARY);
    if (n) {
        n->a = a;
        n->d = d;
    }
    return n;
}

nlnode *nl_binary(TRNMcontext *ctx, vlnl_ctx *c, int kind, nlnode *a, nlnode *b)
{
    nlnode *n = nl_node(ctx, c, (uint32_t)kind | NS_BINARY);
    if (n) {
        n->a = a;
        n->p.b = b;
    }
    return n;
}

nlcell *nl_cell(TRNMcontext *ctx, vlnl_ctx *c, nlnode *e)
{
    nlcell *k = (nlcell *)nl_alloc(ctx, c, NL_CELLUNITS);
    if (k)
        k->e = e;
    return k;
}

// The cells must already be chained from first to last, with a null link after last; the last
// pointer is stored as given.
static nlnode *list_of_cells(TRNMcontext *ctx, vlnl_ctx *c, nlcell *first, nlcell *last)
{
    nlnode *n = nl_node(ctx, c, NK_LIST | NS_LIST);
    if (n) {
        n->first = first;
        n->p.last = last;
    }
    return n;
}

static void free_leaf(TRNMcontext *ctx, vlnl_ctx *c, nlnode *t)
{
    if (nk(t) == NK_VAR && t->var && vlnl_ni)
        vlnl_ni->vldelobj(ctx, TRNM_TYP_MPVAR, t->var);
    // A null tentry means there is no payload to release, so the node is simply returned to
    // storage.
    if (nk(t) == NK_TOKEN && t->p.tentry) {
        vlnl_token *tok = (vlnl_token *)t->p.tentry;
        if (tok->ops && tok->ops->release)
            tok->ops->release(ctx, tok->id, tok->ops->data, t->p.tdata);
    }
    nl_free(c, t, NL_NODEUNITS);
}

// Recurses into first operands and list cells but loops on the last operand, so a long sum nested
// to the right costs no stack depth. A null tree is accepted.
void nl_freetree(TRNMcontext *ctx, vlnl_ctx *c, nlnode *t)
{
    while (t) {
        nlnode *next = nullptr;
        switch (nshape(t)) {
        case NS_LEAF:
            free_leaf(ctx, c, t);
            return;
        case NS_UNARY:
            next = t->a;
            break;
        case NS_BINARY:
            nl_freetree(ctx, c, t->a);
            next = t->p.b;
            break;
        default:
            for (nlcell *k = t->first; k;) {
                // The link is read before the cell is freed, because nl_free may write its
                // free-list pointer over the start of the piece.
                nlcell *n = k->next;
                nl_freetree(ctx, c, k->e);
                nl_free(c, k, NL_CELLUNITS);
                k = n;
            }
            break;
        }
        nl_free(c, t, NL_NODEUNITS);
        t = next;
    }
}

// Makes a deep copy. The caller sets failed to 0 first; once it is 1, further calls return at
// once. A null result with failed still 0 means that the source tree was empty.
nlnode *nl_copytree(TRNMcontext *ctx, vlnl_ctx *c, const nlnode *t, int *failed)
{
    if (!t || *failed)
        return nullptr;
    nlnode *n = nl_node(ctx, c, t->kw);
    if (!n) {
        *failed = 1;
        return nullptr;
    }
    n->d = t->d;
    n->p = t->p;
    switch (nshape(t)) {
    case NS_LEAF:
        if (nk(t) == NK_VAR) {
            n->var = vlnl_ni ? vlnl_ni->vlnewobj(ctx, TRNM_TYP_MPVAR, t->var) : t->var;
        } else if (nk(t) == NK_TOKEN) {
            n->token = t->token;
            vlnl_token *tok = (vlnl_token *)t->p.tentry;
            // The payload is duplicated by the token's copy operation if it has one; otherwise the
            // copy carries the same pointer.
            n->p.tdata = tok && tok->ops && tok->ops->copy
                             ? tok->ops->copy(ctx, tok->id, tok->ops->data, t->p.tdata)
                             : t->p.tdata;
            // A null copy of a non-null payload counts as failure. The node goes back through
            // nl_free, not nl_freetree, so the release operation isn't run for a payload that was
            // never made.
            if (tok && tok->ops && tok->ops->copy && t->p.tdata && !n->p.tdata) {
                n->p.tentry = nullptr;
                nl_free(c, n, NL_NODEUNITS);
                *failed = 1;
                return nullptr;
            }
        }
        return n;
    case NS_UNARY:
        n->a = nl_copytree(ctx, c, t->a, failed);
        break;
    case NS_BINARY:
        n->a = nl_copytree(ctx, c, t->a, failed);
        n->p.b = nl_copytree(ctx, c, t->p.b, failed);
        break;
    default: {
        // The assignment of p above brought over the source's last pointer. Without this reset the
        // first append would link the new cell into the source list.
        n->first = n->p.last = nullptr;
        for (const nlcell *k = t->first; k && !*failed; k = k->next) {
            nlcell *m = nl_cell(ctx, c, nullptr);
            if (!m) {
                *failed = 1;
                break;
            }
            m->e = nl_copytree(ctx, c, k->e, failed);
            if (n->p.last)
                n->p.last->next = m;
            else
                n->first = m;
            // The cell is linked even when copying its expression failed, so the cleanup below
            // reaches it through the list.
            n->p.last = m;
        }
        break;
    }
    }
    if (*failed) {
        nl_freetree(ctx, c, n);
        return nullptr;
    }
    return n;
}

// Records share the node size and its free list. The new record has one reference, owned by the
// caller, and a null tree, which stands for 0.
nlctr *nl_newrec(TRNMcontext *ctx, vlnl_ctx *c)
{
    nlctr *r = (nlctr *)nl_alloc(ctx, c, NL_NODEUNITS);
    if (r)
        r->refs = 1;
    return r;
}

void nl_release(TRNMcontext *ctx, vlnl_ctx *c, nlctr *r)
{
    if (!r || --r->refs > 0)
        return;
    // Names are keyed by record address. The entry must go before the memory is reused, or a later
    // record at that address would inherit it.
    if (c->names)
        c->names->erase(r);
    nl_freetree(ctx, c, r->tree);
    nl_free(c, r, NL_NODEUNITS);
}

void nl_markexpr(nlctr *r)
{
    // Changing an expression strips its constraint type, so a sum built from a typed record is a
    // plain expression again. The upper 16 bits, where nl_state keeps the problem index, survive.
    r->flags = (r->flags & ~(NF_TYPE | 0xff00u)) | NF_CHANGED;
}

void nl_markprob(TRNMcontext *ctx, vlnl_ctx *c, nlctr *r)
{
    (void)ctx;
    // nl_probof gives null for a record that isn't stated or whose slot holds no problem, and then
    // nothing is marked.
    if (nlprob *p = nl_probof(c, r))
        p->changed |= 1;
}

/* ---- Conversion of linear expressions -------------------------------------------- */

static int ctr_code(void *lin)
{
    int t = vlnl_ni->vlgetctrtype(lin);
    // Takes bits 16 to 19 of the runtime's type and lets 1 to 3 through: 0x20000 gives 2, while
    // 0x50000 gives 0, meaning no type.
    int code = (int)(((uint32_t)t >> 16) & 0xf);
    return code >= 1 && code <= 3 ? code : 0;
}

// Builds a record from a runtime linear expression, reusing target if there is one. With no terms
// and no type, target comes back untouched, even if null. On failure the result is null and target
// keeps its old contents.
nlctr *nl_fromlinear(TRNMcontext *ctx, vlnl_ctx *c, void *lin, nlctr *target, int *failed)
{
    nlcell *first = nullptr, *last = nullptr;
    int n = 0;
    void *var = nullptr;
    double coef = 0;
    // The first call, with a null cursor, delivers the constant in coef; the calls in the loop
    // deliver the variable terms.
    void *cur = lin ? vlnl_ni->vlnextctrterm(ctx, lin, nullptr, &var, &coef) : nullptr;
    auto add = [&](nlnode *e) {
        nlcell *k = e ? nl_cell(ctx, c, e) : nullptr;
        if (!k) {
            // When the cell can't be made, the expression has no owner yet and must be freed here.
            if (e)
                nl_freetree(ctx, c, e);
            *failed = 1;
            return;
        }
        if (last)
            last->next = k;
        else
            first = k;
        last = k;
        n++;
    };
    if (lin && coef != 0)
        add(nl_const(ctx, c, coef));
    while (cur && !*failed) {
        cur = vlnl_ni->vlnextctrterm(ctx, lin, cur, &var, &coef);
        // Terms are appended in the order the runtime yields them. Nothing sorts them here,
        // although merge needs them ascending by variable.
        if (var && coef != 0)
            add(nl_varleaf(ctx, c, var, coef));
    }
    nlnode *tree = nullptr;
    // A single term is stored as a bare leaf: 2x becomes one variable leaf, while 2x + 3 becomes a
    // list holding 3 and then 2x.
    if (!*failed && n == 1) {
        tree = first->e;
        nl_free(c, first, NL_CELLUNITS);
    } else if (!*failed && n > 1) {
        tree = list_of_cells(ctx, c, first, last);
        if (!tree)
            *failed = 1;
    }
    if (*failed) {
        if (!tree && n > 1) {
            for (nlcell *k = first; k;) {
                nlcell *nx = k->next;
                nl_freetree(ctx, c, k->e);
                nl_free(c, k, NL_CELLUNITS);
                k = nx;
            }
        }
        nl_freetree(ctx, c, tree);
        return nullptr;
    }
    int type = lin ? ctr_code(lin) : 0;
    // An empty expression that has a type still gets a record, with a null tree, because the type
    // must be kept somewhere.
    if (!tree && !type)
        return target;
    nlctr *r = target ? target : nl_newrec(ctx, c);
    if (!r) {
        nl_freetree(ctx, c, tree);
        *failed = 1;
        return nullptr;
    }
    r->tree = tree;
    r->flags = (r->flags & ~NF_TYPE) | (uint32_t)type | NF_CHANGED;
    return r;
}

/* ---- Sums ------------------------------------------------------------------------------ */

static bool is_linleaf(const nlnode *t)
{
    return t && (nk(t) == NK_CONST || nk(t) == NK_VAR) && nshape(t) == NS_LEAF;
}

static bool is_list(const nlnode *t)
{
    return t && nk(t) == NK_LIST;
}

/* Splits a tree into its linear part (a list, or null) and its rest. */
static int split(TRNMcontext *ctx, vlnl_ctx *c, nlnode *t, nlnode **lin, nlnode **rest)
{
    *lin = *rest = nullptr;
    if (!t)
        return 0;
    nlnode *leaf = nullptr;
    if (is_list(t)) {
        *lin = t;
        return 0;
    }
    // The sum node is dissolved and its two operands are handed out separately, so t must not be
    // used after this call.
    if (nk(t) == NK_SUM && is_list(t->a)) {
        *lin = t->a;
        *rest = t->p.b;
        nl_free(c, t, NL_NODEUNITS);
        return 0;
    }
    if (nk(t) == NK_SUM && is_linleaf(t->a)) {
        leaf = t->a;
        *rest = t->p.b;
        nl_free(c, t, NL_NODEUNITS);
    } else if (is_linleaf(t)) {
        leaf = t;
    } else {
        *rest = t;
        return 0;
    }
    // A lone leaf is wrapped in a list of one cell so that merge has to deal with lists alone;
    // unwrap undoes this afterwards.
    nlcell *k = nl_cell(ctx, c, leaf);
    nlnode *l = k ? list_of_cells(ctx, c, k, k) : nullptr;
    if (!l) {
        if (k)
            nl_free(c, k, NL_CELLUNITS);
        nl_freetree(ctx, c, leaf);
        return 11;
    }
    *lin = l;
    return 0;
}

static void drop_cell(TRNMcontext *ctx, vlnl_ctx *c, nlcell *k)
{
    nl_freetree(ctx, c, k->e);
    nl_free(c, k, NL_CELLUNITS);
}

/* Merges two lists into one (or null when everything cancelled). */
static nlnode *merge(TRNMcontext *ctx, vlnl_ctx *c, nlnode *l1, nlnode *l2)
{
    if (!l1)
        return l2;
    if (!l2)
        return l1;
    nlcell *a = l1->first, *b = l2->first;
    // Just the list node of l2 is freed. Its cells are moved into the result or dropped one at a
    // time below.
    nl_free(c, l2, NL_NODEUNITS);
    nlcell *k1 = nullptr, *k2 = nullptr;
    // The normal form puts a constant in the first cell, so checking that cell is enough, and the
    // loop below then sees variables alone.
    if (a && nk(a->e) == NK_CONST) {
        k1 = a;
        a = a->next;
    }
    if (b && nk(b->e) == NK_CONST) {
        k2 = b;
        b = b->next;
    }
    nlcell *konst = k1 ? k1 : k2;
    if (k1 && k2) {
        // Cancellation is tested exactly, without a tolerance. For example, {5, 2x, 3y} and {-5,
        // x, -3y} lose the constant and y and leave {3x}.
        if (k1->e->d == -k2->e->d) {
            drop_cell(ctx, c, k1);
            konst = nullptr;
        } else {
            k1->e->d += k2->e->d;
        }
        drop_cell(ctx, c, k2);
    }
    nlcell head = {nullptr, nullptr}, *tail = &head;
    while (a || b) {
        nlcell *take;
        // Both lists ascend by variable address, so taking the smaller head each time keeps the
        // result sorted in one pass.
        if (!b || (a && (uintptr_t)a->e->var < (uintptr_t)b->e->var)) {
            take = a;
            a = a->next;
        } else if (!a || (uintptr_t)b->e->var < (uintptr_t)a->e->var) {
            take = b;
            b = b->next;
        } else {
            // Both links are saved first, since the cells may be dropped before the loop moves on.
            // The cell from b goes in either case, along with its variable reference.
            nlcell *na = a->next, *nb = b->next;
            if (a->e->d == -b->e->d) {
                drop_cell(ctx, c, a);
                take = nullptr;
            } else {
                a->e->d += b->e->d;
                take = a;
            }
            drop_cell(ctx, c, b);
            a = na;
            b = nb;
        }
        if (take) {
            tail->next = take;
            tail = take;
        }
    }
    tail->next = nullptr;
    nlcell *first = head.next;
    if (konst) {
        konst->next = first;
        first = konst;
        // With no variable terms left, tail still points at the local head, which must not end up
        // in the list's last pointer.
        if (tail == &head)
            tail = konst;
    }
    if (!first) {
        nl_free(c, l1, NL_NODEUNITS);
        return nullptr;
    }
    l1->first = first;
    l1->p.last = tail;
    return l1;
}

/* A list with one cell becomes that cell's expression. */
static nlnode *unwrap(vlnl_ctx *c, nlnode *l)
{
    if (l && is_list(l) && l->first && !l->first->next) {
        nlnode *e = l->first->e;
        nl_free(c, l->first, NL_CELLUNITS);
        nl_free(c, l, NL_NODEUNITS);
        return e;
    }
    return l;
}

// Joins two nonlinear parts into sums that lean to the right. If a node can't be made, n2 is
// freed, rc becomes 11 and n1 is returned, so the caller still holds a valid tree.
static nlnode *combine_rests(TRNMcontext *ctx, vlnl_ctx *c, nlnode *n1, nlnode *n2, int *rc)
{
    if (!n1)
        return n2;
    if (!n2)
        return n1;
    if (nk(n1) == NK_SUM) {
        if (nk(n2) == NK_SUM) {
            nlnode *end = n1;
            // Walks to the last sum of n1 and hangs n2 behind its final term: p+q and r+s become
            // p+(q+(r+s)).
            while (nk(end->p.b) == NK_SUM)
                end = end->p.b;
            nlnode *s = nl_binary(ctx, c, NK_SUM, end->p.b, n2);
            if (!s) {
                nl_freetree(ctx, c, n2);
                *rc = 11;
                return n1;
            }
            end->p.b = s;
            return n1;
        }
        // A single term n2 goes in front of the chain n1, which avoids the walk and keeps the
        // chain leaning right.
        nlnode *s = nl_binary(ctx, c, NK_SUM, n2, n1);
        if (!s) {
            nl_freetree(ctx, c, n2);
            *rc = 11;
            return n1;
        }
        return s;
    }
    nlnode *s = nl_binary(ctx, c, NK_SUM, n1, n2);
    if (!s) {
        nl_freetree(ctx, c, n2);
        *rc = 11;
        return n1;
    }
    return s;
}

/* The tree of t1 + t2, both consumed. */
static nlnode *sum_trees(TRNMcontext *ctx, vlnl_ctx *c, nlnode *t1, nlnode *t2, int *rc)
{
    nlnode *l1, *r1, *l2, *r2;
    if ((*rc = split(ctx, c, t1, &l1, &r1)) != 0) {
        nl_freetree(ctx, c, t2);
        return nullptr;
    }
    if ((*rc = split(ctx, c, t2, &l2, &r2)) != 0) {
        nl_freetree(ctx, c, l1);
        nl_freetree(ctx, c, r1);
        return nullptr;
    }
    // The linear parts are merged before the new sum is built, so like terms combine even when
    // both operands also have nonlinear parts.
    nlnode *lin = unwrap(c, merge(ctx, c, l1, l2));
    nlnode *rest = combine_rests(ctx, c, r1, r2, rc);
    if (!rest)
        return lin;
    if (!lin)
        return rest;
    nlnode *s = nl_binary(ctx, c, NK_SUM, lin, rest);
    // The nonlinear part is returned together with code 11. Callers must check rc as well as the
    // tree, because a non-null tree can be incomplete.
    if (!s) {
        nl_freetree(ctx, c, lin);
        *rc = 11;
        return rest;
    }
    return s;
}

int nl_sum(TRNMcontext *ctx, vlnl_ctx *c, nlctr *a, nlctr *b, nlctr **res)
{
    if (nl_iszero(a)) {
        if (a && a != b)
            nl_release(ctx, c, a);
        if (b)
            nl_markexpr(b);
        *res = b;
        return 0;
    }
    if (nl_iszero(b)) {
        if (b && b != a)
            nl_release(ctx, c, b);
        nl_markexpr(a);
        *res = a;
        return 0;
    }
    int rc = 0;
    nlnode *t2 = b->tree;
    // With the same record on both sides, the second tree has to be a copy, or merge would consume
    // the cells it is still reading. For a = 2x + 1 the result is 4x + 2.
    if (a == b) {
        int failed = 0;
        t2 = nl_copytree(ctx, c, b->tree, &failed);
        if (failed)
            return 11;
        a->refs--; /* both references were the caller's */
    } else {
        // The tree is detached before the release; otherwise dropping the last reference would
        // free what t2 still points to.
        b->tree = nullptr;
        nl_release(ctx, c, b);
    }
    a->tree = sum_trees(ctx, c, a->tree, t2, &rc);
    nl_markexpr(a);
    *res = a;
    return rc;
}

/* ---- Negation and scaling --------------------------------------------------------------- */

static void flip_list(nlnode *l)
{
    // Changing signs moves no cell and makes no coefficient zero, so the list stays in normal
    // form.
    for (nlcell *k = l->first; k; k = k->next)
        k->e->d = -k->e->d;
}

static nlnode *negate_tree(TRNMcontext *ctx, vlnl_ctx *c, nlnode *t, int *rc)
{
    if (!t)
        return t;
    // Double negation removes the node instead of adding another.
    if (nk(t) == NK_NEG) {
        nlnode *in = t->a;
        nl_free(c, t, NL_NODEUNITS);
        return in;
    }
    if (is_linleaf(t)) {
        t->d = -t->d;
        return t;
    }
    if (is_list(t)) {
        flip_list(t);
        return t;
    }
    // The sign is pushed into both parts: 2x + f becomes -2x plus the negated f, which keeps the
    // linear part visible. A sum whose linear part is a lone constant is wrapped whole further
    // down.
    if (nk(t) == NK_SUM && (is_list(t->a) || (is_linleaf(t->a) && nk(t->a) == NK_VAR))) {
        if (is_list(t->a))
            flip_list(t->a);
        else
            t->a->d = -t->a->d;
        t->p.b = negate_tree(ctx, c, t->p.b, rc);
        return t;
    }
    nlnode *n = nl_unary(ctx, c, NK_NEG, t, 0);
    if (!n) {
        *rc = 11;
        return t;
    }
    return n;
}

int nl_negate(TRNMcontext *ctx, vlnl_ctx *c, nlctr *a)
{
    if (nl_iszero(a))
        return 0;
    int rc = 0;
    a->tree = negate_tree(ctx, c, a->tree, &rc);
    nl_markexpr(a);
    return rc;
}

// Multiplies the linear part in place and wraps a nonlinear part in a product node. Scaling 2x + f
// by 3 gives 6x plus the product of 3 and f. On failure rc is 11 and t comes back, perhaps partly
// scaled.
static nlnode *scale_tree(TRNMcontext *ctx, vlnl_ctx *c, nlnode *t, double k, int *rc)
{
    if (is_linleaf(t)) {
        t->d *= k;
        return t;
    }
    if (is_list(t)) {
        for (nlcell *m = t->first; m; m = m->next)
            m->e->d *= k;
        return t;
    }
    if (nk(t) == NK_SUM && (is_list(t->a) || is_linleaf(t->a))) {
        t->a = scale_tree(ctx, c, t->a, k, rc);
        t->p.b = scale_tree(ctx, c, t->p.b, k, rc);
        return t;
    }
    nlnode *kn = nl_const(ctx, c, k);
    nlnode *p = kn ? nl_binary(ctx, c, NK_PROD, kn, t) : nullptr;
    if (!p) {
        nl_free(c, kn, NL_NODEUNITS);
        *rc = 11;
        return t;
    }
    return p;
}

int nl_product(TRNMcontext *ctx, vlnl_ctx *c, nlctr *a, nlctr *b, nlctr **res)
{
    if (nl_iszero(a) || nl_iszero(b)) {
        if (a)
            nl_release(ctx, c, a);
        if (b && b != a)
            nl_release(ctx, c, b);
        *res = nullptr;
        return 0;
    }
    // Squaring a record needs a second tree. With a shared one, both operands of the product would
    // point to the same nodes and be freed twice.
    if (a == b) {
        int failed = 0;
        nlctr *copy = nl_newrec(ctx, c);
        if (!copy)
            return 11;
        copy->tree = nl_copytree(ctx, c, a->tree, &failed);
        if (failed) {
            nl_release(ctx, c, copy);
            return 11;
        }
        b = copy;
        a->refs--;
    }
    nl_markexpr(a);
    nl_markexpr(b);
    // Moves a constant factor into a, so one branch handles it on either side. With 2 and 3, k
    // becomes 3 and the other leaf is scaled to 6.
    if (nk(b->tree) == NK_CONST) {
        nlctr *t = a;
        a = b;
        b = t;
    }
    int rc = 0;
    if (nk(a->tree) == NK_CONST) {
        // k is read before the release, which may free the node that holds it.
        double k = a->tree->d;
        nl_release(ctx, c, a);
        if (k == -1.0)
            rc = nl_negate(ctx, c, b);
        else if (k != 1.0)
            b->tree = scale_tree(ctx, c, b->tree, k, &rc);
        *res = b;
        return rc;
    }
    nlnode *p = nl_binary(ctx, c, NK_PROD, a->tree, b->tree);
    if (!p) {
        nl_release(ctx, c, b);
        *res = a;
        return 11;
    }
    a->tree = p;
    b->tree = nullptr;
    nl_release(ctx, c, b);
    *res = a;
    return 0;
}

/* ---- Quotients and powers ----------------------------------------------------------------- */

/* A second operand that is the same record as the first takes a copy. */
static int distinct(TRNMcontext *ctx, vlnl_ctx *c, nlctr *a, nlctr **b)
{
    // Two null operands also compare equal but need no copy. On failure neither the pointer nor
    // the reference count has changed.
    if (a != *b || !a)
        return 0;
    int failed = 0;
    nlctr *copy = nl_newrec(ctx, c);
    if (!copy)
        return 11;
    copy->tree = nl_copytree(ctx, c, a->tree, &failed);
    if (failed) {
        nl_release(ctx, c, copy);
        return 11;
    }
    a->refs--;
    *b = copy;
    return 0;
}

int nl_quotient(TRNMcontext *ctx, vlnl_ctx *c, nlctr *a, nlctr *b, int kind, nlctr **res)
{
    *res = nullptr;
    if (distinct(ctx, c, a, &b))
        return 11;
    // The divisor is tested first, so 0 divided by 0 reports an error too, instead of giving 0.
    if (nl_iszero(b)) {
        vlnl_rawmsg(ctx, NLMSG_DIVZERO);
        nl_release(ctx, c, a);
        nl_release(ctx, c, b);
        return 3;
    }
    if (nl_iszero(a)) {
        nl_release(ctx, c, a);
        nl_release(ctx, c, b);
        return 0;
    }
    nlnode *q = nl_binary(ctx, c, kind, a->tree, b->tree);
    if (!q) {
        nl_release(ctx, c, b);
        return 11;
    }
    a->tree = q;
    b->tree = nullptr;
    nl_release(ctx, c, b);
    nl_markexpr(a);
    *res = a;
    return 0;
}

// Replaces the tree with a constant, storing 0 as a null tree. Returns 11 if the node can't be
// made; the record then remains, empty, with its owner.
static int set_const(TRNMcontext *ctx, vlnl_ctx *c, nlctr *a, double v)
{
    nl_freetree(ctx, c, a->tree);
    a->tree = v != 0 ? nl_const(ctx, c, v) : nullptr;
    nl_markexpr(a);
    return v != 0 && !a->tree ? 11 : 0;
}

int nl_power(TRNMcontext *ctx, vlnl_ctx *c, nlctr *a, nlctr *b, nlctr **res)
{
    *res = nullptr;
    if (distinct(ctx, c, a, &b))
        return 11;
    if (!a) {
        nl_release(ctx, c, b);
        return 0;
    }
    if (!b) {
        *res = a;
        return set_const(ctx, c, a, 1);
    }
    // A record with a null tree gets an explicit 0 leaf, so that the power node has two operands.
    nlnode *ta = a->tree ? a->tree : nl_const(ctx, c, 0);
    nlnode *tb = b->tree ? b->tree : nl_const(ctx, c, 0);
    nlnode *p = ta && tb ? nl_binary(ctx, c, NK_POW, ta, tb) : nullptr;
    if (!p) {
        // Just the zero leaves made above are freed here. A tree that came from a record still
        // belongs to that record.
        if (!a->tree)
            nl_free(c, ta, NL_NODEUNITS);
        if (!b->tree)
            nl_free(c, tb, NL_NODEUNITS);
        nl_release(ctx, c, b);
        *res = a;
        return 11;
    }
    a->tree = p;
    b->tree = nullptr;
    nl_release(ctx, c, b);
    nl_markexpr(a);
    *res = a;
    return 0;
}

int nl_powreal(TRNMcontext *ctx, vlnl_ctx *c, nlctr *a, double r, nlctr **res)
{
    *res = nullptr;
    if (nl_iszero(a)) {
        if (a)
            nl_release(ctx, c, a);
        return 0;
    }
    *res = a;
    nl_markexpr(a);
    if (r == 0)
        return set_const(ctx, c, a, 1);
    if (r == 1)
        return 0;
    // The fixed exponent sits in the node's d field instead of a second operand: x to the power 2
    // is one unary node with d = 2. In nl_realpow, d holds the base.
    nlnode *p = nl_unary(ctx, c, NK_POWC, a->tree, r);
    if (!p)
        return 11;
    a->tree = p;
    return 0;
}

int nl_realpow(TRNMcontext *ctx, vlnl_ctx *c, double r, nlctr *a, nlctr **res)
{
    *res = nullptr;
    if (nl_iszero(a)) {
        if (a)
            nl_release(ctx, c, a);
        // Any r to the power 0 gives 1. The operand may be null, so the result needs a record of
        // its own.
        nlctr *one = nl_newrec(ctx, c);
        if (!one)
            return 11;
        *res = one;
        return set_const(ctx, c, one, 1);
    }
    *res = a;
    nl_markexpr(a);
    nlnode *p = nl_unary(ctx, c, NK_CPOW, a->tree, r);
    if (!p)
        return 11;
    a->tree = p;
    return 0;
}

/* ---- Comparisons and functions ------------------------------------------------------------ */

int nl_compare(TRNMcontext *ctx, vlnl_ctx *c, nlctr *a, nlctr *b, int type, nlctr **res)
{
    *res = nullptr;
    int failed = 0;
    nlctr *r = nl_newrec(ctx, c);
    if (!r)
        return 11;
    // Works on copies, so both operands keep their trees and references and can be used again by
    // the caller.
    nlnode *ta = a ? nl_copytree(ctx, c, a->tree, &failed) : nullptr;
    nlnode *tb = b ? nl_copytree(ctx, c, b->tree, &failed) : nullptr;
    int rc = failed ? 11 : 0;
    // The right side is moved to the left: 2x compared with 5 is stored as the list {-5, 2x} plus
    // the type. If both sides cancel, the tree is null but the typed record remains.
    if (!rc && tb)
        tb = negate_tree(ctx, c, tb, &rc);
    if (!rc)
        r->tree = tb ? (ta ? sum_trees(ctx, c, ta, tb, &rc) : tb) : ta;
    else {
        nl_freetree(ctx, c, ta);
        nl_freetree(ctx, c, tb);
    }
    if (rc) {
        nl_release(ctx, c, r);
        return rc;
    }
    r->flags = (uint32_t)type | NF_CHANGED;
    *res = r;
    return 0;
}

static double zero_value(int kind, int *defined)
{
    *defined = 1;
    switch (kind) {
    case NK_EXP:
    case NK_COS: return 1;
    // This is pi/2, the arc cosine of 0.
    case NK_ACOS: return 1.5707963267948966;
    case NK_LN:
    case NK_LOG: *defined = 0; return 0;
    default: return 0;
    }
}

int nl_function(TRNMcontext *ctx, vlnl_ctx *c, int kind, nlctr *x, nlctr **res)
{
    *res = nullptr;
    // A zero argument may have no tree to copy, so the value at 0 is folded here. A value of 0 is
    // returned as a null record with code 0.
    if (nl_iszero(x)) {
        int defined;
        double v = zero_value(kind, &defined);
        if (!defined) {
            vlnl_msg(ctx, NLMSG_MATH, kind == NK_LN ? "ln" : "log");
            return 3;
        }
        if (v == 0)
            return 0;
        nlctr *r = nl_newrec(ctx, c);
        if (!r)
            return 11;
        r->tree = nl_const(ctx, c, v);
        *res = r;
        if (!r->tree) {
            nl_release(ctx, c, r);
            *res = nullptr;
            return 11;
        }
        return 0;
    }
    int failed = 0;
    nlctr *r = nl_newrec(ctx, c);
    nlnode *t = r ? nl_copytree(ctx, c, x->tree, &failed) : nullptr;
    nlnode *f = t ? nl_unary(ctx, c, kind, t, 0) : nullptr;
    // A null f covers a missing record, a failed copy and a missing node; the cleanup accepts
    // whichever parts are null.
    if (!f) {
        nl_freetree(ctx, c, t);
        if (r)
            nl_release(ctx, c, r);
        return 11;
    }
    r->tree = f;
    *res = r;
    return 0;
}

/* ---- Stating ------------------------------------------------------------------------------ */

static void record_position(TRNMcontext *ctx, vlnl_ctx *c, nlctr *r)
{
    TRNMcell cell = {};
    if (vlnl_ni->vlgetctrlpar(ctx, 13, &cell) != 0 || !cell.i)
        return;
    int line = 0;
    const char *file = nullptr;
    int pos = vlnl_ni->vlgetlocation(ctx, -1, &line, &file);
    if (pos < 0)
        return;
    if (!c->names)
        c->names = new (std::nothrow) std::unordered_map<const nlctr *, nlname>();
    // The first recorded position wins, and a name already stored for the record isn't
    // overwritten. If the map can't be allocated, the position is skipped and stating still
    // succeeds.
    if (c->names && !c->names->count(r))
        (*c->names)[r] = nlname{std::string(), pos};
}

int nl_state(TRNMcontext *ctx, vlnl_ctx *c, nlctr *r)
{
    if (!r)
        return 0;
    if (!(r->flags & (NF_STATED | NF_HIDDEN)) && (r->flags & NF_TYPE)) {
        nlprob *p = nl_curprob(ctx, c);
        if (!p)
            return 0;
        // This cell's expression pointer really holds a record. Code that walks ctrs has to cast
        // it back and must not pass the cell to drop_cell or nl_freetree.
        nlcell *k = nl_cell(ctx, c, (nlnode *)r);
        if (!k)
            return 11;
        k->next = p->ctrs;
        p->ctrs = k;
        // The problem index goes into the upper 16 bits, where nl_probof reads it back: index 3
        // adds 0x30000.
        r->flags = (r->flags & 0xffffu) | NF_STATED | ((uint32_t)p->index << 16);
        p->changed |= 1;
        // The problem's list holds its own reference, so the record outlives the release of the
        // caller's.
        r->refs++;
        record_position(ctx, c, r);
        return 0;
    }
    // Stating a record again adds no second cell; it just marks the current problem when the
    // expression has changed since.
    if ((r->flags & NF_STATED) && (r->flags & NF_CHANGED))
        if (nlprob *p = nl_curprob(ctx, c))
            p->changed |= 1;
    return 0;
}
