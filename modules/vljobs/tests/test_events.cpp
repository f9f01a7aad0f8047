// Events between models: order, class and value under sixteen submodels
// sending at once; waitfor with and without WAIT_KEEP, class bits and
// senders; waits that give up; the null Event; and a run of one model
// refused while another thread has started it.
#include "jobsfixture.h"

#include <atomic>
#include <thread>

#include "vlmodel.h"

namespace {

using jobstest::vrlstr;

class JobsEvents : public jobstest::JobsTest {};

TEST_F(JobsEvents, SixteenSendersKeepTheirOrderClassesAndValues)
{
    std::string sender = bim("sender", "model s\nuses \"vljobs\"\n"
                                       "parameters\n  K = 0\nend-parameters\n"
                                       "forall(i in 1..25) send(2 + K, K * 1000 + i)\n"
                                       "end-model\n");
    std::string out = output("model m\nuses \"vljobs\"\n"
                             "declarations\n  R = 1..16\n  M: array(R) of Model\n"
                             "  last, count: array(R) of integer\n  ev: Event\n"
                             "  ended, bad, k: integer\nend-declarations\n"
                             "forall(k in R) do\n  setuid(M(k), k)\n  load(M(k), " + vrlstr(sender) +
                             ")\nend-do\n"
                             "forall(k in R) run(M(k), \"K=\" + k)\n"
                             "while (ended < 16) do\n"
                             "  wait\n"
                             "  ev := getnextevent\n"
                             "  k := getfromuid(ev)\n"
                             "  if getclass(ev) = EVENT_END then\n"
                             "    ended += 1\n"
                             "  elif getclass(ev) <> 2 + k or getvalue(ev) <> k * 1000 + last(k) + 1 then\n"
                             "    bad += 1\n"
                             "  else\n"
                             "    last(k) += 1; count(k) += 1\n"
                             "  end-if\n"
                             "end-do\n"
                             "writeln(bad, \" \", sum(k in R) count(k), \" \", isqueueempty)\n"
                             "end-model\n");
    EXPECT_EQ(out, "0 400 true\n");
}

/* A master whose submodel sends the classes in order and ends; the master
 * keeps everything but the EVENT_END, then runs its checks. */
std::string with_queue(const std::string &sender_bim, const std::string &checks)
{
    return "model m\nuses \"vljobs\"\n"
           "declarations\n  M: Model\n  ev: Event\nend-declarations\n"
           "procedure show\n"
           "  while (not isqueueempty) do\n"
           "    ev := getnextevent; write(getclass(ev), \" \")\n"
           "  end-do\n"
           "  writeln\n"
           "end-procedure\n"
           "load(M, " + vrlstr(sender_bim) + ")\n"
           "run(M)\n"
           "waitfor(EVENT_END, -1, WAIT_EXACT + WAIT_KEEP)\n"
           "dropnextevent\n" + checks + "\nend-model\n";
}

TEST_F(JobsEvents, WaitforMatchesClassBitsKeepsOrDrops)
{
    std::string s842 = bim("s842", "model s\nuses \"vljobs\"\nsend(8, 1); send(4, 2); send(2, 3)\n"
                                   "end-model\n");
    std::string s547 = bim("s547", "model s\nuses \"vljobs\"\nsend(5, 1); send(4, 2); send(7, 3)\n"
                                   "end-model\n");
    struct Case {
        const std::string *sender;
        const char *checks, *expected;
    } cases[] = {
        // 8 shares no bit with 6 and is dropped; 4 does and stays first.
        {&s842, "waitfor(6, 0)\nwriteln(waitexpired)\nshow", "false\n4 2 \n"},
        // Exact and keeping: the 4 moves to the front, the others keep their order.
        {&s547, "waitfor(4, -1, WAIT_EXACT + WAIT_KEEP)\nshow", "4 5 7 \n"},
        // Exact without keeping: the events in front of it are dropped.
        {&s547, "waitfor(7, -1, WAIT_EXACT)\nshow", "7 \n"},
        // No match at all with time-out 0: everything is dropped, no wait.
        {&s547, "waitfor(16, 0)\nshow", "\n"},
        // Keeping with no match: nothing is lost, the wait gives up.
        {&s547, "waitfor(16, 1, WAIT_KEEP)\nwriteln(waitexpired)\nshow", "true\n5 4 7 \n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(output(with_queue(*c.sender, c.checks)), c.expected) << c.checks;
}

TEST_F(JobsEvents, WaitforBySenderAndFields)
{
    std::string s = bim("s", "model s\nuses \"vljobs\"\n"
                             "parameters\n  V = 0.0\nend-parameters\nsend(2, V)\nend-model\n");
    std::string out = output("model m\nuses \"vljobs\"\n"
                             "declarations\n  A, B: Model\n  ev, e2: Event\nend-declarations\n"
                             "setuid(B, 7); setgid(B, 9)\n"
                             "load(A, " + vrlstr(s) + "); load(B, " + vrlstr(s) + ")\n"
                             "run(A, \"V=1.5\")\n"
                             "waitfor(EVENT_END, getid(A), -1, WAIT_EXACT + WAIT_KEEP)\n"
                             "dropnextevent\n"
                             "run(B, \"V=2.5\")\n"
                             "waitfor(2, 7, -1, WAIT_UID + WAIT_KEEP)\n"
                             "ev := getnextevent\n"
                             "writeln(getfromid(ev) = getid(B), \" \", getfromuid(ev), \" \", "
                             "getfromgid(ev), \" \", getvalue(ev))\n"
                             "waitfor(2, getid(A), 0, 0)\n"
                             "ev := peeknextevent\n"
                             "e2 := getnextevent\n"
                             "writeln(getvalue(ev), \" \", ev = e2, \" \", getfromid(e2) = getid(A))\n"
                             "end-model\n");
    EXPECT_EQ(out, "true 7 9 2.5\n1.5 true true\n");
}

TEST_F(JobsEvents, WaitsGiveUpAndTheNullEvent)
{
    std::string out = output("model m\nuses \"vljobs\"\n"
                             "declarations\n  ev, z: Event\nend-declarations\n"
                             "wait(1)\nwrite(waitexpired, \" \")\n"
                             "wait(0)\nwrite(waitexpired, \" \")\n"
                             "waitfor(3, 1)\nwriteln(waitexpired)\n"
                             "ev := getnextevent\n"
                             "writeln(ev)\n"
                             "writeln(getclass(ev), \" \", getvalue(ev), \" \", ev = z, \" \", "
                             "ev = nullevent)\n"
                             "end-model\n");
    EXPECT_EQ(out, "true true true\nfrom:0/0/0 class:  0 value:0\n0 0 true true\n");
}

/* The monitor holds the first run in its start until the test says so. */
struct holdstart {
    std::atomic<int> calls{0};
    std::atomic<int> release{0};
};

int hold_first(void *data, int event, void *, int)
{
    holdstart *h = (holdstart *)data;
    if (event == VLMON_BEFORE && h->calls++ == 0)
        while (!h->release.load())
            std::this_thread::yield();
    return 0;
}

TEST_F(JobsEvents, SecondRunOfAModelStartedOnAnotherThreadIsRefused)
{
    std::string path = bim("plain", "model plain\nwriteln(\"ran\")\nend-model\n");
    TRNMmodel *m = TRNMloadmod(path.c_str(), nullptr);
    ASSERT_NE(m, nullptr);
    holdstart h;
    TRNMsetmonitor(m, hold_first, &h);
    int first = -1, code = 0;
    std::thread t([&] { first = TRNMrunmod(m, &code, ""); });
    while (h.calls.load() == 0)
        std::this_thread::yield(); // the first run is inside its start now
    int second = TRNMrunmod(m, &code, "");
    EXPECT_EQ(TRNMunloadmod(m), 1); // nor can it be unloaded meanwhile
    h.release = 1;
    t.join();
    EXPECT_EQ(second, 10);
    EXPECT_EQ(first, 0);
    TRNMsetmonitor(m, nullptr, nullptr);
    EXPECT_EQ(TRNMunloadmod(m), 0);
}

} // namespace
