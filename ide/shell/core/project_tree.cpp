/*
** The project tree's items, their paths, order, pictures and XML form.
*/
#include "project_tree.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>

#include "paths.h"

namespace qen {

// Keeps the project's items as a tree owned from root_ downwards, and turns it into XML and back.
// New items enter through insert, and a changed name or path is followed by sortSiblings, which
// keeps siblings in order. setFilePath and fullPath convert between stored and full paths by the
// project file's directory, so the project path has to be set before files are added.
// createElement and loadItem are counterparts, and dropItem uses the pair to move an item.
const char *const kProjectOptionNames[18] = {
    "drawsimplex", "ifpause",       "drawmip",          "drawbar",     "ifpausebar",
    "ifpausemip",  "parameters",    "useparameters",    "ifshowmatrix", "ifshowpresmatrix",
    "drawbb",      "enablehighlight", "ifmanualtree",   "ifsketchmatrix", "ifthumbmatrix",
    "cpnodelimit", "cpstoredomains", "cpdrawtree"};

const char *const ProjectTree::kNoProjectText = "(no project)";

namespace {

std::string upper(const std::string &s) {
  std::string u = s;
  // toupper is defined for unsigned char values and EOF only, so a byte above 127 must not reach
  // it as a negative char.
  for (char &c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

/* "expanded": true when it converts to a non-zero integer */
bool readExpanded(const XmlElement &e) {
  const std::string *v = e.attribute("expanded");
  if (!v || v->empty()) return false;
  // strtol sets errno on overflow but does not clear it on success, so an older error would be
  // taken for its own.
  errno = 0;
  char *end = nullptr;
  long n = std::strtol(v->c_str(), &end, 10);
  // The whole value must be a number: "1x" and "yes" count as not expanded, "2" and "-1" as
  // expanded.
  if (errno || end == v->c_str() || *end) return false;
  return n != 0;
}

} // namespace

std::string ProjectItem::text() const {
  // The project stores no name of its own, so its text follows the project path when that changes.
  if (kind_ == ItemKind::Project) return fileNamePart(tree_->projectPath());
  return name_;
}

std::string ProjectItem::labelText() const {
  if (kind_ == ItemKind::File) return fileNamePart(name_);
  return text();
}

std::unique_ptr<XmlElement> ProjectItem::createElement(const ProjectOptions *opts) const {
  // Indexed by the value of ItemKind, so the order must match the enum's.
  static const char *const names[] = {"qen_project", "section", "file"};
  auto e = std::make_unique<XmlElement>(names[static_cast<int>(kind_)]);
  if (kind_ != ItemKind::Project) e->setAttribute("name", text());
  if (isContainer()) e->setAttribute("expanded", expanded_ ? "1" : "0");
  // Children go straight into the element of a folder, but into "files" for the project; loadItem
  // looks for them in the same places.
  XmlElement *into = e.get();
  if (kind_ == ItemKind::Project) {
    e->setAttribute("version", "1.0");
    into = e->addChild("files");
  }
  for (const auto &c : children_) into->children.push_back(c->createElement(opts));
  if (kind_ == ItemKind::Project) {
    XmlElement *o = e->addChild("options");
    if (opts)
      for (const auto &kv : opts->current()) o->addChild(kv.first)->setAttribute("value", kv.second);
  }
  return e;
}

// Takes the item over: on a null result it is already destroyed, and a raw pointer to it must not
// be used.
ProjectItem *ProjectTree::insert(std::unique_ptr<ProjectItem> item, ProjectItem *parent,
                                 bool expanded) {
  if (item->isProject()) {
    if (parent) return nullptr;
    root_ = std::move(item);
    root_->expanded_ = expanded;
    modified_ = true;
    return root_.get();
  }
  if (!parent) parent = root_.get();
  if (!parent || !parent->isContainer()) return nullptr;
  item->parent_ = parent;
  item->expanded_ = expanded;
  parent->children_.push_back(std::move(item));
  // Taken before sorting, which moves the owning pointers within the vector but leaves the items
  // where they are, so p stays valid while its index may change.
  ProjectItem *p = parent->children_.back().get();
  modified_ = true;
  sortSiblings(p);
  return p;
}

ProjectItem *ProjectTree::createProjectItem(bool expanded) {
  root_.reset();
  return insert(std::make_unique<ProjectItem>(ItemKind::Project, this), nullptr, expanded);
}

ProjectItem *ProjectTree::addFile(const std::string &path, ProjectItem *parent, bool expanded) {
  if (!root_) return nullptr;
  auto f = std::make_unique<ProjectItem>(ItemKind::File, this);
  ProjectItem *raw = f.get();
  if (!insert(std::move(f), parent, expanded)) return nullptr;
  // The path is set after the insert because sorting needs the parent; the item first went in with
  // an empty name and now moves to its proper place.
  setFilePath(raw, path);
  return raw;
}

ProjectItem *ProjectTree::addSection(const std::string &name, ProjectItem *parent, bool expanded) {
  if (!root_) return nullptr;
  auto s = std::make_unique<ProjectItem>(ItemKind::Section, this);
  s->name_ = name;
  return insert(std::move(s), parent, expanded);
}

// The project path is kept; a caller that wants another one sets it itself, as openProjectFile
// does.
void ProjectTree::resetToNoProject() {
  root_.reset();
  modified_ = false;
}

void ProjectTree::countRemoved(const ProjectItem &item) {
  for (const auto &c : item.children_) {
    countRemoved(*c);
    modified_ = true;
  }
}

void ProjectTree::removeItem(ProjectItem *item) {
  if (!item) return;
  countRemoved(*item);
  modified_ = true;  /* any removal changes what a save writes */
  if (item == root_.get()) {
    root_.reset();
    return;
  }
  // Erasing the owning pointer below deletes the whole subtree, so pointers to the item or to
  // anything under it end here.
  ProjectItem *p = item->parent_;
  if (!p) return;
  auto &v = p->children_;
  v.erase(std::remove_if(v.begin(), v.end(),
                         [item](const std::unique_ptr<ProjectItem> &c) { return c.get() == item; }),
          v.end());
}

bool ProjectTree::renameItem(ProjectItem *item, const std::string &text, std::string *message) {
  if (message) message->clear();
  if (!item || item->isProject()) return false;
  if (item->kind_ == ItemKind::Section) {
    item->name_ = text;
  } else {
    /* a bare file name: nothing left to strip, and not a directory name */
    if (text.empty() || fileNamePart(text) != text || text == "." || text == "..") {
      if (message) *message = "The value \"" + text + "\" is not a valid filename.";
      return false;
    }
    std::string dir = directoryPart(item->name_);
    // The directory is kept in its stored form: "src/a.vrl" renamed to "b.vrl" gives "src/b.vrl",
    // and "/a.vrl" gives "/b.vrl" without a doubled "/".
    item->name_ = dir.empty() ? text : (dir == "/" ? "/" + text : dir + "/" + text);
  }
  sortSiblings(item);
  modified_ = true;
  return true;
}

// A relative path is taken as relative to the project's directory and only made canonical. With
// the project in "/p", "/p/src/../a.vrl" is stored as "a.vrl", while "/q/a.vrl" stays absolute.
// The modified flag is left to the callers.
void ProjectTree::setFilePath(ProjectItem *file, const std::string &path) {
  std::string p = canonicalPath(path);
  std::string dir = projectDirectory();
  if (isAbsolutePath(p) && !dir.empty()) p = relativeToDirectory(canonicalPath(dir), p);
  file->name_ = p;
  sortSiblings(file);
}

std::string ProjectTree::fullPath(const ProjectItem *file) const {
  if (isAbsolutePath(file->name_)) return file->name_;
  // joinPath also resolves "..": "../lib/a.vrl" in "/p/q" gives "/p/lib/a.vrl". The exact
  // comparisons of full paths depend on this.
  return joinPath(projectDirectory(), file->name_);
}

std::string ProjectTree::projectDirectory() const { return directoryPart(projectPath_); }

std::vector<std::string> ProjectTree::projectFiles() const {
  std::vector<std::string> out;
  std::vector<const ProjectItem *> todo;
  if (root_) todo.push_back(root_.get());
  while (!todo.empty()) {
    // Taking from the end of the list visits later siblings first, so the result is not in the
    // order the tree shows.
    const ProjectItem *i = todo.back();
    todo.pop_back();
    if (i->kind_ == ItemKind::File) out.push_back(fullPath(i));
    for (const auto &c : i->children_) todo.push_back(c.get());
  }
  return out;
}

bool ProjectTree::containsFile(const std::string &path) const {
  for (const auto &f : projectFiles())
    if (f == path) return true;
  return false;
}

int ProjectTree::imageForFile(const std::string &path) {
  static const std::map<std::string, int> images = {
      {"vrl", 2},  {"rsc", 3},  {"mat", 4},  {"mps", 4},   {"lp", 4},   {"mdb", 7},
      {"jpg", 9},  {"jpeg", 9}, {"bmp", 9},  {"gif", 9},   {"tga", 9},  {"png", 9},
      {"tiff", 9}, {"tif", 9},  {"psd", 9},  {"psp", 9},   {"c", 10},   {"cpp", 10},
      {"cc", 10},  {"vb", 11},  {"bas", 11}, {"cs", 13},   {"xls", 14}, {"txt", 16},
      {"text", 16}, {"html", 17}, {"htm", 17}, {"exe", 20}};
  auto it = images.find(fileExtensionLower(path));
  // The extension comes lower-cased, so "A.VRL" finds 2; an unlisted extension, or none, gives 5.
  return it == images.end() ? 5 : it->second;
}

bool ProjectTree::hasAbsoluteOverlay(const ProjectItem *item) {
  return item && item->kind() == ItemKind::File && isAbsolutePath(item->storedPath());
}

bool ProjectTree::canDrop(const ProjectItem *target, const ProjectItem *dragged) const {
  if (!target || !dragged || !target->isContainer()) return false;
  // Walks from the target up to the root. Were the target inside the dragged item, removing the
  // original would delete the new copy with it.
  for (const ProjectItem *p = target; p; p = p->parent_)
    if (p == dragged) return false;
  return true;
}

bool ProjectTree::dropItem(ProjectItem *dragged, ProjectItem *target, ProjectItem **moved) {
  if (moved) *moved = nullptr;
  if (!dragged || !dragged->isMovable() || !canDrop(target, dragged)) return false;
  // Returns before anything is rebuilt, so pointers stay valid and the project is not marked
  // modified.
  if (dragged->parent_ == target) {
    if (moved) *moved = dragged;
    return true;
  }
  std::unique_ptr<XmlElement> e = dragged->createElement(nullptr);
  /* rebuilt from its stored form: the stored paths stay as they are */
  ProjectItem *copy = loadItem(*e, target, nullptr);
  if (!copy) return false;
  // The original goes only after the copy exists, so a failed load leaves it in place. From here
  // dragged is dangling, and callers continue with *moved.
  removeItem(dragged);
  if (moved) *moved = copy;
  return true;
}

std::string ProjectTree::buildDocument(const ProjectOptions *opts) const {
  if (!root_) return "";
  return writeXml(*root_->createElement(opts));
}

void readProjectOptions(const XmlElement &options, ProjectOptions *opts) {
  if (!opts) return;
  std::vector<std::pair<std::string, std::string>> values;
  // Looks up the known names only, so other elements are ignored, and store gets the values in the
  // table's order whatever the file's order is.
  for (const char *name : kProjectOptionNames) {
    const XmlElement *e = options.child(name);
    if (!e) {
      values.emplace_back(name, std::string(name) == "parameters" ? "" : "0");
      continue;
    }
    if (const std::string *v = e->attribute("value")) values.emplace_back(name, *v);
  }
  opts->store(values);
}

// Calls itself for the children and ignores their results, so an unknown or nameless element is
// skipped with its content while the rest still loads. Creating items sets the modified flag; a
// caller that loads a file clears it afterwards.
ProjectItem *ProjectTree::loadItem(const XmlElement &e, ProjectItem *parent, ProjectOptions *opts) {
  const std::string *nameAttr = e.attribute("name");
  std::string name = nameAttr ? *nameAttr : "";
  bool expanded = readExpanded(e);
  ProjectItem *item = nullptr;
  if (e.name == "qen_project") {
    // A project can stand only at the root; a nested one is refused before createProjectItem could
    // delete the tree being built.
    if (parent) return nullptr;
    item = createProjectItem(expanded);
    if (const XmlElement *files = e.child("files"))
      for (const auto &c : files->children) loadItem(*c, item, opts);
    if (const XmlElement *o = e.child("options")) readProjectOptions(*o, opts);
  } else if (e.name == "section" && !name.empty()) {
    item = addSection(name, parent, false);
    if (!item) return nullptr;
    for (const auto &c : e.children) loadItem(*c, item, opts);
  } else if (e.name == "file" && !name.empty()) {
    // The name passes through addFile and so setFilePath: an absolute path below the project's
    // directory turns relative on loading.
    item = addFile(name, parent, false);
  }
  if (item) item->expanded_ = expanded;
  return item;
}

void ProjectTree::sortSiblings(ProjectItem *item) {
  if (!item || !item->parent_) return;
  auto &v = item->parent_->children_;
  // The key is text(), which for a file is the stored path and not the label: "src/a.vrl" comes
  // after "main.vrl". Being stable, the sort keeps names that differ only in case in their present
  // order.
  std::stable_sort(v.begin(), v.end(),
                   [](const std::unique_ptr<ProjectItem> &a, const std::unique_ptr<ProjectItem> &b) {
                     return upper(a->text()) < upper(b->text());
                   });
}

} // namespace qen
