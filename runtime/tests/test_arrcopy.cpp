/*
 * Assignment and comparison of whole arrays over every pair of storage
 * forms: null and empty sources, incompatible arrays, dense into first
 * access, level trees merged into level trees of other level kinds,
 * level trees into dense arrays entry by entry, objects kept by the
 * destination, and comparison with defaults and the zero tolerance.
 */
#include <map>
#include <random>

#include "arrfixture.h"

using namespace arrtest;

namespace {

class ArrCopy : public ArrTest {
  protected:
    // The source is pushed first so that the destination lies on top, and the destination goes in
    // as the address of the caller's variable. The return value is only the expected status passed
    // in. The depth check runs for refused copies too, so the operands must be gone from the stack
    // in both cases.
    int copy(vlarray *&dst, vlarray *src, int want = 0)
    {
        push_p(src);
        push_p(&dst);
        call(sccopyarray, want);
        EXPECT_EQ(depth(), 0);
        return want;
    }
    // Pops a result even when an error status is expected, so the comparison has to leave one cell
    // on the stack on failure as well.
    int equal(vlarray *a, vlarray *b, int want = 0)
    {
        push_p(b);
        push_p(a);
        call(sccmparray, want);
        int r = pop().i;
        EXPECT_EQ(depth(), 0);
        return r;
    }
    // Lists the entries that exist, not the non-zero ones: a dense array over 1..4 gives four
    // pairs, zeros included, while a level tree gives only the entries it holds.
    std::map<std::vector<int>, int> contents(vlarray *a)
    {
        std::map<std::vector<int>, int> out;
        for (auto &t : entries(a))
            out[t] = get_i(a, t);
        return out;
    }
};

TEST_F(ArrCopy, NullAndEmptySourcesEmptyTheDestination)
{
    vlset *s = range(1, 3);
    vlarray *dense = newarr(VLTY_INT, {s});
    put_i(dense, {2}, 5);
    copy(dense, nullptr);
    // A dense array keeps its three entries and only its values go back to 0; the level tree below
    // loses its entries and its root.
    EXPECT_EQ(dense->nbelt, 3);
    EXPECT_EQ(get_i(dense, {2}), 0);

    vlarray *dyn = newarr(VLTY_INT | VLARR_TREE, {s});
    put_i(dyn, {1}, 4);
    vlarray *empty = newarr(VLTY_INT | VLARR_TREE, {s});
    copy(dyn, empty);
    EXPECT_EQ(dyn->nbelt, 0);
    EXPECT_EQ(dyn->root, nullptr);
}

TEST_F(ArrCopy, IncompatibleArraysAreRefused)
{
    // Same bounds but two set objects: arrays are compatible only when they share the set itself,
    // so equal contents are not enough.
    vlset *s = range(1, 3), *t = range(1, 3);
    vlarray *a = newarr(VLTY_INT, {s}), *b = newarr(VLTY_INT, {t});
    vlarray *dyn = newarr(VLTY_INT | VLARR_TREE, {s});
    vlarray *r = newarr(VLTY_REAL, {s});
    std::string m81 = msg(1014, "Conflicting types in array operation (copy)");
    EXPECT_EQ(error_of([&] { copy(a, b, VLST_ERROR); }), m81);
    EXPECT_EQ(error_of([&] { copy(dyn, a, VLST_ERROR); }), m81);
    EXPECT_EQ(error_of([&] { copy(r, a, VLST_ERROR); }), m81);
    vlarray *none = nullptr;
    EXPECT_EQ(error_of([&] { copy(none, a, VLST_ERROR); }),
              msg(1004, "Trying to access an uninitialized object (array)"));
}

TEST_F(ArrCopy, DenseSourceMakesAFirstAccessDestinationDense)
{
    vlset *s = modrange(1, 3);
    vlarray *d = newarr(VLTY_REAL, {s});
    // The finalisation has to come between the two creations: d, made over the open set, stays in
    // first-access form, while src is dense from the start.
    set_finalize(ctx, s);
    vlarray *src = newarr(VLTY_REAL, {s});
    put_r(src, {3}, 2.5);
    EXPECT_TRUE(arr_isfirst(d));
    copy(d, src);
    EXPECT_TRUE(arr_isdense(d));
    EXPECT_EQ(get_r(d, {3}), 2.5);
    EXPECT_EQ(d->nbelt, 3);
}

TEST_F(ArrCopy, DestinationKeepsItsObjects)
{
    vlset *s = range(1, 3);
    vlarray *a = newarr(BOX_CODE, {s}), *b = newarr(BOX_CODE, {s});
    // The position in the block counts from 0, so 1 is the entry of index 2.
    Box *before = ((Box *)arr_objk(a->root, 1));
    ((Box *)arr_objk(b->root, 1))->value = 8;
    copy(a, b);
    EXPECT_EQ(((Box *)arr_objk(a->root, 1)), before);
    EXPECT_EQ(before->value, 8);
    EXPECT_EQ(live_boxes(), 6);

    vlarray *da = newarr(BOX_CODE | VLARR_TREE, {modrange()});
    // Built over the set object of da, since a set of its own would make the copy a refused one.
    vlarray *db = newarr(BOX_CODE | VLARR_TREE, {arr_set(da, 0)});
    ((Box *)arr_obj(ref(da, {1})))->value = 1;
    Box *kept = (Box *)arr_obj(ref(da, {2}));
    ((Box *)arr_obj(ref(db, {2})))->value = 22;
    ((Box *)arr_obj(ref(db, {3})))->value = 33;
    // Index 1 exists only in da and is dropped, 2 exists in both and keeps its box with the new
    // value, 3 exists only in db and gets a new box in da.
    copy(da, db);
    EXPECT_EQ((Box *)arr_obj(ref(da, {2})), kept);
    EXPECT_EQ(kept->value, 22);
    EXPECT_EQ(entries(da), (std::vector<std::vector<int>>{{2}, {3}}));
    EXPECT_EQ(((Box *)arr_obj(ref(da, {3})))->value, 33);
    // Six boxes of the dense arrays, two left in da and two in db.
    EXPECT_EQ(live_boxes(), 6 + 2 + 2);
}

TEST_F(ArrCopy, LevelTreeIntoDenseArrayEntryByEntry)
{
    vlset *s = modrange(1, 4);
    vlarray *src = newarr(VLTY_INT, {s});
    put_i(src, {2}, 20);
    put_i(src, {4}, 40);
    // Finalised after src has become a level tree and before d is made, which gives the two
    // different storage forms over one set.
    set_finalize(ctx, s);
    vlarray *d = newarr(VLTY_INT, {s});
    put_i(d, {1}, 99);
    copy(d, src);
    // Index 1 held 99 but has no entry in the source, so it must fall back to 0 rather than keep
    // its old value.
    EXPECT_EQ(contents(d), (std::map<std::vector<int>, int>{{{1}, 0}, {{2}, 20}, {{3}, 0}, {{4}, 40}}));
}

/* Random level trees of every level kind copied into each other. */
TEST_F(ArrCopy, LevelCopyAcrossLevelKinds)
{
    std::mt19937 rng(777);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 20; round++) {
        // Only y is finalised below; x stays open, which keeps both arrays level trees.
        vlset *x = modrange(0, 9), *y = modrange(0, 4);
        /* Made while y is open: list levels; after: rows. */
        vlarray *lists = newarr(VLTY_INT, {x, y});
        for (int k = 0; k < 15; k++)
            put_i(lists, {pick(0, 9), pick(0, 4)}, pick(1, 100));
        set_finalize(ctx, y);
        vlarray *rows = newarr(VLTY_INT, {x, y});
        // Each write creates a whole row of five entries, so four writes give 5 to 20 entries,
        // mostly zeros.
        for (int k = 0; k < 4; k++)
            put_i(rows, {pick(0, 9), pick(0, 4)}, pick(1, 100));
        // Taken before the copy, which overwrites one of the two arrays.
        auto want_rows = contents(rows), want_lists = contents(lists);
        vlarray *dst = round % 2 ? lists : rows;
        vlarray *src = round % 2 ? rows : lists;
        auto want = round % 2 ? want_rows : want_lists;
        copy(dst, src);
        // The match is exact: when lists are copied into rows, the destination must not keep zero
        // entries that the source lacks.
        ASSERT_EQ(contents(dst), want) << "round " << round;
        ASSERT_EQ(dst->nbelt, (int)want.size());
        int r = equal(dst, src);
        ASSERT_EQ(r, 1);
        (void)want_rows;
        (void)want_lists;
    }
}

