/*
 * Sets: the constructor and the element built-ins, storage (hash table
 * growth, removal and renumbering, finalisation and direct addressing, the
 * position index), the native-interface entries, reference counts of
 * object elements, and a differential run of random insertions, removals,
 * lookups, copies and finalisations against a vector model.
 */
#include "setfixture.h"

#include <math.h>

#include <algorithm>
#include <random>
#include <set>

using namespace settest;

namespace {

class Sets : public SetTest {};

TEST_F(Sets, ConstructorForms)
{
    /* constant range with equal bounds: one element */
    vlset *r = range(4, 4);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->first, 4);
    EXPECT_EQ(r->count, 1u);
    EXPECT_EQ(r->refcnt, 1);
    EXPECT_FALSE(set_ismodif(r));

    /* t = -1: one more reference, the set stays in its cell */
    push_p(r);
    push_i(-1);
    call(scnewset);
    EXPECT_EQ(pop_p(), r);
    EXPECT_EQ(r->refcnt, 2);

    /* empty modifiable range and general sets */
    push_i(VLTY_MODIF | VLTY_INT);
    call(scnewset);
    vlset *mr = (vlset *)pop_p();
    EXPECT_EQ(mr->count, 0u);
    EXPECT_TRUE(set_ismodif(mr) && !set_isgeneral(mr));
    push_i(VLTY_MODIF | VLTY_GENERAL | VLTY_STRING);
    call(scnewset);
    vlset *g = (vlset *)pop_p();
    EXPECT_TRUE(set_isgeneral(g) && set_ismodif(g));
    EXPECT_EQ(g->first, 1);

    /* constant general set from stack values, first value nearest */
    push_i(30);
    push_i(10);
    push_i(20);
    push_i(10);
    push_p(nullptr);
    push_i(4);
    push_i(VLTY_GENERAL | VLTY_INT);
    call(scnewset);
    EXPECT_EQ(depth(), 1);
    vlset *c = (vlset *)pop_p();
    EXPECT_EQ(ints(c), (std::vector<int>{10, 20, 30}));
    EXPECT_FALSE(set_ismodif(c));
    EXPECT_TRUE(c->xflags & VLSX_COMPACT);

    /* ... and from a packed table of reals */
    double tab[3] = {2.5, -1.0, 2.5};
    push_p(tab);
    push_i(3);
    push_i(VLTY_GENERAL | VLTY_REAL);
    call(scnewset);
    vlset *rs = (vlset *)pop_p();
    EXPECT_EQ(reals(rs), (std::vector<double>{2.5, -1.0}));

    /* n = 0: an empty constant set */
    push_i(0);
    push_i(VLTY_GENERAL | VLTY_INT);
    call(scnewset);
    vlset *e = (vlset *)pop_p();
    EXPECT_EQ(e->count, 0u);
    EXPECT_FALSE(set_ismodif(e));
    EXPECT_EQ(depth(), 0);
    for (vlset *s : {r, r, mr, g, c, rs, e})
        set_release(ctx, s);
}

TEST_F(Sets, ConstructorErrors)
{
    struct Case {
        int l, u;
        uint32_t type;
        const char *msg;
    } cases[] = {
        {5, 4, VLTY_INT, "E-1000: Inconsistent range"},
        {1, 4, VLTY_REAL, "E-1001: Conflicting types in set operation (..)"},
    };
    for (const Case &k : cases) {
        push_i(k.u);
        push_i(k.l);
        push_i((int)k.type);
        std::string err = error_of(scnewset);
        EXPECT_NE(err.find(k.msg), std::string::npos) << err;
        EXPECT_EQ(depth(), 1);
        EXPECT_EQ(pop_p(), nullptr);
    }
    push_i(VLTY_MODIF | VLTY_STRING);
    EXPECT_NE(error_of(scnewset).find("(..)"), std::string::npos);
    clear_stack();
    push_p(nullptr);
    push_i(-1);
    EXPECT_NE(error_of(scnewset).find("E-1004: Trying to access an uninitialized object (set)"),
              std::string::npos);
}

TEST_F(Sets, BoundsSizeAndEmptySets)
{
    vlset *r = range(3, 7);
    vlset *g = general({9, 4});
    vlset *e = general({});
    struct Case {
        vlset *s;
        int first, last, size;
    } cases[] = {{r, 3, 7, 5}, {g, 1, 2, 2}};
    for (const Case &k : cases) {
        push_p(k.s);
        call(scrangefirst);
        EXPECT_EQ(pop_i(), k.first);
        push_p(k.s);
        call(scrangelast);
        EXPECT_EQ(pop_i(), k.last);
        push_p(k.s);
        call(scsetsize);
        EXPECT_EQ(pop_i(), k.size);
        push_p(k.s);
        call(scrangebounds);
        EXPECT_EQ(pop_i(), k.first);
        EXPECT_EQ(pop_i(), k.last);
    }
    /* loop bounds of empty sets: last = first - 1 */
    vlset *er = modrange(1, 0);
    push_p(er);
    call(scrangebounds);
    EXPECT_EQ(pop_i(), 0);
    EXPECT_EQ(pop_i(), -1);
    push_p(e);
    EXPECT_NE(error_of(scrangefirst).find("E-1016: Trying to get an element in an empty set"),
              std::string::npos);
    clear_stack();
    /* no room for the pushed bound: 4 and nothing changed */
    ctx->top = ctx->limit;
    ctx->top->p = r;
    call(scrangebounds, VLST_NOROOM);
    EXPECT_EQ(ctx->top->p, (void *)r);
    clear_stack();
    for (vlset *s : {r, g, e, er})
        set_release(ctx, s);
}

