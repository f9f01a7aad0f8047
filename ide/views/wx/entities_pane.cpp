/*
 * Shows a model's entities as a tree and as a name list, beside a combo of recent names and
 * buttons that step through the stored solutions. fillFrom reads the model and showSnapshot takes
 * copied values; both end in showTree, which rebuilds the two controls while filling_ keeps their
 * selection events from onFindName. Tooltips come from valueTip, which evaluates names in the
 * model while nothing executes and otherwise relies on the snapshot's copies, as long as
 * copiesValid_ holds. The run context rc_ may be null, so the methods that use it test it first.
 */
#include "entities_pane.h"

#include <set>
#include <sstream>

#include <wx/button.h>
#include <wx/bmpcbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/tooltip.h>

#include "editor_analysis.h"
#include "entity_tree.h"
#include "model_information.h"
#include "run_context.h"
#include "solution_navigator.h"
#include "symbol_tips.h"
#include "text_view_dialog.h"
#include "value_text.h"
#include "shell/wx/pictures.h"
#include "shell/wx/tool_dialogs.h"
#include "shell/wx/wx_text.h"

namespace qen {

namespace {

/* a tree item's data: whether it is a problem item and its reference, and
   the value a stopped run's snapshot gave the item */
struct ItemData : public wxTreeItemData {
  bool problem = false;
  ProblemData data{nullptr, 0};
  bool hasValue = false;
  std::string value;
};

void addNodes(wxTreeCtrl *tree, const wxTreeItemId &parent, const std::vector<EntityNode> &nodes) {
  for (const EntityNode &n : nodes) {
    // The tree control takes ownership of the item data and frees it with its item, so nothing
    // here deletes it.
    auto *d = new ItemData;
    d->problem = n.problem;
    d->data = n.data;
    d->hasValue = n.hasValue;
    d->value = n.value;
    int image = pictureImage(n.image);
    wxTreeItemId id = tree->AppendItem(parent, wxs(n.text), image, image, d);
    addNodes(tree, id, n.children);
    // Expanded only after the recursion has added the children, since an item without children has
    // nothing to open.
    if (n.expanded && !n.children.empty()) tree->Expand(id);
  }
}
} // namespace

// The pane constructed last; the destructor resets it only when it still points to the pane being
// destroyed, so a newer pane stays registered.
EntitiesPane *EntitiesPane::instance_ = nullptr;

EntitiesPane::EntitiesPane(wxWindow *parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, parent->GetClientSize()) {
  instance_ = this;
  combo_ = new wxBitmapComboBox(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                wxCB_READONLY);
  first_ = new wxButton(this, wxID_ANY, "|<", wxDefaultPosition, wxSize(20, -1), wxBU_EXACTFIT);
  prev_ = new wxButton(this, wxID_ANY, "<", wxDefaultPosition, wxSize(20, -1), wxBU_EXACTFIT);
  next_ = new wxButton(this, wxID_ANY, ">", wxDefaultPosition, wxSize(20, -1), wxBU_EXACTFIT);
  label_ = new wxStaticText(this, wxID_ANY, "0/0", wxDefaultPosition, wxDefaultSize,
                            wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
  tabs_ = new wxNotebook(this, wxID_ANY, wxDefaultPosition, GetClientSize());
  tree_ = new wxTreeCtrl(tabs_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                         wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT | wxTR_LINES_AT_ROOT);
  // The root is hidden and stays for the pane's life: refills delete only its children. Items
  // directly below it are the top level, which the tip and activation handlers recognise by
  // comparing the parent with the root.
  tree_->AddRoot("entities");
  tree_->AssignImageList(newPictureList());
  // a list created at the toolkit's default size asks for that much room
  // (400 x 170) however narrow its pane: an explicit size asks for less
  list_ = new wxListCtrl(tabs_, wxID_ANY, wxDefaultPosition, wxSize(100, 100),
                         wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL | wxLC_SORT_ASCENDING);
  list_->AssignImageList(newPictureList(), wxIMAGE_LIST_SMALL);
  list_->InsertColumn(0, "Names", wxLIST_FORMAT_LEFT, 200);
  tabs_->AddPage(tree_, "Entities", true);
  tabs_->AddPage(list_, "A --> Z");

  auto *nav = new wxBoxSizer(wxHORIZONTAL);
  nav->Add(first_, 0);
  nav->Add(prev_, 0);
  nav->Add(label_, 1, wxALIGN_CENTER_VERTICAL);
  nav->Add(next_, 0);
  auto *s = new wxBoxSizer(wxVERTICAL);
  s->Add(combo_, 0, wxEXPAND | wxALL, 2);
  s->Add(nav, 0, wxEXPAND | wxLEFT | wxRIGHT, 2);
  s->Add(tabs_, 1, wxEXPAND | wxALL, 2);
  SetSizer(s);

  first_->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { navigate(NavFirst); });
  prev_->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { navigate(NavPrevious); });
  next_->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { navigate(NavNext); });
  combo_->Append("Most recent entities");
  combo_->SetSelection(0);
  updateSolutionNavigator();

  tree_->Bind(wxEVT_TREE_ITEM_GETTOOLTIP, &EntitiesPane::onTreeTip, this);
  tree_->Bind(wxEVT_TREE_ITEM_ACTIVATED, &EntitiesPane::onTreeActivated, this);
  tree_->Bind(wxEVT_TREE_SEL_CHANGED, &EntitiesPane::onTreeSelected, this);
  // the one column as wide as the list (it is sized only once its tab is shown)
  list_->Bind(wxEVT_SIZE, [this](wxSizeEvent &e) {
    e.Skip();
    // The column follows the client width less 8 pixels but never goes under 20: a width of 200
    // gives 192, a width of 10 gives 20.
    list_->SetColumnWidth(0, std::max(20, list_->GetClientSize().x - 8));
  });
  // the mouse on a name shows its value (the rows are the list's main window's)
  // (on its entry too: a pointer that comes in with one move brings no motion)
  auto nameTip = [this](wxMouseEvent &e) {
    e.Skip();
    int flags = 0;
    wxPoint at = list_->ScreenToClient(listRows()->ClientToScreen(e.GetPosition()));
    long item = list_->HitTest(at, flags);
    // Motion within one row ends here, so a value is evaluated once per row entered. -1 stands for
    // no row; refilling or clearing the list sets it back to -1, as the same index may then carry
    // another name.
    if (item == listTipItem_) return;
    listTipItem_ = item;
    std::string tip = item >= 0 ? valueTip(utf8(list_->GetItemText(item)), false) : std::string();
    if (tip.empty()) listRows()->UnsetToolTip();
    else listRows()->SetToolTip(wxs(tip));
  };
  listRows()->Bind(wxEVT_MOTION, nameTip);
  listRows()->Bind(wxEVT_ENTER_WINDOW, nameTip);
  listRows()->Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent &e) {
    e.Skip();
    listTipItem_ = -1;
    listRows()->UnsetToolTip();
  });
  list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent &e) { openEntity(utf8(e.GetText())); });
  list_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent &e) {
    // Selections raised while the list is being rebuilt are not the user's and must not move the
    // editor.
    if (!filling_ && onFindName) onFindName(utf8(e.GetText()));
  });
  combo_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent &) {
    std::string n = utf8(combo_->GetStringSelection());
    // Index 0 is never looked up, whatever it holds; after construction it is the caption. An
    // entry of one space is skipped as well.
    if (combo_->GetSelection() > 0 && n != " " && onFindName) onFindName(n);
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent &e) {
    e.Skip();
    list_->SetColumnWidth(0, std::max(20, list_->GetClientSize().x - 8));
    // the label only when the pane is at least 60 pixels wide
    label_->Show(GetClientSize().x >= 60);
    // Deferred because the sizer lays out the label only after this handler has returned and the
    // skipped event has gone on; called directly, the navigator would measure its text against the
    // old label width.
    CallAfter([this] { updateSolutionNavigator(); });
  });
}

