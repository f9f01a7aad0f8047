/*
** A scripted stochastic-programming module for the tests: a scenario tree
** given stage by stage (each node's parent, conditional probability and
** random values) and per-scenario entity values, published through a
** function table with exactly the entries the IDE calls. Scenario s is
** leaf s of the last stage.
*/
#ifndef QEN_VIEWS_TESTS_STOCH_MODULE_H
#define QEN_VIEWS_TESTS_STOCH_MODULE_H

#include <map>
#include <string>
#include <vector>

#include "scenario_table.h"

namespace qen {
namespace testing_stoch {

struct Node {
  int parent;                 /* node number in the stage before (0 for the root) */
  double condProb;
  std::vector<double> values; /* the stage's random parameters at this node */
};

struct Entity {
  int kind;                   /* 0 sprand, 1 spvar, 2 splinctr, 3 sprandexp */
  int stage;
  std::vector<double> values; /* per scenario */
};

class Module {
public:
  std::vector<std::vector<Node>> stages;   /* stages[s - 1][k - 1] */
  std::vector<std::vector<char>> randomRefs; /* per stage: one dummy cell per random parameter */
  std::map<void *, Entity> entities;
  std::vector<int> deleted, aggregated;    /* the last call of entries 20 and 21 */
  int failProbabilityOf = 0;               /* entry 9 fails for this scenario */
  void *slots[kStochTableEntries] = {};

