/*
 * vltad_binding: the module's binding to the runtime. The init entry, the
 * constants, the function table, the two control parameters, the reset service
 * that makes and closes the per-model context, the shared lookups and the
 * message output, and TADid and TADcolor.
 */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "tk_thread.h"
#include "trnnls.h"
#include "vltad.h"
#include "vltad_msgs.h"
#include "vltad_browser.h"

#define VLTAD_NIVERSION 5014
#define VLTAD_VERSION 1002011 /* 1.2.11 */

const TRNMnitable *vltad_ni;

/* ---- Shared routines ------------------------------------------------------------------ */

void tad_error(TRNMcontext *ctx, const char *fmt, ...)
{
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (vltad_ni)
        vltad_ni->dispmsg(ctx, "%s", buf);
}

CGUIContext *tad_gui(void *libctx) { return &((CTADContext *)libctx)->gui; }

TRNMcontext *tad_runctx(CGUIContext *gui) { return gui->owner->runctx; }

void tad_pushstring(TRNMcontext *ctx, const std::string &s)
{
    TRNM_PUSH_STRING(ctx, vltad_ni->vldictword(ctx, s.c_str()));
}

/* The display code page is the system's (the locale's character set);
 * a text that cannot be converted becomes empty rather than garbage. */
std::string tad_todisplay(const std::string &s)
{
    int n = 0;
    const char *d = TNLSconvstrto(TNLS_ENC_SYS, s.data(), (int)s.size(), &n);
    return d ? std::string(d, (size_t)n) : std::string();
}

std::string tad_fromdisplay(const std::string &s)
{
    int n = 0;
    const char *u = TNLSconvstrfrom(TNLS_ENC_SYS, s.data(), (int)s.size(), &n);
    return u ? std::string(u, (size_t)n) : std::string();
}

CGUINode *tad_findobject(CGUIContext *gui, int id)
{
    auto it = gui->objects.find(id);
    return it == gui->objects.end() ? nullptr : it->second;
}

CXMLDialog *tad_findcontrol(TRNMcontext *ctx, CGUIContext *gui, int id, int *ctrlid,
                            const char *kind)
{
    CGUINode *o = tad_findobject(gui, id);
    if (!o) {
        tad_error(ctx, TADMSG_COULD_NOT_FIND_OBJECT, id);
        return nullptr;
    }
    if (!o->ownwin) {
        tad_error(ctx, TADMSG_OBJECT_WITH_ID_MUST, id);
        return nullptr;
    }
    if (kind && *kind) {
        if (o->kind != kind) {
            tad_error(ctx, TADMSG_THIS_ROUTINE_ONLY_WORKS, kind);
            tad_error(ctx, TADMSG_OBJECT_WITH_ID_IS, id, o->kind.c_str());
            return nullptr;
        }
        if (!o->parent || o->parent->kind != "window") {
            tad_error(ctx, TADMSG_OBJECT_WITH_ID_DOES, id);
            return nullptr;
        }
    }
    if (!o->parent)
        return nullptr;
    auto it = gui->open.find(o->parent->id);
    if (it == gui->open.end())
        return nullptr;
    *ctrlid = o->ctrlid;
    return it->second;
}

std::vector<std::string> tad_split(const std::string &s, const char *seps)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find_first_of(seps, start);
        if (end == std::string::npos)
            end = s.size();
        if (end > start)
            out.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::vector<std::string> tad_setstrings(TRNMcontext *ctx, TRNMset set)
{
    std::vector<std::string> out;
    int n = set ? vltad_ni->TRNMgetsetsize(set) : 0;
    int first = n > 0 ? vltad_ni->TRNMgetfirstsetndx(set) : 0;
    for (int p = first; p < first + n; p++) {
        TRNMcell v;
        v.s = nullptr;
        if (vltad_ni->vlgetelsetval(ctx, set, p, &v))
            out.push_back(v.s ? v.s : "");
    }
    return out;
}

std::vector<int> tad_setints(TRNMcontext *ctx, TRNMset set)
{
    std::vector<int> out;
    int n = set ? vltad_ni->TRNMgetsetsize(set) : 0;
    int first = n > 0 ? vltad_ni->TRNMgetfirstsetndx(set) : 0;
    for (int p = first; p < first + n; p++) {
        TRNMcell v;
        v.i = 0;
        if (vltad_ni->vlgetelsetval(ctx, set, p, &v))
            out.push_back(v.i);
    }
    return out;
}

