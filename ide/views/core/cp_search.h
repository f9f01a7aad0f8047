/*
** The constraint-programming search as the IDE sees it: the status record
** (the current branch path and fourteen counters), the search tree that
** the module's callbacks grow (`CpTree`: nodes stored at the slot of their
** id, the walk order that draws every subtree before its root, highlights,
** the node texts, the picture), the statistics page's lines, and the
** callback that the module calls through its interface object
** (`CpSearchCallbacks`).
**
** The CP module lies outside this system. Its interface object
** (`CpInterface`) is shared with it in its natural 64-bit layout: the
** counters the module keeps current, the current node and its branching
** variable, the functions it supplies for the IDE's questions, and the
** IDE's callback, written by the IDE before each run.
**
** Locks: the callbacks take the data lock first and the tree lock only
** around the tree's own work; the GUI thread takes the tree lock to lay
** out, paint, hit-test and highlight.
*/
#ifndef QEN_VIEWS_CP_SEARCH_H
#define QEN_VIEWS_CP_SEARCH_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace qen {

constexpr int kCpPathSize = 131072;   /* nodes at or above are no longer drawn */

struct CpStatus {
  void *solver = nullptr;
  std::vector<int> path = std::vector<int>(kCpPathSize, 0);
  int pathLength = 1;
  int solutions = 0, lastObjective = 0, lastSolutionNodes = 0;
  uint32_t lastSolutionTime = 0;
  int nodes = 0, maximumDepth = 0, backtracks = 0;
  uint32_t time = 0, totalPropagationTime = 0, lastPropagationTime = 0;
  int totalPropagationIterations = 0, lastPropagationIterations = 0;
  int variables = 0, constraints = 0;

  CpStatus() { path[0] = 1; }
  void reset();
  /* the branch path: a push beyond the array and a pop of an empty path
     are ignored */
  void pushPath(int id);
  void popPath();
  int pathTop() const { return pathLength > 0 ? path[pathLength - 1] : 0; }
};

/* The interface object shared with the CP module. */
struct CpInterface {
  void *reserved = nullptr;
  /* kept current by the module */
  int32_t solutions = 0, lastObjective = 0, lastSolutionNodes = 0, lastSolutionTime = 0;
  int32_t node = 0;                  /* the current node number */
  int32_t maximumDepth = 0, backtracks = 0, time = 0, totalPropagationTime = 0,
          lastPropagationTime = 0, totalPropagationIterations = 0, lastPropagationIterations = 0;
  void *branchVariable = nullptr;    /* the current node's branching variable */
  /* supplied by the module */
  int (*variableCount)(void *solver) = nullptr;     /* read once at the root */
  int (*constraintCount)(void *solver) = nullptr;   /* read once at the root */
  void *(*firstVariable)(void *solver) = nullptr;
  void *(*nextVariable)(void *solver, void *variable) = nullptr;
  const char *(*variableName)(void *solver, void *variable) = nullptr;
  int (*domainSize)(void *solver, void *variable) = nullptr;
  /* the index-th (from 0) interval of a variable's domain: 1 and its
     bounds, 0 past the last */
  int (*domainInterval)(void *solver, void *variable, int index, int *low, int *high) = nullptr;
  /* the IDE's callback */
  void (*callback)(void *solver, int event, int kind) = nullptr;
  /* the module's scheduling accessors (null: it has no schedule) */
  const struct CpScheduleTable *schedule = nullptr;
};

struct CpTreeNode {
  std::string label;                 /* at most 127 characters */
  int depth = 1, id = 0, childCount = 0, childIndex = 0;
  int x = -10, y = -10, order = 0;
  int parent = -1, firstChild = -1, nextSibling = -1, lastChild = -1; /* ids */
  int walkNext = -1, walkPrev = -1;  /* ids */
  std::vector<std::string> domains;
  int kind = 0;                      /* 0 plain, 1 solution, 2 cutoff, 3 infeasible; + 4 highlighted */
  int solutionNumber = 0;
  bool drawn = false;
};

/* What the tree view draws. Band: the rubber band, a white rectangle with
   a broken line. */
struct CpShape {
  enum Kind { Fill, Message, Line, Frame, Block, Pixel, Number, Band } kind = Fill;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  uint32_t colour = 0;               /* (r << 16) | (g << 8) | b */
  int pen = 1;
  std::string text;
};

/* The tree window's zoom and mouse state (GUI thread). The zoom window is
   in the client pixels of the unzoomed drawing, whose area is the client
   area less 10 pixels on each side. */
struct CpTreeView {
  bool zoomed = false;
  int left = 0, top = 0, right = 0, bottom = 0;
  bool leftDown = false, rightDown = false, doubleClicked = false;
  int downX = 0, downY = 0, curX = 0, curY = 0;
  int areaWidth = 0, areaHeight = 0;   /* of the client size last set */

