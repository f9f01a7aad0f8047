// The project file: writing, reading back, damaged files, and the pane's
// commands and actions (new, open, save, save as, close, rename on disk).
#include "test_paths.h"
#include <gtest/gtest.h>

#include "project.h"
#include "project_fakes.h"
#include "xml_doc.h"

using namespace qen;

namespace {

// Drives project trees and the project pane from items in memory to the written document and back,
// mostly with real files in a temporary directory. FakePaneSink stands for the user and the
// editor: a test queues the answers to dialogs and questions before a call, then reads which
// boxes, saves, closes and renames were recorded. FakeOptions holds the option values that travel
// with the project. A test sets the project path first, then creates the project item, then adds
// files, because stored paths depend on the project's directory. The golden file is the expected
// text of the sample project.
const std::string kGolden = std::string(VORLA_SOURCE_DIR) + "/ide/shell/core/tests/data/project_golden.ipj";

/* A project with every kind of item: files in the directory, below it and
   outside it, nested folders open and closed, an empty folder, names with
   blanks, quotes, ampersands and non-ASCII letters. */
void buildSample(ProjectTree &t) {
  // The path comes first so that the files below are stored against /w/proj: model.vrl becomes a
  // relative entry, while /srv/shared/big.mps lies outside and stays absolute. A null parent puts
  // an item directly under the project item.
  t.setProjectPath("/w/proj/demo.ipj");
  t.createProjectItem(true);
  t.addFile("/w/proj/model.vrl", nullptr, false);
  ProjectItem *data = t.addSection("Data", nullptr, true);
  t.addFile("/w/proj/data/in.dat", data, false);
  t.addFile("/srv/shared/big.mps", data, false);
  ProjectItem *forms = t.addSection("forms & more", nullptr, false);
  t.addFile("/w/proj/form.rsc", forms, false);
  t.addSection("Empty", forms, true);
  t.addFile("/w/proj/say \"hi\" d\xC3\xA9j\xC3\xA0.txt", nullptr, false);
}

FakeOptions sampleOptions() {
  FakeOptions o;
  // Switches alternate between 0 and 1 in the order of the values, so that an option written under
  // its neighbour's name shows up. The entry for "parameters" does not advance k, since only the
  // chosen branch of the conditional runs.
  int k = 0;
  // The text for "parameters" holds quotes, a less-than sign, an ampersand and a line break, all
  // of which need escaping in an XML attribute. A raw line break there would be read back as a
  // blank.
  for (auto &v : o.values)
    v.second = v.first == "parameters" ? "A=1,B=\"x<y\" & z\n2" : std::to_string(k++ % 2);
  for (auto &v : o.values)
    if (v.first == "cpnodelimit") v.second = "250";
  return o;
}

// Flattens a tree to text so that two trees compare as strings. Each item gives one line: a blank
// per level, a letter for the kind, the text, and for containers + when open or - when closed. An
// open folder S holding k.dat, directly under the project, gives " S S +" and then "  F k.dat".
std::string shape(const ProjectItem *i, int depth = 0) {
  std::string s(static_cast<size_t>(depth), ' ');
  s += (i->kind() == ItemKind::File ? "F " : i->kind() == ItemKind::Section ? "S " : "P ") +
       i->text() + (i->isContainer() ? (i->expanded() ? " +" : " -") : "") + "\n";
  for (auto &c : i->children()) s += shape(c.get(), depth + 1);
  return s;
}

// The result is 0 only if xmllint ran and found the file well-formed, so a machine without the
// tool fails these checks as well.
int xmllint(const std::string &file) {
  std::string cmd = "xmllint --noout '" + file + "' 2>&1";
  return std::system(cmd.c_str());
}

} // namespace

