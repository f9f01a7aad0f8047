/*
 * The set algebra: the edge cases of union, difference, intersection,
 * assignment, inclusion, equality, mapping, hull and initialisation on
 * both set forms, the consumption and sharing of operands, reference
 * counts of object elements moved between sets, and a differential run of
 * random unions, differences and intersections (built-ins 33-35) and
 * in-place forms (31, 32) against a model that follows the same rules for
 * the form and the order of the result.
 */
#include "setfixture.h"

#include <algorithm>
#include <random>
#include <set>

using namespace settest;

namespace {

// Helpers for two calling conventions. The value built-ins take both sets from the stack and push
// a new result, and each call uses up one reference per operand, so the tests release only what
// binop returns. The variable built-ins change a set through its address and report success or
// failure as a status.
class SetOps : public SetTest {
  protected:
    /* B op A through a value built-in: the result set. */
    vlset *binop(int (*fn)(TRNMcontext *), vlset *b, vlset *a, int want = 0)
    {
        // B goes on first, so A lies on top. The order matters for difference and also for the
        // element order of a union.
        push_p(b);
        push_p(a);
        call(fn, want);
        return (vlset *)pop_p();
    }
    /* S op= T through a variable built-in: its status. */
    int varop(int (*fn)(TRNMcontext *), vlset **var, vlset *t, std::string *err = nullptr)
    {
        push_p(t);
        // The address of the variable lies on top with the value beneath it. The built-in is then
        // run directly, so that its status can be returned and its message captured, even when it
        // refuses.
        push_p(var);
        int st = 0;
        std::string e = capture_stderr([&] { st = fn(ctx); });
        if (err)
            *err = e;
        return st;
    }
    // Checks form, size and start; with a count of 0 the start is ignored, so an empty interval is
    // asked for as lo = hi + 1, such as 1..0. The size is computed in int, which just holds for
    // the largest range used: -2 - (-2147483648) + 1 = 2147483647.
    bool is_range(vlset *s, int lo, int hi)
    {
        return !set_isgeneral(s) && s->count == (uint32_t)(hi - lo + 1) &&
               (s->count == 0 || s->first == lo);
    }
    std::vector<int> elems(vlset *s) { return ints(s); }
};

using V = std::vector<int>;

TEST_F(SetOps, RangeUnions)
{
    // A is a1..a2 and B is 3..5 in every row. The rows are A containing B, A touching B at 6, A
    // inside B, and A beyond the gap 6..8. Only the gap forces the general form, with the elements
    // of B first.
    struct Case {
        int a1, a2;
        bool range;
        V want;
    } cases[] = {
        {1, 10, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {6, 8, true, {3, 4, 5, 6, 7, 8}},
        {4, 5, true, {3, 4, 5}},
        {9, 12, false, {3, 4, 5, 9, 10, 11, 12}},
    };
    for (const Case &k : cases) {
        vlset *r = binop(scsetunion, modrange(3, 5), range(k.a1, k.a2));
        EXPECT_EQ(!set_isgeneral(r), k.range) << k.a1;
        EXPECT_EQ(elems(r), k.want) << k.a1;
        set_release(ctx, r);
    }
    /* a one-element general set counts as an interval */
    vlset *r = binop(scsetunion, modrange(3, 5), general({6}));
    // 6 directly follows 5, so the result stays a range, 3..6, although the operand was in general
    // form.
    EXPECT_TRUE(is_range(r, 3, 6));
    set_release(ctx, r);
    /* an empty range united with {7, 2} becomes that general set */
    r = binop(scsetunion, modrange(1, 0), general({7, 2}));
    EXPECT_TRUE(set_isgeneral(r));
    EXPECT_EQ(elems(r), (V{7, 2}));
    set_release(ctx, r);
    /* a range with a modifiable general set: the roles swap */
    r = binop(scsetunion, modrange(1, 3), general({9, 2}));
    // The general operand keeps its order 9, 2 and the range is appended to it; 2 is already
    // there, so only 1 and 3 follow.
    EXPECT_EQ(elems(r), (V{9, 2, 1, 3}));
    set_release(ctx, r);
    /* ... with a finalised one: the range is converted */
    vlset *fin = general({9, 2});
    // A finalised set cannot take the appended elements, so the converted range leads instead: 1,
    // 2, 3 and then 9, with the duplicate 2 skipped.
    set_finalize(ctx, fin);
    r = binop(scsetunion, modrange(1, 3), fin);
    EXPECT_EQ(elems(r), (V{1, 2, 3, 9}));
    set_release(ctx, r);
}

/* A set counts at most 2147483647 elements: a range that would hold more
 * (the whole integer range among them) is refused with a message, never
 * counted as empty. */
TEST_F(SetOps, RangesTooLargeForASetAreRefused)
{
    const int imin = -2147483647 - 1, imax = 2147483647;
    // The arguments go on as upper bound, lower bound, type. This range would hold 4294967296
    // elements, which wraps to 0 in a 32-bit count.
    push_i(imax);
    push_i(imin);
    push_i(VLTY_INT);
    EXPECT_NE(error_of(scnewset).find("range of more than 2147483647 elements"), std::string::npos);
    clear_stack();
    EXPECT_TRUE(is_range(range(imin, -2), imin, -2)); /* the largest range held */
    EXPECT_TRUE(is_range(range(1, imax), 1, imax));

    // Adding an element to a range stretches it to reach that element. From -1000..0, reaching
    // 2147483647 would need 2147484648 elements and is refused with the range unchanged, while
    // reaching -2147482648 needs 2147482649 - 2000 fewer would not be the limit, so
    vlset *r = modrange(-1000, 0);
    int32_t v = imax;
    std::string err = capture_stderr([&] { EXPECT_NE(vlsetaddelt(ctx, r, &v, nullptr), 0); });
    EXPECT_NE(err.find("more than 2147483647"), std::string::npos) << err;
    EXPECT_TRUE(is_range(r, -1000, 0));
    v = imin + 1000;
    EXPECT_EQ(vlsetaddelt(ctx, r, &v, nullptr), 0);
    EXPECT_TRUE(is_range(r, imin + 1000, 0));

    // -5..0 touches 1..2147483647 without a gap, so it is the size alone, six elements too many,
    // that causes the refusal. The variable must keep its old value.
    vlset *h = modrange(1, imax);
    EXPECT_EQ(varop(scaddset, &h, range(-5, 0), &err), VLST_ERROR);
    EXPECT_NE(err.find("more than 2147483647"), std::string::npos) << err;
    EXPECT_TRUE(is_range(h, 1, imax));
    set_release(ctx, r);
    set_release(ctx, h);
}

TEST_F(SetOps, GeneralUnionAppendsInOrderAndMovesNodes)
{
    const char *a = intern("a"), *b = intern("b"), *c = intern("c"), *d = intern("d");
    uint32_t type = VLTY_MODIF | VLTY_GENERAL | VLTY_STRING;
    vlset *x = set_new(ctx, type, 0, 0), *y = set_new(ctx, type, 0, 0);
    for (const char *s : {a, b})
        set_lookup_key(ctx, x, s, 0);
    for (const char *s : {b, c, a, d})
        set_lookup_key(ctx, y, s, 0);
    // x is modifiable and has no other holder, so it is extended in place and returned itself.
    // Only c and d are new, and they follow a and b in the order y held them.
    vlset *r = binop(scsetunion, x, y);
    EXPECT_EQ(r, x);
    std::vector<const char *> got;
    for (uint32_t p = 1; p <= r->count; p++) {
        const char *s;
        vlgetelsetval(ctx, r, (int)p, &s);
        got.push_back(s);
    }
    // The vectors compare pointers, not text, which works because the expected entries are the
    // same interned strings that were put into the sets.
    EXPECT_EQ(got, (std::vector<const char *>{a, b, c, d}));
    expect_ring_ok(r);
    set_release(ctx, r);

    /* object elements moved into the result keep their one reference */
    uint32_t otype = VLTY_MODIF | VLTY_GENERAL | COUNTED_CODE;
    std::vector<Counted *> o;
    for (int i = 0; i < 30; i++)
        o.push_back(object());
    // p gets objects 0 to 19 and q gets 10 to 29, so ten objects are in both. The union must give
    // up one of the two references held on each of those ten, and pass on the others without
    // adding any.
    vlset *p = set_new(ctx, otype, 0, 0), *q = set_new(ctx, otype, 0, 0);
    for (int i = 0; i < 20; i++)
        set_lookup_key(ctx, p, o[(size_t)i], 0);
    for (int i = 10; i < 30; i++)
        set_lookup_key(ctx, q, o[(size_t)i], 0);
    vlset *u = binop(scsetunion, p, q);
    EXPECT_EQ(u->count, 30u);
    expect_ring_ok(u);
    // One reference belongs to this test and one to the result. A 3 would mean a duplicate was not
    // released, a 1 that a moved element lost its reference.
    for (Counted *c2 : o)
        EXPECT_EQ(c2->refs, 2);
    /* difference and intersection release what they drop */
    vlset *w = general({});
    // The element type can be replaced here because the set is still empty, so no integer is left
    // to be treated as an object.
    w->type = otype;
    for (int i = 0; i < 5; i++)
        set_lookup_key(ctx, w, o[(size_t)i], 0);
    // Objects 0 to 4 leave u, and w is used up by the call, so both set references to them go and
    // only the one held by the test remains.
    u = binop(scsetdiff, u, w);
    EXPECT_EQ(u->count, 25u);
    EXPECT_EQ(o[0]->refs, 1);
    vlset *keep = set_new(ctx, otype, 0, 0);
    set_lookup_key(ctx, keep, o[7], 0);
    u = binop(scsetinter, u, keep);
    EXPECT_EQ(u->count, 1u);
    EXPECT_EQ(o[7]->refs, 2);
    EXPECT_EQ(o[8]->refs, 1);
    set_release(ctx, u);
    for (Counted *c2 : o) {
        EXPECT_EQ(c2->refs, 1);
        counted_delete(ctx, nullptr, c2, 0);
    }
    EXPECT_EQ(live_objects(), 0);
}

TEST_F(SetOps, SharedOperandsAreCopiedNotChanged)
{
    vlset *a = general({1, 2, 3, 4});
    // The extra reference stands for a second holder. The union uses up one reference, so the
    // count is 1 again afterwards, and the elements of a must be untouched since they cannot be
    // moved out of a shared set.
    set_addref(a); /* another holder */
    vlset *r = binop(scsetunion, general({9}), a);
    EXPECT_EQ(elems(r), (V{9, 1, 2, 3, 4}));
    EXPECT_EQ(elems(a), (V{1, 2, 3, 4}));
    EXPECT_EQ(a->refcnt, 1);
    set_release(ctx, r);
    /* the same set on both sides */
    set_addref(a);
    // With one set as both operands the call receives two references and a is left with one. This
    // is why r is not released separately here or in the two calls below.
    r = binop(scsetunion, a, a);
    EXPECT_EQ(elems(r), (V{1, 2, 3, 4}));
    EXPECT_EQ(a->refcnt, 1);
    set_addref(a);
    r = binop(scsetinter, a, a);
    EXPECT_EQ(elems(r), (V{1, 2, 3, 4}));
    set_addref(a);
    r = binop(scsetdiff, a, a);
    EXPECT_EQ(r->count, 0u);
    EXPECT_EQ(a->refcnt, 1);
    set_release(ctx, a);
}

TEST_F(SetOps, RangeDifferences)
{
    // Taking 3 out of the middle leaves a hole, which a range cannot express, so the result turns
    // into a general set.
    vlset *r = binop(scsetdiff, modrange(1, 5), general({3}));
    EXPECT_TRUE(set_isgeneral(r));
    EXPECT_EQ(elems(r), (V{1, 2, 4, 5}));
    set_release(ctx, r);
    // a1..a2 is subtracted from 1..5 and lo..hi is the expected rest: a cut at the start,
    // everything removed (1..0 is empty), a cut at the end, and two operands that lie wholly
    // outside and change nothing.
    struct Case {
        int a1, a2, lo, hi;
    } cases[] = {{0, 2, 3, 5}, {0, 9, 1, 0}, {4, 9, 1, 3}, {7, 9, 1, 5}, {-3, 0, 1, 5}};
    for (const Case &k : cases) {
        r = binop(scsetdiff, modrange(1, 5), range(k.a1, k.a2));
        EXPECT_TRUE(is_range(r, k.lo, k.hi)) << k.a1 << ".." << k.a2;
        set_release(ctx, r);
    }
}

TEST_F(SetOps, Intersections)
{
    vlset *xy = general({5, 6});
    // The integer 1 in place of the first set makes the intersection return the other operand
    // itself, with its single reference intact.
    push_i(1);
    push_p(xy);
    call(scsetinter);
    EXPECT_EQ(pop_p(), (void *)xy);
    EXPECT_EQ(xy->refcnt, 1);
    vlset *r = binop(scsetinter, modrange(1, 10), range(5, 20));
    EXPECT_TRUE(is_range(r, 5, 10));
    set_release(ctx, r);
    r = binop(scsetinter, modrange(1, 3), range(5, 20));
    EXPECT_EQ(r->count, 0u);
    set_release(ctx, r);
    /* range filtered general: the general operand is the result */
    r = binop(scsetinter, modrange(1, 6), general({9, 6, 1, 3}));
    EXPECT_EQ(elems(r), (V{6, 1, 3}));
    set_release(ctx, r);
    // The left operand sets the order, so the result is 4, 7 although the right one lists 7 first.
    r = binop(scsetinter, general({4, 9, 2, 7}), xy = general({7, 4, 5}));
    EXPECT_EQ(elems(r), (V{4, 7}));
    set_release(ctx, r);
    r = binop(scsetinter, general({4, 9}), modrange(1, 0));
    EXPECT_EQ(r->count, 0u);
    set_release(ctx, r);
}

TEST_F(SetOps, VariablesAndAssignment)
{
    /* assigning to a range variable */
    vlset *s = modrange(1, 0);
    std::string err;
    // A range variable accepts a general value only if it has a single element. {7, 8} is refused
    // below although its values are consecutive.
    EXPECT_EQ(varop(scassignset, &s, general({7})), 0);
    EXPECT_TRUE(is_range(s, 7, 7));
    EXPECT_EQ(varop(scassignset, &s, general({7, 8}), &err), VLST_ERROR);
    EXPECT_NE(err.find("E-1001: Conflicting types in set operation (:=)"), std::string::npos);
    /* S := S leaves S */
    vlset *g = general({3, 1});
    // The assignment uses up the reference of its value operand. Without this extra one, assigning
    // g to itself would take away the only reference that the variable has.
    set_addref(g);
    EXPECT_EQ(varop(scassignset, &g, g), 0);
    EXPECT_EQ(elems(g), (V{3, 1}));
    EXPECT_EQ(g->refcnt, 1);
    /* a general variable takes over an unshared value */
    EXPECT_EQ(varop(scassignset, &g, range(4, 6)), 0);
    EXPECT_EQ(elems(g), (V{4, 5, 6}));

    /* in-place forms on a range variable must stay intervals */
    vlset *r = modrange(1, 5);
    // 1..5 without 3 is not an interval, and a range variable may not change form, so the call
    // fails and leaves 1..5 in place.
    EXPECT_EQ(varop(scsubset, &r, general({3}), &err), VLST_ERROR);
    EXPECT_NE(err.find("E-1001: Conflicting types in set operation (-)"), std::string::npos);
    EXPECT_TRUE(is_range(r, 1, 5));
    EXPECT_EQ(varop(scsubset, &r, general({1, 2}), &err), 0);
    EXPECT_TRUE(is_range(r, 3, 5));
    EXPECT_EQ(varop(scsubset, &r, general({9, 10}), &err), 0);
    EXPECT_TRUE(is_range(r, 3, 5));
    // The union is judged as a whole: 2 and 6 extend 3..5 at both ends to 2..6. In the next call 8
    // comes before 7, and is accepted because 7 closes the gap.
    EXPECT_EQ(varop(scaddset, &r, general({6, 2}), &err), 0);
    EXPECT_TRUE(is_range(r, 2, 6));
    EXPECT_EQ(varop(scaddset, &r, general({8, 7}), &err), 0);
    EXPECT_TRUE(is_range(r, 2, 8));
    EXPECT_EQ(varop(scaddset, &r, range(20, 21), &err), VLST_ERROR);
    EXPECT_NE(err.find("(+)"), std::string::npos);
    // 9 is missing between 2..8 and {10, 11}, so nothing is added, not even in part.
    EXPECT_EQ(varop(scaddset, &r, general({10, 11}), &err), VLST_ERROR);
    EXPECT_TRUE(is_range(r, 2, 8));
    EXPECT_EQ(varop(scsubset, &r, range(0, 3), &err), 0);
    EXPECT_TRUE(is_range(r, 4, 8));

    /* refusals: constant and fixed sets */
    vlset *c = range(1, 3);
    EXPECT_EQ(varop(scaddset, &c, range(4, 4), &err), VLST_ERROR);
    EXPECT_NE(err.find("E-1003: Trying to modify a finalized or fixed set"), std::string::npos);
    // Fixing blocks removal, assignment and clearing but still lets elements be added, since
    // growth leaves existing elements at their positions.
    vlsetfix(g);
    EXPECT_EQ(varop(scaddset, &g, general({9}), &err), 0); /* a fixed set may grow */
    EXPECT_EQ(varop(scsubset, &g, general({9}), &err), VLST_ERROR);
    EXPECT_EQ(varop(scassignset, &g, general({9}), &err), VLST_ERROR);
    push_p(&g);
    EXPECT_NE(error_of(scclearset).find("E-1003"), std::string::npos);
    vlsetunfix(ctx, g);
    // A variable that holds no set at all must be reported as an error, not dereferenced.
    vlset *nul = nullptr;
    EXPECT_EQ(varop(scaddset, &nul, general({1}), &err), VLST_ERROR);
    EXPECT_NE(err.find("(set)"), std::string::npos);
    clear_stack();
    for (vlset *x : {s, g, r, c})
        set_release(ctx, x);
}

TEST_F(SetOps, TestsMappingAndHull)
{
    vlset *ei = general({});
    vlset *es = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | VLTY_STRING, 0, 0);
    // Two empty sets are equal whatever their element types, but the inclusion test refuses the
    // same pair because integer and string do not match.
    push_p(es);
    push_p(ei);
    call(scseteq);
    EXPECT_EQ(pop_i(), 1);
    push_p(es);
    push_p(ei);
    EXPECT_NE(error_of(scsetincl).find("(-)"), std::string::npos);
    clear_stack();
    // incl tells whether a is contained in b, and eq whether both hold the same elements. Neither
    // order nor form counts: {4, 2} equals {2, 4}, and {1, 2, 3} equals 1..3. {4, 2} does not
    // include 2..4, as 3 is missing.
    struct Case {
        vlset *b, *a;
        int incl, eq;
    } cases[] = {
        {range(1, 5), general({2, 4}), 1, 0}, {general({4, 2}), general({2, 4}), 1, 1},
        {general({4, 2}), range(2, 4), 0, 0}, {range(1, 5), range(2, 6), 0, 0},
        {general({1, 2, 3}), range(1, 3), 1, 1},
    };
    for (const Case &k : cases) {
        push_p(k.b);
        push_p(k.a);
        call(scsetincl);
        EXPECT_EQ(pop_i(), k.incl);
        push_p(k.b);
        push_p(k.a);
        call(scseteq);
        EXPECT_EQ(pop_i(), k.eq);
        // The tests leave the operands' references alone, so the same pair serves both calls and
        // is released here.
        set_release(ctx, k.a);
        set_release(ctx, k.b);
    }
    /* mapping positions between sets */
    vlset *src = range(5, 9), *tr = range(0, 100);
    // The index of a range is the element itself, while that of a general set is a position
    // counted from 1. So 6 in 5..9 maps to 6 in 0..100, and the index 2 below is refused because 2
    // lies outside 5..9.
    push_i(6);
    push_p(src);
    push_p(tr);
    call(scsetmapidx);
    EXPECT_EQ(pop_i(), 6);
    push_i(2);
    push_p(src);
    push_p(tr);
    EXPECT_NE(error_of(scsetmapidx).find("E-1002"), std::string::npos);
    clear_stack();
    vlset *tg = general({7, 6});
    push_i(8);
    push_p(src);
    push_p(tg);
    call(scsetmapidx);
    EXPECT_EQ(pop_i(), 3); /* appended to the modifiable target */
    vlset *gs = general({30, 10, 20});
    // Position 2 of {30, 10, 20} holds 10, whose index in the range 0..100 is again 10.
    push_i(2);
    push_p(gs);
    push_p(tr);
    call(scsetmapidx);
    EXPECT_EQ(pop_i(), 10);
    push_i(1);
    push_p(gs);
    push_p(es);
    EXPECT_NE(error_of(scsetmapidx).find("(<=>)"), std::string::npos);
    clear_stack();
    /* hull */
    push_p(gs);
    call(scsethull);
    vlset *h = (vlset *)pop_p();
    EXPECT_TRUE(is_range(h, 10, 30));
    // Comparing the whole type word also proves that the general flag is gone and that the hull
    // can be modified.
    EXPECT_EQ(h->type, VLTY_MODIF | VLTY_INT);
    EXPECT_EQ(gs->refcnt, 1);
    for (vlset *x : {ei, es, src, tr, tg, gs, h})
        set_release(ctx, x);
}

TEST_F(SetOps, Initialisation)
{
    vlset *r = modrange(1, 0);
    int vals[2] = {4, 5};
    // The arguments are an array of values, their number and the address of the variable. Two
    // values at once are refused for a range variable, and the stack must be empty even after that
    // failure.
    push_p(vals);
    push_i(2);
    push_p(&r);
    EXPECT_NE(error_of(scsetinit).find("({})"), std::string::npos);
    EXPECT_EQ(depth(), 0);
    push_i(9);
    // A null array means that the values themselves lie on the stack, beneath the null.
    push_p(nullptr);
    push_i(1);
    push_p(&r);
    call(scsetinit);
    EXPECT_EQ(depth(), 0);
    EXPECT_TRUE(is_range(r, 9, 9));
    // 3 does not touch 9..9, yet the range is stretched to 3..9, unlike the in-place union, which
    // refuses a gap.
    push_i(3);
    push_p(nullptr);
    push_i(1);
    push_p(&r);
    call(scsetinit);
    EXPECT_TRUE(is_range(r, 3, 9));
    vlset *g = general({1});
    push_i(3);
    push_i(2);
    push_p(nullptr);
    // A negative count clears the set before adding that many values, so the 1 disappears. The
    // values are taken from the top of the stack down, which gives 2 before 3.
    push_i(-2); /* empties first */
    push_p(&g);
    call(scsetinit);
    EXPECT_EQ(elems(g), (V{2, 3}));
    set_finalize(ctx, g);
    push_p(vals);
    push_i(2);
    push_p(&g);
    EXPECT_NE(error_of(scsetinit).find("E-1003"), std::string::npos);
    set_release(ctx, r);
    set_release(ctx, g);
}

/* ---- Differential run ------------------------------------------------------------------ */

/* A set as the model sees it: form and elements in position order. */
struct Model {
    bool range = false;
    V v;
};

bool has(const V &v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

V ints_of(int lo, int hi)
{
    V v;
    for (int x = lo; x <= hi; x++)
        v.push_back(x);
    return v;
}

Model mrange(int lo, int hi) { return Model{true, ints_of(lo, hi)}; }
Model mgeneral(V v) { return Model{false, std::move(v)}; }

// b is taken by value and serves as the working copy. Its order stays, and new elements follow in
// the order of a.
V appended(V b, const V &a)
{
    for (int x : a)
        if (!has(b, x))
            b.push_back(x);
    return b;
}

// Keeps the order of t. With keep true it yields the intersection with r, with keep false the
// difference.
V filtered(const V &t, const V &r, bool keep)
{
    V out;
    for (int x : t)
        if (has(r, x) == keep)
            out.push_back(x);
    return out;
}

// amodif tells whether A can be modified, which decides the element order when B is a range and A
// is general. same means that both operands are one set.
Model model_union(const Model &b, const Model &a, bool amodif, bool same)
{
    if (a.v.empty() || same)
        return b;
    // An empty B keeps its own form when A is an interval or a single element; any other A makes
    // the result general.
    if (b.v.empty()) {
        if (a.range || a.v.size() == 1)
            return b.range ? mrange(a.v.front(), a.v.back()) : mgeneral(a.v);
        return mgeneral(a.v);
    }
    if (b.range) {
        if (a.range || a.v.size() == 1) {
            int a1 = a.v.front(), a2 = a.v.back(), b1 = b.v.front(), b2 = b.v.back();
            if (b1 <= a1 && a2 <= b2)
                return b;
            // The + 1 and - 1 let neighbouring intervals join. With B = 3..5, A = 6..8 passes as 6
            // <= 6 and gives 3..8, while A = 9..12 fails as 9 > 6 and falls through to the general
            // result.
            if (a1 <= b2 + 1 && a2 >= b1 - 1)
                return mrange(std::min(a1, b1), std::max(a2, b2));
        } else if (amodif) {
            return mgeneral(appended(a.v, b.v));
        }
    }
    return mgeneral(appended(b.v, a.v));
}

Model model_difference(const Model &b, const Model &a, bool same)
{
    if (same)
        return Model{b.range, {}};
    if (a.v.empty() || b.v.empty())
        return b;
    // A single element counts as an interval here. The one placement none of the branches catches
    // is A strictly inside B, which leaves a hole and falls through to the general filter.
    if (b.range && (a.range || a.v.size() == 1)) {
        int a1 = a.v.front(), a2 = a.v.back(), b1 = b.v.front(), b2 = b.v.back();
        if (b2 < a1 || a2 < b1)
            return b;
        if (a1 <= b1 && b2 <= a2)
            return mrange(1, 0);
        if (b1 < a1 && a2 >= b2)
            return mrange(b1, a1 - 1);
        if (a1 <= b1 && a2 < b2)
            return mrange(a2 + 1, b2);
    }
    return mgeneral(filtered(b.v, a.v, false));
}

Model model_intersection(const Model &t, const Model &r, bool same)
{
    // An empty result takes the form of the left operand, even when the right one is the general
    // set.
    if (r.v.empty() || t.v.empty())
        return Model{t.range, {}};
    if (same)
        return t;
    if (t.range && r.range)
        return mrange(std::max(t.v.front(), r.v.front()), std::min(t.v.back(), r.v.back()));
    // The general operand is the one filtered, so its order survives. Unlike in union and
    // difference, a single element gets no special treatment: 1..10 with {5} gives a general set.
    if (t.range)
        return mgeneral(filtered(r.v, t.v, true));
    return mgeneral(filtered(t.v, r.v, true));
}

class SetOpsRandom : public SetOps {
  protected:
    // The fixed seed makes each run draw the same sequence, so a step number in a failure message
    // can be reproduced. Adding or removing a draw shifts all later steps.
    std::mt19937 rng{2024};
    int rnd(int n) { return (int)(rng() % (unsigned)n); }

    /* A random set of either form, and its model. */
    vlset *random_set(Model &mo, bool &modif)
    {
        modif = true;
        if (rnd(3) == 0) {
            // The length runs from 0 to 8; a draw of 0 makes hi = lo - 1, the empty range.
            int lo = rnd(20), hi = lo + rnd(9) - 1;
            mo = mrange(lo, hi);
            if (rnd(4) == 0) {
                modif = false;
                if (hi < lo)
                    return modrange(1, 0);
                return range(lo, hi);
            }
            return modrange(lo, hi);
        }
        V v;
        // About one set in five is built from 10 to 39 draws, the rest from 0 to 6. Values come
        // from 0 to 34, so operands overlap often, and repeated draws are skipped to keep the
        // model free of duplicates.
        int n = rnd(5) == 0 ? 10 + rnd(30) : rnd(7);
        for (int i = 0; i < n; i++) {
            int x = rnd(35);
            if (!has(v, x))
                v.push_back(x);
        }
        mo = mgeneral(v);
        vlset *s = general(v);
        if (rnd(4) == 0) {
            set_finalize(ctx, s);
            modif = false;
        }
        return s;
    }
};

TEST_F(SetOpsRandom, ValueOperationsMatchTheModel)
{
    for (int step = 0; step < 3000; step++) {
        Model mb, ma;
        bool bmod, amod;
        vlset *b = random_set(mb, bmod);
        vlset *a = random_set(ma, amod);
        bool same = rnd(15) == 0, shared = rnd(4) == 0;
        if (same) {
            a = b;
            ma = mb;
            amod = bmod;
            // The built-in uses up a reference for each operand, so a set that stands on both
            // sides needs two.
            set_addref(b);
        }
        if (shared)
            set_addref(a); /* a holder that must not see a change */
        // The contents of a and the expected result are both taken before the call, because the
        // call may change or free its operands.
        V abefore = ints(a);
        int op = rnd(3);
        Model want;
        vlset *r;
        if (op == 0) {
            want = model_union(mb, ma, amod, same);
            r = binop(scsetunion, b, a);
        } else if (op == 1) {
            want = model_difference(mb, ma, same);
            r = binop(scsetdiff, b, a);
        } else {
            want = model_intersection(mb, ma, same);
            r = binop(scsetinter, b, a);
        }
        ASSERT_EQ(ints(r), want.v) << "step " << step << " op " << op;
        ASSERT_EQ(!set_isgeneral(r), want.range) << "step " << step << " op " << op;
        // The result must be modifiable even when an operand was constant or finalised.
        ASSERT_TRUE(set_ismodif(r)) << step;
        expect_ring_ok(r);
        if (shared) {
            if (!same) {
                ASSERT_EQ(ints(a), abefore) << step;
            }
            set_release(ctx, a);
        }
        set_release(ctx, r);
        clear_stack();
    }
}

TEST_F(SetOpsRandom, InPlaceFormsMatchTheModel)
{
    for (int step = 0; step < 2000; step++) {
        Model ms, mt;
        bool smod, tmod;
        vlset *s = random_set(ms, smod);
        // Sets that cannot be modified are passed over, since the in-place forms refuse them, so
        // fewer than 2000 steps are compared.
        if (!smod) {
            set_release(ctx, s);
            continue;
        }
        vlset *t = random_set(mt, tmod);
        bool add = rnd(2) == 0;
        Model want = add ? model_union(ms, mt, tmod, false) : model_difference(ms, mt, false);
        bool interval = true;
        if (ms.range) {
            /* a range variable takes the result when it is an interval */
            std::set<int> vals(want.v.begin(), want.v.end());
            // Distinct values form an interval when their number equals largest - smallest + 1:
            // {2, 3, 4, 5, 6} has 5 = 6 - 2 + 1, while {1, 2, 4, 5} has 4 and not 5. The test for
            // empty comes first because an empty set has no smallest or largest value to read.
            interval = vals.empty() || (int)vals.size() == *vals.rbegin() - *vals.begin() + 1;
            if (interval)
                want = vals.empty() ? mrange(1, 0) : mrange(*vals.begin(), *vals.rbegin());
            else
                want = ms;
        }
        int st = varop(add ? scaddset : scsubset, &s, t);
        // A general variable can take any result, so for it interval stays true and the status
        // must be 0.
        ASSERT_EQ(st, interval ? 0 : VLST_ERROR) << step;
        ASSERT_EQ(ints(s), want.v) << step;
        ASSERT_EQ(!set_isgeneral(s), want.range) << step;
        set_release(ctx, s);
        clear_stack();
    }
}

} // namespace
