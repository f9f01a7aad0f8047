/*
** The project pane's window over the core's ProjectPane.
*/
#include "project_pane.h"

#include <wx/dcmemory.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <sstream>

#include "document.h"
#include "editor.h"
#include "ids.h"
#include "main_frame.h"
#include "sinks.h"
#include "run/wx/run_driver.h"
#include "run_context.h"

namespace qen {

/* The run options: the frame's once it has them, the pane's own until then. */
class ProjectPaneWindow::Options : public ProjectOptions {
public:
  // Not owned here, and null until setOptions is called. From then on current and store both
  // forward to it, and own is no longer read or written.
  ProjectOptions *target = nullptr;
  std::vector<std::pair<std::string, std::string>> own;
  // Makes one entry for each name in kProjectOptionNames, "0" for a switch and "" for
  // "parameters", so the fallback holds the full set before anything is stored.
  Options() {
    for (const char *n : kProjectOptionNames) own.emplace_back(n, std::string(n) == "parameters" ? "" : "0");
  }
  std::vector<std::pair<std::string, std::string>> current() const override {
    return target ? target->current() : own;
  }
  // Without a target, values are merged by name into own: an option missing from e keeps its
  // value, and a name that own does not have is dropped.
  void store(const std::vector<std::pair<std::string, std::string>> &e) override {
    if (target) {
      target->store(e);
      return;
    }
    for (const auto &kv : e)
      for (auto &o : own)
        if (o.first == kv.first) o.second = kv.second;
  }
};

namespace {

// Ties a tree node to its model item. The tree control deletes this object with its node, but the
// item belongs to the core's project tree, so the pointer holds as long as the model keeps the
// item.
class ItemData : public wxTreeItemData {
public:
  explicit ItemData(ProjectItem *i) : item(i) {}
  ProjectItem *item;
};

/* The node pictures: 32 of 16 x 16, then the same with the red arrow of a
   file stored with its absolute path. */
wxImageList *makeImages() {
  // index is the picture's place among the first 32, colour is 0xRRGGBB, and an empty letter draws
  // just the frame.
  struct Pic { int index; const char *letter; unsigned colour; };
  static const Pic pics[] = {
      {0, "P", 0x3060A0}, {1, "", 0xE0B040}, {2, "fx", 0x2080D0}, {3, "F", 0x40A040},
      {4, "#", 0x806040}, {5, "", 0xA0A0A0}, {6, "!", 0xE0C000}, {7, "K", 0x806000},
      {8, "|", 0x4080C0}, {9, "^", 0x30A0A0}, {10, "C", 0x6040C0}, {11, "B", 0x4060A0},
      {13, "#", 0x208040}, {14, "X", 0x20A040}, {16, "T", 0x707070}, {17, "W", 0x2060E0},
      {20, ">", 0x303030}};
  auto *list = new wxImageList(16, 16, true, 64);
  // The order of adding fixes the index: picture k is at k, its arrowed twin at k + 32. Numbers
  // without a Pic entry still get a blank bitmap, since leaving one out would shift all later
  // indexes.
  for (int overlay = 0; overlay < 2; ++overlay) {
    for (int k = 0; k < 32; ++k) {
      wxBitmap bmp(16, 16);
      wxMemoryDC dc(bmp);
      dc.SetBackground(*wxWHITE_BRUSH);
      dc.Clear();
      for (const Pic &p : pics) {
        if (p.index != k) continue;
        // Splits 0xRRGGBB into its bytes: 0x3060A0 gives red 0x30, green 0x60 and blue 0xA0.
        wxColour c((p.colour >> 16) & 0xFF, (p.colour >> 8) & 0xFF, p.colour & 0xFF);
        dc.SetPen(wxPen(c));
        dc.SetBrush(k == 1 ? wxBrush(c) : *wxWHITE_BRUSH);
        if (k == 1) {
          dc.DrawRectangle(1, 4, 14, 10);
          dc.DrawRectangle(1, 2, 6, 3);
        } else {
          dc.DrawRectangle(2, 1, 12, 14);
          dc.SetFont(wxFont(6, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
          dc.SetTextForeground(c);
          dc.DrawText(p.letter, 4, 3);
        }
      }
      if (overlay) {
        dc.SetPen(*wxRED_PEN);
        dc.SetBrush(*wxRED_BRUSH);
        wxPoint arrow[] = {{0, 15}, {6, 15}, {0, 9}};
        dc.DrawPolygon(3, arrow);
      }
      // A bitmap must be out of the DC before it is used elsewhere, so it is deselected before the
      // list takes it. White is the mask colour, which makes the background transparent.
      dc.SelectObject(wxNullBitmap);
      list->Add(bmp, *wxWHITE);
    }
  }
  return list;
}

// Hands files dropped from outside to the pane. The tree owns this target and is itself a child of
// the pane, so w_ outlives it. The point is in the tree's client coordinates, as HitTest in
// dropFiles expects.
class FileDrop : public wxFileDropTarget {
public:
  explicit FileDrop(ProjectPaneWindow *w) : w_(w) {}
  bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString &files) override {
    w_->dropFiles(wxPoint(x, y), files);
    return true;
  }

private:
  ProjectPaneWindow *w_;
};

wxString wxFilter(const std::string &filter) {
  /* "A|a|B|b||": the toolkit takes it without the closing bars */
  std::string f = filter;
  while (!f.empty() && f.back() == '|') f.pop_back();
  return toWx(f);
}

} // namespace

// options_ has to exist before pane_ is made, because the core pane is given a reference to it.
// The first refresh comes last, when the tree has its pictures and handlers.
ProjectPaneWindow::ProjectPaneWindow(wxWindow *parent, MainFrame *frame)
    : wxPanel(parent, wxID_ANY), frame_(frame), options_(new Options) {
  pane_.reset(new ProjectPane(*this, *options_));
  tree_ = new wxTreeCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(100, 100),
                         wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_EDIT_LABELS | wxTR_SINGLE);
  // AssignImageList passes ownership of the list to the tree; with SetImageList it would have to
  // be deleted here.
  tree_->AssignImageList(makeImages());
  auto *s = new wxBoxSizer(wxVERTICAL);
  s->Add(tree_, 1, wxEXPAND | wxALL, 10);
  SetSizer(s);
  tree_->SetDropTarget(new FileDrop(this));
  tree_->Bind(wxEVT_TREE_ITEM_MENU, [this](wxTreeEvent &e) {
    wxPoint at = e.GetPoint();
    if (at == wxDefaultPosition) {  /* from the keyboard: below the node's text */
      wxRect r;
      tree_->ScrollTo(e.GetItem());
      if (tree_->GetBoundingRect(e.GetItem(), r, true)) at = r.GetBottomLeft();
    }
    contextMenu(e.GetItem(), at);
  });
  tree_->Bind(wxEVT_TREE_KEY_DOWN, &ProjectPaneWindow::onKey, this);
  tree_->Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &ProjectPaneWindow::onBeginEdit, this);
  tree_->Bind(wxEVT_TREE_END_LABEL_EDIT, &ProjectPaneWindow::onEndEdit, this);
  tree_->Bind(wxEVT_TREE_ITEM_ACTIVATED, &ProjectPaneWindow::onActivate, this);
  tree_->Bind(wxEVT_TREE_ITEM_EXPANDED, [this](wxTreeEvent &e) { onExpandChange(e, true); });
  tree_->Bind(wxEVT_TREE_ITEM_COLLAPSED, [this](wxTreeEvent &e) { onExpandChange(e, false); });
  tree_->Bind(wxEVT_TREE_BEGIN_DRAG, &ProjectPaneWindow::onBeginDrag, this);
  tree_->Bind(wxEVT_TREE_END_DRAG, &ProjectPaneWindow::onEndDrag, this);
  refresh();
}

