/*
 * Puts a small text window on the screen before long work blocks the GUI thread. A WaitScope owns
 * its own dialog, while openWaitDialog and closeWaitDialog share a single one through
 * g_workerWait. Both ways go through the WaitDialog constructor, which keeps the count and last
 * text for the test report.
 */
#include "wait_dialog.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

#include "wx_text.h"

namespace qen {

const char *const WaitDialog::kDefaultText = "Updating the tree highlighter contents...";

namespace {
int g_shown = 0;
std::string g_lastText;
WaitDialog *g_workerWait = nullptr;
} // namespace

WaitDialog::WaitDialog(wxWindow *parent, const std::string &text)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxBORDER_RAISED | wxSTAY_ON_TOP) {
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  auto *label = new wxStaticText(this, wxID_ANY, wxs(text), wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
  sizer->Add(label, 1, wxALL | wxEXPAND, 16);
  SetSizer(sizer);
  // 232 by 46 dialog units, wider when the text needs it
  wxSize size = ConvertDialogToPixels(wxSize(232, 46));
  // The larger of the two sizes wins in each direction: if the units give 406 pixels and the text
  // needs 480, the window is 480 wide.
  wxSize best = GetBestSize();
  SetSize(std::max(size.x, best.x), std::max(size.y, best.y));
  CentreOnScreen();
  Show();
  // on the screen, painted, before the work starts: only the windows' own
  // events (painting, sizing) run here, no input and no timer
  if (wxEventLoopBase *loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_UI);
  Update();
  ++g_shown;
  g_lastText = text;
}

WaitDialog::~WaitDialog() {
  // A dialog destroyed by other means, such as with its parent, must not leave closeWaitDialog a
  // dangling pointer.
  if (g_workerWait == this) g_workerWait = nullptr;
}

WaitScope::WaitScope(wxWindow *parent) : parent_(parent), cursor_(new wxBusyCursor) {}

WaitScope::~WaitScope() {
  if (dialog_) dialog_->Destroy();
}

void WaitScope::show(const std::string &text) {
  // The text changes by replacing the dialog, so each show adds one to the count.
  if (dialog_) dialog_->Destroy();
  dialog_ = new WaitDialog(parent_, text);
}

void openWaitDialog(wxWindow *parent, const std::string &text) {
  closeWaitDialog();
  g_workerWait = new WaitDialog(parent, text);
}

void closeWaitDialog() {
  if (!g_workerWait) return;
  WaitDialog *d = g_workerWait;
  // Destroy may delete the dialog only later, so the pointer is cleared first; a dialog opened
  // meanwhile is then not mistaken for the old one.
  g_workerWait = nullptr;
  d->Destroy();
}

std::string waitDialogTestState() {
  return "waitdialog=" + std::to_string(g_shown) + " " + (g_workerWait ? "1" : "0") + " " + g_lastText + "\n";
}

} // namespace qen
