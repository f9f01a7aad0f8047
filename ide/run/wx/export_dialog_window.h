/*
** The "Export problem to matrix file" dialog over ide/run/core/export_dialog.*:
** the format (LP minimisation, LP maximisation, MPS), "Scramble names",
** and the linear constraint that represents the objective; "Export..."
** asks for the file and lets the runtime write the loaded model's problem.
*/
#ifndef QEN_RUN_WX_EXPORT_DIALOG_WINDOW_H
#define QEN_RUN_WX_EXPORT_DIALOG_WINDOW_H

#include <functional>
#include <string>

#include "export_dialog.h"

class wxWindow;
struct TRNMmodel;

namespace qen {

/* the format and "Scramble names" last exported with */
struct ExportChoices {
  int format = ExportLpMin;
  bool scramble = false;
};

/* error: shows a message box with the text */
void runExportDialog(wxWindow *parent, TRNMmodel *model, const std::function<void(const std::string &)> &error);
/* The open dialog for the window tests: "exportdialog=<format> <scramble 0|1>",
   then the screen centres of the "MPS format" choice, "Scramble names" and
   "Export..." ("| mps x y | scramble x y | export x y"); empty while none is open. */
std::string exportDialogTestState();

} // namespace qen

#endif
