// Path texts, the project tree's items: stored paths, order, pictures,
// renaming and moving.
#include <gtest/gtest.h>

#include "paths.h"
#include "project_fakes.h"
#include "project_tree.h"

using namespace qen;

// Checks the functions that tidy and split path texts, then the project tree on its own, without a
// pane. Most trees use made-up paths under /w that need not exist; only the tests of symbolic
// links, the current directory and removal touch the disk. The tree tests set the project path,
// create the project item and then add sections and files, since the project's directory decides
// whether a file is stored relative or absolute. Renaming, sorting and moving are then checked on
// those stored paths and on the order of the children.
TEST(Paths, CanonicalForms) {
  struct Case { const char *in, *out; } cases[] = {
      {"/a/b/../c", "/a/c"},       {"/a/./b//c/", "/a/b/c"},   {"/../x", "/x"},
      {"a/../../b", "../b"},       {"./m.vrl", "m.vrl"},       {"", ""},
      {"/", "/"},                  {"/Proj/Sub/../Model.VRL", "/Proj/Model.VRL"},
      {"/p/my file.dat", "/p/my file.dat"}, {"/p/d\xC3\xA9j\xC3\xA0/x.vrl", "/p/d\xC3\xA9j\xC3\xA0/x.vrl"},
      {"/p/a\"b.vrl", "/p/a\"b.vrl"},
  };
  // Each ".." cancels the element before it. At the root there is nothing to cancel, so "/../x"
  // gives "/x", but a relative path keeps what is left over: in "a/../../b" the first ".." removes
  // a and the second stays, giving "../b".
  for (const Case &c : cases) EXPECT_EQ(canonicalPath(c.in), c.out) << c.in;
  EXPECT_EQ(directoryPart("/p/q/x.vrl"), "/p/q");
  EXPECT_EQ(directoryPart("x.vrl"), "");
  EXPECT_EQ(directoryPart("/x.vrl"), "/");
  EXPECT_EQ(fileNamePart("sub/x.vrl"), "x.vrl");
  EXPECT_EQ(fileExtensionLower("/a.b/FILE.LP"), "lp");
  // Only a dot in the last element counts, so the one in the directory a.b gives no extension.
  EXPECT_EQ(fileExtensionLower("/a.b/noext"), "");
}

TEST(Paths, FullPathsAgainstTheCurrentDirectory) {
  char was[4096];
  // The current directory belongs to the whole process, so it is remembered here and restored at
  // the end. Otherwise later tests that use relative paths would run from /tmp.
  ASSERT_TRUE(::getcwd(was, sizeof was));
  ASSERT_EQ(::chdir("/tmp"), 0);
  struct Case { const char *in, *out; } cases[] = {
      {"m/rel.vrl", "/tmp/m/rel.vrl"}, {"./m/../x.vrl", "/tmp/x.vrl"}, {"../y", "/y"},
      {"/abs/./z.vrl", "/abs/z.vrl"},  {"", ""},
  };
  // An empty path stays empty and does not become the current directory.
  for (const Case &c : cases) EXPECT_EQ(fullPath(c.in), c.out) << c.in;
  ASSERT_EQ(::chdir(was), 0);
}

