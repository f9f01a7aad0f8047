/*
 * Terms and linear expressions. An expression's terms are kept in a list
 * sorted by the address of their variable (the constant term, without a
 * variable, first), so that adding a term for the first or last variable,
 * appending in increasing order and summing expressions over disjoint
 * variable ranges cost constant time; a term whose variable falls strictly
 * inside the sorted range waits in an unsorted tail behind the last sorted
 * term, which is sorted and merged in one pass once it holds 255 terms or
 * whenever an exact walk of the list is needed. No term with coefficient 0
 * stays, and an expression without terms is the null expression (the
 * value 0).
 */
#include <algorithm>

#include "vllinexp.h"
#include "vlmsg.h"

static inline uintptr_t key(const vlmpvar *v) { return (uintptr_t)v; }

/* ---- Terms -------------------------------------------------------------------- */

vlterm *term_new(TRNMcontext *ctx, vlmpvar *var, double coef)
{
    vlterm *t = (vlterm *)vlobj_new(vlmpmem(ctx->model), sizeof(vlterm), VLK_TERM, 0);
    /* the new term is the one the next built-in takes from the stack: the
     * reference check finds it at once (no other kind shares its slot) */
    __atomic_store_n(&vlobj_lastok[VLK_SLOT(VLK_TERM)], (const void *)t, __ATOMIC_RELAXED);
    t->coef = coef;
    t->var = var;
    t->next = nullptr;
    if (var)
        varaddref(ctx, var);
    return t;
}

void term_free(TRNMcontext *ctx, vlterm *t)
{
    if (t->var)
        vardelref(ctx, t->var);
    vlobj_free(vlmpmem(ctx->model), t, sizeof(vlterm));
}

static vllinexp *header_new(TRNMcontext *ctx)
{
    return (vllinexp *)vlobj_new(vlmpmem(ctx->model), sizeof(vllinexp), VLK_LINEXP, 1);
}

static void header_free(TRNMcontext *ctx, vllinexp *e)
{
    vlobj_free(vlmpmem(ctx->model), e, sizeof(vllinexp));
}

vllinexp *linexp_fromterm(TRNMcontext *ctx, vlterm *t)
{
    if (!t)
        return nullptr;
    vllinexp *e = header_new(ctx);
    linexp_ownterm(t);
    t->next = nullptr;
    e->first = e->lastsorted = t;
    e->nsorted = 1;
    e->ntail = 0;
    return e;
}

void linexp_free(TRNMcontext *ctx, vllinexp *e)
{
    if (!e)
        return;
    for (vlterm *t = e->first, *n; t; t = n) {
        n = t->next;
        term_free(ctx, t);
    }
    header_free(ctx, e);
}

/* ---- Tail sort and merge --------------------------------------------------------- */

/* The last term of a list from t on. */
static vlterm *last_of(vlterm *t)
{
    while (t && t->next)
        t = t->next;
    return t;
}

/* Merges terms sorted by variable (distinct variables) into the sorted
 * list of e, whose tail has been cut off. Equal variables add; zero sums
 * remove the list term; terms of zero coefficient are dropped. */
static void merge_sorted(TRNMcontext *ctx, vllinexp *e, vlterm **arr, int n)
{
    vlterm *prev = nullptr, *cur = e->first;
    for (int i = 0; i < n; i++) {
        vlterm *a = arr[i];
        if (a->coef == 0) {
            term_free(ctx, a);
            continue;
        }
        while (cur && key(cur->var) < key(a->var)) {
            prev = cur;
            cur = cur->next;
        }
        if (cur && cur->var == a->var) {
            cur->coef += a->coef;
            term_free(ctx, a);
            if (cur->coef == 0) {
                vlterm *next = cur->next;
                if (prev)
                    prev->next = next;
                else
                    e->first = next;
                term_free(ctx, cur);
                e->nsorted--;
                cur = next;
            }
            continue;
        }
        a->next = cur;
        if (prev)
            prev->next = a;
        else
            e->first = a;
        prev = a;
        e->nsorted++;
    }
    e->lastsorted = last_of(prev ? prev : e->first);
}

