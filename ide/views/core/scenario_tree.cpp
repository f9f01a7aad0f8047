/*
** The scenario tree's data, its pie and block drawing, the scenario list's
** cells and the distribution of a quantity over the scenarios.
*/
#include "scenario_tree.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qen {
namespace {

// Drawing and hit-testing share this value, so angles computed from the same fraction agree.
constexpr double kPi = 3.1415926;

// The format must take exactly one double; text beyond 63 characters is cut off. fmtInt is the
// same for one int.
std::string fmt(const char *f, double v) {
  char b[64];
  snprintf(b, sizeof b, f, v);
  return b;
}

std::string fmtInt(const char *f, int v) {
  char b[64];
  snprintf(b, sizeof b, f, v);
  return b;
}

// Keeps rounding residue out of the list: with a tolerance of 1e-9, a value of -1e-15 is shown as
// 0.
double zeroTol(double v, double tol) { return std::fabs(v) <= tol ? 0.0 : v; }

} // namespace

// Child 1 of 3 gets 1/3 * 105 + 150 = 185, child 3 gets 255, and an only child gets 202. A sibling
// count of 0 or less, as after a failed parent call, also takes the middle shade. The shift by 8
// puts the value in the green byte.
uint32_t scenarioNodeColour(int stage, int node, int childNumber, int siblings) {
  if (stage == 1 && node == 1) return 0x00AF00;
  double f = siblings == 1 ? 0.5 : (siblings > 0 ? static_cast<double>(childNumber) / siblings : 0.5);
  int g = static_cast<int>(f * 105 + 150);
  g = std::max(0, std::min(255, g));
  return static_cast<uint32_t>(g) << 8;
}

void ScenarioTree::clear() {
  std::lock_guard<std::recursive_mutex> g(lock);
  nodes.clear();
  scenarios = stages = nodeArrays = 0;
  totalA = totalB = totalX = totalV = 0;
  stageX.clear();
  stageA.clear();
  stageB.clear();
  stageNodes.clear();
  scenarioFlag = scenarioPaused = false;
  table = StochTable();
}

// Record 0 of a stage is unused, hence the size less 1. Stages outside the arrays count 0 nodes,
// so loops over them do nothing.
int ScenarioTree::nodeCount(int stage) const {
  if (stage < 1 || stage >= static_cast<int>(nodes.size())) return 0;
  return static_cast<int>(nodes[stage].size()) - 1;
}

// The pointer goes into a vector that update and clear replace, so it must not be kept after the
// lock is released.
ScenarioNode *ScenarioTree::node(int stage, int n) {
  if (stage < 1 || stage >= static_cast<int>(nodes.size())) return nullptr;
  if (n < 1 || n >= static_cast<int>(nodes[stage].size())) return nullptr;
  return &nodes[stage][n];
}

