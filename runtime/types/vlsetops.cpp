/*
 * The set algebra: assignment, union, difference and intersection of set
 * values, the in-place forms += and -= on set variables, inclusion and
 * equality tests, and the initialisation of a set from values. Each works
 * on both forms of a set and decides per case whether the result stays a
 * range or becomes a general set; the choice fixes both the elements and
 * their positions, which arrays are indexed by.
 *
 * The receiving operand is changed in place; the other operand's reference
 * is consumed. An unshared general operand of a union gives its nodes to
 * the result instead of being copied; unions and differences of ranges
 * are computed on their bounds. Removals are done in one pass over the
 * receiving set, so that a difference or intersection costs one lookup per
 * element instead of a renumbering walk per removed element.
 *
 * On a range variable, += and -= must leave an interval: they succeed when
 * the result is one and stop the run with message 69 otherwise.
 */
#include <string.h>

#include "vlmsg.h"
#include "vlopcodes.h"
#include "vltypes.h"

static int64_t lo_of(const vlset *s) { return s->first; }
static int64_t hi_of(const vlset *s) { return (int64_t)s->first + s->count - 1; }

static void set_bounds(vlset *s, int64_t lo, int64_t hi)
{
    if (lo > hi) {
        s->first = 0;
        s->count = 0;
        return;
    }
    s->first = (int32_t)lo;
    s->count = (uint32_t)(hi - lo + 1);
}

/* The integer of the only element of a one-element general set. */
static int32_t only_value(const vlset *s)
{
    return (int32_t)s->cursor->word;
}

/* An operand that others hold too is replaced by a copy of it; one of its
 * references is released. */
static vlset *unshared(TRNMcontext *ctx, vlset *a)
{
    if (a->refcnt <= 1)
        return a;
    vlset *c = set_copy(ctx, a);
    set_release(ctx, a);
    return c;
}

static void add_range_values(TRNMcontext *ctx, vlset *s, int64_t lo, int64_t hi)
{
    for (int64_t v = lo; v <= hi; v++)
        set_lookup_int(ctx, s, (int32_t)v, 0);
}

/* Adds the elements of a to s in a's position order (lookup with insertion). */
static void add_values_of(TRNMcontext *ctx, vlset *s, const vlset *a)
{
    if (!set_isgeneral(a)) {
        add_range_values(ctx, s, lo_of(a), hi_of(a));
        return;
    }
    const vlsetnode *n = set_firstnode(a);
    for (uint32_t i = 0; i < a->count; i++, n = n->next) {
        vlcell v;
        set_nodevalue(a, n, &v);
        set_lookup_cell(ctx, s, &v, 0);
    }
}

/* ---- Assignment ---------------------------------------------------------------- */

/* Steps 2-4 of an assignment into the empty set s; t is consumed. */
static int assign_into_empty(TRNMcontext *ctx, vlset *s, vlset *t)
{
    t = unshared(ctx, t);
    int status = 0;
    if (t->count == 0) {
        /* nothing to take */
    } else if (set_isgeneral(s) && set_isgeneral(t)) {
        if (set_nodesize(s) == set_nodesize(t))
            set_takeover(s, t);
        else
            add_values_of(ctx, s, t);
    } else if (set_isgeneral(s)) {
        add_range_values(ctx, s, lo_of(t), hi_of(t));
    } else if (set_isgeneral(t)) {
        if (t->count == 1) {
            s->first = only_value(t);
            s->count = 1;
        } else {
            vlerror(ctx, VLE_SET_TYPES, ":=");
            status = VLST_ERROR;
        }
    } else {
        s->first = t->first;
        s->count = t->count;
    }
    set_release(ctx, t);
    return status;
}

int set_assign(TRNMcontext *ctx, vlset *s, vlset *t)
{
    if (t == s) {
        set_release(ctx, t); /* S := S leaves S as it is */
        return 0;
    }
    set_clear(ctx, s);
    return assign_into_empty(ctx, s, t);
}

/* ---- Union ---------------------------------------------------------------------- */

/* Union of two general sets into b; a is consumed. */
static void union_general(TRNMcontext *ctx, vlset *b, vlset *a)
{
    if (!set_isgeneral(a)) {
        add_range_values(ctx, b, lo_of(a), hi_of(a));
    } else {
        a = unshared(ctx, a);
        a->type |= VLTY_MODIF;
        if (!a->block && set_nodesize(a) == set_nodesize(b))
            set_move_missing(ctx, b, a);
        else
            add_values_of(ctx, b, a);
    }
    set_release(ctx, a);
}