wxWindow *EntitiesPane::listRows() const {
  // the toolkit's list draws its rows in a child window of its own (it has no header here)
  const wxWindowList &c = list_->GetChildren();
  return c.empty() ? static_cast<wxWindow *>(list_) : c.front();
}

EntitiesPane::~EntitiesPane() {
  if (instance_ == this) instance_ = nullptr;
}

void EntitiesPane::updateSolutionNavigator() {
  // Without a run context the pane counts as executing, which gives the navigator its disabled
  // state.
  bool executing = !rc_ || rc_->executing;
  bool problem = rc_ && rc_->model.load() && rc_->runProblem();
  SnapshotStore *store = snapshots ? snapshots() : nullptr;
  int count = store ? static_cast<int>(store->snapshot.solutions.size()) : 0;
  int current = rc_ ? rc_->selectedSolution : 1;
  int width = label_->GetClientSize().x;
  // The callback tells the navigator whether a candidate text fits the label. Before the first
  // layout the width can be 0, and then every text is accepted.
  NavigatorView v = navigatorView(executing, problem, count, current, [&](const std::string &t) {
    return width <= 0 || label_->GetTextExtent(wxs(t)).x <= width;
  });
  label_->SetLabel(wxs(v.label));
  first_->Enable(v.first);
  prev_->Enable(v.previous);
  next_->Enable(v.next);
}

