/* trns_tree.h: the per-problem tree state (SLP context, named callbacks,
 * deterministic work, the worker's place in a running own search) and
 * the interface between the files of the own branch and bound:
 * trns_treeapi.cpp (entry points outside the search), trns_tree.cpp (the
 * search), trns_treenodes.cpp (node records, locks, node data). */
#ifndef TRNS_TREE_H
#define TRNS_TREE_H

#include "trns_internal.h"

#include <pthread.h>

#include <condition_variable>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

struct TrnsTreeSearch;
struct TrnsTreeWorker;

struct TrnsTree {
  void *context = nullptr;              /* TRNSsetTSLPcontext */
  TRNScbnamed beforeDestroy = nullptr;  /* "BEFORE_PROBLEM_DESTROY_BEFORE_MUTEXING" */
  void *beforeDestroyData = nullptr;
  double work = 0;                      /* TRNSadvancedetimer outside a search */
  TrnsTreeSearch *search = nullptr;     /* the own search running on this problem */
  TrnsTreeWorker *worker = nullptr;     /* set on a worker copy during a search */
};

/* A node of the own search. It lives while it is waiting or processed
 * or while a descendant does (children hold their parent). */
struct TrnsTreeNode {
  int num = 1, parent = 0, depth = 1;
  std::shared_ptr<TrnsTreeNode> up;    /* the parent's record */
  std::vector<double> lb, ub;          /* bounds of the entity columns */
  double bound = 0;                    /* the parent's objective, minimised form */
  long seq = 0;                        /* order of preference among equals */
  /* warm start: the parent's final basis (row statuses, then column
   * statuses), one copy shared by the children; null when none */
  std::shared_ptr<const std::vector<int>> basis;
  std::map<int, std::vector<double>> data; /* node data by kind */
  pthread_rwlock_t lock;               /* TRNSlocknode */
  struct TrnsTreeSearch *search = nullptr;
  TrnsTreeNode();
  ~TrnsTreeNode();
  TrnsTreeNode(const TrnsTreeNode &) = delete;
  TrnsTreeNode &operator=(const TrnsTreeNode &) = delete;
};
typedef std::shared_ptr<TrnsTreeNode> TrnsTreeNodePtr;

/* A column the search branches on: an integer or binary column, a
 * semi-continuous (S, R) or partial-integer (P) column, or a member of a
 * set. Its allowed values are the spans, whole numbers only when it is
 * an integer; without spans every value of its bounds (a set member's,
 * or an integer's whole ones). */
struct TrnsTreeEnt {
  int col = 0;
  bool integer = false;
  std::vector<double> spans;           /* [a, b] pairs, ascending */
};

/* One worker thread of the search with its copy of the problem. */
struct TrnsTreeWorker {
  struct TrnsTreeSearch *search = nullptr;
  TRNSprob prob = nullptr;
  TrnsTreeNodePtr cur;                 /* the node being processed */
  /* the bound of the node taken from the queue until its processing ends
     (infinite between nodes); under the search's mu */
  double flightBound = std::numeric_limits<double>::infinity();
  int fractional = -1;                 /* attribute 1024 */
  int origin = 0;                      /* attribute 1249 inside preintsol */
  std::vector<double> x, slack, dual, dj;
  std::map<int, std::pair<TrnsTreeNodePtr, int>> held; /* node locks taken */
  bool checking = false;               /* inside preintsol of an offered solution */
  /* solutions offered from this worker's handlers, checked, taken at the
     end of the node */
  std::vector<std::vector<double>> queued;
};

/* The running search. mu guards the queue, the incumbent, the counters
 * and the stop; nodeMu the table of nodes by number and node data maps. */
struct TrnsTreeSearch {
  TRNSprob master = nullptr;
  std::mutex mu;
  std::condition_variable cv;
  std::vector<TrnsTreeNodePtr> open;   /* a heap by the node order */
  int inFlight = 0;
  bool depthFirst = false, rootOnly = false;
  std::vector<TrnsTreeEnt> ents;       /* the entity columns, by column */
  std::vector<int> entOf;              /* position in ents by column, -1 */
  std::vector<double> lb0, ub0;        /* the problem's own column bounds */
  double inttol = 1e-6;
  double best, cutoff;                 /* minimised form */
  /* the least bound of the nodes dropped because they lay within the gap
     controls of the incumbent: still a bound of the problem */
  double prunedBound = std::numeric_limits<double>::infinity();
  std::vector<double> bestx;
  int solved = 0, created = 1, sols = 0;
  bool nodesBegun = false;             /* the workers take nodes (the starts are done) */
  long seq = 0;
  bool stop = false, unbounded = false, rootFailed = false, rootInfeasible = false;
  int stopStatus = TRNS_STOP_NONE;
  int logCounter = 0;
  double work = 0;
  double started = 0;                  /* seconds, steady clock */
  std::vector<TrnsTreeWorker> workers;
  std::mutex nodeMu;
  std::map<int, std::weak_ptr<TrnsTreeNode>> byNum;
  /* the root's LP answer, shown as the problem's LP solution afterwards */
  int rootStatus = TRNS_LP_UNSTARTED;
  double rootObj = 0;
  std::vector<double> rootx, rootslack, rootdual, rootdj;
};

