/*
** The "Optimize a matrix from a file" dialog over the core of
** ide/run/core/matrix_optimise.*: the file (with the sense read from an LP
** file), algorithm, sense and kind, the options, the N of the N best
** solutions and the five strategy editors with their check boxes; "Start"
** runs the marked strategies on a worker thread of its own, whose reports
** reach the frame through `MatrixDialogHost` on the GUI thread. The
** choices and the strategies are kept from one opening to the next.
*/
#ifndef QEN_RUN_WX_MATRIX_OPTIMISE_DIALOG_H
#define QEN_RUN_WX_MATRIX_OPTIMISE_DIALOG_H

#include <functional>
#include <memory>
#include <string>

#include "matrix_optimise.h"

class wxWindow;

namespace qen {

class RunProgress;
class SettingsStore;
struct RunOptionValues;

/* The dialog's choices and strategies, kept for the whole process by the
   tool-dialog holder: those of the last start (the settings record) until
   the user confirms others, which the record then keeps. */
struct MatrixDialogState {
  MatrixRunSettings settings;
  bool moreOptions = false;
  std::string storedStrategies;
  MatrixDialogState();
  void save() const;

private:
  static SettingsStore settingsStore();
};

struct MatrixDialogHost {
  std::function<void(const std::string &)> buildMessage;
  std::function<void(const std::string &, int)> output;
  std::function<void()> clearBuildMessages;
  /* Start on a strategy: the views of an earlier run go (the run pane's
     output and user graph, the Model Explorer and its model information)
     and the run pane is shown */
  std::function<void()> resetViews;
  /* the results are in matrixResults(): show the run pane's tabs */
  std::function<void(bool infeasible)> showResults;
  std::function<void(bool)> executing;
  /* the run pane's progress charts (none: not drawn) and the run options
     that say which of them are drawn */
  std::shared_ptr<RunProgress> progress;
  std::function<RunOptionValues()> runOptions;
  /* F1 on the control-name list: the selected name looked up in the main
     help book (its index when the name is not there) */
  std::function<void(const std::string &)> helpOnKeyword;
  /* "QEN Options...": the run-options dialog */
  std::function<void()> runOptionsDialog;
  /* the solution print (".prt") written by the run, opened for viewing */
  std::function<void(const std::string &)> openFile;
  /* an exception escaped a strategy: the error box */
  std::function<void(const std::string &)> errorBox;
};

/* the error box of an exception that escaped a strategy */
extern const char *const kUnexpectedOptimizerException;

/* mode 0 optimise, 1 repair, 2 find the N best; activeFile: the active
   document's path (taken when it is an LP, MPS or MAT file) */
void runMatrixOptimiseDialog(wxWindow *parent, int mode, const std::string &activeFile,
                             const MatrixDialogHost &host);
/* the open dialog's state for the window tests: the "More options..."
   button's screen rectangle, the first control name shown in a strategy
   editor (its screen rectangle and text), the description shown and the
   number of names of the control list */
std::string matrixDialogTestState();
/* a run of the dialog is in progress */
bool matrixOptimiseRunning();
/* The IDE's debug mode: the matrix optimisation runs without its exception trap. */
void setMatrixDebugMode(bool on);
bool matrixDebugMode();
/* asks a running optimisation to stop and waits for its thread */
void stopMatrixOptimise();
/* asks the optimizer to stop a running matrix optimisation's current
   problem (the thread ends by itself), reported as the run's interruption;
   false when none runs */
bool interruptMatrixOptimise();
/* the stop dialog's stop or accept during a matrix optimisation: the same,
   after the line that says the optimizer is being stopped */
bool askMatrixOptimiseToStop();

} // namespace qen

#endif