// Empties the tree while the members its handlers use still exist. The flag keeps any expand or
// collapse event sent meanwhile from changing the model.
ProjectPaneWindow::~ProjectPaneWindow() {
  rebuilding_ = true;
  tree_->DeleteAllItems();
}

// Swaps the pointer alone: values held in the pane's own list are not copied to the new target.
void ProjectPaneWindow::setOptions(ProjectOptions *options) { options_->target = options; }

// Null for an invalid id and for the root shown when there is no project, which carries no data.
// The handlers rely on this to ignore clicks on empty space and on that root.
ProjectItem *ProjectPaneWindow::itemOf(const wxTreeItemId &id) const {
  if (!id.IsOk()) return nullptr;
  auto *d = static_cast<ItemData *>(tree_->GetItemData(id));
  return d ? d->item : nullptr;
}

// Adds the item and, by recursion, everything below it; an invalid parent makes it the root. The
// const_cast is needed because the handlers later change the item through its node.
void ProjectPaneWindow::addNode(const wxTreeItemId &parent, const ProjectItem *item) {
  int image = item->kind() == ItemKind::Project ? 0
              : item->kind() == ItemKind::Section ? 1
                                                  : ProjectTree::imageForFile(item->storedPath());
  // Selects the arrowed half of the image list: picture 3 becomes 35.
  if (ProjectTree::hasAbsoluteOverlay(item)) image += 32;
  auto *data = new ItemData(const_cast<ProjectItem *>(item));
  wxTreeItemId id = parent.IsOk() ? tree_->AppendItem(parent, toWx(item->text()), image, image, data)
                                  : tree_->AddRoot(toWx(item->text()), image, image, data);
  for (const auto &c : item->children()) addNode(id, c.get());
  // Expanding has to wait until the children are in, since a node without children cannot be
  // expanded.
  if (item->expanded() && tree_->ItemHasChildren(id)) tree_->Expand(id);
}

