/*
** Run control's side of the solver modules that lie outside this system:
** the callback words it hands them in the run's parameter text, what their
** callbacks do, and the data of their views.
**
** - SLP and NLP modules: a word whose first entry is the IDE's
**   `(module data, SLP problem, word, event)` callback; it reaches
**   `ModuleProgress::nonlinearLog`.
** - The stochastic module: the address of `stochasticCallback`
**   `(data, tree context, reserved, event)` itself. Each call reads the
**   module's parameter "tsp_ftable" (its function table, an address) and
**   keeps the context; scenario-data events rebuild the scenario tree on
**   the GUI thread and refresh the stochastic views.
** - The constraint-programming module: the address of the interface object
**   `cpObject`, whose callback word the IDE fills before each run; a
**   reported solution reloads the schedule from the accessors the module
**   hands in the object (`CpScheduleTable`) and shows the scheduling
**   dashboard.
**
** Everything that changes what the windows show runs on the GUI thread
** through `toGui` (synchronous: the module's thread waits, as the callbacks
** of the optimizer do); the windows learn of it through `ModuleViewsSink`.
** The callbacks reach the object of the current run through one static
** pointer: the modules call plain functions.
*/
#ifndef QEN_VIEWS_MODULE_VIEWS_H
#define QEN_VIEWS_MODULE_VIEWS_H

#include <atomic>
#include <functional>
#include <string>

#include "cp_search.h"
#include "gantt.h"
#include "module_progress.h"
#include "run_params.h"
#include "run_progress.h"
#include "sched_dashboard.h"
#include "scenario_tree.h"
#include "stoch_dashboard.h"

struct TRNMmodel;

namespace qen {

struct RunOptionValues;

/* A module parameter of a loaded model as text: integers in decimal,
   booleans "true" or "false", texts as they are; false when the model,
   the module or the parameter is not there, or the parameter is of
   another type. */
bool moduleParameterText(TRNMmodel *model, const std::string &module, const std::string &param,
                         std::string *value);

/* The stochastic dashboard's entity lists from the loaded model: every
   scalar identifier whose type is the module's "sprand", "spvar",
   "splinctr" or "sprandexp", with its value as the reference, and every
   existing entry of an array of them, listed as "A(i1,...)" (the index
   values as the value texts write them: 1, 2.5, "a", true). */
void fillStochEntities(TRNMmodel *model, StochDashboard &dash);

/* The scheduling accessors a CP module hands in its interface object. Every
   entry takes the solver handle of the callback first; a null entry reads
   as nothing (0, no item, empty name). */
struct CpScheduleTable {
  int (*taskCount)(void *solver);
  int (*resourceCount)(void *solver);
  void *(*firstTask)(void *solver);
  void *(*nextTask)(void *solver, void *task);
  void *(*firstResource)(void *solver);
  void *(*nextResource)(void *solver, void *resource);
  const char *(*name)(void *solver, void *item);
  void (*taskAttributes)(void *solver, void *task, int out[6]);
  void *(*firstLinkedTask)(void *solver, void *task);
  void *(*nextLinkedTask)(void *solver, void *task, void *linked);
  void (*taskResourceValues)(void *solver, void *task, void *resource, int out[8]);
};

/* `CpScheduleSource` over such a table. */
class CpTableSource : public CpScheduleSource {
public:
  CpTableSource(const CpScheduleTable *t, void *solver) : t_(t), solver_(solver) {}
  int taskCount() override;
  int resourceCount() override;
  void *firstTask() override;
  void *nextTask(void *task) override;
  void *firstResource() override;
  void *nextResource(void *resource) override;
  std::string name(void *item) override;
  void taskAttributes(void *task, int out[6]) override;
  void *firstLinkedTask(void *task) override;
  void *nextLinkedTask(void *task, void *linked) override;
  void taskResourceValues(void *task, void *resource, int out[8]) override;

private:
  const CpScheduleTable *t_;
  void *solver_;
};

/* The windows' side (GUI thread). */
class ModuleViewsSink {
public:
  virtual ~ModuleViewsSink() = default;
  /* the scenario tree was rebuilt: the stochastic views refresh and the
     dashboard is shown */
  virtual void scenarioDataChanged() = 0;
  /* after the pause for pruning: the dashboard lays itself out again */
  virtual void stochLayout() = 0;
  /* a new schedule: the Gantt chart rescales and repaints */
  virtual void scheduleReloaded() = 0;
  /* the scheduling dashboard's status report */
  virtual void showSchedule() = 0;
  /* the CP search tree was emptied, or grew */
  virtual void cpTreeChanged() = 0;
};

class ModuleViews : private ProgressSink, private CpSearchSink {
public:
  explicit ModuleViews(RunProgress &progress);
  ~ModuleViews() override;
  ModuleViews(const ModuleViews &) = delete;
  ModuleViews &operator=(const ModuleViews &) = delete;

