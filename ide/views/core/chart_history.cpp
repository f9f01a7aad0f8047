/* The chart history selector and the two-chart split; see chart_history.h. */
#include "chart_history.h"

#include <algorithm>

#include "progress_charts.h"

namespace qen {

namespace {

// Serves both Chart and UserGraph, whose history calls look the same; a null chart gives no
// titles, so the selector still shows its two header entries.
template <class History> std::vector<std::string> titlesOf(const History *h) {
  std::vector<std::string> titles;
  if (h)
    for (size_t i = 0; i < h->historySize(); ++i) titles.push_back(h->historyTitle(i));
  return titles;
}

// An offset of 0 means the tab has no stored split; storedSplit() and storeSplit() both test for
// it before they touch the record.
size_t splitOffset(const std::string &tab) {
  if (tab == "Objective") return IDESettingsRecord::OffSplitObjective;
  if (tab == "MIP search") return IDESettingsRecord::OffSplitMip;
  return 0;
}

// Raises right and bottom to left and top at least, so a page too small for its parts gives empty
// rectangles, not inverted ones: a slider from 20 down to 10 becomes 20 to 20.
ChartRect rect(int left, int top, int right, int bottom) {
  ChartRect r;
  r.left = left;
  r.top = top;
  r.right = std::max(left, right);
  r.bottom = std::max(top, bottom);
  return r;
}

} // namespace

bool ChartHistorySelector::shownOn(const std::string &tab) {
  return tab == "Objective" || tab == "MIP search" || tab == "User graph";
}

std::vector<std::string> ChartHistorySelector::entries(const std::string &tab) const {
  if (tab == "Objective") return historyEntries(titlesOf(simplex));
  if (tab == "MIP search") return historyEntries(titlesOf(mipGap));
  if (tab == "User graph") return historyEntries(titlesOf(userGraph));
  return historyEntries({});
}

ChartHistorySelector::Outcome ChartHistorySelector::choose(const std::string &tab, int index,
                                                           const std::string &text,
                                                           bool executing) {
  // Indexes 0 and 1 are the header entries; a negative index, as for no selection, ends here too.
  if (index < 2 || !shownOn(tab)) return Nothing;
  if (executing) return Refused;
  if (tab == "User graph") {
    if (userGraph) userGraph->selectHistory(text);
    return Switched;
  }
  // Both charts get the same text and each looks it up in its own history.
  for (Chart *c : tab == "Objective" ? std::vector<Chart *>{simplex, barrier}
                                     : std::vector<Chart *>{mipGap, mipObjective})
    if (c) c->selectHistory(text);
  return Switched;
}

int storedSplit(const IDESettingsRecord &record, const std::string &tab) {
  size_t off = splitOffset(tab);
  if (!off) return 50;
  return std::max(0, std::min(100, static_cast<int>(record.get(off))));
}

void storeSplit(IDESettingsRecord &record, const std::string &tab, int percent) {
  if (size_t off = splitOffset(tab)) record.set(off, std::max(0, std::min(100, percent)));
}

TwoChartLayout twoChartLayout(int width, int height, int split, bool withButton,
                              int selectorHeight, int sliderWidth, int buttonWidth, int buttonHeight) {
  TwoChartLayout l;
  split = std::max(0, std::min(100, split));
  /* a toolkit's slider that needs more than 23 pixels gets them */
  sliderWidth = std::max(23, sliderWidth);
  l.slider = rect(0, 20, sliderWidth, height - 5);
  int left = sliderWidth + 3, right = width, top = 0, bottom = height;
  l.selector = rect(left + 5, top, right - 5, top + selectorHeight);
  /* a selector taller than the 25 pixels keeps the charts below it */
  int chartsTop = top + std::max(25, selectorHeight + 2), span = std::max(0, bottom - chartsTop);
  if (!withButton) {
    // With height 425, selector height 21 and split 50, the charts start at 25, span is 400, the
    // upper chart ends at 225 and the lower one starts at 227.
    int upperBottom = chartsTop + span * split / 100;
    l.upper = rect(left, chartsTop, right, upperBottom);
    l.lower = rect(left, upperBottom + 2, right, bottom);
    return l;
  }
  int line = chartsTop + span * split / 100;
  int w = std::min(std::max(210, buttonWidth), right - left), mid = left + (right - left) / 2;
  // The height beyond 22 is shared around the split line, the odd pixel going below. A button 25
  // high gives extra 3, above 1 and below 2, so it runs from line - 11 to line + 14.
  int extra = std::max(22, buttonHeight) - 22, above = extra / 2, below = extra - above;
  l.upper = rect(left, chartsTop, right, line - 12 - above);
  l.button = rect(mid - w / 2, line - 10 - above, mid - w / 2 + w, line + 12 + below);
  l.lower = rect(left, line + 14 + below, right, bottom);
  return l;
}

} // namespace qen