TEST(ProjectFile, WrittenFormMatchesGolden) {
  ProjectTree t;
  buildSample(t);
  FakeOptions o = sampleOptions();
  std::string doc = t.buildDocument(&o);
  // With this variable set the golden file is rewritten first, and the comparison below then holds
  // by construction. Leave it unset for a run that is meant to check the format.
  if (std::getenv("QEN_WRITE_GOLDEN")) writeText(kGolden, doc);
  EXPECT_EQ(doc, readText(kGolden));
  EXPECT_EQ(xmllint(kGolden), 0);
}

TEST(ProjectFile, RoundTripThroughDisk) {
  TempDir tmp;
  FakePaneSink sink;
  FakeOptions o = sampleOptions();
  ProjectPane pane(sink, o);
  ProjectTree &t = pane.tree();
  buildSample(t);
  // Taken before writing, for comparison with the tree read back. The project item's text follows
  // the file name, so the new file must be called demo.ipj as well for the two shapes to be equal.
  std::string before = shape(t.projectItem());
  std::string file = tmp / "demo.ipj";
  /* written elsewhere: the relative entries now name files beside the new file */
  ASSERT_TRUE(pane.writeProjectFile(file));
  EXPECT_FALSE(t.modified());
  EXPECT_EQ(xmllint(file), 0);
  // Starts from the default values, not the sample ones, so the equality further down shows that
  // the values came from the file.
  FakeOptions o2;
  ProjectPane pane2(sink, o2);
  ASSERT_TRUE(pane2.openProjectFile(file));
  EXPECT_FALSE(pane2.tree().modified());
  std::string after = shape(pane2.tree().projectItem());
  /* the same tree; only the project's own text follows the file name */
  EXPECT_EQ(after, before);
  EXPECT_EQ(o2.values, o.values);
  EXPECT_EQ(pane2.tree().buildDocument(&o2), readText(file));
  // The relative entry model.vrl now resolves against the temporary directory, where it resolved
  // against /w/proj before. The absolute entry names the same file as ever.
  EXPECT_TRUE(pane2.tree().containsFile(tmp / "model.vrl"));
  EXPECT_TRUE(pane2.tree().containsFile("/srv/shared/big.mps"));
}

TEST(ProjectFile, NewProjectIsWrittenAtOnce) {
  TempDir tmp;
  FakePaneSink sink;
  FakeOptions o;
  ProjectPane pane(sink, o);
  sink.saveAnswers.push_back(tmp / "fresh.ipj");
  ASSERT_TRUE(pane.onNewProject());
  EXPECT_EQ(sink.dialogs.back().title, "Name the Project to be created");
  std::string text = readText(tmp / "fresh.ipj");
  std::string expect = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<qen_project expanded=\"1\" version=\"1.0\">\n\t<files/>\n\t<options>\n";
  // The options are expected in the iteration order of the values and are put in unescaped, so the
  // defaults of FakeOptions must not hold characters that XML escapes.
  for (auto &v : o.values) expect += "\t\t<" + v.first + " value=\"" + v.second + "\"/>\n";
  expect += "\t</options>\n</qen_project>\n";
  EXPECT_EQ(text, expect);
  EXPECT_EQ(pane.tree().projectItem()->text(), "fresh.ipj");
}

