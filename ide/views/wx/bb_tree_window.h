/*
** The branch-and-bound tree's window: paints the core view (bb_tree.h)
** through a buffered DC, passes the mouse, keys and its two timers (the
** highlight blink and the click that zooms out) to it, and is its sink: the
** node tooltip (a small pop-up 20 pixels right of and below the mouse, kept
** on the screen, shown after 200 ms) and the node details dialog.
**
** The window lives on the GUI thread only. The optimizer's callbacks reach
** the view's store through BbTreeView::addNode; they ask for a repaint
** through the run pane, never by calling this window.
*/
#ifndef QEN_VIEWS_WX_BB_TREE_WINDOW_H
#define QEN_VIEWS_WX_BB_TREE_WINDOW_H

#include <string>

#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/popupwin.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "bb_tree.h"

namespace qen {

class BbTreeWindow : public wxWindow, public BbTreeSink {
public:
  BbTreeWindow(wxWindow *parent, BbTreeView &view);
  ~BbTreeWindow() override;

  /* BbTreeSink */
  void repaint() override { Refresh(false); }
  void takeFocus() override { SetFocus(); }
  void startTimer(int id, int ms) override;
  void stopTimer(int id) override;
  void showTooltip(const std::string &text, TreePoint mouse) override;
  void hideTooltip() override;
  bool tooltipExists() override { return tip_ != nullptr; }
  void showDetails(const std::string &title, const std::string &text) override;

private:
  void onPaint(wxPaintEvent &);
  void onMouse(wxMouseEvent &e);
  void onKey(wxKeyEvent &e);
  void onTimer(wxTimerEvent &e);

  BbTreeView &view_;
  wxTimer highlight_, click_, tipDelay_;
  wxPopupWindow *tip_ = nullptr;
  wxStaticText *tipText_ = nullptr;
};

/* The run pane's "BB tree" page: the highlighter "When paused, highlight
   nodes branching on " (a drop-down list, disabled while a search runs,
   filled when the search's tree is complete; a pick makes the nodes that
   branch on it blink) over the tree's window. */
class BbTreePage : public wxPanel {
public:
  BbTreePage(wxWindow *parent, BbTreeView &view);
  BbTreeWindow *tree() const { return tree_; }
  wxChoice *highlighter() const { return combo_; }
  /* the search's tree is complete: the highlight removed, the list enabled
     and filled with each branching label once (the wait dialog "Updating
     tree highlighter" above 1000 nodes) */
  void refreshHighlighter();
  /* a search or a run starts: the list emptied to one empty entry and
     disabled */
  void disableHighlighter();
  /* the run options' "Enable node highlighting": the combo enabled with
     the entries it has, or disabled and emptied */
  void enableHighlighter(bool on);
  /* the window tests' state: the list's place, entries, selection and the
     highlighted nodes */
  std::string testState();

private:
  BbTreeView &view_;
  wxChoice *combo_;
  BbTreeWindow *tree_;
};

}  // namespace qen

#endif