/* ---- TADid, TADcolor, parameters --------------------------------------------------------- */

static int tad_id(TRNMcontext *ctx, void *libctx)
{
    TRNM_PUSH_INT(ctx, ((CTADContext *)libctx)->nextresid++);
    return TRNM_RT_OK;
}

static int tad_color(TRNMcontext *ctx, void *)
{
    /* components truncated toward zero, then checked: 255.9 is 255 */
    double r = TRNM_POP_REAL(ctx), g = TRNM_POP_REAL(ctx), b = TRNM_POP_REAL(ctx);
    auto in = [](double v) { return v > -1 && v < 256; };
    int colour = 0;
    if (in(r) && in(g) && in(b))
        colour = (int)r + 256 * (int)g + 65536 * (int)b;
    else
        tad_error(ctx, TADMSG_R_G_B_COMPONENTS);
    TRNM_PUSH_INT(ctx, colour);
    return TRNM_RT_OK;
}

static const struct {
    const char *name, *desc;
    int type;
} params[] = {
    {"tad_highquality", "Controls quality of graphics (jagged lines, circles, etc.)",
     TRNM_TYP_BOOL | TRNM_CPAR_READ | TRNM_CPAR_WRITE},
    {"tad_transparency",
     "Controls transparency level in hiqh quality mode (0=transparent,255=opaque)",
     TRNM_TYP_INT | TRNM_CPAR_READ | TRNM_CPAR_WRITE},
};
#define NBPARAMS 2

static int tad_getpar(TRNMcontext *ctx, void *libctx)
{
    CTADContext *c = (CTADContext *)libctx;
    int n = TRNM_POP_INT(ctx);
    if (n == 0)
        TRNM_PUSH_INT(ctx, c->highquality ? 1 : 0);
    else if (n == 1)
        TRNM_PUSH_INT(ctx, c->transparency);
    else {
        tad_error(ctx, TADMSG_WRONG_CONTROL_PARAMETER_NUMBER);
        return TRNM_RT_ERROR;
    }
    return TRNM_RT_OK;
}

static int tad_setpar(TRNMcontext *ctx, void *libctx)
{
    CTADContext *c = (CTADContext *)libctx;
    int n = TRNM_POP_INT(ctx);
    int v = TRNM_POP_INT(ctx);
    if (n == 0)
        c->highquality = v != 0;
    else if (n == 1)
        c->transparency = v;
    else {
        tad_error(ctx, TADMSG_WRONG_OR_READ_ONLY);
        return TRNM_RT_ERROR;
    }
    return TRNM_RT_OK;
}

static int vltad_findparam(const char *name, int *type, int, TRNMcontext *, void *)
{
    for (int i = 0; name && i < NBPARAMS; i++)
        if (strcmp(params[i].name, name) == 0) {
            if (type)
                *type = params[i].type;
            return i;
        }
    return -1;
}

static void *vltad_nextparam(void *ref, const char **name, const char **desc, int *type)
{
    intptr_t pos = (intptr_t)ref;
    if (pos < 0 || pos >= NBPARAMS)
        return nullptr;
    if (name)
        *name = params[pos].name;
    if (desc)
        *desc = params[pos].desc;
    if (type)
        *type = params[pos].type;
    return (void *)(pos + 1);
}

/* ---- Reset --------------------------------------------------------------------------------- */

CGUIContext::~CGUIContext()
{
    for (auto &w : open)
        delete w.second;
    for (auto &g : groups)
        delete g.second;
    for (auto &o : objects)
        delete o.second;
    for (CGUINode *o : retired)
        delete o;
}

static void *make_context(TRNMcontext *ctx)
{
    CTADContext *c = new CTADContext;
    c->runctx = ctx;
    c->gui.owner = c;
    CGUINode *root = new CGUINode;
    root->kind = "gui";
    root->id = 0;
    root->ctrlid = c->gui.nextctrlid++;
    c->gui.root = root;
    c->gui.byctrl[root->ctrlid] = root;
    c->gui.objects[0] = root;
    tk_thread_attach();
    tad_watchstop(&c->gui, true);
    return c;
}

/* The end of a run: open modeless windows go without an event; a modal
 * one can be open only when the run stopped inside its loop. */
static void close_context(CTADContext *c)
{
    tad_watchstop(&c->gui, false);
    c->gui.closing = true;
    for (auto &w : c->gui.open) {
        delete w.second;
        w.second = nullptr;
    }
    c->gui.open.clear();
    tk_thread_detach();
    delete c;
}

