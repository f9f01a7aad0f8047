/*
 * Builds and runs the modal windows for making executables, choosing a deployment program and
 * showing its generated code. The windows hold little logic: handlers copy control contents into a
 * model object, call it, and refill the controls from it. The deployment run alternates between
 * the options window and the code window, steered by the kNext and kBack results of ShowModal. The
 * options model lives outside both windows, which is how a choice survives the way back. Saving a
 * compiled model happens inside the options window and does not end it.
 */
#include "deploy_dialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>

#include "deploy_codegen.h"
#include "selfrun_writer.h"
#include "shell/wx/text_control_menu.h"
#include "shell/wx/tool_dialogs.h"
#include "shell/wx/wx_text.h"
#include "dialogs.h"

namespace qen {

namespace {


/* ---- Self-running executables ------------------------------------------------------ */

class SelfRunDialog : public wxDialog {
public:
  // The model is opened before any control is made, because the names, ticks, status text and
  // enabled states below are read from it. The host is kept by reference and must outlive the
  // dialog.
  SelfRunDialog(wxWindow *parent, SelfRunHost &host)
      : wxDialog(parent, wxID_ANY, SelfRunDialogModel::kCaption, wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
        host_(host) {
    SetName("SelfRunDialog");
    model_.open(host.activeModelPath(), host.libDir());
    auto *top = new wxBoxSizer(wxVERTICAL);
    auto *explain = new wxStaticText(this, wxID_ANY, SelfRunDialogModel::kExplanation);
    explain->Wrap(460);
    top->Add(explain, 0, wxALL, 8);
    auto *grid = new wxFlexGridSizer(3, 4, 6);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, "Executable Name:"), 0, wxALIGN_CENTER_VERTICAL);
    name_ = new wxTextCtrl(this, 1526, wxs(model_.exeName));
    name_->SetName("ExecutableName");
    grid->Add(name_, 1, wxEXPAND);
    grid->AddSpacer(1);
    grid->Add(new wxStaticText(this, wxID_ANY, "Save Location:"), 0, wxALIGN_CENTER_VERTICAL);
    location_ = new wxTextCtrl(this, 1525, wxs(model_.saveLocation));
    location_->SetName("SaveLocation");
    grid->Add(location_, 1, wxEXPAND);
    auto *browse = new wxButton(this, 1524, "Browse");
    grid->Add(browse);
    top->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);

    auto *boxes = new wxStaticBoxSizer(wxVERTICAL, this, "Create For:");
    auto *cols = new wxGridSizer(2, 2, 12);
    // checks_, kTargetPlatforms and the model's ticked and enabled arrays share one index, so a
    // platform has the same position in all of them.
    for (int i = 0; i < kTargetPlatformCount; i++) {
      checks_[i] = new wxCheckBox(boxes->GetStaticBox(), kTargetPlatforms[i].checkBoxId, wxs(model_.boxText(i)));
      checks_[i]->SetName(kTargetPlatforms[i].name);
      checks_[i]->SetValue(model_.ticked[i]);
      checks_[i]->Enable(model_.enabled[i]);
      cols->Add(checks_[i]);
    }
    boxes->Add(cols, 0, wxALL, 4);
    top->Add(boxes, 0, wxEXPAND | wxALL, 8);

    status_ = new wxTextCtrl(this, 1514, wxs(model_.status), wxDefaultPosition, wxSize(-1, 80),
                             wxTE_MULTILINE | wxTE_READONLY);
    status_->SetName("ExecutableStatus");
    top->Add(status_, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto *buttons = new wxBoxSizer(wxHORIZONTAL);
    auto *create = new wxButton(this, 1513, "Create");
    create->SetDefault();
    create->Enable(model_.createEnabled);
    buttons->Add(create, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, 1512, "Finished"));
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(top);
    // The fitted size becomes the minimum, so the resizable border can only enlarge the window and
    // no control gets cut off.
    SetMinSize(GetSize());
    // "Finished" does not have the standard cancel id, so Escape and the title bar's close button
    // have to be pointed at it. They then reach the same handler as a click.
    SetEscapeId(1512);

    create->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { onCreate(); });
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { onBrowse(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { EndModal(wxID_OK); }, 1512);
    CentreOnParent();
  }

private:
  // The controls are copied into the model first, since create works from the model and typed text
  // is not there until now. The dialog stays open afterwards with the outcome in the status field,
  // so further executables can be made before "Finished".
  void onCreate() {
    model_.exeName = utf8(name_->GetValue());
    model_.saveLocation = utf8(location_->GetValue());
    for (int i = 0; i < kTargetPlatformCount; i++) model_.ticked[i] = checks_[i]->GetValue();
    wxBusyCursor busy;
    model_.create(host_);
    status_->SetValue(wxs(model_.status));
    Raise(); /* the compile brings the frame's panes forward */
  }

