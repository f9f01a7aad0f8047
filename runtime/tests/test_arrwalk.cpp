/*
 * Walking arrays: enumeration of the index product and of the existing
 * entries, the existence test, the loop built-ins over existing entries
 * (with and without masks), and differential runs: seeded random writes,
 * deletions and reads on arrays of one to three dimensions over integer
 * and string index sets must leave the same contents, in the same order,
 * as a reference map keyed by tuple.
 */
#include <map>
#include <random>

#include "arrfixture.h"

using namespace arrtest;

namespace {

// Drives the array built-ins and lookup functions and compares what they report with hand-written
// tuples or with a std::map. The loop helpers push their arguments, make the call and pop the
// result, passing loop variables by address so that the call leaves its position in the caller's
// vector. That vector carries a walk from one call to the next, so it has to stay untouched
// between them. The differential runs apply each random operation to both the array and the map,
// then check contents, masked walks and seeks.
typedef std::vector<int> Tuple;

class ArrWalk : public ArrTest {
  protected:
    /* Built-ins 117-119 on loop variables; the variables' values after. */
    int loop(int (*fn)(TRNMcontext *), vlarray *a, std::vector<int32_t> &vars)
    {
        // Pushing from the last variable down to the first leaves vars[0] right under the array:
        // for two variables the stack, bottom up, is &vars[1], &vars[0], a.
        for (size_t k = vars.size(); k > 0; k--)
            push_p(&vars[k - 1]);
        push_p(a);
        call(fn);
        // The call has to take the array and every variable off the stack and leave one result, so
        // a wrong argument count shows up here.
        EXPECT_EQ(depth(), 1);
        return pop().i;
    }
    /* Built-ins 120-122: free dimensions get variables, fixed ones values. */
    int masked(int (*fn)(TRNMcontext *), vlarray *a, uint32_t mask, std::vector<int32_t> &t,
               int want = 0)
    {
        for (size_t k = t.size(); k > 0; k--) {
            // A set bit k passes the address of t[k], which the call can write; a clear bit passes
            // the value. With mask 5 (binary 101) and t = {0, 2, 0} the pushes are &t[2], 2,
            // &t[0].
            if (mask >> (k - 1) & 1)
                push_p(&t[k - 1]);
            else
                push_i(t[k - 1]);
        }
        push_p(a);
        push_i((int)mask);
        call(fn, want);
        // For a call expected to fail no result is popped; -1 stands apart from the 0 and 1 of a
        // completed search.
        if (want)
            return -1;
        EXPECT_EQ(depth(), 1);
        return pop().i;
    }
    int exists(vlarray *a, const Tuple &t)
    {
        push_tuple(t);
        push_p(a);
        call(scexistsidx);
        return pop().i;
    }
};

TEST_F(ArrWalk, ProductEnumeration)
{
    vlarray *a = newarr(VLTY_INT, {range(1, 2), range(5, 6)});
    int t[2];
    ASSERT_EQ(TRNMgetfirstarrentry(a, t), 0);
    std::vector<Tuple> seen;
    // The first tuple is already in t, so it is recorded before the first advance. The last index
    // runs fastest.
    do
        seen.push_back({t[0], t[1]});
    while (TRNMgetnextarrentry(a, t) == 0);
    EXPECT_EQ(seen, (std::vector<Tuple>{{1, 5}, {1, 6}, {2, 5}, {2, 6}}));
    EXPECT_EQ(t[0], 1); /* back at the first tuple */
    EXPECT_EQ(t[1], 5);
    // The last tuple is {2, 6}, which the comparison below relies on: {2, 6} against {1, 6} gives
    // 1, and swapped gives -1.
    EXPECT_EQ(TRNMgetlastarrentry(a, t), 0);
    EXPECT_EQ(t[1], 6);
    int u[2] = {1, 6};
    EXPECT_EQ(TRNMcmpindices(2, t, u), 1);
    EXPECT_EQ(TRNMcmpindices(2, u, t), -1);
    // The range 1..0 is empty, so there is no first tuple and the call returns 1 without one.
    vlarray *e = newarr(VLTY_INT, {range(1, 0)});
    EXPECT_EQ(TRNMgetfirstarrentry(e, t), 1);
    vlarray *f = newarr(VLTY_INT, {modrange(1, 3)});
    EXPECT_EQ(TRNMgetfirstarrtruentry(f, t), 1); /* first access, no storage */
    /* Dense arrays: every tuple exists. */
    for (Tuple x : std::vector<Tuple>{{1, 5}, {2, 6}})
        EXPECT_EQ(exists(a, x), 1);
    EXPECT_EQ(exists(a, {3, 5}), 0);
}

TEST_F(ArrWalk, SeekFirstAndNext)
{
    // Two entries in tuple order, (1,3) and then (2,1); the expected seek results below follow
    // from these alone.
    vlarray *a = newarr(VLTY_INT | VLARR_TREE, {modrange(), modrange()});
    put_i(a, {1, 3}, 1);
    put_i(a, {2, 1}, 2);
    // A seek returns 1 and leaves the variables alone if the tuple exists. Otherwise it returns 0
    // and moves them to the next entry with the last index one lower: from (1,1) the next entry is
    // (1,3), so they become (1,2), and adding one to the last index lands on the entry. With no
    // later entry each variable becomes 2147483646, which can still be incremented once without
    // overflow.
    struct {
        std::vector<int32_t> vars, after;
        int result;
    } seeks[] = {
        {{1, 1}, {1, 2}, 0},
        {{1, 3}, {1, 3}, 1},
        {{2, 2}, {2147483646, 2147483646}, 0},
        {{0, 9}, {1, 2}, 0},
    };
    for (auto &s : seeks) {
        // The seek writes into its variables, so it works on a copy and the table row keeps its
        // start values.
        std::vector<int32_t> v = s.vars;
        EXPECT_EQ(loop(scfirstent, a, v), s.result);
        EXPECT_EQ(v, s.after);
        clear_stack();
    }
    // The start values (7,7) lie after both entries, yet the first one is found: scnextent ignores
    // what the variables hold, while scnextent2 continues from them.
    std::vector<int32_t> v = {7, 7};
    EXPECT_EQ(loop(scnextent, a, v), 0);
    EXPECT_EQ(v, (std::vector<int32_t>{1, 3}));
    clear_stack();
    EXPECT_EQ(loop(scnextent2, a, v), 0);
    EXPECT_EQ(v, (std::vector<int32_t>{2, 1}));
    clear_stack();
    // At the end the result is 1 and the variables keep the last entry. Here 0 means found, unlike
    // the seek above, where 1 means that the tuple exists.
    EXPECT_EQ(loop(scnextent2, a, v), 1);
    EXPECT_EQ(v, (std::vector<int32_t>{2, 1}));
    clear_stack();

    vlarray *e = newarr(VLTY_INT | VLARR_TREE, {modrange()});
    std::vector<int32_t> w = {5};
    EXPECT_EQ(loop(scnextent, e, w), 1);
    EXPECT_EQ(w[0], 5);
    clear_stack();
    // Nothing has been written to this dense array, but its tuples all count as existing, so the
    // walk starts at the lowest one, (3,-1).
    vlarray *d = newarr(VLTY_INT, {range(3, 4), range(-1, 0)});
    std::vector<int32_t> x = {0, 0};
    EXPECT_EQ(loop(scnextent, d, x), 0);
    EXPECT_EQ(x, (std::vector<int32_t>{3, -1}));
}

TEST_F(ArrWalk, MaskedForms)
{
    vlarray *a = newarr(VLTY_INT | VLARR_TREE, {modrange(), modrange(), modrange()});
    for (Tuple t : std::vector<Tuple>{{1, 1, 1}, {1, 2, 5}, {2, 2, 1}, {3, 2, 4}, {3, 3, 3}})
        put_i(a, t, 1);
    /* Dimension 1 fixed to 2: entries (1,2,5), (2,2,1), (3,2,4). */
    std::vector<int32_t> t = {0, 2, 0};
    // Mask 5 frees dimensions 0 and 2. The zeros in t are only places for the results; the 2 in
    // the middle is passed by value and selects the entries.
    ASSERT_EQ(masked(firstentm, a, 5, t), 0);
    EXPECT_EQ(t, (std::vector<int32_t>{1, 2, 5}));
    clear_stack();
    ASSERT_EQ(masked(nextentm, a, 5, t), 0);
    EXPECT_EQ(t, (std::vector<int32_t>{2, 2, 1}));
    clear_stack();
    ASSERT_EQ(masked(nextentm, a, 5, t), 0);
    EXPECT_EQ(t, (std::vector<int32_t>{3, 2, 4}));
    clear_stack();
    EXPECT_EQ(masked(nextentm, a, 5, t), 1);
    clear_stack();
    /* Seek with dimension 0 fixed to 3. */
    std::vector<int32_t> s = {3, 1, 1};
    // Mask 6 frees dimensions 1 and 2. The next entry after (3,1,1) with first index 3 is (3,2,4),
    // and lowering the last index by one gives (3,2,3).
    EXPECT_EQ(masked(exists2m, a, 6, s), 0);
    EXPECT_EQ(s, (std::vector<int32_t>{3, 2, 3}));
    clear_stack();
    s = {3, 2, 4};
    EXPECT_EQ(masked(exists2m, a, 6, s), 1);
    clear_stack();
    s = {3, 3, 4};
    EXPECT_EQ(masked(exists2m, a, 6, s), 0);
    // No entry with first index 3 follows (3,3,4). Only the free variables get the end value; the
    // fixed 3 is passed by value and stays.
    EXPECT_EQ(s, (std::vector<int32_t>{3, 2147483646, 2147483646}));
    clear_stack();
    /* A fixed index outside its set: no search. */
    std::vector<int32_t> o = {9, 0, 0};
    EXPECT_EQ(masked(firstentm, a, 6, o), 1);
    clear_stack();
    // With no free dimension there is nothing to search over, so mask 0 is an error rather than an
    // empty result.
    EXPECT_EQ(error_of([&] { masked(nextentm, a, 0, o, VLST_ERROR); }),
              msg(2, "General error in `nextentm' (no mask!?)"));
    clear_stack();
    EXPECT_EQ(error_of([&] { masked(firstentm, nullptr, 1, o, VLST_ERROR); }),
              msg(1004, "Trying to access an uninitialized object (array)"));
}

TEST_F(ArrWalk, SearchesCrossEmptySlotsOfVectors)
{
    /* An open first set (lists) over closed sets (vectors and rows): a
     * search started from first positions finds entries under later
     * slots of an inner vector. */
    vlarray *a = newarr(VLTY_INT, {modrange(), range(0, 3), range(1, 2)});
    // The last set is closed, so this write brings the whole row into being: (5,3,1) exists too
    // and comes before the written (5,3,2).
    put_i(a, {5, 3, 2}, 9);
    std::vector<int32_t> t = {5, 0, 0};
    ASSERT_EQ(masked(firstentm, a, 6, t), 0);
    EXPECT_EQ(t, (std::vector<int32_t>{5, 3, 1}));
    clear_stack();
    int u[3] = {5, 0, 1};
    // The walk has to skip slots 0 to 2 of the middle dimension, which hold no rows, instead of
    // ending at the first empty one.
    ASSERT_EQ(TRNMgetnextarrtruentry(a, u), 0);
    EXPECT_EQ(u[1], 3);
    EXPECT_EQ(u[2], 1);
}

/* ---- Differential runs ------------------------------------------------------------------ */

struct Dim {
    int strings; /* index by position in a set of 8 texts, else an open range */
    int closed;  /* a closed range 0..5 (level trees only past dimension 0) */
};

class ArrDifferential : public ArrWalk {
  protected:
    // The fixed seed makes a run repeatable. Shapes tested in one test share the generator, so
    // adding or reordering shapes changes the sequence for those after it.
    std::mt19937 rng{12345};
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    vlset *dimset(const Dim &d)
    {
        if (d.closed)
            return range(0, 5);
        if (d.strings)
            return strings({"a", "b", "c", "d", "e", "f", "g", "h"});
        return modrange();
    }
    int index(const Dim &d)
    {
        // The closed flag wins over strings, as in dimset. Text indices start at 1 and closed ones
        // at 0; open ones include negative numbers, so order across zero is covered.
        return d.closed ? pick(0, 5) : d.strings ? pick(1, 8) : pick(-5, 20);
    }

