/*
 * vltad_browser: the browser control. Every navigation of its page raises
 * BROWSER_MESSAGE for the browser's object with what the page posted,
 * kept as the last message and split into named values while the model's
 * procedures run; navigations to "tad://" addresses are the page's
 * messages to the model and are cancelled, so the page stays.
 */
#include <strings.h>

#include <map>

#include "vltad.h"
#include "vltad_browser.h"

namespace {

int hexdigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/* The browser of one window's control: lives as long as the control. */
struct CExplorer2 : tk_browserhook {
    CExplorer2(int id, CGUIContext *g) : objid(id), gui(g) {}
    int objid;
    CGUIContext *gui;
    std::string lastmessage;
    std::map<std::string, std::string> values;

    bool navigating(const std::string &url, const std::string &postdata) override
    {
        tad_browser_parse(postdata, &lastmessage, &values);
        tad_dispatch(gui, objid, TAD_EVENT_BROWSER_MESSAGE);
        return strncasecmp(url.c_str(), "tad://", 6) == 0;
    }
};

/* The browser of the object's control, null when the object is no
 * browser or its window is not open. */
CExplorer2 *browser_of(CGUINode *o)
{
    if (!o || o->kind != "browser" || !o->ownwin)
        return nullptr;
    return dynamic_cast<CExplorer2 *>(tk_browser_hook(o->ownwin));
}

} // namespace

std::string tad_browser_decode(const std::string &s)
{
    std::string plus = s, out;
    for (char &c : plus)
        if (c == '+')
            c = ' ';
    for (size_t i = 0; i < plus.size(); i++) {
        if (plus[i] != '%') {
            out += plus[i];
            continue;
        }
        int hi = i + 1 < plus.size() ? hexdigit(plus[i + 1]) : -1;
        int lo = i + 2 < plus.size() ? hexdigit(plus[i + 2]) : -1;
        if (hi >= 0 && lo >= 0) {
            out += (char)(hi * 16 + lo);
            i += 2;
        }
        /* else the "%" is dropped and what follows it stays */
    }
    return out;
}

void tad_browser_parse(const std::string &postdata, std::string *message,
                       std::map<std::string, std::string> *values)
{
    *message = postdata;
    for (char &c : *message)
        if (c == '&')
            c = '\n';
    values->clear();
    for (const std::string &line : tad_split(*message, "\n")) {
        size_t eq = line.find('=');
        std::string name = eq == std::string::npos ? "" : line.substr(0, eq);
        std::string value = eq == std::string::npos ? line : line.substr(eq + 1);
        values->emplace(name, tad_browser_decode(value)); /* the first value stays */
    }
}

void tad_browser_attach(CGUIContext *gui, CGUINode *obj)
{
    if (!obj->ownwin)
        return;
    tk_browser_sethook(obj->ownwin, new CExplorer2(obj->id, gui));
    if (!obj->caption.empty())
        tk_browser_goto(obj->ownwin, obj->caption);
}

/* ---- Language functions ----------------------------------------------------------------------- */

int tad_browsergoto(TRNMcontext *ctx, void *libctx)
{
    CGUIContext *gui = tad_gui(libctx);
    int id = TRNM_POP_INT(ctx);
    std::string url = tad_todisplay(tad_popstring(ctx));
    CGUINode *o = tad_object(ctx, gui, id);
    if (!o)
        return TRNM_RT_OK;
    /* only a browser's address changes: another object keeps its text */
    if (!url.empty() && o->kind == "browser")
        o->caption = url;
    if (tk_ctl *c = tad_control(ctx, gui, id, "browser", false))
        tk_browser_goto(c, o->caption);
    return TRNM_RT_OK;
}

int tad_browsergetmessage(TRNMcontext *ctx, void *libctx)
{
    CGUIContext *gui = tad_gui(libctx);
    int id = TRNM_POP_INT(ctx);
    CGUINode *o = tad_object(ctx, gui, id);
    if (!o) {
        tad_pushstring(ctx, TAD_ERRTEXT);
        return TRNM_RT_OK;
    }
    CExplorer2 *b = browser_of(o);
    tad_pushstring(ctx, b ? tad_fromdisplay(b->lastmessage) : "");
    return TRNM_RT_OK;
}

int tad_browsergetvalue(TRNMcontext *ctx, void *libctx)
{
    CGUIContext *gui = tad_gui(libctx);
    int id = TRNM_POP_INT(ctx);
    std::string name = tad_todisplay(tad_popstring(ctx));
    CGUINode *o = tad_object(ctx, gui, id);
    if (!o) {
        tad_pushstring(ctx, TAD_ERRTEXT);
        return TRNM_RT_OK;
    }
    CExplorer2 *b = browser_of(o);
    std::string value;
    if (b) {
        auto it = b->values.find(name);
        if (it != b->values.end())
            value = it->second;
    }
    tad_pushstring(ctx, tad_fromdisplay(value));
    return TRNM_RT_OK;
}