/* Damaged and odd project files are read as far as they go, never crash. */
TEST(ProjectFile, DamagedFiles) {
  TempDir tmp;
  // A null text stands for a file that does not exist, and shape is compared only when the file
  // opens. The odd cases fix how "expanded" is read: "2" opens a folder, while "yes", "x" or no
  // attribute leaves it closed. A section without a name is dropped together with its files, and a
  // second "files" element is ignored.
  struct Case {
    const char *name, *text;
    bool opens;
    const char *shape;
  } cases[] = {
      {"missing", nullptr, false, ""},
      {"empty", "", false, ""},
      {"not well-formed", "<qen_project><files></qen_project>", false, ""},
      {"other root", "<project expanded=\"1\"/>", false, ""},
      {"bom and no options",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><qen_project expanded=\"1\"><files>"
       "<file name=\"a.vrl\"/></files></qen_project>",
       true, "P t.ipj +\n F a.vrl\n"},
      {"unknown elements and bad names",
       "<qen_project expanded=\"yes\"><junk/><files>text<!-- c --><?pi x?>"
       "<section><file name=\"lost.vrl\"/></section><section name=\"\"/>"
       "<folder name=\"f\"/><file/><file name=\"\"/>"
       "<section name=\"S\" expanded=\"2\"><file name=\"k.dat\" expanded=\"1\"/><x/></section>"
       "</files><files><file name=\"second.vrl\"/></files></qen_project>",
       true, "P t.ipj -\n S S +\n  F k.dat\n"},
      {"deep nesting",
       "<qen_project expanded=\"0\"><files><section name=\"a\" expanded=\"1\"><section name=\"b\">"
       "<section name=\"c\" expanded=\"x\"><file name=\"../up.vrl\"/></section></section></section>"
       "</files></qen_project>",
       true, "P t.ipj -\n S a +\n  S b -\n   S c -\n    F ../up.vrl\n"},
  };
  for (const Case &c : cases) {
    // All cases share one path, because the name t.ipj appears in the expected shapes. The
    // previous case's file has to go first, or "missing" would find one.
    std::string file = tmp / "t.ipj";
    ::unlink(file.c_str());
    if (c.text) writeText(file, c.text);
    FakePaneSink sink;
    FakeOptions o;
    ProjectPane pane(sink, o);
    // An earlier path is set so that a failed open can be seen to leave it alone, while a
    // successful one replaces it.
    pane.tree().setProjectPath("/old/x.ipj");
    bool ok = pane.openProjectFile(file);
    EXPECT_EQ(ok, c.opens) << c.name;
    if (ok) {
      EXPECT_EQ(shape(pane.tree().projectItem()), c.shape) << c.name;
    } else {
      EXPECT_FALSE(pane.hasProject()) << c.name;
      EXPECT_EQ(pane.tree().projectPath(), "/old/x.ipj") << c.name;
    }
  }
}

TEST(ProjectFile, OptionValues) {
  TempDir tmp;
  FakePaneSink sink;
  FakeOptions o;  /* every switch 1, parameters "p1=2" */
  ProjectPane pane(sink, o);
  std::string file = tmp / "o.ipj";
  writeText(file,
            "<qen_project><files/><options>"
            "<drawsimplex value=\"0\"/><ifpause value=\"abc\"/><drawmip/>"
            "<cpnodelimit value=\"12\"/><parameters value=\"x=1\"/><unknown value=\"7\"/>"
            "</options></qen_project>");
  ASSERT_TRUE(pane.openProjectFile(file));
  // The starting value of 1 tells the outcomes apart: drawmip, present without a value, keeps its
  // 1, while drawbar, which has no element at all, drops to 0.
  EXPECT_EQ(o.get("drawsimplex"), "0");  /* read */
  EXPECT_EQ(o.get("ifpause"), "1");      /* does not convert: unchanged */
  EXPECT_EQ(o.get("drawmip"), "1");      /* no value: unchanged */
  EXPECT_EQ(o.get("cpnodelimit"), "12");
  EXPECT_EQ(o.get("parameters"), "x=1");
  EXPECT_EQ(o.get("cpdrawtree"), "0");   /* missing: 0 */
  EXPECT_EQ(o.get("drawbar"), "0");
  /* without "options" every option stays */
  FakeOptions o2;
  ProjectPane pane2(sink, o2);
  writeText(file, "<qen_project><files/></qen_project>");
  ASSERT_TRUE(pane2.openProjectFile(file));
  EXPECT_EQ(o2.values, FakeOptions().values);
}

