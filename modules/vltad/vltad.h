/*
 * vltad: the GUI-application module. What its files share: the object,
 * group and context records, the window class, the shared lookups and the
 * message output. Windows and controls reach the toolkit only through
 * tk.h.
 */
#ifndef VORLA_VLTAD_H
#define VORLA_VLTAD_H

#include <map>
#include <string>
#include <vector>

#include "tk.h"
#include "trnm_ni.h"
#include "vltad_ctl.h"

extern const TRNMnitable *vltad_ni;

class CXMLDialog;
struct CTADContext;

/* One window or control of a GUI context. */
struct CGUINode {
    virtual ~CGUINode() {}
    std::string kind;
    std::vector<CGUINode *> children;
    CGUINode *parent = nullptr;
    int id = 0;
    std::string caption;
    int x = 0, y = 0, width = 0, height = 0;
    std::string name;
    int scrollpos = 0;
    bool option = false;
    bool visible = true;
    bool enabled = true;
    int ctrlid = 0;
    CXMLDialog *parentwin = nullptr;
    tk_ctl *ownwin = nullptr;
};

/* Objects moved, shown and enabled together. */
struct CGUIGroup {
    virtual ~CGUIGroup() {}
    std::string unused;
    std::vector<CGUINode *> members;
    int id = 0;
    int left = 1000000, top = 1000000;
    int visstate = -1, enastate = -1;
    std::string name;
    int width = 0, height = 0;
};

/* The GUI state of one model run. Maps are ordered, so iteration is in
 * ascending keys. */
struct CGUIContext {
    virtual ~CGUIContext();
    bool keepwindows = false;
    bool cancelevent = false;
    std::string eventtext;
    bool closing = false;
    bool windowsready = false;
    CTADContext *owner = nullptr;
    int nextctrlid = 40000;
    CGUINode *root = nullptr;
    std::map<int, CGUINode *> objects;
    std::map<int, CGUIGroup *> groups;
    std::map<int, CGUINode *> byctrl;
    std::map<const void *, CGUINode *> byhandle;
    std::map<int, CXMLDialog *> open;
    TRNMproc eventcb = nullptr;
    TRNMproc gencb = nullptr;
    bool stopping = false; /* an event procedure stopped the run */
    int stopstatus = 0;    /* its status, until a language function hands it on */
    int exitvalue = 0;
    std::vector<CGUINode *> retired; /* unregistered objects, freed at the end */
};

/* The per-model context of the module. */
struct CTADContext {
    virtual ~CTADContext() {}
    bool highquality = false;
    int transparency = 255;
    int nextresid = 1000000000;
    TRNMcontext *runctx = nullptr;
    CGUIContext gui;
    tad_canvasstore canvases; /* off-screen canvases and named images */
};

/* The screen window of a window object. */
class CXMLDialog : public tk_events {
  public:
    CXMLDialog(CGUIContext *g, CGUINode *o, bool m) : gui(g), obj(o), modal(m), serial(++made) {}
    ~CXMLDialog() override;
    bool create();         /* makes and initialises the screen window */
    void end_modal();      /* ends the modal loop (result 0 or Cancel) */
    void destroy_window(); /* closing: the CLOSED/HIDDEN event, then the windows */
    tk_win *win = nullptr; /* none once destroyed */
    bool initialised = false;
    CGUIContext *gui;
    CGUINode *obj;
    bool modal;
    /* Tells this dialog from a later one made at the same address after
     * an event procedure hid (deleted) it. */
    unsigned long serial;
    static unsigned long made;

    void tk_command(tk_ctl *ctl, int notify) override;
    void tk_menu(int itemid) override;
    void tk_closerequest() override;
    void tk_timer() override;
    void tk_moved() override;
    void tk_resized() override;
    bool tk_input(tk_ctl *ctl, int what, int key, int sx, int sy) override;
    void tk_syscommand(int cmd) override;
};

/* Event types. */
enum {
    TAD_EVENT_PRESSED = 1, TAD_EVENT_SELECTION, TAD_EVENT_CHANGED, TAD_EVENT_WINDOW_OPENED,
    TAD_EVENT_WINDOW_CLOSED, TAD_EVENT_WINDOW_SHOWN, TAD_EVENT_WINDOW_HIDDEN,
    TAD_EVENT_WINDOW_MOVED, TAD_EVENT_WINDOW_RESIZED, TAD_EVENT_MOUSE_LEFTUP,
    TAD_EVENT_MOUSE_LEFTDOWN, TAD_EVENT_MOUSE_RIGHTUP, TAD_EVENT_MOUSE_RIGHTDOWN,
    TAD_EVENT_MOUSE_MOVED, TAD_EVENT_TIMER, TAD_EVENT_KEYDOWN, TAD_EVENT_KEYUP,
    TAD_EVENT_WINDOW_CLOSING, TAD_EVENT_BROWSER_MESSAGE, TAD_EVENT_MOUSE_LEFTDBLCLK,
    TAD_EVENT_MOUSE_RIGHTDBLCLK,
    TAD_EVENT_MOUSE_LEFTDOWN_BEFORE = 50, TAD_EVENT_MOUSE_RIGHTDOWN_BEFORE = 51,
    TAD_EVENT_MENU = 60
};