static bool by_var(const vlterm *a, const vlterm *b) { return key(a->var) < key(b->var); }

/* Sorts n terms by variable and sums runs of one variable into the last
 * term of the run; returns the number of distinct terms left in arr. */
static int sort_and_sum(TRNMcontext *ctx, vlterm **arr, int n)
{
    std::stable_sort(arr, arr + n, by_var);
    int k = 0;
    for (int i = 0; i < n; i++) {
        if (k > 0 && arr[k - 1]->var == arr[i]->var) {
            arr[i]->coef += arr[k - 1]->coef;
            term_free(ctx, arr[k - 1]);
            arr[k - 1] = arr[i];
        } else {
            arr[k++] = arr[i];
        }
    }
    return k;
}

vllinexp *vltlssort(TRNMcontext *ctx, vllinexp *e)
{
    if (!e || e->ntail == 0)
        return e;
    if (e->ntail < 0 || e->ntail > LINEXP_MAXTAIL)
        vlerror(ctx, VLE_INTERNAL, "vltlssort", "term list corrupted");
    vlterm *tail = e->lastsorted->next;
    e->lastsorted->next = nullptr;
    vlterm *arr[LINEXP_MAXTAIL + 1];
    int n = 0;
    for (vlterm *t = tail; t && n < LINEXP_MAXTAIL; t = t->next)
        arr[n++] = t;
    e->ntail = 0;
    n = sort_and_sum(ctx, arr, n);
    merge_sorted(ctx, e, arr, n);
    if (!e->first) {
        header_free(ctx, e);
        return nullptr;
    }
    return e;
}

void linexp_normalize(TRNMcontext *ctx, vllinexp *e)
{
    /* A sorted tail never empties the list: tail terms lie strictly inside
     * the range of two sorted terms that stay. */
    if (e && e->ntail > 0)
        vltlssort(ctx, e);
}

/* ---- Term insertion ---------------------------------------------------------------- */

/* Removes the (normalised) term of var when its coefficient is 0; the
 * expression is freed when it was the last term. */
static vllinexp *drop_zero(TRNMcontext *ctx, vllinexp *e, vlmpvar *var)
{
    vlterm *prev = nullptr;
    for (vlterm *t = e->first; t; prev = t, t = t->next) {
        if (t->var != var)
            continue;
        if (t->coef != 0)
            return e;
        if (prev)
            prev->next = t->next;
        else
            e->first = t->next;
        if (e->lastsorted == t)
            e->lastsorted = prev;
        term_free(ctx, t);
        e->nsorted--;
        break;
    }
    if (!e->first) {
        header_free(ctx, e);
        return nullptr;
    }
    if (!e->lastsorted)
        e->lastsorted = last_of(e->first);
    return e;
}

vllinexp *linexp_addterm(TRNMcontext *ctx, vllinexp *e, vlterm *t)
{
    if (!t)
        return e;
    if (!e)
        return linexp_fromterm(ctx, t);
    linexp_ownterm(t);
    vlmpvar *v = t->var;
    vlterm *ls = e->lastsorted;
    if (key(v) > key(ls->var)) {
        t->next = ls->next;
        ls->next = t;
        e->lastsorted = t;
        e->nsorted++;
        return e;
    }
    vlterm *f = e->first;
    if (key(v) < key(f->var)) {
        t->next = f;
        e->first = t;
        e->nsorted++;
        return e;
    }
    vlterm *same = v == f->var ? f : v == ls->var ? ls : nullptr;
    if (same) {
        same->coef += t->coef;
        term_free(ctx, t);
        if (same->coef != 0)
            return e;
        if (e->nsorted == 1) {
            linexp_free(ctx, e);
            return nullptr;
        }
        e = vltlssort(ctx, e);
        return e ? drop_zero(ctx, e, v) : nullptr;
    }
    t->next = ls->next;
    ls->next = t;
    if (++e->ntail >= LINEXP_MAXTAIL)
        e = vltlssort(ctx, e);
    return e;
}

