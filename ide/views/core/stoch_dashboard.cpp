/*
** The stochastic dashboard's entity table, texts, selection, scenario
** operations and layout.
*/
#include "stoch_dashboard.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <strings.h>

namespace qen {

// The position in this array is the entity kind: it also indexes lists and is passed to
// StochEntity::of, so the order must not change.
const char *const kStochKinds[4] = {"sprand", "spvar", "splinctr", "sprandexp"};

namespace {

std::string fmt(const char *f, int a) {
  char b[64];
  snprintf(b, sizeof b, f, a);
  return b;
}

// The probability is a fraction shown as a percentage: scenario 3 with 0.25 and value 12 gives
// "[3,25%] 12".
std::string scenarioLine(int s, double p, double v) {
  char b[128];
  snprintf(b, sizeof b, "[%d,%g%%] %g\r\n", s, p * 100, v);
  return b;
}

bool equalNoCase(const std::string &a, const std::string &b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

} // namespace

void StochEntityTable::clear() {
  names.clear();
  display.clear();
  kind.clear();
  ref.clear();
}

StochDashboard::StochDashboard(ScenarioTree &t) : tree(t) {
  // The resolver keeps this, so calc may be evaluated just as long as this dashboard lives at the
  // same address.
  calc.setResolver([this](const std::string &n, int s, std::string *e) { return resolveEntityValue(n, s, e); });
  operations.push_back("!operations so far\r\n");
}

// The chosen indexes are reset together with the lists, since showScenarioValues uses them without
// a range check. The expression history and the operations log are kept.
void StochDashboard::clearLists() {
  for (auto &l : lists) l.clear();
  selected.clear();
  chosenList = chosenItem = -1;
  text.clear();
  entities.clear();   /* no entity of the last run keeps its reference */
}

int StochDashboard::scenarioCount() const { return tree.table.valid() ? tree.scenarios : 0; }

// A type outside kStochKinds is ignored. An entity "demand" of stage 2 is listed as "{2}demand",
// while the lookups stay keyed by the plain name. Adding a name twice gives two list entries, and
// the lookups keep the later one.
void StochDashboard::addEntity(const std::string &name, const std::string &typeName, void *ref) {
  int k = -1;
  for (int i = 0; i < 4; ++i)
    if (typeName == kStochKinds[i]) k = i;
  if (k < 0) return;
  int stage = 0;
  tree.table.entityStage(StochEntity::of(k, ref), &stage);
  std::string shown = "{" + fmt("%d", stage) + "}" + name;
  entities.names.push_back(name);
  entities.display[name] = shown;
  entities.kind[name] = typeName;
  entities.ref[name] = ref;
  lists[k].push_back({shown, ref});
}

// Called by calc for names in an expression. An empty or unlisted name sets the error, so error
// must not be null; the remaining early returns give 0 without an error.
double StochDashboard::resolveEntityValue(const std::string &name, int scenario, std::string *error) {
  if (name.empty()) {
    *error = "Could not find\nidentifier";
    return 0;
  }
  if (std::find(entities.names.begin(), entities.names.end(), name) == entities.names.end()) {
    *error = "Could not find\nentity " + name;
    return 0;
  }
  if (!entities.display.count(name)) return 0;
  auto kit = entities.kind.find(name);
  int k = -1;
  for (int i = 0; i < 4; ++i)
    if (kit != entities.kind.end() && kit->second == kStochKinds[i]) k = i;
  if (k < 0) return 0;
  double v = 0;
  tree.table.entityValue(StochEntity::of(k, entities.ref[name]), scenario, &v);
  return v;
}

// Rebuilds the text for the selected scenarios. The cases are tested in order: a paused tree shows
// a hint whatever is chosen, no chosen entity means the last expression, and otherwise the chosen
// entity's values are listed.
void StochDashboard::showScenarioValues() {
  if (tree.scenarioPaused) {
    text = "!Aggregate or delete\r\n!selected scenarios.";
    return;
  }
  if (chosenList < 0) {
    if (!calc.errorText().empty()) {
      text = calc.errorText();
      return;
    }
    text.clear();
    for (int s : selected) {
      double p = 0, v = 0;
      tree.table.scenarioProbability(s, &p);
      // Stops at the first scenario that fails; the error follows the lines already written.
      if (!calc.evaluate(s, &v)) {
        text += calc.errorText();
        break;
      }
      text += scenarioLine(s, p, v);
    }
    return;
  }
  const StochListItem &item = lists[chosenList][chosenItem];
  if (!item.ref) {
    text = "Select an entity";
    return;
  }
  // Kind 0 can be listed before scenarioFlag is set; the other kinds need it. entityDistribution
  // applies the same rule.
  if (chosenList == 0 || tree.scenarioFlag) {
    text.clear();
    for (int s : selected) {
      double p = 0, v = 0;
      tree.table.scenarioProbability(s, &p);
      tree.table.entityValue(StochEntity::of(chosenList, item.ref), s, &v);
      text += scenarioLine(s, p, v);
    }
  } else {
    text = "!N/A yet.";
  }
}

// On false, out is left untouched. Kind 2 without scenarioFlag gives false, for instance, while
// kind 0 needs just one scenario or more.
bool entityDistribution(const ScenarioTree &tree, int kind, void *ref, Distribution *out) {
  int n = tree.table.valid() ? tree.scenarios : 0;
  if (n < 1 || kind < 0 || kind > 3 || !(kind == 0 || tree.scenarioFlag)) return false;
  std::vector<double> values(static_cast<size_t>(n), 0.0);
  tree.table.entityValues(StochEntity::of(kind, ref), values.data());
  *out = computeDistribution(tree.table, values, kind);
  return true;
}

// An index outside the lists changes nothing. When no distribution can be made, distributionShown
// goes false but the previous distribution stays in place, so callers must test the flag first.
void StochDashboard::chooseEntity(int l, int item) {
  if (l < 0 || l >= 4 || item < 0 || item >= static_cast<int>(lists[l].size())) return;
  chosenList = l;
  chosenItem = item;
  distributionTitle = lists[l][item].text;
  distributionShown = entityDistribution(tree, l, lists[l][item].ref, &distribution);
  if (!selected.empty()) showScenarioValues();
}

// Evaluates the expression in each scenario. Dropping the chosen entity first makes
// showScenarioValues take its expression branch. A failure returns before the distribution and the
// history are touched; calculator errors go to text, and the returned box is used just for a model
// not yet run.
std::vector<Box> StochDashboard::plot(const std::string &expression) {
  chosenList = chosenItem = -1;
  text.clear();
  if (!tree.scenarioFlag) return {{0, "Please run model before evaluating expression"}};
  if (!calc.tokenise(expression)) {
    text = calc.errorText();
    return {};
  }
  int n = scenarioCount();
  std::vector<double> values(n, 0.0);
  for (int s = 1; s <= n; ++s) {
    // Scenarios count from 1 and the vector from 0, so scenario 1 is stored in values[0].
    if (!calc.evaluate(s, &values[s - 1])) {
      text = calc.errorText();
      return {};
    }
  }
  distributionTitle = "User expression";
  // Kind 4 lies just past the four entity kinds and is passed for expressions.
  distribution = computeDistribution(tree.table, values, 4);
  distributionShown = true;
  if (!selected.empty()) showScenarioValues();
  bool known = false;
  // The comparison ignores case. A new expression goes to the front; a known one keeps its place.
  for (const std::string &h : history) known = known || equalNoCase(h, expression);
  if (!known) history.insert(history.begin(), expression);
  return {};
}

void StochDashboard::selectScenarios(int stage, int node, bool toggle) {
  // This range is empty, so if the call below leaves it as it is, no scenario is added.
  int first = 0, last = -1;
  tree.table.nodeScenarios(stage, node, &first, &last);
  int n = scenarioCount();
  std::vector<bool> on(n + 1, false);
  if (toggle)
    for (int s : selected)
      if (s >= 1 && s <= n) on[s] = true;
  // The node's range is cut to 1 .. n. With 2 and 3 selected and a node covering 3 to 5, toggling
  // gives 2, 4, 5; without toggling the result is 3, 4, 5.
  for (int s = std::max(1, first); s <= std::min(n, last); ++s) on[s] = toggle ? !on[s] : true;
  selected.clear();
  // Rebuilding from the flags keeps the selection ascending and free of duplicates.
  for (int s = 1; s <= n; ++s)
    if (on[s]) selected.push_back(s);
  showScenarioValues();
}

// Shared by aggregation and deletion. A refusal returns a box and leaves the log, the text and
// logged unchanged.
std::vector<Box> StochDashboard::scenarioOperation(bool aggregate, std::string *logged) {
  if (!tree.scenarioPaused)
    return {{2, aggregate ? "Scenario aggegation can only be performed right before optimization."
                          : "Scenario deletion can only be performed right before optimization."}};
  if (selected.empty()) return {{2, "No scenarios are selected"}};
  int rc = aggregate ? tree.table.aggregateScenarios(selected.data(), static_cast<int>(selected.size()))
                     : tree.table.deleteScenarios(selected.data(), static_cast<int>(selected.size()));
  if (rc == -1) return {{2, aggregate ? "Could not aggregate these scenarios." : "Could not delete scenarios."}};
  std::string line;
  // Deleting scenario 4 alone is logged as "spdelscen(4)", deleting 4 and 7 as "spdelscen({4,7})".
  // Aggregation uses the braces even for one scenario.
  if (!aggregate && selected.size() == 1) {
    line = fmt("spdelscen(%d)\r\n", selected[0]);
  } else {
    line = aggregate ? "spaggregate({" : "spdelscen({";
    for (size_t i = 0; i < selected.size(); ++i) line += (i ? "," : "") + fmt("%d", selected[i]);
    line += "})\r\n";
  }
  operations.push_back(line);
  if (logged) *logged = line;
  text.clear();
  // The text becomes the whole log, starting with the heading line the constructor put there.
  for (const std::string &op : operations) text += op;
  return {};
}

std::vector<Box> StochDashboard::aggregateSelected(std::string *logged) { return scenarioOperation(true, logged); }
std::vector<Box> StochDashboard::deleteSelected(std::string *logged) { return scenarioOperation(false, logged); }

// Clears the pause in the shared tree; from then on scenarioOperation refuses until the flag is
// set again.
void StochDashboard::resume() { tree.scenarioPaused = false; }

std::string StochDashboard::listTextByItemData(void *ref) const {
  for (const StochListItem &it : lists[0])
    if (it.ref == ref) return it.text;
  return "";
}

StochDashboard::Layout StochDashboard::layout(int l, int t, int r, int b, int activeTab) const {
  (void)activeTab;
  Layout out;
  out.tree = {l + 150, t + 16, 200, 204 - t};
  out.tab = {l, 250, 220 - l, b - 250};
  out.list = {l + 5, 275, 215 - (l + 5), b - 5 - 275};
  // The scenario column takes a share of the width: l = 0 and r = 1150 give w = 100 and f = 550,
  // and the texts and buttons to its right are placed from f.
  double w = (r - l - 30) / 11.2;
  int f = static_cast<int>(w + 450);
  out.scenarios = {450, 20, f - 450, b - 25};
  out.scenarioLabel = {450, 4, 80, 16};
  out.pausedControls = tree.scenarioPaused;
  if (out.pausedControls) {
    out.aggregate = {f + 5, 20, 130, 24};
    out.aggregateText = {f + 5, 48, 200, 34};
    out.deleteButton = {f + 5, 90, 130, 24};
    out.deleteText = {f + 5, 118, 200, 34};
    out.resume = {r - 140, 156, 130, 24};
  }
  // While paused, the text starts below the resume button, which ends at 156 + 24 = 180.
  int top = out.pausedControls ? 185 : 20;
  out.text = {f + 5, top, r - f - 7, b - 5 - top};
  out.caption = {f + 5, top - 16, 80, 16};
  return out;
}

void setupDistributionChart(Chart &chart, const Distribution &d) {
  chart.reset();
  chart.setTitle("");
  chart.legendShown = 0;
  chart.tickDivisions = 5;
  ChartData &cd = chart.data();
  ChartRange &left = cd.ranges[RangeLeftY];
  left.shown = 1;
  left.label = "Probability";
  // The limits leave a margin of 0.1 around the probabilities 0 to 1.
  left.dataMin = left.viewMin = -0.1;
  left.dataMax = left.viewMax = 1.1;
  ChartRange &bottom = cd.ranges[RangeBottomX];
  bottom.shown = 1;
  bottom.label = "Less than";
  int i = chart.addPlot("Plot", 1, 255);
  if (Plot *p = chart.getPlot(i)) {
    p->flags = PlotBottomX | PlotLeftY;
    p->valueKind = 3;
    p->label = "with probability %g%%";
  }
  // Without a preset range, the bottom limits are not set here.
  if (d.presetRange) {
    bottom.dataMin = bottom.viewMin = d.rangeLow;
    bottom.dataMax = bottom.viewMax = d.rangeHigh;
  }
  for (const DistributionPoint &pt : d.points) chart.addPoint(i, pt.value, pt.probability);
}

// Undoes the prefix made by addEntity: "{2}demand" gives "demand". A text without a leading or a
// closing brace comes back unchanged.
std::string droppedEntityName(const std::string &listItem) {
  if (listItem.empty() || listItem[0] != '{') return listItem;
  size_t close = listItem.find('}');
  return close == std::string::npos ? listItem : listItem.substr(close + 1);
}

} // namespace qen