TEST_F(ArrCopy, ConstraintsAreAssignedAndVariablesRefused)
{
    vlset *s = range(1, 2);
    vlarray *a = newarr(VLTY_LINCTR, {s}), *b = newarr(VLTY_LINCTR, {s});
    void *kept = arr_objk(a->root, 0);
    ASSERT_NE(kept, nullptr);
    copy(a, b);
    EXPECT_EQ(arr_objk(a->root, 0), kept);
    /* Built-in 17 on a missing entry makes it with its empty constraint. */
    vlarray *d = newarr(VLTY_LINCTR | VLARR_TREE, {modrange()});
    push_i(3);
    push_p(d);
    call(scarrget);
    EXPECT_NE(pop().p, nullptr);
    EXPECT_EQ(d->nbelt, 1);

    vlarray *v = newarr(VLTY_MPVAR, {s}), *w = newarr(VLTY_MPVAR, {s});
    EXPECT_NE(arr_objk(v->root, 1), nullptr);
    // Creating variables works, but assigning them fails; the dense and the level tree path each
    // report under their own name.
    EXPECT_EQ(error_of([&] { copy(v, w, VLST_ERROR); }), msg(2, "General error in `copy_row_v' (wrong type)"));
    vlarray *dv = newarr(VLTY_MPVAR | VLARR_TREE, {modrange()});
    vlarray *dw = newarr(VLTY_MPVAR | VLARR_TREE, {arr_set(dv, 0)});
    // The source needs an entry, because copying an empty array just empties the destination.
    ref(dw, {1});
    EXPECT_EQ(error_of([&] { copy(dv, dw, VLST_ERROR); }), msg(2, "General error in `copy_tree_v' (wrong type)"));
}

