/*
 * Builds the pages and floating dashboards of the stochastic, scheduling and constraint search
 * modules on demand, and turns notices from the shared views into refreshes of the windows that
 * exist. The object registers itself as the views' sink when constructed and withdraws when
 * destroyed. Window pointers stay null until a page is made or data first arrives, so the notice
 * handlers test them before use. Pages belong to a book that can destroy them at its own time, so
 * their pointers are reset by a destroy handler. At the end the whole state is written out as text
 * for the window tests.
 */
#include "module_windows.h"

#include "text_view_dialog.h"

#include <wx/display.h>

#include "cp_search_window.h"
#include "distribution_view.h"
#include "scenario_pane.h"
#include "sched_dashboard_window.h"
#include "stoch_dashboard_window.h"
#include "stoch_tree_window.h"

namespace qen {

namespace {

/* x 30; y half the work area's height less 190, or 50 when that half is
   under 240 */
wxPoint dashboardPlace() {
  // The two cases meet: a work height of 480 gives half 240 and y 50, the same as the fixed value
  // below it. A height of 1040 gives y 330.
  wxRect work = wxDisplay(0u).GetClientArea();
  int half = work.height / 2;
  return wxPoint(30, half < 240 ? 50 : half - 190);
}

// The position is in screen pixels but the size is the client area's. A missing or hidden window
// still yields four numbers, so the fields after it keep their places.
std::string rectText(wxWindow *w) {
  if (!w || !w->IsShownOnScreen()) return "-1 -1 0 0";
  wxPoint p = w->GetScreenPosition();
  wxSize s = w->GetClientSize();
  return std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(s.x) + " " +
         std::to_string(s.y);
}

/* a page pointer forgets its window when the pane destroys it (while the
   owner of the pointer lives) */
template <class W> void track(W *w, W **slot, const std::shared_ptr<bool> &alive) {
  *slot = w;
  // The slot is a member of the owner. A weak pointer lets the handler see that the owner is gone
  // without keeping the flag alive itself.
  std::weak_ptr<bool> owner = alive;
  w->Bind(wxEVT_DESTROY, [w, slot, owner](wxWindowDestroyEvent &e) {
    // The expiry test must come first, since reading the slot after the owner's end would touch
    // freed memory. Destroy events also travel up from child windows, hence the test of the
    // event's object. The last test keeps the pointer when a newer page has already taken the
    // slot.
    if (!owner.expired() && e.GetEventObject() == w && *slot == w) *slot = nullptr;
    e.Skip();
  });
}

}  // namespace

ModuleWindows::ModuleWindows(wxWindow *owner, ModuleViews &views)
    : owner_(owner), views_(views), stochDash_(views.scenarios), spView_(views.scenarios) {
  views_.setSink(this);
  // the entity text view shows a line's distribution over these scenarios
  TextViewDialog::sources().scenarios = &views.scenarios;
}

ModuleWindows::~ModuleWindows() {
  views_.setSink(nullptr);
  // Cleared only while it still points to these scenarios, so a source set by another owner in the
  // meantime survives.
  if (TextViewDialog::sources().scenarios == &views_.scenarios) TextViewDialog::sources().scenarios = nullptr;
}

wxWindow *ModuleWindows::makePage(wxWindow *book, const std::string &tab) {
  if (tab == "SP") {
    // The address of spChoice_ is passed, so the value lives in this object and outlasts the pane.
    auto *w = new ScenarioPane(book, views_.scenarios, spView_, &spChoice_);
    track(w, &spPage_, alive_);
    w->refresh(nameOf());
    return w;
  }
  if (tab == "CP search") {
    auto *w = new CpSearchPage(book, views_.cpTree);
    track(w, &cpPage_, alive_);
    // During a run the highlighter is left alone; runEnded refreshes it then.
    if (!views_.cpRunning()) w->refreshHighlighter();
    return w;
  }
  if (tab == "CP stats") {
    auto *w = new CpStatsWindow(book, views_.cpStatus);
    track(w, &cpStatsPage_, alive_);
    return w;
  }
  // An unknown tab name gives null, and the names are compared exactly.
  return nullptr;
}

void ModuleWindows::runStarted() {
  // The lists are emptied before the dashboard refreshes, so it does not show the previous run's
  // entries.
  stochDash_.clearLists();
  if (stochWin_) stochWin_->refresh();
  if (spPage_) spPage_->Refresh();
  if (cpPage_) {
    cpPage_->clearHighlighter();
    cpPage_->tree()->Refresh();
  }
  if (schedWin_) schedWin_->gantt()->Refresh();
}

void ModuleWindows::runEnded() {
  views_.runEnded();
  if (cpPage_) cpPage_->refreshHighlighter();
}

/* ---- Stochastic */

std::function<std::string(void *)> ModuleWindows::nameOf() {
  /* a random parameter by the dashboard's list text for its reference */
  return [this](void *ref) {
    // The lists are searched when the name is asked for, not when the function is made, so one
    // function follows later refills. A reference not in the list gives an empty name.
    for (const StochListItem &it : stochDash_.lists[0])
      if (it.ref == ref) return it.text;
    return std::string();
  };
}

void ModuleWindows::scenarioDataChanged() {
  // Built on the first call only; later calls reuse the window, so a place or size the user gave
  // it is kept.
  if (!stochWin_) {
    stochWin_ = new StochDashboardWindow(owner_, stochDash_);
    stochWin_->SetPosition(dashboardPlace());
    stochWin_->SetSize(720, 500);
    stochWin_->scenarioDataChanged = [this] { views_.refreshScenarios(); };
    stochWin_->resumeRun = [this] {
      // onResume is read at the time of the call, so it may be set after the window is built.
      if (onResume) onResume();
    };
  }
  stochWin_->Show();
  /* the lists again: the scenarios and the model's stochastic entities */
  stochDash_.clearLists();
  // Without a model source a null model is passed. The fill has to precede the refreshes below,
  // which show these lists.
  fillStochEntities(loadedModel ? loadedModel() : nullptr, stochDash_);
  stochWin_->tree()->view().fitToWindow();
  stochWin_->refresh();
  stochWin_->Refresh();
  stochWin_->tree()->Refresh();
  // This comes after the fill because nameOf takes its texts from the first list.
  if (spPage_) spPage_->refresh(nameOf());
  stochWin_->Raise();
}

void ModuleWindows::stochLayout() {
  if (stochWin_) stochWin_->refresh();
}

bool ModuleWindows::stochDashboardEnabled() const { return views_.scenarios.scenarios > 0; }
bool ModuleWindows::stochDashboardShown() const { return stochWin_ && stochWin_->IsShown(); }

void ModuleWindows::toggleStochDashboard() {
  // Toggling does not create the window; the first scenarioDataChanged does.
  if (!stochWin_) return;
  if (stochWin_->IsShown()) stochWin_->Hide();
  else stochWin_->Show();
}

/* ---- Scheduling */

void ModuleWindows::scheduleReloaded() {
  if (!schedWin_) return;
  // The scale is recomputed before the repaint, so the chart is drawn with the new data's scale.
  views_.sched.recomputeScale();
  schedWin_->gantt()->Refresh();
}

void ModuleWindows::showSchedule() {
  if (!schedWin_) {
    schedWin_ = new SchedDashboardWindow(owner_, views_.sched);
    schedWin_->SetPosition(dashboardPlace());
  }
  views_.sched.refreshCounts();
  schedWin_->showStatus();
}

bool ModuleWindows::schedDashboardEnabled() const { return schedWin_ != nullptr; }
bool ModuleWindows::schedDashboardShown() const { return schedWin_ && schedWin_->IsShown(); }

void ModuleWindows::toggleSchedDashboard() {
  if (!schedWin_) return;
  // The view is told the window's real state, which the user may have changed by closing it, and
  // its hidden flag then decides.
  views_.sched.toggleShown(schedWin_->IsShown());
  if (views_.sched.hidden) schedWin_->Hide();
  else schedWin_->showStatus();
}

void ModuleWindows::cpTreeChanged() {
  if (cpPage_) cpPage_->tree()->Refresh();
  if (cpStatsPage_) cpStatsPage_->Refresh();
}

/* ---- The window tests' state */

std::string ModuleWindows::testState() const {
  std::string s;
  s += "stochdash=" + rectText(stochWin_) + " " + std::to_string(views_.scenarios.scenarios) + " " +
       std::to_string(views_.scenarios.stages) + " " + std::to_string(views_.scenarioRefreshes()) + "\n";
  /* each information label's text right edge and its count's left edge (panel pixels) */
  s += "stochinfo=";
  if (stochWin_)
    for (int k = 0; k < 6; ++k) {
      wxStaticText *l = stochWin_->infoLabel(k), *c = stochWin_->infoCount(k);
      // A label at x 10 with text 80 pixels wide gives 90; a count starting left of that would
      // overlap it.
      s += std::to_string(l->GetPosition().x + l->GetTextExtent(l->GetLabel()).x) + " " +
           std::to_string(c->GetPosition().x) + "|";
    }
  s += "\n";
  s += "stochtree=" + rectText(stochWin_ ? static_cast<wxWindow *>(stochWin_->tree()) : nullptr);
  if (stochWin_) {
    StochTreeView &v = stochWin_->tree()->view();
    s += " " + std::to_string(v.mode);
    /* the centres of the nodes of each stage, in the tree's client pixels */
    for (int st = 1; st <= views_.scenarios.stages; ++st)
      for (int k = 1; k <= views_.scenarios.nodeCount(st); ++k) {
        double x = 0, y = 0;
        v.nodeCentre(st, k, &x, &y);
        s += " " + std::to_string(st) + ":" + std::to_string(k) + "@" + std::to_string(static_cast<int>(x)) + "," +
             std::to_string(static_cast<int>(y));
      }
  }
  s += "\n";
  s += "stochlist=" + std::to_string(stochWin_ ? static_cast<int>(stochWin_->scenarioList()->GetCount()) : -1) + "\n";
  if (stochWin_) {
    wxListBox *l = stochWin_->entityList(0);
    wxPoint p = l->GetScreenPosition();
    s += "stochentity0=" + std::to_string(p.x + 20) + " " + std::to_string(p.y + 9) + "\n";
    std::string sel;
    for (int k : stochDash_.selected) sel += " " + std::to_string(k);
    // Each index is added with a leading space that substr drops: 0 and 3 give " 0 3", then "0 3".
    // The dash carries a space for the same reason.
    s += "stochselected=" + (sel.empty() ? std::string(" -") : sel).substr(1) + "\n";
    std::string text = stochWin_->textView()->GetText().utf8_string();
    // Line ends become bars so that the text stays on one state line; a CR LF pair gives two.
    for (char &ch : text)
      if (ch == '\n' || ch == '\r') ch = '|';
    s += "stochtext=" + text + "\n";
    /* the text view: its place, its selection, the style of each byte of
       its first line, whether its find dialog is open */
    wxStyledTextCtrl *t = stochWin_->textView();
    s += "stochtextview=" + rectText(t) + " " + std::to_string(t->GetSelectionStart()) + " " +
         std::to_string(t->GetSelectionEnd()) + " " + (stochWin_->findDialog() ? "1" : "0") + "\n";
    std::string styles;
    // One character per byte, at most 60: style 0 gives '0', and style 10 gives ':', the character
    // after '9'.
    for (int p = 0; p < t->GetLineEndPosition(0) && p < 60; ++p) styles += char('0' + t->GetStyleAt(p));
    s += "stochtextstyles=" + styles + "\n";
    s += "stochtextmenu=" + stochWin_->openMenu() + "\n";
    /* the distribution view: its place in the dashboard, then its own state */
    DistributionView *dv = stochWin_->distributionView();
    s += "stochdistat=" + std::to_string(dv->GetPosition().x) + " " + std::to_string(dv->GetPosition().y) + " " +
         std::to_string(dv->GetSize().x) + " " + std::to_string(dv->GetSize().y) + "\n";
    s += "stochdist=" + dv->testState() + "\n";
    /* the expression box: its place, caret and text; the first listed
       entities */
    wxComboBox *e = stochWin_->expression();
    s += "stochexpr=" + rectText(e) + " " + std::to_string(e->GetInsertionPoint()) + " " +
         e->GetValue().utf8_string() + "\n";
    s += "stochentitynames=";
    for (unsigned i = 0; i < l->GetCount() && i < 10; ++i) s += l->GetString(i).utf8_string() + "|";
    s += "\n";
  }
  s += "stochentities=" + std::to_string(stochDash_.lists[0].size()) + " " +
       (stochDash_.lists[0].empty() ? std::string("-") : stochDash_.lists[0][0].text) + " " + stochDash_.counts[2] + "\n";
  if (spPage_) {
    ScenarioListCtrl *l = spPage_->list();
    // The sample cells are read only when their rows exist, and a dash stands in otherwise.
    s += "splist=" + std::to_string(l->GetItemCount()) + " " + std::to_string(l->GetColumnCount()) + " " +
         (l->IsShownOnScreen() ? "1" : "0") + " " + (l->GetItemCount() > 0 ? l->GetItemText(0, 1).utf8_string() : "-") +
         " " + (l->GetItemCount() > 4 ? l->GetItemText(4, 3).utf8_string() : "-") + "\n";
    wxRadioButton *b = spPage_->radio(2);
    wxPoint p = b->GetScreenPosition();
    wxSize z = b->GetSize();
    s += "spblocks=" + std::to_string(p.x + 8) + " " + std::to_string(p.y + z.y / 2) + " " +
         (b->GetValue() ? "1" : "0") + "\n";
    s += "sptree=" + rectText(spPage_->treeWindow()) + "\n";
  }
  s += "spage=" + rectText(spPage_) + (spPage_ && spPage_->IsShownOnScreen() ? " 1" : " 0") + "\n";
  s += "cppage=" + rectText(cpPage_) + (cpPage_ && cpPage_->IsShownOnScreen() ? " 1" : " 0") + "\n";
  s += "cpstats=" + rectText(cpStatsPage_) + (cpStatsPage_ && cpStatsPage_->IsShownOnScreen() ? " 1" : " 0") + "\n";
  s += "cpstatscuts=" + (cpStatsPage_ ? cpStatsPage_->cutLabels() : std::string()) + "\n";
  // Null while the chart has no data; the task count is then -1, and the loop over the bars below
  // tests it too.
  const SchedulingData *d = views_.sched.chart.data.get();
  s += "scheddash=" + rectText(schedWin_) + " " + std::to_string(d ? d->taskCount() : -1) + " " +
       std::to_string(d ? d->span : 0) + "\n";
  s += "schedpanel=" + (schedWin_ ? std::to_string(schedWin_->leftPanelNeeds()) + " " +
                                        std::to_string(schedWin_->gantt()->GetPosition().x)
                                  : std::string("-1 -1")) + "\n";
  if (schedWin_) {
    GanttWindow *g = schedWin_->gantt();
    GanttChart &c = views_.sched.chart;
    s += "gantt=" + rectText(g) + " " + std::to_string(c.taskOrigin) + " " + std::to_string(c.taskHeight);
    /* each task's bar: its row's centre and its start and end in pixels */
    for (int i = 0; d && i < d->taskCount(); ++i)
      s += " " + std::to_string(c.timeX(d->tasks[i]->startMin)) + "," + std::to_string(c.timeX(d->tasks[i]->endMax));
    s += "\n";
    s += "ganttpopup=" + std::to_string(g->popupShown() ? 1 : 0) + " " + g->popupTitle() + "\n";
  }
  if (cpPage_) {
    wxChoice *c = cpPage_->highlighter();
    wxPoint p = c->GetScreenPosition();
    wxSize z = c->GetSize();
    int highlighted = 0;
    {
      // The tree's lock is held just for the count, and the inner block releases it before the
      // control is queried.
      std::lock_guard<std::mutex> g(views_.cpTree.lock);
      // Ids start at 1 and an id may have no node, so the pointer is tested before its kind is
      // read.
      for (int id = 1; id < views_.cpTree.tableSize(); ++id)
        if (const CpTreeNode *n = views_.cpTree.node(id)) highlighted += n->kind >= 4;
    }
    s += "cphighlighter=" + std::to_string(p.x + z.x / 2) + " " + std::to_string(p.y + z.y / 2) + " " +
         std::to_string(c->GetCount()) + " " + std::to_string(highlighted) + " " +
         (c->GetSelection() > 0 ? c->GetString(c->GetSelection()).utf8_string() : std::string("-")) + "\n";
  }
  s += "cpnodes=" + std::to_string(views_.cpTree.nodeCount()) + " " + std::to_string(views_.cpStatus.solutions) + "\n";
  return s;
}

}  // namespace qen
