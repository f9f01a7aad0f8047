/*
** The editor's keyword completion and code tips without the toolkit: the
** word before the caret, the index of the argument being typed, the items
** of the completion list and the one the typed prefix selects, the record
** fields offered after a ".", the insertion of a chosen item ("|" places
** the caret, "@" breaks the line) and the texts of code tips and of the
** list's descriptions.
**
** Columns are 0-based byte offsets in a line; lines are 0-based.
*/
#ifndef QEN_CORE_COMPLETION_H
#define QEN_CORE_COMPLETION_H

#include <map>
#include <string>
#include <vector>

namespace qen {

bool isIdentifierChar(char c);

/* The word before the caret (GetWordBeforeCaret): from the character
   before the caret, one "(" skipped, then blanks (never past the line's
   first character); the word is the character reached with the run of
   identifier characters directly before it. Empty for an empty line or a
   caret at column 0. *start gets the word's first column when given. */
std::string wordBeforeCaret(const std::string &line, int caretColumn, int *start = nullptr);

/* The columns [*start, *end) that the insertion of a completion replaces
   (SelectWordBeforeCaret): false when the line is empty or ends with ".". */
bool wordSelectionBeforeCaret(const std::string &line, int caretColumn, int *start, int *end);

/* The index of the argument being typed (GetArgumentIndex), scanning from
   the anchor (where the called name ends) to the caret: on the anchor line
   the scan starts after the first "(" at or after the anchor column (or at
   the anchor when a "(" ends right before it); strings, escapes, block and
   line comments and one nested parenthesis level are skipped. -1 once the
   call's ")" is passed, or when the caret is before the anchor. */
int argumentIndex(const std::vector<std::string> &lines, int anchorLine, int anchorColumn,
                  int caretLine, int caretColumn);

/* The completion list: every symbol, then every model identifier, each
   once, in plain string order (the list is sorted). */
std::vector<std::string> completionItems(const std::map<std::string, std::string> &symbols,
                                         const std::map<std::string, std::string> &modelSymbols);

/* The first item beginning with word, case-insensitively, searching from
   item 1 to the end, then item 0; -1 when none or word is empty. */
int prefixItem(const std::vector<std::string> &items, const std::string &word);
/* The item Ctrl+Space inserts at once: prefixItem's when it is the last
   item or the next item (lower-cased) does not hold the lower-cased word;
   -1 otherwise. */
int uniquePrefixItem(const std::vector<std::string> &items, const std::string &word);
/* The item SyncCompletionSelection first selects (six places further, at
   most the last) so that six items below the found one stay visible. */
int scrollAheadItem(size_t count, int found);

/* The record identifier before a "." typed at the caret: the line up to
   the caret, leading blanks and the "." removed; a trailing balanced
   "(...)" is skipped; then the identifier that ends there. Empty when the
   text before the caret is a single character or has no identifier. */
std::string recordIdentifierBeforeDot(const std::string &line, int caretColumn);

/* The fields listed after "." following ident: empty when ident has no
   record type. */
std::vector<std::string> recordFieldItems(
    const std::map<std::string, std::string> &identRecordTypes,
    const std::map<std::string, std::vector<std::string>> &recordFields,
    const std::string &ident);

/* How a completion item is inserted. */
enum class InsertMode {
  DoubleClick, /* "@" becomes "\r\n" */
  CodeList,    /* an item of the editor control's own list: the same */
  TabOrReturn  /* "@" becomes the line break and the line's indentation */
};
struct Insertion {
  std::string text;    /* what replaces the selection */
  size_t caretOffset;  /* the caret's place in text: at the first "|", else after it */
};
/* lineBeforeSelection: the text of the line before the replaced word. With
   Tab or Return, when it holds only blanks and tabs, "@" becomes "\r\n" and
   that indentation; otherwise a plain "\r\n". When any "@" was replaced, a
   line break ends the text. */
Insertion prepareInsertion(const std::string &item, InsertMode mode,
                           const std::string &lineBeforeSelection);

/* The description drawn beside an item: the model description (the
   uncomputed marker resolved from text and stored back), then "," and the
   distinct sorted tags ("[module.kind]") of the symbol's description
   lines, each followed by ","; the last "," removed. */
std::string itemDescription(const std::string &item,
                            std::map<std::string, std::string> &modelSymbols,
                            const std::map<std::string, std::string> &symbols,
                            const std::string &text);
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};
/* The colour of a symbol's description, from the sum of its characters as
   signed bytes; a model identifier's is blue. */
Rgb descriptionColour(const std::string &description);
extern const Rgb kModelDescriptionColour;

/* One row of the completion list as it is drawn: the item's description,
   its colour, and the x (from the row's left edge) where it starts: 30
   pixels after the item's text for a model identifier, else at the widest
   item text of the list, so that module descriptions form a column. */
struct CompletionRow {
  std::string description;
  Rgb colour;
  int descriptionX;
  bool modelItem;
};
CompletionRow completionRow(const std::string &item, int itemTextWidth, int widestTextWidth,
                            std::map<std::string, std::string> &modelSymbols,
                            const std::map<std::string, std::string> &symbols,
                            const std::string &text);

/* The right end of a row as drawn: the item's text from 2 pixels in, its
   description (when it has one) 2 pixels into its ground at descriptionX. */
