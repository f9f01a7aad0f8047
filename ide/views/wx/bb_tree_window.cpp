/* The branch-and-bound tree's window. */
#include "bb_tree_window.h"

#include <memory>
#include <sstream>

#include <wx/dcbuffer.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/graphics.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "shell/wx/wait_window.h"

namespace qen {

namespace {

// Mouse, key and timer events go from the window to a BbTreeView, and the view answers through its
// sink, which is the same window: repaints, focus, timers, the tooltip and the details dialog. At
// each paint the view draws through a short-lived DcCanvas. The constructor registers the window
// with the view and the destructor withdraws it, so the view has to outlive the window. BbTreePage
// puts a drop-down list of labels above the window and hands the picked label to that same view.
constexpr int kTipDelayTimer = 1;

wxColour colour(Rgb c) { return wxColour(c.r, c.g, c.b); }

/* The core's drawing onto a wxDC; rectangles are [left, right). */
class DcCanvas : public TreeCanvas {
public:
  explicit DcCanvas(wxDC &dc) : dc_(dc) {}
  void fill(const TreeRect &r, Rgb c) override {
    if (r.empty()) return;
    dc_.SetPen(*wxTRANSPARENT_PEN);
    dc_.SetBrush(wxBrush(colour(c)));
    dc_.DrawRectangle(r.left, r.top, r.width(), r.height());
  }
  void frame(const TreeRect &r, Rgb c, int penWidth) override {
    dc_.SetPen(wxPen(colour(c), penWidth));
    dc_.SetBrush(*wxTRANSPARENT_BRUSH);
    dc_.DrawRectangle(r.left, r.top, r.width(), r.height());
  }
  void dottedFrame(const TreeRect &r, Rgb c) override {
    dc_.SetPen(wxPen(colour(c), 1, wxPENSTYLE_SHORT_DASH));
    dc_.SetBrush(*wxTRANSPARENT_BRUSH);
    dc_.DrawRectangle(r.left, r.top, r.width(), r.height());
  }
  void line(TreePoint a, TreePoint b, Rgb c) override {
    dc_.SetPen(wxPen(colour(c), 1));
    dc_.DrawLine(a.x, a.y, b.x, b.y);
  }
  void pixel(TreePoint p, Rgb c) override {
    dc_.SetPen(wxPen(colour(c), 1));
    dc_.DrawPoint(p.x, p.y);
  }
  void textCentred(TreePoint p, const std::string &s, Rgb c) override {
    wxString t = wxString::FromUTF8(s.c_str());
    // p.x is the middle of the text and p.y its top: a text 40 pixels wide at p.x = 100 starts at
    // 80.
    wxSize size = dc_.GetTextExtent(t);
    dc_.SetTextForeground(colour(c));
    dc_.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc_.DrawText(t, p.x - size.x / 2, p.y);
  }
  void textWrapped(const TreeRect &r, const std::string &s, Rgb c) override {
    /* word-wrapped: words are put on a line while they fit its width */
    wxString text = wxString::FromUTF8(s.c_str()), line, out;
    for (const wxString &word : wxSplit(text, ' ')) {
      wxString next = line.empty() ? word : line + " " + word;
      // The test for an empty line gives a word wider than the rectangle a line to itself, where
      // it would otherwise push out an empty line first. With a width of 100, words of 60, 30 and
      // 40 pixels and spaces of 5, the first two make 95 and stay together; the third would make
      // 140 and starts a new line.
      if (!line.empty() && dc_.GetTextExtent(next).x > r.width()) {
        out += (out.empty() ? "" : "\n") + line;
        line = word;
      } else {
        line = next;
      }
    }
    out += (out.empty() ? "" : "\n") + line;
    dc_.SetTextForeground(colour(c));
    dc_.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc_.DrawLabel(out, wxRect(r.left, r.top, r.width(), r.height()), wxALIGN_CENTRE);
  }

private:
  wxDC &dc_;
};

}  // namespace

BbTreeWindow::BbTreeWindow(wxWindow *parent, BbTreeView &view)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
      view_(view), highlight_(this, BbTreeView::kHighlightTimer), click_(this, BbTreeView::kClickTimer),
      tipDelay_(this, kTipDelayTimer) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  view_.setSink(this);
  Bind(wxEVT_PAINT, &BbTreeWindow::onPaint, this);
  for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,
                    wxEVT_MOTION, wxEVT_LEAVE_WINDOW})
    Bind(type, &BbTreeWindow::onMouse, this);
  Bind(wxEVT_KEY_DOWN, &BbTreeWindow::onKey, this);
  Bind(wxEVT_TIMER, &BbTreeWindow::onTimer, this);
}

