/*
 * tk: the module's seam between its windows and the toolkit. The window,
 * control and event code of the module (CXMLDialog and the language
 * functions) speaks only these operations; tk_wx.cpp implements them on
 * wxWidgets, so that no other file of the module includes a toolkit
 * header. Every operation may be called from the model's thread: when a
 * host runs the toolkit's loop on another thread the implementation hands
 * the work to that thread and waits for it (tk_thread.h), and the events
 * a window reports come back to the model's thread the same way. Texts
 * cross the seam in the display code page, as the objects keep them.
 */
#ifndef VORLA_VLTAD_TK_H
#define VORLA_VLTAD_TK_H

#include <string>
#include <utility>
#include <vector>

struct tk_win; /* a top-level window */
struct tk_ctl; /* a control in a window */

/* Kinds of controls the toolkit makes. */
enum tk_kind {
    TK_BUTTON, TK_INPUT, TK_EDITOR, TK_TEXT, TK_LIST, TK_DROPLIST, TK_CHECK, TK_RADIO,
    TK_GROUPBOX, TK_PROGRESS, TK_SCROLLBAR, TK_TAB, TK_TREE, TK_CANVAS, TK_MULTILIST,
    TK_BROWSER
};

/* What a control reports (the notification of a command). */
enum tk_notify {
    TK_CLICKED = 0,        /* button, check box, radio button */
    TK_SELCHANGE = 1,      /* list or drop-down list selection */
    TK_EDITCHANGE = 0x300, /* text of an edit field changed */
    TK_TABCHANGE = 0x1001, /* selected tab changed */
    TK_TREESEL = 0x1002,   /* tree selection changed */
    TK_SCROLLED = 0x1003   /* scroll bar moved */
};

/* Mouse and key input seen before a modal window handles it. */
enum tk_input {
    TK_LDOWN, TK_RDOWN, TK_LUP, TK_RUP, TK_LDBL, TK_RDBL, TK_MOVE, TK_KEYDOWN, TK_KEYUP
};

/* What a window reports; implemented by the module's window class. Calls
 * arrive on the model's thread. */
class tk_events {
  public:
    virtual ~tk_events() {}
    virtual void tk_command(tk_ctl *ctl, int notify) = 0;
    virtual void tk_menu(int itemid) = 0;
    virtual void tk_closerequest() = 0;
    virtual void tk_timer() = 0;
    virtual void tk_moved() = 0;
    virtual void tk_resized() = 0;
    /* ctl: the control under the input, null for the window itself, or
     * TK_UNKNOWN; key: the virtual-key code of key input; the screen
     * position of mouse input. Returns true to swallow the input. */
    virtual bool tk_input(tk_ctl *ctl, int what, int key, int sx, int sy) = 0;
    /* A command of the window's own menu (tk_window_sysmenu). */
    virtual void tk_syscommand(int cmd) = 0;
};
#define TK_UNKNOWN ((tk_ctl *)1)

/* The toolkit is started (by the module, or already by a host); false
 * with the reason when it cannot be (no display). */
bool tk_start(std::string *why);

/* Windows: made hidden at the rectangle (screen position, outer size). */
tk_win *tk_window_new(tk_events *ev, int x, int y, int w, int h, const std::string &title,
                      bool modal);
void tk_window_place(tk_win *win, int x, int y, int w, int h, bool show);
void tk_window_delete(tk_win *win); /* its controls too; no event */
void tk_window_settimer(tk_win *win, int ms); /* 0 or less stops it */
bool tk_window_hasmenubar(tk_win *win);
void tk_window_removemenubar(tk_win *win);
/* A menu under the title; items (id, text), id 0 a separator. */
void tk_window_addmenu(tk_win *win, const std::string &title,
                       const std::vector<std::pair<int, std::string>> &items);
/* Runs the window's modal loop until tk_modal_end; returns at once when it
 * was ended already. */
void tk_modal_run(tk_win *win);
void tk_modal_end(tk_win *win);

/* Controls, made in an open window at a rectangle of its client area. */
struct tk_ctlspec {
    tk_kind kind;
    int x, y, w, h;
    std::string caption;
    std::vector<std::string> items; /* lists, drop-down lists, tabs */
    bool visible, enabled, sorted, vertical;
};
tk_ctl *tk_control_new(tk_win *win, const tk_ctlspec &spec);
void tk_control_delete(tk_ctl *ctl);
void tk_control_enable(tk_ctl *ctl, bool on);
void tk_control_show(tk_ctl *ctl, bool on);
void tk_control_settext(tk_ctl *ctl, const std::string &text);
void tk_control_move(tk_ctl *ctl, int x, int y, int w, int h);
std::string tk_control_text(tk_ctl *ctl);    /* text of an edit field */
std::string tk_control_seltext(tk_ctl *ctl); /* selected item, tab or tree path */
std::string tk_menu_text(tk_win *win, int itemid);

/* The window's own menu, which the system's windows carry on their frame:
 * here a context menu of the window's client area (X11 frames have no
 * such menu). Items (id, text): id 0 a separator, a negative id a
 * disabled item. */
void tk_window_sysmenu(tk_win *win, const std::vector<std::pair<int, std::string>> &items);

/* Dialogs of a window. The filter is "text|patterns|...|" with patterns
 * separated by ";"; *index is the filter chosen, counted from 1. False
 * when the user cancels. */
bool tk_choose_savefile(tk_win *owner, const std::string &filter, std::string *path,
                        int *index);
void tk_message(tk_win *owner, const std::string &text);

/* Images: a window drawn into an image, frame included where the window
 * system gives it one; written by an image encoder found by its MIME
 * type (its index, -1 when there is none), or printed on a printer the
 * user chooses. */
struct tk_image;
tk_image *tk_window_snapshot(tk_win *win);
void tk_image_delete(tk_image *img);
int tk_image_encoder(const std::string &mime);
bool tk_image_save(tk_image *img, const std::string &path, int encoder);
/* False when the user cancels or the printer fails. */
bool tk_image_print(tk_win *owner, tk_image *img, const std::string &docname);

/* The model's message pump: handle everything waiting, or wait until
 * something waits. */
void tk_pump();
void tk_wait();

/* Where the model's thread runs the toolkit (the direct mode), the probe
 * is asked every 100 ms while the model waits in the toolkit (a modal
 * loop, a wait, a chooser, a menu, a message box) whether its run was
 * asked to stop; it answers true once, when it has just seen the request
 * and ended the run's modal loops. The toolkit's own dialogs and menus
 * are then cancelled and tk_wait returns, so that the run can end. */
void tk_watch_stop(bool (*probe)());

#endif