/* ---- Sums --------------------------------------------------------------------------- */

/* Cuts the tail of e off its list: the first tail term (null when none). */
static vlterm *cut_tail(vllinexp *e)
{
    vlterm *tail = e->lastsorted->next;
    e->lastsorted->next = nullptr;
    return tail;
}

/* Disjoint ranges, lo entirely below hi: lo's sorted part, then hi's, then
 * both tails. lo survives, hi's header is recycled. */
static vllinexp *concat_disjoint(TRNMcontext *ctx, vllinexp *lo, vllinexp *hi)
{
    if (lo->ntail + hi->ntail > LINEXP_MAXTAIL - 1) {
        /* Sort the longer tail into its own list first. */
        if (lo->ntail >= hi->ntail)
            vltlssort(ctx, lo);
        else
            vltlssort(ctx, hi);
    }
    vlterm *tlo = cut_tail(lo), *thi = cut_tail(hi);
    lo->lastsorted->next = hi->first;
    lo->lastsorted = hi->lastsorted;
    lo->nsorted += hi->nsorted;
    vlterm *tail = tlo;
    if (tlo)
        last_of(tlo)->next = thi;
    else
        tail = thi;
    lo->lastsorted->next = tail;
    lo->ntail += hi->ntail;
    header_free(ctx, hi);
    return lo;
}

/* Both operands normalised: a term-by-term merge of b into a. */
static vllinexp *merge_lists(TRNMcontext *ctx, vllinexp *a, vllinexp *b)
{
    vlterm *prev = nullptr, *cur = a->first, *bt = b->first;
    header_free(ctx, b);
    while (bt) {
        vlterm *bn = bt->next;
        while (cur && key(cur->var) < key(bt->var)) {
            prev = cur;
            cur = cur->next;
        }
        if (cur && cur->var == bt->var) {
            cur->coef += bt->coef;
            term_free(ctx, bt);
            if (cur->coef == 0) {
                vlterm *next = cur->next;
                if (prev)
                    prev->next = next;
                else
                    a->first = next;
                term_free(ctx, cur);
                a->nsorted--;
                cur = next;
            }
        } else {
            bt->next = cur;
            if (prev)
                prev->next = bt;
            else
                a->first = bt;
            prev = bt;
            a->nsorted++;
        }
        bt = bn;
    }
    if (!a->first) {
        header_free(ctx, a);
        return nullptr;
    }
    a->lastsorted = last_of(prev ? prev : a->first);
    return a;
}

static int single_term(const vllinexp *e) { return e->nsorted == 1 && e->ntail == 0; }

vllinexp *linexp_add(TRNMcontext *ctx, vllinexp *a, vllinexp *b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    if (key(a->lastsorted->var) < key(b->first->var))
        return concat_disjoint(ctx, a, b);
    if (key(b->lastsorted->var) < key(a->first->var)) {
        vllinexp *r = concat_disjoint(ctx, b, a);
        return r;
    }
    if (single_term(b)) {
        vlterm *t = b->first;
        header_free(ctx, b);
        return linexp_addterm(ctx, a, t);
    }
    if (single_term(a)) {
        vlterm *t = a->first;
        header_free(ctx, a);
        return linexp_addterm(ctx, b, t);
    }
    a = vltlssort(ctx, a);
    b = vltlssort(ctx, b);
    if (!a || !b)
        return a ? a : b;
    return merge_lists(ctx, a, b);
}

/* ---- Scaling, coefficients, copies --------------------------------------------------- */

vllinexp *linexp_scale(TRNMcontext *ctx, vllinexp *e, double c)
{
    if (!e)
        return nullptr;
    if (c == 0) {
        linexp_free(ctx, e);
        return nullptr;
    }
    int zeros = 0;
    for (vlterm *t = e->first; t; t = t->next) {
        t->coef *= c;
        zeros |= t->coef == 0; /* underflow */
    }
    if (!zeros)
        return e;
    e = vltlssort(ctx, e);
    while (e) {
        vlterm *z = e->first;
        while (z && z->coef != 0)
            z = z->next;
        if (!z)
            break;
        e = drop_zero(ctx, e, z->var);
    }
    return e;
}

