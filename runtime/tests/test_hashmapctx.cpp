// Hash maps of a run context, reached through the native-interface slots:
// they live in the model's memories and work like the plain maps.
#include "modelfixture.h"
#include "trnm_ni.h"
#include "vlhash.h"

#include <gtest/gtest.h>

using namespace modeltest;

class HashMapCtx : public ModelTest {};

TEST_F(HashMapCtx, SlotsMakeAndUseMapsInTheModelsMemory)
{
    TRNMmodel *m = make_model("hm");
    ASSERT_NE(m, nullptr);
    vltmpctx tmp;
    vlinittmpctx(&tmp, m);
    TRNMcontext &ctx = tmp.ctx;
    EXPECT_EQ(vlhmnewctx(nullptr, 16), nullptr);
    vlhashmap *map = vlhmnewctx(&ctx, 16);
    ASSERT_NE(map, nullptr);
    for (uint32_t k = 1; k <= 100; k++)
        vlhmsetctx(&ctx, map, k * 7, k, VLHM_SET);
    EXPECT_EQ(vlhmgetctx(&ctx, map, 70), 10u);
    EXPECT_EQ(vlhmgetctx(&ctx, map, 71), 0u);
    EXPECT_EQ(vlhmfindctx(&ctx, map, 71, VLHM_REPLACE), nullptr);
    *vlhmfindctx(&ctx, map, 71, VLHM_SET) = 5;
    EXPECT_EQ(vlhmgetctx(&ctx, map, 71), 5u);
    uint32_t keys[200];
    uintptr_t values[200];
    EXPECT_EQ(vlhmdumpctx(&ctx, map, keys, values, 200), 101u);
    EXPECT_EQ(vlhmdelctx(&ctx, map), 0);
    EXPECT_EQ(vlhmdelctx(&ctx, nullptr), -1);
    vldonetmpctx(&tmp);
    TRNMunloadmod(m);
}
