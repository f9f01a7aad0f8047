/*
** The stop dialog's logic without its window: the three choices (accept the
** current MIP solution, stop, apply control settings), the settings text and
** what the window shows. The object lives as long as the IDE, so the last
** choice and text are offered again, also after Cancel.
*/
#ifndef QEN_RUN_STOP_DIALOG_H
#define QEN_RUN_STOP_DIALOG_H

#include <string>

#include "sinks.h"

namespace qen {

class StopDialogModel {
public:
  enum Control { AcceptSolution = 1460, Stop = 1461, Force = 1462, ApplyControls = 1463 };
  static const char *kInitialControls;   /* "(e.g. MIPLOG=3,MAXTIME=-500)\r\n" */

  /* Opening: the editor shows the kept text; returns the checked button. */
  int open();
  int checked() const;
  bool editorEnabled() const { return applyControls_ != 0; }
  const std::string &editorText() const { return editor_; }
  void setEditorText(const std::string &t) { editor_ = t; }  /* the user typed */

  /* A click on one of the radio buttons; Force (1462) is always disabled and
     changes nothing. */
  void click(int control);
  /* OK and Cancel keep the editor's text; OK gives the choice. */
  StopChoice ok();
  StopChoice cancel();

  int stop() const { return stop_; }
  int acceptSolution() const { return accept_; }
  int applyControls() const { return applyControls_; }
  const std::string &controls() const { return controls_; }

private:
  int stop_ = 1, accept_ = 0, applyControls_ = 0;
  std::string controls_ = kInitialControls;
  std::string editor_;
};

} // namespace qen

#endif
