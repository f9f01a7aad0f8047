/*
 * Records called directly: the layouts of a table of field lists (offsets,
 * reference count, size, chosen operations), refused field types, creation
 * and release with object fields of a counted module type (every object
 * made once and released once, also when a creation fails half-way),
 * nested records, copy and comparison by kind, the field accessors of
 * modules and hosts, and the record service for arrays.
 */
#include <gtest/gtest.h>

#include <math.h>

#include <set>
#include <type_traits>
#include <string>
#include <vector>

#include "bifixture.h"
#include "trnm_ni.h"
#include "vldso.h"
#include "vllinexp.h"
#include "vlrecord.h"
#include "vltypes.h"

namespace {

/* ---- A counted module type (entry 0, code 10) ----------------------------------- */

struct Obj {
    // obj_create starts this at 1 and obj_delete frees the object when it drops to 0.
    int refs;
    // A negative value makes obj_copy refuse the object as a source, which gives the tests a copy
    // that fails on demand.
    int value;
};

// The objects allocated and not yet freed: obj_create inserts, obj_delete erases, and TearDown
// expects the set to be empty, so a leak shows up as a remaining element.
std::set<Obj *> &live()
{
    static std::set<Obj *> s;
    return s;
}
int &creates_left() /* creations allowed before create fails; -1 no limit */
{
    // New objects count this down and 0 makes obj_create return null. Adding a reference to an
    // existing object does not consume the allowance.
    static int n = -1;
    return n;
}
// The module context last handed to obj_create. A test compares it with g_modctx to prove that
// record creation passes on the module's own context.
void *&seen_ctx()
{
    static void *p = nullptr;
    return p;
}
// A recognisable pointer value that is only compared. The type entry stores the address of this
// variable in ctxref, so whoever creates an object has to read the context through it.
void *g_modctx = (void *)0x5151;

// Works in two ways, as the type interface asks: with an object it adds a reference and returns
// the same pointer, with null it makes a new object holding one reference. Null comes back when
// the creation allowance is used up.
void *obj_create(TRNMcontext *, void *libctx, void *obj, int index)
{
    seen_ctx() = libctx;
    // The index must be that of the object's own type, entry 0, and not that of the record holding
    // the field.
    EXPECT_EQ(index, 0);
    if (obj) {
        EXPECT_TRUE(live().count((Obj *)obj));
        ((Obj *)obj)->refs++;
        return obj;
    }
    // The limit is tested before anything is allocated, so a refused creation leaves no object
    // behind.
    if (creates_left() == 0)
        return nullptr;
    if (creates_left() > 0)
        creates_left()--;
    /* in the arena, as a module allocates the objects of its types:
     * records keep them in 4-byte slots */
    Obj *o = (Obj *)vlgetnifct()->vlallocobj(nullptr, sizeof(Obj));
    *o = Obj{1, 0};
    live().insert(o);
    return o;
}

// Drops one reference and frees the object with the last one, using the size it was allocated
// with.
void obj_delete(TRNMcontext *, void *, void *obj, int)
{
    Obj *o = (Obj *)obj;
    // The set is searched by pointer value only, and a failed ASSERT returns from this function,
    // so an object already freed is not read.
    ASSERT_TRUE(live().count(o)) << "released after it was freed";
    if (--o->refs == 0) {
        live().erase(o);
        vlgetnifct()->vlfreeobj(nullptr, o, sizeof(Obj));
    }
}

// Fills an existing target instead of making a new object. The result is 0 for success and 1 for
// failure; a null source resets the value to 0.
int obj_copy(TRNMcontext *, void *, void *target, void *source, int index)
{
    EXPECT_EQ(index, 0);
    if (!target)
        return 1;
    if (source && ((Obj *)source)->value < 0)
        return 1; /* a value that refuses to be copied */
    ((Obj *)target)->value = source ? ((Obj *)source)->value : 0;
    return 0;
}

// The low 12 bits of flags carry the type index and the bits of 0x1F000 the operation. With the
// operation bits clear the result is 1 for equal values; with one of them set it is 1 for
// different values.
int obj_compare(TRNMcontext *, void *, void *a, void *b, int flags)
{
    EXPECT_EQ(flags & 0xFFF, 0);
    int same = ((Obj *)a)->value == ((Obj *)b)->value;
    return (flags & 0x1F000) == 0 ? same : !same;
}

// Module types are coded from 10 upwards, so code 10 + i names entry i of the type table: O is
// entry 0, and a field of code 12 holds a record of entry 2.
const uint32_t I = VLTY_INT, R = VLTY_REAL, S = VLTY_STRING, B = VLTY_BOOL, V = VLTY_MPVAR,
               C = VLTY_LINCTR, O = 10;

// With 8 entries the valid module type codes run from 10 to 17, and 18 is the first one outside
// the table.
#define NTYPES 8

// Gives the model a type table in which entry 0 is the counted Obj type and the others are free
// for the records that a test lays out. The helpers call the operations through the table entries,
// so a test exercises whichever functions the layout chose.
class Records : public bitest::BiTest {
  protected:
    vltypeentry *te = nullptr;

