/*
** The text controls' right-click menu (text_control_menu.h says why it is
** not the control's own).
*/
#include "text_control_menu.h"

#include "clipboard_watch.h"

namespace qen {

namespace {
// Counts the popupTextMenu calls still waiting for the user's choice.
int g_open = 0;

// The enabled states are taken before the menu shows, and the command runs once popupTextMenu has
// returned, so no menu events need binding. A menu closed without a choice reaches the default
// case and changes nothing.
void showEditingMenu(wxStyledTextCtrl &text, const wxPoint &at) {
  bool writable = !text.GetReadOnly();
  bool selected = text.GetSelectionStart() != text.GetSelectionEnd();
  wxMenu m;
  m.Append(wxID_UNDO, "Undo");
  m.Append(wxID_REDO, "Redo");
  m.AppendSeparator();
  m.Append(wxID_CUT, "Cut");
  m.Append(wxID_COPY, "Copy");
  m.Append(wxID_PASTE, "Paste");
  m.Append(wxID_DELETE, "Delete");
  m.AppendSeparator();
  m.Append(wxID_SELECTALL, "Select All");
  m.Enable(wxID_UNDO, writable && text.CanUndo());
  m.Enable(wxID_REDO, writable && text.CanRedo());
  m.Enable(wxID_CUT, writable && selected);
  m.Enable(wxID_COPY, selected);
  m.Enable(wxID_PASTE, canPasteInto(text));
  m.Enable(wxID_DELETE, writable && selected);
  switch (popupTextMenu(text, m, at)) {
  case wxID_UNDO: text.Undo(); break;
  case wxID_REDO: text.Redo(); break;
  case wxID_CUT: text.Cut(); break;
  case wxID_COPY: text.Copy(); break;
  case wxID_PASTE: text.Paste(); break;
  // With nothing selected, Clear would delete the character after the caret, so Delete has to stay
  // disabled without a selection.
  case wxID_DELETE: text.Clear(); break;
  case wxID_SELECTALL: text.SelectAll(); break;
  default: break;
  }
}
}  // namespace

bool canPasteInto(wxStyledTextCtrl &text) { return !text.GetReadOnly() && ClipboardWatch::held().hasText(); }

int popupTextMenu(wxWindow &owner, wxMenu &menu, const wxPoint &at) {
  // The next call blocks until the menu closes but still lets events run, so the count must rise
  // before it for a timer to see the open menu.
  ++g_open;
  int chosen = owner.GetPopupMenuSelectionFromUser(menu, at);
  --g_open;
  return chosen;
}

int textMenusOpen() { return g_open; }

void useTextControlMenu(wxStyledTextCtrl &text) {
  // With the built-in menu left on, a right click could open it as well as the one bound below.
  text.UsePopUp(wxSTC_POPUP_NEVER);
  text.Bind(wxEVT_CONTEXT_MENU, [&text](wxContextMenuEvent &e) {
    // a menu asked for by its key shows at the caret, one by a click at the mouse
    wxPoint at = e.GetPosition() == wxDefaultPosition ? text.PointFromPosition(text.GetCurrentPos())
                                                      : text.ScreenToClient(e.GetPosition());
    showEditingMenu(text, at);
  });
}

}  // namespace qen
