/*
** The scenario tree's window.
*/
#include "stoch_tree_window.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

namespace qen {
namespace {

/* 0x00BBGGRR */
wxColour nodeColour(uint32_t c) { return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Draws the shapes the core view hands over, one call per shape, so later shapes cover earlier
// ones. The DC keeps its pen, brush and text colours between calls, so a case sets what it uses
// and does not rely on the shape before it.
class Painter : public StochTreeCanvas {
public:
  explicit Painter(wxDC &dc) : dc_(dc) {}
  void shape(const StochShape &s) override {
    switch (s.kind) {
    case StochShape::Fill:
      dc_.SetPen(*wxTRANSPARENT_PEN);
      dc_.SetBrush(wxBrush(nodeColour(s.colour)));
      // x2 and y2 lie just outside the rectangle: 10 to 30 gives a width of 20.
      dc_.DrawRectangle(s.x1, s.y1, s.x2 - s.x1, s.y2 - s.y1);
      break;
    case StochShape::Message:
      dc_.SetTextForeground(*wxBLACK);
      dc_.DrawLabel(s.text, wxRect(s.x1, s.y1, s.x2 - s.x1, s.y2 - s.y1), wxALIGN_CENTRE);
      break;
    case StochShape::Pie: {
      dc_.SetPen(*wxBLACK_PEN);
      dc_.SetBrush(wxBrush(nodeColour(s.colour)));
      int cx = (s.x1 + s.x2) / 2, cy = (s.y1 + s.y2) / 2;
      // Equal start and end points stand for the whole pie, drawn as a circle because an arc
      // between equal points does not say whether it is empty or full. For x1 = 10 and x2 = 110
      // the radius is 50.
      if (s.px1 == s.px2 && s.py1 == s.py2) dc_.DrawCircle(cx, cy, (s.x2 - s.x1) / 2);
      else dc_.DrawArc(s.px1, s.py1, s.px2, s.py2, cx, cy);
      break;
    }
    case StochShape::Block:
      dc_.SetPen(*wxTRANSPARENT_PEN);
      dc_.SetBrush(wxBrush(nodeColour(s.colour)));
      dc_.DrawRectangle(s.x1, s.y1, s.x2 - s.x1, s.y2 - s.y1);
      dc_.SetPen(*wxBLACK_PEN);
      // Only the right and top edges are drawn. The right one is at x2 - 1, the last column of the
      // fill, so it stays inside the block.
      dc_.DrawLine(s.x2 - 1, s.y1, s.x2 - 1, s.y2);
      dc_.DrawLine(s.x1, s.y1, s.x2, s.y1);
      break;
    case StochShape::Line:
      dc_.SetPen(*wxBLACK_PEN);
      dc_.DrawLine(s.x1, s.y1, s.x2, s.y2);
      break;
    case StochShape::WhiteLine:
      dc_.SetPen(*wxWHITE_PEN);
      dc_.DrawLine(s.x1, s.y1, s.x2, s.y2);
      break;
    case StochShape::Circle:
      dc_.SetPen(*wxBLACK_PEN);
      dc_.SetBrush(*wxWHITE_BRUSH);
      dc_.DrawEllipse(s.x1, s.y1, 4, 4);
      break;
    case StochShape::Pixel:
      dc_.SetPen(*wxBLACK_PEN);
      dc_.DrawPoint(s.x1, s.y1);
      break;
    case StochShape::Label:
      dc_.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
      dc_.SetTextBackground(wxColour(0x50, 0x50, 0x50));
      dc_.SetTextForeground(*wxWHITE);
      dc_.DrawText(s.text, s.x1, s.y1);
      // Put back because Message sets no background mode and would otherwise get the label's dark
      // box behind its text.
      dc_.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
      break;
    }
  }

private:
  wxDC &dc_;
};

}  // namespace

StochTreeWindow::StochTreeWindow(wxWindow *parent, StochTreeView &view)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(200, 200)), view_(view) {
  // Needed by the buffered paint DC in onPaint(); it also stops the background from being erased
  // first, which would flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &StochTreeWindow::onPaint, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent &e) {
    wxSize s = GetClientSize();
    view_.setClientSize(s.x, s.y);
    view_.fitToWindow();
    Refresh(false);
    e.Skip();
  });
  for (auto ev : {wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MOTION,
                  wxEVT_MOUSEWHEEL, wxEVT_LEAVE_WINDOW})
    Bind(ev, &StochTreeWindow::onMouse, this);
}

void StochTreeWindow::onPaint(wxPaintEvent &) {
  wxAutoBufferedPaintDC dc(this);
  wxColour menu = wxSystemSettings::GetColour(wxSYS_COLOUR_MENU);
  // Packs the colour as nodeColour() unpacks it, red lowest: red F0, green F1, blue F2 become
  // 0x00F2F1F0.
  uint32_t bg = menu.Red() | (menu.Green() << 8) | (menu.Blue() << 16);
  Painter p(dc);
  view_.paint(p, bg);
}

// Sorts the mouse events by a chain of tests in which the first match returns. The view's state
// changes first, and the repaint or callback follows.
void StochTreeWindow::onMouse(wxMouseEvent &e) {
  wxPoint pt = e.GetPosition();
  if (e.GetEventType() == wxEVT_MOUSEWHEEL) {
    view_.zoom(e.GetWheelRotation() > 0 ? 1 : -1);
    Refresh(false);
    return;
  }
  if (e.LeftDown()) {
    SetFocus();
    // The stage and node are read after click() has succeeded, so the callback gets the node just
    // clicked.
    if (view_.click(pt.x, pt.y) && onSelect) onSelect(view_.selectedStage, view_.selectedNode, e.ControlDown());
    Refresh(false);
    return;
  }
  if (e.LeftDClick()) {
    int s, k;
    // s and k have no value until hitTest() succeeds, so the test must come first. The double
    // click follows an ordinary press that has already selected the node, so the path text
    // replaces the text shown by that selection.
    if (view_.hitTest(pt.x, pt.y, &s, &k) && onPath) onPath(view_.pathText(s, k, nameOf));
    return;
  }
  if (e.RightDown()) {
    panning_ = true;
    last_ = pt;
    SetFocus();
    return;
  }
  if (e.RightUp() || (panning_ && e.Dragging())) {
    // Pans by the movement since the last event: from (100, 100) to (110, 95) gives (10, -5).
    // last_ must then move along, or the same distance would be added again at the next event. The
    // release pans the last remainder before panning ends.
    view_.pan(pt.x - last_.x, pt.y - last_.y);
    last_ = pt;
    if (e.RightUp()) panning_ = false;
    Refresh(false);
    return;
  }
  if (e.Leaving()) {
    UnsetToolTip();
    // Forgetting the text lets the tooltip be set again when the mouse comes back to the same
    // node.
    tip_.clear();
    return;
  }
  if (e.Moving()) {
    int s, k;
    std::string text = view_.hitTest(pt.x, pt.y, &s, &k) ? view_.tooltipText(s, k, nameOf) : std::string();
    // The tooltip is touched only when its text changes, so moving about within a node does not
    // reset it.
    if (text != tip_) {
      tip_ = text;
      if (text.empty()) UnsetToolTip();
      else SetToolTip(wxString::FromUTF8(text));
    }
  }
}

}  // namespace qen