// Works in three passes: counts per stage, then colour and probability of each node, then
// positions. An invalid table returns early and leaves the old tree in place; clear is what
// empties it.
void ScenarioTree::update(const StochTable &t, int nodeBased) {
  std::lock_guard<std::recursive_mutex> g(lock);
  if (!t.valid()) return;
  table = t;
  int n = 0, sc = 0;
  table.stageCount(&n);
  table.scenarioCount(&sc);
  stages = std::max(0, n);
  scenarios = std::max(0, sc);
  stageX.assign(stages + 1, 0);
  stageA.assign(stages + 1, 0);
  stageB.assign(stages + 1, 0);
  stageNodes.assign(stages + 1, 0);
  // The module fills both arrays from element 0, so stage s is read at s - 1 below, unlike stageX
  // and stageNodes, which are indexed by s.
  table.stageCounts(stageA.data(), stageB.data(), nodeBased);
  totalA = totalB = totalX = totalV = 0;
  for (int s = 1; s <= stages; ++s) {
    table.stageNodes(s, &stageNodes[s]);
    if (stageNodes[s] < 0) stageNodes[s] = 0;
    table.stageRandomCount(s, &stageX[s]);
    if (stageX[s] == -1) stageX[s] = 0;
    totalX += stageX[s];
    totalA += stageA[s - 1];
    totalB += stageB[s - 1];
    int v = 0;
    table.stageTotal(s, &v);
    totalV += v;
  }
  nodes.clear();
  nodeArrays = stages;
  // Without stages or scenarios the node arrays stay empty, which node and paint take as no tree.
  if (stages > 0 && scenarios > 0) {
    nodes.resize(stages + 1);
    for (int s = 1; s <= stages; ++s) nodes[s].assign(stageNodes[s] + 1, ScenarioNode());
  }
  if (nodes.empty()) return;
  for (int s = stages; s >= 1; --s) {
    for (int k = 1; k <= stageNodes[s]; ++k) {
      ScenarioNode &nd = nodes[s][k];
      int parent = 0, siblings = 0, child = 0;
      table.parent(s, k, &parent, &siblings, &child);
      nd.colour = scenarioNodeColour(s, k, child, siblings);
      // The probability is the product of the conditional probabilities on the way up to stage 2,
      // each read with the first random parameter: 0.4 under a parent of 0.5 gives 0.2. The root
      // never enters the loop and keeps 1.
      double p = 1;
      int cur = k;
      for (int st = s; st >= 2; --st) {
        double v = 0, cp = 1;
        table.nodeValue(st, cur, 1, &v, &cp);
        p *= cp;
        int up = 0;
        table.parent(st, cur, &up);
        cur = up;
      }
      nd.probability = p;
      nd.positionKnown = false;
    }
  }
  // Positions need a pass of their own because each adds up the probabilities of earlier siblings,
  // which must all be final. nodePosition takes the lock again, which works only because the mutex
  // is recursive.
  for (int s = 1; s <= stages; ++s)
    for (int k = 1; k <= stageNodes[s]; ++k) nodes[s][k].position = nodePosition(s, k);
}

double ScenarioTree::nodePosition(int stage, int n) {
  std::lock_guard<std::recursive_mutex> g(lock);
  return positionAt(stage, n, 0);
}

// A node starts where its parent starts, plus the probabilities of the siblings before it: with
// the parent at 0.5 and siblings of 0.2 and 0.1, the third child starts at 0.8. So the children of
// a node fill its span without gaps. The result is cached in the node until update rebuilds the
// records.
double ScenarioTree::positionAt(int stage, int n, int depth) {
  ScenarioNode *nd = node(stage, n);
  if (!nd) return 0;
  if (nd->positionKnown) return nd->position;
  double pos = 0;
  // The root and the first node of stage 2 start at 0 and need no call to the module.
  if (stage > 2 || (stage == 2 && n != 1)) {
    int parent = 0, siblings = 0, child = 0;
    table.parent(stage, n, &parent, &siblings, &child);
    /* a parent outside the stage before counts as position 0; the walk
       never goes deeper than the number of stages */
    if (depth < stages) pos = positionAt(stage - 1, parent, depth + 1);
    for (int i = 1; i < child; ++i) {
      int sib = 0;
      table.child(i, stage, parent, &sib);
      if (ScenarioNode *sn = node(stage, sib)) pos += sn->probability;
    }
  }
  nd->position = pos;
  nd->positionKnown = true;
  return pos;
}

/* ---- the view */

bool StochTreeView::hasScenarios() const { return tree_.table.valid() && tree_.scenarios > 0; }

// Resizing keeps the zoom factor and ring width but puts the origin back, which discards any
// panning.
void StochTreeView::setClientSize(int w, int h) {
  clientWidth = w;
  clientHeight = h;
  if (tree_.stages >= 1) recomputeOrigins();
  else ringWidth = 1.0;
}

void StochTreeView::fitToWindow() {
  zoomFactor = 1;
  offset = 10;
  int n = tree_.stages;
  if (n <= 0) {
    ringWidth = 1;
  } else {
    // The outermost ring just fits the smaller side: 4 stages in a height of 420 give 400 / 8 =
    // 50, and 4 * 50 plus the offset of 10 is half of 420.
    ringWidth = std::min((clientHeight - 20) / (2.0 * n), (clientWidth - 20) / (2.0 * n));
  }
  recomputeOrigins();
}

// Block height follows the zoom factor, but the columns always share the client width, so block
// mode zooms vertically only. The column width is an integer division: 1000 pixels for 3 stages
// give 333.
void StochTreeView::recomputeOrigins() {
  if (!hasScenarios()) return;
  if (mode == 1) {
    originX = clientWidth / 2;
    originY = clientHeight / 2;
  } else {
    originX = 0;
    originY = 0;
    blockHeight = static_cast<int>(clientHeight * zoomFactor);
    columnWidth = tree_.stages > 0 ? clientWidth / tree_.stages : 0;
  }
}

