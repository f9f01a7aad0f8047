// The run context's events, the run's problems, the per-thread problem
// stacks and progress records, on real optimizer problems.
#include <gtest/gtest.h>

#include <thread>

#include "run_context.h"
#include "run_params.h"
#include "trns.h"

using namespace qen;

namespace {
// Only TheRunsProblem uses this fixture, because it needs real problem handles to compare; the
// other tests here are plain TESTs and run without initialising the optimizer library.
class RunContextTest : public ::testing::Test {
protected:
  TRNSprob a = nullptr, b = nullptr, c = nullptr;
  void SetUp() override {
    ASSERT_EQ(TRNSinit(nullptr), 0);
    ASSERT_EQ(TRNScreateprob(&a), 0);
    ASSERT_EQ(TRNScreateprob(&b), 0);
    ASSERT_EQ(TRNScreateprob(&c), 0);
  }
  void TearDown() override {
    // The problems go before TRNSfree, since they belong to the library that call shuts down.
    for (TRNSprob p : {a, b, c}) EXPECT_EQ(TRNSdestroyprob(p), 0);
    EXPECT_EQ(TRNSfree(), 0);
  }
};
} // namespace

TEST(RunContextEvents, InitialStatesAndTheWaitForRunOrUnload) {
  RunContext rc;
  // A timeout of 0 polls without blocking: 1 means the event was signalled, 0 that it was not.
  EXPECT_EQ(plat_event_wait(&rc.continueEvent, 0), 0);
  EXPECT_EQ(plat_event_wait(&rc.consoleInputEvent, 0), 1);
  EXPECT_EQ(plat_event_wait(&rc.runEvent, 0), 0);
  EXPECT_EQ(plat_event_wait(&rc.unloadEvent, 0), 0);
  EXPECT_EQ(plat_event_wait(&rc.unloadDoneEvent, 0), 1);
  EXPECT_EQ(plat_event_wait(&rc.unloadDoneEvent, 0), 0);   /* auto-reset */
  EXPECT_EQ(plat_event_wait(&rc.threadFinishedEvent, 0), 0);
  EXPECT_TRUE(rc.idle);
  // With neither event set the wait runs out after 20 ms and returns -1; 0 stands for unload and 1
  // for run.
  EXPECT_EQ(rc.waitRunOrUnload(20), -1);
  rc.signalRun();
  rc.signalUnload();
  // Both events are pending here. Each wait consumes just the one it reports, so the run request
  // survives for the next call and the third call times out.
  EXPECT_EQ(rc.waitRunOrUnload(0), 0);    /* unload comes first */
  EXPECT_EQ(rc.waitRunOrUnload(0), 1);
  EXPECT_EQ(rc.waitRunOrUnload(20), -1);
  std::thread t([&] { rc.signalRun(); });
  // A timeout of -1 waits without limit. The signal stays pending until consumed, so the result is
  // 1 whether the thread signals before or after this wait begins.
  EXPECT_EQ(rc.waitRunOrUnload(-1), 1);
  t.join();
}

TEST_F(RunContextTest, TheRunsProblem) {
  RunContext rc;
  EXPECT_EQ(rc.runProblem(), nullptr);
  rc.setMasterProblem(a);
  EXPECT_EQ(rc.runProblem(), a);
  // The run problem takes precedence over the master problem, which was the answer while no run
  // problem was set.
  rc.setRunProblem(b);
  EXPECT_EQ(rc.runProblem(), b);
  rc.selectedSolution = 3;
  rc.clearRunState();
  // Null here means that clearing drops the master problem too; otherwise a would be returned
  // again.
  EXPECT_EQ(rc.runProblem(), nullptr);
  EXPECT_EQ(rc.selectedSolution, 1);
}

TEST(RunContextValues, TheOptimizerModulesProblemParameter) {
  struct Case {
    const char *value;
    bool ok;
    uintptr_t ptr;
  };
  // The first word must carry a 0x or 0X prefix, be hexadecimal to its end and be non-zero;
  // whatever follows it is ignored.
  const Case cases[] = {
      {"0x1a2b3c4d 0 0", true, 0x1a2b3c4d},
      {"   0X1A2B3C4D more words", true, 0x1a2b3c4d},
      {"0x00007f0012345678 0x0 0x0", true, uintptr_t(0x7f0012345678ull)},
      {"1a2b3c4d", false, 0},
      {"0x0 0 0", false, 0},
      {"", false, 0},
      {"0x", false, 0},
      {"0x12zz", false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    uintptr_t p = 0;
    EXPECT_EQ(parseProblemParameter(c.value, &p), c.ok);
    if (c.ok) { EXPECT_EQ(p, c.ptr); }
  }
}

/* The enumerator and pool of the same value: its second and third words. */
TEST(RunContextValues, TheSolutionHandlesOfTheProblemParameter) {
  struct Case {
    const char *value;
    bool ok;
    uintptr_t enumerator, pool;
  };
  // All three words must be non-zero hexadecimal numbers. The 17-digit word is refused because it
  // does not fit in 64 bits.
  const Case cases[] = {
      {"0x1a2b 0x3c4d 0x5e6f", true, 0x3c4d, 0x5e6f},
      {"  0X1A2B   0X3C4D\t0X5E6F more", true, 0x3c4d, 0x5e6f},
      {"1a2b 3c4d 5e6f", true, 0x3c4d, 0x5e6f},      /* the prefix may be left out */
      {"0x00007f0012345678 0x7f0012340000 0x7f0012350000", true, uintptr_t(0x7f0012340000ull),
       uintptr_t(0x7f0012350000ull)},
      {"0x1a2b 0 0", false, 0, 0},                   /* no enumeration */
      {"0x1a2b 0x3c4d 0", false, 0, 0},              /* a "0" ends the reading */
      {"0 0x3c4d 0x5e6f", false, 0, 0},
      {"0x1a2b 0x0 0x5e6f", false, 0, 0},
      {"0x1a2b 0x3c4d", false, 0, 0},
      {"", false, 0, 0},
      {"0x1a2b 0x 0x5e6f", false, 0, 0},
      {"0x1a2b 0x3c4g 0x5e6f", false, 0, 0},
      {"0x1a2b 0x11112222333344445 0x5e6f", false, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    // The marks 7 and 9 show that a failed parse writes neither output: "0x1a2b 0x3c4d 0" has a
    // good enumerator, yet e stays 7.
    uintptr_t e = 7, pool = 9;
    EXPECT_EQ(parseSolutionHandles(c.value, &e, &pool), c.ok);
    EXPECT_EQ(e, c.ok ? c.enumerator : 7u);
    EXPECT_EQ(pool, c.ok ? c.pool : 9u);
  }
}
