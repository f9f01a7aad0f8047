/*
** The editor's completion window: a popup beside the caret that lists the
** items of a CompletionList (completion.h) with each item's description
** drawn beside it in its colour. It never keeps the keyboard focus: the
** editor sends it the keys that move the selection, and a double click on
** an item hands the item back to the editor.
*/
#ifndef QEN_WX_COMPLETION_WINDOW_H
#define QEN_WX_COMPLETION_WINDOW_H

#include <functional>
#include <string>

#include <wx/popupwin.h>

#include "completion.h"

class wxScrollBar;
class wxVListBox;

namespace qen {

class CompletionWindow : public wxPopupWindow {
public:
  /* describe: the row of an item (its description, colour and place) for
     the item's text width and the widest item's */
  typedef std::function<CompletionRow(const std::string &, int, int)> Describer;
  CompletionWindow(wxWindow *owner, wxWindow *editor, CompletionList &list, Describer describe,
                   std::function<void(const std::string &)> doubleClicked);

  /* shows the list's items at the screen rectangle (the list just opened) */
  void showAt(const Rect &r);
  /* the list's selection or scroll changed */
  void sync();
  int widestTextWidth() const { return widest_; }
  /* a row's screen rectangle (for the window tests); false when not shown */
  bool rowRect(int item, wxRect *r) const;
  /* the selected row as drawn: item|description|r,g,b|x */
  std::string selectedRowText();
  static constexpr int kRowHeight = kCompletionItemHeight;
  /* the horizontal scrolling of rows wider than the list */
  const CompletionHScroll &hscroll() const { return hscroll_; }
  bool hbarShown() const;
  /* the horizontal bar's screen rectangle; false while it is hidden */
  bool hbarRect(wxRect *r) const;

private:
  class Rows;
  int textWidth(const std::string &s);
  void onHScroll(wxScrollEvent &e);
  void updateHBar();
  wxWindow *editor_;
  CompletionList &list_;
  Describer describe_;
  std::function<void(const std::string &)> doubleClicked_;
  Rows *rows_;
  wxScrollBar *hbar_;
  CompletionHScroll hscroll_;
  int widest_ = 0;
};

} // namespace qen

#endif