TEST_F(Sets, PositionsAndMembership)
{
    vlset *r = range(1, 3);
    vlset *g = general({5, 7});
    /* a range answers the integer itself, even outside its bounds */
    push_i(10);
    push_p(r);
    call(scindexint);
    EXPECT_EQ(pop_i(), 10);
    push_p(r);
    push_i(10);
    call(scinint);
    EXPECT_EQ(pop_i(), 0);
    push_p(r);
    push_i(2);
    call(scinint);
    EXPECT_EQ(pop_i(), 1);
    /* a modifiable general set adds, the find form does not */
    push_i(9);
    push_p(g);
    call(scfindint);
    EXPECT_EQ(pop_i(), -1);
    push_i(9);
    push_p(g);
    call(scindexint);
    EXPECT_EQ(pop_i(), 3);
    push_i(7);
    push_p(g);
    call(scindexint);
    EXPECT_EQ(pop_i(), 2);
    set_finalize(ctx, g);
    push_i(11);
    push_p(g);
    call(scindexint);
    EXPECT_EQ(pop_i(), -1);
    EXPECT_EQ(g->count, 3u);
    /* element at a position; outside gives message 70 */
    push_i(3);
    push_p(g);
    call(scsetelt);
    EXPECT_EQ(pop_i(), 9);
    push_i(4);
    push_p(g);
    EXPECT_NE(error_of(scsetelt).find("E-1002: An index is out of range"), std::string::npos);
    clear_stack();
    push_i(0);
    push_p(r);
    EXPECT_NE(error_of(scsetelt).find("E-1002"), std::string::npos);
    clear_stack();
    /* strings: interned references */
    const char *a = intern("a"), *b = intern("b");
    vlset *s = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | VLTY_STRING, 0, 0);
    push_s(a);
    push_p(s);
    call(scindexstr);
    EXPECT_EQ(pop_i(), 1);
    push_p(s);
    push_s(intern("a"));
    call(scinstr);
    EXPECT_EQ(pop_i(), 1);
    push_p(s);
    push_s(b);
    call(scinstr);
    EXPECT_EQ(pop_i(), 0);
    push_p(s);
    call(scsetismod);
    EXPECT_EQ(pop_i(), 1);
    for (vlset *x : {r, g, s})
        set_release(ctx, x);
}

TEST_F(Sets, RealsCompareExactlyAndNaNIsNeverFound)
{
    vlset *s = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | VLTY_REAL, 0, 0);
    set_lookup_real(ctx, s, 0.1 + 0.2, 0);
    EXPECT_EQ(set_lookup_real(ctx, s, 0.3, 1), nullptr);
    set_lookup_real(ctx, s, NAN, 0);
    set_lookup_real(ctx, s, NAN, 0);
    EXPECT_EQ(s->count, 3u);
    push_r(NAN);
    push_p(s);
    call(scfindreal);
    EXPECT_EQ(pop_i(), -1);
    push_p(s);
    push_r(0.1 + 0.2);
    call(scinreal);
    EXPECT_EQ(pop_i(), 1);
    /* the same after a hash table exists */
    for (int i = 0; i < 40; i++)
        set_lookup_real(ctx, s, i * 0.5, 0);
    EXPECT_NE(s->table, nullptr);
    EXPECT_EQ(set_lookup_real(ctx, s, NAN, 1), nullptr);
    EXPECT_EQ(set_lookup_real(ctx, s, 7.5, 1)->pos, 3 + 15 + 1);
    set_release(ctx, s);
}

/* Values computed independently with Python from the published hashes. */
TEST_F(Sets, HashesOfWordsAndReals)
{
    struct {
        uint32_t v, h;
    } words[] = {{0, 0xcaa3caa3u}, {1, 0x12d60bf6u}, {42, 0x7796ccb4u},
                 {0xdeadbeefu, 0x92da7565u}, {0xffffffffu, 0xbd55fc18u}};
    for (auto &k : words)
        EXPECT_EQ(vlhash_word(k.v), k.h) << k.v;
    struct {
        double d;
        uint32_t h;
    } reals[] = {{0.0, 0x2aeaa2abu}, {1.0, 0xe82d5375u}, {-2.5, 0xbea9fd10u}, {1e300, 0x231eb317u}};
    for (auto &k : reals)
        EXPECT_EQ(vlhash_real(k.d), k.h) << k.d;
}

