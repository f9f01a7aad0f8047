/*
** The entity text view's logic without the toolkit: the lines it shows
** with their data (value_text.h), and what a click on a line shows: a line
** that stands for a stochastic value, while the run has scenarios, opens
** the distribution of that value over the scenarios, titled with the
** line's text before its "= ".
*/
#ifndef QEN_VIEWS_TEXT_VIEW_H
#define QEN_VIEWS_TEXT_VIEW_H

#include <string>
#include <vector>

#include "scenario_tree.h"
#include "value_text.h"

namespace qen {

/* The editor text of the lines: each line followed by a line end unless
   it has none. */
std::string textViewText(const std::vector<TextViewLine> &lines);

/* What the distribution view shows after a click on a line. */
struct LineDistribution {
  bool shown = false;          /* shown; false: hidden */
  std::string title;
  Distribution distribution;
};

/* The caret moved onto a line whose text is lineText (as the editor has
   it) and whose data is item. False when nothing changes: the line has no
   data or the run has no scenarios. Otherwise *out is the view's new
   state: the title, and the distribution shown for a random parameter or,
   for the other kinds, once the scenario results exist. */
bool lineDistribution(const ScenarioTree &tree, const std::string &lineText, const StochItem &item,
                      LineDistribution *out);

} // namespace qen

#endif