BbTreeWindow::~BbTreeWindow() {
  // The view is told first, so that it makes no more calls to a window being taken down.
  view_.setSink(nullptr);
  highlight_.Stop();
  click_.Stop();
  tipDelay_.Stop();
  // The pop-up is a child of the top-level window, not of this one, so it would outlive this
  // window if it were not destroyed here. tipText_ is its child and goes with it.
  if (tip_) tip_->Destroy();
}

void BbTreeWindow::onPaint(wxPaintEvent &) {
  wxAutoBufferedPaintDC dc(this);
  /* nodes and lines are drawn pixel-exact, one pixel wide */
  if (wxGraphicsContext *gc = dc.GetGraphicsContext()) gc->SetAntialiasMode(wxANTIALIAS_NONE);
  wxSize size = GetClientSize();
  DcCanvas canvas(dc);
  view_.paint(canvas, {0, 0, size.x, size.y});
}

void BbTreeWindow::onMouse(wxMouseEvent &e) {
  TreePoint p{e.GetX(), e.GetY()};
  wxEventType t = e.GetEventType();
  if (t == wxEVT_LEFT_DOWN) view_.leftDown(p);
  else if (t == wxEVT_LEFT_UP) view_.leftUp(p);
  else if (t == wxEVT_LEFT_DCLICK) view_.leftDouble(p);
  else if (t == wxEVT_RIGHT_DOWN) view_.rightDown(p);
  else if (t == wxEVT_RIGHT_UP) view_.rightUp(p);
  else if (t == wxEVT_MOTION) view_.mouseMove(p, e.LeftIsDown(), e.RightIsDown() || e.MiddleIsDown());
  else if (t == wxEVT_LEAVE_WINDOW) hideTooltip();
  e.Skip(t == wxEVT_LEFT_DOWN || t == wxEVT_RIGHT_DOWN);
}

void BbTreeWindow::onKey(wxKeyEvent &e) {
  switch (e.GetKeyCode()) {
  case WXK_LEFT: view_.keyDown(BbTreeView::kLeft); break;
  case WXK_UP: view_.keyDown(BbTreeView::kUp); break;
  case WXK_RIGHT: view_.keyDown(BbTreeView::kRight); break;
  case WXK_DOWN: view_.keyDown(BbTreeView::kDown); break;
  default: view_.keyDown(BbTreeView::kOther); break;
  }
}

void BbTreeWindow::onTimer(wxTimerEvent &e) {
  // All three timers send their events to this window, so the id tells them apart. kTipDelayTimer
  // is tested first and has to differ from the view's two ids, or one of those timers would show
  // the tooltip instead of reaching the view.
  if (e.GetId() == kTipDelayTimer) {
    if (tip_) tip_->Show();
    return;
  }
  view_.timer(e.GetId());
}

void BbTreeWindow::startTimer(int id, int ms) {
  // Both timers repeat until stopTimer(); an id that is neither is ignored.
  if (id == BbTreeView::kHighlightTimer) highlight_.Start(ms);
  else if (id == BbTreeView::kClickTimer) click_.Start(ms);
}

void BbTreeWindow::stopTimer(int id) {
  if (id == BbTreeView::kHighlightTimer) highlight_.Stop();
  else if (id == BbTreeView::kClickTimer) click_.Stop();
}

void BbTreeWindow::showTooltip(const std::string &text, TreePoint mouse) {
  // The pop-up is made on first use and then kept, so tooltipExists() stays true after
  // hideTooltip().
  if (!tip_) {
    tip_ = new wxPopupWindow(wxGetTopLevelParent(this), wxBORDER_SIMPLE);
    tip_->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK));
    tipText_ = new wxStaticText(tip_, wxID_ANY, wxString());
    tipText_->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
  }
  // Hidden while its text and place change; it reappears when tipDelay_ fires. Each call restarts
  // the delay, so a quick run of calls shows just the last text.
  tip_->Hide();
  tipText_->SetLabel(wxString::FromUTF8(text.c_str()));
  wxSize size = tipText_->GetBestSize() + wxSize(8, 8);
  tipText_->SetPosition(wxPoint(4, 4));
  tip_->SetSize(size);
  wxPoint at = ClientToScreen(wxPoint(mouse.x + 20, mouse.y + 20));
  int display = wxDisplay::GetFromWindow(this);
  wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0 : display).GetGeometry();
  // On a screen whose right edge is 1919, a tip 200 wide at x = 1800 would reach 2000, so it moves
  // to 1919 - 200 - 2 = 1717.
  if (at.x + size.x > screen.GetRight()) at.x = screen.GetRight() - size.x - 2;
  tip_->Move(at);
  tipDelay_.StartOnce(200);
}

