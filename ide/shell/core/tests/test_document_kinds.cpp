// The kinds of document told by their paths, and a procedure skeleton put
// into an open document's text as one edit.
#include <gtest/gtest.h>

#include "documents.h"

using namespace qen;

// The extension is what follows the last dot, so "x.rsc.txt" is Other. The dot itself is needed:
// "/m/rsc" is Other, while a bare ".rsc" is Form. An empty path gives Other.
TEST(DocumentKind, ByExtensionWithoutCase) {
  struct Case { const char *path; DocumentKind kind; };
  const Case cases[] = {
      {"/m/a.vrl", DocumentKind::Model},   {"/m/A.VRL", DocumentKind::Model},
      {"/m/form.rsc", DocumentKind::Form}, {"/m/FORM.RSC", DocumentKind::Form},
      {"/m/form.Rsc", DocumentKind::Form}, {"/m/data.dat", DocumentKind::Other},
      {"/m/rsc", DocumentKind::Other},     {"/m/x.rsc.txt", DocumentKind::Other},
      {"/m/x.rscx", DocumentKind::Other},  {"", DocumentKind::Other},
      {".rsc", DocumentKind::Form},
  };
  for (const Case &c : cases) EXPECT_EQ(documentKind(c.path), c.kind) << c.path;
}

namespace {

// An editor buffer: every replace is one step of its undo history and leaves
// the buffer modified, as the editor control does.
struct Buffer : EditableText {
  std::string buf;
  bool crlf = false;
  // Stays -1 until gotoLine is called, so a test can tell that the caret was left alone.
  int caretLine = -1;
  std::vector<std::string> undo;
  int replaces = 0;
  size_t lastOffset = 0, lastLength = 0;
  std::string text() const override { return buf; }
  bool crlfLineEnds() const override { return crlf; }
  void replaceRange(size_t offset, size_t length, const std::string &with) override {
    // The text is saved before the change, so undo.back() is what one undo step would restore.
    undo.push_back(buf);
    buf.replace(offset, length, with);
    ++replaces;
    lastOffset = offset;
    lastLength = length;
  }
  void gotoLine(int line) override { caretLine = line; }
  bool modified() const { return !undo.empty(); }
};

} // namespace

TEST(SkeletonIntoDocument, ReplacesEndModelInTheDocumentsLineEnds) {
  struct Case {
    const char *before;
    bool crlf;
    const char *after;
    int line;
  };
  const Case cases[] = {
      {"model m\nuses \"vltad\"\nend-model\n", false,
       "model m\nuses \"vltad\"\nprocedure B_PRESSED\n   !Insert your code here.\n"
       "   writeln(\"Not yet implemented.\")\nend-procedure\n\nend-model\n\n",
       2},
      {"model m\r\nuses \"vltad\"\r\nEND-MODEL\r\n", true,
       "model m\r\nuses \"vltad\"\r\nprocedure B_PRESSED\r\n   !Insert your code here.\r\n"
       "   writeln(\"Not yet implemented.\")\r\nend-procedure\r\n\r\nend-model\r\n\r\n",
       2},
      // only the first "end-model" is taken
      {"model m\n! end-model\nend-model\n", false,
       "model m\n! procedure B_PRESSED\n   !Insert your code here.\n"
       "   writeln(\"Not yet implemented.\")\nend-procedure\n\nend-model\n\nend-model\n",
       1},
  };
  for (const Case &c : cases) {
    Buffer b;
    b.buf = c.before;
    b.crlf = c.crlf;
    EXPECT_EQ(insertSkeletonInto(b, "B_PRESSED"), SkeletonResult::Inserted) << c.before;
    EXPECT_EQ(b.buf, c.after);
    EXPECT_EQ(b.replaces, 1);  // one edit: one undo step
    // Only the nine characters of "end-model" are replaced, in whatever case they were written.
    // The line end behind them survives next to the one the skeleton brings, which is why the
    // expected texts have an empty line after the new "end-model".
    EXPECT_EQ(b.lastLength, std::string("end-model").size());
    EXPECT_EQ(b.caretLine, c.line);
    EXPECT_TRUE(b.modified());
    // the undo gives the text back as it was
    b.buf = b.undo.back();
    EXPECT_EQ(b.buf, c.before);
  }
}

TEST(SkeletonIntoDocument, ExistingProcedureOrNoEndModelChangesNothing) {
  Buffer has;
  has.buf = "model m\nend-model\n\nprocedure b_pressed\nend-procedure\n";
  EXPECT_EQ(insertSkeletonInto(has, "B_PRESSED"), SkeletonResult::Existing);
  EXPECT_EQ(has.replaces, 0);
  EXPECT_FALSE(has.modified());
  EXPECT_EQ(has.caretLine, 3);

  Buffer none;
  none.buf = "model m\nwriteln(1)\n";
  EXPECT_EQ(insertSkeletonInto(none, "B_PRESSED"), SkeletonResult::NoEndModel);
  EXPECT_EQ(none.replaces, 0);
  // With no place to insert at, the caret is not moved either.
  EXPECT_EQ(none.caretLine, -1);
  EXPECT_EQ(none.buf, "model m\nwriteln(1)\n");
}
