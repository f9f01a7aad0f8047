/* Node report streams for the node store and tree view tests: a random
   binary search tree as the optimizer would report it, with its own record
   of parents, children and types to check the store against. */
#ifndef QEN_VIEWS_TESTS_NODE_STREAMS_H
#define QEN_VIEWS_TESTS_NODE_STREAMS_H

#include <algorithm>
#include <random>
#include <vector>

#include "node_store.h"

namespace qen {

struct GeneratedTree {
  std::vector<int> parent, depth, size;        /* by node number, 0 unused */
  std::vector<std::vector<int>> children;
  std::vector<NodeReport> reports;             /* one per node, in number order */
};

/* n nodes numbered 1..n; each new node hangs below a random earlier node
   that has fewer than two children; inner nodes are branched on (type 0),
   leaves are solutions, cut off or infeasible. */
inline GeneratedTree randomTree(int n, unsigned seed) {
  std::mt19937 rng(seed);
  GeneratedTree t;
  t.parent.assign(n + 1, 0);
  t.depth.assign(n + 1, 0);
  t.size.assign(n + 1, 1);
  t.children.assign(n + 1, {});
  std::vector<int> open{1};
  t.depth[1] = 1;
  for (int i = 2; i <= n; ++i) {
    size_t k = rng() % open.size();
    int p = open[k];
    t.parent[i] = p;
    t.depth[i] = t.depth[p] + 1;
    t.children[p].push_back(i);
    if (t.children[p].size() == 2) {
      open[k] = open.back();
      open.pop_back();
    }
    open.push_back(i);
  }
  for (int i = n; i >= 2; --i) t.size[t.parent[i]] += t.size[i];
  for (int i = 1; i <= n; ++i) {
    NodeReport r;
    r.parent = t.parent[i];
    r.node = i;
    if (!t.children[i].empty()) {
      r.type = kNodeOpen;
      r.firstBranch = (int)(rng() % 4);
      r.entity = (int)(rng() % 50);
      r.label = "x(" + std::to_string(r.entity) + ")";
      r.branchingValue = 0.5;
      r.gap = -12345678;
    } else {
      r.type = 1 + (int)(rng() % 3);
      if (r.type == kNodeSolution) {
        r.gap = 0.01;
        r.solutionNumber = 1;
      } else {
        r.firstBranch = 0;
        r.gap = -12345678;
      }
    }
    r.relaxedObjective = i;
    t.reports.push_back(r);
  }
  return t;
}

inline std::vector<NodeReport> shuffled(std::vector<NodeReport> v, unsigned seed) {
  std::mt19937 rng(seed);
  std::shuffle(v.begin(), v.end(), rng);
  return v;
}

}  // namespace qen

#endif
