/*
** The "Stop?" dialog: four radio choices (the forced stop always disabled),
** the settings editor enabled only for the choice that applies them, OK and
** Cancel. Every click goes to the model first; the window only mirrors it.
*/
#include "stop_dialog_window.h"

#include <map>
#include <sstream>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "stop_dialog.h"
#include "strategy_editor_ctrl.h"
#include "shell/wx/wx_text.h"

namespace qen {

namespace {

class StopDialog;
// Set as the constructor's last step, when the controls that testState() reads exist, and cleared
// by the destructor.
StopDialog *openStopDialog = nullptr;

class StopDialog : public wxDialog {
public:
  StopDialog(wxWindow *parent, StopDialogModel &model) : wxDialog(parent, wxID_ANY, "Stop?"), model_(model) {
    // The choice to start with is kept until the radio buttons have been created, and ticked
    // further down.
    int checked = model_.open();
    auto *top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "You have pressed the Stop button."), 0, wxALL, 6);
    top->Add(new wxStaticText(this, wxID_ANY, "Would you like to:"), 0, wxLEFT | wxRIGHT, 6);
    // The last argument starts the radio group; the later choices pass false and join it, so that
    // one excludes the others.
    choice(top, StopDialogModel::AcceptSolution, "Accept current MIP solution and continue execution",
           "If applicable.", true);
    choice(top, StopDialogModel::Stop, "Ask Vorla/Optimizer to stop",
           "This option does not guarantee immediate stopping but it works in most cases.", false);
    choice(top, StopDialogModel::ApplyControls,
           "Apply these Optimizer control parameters as soon as possible during the global search; then continue:",
           nullptr, false);
    editor_ = new StrategyEditorCtrl(this, 29000, model_.editorText());
    top->Add(editor_, 0, wxEXPAND | wxLEFT | wxRIGHT, 30);
    choice(top, StopDialogModel::Force, "Force Vorla/Optimizer to stop",
           "This option may cause application instability. Only available when closing QEN.", false);
    radios_[StopDialogModel::Force]->Disable();
    auto *buttons = new wxBoxSizer(wxHORIZONTAL);
    auto *ok = ok_ = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    buttons->Add(ok, 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 4);
    SetSizerAndFit(top);
    // SetValue sends no radio event, so the handler in choice() does not run and the editor's
    // state has to be set separately.
    radios_[checked]->SetValue(true);
    editor_->Enable(model_.editorEnabled());
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { finish(wxID_OK); });
    // Cancel and the window's close box both end in finish(), so the model hears of the
    // cancellation whichever way the dialog is left.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { finish(wxID_CANCEL); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent &) { finish(wxID_CANCEL); });
    openStopDialog = this;
  }
  ~StopDialog() override { openStopDialog = nullptr; }

  StopChoice choiceMade() const { return choice_; }

  std::string testState() const {
    std::ostringstream o;
    o << model_.checked() << " " << (editor_->IsEnabled() ? 1 : 0);
    for (auto &r : radios_) {
      wxRect at = r.second->GetScreenRect();
      // The point given is 8 pixels in from the left edge at half height: a button at 100,50 that
      // is 20 high yields "108,60". The map puts the entries in order of choice id.
      o << " " << r.first << ":" << at.x + 8 << "," << at.y + at.height / 2 << ":" << (r.second->IsEnabled() ? 1 : 0);
    }
    return o.str();
  }
  /* the settings editor's screen rectangle, the OK button's middle and the
     editor's text on one line */
  std::string editorTestState() const {
    wxRect r = editor_->GetScreenRect(), ok = ok_->GetScreenRect();
    std::string t = editor_->text();
    // A line break would split the test output, which is read by lines; CR LF turns into two
    // blanks.
    for (char &c : t)
      if (c == '\r' || c == '\n') c = ' ';
    std::ostringstream o;
    o << r.x << " " << r.y << " " << r.width << " " << r.height << " " << ok.x + ok.width / 2 << " "
      << ok.y + ok.height / 2 << "|" << t;
    return o.str();
  }

private:
  void choice(wxSizer *top, int id, const char *text, const char *note, bool first) {
    auto *r = new wxRadioButton(this, id, text, wxDefaultPosition, wxDefaultSize, first ? wxRB_GROUP : 0);
    top->Add(r, 0, wxLEFT | wxRIGHT | wxTOP, 6);
    if (note) top->Add(new wxStaticText(this, wxID_ANY, note), 0, wxLEFT, 30);
    radios_[id] = r;
    r->Bind(wxEVT_RADIOBUTTON, [this, id](wxCommandEvent &) {
      // The typed text goes in before the click, so the model decides with the current text at
      // hand.
      model_.setEditorText(editor_->text());
      model_.click(id);
      // The tick follows the model's answer and not the id clicked, as the two may differ.
      radios_[model_.checked()]->SetValue(true);
      editor_->Enable(model_.editorEnabled());
    });
  }
  // The common way out. The editor's text is handed over on Cancel too, and before ok() or
  // cancel(), so the model has it when it makes the result.
  void finish(int result) {
    model_.setEditorText(editor_->text());
    choice_ = result == wxID_OK ? model_.ok() : model_.cancel();
    EndModal(result);
  }

  // Owned by the caller, and has to outlive the dialog.
  StopDialogModel &model_;
  StrategyEditorCtrl *editor_;
  wxButton *ok_;
  std::map<int, wxRadioButton *> radios_;
  StopChoice choice_;
};

} // namespace

StopChoice runStopDialog(wxWindow *parent, StopDialogModel &model) {
  StopDialog dlg(parent, model);
  dlg.ShowModal();
  // The result is set by finish() during ShowModal(), so it can be read only afterwards, while dlg
  // still exists.
  return dlg.choiceMade();
}

std::string stopDialogTestState() {
  if (!openStopDialog) return "";
  return "stopdialog=" + openStopDialog->testState() + "\nstopeditor=" + openStopDialog->editorTestState() + "\n";
}

} // namespace qen
