/* The branch-and-bound tree view without the toolkit. */
#include "bb_tree.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace qen {

namespace {

// The separate declaration carries the format attribute, which lets the compiler check arguments
// against the format. Text beyond 511 characters is cut off.
std::string fmt(const char *f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char *f, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, f);
  vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}

TreeRect normalised(TreePoint a, TreePoint b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

/* 16-bit fixed-point step of a span over n parts */
int64_t step(int span, int n) { return n > 0 ? ((int64_t)span << 16) / n : 0; }
// Multiplying before shifting keeps the fraction of the step, so rounding does not add up along
// the axis. A span of 100 over 3 parts has the step 2184533, and part 3 lands at 99, not 100,
// because both divisions round down.
int scaled(int64_t v, int64_t s) { return (int)((v * s) >> 16); }

}  // namespace

// paint() and leftUp() must use the same margins, or a selection would pick another part of the
// tree than the one framed.
TreeRect BbTreeView::drawingArea(const TreeRect &client) {
  return {client.left + 10, client.top + 10, client.right - 10, client.bottom - 10};
}

void BbTreeView::addNode(const NodeReport &r) {
  std::lock_guard<std::mutex> g(lock_);
  store_.add(r);
}

void BbTreeView::setSolutionInfo(int numberOfSolutions, double bestSolutionValue) {
  std::lock_guard<std::mutex> g(lock_);
  store_.numberOfSolutions = numberOfSolutions;
  store_.bestSolutionValue = bestSolutionValue;
}

void BbTreeView::startSearch(const void *mainProblem) {
  std::lock_guard<std::mutex> g(lock_);
  store_.startSearch(mainProblem);
}

// The stamp is set to a value that forces the next layout() to number the list again. The mouse
// and zoom state is not touched here but flagged, and the next paint() clears it through
// consumeReset().
void BbTreeView::resetStore() {
  std::lock_guard<std::mutex> g(lock_);
  store_.reset();
  layoutStamp_ = ~uint64_t(0);
  viewResetPending_ = true;
}

void BbTreeView::resetTree() {
  if (sink_) sink_->stopTimer(kHighlightTimer);
  resetStore();
  if (sink_) sink_->repaint();
}

// Called by paint() with the lock held and before zoomMode_ is read, so the first picture after a
// reset shows the whole tree.
void BbTreeView::consumeReset() {
  if (!viewResetPending_) return;
  viewResetPending_ = false;
  panning_ = rightButton_ = false;
  zoomMode_ = 0;
}

// Numbers the records in list order, which becomes their horizontal order; the caller holds the
// lock. Unchanged links make it return at once, and the capacity bounds the walk. If each branched
// node has two children, 4 descendants include 3 leaves: 3 finished ones give 4 < 6 and close the
// node, 2 give 4 < 4 and leave it open.
void BbTreeView::layout() {
  if (store_.linkStamp() == layoutStamp_) return;
  int count = 0;
  const int limit = (int)store_.capacity();
  for (int n = store_.head(); n != -1 && count < limit; n = store_.record(n).next) {
    NodeRecord &r = store_.record(n);
    r.position = count++;
    /* every leaf below is finished */
    if (r.descendants % 2 == 0 && r.descendants < 2 * (r.solutions + r.cutoff + r.infeasible)) r.open = false;
  }
  store_.setListLength(count);
  layoutStamp_ = store_.linkStamp();
}

