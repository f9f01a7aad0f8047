/*
** The run pane of the frame: the window of the run views (output, console
** input, the tab bar of a run), ide/views/wx/run_pane_window.*.
*/
#ifndef QEN_WX_PANES_H
#define QEN_WX_PANES_H

#include "views/wx/run_pane_window.h"

namespace qen {

class RunPane : public RunPaneWindow {
public:
  using RunPaneWindow::RunPaneWindow;
};

} // namespace qen

#endif