  void onBrowse() {
    // The dialog opens at the folder and name now in the fields, including typed text the model
    // has not received yet.
    wxFileDialog dlg(this, "Choose Save Location", location_->GetValue(), name_->GetValue(),
                     "Executable Files (*.exe)|*.exe|All Files (*.*)|*", wxFD_SAVE);
    if (dlg.ShowModal() != wxID_OK) return;
    // The model takes in the chosen path, and both fields are then refilled from it, so they agree
    // with the model. Cancel has returned by then and leaves the fields alone.
    model_.browsed(utf8(dlg.GetPath()));
    name_->SetValue(wxs(model_.exeName));
    location_->SetValue(wxs(model_.saveLocation));
  }

  SelfRunHost &host_;
  SelfRunDialogModel model_;
  // The controls belong to the dialog as their wx parent, which deletes them; these pointers must
  // not be deleted here.
  wxTextCtrl *name_, *location_, *status_;
  wxCheckBox *checks_[kTargetPlatformCount];
};

/* ---- The code view ---------------------------------------------------------------- */

constexpr int kBack = wxID_HIGHEST + 1, kNext = wxID_HIGHEST + 2;

// Shows generated code in an editor and ends with kBack for "< Back", or with wxID_CANCEL for
// "Done." and Escape. The text can be edited, and saving writes it as it then stands.
class DeployCodeDialog : public wxDialog {
public:
  DeployCodeDialog(wxWindow *parent, const DeployCode &code)
      : wxDialog(parent, wxID_ANY, wxs(code.title), wxDefaultPosition, wxSize(720, 560),
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
        code_(code) {
    SetName("DeployCodeDialog");
    auto *top = new wxBoxSizer(wxVERTICAL);
    editor_ = new wxStyledTextCtrl(this, wxID_ANY);
    editor_->SetName("DeployCode");
    useTextControlMenu(*editor_);
    // Margin 1 is Scintilla's symbol margin, visible by default; zero width hides it.
    editor_->SetMarginWidth(1, 0);
    editor_->StyleSetFont(wxSTC_STYLE_DEFAULT, wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE)));
    // Copies the default style to all styles, so it has to follow the font setting and precede the
    // colours, which it would otherwise wipe out.
    editor_->StyleClearAll();
    if (code.language == "Basic") {
      // The VB lexer lowers words before looking them up, so this list must stay in lower case to
      // match "Dim" or "dim".
      editor_->SetLexer(wxSTC_LEX_VB);
      editor_->SetKeyWords(0, "sub end function dim as long string object if then else exit select case "
                              "byref set option explicit module try catch rem new");
      editor_->StyleSetForeground(wxSTC_B_KEYWORD, *wxBLUE);
      editor_->StyleSetForeground(wxSTC_B_STRING, wxColour(160, 0, 0));
      editor_->StyleSetForeground(wxSTC_B_COMMENT, wxColour(0, 128, 0));
    } else {
      // Every language other than "Basic" is coloured here, so one keyword list mixes words of
      // several C-like languages.
      editor_->SetLexer(wxSTC_LEX_CPP);
      editor_->SetKeyWords(0, "int char void return if else switch case default break include define "
                              "const size_t public class static import try catch throw new using namespace "
                              "string boolean finally");
      editor_->StyleSetForeground(wxSTC_C_WORD, *wxBLUE);
      editor_->StyleSetForeground(wxSTC_C_STRING, wxColour(160, 0, 0));
      editor_->StyleSetForeground(wxSTC_C_COMMENT, wxColour(0, 128, 0));
      editor_->StyleSetForeground(wxSTC_C_COMMENTLINE, wxColour(0, 128, 0));
      editor_->StyleSetForeground(wxSTC_C_PREPROCESSOR, wxColour(128, 64, 0));
    }
    editor_->SetText(wxs(code.code));
    // Without this, the first Undo would take back the loading of the code and leave an empty
    // editor.
    editor_->EmptyUndoBuffer();
    top->Add(editor_, 1, wxEXPAND | wxALL, 8);
    auto *build = new wxTextCtrl(this, 1015, wxs(code.buildLine), wxDefaultPosition, wxSize(-1, 70),
                                 wxTE_MULTILINE | wxTE_READONLY);
    build->SetName("SampleBuild");
    top->Add(build, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto *buttons = new wxBoxSizer(wxHORIZONTAL);
    auto *back = new wxButton(this, kBack, "< &Back");
    auto *done = new wxButton(this, wxID_CANCEL, "Done.");
    auto *save = new wxButton(this, 1183, "Save &As...");
    buttons->Add(back, 0, wxRIGHT, 6);
    buttons->Add(done, 0, wxRIGHT, 6);
    buttons->Add(save);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizer(top);
    back->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { EndModal(kBack); });
    save->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { onSaveAs(); });
    CentreOnParent();
    editor_->SetFocus();
  }