/* How a path given to a file item is stored, with the project file in /w/proj. */
TEST(ProjectTree, StoredPathsOnATable) {
  TempDir tmp;
  /* a symbolic link inside the project directory to a directory outside it */
  ASSERT_EQ(::mkdir((tmp / "proj").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((tmp / "elsewhere").c_str(), 0755), 0);
  ASSERT_EQ(::symlink((tmp / "elsewhere").c_str(), (tmp / "proj/link").c_str()), 0);
  std::string P = tmp / "proj";
  // In this table the overlay is expected exactly where the stored path is absolute, that is, for
  // files outside the project directory. The last case shows that a relative path is taken against
  // the project directory, not the current one.
  struct Case { std::string given, stored; bool overlay; } cases[] = {
      {P + "/model.vrl", "model.vrl", false},
      {P + "/sub/../Model Two.vrl", "Model Two.vrl", false},
      {P + "/sub/data.dat", "sub/data.dat", false},
      {P + "/./sub//x.lp", "sub/x.lp", false},
      /* a symbolic link is not followed: the path keeps the form chosen */
      {P + "/link/far.dat", "link/far.dat", false},
      {P + "/link/../near.dat", "near.dat", false},
      {P + "/d\xC3\xA9j\xC3\xA0 vu.vrl", "d\xC3\xA9j\xC3\xA0 vu.vrl", false},
      {P + "/say \"hi\".vrl", "say \"hi\".vrl", false},
      {P + "/UPPER.VRL", "UPPER.VRL", false},
      {tmp / "elsewhere/data.dat", tmp / "elsewhere/data.dat", true},
      {P + "/../proj2/x.vrl", tmp / "proj2/x.vrl", true},
      {P + "x/y.vrl", P + "x/y.vrl", true},  /* a prefix that is not a whole element */
      {"rel/../r.vrl", "r.vrl", false},
  };
  ProjectTree t;
  t.setProjectPath(P + "/demo.ipj");
  t.createProjectItem(true);
  for (const Case &c : cases) {
    ProjectItem *f = t.addFile(c.given, nullptr, false);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->storedPath(), c.stored) << c.given;
    EXPECT_EQ(ProjectTree::hasAbsoluteOverlay(f), c.overlay) << c.given;
    // A relative stored path is completed with the project directory, so "sub/x.lp" gives P +
    // "/sub/x.lp". An absolute one is already the full path.
    EXPECT_EQ(t.fullPath(f), isAbsolutePath(c.stored) ? c.stored : P + "/" + c.stored);
    EXPECT_TRUE(t.containsFile(t.fullPath(f)));
  }
  EXPECT_FALSE(t.containsFile(P + "/MODEL.VRL"));  /* paths keep their case */
}

TEST(ProjectTree, WithoutProjectDirectoryPathsStayAsGiven) {
  ProjectTree t;
  t.setProjectPath("demo.ipj");
  t.createProjectItem(true);
  // A bare file name has no directory part, so there is nothing to store paths against. They are
  // still tidied, but an absolute path stays absolute.
  EXPECT_EQ(t.projectDirectory(), "");
  EXPECT_EQ(t.addFile("/a/b/../c.vrl", nullptr, false)->storedPath(), "/a/c.vrl");
  EXPECT_EQ(t.addFile("x/./y.vrl", nullptr, false)->storedPath(), "x/y.vrl");
}

TEST(ProjectTree, ImagesByExtension) {
  struct Case { const char *file; int image; } cases[] = {
      {"m.vrl", 2}, {"f.RSC", 3}, {"a.mat", 4}, {"a.mps", 4}, {"a.lp", 4}, {"x.bim", 5},
      {"x.pdf", 5}, {"noext", 5}, {"x.zzz", 5}, {"d.mdb", 7}, {"p.JPEG", 9}, {"p.png", 9},
      {"c.cc", 10}, {"c.cpp", 10}, {"v.bas", 11}, {"s.cs", 13}, {"t.xls", 14}, {"t.txt", 16},
      {"w.htm", 17}, {"e.exe", 20}, {"dir.d/file", 5},
  };
  // Case does not matter for the extension. 5 is also the result for unknown extensions and for
  // names without one, and "dir.d/file" counts as the latter.
  for (const Case &c : cases) EXPECT_EQ(ProjectTree::imageForFile(c.file), c.image) << c.file;
}

TEST(ProjectTree, SiblingsSortWithoutCase) {
  ProjectTree t;
  t.setProjectPath("/w/p.ipj");
  ProjectItem *p = t.createProjectItem(true);
  t.addSection("beta", nullptr, false);
  t.addFile("/w/Alpha.vrl", nullptr, false);
  t.addFile("/w/gamma.dat", nullptr, false);
  t.addSection("Delta", nullptr, false);
  std::vector<std::string> texts;
  for (auto &c : p->children()) texts.push_back(c->text());
  // Plain byte order would put "Delta" before "beta", as capitals come first in ASCII. Folders and
  // files are sorted together, with no group ahead of the other.
  EXPECT_EQ(texts, (std::vector<std::string>{"Alpha.vrl", "beta", "Delta", "gamma.dat"}));
}