wxComboBox *EntitiesPane::recentEntities() const { return combo_; }

void EntitiesPane::setRecentEntities(const std::vector<std::string> &items, int selected) {
  combo_->Clear();
  recentImages_.clear();
  for (const std::string &i : items) {
    // the picture the name list shows for the same name
    long k = list_->FindItem(-1, wxs(i), false);
    int image = -1;
    // FindItem can match a name that differs in case, so the row's picture is taken only when the
    // texts are identical.
    if (k >= 0 && utf8(list_->GetItemText(k)) == i) {
      wxListItem item;
      item.SetId(k);
      item.SetMask(wxLIST_MASK_IMAGE);
      if (list_->GetItem(item)) image = item.GetImage();
    }
    // Pushed for every entry, -1 when there is no picture, so that recentImages_ keeps the same
    // indexes as the combo.
    recentImages_.push_back(image);
    combo_->Append(wxs(i), image >= 0 ? pictureBitmap(image) : wxNullBitmap);
  }
  if (selected >= 0 && selected < static_cast<int>(items.size())) combo_->SetSelection(selected);
}

void EntitiesPane::navigate(int button) {
  // Stepping is refused while a model executes, and also when there is no snapshot store or no
  // problem that was run.
  if (!rc_ || rc_->executing) return;
  SnapshotStore *store = snapshots ? snapshots() : nullptr;
  void *p = rc_->runProblem();
  if (!store || !p) return;
  std::pair<void *, void *> handles = solutionHandles ? solutionHandles(p) : std::pair<void *, void *>();
  // While matrixOptBusy is set the model is passed on as null, so the selection callback below
  // does not get hold of it.
  TRNMmodel *m = rc_->matrixOptBusy ? nullptr : rc_->model.load();
  // The selected solution is handed over by address, since it lives in the run context and the
  // navigator and other views read it there. The callback holds its own copies of the model
  // pointer and of the solved problem.
  navigatorPressed(static_cast<NavigatorButton>(button), *store, p, handles.first, handles.second,
                   &rc_->selectedSolution,
                   [m, solved = runModelProblem_] {
                     // the module answers for the model's problem that was solved
                     ProblemScope scope(m, solved);
                     tellModuleOfSelection(m);
                   },
                   onSolutionsChanged);
  updateSolutionNavigator();
}

void EntitiesPane::fill() {
  if (!rc_) return;
  TRNMmodel *m = rc_->model.load();
  ModelInformation info;
  if (m && !rc_->executing) info.load(m);
  // While a model executes or none is loaded, info stays at its defaults and the solved problem
  // goes back to the null reference; fillFrom then builds an empty tree and list.
  runModelProblem_ = m && !rc_->executing ? findRunModelProblem(m, info, rc_->runProblem(), rc_->masterProblem())
                                          : ProblemData{nullptr, 0};
  fillFrom(m, info, rc_->runModelName.empty() ? rc_->modelBase : rc_->runModelName);
}

