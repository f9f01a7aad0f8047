/*
** File > Send by Email in the window layer: the desktop's mail composer
** (xdg-email) started on the active document (send_mail.h of the core);
** the online documentation opened by the desktop's opener (desktop_open.h).
*/
#ifndef QEN_WX_SEND_MAIL_WINDOW_H
#define QEN_WX_SEND_MAIL_WINDOW_H

#include <functional>
#include <string>

namespace qen {
class EditorCtrl;
}

/* Whether the composer is there to start (on the PATH). */
bool sendMailAvailable();
/* Starts the composer with the editor's document attached: its file when
   it is saved, else a copy of its text; a failure goes to errorBox. */
void sendDocumentByEmail(qen::EditorCtrl *ed, const std::function<void(const std::string &)> &errorBox);

/* Command 32884: the online documentation opened by xdg-open; a missing
   opener or a failed start goes to errorBox. */
void openDocumentationWebSite(const std::function<void(const std::string &)> &errorBox);

#endif
