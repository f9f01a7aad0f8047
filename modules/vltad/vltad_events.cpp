/*
 * vltad_events: events and event procedures. tad_dispatch hands one event
 * to the model's callback procedure, to the generated callback and to the
 * procedure named after the object, its window and the event; the pump
 * functions service the windows of modeless use; the small functions set
 * the callbacks, cancel the press being delivered and give the event's
 * text.
 */
#include <mutex>
#include <set>

#include "vltad.h"
#include "vltad_msgs.h"

/* Subroutines in the runtime's identifier lookup. */
#define TAD_KIND_SUBROUTINE 0x5000

const char *tad_eventname(int type)
{
    static const char *const names[] = {
        "",               "PRESSED",         "SELECTION",       "CHANGED",
        "WINDOW_OPENED",  "WINDOW_CLOSED",   "WINDOW_SHOWN",    "WINDOW_HIDDEN",
        "WINDOW_MOVED",   "WINDOW_RESIZED",  "MOUSE_LEFTUP",    "MOUSE_LEFTDOWN",
        "MOUSE_RIGHTUP",  "MOUSE_RIGHTDOWN", "MOUSE_MOVED",     "TIMER",
        "KEYDOWN",        "KEYUP",           "WINDOW_CLOSING",  "BROWSER_MESSAGE",
        "MOUSE_LEFTDBLCLK", "MOUSE_RIGHTDBLCLK"};
    if (type >= 0 && type <= 21)
        return names[type];
    if (type == 50)
        return "MOUSE_LEFTDOWN_BEFORE";
    if (type == 51)
        return "MOUSE_RIGHTDOWN_BEFORE";
    if (type == 60)
        return "MENU";
    return "";
}

std::string tad_keyname(int vkey)
{
    switch (vkey) {
    case 9: return "tab";
    case 13: return "enter";
    case 16: return "shift";
    case 17: return "control";
    case 20: return "capslock";
    case 27: return "esc";
    case 32: return " ";
    case 33: return "pageup";
    case 34: return "pagedown";
    case 35: return "end";
    case 36: return "home";
    case 37: return "left";
    case 38: return "up";
    case 39: return "right";
    case 40: return "down";
    case 45: return "ins";
    case 46: return "del";
    }
    if (vkey >= 48 && vkey <= 118)
        return std::string(1, (char)vkey);
    return "";
}

/* A procedure call that does not end normally (exit, a run error) stops
 * the run: the modal loops end, no further event is delivered, and the
 * language function that pumped hands the status on (tad_stopped). */
static void call(CGUIContext *gui, TRNMproc proc, TRNMcell *cells)
{
    int status = vltad_ni->vlcallproc(tad_runctx(gui), proc, cells);
    if (status != 0 && !gui->stopping) {
        gui->stopping = true;
        gui->stopstatus = status;
        gui->exitvalue = cells[0].i;
        tad_endallmodal(gui);
    }
}

int tad_stopped(TRNMcontext *ctx, CGUIContext *gui)
{
    if (!gui->stopping || gui->stopstatus == 0)
        return 0;
    int status = gui->stopstatus;
    gui->stopstatus = 0;
    if (status == TAD_STATUS_EXIT)
        TRNM_PUSH_INT(ctx, gui->exitvalue);
    return status;
}

static void call_callback(CGUIContext *gui, TRNMproc proc, int id, int type)
{
    TRNMcell cells[2];
    cells[0].i = id;
    cells[1].i = type;
    call(gui, proc, cells);
}

/* The procedure of an event by its name: none, reported, or called. */
static void call_named(CGUIContext *gui, const std::string &name)
{
    TRNMcontext *ctx = tad_runctx(gui);
    TRNMproc proc = nullptr;
    int kind = vltad_ni->vlfindident(ctx, name.c_str(), &proc);
    if (kind == 0)
        return;
    if ((kind & 0xF000) != TAD_KIND_SUBROUTINE || !proc) {
        tad_error(ctx, TADMSG_THE_IDENTIFIER_IS_NOT, name.c_str());
        return;
    }
    const char *sig = nullptr;
    int nbpar = 0, type = 0;
    for (TRNMproc p = proc; p; p = vltad_ni->TRNMgetnextproc(p))
        if (vltad_ni->TRNMgetprocinfo(p, &sig, &nbpar, &type) == 0 && nbpar == 0 &&
            (type & TRNM_TYP_MASK) == TRNM_TYP_NOT) {
            TRNMcell cells[2] = {};
            call(gui, p, cells);
            return;
        }
    if (vltad_ni->TRNMgetprocinfo(proc, &sig, &nbpar, &type) == 0 &&
        (type & TRNM_TYP_MASK) != TRNM_TYP_NOT)
        tad_error(ctx, TADMSG_THE_IDENTIFIER_IS_NOT, name.c_str());
    else
        tad_error(ctx, TADMSG_THE_EVENT_PROCEDURE_SHOULD,
                  name.c_str());
}

