/*
** The document table, the location history, find-all, the recent-entities
** list and the same-indentation moves.
**
** Paths are compared exactly: file names are case-sensitive here, so two
** documents whose paths differ only in case are two documents.
*/
#include "documents.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "skeletons.h"

namespace qen {

// Only the characters of s are lowered, so suffix must be given in lower case. The length test
// comes first because s.size() - n would wrap around for a shorter s.
static bool endsWithNoCase(const std::string &s, const char *suffix) {
  size_t n = std::char_traits<char>::length(suffix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
  return true;
}

bool isModelPath(const std::string &path) { return endsWithNoCase(path, ".vrl"); }

DocumentKind documentKind(const std::string &path) {
  if (endsWithNoCase(path, ".vrl")) return DocumentKind::Model;
  if (endsWithNoCase(path, ".rsc")) return DocumentKind::Form;
  return DocumentKind::Other;
}

// Either way the caret ends on the line findSkeletonPlace reported: that of the existing
// procedure, or that of the skeleton just put in. NoEndModel returns before any edit or caret
// move.
SkeletonResult insertSkeletonInto(EditableText &doc, const std::string &name) {
  SkeletonPlace place = findSkeletonPlace(doc.text(), name);
  if (!place.found) return SkeletonResult::NoEndModel;
  if (!place.exists) {
    // only the replaced "end-model" changes, so markers of other lines stay
    std::string skeleton = procedureSkeleton(name), local;
    bool crlf = doc.crlfLineEnds();
    // Without CRLF line ends, the '\r' of each "\r\n" pair is left out, so "a\r\nb" goes in as
    // "a\nb"; a '\r' standing alone is kept.
    for (size_t i = 0; i < skeleton.size(); ++i)
      if (crlf || !(skeleton[i] == '\r' && i + 1 < skeleton.size() && skeleton[i + 1] == '\n'))
        local += skeleton[i];
    doc.replaceRange(place.offset, place.length, local);
  }
  doc.gotoLine(place.line);
  return place.exists ? SkeletonResult::Existing : SkeletonResult::Inserted;
}

int DocumentTable::find(const std::string &path) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].path == path) return static_cast<int>(i);
  return -1;
}

// An entry's index in entries_ is also its tab's index, so the two must be changed together. A
// path already in the table adds nothing and keeps its stored title and view; its tab is just
// selected.
bool DocumentTable::add(const std::string &title, const std::string &path,
                        DocumentViewSink *view) {
  int i = find(path);
  if (i >= 0) {
    if (frame_ && frame_->hasTabBar()) frame_->tabSelect(i);
    return true;
  }
  // Tested after the lookup, so a document that already has an entry still succeeds in a full
  // table.
  if (count() >= kEntries) return false;
  DocTabEntry e;
  e.title = title;
  e.path = path;
  e.view = view;
  if (isModelPath(path) && view) e.lineCount = view->lineCount();
  entries_.push_back(e);
  if (frame_ && frame_->hasTabBar()) {
    // The entry is already pushed, so count() - 1 is its own index and the new tab lands at the
    // end.
    frame_->tabInsert(count() - 1, title);
    frame_->tabSelect(count() - 1);
  }
  return true;
}

void DocumentTable::remove(const std::string &path) {
  int i = find(path);
  if (i < 0) return;
  /* the entry goes also without a tab bar: it names a window that is closing */
  if (frame_ && frame_->hasTabBar()) frame_->tabDelete(i);
  entries_.erase(entries_.begin() + i);
}

// "/m/a.vrl" gives "a.vrl". The document title serves when there is no separator, when the last
// one is the first character ("/a.vrl"), or when nothing follows it.
std::string DocumentTable::tabTitle(const std::string &path, const std::string &docTitle) {
  size_t sep = path.find_last_of("\\/");
  if (sep != std::string::npos && sep > 0 && sep + 1 < path.size()) return path.substr(sep + 1);
  return docTitle;
}

// Rebuilds tabs and entries from scratch, so line counts are taken again and every debugStopLine
// goes back to -1.
void DocumentTable::refresh(const std::vector<OpenDocument> &docs, DocumentViewSink *active) {
  bool bar = frame_ && frame_->hasTabBar();
  if (bar)
    for (int i = count() - 1; i >= 0; --i) frame_->tabDelete(i);
  entries_.clear();
  int selected = -1;
  for (const OpenDocument &d : docs) {
    if (d.title.empty()) break;  /* an untitled document ends the refresh */
    if (!add(tabTitle(d.path, d.title), d.path, d.view)) break;
    if (d.view && d.view == active) selected = find(d.path);
  }
  // add() selects each tab as it inserts it, so the active document's tab has to be selected again
  // at the end.
  if (bar && selected >= 0) frame_->tabSelect(selected);
}