    void SetUp() override
    {
        // The base set-up has to come first, because the table is allocated in the memory of its
        // model.
        BiTest::SetUp();
        te = (vltypeentry *)vlallocmem(&m->own, NTYPES * sizeof(vltypeentry), 1);
        te[0].create = (void *)obj_create;
        te[0].del = (void *)obj_delete;
        te[0].copy = (void *)obj_copy;
        te[0].compare = (void *)obj_compare;
        te[0].ctxref = &g_modctx;
        for (int i = 0; i < NTYPES; i++)
            te[i].pbentry = -1;
        m->typetable = (uint32_t *)te;
        m->nbtypes = NTYPES;
        // The limit is a static that outlives a test, so a value left by an earlier one must not
        // carry over.
        creates_left() = -1;
    }
    void TearDown() override
    {
        // Leaks are reported first; the loop then frees what is left and the set is emptied, so
        // that one leaking test does not make the following ones fail as well.
        EXPECT_TRUE(live().empty()) << live().size() << " objects left";
        for (Obj *o : live())
            vlgetnifct()->vlfreeobj(nullptr, o, sizeof(Obj));
        live().clear();
        m->typetable = nullptr;
        m->nbtypes = 0;
        BiTest::TearDown();
    }

    /* Lays out entry index with these fields; the layout result. */
    /* Lays out entry index with these fields (and names: the field-names
     * table as the image holds it, 4-byte references to the interned
     * texts); the layout result. */
    int layout(int index, const std::vector<uint32_t> &f, const char *const *names = nullptr)
    {
        // Stays null without names, which is how a record type without a field-names table is
        // passed to reclayout.
        uint32_t *words = nullptr;
        if (names) {
            // One slot more than there are fields, so that an empty field list still asks for 4
            // bytes instead of 0.
            words = (uint32_t *)vlallocmem(&m->own, 4u * (uint32_t)(f.size() + 1), 1);
            for (size_t k = 0; k < f.size(); k++)
                vlrefput(&words[k], names[k] ? intern(names[k]) : nullptr);
        }
        return reclayout(m, &te[index], (int)f.size(), f.data(), words);
    }
    // The layout of an entry, or null when its field types were refused.
    vlrectype *rt(int index) { return vlrec_layout(m, index); }
    /* Byte offset of field k of entry index. */
    uint32_t offset(int index, int k)
    {
        vlrectype *t = rt(index);
        uint32_t code = VLTY_CODE(t->ftypes[k]);
        // Slots count in units of the field's own size: 8 bytes for a real, 1 for a boolean, 4 for
        // the other kinds. In the list int, real, string, boolean the integer has slot 4 and the
        // boolean slot 20, which gives bytes 16 and 20.
        uint32_t unit = code == R ? 8 : code == B ? 1 : 4;
        return t->slots[k] * unit;
    }
    // The null object argument asks for a new record; passing an existing one would add a
    // reference instead.
    void *create(int index) { return ((TRNMtypcreate)te[index].create)(ctx, nullptr, nullptr, index); }
    void del(int index, void *r) { ((TRNMtypdelete)te[index].del)(ctx, nullptr, r, index); }
    int copy(int index, void *t, void *s) { return ((TRNMtypcopy)te[index].copy)(ctx, nullptr, t, s, index); }
    // Joins operation and type index into one flags word. The result is 1 or 0 for the truth of
    // the comparison, or VLTY_CMPFAIL when it cannot be made.
    int cmp(int index, void *a, void *b, uint32_t op = VLTY_OP_EQ)
    {
        return ((TRNMtypcompare)te[index].compare)(ctx, nullptr, a, b, (int)(op | (uint32_t)index));
    }
    /* Field k of a record: plain values in place; strings and objects
     * through their 4-byte reference slot. */
    template <typename T> struct RefSlot {
        // Address of the 4-byte slot inside the record, not of the object it refers to.
        void *p;
        // The reference is resolved at each use, so a proxy that is kept still shows later changes
        // of the slot.
        operator T() const { return (T)vlrefget(p); }
        T operator->() const { return (T)vlrefget(p); }
        RefSlot &operator=(T v)
        {
            // Stores the 4-byte form of the reference. Writing a plain pointer here could run over
            // the field that follows.
            vlrefput(p, v);
            return *this;
        }
    };
    // The return type depends on T: a pointer type gives a RefSlot by value, any other type a true
    // reference into the record. Both can therefore be assigned to, as in at<double>(r, 1, 1) =
    // 2.5.
    template <typename T> decltype(auto) at(void *rec, int index, int k)
    {
        char *p = (char *)rec + offset(index, k);
        if constexpr (std::is_pointer_v<T>)
            return RefSlot<T>{p};
        else
            return *(T *)p;
    }
    // The count has no fixed place in the block: rcslot gives its position in 4-byte units, as
    // chosen by the layout.
    int32_t refcnt(void *rec, int index) { return ((int32_t *)rec)[rt(index)->rcslot]; }
};

/* ---- Layouts ---------------------------------------------------------------------- */

struct LayoutCase {
    const char *what;
    std::vector<uint32_t> fields;
    std::vector<uint32_t> offsets; /* bytes, per field */
    // Both in bytes, whereas the layout keeps the count's position as a slot of 4 bytes.
    uint32_t rcoffset, size;
};

// The expected block order is reals, objects, strings, reference count, integers, booleans, with
// declaration order kept inside a kind. The end is rounded up to 8 bytes when there is a real and
// to 4 otherwise.
TEST_F(Records, LayoutsPlaceEachKindInItsOrder)
{
    // In the first case the real takes bytes 0 to 7, the string 8, the count 12, the integer 16
    // and the boolean 20; the 21 bytes used become 24. Five booleans after a count at 0 use 9
    // bytes and become 12.
    const LayoutCase cases[] = {
        {"int real string bool", {I, R, S, B}, {16, 0, 8, 20}, 12, 24},
        {"one boolean", {B}, {4}, 0, 8},
        {"no field", {}, {}, 0, 4},
        {"one real", {R}, {0}, 8, 16},
        {"five booleans", {B, B, B, B, B}, {4, 5, 6, 7, 8}, 0, 12},
        {"mixed with objects", {I, O, R, S, B, I, R, V}, {32, 16, 0, 24, 40, 36, 8, 20}, 28, 48},
        {"strings and integers", {S, I, S, I}, {0, 12, 4, 16}, 8, 20},
        {"constraint and booleans", {B, C, B}, {8, 0, 9}, 4, 12},
    };
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(layout(1, c.fields), 0);
        vlrectype *t = rt(1);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->size, c.size);
        EXPECT_EQ(t->rcslot * 4, c.rcoffset);
        EXPECT_EQ(te[1].count, (int)c.fields.size());
        // The type entry shares the slot array of the layout, so both must be the same pointer and
        // not just equal contents.
        EXPECT_EQ(te[1].optable, t->slots);
        for (size_t k = 0; k < c.fields.size(); k++)
            EXPECT_EQ(offset(1, (int)k), c.offsets[k]) << "field " << k;
        /* a fresh record: cleared, count 1 */
        if (t->nobjs == 0) {
            // Only for records without objects: object fields hold references from the start, so
            // such a block is not all zero.
            void *r = create(1);
            std::vector<char> zero(t->size, 0);
            EXPECT_EQ(refcnt(r, 1), 1);
            ((int32_t *)r)[t->rcslot] = 0;
            // The count is set to 0 just for this comparison, then put back to 1 so that del sees
            // the last reference and releases the block.
            EXPECT_EQ(memcmp(r, zero.data(), t->size), 0);
            ((int32_t *)r)[t->rcslot] = 1;
            del(1, r);
        }
    }
}