// Besides drawing, this records the screen position and the drawn flag that nodeAt() searches, so
// a node that did not come through here cannot be hit by the mouse.
void BbTreeView::drawNode(TreeCanvas &c, NodeRecord &n, int x, int y) {
  n.screenX = x;
  n.screenY = y;
  n.drawn = true;
  const int highest = store_.highestNumber();
  const bool newest = highest - n.number < 20;
  if (newest) {
    // The frame's blue fades with age: the newest node gets -1, which wraps to 255, and the one 19
    // numbers back gets -191, which wraps to 65. The second % is needed because % of a negative
    // number is negative in C++.
    Rgb pen{0, 0, (uint8_t)((((n.number - highest) * 10 - 1) % 256 + 256) % 256)};
    c.frame({x - 2, y - 2, x + 2, y + 2}, pen, 3);
  }
  switch (n.type) {
  case kNodeOpen:
    if (!newest) c.fill({x - 1, y - 1, x + 1, y + 1}, kWhite);
    break;
  case kNodeSolution: {
    int ns = store_.numberOfSolutions;
    // Later solutions are a brighter green: of 4 solutions the last gives 100 - 101 = -1, wrapped
    // to 255, and the first 25 - 101 = -76, wrapped to 180. Without a solution count the division
    // is avoided and 255 used.
    int g = ns > 0 ? ((n.solutionNumber * 100 / ns - 101) % 256 + 256) % 256 : 255;
    // Solutions whose value matches the best one within 1e-5 get the larger box.
    int h = std::fabs(n.bestSolution - store_.bestSolutionValue) <= 1e-5 ? 6 : 4;
    TreeRect box{x - h, y - h, x + h, y + h};
    c.fill(box, Rgb{0, (uint8_t)g, 0});
    c.frame(box, kBlack, 1);
    if (solutionNumbersShown_) c.textCentred({x, y - 23}, fmt("%d", n.solutionNumber), kWhite);
    break;
  }
  case kNodeCutoff: c.fill({x - 1, y - 1, x + 1, y + 2}, kYellow); break;
  case kNodeInfeasible: c.fill({x - 1, y - 1, x + 1, y + 2}, kRed); break;
  // timer() switches the colour, and the blue square is one pixel larger on each side than the
  // yellow one, so a marked node pulses as well as changing colour.
  case kNodeOpen + kHighlighted:
    if (highlightColour_ == kYellow) c.fill({x - 1, y - 1, x + 2, y + 2}, highlightColour_);
    else c.fill({x - 2, y - 2, x + 3, y + 3}, highlightColour_);
    break;
  default: break; /* highlighted solution, cutoff and infeasible nodes */
  }
}

void BbTreeView::paint(TreeCanvas &c, const TreeRect &client) {
  // Kept for leftUp(), which has to convert a selection with the client area that was on the
  // screen.
  client_ = client;
  c.fill(client, kBackground);
  std::lock_guard<std::mutex> g(lock_);
  consumeReset();
  const int highest = store_.highestNumber();
  if (highest == 1) {
    c.textWrapped(client, "No search tree is available", kBlack);
    return;
  }
  if (highest < 1) return;
  const TreeRect d = drawingArea(client);
  if (zoomMode_ == 1) paintZoomed(c, d);
  else paintFull(c, d);
  if (leftButton_) c.dottedFrame(selection_, kWhite);
  // zoomMode_ is tested again because paintZoomed() sets it to 0 when the window is too small to
  // show, and the full view has no overview.
  if (zoomMode_ == 1) paintOverview(c, client, d);
}

void BbTreeView::paintFull(TreeCanvas &c, const TreeRect &d) {
  if (d.empty()) return;
  layout();
  const int len = store_.listLength(), highest = store_.highestNumber();
  if (len <= 0) return;
  const int64_t xs = step(d.width(), len), ys = step(d.height(), store_.maximumDepth());
  auto at = [&](const NodeRecord &r) {
    return TreePoint{d.left + scaled(r.position, xs), d.top + scaled(r.depth, ys)};
  };
  const bool thin = len > kThinAbove;
  // Above the threshold just every sample-th node number is considered: a list of twice kThinAbove
  // + 1 nodes gives a sample of 3.
  const int sample = len / (kThinAbove + 1) + 1;
  for (int n = store_.head(); n != -1; n = store_.record(n).next) {
    NodeRecord &r = store_.record(n);
    // Cleared before any node is skipped, so that a position from an earlier picture cannot answer
    // to the mouse.
    r.drawn = false;
    if (n == 0) continue;
    TreePoint p = at(r);
    // The upper levels and the solutions are kept whatever the size of the tree, so thinning loses
    // neither its shape nor its results.
    if (!thin || r.depth < 12 || r.type == kNodeSolution) {
      if (n != 1 && r.parent >= 0) c.line(p, at(store_.record(r.parent)), r.colour);
      drawNode(c, r, p.x, p.y);
    } else if (r.number % sample == 0) {
      if (r.number > highest - 20) {
        drawNode(c, r, p.x, p.y);
      } else {
        // Sampled older nodes are reduced to a pixel, and those without descendants are left out.
        // The drawn flag stays false, so they show no tooltip.
        r.screenX = p.x;
        r.screenY = p.y;
        if (r.descendants > 0) c.pixel(p, kBlack);
      }
    }
  }
}