private:
  void onSaveAs() {
    // The filter is built from the code's own description and extension; an extension of ".c"
    // gives the pattern "*.c".
    wxString filter = wxs(code_.filter) + "|*" + wxs(code_.extension) + "|All Files (*.*)|*";
    wxFileDialog dlg(this, "Save As", "", "", filter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dlg.ShowModal() != wxID_OK) return;
    wxString path = dlg.GetPath();
    // The extension is added only when the file name itself has no dot. With ".c", "/a.b/code"
    // contains a dot, but its last part "code" does not, so it becomes "/a.b/code.c";
    // "/a.b/code.txt" stays as typed.
    if (!path.Contains(".") || path.AfterLast('/').Find('.') == wxNOT_FOUND) path += wxs(code_.extension);
    if (!editor_->SaveFile(path))
      Dialogs::showMessageBox(this, "Could not save. Selected file is read only.", BoxError, ButtonsOk, "Deployment");
  }

  // A copy, because the constructor may be given a temporary, as in runDeployDialog, while
  // onSaveAs needs the filter and extension later.
  DeployCode code_;
  wxStyledTextCtrl *editor_;
};

/* ---- The options ------------------------------------------------------------------ */

class DeployOptionsDialog : public wxDialog {
public:
  // Edits the caller's model in place: each tick is already in it when the dialog closes, by
  // whichever button.
  DeployOptionsDialog(wxWindow *parent, DeployOptionsModel &model)
      : wxDialog(parent, wxID_ANY, "Deployment"), model_(model) {
    SetName("DeployOptionsDialog");
    auto *top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, 1180, wxs(model_.heading)), 0, wxLEFT | wxRIGHT | wxTOP, 8);
    auto *path = new wxStaticText(this, 1181, wxs(model_.candidate));
    path->SetFont(path->GetFont().Bold());
    top->Add(path, 0, wxALL, 8);
    top->Add(new wxStaticText(this, 1182, wxs(model_.question)), 0, wxLEFT | wxRIGHT, 8);

    auto *groups = new wxBoxSizer(wxHORIZONTAL);
    /* one choice across the three boxes: the radios are one group of the
       dialog's own children, shown in the boxes; the letters reach the
       enabled ones from the keyboard */
    bool first = true;
    // Only the first radio made gets wxRB_GROUP, so all the later ones join its group. The control
    // id is also the model's option value: it decides whether the radio is enabled, and a click
    // passes it to tick before refresh shows the result.
    auto radio = [&](wxStaticBoxSizer *in, int id, const char *text) {
      auto *r = new wxRadioButton(this, id, text, wxDefaultPosition, wxDefaultSize, first ? wxRB_GROUP : 0);
      first = false;
      r->SetName(wxString::Format("radio%d", id));
      r->Enable(model_.radioEnabled(id));
      r->Bind(wxEVT_RADIOBUTTON, [this, id](wxCommandEvent &) {
        model_.tick(id);
        refresh();
      });
      in->Add(r, 0, wxALL, 3);
      radios_.push_back(r);
    };
    using M = DeployOptionsModel;
    auto *bim = new wxStaticBoxSizer(wxVERTICAL, this, "Save .BIM file");
    radio(bim, M::BimDebug, "With &debug info");
    radio(bim, M::BimStripped, "All names &stripped");
    saveBim_ = new wxButton(this, 1184, "Save .BIM &file...");
    auto *models = new wxStaticBoxSizer(wxVERTICAL, this, "Run Vorla model from");
    radio(models, M::ModelC, "&C");
    radio(models, M::ModelJava, "&Java");
    radio(models, M::ModelVba, "&VBA");
    radio(models, M::ModelVbNet, "VB.&NET");
    radio(models, M::ModelCSharp, "C&#");
    auto *matrices = new wxStaticBoxSizer(wxVERTICAL, this, "Optimize matrix file from");
    radio(matrices, M::MatrixC, "&C");
    radio(matrices, M::MatrixJava, "&Java");
    radio(matrices, M::MatrixVbNet, "VB.&NET");
    radio(matrices, M::MatrixCSharp, "C&#");
    bim->Add(saveBim_, 0, wxALL, 3);
    for (wxStaticBoxSizer *g : {bim, models, matrices}) {
      wxStaticBox *b = g->GetStaticBox();
      // A box sizer does not count the title in its width, so a long title over short radios could
      // be cut off. A title 150 pixels wide gives a minimum of 174; -1 leaves the height to the
      // contents.
      g->SetMinSize(wxSize(b->GetTextExtent(b->GetLabel()).x + 24, -1));
      groups->Add(g, 0, wxALL, 4);
    }
    top->Add(groups, 0, wxALL, 4);
    auto *note = new wxStaticText(this, wxID_ANY,
                                  "To directly create an executable that runs a .BIM file, please use the "
                                  "Self Executing Model dialog from the Deploy menu");
    note->Wrap(440);
    top->Add(note, 0, wxLEFT | wxRIGHT, 8);
    auto *buttons = new wxBoxSizer(wxHORIZONTAL);
    next_ = new wxButton(this, 1179, "N&ext >");
    buttons->Add(next_, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(top);
    saveBim_->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { onSaveBim(); });
    next_->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { onNext(); });
    // Runs only once the radios and both buttons exist, as refresh uses them all.
    refresh();
    CentreOnParent();
  }