/* A non-empty range b united with a range or a one-element set a: 1 when
 * computed on the bounds, 0 when b must become a general set, -1 when the
 * united interval would hold more elements than a set can (b unchanged). */
static int union_bounds(vlset *b, const vlset *a)
{
    int64_t a1 = set_isgeneral(a) ? only_value(a) : lo_of(a);
    int64_t a2 = set_isgeneral(a) ? a1 : hi_of(a);
    int64_t b1 = lo_of(b), b2 = hi_of(b);
    if (b1 <= a1 && a2 <= b2)
        return 1;
    if (a1 <= b2 + 1 && a2 >= b1 - 1) {
        int64_t lo = a1 < b1 ? a1 : b1, hi = a2 > b2 ? a2 : b2;
        if (!set_countfits(lo, hi))
            return -1;
        set_bounds(b, lo, hi);
        return 1;
    }
    return 0;
}

int set_union(TRNMcontext *ctx, vlset **pb, vlset *a)
{
    vlset *b = *pb;
    b->type |= VLTY_MODIF;
    if (a->count == 0 || a == b) {
        set_release(ctx, a);
        return 0;
    }
    if (b->count == 0) {
        if (!set_isgeneral(b) && set_isgeneral(a) && a->count > 1)
            b = set_range_to_general(ctx, pb);
        return assign_into_empty(ctx, b, a);
    }
    if (!set_isgeneral(b)) {
        if (!set_isgeneral(a) || a->count == 1) {
            int r = union_bounds(b, a);
            if (r != 0) {
                set_release(ctx, a);
                return r > 0 ? 0 : set_toolarge(ctx);
            }
        } else if (set_ismodif(a)) {
            /* the roles swap: a receives b's integers */
            a = unshared(ctx, a);
            *pb = a;
            add_range_values(ctx, a, lo_of(b), hi_of(b));
            set_release(ctx, b);
            return 0;
        }
        b = set_range_to_general(ctx, pb);
    }
    union_general(ctx, b, a);
    return 0;
}

/* ---- Difference and intersection ----------------------------------------------------- */

typedef struct dropfilter {
    TRNMcontext *ctx;
    vlset *filter;
    int keepmembers; /* 1: drop what the filter lacks; 0: drop what it holds */
} dropfilter;

static int drop_by_filter(void *arg, const vlcell *v)
{
    dropfilter *f = (dropfilter *)arg;
    const vlset *s = f->filter;
    int held;
    if (set_isgeneral(s))
        held = set_lookup_cell(f->ctx, f->filter, v, 1) != nullptr;
    else
        held = v->i >= lo_of(s) && v->i <= hi_of(s);
    return f->keepmembers ? !held : held;
}

static void remove_by_filter(TRNMcontext *ctx, vlset *s, vlset *filter, int keepmembers)
{
    dropfilter f = {ctx, filter, keepmembers};
    set_remove_if(ctx, s, drop_by_filter, &f);
}

/* A non-empty range b minus a range or one-element set a: 1 when computed
 * on the bounds, 0 when a lies strictly inside b. */
static int difference_bounds(vlset *b, const vlset *a)
{
    int64_t a1 = set_isgeneral(a) ? only_value(a) : lo_of(a);
    int64_t a2 = set_isgeneral(a) ? a1 : hi_of(a);
    int64_t b1 = lo_of(b), b2 = hi_of(b);
    if (b2 < a1 || a2 < b1)
        return 1;
    if (a1 <= b1 && b2 <= a2)
        set_bounds(b, 1, 0);
    else if (b1 < a1 && a2 >= b2)
        set_bounds(b, b1, a1 - 1);
    else if (a1 <= b1 && a2 < b2)
        set_bounds(b, a2 + 1, b2);
    else
        return 0;
    return 1;
}

int set_difference(TRNMcontext *ctx, vlset **pb, vlset *a)
{
    vlset *b = *pb;
    b->type |= VLTY_MODIF;
    if (a == b) {
        set_clear(ctx, b);
    } else if (a->count && b->count) {
        if (!set_isgeneral(b)) {
            int single = !set_isgeneral(a) || a->count == 1;
            if (single && difference_bounds(b, a)) {
                set_release(ctx, a);
                return 0;
            }
            b = set_range_to_general(ctx, pb);
        }
        remove_by_filter(ctx, b, a, 0);
    }
    set_release(ctx, a);
    return 0;
}