void BbTreeView::paintZoomed(TreeCanvas &c, const TreeRect &d) {
  if (d.empty()) return;
  layout();
  const int len = store_.listLength(), md = store_.maximumDepth();
  const TreeRect &z = zoom_;
  // The zoom window is kept in pixels of the full view and turned into list positions and depths
  // here. In an area 400 wide with 200 nodes, offsets 100 to 200 give positions 50 to 100, which
  // are then spread over all 400 pixels, 8 for each node.
  const int p0 = (int)((int64_t)(z.left - d.left) * len / d.width());
  const int p1 = (int)((int64_t)(z.right - d.left) * len / d.width());
  int r0 = (int)((int64_t)(z.top - d.top) * md / d.height());
  int r1 = (int)((int64_t)(z.bottom - d.top) * md / d.height());
  // The loop below leaves out the depths r0 and r1 themselves, so both bounds are widened by one:
  // depths 5 to 8 become 4 and 9, and 5 to 8 are drawn.
  if (r0 > 1) r0 -= 1;
  if (r1 <= md) r1 += 1;
  // With no position or too few depths left there is nothing to scale. The view returns to the
  // whole tree for good, not just for this picture.
  if (p1 < p0 + 1 || r1 < r0 + 2) {
    zoomMode_ = 0;
    paintFull(c, d);
    return;
  }
  // A separate pass over the whole list, because the drawing loop skips the start of the list and
  // stops early. The flag also tells that loop which children are drawn already.
  for (int n = store_.head(); n != -1; n = store_.record(n).next) store_.record(n).drawn = false;
  const int64_t xs = step(d.width(), p1 - p0), ys = step(d.height(), r1 - r0);
  auto at = [&](const NodeRecord &r) {
    return TreePoint{d.left + scaled(r.position - p0, xs), d.top + scaled(r.depth - r0, ys)};
  };
  int n = store_.head();
  while (n != -1 && store_.record(n).position < p0) n = store_.record(n).next;
  for (; n != -1; n = store_.record(n).next) {
    NodeRecord &r = store_.record(n);
    // Positions rise along the list, so nothing after the right edge can be inside. Stopping at a
    // parent of -1 also keeps the parent lookup below on a real record.
    if (r.position > p1 || r.parent == -1) break;
    if (n == 1 || r.depth <= r0 || r.depth >= r1) continue;
    TreePoint p = at(r);
    // A child drawn earlier has already made its line to this node. The others get theirs from
    // here, so a branch leading out of the window remains visible.
    for (int child : {r.downChild, r.upChild})
      if (child != -1 && !store_.record(child).drawn) c.line(p, at(store_.record(child)), r.colour);
    c.line(p, at(store_.record(r.parent)), r.colour);
    drawNode(c, r, p.x, p.y);
  }
}

void BbTreeView::paintOverview(TreeCanvas &c, const TreeRect &client, const TreeRect &d) {
  const int top = client.top + client.height() - 91;
  const TreeRect box{client.left, top, client.left + 160, top + 90};
  c.fill(box, kOverviewGrey);
  c.frame(box, kWhite, 1);
  if (d.empty()) return;
  int zx = (zoom_.left - d.left) * 160 / d.width(), zy = (zoom_.top - d.top) * 90 / d.height();
  // At least 2 pixels each way keep the marker visible for a tiny zoom window; 200 of 800 pixels
  // become 40 of the 160.
  int zw = std::max(2, zoom_.width() * 160 / d.width()), zh = std::max(2, zoom_.height() * 90 / d.height());
  c.fill({box.left + zx, box.top + zy, box.left + zx + zw, box.top + zy + zh}, kBackground);
  const int len = store_.listLength(), md = store_.maximumDepth();
  if (len <= 0 || md <= 0) return;
  // Thins the overview to around 200 nodes plus the solutions: 1000 nodes give 6, so every sixth
  // number is drawn.
  const int sample = len / 200 + 1;
  for (int n = store_.head(); n != -1; n = store_.record(n).next) {
    const NodeRecord &r = store_.record(n);
    if (n == 0) continue;
    const bool solution = r.type == kNodeSolution;
    if (!solution && r.number % sample != 0) continue;
    // The drawing area ends 10 pixels above the client area, so d.bottom - 80 is one pixel below
    // the top of the box. The factors 158 and 88 keep the dots within its frame.
    TreePoint p{box.left + r.position * 158 / len + 1, d.bottom - 80 + r.depth * 88 / md};
    if (solution) c.fill({p.x, p.y, p.x + 2, p.y + 2}, kGreen);
    else c.pixel(p, kBlack);
  }
}

