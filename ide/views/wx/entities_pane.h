/*
** The entities pane of the model explorer: the combo of the most recent
** entities, the solution navigator, and two tabs, the entity tree
** "Entities" and the name list "A --> Z" (both from entity_tree.*, filled
** anew after a compile, whenever a run ends, and at each stop of the
** debugger and pause of a search, from the values its thread copied). The mouse resting on a
** tree item shows its value; a double click opens the entity's "View/Edit/Explore" window;
** choosing a name finds it in the active editor.
*/
#ifndef QEN_VIEWS_WX_ENTITIES_PANE_H
#define QEN_VIEWS_WX_ENTITIES_PANE_H

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <wx/panel.h>
#include <wx/treectrl.h>

#include "entity_tree.h"
#include "model_information.h"

class wxButton;
class wxBitmapComboBox;
class wxComboBox;
class wxListCtrl;
class wxNotebook;
class wxStaticText;

namespace qen {

struct RunContext;
class SnapshotStore;

class EntitiesPane : public wxPanel {
public:
  explicit EntitiesPane(wxWindow *parent);
  ~EntitiesPane() override;
  static EntitiesPane *current() { return instance_; }

  wxComboBox *recentEntities() const;
  /* the combo's entries, each with the picture the name list shows for it
     (none for a name not listed); selected: the entry shown */
  void setRecentEntities(const std::vector<std::string> &items, int selected);
  /* where the loaded model is; null: none */
  void setRunContext(RunContext *rc) { rc_ = rc; }
  /* the descriptions of the editor's analysis (the declaration text is
     put before a value tooltip); may be null */
  std::function<std::string(const std::string &)> declaration;
  /* a name was chosen: find it in the active editor */
  std::function<void(const std::string &)> onFindName;
  /* the run's snapshot with its stored solutions (null: none) */
  std::function<SnapshotStore *()> snapshots;
  /* the (enumerator, pool) of a problem's search, as the optimizer's
     progress callbacks read them */
  std::function<std::pair<void *, void *>(void *problem)> solutionHandles;
  /* another stored solution was selected: the solution views follow */
  std::function<void()> onSolutionsChanged;
  /* the loaded model's "zerotol" was read with its information (the
     run context holds it): the other views showing reals take it too */
  std::function<void(double)> onZeroTolerance;

  /* refills the tree and the list from the loaded model (empty when none) */
  void fill();
  /* the entities of a model just compiled, named after its file (no values:
     the model has not run) */
  void fillFrom(TRNMmodel *model, const ModelInformation &info, const std::string &file);
  /* a run stopped in the debugger or paused in a search: its entities and
     the values its thread copied, which the tooltips show while it stays
     stopped (the others: "Value(s) not available (yet).") */
  void showSnapshot(const EntitySnapshot &snapshot);
  /* the held run goes on: its copied values are no longer its (the tree stays) */
  void releaseSnapshot() { copiesValid_ = false; }
  /* the loaded model goes: the tree, the list and the entity window's table emptied */
  void clear();
  /* the solution navigator: the current stored solution of the run's
     problem and the buttons that step through them ("(n/a)" and disabled
     while a model runs or without a problem) */
  void updateSolutionNavigator();

  /* the state the window tests read */
  std::string testState() const;

private:
  /* the model's problem the last run solved (findRunModelProblem), the main
     problem when none of the named ones */
  ProblemData runModelProblem_{nullptr, 0};
  /* the tree item whose text view was opened last: it shows no value tip
     until the mouse has been on another item (the window shows the value) */
  wxTreeItemId openedItem_;
  void openEntity(const std::string &name);
  /* the problem of the nearest problem item at or above an item (none: the main problem) */
  ProblemData problemOf(const wxTreeItemId &item) const;
  /* each item below parent with its path of texts, parents first */
  void walkItems(const wxTreeItemId &parent, const std::string &path,
                 const std::function<void(const wxTreeItemId &, const std::string &)> &visit);
  /* the tree and the name list anew (the items open before stay open) */
  void showTree(const EntityTree &tree, const std::function<int(const std::string &)> &imageOf);
  /* the value tooltip of a name (tree: none for a name that cannot be
     evaluated); copied: the value a stopped run's snapshot gave the item */
  std::string valueTip(const std::string &name, bool tree = true, const std::string *copied = nullptr) const;
  void onTreeTip(wxTreeEvent &e);
  void onTreeActivated(wxTreeEvent &e);
  void onTreeSelected(wxTreeEvent &e);
  void navigate(int button);

  static EntitiesPane *instance_;
  RunContext *rc_ = nullptr;
  wxBitmapComboBox *combo_ = nullptr;
  std::vector<int> recentImages_; /* the picture of each combo entry */
  wxButton *first_ = nullptr, *prev_ = nullptr, *next_ = nullptr;
  wxStaticText *label_ = nullptr;
  wxNotebook *tabs_ = nullptr;
  wxTreeCtrl *tree_ = nullptr;
  wxListCtrl *list_ = nullptr;
  bool filling_ = false;
  long listTipItem_ = -1; /* the name the list's tooltip shows */
  std::map<std::string, std::string> snapshotValues_; /* a stopped run's, by listed name */
  bool copiesValid_ = false; /* the snapshot's run is still held */
  wxWindow *listRows() const; /* the window of the name list's rows */
};

} // namespace qen

#endif