void EntitiesPane::fillFrom(TRNMmodel *m, const ModelInformation &info, const std::string &file) {
  EntityTree t;
  std::function<int(const std::string &)> imageOf;
  // the model is read only while none runs (a stopped run comes as a snapshot)
  if (m && rc_ && !rc_->executing) {
    // the model's "zerotol" is the tolerance every displayed value keeps
    rc_->zeroTolerance = info.zeroTolerance;
    if (onZeroTolerance) onZeroTolerance(info.zeroTolerance);
    ModelLookup lookup = modelLookup(m);
    // Only the part after the last slash names the model: "plans/mix.txt" becomes "mix.txt", and a
    // name without a slash is kept whole.
    std::string name = file;
    size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    // The lookup is captured by value because showTree calls this function after the block has
    // ended. When the block is skipped the function stays empty, but the name list is empty too,
    // so it is not called.
    imageOf = [lookup](const std::string &n) { return identifierKind(n, lookup); };
    t = buildEntityTree(m, info, name, imageOf);
  }
  // Values copied from an earlier stopped run do not belong to the new tree, so they are dropped
  // before it is shown.
  snapshotValues_.clear();
  copiesValid_ = false;
  showTree(t, imageOf);
}

void EntitiesPane::showSnapshot(const EntitySnapshot &s) {
  snapshotValues_ = s.values;
  copiesValid_ = true;
  // The lambda refers to the caller's snapshot, which is enough because showTree uses it only
  // before returning. A listed name without a recorded picture gets ImageNone.
  showTree(s.tree, [&](const std::string &n) {
    auto i = s.nameImages.find(n);
    return i == s.nameImages.end() ? static_cast<int>(ImageNone) : i->second;
  });
}

void EntitiesPane::showTree(const EntityTree &t, const std::function<int(const std::string &)> &imageOf) {
  // Deleting and inserting items can raise selection events; the flag must stay set until both
  // controls are complete. The freeze keeps the half-built state off the screen.
  filling_ = true;
  tree_->Freeze();
  list_->Freeze();
  // the items the user opened stay open in the new tree (each stop of the debugger refills it)
  std::set<std::string> opened;
  walkItems(tree_->GetRootItem(), std::string(), [&](const wxTreeItemId &id, const std::string &path) {
    // Items are remembered by path of texts because their ids end with the deletion below.
    if (tree_->IsExpanded(id)) opened.insert(path);
  });
  tree_->DeleteChildren(tree_->GetRootItem());
  list_->DeleteAllItems();
  listTipItem_ = -1;
  addNodes(tree_, tree_->GetRootItem(), t.items);
  // This comes on top of what addNodes has expanded, so an item opens when it was open before or
  // when the new tree asks for it. An item that has lost its children is left alone.
  walkItems(tree_->GetRootItem(), std::string(), [&](const wxTreeItemId &id, const std::string &path) {
    if (opened.count(path) && tree_->ItemHasChildren(id)) tree_->Expand(id);
  });
  long k = 0;
  for (const std::string &n : t.names) list_->InsertItem(k++, wxs(n), pictureImage(imageOf(n)));
  list_->Thaw();
  tree_->Thaw();
  filling_ = false;
  updateSolutionNavigator();
}

void EntitiesPane::walkItems(const wxTreeItemId &parent, const std::string &path,
                             const std::function<void(const wxTreeItemId &, const std::string &)> &visit) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = tree_->GetFirstChild(parent, cookie); c.IsOk(); c = tree_->GetNextChild(parent, cookie)) {
    // The path joins the texts with a control character: "x" below "Sets" gives "\x01Sets\x01x".
    // Siblings with the same text share one path, so if one was open, both are opened after a
    // refill.
    std::string p = path + '\x01' + utf8(tree_->GetItemText(c));
    visit(c, p);
    walkItems(c, p, visit);
  }
}

void EntitiesPane::clear() {
  snapshotValues_.clear();
  copiesValid_ = false;
  filling_ = true;
  tree_->DeleteChildren(tree_->GetRootItem());
  list_->DeleteAllItems();
  listTipItem_ = -1;
  filling_ = false;
  // The entity window is told only if it exists; clearing the pane must not be what creates it.
  if (TextViewDialog *d = ToolDialogs::held().textViewIfMade()) d->modelGone();
  forgetCurrentProblem();
  updateSolutionNavigator();
}