    void check_order(vlarray *a, const std::map<Tuple, int> &ref)
    {
        std::vector<Tuple> keys;
        for (auto &kv : ref)
            keys.push_back(kv.first);
        // A std::map iterates its vector keys in lexicographic order, which is the order the array
        // has to produce.
        ASSERT_EQ(entries(a), keys);
        ASSERT_EQ(a->nbelt, (int)ref.size());
        for (auto &kv : ref)
            ASSERT_EQ(get_i(a, kv.first), kv.second);
    }

    /* Every mask and a few fixed values: built-ins 121 and 122 visit the
     * reference's matching tuples in order. */
    void check_masks(vlarray *a, const std::map<Tuple, int> &ref, const std::vector<Dim> &dims)
    {
        int n = (int)dims.size();
        // The loop starts at 1 because mask 0 is an error. Three dimensions give masks 1 to 7, and
        // the last one frees all of them, so it must visit the whole map.
        for (uint32_t mask = 1; mask < (1u << n); mask++) {
            for (int trial = 0; trial < 3; trial++) {
                std::vector<int32_t> t((size_t)n);
                for (int k = 0; k < n; k++)
                    t[k] = index(dims[k]);
                std::vector<Tuple> want;
                for (auto &kv : ref) {
                    int ok = 1;
                    // Only fixed dimensions filter the reference; the random values in free
                    // positions are overwritten by the search.
                    for (int k = 0; k < n; k++)
                        if (!(mask >> k & 1) && kv.first[k] != t[k])
                            ok = 0;
                    if (ok)
                        want.push_back(kv.first);
                }
                std::vector<Tuple> got;
                int end = masked(firstentm, a, mask, t);
                clear_stack();
                // The size limit allows one tuple more than expected, so a walk that never ends
                // stops and fails the comparison instead of hanging.
                while (!end && got.size() <= want.size()) {
                    got.push_back(Tuple(t.begin(), t.end()));
                    end = masked(nextentm, a, mask, t);
                    clear_stack();
                }
                ASSERT_EQ(got, want) << "mask " << mask;
            }
        }
    }

