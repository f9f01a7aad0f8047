/*
** Optimizer control settings typed as text ("MIPLOG=3 MAXTIME=-500"): read,
** set on an optimizer problem, and reported with each control's previous
** value. Used by the stop dialog's "apply these settings", the matrix
** optimisation's strategies and the per-thread settings of the search.
*/
#ifndef QEN_RUN_CONTROL_TEXT_H
#define QEN_RUN_CONTROL_TEXT_H

#include <string>
#include <utility>
#include <vector>

#include "trns.h"

namespace qen {

/* Where the reports go: the status line (and the build list), and the output
   with a style (1 errors, 10 the reports). */
class ControlReportSink {
public:
  virtual ~ControlReportSink() = default;
  virtual void statusMessage(const std::string &text) = 0;
  virtual void outputText(const std::string &text, int style) = 0;
};

/* The names of the optimizer's controls: integer ones, then double ones. */
struct ControlNames {
  std::vector<std::pair<int, std::string>> intControls, dblControls;
  /* the settable controls of the optimizer library */
  static ControlNames fromOptimizer();
};

/* The comment and separator clean-up: upper case, "(...)" removed (an open
   bracket without its closing one removes the rest), "'", ";", line ends and
   tabs made blanks, blanks trimmed at both ends. */
std::string cleanControlText(const std::string &text);

/* Reads the text and sets each control on the problem. 0: nothing set (an
   empty text, only comments or blanks), 1: at least one control set, -1: an
   error was reported (controls set before it keep their new values). text
   is left in its cleaned form. */
int applyControlSettings(ControlReportSink *sink, std::string &text, TRNSprob problem,
                         const ControlNames &names);

} // namespace qen

#endif