TEST(ProjectPaneCommands, SaveQuestionAndBusy) {
  TempDir tmp;
  FakePaneSink sink;
  FakeOptions o;
  ProjectPane pane(sink, o);
  EXPECT_TRUE(pane.saveModifiedProject());  /* no project */
  pane.tree().setProjectPath(tmp / "q.ipj");
  pane.tree().createProjectItem(true);
  pane.tree().addFile(tmp / "m.vrl", nullptr, false);
  // While busy the call is refused without a question, but quitting changes that: the next call
  // asks even though the pane is still busy.
  sink.isBusy = true;
  EXPECT_FALSE(pane.saveModifiedProject());
  EXPECT_TRUE(sink.boxes.empty());  /* refused silently */
  sink.isQuitting = true;
  sink.answers = {AnswerCancel};
  EXPECT_FALSE(pane.saveModifiedProject());
  EXPECT_EQ(sink.boxes.back(), "Save the changes to the current Project?");
  sink.isBusy = false;
  sink.answers = {AnswerNo};
  // Answering No lets the caller go on but neither writes the file nor clears the modified flag,
  // which is why the following call asks again.
  EXPECT_TRUE(pane.saveModifiedProject());
  EXPECT_FALSE(exists(tmp / "q.ipj"));
  sink.answers = {AnswerYes};
  EXPECT_TRUE(pane.saveModifiedProject());
  EXPECT_TRUE(exists(tmp / "q.ipj"));
  EXPECT_TRUE(pane.saveModifiedProject());  /* saved: no question */
  // Cancel, No and Yes account for one question each. The calls with no project, while busy and
  // after saving added none.
  EXPECT_EQ(sink.boxes.size(), 3u);
}

TEST(ProjectPaneCommands, SaveErrorsAndCloseDocuments) {
  TempDir tmp;
  FakePaneSink sink;
  FakeOptions o;
  ProjectPane pane(sink, o);
  // The directory nodir is never made, so writing must fail. The project has to stay modified
  // afterwards, or the unsaved changes could be dropped without a question.
  pane.tree().setProjectPath(tmp / "nodir/q.ipj");
  pane.tree().createProjectItem(true);
  EXPECT_FALSE(pane.saveProject());
  ASSERT_EQ(sink.boxes.size(), 2u);
  EXPECT_EQ(sink.boxes[1], "Error saving project \"" + tmp / "nodir/q.ipj" + "\"");
  EXPECT_TRUE(pane.tree().modified());
  /* writing saves the project's modified documents, closing closes them without asking */
  pane.tree().setProjectPath(tmp / "q.ipj");
  pane.tree().addFile(tmp / "in.vrl", nullptr, false);
  // The flag beside each path says whether the document is modified. Both are, but only in.vrl
  // belongs to the project, so other.vrl must not be saved.
  sink.docs = {{tmp / "in.vrl", true}, {tmp / "other.vrl", true}};
  ASSERT_TRUE(pane.saveProject());
  EXPECT_EQ(sink.saved, std::vector<std::string>{tmp / "in.vrl"});
  sink.docs[tmp / "in.vrl"] = true;
  size_t boxes = sink.boxes.size();
  // The project's own flag is cleared, so a box appearing during the close could only come from
  // the modified document.
  pane.tree().setModified(false);
  EXPECT_TRUE(pane.onCloseProject());
  EXPECT_EQ(sink.closed, std::vector<std::string>{tmp / "in.vrl"});
  EXPECT_EQ(sink.boxes.size(), boxes);
  EXPECT_FALSE(pane.hasProject());
  EXPECT_EQ(pane.tree().projectPath(), tmp / "q.ipj");  /* kept */
  /* a document whose close is cancelled keeps the project open */
  ASSERT_TRUE(pane.openProjectFile(tmp / "q.ipj"));
  sink.docs = {{tmp / "in.vrl", true}};
  // Makes the fake refuse to close this document, as when the user cancels. Opening a project has
  // to close the current one first, so it fails for the same reason below.
  sink.keepOpen = tmp / "in.vrl";
  EXPECT_FALSE(pane.onCloseProject());
  EXPECT_TRUE(pane.hasProject());
  EXPECT_TRUE(sink.docs.count(tmp / "in.vrl"));
  sink.openAnswers.push_back({tmp / "q.ipj"});
  EXPECT_FALSE(pane.onOpenProject());
  EXPECT_TRUE(pane.hasProject());
}

