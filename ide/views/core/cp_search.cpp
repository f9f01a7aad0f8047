/*
** The CP search's status record, search tree, statistics page and the
** module's callback.
*/
#include "cp_search.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <new>
#include <set>

namespace qen {
namespace {

// These colours hold red in the high byte and blue in the low one, the reverse of Plot::colour in
// chart.h.
constexpr uint32_t kBlue = 0x0000FF, kYellow = 0xFFFF00, kWhite = 0xFFFFFF, kBlack = 0, kRed = 0xFF0000;

/* the rubber band while the left button is held */
void band(std::vector<CpShape> &out, const CpTreeView &v) {
  // The corners are sorted because the mouse may be dragged in any direction, even though
  // leftButtonUp() zooms only for a drag down and to the right.
  if (!v.leftDown) return;
  CpShape b;
  b.kind = CpShape::Band;
  b.x1 = std::min(v.downX, v.curX);
  b.y1 = std::min(v.downY, v.curY);
  b.x2 = std::max(v.downX, v.curX);
  b.y2 = std::max(v.downY, v.curY);
  b.colour = kWhite;
  out.push_back(b);
}

/* ids beyond this are refused: the table cannot grow that far */
constexpr int kMaxId = 1 << 24;

std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
  return s;
}

// The buffer takes only the text of fmt and two integers; the label is appended outside it, so its
// length does not matter.
std::string nodeLine(const char *fmt, int id, int depth, const std::string &label) {
  char b[64];
  snprintf(b, sizeof b, fmt, id, depth);
  return b + label;
}

} // namespace

/* ---- status */

void CpStatus::reset() {
  // The path starts with the root's id, so that the first node reported after a reset has the root
  // as its parent.
  path[0] = 1;
  pathLength = 1;
  solutions = lastObjective = lastSolutionNodes = 0;
  lastSolutionTime = 0;
  nodes = maximumDepth = backtracks = 0;
  time = totalPropagationTime = lastPropagationTime = 0;
  totalPropagationIterations = lastPropagationIterations = 0;
  variables = constraints = 0;
}

void CpStatus::pushPath(int id) {
  // On a full path the id is dropped and the length stays.
  if (pathLength < kCpPathSize) path[pathLength++] = id;
}

void CpStatus::popPath() {
  if (pathLength > 0) --pathLength;
}

/* ---- tree */

CpTree::CpTree() { reset(); }
CpTree::~CpTree() { freeAll(); }

// The table owns the nodes. Nodes refer to each other by id, not by pointer, so they can be
// deleted in any order and the table can be resized freely.
void CpTree::freeAll() {
  for (CpTreeNode *n : table_) delete n;
  table_.clear();
}

// Takes no lock itself: a caller sharing the tree with the GUI holds `lock`, as
// CpSearchCallbacks::callback() does. Pointers handed out by node() are dead afterwards.
void CpTree::reset() {
  freeAll();
  table_.assign(kGrowth, nullptr);
  // Node 0 is a sentinel above the root. It ends the walk, is never drawn, and is counted in
  // nodeCount_, which is why paint() takes a count of 1 as an empty tree.
  table_[0] = new CpTreeNode();
  table_[0]->depth = 0; /* the root (id 1) below it has depth 1 */
  table_[0]->id = 0;
  nodeCount_ = 1;
  maxDepth_ = 1;
  walkHead_ = 0;
  solutionCount = 0;
  // No node count equals -1, so the next renumber() does its work even if the new tree reaches the
  // same count as the old one.
  stamp_ = -1;
  view.unzoom();
}

/* ---- Zoom and mouse */

void CpTreeView::setClientSize(int w, int h) {
  // Leaves out the 10 pixel margin on each side that paint() keeps free.
  areaWidth = w - 20;
  areaHeight = h - 20;
}

void CpTreeView::unzoom() {
  zoomed = false;
  left = top = right = bottom = 0;
  leftDown = false;
}

void CpTreeView::leftButtonDown(int x, int y) {
  leftDown = true;
  downX = curX = x;
  downY = curY = y;
}