/* The term of var in the sorted list, and its predecessor. */
static vlterm *find_term(vllinexp *e, vlmpvar *var, vlterm **prev)
{
    vlterm *p = nullptr;
    for (vlterm *t = e->first; t; p = t, t = t->next) {
        if (key(t->var) > key(var))
            break;
        if (t->var == var) {
            if (prev)
                *prev = p;
            return t;
        }
    }
    return nullptr;
}

double linexp_getcoef(TRNMcontext *ctx, vllinexp *e, vlmpvar *var)
{
    if (!e)
        return 0;
    linexp_normalize(ctx, e);
    vlterm *t = find_term(e, var, nullptr);
    return t ? t->coef : 0;
}

int linexp_setcoef(TRNMcontext *ctx, vllinexp **slot, vlmpvar *var, double x)
{
    vllinexp *e = *slot;
    if (!e) {
        if (x == 0)
            return 0;
        *slot = linexp_fromterm(ctx, term_new(ctx, var, x));
        return 1;
    }
    if (x == 0) {
        if (key(var) < key(e->first->var) || key(var) > key(e->lastsorted->var))
            return 0;
        linexp_normalize(ctx, e);
        vlterm *t = find_term(e, var, nullptr);
        if (!t)
            return 0;
        t->coef = 0;
        *slot = drop_zero(ctx, e, var);
        return 1;
    }
    if (key(var) < key(e->first->var)) {
        vlterm *t = term_new(ctx, var, x);
        t->next = e->first;
        e->first = t;
        e->nsorted++;
        return 1;
    }
    if (key(var) > key(e->lastsorted->var)) {
        vlterm *t = term_new(ctx, var, x);
        t->next = e->lastsorted->next;
        e->lastsorted->next = t;
        e->lastsorted = t;
        e->nsorted++;
        return 1;
    }
    linexp_normalize(ctx, e);
    vlterm *prev = nullptr;
    vlterm *t = find_term(e, var, &prev);
    if (t) {
        if (t->coef == x)
            return 0;
        t->coef = x;
        return 1;
    }
    /* Insert in order behind the last term below var. */
    for (prev = nullptr, t = e->first; t && key(t->var) < key(var); prev = t, t = t->next) {
    }
    vlterm *n = term_new(ctx, var, x);
    n->next = t;
    if (prev)
        prev->next = n;
    else
        e->first = n;
    e->nsorted++;
    return 1;
}

vllinexp *linexp_copy(TRNMcontext *ctx, const vllinexp *e)
{
    if (!e)
        return nullptr;
    vllinexp *c = header_new(ctx);
    vlterm **link = &c->first;
    for (const vlterm *t = e->first; t; t = t->next) {
        vlterm *n = term_new(ctx, t->var, t->coef);
        *link = n;
        link = &n->next;
        if (t == e->lastsorted)
            c->lastsorted = n;
    }
    c->nsorted = e->nsorted;
    c->ntail = e->ntail;
    return c;
}

/* ---- Queries ------------------------------------------------------------------------------ */

int linexp_isconst(const vllinexp *e)
{
    return !e || (e->nsorted == 1 && e->ntail == 0 && !e->first->var);
}

int linexp_isunary(TRNMcontext *ctx, vllinexp *e)
{
    if (!e)
        return 0;
    linexp_normalize(ctx, e);
    const vlterm *t = e->first;
    if (!t->var)
        t = t->next;
    return t && t->var && !t->next;
}

double linexp_const(const vllinexp *e)
{
    return e && !e->first->var ? e->first->coef : 0;
}

int linexp_nbterms(const vllinexp *e)
{
    if (!e)
        return 0;
    return e->nsorted + e->ntail - (e->first->var ? 0 : 1);
}
