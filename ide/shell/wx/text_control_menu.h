/*
** The right-click menu of the IDE's text controls. The control's built-in
** menu asks the clipboard whether Paste can be offered and waits for the
** program that owns it; meanwhile the toolkit holds back the user's clicks
** and keys (clipboard_watch.h). These menus offer Paste from the clipboard's
** last answer instead, and count themselves while they show (the window
** tests read the count).
*/
#ifndef QEN_WX_TEXT_CONTROL_MENU_H
#define QEN_WX_TEXT_CONTROL_MENU_H

#include <wx/menu.h>
#include <wx/stc/stc.h>

namespace qen {

/* whether Paste can be offered in `text`: writable, and the clipboard held
   text at its last answer */
bool canPasteInto(wxStyledTextCtrl &text);

/* shows `menu` over `owner` at `at` (in its client coordinates; by default
   at the mouse); the chosen item's id, or wxID_NONE */
int popupTextMenu(wxWindow &owner, wxMenu &menu, const wxPoint &at = wxDefaultPosition);

/* how many of these menus are showing */
int textMenusOpen();

/* replaces the control's built-in menu by one with the same commands (Undo,
   Redo, Cut, Copy, Paste, Delete, Select All) */
void useTextControlMenu(wxStyledTextCtrl &text);

}  // namespace qen

#endif