/* Random field lists: every field lies inside the block, fields and the
 * count never overlap, reals are 8-byte aligned, and each kind keeps its
 * declaration order. */
TEST_F(Records, RandomLayoutsNeverOverlap)
{
    // The last code names entry 3, which has no layout of its own here; it must still be accepted
    // as an object field.
    const uint32_t kinds[] = {I, R, S, B, V, C, O, 10 + 3};
    // A fixed seed repeats the same 300 lists at every run, so a failure can be reproduced.
    uint32_t seed = 12345;
    // Takes bits 16 to 30 of a linear congruential generator, because its low bits repeat after
    // short periods.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int round = 0; round < 300; round++) {
        std::vector<uint32_t> f(next() % 40);
        for (uint32_t &w : f)
            w = kinds[next() % 8];
        ASSERT_EQ(layout(1, f), 0);
        vlrectype *t = rt(1);
        // One entry per byte of the block, holding the field that claimed it or -1 while it is
        // free.
        std::vector<int> owner(t->size, -1);
        // A failed ASSERT leaves only this lambda, so the test goes on. The bound is checked
        // first, which keeps the loop inside owner.
        auto claim = [&](uint32_t from, uint32_t n, int who) {
            ASSERT_LE(from + n, t->size);
            for (uint32_t b = from; b < from + n; b++) {
                ASSERT_EQ(owner[b], -1) << "field " << who << " overlaps " << owner[b];
                owner[b] = who;
            }
        };
        // The count is claimed under number 1000, clear of the field numbers, which stay below 40.
        claim(4 * t->rcslot, 4, 1000);
        uint32_t last[8] = {0};
        int seen[8] = {0};
        for (size_t k = 0; k < f.size(); k++) {
            uint32_t code = VLTY_CODE(f[k]);
            uint32_t n = code == R ? 8 : code == B ? 1 : 4;
            uint32_t off = offset(1, (int)k);
            if (code == R) {
                EXPECT_EQ(off % 8, 0u);
            }
            claim(off, n, (int)k);
            // Groups the codes as the layout does. Variables, constraints and module types all
            // share kind 1, so their offsets must rise in declaration order across the three.
            int kind = code == R ? 0 : code == S ? 2 : code == I ? 3 : code == B ? 4 : 1;
            if (seen[kind]) {
                EXPECT_GT(off, last[kind]);
            }
            seen[kind] = 1;
            last[kind] = off;
        }
        EXPECT_EQ(t->size % (t->nreals ? 8 : 4), 0u);
    }
}

