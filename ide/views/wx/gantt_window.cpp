/*
** The Gantt chart's window.
*/
#include "gantt_window.h"

#include <wx/dcbuffer.h>
#include <wx/graphics.h>

#include "shell/wx/popups.h"

namespace qen {
namespace {

// The colour is packed as 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0.
wxColour barColour(uint32_t c) { return wxColour((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// The two-point form of wxRect takes opposite corners, not a size, and includes both: nameWidth
// 100 and w 300 give a rectangle 201 pixels wide starting at x 100. splitY divides the resource
// area above from the tasks below.
wxRect clipRect(GanttShape::Clip clip, const GanttChart &g, int w, int h) {
  switch (clip) {
  case GanttShape::TaskRight: return wxRect(wxPoint(g.nameWidth, g.splitY), wxPoint(w, h));
  case GanttShape::TaskFull: return wxRect(wxPoint(0, g.splitY), wxPoint(w, h));
  case GanttShape::TaskNames: return wxRect(wxPoint(0, g.splitY), wxPoint(g.nameWidth, h));
  case GanttShape::ResourceArea: return wxRect(wxPoint(0, 0), wxPoint(w, g.splitY));
  case GanttShape::ResourceAboveAxis: return wxRect(wxPoint(0, 0), wxPoint(w, g.splitY - 13));
  case GanttShape::ResourceRightAboveAxis: return wxRect(wxPoint(g.nameWidth, 0), wxPoint(w, g.splitY - 10));
  default: return wxRect(0, 0, w, h);
  }
}

}  // namespace

GanttWindow::GanttWindow(wxWindow *parent, GanttChart &chart)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(300, 200)), chart_(chart) {
  // The buffered paint DC needs this style: the window's background is not erased separately, and
  // onPaint covers it.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &GanttWindow::onPaint, this);
  for (auto ev : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION, wxEVT_LEAVE_WINDOW})
    Bind(ev, &GanttWindow::onMouse, this);
}

GanttWindow::~GanttWindow() { destroyPopup(); }

bool GanttWindow::popupShown() const {
  HtmlPopup *p = HtmlPopup::current();
  // The HTML pop-up is shared with the rest of the IDE; opened_ records that this chart opened
  // one, and without it a pop-up is neither closed nor reported here.
  return opened_ && p && p->IsShown();
}

void GanttWindow::destroyPopup() {
  if (HtmlPopup *p = HtmlPopup::current())
    if (opened_) p->Destroy();
  opened_ = false;
}

/* the pop-up closes once the mouse is neither over it nor over the chart */
void GanttWindow::leavePopup() {
  if (HtmlPopup *p = HtmlPopup::current())
    if (opened_) p->startPopupTimer();
}

void GanttWindow::onPaint(wxPaintEvent &) {
  wxAutoBufferedPaintDC dc(this);
  wxSize s = GetClientSize();
  std::vector<GanttShape> shapes = chart_.paint(s.x, s.y);
  // Lines and fills are drawn through the DC, texts through this context on the same DC. It can be
  // null, in which case the texts are left out and the rest is still painted.
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
  for (const GanttShape &sh : shapes) {
    wxRect clip = clipRect(sh.clip, chart_, s.x, s.y);
    if (clip.width <= 0 || clip.height <= 0) continue;
    switch (sh.kind) {
    case GanttShape::Line: {
      // The clipper lifts its clip when the case's block ends, so the next shape starts unclipped.
      wxDCClipper c(dc, clip);
      dc.SetPen(wxPen(barColour(sh.colour)));
      dc.DrawLine(sh.x1, sh.y1, sh.x2, sh.y2);
      break;
    }
    case GanttShape::Fill: {
      wxDCClipper c(dc, clip);
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.SetBrush(wxBrush(barColour(sh.colour)));
      // The far edge is not part of the fill: x1 10 and x2 30 give a width of 20.
      dc.DrawRectangle(sh.x1, sh.y1, sh.x2 - sh.x1, sh.y2 - sh.y1);
      break;
    }
    case GanttShape::Text: {
      if (!gc) break;
      wxFont font(wxFontInfo(sh.fontSize).FaceName("Arial"));
      // Clips on a graphics context intersect, so the earlier one has to be reset before this
      // shape's is set.
      gc->ResetClip();
      gc->Clip(clip.x, clip.y, clip.width, clip.height);
      gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
      gc->SetFont(font, barColour(sh.colour));
      wxString t = wxString::FromUTF8(sh.text.substr(0, 255));
      double tw = 0, th = 0;
      gc->GetTextExtent(t, &tw, &th);
      // For centred text x1 is the middle: x1 100 and a width of 40 start the text at 80.
      gc->DrawText(t, sh.centred ? sh.x1 - tw / 2 : sh.x1, sh.y1);
      gc->ResetClip();
      break;
    }
    }
  }
}

void GanttWindow::showPopup(const std::string &title, const std::string &html, wxPoint screen) {
  title_ = title;
  html_ = html;
  /* the IDE's HTML pop-up, where the user last left it, else beside the
     pointer */
  wxRect at = HtmlPopup::lastRect().IsEmpty() ? wxRect(screen.x + 60, screen.y - 10, 355, 350) : wxRect();
  HtmlPopup *p = HtmlPopup::open(wxGetTopLevelParent(this), wxString::FromUTF8(title), wxString::FromUTF8(html), at);
  // leavePopup may have started the closing timer just before; left running, it would close the
  // pop-up now in use.
  p->stopPopupTimer();
  opened_ = true;
}

void GanttWindow::onMouse(wxMouseEvent &e) {
  wxPoint p = e.GetPosition();
  if (e.LeftDown()) {
    chart_.mouseDown(p.x, p.y);
    if (chart_.splitterDrag) SetCursor(wxCursor(wxCURSOR_SIZENS));
    return;
  }
  if (e.LeftUp()) {
    chart_.mouseUp();
    Refresh(false);
    return;
  }
  if (e.Leaving()) {
    // Cleared before the repaint, so that the chart is painted without its hover state.
    chart_.hovering = false;
    leavePopup();
    Refresh(false);
    return;
  }
  // Only motion gets this far, as press, release and leaving have returned above.
  GanttChart::Hover h = chart_.mouseMove(p.x, p.y);
  SetCursor(h.sizingCursor ? wxCursor(wxCURSOR_SIZENS) : wxCursor(wxCURSOR_ARROW));
  // The layout listener runs before the pop-up and the repaint, so both follow the changed layout.
  if (h.layout && onLayout) onLayout();
  switch (h.popup) {
  case GanttChart::Hover::Task:
  case GanttChart::Hover::Time:
    showPopup(h.title, h.html, ClientToScreen(p));
    break;
  case GanttChart::Hover::Close:
    leavePopup();
    break;
  default: break;
  }
  if (h.invalidate) Refresh(false);
}

}  // namespace qen