void tad_dispatch(CGUIContext *gui, int id, int type)
{
    if (gui->stopping)
        return;
    bool early = type == TAD_EVENT_WINDOW_OPENED || type == TAD_EVENT_WINDOW_SHOWN;
    if (gui->eventcb && (gui->windowsready || early))
        call_callback(gui, gui->eventcb, id, type);
    if (gui->gencb && (gui->windowsready || early) && !gui->stopping)
        call_callback(gui, gui->gencb, id, type);
    CGUINode *o = tad_findobject(gui, id);
    if (!o || o->name.empty() || gui->stopping)
        return;
    std::string name = o->name + "_";
    if (o->parent && !o->parent->name.empty())
        name += o->parent->name + "_";
    call_named(gui, tad_fromdisplay(name + tad_eventname(type)));
}

/* ---- Callbacks ------------------------------------------------------------------------------- */

/* A procedure (id:integer, eventtype:integer), or null after a message. */
static TRNMproc find_callback(TRNMcontext *ctx, const char *name, const char *notdefined,
                              const char *wrongform)
{
    TRNMproc proc = nullptr;
    int kind = vltad_ni->vlfindident(ctx, name, &proc);
    if (kind == 0) {
        tad_error(ctx, notdefined, name);
        return nullptr;
    }
    if ((kind & 0xF000) != TAD_KIND_SUBROUTINE || !proc) {
        tad_error(ctx, TADMSG_THE_IDENTIFIER_IS_NOT, name);
        return nullptr;
    }
    for (TRNMproc p = proc; p; p = vltad_ni->TRNMgetnextproc(p)) {
        const char *sig = nullptr;
        int nbpar = 0, type = 0;
        if (vltad_ni->TRNMgetprocinfo(p, &sig, &nbpar, &type) == 0 && nbpar == 2 &&
            (type & TRNM_TYP_MASK) == TRNM_TYP_NOT && sig && std::string(sig) == "ii")
            return p;
    }
    tad_error(ctx, "%s", wrongform);
    return nullptr;
}

int tad_seteventcallback(TRNMcontext *ctx, void *libctx)
{
    const char *name = tad_popstring(ctx);
    if (!*name) {
        tad_error(ctx, TADMSG_THE_NAME_GIVEN_TO);
        return TRNM_RT_OK;
    }
    TRNMproc p = find_callback(ctx, name, TADMSG_THE_PROCEDURE_IS_NOT,
                               TADMSG_THE_EVENT_PROCEDURE_SHOULD_2);
    if (p)
        tad_gui(libctx)->eventcb = p;
    return TRNM_RT_OK;
}

int tad_registerautogenevents(TRNMcontext *ctx, void *libctx)
{
    TRNMproc p = find_callback(ctx, "AutoGen_guievents",
                               TADMSG_THE_AUTO_GENERATED_PROCEDURE,
                               TADMSG_THE_AUTO_GENERATED_EVENT);
    if (p)
        tad_gui(libctx)->gencb = p;
    return TRNM_RT_OK;
}

int tad_cancelevent(TRNMcontext *, void *libctx)
{
    tad_gui(libctx)->cancelevent = true;
    return TRNM_RT_OK;
}

int tad_geteventtext(TRNMcontext *ctx, void *libctx)
{
    tad_pushstring(ctx, tad_fromdisplay(tad_gui(libctx)->eventtext));
    return TRNM_RT_OK;
}

/* ---- The run's stop request ---------------------------------------------------------------------- */

/* The contexts of the runs that use the module now. The probe runs on the
 * toolkit's thread, the registrations on the models' threads. */
static std::mutex g_watched_lock;
static std::set<CGUIContext *> g_watched;

/* A run asked to stop (a signal to `vorla`) stops as an event procedure
 * that stopped it would: no further event, its modal loops ended, and the
 * language function that waited returns, after which the runtime ends the
 * run at its next instruction. True when a run has just been stopped. */
static bool stop_requested_runs()
{
    std::lock_guard<std::mutex> hold(g_watched_lock);
    bool stopped = false;
    for (CGUIContext *gui : g_watched) {
        if (gui->stopping || vltad_ni->vlchkinterrupt(tad_runctx(gui)) == 0)
            continue;
        gui->stopping = true;
        tad_endallmodal(gui);
        stopped = true;
    }
    return stopped;
}

void tad_watchstop(CGUIContext *gui, bool on)
{
    std::lock_guard<std::mutex> hold(g_watched_lock);
    if (on)
        g_watched.insert(gui);
    else
        g_watched.erase(gui);
    tk_watch_stop(stop_requested_runs);
}

/* ---- Pumps ------------------------------------------------------------------------------------ */

/* Without a window system there is nothing to handle or to wait for. */
static bool toolkit_up(CGUIContext *)
{
    std::string why;
    return tk_start(&why);
}

int tad_handleevents(TRNMcontext *ctx, void *libctx)
{
    if (toolkit_up(tad_gui(libctx)))
        tk_pump();
    return tad_stopped(ctx, tad_gui(libctx));
}

int tad_waitforevents(TRNMcontext *ctx, void *libctx)
{
    if (toolkit_up(tad_gui(libctx)))
        tk_wait();
    int status = tad_stopped(ctx, tad_gui(libctx));
    if (status == 0)
        TRNM_PUSH_INT(ctx, TRNM_TRUE);
    return status;
}
