// Requests of other nodes on busy memory files: the dispatcher may not
// wait, so such a request is parked in the file's list and run by whoever
// lets the file go. A parked request runs exactly once, after its open has
// the file; one whose open closes first is dropped unanswered; a parked
// request is never left waiting on a file that nobody else wants.
#include "jobsfixture.h"

#include <thread>
#include <vector>

#include "vljobs.h"
#include "vlstream.h"

namespace {

class JobsParking : public jobstest::JobsTest {
  protected:
    void SetUp() override
    {
        JobsTest::SetUp();
        ASSERT_NE(TRNMpreloaddso("vljobs"), nullptr);
    }
};

#define SERVED 0x40000001 /* binary, the module's internal names */

void *open_file(int mode, const char *name)
{
    int code = 0;
    const char *why = nullptr;
    void *h = vljobs_shmemopen(mode | SERVED, name, &code, &why);
    EXPECT_NE(h, nullptr) << name << ": " << (why ? why : "");
    return h;
}

/* What a parked request saw when it was run or dropped. */
struct Parked {
    Parked(void *o, int out) : open(o), output(out) {}
    void *open;
    int output;
    std::vector<int> calls; /* the go argument of each call */
    int result = -99;       /* the transfer done when it ran */
    std::string data;
};

void on_resume(void *request, int go)
{
    Parked *p = (Parked *)request;
    p->calls.push_back(go);
    if (!go)
        return;
    if (p->output) {
        p->result = vljobs_shmemwrite(p->open, p->data.data(), (int)p->data.size(), 0);
    } else {
        char buf[64];
        p->result = vljobs_shmemread(p->open, buf, sizeof buf, 0);
        if (p->result > 0)
            p->data.assign(buf, (size_t)p->result);
    }
}

std::string slurp(void *h)
{
    std::string s;
    char buf[16];
    for (int n; (n = vljobs_shmemread(h, buf, sizeof buf, 1)) > 0;)
        s.append(buf, (size_t)n);
    return s;
}

TEST_F(JobsParking, AReadParkedOnAHeldFileRunsOnceWithWhatTheWriterLeft)
{
    void *w = open_file(VLF_WRITE, "pk-held");
    ASSERT_EQ(vljobs_shmemwrite(w, "first,", 6, 0), 6); // the writer holds the file
    Parked p(open_file(0, "pk-held"), 0);
    char buf[8];
    EXPECT_EQ(vljobs_shmemread(p.open, buf, sizeof buf, 0), -2);
    ASSERT_EQ(vljobs_shmempark(p.open, on_resume, &p), 1);
    EXPECT_EQ(vljobs_shmempark(p.open, on_resume, &p), -1); // one request per open
    EXPECT_EQ(vljobs_shmemwrite(w, "second", 6, 0), 6);
    EXPECT_TRUE(p.calls.empty());
    vljobs_shmemclose(w);
    EXPECT_EQ(p.calls, std::vector<int>{1});
    EXPECT_EQ(p.result, 12);
    EXPECT_EQ(p.data, "first,second");
    vljobs_shmemclose(p.open);
    EXPECT_EQ(p.calls.size(), 1u);
    EXPECT_EQ(vljobs_shmemremove("pk-held"), 0);
}

TEST_F(JobsParking, AWriteParkedOnAFileBeingReadTakesItWhenTheReaderCloses)
{
    void *w = open_file(VLF_WRITE, "pk-read");
    ASSERT_EQ(vljobs_shmemwrite(w, "old text", 8, 0), 8);
    vljobs_shmemclose(w);
    void *r = open_file(0, "pk-read");
    char buf[4];
    ASSERT_EQ(vljobs_shmemread(r, buf, 3, 0), 3); // reading has started
    Parked p(open_file(VLF_WRITE, "pk-read"), 1);
    p.data = "new";
    EXPECT_EQ(vljobs_shmemwrite(p.open, "x", 1, 0), -2);
    ASSERT_EQ(vljobs_shmempark(p.open, on_resume, &p), 1);
    vljobs_shmemclose(r);
    EXPECT_EQ(p.calls, std::vector<int>{1});
    EXPECT_EQ(p.result, 3);
    vljobs_shmemclose(p.open);
    void *again = open_file(0, "pk-read");
    EXPECT_EQ(slurp(again), "new"); // a writer's start empties the file
    vljobs_shmemclose(again);
    EXPECT_EQ(vljobs_shmemremove("pk-read"), 0);
}

TEST_F(JobsParking, AParkedOpenThatClosesIsDroppedAndTheFileStaysUsable)
{
    void *w = open_file(VLF_WRITE, "pk-drop");
    ASSERT_EQ(vljobs_shmemwrite(w, "abc", 3, 0), 3);
    Parked p(open_file(0, "pk-drop"), 0);
    ASSERT_EQ(vljobs_shmempark(p.open, on_resume, &p), 1);
    vljobs_shmemclose(p.open); // the asker went away
    EXPECT_EQ(p.calls, std::vector<int>{0});
    vljobs_shmemclose(w);
    EXPECT_EQ(p.calls, std::vector<int>{0});
    void *r = open_file(0, "pk-drop");
    EXPECT_EQ(slurp(r), "abc");
    vljobs_shmemclose(r);
    EXPECT_EQ(vljobs_shmemremove("pk-drop"), 0);
}

/* Other opens of the file that wait for nothing must not make the release
 * pass over the parked request: the file would stay idle while it waits. */
TEST_F(JobsParking, AParkedRequestIsServedAtEveryReleaseWhenNobodyElseWaits)
{
    void *idle2 = open_file(VLF_WRITE | VLF_APPEND, "pk-many");
    void *idle1 = open_file(0, "pk-many");
    for (int round = 0; round < 24; round++) {
        void *w = open_file(VLF_WRITE | VLF_APPEND, "pk-many");
        ASSERT_EQ(vljobs_shmemwrite(w, "z", 1, 0), 1);
        Parked p(open_file(0, "pk-many"), 0);
        ASSERT_EQ(vljobs_shmempark(p.open, on_resume, &p), 1);
        vljobs_shmemclose(w);
        ASSERT_EQ(p.calls, std::vector<int>{1}) << "round " << round;
        EXPECT_EQ(p.data, std::string((size_t)round + 1, 'z'));
        vljobs_shmemclose(p.open);
    }
    vljobs_shmemclose(idle1);
    vljobs_shmemclose(idle2);
    EXPECT_EQ(vljobs_shmemremove("pk-many"), 0);
}

/* A local reader waiting in the driver and a parked read of another node
 * both get the data once the writer closes, whichever is drawn first. */
TEST_F(JobsParking, LocalWaitersAndParkedRequestsAllGoOn)
{
    for (int round = 0; round < 6; round++) {
        void *w = open_file(VLF_WRITE, "pk-mixed");
        ASSERT_EQ(vljobs_shmemwrite(w, "data", 4, 0), 4);
        std::string local;
        std::thread reader([&local] {
            void *r = open_file(0, "pk-mixed");
            local = slurp(r);
            vljobs_shmemclose(r);
        });
        Parked p(open_file(0, "pk-mixed"), 0);
        ASSERT_EQ(vljobs_shmempark(p.open, on_resume, &p), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        vljobs_shmemclose(w);
        reader.join();
        EXPECT_EQ(local, "data") << "round " << round;
        EXPECT_EQ(p.calls, std::vector<int>{1}) << "round " << round;
        EXPECT_EQ(p.data, "data") << "round " << round;
        vljobs_shmemclose(p.open);
        EXPECT_EQ(vljobs_shmemremove("pk-mixed"), 0);
    }
}

} // namespace