void LocationHistory::append(const std::string &file, const Selection &sel) {
  // Taken before the push, so the index names the new entry. Entries ahead of the old index are
  // not cut off; the new one goes behind them.
  index_ = count();
  files_.push_back(file);
  ranges_.push_back(sel);
  if (count() >= kMax) {
    int drop = kMax - kKeep;
    files_.erase(files_.begin(), files_.begin() + drop);
    ranges_.erase(ranges_.begin(), ranges_.begin() + drop);
    // Keeps the index on the newest entry after the trim: the 110th entry gets index 109, ten
    // entries go, and it becomes 99, the last of 100.
    if (index_ > kKeep - 2) index_ = kKeep - 1;
  }
}

void LocationHistory::noteSelection(const std::string &file, const Selection &sel,
                                    bool navigating) {
  if (navigating) return;
  // Compares with the newest entry, not the one at index_. Moving within one line therefore
  // records nothing, even if the column or the selection's start changes.
  if (count() > 0 && files_.back() == file && ranges_.back().endLine == sel.endLine) return;
  append(file, sel);
}

bool LocationHistory::go(int step, DocumentTable &docs, FrameSink *frame, bool &navigating) {
  int to = index_ + step;
  if (to < 0 || to >= count()) return false;
  // The index moves before the document is looked up, so a step onto an entry whose document is no
  // longer in the table returns false, yet the next step goes on past it.
  index_ = to;
  int e = docs.find(files_[to]);
  if (e < 0 || !docs.at(e).view) return false;
  DocumentViewSink *view = docs.at(e).view;
  if (frame) frame->activateView(view);
  view->setFocus();
  const Selection &r = ranges_[to];
  // If the document has become shorter than the recorded line, it is still activated and focused,
  // but the caret stays where it is.
  if (r.endLine < view->lineCount()) {
    // The caller's flag is set by reference around the caret moves, so a selection change reported
    // during them reaches noteSelection() with navigating true and is dropped.
    navigating = true;
    view->gotoLine(r.endLine);
    view->setCaret(r.endLine, r.endCol);
    navigating = false;
  }
  return true;
}

// A tab adds the full tabSize whatever column it starts in: two blanks and a tab at size 4 give 6.
// A size of zero or less counts a tab as 1.
int lineIndentation(const std::string &line, int tabSize) {
  int n = 0;
  for (char c : line) {
    if (c == ' ') ++n;
    else if (c == '\t') n += tabSize > 0 ? tabSize : 1;
    else if (c == '\r' || c == '\n') break;
    else return n;
  }
  // No real indentation is negative, so moves from a line with text skip blank lines, while a move
  // from a blank line stops at the next blank one.
  return -10;
}

bool moveSameIndent(DocumentViewSink *view, int dir) {
  if (!view) return false;
  Selection sel = view->selection();
  int tab = view->tabSize(), lines = view->lineCount(), caret = sel.endLine;
  int want = lineIndentation(view->lineText(caret), tab);
  // Lines of other indentation are passed over, shallower ones too, so the move can leave the
  // enclosing block.
  for (int l = caret + dir; l >= 0 && l < lines; l += dir) {
    std::string text = view->lineText(l);
    if (lineIndentation(text, tab) != want) continue;
    int col = 0;
    while (col < static_cast<int>(text.size()) && (text[col] == ' ' || text[col] == '\t')) ++col;
    Selection to;
    to.startLine = to.endLine = l;
    to.startCol = to.endCol = col;
    view->setSelection(to);
    return true;
  }
  return false;
}

const char *RecentEntities::kPlaceholder = "Most recent entities";

// Keeps the newest word first and without duplicates. A word already in front changes nothing, and
// the frame is not told.
void RecentEntities::add(const std::string &word, FrameSink *frame) {
  if (items_.size() == 1 && items_[0] == kPlaceholder) items_.clear();
  if (!items_.empty() && items_[0] == word) return;
  auto it = std::find(items_.begin(), items_.end(), word);
  if (it != items_.end()) items_.erase(it);
  items_.insert(items_.begin(), word);
  // Trimming starts at 111 items and goes down to 100, so it happens once in a while rather than
  // at each addition.
  if (items_.size() > 110) items_.resize(100);
  if (frame) frame->setRecentEntities(items_, 0);
}

static bool isWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

/* Whether text occurs in line at a place that is not comment (classes: one per
   byte of the line, empty when every place counts). */