void BbTreeWindow::hideTooltip() {
  tipDelay_.Stop();
  if (tip_) tip_->Hide();
}

void BbTreeWindow::showDetails(const std::string &title, const std::string &text) {
  /* the text control takes "\n" as its line end */
  std::string plain;
  for (char c : text)
    if (c != '\r') plain += c;
  wxDialog dlg(wxGetTopLevelParent(this), wxID_ANY, wxString::FromUTF8(title.c_str()), wxDefaultPosition,
               wxSize(480, 420), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  auto *box = new wxTextCtrl(&dlg, wxID_ANY, wxString::FromUTF8(plain.c_str()), wxDefaultPosition, wxDefaultSize,
                             wxTE_MULTILINE | wxTE_READONLY);
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(box, 1, wxEXPAND | wxALL, 6);
  sizer->Add(dlg.CreateButtonSizer(wxOK), 0, wxEXPAND | wxALL, 6);
  dlg.SetSizer(sizer);
  dlg.ShowModal();
}

BbTreePage::BbTreePage(wxWindow *parent, BbTreeView &view) : wxPanel(parent, wxID_ANY), view_(view) {
  auto *row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, 1177, "When paused, highlight nodes branching on "), 0,
           wxALIGN_CENTRE_VERTICAL | wxALL, 4);
  combo_ = new wxChoice(this, 1186, wxDefaultPosition, wxSize(200, -1));
  row->Add(combo_, 0, wxALL, 2);
  tree_ = new BbTreeWindow(this, view);
  auto *col = new wxBoxSizer(wxVERTICAL);
  col->Add(row, 0);
  col->Add(tree_, 1, wxEXPAND | wxLEFT | wxRIGHT, 1);
  SetSizer(col);
  // Needs combo_ to exist, and comes after tree_ so that the window is already the view's sink
  // when the highlight is cleared.
  disableHighlighter();
  combo_->Bind(wxEVT_CHOICE, [this](wxCommandEvent &) {
    int k = combo_->GetSelection();
    view_.highlight(k == wxNOT_FOUND ? std::string() : std::string(combo_->GetString(k).utf8_str()));
    combo_->SetFocus();
  });
}

// Clearing a wxChoice in code sends no wxEVT_CHOICE, so the view's highlight has to be removed by
// a call of its own.
void BbTreePage::disableHighlighter() {
  view_.highlight("");
  combo_->Clear();
  combo_->Append("");
  combo_->Enable(false);
}

void BbTreePage::enableHighlighter(bool on) {
  // Switching off empties the list, so switching on again offers just the empty entry until
  // refreshHighlighter() fills it.
  if (on) combo_->Enable(true);
  else disableHighlighter();
}

void BbTreePage::refreshHighlighter() {
  combo_->Enable(true);
  view_.highlight("");
  // Paints the tree without its highlight now, before the gathering of labels keeps the GUI thread
  // busy.
  tree_->Update();
  combo_->Clear();
  combo_->Append("");
  wxBusyCursor wait;
  int nodes = view_.withStore([](NodeStore &s) { return s.storedCount(); });
  // Declared outside the if, so the dialog stays up through the loop below and closes on return.
  std::unique_ptr<WaitDialog> info;
  if (needsWaitDialog(nodes)) info = std::make_unique<WaitDialog>(this, "Updating tree highlighter");
  for (const std::string &label : view_.highlighterLabels()) combo_->Append(wxString::FromUTF8(label));
}

std::string BbTreePage::testState() {
  std::ostringstream o;
  wxRect r = combo_->GetScreenRect();
  TreePoint first;
  int marked = view_.highlightedCount(&first);
  wxPoint at = first.x < 0 ? wxPoint(-1, -1) : tree_->ClientToScreen(wxPoint(first.x, first.y));
  o << "bbhighlighter=" << r.x << " " << r.y << " " << r.width << " " << r.height << " "
    << (combo_->IsEnabled() ? 1 : 0) << " " << combo_->GetCount() << " " << combo_->GetSelection() << " "
    << marked << " " << (IsShownOnScreen() ? 1 : 0) << " " << at.x << " " << at.y << "\n";
  o << "bbhighlighterentries=";
  // At most 40 entries are written, while the count in the line before is the full one.
  for (unsigned i = 0; i < combo_->GetCount() && i < 40; ++i) o << combo_->GetString(i).utf8_str() << "|";
  o << "\n";
  return o.str();
}

}  // namespace qen