void StochTreeView::zoom(int direction) {
  if (!hasScenarios()) return;
  double f = direction > 0 ? 1.2 : 0.833333333;
  // The origin has to be saved first, because recomputeOrigins resets it while it applies the new
  // zoom factor to the block height.
  double oldX = originX, oldY = originY;
  zoomFactor *= f;
  recomputeOrigins();
  offset *= f;
  double cx = clientWidth / 2, cy = clientHeight / 2;
  if (mode == 1) originX = f * (oldX - cx) + cx;
  // Scales the origin's distance from the window's middle, so the middle stays put. In block mode
  // with height 400, a top edge at 0 moves to 1.2 * (0 - 200) + 200 = -40 while the blocks grow
  // from 400 to 480.
  originY = f * (oldY - cy) + cy;
}

void StochTreeView::pan(int dx, int dy) {
  originY += dy;
  if (mode == 1) originX += dx;
}

// Switching modes drops zoom and panning. The second recomputeOrigins is needed because the one
// inside fitToWindow still sees the old mode.
void StochTreeView::setMode(int m) {
  fitToWindow();
  mode = m;
  recomputeOrigins();
}

// The centre lies in the middle of the node's probability span and of its ring or column. A node
// without a record is treated as spanning the whole axis.
void StochTreeView::nodeCentre(int stage, int n, double *x, double *y) {
  ScenarioNode *nd = tree_.node(stage, n);
  double start = nd ? nd->position : 0, prob = nd ? nd->probability : 1;
  double c = start + prob / 2;
  if (mode == 1) {
    if (stage == 1) {
      *x = originX;
      *y = originY;
      return;
    }
    // Adding kPi makes fraction 0 point left; since y grows downwards, fractions run clockwise, so
    // 0.25 is at the top. paint uses the same convention for the sector edges.
    double a = c * 2 * kPi + kPi, r = (stage - 0.5) * ringWidth + offset;
    *x = originX + r * std::cos(a);
    *y = originY + r * std::sin(a);
  } else {
    *x = originX + (stage - 0.5) * columnWidth;
    *y = originY + c * blockHeight;
  }
}

// Inverts the geometry of paint: the stage comes from the radius or the column, the node from the
// probability span. On a miss *stage and *n are left untouched.
bool StochTreeView::hitTest(int x, int y, int *stage, int *n) {
  std::lock_guard<std::recursive_mutex> g(tree_.lock);
  if (!hasScenarios() || tree_.stages < 1) return false;
  int s = 0;
  if (mode == 1) {
    double dx = x - originX, dy = y - originY;
    if (ringWidth <= 0) return false;
    // With ringWidth 50 and offset 10, a distance of 120 gives 110 / 50 + 1 = 3.2, so stage 3,
    // whose ring runs from 110 to 160. Points inside the offset fall below 1 and count as the
    // root.
    s = static_cast<int>((std::sqrt(dx * dx + dy * dy) - offset) / ringWidth + 1);
    if (s < 1) s = 1;
    if (s > tree_.stages) return false;
    // Turns the mouse angle into the clockwise angle from the left that positions use: straight up
    // gives a quarter turn. dy is negated because client y grows downwards.
    double f = kPi - std::atan2(-dy, dx);
    for (int k = 1; k <= tree_.nodeCount(s); ++k) {
      ScenarioNode *nd = tree_.node(s, k);
      if (nd->position * 2 * kPi <= f && f <= (nd->position + nd->probability) * 2 * kPi) {
        *stage = s;
        *n = k;
        return true;
      }
    }
    return false;
  }
  if (columnWidth <= 0) return false;
  // With columns 100 wide and the origin at 0, x = 250 gives 3.5, hence stage 3. The check against
  // 1 comes before the truncation, which would round towards zero.
  double sd = (x - originX) / columnWidth + 1;
  if (sd < 1) return false;
  s = static_cast<int>(sd);
  if (s > tree_.stages) return false;
  for (int k = 1; k <= tree_.nodeCount(s); ++k) {
    ScenarioNode *nd = tree_.node(s, k);
    // Both ends are inclusive, so on a shared border the node with the lower number wins.
    if (originY + blockHeight * nd->position <= y &&
        y <= originY + blockHeight * (nd->position + nd->probability)) {
      *stage = s;
      *n = k;
      return true;
    }
  }
  return false;
}

