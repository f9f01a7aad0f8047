/*
 * The term store of quadratic expressions: cells from a per-model pool
 * (blocks of 50 in the runtime's arena, recycled through a free list), terms added in constant
 * time (at either end of the sorted run, into its first or last node, or
 * into the pending run), batch normalisation of the pending run with one
 * merge sort and one forward walk, the pending run allowed to grow as
 * long as the sorted run so that building costs O(n log n), merging that splices
 * whole runs when key ranges do not overlap, the copy rule, collection of
 * the terms for a solver or the export, and the value at a solution.
 */
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "vlquad.h"

/* ---- Cells ---------------------------------------------------------------------- */

static qcell *cell_take(TRNMcontext *ctx, vlquad_ctx *qc)
{
    qcell *c = qc->freelist;
    if (c) {
        qc->freelist = c->nextfree;
    } else if (qc->newest && qc->newest->used < VLQUAD_BLOCKCELLS) {
        c = &qc->newest->cells[qc->newest->used++];
    } else {
        /* in the runtime's arena: headers (qexp objects) are kept by the
         * runtime in 4-byte slots */
        qblock *b = (qblock *)vlquad_ni->vlallocobj(ctx, sizeof(qblock));
        b->prev = qc->newest;
        b->used = 1;
        qc->newest = b;
        c = &b->cells[0];
    }
    memset(c, 0, sizeof *c);
    return c;
}

static void cell_give(vlquad_ctx *qc, void *p)
{
    qcell *c = (qcell *)p;
    c->nextfree = qc->freelist;
    qc->freelist = c;
}

void vlquad_freeblocks(vlquad_ctx *qc)
{
    while (qc->newest) {
        qblock *prev = qc->newest->prev;
        vlquad_ni->vlfreeobj(nullptr, qc->newest, sizeof(qblock));
        qc->newest = prev;
    }
    qc->freelist = nullptr;
}

/* ---- Nodes ---------------------------------------------------------------------- */

static int keycmp(const void *a1, const void *a2, const void *b1, const void *b2)
{
    uintptr_t x1 = (uintptr_t)a1, x2 = (uintptr_t)a2, y1 = (uintptr_t)b1, y2 = (uintptr_t)b2;
    if (x1 != y1)
        return x1 < y1 ? -1 : 1;
    if (x2 != y2)
        return x2 < y2 ? -1 : 1;
    return 0;
}

static int nodecmp(const qterm *a, const qterm *b)
{
    return keycmp(a->v1, a->v2, b->v1, b->v2);
}

static qterm *node_new(TRNMcontext *ctx, vlquad_ctx *qc, double coef, void *x, void *y)
{
    qcell *c = cell_take(ctx, qc);
    if (!c)
        return nullptr;
    c->t.coef = coef;
    c->t.v1 = x;
    c->t.v2 = y;
    if (x)
        vlquad_ni->vlnewobj(ctx, TRNM_TYP_MPVAR, x);
    if (y)
        vlquad_ni->vlnewobj(ctx, TRNM_TYP_MPVAR, y);
    return &c->t;
}

static void node_free(TRNMcontext *ctx, vlquad_ctx *qc, qterm *n)
{
    if (n->v1)
        vlquad_ni->vldelobj(ctx, TRNM_TYP_MPVAR, n->v1);
    if (n->v2)
        vlquad_ni->vldelobj(ctx, TRNM_TYP_MPVAR, n->v2);
    cell_give(qc, n);
}

/* ---- Headers -------------------------------------------------------------------- */

qexp *qexp_new(TRNMcontext *ctx, vlquad_ctx *qc)
{
    qcell *c = cell_take(ctx, qc);
    if (!c)
        return nullptr;
    c->h.refcnt = 1;
    return &c->h;
}

void qexp_clear(TRNMcontext *ctx, vlquad_ctx *qc, qexp *e)
{
    qterm *n = e->head;
    while (n) {
        qterm *next = n->next;
        node_free(ctx, qc, n);
        n = next;
    }
    e->head = e->tail = nullptr;
    e->npending = 0;
    e->handed = 0;
    e->pendlimit = 0;
}

void qexp_release(TRNMcontext *ctx, vlquad_ctx *qc, qexp *e)
{
    if (!e)
        return;
    if (e->refcnt-- > 1)
        return;
    qexp_clear(ctx, qc, e);
    cell_give(qc, e);
}

/* ---- Adding and normalising -------------------------------------------------------- */

