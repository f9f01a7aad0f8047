/*
** The deployment dialogs over their logic in run control's core: "Create
** Self-Running Vorla Model" (SelfRunDialogModel), "Deployment" (the
** options, DeployOptionsModel) and its code view (generateDeployCode) with
** a colouring editor, the sample build line and "Save As...".
*/
#ifndef QEN_RUN_WX_DEPLOY_DIALOGS_H
#define QEN_RUN_WX_DEPLOY_DIALOGS_H

#include <string>

class wxWindow;

namespace qen {

class SelfRunHost;
struct DeployCode;

/* Runs the self-running executable dialog modally; the host compiles the
   active model and names the runtime library's folder. */
void runSelfRunDialog(wxWindow *parent, SelfRunHost &host);

/* Runs the deployment wizard modally on a candidate file (a model, a
   matrix file, or "(no file selected)"). */
void runDeployDialog(wxWindow *parent, const std::string &candidate);
/* For the window tests: "deploydialog=<candidate>" while the options are shown, else "". */
std::string deployDialogTestState();

/* The code view alone, for code made elsewhere (the module wizard's
   source): "< Back" and "Done." both close it. */
void runCodeView(wxWindow *parent, const DeployCode &code);

} // namespace qen

#endif
