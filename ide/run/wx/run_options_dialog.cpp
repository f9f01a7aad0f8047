/*
 * Shows the modal run options dialog and carries its values between the controls and a
 * RunOptionsDialogModel, which decides what can be edited, ticked or applied. The constructor
 * opens the model, builds the controls from its values and ties the check boxes to the ints they
 * stand for. Where a check box has its own click handler, read() first copies the controls into
 * the model, then the model takes the click, and syncEnabled() brings the outcome back to the
 * screen. Apply ends the dialog only when the model accepts the values. A file-wide pointer to the
 * open dialog serves the window tests.
 */
#include "run_options_dialog.h"

#include <functional>
#include <utility>

#include <map>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "run_options.h"
#include "shell/wx/popups.h"
#include "shell/wx/wx_text.h"
#include "dialogs.h"

namespace qen {

namespace {

class RunOptionsDialog;
// Set by the constructor and cleared by the destructor, so it is null whenever no dialog exists.
// It has room for one dialog at a time.
RunOptionsDialog *openRunOptionsDialog = nullptr;

// Between clicks the controls can be ahead of model_: a plain check box or typed text reaches the
// model only through read(). Code that asks the model about the current input has to call read()
// first.
class RunOptionsDialog : public wxDialog {
public:
  RunOptionsDialog(wxWindow *parent, RunOptions &options, const std::vector<std::string> *params,
                   const std::string *projectDir, std::function<void(bool)> frameHighlighter)
      : wxDialog(parent, wxID_ANY, "Run options"), options_(options), model_(options.values),
        frameHighlighter_(std::move(frameHighlighter)) {
    openRunOptionsDialog = this;
    model_.open(params, options);
    /* "Draw tree" off: the frame's tree highlighter is taken away at once */
    if (!model_.frameHighlighterEnabled()) showFrameHighlighter();
    // The check boxes keep pointers to members of this object until the dialog ends, so it must
    // stay the one that model_ edits and must not move.
    RunOptionValues &v = model_.edit();
    auto *top = new wxBoxSizer(wxVERTICAL);
    auto group = [&](const char *title, int help) {
      auto *b = new wxStaticBoxSizer(wxVERTICAL, this, title);
      if (help) b->GetStaticBox()->SetToolTip(wxs(RunOptionsDialogModel::helpText(help)));
      top->Add(b, 0, wxEXPAND | wxALL, 4);
      return b;
    };
    // The window id is also the key of the help text, for the tooltip here and for F1 in
    // showHelp(), so the two numberings have to stay the same. The entry in checks_ is what makes
    // read() store the tick.
    auto box = [&](wxStaticBoxSizer *in, int id, const char *text, int *member) {
      auto *c = new wxCheckBox(in->GetStaticBox(), id, text);
      c->SetValue(*member != 0);
      std::string help = RunOptionsDialogModel::helpText(id);
      if (!help.empty()) c->SetToolTip(wxs(help));
      in->Add(c, 0, wxALL, 2);
      checks_[id] = {c, member};
      return c;
    };
    wxStaticBoxSizer *draw = group("Draw progress graphs", 1115);
    box(draw, 1048, "Simplex", &v.drawSimplex);
    box(draw, 1058, "Newton barrier", &v.drawBarrier);
    box(draw, 1052, "Global search", &v.drawMip);
    wxStaticBoxSizer *pause = group("Pause", 1116);
    box(pause, 1047, "At every Simplex log entry", &v.pauseSimplex);
    box(pause, 1057, "At every Newton barrier log entry", &v.pauseBarrier);
    box(pause, 1051, "At every Global search log entry", &v.pauseMip);
    wxStaticBoxSizer *par = group("Parameters:", 0);
    useParams_ = box(par, 1066, "Use Model parameters (e.g. param1=value1,param2=value2,etc.):", &v.useParameters);
    params_ = new wxTextCtrl(par->GetStaticBox(), 1053, wxs(v.parameters), wxDefaultPosition, wxSize(420, -1));
    params_->SetMaxLength(RunOptionValues::kMaxParameters);
    params_->SetToolTip(wxs(RunOptionsDialogModel::helpText(1053)));
    par->Add(params_, 0, wxEXPAND | wxALL, 2);
    // the PROJECTDIR a model of the open project runs with
    projectDir_ = new wxStaticText(par->GetStaticBox(), 1599,
                                   wxs(RunOptionsDialogModel::projectDirLabel(projectDir ? *projectDir : "", projectDir)));
    projectDir_->Enable(projectDir != nullptr);
    par->Add(projectDir_, 0, wxALL, 2);
    wxStaticBoxSizer *bb = group("Branch and Bound tree", 0);
    drawTree_ = box(bb, 1054, "Draw tree", &v.drawTree);
    highlight_ = box(bb, 1055, "Enable node highlighting", &v.enableHighlight);
    wxStaticBoxSizer *mat = group("Matrix visualization", 0);
    box(mat, 1059, "Show original matrix", &v.showMatrix);
    box(mat, 1060, "Show presolved matrix", &v.showPresolvedMatrix);
    box(mat, 1348, "Enable sketch view", &v.sketchMatrix);
    box(mat, 1349, "Enable thumbnail view", &v.thumbMatrix);
    wxStaticBoxSizer *sp = group("Stochastic models", 0);
    box(sp, 1056, "Pause to prune scenario tree manually", &v.manualTree);
    wxStaticBoxSizer *cp = group("CP search tree (max 131,072 nodes)", 0);
    cpDraw_ = box(cp, 1061, "Draw CP search tree", &v.cpDrawTree);
    auto *row = new wxBoxSizer(wxHORIZONTAL);
    // Built by hand because box() would give it a line of its own, while it shares a row with the
    // node field. It therefore has to enter itself in checks_, or read() would miss it.
    cpStore_ = new wxCheckBox(cp->GetStaticBox(), 1063, "Store all domains for up to");
    cpStore_->SetValue(v.cpStoreDomains != 0);
    checks_[1063] = {cpStore_, &v.cpStoreDomains};
    nodes_ = new wxTextCtrl(cp->GetStaticBox(), 1015, wxString::Format("%d", v.cpNodeLimit), wxDefaultPosition,
                            wxSize(70, -1));
    row->Add(cpStore_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    row->Add(nodes_, 0, wxALL, 2);
    row->Add(new wxStaticText(cp->GetStaticBox(), wxID_ANY, "nodes."), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    cp->Add(row);
    auto *buttons = new wxBoxSizer(wxHORIZONTAL);
    auto *apply = new wxButton(this, wxID_OK, "Apply");
    auto *cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    apply->SetDefault();
    apply->SetToolTip(wxs(RunOptionsDialogModel::helpText(1)));
    cancel->SetToolTip(wxs(RunOptionsDialogModel::helpText(2)));
    buttons->Add(apply, 0, wxALL, 4);
    buttons->Add(cancel, 0, wxALL, 4);
    top->Add(buttons, 0, wxALIGN_RIGHT);
    SetSizerAndFit(top);
    syncEnabled();
    // The hook sees a key before the focused control does. Keys other than F1 are skipped onwards,
    // otherwise typing, Enter and Escape would stop working in the dialog.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent &e) {
      if (e.GetKeyCode() == WXK_F1) showHelp(wxWindow::FindFocus());
      else e.Skip();
    });

    useParams_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &e) {
      read();
      model_.clickUseParameters(e.IsChecked());
      syncEnabled();
    });
    drawTree_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &e) {
      read();
      model_.clickDrawTree(e.IsChecked());
      syncEnabled();
      // Only unticking reports to the frame from here; after ticking, the frame hears of it when
      // node highlighting is clicked.
      if (!e.IsChecked()) showFrameHighlighter();
    });
    highlight_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &e) {
      read();
      model_.clickEnableHighlight(e.IsChecked());
      syncEnabled();
      showFrameHighlighter();
    });
    // The event is not skipped, so wxDialog's own handling of wxID_OK does not close the window;
    // EndModal below is reached only after apply() succeeded. Cancel has no handler here and is
    // left to wxDialog.
    apply->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
      read();
      long n = 0;
      // The first Trim cuts blanks on the right, Trim(false) those on the left, so " 200 " is read
      // as 200.
      bool number = nodes_->GetValue().Trim().Trim(false).ToLong(&n);
      // Text that is no number, or one beyond a million either way, becomes -1, which apply()
      // refuses as out of range; the bounds also keep the cast from long to int exact. "abc" and
      // 5000000 both give -1, while 1500 is passed on as it is and refused by apply().
      model_.edit().cpNodeLimit = number && n >= -1000000 && n <= 1000000 ? static_cast<int>(n) : -1;
      if (!model_.apply()) {
        Dialogs::showMessageBox(this, "Please enter an integer between 0 and 1000.", BoxWarning, ButtonsOk, "Run options");
        nodes_->SetFocus();
        return;   // the dialog stays open
      }
      EndModal(wxID_OK);
    });
  }

  // The help pop-up may still be up when the dialog ends, so it is closed along with it.
  ~RunOptionsDialog() override {
    openRunOptionsDialog = nullptr;
    closeTextPopup();
  }
  std::string testState() const {
    wxRect r = params_->GetScreenRect();
    return "runoptionsparams=" + std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) +
           " " + std::to_string(r.height) + "|" + utf8(params_->GetValue()) + "\nrunoptionsprojectdir=" +
           (projectDir_->IsEnabled() ? "1 " : "0 ") + utf8(projectDir_->GetLabel()) + "\n" +
           boxState("runoptionsdrawtree", drawTree_) + boxState("runoptionshighlight", highlight_) + helpState();
  }

