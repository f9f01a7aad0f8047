/*
** Calls into the stochastic module's function table, each guarded against
** a missing table or entry.
*/
#include "scenario_table.h"

namespace qen {

using namespace stoch_entry;

// A kind outside 0 to 3 leaves all four references null.
StochEntity StochEntity::of(int kind, void *ref) {
  StochEntity e;
  switch (kind) {
  case 0: e.randomParameter = ref; break;
  case 1: e.stochVariable = ref; break;
  case 2: e.stochConstraint = ref; break;
  case 3: e.randomExpression = ref; break;
  default: break;
  }
  return e;
}

int StochTable::scenarioCount(int *n) const {
  *n = 0;
  // The cast to the signature is unchecked, so the type and the position passed to entry must
  // agree with the list in stoch_entry.
  auto f = entry<Count>(0);
  return f ? f(context_, n) : -1;
}
int StochTable::stageCount(int *n) const {
  *n = 0;
  auto f = entry<Count>(1);
  return f ? f(context_, n) : -1;
}
int StochTable::stageNodes(int stage, int *n) const {
  *n = 0;
  auto f = entry<StageInt>(2);
  return f ? f(context_, stage, n) : -1;
}
int StochTable::child(int index, int stage, int parent, int *node) const {
  *node = 0;
  auto f = entry<Child>(4);
  return f ? f(context_, index, stage, parent, node) : -1;
}
int StochTable::stageRandomCount(int stage, int *n) const {
  *n = 0;
  auto f = entry<StageInt>(5);
  return f ? f(context_, stage, n) : -1;
}
int StochTable::randomParameter(int index, int stage, void **ref) const {
  *ref = nullptr;
  auto f = entry<RandomParameter>(6);
  return f ? f(context_, index, stage, ref) : -1;
}
// The conditional probability starts at 1, not 0, so a missing entry leaves a product along a path
// unchanged, as in ScenarioTree::update.
int StochTable::nodeValue(int stage, int node, int index, double *value, double *condProb) const {
  *value = 0;
  *condProb = 1;
  auto f = entry<NodeValue>(8);
  return f ? f(context_, stage, node, index, value, condProb, nullptr) : -1;
}
int StochTable::scenarioProbability(int scenario, double *p) const {
  *p = 0;
  auto f = entry<Probability>(9);
  return f ? f(context_, scenario, p) : -1;
}
// The two optional counts go through locals that start at 0. The module gets a null pointer for a
// count the caller does not want, and a wanted count is written even when the call fails.
int StochTable::parent(int stage, int node, int *parentNode, int *siblings, int *childNumber) const {
  int s = 0, c = 0;
  *parentNode = 0;
  auto f = entry<Parent>(10);
  int rc = f ? f(context_, stage, node, parentNode, siblings ? &s : nullptr, childNumber ? &c : nullptr) : -1;
  if (siblings) *siblings = s;
  if (childNumber) *childNumber = c;
  return rc;
}
// The two arrays are not cleared here, since their length is unknown. The caller sizes and zeroes
// them first, as ScenarioTree::update does with stages + 1 entries each.
int StochTable::stageCounts(int *a, int *b, int nodeBased) const {
  auto f = entry<StageCounts>(13);
  return f ? f(context_, a, b, nodeBased, nullptr, nullptr) : -1;
}
// Nothing is written to values when the entry is missing, so the caller has to initialise the
// array and check the result.
int StochTable::entityValues(const StochEntity &e, double *values) const {
  auto f = entry<EntityValues>(15);
  return f ? f(context_, e.randomParameter, e.stochVariable, e.stochConstraint, e.randomExpression,
               values)
           : -1;
}
int StochTable::entityValue(const StochEntity &e, int scenario, double *value) const {
  *value = 0;
  auto f = entry<EntityValue>(17);
  return f ? f(context_, e.randomParameter, e.stochVariable, e.stochConstraint, e.randomExpression,
               scenario, 0, 0, value)
           : -1;
}
int StochTable::entityStage(const StochEntity &e, int *stage) const {
  *stage = 0;
  auto f = entry<EntityStage>(18);
  return f ? f(context_, e.randomParameter, e.stochVariable, e.stochConstraint, e.randomExpression,
               stage)
           : -1;
}
// The preset range 0 to -1 is empty, so a loop from first to last does nothing if the entry is
// missing.
int StochTable::nodeScenarios(int stage, int node, int *first, int *last) const {
  *first = 0;
  *last = -1;
  auto f = entry<NodeScenarios>(19);
  return f ? f(context_, stage, node, first, last) : -1;
}
// Only the module is called here. A ScenarioTree keeps its old nodes and counts until its update
// runs again; the same holds for aggregateScenarios.
int StochTable::deleteScenarios(const int *scenarios, int count) const {
  auto f = entry<Scenarios>(20);
  return f ? f(context_, scenarios, count) : -1;
}
int StochTable::aggregateScenarios(const int *scenarios, int count) const {
  auto f = entry<Scenarios>(21);
  return f ? f(context_, scenarios, count) : -1;
}
int StochTable::stageTotal(int stage, int *value) const {
  *value = 0;
  auto f = entry<StageInt>(22);
  return f ? f(context_, stage, value) : -1;
}

} // namespace qen
