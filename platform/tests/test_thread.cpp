// Tests of the threads and events of the operating-system layer: one waiter
// per setting of an auto-reset event, all waiters of a manual-reset one,
// waits that give up, and threads ordered by events only.
#include "plat_thread.h"

#include <gtest/gtest.h>

#include <atomic>

TEST(PlatEvent, AutoResetLetsOneWaitThroughPerSetting)
{
    plat_event ev;
    ASSERT_EQ(plat_event_init(&ev, 1, 0), 0);
    EXPECT_EQ(plat_event_wait(&ev, 0), 0); // not set: gives up at once
    EXPECT_EQ(plat_event_wait(&ev, 1), 0); // a short limit runs out too
    plat_event_set(&ev);
    plat_event_set(&ev); // setting twice is one setting
    EXPECT_EQ(plat_event_wait(&ev, -1), 1);
    EXPECT_EQ(plat_event_wait(&ev, 0), 0); // cleared by the wait
    plat_event_set(&ev);
    plat_event_reset(&ev);
    EXPECT_EQ(plat_event_wait(&ev, 0), 0);
    plat_event_destroy(&ev);
}

TEST(PlatEvent, ManualResetStaysSetForEveryWaiter)
{
    plat_event ev;
    ASSERT_EQ(plat_event_init(&ev, 0, 1), 0);
    EXPECT_EQ(plat_event_wait(&ev, 0), 1);
    EXPECT_EQ(plat_event_wait(&ev, -1), 1);
    plat_event_reset(&ev);
    EXPECT_EQ(plat_event_wait(&ev, 0), 0);
    plat_event_destroy(&ev);
}

struct pingpong {
    plat_event ping, pong;
    std::atomic<int> rounds{0};
};

static void ponger(void *p)
{
    pingpong *pp = (pingpong *)p;
    for (int i = 0; i < 100; i++) {
        plat_event_wait(&pp->ping, -1);
        pp->rounds++;
        plat_event_set(&pp->pong);
    }
}

TEST(PlatThread, ThreadsTakeTurnsThroughEvents)
{
    pingpong pp;
    ASSERT_EQ(plat_event_init(&pp.ping, 1, 0), 0);
    ASSERT_EQ(plat_event_init(&pp.pong, 1, 0), 0);
    plat_thread t;
    ASSERT_EQ(plat_thread_start(&t, ponger, &pp), 0);
    for (int i = 0; i < 100; i++) {
        plat_event_set(&pp.ping);
        ASSERT_EQ(plat_event_wait(&pp.pong, -1), 1);
        EXPECT_EQ(pp.rounds.load(), i + 1); // the other side moved exactly once
    }
    plat_thread_join(&t);
    plat_event_destroy(&pp.ping);
    plat_event_destroy(&pp.pong);
}