TEST_F(Sets, HashTableGrowsAndNeverShrinks)
{
    vlset *s = general({});
    for (int i = 1; i <= 16; i++)
        set_lookup_int(ctx, s, i * 7, 0);
    EXPECT_EQ(s->table, nullptr);
    set_lookup_int(ctx, s, 1000, 0);
    EXPECT_EQ(s->nbuckets, 32u);
    for (int i = 18; i <= 32; i++)
        set_lookup_int(ctx, s, i * 7, 0);
    EXPECT_EQ(s->nbuckets, 32u);
    set_lookup_int(ctx, s, 5000, 0);
    EXPECT_EQ(s->nbuckets, 64u);
    for (int i = 1; i <= 16; i++)
        EXPECT_GE(set_remove_int(ctx, s, i * 7), 0);
    EXPECT_EQ(s->nbuckets, 64u);
    expect_ring_ok(s);
    EXPECT_EQ(set_lookup_int(ctx, s, 1000, 1)->pos, 1);
    EXPECT_EQ(set_lookup_int(ctx, s, 5000, 1)->pos, 17);
    EXPECT_EQ(set_remove_int(ctx, s, 12345), -1);
    while (s->count)
        set_remove_node(ctx, s, set_firstnode(s));
    EXPECT_EQ(s->table, nullptr);
    EXPECT_EQ(s->nbuckets, 0u);
    set_release(ctx, s);
}

/* The table against a model set: random insertions and removals of
 * integers and reals from small ranges (so that probe runs collide, wrap
 * around the table's end and close up after removals), every value of the
 * range looked up after each step. */
TEST_F(Sets, HashTableAgreesWithAModelThroughInsertionsAndRemovals)
{
    std::mt19937 rng(7);
    for (int real = 0; real <= 1; real++) {
        vlset *s = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | (real ? VLTY_REAL : VLTY_INT), 0, 0);
        std::set<int> model;
        for (int step = 0; step < 4000; step++) {
            int v = (int)(rng() % 200) - 100;
            bool add = rng() % 3 != 0;
            if (add) {
                if (real)
                    set_lookup_real(ctx, s, v * 0.25, 0);
                else
                    set_lookup_int(ctx, s, v * 1024, 0);
                model.insert(v);
            } else {
                int left = real ? set_remove_real(ctx, s, v * 0.25) : set_remove_int(ctx, s, v * 1024);
                EXPECT_EQ(left >= 0, model.erase(v) == 1) << step;
            }
            ASSERT_EQ(s->count, model.size());
            if (step % 50 == 0)
                for (int k = -100; k < 100; k++) {
                    vlsetnode *n = real ? set_lookup_real(ctx, s, k * 0.25, 1)
                                        : set_lookup_int(ctx, s, k * 1024, 1);
                    ASSERT_EQ(n != nullptr, model.count(k) == 1) << step << " " << k;
                }
        }
        expect_ring_ok(s);
        set_release(ctx, s);
    }
}

/* The table of a word set keeps every probe run in the order of the
 * entries' home slots (the word modulo slots - 1): an entry is never
 * nearer its home than the entry before it is to its own home, less one.
 * Checked for word shapes that make long runs or pile on few homes
 * (consecutive words, powers of two, multiples of slots - 1, negatives),
 * with lookups of present and absent words and removals against a model. */
TEST_F(Sets, WordTableKeepsRobinHoodOrderForStructuredWords)
{
    struct Shape {
        const char *name;
        int64_t first, stride;
        int n;
    } shapes[] = {
        {"consecutive", 1, 1, 3000},        {"negative", -5000, 1, 3000},
        {"power of two", 0, 1 << 20, 2000}, {"slots - 1", 0, 8191, 3000},
        {"stride 31", 31, 31, 3000},         {"wide", -2000000000, 1333333, 3000},
    };
    auto check_order = [](const vlset *s, const char *name) {
        uint32_t slots = 2 * s->nbuckets, mask = slots - 1;
        auto disp = [&](uint32_t i) { return (i - s->table[i].tag % mask) & mask; };
        for (uint32_t i = 0; i < slots; i++) {
            if (!s->table[i].node)
                continue;
            uint32_t prev = (i - 1) & mask;
            if (!s->table[prev].node)
                ASSERT_EQ(disp(i), 0u) << name << " slot " << i;
            else
                ASSERT_LE(disp(i), disp(prev) + 1) << name << " slot " << i;
        }
    };
    for (const Shape &sh : shapes) {
        vlset *s = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | VLTY_INT, 0, 0);
        std::set<int32_t> model;
        auto word = [&](int k) { return (int32_t)(uint32_t)(sh.first + sh.stride * k); };
        for (int k = 0; k < sh.n; k++) {
            set_lookup_int(ctx, s, word(k), 0);
            model.insert(word(k));
        }
        ASSERT_NE(s->table, nullptr) << sh.name;
        check_order(s, sh.name);
        /* every third word out, then the order again */
        for (int k = 0; k < sh.n; k += 3) {
            ASSERT_GE(set_remove_int(ctx, s, word(k)), 0) << sh.name << " " << k;
            model.erase(word(k));
        }
        check_order(s, sh.name);
        ASSERT_EQ(s->count, model.size()) << sh.name;
        /* present and absent words, the absent ones in and beside the runs */
        for (int k = -sh.n; k < 2 * sh.n; k++) {
            int32_t w = word(k);
            vlsetnode *n = set_lookup_int(ctx, s, w, 1);
            ASSERT_EQ(n != nullptr, model.count(w) == 1) << sh.name << " " << k;
            if (n) {
                EXPECT_EQ((int32_t)n->word, w);
            }
            int32_t w1 = (int32_t)((uint32_t)w + 1);
            vlsetnode *beside = set_lookup_int(ctx, s, w1, 1);
            ASSERT_EQ(beside != nullptr, model.count(w1) == 1) << sh.name << " " << k;
        }
        expect_ring_ok(s);
        set_release(ctx, s);
    }
}

