/*
 * Decides what the solution navigator shows and carries out a press of its buttons. A press is
 * turned into a solution number, checked against the stored solutions, written to the selected
 * number, announced to the module, and then loaded into the snapshot store. The display is
 * computed apart from this, from plain values, and changes no state.
 */
#include "solution_navigator.h"

#include "trnm_rt.h"
#include "vlarray.h"
#include "vlintrospect.h"

namespace qen {

NavigatorView navigatorView(bool executing, bool hasProblem, int count, int current,
                            const std::function<bool(const std::string &)> &fits) {
  NavigatorView v;
  if (executing || !hasProblem) {
    v.label = "(n/a)";
    return v;
  }
  std::string text = count > 0 ? std::to_string(current) + " / " + std::to_string(count) : "(n/a)";
  // Without a fits function the short text is used, never the long one.
  if (fits && fits("Solution " + text)) v.label = "Solution " + text;
  else if (!fits || fits(text)) v.label = text;
  v.first = v.previous = current > 1;
  v.next = current < count;
  return v;
}

int navigatorTarget(NavigatorButton b, bool hasProblem, int count, int current) {
  if (!hasProblem || count <= 0) return 0;
  int t = 0;
  switch (b) {
  case NavFirst: t = 1; break;
  case NavPrevious: t = current > 1 ? current - 1 : 0; break;
  case NavNext: t = current < count ? current + 1 : 0; break;
  }
  // Catches a current number beyond the count: with 3 solutions and current 6, "previous" gives 5,
  // which becomes 0.
  return t >= 1 && t <= count ? t : 0;
}

bool selectStoredSolution(SnapshotStore &store, void *problem, void *enumerator, void *pool, int n,
                          int32_t *selected, const std::function<void()> &tellModule) {
  if (!enumerator || n < 1 || n > static_cast<int>(store.snapshot.solutions.size())) return false;
  // The number must be written before tellModule runs, because the module selects whatever it
  // names at that moment.
  if (selected) *selected = n;
  if (tellModule) tellModule();
  return store.selectPoolSolution(problem, n, enumerator, pool);
}

int navigatorPressed(NavigatorButton b, SnapshotStore &store, void *problem, void *enumerator,
                     void *pool, int32_t *selected, const std::function<void()> &tellModule,
                     const std::function<void()> &solutionsChanged) {
  int count = static_cast<int>(store.snapshot.solutions.size());
  // A null selected counts as 0, so "next" picks solution 1 and "previous" picks none.
  int n = navigatorTarget(b, problem != nullptr, count, selected ? *selected : 0);
  if (n == 0 || !selectStoredSolution(store, problem, enumerator, pool, n, selected, tellModule)) return 0;
  if (solutionsChanged) solutionsChanged();
  return n;
}

void tellModuleOfSelection(TRNMmodel *model) {
  if (!model) return;
  vldso *dso = TRNMfinddso("vltrns");
  if (!dso) return;
  int type = 0;
  vlcell c;
  c.r = 0;
  TRNMgetdsoparam(model, dso, "trns_iselsol", &type, &c);
}

} // namespace qen