bool CpTreeView::mouseMove(int x, int y) {
  int px = curX, py = curY;
  curX = x;
  curY = y;
  if (zoomed && rightDown) {
    /* a tenth of the way the mouse went, or a third when a tenth is at
       most a pixel */
    auto step = [](int d) { return std::abs(d / 10) <= 1 ? d / 3 : d / 10; };
    // The window shifts against the mouse, so the picture moves with it: 50 pixels to the right
    // shift it by -5, 12 pixels by -4, since 12 / 10 is only 1 and a third is taken.
    int dx = step(px - x), dy = step(py - y);
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
    return true;
  }
  return leftDown || rightDown;
}

// Only a drag that ends both right of and below its start zooms; a plain click or a drag the other
// way just ends the band and returns false.
bool CpTreeView::leftButtonUp(int x, int y) {
  bool wasDown = leftDown;
  leftDown = false;
  curX = x;
  curY = y;
  if (!wasDown || x <= downX || y <= downY) return false;
  // The first band is stored as it is, in pixels of the unzoomed drawing. The window stays in
  // those units through later zooms, and paintZoomed() turns them into walk positions and depths.
  if (!zoomed) {
    left = downX;
    top = downY;
    right = x;
    bottom = y;
  } else if (areaWidth > 0 && areaHeight > 0) {
    /* the band narrows the zoom window by its place in the drawing area */
    int nl = left + static_cast<int>(static_cast<int64_t>(right - left) * downX / areaWidth);
    int nr = nl + static_cast<int>(static_cast<int64_t>(right - nl) * x / areaWidth);
    int nt = top + static_cast<int>(static_cast<int64_t>(bottom - top) * downY / areaHeight);
    int nb = nt + static_cast<int>(static_cast<int64_t>(bottom - nt) * y / areaHeight);
    left = nl;
    right = nr;
    top = nt;
    bottom = nb;
  }
  zoomed = true;
  return true;
}

// A pending double click uses up this tick and keeps the zoom; without one the tick counts as a
// single click and unzooms. True means the view changed.
bool CpTreeView::clickTimer() {
  if (doubleClicked) {
    doubleClicked = false;
    return false;
  }
  unzoom();
  return true;
}

void CpTreeView::rightButton(bool down) { rightDown = down; }

// Moves the window without changing its size; it is not held inside the drawing.
void CpTreeView::arrow(int dx, int dy) {
  left += dx;
  right += dx;
  top += dy;
  bottom += dy;
}

// Null for an id outside the table and for an unused slot. No lock is taken, and the node lives
// only until the next reset.
const CpTreeNode *CpTree::node(int id) const {
  if (id < 0 || id >= static_cast<int>(table_.size())) return nullptr;
  return table_[id];
}

// Expects the caller to hold `lock`. False means nothing was added; error is set only for a
// missing parent, so refused ids, repeated ids and a dropped tree stay silent.
bool CpTree::addNode(int parentId, int id, const std::string &label, const std::vector<std::string> &domains,
                     std::string *error) {
  // Id 0 belongs to the sentinel.
  if (id <= 0) return false;
  if (static_cast<int>(table_.size()) - 10 < id) {
    try {
      // An id over the limit takes the same path as a real allocation failure.
      if (id >= kMaxId) throw std::bad_alloc();
      size_t size = table_.size();
      while (static_cast<int>(size) - 10 < id) size += kGrowth;
      table_.resize(size, nullptr);
    } catch (std::bad_alloc &) {
      // A count of 0 marks the tree as given up: later nodes are refused and paint() shows only
      // the background. The nodes themselves stay in the table until reset() frees them.
      nodeCount_ = 0;
      return false;
    }
  }
  if (nodeCount_ == 0) return false; /* dropped until the next reset */
  // The root hangs below the sentinel whatever parent the caller passed.
  int pid = id == 1 ? 0 : parentId;
  if (pid < 0 || pid >= static_cast<int>(table_.size()) || !table_[pid]) {
    if (error) *error = "Parent node does not exist. Contact technical support to report problem.";
    return false;
  }
  if (table_[id]) return false;      /* reported twice: the first one stays */
  CpTreeNode *p = table_[pid];
  auto *n = new CpTreeNode();
  // highlightNodes() compares with this shortened label, so a search text longer than 127
  // characters matches no node.
  n->label = label.substr(0, 127);
  n->domains = domains;
  n->id = id;
  n->parent = pid;
  n->depth = p->depth + 1;
  if (p->lastChild >= 0) {
    CpTreeNode *last = table_[p->lastChild];
    n->childIndex = last->childIndex + 1;
    last->nextSibling = id;
  } else {
    p->firstChild = id;
  }
  p->lastChild = id;
  ++p->childCount;
  /* in the walk immediately before the parent */
  n->walkNext = pid;
  // Inserting before the parent keeps children ahead of their parent and siblings in order of
  // arrival. Adding 1, then 2 and 3 below 1, then 4 below 2 gives the walk 4, 2, 3, 1, 0.
  n->walkPrev = p->walkPrev;
  if (p->walkPrev >= 0) table_[p->walkPrev]->walkNext = id;
  else walkHead_ = id;
  p->walkPrev = id;
  table_[id] = n;
  ++nodeCount_;
  maxDepth_ = std::max(maxDepth_, n->depth);
  return true;
}

