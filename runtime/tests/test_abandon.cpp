/*
 * Giving up a model whose run was abandoned on its thread (TRNMabandonmod):
 * the run left by a jump out of the interpreter while it held the runtime's
 * lock, as a host's fault guard leaves it. The lock is given back, the
 * model's name is free for the next model, the list no longer holds it and
 * the shut-down leaves it alone.
 */
#include <setjmp.h>

#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "modelfixture.h"
#include "trnm_rt.h"
#include "vlloader.h"

using namespace modeltest;

namespace {

jmp_buf g_abandon;
TRNMmodel *g_kept; /* the abandoned model: referenced, never freed */

/* A run that takes the lock twice and never comes back. */
void abandonedRun(TRNMmodel *m)
{
    body() = [](TRNMcontext *, uint32_t *, vlcell *, int) -> int {
        vl_dblock();
        vl_dblock();
        longjmp(g_abandon, 1);
    };
#if defined(__SANITIZE_ADDRESS__)
    /* what the abandoned frames held is lost by design */
    __lsan_disable();
#endif
    if (setjmp(g_abandon) == 0) {
        int exitcode = 0;
        TRNMrunmod(m, &exitcode, nullptr);
        ADD_FAILURE() << "the run came back";
    }
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    body() = nullptr;
}

bool listed(TRNMmodel *m)
{
    for (TRNMmodel *o = TRNMgetnextmod(nullptr); o; o = TRNMgetnextmod(o))
        if (o == m)
            return true;
    return false;
}

} // namespace

TEST_F(ModelTest, AnAbandonedModelGivesBackTheLockAndItsName)
{
    TRNMmodel *m = make_model("same");
    g_kept = m;
    abandonedRun(m);
    EXPECT_EQ(vl_dbdepth(), 2);
    EXPECT_TRUE(TRNMisrunmod(m)); /* as the runtime saw it at the jump */

    /* a new model of that name is refused while the abandoned one runs */
    TRNMmodel *next = make_model("other");
    EXPECT_EQ(namemodel(nullptr, next, "same"), 1);

    TRNMabandonmod(m);
    EXPECT_EQ(vl_dbdepth(), 0);
    bool taken = false;
    std::thread([&] {
        vl_dblock(); /* free for every thread again */
        taken = true;
        vl_dbunlock();
    }).join();
    EXPECT_TRUE(taken);
    EXPECT_FALSE(listed(m));
    EXPECT_TRUE(listed(next));
    EXPECT_EQ(namemodel(nullptr, next, "same"), 0);
    EXPECT_STREQ(next->name, "same");
    /* the shut-down unloads the listed model only (TearDown: list empty) */
}

TEST_F(ModelTest, AbandoningAnIdleOrUnlistedModelOnlyDropsItFromTheList)
{
    TRNMabandonmod(nullptr); /* nothing */
    TRNMmodel *m = make_model("idle");
    TRNMabandonmod(m);
    EXPECT_FALSE(listed(m));
    TRNMabandonmod(m); /* not listed any more: nothing */
    EXPECT_EQ(vl_dbdepth(), 0);
    vl_dblock(); /* the lock was never held by the idle model's thread */
    vl_dbunlock();
    vlfreemodelrec(m);
}