std::string EntitiesPane::valueTip(const std::string &name, bool tree, const std::string *copied) const {
  if (!rc_ || !rc_->model.load()) return std::string();
  std::string v;
  if (rc_->executing) {
    // a run stopped in the debugger or paused: the value its snapshot copied
    auto listed = snapshotValues_.find(name);
    // The list finds its copy by name, while a tree item brings its own through the parameter,
    // since one name can have different values under different problem items.
    if (!tree && listed != snapshotValues_.end()) copied = &listed->second;
    // After releaseSnapshot the copies are still stored but no longer shown; the tip then reads as
    // not available, as it does for a name that was never copied.
    v = copied && copiesValid_ ? *copied : kValueNotAvailable;
  } else {
    RunValueTexts values(*rc_);
    v = values.evaluateText(name, TextSummary);
  }
  // the tree shows no tip for a name it cannot evaluate; the list shows the message
  if (tree && (v == "Parse error." || v.compare(0, 8, "Symbol `") == 0)) return std::string();
  std::string decl = declaration ? declaration(name) : std::string();
  // A name x with the declaration "real x" and the value 5 gives "x", "real x", an empty line and
  // "5". With an empty value the text ends after the declaration, without the blank line.
  if (!decl.empty()) return name + "\n" + decl + (v.empty() ? "" : "\n\n") + v;
  return v;
}

ProblemData EntitiesPane::problemOf(const wxTreeItemId &item) const {
  // The walk starts at the item itself, so a problem item yields its own reference. It stops
  // before the root, which carries no data.
  for (wxTreeItemId p = item; p.IsOk() && p != tree_->GetRootItem(); p = tree_->GetItemParent(p)) {
    auto *d = static_cast<ItemData *>(tree_->GetItemData(p));
    if (d && d->problem) return d->data;
  }
  return ProblemData{nullptr, 0};
}

void EntitiesPane::onTreeTip(wxTreeEvent &e) {
  wxTreeItemId id = e.GetItem();
  // Asking again for the item just opened gives no tip; the first request for another item clears
  // the mark, and from then on the opened item shows tips again.
  if (id == openedItem_) return;
  openedItem_ = wxTreeItemId();
  // only leaves with a parent: no section label, no model item
  if (!id.IsOk() || tree_->ItemHasChildren(id) || tree_->GetItemParent(id) == tree_->GetRootItem()) return;
  // the value in the problem of the nearest problem item above
  TRNMmodel *m = rc_ && !rc_->executing ? rc_->model.load() : nullptr;
  // Must live until valueTip has returned, as the name is evaluated in the problem it sets. While
  // a model executes m is null and the tip comes from the copied value.
  ProblemScope scope(m, problemOf(id));
  auto *d = static_cast<ItemData *>(tree_->GetItemData(id));
  std::string tip = valueTip(utf8(tree_->GetItemText(id)), true, d && d->hasValue ? &d->value : nullptr);
  if (!tip.empty()) e.SetToolTip(wxs(tip));
}

void EntitiesPane::openEntity(const std::string &name) {
  // Opening is silently ignored without a model and during a run, a stopped or paused one
  // included, since executing is still set then.
  if (!rc_ || !rc_->model.load() || rc_->executing) return;
  // the value tip of the item goes: the window it opened shows the value now
  tree_->UnsetToolTip();
  listRows()->UnsetToolTip();
  if (TextViewDialog *d = ToolDialogs::held().textView()) d->showEntity(name);
}

void EntitiesPane::onTreeActivated(wxTreeEvent &e) {
  wxTreeItemId id = e.GetItem();
  if (!id.IsOk() || tree_->ItemHasChildren(id) || tree_->GetItemParent(id) == tree_->GetRootItem()) return;
  auto *d = static_cast<ItemData *>(tree_->GetItemData(id));
  // A problem item without children passes the leaf test above, yet it is no entity to open.
  if (d && d->problem) return;
  TRNMmodel *m = rc_ && !rc_->executing ? rc_->model.load() : nullptr;
  ProblemScope scope(m, problemOf(id));
  // Set before the window opens, so that a tip request arriving for this item afterwards is
  // already refused by onTreeTip.
  openedItem_ = id;
  openEntity(utf8(tree_->GetItemText(id)));
}

void EntitiesPane::onTreeSelected(wxTreeEvent &e) {
  wxTreeItemId id = e.GetItem();
  if (filling_ || !id.IsOk() || !onFindName) return;
  std::string n = utf8(tree_->GetItemText(id));
  // An item whose text is a single space has no name to find.
  if (n != " ") onFindName(n);
}

