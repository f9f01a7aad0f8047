/*
** The holder of the tool dialogs that the IDE's commands open: one object
** for the process, made when the application starts and kept until the
** process ends, so that each dialog keeps what was typed and chosen from
** one opening to the next.
**
** A modal dialog's window is made for each opening from what the holder
** keeps (the matrix optimisation's choices and strategies, the export's
** format, the deployment's options, the stop dialog's last choice). The
** modeless windows are made on first use with the main frame as parent:
** the text and table view, the dashboards of the outside modules with their
** distribution views (ModuleWindows), and the code wizards (WizardDriver:
** the model wizard and the module wizard). They go before the frame does
** (releaseWindows), as no window may outlive the toolkit.
**
** Beside the dialogs the holder offers the operations the IDE's windows
** share: the message box (Dialogs::showMessageBox) and the matrix views'
** text of one column, one row or the objective of an optimizer problem.
*/
#ifndef QEN_WX_TOOL_DIALOGS_H
#define QEN_WX_TOOL_DIALOGS_H

#include <functional>
#include <memory>
#include <string>

#include <wx/window.h>

#include "deploy_codegen.h"
#include "dialogs.h"
#include "matrix_text.h"
#include "run/wx/export_dialog_window.h"
#include "run/wx/matrix_optimise_dialog.h"
#include "stop_dialog.h"

namespace qen {

class MainFrame;
class ModuleViews;
class ModuleWindows;
class TextViewDialog;
class WizardDriver;
struct RunContext;

class ToolDialogs : public Dialogs {
public:
  /* the process's one holder */
  static ToolDialogs &held();

  /* the dialogs' kept state, in the order they are made */
  MatrixDialogState optimizer;   /* "Optimize a matrix from a file" */
  DeployOptionsModel deployOptions;   /* "Deployment": the candidate and its options */
  ExportChoices exportChoices;   /* "Export problem to matrix file" */
  StopDialogModel stopChoices;   /* "Stop?": the last choice and settings */

  /* the main frame and the run context whose views the windows show */
  void attach(wxWindow *frame, RunContext &rc);
  /* the windows made on first use (the text view: once attached) */
  TextViewDialog *textView();
  TextViewDialog *textViewIfMade() const { return textView_; }
  ModuleWindows &moduleWindows(wxWindow *frame, ModuleViews &views);
  ModuleWindows *moduleWindowsIfMade() const { return moduleWindows_.get(); }
  WizardDriver &wizards(MainFrame *frame);
  WizardDriver *wizardsIfMade() const { return wizards_.get(); }
  /* the frame goes: its windows go first, in the reverse order of the above */
  void releaseWindows();

  /* The text view of a column, or of a row (-1: the objective), of an
     optimizer problem, built under the wait cursor with the wait dialog
     for a long one; nothing for a null problem. */
  void buildColumnText(int column, void *problem);
  void buildRowText(int row, void *problem);
  /* a matrix text built elsewhere (a list line's) shown the same way */
  void showMatrixText(const std::string &text);

private:
  /* a matrix text built under the wait cursor with the run's zero tolerance, then shown */
  void showBuiltText(const std::function<std::string(const MatrixTextOptions &)> &build);
  ToolDialogs() = default;
  ~ToolDialogs();
  ToolDialogs(const ToolDialogs &) = delete;
  ToolDialogs &operator=(const ToolDialogs &) = delete;
  wxWindow *frame_ = nullptr;
  RunContext *rc_ = nullptr;
  TextViewDialog *textView_ = nullptr;   /* a child of the frame */
  std::unique_ptr<ModuleWindows> moduleWindows_;
  std::unique_ptr<WizardDriver> wizards_;
};

} // namespace qen

#endif