// Rebuilds the whole tree from the model, which is the way a change in the model becomes visible.
// Earlier wxTreeItemIds are invalid afterwards, so code that continues later must keep the
// ProjectItem and look its node up again. rebuilding_ stops the expand events of addNode from
// being written back as if the user had caused them.
void ProjectPaneWindow::refresh() {
  rebuilding_ = true;
  tree_->Freeze();
  tree_->DeleteAllItems();
  if (const ProjectItem *p = pane_->tree().projectItem()) addNode(wxTreeItemId(), p);
  else tree_->AddRoot(ProjectTree::kNoProjectText, 0, 0);
  tree_->Thaw();
  rebuilding_ = false;
}

// Returns false for an id that is not a project command, so that the caller can tell it was not
// handled. A known one refreshes the tree whatever its outcome.
bool ProjectPaneWindow::command(int id) {
  bool known = true;
  switch (id) {
  case ids::ProjectNew: pane_->onNewProject(); break;
  case ids::ProjectOpen: pane_->onOpenProject(); break;
  case ids::ProjectClose: pane_->onCloseProject(); break;
  case ids::ProjectSave: pane_->saveProject(); break;
  case ids::ProjectSaveAs: pane_->saveProjectAs(); break;
  default: known = false;
  }
  if (known) refresh();
  return known;
}

// Numbers 3 and 4 depend on the node: Save and Save As for the project, rename and remove for a
// file or folder. The switch below must therefore test the item again.
void ProjectPaneWindow::contextMenu(const wxTreeItemId &id, const wxPoint &at) {
  ProjectItem *item = itemOf(id);
  if (!item) return;
  wxMenu menu;
  if (item->kind() == ItemKind::File) {
    menu.Append(3, "Rena&me...");
    menu.Append(4, "&Remove from Project");
  } else {
    menu.Append(1, "Add &Files...");
    menu.Append(2, "Add Fo&lder");
    menu.AppendSeparator();
    if (item->isProject()) {
      menu.Append(3, "&Save");
      menu.Append(4, "Save &As...");
    } else {
      menu.Append(3, "Rena&me Folder...");
      menu.Append(4, "&Remove Folder from Project");
    }
  }
  // Records the labels for testState while the menu is up, for a file "Rename...|Remove from
  // Project|". The menu call blocks until a choice is made, so the text is cleared right after it.
  openMenu_.clear();
  for (wxMenuItem *mi : menu.GetMenuItems())
    if (!mi->IsSeparator()) openMenu_ += fromWx(mi->GetItemLabelText()) + "|";
  int chosen = tree_->GetPopupMenuSelectionFromUser(menu, at);
  openMenu_.clear();
  // A null container stands for the project's top level. Choices 1 and 2 are not offered on a
  // file, so otherwise it is a folder here.
  ProjectItem *container = item->isProject() ? nullptr : item;
  switch (chosen) {
  case 1:
    pane_->addFiles(container);
    refresh();
    break;
  case 2: {
    // The refresh has to come before the rename, because beginRename searches the tree for the new
    // folder's node.
    ProjectItem *f = pane_->addFolder(container);
    refresh();
    /* after the menu has given the focus back, or the edit would end at once */
    CallAfter([this, f] { CallAfter([this, f] { beginRename(f); }); });
    break;
  }
  case 3:
    if (item->isProject()) {
      pane_->saveProject();
      refresh();
    } else {
      CallAfter([this, item] { CallAfter([this, item] { beginRename(item); }); });
    }
    break;
  case 4:
    if (item->isProject()) pane_->saveProjectAs();
    else pane_->removeWithQuestion(item, true);
    refresh();
    break;
  default: break;
  }
}