// Kinds are 0 for a plain node, 1 solution, 2 cutoff and 3 infeasible, with 4 added while
// highlighted. Setting a kind therefore also ends a highlight. An id without a node is ignored;
// the caller holds `lock`.
void CpTree::setKind(int id, int kind, int solutionNumber) {
  if (id < 0 || id >= static_cast<int>(table_.size()) || !table_[id]) return;
  table_[id]->kind = kind;
  table_[id]->solutionNumber = solutionNumber;
}

bool CpTree::highlightNodes(const std::string &text) {
  std::lock_guard<std::mutex> g(lock);
  bool any = false;
  for (CpTreeNode *n : table_) {
    if (!n) continue;
    // The old highlight goes first, so repeated calls never add 4 twice, and an empty text simply
    // clears all highlights.
    if (n->kind >= 4) n->kind -= 4;
    if (!text.empty() && n->label == text) {
      n->kind += 4;
      any = true;
    }
  }
  return any;
}

// Gives each node its position in the walk, which is its horizontal place in the drawing. Nodes
// are only ever added between resets, so an unchanged count means the numbers still hold.
void CpTree::renumber() {
  if (stamp_ == nodeCount_) return;
  int order = 0;
  for (int id = walkHead_; id >= 0 && id < static_cast<int>(table_.size()) && table_[id]; id = table_[id]->walkNext)
    table_[id]->order = order++;
  stamp_ = nodeCount_;
}

std::vector<std::string> CpTree::highlighterLabels() {
  std::lock_guard<std::mutex> g(lock);
  std::vector<std::string> out;
  std::set<std::string> seen;
  // The table is in id order, so each distinct label appears once, at the place of the lowest id
  // carrying it.
  for (CpTreeNode *n : table_)
    if (n && !n->label.empty() && seen.insert(n->label).second) out.push_back(n->label);
  return out;
}

void CpTree::glyph(std::vector<CpShape> &out, CpTreeNode &n, int x, int y, uint32_t blink) {
  // The position is kept for nodeAt(), which compares the mouse with it.
  n.x = x;
  n.y = y;
  // The count includes the sentinel: with ids 1 to 100 it is 101, and ids above 81 get the frame.
  bool newest = nodeCount_ - n.id < 20;
  auto block = [&](int x1, int y1, int w, int h, uint32_t c, CpShape::Kind k = CpShape::Block) {
    CpShape s;
    s.kind = k;
    s.x1 = x1;
    s.y1 = y1;
    s.x2 = x1 + w;
    s.y2 = y1 + h;
    s.colour = c;
    out.push_back(s);
  };
  if (newest) {
    CpShape s;
    s.kind = CpShape::Frame;
    s.x1 = x - 2;
    s.y1 = y - 2;
    s.x2 = x + 2;
    s.y2 = y + 2;
    s.pen = 3;
    // The blue fades with age. With a count of 101, id 100 gives -11 & 0xFF = 245 and id 82 gives
    // -191 & 0xFF = 65.
    s.colour = static_cast<uint32_t>(((n.id - nodeCount_) * 10 - 1) & 0xFF);
    out.push_back(s);
  }
  auto solution = [&]() {
    // The latest solution is drawn larger than the earlier ones.
    int r = n.solutionNumber == solutionCount ? 6 : 4;
    // Later solutions are brighter green: number 5 of 5 gives -1 & 0xFF = 255, number 1 of 5 gives
    // -81 & 0xFF = 175.
    int g = solutionCount > 0 ? ((n.solutionNumber * 100 / solutionCount) - 101) & 0xFF : 255;
    CpShape s;
    s.kind = CpShape::Block;
    s.x1 = x - r;
    s.y1 = y - r;
    s.x2 = x + r;
    s.y2 = y + r;
    s.colour = static_cast<uint32_t>(g) << 8;
    out.push_back(s);
    s.kind = CpShape::Frame;
    s.colour = kBlack;
    out.push_back(s);
  };
  switch (n.kind) {
  case 0:
    if (!newest) block(x - 1, y - 1, 2, 2, kWhite);
    break;
  case 1: solution(); break;
  case 2: block(x - 1, y - 1, 2, 3, kYellow); break;
  case 3: block(x - 1, y - 1, 2, 3, kRed); break;
  case 4:
    // A highlighted node changes size with the blink colour: large in any colour but yellow, small
    // in yellow.
    if (blink != kYellow) block(x - 2, y - 2, 5, 5, blink);
    else block(x - 1, y - 1, 3, 3, blink);
    break;
  case 5:
    // In the yellow phase a highlighted solution shows its normal glyph, so it can still be told
    // from other highlighted nodes.
    if (blink != kYellow) block(x - 2, y - 2, 5, 5, blink);
    else solution();
    break;
  default: break;
  }
}

