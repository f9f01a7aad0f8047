/*
** The CP search tree's zoom, pan and overview: a rubber band dragged over
** the picture shows the nodes under it spread over the whole drawing area,
** the overview box marks the zoom window, a band dragged up or left and a
** band too narrow to select two node orders leave the picture unzoomed,
** the right button pans by a tenth (or a third) of the mouse's way, the
** arrow keys move the window by a pixel, and a reset drops the zoom.
*/
#include <gtest/gtest.h>

#include <map>

#include "cp_search.h"

namespace qen {
namespace {

constexpr int W = 420, H = 320;   /* client size; the drawing area is 400 x 300 at (10, 10) */

/* a root with 40 children, each with one child: 81 nodes on three levels */
void grow(CpTree &t) {
  std::string err;
  std::lock_guard<std::mutex> g(t.lock);
  t.reset();
  ASSERT_TRUE(t.addNode(0, 1, "ROOT", {}, &err));
  int id = 2;
  for (int k = 0; k < 40; ++k) {
    int c = id++;
    ASSERT_TRUE(t.addNode(1, c, "x", {}, &err));
    ASSERT_TRUE(t.addNode(c, id++, "y", {}, &err));
  }
}

/* where each drawn node sits, by id */
std::map<int, std::pair<int, int>> drawn(CpTree &t) {
  std::map<int, std::pair<int, int>> out;
  for (int id = 1; id < 200; ++id) {
    const CpTreeNode *n = t.node(id);
    if (n && n->drawn) out[id] = {n->x, n->y};
  }
  return out;
}

bool has(const std::vector<CpShape> &shapes, CpShape::Kind k, int x1, int y1, uint32_t colour) {
  for (const CpShape &s : shapes)
    if (s.kind == k && s.x1 == x1 && s.y1 == y1 && s.colour == colour) return true;
  return false;
}

TEST(CpZoom, ABandShowsTheNodesUnderItOverTheWholeArea) {
  CpTree t;
  grow(t);
  t.paint(W, H, 0);
  auto before = drawn(t);
  ASSERT_EQ(before.size(), 81u);
  EXPECT_FALSE(has(t.paint(W, H, 0), CpShape::Fill, 0, H - 91, 0xA8A8A8)); /* no overview unzoomed */

  /* the left half of the drawing, all depths */
  t.view.leftButtonDown(10, 10);
  EXPECT_TRUE(t.view.mouseMove(210, 310));
  auto shapes = t.paint(W, H, 0);
  bool band = false;
  for (const CpShape &s : shapes)
    band |= s.kind == CpShape::Band && s.x1 == 10 && s.y1 == 10 && s.x2 == 210 && s.y2 == 310;
  EXPECT_TRUE(band) << "the rubber band follows the mouse";
  ASSERT_TRUE(t.view.leftButtonUp(210, 310));
  EXPECT_TRUE(t.view.zoomed);
  shapes = t.paint(W, H, 0);
  auto after = drawn(t);
  ASSERT_FALSE(after.empty());
  int minX = 1 << 30, maxX = -1;
  for (auto &[id, xy] : after) {
    /* only nodes that lay under the band (one order's width of slack) */
    EXPECT_LE(before[id].first, 210 + 5) << "node " << id;
    minX = std::min(minX, xy.first);
    maxX = std::max(maxX, xy.first);
  }
  EXPECT_LT(after.size(), before.size());
  EXPECT_GE(after.size(), 30u);
  /* spread over the area: from its left edge to near its right one */
  EXPECT_LE(minX, 10 + 10);
  EXPECT_GE(maxX, 400);
  /* the overview in the bottom-left corner: grey box, white frame, the zoom
     window over the left half of the box */
  EXPECT_TRUE(has(shapes, CpShape::Fill, 0, H - 91, 0xA8A8A8));
  EXPECT_TRUE(has(shapes, CpShape::Frame, 0, H - 91, 0xFFFFFF));
  bool window = false;
  for (const CpShape &s : shapes)
    window |= s.kind == CpShape::Fill && s.colour == 0xBCBCBC && s.x1 == 0 && s.x2 == 80 && s.y1 == H - 91;
  EXPECT_TRUE(window);

  /* a reset drops the zoom */
  {
    std::lock_guard<std::mutex> g(t.lock);
    t.reset();
  }
  EXPECT_FALSE(t.view.zoomed);
}

TEST(CpZoom, BandsThatSelectTooLittleOrRunBackwardsLeaveThePictureUnzoomed) {
  struct Case {
    int x1, y1, x2, y2;
    bool zooms, staysZoomed;
  } cases[] = {
      {200, 200, 100, 250, false, false},  /* to the left */
      {100, 200, 150, 100, false, false},  /* upwards */
      {100, 10, 102, 310, true, false},    /* one node order wide */
      {50, 10, 350, 310, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.x1 * 1000 + c.x2);
    CpTree t;
    grow(t);
    t.paint(W, H, 0);
    t.view.leftButtonDown(c.x1, c.y1);
    t.view.mouseMove(c.x2, c.y2);
    EXPECT_EQ(t.view.leftButtonUp(c.x2, c.y2), c.zooms);
    t.paint(W, H, 0);
    EXPECT_EQ(t.view.zoomed, c.staysZoomed);
    EXPECT_EQ(drawn(t).size() == 81u, !c.staysZoomed);
  }
}

TEST(CpZoom, TheClickTimerUnzoomsUnlessADoubleClickCameFirst) {
  CpTree t;
  grow(t);
  t.paint(W, H, 0);
  t.view.leftButtonDown(50, 10);
  ASSERT_TRUE(t.view.leftButtonUp(350, 310));
  /* a click: no band, the timer starts */
  t.view.leftButtonDown(100, 100);
  EXPECT_FALSE(t.view.leftButtonUp(100, 100));
  t.view.doubleClick();
  EXPECT_FALSE(t.view.clickTimer());
  EXPECT_TRUE(t.view.zoomed);
  EXPECT_TRUE(t.view.clickTimer());
  EXPECT_FALSE(t.view.zoomed);
}

TEST(CpZoom, ARubberBandWhileZoomedNarrowsTheWindow) {
  CpTree t;
  grow(t);
  t.paint(W, H, 0);
  t.view.leftButtonDown(10, 10);
  ASSERT_TRUE(t.view.leftButtonUp(410, 310));
  /* the band's place in the area (400 x 300) scales the window */
  t.view.leftButtonDown(100, 75);
  ASSERT_TRUE(t.view.leftButtonUp(300, 225));
  EXPECT_EQ(t.view.left, 10 + 400 * 100 / 400);
  EXPECT_EQ(t.view.right, 110 + (410 - 110) * 300 / 400);
  EXPECT_EQ(t.view.top, 10 + 300 * 75 / 300);
  EXPECT_EQ(t.view.bottom, 85 + (310 - 85) * 225 / 300);
}

TEST(CpZoom, PanningAndArrowKeysMoveTheZoomWindow) {
  struct Case {
    int mouseDx, mouseDy, dx, dy;
  } cases[] = {
      {-50, 0, 5, 0},     /* a tenth of the way, against the mouse */
      {-20, 30, 2, -3},   /* a tenth is 2 (x) and 3 (y) */
      {-10, 0, 3, 0},     /* a tenth is 1: a third */
      {15, -5, -5, 1},    /* a tenth is 1 and 0: thirds, truncated */
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mouseDx * 100 + c.mouseDy);
    CpTree t;
    grow(t);
    t.paint(W, H, 0);
    t.view.leftButtonDown(50, 10);
    ASSERT_TRUE(t.view.leftButtonUp(350, 310));
    int l = t.view.left, tp = t.view.top, r = t.view.right, b = t.view.bottom;
    /* without a button the mouse moves nothing */
    EXPECT_FALSE(t.view.mouseMove(200, 150));
    EXPECT_EQ(t.view.left, l);
    t.view.rightButton(true);
    EXPECT_TRUE(t.view.mouseMove(200 + c.mouseDx, 150 + c.mouseDy));
    EXPECT_EQ(t.view.left, l + c.dx);
    EXPECT_EQ(t.view.right, r + c.dx);
    EXPECT_EQ(t.view.top, tp + c.dy);
    EXPECT_EQ(t.view.bottom, b + c.dy);
    t.view.rightButton(false);
    t.view.arrow(-1, 0);
    t.view.arrow(0, 1);
    EXPECT_EQ(t.view.left, l + c.dx - 1);
    EXPECT_EQ(t.view.bottom, b + c.dy + 1);
  }
}

}  // namespace
}  // namespace qen