// Takes the lock itself, so it must not be called with the lock held. It compares with the
// positions of the last picture and returns the first match in list order, or -1.
int BbTreeView::nodeAt(TreePoint p) {
  std::lock_guard<std::mutex> g(lock_);
  layout();
  for (int n = store_.head(); n != -1; n = store_.record(n).next) {
    const NodeRecord &r = store_.record(n);
    if (r.drawn && std::abs(r.screenX - p.x) <= 1 && std::abs(r.screenY - p.y) <= 2) return n;
  }
  return -1;
}

std::string BbTreeView::nodeText(int number, bool tooltip) {
  std::lock_guard<std::mutex> g(lock_);
  if (number < 1 || !store_.stored(number)) return std::string();
  auto z = [this](double x) { return std::fabs(x) <= zeroTolerance_ ? 0.0 : x; };
  const NodeRecord &n = store_.record(number);
  // Removes the highlight mark, so a highlighted node gives the same text as a plain one.
  const int type = n.type % kHighlighted;
  std::string s;
  /* odd first branches (1, 3) go up first, even ones down */
  if (type == kNodeOpen)
    s = fmt("Node %d, Depth: %d, first branches %s on %s=%g", n.number, n.depth - 1,
            n.firstBranch >= 0 && n.firstBranch % 2 == 1 ? "UP" : "DOWN", n.label.c_str(),
            z(n.branchingValue));
  else
    s = fmt("Node %d, Depth: %d", n.number, n.depth - 1);
  if (type == kNodeOpen || type == kNodeSolution)
    s += fmt("\nEstimated degradation: %g\nRelaxed objective: %g\nCurrent best bound: %g\nCurrent best solution: %g",
             z(n.estimatedDegradation), z(n.relaxedObjective), z(n.bestBound), z(n.bestSolution));
  else if (type == kNodeCutoff)
    s += fmt("\nRelaxed objective: %g\nCurrent best bound: %g\nCurrent best solution: %g", z(n.relaxedObjective),
             z(n.bestBound), z(n.bestSolution));
  switch (type) {
  case kNodeOpen:
    s += fmt(n.open ? "\n%d descendants: %d cutoff, %d infeasible, %d solution(s)."
                    : "\nINACTIVE\n%d descendants: %d cutoff, %d infeasible, %d solution(s).",
             n.descendants, n.cutoff, n.infeasible, n.solutions);
    break;
  case kNodeSolution:
    s += fmt("\nSolution #%d = %g (gap = %g%%)", n.solutionNumber, z(n.bestSolution), z(std::fabs(n.gap) * 100));
    break;
  case kNodeCutoff: s += "\n--Cutoff--"; break;
  case kNodeInfeasible: s += "\n--Infeasible--"; break;
  }
  s += "\n\nPredecessors:\n";
  std::vector<int> path; /* the node, then its ancestors up to the root */
  // The walk stops before record 0, and the node's depth bounds it should the parent links not
  // lead there.
  for (int a = number; a > 0 && (int)path.size() <= n.depth; a = store_.record(a).parent) path.push_back(a);
  if (tooltip && n.depth > 10) s += "...";
  // Runs from the root down to the node's parent; index 0 is the node itself and is left out.
  // path[i - 1] is the child the path goes through, which tells the branch direction.
  for (size_t i = path.size(); i-- > 1;) {
    const NodeRecord &a = store_.record(path[i]);
    // A tooltip lists the nearest ancestors only: for a node at depth 15 those at depths 6 to 14,
    // after the dots.
    if (tooltip && a.depth <= n.depth - 10) continue;
    const int via = path[i - 1];
    const char *dir = a.downChild == via ? "DOWN" : a.upChild == via ? "UP" : "UNKNOWN";
    s += fmt("\nNode %d, Depth: %d, %s on %s=%g", a.number, a.depth - 1, dir, a.label.c_str(), z(a.branchingValue));
  }
  return s;
}