static void *vltad_reset(TRNMcontext *ctx, void *libctx, int)
{
    if (!libctx)
        return make_context(ctx);
    close_context((CTADContext *)libctx);
    return nullptr;
}

/* ---- Description ----------------------------------------------------------------------------- */

static TRNMdsoconst consts[] = {
    TRNM_CST_INT("TAD_EVENT_PRESSED", 1),
    TRNM_CST_INT("TAD_EVENT_SELECTION", 2),
    TRNM_CST_INT("TAD_EVENT_CHANGED", 3),
    TRNM_CST_INT("TAD_EVENT_WINDOW_OPENED", 4),
    TRNM_CST_INT("TAD_EVENT_WINDOW_CLOSED", 5),
    TRNM_CST_INT("TAD_EVENT_WINDOW_SHOWN", 6),
    TRNM_CST_INT("TAD_EVENT_WINDOW_HIDDEN", 7),
    TRNM_CST_INT("TAD_EVENT_WINDOW_MOVED", 8),
    TRNM_CST_INT("TAD_EVENT_WINDOW_RESIZED", 9),
    TRNM_CST_INT("TAD_EVENT_MOUSE_LEFTUP", 10),
    TRNM_CST_INT("TAD_EVENT_MOUSE_LEFTDOWN", 11),
    TRNM_CST_INT("TAD_EVENT_MOUSE_RIGHTUP", 12),
    TRNM_CST_INT("TAD_EVENT_MOUSE_RIGHTDOWN", 13),
    TRNM_CST_INT("TAD_EVENT_MOUSE_MOVED", 14),
    TRNM_CST_INT("TAD_EVENT_TIMER", 15),
    TRNM_CST_INT("TAD_EVENT_KEYDOWN", 16),
    TRNM_CST_INT("TAD_EVENT_KEYUP", 17),
    TRNM_CST_INT("TAD_EVENT_WINDOW_CLOSING", 18),
    TRNM_CST_INT("TAD_EVENT_MOUSE_LEFTDBLCLK", 20),
    TRNM_CST_INT("TAD_EVENT_MOUSE_RIGHTDBLCLK", 21),
    TRNM_CST_INT("TAD_EVENT_MOUSE_LEFTDOWN_BEFORE", 50),
    TRNM_CST_INT("TAD_EVENT_MOUSE_RIGHTDOWN_BEFORE", 51),
    TRNM_CST_INT("TAD_EVENT_BROWSER_MESSAGE", 19),
    TRNM_CST_INT("TAD_EVENT_UNSELECTION", 60),
    TRNM_CST_INT("TAD_EVENT_MENU", 60),
    TRNM_CST_INT("TAD_TOP", 0),
    TRNM_CST_INT("TAD_CENTERV", 8),
    TRNM_CST_INT("TAD_BOTTOM", 2),
    TRNM_CST_INT("TAD_LEFT", 4),
    TRNM_CST_INT("TAD_CENTERH", 1),
    TRNM_CST_INT("TAD_RIGHT", 16),
    TRNM_CST_INT("TAD_DEFAULT", 9),
    TRNM_CST_INT("TAD_BLACK", 0),
    TRNM_CST_INT("TAD_RED", 0xFF),
    TRNM_CST_INT("TAD_GREEN", 0xFF00),
    TRNM_CST_INT("TAD_BLUE", 0xFF0000),
    TRNM_CST_INT("TAD_YELLOW", 0xFFFF),
    TRNM_CST_INT("TAD_ORANGE", 0x80FF),
    TRNM_CST_INT("TAD_MAGENTA", 0xFF00FF),
    TRNM_CST_INT("TAD_CYAN", 0xFFFF00),
    TRNM_CST_INT("TAD_WHITE", 0xFFFFFF),
};

