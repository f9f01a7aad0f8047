/*
** The frame's two stored command-bar layouts. While a document is open the
** frame shows the "file" layout, kept under "CommandBarsFile"; while none is,
** the other one, kept under "CommandBars" (both REG_BINARY values of the
** application's key). A layout says where each toolbar stands and whether it
** is shown: one line per toolbar, the toolkit's own text of the toolbar's
** pane, which names it in its first field ("name=..."). The frame keeps the
** layout of the state it leaves, takes the one of the state it enters (a
** state never kept leaves the toolbars as they stand) and, closing, keeps
** the one it shows.
*/
#ifndef QEN_COMMAND_BARS_H
#define QEN_COMMAND_BARS_H

#include <string>
#include <vector>

namespace qen {

/* "CommandBarsFile" with a document open, else "CommandBars" */
const char *commandBarsValueName(bool withDocument);

/* the lines of a stored layout that name one of the toolbars, each toolbar
   once (its first line), in the stored order; other lines are dropped */
std::vector<std::string> commandBarLines(const std::string &layout, const std::vector<std::string> &toolbars);

/* the layout kept for a state ("" when none is kept or the key is unreadable) */
std::string loadCommandBars(bool withDocument);
/* keeps a state's layout in the application's key (its other values kept) */
void saveCommandBars(bool withDocument, const std::string &layout);

} // namespace qen

#endif
