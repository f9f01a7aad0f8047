/*
 * Arrays: creation and the choice of storage (dense, first access,
 * dynamic), the switch at first access, widening of modifiable ranges,
 * rows of level trees, entry deletion, reset and release, the messages of
 * bad accesses, the initialisation mode of initialisations blocks,
 * built-in 22 and the setters of the native interface.
 */
#include <string.h>

#include <algorithm>
#include <map>
#include <random>

#include "arrfixture.h"

using namespace arrtest;

namespace {

class Arrays : public ArrTest {};

TEST_F(Arrays, DenseArrayOfIntegers)
{
    vlset *i = range(1, 3), *j = range(0, 1);
    vlarray *a = newarr(VLTY_INT, {i, j});
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(arr_isdense(a));
    EXPECT_EQ(a->nbelt, 6);
    EXPECT_TRUE(set_isfixed(i));
    put_i(a, {2, 1}, 42);
    put_i(a, {3, 0}, -7);
    EXPECT_EQ(get_i(a, {2, 1}), 42);
    EXPECT_EQ(get_i(a, {3, 0}), -7);
    EXPECT_EQ(get_i(a, {1, 0}), 0);
    EXPECT_EQ(((int32_t *)a->root)[3], 42); /* row-major, last dimension fastest */

    push_i(1);
    push_p(a);
    call(scarrindexset);
    EXPECT_EQ(pop().p, j);
    push_p(a);
    call(scarrdim);
    EXPECT_EQ(pop().i, 2);
    push_p(a);
    call(scarrsize);
    EXPECT_EQ(pop().i, 6);
    push_p(a);
    call(scarrisdyn);
    EXPECT_EQ(pop().i, 0);
    EXPECT_EQ(depth(), 0);
}

TEST_F(Arrays, MessagesOfBadOperands)
{
    vlarray *a = newarr(VLTY_REAL, {range(1, 2)});
    struct Case {
        const char *what;
        std::function<void()> fn;
        std::string text;
    } cases[] = {
        {"read outside", [&] { get(a, {3}, VLST_ERROR); }, msg(1002, "An index is out of range")},
        {"write outside", [&] { ref(a, {0}, VLST_ERROR); }, msg(1002, "An index is out of range")},
        {"null array", [&] { ref(nullptr, {1}, VLST_ERROR); },
         msg(1004, "Trying to access an uninitialized object (array)")},
        {"no dimension", [&] { newarr(VLTY_INT, {}, VLST_ERROR); }, msg(1007, "Null dimension for an array")},
        {"null set", [&] { newarr(VLTY_INT, {nullptr}, VLST_ERROR); },
         msg(1004, "Trying to access an uninitialized object (set)")},
        {"type corruption", [&] { newarr(12, {range(1, 2)}, VLST_ERROR); },
         msg(2, "General error in `newarray' (type corruption)")},
        {"wrong dimension", [&] {
             push_i(1);
             push_p(a);
             call(scarrindexset, VLST_ERROR);
         }, msg(1008, "Wrong dimension reference")},
    };
    for (const Case &c : cases) {
        clear_stack();
        EXPECT_EQ(error_of(c.fn), c.text) << c.what;
    }
}

TEST_F(Arrays, EmptySetsGiveDenseArraysWithoutBlock)
{
    vlarray *a = newarr(VLTY_INT, {range(1, 0)});
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(arr_isdense(a));
    EXPECT_EQ(a->root, nullptr);
    EXPECT_EQ(a->nbelt, 0);
    EXPECT_EQ(error_of([&] { ref(a, {1}, VLST_ERROR); }), msg(1002, "An index is out of range"));
    /* The product stops at the first empty set, before the open one. */
    vlarray *b = newarr(VLTY_INT, {range(1, 0), modrange()});
    EXPECT_TRUE(arr_isdense(b));
    EXPECT_EQ(b->root, nullptr);
}

TEST_F(Arrays, WritesWidenModifiableRanges)
{
    vlset *s = modrange();
    vlarray *a = newarr(VLTY_INT | VLARR_TREE, {s});
    EXPECT_TRUE(arr_isdyn(a));
    struct {
        int index, first, count;
    } steps[] = {{5, 5, 1}, {2, 2, 4}, {9, 2, 8}, {4, 2, 8}};
    for (auto st : steps) {
        put_i(a, {st.index}, st.index * 10);
        EXPECT_EQ(s->first, st.first);
        EXPECT_EQ((int)s->count, st.count);
    }
    EXPECT_EQ(a->nbelt, 4);
    EXPECT_EQ(get_i(a, {9}), 90);
    EXPECT_EQ(get_i(a, {3}), 0);
    EXPECT_EQ(get_i(a, {100}), 0); /* reads do not check open sets */
    EXPECT_EQ(a->nbelt, 4);

    vlset *g = strings({"a", "b"});
    vlarray *b = newarr(VLTY_INT | VLARR_TREE, {g});
    EXPECT_EQ(error_of([&] { ref(b, {3}, VLST_ERROR); }), msg(1002, "An index is out of range"));
    EXPECT_EQ(g->count, 2u);
}

TEST_F(Arrays, FirstAccessChoosesStorage)
{
    /* Over an open set: the first write installs the dynamic pair. */
    vlset *s = modrange(1, 3);
    vlarray *a = newarr(VLTY_REAL, {s});
    EXPECT_TRUE(arr_isfirst(a));
    EXPECT_TRUE(arr_haspair(a, VLARR_PAIR_FIRST));
    put_r(a, {2}, 1.5);
    EXPECT_TRUE(arr_haspair(a, VLARR_PAIR_DYN));
    EXPECT_EQ(a->nbelt, 1);

    /* Read once after the set was finalised: dense with every entry. */
    vlset *t = modrange(1, 4);
    vlarray *b = newarr(VLTY_REAL, {t});
    set_finalize(ctx, t);
    EXPECT_EQ(get_r(b, {3}), 0.0);
    EXPECT_TRUE(arr_isdense(b));
    EXPECT_EQ(b->nbelt, 4);

    /* A first-access array asked for by the type word, with a level tree
     * from before the finalisation, moves its values into the block. */
    vlset *u = modrange(1, 3);
    vlarray *c = newarr(VLTY_INT | VLARR_DYN, {u, range(1, 2)});
    EXPECT_TRUE(arr_isfirst(c));
    put_i(c, {3, 2}, 7);
    EXPECT_EQ(c->nbelt, 2); /* one whole row */
    set_finalize(ctx, u);
    arr_setpair(c, VLARR_PAIR_FIRST);
    EXPECT_EQ(get_i(c, {3, 2}), 7);
    EXPECT_TRUE(arr_isdense(c));
    EXPECT_EQ(c->nbelt, 6);
}

TEST_F(Arrays, RowsOfLevelTreesAreWhole)
{
    vlarray *a = newarr(VLTY_BOOL, {modrange(), range(1, 4)});
    *(unsigned char *)ref(a, {7, 2}) = 1;
    EXPECT_EQ(a->nbelt, 4);
    auto e = entries(a);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0], (std::vector<int>{7, 1}));
    EXPECT_EQ(e[3], (std::vector<int>{7, 4}));
    EXPECT_EQ(get_i(a, {7, 2}), 1);
    EXPECT_EQ(get_i(a, {7, 3}), 0);
    EXPECT_EQ(error_of([&] { get(a, {7, 5}, VLST_ERROR); }), msg(1002, "An index is out of range"));
}