private:
  // Sets the controls from the model, never the other way round; call it after each change of the
  // model.
  void refresh() {
    for (wxRadioButton *r : radios_) r->SetValue(model_.ticked == r->GetId());
    saveBim_->Enable(model_.saveBimEnabled);
    next_->Enable(model_.nextEnabled);
  }

  void onSaveBim() {
    if (model_.ticked != DeployOptionsModel::BimDebug && model_.ticked != DeployOptionsModel::BimStripped)
      return;
    // The save dialog starts in the candidate's folder: "/m/a.vrl" gives "/m", and a name without
    // a slash gives an empty folder.
    size_t slash = model_.candidate.rfind('/');
    std::string dir = slash == std::string::npos ? "" : model_.candidate.substr(0, slash);
    wxFileDialog dlg(this, "Save .BIM file", wxs(dir), wxs(model_.bimFileName()), "BIM Files (*.bim)|*.bim",
                     wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dlg.ShowModal() != wxID_OK) return;
    wxBusyCursor busy;
    std::string note;
    // An empty result means success. An error is shown alone; the note is shown as a warning only
    // when there was no error.
    std::string err = saveCompiledModel(model_.candidate, utf8(dlg.GetPath()),
                                        model_.ticked == DeployOptionsModel::BimStripped, &note);
    if (!err.empty()) Dialogs::showMessageBox(this, err, BoxError, ButtonsOk, "Deployment");
    else if (!note.empty()) Dialogs::showMessageBox(this, note, BoxWarning, ButtonsOk, "Deployment");
  }

  void onNext() {
    // With no program to show, the result is 0 and the dialog stays open.
    if (model_.nextProgram()) EndModal(kNext);
  }

  DeployOptionsModel &model_;
  std::vector<wxRadioButton *> radios_;
  wxButton *saveBim_, *next_;
};

} // namespace

void runSelfRunDialog(wxWindow *parent, SelfRunHost &host) {
  SelfRunDialog dlg(parent, host);
  // The result is not needed, since the executables are made while the dialog is open.
  dlg.ShowModal();
}

/* The options, then the code view of the chosen program; "< Back" shows
   the options again as they were left. */
namespace {
const DeployOptionsModel *shownOptions = nullptr;   /* while the options dialog is open */
}

std::string deployDialogTestState() {
  return shownOptions ? "deploydialog=" + shownOptions->candidate + "\n" : "";
}

void runDeployDialog(wxWindow *parent, const std::string &candidate) {
  // A reference to the model held by ToolDialogs. It is opened once, before the loop, so coming
  // back from the code view does not reset the choice.
  DeployOptionsModel &model = ToolDialogs::held().deployOptions;
  model.open(candidate);
  for (;;) {
    int program = 0;
    {
      // The inner block destroys the options dialog before the code view opens; program is
      // declared outside it to carry the choice across. shownOptions is cleared as soon as
      // ShowModal returns, so the test state is empty from then on.
      DeployOptionsDialog options(parent, model);
      shownOptions = &model;
      int answer = options.ShowModal();
      shownOptions = nullptr;
      if (answer != kNext) return;
      program = model.nextProgram();
    }
    DeployCodeDialog view(parent, generateDeployCode(program, model.candidate));
    // Only "< Back" goes round again; any other way of closing the view ends the whole run.
    if (view.ShowModal() != kBack) return;
  }
}

void runCodeView(wxWindow *parent, const DeployCode &code) {
  DeployCodeDialog view(parent, code);
  // The result is ignored, so "< Back" has nothing to return to and simply closes the view.
  view.ShowModal();
}

} // namespace qen
