/*
** The project pane's commands without its window: new, open, close, save,
** save as, the save question, the tree's actions (adding files and folders,
** renaming a file on disk, removing), and the project file on disk. The
** window implements ProjectPaneSink (boxes, file dialogs, the open model
** documents) and shows the tree after each change.
*/
#ifndef QEN_CORE_PROJECT_H
#define QEN_CORE_PROJECT_H

#include <string>
#include <vector>

#include "project_tree.h"

namespace qen {

struct FileDialogSpec {
  std::string title;          /* empty: the toolkit's own */
  std::string defaultExtension;
  std::string initialName;
  std::string filter;         /* "Text (*.x)|*.x|...||" */
  bool mustExist = false, promptOverwrite = false, multiple = false;
};

class ProjectPaneSink {
public:
  virtual ~ProjectPaneSink() = default;
  /* kind: BoxKind; buttons: BoxButtons; returns a BoxAnswer */
  virtual int showMessageBox(const std::string &text, int kind, int buttons) = 0;
  /* false when cancelled */
  virtual bool chooseSaveFile(const FileDialogSpec &spec, std::string *path) = 0;
  virtual bool chooseOpenFiles(const FileDialogSpec &spec, std::vector<std::string> *paths) = 0;
  /* full paths of the open model documents */
  virtual std::vector<std::string> openDocuments() = 0;
  virtual bool documentModified(const std::string &path) = 0;
  virtual bool saveDocument(const std::string &path) = 0;
  /* closes a document, asking to save it when it is modified; false when
     the user cancelled or a running model keeps it open */
  virtual bool closeDocument(const std::string &path) = 0;
  /* the first open document of that path takes the new one */
  virtual void documentRenamed(const std::string &oldPath, const std::string &newPath) = 0;
  /* a model or a matrix optimisation runs / the application is quitting */
  virtual bool busy() = 0;
  virtual bool quitting() = 0;
};

class ProjectPane {
public:
  static const char *const kProjectFilter;
  static const char *const kAddFilesFilter;

  ProjectPane(ProjectPaneSink &sink, ProjectOptions &options) : sink_(sink), options_(options) {}
  ProjectTree &tree() { return tree_; }
  const ProjectTree &tree() const { return tree_; }

  bool hasProject() const { return tree_.hasProject(); }
  bool saveModifiedProject();
  bool onNewProject();
  bool onOpenProject();
  bool onCloseProject();
  bool saveProject();
  bool saveProjectAs();
  /* closes the project's open documents, then empties the tree; false (the
     project stays open) when a document stayed open */
  bool closeProject();
  /* reads a project file; false (the tree reset) when it is missing, not
     well-formed or not a project */
  bool openProjectFile(const std::string &path);
  /* writes the project file (through a new file renamed over the old one),
     then saves the project's modified documents */
  bool writeProjectFile(const std::string &path);
  std::vector<std::string> openProjectDocuments();

  /* the tree's actions */
  void addFiles(ProjectItem *folder);
  /* "New Folder" under folder (the project when null), expanded; the window
     starts renaming it */
  ProjectItem *addFolder(ProjectItem *folder);
  /* whether renaming the item may start (not the project, not null) */
  static bool canRename(const ProjectItem *item);
  /* the end of a label edit: for a file renames it on disk; true when the
     item accepted the text */
  bool endRename(ProjectItem *item, const std::string &text);
  /* Delete key and the remove entries: asks, then removes; true when removed */
  bool removeWithQuestion(ProjectItem *item, bool fromMenu);

private:
  ProjectPaneSink &sink_;
  ProjectOptions &options_;
  ProjectTree tree_;
};

/* Renames a file without replacing another one of the new name; errno set on failure. */
bool renameFileNoReplace(const std::string &from, const std::string &to);

} // namespace qen

#endif