bool StochTreeView::click(int x, int y) {
  int s = 1, k = 1;
  if (hitTest(x, y, &s, &k)) {
    selectedStage = s;
    selectedNode = k;
    return true;
  }
  selectedStage = selectedNode = 1;
  return false;
}

// Each line starts with its own line break, so the result can be appended straight to a heading.
// *condProb ends as the value read with the last parameter, or 1 when the stage has none.
std::string StochTreeView::randomLines(int stage, int n, const std::function<std::string(void *)> &nameOf,
                                       double *condProb) {
  std::string out;
  int count = 0;
  tree_.table.stageRandomCount(stage, &count);
  *condProb = 1;
  for (int i = 1; i <= count; ++i) {
    void *ref = nullptr;
    tree_.table.randomParameter(i, stage, &ref);
    double v = 0, cp = 1;
    tree_.table.nodeValue(stage, n, i, &v, &cp);
    *condProb = cp;
    std::string name = nameOf ? nameOf(ref) : std::string();
    char b[64];
    snprintf(b, sizeof b, "%g", v);
    out += "\n" + name + "=" + b;
  }
  return out;
}

std::string StochTreeView::tooltipText(int stage, int n, const std::function<std::string(void *)> &nameOf) {
  std::lock_guard<std::recursive_mutex> g(tree_.lock);
  ScenarioNode *nd = tree_.node(stage, n);
  if (!nd) return "No node present";
  char head[64];
  snprintf(head, sizeof head, "Stage %d, Node %d ", stage, n);
  double cp = 1;
  std::string text = head + randomLines(stage, n, nameOf, &cp);
  char tail[128];
  // Probabilities are stored as fractions and shown as percentages: 0.4 becomes 40%.
  snprintf(tail, sizeof tail, "\nConditional Prob: %g%%\nUnconditional Prob: %g%%", cp * 100,
           nd->probability * 100);
  return text + tail;
}

std::string StochTreeView::pathText(int stage, int n, const std::function<std::string(void *)> &nameOf) {
  std::lock_guard<std::recursive_mutex> g(tree_.lock);
  std::string built;
  int cur = n;
  for (int s = stage; s >= 1; --s) {
    char head[64];
    snprintf(head, sizeof head, "\n   Stage %d, Node %d:", s, cur);
    double cp = 1;
    // The walk goes from the node up to the root, and each stage is put in front of the text so
    // far, so the finished text reads from stage 1 down.
    built = head + randomLines(s, cur, nameOf, &cp) + "\n" + built;
    int up = 0;
    tree_.table.parent(s, cur, &up);
    cur = up;
  }
  std::string out;
  for (char c : built) {
    if (c == '\n') out += "\r\n";
    else out += c;
  }
  return out;
}

