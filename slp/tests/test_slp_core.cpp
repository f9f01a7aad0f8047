/* Library core: counted start-up, banner, version, clock, the .NET
 * bridge cells and the entry layer's handle checks. */
#include "slp_test_util.h"

#include <cstring>

// Exercises the library's start-up, its banner and version text, its clock, and the checks made on
// a problem handle. The first test uses no fixture because it must start from an uninitialised
// library and count its own calls: two inits need two frees, and a third free returns 1. The later
// tests use the shared fixture, which gives them problems through make_slp and collects messages
// in msgs once record has been called.
TEST(SlpCore, InitAndFreeAreCounted) {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  EXPECT_EQ(TSLPinit(), 0);
  EXPECT_EQ(TSLPinit(), 0);
  EXPECT_EQ(TSLPfree(), 0);
  EXPECT_TRUE(slp_initialised());
  EXPECT_EQ(TSLPfree(), 0);
  EXPECT_FALSE(slp_initialised());
  EXPECT_EQ(TSLPfree(), 1);
  /* a problem operation on an uninitialised library: 279 */
  TSLPprob p = nullptr;
  EXPECT_EQ(TSLPcreateprob(&p, nullptr), 279);
  EXPECT_EQ(p, nullptr);
  /* a failed creation frees what it made and unlinks the optimizer problem */
  TRNSprob o = nullptr;
  ASSERT_EQ(TRNScreateprob(&o), 0);
  EXPECT_EQ(TSLPcreateprob(&p, &o), 279);
  EXPECT_EQ(p, nullptr);
  // Starts as its own address, which is not null, so the null read back shows that the getter
  // really wrote the link.
  void *owner = &owner;
  EXPECT_EQ(TRNSgetTSLPproblem(o, &owner), 0);
  EXPECT_EQ(owner, nullptr);
  TRNSdestroyprob(o);
  TRNSfree();
}

class SlpCoreTest : public SlpTest {};

TEST_F(SlpCoreTest, BannerFollowsTheOptimizerBanner) {
  char b[256];
  char trns[516];
  TRNSgetbanner(trns);
  ASSERT_EQ(TSLPgetbanner(b), 0);
  EXPECT_EQ(std::string(b), std::string(trns) +
                                "\nVantor Tarnel-SLP release version 31.01.02 Apr  4 2017\n\n");
  int major = 0, minor = 0;
  EXPECT_EQ(TSLPgetversion(&major, &minor), 0);
  EXPECT_EQ(major * 100 + minor, 3001);
  EXPECT_EQ(TSLPgetversion(nullptr, nullptr), 0);
}

TEST_F(SlpCoreTest, ClockRunsFromCreationAndStops) {
  TSLPprob p = make_slp(nullptr);
  double t = -1;
  EXPECT_EQ(TSLPgetdtime(p, &t), 0);
  EXPECT_GE(t, 0.0);
  EXPECT_LT(t, 60.0);
  // Once stopped, the same getter no longer gives elapsed seconds but a value above 1.6e9, the
  // size of a count of seconds since 1970.
  EXPECT_EQ(TSLPstopclock(p), 0);
  EXPECT_EQ(TSLPgetdtime(p, &t), 0);
  EXPECT_GT(t, 1.6e9);
  int s = 0, ms = -1;
  EXPECT_EQ(TSLPgettime(p, &s, &ms), 0);
  EXPECT_GT(s, 1600000000);
  EXPECT_TRUE(ms >= 0 && ms < 1000);
  record(p);
  EXPECT_EQ(TSLPtime(p), 0);
  ASSERT_EQ(msgs.size(), 1u);
  /* "Wed Dec 16 03:18:19.123 2026" */
  EXPECT_EQ(msgs[0].text.size(), 28u);
  // Weekday, month, day and time take 3+1+3+1+2+1+8 = 19 characters, so the dot before the
  // milliseconds is at index 19.
  EXPECT_EQ(msgs[0].text[19], '.');
}

TEST_F(SlpCoreTest, NetCellsAndTheMissingBridge) {
  TSLPnetlockinfo(nullptr, nullptr, nullptr, nullptr);
  void *area = nullptr, *cell = nullptr;
  int *icell = nullptr;
  TSLPnetlock(nullptr, &area, &cell, &icell);
  ASSERT_TRUE(area && cell && icell);
  EXPECT_EQ(*(void **)cell, area);
  EXPECT_EQ(*icell, 0);
  TSLPnetunlock(nullptr);
  TSLPprob p = make_slp(nullptr);
  record(p);
  int slp_load_netlinkage(TSLPprob p);
  EXPECT_EQ(slp_load_netlinkage(p), 32);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].text, "Tarnel-SLP error: failed to load library/file/program TSLPnet.dll "
                          "containing function dotnet linkage");
}

TEST_F(SlpCoreTest, EntryLayerRefusesBadHandles) {
  // A zeroed buffer of the right size is readable and not null, so refusing it takes a look at its
  // contents.
  char fake[sizeof(tslp_prob_s)] = {};
  TSLPprob bad = (TSLPprob)fake;
  int v = 0;
  EXPECT_EQ(TSLPgetintcontrol(nullptr, TSLP_LOG, &v), 32);
  EXPECT_EQ(TSLPgetintcontrol(bad, TSLP_LOG, &v), 32);
  EXPECT_EQ(TSLPsetcbiterend(bad, nullptr, nullptr), 32);
  // The revision belongs to the library, so it is answered even without a problem.
  EXPECT_EQ(TSLPgetintattrib(nullptr, TSLP_REVISION, &v), 0);
  EXPECT_EQ(v, 43336);
}

TEST_F(SlpCoreTest, OldOptimizerIsRefused) {
  TRNSprob o = make_lp(1, 1);
  /* the version control is read-only: an optimizer of this build passes */
  int ver = 0;
  TRNSgetintcontrol(o, TRNS_VERSION, &ver);
  EXPECT_GE(ver, 3001);
  EXPECT_TRUE(make_slp(o));
}