// Returns the shapes in drawing order, background first and rubber band last. It holds `lock`
// throughout and also updates the view and the nodes' x, y and drawn, on which the mouse handling
// relies.
std::vector<CpShape> CpTree::paint(int w, int h, uint32_t blink) {
  std::lock_guard<std::mutex> g(lock);
  std::vector<CpShape> out;
  CpShape bg;
  bg.kind = CpShape::Fill;
  bg.x2 = w;
  bg.y2 = h;
  bg.colour = (188u << 16) | (188u << 8) | 188u;
  out.push_back(bg);
  if (nodeCount_ == 1) {
    CpShape m;
    m.kind = CpShape::Message;
    m.x2 = w;
    m.y2 = h;
    m.text = "No CP search tree is available";
    out.push_back(m);
    return out;
  }
  int left = 10, top = 10, aw = w - 20, ah = h - 20;
  // Guards the divisions below, both for a window smaller than its margins and for a tree given up
  // by addNode().
  if (aw <= 0 || ah <= 0 || nodeCount_ <= 0) return out;
  renumber();
  // leftButtonUp() scales a band by this size, so it has to match what was last painted.
  view.setClientSize(w, h);
  if (view.zoomed) {
    if (paintZoomed(out, left, top, aw, ah, blink)) {
      overview(out, w, h, left, top, aw, ah);
      band(out, view);
      return out;
    }
    // The window was too small to draw. paintZoomed() refuses before adding any shape, so the
    // whole tree can be drawn on the same background.
    view.unzoom();
  }
  // Scales are fixed point with 16 fraction bits. For 800 pixels and 1000 nodes sx is 52428, and
  // order 500 lands at 399 plus the margin; 64 bits keep the products from overflowing.
  const int64_t sx = (static_cast<int64_t>(aw) << 16) / nodeCount_, sy = (static_cast<int64_t>(ah) << 16) / maxDepth_;
  auto px = [&](const CpTreeNode &n) { return left + static_cast<int>((n.order * sx) >> 16); };
  auto py = [&](const CpTreeNode &n) { return top + static_cast<int>((n.depth * sy) >> 16); };
  const bool thin = nodeCount_ > 10000;
  // In a large tree only every so many ids get a pixel: 25000 nodes give 25000 / 10001 + 1 = 3, so
  // ids divisible by 3.
  const int every = nodeCount_ / 10001 + 1;
  for (CpTreeNode *n : table_) {
    if (!n) continue;
    // nodeAt() finds only nodes with this flag, so a node shown as a single pixel has no tooltip.
    n->drawn = false;
    if (n->id == 0) continue;
    int x = px(*n), y = py(*n);
    // The upper levels and the solutions are drawn in full in any tree; the mask drops the
    // highlight, so kind 5 counts as a solution.
    bool full = !thin || n->depth < 12 || (n->kind & 3) == 1;
    if (!full) {
      if (n->id % every) continue;
      if (n->id > nodeCount_ - 20) {
        glyph(out, *n, x, y, blink);
      } else {
        CpShape p;
        p.kind = CpShape::Pixel;
        p.x1 = x;
        p.y1 = y;
        out.push_back(p);
      }
      continue;
    }
    if (n->id != 1 && n->parent > 0 && table_[n->parent]) {
      CpShape l;
      l.kind = CpShape::Line;
      l.x1 = x;
      l.y1 = y;
      l.x2 = px(*table_[n->parent]);
      l.y2 = py(*table_[n->parent]);
      l.colour = kBlue;
      out.push_back(l);
    }
    glyph(out, *n, x, y, blink);
    n->drawn = true;
  }
  band(out, view);
  return out;
}