// The order of the shapes is the stacking order: background, nodes with their circles, edges,
// circles again, then the selected path and its labels. Each node's x and y are reset and refilled
// here, and the edge pass depends on them.
void StochTreeView::paint(StochTreeCanvas &canvas, uint32_t background) {
  std::lock_guard<std::recursive_mutex> g(tree_.lock);
  StochShape fill;
  fill.kind = StochShape::Fill;
  fill.x2 = clientWidth;
  fill.y2 = clientHeight;
  fill.colour = background;
  canvas.shape(fill);
  int n = tree_.stages;
  if (!tree_.table.valid() || n < 1 || tree_.scenarios < 1 || tree_.nodes.empty()) {
    StochShape m;
    m.kind = StochShape::Message;
    m.x2 = clientWidth;
    m.y2 = clientHeight;
    m.text = "No scenario tree is available";
    canvas.shape(m);
    return;
  }
  auto circle = [&](int s, int k, int x, int y) {
    StochShape c;
    c.kind = StochShape::Circle;
    c.x1 = x - 2;
    c.y1 = y - 2;
    c.x2 = x + 2;
    c.y2 = y + 2;
    c.stage = s;
    c.node = k;
    canvas.shape(c);
  };
  // The last stage goes first, because a pie reaches to the centre and the smaller pies of earlier
  // stages must cover its inner part, leaving a ring visible.
  for (int s = n; s >= 1; --s) {
    for (int k = 1; k <= tree_.nodeCount(s); ++k) {
      ScenarioNode &nd = *tree_.node(s, k);
      nd.x = nd.y = -1;
      bool drawn = false;
      if (mode == 1) {
        double R = s * ringWidth + offset;
        double a1 = nd.position * 2 * kPi + kPi, a2 = (nd.position + nd.probability) * 2 * kPi + kPi;
        int sx = static_cast<int>(originX + R * std::cos(a1)), sy = static_cast<int>(originY + R * std::sin(a1));
        int ex = static_cast<int>(originX + R * std::cos(a2)), ey = static_cast<int>(originY + R * std::sin(a2));
        // A sector whose two edge points nearly coincide is drawn as a line. A node spanning the
        // full circle also has coinciding points, so the root and nodes of probability 0.5 or more
        // are exempt from that test.
        if (std::abs(sx - ex) + std::abs(sy - ey) > 1 || s == 1 || nd.probability >= 0.5) {
          StochShape p;
          p.kind = StochShape::Pie;
          p.x1 = static_cast<int>(originX - R);
          p.y1 = static_cast<int>(originY - R);
          p.x2 = static_cast<int>(originX + R);
          p.y2 = static_cast<int>(originY + R);
          p.px1 = ex;
          p.py1 = ey;
          p.px2 = sx;
          p.py2 = sy;
          p.colour = nd.colour;
          p.stage = s;
          p.node = k;
          canvas.shape(p);
          drawn = true;
        } else {
          StochShape l;
          l.kind = StochShape::Line;
          l.x1 = sx;
          l.y1 = sy;
          l.x2 = static_cast<int>(originX);
          l.y2 = static_cast<int>(originY);
          canvas.shape(l);
        }
      } else {
        int bx = static_cast<int>(originX + (s - 1) * columnWidth);
        int by = static_cast<int>(originY + nd.position * blockHeight);
        // The extra pixel in width and height makes neighbouring blocks overlap, so truncating to
        // int leaves no gaps.
        int bw = static_cast<int>(columnWidth) + 1;
        double hd = nd.probability * blockHeight;
        int bh = static_cast<int>(hd) + 1;
        if (hd > 1) {
          // Accepts a corner up to one block size outside the window, so a block that is partly
          // visible is still drawn. Blocks further out are skipped and keep x = -1, so they get no
          // circle or edge.
          auto inside = [&](int x, int y) {
            return x >= -bw && x <= clientWidth + bw && y >= -bh && y <= clientHeight + bh;
          };
          if (s == 1 || inside(bx, by) || inside(bx + bw, by + bh) || (by < 0 && bh > clientHeight)) {
            StochShape b;
            b.kind = StochShape::Block;
            b.x1 = bx;
            b.y1 = by;
            b.x2 = bx + bw;
            b.y2 = by + bh;
            b.colour = nd.colour;
            b.stage = s;
            b.node = k;
            canvas.shape(b);
            drawn = true;
          }
        } else {
          // A block of at most one pixel becomes a line with a single pixel at its centre. It does
          // not count as drawn, so it gets no circle and no edge to its parent.
          StochShape l;
          l.kind = StochShape::Line;
          l.x1 = bx;
          l.y1 = by;
          l.x2 = bx + bw;
          l.y2 = by;
          canvas.shape(l);
          double cx, cy;
          nodeCentre(s, k, &cx, &cy);
          StochShape px;
          px.kind = StochShape::Pixel;
          px.x1 = static_cast<int>(cx);
          px.y1 = static_cast<int>(cy);
          canvas.shape(px);
        }
      }
      if (drawn) {
        double cx, cy;
        nodeCentre(s, k, &cx, &cy);
        nd.x = static_cast<int>(cx);
        nd.y = static_cast<int>(cy);
        circle(s, k, nd.x, nd.y);
      }
    }
  }
  // From 6400 scenarios on the edges are left out; the selected path below is still drawn.
  if (tree_.scenarios < 6400 && n > 1) {
    for (int s = n; s >= 2; --s) {
      for (int k = 1; k <= tree_.nodeCount(s); ++k) {
        ScenarioNode &nd = *tree_.node(s, k);
        if (nd.x < 0) continue;
        int p = 0;
        tree_.table.parent(s, k, &p);
        ScenarioNode *pn = tree_.node(s - 1, p);
        // An edge needs both ends drawn. The test is on a negative x, so a centre left of the
        // window is skipped as well.
        if (!pn || pn->x < 0) continue;
        StochShape l;
        l.kind = StochShape::WhiteLine;
        l.x1 = nd.x;
        l.y1 = nd.y;
        l.x2 = pn->x;
        l.y2 = pn->y;
        canvas.shape(l);
      }
    }
    // The edges run through the centres and would cover the circles, so these are drawn a second
    // time.
    for (int s = n; s >= 2; --s)
      for (int k = 1; k <= tree_.nodeCount(s); ++k) {
        ScenarioNode &nd = *tree_.node(s, k);
        if (nd.x >= 0) circle(s, k, nd.x, nd.y);
      }
  }
  if (mode == 1) {
    StochShape l;
    l.kind = StochShape::WhiteLine;
    // A horizontal line from the left rim of the root's disc out past the window marks where
    // fraction 0 and 1 meet.
    l.x1 = static_cast<int>(originX - (ringWidth + offset));
    l.y1 = l.y2 = static_cast<int>(originY - 1);
    l.x2 = -10000;
    canvas.shape(l);
  }
  /* the selected node's path to the root */
  if (tree_.node(selectedStage, selectedNode)) {
    // Uses nodeCentre instead of the stored x and y, so the path is complete even through nodes
    // that were not drawn. Labels are collected and drawn last to keep the path lines from
    // crossing them; the default selection of the root gets none.
    int s = selectedStage, k = selectedNode;
    double x, y;
    nodeCentre(s, k, &x, &y);
    std::vector<StochShape> labels;
    while (s >= 1 && tree_.node(s, k)) {
      if (selectedStage > 1) {
        StochShape t;
        t.kind = StochShape::Label;
        t.x1 = static_cast<int>(x) - 3;
        t.y1 = static_cast<int>(y) - 8;
        t.text = fmtInt("%d", k);
        t.colour = 0x505050;
        labels.push_back(t);
      }
      if (s == 1) break;
      int p = 0;
      tree_.table.parent(s, k, &p);
      double px, py;
      nodeCentre(s - 1, p, &px, &py);
      StochShape l;
      l.kind = StochShape::WhiteLine;
      l.x1 = static_cast<int>(x);
      l.y1 = static_cast<int>(y);
      l.x2 = static_cast<int>(px);
      l.y2 = static_cast<int>(py);
      canvas.shape(l);
      --s;
      k = p;
      x = px;
      y = py;
    }
    for (const StochShape &t : labels) canvas.shape(t);
  }
}

