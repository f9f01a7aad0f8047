/*
 * Shows one shared tooltip-like window near the mouse, measured to its text and hidden by its own
 * timer. The free functions are the way in: showing creates the window if there is none, then
 * passes text, picture and point to showText, which sizes and repaints it; hiding keeps the window
 * for the next use. A weak reference holds it, because its owner window is what destroys it.
 */
#include "symbol_popup.h"

#include <wx/dcbuffer.h>
#include <wx/popupwin.h>
#include <wx/settings.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "pictures.h"
#include "symbol_tips.h"
#include "wx_text.h"

namespace qen {

namespace {

constexpr int kHideAfterMs = 120000;

class SymbolPopup : public wxPopupWindow {
public:
  explicit SymbolPopup(wxWindow *owner) : wxPopupWindow(owner, wxBORDER_SIMPLE), hide_(this) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    Bind(wxEVT_PAINT, &SymbolPopup::onPaint, this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent &) { Hide(); });
  }
  void showText(const std::string &text, int picture, const wxPoint &mouse) {
    text_ = wxs(text);
    picture_ = picture;
    // The text splits at the first line end only: "a\nb\nc" gives "a" to stand beside the picture
    // and "b\nc" below it.
    size_t nl = text.find('\n');
    first_ = wxs(text.substr(0, nl));
    rest_ = nl == std::string::npos ? wxString() : wxs(text.substr(nl + 1));
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    wxCoord w = 0, h = 0;
    dc.GetMultiLineTextExtent(text_, &w, &h);
    int width = 0, height = 0;
    popupSize(w, h, withPicture(), &width, &height);
    SetSize(mouse.x + 20, mouse.y + 20, width + 2, height + 2);
    // Starting a running one-shot timer restarts it, so new text gets the full time again.
    hide_.StartOnce(kHideAfterMs);
    Show();
    Refresh();
  }
  std::string text() const { return IsShown() ? utf8(text_) : std::string(); }

private:
  bool withPicture() const { return picture_ != kNoPicture; }
  void onPaint(wxPaintEvent &) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK)));
    dc.Clear();
    dc.SetFont(GetFont());
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
    if (withPicture()) {
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.SetBrush(*wxWHITE_BRUSH);
      dc.DrawRectangle(1, 1, 16, 15);
      dc.DrawBitmap(pictureBitmap(picture_), 1, 1, true);
      dc.DrawText(first_, 22, 3);
      dc.DrawText(rest_, 2, 21);
    } else {
      dc.DrawText(text_, 2, 2);
    }
  }
  wxTimer hide_;
  wxString text_, first_, rest_;
  int picture_ = kNoPicture;
};

wxWeakRef<SymbolPopup> &popup() {
  static wxWeakRef<SymbolPopup> p;
  return p;
}

} // namespace

void showSymbolPopup(wxWindow *owner, const std::string &text, int picture, const wxPoint &mouse) {
  if (text.empty()) {
    hideSymbolPopup();
    return;
  }
  // The reference turns null when the owner's destruction takes its child window with it; the next
  // call then makes a new one.
  if (!popup()) popup() = new SymbolPopup(owner);
  popup()->showText(text, picture, mouse);
}

void hideSymbolPopup() {
  if (popup()) popup()->Hide();
}

std::string shownSymbolPopup(wxRect *rect) {
  if (!popup() || !popup()->IsShown()) return std::string();
  if (rect) *rect = popup()->GetScreenRect();
  return popup()->text();
}

} // namespace qen
