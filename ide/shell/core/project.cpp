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

#include "paths.h"
#include "sinks.h"

namespace qen {

const char *const ProjectPane::kProjectFilter = "QEN Project Files (*.ipj)|*.ipj||";
const char *const ProjectPane::kAddFilesFilter =
    "Vorla files (*.vrl)|*.vrl|Resource files (*.rsc)|*.rsc|Data files (*.dat)|*.dat|"
    "All files (*.*)|*.*||";

bool renameFileNoReplace(const std::string &from, const std::string &to) {
  /* rename() would silently replace a file of the new name: refuse that */
  if (from == to) return true;
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) == 0) return true;
    int e = errno;
    ::unlink(to.c_str());
    errno = e;
    return false;
  }
  if (errno == EEXIST) return false;
  /* file systems without hard links: check, then rename */
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

namespace {

bool writeWhole(const std::string &path, const std::string &bytes, std::string *error) {
  std::string tmp = path + ".tmp-XXXXXX";
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back(0);
  int fd = ::mkstemp(name.data());
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  /* the mode of the file it replaces, else the usual one for a new file */
  struct stat st;
  mode_t mode;
  if (::stat(path.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    done += static_cast<size_t>(n);
  }
  bool ok = done == bytes.size() && ::fsync(fd) == 0;
  int e = errno;
  ok = (::close(fd) == 0) && ok;
  if (ok && ::rename(name.data(), path.c_str()) == 0) return true;
  if (!ok) errno = e;
  *error = std::strerror(errno);
  ::unlink(name.data());
  return false;
}

} // namespace

std::vector<std::string> ProjectPane::openProjectDocuments() {
  std::vector<std::string> out;
  std::vector<std::string> files = tree_.projectFiles();
  for (const std::string &d : sink_.openDocuments())
    for (const std::string &f : files)
      if (d == f) {
        out.push_back(d);
        break;
      }
  return out;
}

bool ProjectPane::writeProjectFile(const std::string &path) {
  std::string doc = tree_.buildDocument(&options_);
  if (doc.empty()) return false;
  std::string error;
  if (!writeWhole(path, doc, &error)) {
    sink_.showMessageBox(error, BoxError, ButtonsOk);
    return false;
  }
  tree_.setProjectPath(path);
  tree_.setModified(false);
  for (const std::string &d : openProjectDocuments())
    if (sink_.documentModified(d)) sink_.saveDocument(d);
  return true;
}

bool ProjectPane::openProjectFile(const std::string &path) {
  if (!closeProject()) return false;
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  if (in) ss << in.rdbuf();
  std::unique_ptr<XmlElement> root = in ? parseXml(ss.str()) : nullptr;
  std::string before = tree_.projectPath();
  tree_.setProjectPath(path);
  ProjectItem *item = root ? tree_.loadItem(*root, nullptr, &options_) : nullptr;
  if (!item || !item->isProject()) {
    tree_.resetToNoProject();
    tree_.setProjectPath(before);
    return false;
  }
  tree_.setModified(false);
  return true;
}

bool ProjectPane::saveModifiedProject() {
  if (!hasProject()) return true;
  if (sink_.busy() && !sink_.quitting()) return false;
  if (!tree_.modified()) return true;
  int a = sink_.showMessageBox("Save the changes to the current Project?", BoxQuestion,
                               ButtonsYesNoCancel);
  if (a == AnswerYes) return saveProject();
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
  tree_.setProjectPath(path);
  tree_.createProjectItem(true);
  return saveProject();
}

bool ProjectPane::onCloseProject() {
  if (!saveModifiedProject()) return false;
  return closeProject();
}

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

bool ProjectPane::endRename(ProjectItem *item, const std::string &text) {
  if (!item || text.empty()) return false;
  if (item->kind() != ItemKind::File) {
    std::string msg;
    return tree_.renameItem(item, text, &msg);
  }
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
  tree_.removeItem(item);
  return true;
}

} // namespace qen
