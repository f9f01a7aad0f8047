/*
** The dialog "Submit model to NEOS" over the NEOS logic of run control's
** core: the user name and password (loaded from and saved to the NEOS
** settings key), "Register...", the optional data file "model.dat", and
** the two confirmations before a submission. It runs on the GUI thread;
** the submission itself then runs on a worker (NeosSubmission).
*/
#ifndef QEN_RUN_WX_NEOS_DIALOG_H
#define QEN_RUN_WX_NEOS_DIALOG_H

#include <string>

class wxWindow;

namespace qen {

struct NeosRequest;
struct NeosSettings;

/* Runs the dialog modally; true with the user's choices in *request
   (its model path is left as it was) after both confirmations, false when
   cancelled (nothing saved). keyFile: the NEOS settings key's file. */
bool runNeosDialog(wxWindow *parent, const NeosSettings &settings, const std::string &keyFile,
                   NeosRequest *request);

} // namespace qen

#endif