// Strings, integers and booleans alone use the plain operations, a real switches the comparison to
// the one with tolerance, and an object field selects the object variants even when reals are
// present too.
TEST_F(Records, LayoutChoosesTheOperationsByKind)
{
    ASSERT_EQ(layout(1, {I, S, B}), 0);
    EXPECT_EQ(te[1].create, (void *)rec_create);
    EXPECT_EQ(te[1].compare, (void *)rec_compare);
    ASSERT_EQ(layout(2, {I, R}), 0);
    EXPECT_EQ(te[2].copy, (void *)rec_copy);
    EXPECT_EQ(te[2].compare, (void *)rec_compare_r);
    ASSERT_EQ(layout(3, {R, O, C}), 0);
    EXPECT_EQ(te[3].create, (void *)rec_create_obj);
    EXPECT_EQ(te[3].del, (void *)rec_delete_obj);
    EXPECT_EQ(te[3].copy, (void *)rec_copy_obj);
    EXPECT_EQ(te[3].compare, (void *)rec_compare_obj);
    vlrectype *t = rt(3);
    ASSERT_EQ(t->nobjs, 2);
    EXPECT_EQ(t->nreals, 1);
    // The single real fills bytes 0 to 7, so the first object sits at byte 8, which is slot 2 in
    // 4-byte units.
    EXPECT_EQ(t->objfields[0].slot, 2u);
    EXPECT_EQ(t->objfields[0].typeindex, 0);
    EXPECT_EQ(t->objfields[0].create, (void *)obj_create);
    // The address of the module's context variable is recorded, not the value it holds at layout
    // time.
    EXPECT_EQ(t->objfields[0].ctxref, &g_modctx);
    // A constraint is a built-in kind: it brings its own field functions and has no entry in the
    // type table, hence type index -1.
    EXPECT_EQ(t->objfields[1].create, (void *)linctr_fieldcreate);
    EXPECT_EQ(t->objfields[1].copy, (void *)linctr_fieldcopy);
    // Without a comparison function for one field, comparing the whole record has to answer
    // VLTY_CMPFAIL.
    EXPECT_EQ(t->objfields[1].compare, nullptr);
    EXPECT_EQ(t->objfields[1].typeindex, -1);
}