/* Pending runs are merged by size: the pending run may grow to the size
 * the sorted run had at the last normalisation (at least 255 nodes), so
 * that every normalisation costs one sort of the pending nodes and one
 * walk of a sorted run no longer than them: building n terms in any
 * order costs O(n log n), and the pending nodes never outnumber the
 * distinct keys by more than 255. */
static int pending_limit(const qexp *e)
{
    return e->pendlimit > VLQUAD_MAXPENDING ? e->pendlimit : VLQUAD_MAXPENDING;
}

int qexp_addterm(TRNMcontext *ctx, vlquad_ctx *qc, qexp *e, double coef, void *x, void *y)
{
    if ((uintptr_t)x > (uintptr_t)y)
        std::swap(x, y);
    if (!e->head) {
        qterm *n = node_new(ctx, qc, coef, x, y);
        if (!n)
            return -1;
        e->head = e->tail = n;
        return 0;
    }
    int ct = keycmp(x, y, e->tail->v1, e->tail->v2);
    if (ct > 0) {
        qterm *n = node_new(ctx, qc, coef, x, y);
        if (!n)
            return -1;
        n->next = e->tail->next;
        e->tail->next = n;
        e->tail = n;
        return 0;
    }
    if (ct == 0) {
        e->tail->coef += coef;
        return 0;
    }
    int ch = keycmp(x, y, e->head->v1, e->head->v2);
    if (ch == 0) {
        e->head->coef += coef;
        return 0;
    }
    if (ch < 0) {
        qterm *n = node_new(ctx, qc, coef, x, y);
        if (!n)
            return -1;
        n->next = e->head;
        e->head = n;
        return 0;
    }
    if (e->npending >= pending_limit(e) && qexp_normalise(ctx, qc, e) != 0)
        return -1;
    qterm *n = node_new(ctx, qc, coef, x, y);
    if (!n)
        return -1;
    n->next = e->tail->next;
    e->tail->next = n;
    e->npending++;
    return 0;
}

/* Two key-ordered lists into one; on equal keys a's nodes come first. */
static qterm *merge_lists(qterm *a, qterm *b)
{
    qterm first;
    qterm *last = &first;
    while (a && b) {
        if (nodecmp(b, a) < 0) {
            last->next = b;
            b = b->next;
        } else {
            last->next = a;
            a = a->next;
        }
        last = last->next;
    }
    last->next = a ? a : b;
    return first.next;
}

/* A stable bottom-up merge sort of a list by key, without allocation:
 * bin k holds a sorted list of 2^k nodes, all earlier than the nodes of
 * the lower bins. */
static qterm *sort_list(qterm *list)
{
    qterm *bins[32] = {};
    while (list) {
        qterm *n = list;
        list = list->next;
        n->next = nullptr;
        int k = 0;
        for (; k < 31 && bins[k]; k++) {
            n = merge_lists(bins[k], n);
            bins[k] = nullptr;
        }
        bins[k] = bins[k] ? merge_lists(bins[k], n) : n;
    }
    qterm *sorted = nullptr;
    for (int k = 0; k < 32; k++)
        if (bins[k])
            sorted = sorted ? merge_lists(bins[k], sorted) : bins[k];
    return sorted;
}

/* Sums each run of equal keys of a sorted list into its last node and
 * drops the sums that are zero. */
static qterm *combine_equal(TRNMcontext *ctx, vlquad_ctx *qc, qterm *list)
{
    qterm first;
    qterm *last = &first;
    while (list) {
        qterm *p = list;
        list = list->next;
        while (list && nodecmp(list, p) == 0) {
            list->coef += p->coef;
            node_free(ctx, qc, p);
            p = list;
            list = list->next;
        }
        if (p->coef == 0) {
            node_free(ctx, qc, p);
            continue;
        }
        last->next = p;
        last = p;
    }
    last->next = nullptr;
    return first.next;
}

int qexp_normalise(TRNMcontext *ctx, vlquad_ctx *qc, qexp *e)
{
    if (!e || e->npending == 0 || !e->tail)
        return 0;
    qterm *pend = e->tail->next;
    e->tail->next = nullptr;
    e->npending = 0;
    pend = combine_equal(ctx, qc, sort_list(pend));
    /* one walk of the sorted run: the pending keys lie strictly between
     * the head's and the tail's, so head and tail stay */
    int32_t count = 1;
    qterm *at = e->head;
    while (pend) {
        while (at->next && nodecmp(at->next, pend) <= 0) {
            at = at->next;
            count++;
        }
        qterm *p = pend;
        pend = pend->next;
        if (nodecmp(at, p) == 0) {
            at->coef += p->coef;
            node_free(ctx, qc, p);
        } else {
            p->next = at->next;
            at->next = p;
            at = p;
            count++;
        }
    }
    for (; at->next; at = at->next)
        count++;
    e->pendlimit = count;
    return 0;
}

