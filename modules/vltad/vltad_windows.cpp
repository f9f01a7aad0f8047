/*
 * vltad_windows: windows on the screen. CXMLDialog builds the controls of
 * a window object when it opens, turns what its window reports into
 * events and closes as the model allows; the window functions open
 * windows modally (the call returns when the window has closed) or
 * modelessly, close and hide them, run their timers and give them menus.
 */
#include "vltad.h"
#include "vltad_msgs.h"
#include "vltad_browser.h"

/* ---- Controls ------------------------------------------------------------------------------- */

static const struct {
    const char *kind;
    tk_kind tk;
} kinds[] = {
    {"canvas", TK_CANVAS},     {"input", TK_INPUT},   {"editor", TK_EDITOR},
    {"list", TK_LIST},         {"droplist", TK_DROPLIST}, {"scrollbar", TK_SCROLLBAR},
    {"tree", TK_TREE},         {"multilist", TK_MULTILIST}, {"button", TK_BUTTON},
    {"check", TK_CHECK},       {"radio", TK_RADIO},   {"group", TK_GROUPBOX},
    {"progress", TK_PROGRESS}, {"tab", TK_TAB},       {"text", TK_TEXT},
    {"browser", TK_BROWSER},
};

void tad_makecontrol(CXMLDialog *dlg, CGUINode *obj)
{
    tk_ctlspec s{};
    // A kind that the table does not list stays a canvas.
    s.kind = TK_CANVAS;
    for (const auto &k : kinds)
        if (obj->kind == k.kind)
            s.kind = k.tk;
    s.x = obj->x;
    s.y = obj->y;
    s.w = obj->width;
    s.h = obj->height;
    s.caption = obj->caption;
    // For these kinds the caption also carries the entries, so it is split into items besides
    // being passed on as the caption.
    if (s.kind == TK_LIST || s.kind == TK_DROPLIST)
        s.items = tad_split(obj->caption, ",");
    else if (s.kind == TK_TAB)
        s.items = tad_split(obj->caption, "\n,");
    s.visible = obj->visible;
    s.enabled = obj->enabled;
    s.sorted = s.vertical = obj->option;
    tk_ctl *c = tk_control_new(dlg->win, s);
    // These three links belong together: the object knows its dialog and control, and byhandle
    // leads from the control back to the object for incoming notifications. drop_window undoes all
    // of them.
    obj->parentwin = dlg;
    obj->ownwin = c;
    dlg->gui->byhandle[c] = obj;
    // Attached last, when the object already has its control and its byhandle entry.
    if (s.kind == TK_BROWSER)
        tad_browser_attach(dlg->gui, obj);
}

void tad_updatecontrol(CGUINode *obj)
{
    // An object that is not on the screen needs no update, as tad_makecontrol reads the current
    // fields when its window opens.
    if (!obj->ownwin)
        return;
    if (obj->kind != "canvas")
        tk_control_settext(obj->ownwin, obj->caption);
    tk_control_move(obj->ownwin, obj->x, obj->y, obj->width, obj->height);
}

/* ---- The dialog ------------------------------------------------------------------------------ */

bool CXMLDialog::create()
{
    std::string why;
    if (!tk_start(&why))
        return false;
    // While this is false, tk_command, tk_moved and tk_resized drop what the toolkit reports, so
    // building and placing the window raises no such events in the model.
    initialised = false;
    gui->windowsready = false;
    // In these four fields -1 stands for unset. The defaults, 200 by 100 at 0, 0, are written into
    // the object itself, so they remain after the window has closed.
    if (obj->x == -1)
        obj->x = 0;
    if (obj->y == -1)
        obj->y = 0;
    if (obj->width == -1)
        obj->width = 200;
    if (obj->height == -1)
        obj->height = 100;
    win = tk_window_new(this, obj->x, obj->y, obj->width, obj->height, obj->caption, modal);
    tk_window_sysmenu(win, tad_sysmenu());
    for (CGUINode *c : obj->children)
        tad_makecontrol(this, c);
    tk_window_place(win, obj->x, obj->y, obj->width, obj->height, true);
    gui->byhandle[win] = obj;
    // Both flags are set before the opening event, so its procedures already work with a complete
    // window whose notifications count.
    gui->windowsready = true;
    initialised = true;
    /* the procedures of this event may close or hide the window */
    tad_dispatch(gui, obj->id, modal ? TAD_EVENT_WINDOW_OPENED : TAD_EVENT_WINDOW_SHOWN);
    // No member may be touched after the dispatch: a WINDOW_SHOWN procedure that hides the window
    // has deleted this dialog.
    return true;
}