int set_intersect(TRNMcontext *ctx, vlset **pt, vlset *r)
{
    vlset *t = *pt;
    t->type |= VLTY_MODIF;
    if (r->count == 0 || t->count == 0) {
        set_clear(ctx, t);
    } else if (r != t) {
        if (!set_isgeneral(t) && !set_isgeneral(r)) {
            int64_t lo = lo_of(r) > lo_of(t) ? lo_of(r) : lo_of(t);
            int64_t hi = hi_of(r) < hi_of(t) ? hi_of(r) : hi_of(t);
            set_release(ctx, r);
            set_bounds(t, lo, hi);
            return 0;
        }
        if (!set_isgeneral(t)) {
            /* the roles swap: r, unshared and modifiable, is filtered by t */
            if (r->refcnt > 1 || !set_ismodif(r)) {
                vlset *c = set_copy(ctx, r);
                set_release(ctx, r);
                r = c;
            }
            *pt = r;
            vlset *filter = t;
            t = r;
            r = filter;
        }
        remove_by_filter(ctx, t, r, 1);
    }
    set_release(ctx, r);
    return 0;
}

/* ---- In-place forms on range variables ------------------------------------------------- */

/* Bounds and count of the integers of a general set a outside [b1, b2]. */
static void scan_outside(const vlset *a, int64_t b1, int64_t b2, int64_t *lo, int64_t *hi,
                         int64_t *outside)
{
    const vlsetnode *n = a->cursor;
    for (uint32_t i = 0; i < a->count; i++, n = n->next) {
        int64_t v = (int32_t)n->word;
        if (v < *lo)
            *lo = v;
        if (v > *hi)
            *hi = v;
        if (v < b1 || v > b2)
            (*outside)++;
    }
}

/* S += T on a range S: 1 with the new bounds in S when the union is an
 * interval, else 0 and S unchanged; -1 (S unchanged) when that interval
 * would hold more elements than a set can. */
static int range_union_interval(vlset *s, const vlset *t)
{
    int64_t b1 = lo_of(s), b2 = hi_of(s), n = s->count;
    int64_t lo = s->count ? b1 : INT64_MAX, hi = s->count ? b2 : INT64_MIN, outside = 0;
    if (!set_isgeneral(t)) {
        int64_t a1 = lo_of(t), a2 = hi_of(t);
        if (s->count && (a1 > b2 + 1 || a2 < b1 - 1))
            return 0;
        lo = a1 < lo ? a1 : lo;
        hi = a2 > hi ? a2 : hi;
    } else {
        scan_outside(t, s->count ? b1 : 1, s->count ? b2 : 0, &lo, &hi, &outside);
        if (n + outside != hi - lo + 1)
            return 0;
    }
    if (!set_countfits(lo, hi))
        return -1;
    set_bounds(s, lo, hi);
    return 1;
}

static int holds_int(TRNMcontext *ctx, vlset *t, int64_t v)
{
    if (!set_isgeneral(t))
        return v >= lo_of(t) && v <= hi_of(t);
    return set_lookup_int(ctx, t, (int32_t)v, 1) != nullptr;
}

/* S -= T on a non-empty range S: 1 with the new bounds when the
 * difference is an interval, else 0 and S unchanged. */
static int range_difference_interval(TRNMcontext *ctx, vlset *s, vlset *t)
{
    if (!set_isgeneral(t) || t->count == 1)
        return difference_bounds(s, t);
    int64_t b1 = lo_of(s), b2 = hi_of(s), inside = 0;
    const vlsetnode *n = t->cursor;
    for (uint32_t i = 0; i < t->count; i++, n = n->next) {
        int64_t v = (int32_t)n->word;
        inside += v >= b1 && v <= b2;
    }
    int64_t lo = b1, hi = b2;
    while (lo <= hi && holds_int(ctx, t, lo))
        lo++;
    while (hi >= lo && holds_int(ctx, t, hi))
        hi--;
    if ((lo - b1) + (b2 - hi) != inside)
        return 0;
    set_bounds(s, lo, hi);
    return 1;
}

int set_varunion(TRNMcontext *ctx, vlset *s, vlset *t)
{
    if (set_isgeneral(s)) {
        vlset *b = s;
        return set_union(ctx, &b, t);
    }
    int status = 0, r = t->count && t != s ? range_union_interval(s, t) : 1;
    if (r < 0) {
        status = set_toolarge(ctx);
    } else if (r == 0) {
        vlerror(ctx, VLE_SET_TYPES, "+");
        status = VLST_ERROR;
    }
    set_release(ctx, t);
    return status;
}

