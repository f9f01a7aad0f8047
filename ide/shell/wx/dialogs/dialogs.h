/*
** The holder of the IDE's shared dialog operations: the one message box
** that the frame, the run pane, the wizards and the studio show their
** messages through. A box belongs to the window it is shown for (its
** parent): it is modal to that window's application and centred on it.
*/
#ifndef QEN_WX_DIALOGS_H
#define QEN_WX_DIALOGS_H

#include <wx/window.h>

#include <string>

#include "message_box.h"

namespace qen {

class Dialogs {
public:
  /* kind: BoxKind (the icon); buttons: BoxButtons; the answer: BoxAnswer.
     A null parent, or one not shown, leaves the box without one. */
  static int showMessageBox(wxWindow *parent, const std::string &text, int kind, int buttons,
                            const std::string &caption = kBoxTitle);
  /* the box the user sees now, null when none is open */
  static const OpenBox *openBox();
};

} // namespace qen

#endif
