// Operations on a remote Model right after run, while the instance is still
// starting the submodel (the run request handed to its runner, the run not
// yet begun or without its context of the jobs module): a stop still stops
// it and an event sent then is received. Rounds of run followed at once by
// the operation, on an "rcmd" instance; every wait of the master has a
// deadline, so a lost stop or event fails the round instead of hanging.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "rprocs.h"

using namespace rtest;

namespace {

struct RaceCase {
    const char *name;
    const char *submodel;  /* its source */
    const char *operation; /* issued right after run(M) in round k */
    const char *check;     /* a boolean over the ended run: the round went right */
};

void PrintTo(const RaceCase &c, std::ostream *os) { *os << c.name; }

/* The master: rounds of run, the operation, the wait for the end of the
 * run (at most 20 s), the check; the first round that goes wrong is
 * printed and ends the loop. */
std::string race_master(const RaceCase &c, int rounds)
{
    return std::string("model master\nuses \"vljobs\"\n"
                       "declarations\n  I: Vorla\n  M: Model\n  ev: Event\n  k: integer\n"
                       "end-declarations\n"
                       "if connect(I, \"\") <> 0 then writeln(\"no connection\"); exit(1) end-if\n"
                       "load(I, M, \"sub.bim\")\n"
                       "forall(k in 1..") + std::to_string(rounds) + ") do\n"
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
    {"stop", "model idle\nuses \"vljobs\"\nwaitfor(7)\nexit(3)\nend-model\n", "stop(M)",
     "getvalue(ev) = RT_STOP"},
    // A submodel that does not use the module.
    {"stopnomodule",
     "model spin\ndeclarations\n  i: integer\nend-declarations\n"
     "while (i >= 0) i := (i + 1) mod 1000\nend-model\n",
     "stop(M)", "getvalue(ev) = RT_STOP"},
    // It gives up after 10 s (exit 1), else ends with the value it got.
    {"send",
     "model recv\nuses \"vljobs\"\n"
     "waitfor(7, 10, WAIT_EXACT)\nif waitexpired then exit(1) end-if\n"
     "exit(round(getvalue(getnextevent)))\nend-model\n",
     "send(M, 7, 100 + k)", "getvalue(ev) = 0 and getexitcode(M) = 100 + k"},
};

class RemoteStartRace : public ::testing::TestWithParam<RaceCase> {};

TEST_P(RemoteStartRace, OperationRightAfterRunTakesEffect)
{
    const RaceCase &c = GetParam();
    std::string dir = scratch(std::string("rsr-") + c.name);
    writefile(dir + "/sub.vrl", c.submodel);
    writefile(dir + "/master.vrl", race_master(c, 25));
    int status;
    Proc comp = vorla({"-c", "sub.vrl"}, dir, &status);
    ASSERT_EQ(status, 0) << comp.err();
    Proc m = vorla({"master.vrl"}, dir, &status);
    EXPECT_EQ(status, 0) << m.err();
    EXPECT_EQ(m.out(), "done\n") << m.err();
}

INSTANTIATE_TEST_SUITE_P(Cases, RemoteStartRace, ::testing::ValuesIn(k_cases),
                         [](const ::testing::TestParamInfo<RaceCase> &i) {
                             return std::string(i.param.name);
                         });

} // namespace