/* Messages: the texts of vltad_msgs.h ("TAD Error: ...") through the runtime's message output. */
void tad_error(TRNMcontext *ctx, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
CGUIContext *tad_gui(void *libctx);
TRNMcontext *tad_runctx(CGUIContext *gui);
/* Texts of the model (the runtime's UTF-8) to the display code page, in
 * which objects keep their texts and windows take them, and back. */
std::string tad_todisplay(const std::string &s);
std::string tad_fromdisplay(const std::string &s);
/* Pushes a string result through the runtime's dictionary. */
void tad_pushstring(TRNMcontext *ctx, const std::string &s);

CGUINode *tad_findobject(CGUIContext *gui, int id);
/* The window of a control, or null after its message (see the lookups). */
CXMLDialog *tad_findcontrol(TRNMcontext *ctx, CGUIContext *gui, int id, int *ctrlid,
                            const char *kind);
/* Registers a window object; false (after the message) for a used id. */
bool tad_addobject(TRNMcontext *ctx, CGUIContext *gui, CGUINode *obj);
/* Registers a control in its window; deletes it for a used id. */
void tad_createcontrol(TRNMcontext *ctx, CGUIContext *gui, int winid, const char *kind,
                       CGUINode *obj);
void tad_groupbounds(CGUIGroup *g);

/* Windows. */
void tad_makecontrol(CXMLDialog *dlg, CGUINode *obj);
void tad_updatecontrol(CGUINode *obj);
/* The dialog of that serial is still the open window of the object. */
bool tad_still_open(CGUIContext *gui, int id, unsigned long serial);
/* Ends the run's modal loops so that a stopped run can end. */
void tad_endallmodal(CGUIContext *gui);

/* The window's own menu (Close and the screenshot commands) and the image
 * encoder of a MIME type (-1 for none). */
std::vector<std::pair<int, std::string>> tad_sysmenu();
int tad_findencoder(const std::string &mime);

/* Events. */
void tad_dispatch(CGUIContext *gui, int id, int type);
/* The run of the context is watched for a stop request (on) from its
 * start to its end (off): see tk_watch_stop. */
void tad_watchstop(CGUIContext *gui, bool on);
/* The status an event procedure stopped the run with (0: none), once;
 * the exit code is pushed for an exit. */
#define TAD_STATUS_EXIT 12
int tad_stopped(TRNMcontext *ctx, CGUIContext *gui);
const char *tad_eventname(int type);
std::string tad_keyname(int vkey);

/* Form files: 0 read, 11 not; *winid -1 until a window is made. */
int tadres_load(TRNMcontext *ctx, CTADContext *tc, const char *fname, int *winid);

/* Splits at any of the separators, dropping empty pieces. */
std::vector<std::string> tad_split(const std::string &s, const char *seps);
/* The elements of a set of strings or integers, in index order. */
std::vector<std::string> tad_setstrings(TRNMcontext *ctx, TRNMset set);
std::vector<int> tad_setints(TRNMcontext *ctx, TRNMset set);

/* Argument helpers: a string argument, never null. */
inline const char *tad_popstring(TRNMcontext *ctx)
{
    const char *s = TRNM_POP_STRING(ctx);
    return s ? s : "";
}

/* The language functions, by file. */
#define TAD_FCT(name) int name(TRNMcontext *ctx, void *libctx)
TAD_FCT(tad_createwindow); TAD_FCT(tad_createcanvas); TAD_FCT(tad_createlist);
TAD_FCT(tad_createlist_sorted); TAD_FCT(tad_createinput); TAD_FCT(tad_createeditor);
TAD_FCT(tad_createtext); TAD_FCT(tad_createmultilist); TAD_FCT(tad_createbutton);
TAD_FCT(tad_createcheck); TAD_FCT(tad_createradio); TAD_FCT(tad_creategroup);
TAD_FCT(tad_createtab_set); TAD_FCT(tad_createtab); TAD_FCT(tad_createprogress);
TAD_FCT(tad_createbrowser); TAD_FCT(tad_createdroplist); TAD_FCT(tad_createdroplist_sorted);
TAD_FCT(tad_createscrollbar); TAD_FCT(tad_createtree); TAD_FCT(tad_destroy);
TAD_FCT(tad_groupenable); TAD_FCT(tad_groupsetpos); TAD_FCT(tad_groupsetvisible);
TAD_FCT(tad_groupgetx); TAD_FCT(tad_groupgety); TAD_FCT(tad_groupgetw); TAD_FCT(tad_groupgeth);
TAD_FCT(tad_groupgetid); TAD_FCT(tad_groupcreate); TAD_FCT(tad_groupremovemember);
TAD_FCT(tad_groupaddmember); TAD_FCT(tad_groupdisband);
TAD_FCT(tad_windowopen); TAD_FCT(tad_windowclose); TAD_FCT(tad_windowshow);
TAD_FCT(tad_windowhide); TAD_FCT(tad_windowsettimer); TAD_FCT(tad_windowkeep);
TAD_FCT(tad_windowaddmenu_set); TAD_FCT(tad_windowaddmenu);
TAD_FCT(tad_handleevents); TAD_FCT(tad_seteventcallback); TAD_FCT(tad_registerautogenevents);
TAD_FCT(tad_cancelevent); TAD_FCT(tad_waitforevents); TAD_FCT(tad_geteventtext);
TAD_FCT(tad_loadresource);

#endif
