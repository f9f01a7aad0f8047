/*
** The scenario tree's window: paints the core view (scenario_tree.h)
** through a buffered DC (pie sectors, blocks, white edges and the selected
** path with the "paint white" raster operation), zooms with the wheel,
** pans with the right button, selects a node with a click (Ctrl inverts)
** and shows the node's tooltip; a double click shows the path text.
** GUI thread only; the tree's lock is taken by the core view.
*/
#ifndef QEN_VIEWS_WX_STOCH_TREE_WINDOW_H
#define QEN_VIEWS_WX_STOCH_TREE_WINDOW_H

#include <functional>
#include <string>

#include <wx/window.h>

#include "scenario_tree.h"

namespace qen {

class StochTreeWindow : public wxWindow {
public:
  StochTreeWindow(wxWindow *parent, StochTreeView &view);
  StochTreeView &view() { return view_; }
  /* a node was clicked: stage, node, Ctrl held */
  std::function<void(int, int, bool)> onSelect;
  /* a node was double-clicked: its path text */
  std::function<void(const std::string &)> onPath;
  /* the dashboard's list text of a random parameter */
  std::function<std::string(void *)> nameOf;

private:
  void onPaint(wxPaintEvent &);
  void onMouse(wxMouseEvent &e);
  StochTreeView &view_;
  bool panning_ = false;
  wxPoint last_;
  std::string tip_;
};

}  // namespace qen

#endif