TEST(ProjectFile, WrittenWithTheModeOfTheFileItReplaces) {
  TempDir tmp;
  FakePaneSink sink;
  FakeOptions o;
  ProjectPane pane(sink, o);
  pane.tree().setProjectPath(tmp / "m.ipj");
  pane.tree().createProjectItem(true);
  writeText(tmp / "m.ipj", "old");
  // Set with chmod, which the umask does not affect. 0640 also differs from the 0644 that a newly
  // made file commonly gets, so a mode that was not carried over would show.
  ASSERT_EQ(::chmod((tmp / "m.ipj").c_str(), 0640), 0);
  ASSERT_TRUE(pane.saveProject());
  struct stat st;
  ASSERT_EQ(::stat((tmp / "m.ipj").c_str(), &st), 0);
  // The mask removes the file type bits that st_mode also holds. The content check after it rules
  // out a save that kept the mode by writing nothing.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_NE(readText(tmp / "m.ipj"), "old");
}

TEST(ProjectPaneCommands, OpenFailureAndSaveAs) {
  TempDir tmp;
  FakePaneSink sink;
  FakeOptions o;
  ProjectPane pane(sink, o);
  writeText(tmp / "bad.ipj", "<nope/>");
  sink.openAnswers.push_back({tmp / "bad.ipj"});
  EXPECT_FALSE(pane.onOpenProject());
  EXPECT_EQ(sink.boxes.back(), "Error loading project \"" + tmp / "bad.ipj" + "\"");
  EXPECT_EQ(sink.dialogs.back().filter, "QEN Project Files (*.ipj)|*.ipj||");
  EXPECT_TRUE(sink.dialogs.back().mustExist);

  pane.tree().setProjectPath(tmp / "a.ipj");
  pane.tree().createProjectItem(true);
  pane.tree().addFile(tmp / "m.vrl", nullptr, false);
  // The target directory must exist already, since saving does not create it.
  ASSERT_EQ(::mkdir((tmp / "Other").c_str(), 0755), 0);
  size_t boxes = sink.boxes.size();
  sink.saveAnswers.push_back(tmp / "b.ipj");  /* the same directory: no question */
  ASSERT_TRUE(pane.saveProjectAs());
  EXPECT_EQ(sink.boxes.size(), boxes);
  EXPECT_EQ(pane.tree().projectPath(), tmp / "b.ipj");
  sink.saveAnswers.push_back(tmp / "Other/c.ipj");
  sink.answers = {AnswerNo};
  EXPECT_FALSE(pane.saveProjectAs());
  EXPECT_NE(sink.boxes.back().find("Do you wish to continue?"), std::string::npos);
  EXPECT_FALSE(exists(tmp / "Other/c.ipj"));
  // The refused attempt used up its queued file name, so the second attempt needs the name again.
  sink.saveAnswers.push_back(tmp / "Other/c.ipj");
  sink.answers = {AnswerYes};
  ASSERT_TRUE(pane.saveProjectAs());
  /* read back from its new place: the relative entry names a file there */
  EXPECT_TRUE(pane.tree().containsFile(tmp / "Other/m.vrl"));
}

