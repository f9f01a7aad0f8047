/*
 * Tests of the extra-reference counts of module-type objects: creation,
 * deletion at the last reference only, objects never counted, the per-type
 * counters, and objects sharing one chain of the model's table.
 */
#include <gtest/gtest.h>

#include <map>

#include "vlextref.h"
#include "vlmem.h"
#include "vlmodel.h"

namespace {

std::map<void *, int> g_deleted;
int g_created;
char g_newobj[16];

void *fake_create(TRNMcontext *, void *libctx, void *ref, int typnum)
{
    EXPECT_EQ(ref, nullptr);
    EXPECT_EQ(libctx, (void *)g_newobj);
    g_created++;
    return g_newobj;
}

void fake_delete(TRNMcontext *, void *, void *obj, int)
{
    g_deleted[obj]++;
}

const TRNMdsotyp k_type = {"tobj", 1, 0, fake_create, fake_delete, nullptr,
                           nullptr, nullptr, nullptr};

const TRNMdsotyp *type_of(TRNMcontext *, int typnum)
{
    return typnum < 3 ? &k_type : nullptr;
}

class ExtRef : public ::testing::Test {
protected:
    TRNMmodel model{};
    TRNMcontext ctx{};
    alignas(4) char objects[3 * VLEXTREF_NBUCKETS * 4];
    void *obj(int i) { return objects + i * VLEXTREF_NBUCKETS * 4; }
    vlextreftab *table() { return (vlextreftab *)model.extrefs; }

    void SetUp() override
    {
        vlinitmeman(&model.own, VLMEM_DEFBLKSIZE, VLMEM_RECYCLING_ALIGNED);
        model.nbtypes = 3;
        ctx.model = &model;
        g_deleted.clear();
        g_created = 0;
        vlsetextreftype(type_of);
    }
    void TearDown() override
    {
        vlsetextreftype(nullptr);
        vlclearmeman(&model.own);
    }
};

TEST_F(ExtRef, NullObjectCreatesWithoutTable)
{
    EXPECT_EQ(extref_add(&ctx, g_newobj, nullptr, 1), (void *)g_newobj);
    EXPECT_EQ(g_created, 1);
    EXPECT_EQ(model.extrefs, nullptr);
}

TEST_F(ExtRef, DeletedAtTheLastReference)
{
    EXPECT_EQ(extref_add(&ctx, nullptr, obj(0), 2), obj(0));
    ASSERT_NE(table(), nullptr);
    EXPECT_EQ(table()->counters, (int32_t *)(table()->buckets + VLEXTREF_NBUCKETS));
    EXPECT_EQ(table()->counters[2], 1);
    extref_release(&ctx, nullptr, obj(0), 2);
    EXPECT_EQ(g_deleted[obj(0)], 0) << "one reference is left";
    extref_release(&ctx, nullptr, obj(0), 2);
    EXPECT_EQ(g_deleted[obj(0)], 1);
    EXPECT_EQ(table()->counters[2], 0);
    EXPECT_EQ(table()->buckets[(uintptr_t)obj(0) / 4 % VLEXTREF_NBUCKETS], nullptr);
}

TEST_F(ExtRef, UncountedObjectsAreDeletedAtOnce)
{
    extref_release(&ctx, nullptr, obj(0), 0);
    EXPECT_EQ(g_deleted[obj(0)], 1);
    EXPECT_EQ(model.extrefs, nullptr) << "no table made for a release";

    /* With a table, a type whose counter is 0 deletes without searching,
     * even for an object that has an entry under another type. */
    extref_add(&ctx, nullptr, obj(1), 1);
    extref_release(&ctx, nullptr, obj(1), 0);
    EXPECT_EQ(g_deleted[obj(1)], 1);
    EXPECT_EQ(table()->counters[1], 1);
    /* A counted type and an object without entry: deleted at once. */
    extref_release(&ctx, nullptr, obj(2), 1);
    EXPECT_EQ(g_deleted[obj(2)], 1);
}

TEST_F(ExtRef, ObjectsOfOneChainKeepSeparateCounts)
{
    /* Addresses 4036 bytes apart fall into one bucket. */
    uint32_t b = (uintptr_t)obj(0) / 4 % VLEXTREF_NBUCKETS;
    ASSERT_EQ((uintptr_t)obj(1) / 4 % VLEXTREF_NBUCKETS, b);
    extref_add(&ctx, nullptr, obj(0), 1);
    extref_add(&ctx, nullptr, obj(1), 1);
    extref_add(&ctx, nullptr, obj(0), 1); /* obj 0: three references */
    vlextrefent *head = table()->buckets[b];
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->object, obj(1)) << "new entries go to the front";
    ASSERT_NE(head->next, nullptr);
    EXPECT_EQ(head->next->object, obj(0));
    EXPECT_EQ(head->next->count, 3);
    EXPECT_EQ(table()->counters[1], 2);

    extref_release(&ctx, nullptr, obj(1), 1);
    extref_release(&ctx, nullptr, obj(1), 1);
    EXPECT_EQ(g_deleted[obj(1)], 1);
    EXPECT_EQ(g_deleted[obj(0)], 0);
    for (int i = 0; i < 2; i++)
        extref_release(&ctx, nullptr, obj(0), 1);
    EXPECT_EQ(g_deleted[obj(0)], 0);
    extref_release(&ctx, nullptr, obj(0), 1);
    EXPECT_EQ(g_deleted[obj(0)], 1);
    EXPECT_EQ(table()->counters[1], 0);
    EXPECT_EQ(table()->buckets[b], nullptr);
}

} // namespace
