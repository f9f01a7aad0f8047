/*
** File dialogs with a preview of the selected file.
*/
#include "preview_file_dialog.h"

#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "editor.h"
#include "file_preview.h"

namespace qen {

namespace {

std::string gShownPreview;

/* Below the file list: "Current file preview:" and the text, refreshed
   whenever the dialog's selection changes (the toolkit sends the extra
   control an update event then). */
class PreviewPanel : public wxPanel {
public:
  explicit PreviewPanel(wxWindow *dialog) : wxPanel(dialog, wxID_ANY), dialog_(wxDynamicCast(dialog, wxFileDialog)) {
    auto *s = new wxBoxSizer(wxVERTICAL);
    s->Add(new wxStaticText(this, wxID_ANY, "Current file preview:"), 0, wxBOTTOM, 2);
    text_ = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(500, 180),
                           wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    s->Add(text_, 1, wxEXPAND);
    /* the dialog gives its extra control the control's own size */
    SetSizerAndFit(s);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &) { update(); });
  }

private:
  void update() {
    if (!dialog_) return;
    wxString now = dialog_->GetCurrentlySelectedFilename();
    if (now == shown_) return;
    shown_ = now;
    if (now.empty()) return;  /* nothing selected: the preview stays */
    if (wxDirExists(now)) return; /* a folder has no preview */
    std::string t = filePreviewText(fromWx(now));
    /* the edit control keeps "\n" line ends */
    std::string plain;
    for (char c : t)
      if (c != '\r') plain += c;
    text_->ChangeValue(toWx(plain));
    gShownPreview = plain;
  }

  wxFileDialog *dialog_;
  wxTextCtrl *text_;
  wxString shown_;
};

wxWindow *createPreview(wxWindow *dialog) { return new PreviewPanel(dialog); }

wxString wxFilterOf(const wxString &filter) {
  wxString f = filter;
  while (f.EndsWith("|")) f.RemoveLast();
  return f.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : f;
}

} // namespace

PreviewFileDialog::PreviewFileDialog(bool open, const wxString &defaultExtension, const wxString &fileName,
                                     long style, const wxString &filter, wxWindow *parent)
    : wxFileDialog(parent, open ? "Open" : "Save As", "", fileName, wxFilterOf(filter),
                   style | (open ? wxFD_OPEN : wxFD_SAVE)),
      ext_(defaultExtension) {
  SetExtraControlCreator(&createPreview);
}

void BrowseFileDialogs::createDialogs(wxWindow *parent) {
  /* the overwrite prompt and the hidden read-only box of all four */
  const long save = wxFD_OVERWRITE_PROMPT, open = wxFD_FILE_MUST_EXIST;
  plainOpen.reset(new PreviewFileDialog(true, "", "", open, "", parent));
  modelSave.reset(new PreviewFileDialog(false, "vrl", "", save, "", parent));
  matrixOpen.reset(new PreviewFileDialog(true, "", "", open, toWx(kMatrixFileFilter), parent));
  directivesOpen.reset(new PreviewFileDialog(true, "", "", open, toWx(kDirectivesFileFilter), parent));
}

BrowseFileDialogs &sharedFileDialogs() {
  static BrowseFileDialogs dialogs;
  if (!dialogs.plainOpen) {
    wxWindow *top = wxTheApp->GetTopWindow();
    dialogs.createDialogs(top);
    /* gone with the main window, before the toolkit would destroy them as
       its children (and long before the static would) */
    if (top)
      top->Bind(wxEVT_DESTROY, [top](wxWindowDestroyEvent &e) {
        if (e.GetEventObject() == top) dialogs = BrowseFileDialogs();
        e.Skip();
      });
  }
  return dialogs;
}

wxString chooseFile(PreviewFileDialog &dlg, const wxString &title, const wxString &filter, const wxString &dir,
                    const wxString &name, int *chosenFilter) {
  dlg.SetTitle(title);
  if (!filter.empty()) {
    dlg.SetWildcard(wxFilterOf(filter));
    dlg.SetFilterIndex(0);
  }
  if (!name.empty()) dlg.SetFilename(name);
  if (!dir.empty()) dlg.SetDirectory(dir);
  gShownPreview.clear();
  if (dlg.ShowModal() != wxID_OK) return "";
  if (chosenFilter) *chosenFilter = dlg.GetFilterIndex();
  return dlg.GetPath();
}

const std::string &shownPreview() { return gShownPreview; }

} // namespace qen