  Module();
  StochTable table() { return StochTable(slots, this); }
  int stageCount() const { return static_cast<int>(stages.size()); }
  int scenarioCount() const { return stages.empty() ? 0 : static_cast<int>(stages.back().size()); }
  const Node *node(int stage, int k) const;
  int childNumber(int stage, int k, int *siblings) const;
  double scenarioProbability(int s) const;
  /* a three-stage tree: root; two children (0.4, 0.6); under the first two
     (0.5, 0.5), under the second three (0.2, 0.3, 0.5); one random
     parameter on stages 2 and 3 */
  static Module threeStage();
};

namespace detail {
inline Module *M(void *ctx) { return static_cast<Module *>(ctx); }
inline int e0(void *c, int *n) { *n = M(c)->scenarioCount(); return 0; }
inline int e1(void *c, int *n) { *n = M(c)->stageCount(); return 0; }
inline int e2(void *c, int s, int *n) {
  if (s < 1 || s > M(c)->stageCount()) return -1;
  *n = static_cast<int>(M(c)->stages[s - 1].size());
  return 0;
}
inline int e4(void *c, int index, int s, int parent, int *node) {
  if (s < 2 || s > M(c)->stageCount()) return -1;
  int seen = 0;
  const auto &st = M(c)->stages[s - 1];
  for (size_t k = 0; k < st.size(); ++k)
    if (st[k].parent == parent && ++seen == index) { *node = static_cast<int>(k) + 1; return 0; }
  return -1;
}
inline int e5(void *c, int s, int *n) {
  if (s < 1 || s > M(c)->stageCount()) return -1;
  *n = static_cast<int>(M(c)->randomRefs[s - 1].size());
  return 0;
}
inline int e6(void *c, int index, int s, void **ref) {
  if (s < 1 || s > M(c)->stageCount()) return -1;
  auto &r = M(c)->randomRefs[s - 1];
  if (index < 1 || index > static_cast<int>(r.size())) return -1;
  *ref = &r[index - 1];
  return 0;
}
inline int e8(void *c, int s, int k, int index, double *value, double *cp, void *) {
  const Node *n = M(c)->node(s, k);
  if (!n) return -1;
  *cp = n->condProb;
  if (index >= 1 && index <= static_cast<int>(n->values.size())) *value = n->values[index - 1];
  return 0;
}
inline int e9(void *c, int s, double *p) {
  if (s < 1 || s > M(c)->scenarioCount() || s == M(c)->failProbabilityOf) return -1;
  *p = M(c)->scenarioProbability(s);
  return 0;
}
inline int e10(void *c, int s, int k, int *parent, int *siblings, int *child) {
  const Node *n = M(c)->node(s, k);
  if (!n) return -1;
  *parent = n->parent;
  int sib = 0, cn = M(c)->childNumber(s, k, &sib);
  if (siblings) *siblings = sib;
  if (child) *child = cn;
  return 0;
}
inline int e13(void *c, int *a, int *b, int nodeBased, void *, void *) {
  /* stage counts the views only copy and sum: nodes and parameters per stage */
  for (int s = 1; s <= M(c)->stageCount(); ++s) {
    a[s - 1] = static_cast<int>(M(c)->stages[s - 1].size());
    b[s - 1] = nodeBased ? 1 : 2;
  }
  return 0;
}
inline const Entity *entity(void *c, void *rp, void *sv, void *sc, void *re) {
  void *ref = rp ? rp : sv ? sv : sc ? sc : re;
  auto it = M(c)->entities.find(ref);
  return it == M(c)->entities.end() ? nullptr : &it->second;
}
inline int e15(void *c, void *rp, void *sv, void *sc, void *re, double *out) {
  const Entity *e = entity(c, rp, sv, sc, re);
  if (!e) return -1;
  for (size_t i = 0; i < e->values.size(); ++i) out[i] = e->values[i];
  return 0;
}
inline int e17(void *c, void *rp, void *sv, void *sc, void *re, int s, int, int, double *v) {
  const Entity *e = entity(c, rp, sv, sc, re);
  if (!e || s < 1 || s > static_cast<int>(e->values.size())) return -1;
  *v = e->values[s - 1];
  return 0;
}
inline int e18(void *c, void *rp, void *sv, void *sc, void *re, int *stage) {
  const Entity *e = entity(c, rp, sv, sc, re);
  if (!e) return -1;
  *stage = e->stage;
  return 0;
}
inline int e19(void *c, int s, int k, int *first, int *last) {
  /* the leaves under (s, k) are consecutive */
  Module *m = M(c);
  if (!m->node(s, k)) return -1;
  int lo = 0, hi = -1;
  for (int leaf = 1; leaf <= m->scenarioCount(); ++leaf) {
    int n = leaf;
    for (int st = m->stageCount(); st > s; --st) n = m->node(st, n)->parent;
    if (n == k) { if (!lo) lo = leaf; hi = leaf; }
  }
  *first = lo;
  *last = hi;
  return 0;
}
inline int e20(void *c, const int *sc, int n) { M(c)->deleted.assign(sc, sc + n); return n > 0 ? 0 : -1; }
inline int e21(void *c, const int *sc, int n) { M(c)->aggregated.assign(sc, sc + n); return n > 1 ? 0 : -1; }
inline int e22(void *c, int s, int *v) { *v = 10 * s; (void)c; return 0; }
} // namespace detail

inline Module::Module() {
  using namespace detail;
  slots[0] = reinterpret_cast<void *>(e0);
  slots[1] = reinterpret_cast<void *>(e1);
  slots[2] = reinterpret_cast<void *>(e2);
  slots[4] = reinterpret_cast<void *>(e4);
  slots[5] = reinterpret_cast<void *>(e5);
  slots[6] = reinterpret_cast<void *>(e6);
  slots[8] = reinterpret_cast<void *>(e8);
  slots[9] = reinterpret_cast<void *>(e9);
  slots[10] = reinterpret_cast<void *>(e10);
  slots[13] = reinterpret_cast<void *>(e13);
  slots[15] = reinterpret_cast<void *>(e15);
  slots[17] = reinterpret_cast<void *>(e17);
  slots[18] = reinterpret_cast<void *>(e18);
  slots[19] = reinterpret_cast<void *>(e19);
  slots[20] = reinterpret_cast<void *>(e20);
  slots[21] = reinterpret_cast<void *>(e21);
  slots[22] = reinterpret_cast<void *>(e22);
}

inline const Node *Module::node(int s, int k) const {
  if (s < 1 || s > stageCount()) return nullptr;
  const auto &st = stages[s - 1];
  if (k < 1 || k > static_cast<int>(st.size())) return nullptr;
  return &st[k - 1];
}

inline int Module::childNumber(int s, int k, int *siblings) const {
  const Node *n = node(s, k);
  *siblings = 1;
  if (!n || s == 1) return 1;
  int count = 0, mine = 0;
  for (size_t j = 0; j < stages[s - 1].size(); ++j)
    if (stages[s - 1][j].parent == n->parent) {
      ++count;
      if (static_cast<int>(j) + 1 == k) mine = count;
    }
  *siblings = count;
  return mine;
}

inline double Module::scenarioProbability(int s) const {
  double p = 1;
  int k = s;
  for (int st = stageCount(); st >= 2; --st) {
    p *= node(st, k)->condProb;
    k = node(st, k)->parent;
  }
  return p;
}

inline Module Module::threeStage() {
  Module m;
  m.stages = {
      {{0, 1.0, {}}},
      {{1, 0.4, {10}}, {1, 0.6, {20}}},
      {{1, 0.5, {1}}, {1, 0.5, {2}}, {2, 0.2, {3}}, {2, 0.3, {4}}, {2, 0.5, {5}}},
  };
  m.randomRefs = {{}, {0}, {0}};
  return m;
}

} // namespace testing_stoch
} // namespace qen

#endif