// Finds the node by its item pointer, since a refresh may have replaced all ids since the request.
// When no node carries the item, nothing is edited.
void ProjectPaneWindow::beginRename(ProjectItem *item) {
  if (!ProjectPane::canRename(item)) return;
  std::vector<wxTreeItemId> todo{tree_->GetRootItem()};
  while (!todo.empty()) {
    wxTreeItemId id = todo.back();
    todo.pop_back();
    if (!id.IsOk()) continue;
    if (itemOf(id) == item) {
      tree_->SelectItem(id);
      tree_->EnsureVisible(id);
      tree_->EditLabel(id);
      return;
    }
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree_->GetFirstChild(id, cookie); c.IsOk(); c = tree_->GetNextChild(id, cookie))
      todo.push_back(c);
  }
}

// Vetoes the edit of a node that may not be renamed. Otherwise the box's text is replaced, at once
// if the edit control already exists during this event, or else after the event, when the tree has
// made it.
void ProjectPaneWindow::onBeginEdit(wxTreeEvent &e) {
  ProjectItem *item = itemOf(e.GetItem());
  if (!ProjectPane::canRename(item)) {
    e.Veto();
    return;
  }
  /* a file's edit box holds its name alone */
  if (wxTextCtrl *edit = tree_->GetEditControl()) edit->SetValue(toWx(item->labelText()));
  else CallAfter([this, item] {
    if (wxTextCtrl *ed = tree_->GetEditControl()) ed->SetValue(toWx(item->labelText()));
  });
}

// The typed text goes to the model, and the refresh then shows what the model made of it. This is
// deferred because refresh deletes every node, including the one whose event is still being
// handled.
void ProjectPaneWindow::onEndEdit(wxTreeEvent &e) {
  ProjectItem *item = itemOf(e.GetItem());
  e.Veto();  /* the labels are always the model's texts */
  if (e.IsEditCancelled() || !item) return;
  std::string text = fromWx(e.GetLabel());
  CallAfter([this, item, text] {
    pane_->endRename(item, text);
    refresh();
  });
}

// Delete and F2 act on the selected file or folder. While a label is being edited, keys are passed
// on, so that Delete removes a character and not the item.
void ProjectPaneWindow::onKey(wxTreeEvent &e) {
  wxTreeItemId id = tree_->GetSelection();
  ProjectItem *item = itemOf(id);
  if (!item || item->isProject() || tree_->GetEditControl()) {
    e.Skip();
    return;
  }
  int k = e.GetKeyCode();
  if (k == WXK_DELETE) {
    // The refresh waits until the tree has finished with this key event, as it deletes the node
    // the event concerns.
    if (pane_->removeWithQuestion(item, false)) CallAfter([this] { refresh(); });
  } else if (k == WXK_F2) {
    CallAfter([this, item] { beginRename(item); });
  } else {
    e.Skip();
  }
}

// Opens a file item through the document manager, silently, and brings its editor to the front. A
// null document or one of another class fails the cast, and then no editor is shown.
void ProjectPaneWindow::openItem(ProjectItem *item) {
  if (!item || item->kind() != ItemKind::File) return;
  std::string path = pane_->tree().fullPath(item);
  wxDocument *doc = frame_->GetDocumentManager()->CreateDocument(toWx(path), wxDOC_SILENT);
  if (auto *qd = dynamic_cast<QenDocument *>(doc))
    if (EditorCtrl *ed = qd->editor()) frame_->showEditor(ed);
}

void ProjectPaneWindow::onActivate(wxTreeEvent &e) {
  ProjectItem *item = itemOf(e.GetItem());
  if (item && item->kind() == ItemKind::File) {
    CallAfter([this, item] { openItem(item); });
    return;  /* handled: the node neither opens nor closes */
  }
  e.Skip();
}