int set_vardifference(TRNMcontext *ctx, vlset *s, vlset *t)
{
    if (set_isgeneral(s)) {
        vlset *b = s;
        return set_difference(ctx, &b, t);
    }
    int status = 0;
    if (t == s) {
        set_clear(ctx, s);
    } else if (t->count && s->count && !range_difference_interval(ctx, s, t)) {
        vlerror(ctx, VLE_SET_TYPES, "-");
        status = VLST_ERROR;
    }
    set_release(ctx, t);
    return status;
}

/* ---- Tests ------------------------------------------------------------------------------- */

int set_includes(TRNMcontext *ctx, vlset *b, vlset *a, int *answer)
{
    if (!a || !b) {
        vlerror(ctx, VLE_UNINITIALIZED, "set");
        return VLST_ERROR;
    }
    if (VLTY_CODE(a->type) != VLTY_CODE(b->type)) {
        vlerror(ctx, VLE_SET_TYPES, "-");
        return VLST_ERROR;
    }
    if (a == b || a->count == 0) {
        *answer = 1;
        return 0;
    }
    if (b->count < a->count) {
        *answer = 0;
        return 0;
    }
    if (!set_isgeneral(a) && !set_isgeneral(b)) {
        *answer = lo_of(b) <= lo_of(a) && hi_of(a) <= hi_of(b);
        return 0;
    }
    dropfilter f = {ctx, b, 1};
    *answer = 1;
    if (!set_isgeneral(a)) {
        for (int64_t v = lo_of(a); v <= hi_of(a) && *answer; v++)
            *answer = holds_int(ctx, b, v);
        return 0;
    }
    const vlsetnode *n = a->cursor;
    for (uint32_t i = 0; i < a->count && *answer; i++, n = n->next) {
        vlcell v;
        set_nodevalue(a, n, &v);
        *answer = !drop_by_filter(&f, &v);
    }
    return 0;
}

int set_equal(TRNMcontext *ctx, vlset *a, vlset *b, int *answer)
{
    if (!a || !b) {
        vlerror(ctx, VLE_UNINITIALIZED, "set");
        return VLST_ERROR;
    }
    if (a->count && b->count && VLTY_CODE(a->type) != VLTY_CODE(b->type)) {
        vlerror(ctx, VLE_SET_TYPES, "=");
        return VLST_ERROR;
    }
    if (a == b || (a->count == 0 && b->count == 0)) {
        *answer = 1;
        return 0;
    }
    if (a->count != b->count) {
        *answer = 0;
        return 0;
    }
    return set_includes(ctx, b, a, answer);
}

/* ---- Initialisation from values --------------------------------------------------------- */

/* The k-th value: from the packed table, else the k-th cell down. */
static void value_at(const vlset *s, const void *table, const vlcell *cells, int k, vlcell *v)
{
    if (!table) {
        *v = cells[-k];
        return;
    }
    if (set_isreal(s)) {
        memcpy(&v->r, (const char *)table + 8 * k, 8);
    } else {
        uint32_t code = VLTY_CODE(s->type);
        v->r = 0;
        if (code == VLTY_STRING || set_keyisobj(code))
            v->p = vlrefget((const char *)table + 4 * k); /* a reference word */
        else
            memcpy(&v->u, (const char *)table + 4 * k, 4);
    }
}

int set_add_values(TRNMcontext *ctx, vlset *s, int n, const void *table, const vlcell *cells)
{
    if (n == 0 || !s) {
        vlerror(ctx, VLE_UNINITIALIZED, "set");
        return VLST_ERROR;
    }
    if (!set_ismodif(s) || (n < 0 && set_isfixed(s) && s->count)) {
        vlerror(ctx, VLE_FIXED_SET);
        return VLST_ERROR;
    }
    vlcell v;
    if (!set_isgeneral(s)) {
        if (n != 1 && n != -1) {
            vlerror(ctx, VLE_SET_TYPES, "{}");
            return VLST_ERROR;
        }
        if (n < 0)
            set_clear(ctx, s);
        value_at(s, table, cells, 0, &v);
        return set_range_include(ctx, s, v.i);
    }
    int64_t count = n;
    if (n < 0) {
        set_clear(ctx, s);
        count = -(int64_t)n;
    }
    for (int64_t k = 0; k < count; k++) {
        value_at(s, table, cells, (int)k, &v);
        set_lookup_cell(ctx, s, &v, 0);
    }
    return 0;
}
