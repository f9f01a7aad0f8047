/*
** The debugger's two dialogs: "Breakpoint condition" (the identifier, the
** value, the comparison and its kind of a conditional breakpoint) and
** "Debugging options" (hard or soft breakpoints, what a stop writes to the
** output, the watches too), the latter kept in the settings
** ("DebugOptionsData").
*/
#ifndef QEN_RUN_WX_DEBUG_DIALOGS_H
#define QEN_RUN_WX_DEBUG_DIALOGS_H

#include <string>

#include "breakpoints.h"

class wxWindow;

namespace qen {

struct DebugOptions;

/* The condition dialog over a parent window, as the breakpoint commands run it. */
class ConditionDialogWindow : public ConditionDialog {
public:
  explicit ConditionDialogWindow(wxWindow *parent) : parent_(parent) {}
  bool run(BreakCondition *answer) override;

private:
  wxWindow *parent_;
};

/* Runs "Debugging options" on the options kept in the settings; on Apply
   they are saved and *options is set to them (true). */
bool runDebugOptionsDialog(wxWindow *parent, DebugOptions *options);

/* The open debugger dialog's controls for the window tests: "debugdialog="
   its caption, then id:x,y:checked of each control (empty while none is
   open). */
std::string debugDialogTestState();

} // namespace qen

#endif
