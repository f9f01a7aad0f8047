/*
** The optimizer controls of the wizard's "Results & tuning" step: their
** eight categories, and the help record of each control. The records are
** written as one text ("**NAME", a line end, a blank, the help text, "@@@")
** whose type and default lines come from the optimizer library's own
** control table, so that they say what this optimizer does; the step reads
** the records back from that text.
*/
#ifndef QEN_WIZARDS_CONTROL_HELP_H
#define QEN_WIZARDS_CONTROL_HELP_H

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qen {
namespace wiz {

/* category name and its controls, in the step's order */
const std::vector<std::pair<std::string, std::vector<std::string>>> &controlCategories();
/* the controls of a category, sorted as the parameter list shows them */
std::vector<std::string> categoryControls(int category);
/* the help records' text, built once from the optimizer's control table */
const std::string &controlHelpText();
/* reads records: name -> help text (a later record of a name wins) */
std::map<std::string, std::string> loadControlHelp(const std::string &text);
/* the step's help map (loadControlHelp(controlHelpText())) */
const std::map<std::string, std::string> &controlHelp();
/* the help text split into lines, as the description field shows it */
std::vector<std::string> helpLines(const std::string &help);

} // namespace wiz
} // namespace qen

#endif