TEST_F(Sets, RemovalRenumbersAndMovesTheCursor)
{
    const char *a = intern("a"), *b = intern("b"), *c = intern("c");
    vlset *s = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | VLTY_STRING, 0, 0);
    for (const char *x : {a, b, c})
        set_lookup_key(ctx, s, x, 0);
    EXPECT_EQ(set_remove_key(ctx, s, b), 2);
    EXPECT_EQ(set_lookup_key(ctx, s, c, 1)->pos, 2);
    EXPECT_EQ(s->cursor->word, (uint32_t)(uintptr_t)a);
    EXPECT_EQ(set_remove_key(ctx, s, b), -1);
    expect_ring_ok(s);
    set_release(ctx, s);
}

TEST_F(Sets, FinalisationKeepsPositionsAndAddressesDirectly)
{
    /* one element: only the flag changes; twice: nothing more */
    vlset *one = general({3});
    set_finalize(ctx, one);
    set_finalize(ctx, one);
    EXPECT_FALSE(set_ismodif(one));
    EXPECT_EQ(ints(one), (std::vector<int>{3}));

    /* nodes scattered by removals and interleaved allocations */
    vlset *s = general({});
    vlset *other = general({});
    std::vector<int> want;
    for (int i = 0; i < 60; i++) {
        set_lookup_int(ctx, s, i * 3, 0);
        set_lookup_int(ctx, other, i, 0);
        want.push_back(i * 3);
    }
    for (int i = 0; i < 60; i += 4) {
        set_remove_int(ctx, s, i * 3);
        want.erase(std::find(want.begin(), want.end(), i * 3));
    }
    set_finalize(ctx, s);
    EXPECT_TRUE(s->xflags & VLSX_COMPACT);
    EXPECT_NE(s->block, nullptr);
    EXPECT_EQ(ints(s), want);
    for (size_t p = 1; p <= want.size(); p++)
        EXPECT_EQ(set_nodeat(ctx, s, (int)p), (vlsetnode *)((char *)s->block + (p - 1) * VLSET_NODE_WORD));
    EXPECT_EQ(set_lookup_int(ctx, s, want[10], 1)->pos, 11);
    /* made modifiable again by a union, then changed: still sound */
    vlset *b = s;
    vlset *add = general({1000, want[0]});
    set_union(ctx, &b, add);
    EXPECT_EQ(b, s);
    set_remove_int(ctx, s, want[5]);
    want.erase(want.begin() + 5);
    want.push_back(1000);
    EXPECT_EQ(ints(s), want);
    set_finalize(ctx, s);
    EXPECT_EQ(ints(s), want);
    expect_ring_ok(s);
    for (vlset *x : {one, s, other})
        set_release(ctx, x);
}

TEST_F(Sets, PositionIndex)
{
    vlset *two = general({1, 2});
    vlsetposindex_on(ctx, two);
    EXPECT_EQ(two->posindex, nullptr);
    int v = 0;
    EXPECT_NE(vlgetelsetval(ctx, two, 2, &v), nullptr);
    EXPECT_EQ(v, 2);

    vlset *s = general({10, 20, 30, 40});
    vlsetposindex_on(ctx, s);
    vlsetposindex_on(ctx, s);
    ASSERT_NE(s->posindex, nullptr);
    EXPECT_EQ(s->posindex[0], 2u);
    EXPECT_EQ(ints(s), (std::vector<int>{10, 20, 30, 40}));
    /* a change while the index is on does not leave stale nodes behind */
    set_remove_int(ctx, s, 20);
    for (int i = 0; i < 10; i++)
        set_lookup_int(ctx, s, 100 + i, 0);
    EXPECT_EQ(ints(s)[1], 30);
    EXPECT_EQ(ints(s).back(), 109);
    vlsetposindex_on(ctx, s);
    EXPECT_EQ(s->posindex[0], 3u);
    EXPECT_EQ(ints(s).size(), 13u);
    for (int i = 0; i < 3; i++)
        vlsetposindex_off(ctx, s);
    EXPECT_EQ(s->posindex, nullptr);
    set_release(ctx, two);
    set_release(ctx, s);
}