TEST_F(Arrays, ObjectsAreMadeWithTheirEntries)
{
    /* Constant sets: every box at creation. */
    vlarray *a = newarr(BOX_CODE, {range(1, 3), range(1, 2)});
    EXPECT_EQ(live_boxes(), 6);
    /* Open sets: the boxes of the current product at creation, then one
     * per new entry; built-in 17 gives the object. */
    vlset *s = modrange(1, 2);
    vlarray *b = newarr(BOX_CODE, {s});
    EXPECT_EQ(live_boxes(), 8);
    EXPECT_TRUE(arr_haspair(b, VLARR_PAIR_DYN));
    vlarray *d = newarr(BOX_CODE | VLARR_TREE, {modrange()});
    push_i(4);
    push_p(d);
    call(scarrget);
    Box *box = (Box *)pop().p;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->refs, 1);
    EXPECT_EQ(d->nbelt, 1);
    EXPECT_EQ(live_boxes(), 9);
    (void)a;
}

TEST_F(Arrays, EntryDeletionAndReset)
{
    vlarray *fixed = newarr(VLTY_INT, {range(1, 3)});
    push_i(2);
    push_p(fixed);
    call(scdelentry);
    EXPECT_EQ(fixed->nbelt, 3);

    vlarray *d = newarr(BOX_CODE | VLARR_TREE, {modrange(), modrange()});
    ref(d, {1, 1});
    ref(d, {1, 2});
    ref(d, {3, 1});
    EXPECT_EQ(live_boxes(), 3);
    for (auto t : std::vector<std::vector<int>>{{1, 2}, {5, 5}, {1, 1}}) {
        push_tuple(t);
        push_p(d);
        call(scdelentry);
    }
    EXPECT_EQ(d->nbelt, 1);
    EXPECT_EQ(live_boxes(), 1);
    EXPECT_EQ(entries(d), (std::vector<std::vector<int>>{{3, 1}}));
    push_i(1);
    push_i(3);
    push_p(d);
    call(scdelentry);
    EXPECT_EQ(d->root, nullptr);
    EXPECT_EQ(d->nbelt, 0);

    vlarray *r = newarr(VLTY_STRING | VLARR_TREE, {strings({"x", "y"})});
    arr_setobj(ref(r, {2}), intern("hello")); /* a 4-byte reference slot */
    push_p(r);
    call(scresetarr);
    EXPECT_EQ(r->root, nullptr);
    EXPECT_EQ(r->nbelt, 0);
    EXPECT_EQ(depth(), 0);
}