int completionRowEnd(const CompletionRow &row, int itemTextWidth, int descriptionTextWidth);

/* The list's horizontal scrolling: the rows are as wide as the widest row
   drawn so far (at least the list's own width), so that a description
   passing the window's edge can be scrolled into view; a scroll bar shows
   while they are wider than the list, and the offset stays within them. */
class CompletionHScroll {
public:
  /* a list just filled, clientWidth wide: nothing drawn, not scrolled */
  void reset(int clientWidth);
  void setClient(int clientWidth);
  /* a row drawn that ends at rowEnd (from the row's left edge); true when
     the rows became wider */
  bool widen(int rowEnd);
  bool bar() const { return extent_ > client_; }
  int extent() const { return extent_; }
  int client() const { return client_; }
  int offset() const { return offset_; }
  /* the first pixel column shown, kept within 0 .. extent - client */
  int scrollTo(int x);

private:
  int client_ = 0, extent_ = 0, offset_ = 0;
};

/* The completion window's list without the toolkit: its items (sorted, as
   the list keeps them), the selected one, the keys that move the selection
   and the selection that follows the word typed before the caret. */
class CompletionList {
public:
  enum Key { Up, Down, PageUp, PageDown };
  /* fieldList: the fields of a record (after "."), else the keywords */
  void open(std::vector<std::string> items, bool fieldList, int visibleRows);
  void close() { open_ = false; items_.clear(); selected_ = -1; top_ = 0; }
  bool isOpen() const { return open_; }
  bool fieldList() const { return fieldList_; }
  const std::vector<std::string> &items() const { return items_; }
  int selected() const { return selected_; }
  /* the first row shown; the list scrolls so that the selection stays seen */
  int top() const { return top_; }
  int visibleRows() const { return visible_; }
  /* the selected item's text, empty when none */
  std::string selectedItem() const;
  void select(int item);
  void move(Key k);
  /* SyncCompletionSelection: the first item beginning with word
     (case-insensitive, from item 1 on, then item 0), after first showing
     the item six places further; nothing for an empty word or no match. */
  void sync(const std::string &word);

private:
  void show(int item);
  bool open_ = false, fieldList_ = false;
  std::vector<std::string> items_;
  int selected_ = -1, top_ = 0, visible_ = 1;
};

/* The code tip of name (GetTipText): the model description when the model
   has name, else line overload+1 of its symbol description without its
   tag's first character; every "@" a line break. */
std::string tipText(const std::string &name, int overload,
                    std::map<std::string, std::string> &modelSymbols,
                    const std::map<std::string, std::string> &symbols, const std::string &text);
/* The number of further overloads of a tip: 0 for a model identifier,
   else the line feeds of the symbol description minus one (at least 0). */
int tipOverloadCount(const std::string &name,
                     const std::map<std::string, std::string> &modelSymbols,
                     const std::map<std::string, std::string> &symbols);


/* The part of a tip text that shows argument index (from 0): on the tip's
   first line, the text after the first "(" split at the commas outside
   nested brackets, up to the matching ")"; leading blanks skipped. False
   when the tip has no such argument. */
bool argumentSpan(const std::string &tip, int argument, size_t *start, size_t *end);

/* What the editor does with a typed character (the view's character
   handler): whether the character reaches the control, and what follows. */
struct TypedCharActions {
  bool passToControl = true;
  bool destroyList = false;     /* the completion window closes */
  bool syncSelection = false;   /* the open list follows the word before the caret */
  bool showCodeTip = false;     /* the tip flag is set and the tip shown */
  bool openCompletion = false;  /* "." at a column above 0: the list of fields */
  bool clearTipFlag = false;
};
TypedCharActions typedCharActions(char c, bool listOpen, int caretColumnAfter);

/* The code tip of the editor view: opened by "(" (or the hot key), updated
   as the caret moves, closed when the caret leaves the call. */
struct CodeTip {
  bool open = false;
  bool openedByParen = false;
  std::string name;
  int anchorLine = 0, anchorColumn = 0; /* where the name's word was found */
  int overload = 0, overloads = 0;
  int argument = 0;                     /* the argument to mark, from 0 */
  std::string text;

  /* A new tip for the word before the caret: false (closed) when there is
     no word or no tip text for it. */
  bool start(const std::vector<std::string> &lines, int caretLine, int caretColumn,
             std::map<std::string, std::string> &modelSymbols,
             const std::map<std::string, std::string> &symbols, const std::string &analysed);
  /* The caret moved: false once the tip is closed. shownOverload is the
     overload the control shows. */
  bool update(const std::vector<std::string> &lines, int caretLine, int caretColumn,
              int shownOverload, std::map<std::string, std::string> &modelSymbols,
              const std::map<std::string, std::string> &symbols, const std::string &analysed);
  void close() { open = false; text.clear(); }
};

/* Where the completion window opens: the anchor (the caret on the screen)
   moved left when the window would pass the screen's right edge and up
   when it would pass the bottom; the window at 20 pixels below the anchor.
   Fields: 300 wide and as high as its items (+5); keywords: 600 x 200. */
struct Rect {
  int x, y, width, height;
  bool operator==(const Rect &o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
};
Rect completionPlacement(int anchorX, int anchorY, int screenWidth, int screenHeight,
                         bool fieldList, int itemsHeight);
constexpr int kCompletionItemHeight = 16;

} // namespace qen

#endif
