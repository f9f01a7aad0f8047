/*
** The collapsed run pane: a thin strip at the frame's right edge while the
** frame's auto-hide mode keeps the pane collapsed. It reports every
** position of the pointer over it (screen column, the screen's and its own
** right edge) and draws itself in the panes' caption colour.
*/
#ifndef QEN_WX_RUN_PANE_STRIP_H
#define QEN_WX_RUN_PANE_STRIP_H

#include <functional>

#include <wx/panel.h>

namespace qen {

class RunPaneStrip : public wxPanel {
public:
  static const int kWidth = 10;
  RunPaneStrip(wxWindow *parent, const wxColour &colour);
  /* the pointer's screen column, the right edges (exclusive) of the screen and of the strip */
  std::function<void(int x, int screenRight, int stripRight)> onPointer;

private:
  void pointer(wxMouseEvent &e);
  void paint(wxPaintEvent &);
  wxColour colour_;
};

} // namespace qen

#endif
