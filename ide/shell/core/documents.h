/*
** The frame's document table and the searches and moves of the editor that
** the frame offers: the 256-entry table of open documents behind the tab bar,
** the location history, find-all into the "Search" list, the recent-entities
** list and the moves to the previous or next line of the same indentation.
*/
#ifndef QEN_CORE_DOCUMENTS_H
#define QEN_CORE_DOCUMENTS_H

#include <functional>
#include <cstdint>
#include <string>
#include <vector>

#include "lexer.h"
#include "sinks.h"

namespace qen {

struct DocTabEntry {
  std::string title, path;
  int lineCount = 0;        /* lines of a model file when its tab was added */
  int debugStopLine = -1;
  DocumentViewSink *view = nullptr; /* names the child window */
};

/* An open document as the document manager lists it. */
struct OpenDocument {
  std::string title, path;
  DocumentViewSink *view = nullptr;
};

class DocumentTable {
public:
  static const int kEntries = 256;
  explicit DocumentTable(FrameSink *frame) : frame_(frame) {}
  /* false when the table is full (the document stays open without a tab) */
  bool add(const std::string &title, const std::string &path, DocumentViewSink *view);
  void remove(const std::string &path);
  void refresh(const std::vector<OpenDocument> &docs, DocumentViewSink *active);
  int find(const std::string &path) const;       /* index, or -1 */
  int count() const { return static_cast<int>(entries_.size()); }
  DocTabEntry &at(int i) { return entries_[i]; }
  const DocTabEntry &at(int i) const { return entries_[i]; }
  /* the tab title of a document (its file name, else its title) */
  static std::string tabTitle(const std::string &path, const std::string &docTitle);

private:
  FrameSink *frame_;
  std::vector<DocTabEntry> entries_;
};

/* True when the path names a model file (".vrl", case ignored). */
bool isModelPath(const std::string &path);

/* The kinds of document: a model (".vrl"), a form of the GUI builder
   (".rsc", opened in the studio), any other file (a text document). Told by
   the extension, case ignored. */
enum class DocumentKind { Model, Form, Other };
DocumentKind documentKind(const std::string &path);

/* An open document's text as a procedure skeleton goes into it: read whole,
   one range replaced as one edit (the editor's undo takes it back and marks
   the document modified), the caret put on a line. */
class EditableText {
public:
  virtual ~EditableText() = default;
  virtual std::string text() const = 0;
  virtual bool crlfLineEnds() const = 0;
  virtual void replaceRange(size_t offset, size_t length, const std::string &with) = 0;
  virtual void gotoLine(int line) = 0;
};
enum class SkeletonResult { Inserted, Existing, NoEndModel };
/* The skeleton of procedure name in place of the document's "end-model" (in
   the document's line ends), or the caret to "procedure name" when it is
   there; nothing changes without either. */
SkeletonResult insertSkeletonInto(EditableText &doc, const std::string &name);

class LocationHistory {
public:
  static const int kMax = 110, kKeep = 100;
  /* appends an entry (index = the old count); at 110 entries the oldest 10 go */
  void append(const std::string &file, const Selection &sel);
  /* the view's selection-change rule: nothing while navigating or when the last entry
     has this file and this end line */
  void noteSelection(const std::string &file, const Selection &sel, bool navigating);
  void clear() { files_.clear(); ranges_.clear(); index_ = 0; }
  int count() const { return static_cast<int>(files_.size()); }
  int index() const { return index_; }
  bool canBack() const { return count() > 0 && index_ > 0; }
  bool canForward() const { return index_ < count() - 1; }
  /* step -1 back, +1 forward: activates the document and moves its caret; navigating
     is set for the move so that the view does not record it again */
  bool go(int step, DocumentTable &docs, FrameSink *frame, bool &navigating);

private:
  std::vector<std::string> files_;
  std::vector<Selection> ranges_;
  int index_ = 0;
};

/* Indentation of a line: leading blanks with tabs widened; -10 for a blank line. */
int lineIndentation(const std::string &line, int tabSize);
/* The move to the previous (dir -1) or next (+1) line of the caret line's indentation. */
bool moveSameIndent(DocumentViewSink *view, int dir);

/* The "Most recent entities" list of the entity browser. */
class RecentEntities {
public:
  static const char *kPlaceholder;
  RecentEntities() : items_{kPlaceholder} {}
  void add(const std::string &word, FrameSink *frame);
  const std::vector<std::string> &items() const { return items_; }

private:
  std::vector<std::string> items_;
};

/* Find-all: the bookmarks of every occurrence and one "Search" line for each (at most
   500, in lines). modelFile: the run context's model file (the location file).
   lexer: the language the view's text is coloured in (null: plain text); an
   occurrence it classes as comment text is no occurrence. */
struct FindAllResult {
  std::vector<int> lines;
  std::string locationFile;
};
FindAllResult findAllOccurrences(const std::string &word, DocumentViewSink *view,
                                 FrameSink *frame, RecentEntities &recent,
                                 const std::string &modelFile, const Lexer *lexer = nullptr);
/* The lines holding text: whole word and exact case first (wholeAndCase), else as a
   substring ignoring case; with a lexer, outside its comments. */
std::vector<int> occurrenceLines(DocumentViewSink *view, const std::string &text,
                                 bool wholeAndCase, const Lexer *lexer = nullptr);

/* A debugger stop at a 1-based line of a file: activates the file's document, notes the
   stop line in its entry and, with hard breakpoints, brings the line into view when it is
   above the first visible line or more than a screen below it. The document is the one
   with that path, else the first whose tab title is the file name (case ignored).
   False when no document shows the file. */
bool showDebugStop(DocumentTable &docs, FrameSink *frame, int line, const std::string &path,
                   bool hardBreakpoints);
/* A line's marker byte with the execution-line bit (0x10) set or cleared. */
inline unsigned executionMarker(unsigned marker, bool set) {
  return set ? (marker | 0x10u) : (marker & ~0x10u);
}

/* Asks every open document to save its changes, in window order from the active one:
   each ask returns false for Cancel; after a Cancel the rest are not asked. True when
   no answer was Cancel (also with no document at all). */
bool saveAllModified(const std::vector<std::function<bool()>> &askInOrder);

/* The search box text as it is searched for: with a line feed inside, every "\r\n" goes
   and one "\r\n" is appended. */
std::string searchBoxText(const std::string &text);
/* Which editor the search box works on: the model editor when it was left
   (or help was asked for) after the run pane's output was last clicked or
   left, else the output. The times are those of searchClock(). */
enum class SearchTarget { ModelEditor, RunOutput };
SearchTarget searchTarget(int64_t editTime, int64_t runTime);
/* a monotonic time in nanoseconds for editTime and runTime */
int64_t searchClock();

} // namespace qen

#endif