/* A large modifiable set (one read from a file grows this way) addressed
 * by position in any order: the directory made by the first far access
 * answers every position, stays valid through appends, and every other
 * change of the ring (removal, union, assignment, clearing) drops it
 * without leaving a stale node behind. */
TEST_F(Sets, LargeSetsAnswerPositionsInAnyOrder)
{
    const int N = 30000;
    std::vector<std::string> names;
    std::vector<const char *> ref;
    vlset *s = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | VLTY_STRING, 0, 0);
    auto add = [&](const std::string &name) {
        const char *t = intern(name.c_str());
        push_s(t);
        push_p(s);
        call(scindexstr);
        ref.push_back(t);
        ASSERT_EQ(pop_i(), (int)ref.size());
    };
    auto expect_at = [&](int p) {
        push_i(p);
        push_p(s);
        call(scsetelt);
        ASSERT_EQ(pop_p(), ref[(size_t)p - 1]) << p;
    };
    auto expect_all = [&](const char *when) {
        std::mt19937 rng(7);
        for (int k = 0; k < 2000; k++)
            expect_at(1 + (int)(rng() % ref.size()));
        for (int p = (int)ref.size(); p >= 1; p -= 97)
            expect_at(p);
        push_s(ref[ref.size() / 2]);
        push_p(s);
        call(scfindstr);
        EXPECT_EQ(pop_i(), (int)(ref.size() / 2) + 1) << when;
        expect_ring_ok(s);
    };
    for (int i = 0; i < N; i++)
        add("e" + std::to_string(i));
    EXPECT_FALSE(s->xflags & VLSX_DIR); /* only appends and lookups so far */
    expect_all("after reading");
    EXPECT_TRUE(s->xflags & VLSX_DIR);

    for (int i = 0; i < 500; i++)
        add("late" + std::to_string(i));
    EXPECT_TRUE(s->xflags & VLSX_DIR) << "appends keep the directory";
    expect_all("after appends");

    set_remove_key(ctx, s, ref[100]);
    ref.erase(ref.begin() + 100);
    EXPECT_FALSE(s->xflags & VLSX_DIR);
    expect_all("after a removal");

    vlset *more = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | VLTY_STRING, 0, 0);
    for (const char *t : {"u1", "u2", "e5", "u3"})
        set_lookup_key(ctx, more, intern(t), 0);
    vlset *b = s;
    ASSERT_EQ(set_union(ctx, &b, more), 0);
    ASSERT_EQ(b, s);
    for (const char *t : {"u1", "u2", "u3"})
        ref.push_back(intern(t));
    expect_all("after a union");

    vlset *copy = set_copy(ctx, s);
    vlset *empty = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | VLTY_STRING, 0, 0);
    ASSERT_EQ(set_assign(ctx, s, empty), 0);
    EXPECT_EQ(s->count, 0u);
    ASSERT_EQ(set_assign(ctx, s, copy), 0);
    expect_all("after an assignment");
    set_release(ctx, s);
}