TrnsTree *trns_tree(TRNSprob p);        /* made on first use; throws bad_alloc */
/* Calls the before-destroy callback and frees the state (TRNSdestroyprob). */
void trns_tree_drop(TRNSprob p);

/* True when the MIP search of p must be the own branch and bound. */
bool trns_tree_wanted(TRNSprob p);
/* The own branch and bound (trns_tree.cpp); rootOnly: stop after the
 * root node (the flag 'l'). */
int trns_run_tree(TRNSprob p, bool rootOnly);
/* The search p belongs to (as the searched problem or as a worker), or
 * null; and the worker of the calling thread's problem p, or null. */
TrnsTreeSearch *trns_tree_search_of(TRNSprob p);
TrnsTreeWorker *trns_tree_worker_of(TRNSprob p);
/* Attributes of the running search seen from p (false: not in a search
 * or not a search attribute). */
bool trns_tree_attr(TRNSprob p, int id, int *v);
/* The MIP objective (2003) and best bound (2004) while the own search
 * runs: the incumbent so far and the least bound still open; false when
 * the problem's own figures answer. */
bool trns_tree_dblattr(TRNSprob p, int id, double *v);
/* The mutex that guards p's controls while its own search runs (null
 * otherwise): the search reads MAXNODE while handlers may set it. */
std::mutex *trns_tree_control_mutex(TRNSprob p);
/* trns_tree.cpp: a node into the queue (mu held); the worker of the
 * calling thread, if any. */
void trns_tree_push(TrnsTreeSearch &s, TrnsTreeNodePtr n);
TrnsTreeWorker *trns_tree_this_thread();
/* trns_treenode.cpp: one node processed on a worker. */
void trns_tree_process(TrnsTreeWorker &w, TrnsTreeNodePtr n);
/* trns_treeents.cpp: the entities of the search and their values. The
 * entity columns and the root's bounds, narrowed to their allowed values;
 * false when a column has none (the problem is infeasible). */
bool trns_tree_entities(TrnsTreeSearch &s, TrnsTreeNode &root);
/* The distance of v to the nearest allowed value of e (0: allowed). */
double trns_tree_violation(const TrnsTreeSearch &s, const TrnsTreeEnt &e, double v);
/* The nearest allowed values of e at or below and at or above v (-inf,
 * +inf when none). */
double trns_tree_below(const TrnsTreeSearch &s, const TrnsTreeEnt &e, double v);
double trns_tree_above(const TrnsTreeSearch &s, const TrnsTreeEnt &e, double v);
/* A set that x violates (its position, -1 if none) and the member
 * position its branch splits at: members after it are 0 in the down
 * child, members before it (type 2) or up to it (type 1) in the up child. */
int trns_tree_violated_set(const TrnsTreeSearch &s, const std::vector<double> &x, int *split);
/* The bounds of the two children of a set branch; false for a child
 * that no point can have (a member that cannot be 0). */
bool trns_tree_set_child(const TrnsTreeSearch &s, int set, int split, bool up,
                         std::vector<double> &lb, std::vector<double> &ub);
/* x's entity columns moved onto their nearest allowed values. */
void trns_tree_snap(const TrnsTreeSearch &s, std::vector<double> &x);
/* A solution offered to the own search (TRNSloadmipsol, TRNSaddmipsol):
 * the status of TRNSloadmipsol, -2 while preintsol checks one. */
int trns_tree_offer(TRNSprob p, const double *x);

/* trns_treenodes.cpp: a node record registered under its number. */
TrnsTreeNodePtr trns_tree_new_node(TrnsTreeSearch &s, int num);
TrnsTreeNodePtr trns_tree_find_node(TrnsTreeSearch &s, int num);

#endif