TEST_F(Records, RefusedFieldTypes)
{
    // The codes sit at the edges of the valid range: 9 is just below the first module type, 18
    // just above the last. Code 14 is entry 4 itself, and a record holding itself would need
    // another one inside it without end.
    const struct {
        const char *what;
        std::vector<uint32_t> fields;
    } cases[] = {
        {"code 0", {I, 0}},
        {"code 7", {7}},
        {"code 9", {R, 9}},
        {"index equal to the type count", {10 + NTYPES}},
        {"index beyond the type count", {10 + NTYPES + 5}},
        {"the record itself", {I, 10 + 4}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The entry is wiped before each case, so the null layout expected below cannot depend on
        // the case before it.
        te[4] = vltypeentry{};
        EXPECT_EQ(layout(4, c.fields), 1);
        EXPECT_EQ(rt(4), nullptr);
    }
    /* the last entry of the table is a valid field type */
    EXPECT_EQ(layout(4, {10 + NTYPES - 1}), 0);
    /* structure bits do not change the kind: a word 0x3001 is an integer */
    EXPECT_EQ(layout(5, {VLTY_SET | I}), 0);
    EXPECT_EQ(rt(5)->nints, 1u);
}

TEST_F(Records, TooManyRealsOrObjects)
{
    // The limit lies between 65535 reals, which are refused, and 65534, which are accepted.
    std::vector<uint32_t> f(65535, R);
    EXPECT_EQ(layout(1, f), 1);
    f.pop_back();
    ASSERT_EQ(layout(1, f), 0);
    // 65534 reals take 524272 bytes; the 4-byte count behind them is rounded up to 8, which gives
    // 524280. The last real starts at 524264.
    EXPECT_EQ(rt(1)->size, 8u * 65534 + 8);
    EXPECT_EQ(offset(1, 65533), 8u * 65533);
    std::vector<uint32_t> o(65535, O);
    EXPECT_EQ(layout(2, o), 1);
}

/* ---- Create and release -------------------------------------------------------------- */

TEST_F(Records, ReferencesByTypeWord)
{
    ASSERT_EQ(layout(1, {I, R}), 0);
    // Type code 11 is entry 1, with the record bit added. The reference calls take this word,
    // while vlnewobj below is given the bare code.
    uint32_t word = VLTY_RECORD | 11;
    void *keep = create(1); /* the memory block stays in use */
    void *r = vlnewobj(ctx, 11, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(refcnt(r, 1), 1);
    vladdref(ctx, word, r);
    EXPECT_EQ(refcnt(r, 1), 2);
    vlrelease(ctx, word, r);
    EXPECT_EQ(refcnt(r, 1), 1);
    vlrelease(ctx, word, nullptr); /* nothing */
    vlrelease(ctx, word, r);
    void *again = create(1); /* the block went back and is taken again */
    // Getting the same address back is the evidence that the last release returned the block for
    // reuse.
    EXPECT_EQ(again, r);
    del(1, again);
    del(1, keep);
}

TEST_F(Records, ObjectFieldsAreMadeAndReleasedOnce)
{
    ASSERT_EQ(layout(1, {O, I, O, R}), 0);
    void *r = create(1);
    ASSERT_NE(r, nullptr);
    // One object for each of fields 0 and 2; the integer and the real need none.
    EXPECT_EQ(live().size(), 2u);
    EXPECT_EQ(seen_ctx(), g_modctx);
    Obj *a = at<Obj *>(r, 1, 0), *b = at<Obj *>(r, 1, 2);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->refs, 1);
    /* a second reference to the record does not touch its objects */
    EXPECT_EQ(((TRNMtypcreate)te[1].create)(ctx, nullptr, r, 1), r);
    EXPECT_EQ(a->refs, 1);
    // Takes back the reference added above: the count falls from 2 to 1 and the objects stay. The
    // second del is the one that releases them.
    del(1, r);
    EXPECT_EQ(live().size(), 2u);
    del(1, r);
    EXPECT_TRUE(live().empty());
}

TEST_F(Records, FailedCreationLeavesNothing)
{
    ASSERT_EQ(layout(1, {O, O, O}), 0);
    void *keep = vlrec_new(ctx, 11); /* the memory block stays in use */
    void *first = create(1);
    del(1, first);
    // Two objects get made before the third fails, so the creation must release both and give back
    // the record's own block.
    creates_left() = 2; /* the third object cannot be made */
    EXPECT_EQ(create(1), nullptr);
    EXPECT_EQ(live().size(), 3u); /* only those of keep */
    // The limit is lifted so that the next creation can show which block it receives.
    creates_left() = -1;
    void *again = create(1); /* the failed creation gave its block back */
    EXPECT_EQ(again, first);
    del(1, again);
    del(1, keep);
}

TEST_F(Records, NestedRecordsLaidOutInAnyOrder)
{
    /* entry 1 holds a record of entry 2, which is laid out afterwards */
    ASSERT_EQ(layout(1, {I, 12, O}), 0);
    // The inner type has no operations yet when the outer one is laid out, so null is recorded.
    // Creation still works once entry 2 has its layout, which means that the functions have to be
    // looked up again at use.
    EXPECT_EQ(rt(1)->objfields[0].create, nullptr);
    ASSERT_EQ(layout(2, {R, O}), 0);
    void *outer = create(1);
    ASSERT_NE(outer, nullptr);
    // The outer record makes the inner one along with itself: one object belongs to the outer
    // record and one to the inner.
    EXPECT_EQ(live().size(), 2u);
    void *inner = at<void *>(outer, 1, 1);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(refcnt(inner, 2), 1);
    at<double>(inner, 2, 0) = 1.5;
    at<Obj *>(inner, 2, 1)->value = 7;

    void *other = create(1);
    // The inner records differ in the real, 1.5 against 0, and in the object's value, 7 against 0,
    // so the comparison must reach into the nested record.
    EXPECT_EQ(cmp(1, outer, other), 0);
    EXPECT_EQ(copy(1, other, outer), 0);
    void *inner2 = at<void *>(other, 1, 1);
    EXPECT_NE(inner2, inner); /* filled, not shared */
    EXPECT_EQ(at<double>(inner2, 2, 0), 1.5);
    EXPECT_EQ(at<Obj *>(inner2, 2, 1)->value, 7);
    EXPECT_EQ(cmp(1, outer, other), 1);
    at<double>(inner2, 2, 0) = 1.5 + 1e-14; /* within the zero tolerance */
    EXPECT_EQ(cmp(1, outer, other), 1);
    EXPECT_EQ(cmp(1, outer, other, VLTY_OP_NE), 0);
    // A difference of 0.1 is far beyond the tolerance, so the same field now decides against
    // equality.
    at<double>(inner2, 2, 0) = 1.6;
    EXPECT_EQ(cmp(1, outer, other), 0);
    EXPECT_EQ(cmp(1, outer, other, VLTY_OP_NE), 1);
    del(1, other);
    del(1, outer);
}

/* ---- Copy -------------------------------------------------------------------------------- */

TEST_F(Records, PlainCopyKeepsTheTargetsCount)
{
    ASSERT_EQ(layout(1, {I, R, S, B}), 0);
    void *a = create(1), *b = create(1);
    at<int32_t>(a, 1, 0) = -4;
    at<double>(a, 1, 1) = 0.25;
    at<const char *>(a, 1, 2) = intern("txt");
    at<char>(a, 1, 3) = 1;
    // Brings the target's count to 2 while the source stays at 1; a copy that took the count along
    // with the other bytes would be noticed.
    vladdref(ctx, 11, b);
    EXPECT_EQ(copy(1, b, a), 0);
    EXPECT_EQ(refcnt(b, 1), 2);
    EXPECT_EQ(at<int32_t>(b, 1, 0), -4);
    EXPECT_EQ(at<double>(b, 1, 1), 0.25);
    EXPECT_STREQ(at<const char *>(b, 1, 2), "txt");
    EXPECT_EQ(at<char>(b, 1, 3), 1);
    EXPECT_EQ(copy(1, b, nullptr), 0); /* a null source clears */
    EXPECT_EQ(at<int32_t>(b, 1, 0), 0);
    EXPECT_EQ(at<double>(b, 1, 1), 0.0);
    EXPECT_EQ(refcnt(b, 1), 2);
    // A null target is reported as a failure, unlike a null source.
    EXPECT_EQ(copy(1, nullptr, a), 1);
    // Two releases, one for the creation and one for the reference added above.
    del(1, b);
    del(1, b);
    del(1, a);
}

TEST_F(Records, ObjectCopyFillsTheTargetsOwnObjects)
{
    ASSERT_EQ(layout(1, {O, I}), 0);
    void *a = create(1), *b = create(1);
    // The object pointers are noted before the copy, to prove later that the slots still refer to
    // the same objects.
    Obj *oa = at<Obj *>(a, 1, 0), *ob = at<Obj *>(b, 1, 0);
    oa->value = 9;
    at<int32_t>(a, 1, 1) = 3;
    EXPECT_EQ(copy(1, b, a), 0);
    EXPECT_EQ(at<Obj *>(b, 1, 0), ob);
    EXPECT_EQ(ob->value, 9);
    EXPECT_EQ(oa->refs, 1); /* never shared */
    EXPECT_EQ(at<int32_t>(b, 1, 1), 3);
    EXPECT_EQ(refcnt(b, 1), 1);
    /* a null source resets the objects in place */
    EXPECT_EQ(copy(1, b, nullptr), 0);
    EXPECT_EQ(at<Obj *>(b, 1, 0), ob);
    EXPECT_EQ(ob->value, 0);
    EXPECT_EQ(at<int32_t>(b, 1, 1), 0);
    /* a failing field copy: result 1, the bytes stay */
    oa->value = -1;
    at<int32_t>(a, 1, 1) = 8;
    // Object fields are copied before the plain bytes, so the refusal comes in time to leave the
    // integer at its old value 0 instead of 8.
    EXPECT_EQ(copy(1, b, a), 1);
    EXPECT_EQ(at<int32_t>(b, 1, 1), 0);
    del(1, a);
    del(1, b);
}

TEST_F(Records, VariablesCannotBeCopiedOrCompared)
{
    ASSERT_EQ(layout(1, {V, I}), 0);
    void *a = create(1), *b = create(1);
    vlmpvar *va = at<vlmpvar *>(a, 1, 0), *vb = at<vlmpvar *>(b, 1, 0);
    ASSERT_NE(va, nullptr);
    ASSERT_NE(vb, nullptr);
    EXPECT_NE(va, vb);
    EXPECT_EQ(va->refcnt, 1);
    at<int32_t>(a, 1, 1) = 5;
    EXPECT_EQ(copy(1, b, a), 1);
    EXPECT_EQ(at<int32_t>(b, 1, 1), 0); /* nothing moved */
    // Comparing a record with itself fails as well: equal addresses must not cut short the check
    // that the fields can be compared.
    EXPECT_EQ(cmp(1, a, b), VLTY_CMPFAIL);
    EXPECT_EQ(cmp(1, a, a), VLTY_CMPFAIL);
    // Raises the count to 2, so deleting the record leaves 1 and the variable can still be read
    // afterwards. The call to vardelref then gives up that reference.
    varaddref(ctx, va); /* held elsewhere too: outlives the record */
    del(1, a);
    EXPECT_EQ(va->refcnt, 1);
    vardelref(ctx, va);
    del(1, b);
}

TEST_F(Records, ConstraintFieldsAreAssignedInPlace)
{
    ASSERT_EQ(layout(1, {C, I}), 0);
    void *a = create(1), *b = create(1);
    vllinctr *ca = at<vllinctr *>(a, 1, 0), *cb = at<vllinctr *>(b, 1, 0);
    ASSERT_NE(ca, nullptr);
    EXPECT_EQ(ca->refcnt, 1);
    vlmpvar *v = newvar(ctx);
    // Gives the source the expression 2 * v, so that the copy has a coefficient to carry over.
    ca->exp = linexp_fromterm(ctx, term_new(ctx, v, 2.0));
    EXPECT_EQ(copy(1, b, a), 0);
    EXPECT_EQ(at<vllinctr *>(b, 1, 0), cb); /* its own constraint, now a copy */
    // Different expressions with the same coefficient: the terms were duplicated, so changing one
    // constraint leaves the other alone.
    EXPECT_NE(cb->exp, ca->exp);
    EXPECT_EQ(linexp_getcoef(ctx, cb->exp, v), 2.0);
    EXPECT_EQ(cmp(1, a, b), VLTY_CMPFAIL); /* constraints have no comparison */
    /* a null source leaves the constraint in place, empty */
    EXPECT_EQ(copy(1, b, nullptr), 0);
    EXPECT_EQ(at<vllinctr *>(b, 1, 0), cb);
    // Emptying drops the expression but not the constraint object, whose count stays at 1.
    EXPECT_EQ(cb->exp, nullptr);
    EXPECT_EQ(cb->refcnt, 1);
    del(1, a);
    del(1, b);
    // Only the reference held by this test remains once both records are gone.
    EXPECT_EQ(v->refcnt, 1); /* the terms gave their references back */
    vardelref(ctx, v);
}

/* ---- Compare ------------------------------------------------------------------------------ */

TEST_F(Records, ComparisonByKind)
{
    ASSERT_EQ(layout(1, {I, S, B}), 0);     /* whole block */
    ASSERT_EQ(layout(2, {R, I, R}), 0);     /* reals within tolerance */
    ASSERT_EQ(layout(3, {R, O, S}), 0);     /* objects */
    // Runs the same basic checks over the three comparison functions, with fresh records that are
    // equal in all fields.
    for (int t = 1; t <= 3; t++) {
        SCOPED_TRACE(t);
        void *a = create(t), *b = create(t);
        vladdref(ctx, 10 + t, a); /* counts differ: still equal */
        EXPECT_EQ(cmp(t, a, b), 1);
        EXPECT_EQ(cmp(t, a, b, VLTY_OP_NE), 0);
        EXPECT_EQ(cmp(t, a, a), 1);
        // Null is equal to null and different from a record, whichever comparison the type uses.
        EXPECT_EQ(cmp(t, nullptr, nullptr), 1);
        EXPECT_EQ(cmp(t, a, nullptr), 0);
        EXPECT_EQ(cmp(t, nullptr, b, VLTY_OP_NE), 1);
        // An operation other than equal or not equal is refused, even when both sides are the same
        // record.
        EXPECT_EQ(cmp(t, a, b, 0x2000), VLTY_CMPFAIL);
        EXPECT_EQ(cmp(t, a, a, 0x5000), VLTY_CMPFAIL);
        del(t, a);
        del(t, a);
        del(t, b);
    }
    void *a = create(1), *b = create(1);
    at<const char *>(a, 1, 1) = intern("x");
    EXPECT_EQ(cmp(1, a, b), 0);
    at<const char *>(b, 1, 1) = intern("x"); /* the same interned text */
    EXPECT_EQ(cmp(1, a, b), 1);
    at<char>(b, 1, 2) = 1;
    EXPECT_EQ(cmp(1, a, b, VLTY_OP_NE), 1);
    del(1, a);
    del(1, b);

    a = create(2), b = create(2);
    // In doubles the sum is 0.30000000000000004, about 6e-17 away from 0.3: equal within the
    // tolerance, different once it is set to 0.
    at<double>(a, 2, 2) = 0.1 + 0.2;
    at<double>(b, 2, 2) = 0.3;
    EXPECT_EQ(cmp(2, a, b), 1);
    ctx->zerotol = 0;
    EXPECT_EQ(cmp(2, a, b), 0);
    ctx->zerotol = VL_DEFZEROTOL;
    // The tolerance covers reals only; an integer that is off by 1 makes the records differ
    // although the reals match again.
    at<int32_t>(a, 2, 1) = 1;
    EXPECT_EQ(cmp(2, a, b), 0);
    del(2, a);
    del(2, b);

    a = create(3), b = create(3);
    at<Obj *>(a, 3, 1)->value = 2;
    EXPECT_EQ(cmp(3, a, b), 0);
    EXPECT_EQ(cmp(3, a, b, VLTY_OP_NE), 1);
    at<Obj *>(b, 3, 1)->value = 2;
    EXPECT_EQ(cmp(3, a, b), 1);
    // The objects are equal again at this point, so the NaN alone decides the result.
    at<double>(b, 3, 0) = NAN;
    EXPECT_EQ(cmp(3, a, b), 0); /* a NaN equals nothing */
    del(3, a);
    del(3, b);
}

/* ---- Field access ------------------------------------------------------------------------- */

TEST_F(Records, FieldEnumerationSkipsUnnamedAndStopsAtDot)
{
    // The null name is passed over, while the dot ends the enumeration: "after" is not reported
    // although it has an ordinary name.
    const char *names[5] = {"alpha", nullptr, "gamma", ".hidden", "after"};
    ASSERT_EQ(layout(1, {I, R, S, B, I}, names), 0);
    std::vector<std::string> got;
    std::vector<int> nums, types;
    const char *name = nullptr;
    int type = 0, num = 0;
    // The returned position is handed back to get the next field, and 0 ends the walk.
    for (int pos = TRNMgetnextfield(m, 0, 11, &name, &type, &num); pos;
         pos = TRNMgetnextfield(m, pos, 11, &name, &type, &num)) {
        got.push_back(name);
        nums.push_back(num);
        types.push_back(type);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"alpha", "gamma"}));
    // The numbers are field positions in the declaration, so the skipped field leaves a gap
    // between 0 and 2.
    EXPECT_EQ(nums, (std::vector<int>{0, 2}));
    EXPECT_EQ(types, (std::vector<int>{(int)I, (int)S}));
    EXPECT_EQ(vlgetnextfield(ctx, 0, 11, &name, &type, &num), 1);
    /* no names, a module type, an index outside the table */
    ASSERT_EQ(layout(2, {I}), 0);
    // Each of these ends at once with 0: a record without names, a module type that is no record,
    // code 18 past the table and code 9 before it.
    EXPECT_EQ(TRNMgetnextfield(m, 0, 12, &name, &type, &num), 0);
    EXPECT_EQ(TRNMgetnextfield(m, 0, 10, &name, &type, &num), 0);
    EXPECT_EQ(TRNMgetnextfield(m, 0, 10 + NTYPES, &name, &type, &num), 0);
    EXPECT_EQ(TRNMgetnextfield(m, 0, 9, &name, &type, &num), 0);
}

