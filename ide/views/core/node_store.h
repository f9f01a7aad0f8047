/*
** The branch-and-bound node store: the nodes the optimizer's callbacks report
** during a MIP search, kept as a tree of at most two children per node for
** the tree view. One record per node number (the array is indexed by the
** number; record 0 is the sentinel that stands for the root's missing
** parent), the links to parent and children, an in-order list for the
** horizontal layout (down child left of its parent, up child right), counters
** of what happened below each node and the values the tooltips show.
**
** Reports may arrive out of order (parallel search): a report whose parent
** is not stored yet waits, keyed by its parent's number, and is placed as
** soon as that parent arrives (and so on down a chain of waiting reports).
**
** NodeStore itself takes no lock: BbTreeView (bb_tree.h) owns it together
** with the tree lock and is what the callbacks and the painter use.
*/
#ifndef QEN_VIEWS_NODE_STORE_H
#define QEN_VIEWS_NODE_STORE_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "rgb.h"

namespace qen {

/* Node types as stored; kHighlighted is added while a node is highlighted. */
enum NodeType { kNodeOpen = 0, kNodeSolution = 1, kNodeCutoff = 2, kNodeInfeasible = 3, kHighlighted = 4 };

/* One report of a callback. firstBranch: 0 and 2 down first, 1 and 3 up
   first, -1 not given. */
struct NodeReport {
  const void *problem = nullptr;
  int parent = 0, node = 0, type = kNodeOpen, firstBranch = -1, entity = -1;
  std::string label;
  double branchingValue = 0, relaxedObjective = 0, bestBound = 0, bestSolution = 0;
  double gap = 1e20;
  int solutionNumber = -1;
  double estimatedDegradation = 1e40;
};

struct NodeRecord {
  Rgb colour;
  int position = 0, depth = 0, type = 0, number = 0, firstBranch = -1, solutionNumber = -1;
  int descendants = 0, infeasible = 0, solutions = 0, cutoff = 0;
  int screenX = -10, screenY = -10;
  int parent = -1, downChild = -1, upChild = -1, previous = -1, next = -1;
  double branchingValue = 0, bestSolution = 0, bestBound = 0, gap = 1e20, estimatedDegradation = 1e40;
  std::string label; /* at most 63 characters, no trailing blanks */
  int entity = 0;
  bool open = false, drawn = false;
  double relaxedObjective = 0;
};

class NodeStore {
public:
  static constexpr int kGrowStep = 32768;
  static constexpr size_t kMaxLabel = 63;
  /* Node numbers above this are treated as a failed growth (see add). */
  static constexpr int kMaxNodeNumber = 1 << 24;

  NodeStore();

  /* Stores one report (the root is node 1, its parent is taken as 0). A
     report whose parent is not stored waits until the parent arrives; every
     waiting report whose parent is then stored is placed. A report for a
     node already stored updates it (its type stays). Node numbers below 1
     are ignored. When the array cannot grow, the store shows no tree
     (highest number 1, list length 0) and the report is dropped. */
  void add(const NodeReport &r);
  /* Empties the tree (the waiting reports stay, see startSearch). */
  void reset();
  /* A search starts: the waiting reports are dropped and the problem table
     holds the main problem as its first entry (black nodes). */
  void startSearch(const void *mainProblem);

  bool stored(int number) const {
    return number == 0 || (number > 0 && number < (int)records_.size() && records_[number].number == number);
  }
  const NodeRecord &record(int number) const { return records_[number]; }
  NodeRecord &record(int number) { return records_[number]; }
  size_t capacity() const { return records_.size(); }
  int head() const { return head_; }
  int highestNumber() const { return highest_; }
  int maximumDepth() const { return maxDepth_; }
  int listLength() const { return listLength_; }
  void setListLength(int n) { listLength_ = n; }
  /* Changes whenever a node is linked into the list or the store is reset:
     the layout is redone when it differs from the last one seen. */
  uint64_t linkStamp() const { return linkStamp_; }
  size_t pendingCount() const;
  /* Nodes stored (records made), the sentinel not counted. */
  int storedCount() const { return storedCount_; }

  int numberOfSolutions = 0;
  double bestSolutionValue = 0;

  /* The colours of the problems in the order of their first report. */
  static Rgb paletteColour(int index);

private:
  void insert(const NodeReport &r);
  bool grow(int number);
  void linkDown(int d, int p);
  void linkUp(int u, int p);
  void linked(int n, int p);
  void count(int a, int NodeRecord::*counter);
  Rgb problemColour(const void *problem);

  std::vector<NodeRecord> records_;
  int head_ = 0, highest_ = 1, maxDepth_ = 1, listLength_ = 1, storedCount_ = 0;
  uint64_t linkStamp_ = 0;
  std::unordered_map<int, std::vector<NodeReport>> pending_; /* by parent */
  std::vector<const void *> problems_;
};

/* Cuts a label to 63 characters and removes its trailing blanks. */
std::string nodeLabel(const std::string &s);

}  // namespace qen

#endif
