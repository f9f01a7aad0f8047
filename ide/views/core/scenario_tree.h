/*
** The scenario tree of a stochastic model, read from the stochastic
** module's function table (scenario_table.h), and the view that draws it
** with pies or blocks.
**
** `ScenarioTree` is the run context's copy: per stage its node records
** (unconditional probability, start offset along the stage's axis by
** probability mass, green fill colour), the stage counts and their totals.
** `update` rebuilds it under its lock (the frame's handler of the scenario
** data message); the view reads it under the same lock while it lays out
** and paints.
**
** `StochTreeView` keeps the view's geometry, mode and selection and turns
** the tree into shapes for a `StochTreeCanvas` (pie sectors or blocks,
** edges, node circles, the selected path with its labels), hit-tests the
** mouse and makes the tooltip and path texts. Nothing here touches a
** window; coordinates are the view's client pixels.
*/
#ifndef QEN_VIEWS_SCENARIO_TREE_H
#define QEN_VIEWS_SCENARIO_TREE_H

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "scenario_table.h"

namespace qen {

struct ScenarioNode {
  double probability = 1;    /* product of the conditional probabilities up to stage 2 */
  double position = 0;       /* start along the stage's axis, in [0, 1] */
  uint32_t colour = 0;       /* 0x00BBGGRR */
  bool positionKnown = false;
  int x = -1, y = -1;        /* centre where last drawn, -1: not drawn */
};

/* the colour of a node: the root 0x00AF00, else green (f * 105 + 150)
   truncated, f = 0.5 for an only child, else childNumber / siblings */
uint32_t scenarioNodeColour(int stage, int node, int childNumber, int siblings);

class ScenarioTree {
public:
  std::recursive_mutex lock; /* the scenario-tree lock */

  /* stage s (1..stages) holds stageNodes[s] + 1 records, used from 1 */
  std::vector<std::vector<ScenarioNode>> nodes;
  bool scenarioFlag = false, scenarioPaused = false;
  int scenarios = 0, stages = 0, nodeArrays = 0;
  int totalA = 0, totalB = 0, totalX = 0, totalV = 0;
  std::vector<int> stageX, stageA, stageB, stageNodes; /* stages + 1 entries, used from 1 */
  StochTable table;

  /* Rebuilds everything from the table (nothing without one). nodeBased:
     the module's parameter "tsp_node_based". */
  void update(const StochTable &t, int nodeBased);
  void clear();
  /* the drawing offset of a node, computed on demand and cached */
  double nodePosition(int stage, int node);
  /* the node, null outside the arrays */
  ScenarioNode *node(int stage, int node);
  int nodeCount(int stage) const;

private:
  double positionAt(int stage, int node, int depth);
};

/* What the view draws, in order. */
struct StochShape {
  enum Kind { Fill, Pie, Block, Line, WhiteLine, Circle, Pixel, Label, Message } kind = Fill;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0; /* Pie: bounding box; (x1,y1)-(x2,y2) otherwise */
  int px1 = 0, py1 = 0, px2 = 0, py2 = 0; /* Pie: the end point then the start point */
  uint32_t colour = 0;
  std::string text;
  int stage = 0, node = 0;
};

class StochTreeCanvas {
public:
  virtual ~StochTreeCanvas() = default;
  virtual void shape(const StochShape &s) = 0;
};

class StochTreeView {
public:
  explicit StochTreeView(ScenarioTree &tree) : tree_(tree) {}

  int mode = 2;                 /* 1 pie, 2 blocks */
  double originX = 400, originY = 330;
  double ringWidth = 1.0, offset = 10.0;
  double zoomFactor = 1.0;
  int blockHeight = 0;
  int clientWidth = 0, clientHeight = 0;
  double columnWidth = 0;
  int selectedStage = 1, selectedNode = 1;

  void setClientSize(int w, int h);
  void fitToWindow();
  void recomputeOrigins();
  void zoom(int direction);
  void pan(int dx, int dy);     /* dx only in pie mode */
  void setMode(int m);
  /* the centre of a node in the current geometry */
  void nodeCentre(int stage, int node, double *x, double *y);
  /* the node under (x, y): true and the node, false for a miss */
  bool hitTest(int x, int y, int *stage, int *node);
  /* a left click: selects the hit node (a miss selects 1, 1); true on a hit */
  bool click(int x, int y);
  /* the tooltip of a node; nameOf gives the dashboard's list text of a
     random parameter's reference */
  std::string tooltipText(int stage, int node, const std::function<std::string(void *)> &nameOf);
  /* the path text of a double click, "\r\n" line ends */
  std::string pathText(int stage, int node, const std::function<std::string(void *)> &nameOf);
  /* the whole picture, under the tree's lock; stores the drawn centres */
  void paint(StochTreeCanvas &canvas, uint32_t background);

private:
  ScenarioTree &tree_;
  bool hasScenarios() const;
  std::string randomLines(int stage, int node, const std::function<std::string(void *)> &nameOf,
                          double *condProb);
};

/* The scenario list's cell (line i, column c): boundaries[0] is the column
   before the first stage's columns and boundaries[e] the column that
   closes stage e. Empty unless the table exists and scenarios exist. */
std::string scenarioListCell(const ScenarioTree &tree, const std::vector<int> &boundaries, int line,
                             int column, double zeroTolerance);

/* The scenario list's columns as laid out when the scenario data change:
   "Scenario", "Probability", then per stage its random parameters (named
   by nameOf from the entry's reference; "{stage}index" when it gives none)
   followed by a separator column. *boundaries receives the column before
   the first stage's columns (1) and each stage's separator column. */
std::vector<std::string> scenarioListColumns(const ScenarioTree &tree,
                                             const std::function<std::string(void *)> &nameOf,
                                             std::vector<int> *boundaries);

/* The distribution of a quantity over the scenarios. */
struct DistributionPoint {
  double value, probability;
};
struct Distribution {
  double minimum = 1e300, maximum = -1e300, expected = 0, median = 0;
  std::vector<DistributionPoint> points;  /* (value, cumulative probability) */
  bool presetRange = false;               /* the bottom axis's range was set */
  double rangeLow = 0, rangeHigh = 0;
  std::vector<int> failedProbabilities;   /* scenarios whose probability read failed */
  std::string minText, maxText, expText, medianText;
};
/* values[s - 1] of scenario s; kind 4: the caller's values (merge
   tolerance 0.001), 0 to 3 an entity's (1e-9). A scenario whose
   probability cannot be read counts with probability 0. */
Distribution computeDistribution(const StochTable &table, const std::vector<double> &values, int kind);

} // namespace qen

#endif