// Keeps the user's open and closed folders in the model, from where addNode restores them at the
// next refresh.
void ProjectPaneWindow::onExpandChange(wxTreeEvent &e, bool expanded) {
  if (rebuilding_) return;
  if (ProjectItem *item = itemOf(e.GetItem())) item->setExpanded(expanded);
}

// The toolkit starts a drag only if the event is allowed, so returning early refuses it.
void ProjectPaneWindow::onBeginDrag(wxTreeEvent &e) {
  ProjectItem *item = itemOf(e.GetItem());
  if (!item || !item->isMovable()) return;  /* the project node is not dragged */
  dragged_ = item;
  e.Allow();
}

// dragged_ is cleared before any test, so a drop on empty space leaves no item behind for a later
// drag. The move itself waits until the tree is done with the event, because refresh deletes its
// nodes.
void ProjectPaneWindow::onEndDrag(wxTreeEvent &e) {
  const ProjectItem *dragged = dragged_;
  dragged_ = nullptr;
  ProjectItem *target = itemOf(e.GetItem());
  if (!dragged || !target) return;
  ProjectItem *d = const_cast<ProjectItem *>(dragged);
  CallAfter([this, d, target] {
    if (pane_->tree().dropItem(d, target)) refresh();
  });
}

void ProjectPaneWindow::dropFiles(const wxPoint &at, const wxArrayString &files) {
  if (!pane_->hasProject()) return;
  int flags = 0;
  // Climbs from the node under the mouse to the nearest container: a drop on a file goes to the
  // folder holding it. The project node and empty space both end as null, the top level.
  ProjectItem *item = itemOf(tree_->HitTest(at, flags));
  while (item && !item->isContainer()) item = item->parent();
  if (item && item->isProject()) item = nullptr;
  for (const wxString &f : files) pane_->tree().addFile(fromWx(f), item, false);
  refresh();
}

int ProjectPaneWindow::showMessageBox(const std::string &text, int kind, int buttons) {
  return frame_->showMessageBox(text, kind, buttons);
}

bool ProjectPaneWindow::chooseSaveFile(const FileDialogSpec &spec, std::string *path) {
  long style = wxFD_SAVE | (spec.promptOverwrite ? wxFD_OVERWRITE_PROMPT : 0);
  // A name containing '*' is a pattern and not a file name, so the dialog then starts with an
  // empty name.
  wxString initial = spec.initialName.find('*') == std::string::npos ? toWx(spec.initialName) : "";
  wxFileDialog dlg(frame_, spec.title.empty() ? wxString("Save As") : toWx(spec.title), "", initial,
                   wxFilter(spec.filter), style);
  if (dlg.ShowModal() != wxID_OK) return false;
  // The dot is searched for after the last slash, so "/a.b/model" counts as having no extension.
  // With no slash at all, npos + 1 wraps to 0 and the whole string is searched.
  std::string p = fromWx(dlg.GetPath());
  /* the default extension when the name has none */
  if (!spec.defaultExtension.empty() && p.find('.', p.rfind('/') + 1) == std::string::npos)
    p += "." + spec.defaultExtension;
  *path = p;
  return !p.empty();
}

// On cancel *paths is left as it was. A multiple selection has to be read with GetPaths, as
// GetPath is meant for single-file dialogs.
bool ProjectPaneWindow::chooseOpenFiles(const FileDialogSpec &spec, std::vector<std::string> *paths) {
  long style = wxFD_OPEN | (spec.mustExist ? wxFD_FILE_MUST_EXIST : 0) | (spec.multiple ? wxFD_MULTIPLE : 0);
  wxFileDialog dlg(frame_, spec.multiple ? "Add Files" : "Open", "", "", wxFilter(spec.filter), style);
  if (dlg.ShowModal() != wxID_OK) return false;
  wxArrayString chosen;
  if (spec.multiple) dlg.GetPaths(chosen);
  else chosen.Add(dlg.GetPath());
  paths->clear();
  for (const wxString &c : chosen) paths->push_back(fromWx(c));
  return !paths->empty();
}

std::vector<std::string> ProjectPaneWindow::openDocuments() {
  std::vector<std::string> out;
  for (wxDocument *d : frame_->GetDocumentManager()->GetDocumentsVector())
    out.push_back(fromWx(d->GetFilename()));  // models, texts and forms
  return out;
}