TEST_F(Sets, ModuleEntries)
{
    vlset *r = modrange(1, 3);
    int pos = 0, v = 5;
    EXPECT_EQ(vlsetaddelt(ctx, r, &v, &pos), 0);
    EXPECT_EQ(pos, 5);
    EXPECT_EQ(ints(r), (std::vector<int>{1, 2, 3, 4, 5}));
    vlset *er = modrange(1, 0);
    v = -4;
    EXPECT_EQ(vlsetaddelt(ctx, er, &v, &pos), 0);
    EXPECT_EQ(er->first, -4);
    EXPECT_EQ(er->count, 1u);
    vlset *cr = range(1, 3);
    v = 9;
    pos = 77;
    EXPECT_EQ(vlsetaddelt(ctx, cr, &v, &pos), 1);
    EXPECT_EQ(pos, 77);
    v = 2;
    EXPECT_EQ(vlsetaddelt(ctx, cr, &v, &pos), 0);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(vlsetcontains(ctx, cr, &v), 1);
    v = 9;
    EXPECT_EQ(vlgetsetpos(ctx, cr, &v), 9);
    EXPECT_EQ(vlsetcontains(ctx, cr, &v), 0);

    /* header words and the element accessor's messages */
    EXPECT_EQ(TRNMgetsetsize(cr), 3);
    EXPECT_EQ(TRNMgetfirstsetndx(cr), 1);
    EXPECT_EQ(TRNMgetlastsetndx(cr), 3);
    EXPECT_EQ(TRNMgetsettype(cr), VLTY_INT);
    std::string err = capture_stderr([&] {
        EXPECT_EQ(vlgetelsetval(ctx, cr, 4, &v), nullptr);
        EXPECT_EQ(vlgetelsetval(ctx, cr, 1, nullptr), nullptr);
        EXPECT_EQ(vlgetelsetval(ctx, nullptr, 1, &v), nullptr);
    });
    EXPECT_NE(err.find("E-1002"), std::string::npos) << err;
    EXPECT_NE(err.find("E-1006: Null reference (getelsetval)"), std::string::npos) << err;
    EXPECT_NE(err.find("E-1004: Trying to access an uninitialized object (set)"),
              std::string::npos);

    /* clearing: refused for constant and fixed sets */
    EXPECT_EQ(vlclearset(ctx, cr), 1);
    vlset *g = general({4, 5});
    vlsetfix(g);
    EXPECT_EQ(vlclearset(ctx, g), 1);
    vlsetunfix(ctx, g);
    EXPECT_FALSE(set_isfixed(g));
    EXPECT_EQ(vlclearset(ctx, g), 0);
    EXPECT_EQ(g->count, 0u);

    /* the public lookup of a text: absent texts are not added */
    vlset *s = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | VLTY_STRING, 0, 0);
    set_lookup_key(ctx, s, intern("x"), 0);
    const char *text = "x";
    EXPECT_EQ(TRNMgetelsetndx(m, s, &text), 1);
    text = "never-seen-text";
    EXPECT_EQ(TRNMgetelsetndx(m, s, &text), -1);
    EXPECT_EQ(vlfindword(&m->dict, "never-seen-text", VLLEV_LOOKUP), nullptr);
    const char *got = nullptr;
    EXPECT_EQ(TRNMgetelsetval(s, 1, &got), (void *)&got);
    EXPECT_STREQ(got, "x");

    /* texts of a module (its own buffers): the set holds the model's copy;
     * the queries find it by the text, and a text the model never saw is
     * no element (nor is it added to the dictionary) */
    char buf[16];
    strcpy(buf, "y");
    const char *mine = buf;
    EXPECT_EQ(vlsetaddelt(ctx, s, &mine, &pos), 0);
    EXPECT_EQ(pos, 2);
    strcpy(buf, "x");
    EXPECT_EQ(vlsetaddelt(ctx, s, &mine, &pos), 0) << "present: no new element";
    EXPECT_EQ(pos, 1);
    strcpy(buf, "y");
    EXPECT_EQ(vlsetcontains(ctx, s, &mine), 1);
    EXPECT_EQ(vlgetsetpos(ctx, s, &mine), 2);
    strcpy(buf, "zz-unseen");
    EXPECT_EQ(vlsetcontains(ctx, s, &mine), 0);
    EXPECT_EQ(vlgetsetpos(ctx, s, &mine), -1);
    EXPECT_EQ(vlfindword(&m->dict, "zz-unseen", VLLEV_LOOKUP), nullptr);
    EXPECT_EQ(s->count, 2u);
    EXPECT_EQ(TRNMgetelsetval(s, 2, &got), (void *)&got);
    EXPECT_EQ(got, intern("y")) << "the interned copy, not the module's buffer";
    for (vlset *x : {r, er, cr, g, s})
        set_release(ctx, x);
}

TEST_F(Sets, KeysOutsideTheArenaAreNoElements)
{
    /* a word that is no reference of the arena (a crafted model's, a
     * module's own buffer) is neither found in nor added to a set of texts
     * or objects, and removing it removes nothing; words in the text form
     * of other sets are plain words */
    char outside[8] = "x";
    vlset *t = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | VLTY_STRING, 0, 0);
    set_lookup_key(ctx, t, intern("x"), 0);
    for (const void *k : {(const void *)outside, (const void *)(uintptr_t)5}) {
        EXPECT_EQ(set_lookup_key(ctx, t, k, 1), nullptr);
        EXPECT_EQ(set_lookup_key(ctx, t, k, 0), nullptr);
        EXPECT_EQ(set_remove_key(ctx, t, k), -1);
    }
    EXPECT_EQ(t->count, 1u);
    vlset *b = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | VLTY_BOOL, 0, 0);
    ASSERT_NE(set_lookup_key(ctx, b, (const void *)(uintptr_t)1, 0), nullptr);
    EXPECT_EQ(set_lookup_key(ctx, b, (const void *)(uintptr_t)1, 1)->pos, 1);
    EXPECT_EQ(set_remove_key(ctx, b, (const void *)(uintptr_t)1), 0);
    set_release(ctx, t);
    set_release(ctx, b);
}

TEST_F(Sets, ObjectElementsAreCountedOnce)
{
    uint32_t type = VLTY_MODIF | VLTY_GENERAL | COUNTED_CODE;
    vlset *s = set_new(ctx, type, 0, 0);
    std::vector<Counted *> objs;
    for (int i = 0; i < 40; i++)
        objs.push_back(object());
    for (Counted *o : objs) {
        push_p(o);
        push_p(s);
        call(scindexstr); /* adds: the set takes a reference */
        pop();
        push_p(o);
        push_p(s);
        call(scindexstr); /* present: nothing taken */
        pop();
    }
    for (Counted *o : objs)
        EXPECT_EQ(o->refs, 2);
    vlset *c = set_copy(ctx, s);
    EXPECT_EQ(objs[0]->refs, 3);
    set_remove_key(ctx, c, objs[0]);
    EXPECT_EQ(objs[0]->refs, 2);
    set_release(ctx, c);
    set_finalize(ctx, s);
    EXPECT_EQ(objs[5]->refs, 2);
    set_release(ctx, s);
    for (Counted *o : objs) {
        EXPECT_EQ(o->refs, 1);
        counted_delete(ctx, nullptr, o, 0);
    }
    EXPECT_EQ(live_objects(), 0);
}