// Only ends the modal loop. The window and the dialog live on until tad_windowopen returns from
// tk_modal_run and takes them down.
void CXMLDialog::end_modal()
{
    if (win)
        tk_modal_end(win);
}

/* Forgets the controls' windows, which the window deletes with it. */
static void drop_window(CXMLDialog *d)
{
    // The parentwin test leaves alone a control that belongs to another dialog of the same object.
    for (CGUINode *c : d->obj->children)
        if (c->ownwin && c->parentwin == d) {
            d->gui->byhandle.erase(c->ownwin);
            c->ownwin = nullptr;
            c->parentwin = nullptr;
        }
    if (d->win) {
        // The handle leaves the map before the window goes, so no entry outlives it. Clearing win
        // makes a second call harmless, as when the destructor follows destroy_window.
        d->gui->byhandle.erase(d->win);
        tk_window_delete(d->win);
        d->win = nullptr;
    }
}

unsigned long CXMLDialog::made = 0;

/* True while the dialog of that serial is still the open window of its
 * object: event procedures may hide (delete) it, and show the window
 * again in a new dialog, which may take the old one's address. */
bool tad_still_open(CGUIContext *gui, int id, unsigned long serial)
{
    // Looked up by id and compared by serial, since a kept dialog pointer may dangle. If the
    // dialog with serial 3 is hidden and its window shown again with serial 4, asking for 3 gives
    // false.
    auto it = gui->open.find(id);
    return it != gui->open.end() && it->second && it->second->serial == serial;
}

// Raises the closing event, then drops the window but not the dialog. A modeless dialog closed by
// the user thus stays in gui->open with win null, which is why later code tests d->win.
void CXMLDialog::destroy_window()
{
    if (!win)
        return;
    if (!gui->closing) {
        // Copied to locals because the dispatch may delete this dialog, and its members could then
        // no longer be read for the check.
        CGUIContext *g = gui;
        int id = obj->id;
        unsigned long me = serial;
        tad_dispatch(g, id, modal ? TAD_EVENT_WINDOW_CLOSED : TAD_EVENT_WINDOW_HIDDEN);
        /* a WINDOW_HIDDEN procedure that hides the window deleted it */
        if (!tad_still_open(g, id, me))
            return;
    }
    drop_window(this);
}

// Raises no event, so a window hidden through tad_windowhide goes without WINDOW_HIDDEN.
CXMLDialog::~CXMLDialog() { drop_window(this); }

void CXMLDialog::tk_closerequest()
{
    CGUIContext *g = gui;
    int id = obj->id;
    unsigned long me = serial;
    tad_dispatch(g, id, TAD_EVENT_WINDOW_CLOSING);
    // A WINDOW_CLOSING procedure can refuse the close through tad_windowkeep, which sets
    // keepwindows. The serial test comes first because the procedure may have hidden the window,
    // and modal is a member of this dialog.
    if (!tad_still_open(g, id, me) || g->keepwindows)
        return;
    if (modal)
        end_modal();
    else
        destroy_window();
}