TEST_F(Records, FieldValuesThroughTheAccessors)
{
    ASSERT_EQ(layout(1, {B, R, S, I, O}), 0);
    void *r = create(1);
    int rt11 = (int)(VLTY_RECORD | 11);
    int32_t five = 5, n = -12;
    double x = 6.5;
    const char *s = intern("word");
    EXPECT_EQ(vlsetfieldval(ctx, rt11, r, 0, &five), 0);
    EXPECT_EQ(at<char>(r, 1, 0), 1); /* a boolean of 5 stores 1 */
    EXPECT_EQ(vlsetfieldval(ctx, rt11, r, 1, &x), 0);
    {
        /* a text from a module's own buffer: the field holds the model's copy */
        char buf[8];
        strcpy(buf, "word");
        const char *mine = buf;
        // The accessor takes the address of the value, so for a text this is the address of the
        // pointer.
        EXPECT_EQ(vlsetfieldval(ctx, rt11, r, 2, &mine), 0);
        strcpy(buf, "XXXX");
        // Compares addresses: overwriting the buffer must not matter, because the field refers to
        // the interned text.
        EXPECT_EQ((const char *)at<const char *>(r, 1, 2), s);
    }
    EXPECT_EQ(vlsetfieldval(ctx, rt11, r, 2, &s), 0);
    EXPECT_EQ(vlsetfieldval(ctx, rt11, r, 3, &n), 0);
    Obj *o = at<Obj *>(r, 1, 4);
    void *other = nullptr;
    // The record owns its objects, so replacing the reference would lose the old one; the slot
    // must be unchanged after the refusal.
    EXPECT_EQ(vlsetfieldval(ctx, rt11, r, 4, &other), 1); /* object field: refused */
    EXPECT_EQ(at<Obj *>(r, 1, 4), o);
    EXPECT_EQ(vlsetfieldval(ctx, rt11, r, 5, &n), 1);
    EXPECT_EQ(vlsetfieldval(ctx, rt11, nullptr, 3, &n), 1);

    vlcell v;
    // Fills the cell with a pattern, so a getter that wrote just the boolean's single byte would
    // leave the other bytes visible.
    v.u = 0xAAAAAAAAu;
    TRNMgetfieldval(m, rt11, r, 0, &v);
    EXPECT_EQ(v.i, 1);
    at<signed char>(r, 1, 0) = -1; /* the byte is sign-extended */
    vlgetfieldval(ctx, rt11, r, 0, &v);
    EXPECT_EQ(v.i, -1);
    TRNMgetfieldval(m, rt11, r, 1, &v);
    EXPECT_EQ(v.r, 6.5);
    TRNMgetfieldval(m, rt11, r, 2, &v);
    EXPECT_EQ(v.s, s);
    TRNMgetfieldval(m, rt11, r, 3, &v);
    EXPECT_EQ(v.i, -12);
    TRNMgetfieldval(m, rt11, r, 4, &v);
    EXPECT_EQ(v.p, (void *)o);
    v.i = 77;
    TRNMgetfieldval(m, rt11, r, 9, &v); /* no such field: untouched */
    EXPECT_EQ(v.i, 77);

    // The address of the slot is returned for all kinds, also for the string and the object, where
    // the slot holds a 4-byte reference.
    for (int k = 0; k < 5; k++)
        EXPECT_EQ(vlgetfieldref(ctx, rt11, r, k), (char *)r + offset(1, k)) << k;
    EXPECT_EQ(vlgetfieldref(ctx, rt11, r, 5), nullptr);
    EXPECT_EQ(vlgetfieldref(ctx, rt11, r, -1), nullptr);
    EXPECT_EQ(vlgetfieldref(ctx, 10, r, 0), nullptr); /* not a record type */
    del(1, r);
}