TEST_F(Sets, TypeOperations)
{
    vltypeentry *e = (vltypeentry *)vlallocmem(&m->own, 3 * sizeof(vltypeentry), 1);
    e[0] = vltypeentries(m)[0];
    e[1].typeword = VLTY_SET | VLTY_GENERAL | VLTY_MODIF | VLTY_INT;
    e[2].typeword = VLTY_SET | VLTY_INT;
    m->typetable = (uint32_t *)e;
    m->nbtypes = 3;
    vlset *g = (vlset *)settype_create(ctx, nullptr, nullptr, 1);
    EXPECT_TRUE(set_isgeneral(g) && set_ismodif(g));
    vlset *r = (vlset *)settype_create(ctx, nullptr, nullptr, 2);
    EXPECT_EQ(r->first, 0);
    EXPECT_EQ(r->count, 1u);
    EXPECT_EQ(settype_create(ctx, nullptr, g, 1), (void *)g);
    EXPECT_EQ(g->refcnt, 2);
    settype_delete(ctx, nullptr, g, 1);
    vlset *src = general({4, 8});
    EXPECT_EQ(settype_copy(ctx, nullptr, g, src, 1), 0);
    EXPECT_EQ(ints(g), (std::vector<int>{4, 8}));
    EXPECT_EQ(ints(src), (std::vector<int>{4, 8}));
    vlset *same = general({8, 4});
    EXPECT_EQ(settype_compare(ctx, nullptr, g, same, VLTY_OP_EQ), 1);
    EXPECT_EQ(settype_compare(ctx, nullptr, g, same, VLTY_OP_NE), 0);
    EXPECT_EQ(settype_compare(ctx, nullptr, g, same, 0x2000), VLTY_CMPFAIL);
    std::string err = capture_stderr(
        [&] { EXPECT_EQ(settype_compare(ctx, nullptr, g, nullptr, 0), VLTY_CMPFAIL); });
    EXPECT_NE(err.find("(set)"), std::string::npos);
    EXPECT_EQ(settype_copy(ctx, nullptr, g, nullptr, 1), 0);
    EXPECT_EQ(g->count, 0u);
    for (vlset *x : {g, r, src, same})
        set_release(ctx, x);
}

TEST_F(Sets, ObjectsByTypeWord)
{
    /* null objects pass through */
    vladdref(ctx, VLTY_SET, nullptr);
    vlrelease(ctx, VLTY_LIST, nullptr);
    vlrelease(ctx, COUNTED_CODE, nullptr);
    /* new objects for modules */
    vlset *g = (vlset *)vlnewobj(ctx, VLTY_SET | VLTY_GENERAL | VLTY_STRING, nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->type, VLTY_MODIF | VLTY_GENERAL | VLTY_STRING);
    vlset *r = (vlset *)vlnewobj(ctx, VLTY_SET | VLTY_INT, nullptr);
    EXPECT_TRUE(!set_isgeneral(r) && set_ismodif(r) && r->count == 0);
    std::string err = capture_stderr(
        [&] { EXPECT_EQ(vlnewobj(ctx, VLTY_SET | VLTY_REAL, nullptr), nullptr); });
    EXPECT_NE(err.find("(..)"), std::string::npos);
    EXPECT_EQ(vlnewobj(ctx, VLTY_SET | 9, nullptr), nullptr);
    EXPECT_EQ(vlnewobj(ctx, VLTY_SET | 11, nullptr), nullptr); /* no such type entry */
    vllist *l = (vllist *)vlnewobj(ctx, VLTY_LIST, nullptr);
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(list_isuntyped(l) && list_ismodif(l));
    /* references by type word, released to nothing */
    EXPECT_EQ(vlnewobj(ctx, VLTY_SET, g), (void *)g);
    EXPECT_EQ(g->refcnt, 2);
    vldelobj(ctx, VLTY_SET, g);
    vldelobj(ctx, VLTY_SET, g);
    vldelobj(ctx, VLTY_SET, r);
    vldelobj(ctx, VLTY_LIST, l);
    Counted *o = object();
    EXPECT_EQ(vlnewobj(ctx, COUNTED_CODE, o), (void *)o);
    EXPECT_EQ(o->refs, 2);
    vldelobj(ctx, COUNTED_CODE, o);
    vldelobj(ctx, COUNTED_CODE, o);
    EXPECT_EQ(live_objects(), 0);
    /* strings are one interned copy and hash alike */
    char text[] = "same";
    EXPECT_EQ(intern("same"), intern(text));
    EXPECT_EQ(vlhash_word((uint32_t)(uintptr_t)intern("same")),
              vlhash_word((uint32_t)(uintptr_t)intern(text)));
}

