/*
 * tk_wx_web: the browser operations of the seam, handed to the browser
 * library (tk_web.h) that the first browser control loads. Until then,
 * and where the library cannot be loaded, there is no browser: the
 * control is a plain panel, as where the toolkit has no web engine, a hook
 * given to it is deleted and a navigation does nothing.
 */
#include <atomic>
#include <mutex>
#include <string>

#include "plat_dl.h"
#include "plat_fs.h"
#include "tk_thread.h"
#include "tk_web.h"
#include "tk_wxshared.h"

namespace {

const tk_webhost web_host = {tk_on_gui, tk_on_model, tk_wxs};

std::once_flag web_once;
/* Set once by the first browser's load; null before and without the
 * library, when no control can be a browser. */
std::atomic<const tk_webops *> web_ops{nullptr};

/* The library in the library folder beside the folder of the object that
 * holds the module (dso/ or bin/ of the build and of the installed tree),
 * else where the module's run path finds it. */
plat_dl *open_web_library()
{
    char self[4096];
    int n = plat_fs_module_file((const void *)&web_host, self, (int)sizeof self);
    if (n > 0) {
        std::string dir(self, (size_t)n);
        dir.erase(dir.find_last_of('/') + 1);
        std::string beside = dir + "../lib/" TK_WEB_LIBRARY;
        if (plat_dl_isfile(beside.c_str()))
            if (plat_dl *lib = plat_dl_open(beside.c_str(), nullptr, 0))
                return lib;
    }
    return plat_dl_open(TK_WEB_LIBRARY, nullptr, 0);
}

void load_web()
{
    plat_dl *lib = open_web_library();
    tk_web_open_fn open = lib ? (tk_web_open_fn)plat_dl_sym(lib, TK_WEB_ENTRY) : nullptr;
    if (open)
        web_ops.store(open(&web_host), std::memory_order_release);
}

const tk_webops *ops() { return web_ops.load(std::memory_order_acquire); }

} // namespace

wxWindow *tk_wx_make_browser(wxWindow *parent, const tk_ctlspec &spec)
{
    std::call_once(web_once, load_web);
    if (const tk_webops *o = ops())
        return o->make(parent, spec);
    return new wxPanel(parent, wxID_ANY, wxPoint(spec.x, spec.y), wxSize(spec.w, spec.h));
}

void tk_browser_sethook(tk_ctl *ctl, tk_browserhook *hook)
{
    if (const tk_webops *o = ops())
        o->sethook(ctl, hook);
    else
        tk_on_gui([&] { delete hook; });
}

tk_browserhook *tk_browser_hook(tk_ctl *ctl)
{
    const tk_webops *o = ops();
    return o ? o->hook(ctl) : nullptr;
}

void tk_browser_goto(tk_ctl *ctl, const std::string &url)
{
    if (const tk_webops *o = ops())
        o->gotourl(ctl, url);
}
