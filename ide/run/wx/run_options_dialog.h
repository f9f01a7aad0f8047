/*
** The "Run options" dialog over run control's dialog logic
** (RunOptionsDialogModel): progress graphs, pauses, the model parameters,
** the matrix views, the tree views, the stochastic tree and the
** constraint-programming search tree. Apply keeps the values (refused while
** the node limit is outside 0..1000), Cancel leaves them as they were.
*/
#ifndef QEN_RUN_WX_RUN_OPTIONS_DIALOG_H
#define QEN_RUN_WX_RUN_OPTIONS_DIALOG_H

#include <functional>
#include <string>
#include <vector>

class wxWindow;

namespace qen {

struct RunOptions;

/* Runs the dialog modally; true when the values were applied. projectDir:
   the open project's directory, null while no project is open (the label
   "Default PROJECTDIR:" is then greyed and names none). frameHighlighter:
   the main frame's tree-highlighter control enabled or disabled as "Draw
   tree" and "Enable node highlighting" are clicked (and disabled at the
   opening while "Draw tree" is off). */
bool runOptionsDialog(wxWindow *parent, RunOptions &options,
                      const std::vector<std::string> *modelParameters, const std::string *projectDir,
                      std::function<void(bool)> frameHighlighter = nullptr);
/* For the window tests: "runoptionsparams=x y w h|text" of the open
   dialog's parameters field and "runoptionsprojectdir=<enabled> <label>",
   "" while none is open. */
std::string runOptionsDialogTestState();

} // namespace qen

#endif