TEST_F(Arrays, ReleaseCountsReferences)
{
    vlset *s = range(1, 2);
    vlarray *a = newarr(BOX_CODE, {s});
    arrays.clear();
    vladdref(ctx, VLTY_ARRAY | BOX_CODE, a);
    EXPECT_EQ(a->refcnt, 2);
    push_p(a);
    call(scdelarray);
    EXPECT_EQ(a->refcnt, 1);
    EXPECT_EQ(live_boxes(), 2);
    vlrelease(ctx, VLTY_ARRAY | BOX_CODE, a);
    EXPECT_EQ(live_boxes(), 0);
    EXPECT_FALSE(set_isfixed(s));
    push_p(nullptr);
    call(scdelarray);
}

TEST_F(Arrays, ArrayTypesOfTheModel)
{
    /* A third entry: an array type over the sets held by two variables
     * (last dimension first), as the loader enters it. */
    vltypeentry *e = (vltypeentry *)vlallocmem(&m->own, 3 * sizeof(vltypeentry), 1);
    memcpy(e, m->typetable, 2 * sizeof(vltypeentry));
    m->typetable = (uint32_t *)e;
    m->nbtypes = 3;
    vltypeloadops ops{};
    vlarr_fillloadops(&ops);
    e[2].create = ops.arrayops[0];
    e[2].del = ops.arrayops[1];
    e[2].typeword = VLTY_ARRAY | VLTY_REAL;
    e[2].count = 2;
    /* the variables: 4-byte reference slots of the global area; the table:
     * the image's reference words naming them */
    uint32_t *globals = (uint32_t *)vlallocmem(&m->own, 3 * 4, 1);
    uint32_t *vars = (uint32_t *)vlallocmem(&m->own, 2 * 4, 1);
    vlset *si = range(1, 2), *sj = range(1, 3);
    vlrefput(&globals[0], si);
    vlrefput(&globals[1], sj);
    vlrefput(&vars[0], &globals[1]);
    vlrefput(&vars[1], &globals[0]);
    e[2].refs = vars;
    vlarray *a = (vlarray *)vlnewobj(ctx, 12, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(arr_set(a, 0), si);
    EXPECT_EQ(a->nbelt, 6);
    vlarray *b = (vlarray *)arr_typecreate(ctx, nullptr, nullptr, 2); /* cached sets */
    EXPECT_EQ(arr_set(b, 1), sj);
    vldelobj(ctx, 12, a);
    vldelobj(ctx, 12, b);
    /* A variable without its set. */
    e[2].cache = nullptr;
    vlrefput(&vars[1], &globals[2]);
    EXPECT_EQ(error_of([&] { EXPECT_EQ(arr_typecreate(ctx, nullptr, nullptr, 2), nullptr); }),
              msg(1004, "Trying to access an uninitialized object (set)"));
}

TEST_F(Arrays, PublicReadsWithoutAContext)
{
    vlset *s = modrange(1, 3);
    vlarray *a = newarr(VLTY_INT, {s});
    put_i(a, {2}, 8);
    set_finalize(ctx, s);
    arr_setpair(a, VLARR_PAIR_FIRST);
    int t = 2, v = 0;
    EXPECT_EQ(TRNMgetarrval(a, &t, &v), 0); /* reads the tree, chooses nothing */
    EXPECT_EQ(v, 8);
    EXPECT_TRUE(arr_isfirst(a));
    t = 5;
    EXPECT_EQ(capture_stderr([&] { EXPECT_EQ(TRNMgetarrval(a, &t, &v), VLST_ERROR); }),
              msg(1002, "An index is out of range"));
    void *sets[1] = {nullptr};
    EXPECT_EQ(TRNMgetarrsets(a, sets), 0);
    EXPECT_EQ(sets[0], s);
}

/* ---- Initialisation mode ---------------------------------------------------------- */

class ArrInitMode : public ArrTest {
  protected:
    void read_block(vlarray *a, const std::vector<std::pair<int, int>> &recs)
    {
        EXPECT_EQ(vlarrsetaccess(ctx, a), 0);
        for (auto r : recs) {
            int t = r.first;
            int32_t *v = (int32_t *)vlgetarrref(ctx, a, &t);
            ASSERT_NE(v, nullptr);
            *v = r.second;
        }
    }
};

TEST_F(ArrInitMode, RecordsOutOfOrderGiveADenseArray)
{
    ctx->flags |= VLCTX_AUTOFINAL;
    vlset *s = modrange();
    vlarray *a = newarr(VLTY_INT, {s});
    read_block(a, {{3, 30}, {1, 10}, {2, 20}, {1, 11}});
    EXPECT_TRUE(arr_haspair(a, VLARR_PAIR_INIT));
    int t = 1, v = 0;
    EXPECT_EQ(error_of([&] { EXPECT_EQ(vlgetarrval(ctx, a, &t, &v), 1); }),
              msg(2, "General error in `getarrval' (not autorised during init)"));
    EXPECT_EQ(vlarrfinalize(ctx, a, 0), 0);
    EXPECT_FALSE(set_ismodif(s));
    EXPECT_EQ(s->first, 1);
    EXPECT_EQ(s->count, 3u);
    EXPECT_TRUE(arr_isdense(a));
    EXPECT_EQ(a->nbelt, 3);
    EXPECT_EQ(get_i(a, {1}), 11); /* the later record wins */
    EXPECT_EQ(get_i(a, {3}), 30);
}

TEST_F(ArrInitMode, AFailedReadLeavesALevelTree)
{
    ctx->flags |= VLCTX_AUTOFINAL;
    vlset *s = modrange();
    vlarray *a = newarr(VLTY_INT, {s});
    read_block(a, {{3, 30}, {1, 10}, {2, 20}, {2, 21}});
    EXPECT_EQ(vlarrfinalize(ctx, a, 1), 1);
    EXPECT_TRUE(set_ismodif(s));
    EXPECT_TRUE(arr_haspair(a, VLARR_PAIR_DYN));
    EXPECT_EQ(a->nbelt, 3);
    EXPECT_EQ(entries(a), (std::vector<std::vector<int>>{{1}, {2}, {3}}));
    EXPECT_EQ(get_i(a, {2}), 21);
}

TEST_F(ArrInitMode, ManyRecordsOfObjectsOverSeveralPages)
{
    ctx->flags |= VLCTX_AUTOFINAL;
    for (int error = 0; error <= 1; error++) {
        vlarray *a = newarr(BOX_CODE, {modrange(), range(1, 2)});
        ASSERT_EQ(vlarrsetaccess(ctx, a), 0);
        for (int i = 600; i >= 1; i--) {
            int t[2] = {i % 300 + 1, 1 + i % 2};
            void *slot = vlgetarrref(ctx, a, t);
            ASSERT_NE(slot, nullptr);
            ((Box *)arr_obj(slot))->value = i;
        }
        EXPECT_EQ(vlarrfinalize(ctx, a, error), error);
        EXPECT_EQ(a->nbelt, 600);
        int t[2] = {300, 2}; /* records 599 and 299: the later one wins */
        Box *b = nullptr;
        ASSERT_EQ(vlgetarrval(ctx, a, t, &b), 0);
        EXPECT_EQ(b->value, 299);
    }
    EXPECT_EQ(live_boxes(), 1200);
}

TEST_F(ArrInitMode, WithoutAutomaticFinalisationTheArrayIsDynamic)
{
    vlarray *a = newarr(VLTY_INT, {modrange()});
    EXPECT_EQ(vlarrsetaccess(ctx, a), 0);
    EXPECT_TRUE(arr_haspair(a, VLARR_PAIR_DYN));
    EXPECT_EQ(vlarrfinalize(ctx, a, 0), 0);
    /* Over closed sets the array becomes dense at once. */
    vlarray *b = newarr(VLTY_INT | VLARR_DYN, {range(1, 5)});
    EXPECT_EQ(vlarrsetaccess(ctx, b), 0);
    EXPECT_TRUE(arr_isdense(b));
    EXPECT_EQ(b->nbelt, 5);
}

TEST_F(ArrInitMode, PagesHoldAtLeastOneRecordOfManyDimensions)
{
    ctx->flags |= VLCTX_AUTOFINAL;
    const int n = 1100;
    vlset *s = modrange();
    std::vector<vlset *> dims((size_t)n, s);
    vlarray *a = newarray(ctx, VLTY_REAL, n, dims.data());
    ASSERT_NE(a, nullptr);
    arrays.push_back(a);
    ASSERT_EQ(vlarrsetaccess(ctx, a), 0);
    std::vector<int> t((size_t)n, 2);
    *(double *)vlgetarrref(ctx, a, t.data()) = 4.5;
    t[0] = 1;
    ASSERT_NE(vlgetarrref(ctx, a, t.data()), nullptr); /* never filled: reads 0 */
    EXPECT_EQ(vlarrfinalize(ctx, a, 1), 1);
    EXPECT_EQ(a->nbelt, 2);
    double v = -1;
    EXPECT_EQ(vlgetarrval(ctx, a, t.data(), &v), 0);
    EXPECT_EQ(v, 0.0);
}

TEST_F(Arrays, BlocksInTheRunMemoryMoveWhenKept)
{
    vlarray *a = newarr(VLTY_INT | VLARR_LOCALBIT, {range(1, 4)});
    EXPECT_EQ(a->blockmem, VLARR_MEM_RUN);
    put_i(a, {4}, 3);
    arr_typecreate(ctx, nullptr, a, 0);
    EXPECT_EQ(a->blockmem, VLARR_MEM_MODEL);
    EXPECT_EQ(a->type & VLARR_LOCALBIT, 0u);
    EXPECT_EQ(get_i(a, {4}), 3);
    deldyntab(ctx, a);
    EXPECT_EQ(a->refcnt, 1);
}

/* ---- Built-in 22 ------------------------------------------------------------------------ */

TEST_F(Arrays, InitialisationFromValues)
{
    vlarray *a = newarr(VLTY_INT, {range(1, 2)});
    /* Three values from the start tuple 1 over two entries. */
    push_i(3);
    push_i(2);
    push_i(1);
    push_p(nullptr);
    push_i(1);
    push_i(3);
    push_p(&a);
    EXPECT_EQ(error_of([&] { call(scinitarr, VLST_ERROR); }), msg(1009, "Too many initializers"));
    EXPECT_EQ(get_i(a, {1}), 1);
    EXPECT_EQ(get_i(a, {2}), 2);
    clear_stack();

    /* From the first tuple, a packed table of reals. */
    vlarray *r = newarr(VLTY_REAL, {range(0, 1), range(1, 2)});
    static const double table[] = {1.5, 2.5, 3.5};
    push_p(table);
    push_i(-3);
    push_p(&r);
    call(scinitarr);
    EXPECT_EQ(depth(), 0);
    EXPECT_EQ(get_r(r, {0, 2}), 2.5);
    EXPECT_EQ(get_r(r, {1, 1}), 3.5);

    /* A first-access array over an open range is widened once. */
    vlset *s = modrange();
    vlarray *f = newarr(VLTY_INT, {s});
    push_i(7);
    push_i(6);
    push_p(nullptr);
    push_i(4);
    push_i(2);
    push_p(&f);
    call(scinitarr);
    EXPECT_EQ(s->first, 4);
    EXPECT_EQ(s->count, 2u);
    EXPECT_EQ(get_i(f, {5}), 7);
}

/* ---- Setters and public reads ------------------------------------------------------------ */

TEST_F(Arrays, SettersOfTheNativeInterface)
{
    vlarray *r = newarr(VLTY_REAL | VLARR_TREE, {modrange()});
    int t = 4;
    EXPECT_EQ(vlsetarrint(ctx, r, &t, 3), 1);
    EXPECT_EQ(r->nbelt, 1);
    EXPECT_EQ(vlsetarrreal(ctx, r, &t, 2.25), 0);
    double d = 0;
    EXPECT_EQ(TRNMgetarrval(r, &t, &d), 0);
    EXPECT_EQ(d, 2.25);

    vlarray *s = newarr(VLTY_STRING, {range(1, 2)});
    char buf[] = "text";
    t = 2;
    EXPECT_EQ(vlsetarrstr(ctx, s, &t, buf), 0);
    const char *got = nullptr;
    EXPECT_EQ(vlgetarrval(ctx, s, &t, &got), 0);
    EXPECT_EQ(got, intern("text")); /* the model's own copy */

    vlarray *b = newarr(BOX_CODE, {range(1, 2)});
    EXPECT_EQ(vlsetarrstr(ctx, b, &t, "17"), 0);
    void *obj = nullptr;
    EXPECT_EQ(vlsetarrval(ctx, b, &t, &obj), 2);
    EXPECT_EQ(((Box *)obj)->value, 17);

    vlarray *bo = newarr(VLTY_BOOL, {range(1, 2)});
    int v = 0x101;
    EXPECT_EQ(vlsetarrval(ctx, bo, &t, &v), 0);
    EXPECT_EQ(get_i(bo, {2}), 1);
    EXPECT_EQ(error_of([&] { EXPECT_EQ(vlsetarrbool(ctx, nullptr, &t, 1), 1); }),
              msg(1004, "Trying to access an uninitialized object (array)"));

    EXPECT_EQ(TRNMchkarrind(r, &t), 0);
    t = 99;
    EXPECT_EQ(TRNMchkarrind(r, &t), 0); /* open sets are not checked */
    EXPECT_EQ(TRNMchkarrind(s, &t), 1);
}

TEST_F(Arrays, StringsAndNestedObjectsDoNotLeak)
{
    vlarray *a = newarr(VLTY_STRING | VLARR_TREE, {modrange(), strings({"a", "b", "c"})});
    for (int i = 0; i < 50; i++)
        arr_setobj(ref(a, {i * 3, 1 + i % 3}), intern(("v" + std::to_string(i)).c_str())); /* a 4-byte reference slot */
    EXPECT_EQ(a->nbelt, 50);
    /* Arrays held in a list are released with it. */
    vllist *l = list_new(ctx, VLTY_ARRAY | VLTY_INT | VLTY_MODIF);
    vlarray *inner = newarr(VLTY_INT, {range(1, 3)});
    vlcell c{};
    c.p = inner;
    list_append(ctx, l, VLTY_ARRAY | VLTY_INT, &c);
    EXPECT_EQ(inner->refcnt, 2);
    list_release(ctx, l);
    EXPECT_EQ(inner->refcnt, 1);
}

} // namespace

