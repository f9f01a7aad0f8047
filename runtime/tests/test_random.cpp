/*
 * The random generator (the minimal-standard step against its published
 * check value, seeding by built-in 3, the draws of unseeded models and of
 * the process) and the clock built-ins 156-158 (UTC against time(), local
 * time under a fixed time zone).
 */
#include "bifixture.h"

#include <math.h>
#include <stdlib.h>
#include <time.h>

#include <vector>

using namespace bitest;

namespace {

class Random : public BiTest {
  protected:
    void seed(int s)
    {
        push_i(s);
        EXPECT_EQ(scsetrandseed(ctx), 0);
        EXPECT_EQ(depth(), 0);
    }
    std::vector<double> draws(int n)
    {
        std::vector<double> v;
        for (int k = 0; k < n; k++)
            v.push_back(vlrandom(ctx));
        return v;
    }
};

TEST_F(Random, MinimalStandardCheckValue)
{
    int32_t x = 1;
    for (int k = 0; k < 10000; k++)
        x = vlrandstep(x);
    EXPECT_EQ(x, 1043618065);
}

TEST_F(Random, SeedsGiveReproducibleSequences)
{
    seed(1);
    std::vector<double> one = draws(50);
    seed(0);
    EXPECT_EQ(draws(50), one) << "seed 0 counts as 1";
    seed(5);
    std::vector<double> five = draws(50);
    seed(-5);
    EXPECT_EQ(draws(50), five);
    EXPECT_NE(one, five);
    seed(1);
    EXPECT_EQ(draws(50), one);
    /* Seeding throws one draw away: the first value is the second draw of a
     * freshly seeded state. */
    vlrandstate st;
    vlrandseed(&st, 1);
    vlranddraw(&st);
    EXPECT_EQ(vlranddraw(&st), one[0]);
}

TEST_F(Random, DrawsLieStrictlyBetweenZeroAndOne)
{
    int seeds[] = {1, 2147483647, -2147483647 - 1, 123456789, 16807};
    for (int s : seeds) {
        seed(s);
        double lo = 1, hi = 0;
        for (double d : draws(20000)) {
            lo = d < lo ? d : lo;
            hi = d > hi ? d : hi;
        }
        EXPECT_GT(lo, 0.0) << s;
        EXPECT_LT(hi, 1.0) << s;
        EXPECT_LT(lo, 0.01) << s << ": the generator must not be stuck";
        EXPECT_GT(hi, 0.99) << s;
    }
    for (int k = 0; k < 1000; k++) {
        double d = vlrandom(nullptr);
        ASSERT_GT(d, 0.0);
        ASSERT_LT(d, 1.0);
    }
}

TEST_F(Random, UnseededModelsDrawDifferentSequences)
{
    ASSERT_EQ(m->randstate, nullptr);
    std::vector<double> first = draws(5);
    ASSERT_NE(m->randstate, nullptr);
    m->randstate = nullptr; /* what the reset at the start of a run does */
    std::vector<double> second = draws(5);
    EXPECT_NE(first, second);
}

/* ---- Clock ---------------------------------------------------------------------------- */

class Clock : public BiTest {
  protected:
    /* 156, 157 and 158 one after the other: days, milliseconds, seconds. */
    void read(int *days, int *millis, double *secs)
    {
        ASSERT_EQ(scgetdate(ctx), 0);
        ASSERT_EQ(scgettime(ctx), 0);
        ASSERT_EQ(scgetclock(ctx), 0);
        ASSERT_EQ(depth(), 3);
        *secs = ctx->top->r;
        *millis = ctx->top[-1].i;
        *days = ctx->top[-2].i;
        ctx->top = ctx->base;
    }
};

TEST_F(Clock, UtcAndLocalTime)
{
    const char *saved = getenv("TZ");
    std::string keep = saved ? saved : "";
    setenv("TZ", "XYZ+05", 1); /* five hours behind UTC, no daylight saving */
    tzset();
    int days, millis;
    double secs;
    ctx->flags |= VLCTX_UTC;
    read(&days, &millis, &secs);
    EXPECT_NEAR(secs, (double)time(nullptr), 2.0);
    EXPECT_NEAR(days * 86400.0 + millis / 1000.0, secs, 1.0);
    EXPECT_GE(millis, 0);
    EXPECT_LT(millis, 86400000);
    ctx->flags &= ~(uint32_t)VLCTX_UTC;
    read(&days, &millis, &secs);
    EXPECT_NEAR(days * 86400.0 + millis / 1000.0, secs - 5 * 3600.0, 1.0);
    EXPECT_NEAR(secs, (double)time(nullptr), 2.0) << "158 is UTC always";
    if (saved)
        setenv("TZ", keep.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(Clock, NoRoomForTheResult)
{
    ctx->top = ctx->limit;
    EXPECT_EQ(scgetdate(ctx), VLST_NOROOM);
    EXPECT_EQ(scgettime(ctx), VLST_NOROOM);
    EXPECT_EQ(scgetclock(ctx), VLST_NOROOM);
    EXPECT_EQ(ctx->top, ctx->limit);
    ctx->top = ctx->base;
}

} // namespace
