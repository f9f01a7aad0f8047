/*
** Small windows of the shell: the splash shown while the IDE starts, the
** HTML pop-up (a rich tooltip that stays while the mouse is over it and
** closes once the mouse has left it) and the text pop-up of context help.
*/
#ifndef QEN_WX_POPUPS_H
#define QEN_WX_POPUPS_H

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/timer.h>

class wxHtmlWindow;

namespace qen {

/* The product's picture: its name in white on a blue field, centred across
   and nameTop pixels from the top (-1: centred), as the splash and the About
   box show it. */
wxBitmap namePicture(int width, int height, int nameTop = -1);
/* The splash: the product's name on a plain field, centred on the desktop,
   sized to its picture. It shows until the caller destroys it (no fade). */
wxWindow *showSplash();
/* Blends a shown top-level window in from transparent to opaque over ms
   milliseconds where the display can (a compositing desktop); elsewhere it
   just stays shown. */
void fadeIn(wxWindow *window, int ms);

/* The HTML pop-up. One window at a time: its owner opens it when needed,
   puts a caption and HTML text into it and shows it without taking the
   focus, and starts its timer when the mouse leaves the owner's window.
   Every 390 ms the timer looks at the cursor: outside the pop-up's window
   rectangle, the rectangle is remembered and the window is destroyed. While
   the user drags the pop-up with the left button, its rectangle is
   remembered too. */
class HtmlPopup : public wxFrame {
public:
  /* the shown pop-up, made when there is none; rect empty: the last
     remembered rectangle, else 245 x 262 dialog units at the mouse */
  static HtmlPopup *open(wxWindow *owner, const wxString &caption, const wxString &html,
                         const wxRect &rect = wxRect());
  /* the pop-up, null when none is open */
  static HtmlPopup *current() { return current_; }
  /* the rectangle last remembered (empty before the first) */
  static wxRect lastRect() { return last_; }
  void startPopupTimer() { timer_.Start(390); }
  void stopPopupTimer() { timer_.Stop(); }
  /* how many pixels of its page lie beyond its right edge (0: it fits) */
  int pageOverflow() const;
  ~HtmlPopup() override;

private:
  /* widened, within the display, until its page fits across */
  void fitPageWidth();
  HtmlPopup(wxWindow *owner);
  void onTimer(wxTimerEvent &);
  void onMove(wxMoveEvent &e);
  void onSize(wxSizeEvent &e);
  wxHtmlWindow *html_ = nullptr;
  wxTimer timer_;
  bool closing_ = false;
  static HtmlPopup *current_;
  static wxRect last_;
};

/* The text pop-up of context help at a point of the screen: the tooltip's
   background and text colours, default margins, an 8-point sans-serif font,
   lines of at most 320 pixels. One at a time; it takes neither the focus
   nor the input: Escape closes it (and only it), any other key but F1, a
   click anywhere, a menu opened or a window deactivated close it and go on
   to where they were going. */
void showTextPopup(wxWindow *parent, const wxString &text, const wxPoint &screenPos);
void closeTextPopup();
/* the open text pop-up's screen rectangle and text (for the window tests);
   an empty rectangle when none is open */
wxRect textPopupRect(wxString *text = nullptr);

} // namespace qen
#endif
