/*
** The branch-and-bound tree view without the toolkit: the node store with its
** tree lock, the in-order layout, the painting of the full tree, the zoomed
** tree and the overview onto a TreeCanvas, thinning above 10 000 nodes, hit
** testing, the node texts of the tooltip and the details window,
** highlighting, and the mouse, key and timer rules. The window
** (ide/views/wx/bb_tree_window.*) paints through a canvas over its memory
** DC and is reached through a BbTreeSink.
**
** Locking: the optimizer's callback threads call addNode, setSolutionInfo,
** resetTree and startSearch; each takes the tree lock only for the store's
** own work and returns: a callback sends to the GUI or pauses only after
** that, never while holding the lock. The GUI thread takes the lock only
** for the layout, the painting of the tree and the hit test; sink calls are
** made with the lock released.
*/
#ifndef QEN_VIEWS_BB_TREE_H
#define QEN_VIEWS_BB_TREE_H

#include <mutex>
#include <string>

#include "node_store.h"

namespace qen {

struct TreePoint {
  int x = 0, y = 0;
};

struct TreeRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return width() <= 0 || height() <= 0; }
  bool operator==(const TreeRect &o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

/* What the view draws with; rectangles are [left, right) x [top, bottom). */
class TreeCanvas {
public:
  virtual ~TreeCanvas() = default;
  virtual void fill(const TreeRect &r, Rgb c) = 0;
  /* an outline with a pen of the given width */
  virtual void frame(const TreeRect &r, Rgb c, int penWidth) = 0;
  /* an outline of short strokes, one pixel wide */
  virtual void dottedFrame(const TreeRect &r, Rgb c) = 0;
  virtual void line(TreePoint a, TreePoint b, Rgb c) = 0;
  virtual void pixel(TreePoint p, Rgb c) = 0;
  /* text centred horizontally on x, its top at y */
  virtual void textCentred(TreePoint p, const std::string &s, Rgb c) = 0;
  /* text centred and word-wrapped in r */
  virtual void textWrapped(const TreeRect &r, const std::string &s, Rgb c) = 0;
};

/* The window behind the view (GUI thread only). */
class BbTreeSink {
public:
  virtual ~BbTreeSink() = default;
  virtual void repaint() = 0;
  virtual void takeFocus() = 0;
  virtual void startTimer(int id, int ms) = 0;
  virtual void stopTimer(int id) = 0;
  /* the shared tooltip window: placed 20 pixels right of and below the
     mouse (client coordinates), kept on the screen, shown after 200 ms */
  virtual void showTooltip(const std::string &text, TreePoint mouse) = 0;
  virtual void hideTooltip() = 0;
  virtual bool tooltipExists() = 0;
  /* the text view dialog, its text tab only; line ends are "\r\n" */
  virtual void showDetails(const std::string &title, const std::string &text) = 0;
};

class BbTreeView {
public:
  static constexpr int kHighlightTimer = 7, kClickTimer = 9;
  static constexpr int kThinAbove = 10000;
  static constexpr Rgb kBackground{0xbc, 0xbc, 0xbc};
  static constexpr Rgb kYellow{0xff, 0xff, 0x00}, kBlue{0x00, 0x00, 0xff}, kRed{0xff, 0x00, 0x00};
  static constexpr Rgb kWhite{0xff, 0xff, 0xff}, kBlack{0, 0, 0}, kGreen{0x00, 0xff, 0x00};
  static constexpr Rgb kOverviewGrey{0xa8, 0xa8, 0xa8};

  explicit BbTreeView(BbTreeSink *sink = nullptr) : sink_(sink) {}
  void setSink(BbTreeSink *sink) { sink_ = sink; }
  void setZeroTolerance(double t) { zeroTolerance_ = t; }

  /* Callback threads. */
  void addNode(const NodeReport &r);
  void setSolutionInfo(int numberOfSolutions, double bestSolutionValue);
  void startSearch(const void *mainProblem);
  /* Any thread: empties the tree; the view's zoom, pan and highlight end.
     Returns with the lock released; the caller repaints (GUI thread). */
  void resetStore();
  /* GUI thread: resetStore, then stops the highlight timer and repaints. */
  void resetTree();

  /* GUI thread. */
  void paint(TreeCanvas &c, const TreeRect &client);
  /* the node under the point of the last painted client area, -1 none */
  int nodeAt(TreePoint p);
  /* the node's text for the tooltip (at most nine predecessors) or for the
     details window (all) */
  std::string nodeText(int number, bool tooltip);
  void highlight(const std::string &label);
  /* the highlighter's entries: each branching label once, in store order */
  std::vector<std::string> highlighterLabels();
  /* nodes highlighted now; first (when given): where the last paint drew
     the first open one of them (the one that blinks), (-10, -10) when none
     was drawn */
  int highlightedCount(TreePoint *first = nullptr);

  void leftDown(TreePoint p);
  void leftUp(TreePoint p);
  void leftDouble(TreePoint p);
  void rightDown(TreePoint p);
  void rightUp(TreePoint p);
  void mouseMove(TreePoint p, bool leftHeld, bool rightHeld);
  enum Key { kLeft, kUp, kRight, kDown, kOther };
  void keyDown(Key k);
  void timer(int id);

  /* state, for the window and the tests */
  int zoomMode() const { return zoomMode_; }
  TreeRect zoomWindow() const { return zoom_; }
  void setZoomWindow(const TreeRect &z, int mode) { zoom_ = z, zoomMode_ = mode; }
  int tooltipNode() const { return tooltipNode_; }
  bool solutionNumbersShown() const { return solutionNumbersShown_; }
  Rgb highlightColour() const { return highlightColour_; }

  /* Runs f(store) under the tree lock (tests and the window's status). */
  template <class F> auto withStore(F f) {
    std::lock_guard<std::mutex> g(lock_);
    return f(store_);
  }

  /* the drawing area of a client rectangle: inset by 10 pixels */
  static TreeRect drawingArea(const TreeRect &client);

private:
  void layout();  /* lock held */
  void paintFull(TreeCanvas &c, const TreeRect &d);
  void paintZoomed(TreeCanvas &c, const TreeRect &d);
  void paintOverview(TreeCanvas &c, const TreeRect &client, const TreeRect &d);
  void drawNode(TreeCanvas &c, NodeRecord &n, int x, int y);
  void hideTip();
  void consumeReset(); /* lock held */

  std::mutex lock_;
  NodeStore store_;
  BbTreeSink *sink_;
  uint64_t layoutStamp_ = ~uint64_t(0);
  bool viewResetPending_ = false; /* under the lock: a reset from another thread */
  double zeroTolerance_ = 0;

  TreeRect client_, zoom_, selection_{-1, -1, -1, -1};
  int zoomMode_ = 0;
  bool leftButton_ = false, rightButton_ = false, panning_ = false;
  TreePoint start_, current_{-1, -1}, lastPan_;
  int tooltipNode_ = -1;
  bool solutionNumbersShown_ = false, doubleClicked_ = false;
  Rgb highlightColour_ = kYellow;
};

}  // namespace qen

#endif
