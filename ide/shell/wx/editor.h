/*
** The editor control of an editor view: wxStyledTextCtrl with the IDE's
** container lexer, the line-marker bits (breakpoints, condition, execution
** line) as markers whose numbers are the bit positions, the line item data
** (condition texts) kept on marker handles so that it follows edits, and
** the right-click menu. It is also the view's DocumentViewSink.
*/
#ifndef QEN_WX_EDITOR_H
#define QEN_WX_EDITOR_H

#include <functional>
#include <map>
#include <string>

#include <wx/stc/stc.h>

#include "lexer.h"
#include "line_marks.h"
#include "sinks.h"
#include "vorla_colouring.h"

namespace qen {

/* The lexer of the language a path's extension names besides "Vorla" (C/C++,
   Basic, Java, Pascal, HTML, XML), with its name; null when it names none. */
const Lexer *lexerByExtension(const std::string &path, std::string *name);

class EditorCtrl : public wxStyledTextCtrl, public DocumentViewSink {
public:
  EditorCtrl(wxWindow *parent, const Lexer *lexer, wxWindowID id = wxID_ANY);

  void setPath(const std::string &p) { path_ = p; }
  void setLexer(const Lexer *lexer);
  const Lexer *lexer() const { return lexer_; }
  /* the name of the language the text is coloured in ("" for plain text) */
  const std::string &languageName() const { return language_; }
  void setLanguageName(const std::string &name) { language_ = name; }

  /* DocumentViewSink */
  std::string path() const override { return path_; }
  int lineCount() const override { return GetLineCount(); }
  std::string lineText(int line) const override;
  int tabSize() const override { return GetTabWidth(); }
  Selection selection() const override;
  void setSelection(const Selection &s) override;
  void gotoLine(int line) override;
  void setCaret(int line, int col) override;
  void setFocus() override { SetFocus(); }
  int firstVisibleLine() const override { return GetFirstVisibleLine(); }
  int visibleLineCount() const override { return LinesOnScreen(); }
  void clearBookmarks() override;
  void setBookmarks(const std::vector<int> &lines) override;
  std::vector<int> bookmarks() const override;
  void clearHighlightedLine() override;
  /* one line painted in a colour (0x00BBGGRR; the build list's yellow, the
     search list's green) until another is, the text's modified state
     changes or clearHighlightedLine; the caret moves freely meanwhile */
  void highlightLine(int line, unsigned colour);
  /* the highlighted line, -1 when none */
  int highlightedLine() const;
  void setSearchText(const std::string &text) override { search_ = text; }
  void findNext() override;

  /* marker byte of a line: read and write keep the other bits */
  unsigned markerByte(int line) const;
  void setMarkerByte(int line, unsigned byte);
  /* the condition text of a conditional breakpoint line; empty: none */
  std::string lineCondition(int line) const;
  void setLineCondition(int line, const std::string &cond);

  const std::string &searchText() const { return search_; }
  /* finds the search text forward from the caret, wrapping once; true when found */
  bool findFrom(const std::string &text, bool forward = true);

  /* the items of the last right-click menu while it is open (the test probe shows them) */
  const wxString &openMenuItems() const { return openMenu_; }
  /* the right-click menu is on the screen (no hover pop-up meanwhile) */
  bool contextMenuShowing() const { return menuShowing_; }
  /* the kept options of the options table that this control has no setting
     for (by their key), saved again as they were loaded */
  std::map<std::string, long> &keptOptions() { return keptOptions_; }
  /* the right-click menu's "Properties..." (the frame sets it; unset: greyed) */
  static std::function<void(EditorCtrl *)> &propertiesDialog();
  /* the right-click menu's "Print selected text..." (the frame sets it; unset: greyed) */
  static std::function<void(EditorCtrl *)> &printSelection();
  /* whether a debug run is stopped at a line: the right-click menu then
     offers "Run to cursor" (the frame sets it; unset: never) */
  static std::function<bool()> &stoppedInDebugger();
  /* a mouse move over an editor (the frame sets it: the run pane's auto-hide) */
  static std::function<void()> &mouseMoved();
  /* the right-click menu's "Show value of" a word: whether the loaded model
     has a value to show for it, and showing it (the frame sets both; unset:
     no such item) */
  static std::function<bool(const std::string &)> &hasValueToShow();
  static std::function<void(const std::string &)> &showValueOf();

private:
  void onStyleNeeded(wxStyledTextEvent &e);
  void onContextMenu(wxContextMenuEvent &e);
  void onLeftPress(wxMouseEvent &e);
  void styleFromLine(int line, int endPos);
  bool isModelFile() const;

  const Lexer *lexer_;
  std::string language_;
  std::string path_, search_;
  std::map<int, std::string> conditions_; /* marker handle -> condition text */
  wxString openMenu_;
  bool menuShowing_ = false;
  std::map<std::string, long> keptOptions_;
  /* the last left press: the display server's stamp and the control's clock */
  long pressStamp_ = 0, pressClock_ = 0;
  bool pressed_ = false;
};

wxString toWx(const std::string &s);
std::string fromWx(const wxString &s);

} // namespace qen

#endif