private:
  /* F1: the help text of the control that has the focus (Apply and Cancel
     by their own numbers) in a pop-up at the mouse pointer */
  void showHelp(wxWindow *focus) {
    // The buttons carry wx's standard ids, but their help texts are filed under 1 and 2. Without a
    // focused control the number is 0.
    int id = !focus ? 0 : focus->GetId() == wxID_OK ? 1 : focus->GetId() == wxID_CANCEL ? 2 : focus->GetId();
    std::string text = RunOptionsDialogModel::helpText(id);
    // A control without help leaves a pop-up already shown, and helpShown_, as they are.
    if (text.empty()) return;
    helpShown_ = text;
    showTextPopup(this, wxs(text), wxGetMousePosition());
  }
  /* "runoptionshelp=<shown> <x> <y>|<text>": the pop-up's top left corner */
  std::string helpState() const {
    // An empty rectangle means that no pop-up is up, reported as "0 -1 -1". The text after the bar
    // is the last one shown and stays there after the pop-up has closed.
    wxRect shown = textPopupRect();
    wxPoint at = shown.IsEmpty() ? wxPoint(-1, -1) : shown.GetPosition();
    return "runoptionshelp=" + std::string(shown.IsEmpty() ? "0 " : "1 ") + std::to_string(at.x) + " " +
           std::to_string(at.y) + "|" + helpShown_ + "\n";
  }
  // Ties a check box to the int in the model's values that read() writes; neither pointer is
  // owned.
  struct Check {
    wxCheckBox *box;
    int *member;
  };
  // Takes over every registered check box and the parameter text. The node limit is left out,
  // since it needs parsing and a range check, which Apply does.
  void read() {
    for (auto &c : checks_) *c.second.member = c.second.box->GetValue() ? 1 : 0;
    model_.edit().parameters = utf8(params_->GetValue());
  }
  /* "<key>=x y w h <ticked> <enabled>" of a check box */
  static std::string boxState(const char *key, wxCheckBox *b) {
    wxRect r = b->GetScreenRect();
    return std::string(key) + "=" + std::to_string(r.x) + " " + std::to_string(r.y) + " " +
           std::to_string(r.width) + " " + std::to_string(r.height) + " " + (b->GetValue() ? "1 " : "0 ") +
           (b->IsEnabled() ? "1" : "0") + "\n";
  }
  /* the frame's tree-highlighter control as the dialog's model has it */
  void showFrameHighlighter() {
    if (frameHighlighter_) frameHighlighter_(model_.frameHighlighterEnabled());
  }
  void syncEnabled() {
    RunOptionValues &v = model_.edit();
    // Read-only instead of disabled, so the text can still be selected and copied.
    params_->SetEditable(model_.parametersEditable());
    drawTree_->Enable(model_.drawTreeEnabled());
    highlight_->Enable(model_.highlightEnabled());
    // A click on another box may have changed this value in the model. Without the write-back, the
    // next read() would store the old tick over it. SetValue sends no checkbox event, so the
    // handler is not entered again.
    highlight_->SetValue(v.enableHighlight != 0);
    bool cp = model_.cpOptionsEnabled();
    cpDraw_->Enable(cp);
    cpStore_->Enable(cp);
    nodes_->Enable(cp);
  }

  RunOptions &options_;
  // Starts from a copy of the values handed in by the caller; the pointers in checks_ lead into
  // this object.
  RunOptionsDialogModel model_;
  std::function<void(bool)> frameHighlighter_;
  std::map<int, Check> checks_;
  wxCheckBox *useParams_, *drawTree_, *highlight_, *cpDraw_, *cpStore_;
  wxTextCtrl *params_, *nodes_;
  wxStaticText *projectDir_;
  std::string helpShown_;
};

} // namespace

bool runOptionsDialog(wxWindow *parent, RunOptions &options, const std::vector<std::string> *modelParameters,
                      const std::string *projectDir, std::function<void(bool)> frameHighlighter) {
  RunOptionsDialog dlg(parent, options, modelParameters, projectDir, std::move(frameHighlighter));
  // wxID_OK comes only from the Apply handler, after apply() has succeeded.
  return dlg.ShowModal() == wxID_OK;
}

std::string runOptionsDialogTestState() { return openRunOptionsDialog ? openRunOptionsDialog->testState() : ""; }

} // namespace qen
