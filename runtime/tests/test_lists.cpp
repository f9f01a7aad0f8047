/*
 * Lists: the constructor and initialisation, typed and untyped elements,
 * head and tail operations with negative counts, splitting, search,
 * equality within the zero tolerance, the trailing-run difference,
 * iteration, the native-interface entries, reference counts of object
 * elements, and a differential run of random list operations against a
 * vector model.
 */
#include "setfixture.h"

#include <algorithm>
#include <random>

using namespace settest;

namespace {

using V = std::vector<int>;

// The helpers call built-ins through the stack, where the operand pushed last is on top. Lists
// they are given stay owned by the test, which releases them itself, and a list they return has to
// be released by the caller.
class Lists : public SetTest {
  protected:
    /* A built-in on (L, n): the result cell popped when it has one. */
    vllist *with_count(int (*fn)(TRNMcontext *), vllist *l, int n, int want = 0)
    {
        push_i(n);
        push_p(l);
        call(fn, want);
        // A result is recognised by a stack that is not empty, since built-ins such as the cuts
        // push none. A cell left over from earlier would be popped here and taken for a list, so
        // the stack should be empty before the call.
        return depth() ? (vllist *)pop_p() : nullptr;
    }
    vllist *reals(const std::vector<double> &v)
    {
        vllist *l = list_new(ctx, VLTY_REAL | VLTY_MODIF);
        for (double x : v) {
            vlcell c{};
            c.r = x;
            list_append(ctx, l, VLTY_REAL, &c);
        }
        return l;
    }
    int eq(vllist *l, vllist *mm)
    {
        push_p(l);
        push_p(mm);
        call(sclisteq);
        return pop_i();
    }
};

TEST_F(Lists, Constructor)
{
    /* constant list of integers from the stack, first value nearest */
    push_i(3);
    push_i(2);
    push_i(1);
    // The null pointer stands where a table would be and sends the constructor to the stack for
    // its values. The count follows, and the type word is on top.
    push_p(nullptr);
    push_i(3);
    push_i(VLTY_INT);
    call(newlist);
    EXPECT_EQ(depth(), 1);
    vllist *l = (vllist *)pop_p();
    EXPECT_EQ(ints(l), (V{1, 2, 3}));
    // The type word had no VLTY_MODIF bit, so the list is constant from its creation.
    EXPECT_FALSE(list_ismodif(l));
    /* t = -1 */
    push_p(l);
    push_i(-1);
    call(newlist);
    EXPECT_EQ(pop_p(), (void *)l);
    // The call with -1 builds nothing: it hands back the list beneath with one more reference.
    // That is why l appears twice in the release loop at the end.
    EXPECT_EQ(l->refcnt, 2);
    /* from a packed table of reals */
    double tab[2] = {1.5, -2.0};
    // With a table given, the two values are read from memory in array order, so 1.5 comes first
    // and nothing but the pointer, count and type lies on the stack.
    push_p(tab);
    push_i(2);
    push_i(VLTY_REAL);
    call(newlist);
    vllist *r = (vllist *)pop_p();
    EXPECT_EQ(r->first->value.r, 1.5);
    EXPECT_EQ(r->last->value.r, -2.0);
    /* untyped: type word on top of each value */
    const char *s = intern("s");
    push_r(2.5);
    push_i(VLTY_REAL);
    push_s(s);
    push_i(VLTY_STRING);
    push_p(nullptr);
    push_i(2);
    push_i(0);
    call(newlist);
    EXPECT_EQ(depth(), 1);
    vllist *u = (vllist *)pop_p();
    ASSERT_EQ(u->length, 2u);
    // The string was pushed last and is therefore nearest to the top, so it becomes the first
    // element and the real the last.
    EXPECT_EQ(u->first->type, (uint32_t)VLTY_STRING);
    EXPECT_EQ(u->first->value.s, s);
    EXPECT_EQ(u->last->value.r, 2.5);
    /* an empty modifiable untyped list */
    push_i(VLTY_MODIF);
    call(newlist);
    vllist *e = (vllist *)pop_p();
    EXPECT_TRUE(list_ismodif(e) && list_isuntyped(e));
    /* refused type words and tables */
    push_i(VLTY_MODIF | 7);
    EXPECT_NE(error_of(newlist).find("E-2: General error in `newlist' (wrong type)"),
              std::string::npos);
    // A refused call may leave its operands behind, so the stack is cleared before the next case
    // is set up.
    clear_stack();
    // A packed table carries no type words, so it cannot fill an untyped list, and type word 0
    // asks for one.
    push_p(tab);
    push_i(2);
    push_i(0);
    EXPECT_NE(error_of(newlist).find("`initlist'"), std::string::npos);
    clear_stack();
    push_i(1);
    // Here the outer type word is accepted and the element's own, 8, is refused. The message names
    // initlist, which shows that the check is made while the elements are filled in.
    push_i(8);
    push_p(nullptr);
    push_i(1);
    push_i(0);
    EXPECT_NE(error_of(newlist).find("`initlist'"), std::string::npos);
    clear_stack();
    for (vllist *x : {l, l, r, u, e})
        list_release(ctx, x);
}

TEST_F(Lists, HeadsTailsCutsAndSplits)
{
    vllist *abc = intlist({1, 2, 3});
    struct Case {
        int n;
        V head, tail;
    } cases[] = {{-1, {1, 2}, {2, 3}}, {5, {1, 2, 3}, {1, 2, 3}}, {-3, {}, {}},
                 {0, {}, {}},          {1, {1}, {3}}};
    // A negative count is added to the length: -1 on three elements means 2, and -3 means none. A
    // count beyond the length takes the whole list, as 5 does here.
    for (const Case &k : cases) {
        vllist *h = with_count(scgethead, abc, k.n);
        vllist *t = with_count(scgettail, abc, k.n);
        EXPECT_EQ(ints(h), k.head) << k.n;
        EXPECT_EQ(ints(t), k.tail) << k.n;
        EXPECT_TRUE(list_ismodif(h));
        list_release(ctx, h);
        list_release(ctx, t);
    }
    // Heads and tails are copies, so after all the cases the source still has its three elements.
    EXPECT_EQ(ints(abc), (V{1, 2, 3}));

    /* cuts: a constant list is refused even when nothing would change */
    vllist *c = intlist({1, 2}, VLTY_INT);
    push_i(0);
    push_p(c);
    EXPECT_NE(error_of(sccuthead).find("E-1015: Trying to modify a constant list"),
              std::string::npos);
    vllist *empty = intlist({});
    // Cutting 2 elements from an empty modifiable list is allowed and does nothing.
    with_count(sccuthead, empty, 2);
    vllist *l = intlist({1, 2, 3, 4, 5});
    with_count(sccuthead, l, 2);
    EXPECT_EQ(ints(l), (V{3, 4, 5}));
    with_count(sccuttail, l, -2); /* -2 + 3: the last one */
    EXPECT_EQ(ints(l), (V{3, 4}));
    // Two elements are left, so 9 is limited to 2. The chain check that follows covers the ends of
    // a list that has just become empty.
    with_count(sccuttail, l, 9);
    EXPECT_EQ(l->length, 0u);
    expect_chain_ok(l);

    /* splits */
    vllist *s = intlist({1, 2, 3});
    // Unlike scgethead, a split takes the elements out of its source: {1, 2, 3} cut at 2 gives {1,
    // 2} and leaves {3}. Both chains are checked because both get a new end.
    vllist *part = with_count(splith, s, 2);
    EXPECT_EQ(ints(part), (V{1, 2}));
    EXPECT_EQ(ints(s), (V{3}));
    expect_chain_ok(s);
    expect_chain_ok(part);
    list_release(ctx, part);
    part = with_count(scsplittail, abc, 2);
    EXPECT_EQ(ints(part), (V{2, 3}));
    EXPECT_EQ(ints(abc), (V{1}));
    list_release(ctx, part);
    vllist *s3 = intlist({4, 5, 6});
    // Splitting off everything leaves the source empty but alive, so it still has to be released.
    part = with_count(splith, s3, 3);
    EXPECT_EQ(ints(part), (V{4, 5, 6}));
    EXPECT_EQ(s3->length, 0u);
    list_release(ctx, part);
    vllist *un = list_new(ctx, VLTY_MODIF);
    for (int i = 0; i < 3; i++) {
        vlcell v{};
        v.i = i;
        list_append(ctx, un, VLTY_INT, &v);
    }
    push_i(1);
    push_p(un);
    // All elements are integers, yet the split is refused, because it is the list's own type that
    // is untyped.
    EXPECT_NE(error_of(splith).find("`splith'"), std::string::npos);
    clear_stack();
    for (vllist *x : {abc, c, empty, l, s, s3, un})
        list_release(ctx, x);
}

TEST_F(Lists, SearchEqualityAndTolerance)
{
    vllist *l = intlist({2, 5, 2});
    struct Case {
        int v, first, last;
    } cases[] = {{2, 1, 3}, {5, 2, 2}, {7, 0, 0}};
    // Positions count from 1, which leaves 0 free to mean not found. The 2 occurs at both ends of
    // the list, so the two searches must differ, while the single 5 gives 2 for both.
    for (const Case &k : cases) {
        push_i(k.v);
        push_p(l);
        call(findfirst);
        EXPECT_EQ(pop_i(), k.first);
        push_i(k.v);
        push_p(l);
        call(findlast);
        EXPECT_EQ(pop_i(), k.last);
    }
    /* different element types: unequal, no message */
    vllist *er = reals({});
    std::string err = capture_stderr([&] { EXPECT_EQ(eq(l, er), 0); });
    EXPECT_EQ(err, "");
    EXPECT_EQ(eq(l, l), 1);
    vllist *l2 = intlist({2, 5, 2});
    EXPECT_EQ(eq(l, l2), 1);
    /* reals: within zerotol in comparisons, exactly in searches */
    vllist *a = reals({1.0, 0.1 + 0.2}), *b = reals({1.0, 0.3});
    EXPECT_EQ(eq(a, b), 1);
    // In double arithmetic 0.1 + 0.2 is about 0.30000000000000004, not 0.3. The comparison above
    // accepts that difference; the search does not and returns 0.
    push_r(0.3);
    push_p(a);
    call(findfirst);
    EXPECT_EQ(pop_i(), 0);
    vllist *c = reals({7.0, 0.3});
    // The trailing difference uses the tolerance too: the last elements match and are removed,
    // then 1.0 against 7.0 stops the run, so one element is left.
    list_trailremove(ctx, a, c);
    EXPECT_EQ(a->length, 1u);
    // With the tolerance at 0 the same tiny difference makes the lists unequal, so the equality
    // above came from zerotol alone.
    ctx->zerotol = 0;
    EXPECT_EQ(eq(b, reals({1.0, 0.1 + 0.2})), 0);
    for (vllist *x : {l, er, l2, a, b, c})
        list_release(ctx, x);
}

TEST_F(Lists, TrailingRunDifference)
{
    struct Case {
        V l, m, want;
    } cases[] = {
        {{1, 2, 3, 4}, {3, 4}, {1, 2}}, {{1, 2, 3, 4}, {5, 4}, {1, 2, 3}},
        {{1, 2, 3, 4}, {1, 2}, {1, 2, 3, 4}}, {{2, 3}, {1, 2, 3}, {}},
        {{}, {1}, {}}, {{1}, {}, {1}},
    };
    // The lists are compared from their ends backwards until a pair differs or one runs out. With
    // {5, 4} the 4 is removed and 5 against 3 stops; {1, 2} fails at once on 2 against 4, though
    // it matches the front; {1, 2, 3} uses up the shorter {2, 3} completely.
    for (const Case &k : cases) {
        vllist *l = intlist(k.l);
        push_p(l);
        push_p(intlist(k.m));
        call(sclistdiff2);
        EXPECT_EQ(pop_p(), (void *)l);
        EXPECT_EQ(ints(l), k.want);
        expect_chain_ok(l);
        list_release(ctx, l);
    }
}

TEST_F(Lists, AssignmentConcatenationAndSharing)
{
    /* L + L: the same list in both cells doubles it */
    vllist *l = intlist({1, 2});
    list_addref(l);
    // The call gives up one reference to its operand, hence the extra one taken before: the count
    // goes from 1 to 2 and is back at 1 afterwards. Appending a list to itself must also stop
    // after the two original elements.
    push_p(l);
    push_p(l);
    call(sclistconcat);
    EXPECT_EQ(pop_p(), (void *)l);
    EXPECT_EQ(ints(l), (V{1, 2, 1, 2}));
    EXPECT_EQ(l->refcnt, 1);
    /* a shared M keeps its elements; an unshared one gives its chain */
    vllist *m = intlist({7});
    // The second reference makes m shared, so the append has to copy. It still consumes one
    // reference, which leaves m unshared for the assignment below.
    list_addref(m);
    push_p(m);
    push_p(&l);
    call(scappendlist);
    EXPECT_EQ(ints(m), (V{7}));
    EXPECT_EQ(m->refcnt, 1);
    // The node's address is kept to prove that the assignment moves the chain and does not copy
    // it. m is used up by that call and is therefore missing from the release loop.
    vllistnode *moved = m->first;
    push_p(m);
    push_p(&l);
    call(scassignlist);
    EXPECT_EQ(ints(l), (V{7}));
    EXPECT_EQ(l->first, moved);
    /* L := L leaves L */
    list_addref(l);
    // Target and source are the same list, so replacing the contents must not lose them. The
    // reference added above is the one consumed, which brings the count back to 1.
    push_p(l);
    push_p(&l);
    call(scassignlist);
    EXPECT_EQ(ints(l), (V{7}));
    EXPECT_EQ(l->refcnt, 1);
    /* constant and null lists */
    vllist *c = intlist({1}, VLTY_INT);
    push_p(intlist({2}));
    push_p(&c);
    EXPECT_NE(error_of(scappendlist).find("E-1015"), std::string::npos);
    vllist *nul = nullptr;
    push_p(intlist({2}));
    // The slot is valid but holds null, and the built-in reports an uninitialized list instead of
    // creating one.
    push_p(&nul);
    EXPECT_NE(error_of(sclistdiff).find("E-1004: Trying to access an uninitialized object (list)"),
              std::string::npos);
    /* reversal */
    vllist *r = intlist({1, 2, 3});
    push_p(r);
    call(scgetreverse);
    vllist *rr = (vllist *)pop_p();
    EXPECT_EQ(ints(rr), (V{3, 2, 1}));
    // Reversing r in place gives {3, 2, 1} only if scgetreverse left it untouched, so this also
    // shows that rr is a separate list.
    push_p(r);
    call(screverselist);
    EXPECT_EQ(ints(r), (V{3, 2, 1}));
    expect_chain_ok(r);
    push_p(c);
    EXPECT_NE(error_of(screverselist).find("E-1015"), std::string::npos);
    clear_stack();
    for (vllist *x : {l, c, r, rr})
        list_release(ctx, x);
}

TEST_F(Lists, EndsAndIteration)
{
    vllist *e = intlist({});
    push_p(e);
    EXPECT_NE(error_of(firstl).find("E-1017: Trying to get an element in an empty list"),
              std::string::npos);
    clear_stack();
    vllist *u = list_new(ctx, VLTY_MODIF);
    vlcell one{};
    one.i = 1;
    list_append(ctx, u, VLTY_INT, &one);
    push_p(u);
    // An untyped list is refused even though its single element is a plain integer.
    EXPECT_NE(error_of(lastl).find("`lastl'"), std::string::npos);
    clear_stack();
    /* iteration over reals: 8-byte values; an empty list ends at once */
    vllist *r = reals({0.5, 1.5});
    vllistnode *it = nullptr;
    double got = 0;
    std::vector<double> seen;
    // A null iterator starts the walk. Each call stores a value in got and pushes 0; the call
    // after the last value pushes 1 and sets the iterator back to null, so it can be used again
    // for the next list.
    for (;;) {
        push_p(&got);
        push_p(&it);
        push_p(r);
        call(sclistnext);
        if (pop_i())
            break;
        seen.push_back(got);
    }
    EXPECT_EQ(seen, (std::vector<double>{0.5, 1.5}));
    EXPECT_EQ(it, nullptr);
    int gi = 0;
    push_p(&gi);
    push_p(&it);
    push_p(e);
    call(sclistnext);
    EXPECT_EQ(pop_i(), 1);
    push_p(r);
    call(lastl);
    EXPECT_EQ(pop().r, 1.5);
    for (vllist *x : {e, u, r})
        list_release(ctx, x);
}

TEST_F(Lists, ModuleEntries)
{
    const char *a = intern("a"), *b = intern("b"), *c = intern("c");
    vllist *l = list_new(ctx, VLTY_STRING | VLTY_MODIF);
    // Values are passed by address, also for strings, where it is the address of the character
    // pointer. The entries return 0 when they succeed and 1 when they refuse.
    EXPECT_EQ(vllistappend(ctx, l, VLTY_STRING, &a), 0);
    EXPECT_EQ(vllistappend(ctx, l, VLTY_STRING, &b), 0);
    EXPECT_EQ(vllistprepend(ctx, l, VLTY_STRING, &c), 0);
    std::vector<const char *> fwd, back;
    int type = 0;
    const char *v = nullptr;
    // A null position starts at the first element, or at the last for the backward walk. The
    // returned node is handed in for the next step, and null ends the loop.
    for (void *n = TRNMgetnextlistelt(l, nullptr, &type, &v); n;
         n = TRNMgetnextlistelt(l, n, &type, &v)) {
        fwd.push_back(v);
        EXPECT_EQ(type, VLTY_STRING);
    }
    for (void *n = TRNMgetprevlistelt(l, nullptr, &type, &v); n;
         n = TRNMgetprevlistelt(l, n, &type, &v))
        back.push_back(v);
    EXPECT_EQ(fwd, (std::vector<const char *>{c, a, b}));
    EXPECT_EQ(back, (std::vector<const char *>{b, a, c}));
    expect_chain_ok(l);
    EXPECT_EQ(TRNMgetlistsize(l), 3);
    EXPECT_EQ(TRNMgetlisttype(l), (int)(VLTY_STRING | VLTY_MODIF));
    /* a text from a module's own buffer: the list holds the model's copy */
    {
        char buf[8];
        strcpy(buf, "d");
        const char *mine = buf;
        EXPECT_EQ(vllistappend(ctx, l, VLTY_STRING, &mine), 0);
        strcpy(buf, "X");
        // The buffer now reads X, so finding the interned d shows that the list does not point
        // into it.
        EXPECT_EQ(TRNMgetprevlistelt(l, nullptr, &type, &v) != nullptr, true);
        EXPECT_EQ(v, intern("d"));
        // The extra element is taken off again, which leaves c, a, b for the checks that follow.
        list_cut(ctx, l, l->last, l->last, 1);
    }
    /* refusals: another type, a structure, a constant list */
    int i = 5;
    EXPECT_EQ(vllistappend(ctx, l, VLTY_INT, &i), 1);
    EXPECT_EQ(vllistappend(ctx, l, VLTY_SET | VLTY_STRING, &a), 1);
    // Clearing the flag by hand makes the list constant, so both the append and the clear are
    // refused. Once the flag is back, the same clear succeeds.
    l->type &= ~VLTY_MODIF;
    EXPECT_EQ(vllistappend(ctx, l, VLTY_STRING, &a), 1);
    EXPECT_EQ(vllistclear(ctx, l), 1);
    l->type |= VLTY_MODIF;
    EXPECT_EQ(vllistclear(ctx, l), 0);
    EXPECT_EQ(l->length, 0u);
    /* untyped lists take any value with its type word, sets counted */
    vllist *u = list_new(ctx, VLTY_MODIF);
    double d = 2.25;
    vlset *s = general({1});
    EXPECT_EQ(vllistappend(ctx, u, VLTY_REAL, &d), 0);
    EXPECT_EQ(vllistappend(ctx, u, VLTY_SET | VLTY_INT, &s), 0);
    // The list holds a reference of its own to the set beside the test's. Releasing the list must
    // give back that one only.
    EXPECT_EQ(s->refcnt, 2);
    double dv = 0;
    // The element decides how much is written to the last argument, so the variable there has to
    // suit its type: a double for the first element and a pointer for the second.
    void *n = TRNMgetnextlistelt(u, nullptr, &type, &dv);
    EXPECT_EQ(type, VLTY_REAL);
    EXPECT_EQ(dv, 2.25);
    vlset *sv = nullptr;
    TRNMgetnextlistelt(u, n, &type, &sv);
    EXPECT_EQ(type, (int)(VLTY_SET | VLTY_INT));
    EXPECT_EQ(sv, s);
    list_release(ctx, u);
    EXPECT_EQ(s->refcnt, 1);
    set_release(ctx, s);
    list_release(ctx, l);
}

TEST_F(Lists, ObjectElementsAreCountedOnce)
{
    uint32_t type = COUNTED_CODE | VLTY_MODIF;
    std::vector<Counted *> o;
    for (int i = 0; i < 6; i++)
        o.push_back(object());
    vllist *l = list_new(ctx, type);
    for (Counted *c : o) {
        // The operands are the value, a null table pointer, the count and, on top, the address of
        // the list variable.
        push_p(c);
        push_p(nullptr);
        push_i(1);
        push_p(&l);
        call(sclistadd);
    }
    for (Counted *c : o)
        EXPECT_EQ(c->refs, 2);
    vllist *copy = list_copy(ctx, l);
    EXPECT_EQ(o[0]->refs, 3);
    push_p(copy);
    call(firstl);
    EXPECT_EQ(pop_p(), (void *)o[0]);
    EXPECT_EQ(o[0]->refs, 4); /* the result cell holds one */
    // This gives back the reference that came with the popped result, so o[0] falls from 4 to 3.
    counted_delete(ctx, nullptr, o[0], 0);
    // The copy loses o[0] and o[1] and keeps the last four, so o[1] falls from 3 to 2: the test's
    // reference and that of l.
    with_count(sccuthead, copy, 2);
    EXPECT_EQ(o[1]->refs, 2);
    // The split moves references without changing any count: part gets objects 0 to 2 and l keeps
    // 3 to 5. The cut below then drops l's reference to o[5], while the copy still has one.
    vllist *part = with_count(splith, l, 3);
    with_count(sccuttail, l, 1);
    EXPECT_EQ(o[5]->refs, 2);
    push_p(part);
    push_p(&copy);
    // The copy now takes over the elements of part, and its old references to objects 2 to 5 are
    // given back.
    call(scassignlist);
    push_p(copy);
    push_p(&l);
    // Nothing is removed, because l ends in o[4] and the copy in o[2]. The call does consume the
    // copy, which is why only l is released afterwards and each object must then be at 1.
    call(sclistdiff);
    list_release(ctx, l);
    for (Counted *c : o) {
        EXPECT_EQ(c->refs, 1) << c->id;
        counted_delete(ctx, nullptr, c, 0);
    }
    EXPECT_EQ(live_objects(), 0);
}

TEST_F(Lists, TypeOperations)
{
    // A two-entry type table is put in place: entry 0 is kept from the existing table and entry 1
    // describes a list of integers. The 1 passed to the type operations below is the index of that
    // entry.
    vltypeentry *e = (vltypeentry *)vlallocmem(&m->own, 2 * sizeof(vltypeentry), 1);
    e[0] = vltypeentries(m)[0];
    e[1].typeword = VLTY_LIST | VLTY_INT;
    m->typetable = (uint32_t *)e;
    m->nbtypes = 2;
    vllist *l = (vllist *)listtype_create(ctx, nullptr, nullptr, 1);
    // The created list carries the element type and the modifiable flag, without the list code of
    // the table entry.
    EXPECT_EQ(l->type, VLTY_INT | VLTY_MODIF);
    vllist *src = intlist({3, 4});
    EXPECT_EQ(listtype_copy(ctx, nullptr, l, src, 1), 0);
    EXPECT_EQ(ints(l), (V{3, 4}));
    EXPECT_EQ(listtype_compare(ctx, nullptr, l, src, VLTY_OP_EQ), 1);
    EXPECT_EQ(listtype_compare(ctx, nullptr, l, src, VLTY_OP_NE), 0);
    // An operation other than equal or not equal gives VLTY_CMPFAIL and not 0, so it cannot be
    // confused with a false result. A null operand gives the same value and also prints a message.
    EXPECT_EQ(listtype_compare(ctx, nullptr, l, src, 0x3000), VLTY_CMPFAIL);
    std::string err = capture_stderr(
        [&] { EXPECT_EQ(listtype_compare(ctx, nullptr, nullptr, src, 0), VLTY_CMPFAIL); });
    EXPECT_NE(err.find("(list)"), std::string::npos);
    // Given an existing list, the create operation returns it with another reference, so two
    // deletes are needed below.
    EXPECT_EQ(listtype_create(ctx, nullptr, l, 1), (void *)l);
    listtype_delete(ctx, nullptr, l, 1);
    listtype_delete(ctx, nullptr, l, 1);
    list_release(ctx, src);
}

/* ---- Differential run ------------------------------------------------------------------ */

TEST_F(Lists, RandomOperationsMatchAVectorModel)
{
    // The fixed seed makes a failing step number repeatable.
    std::mt19937 rng(777);
    auto rnd = [&](int n) { return (int)(rng() % (unsigned)n); };
    vllist *l = intlist({});
    V ref;
    // This mirrors the rule for negative counts: with 4 elements, -3 becomes 1. The result can
    // still be out of range, as -3 with 2 elements gives -1, so its users limit it to between 0
    // and the size.
    auto adjust = [&](int n) { return n < 0 ? n + (int)ref.size() : n; };
    for (int step = 0; step < 4000; step++) {
        // Counts run from -3 to 5, which covers negative, zero and oversized counts while the list
        // is short.
        int op = rnd(12), n = rnd(9) - 3;
        if (op == 0) {
            int k = rnd(4) + 1;
            for (int i = 0; i < k; i++)
                push_i(rnd(6));
            // The model reads the values from the top of the stack downwards, the order in which
            // the built-in appends them: pushing 2 and then 5 adds 5, 2. This has to happen before
            // the pushes below move the top.
            for (int i = 0; i < k; i++)
                ref.push_back(ctx->top[-i].i);
            push_p(nullptr);
            push_i(k);
            push_p(&l);
            call(sclistadd);
        } else if (op == 1 || op == 2) {
            int a = std::min(std::max(adjust(n), 0), (int)ref.size());
            with_count(op == 1 ? sccuthead : sccuttail, l, n);
            if (op == 1)
                ref.erase(ref.begin(), ref.begin() + a);
            else
                ref.erase(ref.end() - a, ref.end());
        } else if (op == 3 || op == 4) {
            int a = std::min(std::max(adjust(n), 0), (int)ref.size());
            vllist *p = with_count(op == 3 ? scgethead : scgettail, l, n);
            V want = op == 3 ? V(ref.begin(), ref.begin() + a) : V(ref.end() - a, ref.end());
            ASSERT_EQ(ints(p), want) << step;
            list_release(ctx, p);
        } else if (op == 5) {
            int a = std::min(std::max(adjust(n), 0), (int)ref.size());
            bool head = rnd(2);
            // The split shortens l itself, so the model loses the same elements once the returned
            // part has been compared.
            vllist *p = with_count(head ? splith : scsplittail, l, n);
            V part = head ? V(ref.begin(), ref.begin() + a) : V(ref.end() - a, ref.end());
            ASSERT_EQ(ints(p), part) << step;
            expect_chain_ok(p);
            list_release(ctx, p);
            if (head)
                ref.erase(ref.begin(), ref.begin() + a);
            else
                ref.erase(ref.end() - a, ref.end());
        } else if (op == 6) {
            push_p(l);
            call(screverselist);
            std::reverse(ref.begin(), ref.end());
        } else if (op == 7) {
            /* concatenation with a list that is sometimes shared */
            V other;
            for (int i = rnd(4); i > 0; i--)
                other.push_back(rnd(6));
            vllist *o = intlist(other);
            bool shared = rnd(2);
            if (shared)
                list_addref(o);
            // The call consumes one reference to o. If o was shared, the other one keeps it alive,
            // its elements must be unchanged, and it is released here; otherwise o may not be
            // touched again.
            push_p(l);
            push_p(o);
            call(sclistconcat);
            l = (vllist *)pop_p();
            ref.insert(ref.end(), other.begin(), other.end());
            if (shared) {
                ASSERT_EQ(ints(o), other);
                list_release(ctx, o);
            }
        } else if (op == 8) {
            // The operand is built from the last elements of the model, so that a matching run is
            // common. One time in three a 99 is put in front; list values are 0 to 5, so the match
            // has to stop there.
            V tail;
            int k = rnd(4);
            for (int i = 0; i < k && i < (int)ref.size(); i++)
                tail.insert(tail.begin(), ref[ref.size() - 1 - (size_t)i]);
            if (rnd(3) == 0)
                tail.insert(tail.begin(), 99);
            push_p(intlist(tail));
            push_p(&l);
            call(sclistdiff);
            // The model counts equal elements from the back by itself and does not rely on how the
            // operand was built.
            size_t match = 0;
            while (match < tail.size() && match < ref.size() &&
                   tail[tail.size() - 1 - match] == ref[ref.size() - 1 - match])
                match++;
            ref.resize(ref.size() - match);
        } else if (op == 9) {
            int x = rnd(6);
            push_i(x);
            push_p(l);
            call(rnd(2) ? findfirst : findlast);
            int got = pop_i();
            // Which of several equal elements was found is not checked here, only that the
            // position holds x, or that x is absent when the result is 0.
            if (got) {
                ASSERT_EQ(ref[(size_t)got - 1], x) << step;
            } else {
                ASSERT_TRUE(std::find(ref.begin(), ref.end(), x) == ref.end()) << step;
            }
        } else if (op == 10) {
            push_p(l);
            call(sccopylist);
            vllist *c = (vllist *)pop_p();
            ASSERT_EQ(eq(l, c), 1);
            // The run goes on with the copy, so later steps would expose a copy that is equal but
            // badly linked.
            list_release(ctx, l);
            l = c;
        } else {
            push_p(l);
            call(sclistsize);
            ASSERT_EQ(pop_i(), (int)ref.size()) << step;
        }
        // Each operation must leave the stack empty, because with_count() takes any cell left over
        // for a result.
        ASSERT_EQ(depth(), 0) << step;
        if (step % 50 == 0) {
            ASSERT_EQ(ints(l), ref) << step;
            expect_chain_ok(l);
        }
    }
    EXPECT_EQ(ints(l), ref);
    list_release(ctx, l);
}

} // namespace
