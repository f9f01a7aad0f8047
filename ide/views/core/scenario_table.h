/*
** The stochastic-programming module's function table as the IDE reads it:
** the module's parameter "tsp_ftable" is the address of an array of entry
** addresses, and every entry takes the module's context value first (it
** comes with the module's callback). The module lies outside this system;
** these are the entries the scenario views call, by position, with the
** arguments they pass. A missing table or a null entry answers -1 (failure)
** without calling anything; every out argument is set to 0 first, so a
** module that leaves one unset never hands back stack garbage.
*/
#ifndef QEN_VIEWS_SCENARIO_TABLE_H
#define QEN_VIEWS_SCENARIO_TABLE_H

namespace qen {

/* A stochastic entity: exactly one of the four references is set. */
struct StochEntity {
  void *randomParameter = nullptr, *stochVariable = nullptr, *stochConstraint = nullptr,
       *randomExpression = nullptr;
  /* the reference in the position of its kind (0 to 3) */
  static StochEntity of(int kind, void *ref);
};

/* The signatures of the entries, by position. */
namespace stoch_entry {
using Count = int (*)(void *ctx, int *out);                                       /* 0, 1 */
using StageInt = int (*)(void *ctx, int stage, int *out);                         /* 2, 5, 22 */
using Child = int (*)(void *ctx, int index, int stage, int parent, int *node);     /* 4 */
using RandomParameter = int (*)(void *ctx, int index, int stage, void **ref);     /* 6 */
using NodeValue = int (*)(void *ctx, int stage, int node, int index, double *value,
                          double *conditionalProbability, void *reserved);        /* 8 */
using Probability = int (*)(void *ctx, int scenario, double *probability);       /* 9 */
using Parent = int (*)(void *ctx, int stage, int node, int *parent, int *siblings,
                       int *childNumber);                                         /* 10 */
using StageCounts = int (*)(void *ctx, int *a, int *b, int nodeBased, void *, void *); /* 13 */
using EntityValues = int (*)(void *ctx, void *rp, void *sv, void *sc, void *re,
                             double *values);                                     /* 15 */
using EntityValue = int (*)(void *ctx, void *rp, void *sv, void *sc, void *re, int scenario,
                            int, int, double *value);                             /* 17 */
using EntityStage = int (*)(void *ctx, void *rp, void *sv, void *sc, void *re, int *stage); /* 18 */
using NodeScenarios = int (*)(void *ctx, int stage, int node, int *first, int *last); /* 19 */
using Scenarios = int (*)(void *ctx, const int *scenarios, int count);           /* 20, 21 */
} // namespace stoch_entry

constexpr int kStochTableEntries = 23;

class StochTable {
public:
  StochTable() = default;
  StochTable(void *const *slots, void *context) : slots_(slots), context_(context) {}
  bool valid() const { return slots_ != nullptr; }
  void *const *slots() const { return slots_; }
  void *context() const { return context_; }

  int scenarioCount(int *n) const;                                    /* 0 */
  int stageCount(int *n) const;                                       /* 1 */
  int stageNodes(int stage, int *n) const;                            /* 2 */
  int child(int index, int stage, int parent, int *node) const;       /* 4 */
  int stageRandomCount(int stage, int *n) const;                      /* 5 */
  int randomParameter(int index, int stage, void **ref) const;        /* 6 */
  int nodeValue(int stage, int node, int index, double *value, double *condProb) const; /* 8 */
  int scenarioProbability(int scenario, double *p) const;             /* 9 */
  int parent(int stage, int node, int *parent, int *siblings = nullptr,
             int *childNumber = nullptr) const;                       /* 10 */
  int stageCounts(int *a, int *b, int nodeBased) const;               /* 13 */
  int entityValues(const StochEntity &e, double *values) const;       /* 15 */
  int entityValue(const StochEntity &e, int scenario, double *value) const; /* 17 */
  int entityStage(const StochEntity &e, int *stage) const;            /* 18 */
  int nodeScenarios(int stage, int node, int *first, int *last) const; /* 19 */
  int deleteScenarios(const int *scenarios, int count) const;         /* 20 */
  int aggregateScenarios(const int *scenarios, int count) const;      /* 21 */
  int stageTotal(int stage, int *value) const;                        /* 22 */

private:
  void *const *slots_ = nullptr;
  void *context_ = nullptr;
  template <class F> F entry(int n) const {
    return slots_ && n < kStochTableEntries ? reinterpret_cast<F>(slots_[n]) : nullptr;
  }
};

} // namespace qen

#endif