void BbTreeView::highlight(const std::string &label) {
  if (sink_) sink_->stopTimer(kHighlightTimer);
  int marked = 0;
  {
    std::lock_guard<std::mutex> g(lock_);
    for (int i = 0; i <= store_.highestNumber() && i < (int)store_.capacity(); ++i) {
      if (!store_.stored(i)) continue;
      NodeRecord &r = store_.record(i);
      // The old mark goes first, so choosing the same label twice does not add kHighlighted twice.
      // An empty label therefore just clears the marks.
      if (r.type >= kHighlighted) r.type -= kHighlighted;
      if (!label.empty() && r.label == label) {
        r.type += kHighlighted;
        ++marked;
      }
    }
  }
  if (!sink_) return;
  sink_->repaint();
  if (marked > 0) sink_->startTimer(kHighlightTimer, 200);
  sink_->repaint();
}

std::vector<std::string> BbTreeView::highlighterLabels() {
  std::lock_guard<std::mutex> g(lock_);
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (int i = 0; i <= store_.highestNumber() && i < (int)store_.capacity(); ++i)
    if (store_.stored(i)) {
      const std::string &label = store_.record(i).label;
      // Labels come out in the order of the lowest node number that carries them; the set serves
      // only to drop duplicates.
      if (!label.empty() && seen.insert(label).second) out.push_back(label);
    }
  return out;
}

int BbTreeView::highlightedCount(TreePoint *first) {
  std::lock_guard<std::mutex> g(lock_);
  int n = 0;
  // The point (-10, -10) means none found yet and is what the caller gets if no highlighted open
  // node is drawn. The returned count includes undrawn nodes and other types.
  if (first) *first = TreePoint{-10, -10};
  for (int i = 0; i <= store_.highestNumber() && i < (int)store_.capacity(); ++i) {
    if (!store_.stored(i) || store_.record(i).type < kHighlighted) continue;
    const NodeRecord &r = store_.record(i);
    if (first && first->x == -10 && r.type == kNodeOpen + kHighlighted && r.drawn && r.screenX >= 0) *first = TreePoint{r.screenX, r.screenY};
    ++n;
  }
  return n;
}

void BbTreeView::hideTip() {
  // mouseMove() calls this for every move over empty space; without the early return each one
  // would cause a repaint.
  if (tooltipNode_ == -1 && !solutionNumbersShown_) return;
  if (sink_) sink_->hideTooltip();
  tooltipNode_ = -1;
  solutionNumbersShown_ = false;
  if (sink_) sink_->repaint();
}

void BbTreeView::leftDown(TreePoint p) {
  start_ = p;
  leftButton_ = true;
  if (sink_) sink_->takeFocus();
}

void BbTreeView::mouseMove(TreePoint p, bool leftHeld, bool rightHeld) {
  current_ = p;
  if (leftButton_) selection_ = normalised(start_, p);
  if ((leftButton_ || rightButton_) && sink_) sink_->repaint();
  if (rightButton_ && zoomMode_ == 1) {
    if (panning_) {
      // The difference is last minus current, so the window moves against the pointer and the tree
      // follows it. A move of 45 pixels shifts by 4; one of 12 would give just 1 and uses 12 / 3 =
      // 4 instead, so slow drags still have an effect.
      auto shift = [](int last, int cur) {
        int s = (last - cur) / 10;
        return std::abs(s) <= 1 ? (last - cur) / 3 : s;
      };
      int dx = shift(lastPan_.x, p.x), dy = shift(lastPan_.y, p.y);
      zoom_ = {zoom_.left + dx, zoom_.top + dy, zoom_.right + dx, zoom_.bottom + dy};
    } else {
      // The first move after the press has no earlier point to compare with, so it only sets
      // lastPan_.
      panning_ = true;
    }
    lastPan_ = p;
  }
  int node = (leftHeld || rightHeld) ? -1 : nodeAt(p);
  if (node == -1) {
    // The text is built only when the pointer enters another node, not on each move within the
    // same one.
    hideTip();
  } else if (node != tooltipNode_) {
    std::string text = nodeText(node, true);
    int type = withStore([node](NodeStore &s) { return s.record(node).type; });
    if (type == kNodeSolution) solutionNumbersShown_ = true;
    tooltipNode_ = node;
    if (sink_) sink_->showTooltip(text, p);
  }
  if (solutionNumbersShown_ && sink_) sink_->repaint();
}

