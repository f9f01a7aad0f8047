/*
** The export dialog; see export_dialog_window.h.
*/
#include "export_dialog_window.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "export_dialog.h"
#include "shell/wx/tool_dialogs.h"
#include "shell/wx/wx_text.h"

namespace qen {

namespace {

/* kept from one opening to the next by the tool-dialog holder */
ExportChoices &choices() { return ToolDialogs::held().exportChoices; }

/* the open dialog's controls, for the window tests */
struct OpenExportDialog {
  wxRadioBox *format;
  wxCheckBox *scramble;
  wxButton *ok;
};
// Points at a local of runExportDialog, so it is set just before ShowModal and cleared straight
// after it; at other times it has to be null.
const OpenExportDialog *openExportDialog = nullptr;

std::string screenCentre(wxWindow *w) {
  wxPoint c = w->ClientToScreen(wxPoint(w->GetClientSize().x / 2, w->GetClientSize().y / 2));
  return std::to_string(c.x) + " " + std::to_string(c.y);
}

} // namespace

void runExportDialog(wxWindow *parent, TRNMmodel *model, const std::function<void(const std::string &)> &error) {
  wxDialog dlg(parent, wxID_ANY, "Export problem to matrix file");
  auto *top = new wxBoxSizer(wxVERTICAL);
  const wxString formats[] = {"LP format, minimization", "LP format, maximization", "MPS format"};
  // The row order doubles as the format value: the selected index is stored in the choices and
  // handed to exportOptions and exportModelProblem, and the window test compares a row with
  // ExportMps. Moving a row means changing those values too.
  auto *format = new wxRadioBox(&dlg, 1069, "Format", wxDefaultPosition, wxDefaultSize, 3, formats, 1);
  format->SetSelection(choices().format);
  auto *scramble = new wxCheckBox(&dlg, 1071, "Scramble names");
  scramble->SetValue(choices().scramble);
  top->Add(format, 0, wxEXPAND | wxALL, 4);
  top->Add(scramble, 0, wxALL, 4);
  top->Add(new wxStaticText(&dlg, wxID_ANY, "Name of linear constraint \nrepresenting objective function:"), 0, wxALL, 4);
  auto *objective = new wxComboBox(&dlg, 1073);
  for (const std::string &n : linearConstraintNames(model)) objective->Append(wxs(n));
  // An empty combo box has no item 0 to select, as with a model without linear constraints.
  if (objective->GetCount()) objective->SetSelection(0);
  top->Add(objective, 0, wxEXPAND | wxALL, 4);
  auto *buttons = new wxBoxSizer(wxHORIZONTAL);
  auto *ok = new wxButton(&dlg, wxID_OK, "Export...");
  ok->SetDefault();
  buttons->Add(ok, 0, wxALL, 4);
  buttons->Add(new wxButton(&dlg, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
  top->Add(buttons, 0, wxALIGN_RIGHT);
  dlg.SetSizerAndFit(top);
  // The locals are captured by reference, which holds because ShowModal keeps this function's
  // frame alive. The event is not skipped, so wx does not close the dialog by itself and each path
  // that should close it calls EndModal.
  ok->Bind(wxEVT_BUTTON, [&](wxCommandEvent &) {
    if (!model) {
      error(kExportNoModel);  // the dialog stays open
      return;
    }
    // Stored before the name check and the file dialog, so the two choices are remembered even
    // when the export is refused or no file is picked. Cancel in this dialog leaves the earlier
    // ones.
    choices().format = format->GetSelection();
    choices().scramble = scramble->GetValue();
    std::string options = exportOptions(choices().format, choices().scramble);
    std::string name(objective->GetValue().utf8_str());
    // The combo box accepts typed text, so the name need not be one of those listed.
    if (!isObjectiveConstraint(model, name)) {
      error(kExportBadObjective);
      dlg.EndModal(wxID_CANCEL);
      return;
    }
    wxFileDialog files(&dlg, "Export", "", "", exportFilter(options), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (*exportDefaultExtension(options)) files.SetFilename(wxString("problem") + exportDefaultExtension(options));
    if (files.ShowModal() == wxID_OK) {
      std::string msg = exportModelProblem(model, choices().format, choices().scramble, name,
                                           std::string(files.GetPath().utf8_str()));
      // An empty message means that there is nothing to report.
      if (!msg.empty()) error(msg);
    }
    dlg.EndModal(wxID_OK);
  });
  OpenExportDialog shown{format, scramble, ok};
  openExportDialog = &shown;
  dlg.ShowModal();
  openExportDialog = nullptr;
}

std::string exportDialogTestState() {
  if (!openExportDialog || !openExportDialog->format->IsShownOnScreen()) return "";
  const OpenExportDialog &d = *openExportDialog;
  std::string o = "exportdialog=" + std::to_string(d.format->GetSelection()) + " " +
                  (d.scramble->GetValue() ? "1" : "0");
  /* the choice's rows: the middle of those the toolkit says belong to it */
  wxSize size = d.format->GetClientSize();
  int first = -1, last = -1;
  // Tries each pixel row at x 24. If rows 40 to 59 answer as MPS, the reported point is at (40 +
  // 59) / 2 = 49; if none does, the position is given as -1 -1.
  for (int y = 0; y < size.y; ++y)
    if (d.format->GetItemFromPoint(d.format->ClientToScreen(wxPoint(24, y))) == ExportMps) {
      if (first < 0) first = y;
      last = y;
    }
  wxPoint at = first < 0 ? wxPoint(-1, -1) : d.format->ClientToScreen(wxPoint(24, (first + last) / 2));
  o += " | mps " + std::to_string(at.x) + " " + std::to_string(at.y);
  o += " | scramble " + screenCentre(d.scramble) + " | export " + screenCentre(d.ok) + "\n";
  return o;
}

} // namespace qen
