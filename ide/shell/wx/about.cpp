#include "about.h"

#include <unistd.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "editor.h"
#include "paths.h"
#include "popups.h"
#include "trnm_rt.h"

namespace qen {

namespace {
// the maker's web site the About box opens (an address of this system's own choosing)
const char *const kMakerWebSite = "https://www.vantortarnel.example/";

// the module copyrights, in a read-only text of their own
void runCopyrights(wxWindow *parent, const std::string &text) {
  wxDialog dlg(parent, wxID_ANY, "Vorla modules", wxDefaultPosition, wxSize(520, 360),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  auto *s = new wxBoxSizer(wxVERTICAL);
  s->Add(new wxTextCtrl(&dlg, wxID_ANY, toWx(text), wxDefaultPosition, wxDefaultSize,
                        wxTE_MULTILINE | wxTE_READONLY),
         1, wxEXPAND | wxALL, 8);
  s->Add(dlg.CreateButtonSizer(wxOK), 0, wxEXPAND | wxALL, 8);
  dlg.SetSizer(s);
  dlg.ShowModal();
}
} // namespace

void runAboutBox(wxWindow *parent, const AboutTexts &t) {
  wxDialog dlg(parent, wxID_ANY, "About Tarnel-QEN");
  auto *s = new wxBoxSizer(wxVERTICAL);
  // the picture at the top, as wide as the box
  const int width = 460;
  auto *picture = new wxStaticBitmap(&dlg, 366, namePicture(width, 72));
  s->Add(picture, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 4);
  auto line = [&](const wxString &text) { s->Add(new wxStaticText(&dlg, wxID_ANY, text), 0, wxALL, 4); };
  // a path line as wide as the picture at most, broken after its separators
  auto pathLine = [&](const std::string &text) {
    auto measure = [&dlg](const std::string &t) { return dlg.GetTextExtent(toWx(t)).x; };
    std::string shown;
    for (const std::string &l : breakAtSeparators(text, width, measure)) shown += (shown.empty() ? "" : "\n") + l;
    line(toWx(shown));
  };
  line(toWx(t.versionText));
  line(toWx(t.runtimeVersion));
  line(toWx(t.optimizerVersion));
  long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
  unsigned long kb = pages > 0 && pageSize > 0
                         ? static_cast<unsigned long>(pages) * static_cast<unsigned long>(pageSize / 1024)
                         : 0;
  line(wxString::Format("Physical Memory: %lu KB", kb));
  char path[512] = "";
  // a path too long for the buffer is shown as far as it fits (result 1)
  if (TRNMgetdsopath(path, sizeof path) < 0) path[0] = 0;
  pathLine(std::string("Vorla DSO path is: ") + path);
  const char *lib = TRNMgetlibpath();
  pathLine(std::string("Vorla DLL path is: ") + (lib ? lib : ""));
  auto *buttons = new wxBoxSizer(wxHORIZONTAL);
  if (!t.copyrights.empty()) {
    auto *copy = new wxButton(&dlg, wxID_ANY, "Vorla modules copyrights ...");
    std::string text = t.copyrights;
    copy->Bind(wxEVT_BUTTON, [&dlg, text](wxCommandEvent &) { runCopyrights(&dlg, text); });
    buttons->Add(copy, 0, wxALL, 4);
  }
  auto *web = new wxButton(&dlg, wxID_ANY, "&Web site...");
  web->Bind(wxEVT_BUTTON, [](wxCommandEvent &) { wxLaunchDefaultBrowser(kMakerWebSite); });
  buttons->Add(web, 0, wxALL, 4);
  buttons->AddStretchSpacer();
  auto *ok = new wxButton(&dlg, wxID_OK, "OK");
  buttons->Add(ok, 0, wxALL, 4);
  s->Add(buttons, 0, wxEXPAND | wxALL, 4);
  dlg.SetSizerAndFit(s);
  dlg.CentreOnParent();
  // Enter closes the box, as it did before the other buttons
  ok->SetDefault();
  ok->SetFocus();
  dlg.ShowModal();
}

} // namespace qen