void CXMLDialog::tk_command(tk_ctl *ctl, int notify)
{
    if (!initialised)
        return;
    auto it = gui->byhandle.find(ctl);
    if (it == gui->byhandle.end())
        return;
    CGUINode *o = it->second;
    const std::string &k = o->kind;
    // Stays 0 for a pair of notification and kind that the model has no event for, such as a click
    // on a group box, and nothing is dispatched then.
    int type = 0;
    if (notify == TK_CLICKED && (k == "button" || k == "check" || k == "radio")) {
        type = TAD_EVENT_PRESSED;
    } else if (notify == TK_SELCHANGE && (k == "list" || k == "droplist")) {
        gui->eventtext = tk_control_seltext(ctl);
        type = TAD_EVENT_SELECTION;
    } else if (notify == TK_EDITCHANGE) {
        // Accepted from a control of whatever kind. The text is stored before the dispatch so that
        // the event's procedures can read it.
        gui->eventtext = tk_control_text(ctl);
        type = TAD_EVENT_CHANGED;
    } else if ((notify == TK_TABCHANGE && k == "tab") || (notify == TK_TREESEL && k == "tree")) {
        gui->eventtext = tk_control_seltext(ctl);
        type = TAD_EVENT_SELECTION;
    } else if (notify == TK_SCROLLED && k == "scrollbar") {
        type = TAD_EVENT_CHANGED;
    }
    if (type)
        tad_dispatch(gui, o->id, type);
}

void CXMLDialog::tk_menu(int itemid)
{
    if (!win || !tk_window_hasmenubar(win))
        return;
    std::string text = tk_menu_text(win, itemid);
    if (text.empty())
        return;
    // The model learns of the choice by the item's text; the numeric id that add_menu assigned
    // stays internal.
    gui->eventtext = text;
    tad_dispatch(gui, obj->id, TAD_EVENT_MENU);
}

void CXMLDialog::tk_timer() { tad_dispatch(gui, obj->id, TAD_EVENT_TIMER); }

void CXMLDialog::tk_moved()
{
    if (initialised)
        tad_dispatch(gui, obj->id, TAD_EVENT_WINDOW_MOVED);
}

void CXMLDialog::tk_resized()
{
    if (initialised)
        tad_dispatch(gui, obj->id, TAD_EVENT_WINDOW_RESIZED);
}

/* The last mouse position seen, shared by all windows. */
static int lastmousex, lastmousey;

// Returns true only for a mouse press that a procedure cancelled. Events carry the id of the
// control's object, the window's own id when ctl is null, or -1 for a control that is unknown or
// not in byhandle.
bool CXMLDialog::tk_input(tk_ctl *ctl, int what, int key, int sx, int sy)
{
    int id = -1;
    if (!ctl) {
        id = obj->id;
    } else if (ctl != TK_UNKNOWN) {
        auto it = gui->byhandle.find(ctl);
        if (it != gui->byhandle.end())
            id = it->second->id;
    }
    // Indexed directly by what, so the codes for left up, right up, left double and right double
    // click must stay 2, 3, 4 and 5 in that order.
    static const int plain[] = {0, 0, TAD_EVENT_MOUSE_LEFTUP, TAD_EVENT_MOUSE_RIGHTUP,
                                TAD_EVENT_MOUSE_LEFTDBLCLK, TAD_EVENT_MOUSE_RIGHTDBLCLK};
    switch (what) {
    case TK_LDOWN:
    case TK_RDOWN: {
        bool left = what == TK_LDOWN;
        tad_dispatch(gui, id,
                     left ? TAD_EVENT_MOUSE_LEFTDOWN_BEFORE : TAD_EVENT_MOUSE_RIGHTDOWN_BEFORE);
        // The flag is cleared at once so that it cancels this press alone, and the DOWN event is
        // skipped.
        if (gui->cancelevent) {
            gui->cancelevent = false;
            return true;
        }
        tad_dispatch(gui, id, left ? TAD_EVENT_MOUSE_LEFTDOWN : TAD_EVENT_MOUSE_RIGHTDOWN);
        break;
    }
    case TK_LUP:
    case TK_RUP:
    case TK_LDBL:
    case TK_RDBL:
        tad_dispatch(gui, id, plain[what]);
        break;
    case TK_MOVE:
        // A repeated report of the same position is no movement: two in a row at 40, 60 raise one
        // event.
        if (sx != lastmousex || sy != lastmousey) {
            lastmousex = sx;
            lastmousey = sy;
            tad_dispatch(gui, id, TAD_EVENT_MOUSE_MOVED);
        }
        break;
    case TK_KEYDOWN:
    case TK_KEYUP:
        gui->eventtext = tad_keyname(key);
        tad_dispatch(gui, id, what == TK_KEYDOWN ? TAD_EVENT_KEYDOWN : TAD_EVENT_KEYUP);
        break;
    }
    return false;
}

