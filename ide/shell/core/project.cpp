/*
** The project commands, the project file on disk and the tree's actions.
*/
#include "project.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "file_replace.h"
#include "paths.h"
#include "sinks.h"
#include "nls_strings.h"
#include "plat_fs.h"

namespace qen {

// Runs the project commands between the tree, which holds the items, and the sink, which asks the
// user and handles the open documents. Opening, creating and closing a project first go through
// saveModifiedProject and then closeProject, and a false from either ends the command with the
// project still in the tree. Saving and closing find the project's documents through
// openProjectDocuments, which compares full paths exactly.
const char *const ProjectPane::kProjectFilter = "QEN Project Files (*.ipj)|*.ipj||";
const char *const ProjectPane::kAddFilesFilter =
    "Vorla files (*.vrl)|*.vrl|Resource files (*.rsc)|*.rsc|Data files (*.dat)|*.dat|"
    "All files (*.*)|*.*||";

// Equal names succeed without touching the disk, which is what endRename passes when a label edit
// left the name as it was.
bool renameFileNoReplace(const std::string &from, const std::string &to) {
  /* a plain rename would silently replace a file of the new name */
  if (from == to) return true;
  return plat_fs_rename_noreplace(FromNlsString(from).c_str(), FromNlsString(to).c_str()) == 0;
}

std::vector<std::string> ProjectPane::openProjectDocuments() {
  std::vector<std::string> out;
  std::vector<std::string> files = tree_.projectFiles();
  for (const std::string &d : sink_.openDocuments())
    for (const std::string &f : files)
      if (d == f) {
        // The break gives a document once even when the tree lists its file twice. The result is a
        // separate list, so callers may close documents while going through it.
        out.push_back(d);
        break;
      }
  return out;
}

bool ProjectPane::writeProjectFile(const std::string &path) {
  std::string doc = tree_.buildDocument(&options_);
  // An empty text means there is no project; returning here keeps an existing file from being
  // replaced by nothing.
  if (doc.empty()) return false;
  if (int e = replaceFile(path, doc)) {
    sink_.showMessageBox(systemErrorText(e), BoxError, ButtonsOk);
    return false;
  }
  // The path and the flag change only after the file is written, so a failed save leaves the
  // project under its old path and still modified. From here on relative entries resolve against
  // the new path's directory.
  tree_.setProjectPath(path);
  tree_.setModified(false);
  for (const std::string &d : openProjectDocuments())
    if (sink_.documentModified(d)) sink_.saveDocument(d);
  return true;
}

bool ProjectPane::openProjectFile(const std::string &path) {
  if (!closeProject()) return false;
  std::ifstream in(FromNlsString(path), std::ios::binary);
  std::stringstream ss;
  if (in) ss << in.rdbuf();
  std::unique_ptr<XmlElement> root = in ? parseXml(ss.str()) : nullptr;
  std::string before = tree_.projectPath();
  // The path must be set before loading, because setFilePath shortens paths against its directory:
  // with "/p/x.ipj", an entry "/p/src/a.vrl" is stored as "src/a.vrl".
  tree_.setProjectPath(path);
  ProjectItem *item = root ? tree_.loadItem(*root, nullptr, &options_) : nullptr;
  // A file that cannot be read or parsed ends here too, as does another root element: a "section"
  // has no project to go under and gives null.
  if (!item || !item->isProject()) {
    tree_.resetToNoProject();
    tree_.setProjectPath(before);
    return false;
  }
  // Each item inserted while loading set the flag, so it is cleared once the tree is complete.
  tree_.setModified(false);
  return true;
}

bool ProjectPane::saveModifiedProject() {
  if (!hasProject()) return true;
  // Comes before the modified test, so a run in progress holds back even an unchanged project,
  // unless the application is quitting.
  if (sink_.busy() && !sink_.quitting()) return false;
  if (!tree_.modified()) return true;
  int a = sink_.showMessageBox("Save the changes to the current Project?", BoxQuestion,
                               ButtonsYesNoCancel);
  if (a == AnswerYes) return saveProject();
  // No lets the caller go on and drop the changes; any other answer than Yes or No counts as
  // Cancel.
  return a == AnswerNo;
}

bool ProjectPane::saveProject() {
  std::string path = tree_.projectPath();
  if (path.empty()) return false;
  if (writeProjectFile(path)) return true;
  sink_.showMessageBox("Error saving project \"" + path + "\"", BoxError, ButtonsOk);
  return false;
}

bool ProjectPane::saveProjectAs() {
  FileDialogSpec spec;
  spec.defaultExtension = "ipj";
  spec.initialName = "*.ipj";
  spec.filter = kProjectFilter;
  spec.promptOverwrite = true;
  std::string path;
  if (!sink_.chooseSaveFile(spec, &path) || path.empty()) return false;
  /* directories are compared exactly: names differing in case are other directories here */
  if (tree_.projectDirectory() != directoryPart(path)) {
    int a = sink_.showMessageBox(
        "Saving the Project to a different directory will not update those files that are "
        "stored with relative paths. You must ensure such files are moved with the "
        "Project.\n\nDo you wish to continue?",
        BoxWarning, ButtonsYesNo);
    if (a != AnswerYes) return false;
  }
  // Reading the new file back sends every stored path through setFilePath again, so that an
  // absolute path now below the project's directory becomes relative.
  if (writeProjectFile(path)) return openProjectFile(path);
  sink_.showMessageBox("Error saving project \"" + path + "\"", BoxError, ButtonsOk);
  return false;
}

bool ProjectPane::onOpenProject() {
  if (!saveModifiedProject()) return false;
  FileDialogSpec spec;
  spec.defaultExtension = "ipj";
  spec.initialName = "*.ipj";
  spec.filter = kProjectFilter;
  spec.mustExist = true;
  std::vector<std::string> paths;
  if (!sink_.chooseOpenFiles(spec, &paths) || paths.empty() || paths[0].empty()) return false;
  // openProjectFile closes the project as well, but closing here first keeps a cancelled close
  // apart from a failed load, so no error box follows a cancel. The second close then finds no
  // project documents.
  if (!closeProject()) return false;
  if (openProjectFile(paths[0])) return true;
  sink_.showMessageBox("Error loading project \"" + paths[0] + "\"", BoxError, ButtonsOk);
  tree_.resetToNoProject();
  return false;
}

bool ProjectPane::onNewProject() {
  if (!saveModifiedProject()) return false;
  FileDialogSpec spec;
  spec.title = "Name the Project to be created";
  spec.defaultExtension = "ipj";
  spec.filter = "QEN Projects (*.ipj)|*.ipj||";
  spec.promptOverwrite = true;
  std::string path;
  if (!sink_.chooseSaveFile(spec, &path) || path.empty()) return false;
  if (!closeProject()) return false;
  // saveProject takes its path from the tree, so the path is set before the item is made and
  // saved. If writing fails, the new project stays open and marked modified.
  tree_.setProjectPath(path);
  tree_.createProjectItem(true);
  return saveProject();
}

bool ProjectPane::onCloseProject() {
  if (!saveModifiedProject()) return false;
  return closeProject();
}

// Stops at the first document that stays open; the ones before it are closed already, but the tree
// is not touched.
bool ProjectPane::closeProject() {
  /* a modified document is asked about (closing it silently would lose its edits) */
  for (const std::string &d : openProjectDocuments())
    if (!sink_.closeDocument(d)) return false;
  tree_.resetToNoProject();
  return true;
}

void ProjectPane::addFiles(ProjectItem *folder) {
  if (!hasProject()) return;
  FileDialogSpec spec;
  spec.filter = kAddFilesFilter;
  spec.multiple = true;
  spec.mustExist = true;
  std::vector<std::string> paths;
  if (!sink_.chooseOpenFiles(spec, &paths)) return;
  for (const std::string &p : paths)
    if (!p.empty()) tree_.addFile(p, folder, false);
}

ProjectItem *ProjectPane::addFolder(ProjectItem *folder) {
  return tree_.addSection("New Folder", folder, true);
}

bool ProjectPane::canRename(const ProjectItem *item) { return item && !item->isProject(); }

// For a file the order is tree, disk, open documents: the tree checks the name before the disk is
// touched, and the documents hear of it only once the disk rename has worked.
bool ProjectPane::endRename(ProjectItem *item, const std::string &text) {
  if (!item || text.empty()) return false;
  if (item->kind() != ItemKind::File) {
    std::string msg;
    return tree_.renameItem(item, text, &msg);
  }
  // Must be read before renameItem changes the stored path; both the disk rename and the way back
  // need it.
  std::string oldFull = tree_.fullPath(item);
  std::string msg;
  if (!tree_.renameItem(item, text, &msg)) {
    if (!msg.empty()) sink_.showMessageBox(msg, BoxError, ButtonsOk);
    return false;
  }
  std::string newFull = tree_.fullPath(item);
  if (!renameFileNoReplace(oldFull, newFull)) {
    sink_.showMessageBox("Could not rename from old path \"" + oldFull + "\" to new path \"" +
                             text + "\"",
                         BoxError, ButtonsOk);
    // Puts the old path back into the tree, in stored form again, so that the item still names the
    // file on disk.
    tree_.setFilePath(item, oldFull);
    return false;
  }
  sink_.documentRenamed(oldFull, newFull);
  return false;  /* a file's label is always computed from its path */
}

bool ProjectPane::removeWithQuestion(ProjectItem *item, bool fromMenu) {
  if (!item || item->isProject()) return false;
  std::string q;
  if (!fromMenu)
    q = "Do you wish to remove \"" + item->text() + "\" from the Project?";
  else if (item->kind() == ItemKind::File)
    q = "Do you wish to remove the file \"" + item->text() + "\" from the Project?";
  else
    q = "Do you wish to remove the folder \"" + item->text() + "\" from the Project?";
  if (sink_.showMessageBox(q, BoxQuestion, ButtonsYesNo) != AnswerYes) return false;
  // Frees the item and everything below it; the caller's pointer must not be used after a true
  // result.
  tree_.removeItem(item);
  return true;
}

} // namespace qen
