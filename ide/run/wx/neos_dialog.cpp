/*
 * Builds and runs one modal window that collects a user name, a password and an optional data file
 * for a submission. The constructor fills the fields from the key file and wires the buttons;
 * after that the work happens in the handlers for browsing and for the submit button. The caller's
 * request is written at a single point, after both confirmations were answered Yes, so a cancelled
 * dialog leaves it untouched. The credentials go back to the key file at that same point.
 */
#include "neos_dialog.h"

#include <cstring>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "neos.h"
#include "shell/wx/wx_text.h"
#include "dialogs.h"
#include "nls_strings.h"

namespace qen {

namespace {


class NeosDialog : public wxDialog {
public:
  // The stored credentials are loaded before the text controls are made, because the controls take
  // them as their initial text. Controls and sizers made with new are owned by the dialog once
  // attached, so nothing here deletes them.
  NeosDialog(wxWindow *parent, const NeosSettings &settings, const std::string &keyFile, NeosRequest *request)
      : wxDialog(parent, wxID_ANY, "Submit model to NEOS"), settings_(settings), keyFile_(keyFile),
        request_(request) {
    NeosCredentials stored;
    NeosCredentials::load(keyFile, &stored);
    auto *top = new wxBoxSizer(wxVERTICAL);
    auto *auth = new wxStaticBoxSizer(wxVERTICAL, this, "Tarnel authentication");
    // Two columns with gaps of 4 pixels between rows and 6 between columns; the four Adds
    // therefore give two rows, each a label and its field.
    auto *grid = new wxFlexGridSizer(2, 4, 6);
    grid->Add(new wxStaticText(auth->GetStaticBox(), wxID_ANY, "Username:"), 0, wxALIGN_CENTER_VERTICAL);
    user_ = new wxTextCtrl(auth->GetStaticBox(), 1247, wxs(stored.user), wxDefaultPosition, wxSize(220, -1));
    user_->SetToolTip("Enter the username you provided at registration.");
    grid->Add(user_);
    grid->Add(new wxStaticText(auth->GetStaticBox(), wxID_ANY, "Password:"), 0, wxALIGN_CENTER_VERTICAL);
    password_ = new wxTextCtrl(auth->GetStaticBox(), 1248, wxs(stored.password), wxDefaultPosition,
                               wxSize(220, -1), wxTE_PASSWORD);
    password_->SetToolTip("Enter the password you received after registration.");
    grid->Add(password_);
    auth->Add(grid, 0, wxALL, 4);
    auto *reg = new wxBoxSizer(wxHORIZONTAL);
    auto *registerButton = new wxButton(auth->GetStaticBox(), 1249, "Register...");
    registerButton->SetToolTip("Go to the Tarnel registration page for NEOS.");
    registerButton->Enable(!settings.registerUrl.empty());
    reg->Add(registerButton, 0, wxRIGHT, 6);
    reg->Add(new wxStaticText(auth->GetStaticBox(), wxID_ANY, "(30 sec: Name, Email, Company, Username)"), 0,
             wxALIGN_CENTER_VERTICAL);
    auth->Add(reg, 0, wxALL, 4);
    top->Add(auth, 0, wxEXPAND | wxALL, 8);

    include_ = new wxCheckBox(this, 1245, "Include data file with submitted model:");
    include_->SetToolTip("Check to include a data file with submission");
    top->Add(include_, 0, wxLEFT | wxRIGHT, 8);
    auto *data = new wxBoxSizer(wxHORIZONTAL);
    data_ = new wxTextCtrl(this, 1015, "", wxDefaultPosition, wxSize(300, -1), wxTE_READONLY);
    data_->SetToolTip("Name of data file to include with submission");
    data_->Disable();
    browse_ = new wxButton(this, 1246, "Browse...");
    browse_->SetToolTip("Find a data file by navigating the folder hierarchy.");
    browse_->Disable();
    data->Add(data_, 1, wxRIGHT, 6);
    data->Add(browse_);
    top->Add(data, 0, wxEXPAND | wxALL, 8);
    for (const char *note : {"* If used, the name of the file must be 'model.dat'. All references by the Vorla "
                             "model to a data file must be 'model.dat' otherwise Vorla will fail at runtime.",
                             "* Please note that the size of the data file is limited to 1 megabyte in this "
                             "version."}) {
      auto *t = new wxStaticText(this, wxID_ANY, note);
      // Wrapped before SetSizerAndFit, so that the fitted height counts the broken lines.
      t->Wrap(420);
      top->Add(t, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    }
    auto *buttons = new wxBoxSizer(wxHORIZONTAL);
    auto *ok = new wxButton(this, wxID_OK, "Submit to NEOS");
    ok->SetDefault();
    ok->SetToolTip("Request authorization from Pellar website and submit problem to NEOS");
    auto *cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    cancel->SetToolTip("Cancel changes and quit dialog.");
    buttons->Add(ok, 0, wxRIGHT, 6);
    buttons->Add(cancel);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(top);

    // Flips the button instead of reading the check box. The two agree because both start off and
    // nothing else enables or disables the button.
    include_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { browse_->Enable(!browse_->IsEnabled()); });
    browse_->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { onBrowse(); });
    registerButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { wxLaunchDefaultBrowser(wxs(settings_.registerUrl)); });
    // The handler does not skip the event, so wxDialog's own handling of wxID_OK does not run and
    // the dialog closes only through EndModal in onOk. Cancel has no handler here and keeps the
    // default one.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { onOk(); });
    CentreOnParent();
  }

private:
  // The only writer of the data field, which is read-only and disabled. The "All Files" filter
  // lets other names be picked, hence the name check; a refused file leaves the earlier choice in
  // place.
  void onBrowse() {
    wxFileDialog dlg(this, "Data file", "", "model.dat", "Data file for NEOS (model.dat)|model.dat|All Files (*.*)|*",
                     wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dlg.ShowModal() != wxID_OK) return;
    std::string path = utf8(dlg.GetPath());
    if (neosDataFileNameOk(path)) data_->SetValue(wxs(path));
    else Dialogs::showMessageBox(this, kNeosDataFileName, BoxError, ButtonsOk, "Submit model to NEOS");
  }

