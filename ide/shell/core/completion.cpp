/*
 * Works out what an editor shows and inserts while the user types: the completion list with its
 * rows, scrolling and placement, and the tip for the call being written. typedCharActions turns a
 * character into flags for the caller to carry out; the word found by wordBeforeCaret then serves
 * to select a list item through CompletionList::sync or to look up a tip through CodeTip::start.
 * Items and tips come from the same two maps, symbols and modelSymbols, and for a tip the model's
 * entry wins. CompletionList and CodeTip keep state between calls, so open must precede sync, and
 * start must precede update.
 */
#include "completion.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "analysis.h"

namespace qen {

const Rgb kModelDescriptionColour = {0, 0, 255};

bool isIdentifierChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

static std::string lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// For "max (" with the caret at 5, k goes from the "(" over the blank to "x", and b runs back to
// 0, giving "max". If k ends on a character that is no identifier character, that single character
// is the result: "a +" at 3 gives "+".
std::string wordBeforeCaret(const std::string &line, int caretColumn, int *start) {
  if (start) *start = caretColumn;
  if (line.empty() || caretColumn <= 0) return std::string();
  // The caret may lie beyond the end of the line; the minimum keeps k a valid index.
  int k = std::min(caretColumn, static_cast<int>(line.size())) - 1;
  if (line[k] == '(' && k > 0) --k;
  while (k > 0 && (line[k] == ' ' || line[k] == '\t')) --k;
  int b = k;
  if (isIdentifierChar(line[k]))
    while (b > 0 && isIdentifierChar(line[b - 1])) --b;
  if (start) *start = b;
  return line.substr(b, k + 1 - b);
}

// The end is that of the word, not the caret: "max  " at 5 gives [0, 3), so the blanks after it
// survive the replacement. start and end must not be null and are left untouched on false.
bool wordSelectionBeforeCaret(const std::string &line, int caretColumn, int *start, int *end) {
  if (line.empty() || line.back() == '.') return false;
  int b = 0;
  std::string w = wordBeforeCaret(line, caretColumn, &b);
  if (w.empty()) return false;
  *start = b;
  *end = b + static_cast<int>(w.size());
  return true;
}

// Rescans the text on each call, so edits and caret jumps need no bookkeeping. With the anchor
// behind the first "(", "f(a, g(b, c), d" gives 2 at its end: the comma inside g's parentheses is
// read in state Nested and not counted.
int argumentIndex(const std::vector<std::string> &lines, int anchorLine, int anchorColumn,
                  int caretLine, int caretColumn) {
  if (anchorLine < 0 || caretLine < anchorLine || caretLine >= static_cast<int>(lines.size()))
    return -1;
  if (caretLine == anchorLine && caretColumn < anchorColumn) return -1;
  enum { Normal, String, Escape, Comment, Nested } state = Normal;
  int commas = 0;
  // state is declared outside this loop, so a string or block comment still open at a line's end
  // continues on the next line.
  for (int ln = anchorLine; ln <= caretLine; ++ln) {
    const std::string &l = lines[ln];
    size_t from = 0;
    if (ln == anchorLine) {
      // Covers both places a tip can be anchored: directly behind the "(" that was typed, or
      // behind the name, where the "(" has yet to be found.
      size_t a = std::min(static_cast<size_t>(anchorColumn), l.size());
      if (a > 0 && l[a - 1] == '(') from = a;
      else {
        size_t p = l.find('(', a);
        if (p == std::string::npos) return -1; /* no call opened after the name */
        from = p + 1;
      }
    }
    // Text behind the caret is not scanned, so a ")" further right does not end the call.
    size_t to = ln == caretLine ? std::min(static_cast<size_t>(caretColumn), l.size()) : l.size();
    for (size_t i = from; i < to; ++i) {
      char c = l[i];
      switch (state) {
      case Normal:
        if (c == '"') state = String;
        else if (c == '(') state = Nested;
        else if (c == ',') ++commas;
        else if (c == ')') return -1;
        else if (c == '/' && i + 1 < to && l[i + 1] == '/') i = to;
        else if (c == '/' && i + 1 < to && l[i + 1] == '*') { state = Comment; ++i; }
        break;
      case String:
        if (c == '"') state = Normal;
        else if (c == '\\') state = Escape;
        break;
      case Escape: state = String; break;
      case Comment:
        if (c == '/' && i > 0 && l[i - 1] == '*') state = Normal;
        break;
      case Nested:
        if (c == ')') state = Normal;
        break;
      }
    }
  }
  return commas;
}

// The set does both jobs, sorting and dropping names found in both maps. uniquePrefixItem relies
// on this order when it looks only at the next item.
std::vector<std::string> completionItems(const std::map<std::string, std::string> &symbols,
                                         const std::map<std::string, std::string> &modelSymbols) {
  std::set<std::string> all;
  for (const auto &kv : symbols) all.insert(kv.first);
  for (const auto &kv : modelSymbols) all.insert(kv.first);
  return std::vector<std::string>(all.begin(), all.end());
}

// lw must already be lower-cased; only the item is converted here.
static bool beginsWithNoCase(const std::string &item, const std::string &lw) {
  return item.size() >= lw.size() && lower(item.substr(0, lw.size())) == lw;
}

int prefixItem(const std::vector<std::string> &items, const std::string &word) {
  if (word.empty() || items.empty()) return -1;
  const std::string lw = lower(word);
  for (size_t i = 1; i < items.size(); ++i)
    if (beginsWithNoCase(items[i], lw)) return static_cast<int>(i);
  return beginsWithNoCase(items[0], lw) ? 0 : -1;
}

int uniquePrefixItem(const std::vector<std::string> &items, const std::string &word) {
  int k = prefixItem(items, word);
  if (k < 0) return -1;
  if (k + 1 == static_cast<int>(items.size())) return k;
  // The test is whether the next item contains the word anywhere, not whether it begins with it.
  // For "max", "min" and the word "ma", item 0 is found and "min" does not contain "ma", so 0 is
  // returned.
  if (lower(items[k + 1]).find(lower(word)) == std::string::npos) return k;
  return -1;
}

// With 10 items, 2 gives 8, while 7 gives 9, the last index.
int scrollAheadItem(size_t count, int found) {
  if (found < 0 || count == 0) return -1;
  return std::min(found + 6, static_cast<int>(count) - 1);
}

// "tbl(i, g(j))." gives "tbl": the walk back reaches depth 2 and stops at the "(" that brings it
// to 0. The last character before the caret is removed without a check, so call this only once the
// "." is in the line.
std::string recordIdentifierBeforeDot(const std::string &line, int caretColumn) {
  std::string t = line.substr(0, std::min(static_cast<size_t>(std::max(caretColumn, 0)), line.size()));
  size_t b = 0;
  while (b < t.size() && (t[b] == ' ' || t[b] == '\t')) ++b;
  t.erase(0, b);
  if (t.size() <= 1) return std::string();
  t.pop_back(); /* the "." */
  int k = static_cast<int>(t.size());
  if (k > 0 && t[k - 1] == ')') {
    int depth = 0;
    for (--k; k >= 0; --k) {
      if (t[k] == ')') ++depth;
      else if (t[k] == '(' && --depth == 0) break;
    }
    if (k < 0) return std::string(); /* unbalanced */
  }
  int e = k;
  while (k > 0 && isIdentifierChar(t[k - 1])) --k;
  return t.substr(k, e - k);
}

std::vector<std::string> recordFieldItems(
    const std::map<std::string, std::string> &identRecordTypes,
    const std::map<std::string, std::vector<std::string>> &recordFields,
    const std::string &ident) {
  auto it = identRecordTypes.find(ident);
  if (it == identRecordTypes.end()) return {};
  auto f = recordFields.find(it->second);
  if (f == recordFields.end()) return {};
  return f->second;
}

// With Tab after two blanks, "begin@|@end" becomes "begin", a break with two blanks, the caret at
// offset 9, another such break, "end" and a final break. Only the first "|" sets the caret; later
// ones are dropped from the text as well.
Insertion prepareInsertion(const std::string &item, InsertMode mode,
                           const std::string &lineBeforeSelection) {
  std::string lineBreak = "\r\n";
  if (mode == InsertMode::TabOrReturn &&
      lineBeforeSelection.find_first_not_of(" \t") == std::string::npos)
    lineBreak += lineBeforeSelection;
  Insertion r{std::string(), std::string::npos};
  bool replaced = false;
  for (char c : item) {
    if (c == '|') {
      if (r.caretOffset == std::string::npos) r.caretOffset = r.text.size();
    } else if (c == '@') {
      r.text += lineBreak;
      replaced = true;
    } else {
      r.text += c;
    }
  }
  if (replaced) r.text += "\r\n";
  // Has to follow the closing line break, so that an item without "|" leaves the caret on the new
  // line.
  if (r.caretOffset == std::string::npos) r.caretOffset = r.text.size();
  return r;
}

std::string itemDescription(const std::string &item,
                            std::map<std::string, std::string> &modelSymbols,
                            const std::map<std::string, std::string> &symbols,
                            const std::string &text) {
  // A comma is added even when the model description is empty, so pop_back below has a character
  // to remove. An empty description with tags "[a.f]" and "[b.g]" therefore gives ",[a.f],[b.g]".
  std::string d = resolveDescription(modelSymbols, item, text) + ",";
  auto it = symbols.find(item);
  if (it != symbols.end()) {
    std::set<std::string> tags;
    for (const std::string &l : splitLines(it->second)) {
      size_t e = l.find(']');
      if (e != std::string::npos) tags.insert(l.substr(0, e + 1));
    }
    for (const std::string &t : tags) d += t + ",";
  }
  d.pop_back();
  return d;
}

// The same text gets the same colour each time. "A" sums to 65, so red is 14 * 5 = 70, green is 0
// raised to 10 and blue is 10 * 16 = 160. Bytes above 127 count as negative and can make a
// remainder negative, which the clamp lifts to 10.
Rgb descriptionColour(const std::string &description) {
  long s = 0;
  for (char c : description) s += static_cast<signed char>(c);
  auto clamp = [](long v) { return static_cast<int>(std::max(10L, std::min(230L, v))); };
  return Rgb{clamp((s % 51) * 5), clamp((s % 13) * 15), clamp((s % 11) * 16)};
}

CompletionRow completionRow(const std::string &item, int itemTextWidth, int widestTextWidth,
                            std::map<std::string, std::string> &modelSymbols,
                            const std::map<std::string, std::string> &symbols,
                            const std::string &text) {
  CompletionRow r;
  r.description = itemDescription(item, modelSymbols, symbols, text);
  r.modelItem = modelSymbols.count(item) != 0;
  if (r.modelItem) {
    r.colour = kModelDescriptionColour;
    r.descriptionX = itemTextWidth + 30;
  } else {
    r.colour = descriptionColour(r.description);
    r.descriptionX = widestTextWidth;
  }
  return r;
}

void CompletionList::open(std::vector<std::string> items, bool fieldList, int visibleRows) {
  items_ = std::move(items);
  fieldList_ = fieldList;
  // At least one row, since show and move calculate with this number.
  visible_ = std::max(1, visibleRows);
  open_ = true;
  // top_ and selected_ are reset before select, because show scrolls from the current top_. An
  // empty list keeps selected_ at -1.
  top_ = 0;
  selected_ = -1;
  if (!items_.empty()) select(0);
}

std::string CompletionList::selectedItem() const {
  return selected_ >= 0 && selected_ < static_cast<int>(items_.size())
             ? items_[static_cast<size_t>(selected_)]
             : std::string();
}

// Scrolls no further than needed to bring the item into view, then limits top_ so that the last
// page is full, or to 0 when all items fit.
void CompletionList::show(int item) {
  if (item < top_) top_ = item;
  if (item >= top_ + visible_) top_ = item - visible_ + 1;
  int last = std::max(0, static_cast<int>(items_.size()) - visible_);
  top_ = std::max(0, std::min(top_, last));
}

void CompletionList::select(int item) {
  if (items_.empty()) return;
  selected_ = std::max(0, std::min(item, static_cast<int>(items_.size()) - 1));
  show(selected_);
}

void CompletionList::move(Key k) {
  if (items_.empty()) return;
  // A page is one row less than the window, so one row stays in view as a reference; a one-row
  // window still moves by 1.
  int page = std::max(1, visible_ - 1);
  int s = selected_ < 0 ? 0 : selected_;
  switch (k) {
  case Up: s -= 1; break;
  case Down: s += 1; break;
  case PageUp: s -= page; break;
  case PageDown: s += page; break;
  }
  select(s);
}

void CompletionList::sync(const std::string &word) {
  if (!open_ || word.empty()) return;
  int found = prefixItem(items_, word);
  if (found < 0) return;
  // The first select only scrolls. With 8 rows, top_ 0 and item 20 of 100 found, selecting 26
  // moves top_ to 19; selecting 20 then needs no scrolling, and rows 21 to 26 show below it.
  select(scrollAheadItem(items_.size(), found));
  select(found);
}

std::string tipText(const std::string &name, int overload,
                    std::map<std::string, std::string> &modelSymbols,
                    const std::map<std::string, std::string> &symbols, const std::string &text) {
  std::string r;
  if (modelSymbols.count(name)) {
    r = resolveDescription(modelSymbols, name, text);
  } else {
    auto it = symbols.find(name);
    if (it == symbols.end()) return std::string();
    std::string rest = it->second;
    for (int k = 0; k <= overload; ++k) {
      if (rest.empty()) return std::string();
      // Each round drops one character: first the one that starts the description, later the line
      // feed left at the head of rest. "\nA\nB" gives "A" for overload 0 and "B" for 1, and an
      // overload past the end returns empty.
      rest.erase(0, 1);
      size_t nl = rest.find('\n');
      r = rest.substr(0, nl);
      rest = nl == std::string::npos ? std::string() : rest.substr(nl);
    }
  }
  std::string out;
  for (char c : r) {
    if (c == '@') out += '\n';
    else out += c;
  }
  return out;
}

int tipOverloadCount(const std::string &name,
                     const std::map<std::string, std::string> &modelSymbols,
                     const std::map<std::string, std::string> &symbols) {
  if (modelSymbols.count(name)) return 0;
  auto it = symbols.find(name);
  if (it == symbols.end()) return 0;
  int n = static_cast<int>(std::count(it->second.begin(), it->second.end(), '\n')) - 1;
  return n < 0 ? 0 : n;
}


TypedCharActions typedCharActions(char c, bool listOpen, int caretColumnAfter) {
  TypedCharActions a;
  // The "(" is withheld from the control while the list is open, yet the tip is still requested
  // below; putting the character into the text is up to the caller.
  if (c == '(' && listOpen) {
    a.passToControl = false;
    a.destroyList = true;
  } else if (listOpen) {
    if (c == '\b' || c == '\t' || c == '\r' || c == '\n' || c == '(') a.destroyList = true;
    else a.syncSelection = true;
  }
  if (c == '(') a.showCodeTip = true;
  if (c == '.') {
    a.clearTipFlag = true;
    a.openCompletion = caretColumnAfter > 0;
  }
  return a;
}

static std::string lineAt(const std::vector<std::string> &lines, int k) {
  return k >= 0 && k < static_cast<int>(lines.size()) ? lines[k] : std::string();
}

bool CodeTip::start(const std::vector<std::string> &lines, int caretLine, int caretColumn,
                    std::map<std::string, std::string> &modelSymbols,
                    const std::map<std::string, std::string> &symbols,
                    const std::string &analysed) {
  // start clears this flag, so a caller that opens the tip for a "(" has to set it after start
  // returns.
  openedByParen = false;
  name = wordBeforeCaret(lineAt(lines, caretLine), caretColumn);
  anchorLine = caretLine;
  anchorColumn = caretColumn;
  overload = 0;
  argument = 0;
  text = name.empty() ? std::string() : tipText(name, 0, modelSymbols, symbols, analysed);
  if (text.empty()) {
    close();
    return false;
  }
  overloads = tipOverloadCount(name, modelSymbols, symbols);
  open = true;
  return true;
}

bool CodeTip::update(const std::vector<std::string> &lines, int caretLine, int caretColumn,
                     int shownOverload, std::map<std::string, std::string> &modelSymbols,
                     const std::map<std::string, std::string> &symbols,
                     const std::string &analysed) {
  if (!open) return false;
  // Right after the "(", wordBeforeCaret skips it and still finds name. Another word restarts the
  // tip there, and as start clears the flag, this happens at most once per setting.
  if (openedByParen && wordBeforeCaret(lineAt(lines, caretLine), caretColumn) != name)
    return start(lines, caretLine, caretColumn, modelSymbols, symbols, analysed);
  if (caretLine < anchorLine || (caretLine == anchorLine && caretColumn < anchorColumn)) {
    close();
    return false;
  }
  argument = argumentIndex(lines, anchorLine, anchorColumn, caretLine, caretColumn);
  if (argument < 0) {
    close();
    return false;
  }
  // An overload outside 0 to overloads is ignored and the present text stays; the text is looked
  // up again only when the number changes.
  if (overloads > 0 && shownOverload >= 0 && shownOverload <= overloads &&
      shownOverload != overload) {
    overload = shownOverload;
    text = tipText(name, overload, modelSymbols, symbols, analysed);
  }
  return true;
}

// A 40 pixel item with its description at 70 and 100 pixels wide ends at 2 + 70 + 2 + 100 = 174.
int completionRowEnd(const CompletionRow &row, int itemTextWidth, int descriptionTextWidth) {
  int end = 2 + itemTextWidth;
  if (!row.description.empty()) end = std::max(end, 2 + row.descriptionX + 2 + descriptionTextWidth);
  return end;
}

void CompletionHScroll::reset(int clientWidth) {
  client_ = extent_ = std::max(0, clientWidth);
  offset_ = 0;
}

void CompletionHScroll::setClient(int clientWidth) {
  client_ = std::max(0, clientWidth);
  // Keeps extent_ at least as large as client_, so the upper limit in scrollTo is never negative.
  // The offset is then limited again, as a wider window leaves less to scroll.
  extent_ = std::max(extent_, client_);
  scrollTo(offset_);
}

bool CompletionHScroll::widen(int rowEnd) {
  if (rowEnd <= extent_) return false;
  extent_ = rowEnd;
  return true;
}

// With an extent of 700 and a client width of 600, x is kept within 0 to 100.
int CompletionHScroll::scrollTo(int x) {
  offset_ = std::max(0, std::min(x, extent_ - client_));
  return offset_;
}

Rect completionPlacement(int anchorX, int anchorY, int screenWidth, int screenHeight,
                         bool fieldList, int itemsHeight) {
  const int w = fieldList ? 300 : 600, moveX = fieldList ? 310 : 610;
  const int h = fieldList ? 100 : 200, moveY = fieldList ? 120 : 220;
  if (anchorX + w > screenWidth) anchorX = screenWidth - moveX;
  // Moves the keyword window up by 220; with the 20 added below, its 200 pixels then end exactly
  // at the original anchor.
  if (anchorY + h > screenHeight) anchorY -= moveY;
  return Rect{anchorX, anchorY + 20, w, fieldList ? itemsHeight + 5 : 200};
}

// In "f(a, g(b, c))" argument 1 is [5, 12), "g(b, c)": the inner comma is met at depth 1 and does
// not split. start and end are written only on success, and an empty argument, as in "f()", gives
// false.
bool argumentSpan(const std::string &tip, int argument, size_t *start, size_t *end) {
  size_t lineEnd = tip.find('\n');
  if (lineEnd == std::string::npos) lineEnd = tip.size();
  size_t open = tip.find('(');
  if (argument < 0 || open == std::string::npos || open >= lineEnd) return false;
  int index = 0, depth = 0;
  size_t from = open + 1;
  for (size_t i = open + 1; i < lineEnd; ++i) {
    char c = tip[i];
    bool last = false;
    if (c == '(' || c == '[') {
      ++depth;
    } else if ((c == ')' || c == ']') && depth > 0) {
      --depth;
    } else if (c == ')' || (c == ',' && depth == 0)) {
      last = c == ')';
      if (index == argument) {
        while (from < i && (tip[from] == ' ' || tip[from] == '\t')) ++from;
        if (from == i) return false;
        *start = from;
        *end = i;
        return true;
      }
      if (last) return false;
      ++index;
      from = i + 1;
    }
  }
  return false;
}

} // namespace qen
