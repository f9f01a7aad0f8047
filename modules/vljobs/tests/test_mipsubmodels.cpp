// MIP solves of parallel submodels: sixteen local submodels solve a
// knapsack MIP at the same time, round after round, each with a node limit
// and a gap of its own. Every solve must have used its own controls: each
// submodel's objective, node count and MIP status equal those of the same
// submodel solved alone (one at a time), a node-limited solve explores no
// more nodes than its limit, and nothing complains of a misread setting.
#include "jobsfixture.h"

#include <sstream>

namespace {

using jobstest::vrlstr;

class JobsMipSubmodels : public jobstest::JobsTest {};

/* Submodel K: a two-constraint knapsack whose data depend on K, solved
 * with the node limit NODES and the absolute gap GAP; its result goes to
 * the memory file "res<K>". */
const char *k_mipsub =
    "model mipsub\nuses \"vljobs\", \"vltrns\"\n"
    "parameters\n  K = 1\n  NODES = 0\n  GAP = 0.0\nend-parameters\n"
    "declarations\n"
    "  I = 1..30\n"
    "  x: array(I) of mpvar\n"
    "  v, w1, w2: array(I) of integer\n"
    "end-declarations\n"
    "forall(i in I) do\n"
    "  v(i) := 20 + ((i * 37 + K * 11) mod 41)\n"
    "  w1(i) := 15 + ((i * 53 + K * 7) mod 47)\n"
    "  w2(i) := 10 + ((i * 29 + K * 5) mod 43)\n"
    "  x(i) is_binary\n"
    "end-do\n"
    "sum(i in I) w1(i) * x(i) <= 400\n"
    "sum(i in I) w2(i) * x(i) <= 350\n"
    "setparam(\"trns_maxnode\", NODES)\n"
    "setparam(\"trns_mipabsstop\", GAP)\n"
    "maximize(sum(i in I) v(i) * x(i))\n"
    "fopen(\"shmem:res\" + K, F_OUTPUT)\n"
    "writeln(getobjval, \" \", getparam(\"trns_nodes\"), \" \", getparam(\"trns_mipstatus\"))\n"
    "fclose(F_OUTPUT)\n"
    "end-model\n";

/* The master: ROUNDS rounds in which the sixteen submodels run at once
 * (PARALLEL = true) or one after the other; after each round one line per
 * submodel: its number, node limit, then what it wrote. Odd submodels have
 * the node limit K and a gap below the objective's step of 1, even ones
 * node limit 1 and a gap wide enough to end at the root. */
std::string master(const std::string &sub)
{
    return "model master\nuses \"vljobs\"\n"
           "parameters\n  ROUNDS = 1\n  PARALLEL = true\nend-parameters\n"
           "declarations\n"
           "  R = 1..16\n"
           "  M: array(R) of Model\n"
           "  nodes: array(R) of integer\n"
           "  gap: array(R) of real\n"
           "  obj: real\n"
           "  nnodes, mipst, ended: integer\n"
           "  ev: Event\n"
           "end-declarations\n"
           "forall(k in R) do\n"
           "  if k mod 2 = 1 then nodes(k) := k; gap(k) := k / 100\n"
           "  else nodes(k) := 1; gap(k) := 1000 + k; end-if\n"
           "  load(M(k), " + vrlstr(sub) + ")\n"
           "end-do\n"
           "procedure start(k: integer)\n"
           "  run(M(k), \"K=\" + k + \",NODES=\" + nodes(k) + \",GAP=\" + gap(k))\n"
           "end-procedure\n"
           "procedure waitends(n: integer)\n"
           "  ended := 0\n"
           "  while (ended < n) do\n"
           "    wait\n"
           "    ev := getnextevent\n"
           "    if getclass(ev) = EVENT_END then ended += 1; end-if\n"
           "  end-do\n"
           "end-procedure\n"
           "forall(r in 1..ROUNDS) do\n"
           "  if PARALLEL then\n"
           "    forall(k in R) start(k)\n"
           "    waitends(16)\n"
           "  else\n"
           "    forall(k in R) do start(k); waitends(1); end-do\n"
           "  end-if\n"
           "  forall(k in R) do\n"
           "    fopen(\"shmem:res\" + k, F_INPUT)\n"
           "    readln(obj, nnodes, mipst)\n"
           "    fclose(F_INPUT)\n"
           "    writeln(k, \" \", nodes(k), \" \", getexitcode(M(k)), \" \", obj, \" \", nnodes, \" \", mipst)\n"
           "  end-do\n"
           "end-do\n"
           "end-model\n";
}

struct SolveLine {
    int k = 0, limit = 0, exitcode = -1;
    double objective = 0;
    int nodes = -1, mipstatus = -1;
};

std::vector<SolveLine> parse(const std::string &text)
{
    std::vector<SolveLine> lines;
    std::istringstream in(text);
    SolveLine l;
    while (in >> l.k >> l.limit >> l.exitcode >> l.objective >> l.nodes >> l.mipstatus)
        lines.push_back(l);
    return lines;
}

TEST_F(JobsMipSubmodels, SixteenParallelMipSolvesEachUseTheirOwnControls)
{
    std::string sub = bim("mipsub", k_mipsub);
    ASSERT_FALSE(sub.empty());
    /* Searches that read each other's command words show it in about
       every second round, even on two cores: 25 rounds leave such a fault
       unseen about once in thirty million runs. */
    const int rounds = 25;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::string alone = output(master(sub), "PARALLEL=false");
    std::string together = output(master(sub), ("ROUNDS=" + std::to_string(rounds)).c_str());
    std::string printed = testing::internal::GetCapturedStdout() +
                          testing::internal::GetCapturedStderr();

    std::vector<SolveLine> serial = parse(alone);
    ASSERT_EQ(serial.size(), 16u) << alone;
    for (const SolveLine &l : serial) {
        EXPECT_EQ(l.exitcode, 0) << "submodel " << l.k;
        EXPECT_LE(l.nodes, l.limit) << "submodel " << l.k << " went past its node limit";
    }
    /* the gap of the even submodels ends their search at the root, the
       limit of the first odd ones stops theirs short */
    EXPECT_EQ(serial[1].nodes, 0);
    EXPECT_EQ(serial[0].nodes, 1);

    std::vector<SolveLine> parallel = parse(together);
    ASSERT_EQ(parallel.size(), 16u * rounds) << together.substr(0, 2000);
    int mismatches = 0;
    for (size_t i = 0; i < parallel.size() && mismatches < 10; i++) {
        const SolveLine &p = parallel[i], &s = serial[i % 16];
        bool same = p.k == s.k && p.exitcode == s.exitcode && p.objective == s.objective &&
                    p.nodes == s.nodes && p.mipstatus == s.mipstatus;
        if (!same)
            mismatches++;
        EXPECT_TRUE(same) << "round " << i / 16 + 1 << " submodel " << s.k << ": "
                          << p.objective << " " << p.nodes << " " << p.mipstatus
                          << ", alone " << s.objective << " " << s.nodes << " "
                          << s.mipstatus;
    }
    EXPECT_EQ(printed.find("illegal"), std::string::npos) << printed.substr(0, 2000);
}

} // namespace