// Draws the part of the tree inside the zoom window. Horizontal edges become walk positions: with
// 1000 nodes on 800 pixels, an edge 200 pixels into the area is position 250. Needs fresh numbers
// from renumber().
bool CpTree::paintZoomed(std::vector<CpShape> &out, int left, int top, int aw, int ah, uint32_t blink) {
  const int64_t n = nodeCount_, depth = maxDepth_;
  const int o1 = static_cast<int>((view.left - left) * n / aw), o2 = static_cast<int>((view.right - left) * n / aw);
  int d1 = static_cast<int>((view.top - top) * depth / ah), d2 = static_cast<int>((view.bottom - top) * depth / ah);
  // The loop below takes only depths strictly between d1 and d2, so the range is widened by a
  // level at each end.
  if (d1 > 1) --d1;
  if (d2 <= depth) ++d2;
  // Also keeps both divisors of the next line above zero.
  if (o2 - o1 + 1 < 2 || d2 - d1 + 1 < 3) return false;
  const int64_t sx = (static_cast<int64_t>(aw) << 16) / (o2 - o1), sy = (static_cast<int64_t>(ah) << 16) / (d2 - d1);
  auto px = [&](const CpTreeNode &m) { return left + static_cast<int>(((m.order - o1) * sx) >> 16); };
  auto py = [&](const CpTreeNode &m) { return top + static_cast<int>(((m.depth - d1) * sy) >> 16); };
  // Cleared for the whole table, as the loop does not visit nodes outside the window and they
  // would keep their flag from an earlier paint.
  for (CpTreeNode *m : table_)
    if (m) m->drawn = false;
  auto at = [&](int id) -> CpTreeNode * {
    return id >= 0 && id < static_cast<int>(table_.size()) ? table_[id] : nullptr;
  };
  // Orders rise along the walk, so it can skip to o1 and stop at the first node past o2.
  int id = walkHead_;
  while (at(id) && at(id)->order < o1) id = at(id)->walkNext;
  for (; at(id) && at(id)->order <= o2; id = at(id)->walkNext) {
    CpTreeNode &m = *at(id);
    if (m.id == 0 || m.parent < 0 || m.depth <= d1 || m.depth >= d2) continue;
    int x = px(m), y = py(m);
    auto line = [&](const CpTreeNode &to) {
      CpShape l;
      l.kind = CpShape::Line;
      l.x1 = x;
      l.y1 = y;
      l.x2 = px(to);
      l.y2 = py(to);
      l.colour = kBlue;
      out.push_back(l);
    };
    // Children precede their parent in the walk, so a visible child has already drawn this line.
    // It is needed only for a first child outside the window, to show that the branch goes on.
    if (CpTreeNode *c = at(m.firstChild)) {
      if (!c->drawn) line(*c);
    }
    if (m.id != 1) {
      if (CpTreeNode *p = at(m.parent)) line(*p);
    }
    glyph(out, m, x, y, blink);
    m.drawn = true;
  }
  return true;
}

