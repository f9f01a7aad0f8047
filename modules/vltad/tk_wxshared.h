/*
 * tk_wxshared: what the wxWidgets files of the seam share. The module
 * keeps its texts in the display code page (the system's, the locale's
 * character set) and wx takes and gives UTF-8: every wx file converts
 * with tk_wxs and tk_dsp, never with wx's own conversions. The wx windows
 * behind the seam's window and control records are reached through
 * tk_wxwindow and tk_wxcontrol.
 */
#ifndef VORLA_VLTAD_TK_WXSHARED_H
#define VORLA_VLTAD_TK_WXSHARED_H

#include <wx/image.h>
#include <wx/window.h>

#include <string>

#include "tk.h"

wxString tk_wxs(const std::string &display);
std::string tk_dsp(const wxString &text);

/* An image of the seam (a window's snapshot, a loaded or copied image). */
struct tk_image {
    wxImage img;
};

wxWindow *tk_wxwindow(tk_win *win);
wxWindow *tk_wxcontrol(tk_ctl *ctl);

/* In the direct mode: the source that polls the run's stop request
 * (tk_watch_stop) joins the toolkit's main context (tk_wx_stop.cpp). */
void tk_wx_start_stop_watch();

#endif