void tad_endallmodal(CGUIContext *gui)
{
    // Nothing is erased here, so the iteration stays valid. Each tad_windowopen removes its own
    // entry once its loop has ended.
    for (auto &w : gui->open)
        if (w.second && w.second->modal)
            w.second->end_modal();
}

/* ---- Window functions ---------------------------------------------------------------------- */

/* The window object of an id, or null after the message; the quoted
 * form puts the id in quotes. */
static CGUINode *find_window(TRNMcontext *ctx, CGUIContext *gui, int id, bool quoted)
{
    CGUINode *o = tad_findobject(gui, id);
    if (!o) {
        tad_error(ctx, TADMSG_COULD_NOT_FIND_OBJECT, id);
        return nullptr;
    }
    if (o->kind != "window") {
        if (quoted)
            tad_error(ctx, TADMSG_OBJECT_WITH_ID_IS_2, id);
        else
            tad_error(ctx, TADMSG_OBJECT_WITH_ID_IS_3, id);
        return nullptr;
    }
    return o;
}

static CXMLDialog *open_dialog(CGUIContext *gui, int id)
{
    // Uses find because operator[] would insert a null entry, and the count checks would then take
    // the window for open.
    auto it = gui->open.find(id);
    return it == gui->open.end() ? nullptr : it->second;
}

int tad_windowopen(TRNMcontext *ctx, void *libctx)
{
    CGUIContext *gui = tad_gui(libctx);
    int id = TRNM_POP_INT(ctx);
    CGUINode *o = find_window(ctx, gui, id, true);
    if (!o)
        return TRNM_RT_OK;
    // One dialog per object: the children hold a single ownwin and parentwin, which a second
    // dialog would overwrite.
    if (gui->open.count(id)) {
        tad_error(ctx, TADMSG_A_WINDOW_WITH_ID, id);
        return TRNM_RT_OK;
    }
    CXMLDialog *d = new CXMLDialog(gui, o, true);
    // Registered before create, whose WINDOW_OPENED procedures may already call functions that
    // look the dialog up here.
    gui->open[id] = d;
    if (!d->create()) {
        tad_error(ctx, TADMSG_FAILED_TO_CREATE_WINDOW, id);
        gui->open.erase(id);
        delete d;
        return TRNM_RT_OK;
    }
    tk_modal_run(d->win);
    // The entry must still be in gui->open now, as destroy_window checks it after the
    // WINDOW_CLOSED event and would otherwise stop there. Procedures cannot have deleted d through
    // tad_windowhide, which refuses modal dialogs.
    d->destroy_window();
    gui->open.erase(id);
    delete d;
    return tad_stopped(ctx, gui);
}

int tad_windowshow(TRNMcontext *ctx, void *libctx)
{
    CGUIContext *gui = tad_gui(libctx);
    int id = TRNM_POP_INT(ctx);
    CGUINode *o = find_window(ctx, gui, id, false);
    if (!o)
        return TRNM_RT_OK;
    if (gui->open.count(id)) {
        tad_error(ctx, TADMSG_A_WINDOW_WITH_ID_2, id);
        return TRNM_RT_OK;
    }
    CXMLDialog *d = new CXMLDialog(gui, o, false);
    gui->open[id] = d;
    if (!d->create())
        tad_error(ctx, TADMSG_FAILED_TO_CREATE_WINDOW, id);
    // A WINDOW_SHOWN procedure may have hidden the window and so deleted d, hence only ctx and gui
    // are used from here.
    return tad_stopped(ctx, gui);
}