/* ---- the scenario list */

std::string scenarioListCell(const ScenarioTree &tree, const std::vector<int> &boundaries, int line,
                             int column, double zeroTolerance) {
  if (!tree.table.valid() || tree.scenarios < 1 || line < 0 || column < 0) return "";
  int count = 0;
  // The count is asked from the module again, so a line beyond its present number of scenarios is
  // empty even if the tree's copy is older.
  tree.table.scenarioCount(&count);
  if (line >= count) return "";
  int s = line + 1;
  if (column == 0) return fmtInt("%d", s);
  if (column == 1) {
    double p = 0;
    tree.table.scenarioProbability(s, &p);
    return fmt("%g%%", zeroTol(p * 100, zeroTolerance));
  }
  int stages = static_cast<int>(boundaries.size()) - 1;
  // Column 1 is also boundaries[0], but it was answered above as the probability, so only the
  // separators match here.
  for (int e = 0; e <= stages; ++e)
    if (boundaries[e] == column) return "  ";
  for (int e = 0; e < stages; ++e) {
    if (boundaries[e] < column && column < boundaries[e + 1]) {
      // With boundaries {1, 4, 6}, column 3 is the second parameter of stage 1 and column 5 the
      // first of stage 2. Parameter numbers start at 1.
      int q = column - boundaries[e];
      int node = s;
      // Scenario s is taken as node s of the last stage; the loop climbs to its ancestor in stage
      // e + 1, whose value the cell shows.
      for (int st = tree.stages; st > e + 1; --st) {
        int p = 0;
        tree.table.parent(st, node, &p);
        node = p;
      }
      double v = 0, cp = 1;
      tree.table.nodeValue(e + 1, node, q, &v, &cp);
      return fmt("%g", zeroTol(v, zeroTolerance));
    }
  }
  return "";
}

