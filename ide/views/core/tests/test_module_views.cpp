/*
** Run control's side of the outside solver modules, driven the way a module
** drives it: the parameter text of a run names the callback words, the
** test reads the addresses back out of that text and calls through them as
** a module would (plain C calls), with the scripted stochastic module's
** function table and a scripted schedule behind C accessors.
*/
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "module_views.h"
#include "run_options.h"
#include "sched_module.h"
#include "stoch_module.h"
#include "trns.h"
#include "progress_probe.h"

namespace qen {
namespace {

struct Sink : ModuleViewsSink {
  int scenarios = 0, layouts = 0, reloads = 0, shows = 0, trees = 0;
  void scenarioDataChanged() override { ++scenarios; }
  void stochLayout() override { ++layouts; }
  void scheduleReloaded() override { ++reloads; }
  void showSchedule() override { ++shows; }
  void cpTreeChanged() override { ++trees; }
};

/* the address a module reads from its parameter in the run's text */
uintptr_t addressOf(const std::string &text, const std::string &param) {
  size_t at = text.find(param + "='");
  if (at == std::string::npos) return 0;
  at += param.size() + 2;
  size_t end = text.find('\'', at);
  uintptr_t v = 0;
  return end != std::string::npos && parseAddress(text.substr(at, end - at), &v) ? v : 0;
}

struct Fixture {
  RunProgress progress;
  ModuleViews views{progress};
  Sink sink;
  std::map<std::string, std::string> params;
  std::string text;
  Fixture(const std::string &versions) {
    views.setSink(&sink);
    views.moduleParam = [this](const std::string &m, const std::string &p, std::string *v) {
      auto it = params.find(m + "." + p);
      if (it == params.end()) return false;
      *v = it->second;
      return true;
    };
    RunParamInput in;
    in.moduleVersions = versions;
    in.words = views.words(in.words);
    in.userParameters = "N=3";
    text = buildRunParameters(in);
    RunOptionValues o;
    views.runStarted(o, versions.find("tulvo version") != std::string::npos);
  }
};

TEST(ModuleViews, ParameterTextNamesTheWordsOfTheModulesInUse) {
  struct Case {
    const char *versions;
    bool slp, stoch, cp;
  } cases[] = {
      {"Module(s) in use: vlsp version 1.0.0, vltrns version 4.1.0.", false, true, false},
      {"Module(s) in use: tulvo version 2.0.0.", false, false, true},
      {"Module(s) in use: vltslp version 1.0.0, vltrns version 4.1.0.", true, false, false},
      {"Module(s) in use: vltrns version 4.1.0.", false, false, false},
  };
  for (const Case &c : cases) {
    Fixture f(c.versions);
    SCOPED_TRACE(c.versions);
    EXPECT_EQ(addressOf(f.text, "vlsp.tsp_cblog") != 0, c.stoch);
    EXPECT_EQ(addressOf(f.text, "tulvo.tulvoqencbobj") != 0, c.cp);
    EXPECT_EQ(addressOf(f.text, "vltslp.tslp_cblog") != 0, c.slp);
    EXPECT_NE(f.text.find(", N=3"), std::string::npos) << f.text;
    if (c.stoch) {
      EXPECT_EQ(addressOf(f.text, "vlsp.tsp_cblog"),
                reinterpret_cast<uintptr_t>(&ModuleViews::stochasticCallback));
    }
    if (c.cp) {
      auto *obj = reinterpret_cast<CpInterface *>(addressOf(f.text, "tulvo.tulvoqencbobj"));
      EXPECT_EQ(obj, &f.views.cpObject);
      EXPECT_EQ(obj->callback, &ModuleViews::cpCallback);
    }
    if (c.slp) {
      /* the word's first entry is the function the module calls, with the
         word itself; without an SLP problem the IDE declines (1) */
      auto *word = reinterpret_cast<int (**)(void *, void *, void *, int)>(addressOf(f.text, "vltslp.tslp_cblog"));
      ASSERT_NE(word, nullptr);
      EXPECT_EQ((*word)(nullptr, nullptr, word, 1), 1);
    }
  }
}

using StochFn = int (*)(void *, void *, void *, int);

TEST(ModuleViews, StochasticEventsRebuildTheScenarioTreeFromTheModulesTable) {
  Fixture f("Module(s) in use: vlsp version 1.0.0.");
  testing_stoch::Module m = testing_stoch::Module::threeStage();
  f.params["vlsp.tsp_ftable"] = formatAddress(m.slots);
  auto cb = reinterpret_cast<StochFn>(addressOf(f.text, "vlsp.tsp_cblog"));
  ASSERT_NE(cb, nullptr);
  /* events that only note (12, 16, 17, 18) rebuild nothing */
  for (int e : {12, 16, 17, 18}) EXPECT_EQ(cb(nullptr, &m, nullptr, e), 0);
  EXPECT_EQ(f.sink.scenarios, 0);
  EXPECT_EQ(f.views.scenarios.scenarios, 0);
  /* scenario data: the tree as the module's table gives it, with the
     module's node-based flag passed on to it */
  f.params["vlsp.tsp_node_based"] = "1";
  EXPECT_EQ(cb(nullptr, &m, nullptr, 9), 0);
  EXPECT_EQ(f.views.scenarios.stageB[0], 1);
  EXPECT_EQ(f.sink.scenarios, 1);
  ScenarioTree &t = f.views.scenarios;
  ASSERT_EQ(t.stages, 3);
  ASSERT_EQ(t.scenarios, 5);
  EXPECT_DOUBLE_EQ(t.node(3, 5)->probability, 0.6 * 0.5);
  EXPECT_DOUBLE_EQ(t.node(2, 1)->probability, 0.4);
  EXPECT_FALSE(t.scenarioFlag);
  /* results (14) set the scenario-results flag; the next event clears it */
  f.params["vlsp.tsp_node_based"] = "0";
  cb(nullptr, &m, nullptr, 14);
  EXPECT_TRUE(t.scenarioFlag);
  EXPECT_EQ(t.stageB[0], 2);
  cb(nullptr, &m, nullptr, 10);
  EXPECT_FALSE(t.scenarioFlag);
  EXPECT_EQ(f.sink.scenarios, 3);
  /* the table is read at every call: a module that withdrew it leaves the
     tree empty instead of reading freed entries */
  f.params.erase("vlsp.tsp_ftable");
  cb(nullptr, &m, nullptr, 11);
  EXPECT_FALSE(f.views.stochTable().valid());
  EXPECT_EQ(t.scenarios, 0);
}

TEST(ModuleViews, ThePauseForPruningShowsItsTextInTheWaitDialog) {
  Fixture f("Module(s) in use: vlsp version 1.0.0.");
  testing_stoch::Module m = testing_stoch::Module::threeStage();
  f.params["vlsp.tsp_ftable"] = formatAddress(m.slots);
  RunOptionValues o;
  o.manualTree = 1;
  f.views.runStarted(o, false);
  std::vector<std::string> waits;
  f.views.showWait = [&](const std::string &t) { waits.push_back(t); };
  f.views.closeWait = [&] { waits.push_back("closed"); };
  auto cb = reinterpret_cast<StochFn>(addressOf(f.text, "vlsp.tsp_cblog"));
  ASSERT_NE(cb, nullptr);
  cb(nullptr, &m, nullptr, 13);
  EXPECT_EQ(waits, (std::vector<std::string>{"Paused for manual pruning of scenario tree.", "closed"}));
  EXPECT_EQ(f.sink.layouts, 1);
}

/* The stochastic module's own optimizer problem (event 15) draws the run
   pane's simplex chart and, with "tsp_verbose", writes the optimizer's
   messages to the run's output: a real LP solved by the optimizer library. */
void keepMessage(TRNSprob, void *d, const char *text, int len, int) {
  /* each message a line of the output */
  if (text && len > 0 && *text) static_cast<std::vector<std::string> *>(d)->push_back(std::string(text, size_t(len)) + "\n");
}

TEST(ModuleViews, TheStochasticModulesProblemDrawsTheSimplexChart) {
  for (const char *verbose : {"true", "false"}) {
    SCOPED_TRACE(verbose);
    ASSERT_EQ(TRNSinit(nullptr), 0);
    TRNSprob p = nullptr;
    ASSERT_EQ(TRNScreateprob(&p), 0);
    ASSERT_EQ(TRNSreadprob(p, "/usr/share/coin/Data/Sample/afiro.mps", ""), 0);
    TRNSsetintcontrol(p, 8009 /* an LP log every iteration */, 1);
    TRNSsetintcontrol(p, 8035 /* messages */, 1);
    std::vector<std::string> messages, output;
    TRNSaddcbmessage(p, keepMessage, &messages, 0);
    {
      Fixture f("Module(s) in use: vlsp version 1.0.0.");
      Chart simplex;
      f.progress.attachChart(ChartSimplex, &simplex);
      RunOptionValues o;  /* the defaults: the simplex chart drawn */
      f.progress.runStarted(o, "stoch.vrl");
      f.progress.outputLine = [&](const std::string &t, int) { output.push_back(t); };
      f.params["vlsp.tsp_trns_prob"] = formatAddress(p);
      f.params["vlsp.tsp_verbose"] = verbose;
      auto cb = reinterpret_cast<StochFn>(addressOf(f.text, "vlsp.tsp_cblog"));
      ASSERT_NE(cb, nullptr);
      EXPECT_EQ(cb(nullptr, nullptr, nullptr, 15), 0);
      EXPECT_EQ(f.progress.callbacks.runProblem(), p);
      /* loading, the optimisation's start, the LP, the LP finished */
      cb(nullptr, nullptr, nullptr, 19);
      cb(nullptr, nullptr, nullptr, 20);
      ASSERT_EQ(TRNSlpoptimize(p, "p"), 0);
      cb(nullptr, nullptr, nullptr, 22);
      double obj = 0;
      TRNSgetdblattrib(p, 2001, &obj);
      int drawn = -1;
      for (int k = 0; k < simplex.data().count; ++k)
        if (simplex.getPlot(k)->name == "Objective") drawn = k;
      ASSERT_GE(drawn, 0);
      const Plot *line = simplex.getPlot(drawn);
      EXPECT_GT(line->count(), 2);
      EXPECT_EQ(line->count(), f.progress.handled(33665));
      EXPECT_NEAR(line->y(line->count() - 1), obj, 1e-7 * (1 + std::fabs(obj)));
      EXPECT_EQ(f.progress.status.lpStatus, "LP Optimal");
      removeTrnsLogCallbacks(f.progress.callbacks, p);
      removeTrnsMessageCallback(f.progress.callbacks, p);
      /* the next run starts without it */
      f.views.runStarted(o, false);
      EXPECT_EQ(f.progress.callbacks.runProblem(), nullptr);
      EXPECT_EQ(ProgressProbe::masterProblem(f.progress.callbacks), nullptr);
    }
    if (std::string(verbose) == "true") {
      ASSERT_FALSE(messages.empty());
      EXPECT_EQ(output, messages);
    } else {
      EXPECT_TRUE(output.empty());
    }
    TRNSdestroyprob(p);
  }
}

/* the scripted schedule behind the C accessors a CP module hands over */
testing_sched::Schedule *gSchedule = nullptr;
using testing_sched::Schedule;
const CpScheduleTable kTable = {
    [](void *) { return gSchedule->taskCount(); },
    [](void *) { return gSchedule->resourceCount(); },
    [](void *) { return gSchedule->firstTask(); },
    [](void *, void *t) { return gSchedule->nextTask(t); },
    [](void *) { return gSchedule->firstResource(); },
    [](void *, void *r) { return gSchedule->nextResource(r); },
    [](void *, void *h) -> const char * {
      static std::string n;
      n = gSchedule->name(h);
      return n.c_str();
    },
    [](void *, void *t, int *o) { gSchedule->taskAttributes(t, o); },
    [](void *, void *t) { return gSchedule->firstLinkedTask(t); },
    [](void *, void *t, void *l) { return gSchedule->nextLinkedTask(t, l); },
    [](void *, void *t, void *r, int *o) { gSchedule->taskResourceValues(t, r, o); },
};

TEST(ModuleViews, ACpSolutionReloadsTheScheduleAndShowsTheDashboard) {
  Schedule s = Schedule::sample();
  gSchedule = &s;
  struct Case {
    bool usesCp, hidden, updateOnSolution;
    int reloads;
  } cases[] = {{true, false, true, 1}, {true, true, true, 0}, {true, false, false, 0}, {false, false, true, 0}};
  for (const Case &c : cases) {
    Fixture f(c.usesCp ? "Module(s) in use: tulvo version 2.0.0." : "Module(s) in use: vltrns version 4.1.0.");
    SCOPED_TRACE(c.usesCp * 100 + c.hidden * 10 + c.updateOnSolution);
    CpInterface &obj = f.views.cpObject;
    obj.schedule = &kTable;
    f.views.sched.hidden = c.hidden;
    f.views.sched.updateOnSolution = c.updateOnSolution;
    int solver = 0;
    /* a new search, the root's branch, a solution at node 2 */
    obj.callback(&solver, 9, 0);
    obj.node = 2;
    obj.callback(&solver, 6, 0);
    obj.solutions = 1;
    obj.callback(&solver, 4, 0);
    EXPECT_EQ(f.sink.reloads, c.reloads);
    EXPECT_EQ(f.sink.shows, c.reloads);
    EXPECT_EQ(f.views.cpStatus.solver, &solver);
    EXPECT_EQ(f.views.cpStatus.solutions, 1);
    if (!c.reloads) {
      EXPECT_EQ(f.views.sched.chart.data, nullptr);
      continue;
    }
    ASSERT_NE(f.views.sched.chart.data, nullptr);
    const SchedulingData &d = *f.views.sched.chart.data;
    ASSERT_EQ(d.taskCount(), 3);
    EXPECT_EQ(d.tasks[0]->name, "cut<1>");
    EXPECT_EQ(d.span, 30);
    EXPECT_EQ(d.solutions, 1);
    EXPECT_EQ(d.resources[0]->profiles[0][0], 3);
  }
  gSchedule = nullptr;
}

TEST(ModuleViews, ARunStartRenewsTheInterfaceObject) {
  Fixture f("Module(s) in use: tulvo version 2.0.0.");
  CpInterface &obj = f.views.cpObject;
  /* what the module of the last run left: its accessors, a stray callback */
  obj.schedule = &kTable;
  obj.variableCount = [](void *) { return 3; };
  obj.callback = nullptr;
  obj.node = 99;
  f.views.runStarted(RunOptionValues(), true);
  EXPECT_EQ(obj.schedule, nullptr);
  EXPECT_EQ(obj.variableCount, nullptr);
  EXPECT_EQ(obj.node, 0);
  EXPECT_EQ(obj.callback, &ModuleViews::cpCallback);
}

TEST(ModuleViews, ARunStartHandsTheRunOptionsToTheModulesCallbacks) {
  Fixture f("Module(s) in use: vlsp version 1.0.0.");
  RunOptionValues o;
  o.manualTree = 1;
  o.thumbMatrix = 1;
  f.views.modules.stopSlp = true;   /* the last run's Stop */
  f.views.runStarted(o, false);
  EXPECT_TRUE(f.views.modules.pauseToPrune);   /* "Pause to prune scenario tree manually" */
  EXPECT_TRUE(f.views.modules.thumbnailView);
  EXPECT_FALSE(f.views.modules.stopSlp);
  f.views.runStarted(RunOptionValues(), false);
  EXPECT_FALSE(f.views.modules.pauseToPrune);
  EXPECT_FALSE(f.views.modules.thumbnailView);
}

/* the layout the module shares, in its natural 64-bit form: the counters
   from byte 8, the node at 24, the branching variable at 56, the module's
   functions from 64, the IDE's callback and the schedule after them */
static_assert(offsetof(CpInterface, solutions) == 8, "counters at 8");
static_assert(offsetof(CpInterface, node) == 24, "node at 24");
static_assert(offsetof(CpInterface, branchVariable) == 56, "branching variable at 56");
static_assert(offsetof(CpInterface, variableCount) == 64, "functions from 64");
static_assert(offsetof(CpInterface, callback) == 120, "callback at 120");
static_assert(offsetof(CpInterface, schedule) == 128, "schedule at 128");

TEST(ModuleViews, AModuleWithoutScheduleAccessorsGivesAnEmptySchedule) {
  Fixture f("Module(s) in use: tulvo version 2.0.0.");
  int solver = 0;
  f.views.cpObject.callback(&solver, 4, 0);
  ASSERT_NE(f.views.sched.chart.data, nullptr);
  EXPECT_EQ(f.views.sched.chart.data->taskCount(), 0);
  EXPECT_EQ(f.views.sched.chart.data->earliestStart, 2000000000);
  /* no tasks: the dashboard's status is not reported */
  EXPECT_EQ(f.sink.reloads, 1);
  EXPECT_EQ(f.sink.shows, 0);
}

} // namespace
} // namespace qen