TEST_F(ArrCopy, ArraysOfRecords)
{
    ASSERT_TRUE(have_records) << "the fixture's record type was not laid out";
    vlset *s = range(1, 2);
    vlarray *a = newarr(REC_CODE, {s}), *b = newarr(REC_CODE | VLARR_TREE, {modrange()});
    EXPECT_EQ(live_boxes(), 2); /* one box field per record */
    vlarray *c = newarr(REC_CODE, {s});
    EXPECT_EQ(equal(a, c), 1);
    void *rec = arr_obj(ref(a, {2}));
    ASSERT_NE(rec, nullptr);
    // The slot counts 4-byte units from the start of the record, hence the factor 4 below.
    uint32_t slot = vlrec_layout(m, 1)->slots[0]; /* the integer field */
    *(int32_t *)((char *)rec + 4 * slot) = 5;
    EXPECT_EQ(equal(a, c), 0);
    copy(c, a);
    EXPECT_EQ(equal(a, c), 1);
    EXPECT_NE(arr_obj(ref(c, {2})), rec); /* the destination keeps its records */
    ref(b, {7});
    EXPECT_EQ(b->nbelt, 1);
    // Two boxes for a, two for c and one for the single entry of b; the copy added none.
    EXPECT_EQ(live_boxes(), 5);
}

TEST_F(ArrCopy, Comparison)
{
    vlset *s = modrange(1, 3);
    vlarray *dyn = newarr(VLTY_INT | VLARR_TREE, {s});
    put_i(dyn, {1}, 5);
    put_i(dyn, {3}, 7);
    set_finalize(ctx, s);
    vlarray *dense = newarr(VLTY_INT, {s});
    put_i(dense, {1}, 5);
    put_i(dense, {3}, 7);
    // The level tree has no entry 2 and the dense array holds 0 there: a missing entry compares as
    // the default value.
    EXPECT_EQ(equal(dyn, dense), 1);
    put_i(dense, {2}, 1);
    EXPECT_EQ(equal(dyn, dense), 0);
    EXPECT_EQ(arr_typecompare(ctx, nullptr, dyn, dense, 0x1000), 1);
    EXPECT_EQ(arr_typecompare(ctx, nullptr, dyn, dense, 0x2000), VLTY_CMPFAIL);

    vlset *r = range(1, 2);
    vlarray *x = newarr(VLTY_REAL, {r}), *y = newarr(VLTY_REAL, {r});
    // In binary floating point this sum differs from 0.3 by about 5.6e-17, which the tolerance
    // absorbs; the 1e-9 set against 0 below is already a difference.
    put_r(x, {1}, 0.1 + 0.2);
    put_r(y, {1}, 0.3);
    EXPECT_EQ(equal(x, y), 1);
    put_r(y, {2}, 1e-9);
    EXPECT_EQ(equal(x, y), 0);

    vlarray *b1 = newarr(BOX_CODE, {r}), *b2 = newarr(BOX_CODE, {r});
    EXPECT_EQ(equal(b1, b2), 1);
    ((Box *)arr_objk(b2->root, 0))->value = 3;
    EXPECT_EQ(equal(b1, b2), 0);

    /* Decision variables cannot be compared: 11 and nothing printed. */
    vlarray *v1 = newarr(VLTY_MPVAR | VLARR_TREE, {r}), *v2 = newarr(VLTY_MPVAR | VLARR_TREE, {r});
    // Both arrays are empty, so the refusal comes from the element type and not from comparing
    // entries.
    EXPECT_EQ(error_of([&] { equal(v1, v2, VLST_ERROR); }), "");
    EXPECT_EQ(error_of([&] { equal(x, nullptr, VLST_ERROR); }), "");
}

} // namespace