// Writes one key=value line per aspect, with '|' between entries. Line breaks inside tooltips are
// turned into '|' as well, so that a tip cannot spill into the next key.
std::string EntitiesPane::testState() const {
  std::ostringstream o;
  o << "entitytab=" << tabs_->GetSelection() << "\n";
  o << "navigator=" << utf8(label_->GetLabel()) << " " << first_->IsEnabled() << prev_->IsEnabled()
    << next_->IsEnabled() << "\n";
  // the tree's items, indented by depth, with the screen rectangle of those shown
  o << "entitytree=";
  // A std::function, because the lambda has to call itself by name for the children.
  std::function<void(const wxTreeItemId &, int)> walk = [&](const wxTreeItemId &p, int depth) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree_->GetFirstChild(p, cookie); c.IsOk(); c = tree_->GetNextChild(p, cookie)) {
      o << std::string(static_cast<size_t>(depth), '.') << utf8(tree_->GetItemText(c));
      wxRect r;
      // Only items really on screen get a rectangle: the tree's tab must be showing and the item
      // scrolled into view. The others are listed by text alone.
      if (tree_->IsShownOnScreen() && tree_->IsVisible(c) && tree_->GetBoundingRect(c, r, true)) {
        wxPoint s = tree_->ClientToScreen(r.GetPosition());
        o << "@" << s.x << "," << s.y << "," << r.width << "," << r.height;
      }
      o << "|";
      walk(c, depth + 1);
    }
  };
  walk(tree_->GetRootItem(), 0);
  o << "\n";
  // the tooltip the tree took from the item under the mouse
  o << "entitytip=";
  if (wxToolTip *t = tree_->GetToolTip()) {
    std::string tip = utf8(t->GetTip());
    for (char &c : tip)
      if (c == '\n') c = '|';
    o << tip;
  }
  o << "\n";
  o << "recententities=";
  // The constructor's caption has no entry in recentImages_, so it prints -1 here.
  for (unsigned k = 0; k < combo_->GetCount(); ++k)
    o << utf8(combo_->GetString(k)) << ":" << (k < recentImages_.size() ? recentImages_[k] : -1) << "|";
  o << "\n";
  o << "entitylisttip=";
  if (wxToolTip *t = listRows()->GetToolTip()) {
    std::string tip = utf8(t->GetTip());
    for (char &c : tip)
      if (c == '\n') c = '|';
    o << tip;
  }
  o << "\n";
  // the name list's rows shown, with their screen rectangles
  o << "entitynamerects=";
  for (long k = 0; k < list_->GetItemCount(); ++k) {
    wxRect r;
    if (list_->IsShownOnScreen() && list_->GetItemRect(k, r, wxLIST_RECT_LABEL)) {
      wxPoint p = list_->ClientToScreen(r.GetPosition());
      o << utf8(list_->GetItemText(k)) << "@" << p.x << "," << p.y << "," << r.width << "," << r.height << "|";
    }
  }
  o << "\n";
  o << "entitynames=";
  for (long k = 0; k < list_->GetItemCount(); ++k) o << utf8(list_->GetItemText(k)) << "|";
  o << "\n";
  // the picture of each item of the tree and of the name list
  o << "entityimages=";
  std::function<void(const wxTreeItemId &)> pictures = [&](const wxTreeItemId &p) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree_->GetFirstChild(p, cookie); c.IsOk(); c = tree_->GetNextChild(p, cookie)) {
      o << utf8(tree_->GetItemText(c)) << ":" << tree_->GetItemImage(c) << "|";
      pictures(c);
    }
  };
  pictures(tree_->GetRootItem());
  o << "\n";
  o << "entitynameimages=";
  for (long k = 0; k < list_->GetItemCount(); ++k) {
    wxListItem item;
    item.SetId(k);
    item.SetMask(wxLIST_MASK_IMAGE);
    list_->GetItem(item);
    o << utf8(list_->GetItemText(k)) << ":" << item.GetImage() << "|";
  }
  o << "\n";
  // The entity window's own state follows last, and only when that window has been made.
  if (TextViewDialog *d = ToolDialogs::held().textViewIfMade()) o << d->testState();
  return o.str();
}

} // namespace qen