  ModuleProgress modules;
  ScenarioTree scenarios;
  CpInterface cpObject;
  CpStatus cpStatus;
  CpTree cpTree;
  CpSearchCallbacks cp;
  SchedDashboard sched;

  /* runs f on the GUI thread and returns once it ran; unset: at once */
  std::function<void(const std::function<void()> &)> toGui;
  /* a module parameter of the loaded model as text (ints in decimal,
     booleans "true"/"false"); false when the module or parameter is not
     there */
  std::function<bool(const std::string &module, const std::string &param, std::string *value)>
      moduleParam;
  void setSink(ModuleViewsSink *sink) { sink_ = sink; }
  /* the frame's wait dialog with the module's wait text, and its end (on
     the GUI thread) */
  std::function<void(const std::string &)> showWait;
  std::function<void()> closeWait;

  /* The words of this run: the SLP/NLP word, the stochastic callback and
     the CP interface object (its callback word filled); makes this the
     object the callbacks reach. */
  CallbackWords words(CallbackWords base);
  /* GUI thread, at a run's start: the views emptied, the options read, and
     whether the model uses the CP module (the scheduling view is in use) */
  void runStarted(const RunOptionValues &options, bool usesCpModule);

  /* the plain functions the modules call */
  static int stochasticCallback(void *data, void *context, void *reserved, int event);
  static void cpCallback(void *solver, int event, int kind);
  static int nonlinearCallback(void *data, void *slpProblem, void *word, int event);

  /* GUI thread: the scenario tree read again (after an operation of the
     dashboard) and the views told */
  void refreshScenarios() { rebuildScenarios(); }
  /* what the stochastic callback last read: the table and its context */
  StochTable stochTable() const;
  int scenarioRefreshes() const { return refreshes_; }
  /* a run is between its start and its end (GUI thread) */
  bool cpRunning() const { return running_; }
  void runEnded() { running_ = false; }

private:
  struct SlpWord {
    int (*fct)(void *, void *, void *, int);
    ModuleViews *owner;
  } slpWord_;
  RunProgress &progress_;
  ModuleViewsSink *sink_ = nullptr;
  std::atomic<bool> usesCp_{false};
  mutable std::mutex stochLock_;
  void *const *stochSlots_ = nullptr;
  void *stochContext_ = nullptr;
  std::string waitText_;             /* the module thread's, read before its message */
  int nodeBased_ = 0;                /* the module's "tsp_node_based" */
  int refreshes_ = 0;
  bool running_ = false;
  static std::atomic<ModuleViews *> current_;

  int stochastic(void *context, int event);
  void onGui(const std::function<void()> &f);
  void rebuildScenarios();
  bool param(const char *module, const char *name, std::string *value);

  /* ProgressSink: the module callbacks' messages; the optimizer's go on to
     the run's progress */
  void send(int message, intptr_t wparam) override;
  void pause() override;
  void simplexPoint(int iteration, double objective) override;
  void barrierPoint(int iteration, double primal, double dual) override;
  void mipPoint(int hasSolution, int depth, double gap, double last, double best, double bound) override;
  void integerSolution(int depth, double gap, double objective, double best, double bound) override;
  void treeNode(const TreeNodeRecord &node) override;
  void resetTree(int capacity) override;
  void output(const std::string &text, int style) override;
  /* CpSearchSink */
  void send(int message) override;
  bool schedulingShown() override;
  int scheduleTasks() override;
};

} // namespace qen

#endif
