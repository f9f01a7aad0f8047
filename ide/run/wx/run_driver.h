/*
** Run control in the window layer: the Compile, Run, Pause and Stop
** commands, the debugger's commands (start/continue, steps, run to cursor),
** breakpoints set by a click in an editor's margin, the watch table, and
** the traffic from the execution thread to the windows.
**
** The execution thread never touches a window. What it reports is queued
** in order and carried out on the GUI thread: output text without waiting
** (the queue holds at most a few megabytes; a model that prints faster than
** the pane shows waits there), everything else (run start and end, boxes,
** the debugger's calls) synchronously, as the sender expects. The GUI
** thread works the queue in slices of at most 50 ms, so the frame keeps
** repainting under any flood. Closing the queue releases every waiting
** sender; nothing is queued afterwards.
*/
#ifndef QEN_RUN_WX_RUN_DRIVER_H
#define QEN_RUN_WX_RUN_DRIVER_H

#include <functional>
#include <memory>
#include <string>

#include <wx/event.h>
#include <wx/timer.h>

struct TRNMmodel;

namespace qen {

class MainFrame;
class RunPaneWindow;
class InfoPaneWindow;
class ModelInformation;
struct EntitySnapshot;
struct RunContext;
struct RunOptionValues;

class RunDriver : public wxEvtHandler {
public:
  RunDriver(MainFrame *frame, RunPaneWindow *pane, InfoPaneWindow *info);
  ~RunDriver() override;

  /* Whether the window layer carries the command out (the others stay greyed). */
  static bool handles(int id);
  /* A menu or toolbar command; false when it is not run control's. */
  bool command(int id);
  /* The enabled and checked state of a run-control command; false: not ours. */
  bool updateUi(wxUpdateUIEvent &e);
  /* Before the frame closes: a running model is stopped, the thread left
     (at most a second; a worker that does not stop is left to finish and
     the IDE says so; what it still uses is then kept until the process
     ends). */
  void shutdown();
  bool executing() const;
  /* a matrix optimisation runs on the run pane's progress: Compile, Run and
     the debugger's runs wait until it ends */
  void setMatrixOptBusy(bool on);
  bool matrixOptBusy() const;
  /* the run options (the run-options dialog's; a project keeps them) */
  RunOptionValues &runOptions();

  /* the IDE's debug mode (the command line's "-58093"): the solver
     modules' debug lines go to standard error */
  void setDebugMode(bool on);

  /* the run context: the loaded model and the run's state (GUI thread) */
  RunContext &runContext();
  /* called on the GUI thread when the loaded model is about to be unloaded
     and when a run starts (false: drop what points into the model), and
     when a run ended (true; the model stays loaded and can be inspected) */
  std::function<void(bool ended)> onRunState;
  /* called on the GUI thread at a debugger's hard stop and at a pause of
     an optimizer's search with the held model's entities and their values,
     copied by the model's thread, and with null before the model goes on */
  std::function<void(const EntitySnapshot *snapshot)> onEntitySnapshot;
  /* called on the GUI thread after a compile loaded its model (the model
     of the file named, unloaded again after the call) */
  std::function<void(TRNMmodel *model, const ModelInformation &info, const std::string &file)> onModelCompiled;

  /* the state the window tests read */
  std::string testState() const;
  /* the loaded model (null when none), for the export of its problem */
  TRNMmodel *loadedModel() const;

  struct Impl;

private:
  std::unique_ptr<Impl> d_;
};

} // namespace qen

#endif
