/*
** The CP search tree's and statistics page's windows.
*/
#include "cp_search_window.h"

#include <wx/dcbuffer.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/settings.h>

#include <memory>

#include "shell/wx/wait_window.h"

namespace qen {
namespace {

// Shows a CP search's tree and its statistics. CpTreeWindow asks the CpTree for a list of shapes
// at each paint and sends the mouse and arrow keys to the tree's view, redrawing when the event or
// the view's answer calls for it. CpSearchPage sets a list of labels above that window and works
// on the same CpTree, so the list and the drawing belong together. CpStatsWindow is independent of
// both and redraws itself on a timer while its running callback says so.
wxColour shapeColour(uint32_t c) { return wxColour((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

}  // namespace

CpTreeWindow::CpTreeWindow(wxWindow *parent, CpTree &tree)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(300, 200)), tree_(tree) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CpTreeWindow::onPaint, this);
  for (auto ev : {wxEVT_MOTION, wxEVT_LEFT_DCLICK, wxEVT_LEAVE_WINDOW, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP,
                  wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP})
    Bind(ev, &CpTreeWindow::onMouse, this);
  Bind(wxEVT_KEY_DOWN, &CpTreeWindow::onKey, this);
  click_.Bind(wxEVT_TIMER, [this](wxTimerEvent &) {
    click_.Stop();
    if (tree_.view.clickTimer()) Refresh(false);
  });
  blink_.Bind(wxEVT_TIMER, [this](wxTimerEvent &) {
    // The two colours are 0xRRGGBB, so the highlight alternates between blue (0x0000FF) and yellow
    // (0xFFFF00).
    colour_ = colour_ == 0x0000FF ? 0xFFFF00 : 0x0000FF;
    Refresh(false);
  });
}

void CpTreeWindow::highlight(const std::string &text) {
  // The timer is stopped first and started again only when highlightNodes returns true, so a false
  // result leaves no earlier blinking behind. The repaint is asked for either way, to wipe the old
  // highlight.
  blink_.Stop();
  if (tree_.highlightNodes(text)) blink_.Start(200);
  Refresh(false);
}

void CpTreeWindow::onPaint(wxPaintEvent &) {
  wxAutoBufferedPaintDC dc(this);
  wxSize s = GetClientSize();
  for (const CpShape &sh : tree_.paint(s.x, s.y, colour_)) {
    wxColour c = shapeColour(sh.colour);
    switch (sh.kind) {
    case CpShape::Fill:
    case CpShape::Block:
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.SetBrush(wxBrush(c));
      dc.DrawRectangle(sh.x1, sh.y1, sh.x2 - sh.x1, sh.y2 - sh.y1);
      break;
    case CpShape::Message:
      dc.SetTextForeground(*wxBLACK);
      dc.DrawLabel(sh.text, wxRect(sh.x1, sh.y1, sh.x2 - sh.x1, sh.y2 - sh.y1), wxALIGN_CENTRE);
      break;
    case CpShape::Line:
      dc.SetPen(wxPen(c));
      dc.DrawLine(sh.x1, sh.y1, sh.x2, sh.y2);
      break;
    case CpShape::Frame:
      dc.SetPen(wxPen(c, sh.pen));
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      // The + 1 takes in the right and bottom edges, which Fill leaves out: from x1 = 10 to x2 =
      // 20 a Fill is 10 pixels wide and a Frame 11.
      dc.DrawRectangle(sh.x1, sh.y1, sh.x2 - sh.x1 + 1, sh.y2 - sh.y1 + 1);
      break;
    case CpShape::Pixel:
      dc.SetPen(*wxBLACK_PEN);
      dc.DrawPoint(sh.x1, sh.y1);
      break;
    case CpShape::Number:
      dc.SetTextForeground(*wxWHITE);
      dc.DrawText(sh.text, sh.x1, sh.y1);
      break;
    case CpShape::Band:
      dc.SetPen(wxPen(c, 1, wxPENSTYLE_SHORT_DASH));
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.DrawRectangle(sh.x1, sh.y1, sh.x2 - sh.x1 + 1, sh.y2 - sh.y1 + 1);
      break;
    }
  }
}

void CpTreeWindow::onMouse(wxMouseEvent &e) {
  wxPoint p = e.GetPosition();
  CpTreeView &v = tree_.view;
  if (!e.Moving() && !e.Dragging() && !e.Leaving()) SetFocus();
  if (e.LeftDClick()) {
    v.doubleClick();
    // The details are those of shown_, the node last found under the mouse; 0 means none.
    if (shown_ && onDetails) onDetails("Node " + std::to_string(shown_), tree_.nodeInfo(shown_, true));
    return;
  }
  if (e.LeftDown()) {
    v.leftButtonDown(p.x, p.y);
    // With the capture, the release arrives even when the button is let go outside the window.
    if (!HasCapture()) CaptureMouse();
    return;
  }
  if (e.LeftUp()) {
    if (HasCapture()) ReleaseMouse();
    // If leftButtonUp returns false, the click is left pending: clickTimer() is called 500 ms
    // later, unless another release stops or restarts the timer first.
    if (v.leftButtonUp(p.x, p.y)) click_.Stop();
    else click_.StartOnce(500);
    Refresh(false);
    return;
  }
  if (e.RightDown() || e.RightUp()) {
    v.rightButton(e.RightDown());
    if (e.RightUp()) Refresh(false);
    return;
  }
  if (e.Dragging() || e.Moving()) {
    if (v.mouseMove(p.x, p.y)) Refresh(false);
  }
  // Leaving the window or holding a button counts as no node, which takes the tooltip away. An
  // unchanged node returns early, so nodeInfo is not asked again at every movement.
  int id = e.Leaving() || e.ButtonIsDown(wxMOUSE_BTN_ANY) ? 0 : tree_.nodeAt(p.x, p.y);
  if (id == shown_) return;
  shown_ = id;
  if (id) SetToolTip(wxString::FromUTF8(tree_.nodeInfo(id, false)));
  else UnsetToolTip();
}

void CpTreeWindow::onKey(wxKeyEvent &e) {
  int dx = 0, dy = 0;
  switch (e.GetKeyCode()) {
  case WXK_LEFT: dx = -1; break;
  case WXK_RIGHT: dx = 1; break;
  case WXK_UP: dy = -1; break;
  case WXK_DOWN: dy = 1; break;
  default: e.Skip(); return;
  }
  tree_.view.arrow(dx, dy);
  Refresh(false);
}

CpSearchPage::CpSearchPage(wxWindow *parent, CpTree &tree) : wxPanel(parent, wxID_ANY), data_(tree) {
  auto *row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, "When paused, highlight nodes branching on "), 0,
           wxALIGN_CENTRE_VERTICAL | wxALL, 4);
  combo_ = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxSize(200, -1));
  row->Add(combo_, 0, wxALL, 2);
  tree_ = new CpTreeWindow(this, tree);
  auto *col = new wxBoxSizer(wxVERTICAL);
  col->Add(row, 0);
  col->Add(tree_, 1, wxEXPAND);
  SetSizer(col);
  clearHighlighter();
  combo_->Bind(wxEVT_CHOICE, [this](wxCommandEvent &) {
    int k = combo_->GetSelection();
    tree_->highlight(k == wxNOT_FOUND ? std::string() : combo_->GetString(k).utf8_string());
    combo_->SetFocus();
  });
}