std::vector<std::string> scenarioListColumns(const ScenarioTree &tree,
                                             const std::function<std::string(void *)> &nameOf,
                                             std::vector<int> *boundaries) {
  std::vector<std::string> cols = {"Scenario", "Probability"};
  boundaries->assign(1, 1);
  if (!tree.table.valid()) return cols;
  for (int st = 1; st <= tree.stages; ++st) {
    int n = 0;
    // A failed or negative count is treated as no parameters, so the stage still gets its
    // separator and the boundaries stay one per stage.
    if (tree.table.stageRandomCount(st, &n) != 0 || n < 0) n = 0;
    for (int i = 1; i <= n && i <= 10000; ++i) {
      void *ref = nullptr;
      std::string name;
      if (tree.table.randomParameter(i, st, &ref) == 0 && ref && nameOf) name = nameOf(ref);
      // Parameter 1 of stage 2 without a name becomes "{2}1".
      if (name.empty()) name = "{" + std::to_string(st) + "}" + std::to_string(i);
      cols.push_back(name);
    }
    // Taken before the separator is added, the size is the separator's own index. Stages with 2
    // and 1 parameters give {1, 4, 6}, the form scenarioListCell expects.
    boundaries->push_back(static_cast<int>(cols.size()));
    cols.push_back("");
  }
  return cols;
}

/* ---- the distribution */

Distribution computeDistribution(const StochTable &table, const std::vector<double> &values, int kind) {
  Distribution d;
  const int n = static_cast<int>(values.size());
  // Without values the limits keep their starting 1e300 and -1e300 and the texts stay empty.
  if (n == 0) return d;
  std::vector<DistributionPoint> pairs(n);
  for (int s = 1; s <= n; ++s) {
    double p = 0;
    // A failed scenario adds nothing to the expected value, but its value still counts for
    // minimum, maximum and median.
    if (table.scenarioProbability(s, &p) == -1) {
      d.failedProbabilities.push_back(s);
      p = 0;
    }
    double v = values[s - 1];
    d.minimum = std::min(d.minimum, v);
    d.maximum = std::max(d.maximum, v);
    d.expected += p * v;
    pairs[s - 1] = {v, p};
  }
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const DistributionPoint &a, const DistributionPoint &b) { return a.value < b.value; });
  // The median goes by position in the sorted values and ignores the probabilities: 1, 2, 4, 9
  // give 3.
  d.median = n % 2 ? pairs[n / 2].value : (pairs[n / 2 - 1].value + pairs[n / 2].value) / 2;
  char b[64];
  snprintf(b, sizeof b, "Min: %12.6lf", d.minimum);
  d.minText = b;
  snprintf(b, sizeof b, "Max: %12.6lf", d.maximum);
  d.maxText = b;
  snprintf(b, sizeof b, "Exp. value: %12.6lf", d.expected);
  d.expText = b;
  snprintf(b, sizeof b, "Median: %12.6lf", d.median);
  d.medianText = b;
  // Leaves a fifth of the spread free on both sides: values from 0 to 10 give -2 to 12. When all
  // values practically coincide no range is set.
  if (d.maximum - d.minimum > 1e-7) {
    double w = (d.maximum - d.minimum) / 5;
    d.presetRange = true;
    d.rangeLow = d.minimum - w;
    d.rangeHigh = d.maximum + w;
  }
  // From here on the pairs hold cumulative probabilities, which requires the sorted order.
  for (int i = 1; i < n; ++i) pairs[i].probability += pairs[i - 1].probability;
  double tol = kind == 4 ? 0.001 : 1e-9;
  for (int i = 0; i < n; ++i) {
    // Of a run of nearly equal values only the last is kept, since its cumulative probability
    // covers the whole run: values 1, 1, 3 with 0.2, 0.3, 0.5 give (1, 0.5) and (3, 1). Only
    // neighbours are compared, so a run can span more than tol in total.
    if (i == n - 1 || std::fabs(pairs[i + 1].value - pairs[i].value) > tol) d.points.push_back(pairs[i]);
  }
  return d;
}

} // namespace qen
