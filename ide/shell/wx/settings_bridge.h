/*
** What the window layer keeps between runs: the window layout ("PaneLayoutEx"
** with the frame's rectangle) and the recent-file list. Values that are
** missing or unreadable give the built-in layout and an empty list.
*/
#ifndef QEN_WX_SETTINGS_BRIDGE_H
#define QEN_WX_SETTINGS_BRIDGE_H

#include <string>

class wxFileHistory;

namespace qen {
class RunPaneAutoHide;
}

namespace qen {
namespace settings {

std::string loadLayout();                 /* empty: none kept */
void saveLayout(const std::string &layout);
void loadRecentFiles(wxFileHistory *history);
void saveRecentFiles(const wxFileHistory *history);
/* the frame's auto-hide mode into the settings record (its other fields kept) */
void saveAutoHideMode(const RunPaneAutoHide &autoHide);

} // namespace settings
} // namespace qen

#endif
