#include "wait_window.h"

#include <memory>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/evtloop.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/time.h>

#include "wx_text.h"

namespace qen {

namespace {

std::function<void(wxWindow *, const std::string &)> &shownHook() {
  static std::function<void(wxWindow *, const std::string &)> hook;
  return hook;
}

/* the dialog: 232 by 46 dialog units, its text in static text 1191 */
class WaitWindow : public wxDialog {
public:
  WaitWindow(wxWindow *parent, const std::string &text)
      : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                 wxBORDER_NONE) {
    SetClientSize(ConvertDialogToPixels(wxSize(232, 46)));
    auto *label = new wxStaticText(this, 1191, wxs(text), wxDefaultPosition, wxDefaultSize,
                                   wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddStretchSpacer();
    sizer->Add(label, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->AddStretchSpacer();
    SetSizer(sizer);
    Layout();
    CentreOnScreen();
    Bind(wxEVT_PAINT, [this](wxPaintEvent &) {
      wxPaintDC dc(this);
      /* the dialog's frame: it has no caption */
      wxSize sz = GetClientSize();
      dc.SetPen(wxPen(wxColour(100, 100, 100)));
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.DrawRectangle(0, 0, sz.x, sz.y);
      ++paints;
    });
  }
  int paints = 0;
};

/* Shows the window and lets the display draw it before the caller's work
   goes on: only the toolkit's drawing and sizing events are handled meanwhile
   (no input, no timers, no queued work), for at most two seconds (a display
   that draws nothing holds the work up no longer). */
void showPainted(WaitWindow *w) {
  w->Show();
  w->Raise();
  wxEventLoopBase *loop = wxEventLoopBase::GetActive();
  wxLongLong until = wxGetLocalTimeMillis() + 2000;
  while (loop && !w->paints && wxGetLocalTimeMillis() < until) {
    loop->YieldFor(wxEVT_CATEGORY_UI);
    if (!w->paints) wxMilliSleep(5);
  }
}

struct FrameWaitWindow : WaitWindowSink {
  std::unique_ptr<WaitDialog> dialog;
  void openWaitWindow(const std::string &text) override {
    dialog = std::make_unique<WaitDialog>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, text);
  }
  void closeWaitWindow() override { dialog.reset(); }
};

FrameWait &frameWait() {
  static FrameWaitWindow window;
  static FrameWait wait(window);
  return wait;
}

} // namespace

static int g_shown = 0;
static std::string g_lastText;

WaitDialog::WaitDialog(wxWindow *parent, const std::string &text) {
  auto *w = new WaitWindow(parent, text);
  window_ = w;
  showPainted(w);
  ++g_shown;
  g_lastText = text;
  if (shownHook()) shownHook()(w, text);
}

WaitDialog::~WaitDialog() {
  if (!window_) return;
  window_->Hide();
  window_->Destroy();
}

void showFrameWait(const std::string &text) { frameWait().show(text); }
void closeFrameWait() { frameWait().close(); }

void setWaitShownHook(std::function<void(wxWindow *, const std::string &)> hook) {
  shownHook() = std::move(hook);
}

std::string waitDialogTestState() {
  return "waitdialog=" + std::to_string(g_shown) + " " + (frameWait().open() ? "1" : "0") + " " + g_lastText + "\n";
}

} // namespace qen