// The open document with exactly this path, or null. The comparison is plain text equality on the
// fromWx form, so another spelling of the same file does not match.
static wxDocument *documentOf(wxDocManager *m, const std::string &path) {
  for (wxDocument *d : m->GetDocumentsVector())
    if (fromWx(d->GetFilename()) == path) return d;
  return nullptr;
}

// A file that is not open counts as unmodified.
bool ProjectPaneWindow::documentModified(const std::string &path) {
  wxDocument *d = documentOf(frame_->GetDocumentManager(), path);
  return d && d->IsModified();
}

// False when the save fails and also when the file is not open, unlike closeDocument, which
// reports success for a file that is not open.
bool ProjectPaneWindow::saveDocument(const std::string &path) {
  wxDocument *d = documentOf(frame_->GetDocumentManager(), path);
  return d && d->Save();
}

// True means that no document with this path is in the way any more. False means that a run is
// going on or that the document refused to close, and the caller must then leave the file alone.
bool ProjectPaneWindow::closeDocument(const std::string &path) {
  if (busy()) return false;  /* a document is not closed under a running model */
  wxDocument *d = documentOf(frame_->GetDocumentManager(), path);
  if (!d) return true;
  /* the document's own question for a modified one: its edits are not dropped unasked */
  if (!frame_->GetDocumentManager()->CloseDocument(d)) return false;
  frame_->documentsChanged();
  return true;
}

void ProjectPaneWindow::documentRenamed(const std::string &oldPath, const std::string &newPath) {
  if (wxDocument *d = documentOf(frame_->GetDocumentManager(), oldPath)) {
    // The true argument also tells the document's views of the new name, so that their titles
    // follow.
    d->SetFilename(toWx(newPath), true);
    frame_->GetDocumentManager()->AddFileToHistory(toWx(newPath));
    frame_->documentsChanged();
  }
}

/* A model or a matrix optimisation runs. A compile does not count: it saves
   the project itself before it compiles. */
bool ProjectPaneWindow::busy() {
  // There may be no run driver, in which case nothing can be running.
  RunDriver *run = frame_->runDriver();
  if (!run) return false;
  const RunContext &rc = run->runContext();
  return rc.executing || rc.matrixOptBusy;
}

// The state as name=value lines for the tests. projectmenu is empty unless the context menu is
// open at that moment.
std::string ProjectPaneWindow::testState() const {
  std::ostringstream o;
  const ProjectTree &t = pane_->tree();
  o << "project=" << (t.hasProject() ? t.projectPath() : "") << "\n";
  o << "projectmodified=" << (t.modified() ? 1 : 0) << "\n";
  o << "projectmenu=" << openMenu_ << "\n";
  o << "projectedit=" << (tree_->GetEditControl() ? 1 : 0) << "\n";
  o << "projectshown=" << (tree_->IsShownOnScreen() ? 1 : 0) << "\n";
  /* each node: its depth, text, picture and screen rectangle */
  o << "projectnodes=";
  // An explicit stack gives the nodes from top to bottom, parents before children. The children
  // are pushed in reverse because the last one in comes out first: for A and B, B is pushed, then
  // A, and A is written next.
  std::vector<std::pair<wxTreeItemId, int>> todo{{tree_->GetRootItem(), 0}};
  while (!todo.empty()) {
    auto [id, depth] = todo.back();
    todo.pop_back();
    if (!id.IsOk()) continue;
    wxRect r;
    bool shown = tree_->GetBoundingRect(id, r, true);
    wxPoint p = tree_->ClientToScreen(r.GetPosition());
    // A visible node reads like "1:Models:1@40,60,50,16|", with the position in screen
    // coordinates. One without a rectangle, such as a node in a closed folder, has nothing between
    // "@" and "|".
    o << depth << ":" << fromWx(tree_->GetItemText(id)) << ":" << tree_->GetItemImage(id) << "@";
    if (shown) o << p.x << "," << p.y << "," << r.width << "," << r.height;
    o << "|";
    std::vector<std::pair<wxTreeItemId, int>> kids;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree_->GetFirstChild(id, cookie); c.IsOk(); c = tree_->GetNextChild(id, cookie))
      kids.emplace_back(c, depth + 1);
    todo.insert(todo.end(), kids.rbegin(), kids.rend());
  }
  o << "\n";
  return o.str();
}

} // namespace qen
