// A submodel that does not stop: the release of its Model gives up after a
// bounded wait with an error instead of waiting for ever, and the record
// and context its thread still uses are kept. The submodel is held inside
// a callback stream of this test, which tells the master that it is there
// and lets it go only when the test says so.
#include "jobsfixture.h"

#include <stdio.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "vljobs.h"
#include "vlmodel.h"

namespace {

using jobstest::vrlstr;

std::atomic<int> entered{0};
jobmodel *heldmodel;

/* The held submodel sleeps on this until the test lets it go: the bounded
 * waits of the releases take their whole length, and a spinning thread
 * would burn a processor through them. */
std::mutex releaselock;
std::condition_variable releasecv;
bool released = false;

void wait_for_release()
{
    std::unique_lock<std::mutex> hold(releaselock);
    releasecv.wait(hold, [] { return released; });
}

void release_held()
{
    std::lock_guard<std::mutex> hold(releaselock);
    released = true;
    releasecv.notify_all();
}

int hold_writes(TRNMmodel *, void *, const char *, int)
{
    if (entered++ == 0) {
        vljobs_runctx *rc = (vljobs_runctx *)plat_tls_get(vljobs_tlsslot);
        heldmodel = rc->model;
        vljobs_postevent(rc->model->owner, 5, 0.0);
        wait_for_release();
    }
    return 0;
}

class JobsNoStop : public jobstest::JobsTest {};

TEST_F(JobsNoStop, ReleaseOfASubmodelThatNeverStopsGivesUp)
{
    char cb[64];
    snprintf(cb, sizeof cb, "cb:%p", (void *)hold_writes);
    std::string held = bim("held", std::string("model held\n") + "fopen(" + vrlstr(cb) +
                                       ", F_OUTPUT)\nwriteln(\"x\")\nfclose(F_OUTPUT)\n"
                                       "end-model\n");
    gentest::Result r = run("model m\nuses \"vljobs\"\n"
                            "declarations\n  M: Model\nend-declarations\n"
                            "load(M, " + vrlstr(held) + ")\nrun(M)\n"
                            "waitfor(5, -1, WAIT_EXACT)\n"
                            "writeln(\"inside\")\nend-model\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "inside\n");
    EXPECT_NE(r.err.find("JOBS: Model 1 does not stop; it is left running."), std::string::npos)
        << r.err;
    // Let it go and wait for the end of its thread's run.
    release_held();
    ASSERT_NE(heldmodel, nullptr);
    EXPECT_EQ(plat_event_wait(&heldmodel->done, -1), 1);
}

} // namespace
