/*
 * Storage of lists: a record with its length and the first and last nodes
 * of a doubly linked chain. A typed list holds elements of one type (its
 * element word); an untyped list keeps each element's type word in its
 * node and may mix scalars and objects. A list holds one reference on
 * every object element, taken when the element enters and released when
 * its node is freed. Chains are relinked, not copied, when a list gives
 * its elements to another one that is the only holder's.
 */
#include <math.h>
#include <string.h>

#include "vlmsg.h"
#include "vlopcodes.h"
#include "vltypes.h"

static meman *genmem(TRNMcontext *ctx) { return vlgenmem(ctx->model); }

static uint32_t node_size(const vllist *l)
{
    return list_isuntyped(l) ? VLLIST_NODE_UNTYPED : VLLIST_NODE_TYPED;
}

/* ---- Records ---------------------------------------------------------------------- */

vllist *list_new(TRNMcontext *ctx, uint32_t type)
{
    vllist *l = (vllist *)vlobj_new(genmem(ctx), sizeof(vllist), VLK_LIST, 1);
    l->type = type;
    l->refcnt = 1;
    return l;
}

vllist *list_addref(vllist *l)
{
    if (l)
        l->refcnt++;
    return l;
}

void list_release(TRNMcontext *ctx, vllist *l)
{
    if (!l || --l->refcnt > 0)
        return;
    list_clear(ctx, l);
    vlobj_free(genmem(ctx), l, sizeof(vllist));
}

/* ---- Nodes ------------------------------------------------------------------------- */

static void free_node(TRNMcontext *ctx, const vllist *l, vllistnode *n)
{
    vlrelease(ctx, list_elemtype(l, n), n->value.p);
    vlobj_free(genmem(ctx), n, node_size(l));
}

static void link_last(vllist *l, vllistnode *n)
{
    n->next = nullptr;
    n->prev = l->last;
    if (l->last)
        l->last->next = n;
    else
        l->first = n;
    l->last = n;
    l->length++;
}

/* A text or an object enters a node only when it lies in the runtime's
 * memory: the node's value goes into 4-byte slots later (an iterator's
 * variable), and a model may hand any cell (an integer, a real) as one. */
int list_append(TRNMcontext *ctx, vllist *l, uint32_t type, const vlcell *value)
{
    uint32_t elem = list_isuntyped(l) ? type : VLTY_ELEMWORD(l->type);
    if (vlty_isref(elem) && !vlref_keepable(value->p)) {
        vlerror(ctx, VLE_GENERAL, "list", "reference outside the runtime's memory");
        return VLST_ERROR;
    }
    vllistnode *n = (vllistnode *)vlobj_new(genmem(ctx), node_size(l), VLK_LISTNODE, 0);
    memset(&n->value, 0, sizeof n->value);
    memcpy(&n->value, value, list_isuntyped(l) ? 8 : list_valuebytes(elem));
    if (list_isuntyped(l))
        n->type = type;
    if (vlholdsobject(elem))
        vladdref(ctx, elem, n->value.p);
    link_last(l, n);
    return 0;
}

void list_clear(TRNMcontext *ctx, vllist *l)
{
    vllistnode *n = l->last;
    while (n) {
        vllistnode *prev = n->prev;
        free_node(ctx, l, n);
        n = prev;
    }
    l->first = l->last = nullptr;
    l->length = 0;
}

int list_copy_nodes(TRNMcontext *ctx, vllist *target, const vllist *source,
                    const vllistnode *first, const vllistnode *end)
{
    /* the source may be the target: stop after its current last node */
    const vllistnode *stop = target->last;
    for (const vllistnode *n = first; n && n != end; n = n->next) {
        if (int status = list_append(ctx, target, list_elemtype(source, n), &n->value))
            return status;
        if (n == stop)
            break;
    }
    return 0;
}

vllist *list_copy(TRNMcontext *ctx, const vllist *l)
{
    vllist *c = list_new(ctx, VLTY_ELEMWORD(l->type) | VLTY_MODIF);
    list_copy_nodes(ctx, c, l, l->first, nullptr);
    return c;
}

void list_cut(TRNMcontext *ctx, vllist *l, vllistnode *first, vllistnode *last, uint32_t count)
{
    if (!first || !count)
        return;
    vllistnode *before = first->prev, *after = last->next;
    if (before)
        before->next = after;
    else
        l->first = after;
    if (after)
        after->prev = before;
    else
        l->last = before;
    l->length -= count;
    last->next = nullptr;
    for (vllistnode *n = first; n;) {
        vllistnode *next = n->next;
        free_node(ctx, l, n);
        n = next;
    }
}

void list_takechain(vllist *l, vllist *m)
{
    if (!m->first)
        return;
    if (l->last)
        l->last->next = m->first;
    else
        l->first = m->first;
    m->first->prev = l->last;
    l->last = m->last;
    l->length += m->length;
    m->first = m->last = nullptr;
    m->length = 0;
}

vllistnode *list_nodeat(const vllist *l, uint32_t n)
{
    if (n == 0 || n > l->length)
        return nullptr;
    vllistnode *p;
    if (n < l->length / 2) {
        p = l->first;
        for (uint32_t i = 1; i < n; i++)
            p = p->next;
    } else {
        p = l->last;
        for (uint32_t i = l->length; i > n; i--)
            p = p->prev;
    }
    return p;
}

/* ---- Comparisons ------------------------------------------------------------------- */

int list_elemeq(TRNMcontext *ctx, uint32_t type1, const vlcell *v1, uint32_t type2,
                const vlcell *v2)
{
    if (type1 != type2)
        return 0;
    if (vlty_isreal(type1))
        return fabs(v1->r - v2->r) <= (ctx ? ctx->zerotol : VL_DEFZEROTOL);
    return vlty_isref(type1) ? v1->p == v2->p : v1->u == v2->u;
}

/* Equality of two nodes: untyped elements by type word and exact value. */
static int nodes_equal(TRNMcontext *ctx, const vllist *a, const vllistnode *x, const vllist *b,
                       const vllistnode *y)
{
    if (list_isuntyped(a) || list_isuntyped(b)) {
        uint32_t ta = list_elemtype(a, x), tb = list_elemtype(b, y);
        if (ta != tb)
            return 0;
        return vlty_isreal(ta)  ? x->value.r == y->value.r
               : vlty_isref(ta) ? x->value.p == y->value.p
                                : x->value.u == y->value.u;
    }
    return list_elemeq(ctx, list_elemtype(a, x), &x->value, list_elemtype(b, y), &y->value);
}

int list_equal(TRNMcontext *ctx, const vllist *a, const vllist *b)
{
    if (a == b)
        return 1;
    if (VLTY_CODE(a->type) != VLTY_CODE(b->type) || a->length != b->length)
        return 0;
    const vllistnode *x = a->first, *y = b->first;
    for (; x && y; x = x->next, y = y->next)
        if (!nodes_equal(ctx, a, x, b, y))
            return 0;
    return 1;
}

void list_trailremove(TRNMcontext *ctx, vllist *l, const vllist *m)
{
    if (!l->length || !m->length)
        return;
    vllistnode *x = l->last;
    const vllistnode *y = m->last;
    uint32_t matched = 0;
    vllistnode *firstmatched = nullptr;
    while (x && y && nodes_equal(ctx, l, x, m, y)) {
        firstmatched = x;
        matched++;
        x = x->prev;
        y = y->prev;
    }
    if (matched)
        list_cut(ctx, l, firstmatched, l->last, matched);
}
