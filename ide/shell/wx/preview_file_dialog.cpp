/*
** File dialogs with a preview of the selected file.
*/
#include "preview_file_dialog.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "editor.h"
#include "file_preview.h"

namespace qen {

namespace {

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
    SetSizer(s);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent &) { update(); });
  }

private:
  void update() {
    if (!dialog_) return;
    wxString now = dialog_->GetCurrentlySelectedFilename();
    if (now == shown_) return;
    shown_ = now;
    if (now.empty()) return;  /* nothing selected: the preview stays */
    std::string t = filePreviewText(fromWx(now));
    /* the edit control keeps "\n" line ends */
    std::string plain;
    for (char c : t)
      if (c != '\r') plain += c;
    text_->ChangeValue(toWx(plain));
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
  const long save = wxFD_OVERWRITE_PROMPT;
  plainOpen.reset(new PreviewFileDialog(true, "", "", 0, "", parent));
  modelSave.reset(new PreviewFileDialog(false, "vrl", "", save, "", parent));
  matrixOpen.reset(new PreviewFileDialog(true, "", "", 0, toWx(kMatrixFileFilter), parent));
  directivesOpen.reset(new PreviewFileDialog(true, "", "", 0, toWx(kDirectivesFileFilter), parent));
}

} // namespace qen