/* ---- Merging -------------------------------------------------------------------------- */

static qterm *cut_pending(qexp *e)
{
    qterm *p = e->tail->next;
    e->tail->next = nullptr;
    return p;
}

static qterm *last_of(qterm *p)
{
    while (p->next)
        p = p->next;
    return p;
}

/* Puts the pending run p (of n nodes) behind dst's tail, joined with what
 * dst has pending; when both together reach the limit, dst's own pending
 * run is normalised first. */
static int join_pending(TRNMcontext *ctx, vlquad_ctx *qc, qexp *dst, qterm *p, int n)
{
    if (!p)
        return 0;
    if (dst->npending + n >= pending_limit(dst) && qexp_normalise(ctx, qc, dst) != 0)
        return -1;
    qterm *own = dst->tail->next;
    if (own)
        last_of(p)->next = own;
    dst->tail->next = p;
    dst->npending += n;
    return 0;
}

/* Whether a holds more nodes (sorted and pending) than b; the walk stops
 * at the end of the shorter chain. */
static bool longer(const qexp *a, const qexp *b)
{
    const qterm *x = a->head, *y = b->head;
    while (x && y) {
        x = x->next;
        y = y->next;
    }
    return x != nullptr;
}

/* Exchanges the terms of two expressions (their headers stay). */
static void swap_terms(qexp *a, qexp *b)
{
    std::swap(a->head, b->head);
    std::swap(a->tail, b->tail);
    std::swap(a->npending, b->npending);
    std::swap(a->pendlimit, b->pendlimit);
}

int qexp_merge(TRNMcontext *ctx, vlquad_ctx *qc, qexp *dst, qexp *src)
{
    if (!src->head)
        return 0;
    if (!dst->head) {
        dst->head = src->head;
        dst->tail = src->tail;
        dst->npending = src->npending;
        dst->handed = src->handed;
        dst->pendlimit = src->pendlimit;
        src->head = src->tail = nullptr;
        src->npending = 0;
        return 0;
    }
    if (nodecmp(src->head, dst->tail) > 0 || nodecmp(src->tail, dst->head) < 0) {
        int after = nodecmp(src->head, dst->tail) > 0;
        qterm *sp = cut_pending(src);
        int sn = src->npending;
        if (after) {
            qterm *dp = cut_pending(dst);
            dst->tail->next = src->head;
            dst->tail = src->tail;
            dst->tail->next = dp;
        } else {
            src->tail->next = dst->head;
            dst->head = src->head;
        }
        src->head = src->tail = nullptr;
        src->npending = 0;
        return join_pending(ctx, qc, dst, sp, sn);
    }
    /* overlapping ranges: the shorter expression's nodes go into the longer
     * one (a sum does not depend on which header holds it), so that adding
     * one term to a long sum costs one addition. The leading source nodes
     * below dst's head move as one block in front of it; the others are
     * added one by one. */
    if (longer(src, dst))
        swap_terms(dst, src);
    qterm *n = src->head;
    src->head = src->tail = nullptr;
    src->npending = 0;
    if (nodecmp(n, dst->head) < 0) {
        qterm *first = n, *last = n;
        while (last->next && nodecmp(last->next, dst->head) < 0 &&
               nodecmp(last->next, last) > 0)
            last = last->next;
        n = last->next;
        last->next = dst->head;
        dst->head = first;
    }
    int rc = 0;
    while (n) {
        qterm *next = n->next;
        if (rc == 0 && n->coef != 0)
            rc = qexp_addterm(ctx, qc, dst, n->coef, n->v1, n->v2);
        node_free(ctx, qc, n);
        n = next;
    }
    return rc;
}

/* ---- Copying, linear terms, scaling ------------------------------------------------------ */

int qexp_copyinto(TRNMcontext *ctx, vlquad_ctx *qc, qexp *dst, const qexp *src)
{
    if (!src)
        return 0;
    /* with pending terms the head and the tail stay, zero or not, so that
     * the pending keys still lie strictly between the copy's ends */
    int pending = src->npending > 0;
    qterm **link = &dst->head;
    qterm *last = nullptr;
    int sorted = 1, npend = 0;
    for (const qterm *n = src->head; n; n = n->next) {
        int keep = n->coef != 0 || (pending && sorted && (n == src->head || n == src->tail));
        if (keep) {
            qterm *c = node_new(ctx, qc, n->coef, n->v1, n->v2);
            if (!c)
                return -1;
            *link = c;
            link = &c->next;
            last = c;
            if (sorted)
                dst->tail = c;
            else
                npend++;
        }
        if (n == src->tail)
            sorted = 0;
    }
    (void)last;
    dst->npending = npend;
    return 0;
}

