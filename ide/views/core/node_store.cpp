/* The branch-and-bound node store. */
#include "node_store.h"

#include <new>

namespace qen {

namespace {

constexpr size_t kMaxProblems = 1024;

/* palette in the order the problems are met: black, white, blue, green, red,
   magenta, yellow, cyan */
const Rgb kPalette[8] = {
  {0x00, 0x00, 0x00}, {0xff, 0xff, 0xff}, {0x00, 0x00, 0xff}, {0x00, 0xbb, 0x00},
  {0xff, 0x00, 0x00}, {0xff, 0x00, 0xff}, {0xff, 0xff, 0x00}, {0x00, 0xff, 0xff},
};

}  // namespace

std::string nodeLabel(const std::string &s) {
  std::string out = s.substr(0, NodeStore::kMaxLabel);
  size_t end = out.find_last_not_of(' ');
  out.resize(end == std::string::npos ? 0 : end + 1);
  return out;
}

Rgb NodeStore::paletteColour(int index) { return kPalette[((index % 8) + 8) % 8]; }

NodeStore::NodeStore() { reset(); }

void NodeStore::reset() {
  records_.assign(kGrowStep, NodeRecord());
  head_ = 0;
  highest_ = 1;
  maxDepth_ = 1;
  listLength_ = 1;
  storedCount_ = 0;
  numberOfSolutions = 0;
  bestSolutionValue = 0;
  ++linkStamp_;
}

void NodeStore::startSearch(const void *mainProblem) {
  pending_.clear();
  problems_.clear();
  problems_.push_back(mainProblem);
}

size_t NodeStore::pendingCount() const {
  size_t n = 0;
  for (const auto &kv : pending_) n += kv.second.size();
  return n;
}

Rgb NodeStore::problemColour(const void *problem) {
  for (size_t i = 0; i < problems_.size(); ++i)
    if (problems_[i] == problem) return paletteColour((int)i);
  /* a full table colours further problems as the one after its last entry */
  if (problems_.size() >= kMaxProblems) return paletteColour((int)kMaxProblems);
  problems_.push_back(problem);
  return paletteColour((int)problems_.size() - 1);
}

void NodeStore::add(const NodeReport &r) {
  if (r.node < 1) return;
  int parent = r.node == 1 ? 0 : r.parent;
  if (!stored(parent)) {
    pending_[parent].push_back(r);
    return;
  }
  insert(r);
  /* every report waiting for a node just stored can now be placed, and in
     turn frees the reports waiting for it */
  std::vector<int> freed{r.node};
  while (!freed.empty()) {
    int n = freed.back();
    freed.pop_back();
    auto it = pending_.find(n);
    if (it == pending_.end() || !stored(n)) continue;
    std::vector<NodeReport> waiting = std::move(it->second);
    pending_.erase(it);
    for (const NodeReport &w : waiting) {
      insert(w);
      freed.push_back(w.node);
    }
  }
}

bool NodeStore::grow(int number) {
  if (number <= (int)records_.size() - 10) return true;
  if (number > kMaxNodeNumber) return false;
  size_t want = records_.size();
  while ((size_t)number > want - 10) want += kGrowStep;
  try {
    records_.resize(want);
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

void NodeStore::insert(const NodeReport &r) {
  const int node = r.node;
  const int parent = node == 1 ? 0 : r.parent;
  if (!stored(parent)) return; /* add never lets this happen */
  const Rgb colour = problemColour(r.problem);

  if (stored(node)) {
    /* a node already stored (by whatever parent): update it; making it anew
       would leave its old neighbours in the list pointing at it */
    NodeRecord &n = records_[node];
    n.colour = colour;
    if (r.estimatedDegradation < 1e30) n.estimatedDegradation = r.estimatedDegradation;
    n.open = true;
    if (r.type != kNodeSolution) {
      if (r.firstBranch != -1) n.firstBranch = r.firstBranch;
      n.branchingValue = r.branchingValue;
      n.entity = r.entity;
      n.label = nodeLabel(r.label);
    }
    switch (n.type % kHighlighted) {
    case kNodeSolution:
      n.open = false;
      if (r.gap < n.gap && r.gap >= 0) {
        n.bestBound = r.bestBound;
        n.bestSolution = r.bestSolution;
        n.gap = r.gap;
        n.solutionNumber = r.solutionNumber;
        n.estimatedDegradation = r.estimatedDegradation;
      }
      count(parent, &NodeRecord::solutions);
      break;
    case kNodeCutoff:
    case kNodeInfeasible:
      n.open = false;
      break;
    default:
      break;
    }
    return;
  }

  if (!grow(node)) {
    highest_ = 1;
    listLength_ = 0;
    ++linkStamp_;
    return;
  }
  NodeRecord &n = records_[node];
  n = NodeRecord();
  n.colour = colour;
  n.number = node;
  if (r.type != kNodeSolution) {
    n.firstBranch = r.firstBranch;
    n.branchingValue = r.branchingValue;
    n.entity = r.entity;
    n.label = nodeLabel(r.label);
  }
  n.type = r.type;
  n.relaxedObjective = r.relaxedObjective;
  n.bestBound = r.bestBound;
  n.bestSolution = r.bestSolution;
  n.gap = r.gap;
  n.solutionNumber = r.solutionNumber;
  n.estimatedDegradation = r.estimatedDegradation;
  n.open = true;
  ++storedCount_;
  switch (r.type) {
  case kNodeSolution: n.open = false; count(parent, &NodeRecord::solutions); break;
  case kNodeCutoff: n.open = false; count(parent, &NodeRecord::cutoff); break;
  case kNodeInfeasible: n.open = false; count(parent, &NodeRecord::infeasible); break;
  default: break;
  }

  NodeRecord &p = records_[parent];
  if (node == 1) {
    linkDown(node, parent);
  } else if (p.firstBranch == 0 || p.firstBranch == 2) {
    if (p.downChild == -1) linkDown(node, parent);
    else linkUp(node, parent);
  } else if (p.firstBranch == 1 || p.firstBranch == 3) {
    if (p.upChild == -1) linkUp(node, parent);
    else linkDown(node, parent);
  }
  /* any other first branch leaves the node unlinked */
}

void NodeStore::linkDown(int d, int p) {
  NodeRecord &D = records_[d], &P = records_[p];
  D.parent = p;
  P.downChild = d;
  D.depth = P.depth + 1;
  int prev = P.previous;
  D.previous = prev;
  D.next = p;
  P.previous = d;
  if (prev != -1) records_[prev].next = d;
  /* the new node starts the list only when its parent did: a parent outside
     the list (unlinked) must not cut the list off behind it */
  if (head_ == p) head_ = d;
  linked(d, p);
}

void NodeStore::linkUp(int u, int p) {
  NodeRecord &U = records_[u], &P = records_[p];
  U.parent = p;
  P.upChild = u;
  U.depth = P.depth + 1;
  int next = P.next;
  U.previous = p;
  U.next = next;
  P.next = u;
  if (next != -1) records_[next].previous = u;
  linked(u, p);
}

void NodeStore::linked(int n, int p) {
  if (n > highest_) highest_ = n;
  if (records_[n].depth > maxDepth_) maxDepth_ = records_[n].depth;
  for (int a = p; a != -1; a = records_[a].parent) records_[a].descendants += 1;
  ++linkStamp_;
}

void NodeStore::count(int a, int NodeRecord::*counter) {
  if (a < 1 || !stored(a)) return;
  for (; a != -1; a = records_[a].parent) records_[a].*counter += 1;
}

}  // namespace qen