// Touches just the list; a highlight that is on stays until tree_->highlight("") is called, as
// refreshHighlighter() does.
void CpSearchPage::clearHighlighter() {
  combo_->Clear();
  combo_->Append("");
}

void CpSearchPage::refreshHighlighter() {
  tree_->highlight("");
  tree_->Update();
  wxBusyCursor wait;
  std::unique_ptr<WaitDialog> info;
  if (needsWaitDialog(data_.nodeCount())) info = std::make_unique<WaitDialog>(this, "Updating tree highlighter");
  clearHighlighter();
  for (const std::string &label : data_.highlighterLabels()) combo_->Append(wxString::FromUTF8(label));
}

CpStatsWindow::CpStatsWindow(wxWindow *parent, const CpStatus &status)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(300, 380)), status_(status) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CpStatsWindow::onPaint, this);
  timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent &) {
    if (running && running() && IsShownOnScreen()) Refresh(false);
  });
  timer_.Start(330);
}

// Used by onPaint() and cutLabels() alike, so both see the same layout. The font is set before
// placing because the value column depends on text widths, and it stays set on dc afterwards.
std::vector<CpStatsLine> CpStatsWindow::placedLines(wxDC &dc) const {
  std::vector<CpStatsLine> lines = cpStatsLines(status_, zeroTolerance);
  dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  placeCpStatsValues(lines, kLabelX, 8, [&dc](const std::string &t) { return dc.GetTextExtent(t).x; });
  return lines;
}

std::string CpStatsWindow::cutLabels() {
  wxClientDC dc(this);
  std::string cut;
  dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  for (const CpStatsLine &l : placedLines(dc))
    if (l.valueX != 0 && kLabelX + dc.GetTextExtent(l.label).x > l.valueX) cut += l.label + "|";
  return cut;
}

void CpStatsWindow::onPaint(wxPaintEvent &) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU)));
  dc.Clear();
  wxFont normal = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT), bold = normal.Bold();
  dc.SetTextForeground(*wxBLACK);
  for (const CpStatsLine &l : placedLines(dc)) {
    if (l.valueX == 0) {
      dc.SetFont(bold);
      dc.DrawText(l.label, 10, l.y);
      continue;
    }
    // Set again for each line, since a heading leaves the bold font on dc.
    dc.SetFont(normal);
    dc.DrawText(l.label, kLabelX, l.y);
    dc.DrawText(l.value, l.valueX, l.y);
  }
}

}  // namespace qen
