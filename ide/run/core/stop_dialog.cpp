/*
** The stop dialog's choices.
*/
#include "stop_dialog.h"

namespace qen {

const char *StopDialogModel::kInitialControls = "(e.g. MIPLOG=3,MAXTIME=-500)\r\n";

int StopDialogModel::open() {
  editor_ = controls_;
  return checked();
}

int StopDialogModel::checked() const {
  if (applyControls_) return ApplyControls;
  if (stop_) return Stop;
  return AcceptSolution;
}

// Each case sets one flag and clears the other two. checked and ok rely on this: they test the
// flags in different orders and still agree.
void StopDialogModel::click(int control) {
  switch (control) {
  case AcceptSolution: accept_ = 1; stop_ = 0; applyControls_ = 0; break;
  case Stop: stop_ = 1; accept_ = 0; applyControls_ = 0; break;
  case ApplyControls:
    applyControls_ = 1; stop_ = 0; accept_ = 0;
    controls_ = editor_;
    break;
  default: break;   /* "Force" cannot be chosen */
  }
}

StopChoice StopDialogModel::ok() {
  controls_ = editor_;
  StopChoice c;
  c.cancelled = false;
  // After a click on ApplyControls both stop_ and accept_ are 0, so the option falls through to 3;
  // the initial state gives 1.
  c.option = stop_ ? 1 : accept_ ? 2 : 3;
  c.controlText = controls_;
  return c;
}

StopChoice StopDialogModel::cancel() {
  controls_ = editor_;
  return StopChoice();
}

} // namespace qen