// Draws a small map of the tree, 160 by 90 pixels, in the lower left corner over the zoomed
// drawing, with the zoom window marked in it.
void CpTree::overview(std::vector<CpShape> &out, int, int h, int left, int top, int aw, int ah) {
  CpShape box;
  box.kind = CpShape::Fill;
  box.x1 = 0;
  box.y1 = h - 91;
  box.x2 = 160;
  box.y2 = h - 1;
  box.colour = (168u << 16) | (168u << 8) | 168u;
  out.push_back(box);
  CpShape frame = box;
  frame.kind = CpShape::Frame;
  frame.x2 = 159;
  frame.y2 = h - 2;
  frame.colour = kWhite;
  out.push_back(frame);
  /* the zoom window, scaled from the drawing area into the box */
  CpShape z;
  z.kind = CpShape::Fill;
  z.x1 = static_cast<int>(static_cast<int64_t>(view.left - left) * 160 / aw);
  z.y1 = h - 91 + static_cast<int>(static_cast<int64_t>(view.top - top) * 90 / ah);
  // A very narrow window still gets 2 pixels, so that its mark stays visible.
  z.x2 = std::max(z.x1 + 2, static_cast<int>(static_cast<int64_t>(view.right - left) * 160 / aw));
  z.y2 = std::max(z.y1 + 2, h - 91 + static_cast<int>(static_cast<int64_t>(view.bottom - top) * 90 / ah));
  z.colour = (188u << 16) | (188u << 8) | 188u;
  out.push_back(z);
  // Thins the map to about 200 pixels: 1000 nodes give 6, so every sixth id. Solutions are exempt
  // and always shown.
  const int every = nodeCount_ / 200 + 1, bottom = top + ah;
  for (CpTreeNode *m : table_) {
    if (!m || m->id == 0) continue;
    // bottom - 80 is h - 90, just inside the top of the box, and the deepest level ends 88 pixels
    // lower at h - 2.
    int x = m->order * 158 / nodeCount_ + 1, y = m->depth * 88 / maxDepth_ + bottom - 80;
    CpShape p;
    if ((m->kind & 3) == 1) {
      p.kind = CpShape::Block;
      p.x1 = x;
      p.y1 = y;
      p.x2 = x + 2;
      p.y2 = y + 2;
      p.colour = 0x00FF00;
    } else if (m->id % every == 0) {
      p.kind = CpShape::Pixel;
      p.x1 = x;
      p.y1 = y;
    } else {
      continue;
    }
    out.push_back(p);
  }
}

// Looks up the positions left by the last paint, allowing 1 pixel sideways and 2 up or down; the
// first match in the walk wins. 0 can mean no hit because the sentinel is never drawn, and
// nodeInfo() answers it with an empty text.
int CpTree::nodeAt(int x, int y) {
  std::lock_guard<std::mutex> g(lock);
  for (int id = walkHead_; id >= 0 && id < static_cast<int>(table_.size()) && table_[id]; id = table_[id]->walkNext) {
    const CpTreeNode &n = *table_[id];
    if (n.drawn && std::abs(n.x - x) <= 1 && std::abs(n.y - y) <= 2) return id;
  }
  return 0;
}

std::string CpTree::nodeInfo(int id, bool details, bool *showSolutionNumbers) {
  std::lock_guard<std::mutex> g(lock);
  if (id <= 0 || id >= static_cast<int>(table_.size()) || !table_[id]) return "";
  const CpTreeNode &n = *table_[id];
  std::string s;
  // Depths are shown one lower than stored, so the root reads 0. Only plain nodes, highlighted or
  // not, name the label they branch on.
  if (n.kind == 0 || n.kind == 4) s = nodeLine("Node %d, Depth: %d, branches on ", n.id, n.depth - 1, rtrim(n.label));
  else s = nodeLine("Node %d, Depth: %d", n.id, n.depth - 1, "");
  if (details && !n.domains.empty()) {
    s += "\n\nDomains of variables:\n\n";
    for (const std::string &d : n.domains) s += d;
  }
  bool show = false;
  switch (n.kind & 3) {
  case 1: s += "\nCP Solution"; show = true; break;
  case 2: s += "\n--Cutoff--"; break;
  case 3: s += "\n--Infeasible--"; break;
  default: break;
  }
  if (showSolutionNumbers) *showSolutionNumbers = show;
  s += "\n\nPredecessors:\n";
  std::vector<const CpTreeNode *> up;
  // Climbs to the root and stops before the sentinel; the list is then printed backwards, root
  // first.
  for (int p = n.parent; p > 0 && table_[p]; p = table_[p]->parent) up.push_back(table_[p]);
  // The short form lists at most nine predecessors. For a node of stored depth 15 these are depths
  // 6 to 14, and the dots stand for the rest.
  if (!details && n.depth > 10) s += "...";
  for (auto it = up.rbegin(); it != up.rend(); ++it) {
    if (!details && (*it)->depth <= n.depth - 10) continue;
    s += nodeLine("\nNode %d, Depth: %d, ", (*it)->id, (*it)->depth - 1, (*it)->label);
  }
  if (details) {
    std::string out;
    for (size_t k = 0; k < s.size(); ++k) {
      // Domain lines already end in a carriage return and line feed, so only bare line feeds are
      // expanded.
      if (s[k] == '\n' && (k == 0 || s[k - 1] != '\r')) out += "\r\n";
      else out += s[k];
    }
    return out;
  }
  return s;
}