  // The questions come one after the other, and the first answer other than Yes closes the dialog
  // as cancelled, before anything is stored.
  void onOk() {
    for (const char *text : {kNeosConfirmPrivacy, kNeosConfirmPlainText})
      if (Dialogs::showMessageBox(this, std::string(wxString(text).utf8_str()), BoxWarning, ButtonsYesNo, "Submit model to NEOS") != AnswerYes) {
        EndModal(wxID_CANCEL);
        return;
      }
    request_->user = utf8(user_->GetValue());
    request_->password = utf8(password_->GetValue());
    // A path chosen earlier stays in the field when the box is unchecked, so the box decides:
    // unchecked gives an empty path. Checked with no file chosen gives an empty path too.
    request_->dataPath = include_->GetValue() ? utf8(data_->GetValue()) : std::string();
    NeosCredentials c{request_->user, request_->password};
    // A nonzero result is the system error code. A failed save only warns: the request is already
    // filled and the dialog still ends with OK.
    if (int e = c.save(keyFile_))
      Dialogs::showMessageBox(this, std::string("The user name and password could not be saved: ") + systemErrorText(e),
                              BoxWarning, ButtonsOk, "Submit model to NEOS");
    EndModal(wxID_OK);
  }

  NeosSettings settings_;
  std::string keyFile_;
  // Borrowed from the caller; it has to stay valid until ShowModal returns.
  NeosRequest *request_;
  wxTextCtrl *user_, *password_, *data_;
  wxCheckBox *include_;
  wxButton *browse_;
};

} // namespace

bool runNeosDialog(wxWindow *parent, const NeosSettings &settings, const std::string &keyFile,
                   NeosRequest *request) {
  NeosDialog dlg(parent, settings, keyFile, request);
  return dlg.ShowModal() == wxID_OK;
}

} // namespace qen
