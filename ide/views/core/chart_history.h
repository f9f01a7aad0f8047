/*
** The run pane's chart history selector and the split of its two-chart
** tabs, without the toolkit.
**
** The selector sits on the tabs "Objective", "MIP search" and "User graph".
** Its entries are two header lines and the titles saved in the history of
** the tab's first chart (the simplex chart, the MIP gap chart, the user
** graph); choosing a title switches every chart of the tab to its saved
** data, except while a run or a matrix optimisation executes.
**
** The split of "Objective" and "MIP search" is the share of the height the
** upper chart takes (0 to 100), kept in the IDE settings record, and the
** layout puts the split slider, the selector, the charts and the MIP
** search's accept button on a tab's page.
*/
#ifndef QEN_VIEWS_CHART_HISTORY_H
#define QEN_VIEWS_CHART_HISTORY_H

#include <string>
#include <vector>

#include "chart.h"
#include "plot_area.h"
#include "settings.h"
#include "user_graph.h"

namespace qen {

class ChartHistorySelector {
public:
  /* the charts of the tabs; a null one is left out */
  Chart *simplex = nullptr, *barrier = nullptr;        /* "Objective" */
  Chart *mipGap = nullptr, *mipObjective = nullptr;    /* "MIP search" */
  UserGraph *userGraph = nullptr;                      /* "User graph" */

  /* true for the tabs that show the selector */
  static bool shownOn(const std::string &tab);
  /* the entries on drop-down: "Click for graph history", the rule, then the
     tab's saved titles oldest first (historyEntries); only the two header
     entries on any other tab */
  std::vector<std::string> entries(const std::string &tab) const;

  enum Outcome { Nothing, Refused, Switched };
  /* the entry at index (its text) was chosen on tab. The header entries do
     nothing; while executing nothing changes and the caller shows
     kHistoryDuringRun (Refused); otherwise the tab's charts show the saved
     data whose title the text holds (Switched: the caller repaints them) */
  Outcome choose(const std::string &tab, int index, const std::string &text, bool executing);
};

/* The split percentage of "Objective" or "MIP search" in the settings
   record (50 for any other tab; a stored value outside 0..100 is taken to
   the nearer end), and storing one (other tabs: nothing stored). */
int storedSplit(const IDESettingsRecord &record, const std::string &tab);
void storeSplit(IDESettingsRecord &record, const std::string &tab, int percent);

/* Where a two-chart page puts its parts, in the page's coordinates: the
   page is the tab's work area extended 10 pixels upwards. The slider at the
   left edge (23 wide, from 20 down to 5 above the bottom) moves the area's
   left edge 26 pixels right; the selector at the top 5 pixels in from each
   side; 25 pixels below the top the upper chart (split % of the height
   left), the lower one 2 pixels below it to the bottom. With the accept
   button (the MIP search page) the split line is at 25 + (height - 25) *
   split / 100: the upper chart ends 12 above it, the button (210 wide,
   narrower when the area is, centred) runs from 10 above to 12 below it
   and the lower chart starts 14 below it. A selector taller than 23
   pixels moves the charts down to 2 pixels below it; a slider wider than
   23 pixels moves the area's left edge to 3 pixels right of it; a button
   whose label needs more than 210 by 22 pixels gets its size (up to the
   area's width), the charts moving away from the split line as far. */
struct TwoChartLayout {
  ChartRect slider, selector, upper, lower, button;
};
TwoChartLayout twoChartLayout(int width, int height, int split, bool withButton,
                              int selectorHeight, int sliderWidth = 23, int buttonWidth = 210,
                              int buttonHeight = 22);

} // namespace qen

#endif