/* ---- statistics page */

std::vector<CpStatsLine> cpStatsLines(const CpStatus &s, double tol) {
  auto i = [](int v) {
    char b[32];
    snprintf(b, sizeof b, "%d", v);
    return std::string(b);
  };
  auto t = [&](uint32_t ms) {
    double v = ms / 1000.0;
    // Times within tol of zero are printed as plain 0; otherwise 1500 ms reads 1.5 s.
    if (v <= tol && v >= -tol) v = 0;
    char b[48];
    snprintf(b, sizeof b, "%g s", v);
    return std::string(b);
  };
  // The third value is valueX; 0 there marks a heading, which placeCpStatsValues() leaves alone.
  return {
      {10, "Problem size", 0, ""},
      {35, "Variables:", 110, i(s.variables)},
      {50, "Constraints:", 110, i(s.constraints)},
      {80, "Search statistics", 0, ""},
      {100, "Nodes:", 190, i(s.nodes)},
      {115, "Maximum depth:", 190, i(s.maximumDepth)},
      {130, "Backtracks:", 190, i(s.backtracks)},
      {145, "Time:", 190, t(s.time)},
      {160, "Total propagation time:", 190, t(s.totalPropagationTime)},
      {175, "Last call propagation time:", 190, t(s.lastPropagationTime)},
      {190, "Total propagation iterations:", 190, i(s.totalPropagationIterations)},
      {205, "Last call propagation iterations:", 190, i(s.lastPropagationIterations)},
      {235, "Solutions", 0, ""},
      {255, "Solutions:", 140, i(s.solutions)},
      {285, "Last solution", 0, ""},
      {305, "Objective:", 140, i(s.lastObjective)},
      {325, "Nodes needed:", 140, i(s.lastSolutionNodes)},
      {345, "Time:", 140, t(s.lastSolutionTime)},
  };
}

void placeCpStatsValues(std::vector<CpStatsLine> &lines, int labelX, int gap,
                        const std::function<int(const std::string &)> &width) {
  // Lines with the same valueX form a column and move together, so values stay aligned. With
  // labelX 10, gap 5 and a widest label of 190, column 190 moves to 205; a column never moves
  // left.
  std::map<int, int> column;   /* a column's own place -> where its values go */
  for (const CpStatsLine &l : lines)
    if (l.valueX != 0) {
      // emplace() keeps an entry that is already there, so the widest label seen so far is not
      // lost.
      int &at = column.emplace(l.valueX, l.valueX).first->second;
      at = std::max(at, labelX + width(l.label) + gap);
    }
  for (CpStatsLine &l : lines)
    if (l.valueX != 0) l.valueX = column[l.valueX];
}

/* ---- the module's callback */

void CpSearchCallbacks::copyCounters(const CpInterface &f) {
  status_.solutions = f.solutions;
  status_.lastObjective = f.lastObjective;
  status_.lastSolutionNodes = f.lastSolutionNodes;
  status_.lastSolutionTime = static_cast<uint32_t>(f.lastSolutionTime);
  status_.nodes = f.node;
  status_.maximumDepth = f.maximumDepth;
  status_.backtracks = f.backtracks;
  status_.time = static_cast<uint32_t>(f.time);
  status_.totalPropagationTime = static_cast<uint32_t>(f.totalPropagationTime);
  status_.lastPropagationTime = static_cast<uint32_t>(f.lastPropagationTime);
  status_.totalPropagationIterations = f.totalPropagationIterations;
  status_.lastPropagationIterations = f.lastPropagationIterations;
}

// An unset option counts as off. The update messages go out before the pause, and while the page
// is not shown neither happens.
void CpSearchCallbacks::schedulingUpdate(bool solution) {
  if (!sink_.schedulingShown()) return;
  auto on = [](const std::function<bool()> &f) { return f && f(); };
  if (on(solution ? updateOnSolution : updateOnNode)) {
    sink_.send(CM_CP_STATS);
    if (sink_.scheduleTasks() > 0) sink_.send(CM_CP_STATUS);
  }
  if (on(solution ? pauseOnSolution : pauseOnNode)) sink_.pause();
}

