/*
** The module browser's dialog ("&List available modules"): the modules the
** runtime can load on the left, the six content lists of the module
** selected in tabs on the right, the copy menus, sorting by a column, and
** "Print list". Its contents come from the core's ModuleBrowser.
*/
#ifndef QEN_WX_MODULE_BROWSER_WINDOW_H
#define QEN_WX_MODULE_BROWSER_WINDOW_H

#include <map>
#include <string>

class wxWindow;

namespace qen {

/* the messages of the modules that failed to load at start-up (the catalogue's) */
void setModuleLoadErrors(const std::map<std::string, std::string> *errors);
/* runs the dialog modally */
void showModuleBrowser(wxWindow *parent);
/* the open dialog's state for the window tests ("" when none is open) */
std::string moduleBrowserTestState();

} // namespace qen

#endif
