// New-file templates, procedure skeletons and the editor options.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "editor_options.h"
#include "skeletons.h"

using namespace qen;

namespace {

TEST(Templates, ByteForByte) {
  // Adjacent literals are joined by the compiler, so the breaks in this listing mean nothing; only
  // the written \r\n pairs are line ends. The second argument is spliced into the first line after
  // "!@encoding ".
  EXPECT_EQ(modelTemplate(NewFileKind::Model, "UTF-8"),
            "!@encoding UTF-8\r\nmodel ModelName\r\nuses \"vltrns\"; !gain access to the "
            "Tarnel-Optimizer solver\r\n\r\n!optional parameters section\r\nparameters\r\n!  "
            "SAMPLEPARAM1='c:\\test\\'\r\n!  SAMPLEPARAM2=false\r\n   PROJECTDIR='' ! for when "
            "file is added to project\r\nend-parameters\r\n\r\n!sample declarations "
            "section\r\ndeclarations\r\n! ...\r\n  Objective:linctr\r\nend-declarations\r\n\r\nif "
            "PROJECTDIR <> '' then\r\n  setparam('workdir', PROJECTDIR)\r\n  writeln(\"Project "
            "directory: \" + PROJECTDIR)\r\nend-if\r\n\r\nwriteln(\"Begin running "
            "model\")\r\n!...\r\nwriteln(\"End running model\")\r\n\r\nend-model\r\n");
  EXPECT_EQ(modelTemplate(NewFileKind::GuiApplication, "ISO-8859-1"),
            "!@encoding ISO-8859-1\r\nmodel ModelName\r\nuses \"vltad\"\r\n\r\n\r\nend-model\r\n");
  // The skeleton brings its own closing end-model, so whoever inserts it has to replace the
  // model's old one instead of adding in front of it.
  EXPECT_EQ(procedureSkeleton("OnClick"),
            "procedure OnClick\r\n   !Insert your code here.\r\n   writeln(\"Not yet "
            "implemented.\")\r\nend-procedure\r\n\r\nend-model\r\n");
}

TEST(Templates, SaveDialogAndActionsByExtension) {
  EXPECT_EQ(newFileDefaultExtension(NewFileKind::Form), ".rsc");
  EXPECT_EQ(newFileDefaultExtension(NewFileKind::Model), ".vrl");
  EXPECT_EQ(newFileFilters(NewFileKind::Form).size(), 2u);
  auto f = newFileFilters(NewFileKind::Model);
  ASSERT_EQ(f.size(), 8u);
  EXPECT_EQ(f[0], (std::pair<std::string, std::string>{"Vorla Files (*.vrl)", "*.vrl"}));
  EXPECT_EQ(f[7], (std::pair<std::string, std::string>{"All Files (*.*)", "*.*"}));
  // The extension is compared without regard to case, so Plan.VRL still gets the model template. A
  // bare "vrl" has no dot and therefore counts as no extension.
  EXPECT_EQ(newFileAction("/home/u/Models/Plan.VRL"), NewFileAction::ModelTemplate);
  EXPECT_EQ(newFileAction("/home/u/form.rsc"), NewFileAction::FormEditor);
  EXPECT_EQ(newFileAction("/home/u/data.dat"), NewFileAction::Empty);
  EXPECT_EQ(newFileAction("vrl"), NewFileAction::Empty);
}

TEST(Skeletons, InsertedBeforeTheEndOrFound) {
  const std::string model = "model m\r\nuses \"vltad\"\r\n\r\nEnd-Model\r\n";
  SkeletonPlace p;
  std::string out = insertProcedureSkeleton(model, "OnOk", &p);
  EXPECT_TRUE(p.found);
  EXPECT_FALSE(p.exists);
  EXPECT_EQ(p.line, 3);
  // The mixed-case End-Model was found and replaced by the skeleton, which ends in end-model and a
  // line end. The line end of the old word stays behind it, hence the extra \r\n.
  EXPECT_EQ(out, "model m\r\nuses \"vltad\"\r\n\r\n" + procedureSkeleton("OnOk") + "\r\n");
  // a second time the procedure exists: the text stays, its line is given
  EXPECT_EQ(insertProcedureSkeleton(out, "OnOk", &p), out);
  EXPECT_TRUE(p.exists);
  EXPECT_EQ(p.line, 3);
  // Without an end-model there is no place to insert, so the text must come back unchanged.
  EXPECT_EQ(insertProcedureSkeleton("model m\r\n", "OnOk", &p), "model m\r\n");
  EXPECT_FALSE(p.found);
  EXPECT_EQ(std::string(kEndModelMissingText),
            "\"end-model\" not found. Is this a valid Vorla model file?");
}

/* An editor control that keeps what the set messages send. */
struct FakeEditor : EditorMessageTarget {
  std::map<std::pair<unsigned, long>, long> values; /* (get message, selector) -> value */
  std::vector<std::tuple<unsigned, long, long>> sent;
  long send(unsigned msg, long wparam, long lparam) override {
    // Get messages are recorded too, so indices into sent are only meaningful for what was sent
    // before the first direct query.
    sent.emplace_back(msg, wparam, lparam);
    for (const EditorOption &o : editorOptionTable()) {
      long sel = o.selector < 0 ? 0 : o.selector;
      // An option with a negative selector carries its value in wparam. Any other option is picked
      // by wparam and carries its value in lparam.
      if (msg == o.setMsg && (o.selector < 0 || wparam == o.selector)) {
        values[{o.getMsg, sel}] = o.selector < 0 ? wparam : lparam;
        return 0;
      }
      // Reading a value that was never set creates the entry and gives 0, so a nonzero result
      // proves that a set message arrived.
      if (msg == o.getMsg && wparam == sel) return values[{o.getMsg, sel}];
    }
    return 0;
  }
};

TEST(EditorOptions, DefaultsOnAFirstStartAndARoundTrip) {
  ASSERT_EQ(editorOptionTable().size(), 21u);
  EXPECT_EQ(editorOptionsKey(), std::string(SettingsStore::kAppKey) + "\\EDITOR");
  SettingsStore empty("/nonexistent/editor");
  FakeEditor ed;
  ASSERT_TRUE(loadEditorOptions(&ed, empty));
  EXPECT_EQ(ed.send(2846, 0, 0), 4);    // tab size
  EXPECT_EQ(ed.send(4434, 0, 0), -1);   // undo limit
  EXPECT_EQ(ed.send(4134, 0, 0), 1);    // auto-indent mode
  EXPECT_EQ(ed.send(4734, 1, 0), 1);    // horizontal scroll bar
  // the splitters and scroll bars send the selector as wparam, the value as lparam
  EXPECT_EQ(std::get<0>(ed.sent[10]), 4744u);
  EXPECT_EQ(std::get<1>(ed.sent[10]), 1);
  EXPECT_EQ(std::get<2>(ed.sent[10]), 0);
  EXPECT_EQ(std::get<0>(ed.sent[0]), 2944u); // table order

  ed.send(2845, 8, 0);
  // Selector 0 goes in wparam and 250 in lparam; the tab size above has no selector and so sends
  // its 8 as wparam.
  ed.send(4744, 0, 250); // vertical splitter
  SettingsStore store("/nonexistent/editor");
  ASSERT_TRUE(saveEditorOptions(&ed, store));
  uint32_t v = 0;
  ASSERT_TRUE(store.dword("TABSIZE", &v));
  EXPECT_EQ(v, 8u);
  ASSERT_TRUE(store.dword("UNDOLIMIT", &v));
  // The store holds unsigned 32-bit values, so -1 is kept as 4294967295. Loading has to turn it
  // back into a signed number before it is sent, which the undo limit check on the second editor
  // covers.
  EXPECT_EQ(static_cast<int32_t>(v), -1);
  FakeEditor other;
  ASSERT_TRUE(loadEditorOptions(&other, store));
  EXPECT_EQ(other.send(2846, 0, 0), 8);
  EXPECT_EQ(other.send(4754, 0, 0), 250);
  EXPECT_EQ(other.send(4434, 0, 0), -1);
  EXPECT_FALSE(saveEditorOptions(nullptr, store));
  EXPECT_FALSE(loadEditorOptions(nullptr, store));
}

} // namespace