  void setClientSize(int w, int h);
  void leftButtonDown(int x, int y);
  /* true when the window is to be redrawn (the band follows the mouse,
     or the right button pans the zoom window) */
  bool mouseMove(int x, int y);
  /* true: the band zoomed in (redraw); false: no band right of and below
     its start, so the click timer (500 ms) starts */
  bool leftButtonUp(int x, int y);
  /* the click timer's expiry: unless a double click came first, the zoom
     is dropped (true: redraw) */
  bool clickTimer();
  void doubleClick() { doubleClicked = true; }
  void rightButton(bool down);
  /* an arrow key: the zoom window moves one pixel */
  void arrow(int dx, int dy);
  void unzoom();
};

class CpTree {
public:
  std::mutex lock;                   /* the CP-tree lock */
  static constexpr int kGrowth = 32768;

  CpTree();
  ~CpTree();
  /* under the lock */
  void reset();
  /* the callbacks' add, with the lock held by the caller; false and
     *error set when the node is dropped for a missing parent */
  bool addNode(int parentId, int id, const std::string &label, const std::vector<std::string> &domains,
               std::string *error);
  /* highlights the nodes with that label; true when one matched */
  bool highlightNodes(const std::string &text);
  void setKind(int id, int kind, int solutionNumber);

  int nodeCount() const { return nodeCount_; }
  int maximumDepth() const { return maxDepth_; }
  int tableSize() const { return static_cast<int>(table_.size()); }
  int solutionCount = 0;
  const CpTreeNode *node(int id) const;

  /* the window's zoom and mouse state; a reset drops the zoom */
  CpTreeView view;
  /* the picture of a client area (renumbers; marks drawn nodes): unzoomed,
     or the zoom window's nodes with the overview in the bottom-left corner
     (a zoom window that selects fewer than 2 orders or 3 depths is left);
     the rubber band while the left button is held */
  std::vector<CpShape> paint(int w, int h, uint32_t blink);
  /* the drawn node within 1 pixel horizontally and 2 vertically, or 0 */
  int nodeAt(int x, int y);
  /* the node's tooltip (details false) or details text */
  std::string nodeInfo(int id, bool details, bool *showSolutionNumbers = nullptr);
  /* labels for the highlighter combo: every non-empty label once, in node order */
  std::vector<std::string> highlighterLabels();

private:
  std::vector<CpTreeNode *> table_;
  int nodeCount_ = 1, maxDepth_ = 1, walkHead_ = 0, stamp_ = -1;
  void renumber();
  bool paintZoomed(std::vector<CpShape> &out, int left, int top, int aw, int ah, uint32_t blink);
  void overview(std::vector<CpShape> &out, int w, int h, int left, int top, int aw, int ah);
  void glyph(std::vector<CpShape> &out, CpTreeNode &n, int x, int y, uint32_t blink);
  void freeAll();
};

/* A line of the statistics page: bold headings at x 10, labels at x 20. */
struct CpStatsLine {
  int y;
  std::string label;
  int valueX;                        /* 0: a heading */
  std::string value;
};
std::vector<CpStatsLine> cpStatsLines(const CpStatus &s, double zeroTolerance);
/* The values moved right of their labels where a label (drawn at labelX,
   as wide as width says) would reach its value's place: each column of
   values (the lines of one valueX) starts gap pixels after its widest
   label, or at its own place when that is further right. */
void placeCpStatsValues(std::vector<CpStatsLine> &lines, int labelX, int gap,
                        const std::function<int(const std::string &)> &width);

/* What the callback needs of run control and the views. */
class CpSearchSink {
public:
  virtual ~CpSearchSink() = default;
  virtual void send(int message) = 0;          /* 35000, 35002, 38000 to the run pane */
  virtual void pause() = 0;                    /* the run's pause, until continued */
  virtual void output(const std::string &text, int style) = 0;
  virtual bool schedulingShown() = 0;          /* the scheduling dashboard is in use */
  virtual int scheduleTasks() = 0;             /* tasks of its chart */
};

struct CpSearchOptions {
  bool drawTree = false;
  bool storeDomains = false;
  int domainNodeLimit = 0;
};

enum CpMessage { CM_CP_STATUS = 35000, CM_CP_STATS = 35002, CM_RESET_CP_TREE = 38000 };

class CpSearchCallbacks {
public:
  CpSearchCallbacks(CpStatus &status, CpTree &tree, CpSearchSink &sink) : status_(status), tree_(tree), sink_(sink) {}
  CpSearchOptions options;
  /* the scheduling dashboard's options */
  std::function<bool()> updateOnSolution, updateOnNode, pauseOnSolution, pauseOnNode;
  std::atomic<int> *outputStyle = nullptr;

  /* the module's call; never throws */
  void callback(CpInterface &iface, void *solver, int event, int kind);

private:
  CpStatus &status_;
  CpTree &tree_;
  CpSearchSink &sink_;
  std::recursive_mutex data_;
  void copyCounters(const CpInterface &iface);
  void schedulingUpdate(bool solution);
  std::vector<std::string> domains(CpInterface &iface, void *solver);
};

} // namespace qen

#endif
