/*
** The editor's hover pop-up: the text of the word the mouse rests on, in
** the tooltip's colours, with the picture of the identifier's kind before
** its first line when the loaded model knows the word. It takes neither the
** focus nor the keys, stands 20 pixels right of and below the mouse and
** hides itself after two minutes.
*/
#ifndef QEN_WX_SYMBOL_POPUP_H
#define QEN_WX_SYMBOL_POPUP_H

#include <string>

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxWindow;

namespace qen {

/* shows the pop-up with text and the picture (kNoPicture: none) at the
   mouse's screen point; the owner's pop-up is made at the first call */
void showSymbolPopup(wxWindow *owner, const std::string &text, int picture, const wxPoint &mouse);
void hideSymbolPopup();
/* the shown pop-up's text and screen rectangle; empty when hidden */
std::string shownSymbolPopup(wxRect *rect = nullptr);

} // namespace qen

#endif
