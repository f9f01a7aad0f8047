/*
** The constraint-programming search views' windows: `CpTreeWindow` paints
** the core's search tree (cp_search.h) through a buffered DC, blinks the
** highlighted nodes on its 200 ms timer and shows a node's tooltip (the
** details text on a double click); a rubber band dragged with the left
** button zooms in, the right button pans, the arrow keys move the zoom
** window and a click (not followed by a double click within 500 ms)
** unzooms; `CpStatsWindow` paints the statistics
** page's lines (headings bold) and repaints every 330 ms while a search
** runs. GUI thread only; the tree's lock is taken by the core.
*/
#ifndef QEN_VIEWS_WX_CP_SEARCH_WINDOW_H
#define QEN_VIEWS_WX_CP_SEARCH_WINDOW_H

#include <functional>
#include <string>

#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "cp_search.h"

namespace qen {

class CpTreeWindow : public wxWindow {
public:
  CpTreeWindow(wxWindow *parent, CpTree &tree);
  /* highlights the nodes branching on text; the blink runs while any does */
  void highlight(const std::string &text);
  std::function<void(const std::string &title, const std::string &text)> onDetails;
  int shownNode() const { return shown_; }

private:
  void onPaint(wxPaintEvent &);
  void onMouse(wxMouseEvent &e);
  void onKey(wxKeyEvent &e);
  CpTree &tree_;
  wxTimer blink_, click_;
  uint32_t colour_ = 0x0000FF;
  int shown_ = 0;
};

/* The run pane's "CP search" page: the highlighter ("When paused,
   highlight nodes branching on ", an empty first entry, then every
   branching label once, in node order, filled when a run ends) over the
   tree. */
class CpSearchPage : public wxPanel {
public:
  CpSearchPage(wxWindow *parent, CpTree &tree);
  /* at a run's end: the highlight removed, the labels read again */
  void refreshHighlighter();
  /* at a run's start: one empty entry */
  void clearHighlighter();
  CpTreeWindow *tree() { return tree_; }
  wxChoice *highlighter() { return combo_; }

private:
  CpTree &data_;
  wxChoice *combo_;
  CpTreeWindow *tree_;
};

class CpStatsWindow : public wxWindow {
public:
  CpStatsWindow(wxWindow *parent, const CpStatus &status);
  std::function<bool()> running;     /* a model executes */
  double zeroTolerance = 1e-13;
  /* the labels that reach into their values (for the window tests) */
  std::string cutLabels();

private:
  static constexpr int kLabelX = 20;
  std::vector<CpStatsLine> placedLines(wxDC &dc) const;
  void onPaint(wxPaintEvent &);
  const CpStatus &status_;
  wxTimer timer_;
};

}  // namespace qen

#endif
