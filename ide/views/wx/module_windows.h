/*
** The windows of the outside solver modules' views, fed by run control's
** `ModuleViews` (module_views.h): the stochastic dashboard (made at the first
** scenario refresh of a run, shown again at each), the scheduling dashboard
** (made at the first status report of a CP search), and the run pane's
** pages "SP" (the scenario list or tree, scenario_pane.h), "CP search" (the search tree) and
** "CP stats" (its statistics page), made whenever the pane lays out its
** tabs. GUI thread only.
*/
#ifndef QEN_VIEWS_WX_MODULE_WINDOWS_H
#define QEN_VIEWS_WX_MODULE_WINDOWS_H

#include <functional>
#include <memory>
#include <string>

#include <wx/window.h>

#include "module_views.h"
#include "stoch_dashboard.h"

namespace qen {

class StochDashboardWindow;
class SchedDashboardWindow;
class ScenarioPane;
class CpSearchPage;
class CpStatsWindow;

class ModuleWindows : public ModuleViewsSink {
public:
  ModuleWindows(wxWindow *owner, ModuleViews &views);
  ~ModuleWindows() override;

  /* the page of a run pane tab, null for the tabs of other views */
  wxWindow *makePage(wxWindow *book, const std::string &tab);
  /* a run starts: the dashboards' data go, the windows stay */
  void runStarted();
  /* a run ended: the CP highlighter is filled */
  void runEnded();
  /* the frame's commands: a shown dashboard is hidden, an existing hidden
     one shown; enabled while the dashboard has something to show */
  void toggleStochDashboard();
  void toggleSchedDashboard();
  bool stochDashboardEnabled() const;
  bool stochDashboardShown() const;
  bool schedDashboardEnabled() const;
  bool schedDashboardShown() const;

  StochDashboardWindow *stochWindow() const { return stochWin_; }
  SchedDashboardWindow *schedWindow() const { return schedWin_; }
  /* the loaded model whose entities the stochastic dashboard lists */
  std::function<TRNMmodel *()> loadedModel;
  /* "Resume execution" of a run paused for pruning */
  std::function<void()> onResume;
  /* lines of the window tests' state */
  std::string testState() const;

  /* ModuleViewsSink */
  void scenarioDataChanged() override;
  void stochLayout() override;
  void scheduleReloaded() override;
  void showSchedule() override;
  void cpTreeChanged() override;

private:
  std::function<std::string(void *)> nameOf();
  wxWindow *owner_;
  ModuleViews &views_;
  StochDashboard stochDash_;
  StochTreeView spView_;
  StochDashboardWindow *stochWin_ = nullptr;
  SchedDashboardWindow *schedWin_ = nullptr;
  ScenarioPane *spPage_ = nullptr;
  int spChoice_ = 0;   /* the SP page's view: list, pie, blocks */
  CpSearchPage *cpPage_ = nullptr;
  CpStatsWindow *cpStatsPage_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qen

#endif