static bool lineHas(const std::string &line, const std::string &text, bool wholeAndCase,
                    const std::vector<unsigned char> &classes) {
  if (text.empty()) return false;
  // Only the first byte of an occurrence is looked up in classes; a position beyond their end
  // counts as well.
  auto counts = [&](size_t p) { return classes.size() <= p || classes[p] != TokComment; };
  if (!wholeAndCase) {
    auto eq = [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    for (auto it = line.begin();; ++it) {
      it = std::search(it, line.end(), text.begin(), text.end(), eq);
      if (it == line.end()) return false;
      if (counts(static_cast<size_t>(it - line.begin()))) return true;
    }
  }
  // A failed candidate resumes one character later: for "x" in "max x" the hit at 2 fails on the
  // letter before it, and the one at 4 is accepted.
  for (size_t p = line.find(text); p != std::string::npos; p = line.find(text, p + 1)) {
    bool before = p == 0 || !isWordChar(line[p - 1]);
    size_t e = p + text.size();
    bool after = e >= line.size() || !isWordChar(line[e]);
    if (before && after && counts(p)) return true;
  }
  return false;
}

std::vector<int> occurrenceLines(DocumentViewSink *view, const std::string &text,
                                 bool wholeAndCase, const Lexer *lexer) {
  std::vector<int> out;
  std::vector<unsigned char> classes;
  int state = LexNormal;
  int n = view->lineCount();
  for (int l = 0; l < n; ++l) {
    std::string line = view->lineText(l);
    /* the comment state runs on from line to line, as the colouring's does */
    if (lexer) state = lexer->classify(line + "\n", state, classes);
    if (lineHas(line, text, wholeAndCase, classes)) out.push_back(l);
  }
  return out;
}

FindAllResult findAllOccurrences(const std::string &word, DocumentViewSink *view,
                                 FrameSink *frame, RecentEntities &recent,
                                 const std::string &modelFile, const Lexer *lexer) {
  FindAllResult r;
  if (!view) return r;
  view->clearHighlightedLine();
  view->clearBookmarks();
  view->setSearchText(word);
  std::vector<int> lines = occurrenceLines(view, word, true, lexer);
  // The loose search runs only if the strict one found no line, so "cap" can reach "Capacity" only
  // when "cap" stands nowhere as a word.
  if (lines.empty()) lines = occurrenceLines(view, word, false, lexer);
  view->setBookmarks(lines);
  if (!lines.empty()) recent.add(word, frame);
  if (!frame) return r;
  frame->searchListReset("\"" + word + "\" locations");
  // Cut after the bookmarks were set, so lines past the first 500 keep their bookmark but get no
  // list entry.
  if (lines.size() > 500) lines.resize(500);
  r.lines = lines;
  r.locationFile = modelFile;
  // With more than 30 lines the list is hidden while it is filled, then shown again below.
  bool hide = lines.size() > 30;
  if (hide) frame->searchListShow(false);
  std::string path = view->path();
  for (int l : lines) {
    std::string text;
    for (char c : view->lineText(l)) {
      if (c == '\t') text += "      "; else text += c;
    }
    // Line numbers are zero-based in lines and r.lines, one-based in the displayed text.
    frame->searchListAdd(word + ": " + path + " (Line: " + std::to_string(l + 1) + ")    " + text);
  }
  frame->searchListShow(true);
  frame->searchListBringForward();
  return r;
}

bool showDebugStop(DocumentTable &docs, FrameSink *frame, int line, const std::string &path,
                   bool hardBreakpoints) {
  int e = docs.find(path);
  if (e < 0) {
    size_t sep = path.find_last_of("\\/");
    std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
    // Falls back to titles because the debugger's path may be spelt differently from the table's;
    // the exact path has been tried first, and the lowest matching index wins.
    for (int i = 0; i < docs.count() && e < 0; ++i) {
      const std::string &t = docs.at(i).title;
      if (t.size() == name.size() &&
          std::equal(t.begin(), t.end(), name.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) ==
                   std::tolower(static_cast<unsigned char>(b));
          }))
        e = i;
    }
  }
  if (e < 0 || !docs.at(e).view) return false;
  DocumentViewSink *view = docs.at(e).view;
  if (frame) {
    frame->activateView(view);
    if (frame->hasTabBar()) frame->tabSelect(e);
  }
  // Turns the 1-based line into the editor's zero-based one; debugStopLine holds the latter.
  int stop = line - 1;
  docs.at(e).debugStopLine = stop;
  if (hardBreakpoints) {
    int first = view->firstVisibleLine();
    if (stop < first || stop > first + view->visibleLineCount()) view->gotoLine(stop);
  }
  view->setFocus();
  return true;
}

bool saveAllModified(const std::vector<std::function<bool()>> &askInOrder) {
  bool cancelled = false;
  for (auto &ask : askInOrder)
    if (!cancelled && !ask()) cancelled = true;
  return !cancelled;
}

// Text without a line feed comes back unchanged. Otherwise the lines are joined and one "\n" is
// put at the end: "a\r\nb" gives "ab\n".
std::string searchBoxText(const std::string &text) {
  if (text.find('\n') == std::string::npos) return text;
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') { ++i; continue; }
    if (text[i] == '\n') continue;
    out += text[i];
  }
  return out + "\n";
}

// Equal times, such as two that were never set and are both 0, choose the run output.
SearchTarget searchTarget(int64_t editTime, int64_t runTime) {
  return editTime > runTime ? SearchTarget::ModelEditor : SearchTarget::RunOutput;
}

// A steady clock does not jump when the system time is changed, so later events never get smaller
// values; the numbers are good for comparison, not as dates.
int64_t searchClock() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace qen