TEST(ProjectPaneActions, RenameOnDisk) {
  TempDir tmp;
  FakePaneSink sink;
  FakeOptions o;
  ProjectPane pane(sink, o);
  ProjectTree &t = pane.tree();
  t.setProjectPath(tmp / "p.ipj");
  t.createProjectItem(true);
  writeText(tmp / "a.vrl", "A");
  writeText(tmp / "b.vrl", "B");
  ProjectItem *f = t.addFile(tmp / "a.vrl", nullptr, false);
  sink.docs = {{tmp / "a.vrl", true}};
  // The result says whether the label keeps the typed text, not whether the rename worked. It is
  // false for this successful rename and true for the folder renamed to "Models" below, so success
  // for a file is read from the stored path and the disk.
  EXPECT_FALSE(pane.endRename(f, "c.vrl"));  /* the label always follows the path */
  EXPECT_EQ(f->storedPath(), "c.vrl");
  EXPECT_EQ(readText(tmp / "c.vrl"), "A");
  EXPECT_FALSE(exists(tmp / "a.vrl"));
  // The / operator binds tighter than +, so this joins two full paths into one record of the old
  // and the new path, with an arrow between them.
  EXPECT_EQ(sink.renamed, std::vector<std::string>{tmp / "a.vrl -> " + tmp / "c.vrl"});
  EXPECT_TRUE(sink.docs.count(tmp / "c.vrl"));
  /* a file of the new name exists: refused, nothing replaced */
  EXPECT_FALSE(pane.endRename(f, "b.vrl"));
  // The message gives the old path in full but the new name just as it was typed.
  EXPECT_EQ(sink.boxes.back(), "Could not rename from old path \"" + tmp / "c.vrl" +
                                   "\" to new path \"b.vrl\"");
  EXPECT_EQ(f->storedPath(), "c.vrl");
  EXPECT_EQ(readText(tmp / "b.vrl"), "B");
  EXPECT_EQ(readText(tmp / "c.vrl"), "A");
  /* an invalid name: the item's own message, no file renamed */
  EXPECT_FALSE(pane.endRename(f, "sub/x.vrl"));
  EXPECT_EQ(sink.boxes.back(), "The value \"sub/x.vrl\" is not a valid filename.");
  EXPECT_TRUE(exists(tmp / "c.vrl"));
  /* a folder takes the text; empty text and the project change nothing */
  ProjectItem *s = pane.addFolder(nullptr);
  EXPECT_EQ(s->text(), "New Folder");
  EXPECT_TRUE(s->expanded());
  EXPECT_FALSE(pane.endRename(s, ""));
  EXPECT_EQ(s->text(), "New Folder");
  EXPECT_TRUE(pane.endRename(s, "Models"));
  EXPECT_EQ(s->text(), "Models");
  EXPECT_FALSE(ProjectPane::canRename(t.projectItem()));
  EXPECT_FALSE(pane.endRename(t.projectItem(), "x"));
}

TEST(ProjectPaneActions, AddFilesAndRemove) {
  TempDir tmp;
  FakePaneSink sink;
  FakeOptions o;
  ProjectPane pane(sink, o);
  ProjectTree &t = pane.tree();
  t.setProjectPath(tmp / "p.ipj");
  t.createProjectItem(true);
  ProjectItem *s = pane.addFolder(nullptr);
  // Of the three chosen entries the empty one is skipped, while the repeated one is added again,
  // which leaves two children.
  sink.openAnswers.push_back({tmp / "x.vrl", tmp / "x.vrl", ""});
  pane.addFiles(s);
  EXPECT_EQ(s->children().size(), 2u);  /* the same file twice */
  EXPECT_TRUE(sink.dialogs.back().multiple);
  EXPECT_EQ(sink.dialogs.back().filter, ProjectPane::kAddFilesFilter);
  sink.answers = {AnswerNo};
  EXPECT_FALSE(pane.removeWithQuestion(s, true));
  EXPECT_EQ(sink.boxes.back(), "Do you wish to remove the folder \"New Folder\" from the Project?");
  // No answer is queued here, as the project item is refused whatever the user would say.
  EXPECT_FALSE(pane.removeWithQuestion(t.projectItem(), false));
  sink.answers = {AnswerYes};
  EXPECT_TRUE(pane.removeWithQuestion(s->children()[0].get(), false));
  EXPECT_EQ(sink.boxes.back(), "Do you wish to remove \"x.vrl\" from the Project?");
  // The folder still holds the second x.vrl, which goes with it. The pointer s must not be used
  // after this call.
  EXPECT_TRUE(pane.removeWithQuestion(s, true));
  EXPECT_TRUE(t.projectItem()->children().empty());
}
