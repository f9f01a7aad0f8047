#include "module_views.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "run_options.h"
#include "trnm_rt.h"
#include "value_text.h"
#include "vlarray.h"
#include "vlintrospect.h"
#include "vlmodel.h"

namespace qen {

bool moduleParameterText(TRNMmodel *m, const std::string &module, const std::string &param,
                         std::string *value) {
  vldso *dso = m ? TRNMfinddso(module.c_str()) : nullptr;
  if (!dso) return false;
  int type = 0;
  vlcell c;
  c.r = 0;
  if (TRNMgetdsoparam(m, dso, param.c_str(), &type, &c) != 0) return false;
  switch (type & 0xFFF) {
  case TRNM_TYP_INT: *value = std::to_string(c.i); return true;
  case TRNM_TYP_BOOL: *value = c.i ? "true" : "false"; return true;
  case TRNM_TYP_STRING: *value = c.s ? c.s : ""; return true;
  default: return false;
  }
}

namespace {

/* the type name of a module type (the built-in types are 1 to 6), empty
   for any other */
std::string moduleTypeName(TRNMmodel *m, int elem) {
  uintptr_t w = 0;
  if (elem <= 6 || TRNMgettypeprop(m, elem, 0, &w) != 0 || !w) return std::string();
  return reinterpret_cast<const char *>(w);
}

/* every existing entry of an array of a module type, listed under its
   name "A(i1,...)" with the index values as the value texts write them */
void addArrayEntries(TRNMmodel *m, StochDashboard &dash, const char *name, void *array, const std::string &type) {
  constexpr int kMaxDim = 64;
  int dim = TRNMgetarrdim(array);
  if (dim <= 0 || dim > kMaxDim) return;
  void *sets[kMaxDim];
  int pos[kMaxDim];
  TRNMgetarrsets(array, sets);
  ValueTextContext ctx;
  ctx.model = m;
  for (bool more = TRNMgetfirstarrtruentry(array, pos) == 0; more; more = TRNMgetnextarrtruentry(array, pos) == 0) {
    vlcell e;
    e.r = 0;
    if (TRNMgetarrval(array, pos, &e) != 0 || !e.p) continue;
    std::string entry = std::string(name) + "(";
    for (int k = 0; k < dim; ++k) {
      vlcell x;
      x.r = 0;
      if (k) entry += ",";
      if (TRNMgetelsetval(sets[k], pos[k], &x)) entry += valueText(ctx, std::string(), x, TRNMgetsettype(sets[k]) & 0xFFF, TextInline);
    }
    dash.addEntity(entry + ")", type, e.p);
  }
}

} // namespace

void fillStochEntities(TRNMmodel *m, StochDashboard &dash) {
  if (!m) return;
  void *cursor = nullptr;
  while (const char *name = TRNMgetnextident(m, &cursor)) {
    vlcell v;
    v.r = 0;
    int t = TRNMfindident(m, name, &v);
    if (!v.p) continue;
    std::string type = moduleTypeName(m, t & 0xFFF);
    if (type.empty()) continue;
    /* a scalar, or each entry of an array; addEntity keeps the four
       stochastic types only */
    if ((t & 0x1F000) == 0x1000) dash.addEntity(name, type, v.p);
    else if ((t & 0x1F000) == 0x2000) addArrayEntries(m, dash, name, v.p, type);
  }
}

/* ---- The scheduling accessors */

int CpTableSource::taskCount() { return t_ && t_->taskCount ? t_->taskCount(solver_) : 0; }
int CpTableSource::resourceCount() { return t_ && t_->resourceCount ? t_->resourceCount(solver_) : 0; }
void *CpTableSource::firstTask() { return t_ && t_->firstTask ? t_->firstTask(solver_) : nullptr; }
void *CpTableSource::nextTask(void *task) {
  return t_ && t_->nextTask ? t_->nextTask(solver_, task) : nullptr;
}
void *CpTableSource::firstResource() {
  return t_ && t_->firstResource ? t_->firstResource(solver_) : nullptr;
}
void *CpTableSource::nextResource(void *resource) {
  return t_ && t_->nextResource ? t_->nextResource(solver_, resource) : nullptr;
}
std::string CpTableSource::name(void *item) {
  const char *n = t_ && t_->name ? t_->name(solver_, item) : nullptr;
  return n ? std::string(n) : std::string();
}
void CpTableSource::taskAttributes(void *task, int out[6]) {
  for (int i = 0; i < 6; ++i) out[i] = 0;
  if (t_ && t_->taskAttributes) t_->taskAttributes(solver_, task, out);
}
void *CpTableSource::firstLinkedTask(void *task) {
  return t_ && t_->firstLinkedTask ? t_->firstLinkedTask(solver_, task) : nullptr;
}
void *CpTableSource::nextLinkedTask(void *task, void *linked) {
  return t_ && t_->nextLinkedTask ? t_->nextLinkedTask(solver_, task, linked) : nullptr;
}
void CpTableSource::taskResourceValues(void *task, void *resource, int out[8]) {
  for (int i = 0; i < 8; ++i) out[i] = 0;
  if (t_ && t_->taskResourceValues) t_->taskResourceValues(solver_, task, resource, out);
}

/* ---- The object of the run */

std::atomic<ModuleViews *> ModuleViews::current_{nullptr};

ModuleViews::ModuleViews(RunProgress &progress)
    : modules(progress.callbacks, *this), cp(cpStatus, cpTree, *this), progress_(progress) {
  slpWord_.fct = &ModuleViews::nonlinearCallback;
  slpWord_.owner = this;
  /* an SLP iteration's point goes into the senders' slot, which the SLP
     charts read when its message arrives */
  modules.onSlpPoint = [this](const SlpPoint &p) {
    ProgressPoints &slot = progress_.sender.points;
    slot.slp.elapsedMs = static_cast<int>(p.ms);
    slot.slp.unconverged = p.unconverged;
    slot.slp.objective = p.objective;
  };
  /* an SLP integer solution: its values into the run's snapshot */
  modules.fetchSlpSolution = [this](void *slp) { fetchSlpSolution(progress_.snapshots, slp, modules.slpSolver()); };
  /* the pause for pruning shows its text in the wait dialog for 800 ms */
  modules.setWaitText = [this](const std::string &t) { waitText_ = t; };
  modules.sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  cp.updateOnSolution = [this] { return sched.updateOnSolution.load(); };
  cp.updateOnNode = [this] { return sched.updateOnNode.load(); };
  cp.pauseOnSolution = [this] { return sched.pauseOnSolution.load(); };
  cp.pauseOnNode = [this] { return sched.pauseOnNode.load(); };
  modules.stochProblem = [this]() -> void * {
    std::string v;
    uintptr_t p = 0;
    if (!param("vlsp", "tsp_trns_prob", &v) || !parseProblemParameter(v, &p)) return nullptr;
    return reinterpret_cast<void *>(p);
  };
  modules.nonlinearModule = [this] {
    std::string v;
    if (param("vltslp", "tslp_problem", &v)) return std::string("vltslp");
    if (param("vltnlp", "tnlp_problem", &v)) return std::string("vltnlp");
    return std::string();
  };
  modules.stochVerbose = [this] {
    std::string v;
    if (!param("vlsp", "tsp_verbose", &v)) return -1;
    return v == "true" ? 1 : v == "false" ? 0 : -1;
  };
}

ModuleViews::~ModuleViews() {
  ModuleViews *self = this;
  current_.compare_exchange_strong(self, nullptr);
}

CallbackWords ModuleViews::words(CallbackWords w) {
  w.nonlinearLog = &slpWord_;
  w.stochastic = reinterpret_cast<void *>(&ModuleViews::stochasticCallback);
  cpObject.callback = &ModuleViews::cpCallback;
  w.constraintObject = &cpObject;
  current_ = this;
  return w;
}

void ModuleViews::runStarted(const RunOptionValues &o, bool usesCpModule) {
  usesCp_ = usesCpModule;
  running_ = true;
  /* the interface object afresh: what a module of an earlier run left in it
     (its functions, its schedule) may have been unloaded with it */
  cpObject = CpInterface();
  cpObject.callback = &ModuleViews::cpCallback;
  current_ = this;
  cp.options.drawTree = o.cpDrawTree != 0;
  cp.options.storeDomains = o.cpStoreDomains != 0;
  cp.options.domainNodeLimit = o.cpNodeLimit;
  /* the stochastic module's pause for pruning by hand and the thumbnail view */
  modules.pauseToPrune = o.manualTree != 0;
  modules.thumbnailView = o.thumbMatrix != 0;
  cpStatus.reset();
  {
    std::lock_guard<std::mutex> g(cpTree.lock);
    cpTree.reset();
  }
  sched.clearStatistics();
  {
    std::lock_guard<std::recursive_mutex> g(scenarios.lock);
    scenarios.clear();
  }
  {
    std::lock_guard<std::mutex> g(stochLock_);
    stochSlots_ = nullptr;
    stochContext_ = nullptr;
    nodeBased_ = 0;
  }
  /* nothing of the last run's problems: a module's problem never reported
     destroyed would keep the new run's problem from taking over */
  modules.clearRunState();
  progress_.callbacks.clearRunState();
  modules.regenerating = modules.scenarioFlag = false;
  for (Overhead &t : modules.overhead) t.reset();
  modules.stopSlp = false;
}

StochTable ModuleViews::stochTable() const {
  std::lock_guard<std::mutex> g(stochLock_);
  return StochTable(stochSlots_, stochContext_);
}

bool ModuleViews::param(const char *module, const char *name, std::string *value) {
  return moduleParam && moduleParam(module, name, value);
}

void ModuleViews::onGui(const std::function<void()> &f) {
  if (toGui) toGui(f);
  else f();
}

/* ---- The callbacks */

int ModuleViews::stochasticCallback(void *, void *context, void *, int event) {
  ModuleViews *v = current_.load();
  return v ? v->stochastic(context, event) : 0;
}

void ModuleViews::cpCallback(void *solver, int event, int kind) {
  if (ModuleViews *v = current_.load()) v->cp.callback(v->cpObject, solver, event, kind);
}

int ModuleViews::nonlinearCallback(void *, void *slpProblem, void *word, int event) {
  /* the word is the one handed out: its owner is the object of the run */
  auto *w = static_cast<SlpWord *>(word);
  ModuleViews *v = w && w->fct == &ModuleViews::nonlinearCallback ? w->owner : current_.load();
  return v ? v->modules.nonlinearLog(slpProblem, event) : 1;
}

int ModuleViews::stochastic(void *context, int event) {
  if (event != 17) {
    /* the function table as the module publishes it, read at every call */
    std::string text;
    uintptr_t table = 0;
    void *const *slots = nullptr;
    if (param("vlsp", "tsp_ftable", &text) && parseAddress(text, &table))
      slots = reinterpret_cast<void *const *>(table);
    /* read here, on the model's thread, as the table: the GUI thread never
       calls into the module for its parameters */
    std::string nb;
    int nodeBased = param("vlsp", "tsp_node_based", &nb) ? (nb == "true" ? 1 : std::atoi(nb.c_str())) : 0;
    std::lock_guard<std::mutex> g(stochLock_);
    stochSlots_ = slots;
    stochContext_ = context;
    nodeBased_ = nodeBased;
  }
  return modules.stochasticEvent(event, 0, nullptr);
}

void ModuleViews::rebuildScenarios() {
  StochTable t = stochTable();
  int nodeBased;
  {
    std::lock_guard<std::mutex> g(stochLock_);
    nodeBased = nodeBased_;
  }
  {
    std::lock_guard<std::recursive_mutex> g(scenarios.lock);
    /* without a table the old tree goes too: its views would call the
       entries of a table the module no longer publishes */
    if (t.valid()) scenarios.update(t, nodeBased);
    else scenarios.clear();
    scenarios.scenarioFlag = modules.scenarioFlag;
  }
  ++refreshes_;
  if (sink_) sink_->scenarioDataChanged();
}

/* ---- ProgressSink */

void ModuleViews::send(int message, intptr_t wparam) {
  switch (message) {
  case MM_SCENARIO_DATA:
    onGui([this] { rebuildScenarios(); });
    break;
  case MM_STOCH_LAYOUT:
    onGui([this] {
      if (sink_) sink_->stochLayout();
    });
    break;
  case MM_SHOW_WAIT: {
    std::string text = waitText_;
    onGui([this, text] {
      if (showWait) showWait(text);
    });
    break;
  }
  case MM_CLOSE_WAIT:
    onGui([this] {
      if (closeWait) closeWait();
    });
    break;
  default:
    progress_.send(message, wparam);
    break;
  }
}

void ModuleViews::pause() { progress_.pause(); }
void ModuleViews::simplexPoint(int i, double o) { progress_.simplexPoint(i, o); }
void ModuleViews::barrierPoint(int i, double p, double d) { progress_.barrierPoint(i, p, d); }
void ModuleViews::mipPoint(int h, int d, double g, double l, double b, double bd) {
  progress_.mipPoint(h, d, g, l, b, bd);
}
void ModuleViews::integerSolution(int d, double g, double o, double b, double bd) {
  progress_.integerSolution(d, g, o, b, bd);
}
void ModuleViews::treeNode(const TreeNodeRecord &n) { progress_.treeNode(n); }
void ModuleViews::resetTree(int c) { progress_.resetTree(c); }
void ModuleViews::output(const std::string &t, int s) { progress_.output(t, s); }

/* ---- CpSearchSink */

void ModuleViews::send(int message) {
  switch (message) {
  case CM_CP_STATS:
    onGui([this] {
      CpTableSource src(cpObject.schedule, cpStatus.solver);
      sched.reload(src, cpStatus.nodes, cpStatus.solutions);
      if (sink_) {
        sink_->scheduleReloaded();
        sink_->cpTreeChanged();
      }
    });
    break;
  case CM_CP_STATUS:
    onGui([this] {
      if (sink_) sink_->showSchedule();
    });
    break;
  case CM_RESET_CP_TREE:
    onGui([this] {
      if (sink_) sink_->cpTreeChanged();
    });
    break;
  default:
    break;
  }
}

bool ModuleViews::schedulingShown() { return usesCp_ && !sched.hidden; }

int ModuleViews::scheduleTasks() { return sched.chart.data ? sched.chart.data->taskCount() : 0; }

} // namespace qen
