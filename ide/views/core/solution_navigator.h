/*
** The solution navigator of the entities pane: "|<", "<", the label and
** ">" step through the solutions the optimizer stored during the run (its
** solution enumerator), and the chosen one becomes the run's displayed
** solution. The label and the buttons' states come from here; the window
** only shows them.
*/
#ifndef QEN_VIEWS_SOLUTION_NAVIGATOR_H
#define QEN_VIEWS_SOLUTION_NAVIGATOR_H

#include <cstdint>
#include <functional>
#include <string>

#include "snapshots.h"

struct TRNMmodel;

namespace qen {

enum NavigatorButton { NavFirst, NavPrevious, NavNext };

struct NavigatorView {
  std::string label;
  bool first = false, previous = false, next = false;
  bool operator==(const NavigatorView &o) const {
    return label == o.label && first == o.first && previous == o.previous && next == o.next;
  }
};

/* While a model executes, or without a current problem: "(n/a)" and every
   button off. Otherwise "%d / %d" (current, count), "(n/a)" for no stored
   solution; "Solution " before it when that fits (fits: whether a text
   fits the label's width), empty when even the short text does not fit;
   "|<" and "<" on when current > 1, ">" when current < count. */
NavigatorView navigatorView(bool executing, bool hasProblem, int count, int current,
                            const std::function<bool(const std::string &)> &fits);

/* The solution a button selects (1-based), 0 for none: "|<" the first,
   "<" the previous, ">" the next, only with a current problem and within
   1 .. count. */
int navigatorTarget(NavigatorButton b, bool hasProblem, int count, int current);

/* Solution n of the enumerator becomes the displayed one: nothing without
   an enumerator or for n outside the stored solutions; otherwise the
   selected solution number (the word the optimizer module reads through)
   becomes n, tellModule runs (the module is asked to select it), and the
   solution's values are stored in the snapshot. False when nothing was
   selected. */
bool selectStoredSolution(SnapshotStore &store, void *problem, void *enumerator, void *pool, int n,
                          int32_t *selected, const std::function<void()> &tellModule);

/* A navigator button pressed: the solution it names (navigatorTarget)
   selected as selectStoredSolution does; when one was, solutionsChanged
   runs (the run pane is told). Returns the solution selected, 0 for none. */
int navigatorPressed(NavigatorButton b, SnapshotStore &store, void *problem, void *enumerator,
                     void *pool, int32_t *selected, const std::function<void()> &tellModule,
                     const std::function<void()> &solutionsChanged);

/* Tells the optimizer module of the loaded model that the selected
   solution changed: it reads the module's "trns_iselsol", which makes the
   module select the solution the selected number names (the value read is
   not used). Nothing without a model or without the module. */
void tellModuleOfSelection(TRNMmodel *model);

} // namespace qen

#endif
