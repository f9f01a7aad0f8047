// Operations on a Model issued right after run, while the submodel is
// still starting (its thread has not begun the run, or the run has not yet
// made its context of the module): a stop still stops it and an event sent
// then is queued and received. Each case runs many rounds of run followed
// at once by the operation; every wait of the master has a deadline, so a
// lost stop or event fails the round instead of hanging the test.
#include "jobsfixture.h"

namespace {

using jobstest::vrlstr;

class JobsStartRace : public jobstest::JobsTest {};

struct RaceCase {
    const char *name;
    const char *submodel;  /* its source */
    const char *operation; /* issued right after run(M) in round k */
    const char *check;     /* a boolean over the ended run: the round went right */
    const char *printed;   /* what the operation prints in each round */
};

/* The master: rounds of run, the operation, the wait for the end of the
 * run (at most 20 s), the check. The first round that goes wrong is
 * printed and ends the loop. */
std::string race_master(const std::string &sub, const RaceCase &c, int rounds)
{
    return std::string("model m\nuses \"vljobs\"\n"
                       "declarations\n  M: Model\n  ev: Event\n  k: integer\nend-declarations\n"
                       "load(M, ") + vrlstr(sub) + ")\n"
           "forall(k in 1.." + std::to_string(rounds) + ") do\n"
           "  run(M)\n"
           "  " + c.operation + "\n"
           "  waitfor(EVENT_END, 20, WAIT_EXACT)\n"
           "  if waitexpired then\n"
           "    writeln(\"round \", k, \": the run did not end\")\n"
           "    break\n"
           "  end-if\n"
           "  ev := getnextevent\n"
           "  if not (" + c.check + ") then\n"
           "    writeln(\"round \", k, \": status \", getstatus(M), \" exit \", getexitcode(M))\n"
           "    break\n"
           "  end-if\n"
           "end-do\n"
           "writeln(\"done\")\n"
           "end-model\n";
}

const RaceCase k_cases[] = {
    // Without the stop it waits for ever for an event that never comes.
    {"stop of a submodel waiting for events",
     "model idle\nuses \"vljobs\"\nwaitfor(7)\nexit(3)\nend-model\n",
     "stop(M)", "getvalue(ev) = RT_STOP and getstatus(M) = RT_STOP", ""},
    // A submodel that does not use the module: it never makes a context.
    {"stop of a submodel without the module",
     "model spin\ndeclarations\n  i: integer\nend-declarations\n"
     "while (i >= 0) i := (i + 1) mod 1000\nend-model\n",
     "stop(M)", "getvalue(ev) = RT_STOP", ""},
    // It gives up after 10 s (exit 1), else ends with the value it got.
    {"send to a submodel that waits for it",
     "model recv\nuses \"vljobs\"\n"
     "waitfor(7, 10, WAIT_EXACT)\nif waitexpired then exit(1) end-if\n"
     "exit(round(getvalue(getnextevent)))\nend-model\n",
     "send(M, 7, 100 + k)", "getvalue(ev) = 0 and getexitcode(M) = 100 + k", ""},
    // The status seen right after run, then an event for the submodel.
    {"status right after run, and a send",
     "model recv2\nuses \"vljobs\"\n"
     "waitfor(7, 10, WAIT_EXACT)\nif waitexpired then exit(1) end-if\n"
     "exit(3)\nend-model\n",
     "writeln(getstatus(M) = RT_RUNNING)\n  send(M, 7, 0)",
     "getvalue(ev) = 0 and getexitcode(M) = 3", "true\n"},
};

TEST_F(JobsStartRace, OperationsRightAfterRunTakeEffect)
{
    const int rounds = 40;
    int n = 0;
    for (const RaceCase &c : k_cases) {
        std::string sub = bim(("race" + std::to_string(++n)).c_str(), c.submodel);
        ASSERT_FALSE(sub.empty()) << c.name;
        std::string expected;
        for (int k = 0; k < rounds; k++)
            expected += c.printed;
        EXPECT_EQ(output(race_master(sub, c, rounds)), expected + "done\n") << c.name;
    }
}

} // namespace