TEST_F(Records, TextFormOfRecords)
{
    // The dot name hides the last field from the printed form, as it does in the enumeration.
    const char *names[5] = {"a", "b", "c", "s", ".k"};
    ASSERT_EQ(layout(1, {I, R, B, S, I}, names), 0);
    const char *inner_names[3] = {nullptr, "r", "q"};
    ASSERT_EQ(layout(2, {I, 11, S}, inner_names), 0);
    te[1].typeword = te[2].typeword = VLTY_RECORD;
    void *r = create(1);
    at<int32_t>(r, 1, 0) = 1;
    at<double>(r, 1, 1) = 2.5;
    at<char>(r, 1, 2) = 1;
    at<int32_t>(r, 1, 4) = 99; /* hidden */
    // The arguments are pushed in order with the format last, so that it lies on top of the stack
    // when scprintf starts.
    auto print = [&](void *rec, int code) {
        return output([&] {
            push_p(rec);
            push_i(code);
            push_s("%T;");
            return scprintf(ctx);
        });
    };
    // The string field is still null here and prints as an empty text between its quotes.
    EXPECT_EQ(print(r, 11), "[a=1 b=2.5 c=true s=`'];");
    at<const char *>(r, 1, 3) = intern("x y");
    EXPECT_EQ(print(r, 11), "[a=1 b=2.5 c=true s=`x y'];");
    /* an unnamed first field: no blank before the first printed one */
    void *outer = create(2);
    // The inner record of code 11 is printed in brackets of its own, with its hidden field left
    // out there as well.
    EXPECT_EQ(print(outer, 12), "[r=[a=0 b=0 c=false s=`'] q=`'];");
    EXPECT_EQ(print(nullptr, 11), "(nil);");
    del(2, outer);
    del(1, r);
}