/* ---- Differential run ------------------------------------------------------------------ */

struct RefSet {
    std::vector<int> v;
    int find(int x) const
    {
        auto it = std::find(v.begin(), v.end(), x);
        return it == v.end() ? -1 : (int)(it - v.begin()) + 1;
    }
};

TEST_F(Sets, RandomOperationsMatchAVectorModel)
{
    std::mt19937 rng(12345);
    vlset *s = general({});
    RefSet ref;
    for (int step = 0; step < 5000; step++) {
        int op = (int)(rng() % 100), x = (int)(rng() % 300) - 50;
        if (op < 45) {
            push_i(x);
            push_p(s);
            call(set_ismodif(s) ? scindexint : scfindint);
            int got = pop_i();
            if (set_ismodif(s) && ref.find(x) < 0)
                ref.v.push_back(x);
            ASSERT_EQ(got, ref.find(x)) << step;
        } else if (op < 65) {
            if (!set_ismodif(s))
                continue;
            int want = ref.find(x) < 0 ? -1 : (int)ref.v.size() - 1;
            ASSERT_EQ(set_remove_int(ctx, s, x), want) << step;
            if (want >= 0)
                ref.v.erase(ref.v.begin() + ref.find(x) - 1);
        } else if (op < 80) {
            if (ref.v.empty())
                continue;
            int p = 1 + (int)(rng() % ref.v.size());
            push_i(p);
            push_p(s);
            call(scsetelt);
            ASSERT_EQ(pop_i(), ref.v[(size_t)p - 1]) << step;
        } else if (op < 88) {
            push_p(s);
            push_i(x);
            call(scinint);
            ASSERT_EQ(pop_i(), ref.find(x) > 0) << step;
        } else if (op < 93) {
            /* copy, finalise the original, go on with the copy */
            push_p(s);
            call(sccopyset);
            vlset *c = (vlset *)pop_p();
            set_finalize(ctx, s);
            ASSERT_EQ(ints(s), ref.v) << step;
            set_release(ctx, s);
            s = c;
        } else if (op < 95) {
            push_p(&s);
            call(scclearset);
            ref.v.clear();
        } else if (op < 97) {
            vlsetposindex_on(ctx, s);
        } else {
            vlsetposindex_off(ctx, s);
        }
        if (step % 97 == 0) {
            ASSERT_EQ(ints(s), ref.v) << step;
            expect_ring_ok(s);
        }
    }
    EXPECT_EQ(ints(s), ref.v);
    set_release(ctx, s);
}

} // namespace

namespace {

/* The same for reals: 24-byte nodes through insertion, removal, union,
 * finalisation (compaction) and copies. */
TEST_F(Sets, RandomRealOperationsMatchAVectorModel)
{
    std::mt19937 rng(99);
    vlset *s = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | VLTY_REAL, 0, 0);
    std::vector<double> ref;
    auto find = [&](double x) {
        auto it = std::find(ref.begin(), ref.end(), x);
        return it == ref.end() ? -1 : (int)(it - ref.begin()) + 1;
    };
    for (int step = 0; step < 3000; step++) {
        int op = (int)(rng() % 10);
        double x = (int)(rng() % 200) * 0.25 - 10;
        if (op < 5) {
            push_r(x);
            push_p(s);
            call(scindexreal);
            if (find(x) < 0)
                ref.push_back(x);
            ASSERT_EQ(pop_i(), find(x)) << step;
        } else if (op < 7) {
            int want = find(x) < 0 ? -1 : (int)ref.size() - 1;
            ASSERT_EQ(set_remove_real(ctx, s, x), want) << step;
            if (want >= 0)
                ref.erase(ref.begin() + find(x) - 1);
        } else if (op < 9) {
            vlset *o = set_new(ctx, VLTY_MODIF | VLTY_GENERAL | VLTY_REAL, 0, 0);
            for (int k = (int)(rng() % 6); k > 0; k--) {
                double y = (int)(rng() % 200) * 0.25 - 10;
                set_lookup_real(ctx, o, y, 0);
                if (find(y) < 0)
                    ref.push_back(y);
            }
            if (rng() % 2)
                set_finalize(ctx, o);
            vlset *b = s;
            set_union(ctx, &b, o);
            ASSERT_EQ(b, s);
        } else {
            vlset *c = set_copy(ctx, s);
            set_finalize(ctx, s);
            ASSERT_EQ(reals(s), ref) << step;
            set_release(ctx, s);
            s = c;
        }
        if (step % 101 == 0) {
            ASSERT_EQ(reals(s), ref) << step;
            expect_ring_ok(s);
        }
    }
    set_finalize(ctx, s);
    EXPECT_EQ(reals(s), ref);
    set_release(ctx, s);
}

} // namespace
