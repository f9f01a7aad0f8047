/*
** The stochastic dashboard's logic: the entity table and the four entity
** lists, the scenario list and its selection, the text view's contents
** (values per scenario, messages, the log of scenario operations), the
** user expression with its history (the calculator), the distribution
** shown, the six counts, aggregation and deletion of scenarios while the
** run is paused for it, and the layout of the controls. The window
** (ide/views/wx) mirrors this state; messages come back as `Box`es.
*/
#ifndef QEN_VIEWS_STOCH_DASHBOARD_H
#define QEN_VIEWS_STOCH_DASHBOARD_H

#include <map>
#include <string>
#include <vector>

#include "calculator.h"
#include "chart.h"
#include "scenario_table.h"
#include "scenario_tree.h"
#include "sched_dashboard.h" /* Rect */

namespace qen {

/* the four kinds, in list order */
extern const char *const kStochKinds[4];  /* "sprand", "spvar", "splinctr", "sprandexp" */

struct StochEntityTable {
  std::vector<std::string> names;
  std::map<std::string, std::string> display, kind;
  std::map<std::string, void *> ref;
  void clear();
};

/* A message box: kind 0 information, 2 error. */
struct Box {
  int kind = 0;
  std::string text;
};

struct StochListItem {
  std::string text;
  void *ref = nullptr;
};

class StochDashboard {
public:
  explicit StochDashboard(ScenarioTree &tree);
  /* the calculator's resolver refers to this dashboard */
  StochDashboard(const StochDashboard &) = delete;
  StochDashboard &operator=(const StochDashboard &) = delete;

  ScenarioTree &tree;
  StochEntityTable entities;
  Calculator calc;
  std::vector<StochListItem> lists[4];
  std::vector<int> selected;               /* selected scenario numbers, in list order */
  int chosenList = -1, chosenItem = -1;    /* the chosen entity, -1: none */
  std::vector<std::string> history;        /* of the expression combo box, newest first */
  std::string text;                        /* the text view */
  std::vector<std::string> operations;     /* "!operations so far\r\n" first */
  std::string counts[6] = {"N/A", "N/A", "N/A", "N/A", "N/A", "N/A"};
  /* the distribution shown and its title; hidden when !distributionShown */
  Distribution distribution;
  std::string distributionTitle;
  bool distributionShown = false;

  /* an identifier of the model with its type name; scalars by name, array
     entries as "name(i,...)"; only the four stochastic types are listed */
  void addEntity(const std::string &name, const std::string &typeName, void *ref);
  void clearLists();
  /* the scenario list "1".."N" and the entity lists again */
  int scenarioCount() const;
  /* the calculator's identifier resolution */
  double resolveEntityValue(const std::string &name, int scenario, std::string *error);
  /* the text view after a change of the scenario selection */
  void showScenarioValues();
  /* an entity chosen in list l */
  void chooseEntity(int l, int item);
  /* "Plot": an information box when nothing can be computed */
  std::vector<Box> plot(const std::string &expression);
  /* a click on a tree node (stage, node) with or without Ctrl */
  void selectScenarios(int stage, int node, bool toggle);
  /* "Aggregate selected" / "Delete selected": boxes on refusal, else the
     logged line (also in *logged) */
  std::vector<Box> aggregateSelected(std::string *logged);
  std::vector<Box> deleteSelected(std::string *logged);
  /* "Resume execution" */
  void resume();
  /* the text of the first random-parameter item with that reference */
  std::string listTextByItemData(void *ref) const;

  /* the layout of the controls for a client rectangle (l, t, r, b) */
  struct Layout {
    Rect tree, tab, list, scenarios, scenarioLabel, text, caption;
    Rect aggregate, deleteButton, resume, aggregateText, deleteText;
    bool pausedControls = false;
  };
  Layout layout(int l, int t, int r, int b, int activeTab) const;

private:
  std::vector<Box> scenarioOperation(bool aggregate, std::string *logged);
};

/* The distribution of a stochastic entity of a kind (0 random parameter,
   1 stochastic variable, 2 stochastic constraint, 3 random expression)
   over the scenarios, read through the module's table: false (nothing to
   show) without scenarios, and for kinds 1 to 3 before the scenario
   results exist. */
bool entityDistribution(const ScenarioTree &tree, int kind, void *ref, Distribution *out);

/* The distribution dialog's chart: no title or legend, 5 tick divisions,
   "Probability" on the left from -0.1 to 1.1, "Less than" at the bottom
   (its range preset when the values differ), one series "Plot" of the
   cumulative points whose tooltip reads "with probability %g%%". */
void setupDistributionChart(Chart &chart, const Distribution &d);

/* The text an entity list's item gives when it is dragged into the
   expression box: its "{stage}" prefix goes (a text without one stays as
   it is); the box's edit field inserts it where the mouse lets go. */
std::string droppedEntityName(const std::string &listItem);

} // namespace qen

#endif
