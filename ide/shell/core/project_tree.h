/*
** The project tree: the items behind the project pane's nodes (the
** project, folders, files), how a file's path is stored (relative to the
** project file's directory when it lies there or below, else absolute;
** always canonical), the order of siblings, moving items, the node
** pictures, and the XML form of each item. The window shows this model
** node for node; it owns nothing of it.
*/
#ifndef QEN_CORE_PROJECT_TREE_H
#define QEN_CORE_PROJECT_TREE_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "xml_doc.h"

namespace qen {

enum class ItemKind { Project, Section, File };

/* The run options a project keeps, in their order: name and value text. */
class ProjectOptions {
public:
  virtual ~ProjectOptions() = default;
  virtual std::vector<std::pair<std::string, std::string>> current() const = 0;
  /* values that do not convert leave their option unchanged */
  virtual void store(const std::vector<std::pair<std::string, std::string>> &elements) = 0;
};

/* The eighteen option elements in the project file's order. */
extern const char *const kProjectOptionNames[18];

class ProjectTree;

class ProjectItem {
public:
  ProjectItem(ItemKind k, ProjectTree *tree) : kind_(k), tree_(tree) {}
  ItemKind kind() const { return kind_; }
  /* project: the project file's name; folder: its name; file: the path as stored */
  std::string text() const;
  /* file: the part of its path after the last "/"; else text() */
  std::string labelText() const;
  bool isContainer() const { return kind_ != ItemKind::File; }
  bool canBeChild() const { return kind_ != ItemKind::Project; }
  bool isProject() const { return kind_ == ItemKind::Project; }
  bool isMovable() const { return canBeChild() && parent_ != nullptr; }
  ProjectItem *parent() const { return parent_; }
  const std::vector<std::unique_ptr<ProjectItem>> &children() const { return children_; }
  bool expanded() const { return expanded_; }
  void setExpanded(bool e) { expanded_ = e; }
  const std::string &storedPath() const { return name_; }   /* file items */
  const std::string &sectionName() const { return name_; }  /* folders */
  /* the XML element of the item and its children; the project's element
     carries the run options of opts */
  std::unique_ptr<XmlElement> createElement(const ProjectOptions *opts) const;

private:
  friend class ProjectTree;
  ItemKind kind_;
  ProjectTree *tree_;
  ProjectItem *parent_ = nullptr;
  std::string name_;  /* folder name or stored file path */
  bool expanded_ = false;
  std::vector<std::unique_ptr<ProjectItem>> children_;
};

class ProjectTree {
public:
  /* No project: the tree shows the single node "(no project)". */
  static const char *const kNoProjectText;

  ProjectItem *projectItem() const { return root_.get(); }
  bool hasProject() const { return root_ != nullptr; }
  /* empties the tree, then a new project item at the root */
  ProjectItem *createProjectItem(bool expanded);
  /* a new file item under parent (the project item when null); null without
     a project or when parent cannot hold it */
  ProjectItem *addFile(const std::string &path, ProjectItem *parent, bool expanded);
  ProjectItem *addSection(const std::string &name, ProjectItem *parent, bool expanded);
  /* deletes every item; clears the modified flag */
  void resetToNoProject();
  /* deletes the item and everything under it (never a file on disk) */
  void removeItem(ProjectItem *item);
  /* SetText and, on success, the siblings sorted again. A file takes a new
     bare file name (its directory kept); a folder any text; the project
     refuses. On refusal *message holds the text to show (may be empty). */
  bool renameItem(ProjectItem *item, const std::string &text, std::string *message);
  /* a file item's path: canonical, relative when below the project directory */
  void setFilePath(ProjectItem *file, const std::string &path);
  std::string fullPath(const ProjectItem *file) const;

  const std::string &projectPath() const { return projectPath_; }
  void setProjectPath(const std::string &p) { projectPath_ = p; }
  std::string projectDirectory() const;
  std::vector<std::string> projectFiles() const;
  /* exact comparison: paths keep their case here */
  bool containsFile(const std::string &path) const;
  static int imageForFile(const std::string &path);
  /* overlay 1 (the red arrow): a file stored with its absolute path */
  static bool hasAbsoluteOverlay(const ProjectItem *item);
  static const int kOverlayImage = 12;

  bool modified() const { return modified_; }
  void setModified(bool m) { modified_ = m; }

  /* Drag and drop inside the tree: the target must be a container that is
     neither the dragged item nor below it. */
  bool canDrop(const ProjectItem *target, const ProjectItem *dragged) const;
  /* Moves dragged (rebuilt from its XML form) under target; true also when
     the target is already its parent (no change). The item moved is given
     in *moved (dragged itself when nothing changed). */
  bool dropItem(ProjectItem *dragged, ProjectItem *target, ProjectItem **moved = nullptr);

  /* The project's document (declaration + "qen_project"); empty without a project. */
  std::string buildDocument(const ProjectOptions *opts) const;
  /* Creates the items of an element and its children under parent; for
     "qen_project" the tree is emptied first and the run options are read
     into opts. Null for an element that makes no item. */
  ProjectItem *loadItem(const XmlElement &e, ProjectItem *parent, ProjectOptions *opts);

  /* sorts the children of the item's parent by text, without case */
  void sortSiblings(ProjectItem *item);

private:
  ProjectItem *insert(std::unique_ptr<ProjectItem> item, ProjectItem *parent, bool expanded);
  void countRemoved(const ProjectItem &item);
  std::unique_ptr<ProjectItem> root_;
  std::string projectPath_;
  bool modified_ = false;
};

/* Reads the run options of an "options" element the way the project file
   says: a missing element is stored as 0 (an empty text), an element
   without "value" leaves its option as it is. */
void readProjectOptions(const XmlElement &options, ProjectOptions *opts);

} // namespace qen

#endif
