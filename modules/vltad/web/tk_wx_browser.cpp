/*
 * tk_wx_browser: the browser control of the seam (tk_ctl.h) on the
 * toolkit's web view, with WebKitGTK underneath for what the web view does
 * not give: the bytes a page posts. Ordinary navigations are heard through
 * the web view's NAVIGATING event, which can veto them; the posted bytes
 * of a form reach the process only at the request itself, so the scheme
 * "tad" is registered with the engine and a navigation to it is let
 * through to that handler, which reports it with the request's body and
 * then ends the request as cancelled: no page replaces the one shown.
 * Built as the library libvltad_web.so, which the module loads at its
 * first browser (../tk_web.h); it reaches the module through the host
 * table it is given.
 */
#include <wx/wx.h>
#include <wx/webview.h>

#include <webkit2/webkit2.h>

#include <map>
#include <set>

#include "tk_web.h"

namespace {

const tk_webhost *host = nullptr;

struct Browser {
    WebKitWebView *view = nullptr;
    tk_browserhook *hook = nullptr;
    bool started = false; /* the model navigated: until then the view is empty */
    int tadpending = 0;   /* "tad" navigations let through to the scheme handler */
};

/* By the web view's wx window; entries go with the control's record. */
std::map<wxWindow *, Browser> browsers;

Browser *browser_of(WebKitWebView *v)
{
    for (auto &b : browsers)
        if (b.second.view == v)
            return &b.second;
    return nullptr;
}

bool is_tad(const std::string &url) { return g_ascii_strncasecmp(url.c_str(), "tad:", 4) == 0; }

std::string read_body(WebKitURISchemeRequest *r)
{
    std::string body;
    GInputStream *in = webkit_uri_scheme_request_get_http_body(r);
    if (!in)
        return body;
    char buf[4096];
    for (;;) {
        gssize n = g_input_stream_read(in, buf, sizeof buf, nullptr, nullptr);
        if (n <= 0)
            break;
        body.append(buf, (size_t)n);
    }
    g_object_unref(in);
    return body;
}

/* A request of the scheme "tad": reported when it is a navigation the
 * view let through (not a picture or script the page loads from such an
 * address), always ended as cancelled. The hook's procedures may delete
 * the view: nothing of it is touched after the report. */
void on_tad_request(WebKitURISchemeRequest *r, gpointer)
{
    g_object_ref(r);
    std::string url = webkit_uri_scheme_request_get_uri(r);
    Browser *b = browser_of(webkit_uri_scheme_request_get_web_view(r));
    if (b && b->hook && b->tadpending > 0) {
        b->tadpending--;
        std::string body = read_body(r);
        tk_browserhook *h = b->hook;
        host->on_model([&] { h->navigating(url, body); });
    }
    GError *e = g_error_new_literal(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED,
                                    "cancelled");
    webkit_uri_scheme_request_finish_error(r, e);
    g_error_free(e);
    g_object_unref(r);
}

void register_scheme(WebKitWebView *v)
{
    static std::set<WebKitWebContext *> done;
    WebKitWebContext *c = webkit_web_view_get_context(v);
    if (c && done.insert(c).second)
        webkit_web_context_register_uri_scheme(c, "tad", on_tad_request, nullptr, nullptr);
}

void on_navigating(wxWebViewEvent &event)
{
    auto it = browsers.find(dynamic_cast<wxWindow *>(event.GetEventObject()));
    if (it == browsers.end() || !it->second.started || !it->second.hook)
        return;
    std::string url = event.GetURL().utf8_string();
    if (is_tad(url)) {
        it->second.tadpending++;
        return;
    }
    tk_browserhook *h = it->second.hook;
    bool cancel = false;
    host->on_model([&] { cancel = h->navigating(url, ""); });
    if (cancel)
        event.Veto();
}

/* The web view goes before the control's record when a single control is
 * deleted, after it when its window is (the toolkit frees windows later). */
void forget(wxWindow *w)
{
    auto b = browsers.find(w);
    if (b != browsers.end()) {
        delete b->second.hook;
        browsers.erase(b);
    }
}

void on_destroy(wxWindowDestroyEvent &event)
{
    event.Skip();
    forget(dynamic_cast<wxWindow *>(event.GetEventObject()));
}

wxWindow *make_browser(wxWindow *parent, const tk_ctlspec &spec)
{
    wxPoint at(spec.x, spec.y);
    wxSize size(spec.w, spec.h);
    if (!wxWebView::IsBackendAvailable(wxWebViewBackendWebKit))
        return new wxPanel(parent, wxID_ANY, at, size);
    wxWebView *v = wxWebView::New(wxWebViewBackendWebKit);
    if (!v || !v->Create(parent, wxID_ANY, wxString(), at, size)) {
        delete v;
        return new wxPanel(parent, wxID_ANY, at, size);
    }
    Browser &b = browsers[v];
    b.view = WEBKIT_WEB_VIEW(v->GetNativeBackend());
    register_scheme(b.view);
    v->Bind(wxEVT_WEBVIEW_NAVIGATING, on_navigating);
    v->Bind(wxEVT_DESTROY, on_destroy);
    return v;
}

void sethook(tk_ctl *ctl, tk_browserhook *hook)
{
    host->on_gui([&] {
        auto it = browsers.find(ctl->w);
        if (it == browsers.end()) {
            delete hook;
            return;
        }
        delete it->second.hook;
        it->second.hook = hook;
        wxWindow *w = ctl->w;
        std::function<void()> before = ctl->ondelete;
        ctl->ondelete = [w, before] {
            if (before)
                before();
            forget(w);
        };
    });
}

tk_browserhook *hook_of(tk_ctl *ctl)
{
    tk_browserhook *h = nullptr;
    host->on_gui([&] {
        auto it = browsers.find(ctl->w);
        if (it != browsers.end())
            h = it->second.hook;
    });
    return h;
}

void gotourl(tk_ctl *ctl, const std::string &url)
{
    host->on_gui([&] {
        auto it = browsers.find(ctl->w);
        if (it == browsers.end())
            return;
        it->second.started = true;
        static_cast<wxWebView *>(ctl->w)->LoadURL(host->wxs(url));
    });
}

const tk_webops ops = {make_browser, sethook, hook_of, gotourl};

} // namespace

extern "C" __attribute__((visibility("default"))) const tk_webops *tk_web_open(const tk_webhost *h)
{
    host = h;
    return &ops;
}
