#include "popups.h"

#include <algorithm>

#include <wx/dcmemory.h>
#include <wx/eventfilter.h>
#include <wx/html/htmlwin.h>
#include <wx/popupwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splash.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <gtk/gtk.h>

namespace qen {

wxBitmap namePicture(int width, int height, int nameTop) {
  wxBitmap b(width, height, 24);
  wxMemoryDC dc(b);
  dc.GradientFillLinear(wxRect(0, 0, width, height), wxColour(30, 60, 120), wxColour(90, 140, 210), wxSOUTH);
  dc.SetTextForeground(*wxWHITE);
  dc.SetFont(wxFontInfo(22).Bold().Family(wxFONTFAMILY_SWISS));
  wxSize t = dc.GetTextExtent("Tarnel-QEN");
  dc.DrawText("Tarnel-QEN", (width - t.x) / 2, nameTop < 0 ? (height - t.y) / 2 : nameTop);
  dc.SelectObject(wxNullBitmap);
  return b;
}

wxWindow *showSplash() {
  auto *splash = new wxSplashScreen(namePicture(377, 244, 80), wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_NO_TIMEOUT, 0,
                                    nullptr, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxBORDER_NONE | wxFRAME_NO_TASKBAR);
  splash->Update();
  fadeIn(splash, 500);
  return splash;
}

void fadeIn(wxWindow *window, int ms) {
  auto *top = wxDynamicCast(window, wxTopLevelWindow);
  if (!top || !top->CanSetTransparent() || !top->SetTransparent(0)) return;
  const int steps = std::max(1, ms / 20);
  for (int i = 1; i <= steps; ++i) {
    top->SetTransparent(static_cast<wxByte>(255 * i / steps));
    top->Update();
    wxMilliSleep(ms / steps);
  }
}

HtmlPopup *HtmlPopup::current_ = nullptr;
wxRect HtmlPopup::last_;

HtmlPopup::HtmlPopup(wxWindow *owner)
    : wxFrame(owner, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxRESIZE_BORDER | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT),
      timer_(this) {
  html_ = new wxHtmlWindow(this, wxID_ANY, wxDefaultPosition, GetClientSize(), wxHW_SCROLLBAR_AUTO);
  Bind(wxEVT_TIMER, &HtmlPopup::onTimer, this);
  Bind(wxEVT_MOVE, &HtmlPopup::onMove, this);
  Bind(wxEVT_SIZE, &HtmlPopup::onSize, this);
}

HtmlPopup::~HtmlPopup() {
  timer_.Stop();
  if (current_ == this) current_ = nullptr;
}

HtmlPopup *HtmlPopup::open(wxWindow *owner, const wxString &caption, const wxString &html, const wxRect &rect) {
  if (!current_) current_ = new HtmlPopup(owner);
  HtmlPopup *p = current_;
  wxRect r = rect;
  if (r.IsEmpty()) r = last_;
  if (r.IsEmpty()) r = wxRect(wxGetMousePosition(), p->ConvertDialogToPixels(wxSize(245, 262)));
  p->SetTitle(caption);
  p->SetSize(r);
  p->html_->SetPage(html);
  p->fitPageWidth();
  p->ShowWithoutActivating();
  return p;
}

int HtmlPopup::pageOverflow() const {
  const wxHtmlContainerCell *page = html_->GetInternalRepresentation();
  if (!page) return 0;
  return std::max(0, std::max(page->GetWidth(), page->GetMaxTotalWidth()) - html_->GetClientSize().x);
}

void HtmlPopup::fitPageWidth() {
  int extra = pageOverflow();
  if (extra <= 0) return;
  wxRect r = GetRect();
  const int room = wxGetDisplaySize().x - r.x;
  SetSize(r.x, r.y, std::min(r.width + extra + 4, std::max(r.width, room)), r.height);
}

void HtmlPopup::onTimer(wxTimerEvent &) {
  if (closing_) return;
  wxRect r = GetScreenRect();
  if (!r.Contains(wxGetMousePosition())) {
    last_ = r;
    closing_ = true;
    timer_.Stop();
    if (current_ == this) current_ = nullptr;
    Destroy();
  }
}

void HtmlPopup::onMove(wxMoveEvent &e) {
  // the user drags it: where it goes is where it opens next
  if (wxGetMouseState().LeftIsDown()) last_ = GetScreenRect();
  e.Skip();
}

void HtmlPopup::onSize(wxSizeEvent &e) {
  // the page fills the client area
  if (html_) html_->SetSize(GetClientSize());
  e.Skip();
}

namespace {
/* The context help's text pop-up. It takes neither the focus nor the
   keyboard and mouse (a transient pop-up grabs them, so that until it was
   clicked Escape and the menu keys reached nothing, and its release could
   send a modal dialog behind its frame): an event filter watches the
   application's input while it is up instead. Escape closes it and goes no
   further; any other key (F1 aside, which shows the next help), a click
   anywhere, a menu opened or a window deactivated close it and go on. */
class TextPopup : public wxPopupWindow, public wxEventFilter {
public:
  TextPopup(wxWindow *parent, const wxString &text) : wxPopupWindow(parent, wxBORDER_SIMPLE) {
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK));
    auto *label = new wxStaticText(this, wxID_ANY, text);
    label->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
    label->SetFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS));
    label->Wrap(FromDIP(320));
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(label, 1, wxALL, 6);
    SetSizerAndFit(sizer);
    text_ = text;
    open_ = this;
    ownWindowGroup();
    wxEvtHandler::AddFilter(this);
  }
  ~TextPopup() override {
    wxEvtHandler::RemoveFilter(this);
    if (open_ == this) open_ = nullptr;
  }
  static TextPopup *open_;
  wxString text_;

  void close() {
    if (open_ != this) return;
    open_ = nullptr;
    Hide();
    // the window goes once the event that closed it is done
    CallAfter([this] { Destroy(); });
  }

  int FilterEvent(wxEvent &e) override {
    if (open_ != this) return Event_Skip;
    const wxEventType t = e.GetEventType();
    if (t == wxEVT_CHAR_HOOK) {
      int key = static_cast<wxKeyEvent &>(e).GetKeyCode();
      if (key == WXK_F1) return Event_Skip;
      close();
      return key == WXK_ESCAPE ? Event_Processed : Event_Skip;
    }
    if (t == wxEVT_LEFT_DOWN || t == wxEVT_RIGHT_DOWN || t == wxEVT_MIDDLE_DOWN) {
      bool onPopup = isMine(e.GetEventObject());
      close();
      return onPopup ? Event_Processed : Event_Skip;
    }
    if (t == wxEVT_MENU_OPEN || (t == wxEVT_ACTIVATE && !static_cast<wxActivateEvent &>(e).GetActive()))
      close();
    return Event_Skip;
  }

private:
  /* The toolkit puts a pop-up in its parent's window group, where a modal
     dialog's input grab sends the clicks on it to the dialog instead. */
  void ownWindowGroup() {
    GtkWindowGroup *group = gtk_window_group_new();
    gtk_window_group_add_window(group, GTK_WINDOW(GetHandle()));
    g_object_unref(group);
  }
  bool isMine(wxObject *o) const {
    for (auto *w = wxDynamicCast(o, wxWindow); w; w = w->GetParent())
      if (w == this) return true;
    return false;
  }
};
TextPopup *TextPopup::open_ = nullptr;
} // namespace

void showTextPopup(wxWindow *parent, const wxString &text, const wxPoint &screenPos) {
  if (TextPopup::open_) TextPopup::open_->close();
  auto *p = new TextPopup(parent, text);
  p->Position(screenPos, wxSize(0, 0));
  p->Show();
}

void closeTextPopup() {
  if (TextPopup::open_) TextPopup::open_->close();
}

wxRect textPopupRect(wxString *text) {
  TextPopup *p = TextPopup::open_;
  if (!p || !p->IsShown()) return wxRect();
  if (text) *text = p->text_;
  return p->GetScreenRect();
}

} // namespace qen