TEST(ProjectTree, RenamingItems) {
  ProjectTree t;
  t.setProjectPath("/w/p.ipj");
  ProjectItem *p = t.createProjectItem(true);
  ProjectItem *s = t.addSection("s", nullptr, true);
  ProjectItem *f = t.addFile("/w/sub/z.vrl", s, false);
  t.addFile("/w/sub/m.vrl", s, false);
  std::string msg;
  EXPECT_FALSE(t.renameItem(p, "x", &msg));
  // A new name has to be a single path element. A refused name must leave the stored path as it
  // was, which is checked after each attempt.
  for (const char *bad : {"a/b.vrl", "/abs.vrl", "..", "."}) {
    EXPECT_FALSE(t.renameItem(f, bad, &msg)) << bad;
    EXPECT_EQ(msg, std::string("The value \"") + bad + "\" is not a valid filename.");
    EXPECT_EQ(f->storedPath(), "sub/z.vrl");
  }
  EXPECT_TRUE(t.renameItem(f, "a.vrl", &msg));
  // Only the last element is replaced and the directory sub stays. The item then moves ahead of
  // m.vrl, and the pointer f still refers to it after the sorting.
  EXPECT_EQ(f->storedPath(), "sub/a.vrl");
  EXPECT_EQ(f->labelText(), "a.vrl");
  EXPECT_EQ(s->children().front().get(), f);  /* sorted again */
  EXPECT_TRUE(t.renameItem(s, "Folder", &msg));
  EXPECT_EQ(s->text(), "Folder");
  ProjectItem *abs = t.addFile("/else/q.dat", nullptr, false);
  EXPECT_TRUE(t.renameItem(abs, "r.dat", &msg));
  EXPECT_EQ(abs->storedPath(), "/else/r.dat");
}

TEST(ProjectTree, DragAndDropRules) {
  ProjectTree t;
  t.setProjectPath("/w/p.ipj");
  ProjectItem *p = t.createProjectItem(true);
  ProjectItem *a = t.addSection("a", nullptr, true);
  ProjectItem *a1 = t.addSection("a1", a, false);
  ProjectItem *inner = t.addSection("inner", a1, true);
  t.addFile("/w/x.dat", inner, false);
  ProjectItem *b = t.addSection("b", nullptr, false);
  ProjectItem *file = t.addFile("/w/m.vrl", nullptr, false);
  // canDrop takes the target first and the dragged item second, while dropItem takes the item
  // first. A section cannot go into itself or into anything below it, which would cut the branch
  // off from the tree, and a file cannot be a target.
  EXPECT_FALSE(t.canDrop(a, a));
  EXPECT_FALSE(t.canDrop(a1, a));
  EXPECT_FALSE(t.canDrop(inner, a));
  EXPECT_FALSE(t.canDrop(file, a));
  EXPECT_FALSE(t.dropItem(p, b));  /* the project does not move */
  ProjectItem *moved = nullptr;
  EXPECT_TRUE(t.dropItem(a, p, &moved));  /* onto its own parent: no change */
  EXPECT_EQ(moved, a);
  // The item is reported back through moved, so the checks go on from there and from b's children,
  // not from the pointers taken before the move.
  EXPECT_TRUE(t.dropItem(a, b, &moved));
  ASSERT_EQ(b->children().size(), 1u);
  const ProjectItem *na = b->children()[0].get();
  EXPECT_EQ(na, moved);
  // The three nested folders were made open, closed and open, so a state that was lost or copied
  // from the parent would show at one of the levels.
  EXPECT_TRUE(na->expanded());
  const ProjectItem *na1 = na->children()[0].get();
  EXPECT_FALSE(na1->expanded());
  const ProjectItem *ninner = na1->children()[0].get();
  EXPECT_TRUE(ninner->expanded());
  EXPECT_EQ(ninner->children()[0]->storedPath(), "x.dat");
  EXPECT_EQ(p->children().size(), 2u);  /* b and m.vrl */
}

TEST(ProjectTree, RemovingMarksModifiedAndKeepsFiles) {
  TempDir tmp;
  writeText(tmp / "keep.vrl", "model m end-model\n");
  ProjectTree t;
  t.setProjectPath(tmp / "p.ipj");
  t.createProjectItem(true);
  ProjectItem *s = t.addSection("s", nullptr, true);
  t.addFile(tmp / "keep.vrl", s, false);
  // Cleared so that only the removal below can set the flag again. The file inside the folder has
  // to leave the project's list with it, yet stay on disk.
  t.setModified(false);
  t.removeItem(s);
  EXPECT_TRUE(t.modified());
  EXPECT_TRUE(t.projectFiles().empty());
  EXPECT_TRUE(exists(tmp / "keep.vrl"));
}