std::vector<std::string> CpSearchCallbacks::domains(CpInterface &f, void *solver) {
  std::vector<std::string> out;
  // The module may leave functions out; without all four of these no domains are listed.
  if (!f.firstVariable || !f.nextVariable || !f.variableName || !f.domainInterval) return out;
  /* a module that cycles its variables ends at a million */
  int guard = 0;
  for (void *v = f.firstVariable(solver); v && guard < 1000000; v = f.nextVariable(solver, v), ++guard) {
    const char *name = f.variableName(solver, v);
    std::string s = std::string(name ? name : "") + "=[";
    int lo = 0, hi = 0, k = 0;
    std::string parts;
    for (; k < 1000000 && f.domainInterval(solver, v, k, &lo, &hi); ++k) {
      char b[48];
      // A single value prints alone and a range with dots, giving for example x=[1..3,5]; a
      // variable without intervals gives x=[].
      if (lo == hi) snprintf(b, sizeof b, "%i,", lo);
      else snprintf(b, sizeof b, "%i..%i,", lo, hi);
      parts += b;
    }
    if (!parts.empty()) parts.pop_back();
    out.push_back(s + parts + "]\r\n");
  }
  return out;
}

// Entry point for the module's events. Lock order is data_ first, then the tree's lock. Exceptions
// are reported through the sink and do not leave this function.
void CpSearchCallbacks::callback(CpInterface &f, void *solver, int event, int kind) {
  std::lock_guard<std::recursive_mutex> g(data_);
  try {
    status_.solver = solver;
    const int node = f.node;
    switch (event) {
    case 4:
      if (options.drawTree && node < kCpPathSize) {
        std::lock_guard<std::mutex> t(tree_.lock);
        tree_.solutionCount = f.solutions;
        tree_.setKind(node, 1, f.solutions);
      }
      copyCounters(f);
      schedulingUpdate(true);
      break;
    case 6: {
      copyCounters(f);
      if (options.drawTree && node < kCpPathSize) {
        // Node 2 starts a new tree: the old one is dropped and the root, id 1, is added here by
        // hand before node 2 goes below it.
        if (node == 2) {
          {
            std::lock_guard<std::mutex> t(tree_.lock);
            tree_.reset();
          }
          // Sent after the inner block has released the tree's lock, so that handling the message
          // can take it.
          sink_.send(CM_RESET_CP_TREE);
          if (f.variableCount) status_.variables = f.variableCount(solver);
          if (f.constraintCount) status_.constraints = f.constraintCount(solver);
          std::lock_guard<std::mutex> t(tree_.lock);
          tree_.addNode(0, 1, "ROOT", {}, nullptr);
        }
        std::vector<std::string> doms;
        // Collected before the tree is locked, so the GUI need not wait while the module lists its
        // domains.
        if (options.storeDomains && node <= options.domainNodeLimit) doms = domains(f, solver);
        const char *label = f.variableName && f.branchVariable ? f.variableName(solver, f.branchVariable) : nullptr;
        std::string error;
        bool added;
        {
          std::lock_guard<std::mutex> t(tree_.lock);
          // The parent is the top of the path, which events 7 and 8 pop and push, so the module's
          // order of events decides the shape of the tree.
          added = tree_.addNode(status_.pathTop(), node, label ? label : "", doms, &error);
        }
        if (!added && !error.empty()) sink_.output(error + "\n", 1);
      }
      schedulingUpdate(false);
      break;
    }
    case 7:
      if (node < kCpPathSize) status_.popPath();
      break;
    case 8:
      if (node < kCpPathSize) status_.pushPath(node);
      break;
    case 9:
      // Only the status is cleared here; the nodes stay until node 2 of the next search resets the
      // tree.
      status_.reset();
      sink_.send(CM_RESET_CP_TREE);
      break;
    case 10:
    case 11:
    case 12:
      // Events 10, 11 and 12 select styles 18, 19 and 20; kind 3 goes back to style 0.
      if (outputStyle) *outputStyle = kind == 3 ? 0 : 18 + (event - 10);
      break;
    default: break;
    }
  } catch (std::exception &e) {
    sink_.output(std::string(e.what()) + "\n", 1);
  } catch (...) {
    sink_.output("Error in Tulvo-QEN interface!\n", 1);
  }
}

} // namespace qen
