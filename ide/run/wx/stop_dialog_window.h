/*
** The "Stop?" dialog over run control's stop-dialog logic (StopDialogModel):
** accept the current MIP solution and go on, ask the model and the optimizer
** to stop, or apply optimizer control settings typed in a "Special1" editor
** during the global search. The model outlives the dialog, so the last
** choice and text are offered again at the next opening.
*/
#ifndef QEN_RUN_WX_STOP_DIALOG_WINDOW_H
#define QEN_RUN_WX_STOP_DIALOG_WINDOW_H

#include <string>

#include "sinks.h"

class wxWindow;

namespace qen {

class StopDialogModel;

/* Runs the dialog modally; the choice (cancelled unless OK). */
StopChoice runStopDialog(wxWindow *parent, StopDialogModel &model);

/* The open stop dialog's state for the window tests: the checked choice,
   whether the editor takes input, and the screen centre of each of the four
   choices ("stopdialog=" line; empty while none is open). */
std::string stopDialogTestState();

} // namespace qen

#endif