namespace {

/* Long levels of a dynamic array are searched in every order: random
 * writes, reads and deletions over a few thousand indices per level (far
 * past the point where a level keeps fingers into its list) give what a
 * std::map gives, and the entries enumerate in index order. */
TEST_F(Arrays, LongLevelsInRandomOrderMatchAMap)
{
    vlarray *d = newarr(VLTY_INT | VLARR_TREE | VLARR_DYN, {modrange(), modrange()});
    std::map<std::vector<int>, int> ref_map;
    std::mt19937 rng(99);
    for (int step = 0; step < 30000; step++) {
        std::vector<int> t = {1 + (int)(rng() % 3000), 1 + (int)(rng() % 3)};
        int op = (int)(rng() % 8);
        if (op < 4) {
            int v = (int)(rng() % 1000) + 1;
            put_i(d, t, v);
            ref_map[t] = v;
        } else if (op < 6) {
            auto it = ref_map.find(t);
            ASSERT_EQ(get_i(d, t), it == ref_map.end() ? 0 : it->second) << step;
        } else {
            push_tuple(t);
            push_p(d);
            call(scdelentry);
            ref_map.erase(t);
        }
    }
    std::vector<std::vector<int>> want;
    for (auto &e : ref_map)
        want.push_back(e.first);
    EXPECT_EQ(entries(d), want);
    EXPECT_EQ(d->nbelt, (int)ref_map.size());
}

/* A level whose indices fill their span is read through direct slots;
 * inserts below, inside and far above the span, deletions, and inserts
 * so far out that the slots would be thin (they are then dropped) keep
 * every answer: reads, existence tests and the search for the first entry
 * from an index give what a std::map gives, under each access pattern. */
TEST_F(Arrays, DenseLevelsUnderEveryPatternMatchAMap)
{
    struct pattern {
        const char *name;
        int (*index)(std::mt19937 &rng, int step);
    };
    const pattern patterns[] = {
        {"random within a span", [](std::mt19937 &r, int) { return 1 + (int)(r() % 2000); }},
        {"descending", [](std::mt19937 &, int s) { return 50000 - s; }},
        {"ascending", [](std::mt19937 &, int s) { return 10 + s; }},
        {"ascending with far jumps",
         [](std::mt19937 &r, int s) { return s % 700 == 699 ? 200000 + (int)(r() % 100000) : 1 + s; }},
        {"two far clusters",
         [](std::mt19937 &r, int s) { return (s % 2 ? 1 : 900000) + (int)(r() % 800); }},
    };
    for (const pattern &p : patterns) {
        vlarray *d = newarr(VLTY_INT | VLARR_TREE | VLARR_DYN, {modrange()});
        std::map<int, int> want;
        std::mt19937 rng(7);
        for (int step = 0; step < 6000; step++) {
            int i = p.index(rng, step);
            put_i(d, {i}, step + 1);
            want[i] = step + 1;
            for (int probe = 0; probe < 3; probe++) {
                auto lo = want.begin()->first, hi = want.rbegin()->first;
                int j = std::max(1, lo - 2 + (int)(rng() % (uint32_t)(hi - lo + 5)));
                auto it = want.find(j);
                ASSERT_EQ(get_i(d, {j}), it == want.end() ? 0 : it->second) << p.name << " " << step;
                int32_t t[1] = {j};
                ASSERT_EQ(arr_exists(d, t), it != want.end()) << p.name << " " << step;
                auto ceil = want.lower_bound(j);
                ASSERT_EQ(arr_seek(d, t, 1u, 1), ceil == want.end()) << p.name << " " << step;
                if (ceil != want.end()) {
                    ASSERT_EQ(t[0], ceil->first) << p.name << " " << step;
                }
            }
            if (rng() % 5 == 0) {
                auto it = want.lower_bound(want.begin()->first + (int)(rng() % 3000));
                if (it != want.end()) {
                    push_tuple({it->first});
                    push_p(d);
                    call(scdelentry);
                    want.erase(it);
                }
            }
        }
        std::vector<std::vector<int>> order;
        for (auto &e : want)
            order.push_back({e.first});
        EXPECT_EQ(entries(d), order) << p.name;
        EXPECT_EQ(d->nbelt, (int)want.size()) << p.name;
    }
}

} // namespace