int qexp_linzero(TRNMcontext *ctx, void *ctr)
{
    if (!ctr)
        return 1;
    void *var;
    double coef;
    void *cur = vlquad_ni->vlnextctrterm(ctx, ctr, nullptr, &var, &coef);
    return coef == 0 && !cur;
}

int qexp_addlinear(TRNMcontext *ctx, vlquad_ctx *qc, qexp *e, void *ctr, double scale)
{
    if (!ctr)
        return 0;
    void *var;
    double coef;
    void *cur = vlquad_ni->vlnextctrterm(ctx, ctr, nullptr, &var, &coef);
    if (coef != 0 && qexp_addterm(ctx, qc, e, coef * scale, nullptr, nullptr) != 0)
        return -1;
    while (cur) {
        cur = vlquad_ni->vlnextctrterm(ctx, ctr, cur, &var, &coef);
        if (var && qexp_addterm(ctx, qc, e, coef * scale, nullptr, var) != 0)
            return -1;
    }
    return 0;
}

void qexp_scale(qexp *e, double factor)
{
    for (qterm *n = e ? e->head : nullptr; n; n = n->next)
        n->coef *= factor;
}

/* ---- Collecting and evaluating ------------------------------------------------------------ */

static void insert_var(void **vars, int *count, void *v)
{
    int lo = 0, hi = *count;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if ((uintptr_t)vars[mid] < (uintptr_t)v)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < *count && vars[lo] == v)
        return;
    memmove(vars + lo + 1, vars + lo, sizeof(void *) * (size_t)(*count - lo));
    vars[lo] = v;
    (*count)++;
}

int qexp_collect(TRNMcontext *ctx, vlquad_ctx *qc, qexp *e, int *nprod, void ***vars)
{
    *nprod = 0;
    if (vars)
        *vars = nullptr;
    if (!e || !e->head)
        return 0;
    qexp_normalise(ctx, qc, e);
    int nlin = 0, np = 0;
    qterm **link = &e->head;
    e->tail = nullptr;
    while (*link) {
        qterm *n = *link;
        if (n->coef == 0) {
            *link = n->next;
            node_free(ctx, qc, n);
            continue;
        }
        if (n->v1)
            np++;
        else if (n->v2)
            nlin++;
        e->tail = n;
        link = &n->next;
    }
    if (nlin + np == 0)
        return 0;
    *nprod = np;
    if (vars) {
        /* sorted insertion keeps the array ordered; a large expression is
         * gathered and sorted at once instead */
        size_t room = (size_t)nlin + 2 * (size_t)np + 1;
        void **a = (void **)malloc(sizeof(void *) * room);
        if (!a) {
            vlquad_msg(ctx, QMSG_NOMEM);
            return -1;
        }
        int count = 0;
        if (room < 512) {
            for (qterm *n = e->head; n; n = n->next) {
                if (n->v1)
                    insert_var(a, &count, n->v1);
                if (n->v2)
                    insert_var(a, &count, n->v2);
            }
        } else {
            for (qterm *n = e->head; n; n = n->next) {
                if (n->v1)
                    a[count++] = n->v1;
                if (n->v2)
                    a[count++] = n->v2;
            }
            std::sort(a, a + count, [](void *x, void *y) { return (uintptr_t)x < (uintptr_t)y; });
            count = (int)(std::unique(a, a + count) - a);
        }
        a[count] = nullptr;
        void **shrunk = (void **)realloc(a, sizeof(void *) * ((size_t)count + 1));
        *vars = shrunk ? shrunk : a;
    }
    return nlin + np;
}

double qexp_value(TRNMcontext *ctx, vlquad_ctx *qc, qexp *e)
{
    if (!e || !e->head || !(vlquad_ni->vlgetprobflags(ctx) & 1))
        return 0;
    qexp_normalise(ctx, qc, e);
    double v = 0;
    for (const qterm *n = e->head; n; n = n->next) {
        if (n->coef == 0)
            continue;
        if (!n->v2)
            v += n->coef;
        else if (!n->v1)
            v += n->coef * vlquad_ni->vlgetvsol(ctx, n->v2);
        else
            v += n->coef * vlquad_ni->vlgetvsol(ctx, n->v1) * vlquad_ni->vlgetvsol(ctx, n->v2);
    }
    return v;
}