    /* Seeks from random tuples agree with the reference. */
    void check_seeks(vlarray *a, const std::map<Tuple, int> &ref, const std::vector<Dim> &dims)
    {
        for (int trial = 0; trial < 200; trial++) {
            Tuple t;
            for (const Dim &d : dims)
                t.push_back(index(d));
            std::vector<int32_t> v(t.begin(), t.end());
            int r = loop(scfirstent, a, v);
            clear_stack();
            // lower_bound gives the first key not less than t: either t itself or the entry the
            // seek has to move to.
            auto it = ref.lower_bound(t);
            if (it != ref.end() && it->first == t) {
                ASSERT_EQ(r, 1);
                continue;
            }
            ASSERT_EQ(r, 0);
            Tuple want = it == ref.end() ? Tuple(t.size(), 2147483646) : it->first;
            // If the next entry is (4,7), the seek from (4,5) has to leave (4,6). The end value is
            // not lowered.
            if (it != ref.end())
                want.back()--;
            ASSERT_EQ(Tuple(v.begin(), v.end()), want);
            ASSERT_EQ(exists(a, t), 0);
            clear_stack();
        }
    }

    void run(const std::vector<Dim> &dims, int dynamic, int steps)
    {
        std::vector<vlset *> s;
        for (const Dim &d : dims)
            s.push_back(dimset(d));
        vlarray *a = newarr(VLTY_INT | (dynamic ? VLARR_TREE : 0u), s);
        ASSERT_NE(a, nullptr);
        int last_closed = dims.back().closed;
        std::map<Tuple, int> ref;
        for (int step = 0; step < steps; step++) {
            Tuple t;
            for (const Dim &d : dims)
                t.push_back(index(d));
            // Half of the steps write. In dynamic arrays three in ten delete and two in ten read;
            // in the others, the steps that do not write all read.
            int op = pick(0, 9);
            if (op < 5) {
                // Written values start at 1, so a written entry can be told from the 0 that is
                // read for an absent one.
                int v = pick(1, 1000000);
                put_i(a, t, v);
                // A write creates the whole last row, so the reference gets its six tuples with
                // value 0. emplace leaves existing values alone: after (3,2)=50, a write of
                // (3,4)=9 keeps the 50.
                if (last_closed && !dynamic) {
                    Tuple r = t;
                    for (int j = 0; j <= 5; j++) {
                        r.back() = j;
                        ref.emplace(r, 0);
                    }
                }
                ref[t] = v;
            } else if (op < 8 && dynamic) {
                push_tuple(t);
                push_p(a);
                call(scdelentry);
                // Erasing an absent key changes nothing, so deleting an entry that does not exist
                // must leave the array as it was.
                ref.erase(t);
            } else {
                auto it = ref.find(t);
                // Reading an absent entry gives 0 and leaves the reference unchanged, so a read
                // that created an entry would fail the next order check.
                ASSERT_EQ(get_i(a, t), it == ref.end() ? 0 : it->second);
                ASSERT_EQ(exists(a, t), it != ref.end());
                clear_stack();
            }
            // This also runs at step 0, when at most one write has been made; the call after the
            // loop covers the steps since the last multiple of 500.
            if (step % 500 == 0)
                check_order(a, ref);
        }
        check_order(a, ref);
        check_masks(a, ref, dims);
        check_seeks(a, ref, dims);
        if (dynamic) {
            // Deletion leaves the reference alone, so it can be iterated here. Removing every
            // entry must also free the root, not just bring the count to zero.
            for (auto &kv : ref) {
                push_tuple(kv.first);
                push_p(a);
                call(scdelentry);
            }
            EXPECT_EQ(a->root, nullptr);
            EXPECT_EQ(a->nbelt, 0);
        }
    }
};

TEST_F(ArrDifferential, DynamicArrays)
{
    const std::vector<std::vector<Dim>> shapes = {
        {{0, 0}},
        {{1, 0}},
        {{0, 0}, {1, 0}},
        {{1, 0}, {0, 0}, {0, 0}},
    };
    for (const auto &dims : shapes)
        run(dims, 1, 3000);
}

TEST_F(ArrDifferential, LevelTreesWithVectorsAndRows)
{
    // In the first two shapes the last dimension is closed, so writes fill rows. The third ends in
    // an open text set below a closed dimension, so a write there adds a single entry.
    const std::vector<std::vector<Dim>> shapes = {
        {{0, 0}, {0, 1}},
        {{1, 0}, {0, 1}, {0, 1}},
        {{0, 0}, {0, 1}, {1, 0}},
    };
    for (const auto &dims : shapes)
        run(dims, 0, 2000);
}

} // namespace
