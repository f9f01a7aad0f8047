/*
** The project pane's window: the project tree (a wxTreeCtrl that shows the
** core's ProjectTree node for node), its context menus, keys, label edits,
** double-clicks, moving nodes by dragging them and files dropped onto it,
** and the five commands of the "&Project" menu. The logic is the core's
** ProjectPane; this class is its ProjectPaneSink.
*/
#ifndef QEN_WX_PROJECT_PANE_H
#define QEN_WX_PROJECT_PANE_H

#include <memory>
#include <string>

#include <wx/panel.h>
#include <wx/treectrl.h>

#include "project.h"

namespace qen {

class MainFrame;

class ProjectPaneWindow : public wxPanel, public ProjectPaneSink {
public:
  ProjectPaneWindow(wxWindow *parent, MainFrame *frame);
  ~ProjectPaneWindow() override;

  /* the run options the project keeps; until set, the pane's own */
  void setOptions(ProjectOptions *options);
  ProjectPane &pane() { return *pane_; }
  /* a command of the "&Project" menu; false when it is not one */
  bool command(int id);
  /* shows the model again (after every change) */
  void refresh();
  /* adds files to the container at a point of the tree (the project when none) */
  void dropFiles(const wxPoint &at, const wxArrayString &files);
  std::string testState() const;

  /* ProjectPaneSink */
  int showMessageBox(const std::string &text, int kind, int buttons) override;
  bool chooseSaveFile(const FileDialogSpec &spec, std::string *path) override;
  bool chooseOpenFiles(const FileDialogSpec &spec, std::vector<std::string> *paths) override;
  std::vector<std::string> openDocuments() override;
  bool documentModified(const std::string &path) override;
  bool saveDocument(const std::string &path) override;
  bool closeDocument(const std::string &path) override;
  void documentRenamed(const std::string &oldPath, const std::string &newPath) override;
  bool busy() override;
  bool quitting() override { return quitting_; }
  void setQuitting(bool q) { quitting_ = q; }

private:
  class Options;
  ProjectItem *itemOf(const wxTreeItemId &id) const;
  void addNode(const wxTreeItemId &parent, const ProjectItem *item);
  void contextMenu(const wxTreeItemId &id, const wxPoint &at);
  void beginRename(ProjectItem *item);
  void openItem(ProjectItem *item);
  void onKey(wxTreeEvent &e);
  void onBeginEdit(wxTreeEvent &e);
  void onEndEdit(wxTreeEvent &e);
  void onActivate(wxTreeEvent &e);
  void onExpandChange(wxTreeEvent &e, bool expanded);
  void onBeginDrag(wxTreeEvent &e);
  void onEndDrag(wxTreeEvent &e);

  MainFrame *frame_;
  wxTreeCtrl *tree_;
  std::unique_ptr<Options> options_;
  std::unique_ptr<ProjectPane> pane_;
  const ProjectItem *dragged_ = nullptr;
  std::string openMenu_;  /* the entries of the open context menu, for the tests */
  bool quitting_ = false, rebuilding_ = false;
};

} // namespace qen

#endif