#define N TRNM_TYP_NOT
#define I TRNM_TYP_INT
#define S TRNM_TYP_STRING
#define B TRNM_TYP_BOOL
static TRNMdsofct fcts[] = {
    {"", 0, N, 1, "i", tad_getpar},
    {"", 1, N, 2, "i*", tad_setpar},
    {"TADenable", 10010, N, 2, "ib", tad_enable},
    {"TADsettext", 10020, N, 2, "is", tad_settext},
    {"TADsetpos", 10030, N, 5, "iiiii", tad_setpos},
    {"TADsetvisible", 10040, N, 2, "ib", tad_setvisible},
    {"TADgetx", 10050, I, 1, "i", tad_getx},
    {"TADgety", 10060, I, 1, "i", tad_gety},
    {"TADgetw", 10070, I, 1, "i", tad_getw},
    {"TADgeth", 10080, I, 1, "i", tad_geth},
    {"TADgetmousex", 10090, I, 1, "i", tad_getmousex},
    {"TADgetmousey", 10100, I, 1, "i", tad_getmousey},
    {"TADgeteventtext", 10110, S, 0, "", tad_geteventtext},
    {"TADsetfocus", 10120, N, 1, "i", tad_setfocus},
    {"TADrefresh", 10130, N, 1, "i", tad_refresh},
    {"TADdestroy", 10140, N, 1, "i", tad_destroy},
    {"TADsavescreenshot", 10600, N, 2, "is", tad_savescreenshot},
    {"TADcolor", 11000, I, 3, "rrr", tad_color},
    {"TADid", 11010, I, 0, "", tad_id},
    {"TADchoosefile", 11020, S, 1, "b", tad_choosefile},
    {"TADchoosefile", 11021, S, 2, "bs", tad_choosefile_filter},
    {"TADchoosefile", 11022, S, 3, "bss", tad_choosefile_dir},
    {"TADpopupmenu", 11030, S, 1, "Es", tad_popupmenu},
    {"TADcreatewindow", 12000, N, 6, "iiiiis", tad_createwindow},
    {"TADcreatecanvas", 12010, N, 6, "iiiiii", tad_createcanvas},
    {"TADcreatecanvas", 12011, N, 3, "iii", tad_createcanvas_offscreen},
    {"TADcreatelist", 12020, N, 7, "iiiiiis", tad_createlist},
    {"TADcreatelist", 12021, N, 8, "iiiiiisb", tad_createlist_sorted},
    {"TADcreateinput", 12030, N, 7, "iiiiiis", tad_createinput},
    {"TADcreateeditor", 12040, N, 7, "iiiiiis", tad_createeditor},
    {"TADcreatetext", 12050, N, 7, "iiiiiis", tad_createtext},
    {"TADcreatemultilist", 12060, N, 6, "iiiiii", tad_createmultilist},
    {"TADcreatebutton", 12070, N, 7, "iiiiiis", tad_createbutton},
    {"TADcreatecheck", 12080, N, 7, "iiiiiis", tad_createcheck},
    {"TADcreateradio", 12090, N, 7, "iiiiiis", tad_createradio},
    {"TADcreategroup", 12100, N, 7, "iiiiiis", tad_creategroup},
    {"TADcreatetab", 12110, N, 7, "iiiiiiEs", tad_createtab_set},
    {"TADcreatetab", 12111, N, 7, "iiiiiis", tad_createtab},
    {"TADcreateprogress", 12120, N, 6, "iiiiii", tad_createprogress},
    {"TADcreatebrowser", 12130, N, 7, "iiiiiis", tad_createbrowser},
    {"TADcreatedroplist", 12140, N, 7, "iiiiiis", tad_createdroplist},
    {"TADcreatedroplist", 12141, N, 8, "iiiiiisb", tad_createdroplist_sorted},
    {"TADcreatescrollbar", 12150, N, 7, "iiiiiib", tad_createscrollbar},
    {"TADcreatetree", 12160, N, 6, "iiiiii", tad_createtree},
    {"TADhandleevents", 12510, N, 0, "", tad_handleevents},
    {"TADseteventcallback", 12520, N, 1, "s", tad_seteventcallback},
    {"TADregisterautogenevents", 12521, N, 0, "", tad_registerautogenevents},
    {"TADcancelevent", 12530, N, 0, "", tad_cancelevent},
    {"TADwaitforevents", 12540, B, 0, "", tad_waitforevents},
    {"TADwindowopen", 13000, N, 1, "i", tad_windowopen},
    {"TADwindowclose", 13010, N, 1, "i", tad_windowclose},
    {"TADwindowshow", 13020, N, 1, "i", tad_windowshow},
    {"TADwindowhide", 13030, N, 1, "i", tad_windowhide},
    {"TADwindowsettimer", 13040, N, 2, "ii", tad_windowsettimer},
    {"TADwindowkeep", 13050, N, 0, "", tad_windowkeep},
    {"TADwindowaddmenu", 13110, N, 3, "isEs", tad_windowaddmenu_set},
    {"TADwindowaddmenu", 13120, N, 3, "iss", tad_windowaddmenu},
    {"TADcanvaserase", 14000, N, 2, "ii", tad_canvaserase},
    {"TADcanvasrefresh", 14010, N, 1, "i", tad_canvasrefresh},
    {"TADcanvasmap", 14020, N, 9, "irrrrrrrr", tad_canvasmap},
    {"TADcanvasunmap", 14030, N, 1, "i", tad_canvasunmap},
    {"TADcanvassaveimage", 14040, N, 6, "irrrrs", tad_canvassaveimage_area},
    {"TADcanvassaveimage", 14050, N, 3, "iss", tad_canvassaveimage_file},
    {"TADcanvasdrawline", 14500, N, 6, "irrrri", tad_canvasdrawline},
    {"TADcanvasdrawline", 14510, N, 7, "irrrrii", tad_canvasdrawline_width},
    {"TADcanvasdrawpoint", 14520, N, 4, "irri", tad_canvasdrawpoint},
    {"TADcanvasdrawrectangle", 14530, N, 6, "irrrri", tad_canvasdrawrectangle},
    {"TADcanvasdrawimage", 14540, N, 6, "irrrrs", tad_canvasdrawimage_box},
    {"TADcanvasdrawimage", 14550, N, 4, "irrs", tad_canvasdrawimage_at},
    {"TADcanvasdrawtext", 14560, N, 5, "irrsi", tad_canvasdrawtext},
    {"TADcanvasdrawtext", 14570, N, 8, "irrsiiis", tad_canvasdrawtext_full},
    {"TADcanvasdrawbox", 14580, N, 7, "irrrrii", tad_canvasdrawbox},
    {"TADcanvasdrawellipse", 14590, N, 7, "irrrrii", tad_canvasdrawellipse},
    {"TADcanvasdrawpolygon", 14600, N, 5, "iA.rA.rii", tad_canvasdrawpolygon},
    {"TADcanvasdrawarc", 14610, N, 8, "irrrrrri", tad_canvasdrawarc},
    {"TADcanvasdrawpie", 14620, N, 9, "irrrrrrii", tad_canvasdrawpie},
    {"TADcanvasdrawchord", 14630, N, 9, "irrrrrrii", tad_canvasdrawchord},
    {"TADlistadd", 15000, N, 2, "is", tad_listadd},
    {"TADlistshow", 15010, N, 2, "ie", tad_listshow},
    {"TADlistgetsel", 15020, S, 1, "i", tad_listgetsel},
    {"TADlistselect", 15030, N, 2, "is", tad_listselect},
    {"TADinputsettext", 16010, N, 2, "is", tad_inputsettext},
    {"TADinputgettext", 16020, S, 1, "i", tad_inputgettext},
    {"TADeditorsettext", 17010, N, 2, "is", tad_editorsettext},
    {"TADeditorgettext", 17020, S, 1, "i", tad_editorgettext},
    {"TADeditoraddtext", 17030, N, 2, "is", tad_editoraddtext},
    {"TADeditoraddtext", 17035, N, 3, "isb", tad_editoraddtext_scroll},
    {"TADeditorload", 17040, N, 2, "is", tad_editorload},
    {"TADeditorsave", 17050, N, 2, "is", tad_editorsave},
    {"TADeditorscrollv", 17060, N, 2, "ii", tad_editorscrollv},
    {"TADtextsettext", 18010, N, 2, "is", tad_textsettext},
    {"TADtextgettext", 18020, S, 1, "i", tad_textgettext},
    {"TADtextaddtext", 18030, N, 2, "is", tad_textaddtext},
    {"TADmultilistshow", 19000, N, 2, "is", tad_multilistshow},
    {"TADmultilistsetsize", 19010, N, 3, "iii", tad_multilistsetsize},
    {"TADmultilistsetsize", 19011, N, 4, "iiis", tad_multilistsetsize_fct},
    {"TADmultilistsetcolname", 19020, N, 3, "iis", tad_multilistsetcolname},
    {"TADmultilistsetcolname", 19021, N, 4, "iisi", tad_multilistsetcolname_align},
    {"TADmultilistsettext", 19030, N, 4, "iiis", tad_multilistsettext},
    {"TADmultilistrefresh", 19040, N, 1, "i", tad_multilistrefresh},
    {"TADmultilistgetsel", 19050, N, 2, "iEi", tad_multilistgetsel},
    {"TADmultilistsetcolors", 19060, N, 5, "iiiii", tad_multilistsetcolors},
    {"TADchecksetstate", 21010, N, 2, "ib", tad_checksetstate},
    {"TADcheckgetstate", 21020, B, 1, "i", tad_checkgetstate},
    {"TADradiosetstate", 22010, N, 2, "ib", tad_radiosetstate},
    {"TADradiogetstate", 22020, B, 1, "i", tad_radiogetstate},
    {"TADtabsettab", 24010, N, 2, "is", tad_tabsettab},
    {"TADtabgettab", 24020, S, 1, "i", tad_tabgettab},
    {"TADprogressset", 25010, N, 4, "irrr", tad_progressset},
    {"TADbrowsergoto", 26010, N, 2, "is", tad_browsergoto},
    {"TADbrowsergetmessage", 26020, S, 1, "i", tad_browsergetmessage},
    {"TADbrowsergetvalue", 26030, S, 2, "is", tad_browsergetvalue},
    {"TADdroplistadd", 27000, N, 2, "is", tad_droplistadd},
    {"TADdroplistshow", 27010, N, 2, "ie", tad_droplistshow},
    {"TADdroplistgetsel", 27020, S, 1, "i", tad_droplistgetsel},
    {"TADdroplistselect", 27030, N, 2, "is", tad_droplistselect},
    {"TADscrollbarset", 28000, N, 5, "iiiii", tad_scrollbarset},
    {"TADscrollbargetpos", 28010, I, 1, "i", tad_scrollbargetpos},
    {"TADtreeadd", 29000, N, 3, "isEs", tad_treeadd},
    {"TADtreereset", 29010, N, 1, "i", tad_treereset},
    {"TADtreeexpand", 29020, N, 2, "is", tad_treeexpand},
    {"TADloadresource", 30000, I, 1, "s", tad_loadresource},
    {"TADgetid", 30010, I, 2, "si", tad_getid},
    {"TADsetname", 30020, N, 2, "is", tad_setname},
    {"TADgroupenable", 31010, N, 2, "ib", tad_groupenable},
    {"TADgroupsetpos", 31030, N, 3, "iii", tad_groupsetpos},
    {"TADgroupsetvisible", 31040, N, 2, "ib", tad_groupsetvisible},
    {"TADgroupgetx", 31050, I, 1, "i", tad_groupgetx},
    {"TADgroupgety", 31060, I, 1, "i", tad_groupgety},
    {"TADgroupgetw", 31070, I, 1, "i", tad_groupgetw},
    {"TADgroupgeth", 31080, I, 1, "i", tad_groupgeth},
    {"TADgroupgetid", 31085, I, 2, "si", tad_groupgetid},
    {"TADgroupcreate", 31090, I, 1, "Ei", tad_groupcreate},
    {"TADgroupremovemember", 31100, N, 2, "ii", tad_groupremovemember},
    {"TADgroupaddmember", 31110, N, 2, "ii", tad_groupaddmember},
    {"TADgroupdisband", 31120, N, 1, "i", tad_groupdisband},
    {"TADgetsystemmetrics", 32000, I, 1, "i", tad_getsystemmetrics},
    {"TADgetdesktopwidth", 32010, I, 0, "", tad_getdesktopwidth},
    {"TADgetdesktopheight", 32020, I, 0, "", tad_getdesktopheight},
    {"TADgetvirtualscreenx", 32030, I, 0, "", tad_getvirtualscreenx},
    {"TADgetvirtualscreeny", 32040, I, 0, "", tad_getvirtualscreeny},
    {"TADgetvirtualscreenwidth", 32050, I, 0, "", tad_getvirtualscreenwidth},
    {"TADgetvirtualscreenheight", 32060, I, 0, "", tad_getvirtualscreenheight},
};
#undef N
#undef I
#undef S
#undef B

static TRNMdsoserv services[] = {
    {TRNM_SRV_RESET, (void *)vltad_reset},
    {TRNM_SRV_PARAM, (void *)vltad_findparam},
    {TRNM_SRV_PARLST, (void *)vltad_nextparam},
};

static TRNMdsointer interf = {
    (int32_t)(sizeof consts / sizeof consts[0]), consts,
    (int32_t)(sizeof fcts / sizeof fcts[0]),     fcts,
    0,                                           nullptr,
    (int32_t)(sizeof services / sizeof services[0]), services,
};

DSO_INIT vltad_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **desc)
{
    vltad_ni = nifct;
    *interver = VLTAD_NIVERSION;
    *libver = VLTAD_VERSION;
    *desc = &interf;
    return 0;
}
