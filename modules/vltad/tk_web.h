/*
 * tk_web: the table between the module and its browser library
 * (libvltad_web.so, web/). The browser control needs the toolkit's web
 * view and the web engine under it, a tree of some hundred libraries that
 * takes most of the module's loading time; the module loads them only when
 * a model makes its first browser, so that compiling a model, or running
 * one without a browser, does not pay for them. The library reaches the
 * module only through the host table it is given (the module is loaded
 * with its names kept to itself).
 */
#ifndef VORLA_VLTAD_TK_WEB_H
#define VORLA_VLTAD_TK_WEB_H

#include <functional>
#include <string>

#include "tk_wx.h"

/* What the module lends the library: the thread hand-overs of
 * tk_thread.h and the conversion from the display code page. */
struct tk_webhost {
    void (*on_gui)(const std::function<void()> &fn);
    void (*on_model)(const std::function<void()> &fn);
    wxString (*wxs)(const std::string &display);
};

/* The browser operations of tk_ctl.h, with the maker of tk_wx.h. */
struct tk_webops {
    wxWindow *(*make)(wxWindow *parent, const tk_ctlspec &spec);
    void (*sethook)(tk_ctl *ctl, tk_browserhook *hook);
    tk_browserhook *(*hook)(tk_ctl *ctl);
    void (*gotourl)(tk_ctl *ctl, const std::string &url);
};

/* The library's file name (found on the module's run path) and its one
 * entry: keeps host and returns the operations. */
#define TK_WEB_LIBRARY "libvltad_web.so"
#define TK_WEB_ENTRY "tk_web_open"
extern "C" typedef const tk_webops *(*tk_web_open_fn)(const tk_webhost *host);

#endif
