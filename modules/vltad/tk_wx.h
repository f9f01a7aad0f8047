/*
 * tk_wx: what the files of the wxWidgets side of the seam share: the
 * record of a control and the maker of the controls whose classes live in
 * files of their own (lists of model data, canvases).
 */
#ifndef VORLA_VLTAD_TK_WX_H
#define VORLA_VLTAD_TK_WX_H

#include <wx/wx.h>

#include <functional>

#include "tk.h"
#include "tk_ctl.h"

void tk_wx_dropradio(void *partner);

struct tk_ctl {
    tk_ctl(wxWindow *win, tk_kind k) : w(win), kind(k) {}
    wxWindow *w;
    tk_kind kind;
    int scrollmin = 0;     /* a scroll bar's minimum (the toolkit counts from 0) */
    tk_mapping mapping;    /* a canvas's user coordinates */
    std::function<void()> ondelete; /* frees what the module hung on the control */
    void *radiooff = nullptr;       /* a radio button's hidden partner (tk_wx_controls) */
    ~tk_ctl()
    {
        if (ondelete)
            ondelete();
        if (radiooff)
            tk_wx_dropradio(radiooff);
    }
};

/* The window of a kind made by the files of the later controls; null for
 * the kinds tk_wx.cpp makes itself. */
wxWindow *tk_wx_make_extra(wxWindow *parent, const tk_ctlspec &spec);
wxWindow *tk_wx_make_multilist(wxWindow *parent, const tk_ctlspec &spec);
wxWindow *tk_wx_make_canvas(wxWindow *parent, const tk_ctlspec &spec);
wxWindow *tk_wx_make_browser(wxWindow *parent, const tk_ctlspec &spec);

/* The frame of a window record (a wxFrame; tk_wx.cpp makes them). */
inline wxFrame *tk_wx_frame(tk_win *w) { return reinterpret_cast<wxFrame *>(w); }

/* wxImage type of an image file type ("bmp", "gif", "jpg", "png",
 * "tiff"); wxBITMAP_TYPE_INVALID for any other. */
wxBitmapType tk_wx_imagetype(const std::string &type);
void tk_wx_imagehandlers();
bool tk_wx_saveimage(const wxImage &img, const std::string &file, wxBitmapType t);

#endif