void BbTreeView::leftUp(TreePoint p) {
  leftButton_ = false;
  // Only a drag to the right and down selects. Any other release counts as a click, whose effect
  // waits for the timer so that a double click can still cancel it.
  if (start_.x < p.x && start_.y < p.y) {
    const TreeRect s = normalised(start_, p);
    if (zoomMode_ == 0) {
      zoom_ = s;
    } else {
      /* the selection, a part of the drawing area, picks the same part of
         the zoom window */
      const TreeRect a = drawingArea(client_);
      const int w = std::max(1, a.width()), h = std::max(1, a.height());
      // A copy is needed because the fields of zoom_ are replaced one after the other. With an
      // area from 10 to 410 and a window from 110 to 210, a selection starting at 210 gives 110 +
      // 100 * 200 / 400 = 160.
      const TreeRect z = zoom_;
      zoom_.left = z.left + (int)((int64_t)z.width() * (s.left - a.left) / w);
      zoom_.right = z.left + (int)((int64_t)z.width() * (s.right - a.left) / w);
      zoom_.top = z.top + (int)((int64_t)z.height() * (s.top - a.top) / h);
      zoom_.bottom = z.top + (int)((int64_t)z.height() * (s.bottom - a.top) / h);
    }
    zoomMode_ = 1;
    if (sink_) sink_->repaint();
  } else if (sink_) {
    sink_->startTimer(kClickTimer, 500);
  }
}

void BbTreeView::leftDouble(TreePoint) {
  // Set before any return, so the pending click timer leaves the zoom alone even when there is no
  // tooltip to expand.
  doubleClicked_ = true;
  if (!sink_ || !sink_->tooltipExists()) return;
  sink_->hideTooltip();
  if (tooltipNode_ == -1) return;
  std::string text = nodeText(tooltipNode_, false), crlf;
  for (char ch : text) {
    if (ch == '\n') crlf += '\r';
    crlf += ch;
  }
  sink_->showDetails(fmt("Node %d", tooltipNode_), crlf);
}

void BbTreeView::rightDown(TreePoint) {
  rightButton_ = true;
  if (sink_) sink_->takeFocus();
}

void BbTreeView::rightUp(TreePoint) {
  rightButton_ = false;
  panning_ = false;
  if (sink_) sink_->repaint();
}

void BbTreeView::keyDown(Key k) {
  int dx = k == kLeft ? -1 : k == kRight ? 1 : 0, dy = k == kUp ? -1 : k == kDown ? 1 : 0;
  // The step is one pixel of the full view, which the zoomed picture shows enlarged.
  zoom_ = {zoom_.left + dx, zoom_.top + dy, zoom_.right + dx, zoom_.bottom + dy};
  if (sink_) {
    sink_->repaint();
    sink_->takeFocus();
  }
}

void BbTreeView::timer(int id) {
  if (id == kClickTimer) {
    // A double click only uses up its flag; a single click goes back to the whole tree. The timer
    // is then stopped, so it acts once per click, whereas the highlight timer runs until
    // highlight() or resetTree() stops it.
    if (doubleClicked_) {
      doubleClicked_ = false;
    } else {
      current_ = {-1, -1};
      selection_ = {-1, -1, -1, -1};
      zoomMode_ = 0;
    }
    if (sink_) {
      sink_->repaint();
      sink_->stopTimer(kClickTimer);
    }
  } else if (id == kHighlightTimer) {
    highlightColour_ = highlightColour_ == kYellow ? kBlue : kYellow;
    if (sink_) sink_->repaint();
  }
}

}  // namespace qen