int tad_windowclose(TRNMcontext *ctx, void *libctx)
{
    CGUIContext *gui = tad_gui(libctx);
    int id = TRNM_POP_INT(ctx);
    if (!find_window(ctx, gui, id, true))
        return TRNM_RT_OK;
    CXMLDialog *d = open_dialog(gui, id);
    if (!d)
        tad_error(ctx, TADMSG_CANNOT_CLOSE_INVISIBLE_WINDOW, id);
    else if (d->modal)
        d->end_modal();
    else
        tad_error(ctx,
                  TADMSG_A_WINDOW_DISPLAYED_WITH);
    return TRNM_RT_OK;
}

int tad_windowhide(TRNMcontext *ctx, void *libctx)
{
    CGUIContext *gui = tad_gui(libctx);
    int id = TRNM_POP_INT(ctx);
    if (!find_window(ctx, gui, id, true))
        return TRNM_RT_OK;
    CXMLDialog *d = open_dialog(gui, id);
    if (!d) {
        tad_error(ctx, TADMSG_CANNOT_HIDE_INVISIBLE_WINDOW, id);
    } else if (d->modal) {
        tad_error(ctx,
                  TADMSG_A_WINDOW_DISPLAYED_WITH_2);
    } else {
        // The entry goes first, so that no lookup can find a dialog that is being deleted.
        gui->open.erase(id);
        delete d;
    }
    return TRNM_RT_OK;
}

int tad_windowsettimer(TRNMcontext *ctx, void *libctx)
{
    CGUIContext *gui = tad_gui(libctx);
    int id = TRNM_POP_INT(ctx);
    // Popped before the id is checked, so the arguments leave the stack on the error paths too.
    int ms = TRNM_POP_INT(ctx);
    if (!find_window(ctx, gui, id, true))
        return TRNM_RT_OK;
    CXMLDialog *d = open_dialog(gui, id);
    if (!d)
        tad_error(ctx, TADMSG_CANNOT_SET_A_TIMER, id);
    else if (d->win)
        tk_window_settimer(d->win, ms);
    return TRNM_RT_OK;
}

int tad_windowkeep(TRNMcontext *, void *libctx)
{
    tad_gui(libctx)->keepwindows = true;
    return TRNM_RT_OK;
}

static void add_menu(TRNMcontext *ctx, CGUIContext *gui, int id, const std::string &title,
                     const std::vector<std::string> &items)
{
    if (!find_window(ctx, gui, id, true))
        return;
    CXMLDialog *d = open_dialog(gui, id);
    if (!d) {
        tad_error(ctx, TADMSG_WINDOW_WITH_ID_MUST, id);
        return;
    }
    if (!d->win)
        return;
    // Tested before the items, so removing the menu bar needs no entries.
    if (title.empty()) {
        tk_window_removemenubar(d->win);
        return;
    }
    if (items.empty()) {
        tad_error(ctx, TADMSG_THE_SET_OF_MENU);
        return;
    }
    std::vector<std::pair<int, std::string>> menu;
    // Twelve characters are compared, so a text that merely begins with the word is a separator
    // too. Separators get id 0 and use up no number: with nextctrlid at 100, Open, TADseparator,
    // Quit get 100, 0, 101.
    for (const std::string &i : items)
        menu.emplace_back(i.compare(0, 12, "TADseparator") == 0 ? 0 : gui->nextctrlid++, i);
    tk_window_addmenu(d->win, title, menu);
}

int tad_windowaddmenu_set(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    std::string title = tad_popstring(ctx);
    std::vector<std::string> items;
    // The set is popped last, after id and title; the order of the pops must match the call's
    // arguments.
    for (const std::string &i : tad_setstrings(ctx, TRNM_POP_REF(ctx)))
        items.push_back(tad_todisplay(i));
    add_menu(ctx, tad_gui(libctx), id, tad_todisplay(title), items);
    return TRNM_RT_OK;
}

int tad_windowaddmenu(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    std::string title = tad_popstring(ctx);
    std::string items = tad_popstring(ctx);
    // The items arrive as one string split at commas, so an entry that contains a comma needs the
    // set form.
    add_menu(ctx, tad_gui(libctx), id, tad_todisplay(title),
             tad_split(tad_todisplay(items), ","));
    return TRNM_RT_OK;
}