/* ---- The record service ------------------------------------------------------------------- */

TEST_F(Records, ServiceForArrays)
{
    ASSERT_EQ(layout(1, {O, R}), 0);
    EXPECT_TRUE(vlrec_isrecord(ctx, 11));
    EXPECT_FALSE(vlrec_isrecord(ctx, 10));
    EXPECT_FALSE(vlrec_isrecord(ctx, 3));
    EXPECT_EQ(vlrec_new(ctx, 10), nullptr);
    // The service accepts the type with or without the record bit; both forms name entry 1.
    void *a = vlrec_new(ctx, VLTY_RECORD | 11), *b = vlrec_new(ctx, 11);
    ASSERT_NE(a, nullptr);
    at<double>(a, 1, 1) = 2.0;
    at<Obj *>(a, 1, 0)->value = 4;
    EXPECT_EQ(vlrec_compare(ctx, 11, a, b, VLTY_OP_NE), 1);
    EXPECT_EQ(vlrec_copy(ctx, 11, b, a), 0);
    EXPECT_EQ(vlrec_compare(ctx, 11, a, b, VLTY_OP_EQ), 1);
    // Code 10 is a module type and no record, so the service declines it instead of calling the
    // type's own comparison.
    EXPECT_EQ(vlrec_compare(ctx, 10, a, b, VLTY_OP_EQ), VLTY_CMPFAIL);
    EXPECT_EQ(vlrec_copy(ctx, 11, b, nullptr), 0);
    EXPECT_EQ(at<double>(b, 1, 1), 0.0);
    vlrec_release(ctx, 11, a);
    vlrec_release(ctx, 11, b);
    // Releasing null is allowed and does nothing.
    vlrec_release(ctx, 11, nullptr);
}

} // namespace
