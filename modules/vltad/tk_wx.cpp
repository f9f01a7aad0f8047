/*
 * tk_wx: the toolkit seam (tk.h) on wxWidgets with GTK 3. A window is a
 * frame (so that it can carry a menu bar) with one panel for its client
 * area; its modal loop is a nested event loop of its own. Input to modal
 * windows goes through an event filter, which stands in for the
 * pre-translation of messages: it reports mouse and key input of modal
 * windows before the toolkit handles it and swallows the input when asked
 * to. Every operation runs its body on the toolkit's thread (tk_on_gui)
 * and every report runs on the model's thread (tk_on_model). Texts cross
 * the seam in the display code page (tk_wxshared.h).
 */
#include <wx/wx.h>
#include <wx/evtloop.h>
#include <wx/notebook.h>
#include <wx/listctrl.h>
#include <wx/treectrl.h>

#include <glib.h>

#include <map>
#include <vector>

#include "tad_formfile.h"
#include "tk.h"
#include "tk_thread.h"
#include "tk_wx.h"
#include "tk_wxshared.h"
#include "trnnls.h"

// Carries calls from the model down to wx widgets and carries wx events back up as tk_events
// calls. On the way down, a tk_ function enters the toolkit's thread, finds the TkFrame behind the
// opaque handle and acts on it or on a control's widget. On the way up, a frame handler or the
// event filter finds the widget in the frame's controls map and reports through ev. tk_start has
// to succeed first, since it sets the thread hooks and installs the filter. The modal, pump and
// wait functions split in two: direct mode drives wx and GLib loops, marshalled mode serves the
// model's job queue.
wxString tk_wxs(const std::string &display)
{
    int n = 0;
    const char *u = TNLSconvstrfrom(TNLS_ENC_SYS, display.data(), (int)display.size(), &n);
    return u ? wxString::FromUTF8(u, (size_t)n) : wxString();
}

// The reverse of tk_wxs: the text goes to UTF-8 and from there to the display code page. The
// result is a copy of n bytes, and a conversion that returns null gives an empty string.
std::string tk_dsp(const wxString &text)
{
    wxScopedCharBuffer u = text.utf8_str();
    int n = 0;
    const char *d = TNLSconvstrto(TNLS_ENC_SYS, u.data(), (int)u.length(), &n);
    return d ? std::string(d, (size_t)n) : std::string();
}

namespace {

class TkFrame;

/* The frame of a window: its reports go to the module through ev. */
class TkFrame : public wxFrame {
  public:
    TkFrame(tk_events *e, bool m)
        : wxFrame(nullptr, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                  wxDEFAULT_FRAME_STYLE),
          ev(e), modal(m), timer(this)
    {
        // The panel has to exist before the size handler is bound, because on_size uses it without
        // a test.
        panel = new wxPanel(this, wxID_ANY);
        // Command events travel up from a control to its parents, so one binding on the frame
        // serves all its controls, including those made later.
        Bind(wxEVT_BUTTON, &TkFrame::on_clicked, this);
        Bind(wxEVT_CHECKBOX, &TkFrame::on_clicked, this);
        Bind(wxEVT_RADIOBUTTON, &TkFrame::on_clicked, this);
        Bind(wxEVT_LISTBOX, &TkFrame::on_selected, this);
        Bind(wxEVT_CHOICE, &TkFrame::on_selected, this);
        Bind(wxEVT_TEXT, &TkFrame::on_text, this);
        Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &TkFrame::on_tab, this);
        Bind(wxEVT_TREE_SEL_CHANGED, &TkFrame::on_tree, this);
        Bind(wxEVT_SCROLL_CHANGED, &TkFrame::on_scroll, this);
        Bind(wxEVT_SCROLL_THUMBTRACK, &TkFrame::on_scroll, this);
        Bind(wxEVT_MENU, &TkFrame::on_menu, this);
        Bind(wxEVT_TIMER, &TkFrame::on_timer, this);
        Bind(wxEVT_MOVE, &TkFrame::on_move, this);
        Bind(wxEVT_SIZE, &TkFrame::on_size, this);
        Bind(wxEVT_CLOSE_WINDOW, &TkFrame::on_close, this);
        Bind(wxEVT_CONTEXT_MENU, &TkFrame::on_context, this);
    }

    tk_events *ev; /* null once the window is being deleted */
    // Only marks the frame for TkFilter, which passes over windows without it; the modal loop
    // itself is started by tk_modal_run.
    bool modal;
    // Set by tk_modal_end and not cleared again, so a frame can go through its modal loop once. In
    // marshalled mode tk_model_until watches this very field by its address.
    bool ended = false;
    // Points at the loop on tk_modal_run's stack while that runs in direct mode, otherwise null.
    wxGUIEventLoop *loop = nullptr;
    wxTimer timer;
    wxPanel *panel;
    // Position and size last placed or reported; on_move and on_size compare with them to drop
    // repeats.
    wxPoint lastpos;
    wxSize lastsize;
    // Owns the tk_ctl records, while the widgets used as keys belong to their wx parent. A widget
    // that is not in the map produces no command reports.
    std::map<wxWindow *, tk_ctl *> controls;
    // Menu texts by the item's own id, in the display code page.
    std::map<int, std::string> menutexts;
    /* wx takes menu ids below 0x7fff only, and gives some of them stock
     * meanings: the items' own ids are mapped from ids of the frame's */
    std::map<int, int> menuids;
    // Only goes up, even when the menu bar is removed, so a wx id is not used twice within one
    // frame.
    int nextmenuid = wxID_HIGHEST + 1;
    // Command id and text of each entry: 0 is a separator, a negative id is shown disabled, a
    // positive id can be chosen.
    std::vector<std::pair<int, std::string>> sysmenu;

    tk_ctl *control_of(wxObject *o)
    {
        // The cast gives null for an object that is no window, and null is not a key of the map,
        // so such events end as "no control".
        auto it = controls.find(dynamic_cast<wxWindow *>(o));
        return it == controls.end() ? nullptr : it->second;
    }

    void report(const std::function<void(tk_events *)> &fn)
    {
        // The lambdas may capture locals by reference, because tk_on_model comes back only after
        // the job has run or was dropped. A dropped job leaves the captured variables as they
        // were.
        tk_events *e = ev;
        if (e)
            tk_on_model([&] { fn(e); });
    }

    void command(wxCommandEvent &event, int notify)
    {
        tk_ctl *c = control_of(event.GetEventObject());
        if (c)
            report([&](tk_events *e) { e->tk_command(c, notify); });
    }
    void on_clicked(wxCommandEvent &e) { command(e, TK_CLICKED); }
    void on_selected(wxCommandEvent &e) { command(e, TK_SELCHANGE); }
    void on_text(wxCommandEvent &e) { command(e, TK_EDITCHANGE); }
    void on_tab(wxBookCtrlEvent &e) { command(e, TK_TABCHANGE); }
    void on_tree(wxTreeEvent &e) { command(e, TK_TREESEL); }
    void on_scroll(wxScrollEvent &e) { command(e, TK_SCROLLED); }
    void on_menu(wxCommandEvent &event)
    {
        auto it = menuids.find(event.GetId());
        if (it == menuids.end())
            return;
        // Copied out before the report, because the model may remove the menu bar while handling
        // it, and that clears the map the iterator points into.
        int id = it->second;
        report([&](tk_events *e) { e->tk_menu(id); });
    }
    void on_timer(wxTimerEvent &) { report([](tk_events *e) { e->tk_timer(); }); }
    /* Only real changes are reported: the toolkit repeats its geometry
     * when a window is mapped. */
    void on_move(wxMoveEvent &event)
    {
        event.Skip();
        if (GetPosition() == lastpos)
            return;
        // Stored before the report, so a further move event raised while the model handles this
        // one is compared with the new position.
        lastpos = GetPosition();
        report([](tk_events *e) { e->tk_moved(); });
    }
    void on_size(wxSizeEvent &event)
    {
        // Comes before the comparison, so the panel follows the client area even when the outer
        // size is unchanged.
        panel->SetSize(GetClientSize());
        if (GetSize() == lastsize)
            return;
        lastsize = GetSize();
        report([](tk_events *e) { e->tk_resized(); });
    }
    void on_close(wxCloseEvent &event)
    {
        // The close is only a request: the frame stays until the model calls tk_window_delete.
        if (event.CanVeto())
            event.Veto();
        report([](tk_events *e) { e->tk_closerequest(); });
    }
    /* The window's own menu, on the client area only: controls keep
     * their own context menus. */
    void on_context(wxContextMenuEvent &event)
    {
        wxObject *o = event.GetEventObject();
        if ((o != this && o != panel) || sysmenu.empty() || !ev) {
            event.Skip();
            return;
        }
        /* the items' wx ids are their positions plus 1 */
        wxMenu m;
        // With entries (5, A), (0, separator), (7, B) the wx ids are 1 and 3. Choosing B returns
        // 3, so k becomes 2 and command 7 is reported.
        for (size_t k = 0; k < sysmenu.size(); k++) {
            const auto &i = sysmenu[k];
            if (i.first == 0) {
                m.AppendSeparator();
                continue;
            }
            m.Append((int)k + 1, tk_wxs(i.second));
            if (i.first < 0)
                m.Enable((int)k + 1, false);
        }
        /* the menu's loop may let the model delete the window */
        wxWeakRef<wxWindow> self(this);
        int k = GetPopupMenuSelectionFromUser(m) - 1;
        // A menu left without a choice gives a negative k. The range and the id are checked again
        // because the model may have replaced sysmenu while the menu was open; self comes first,
        // since sysmenu is a member of the frame.
        if (!self || k < 0 || k >= (int)sysmenu.size() || sysmenu[(size_t)k].first <= 0)
            return;
        int cmd = sysmenu[(size_t)k].first;
        report([&](tk_events *e) { e->tk_syscommand(cmd); });
    }
};

// Turns a wx key code into the key number handed to tk_input, or 0 when there is none. Both Enter
// keys give 13, so the model cannot tell them apart.
int vkey_of(int code)
{
    static const std::map<int, int> keys = {
        {WXK_TAB, 9},          {WXK_RETURN, 13},      {WXK_NUMPAD_ENTER, 13},
        {WXK_SHIFT, 16},       {WXK_CONTROL, 17},     {WXK_CAPITAL, 20},
        {WXK_ESCAPE, 27},      {WXK_SPACE, 32},       {WXK_PAGEUP, 33},
        {WXK_PAGEDOWN, 34},    {WXK_END, 35},         {WXK_HOME, 36},
        {WXK_LEFT, 37},        {WXK_UP, 38},          {WXK_RIGHT, 39},
        {WXK_DOWN, 40},        {WXK_INSERT, 45},      {WXK_DELETE, 46},
        {WXK_NUMPAD_MULTIPLY, 106}, {WXK_NUMPAD_ADD, 107}, {WXK_NUMPAD_SEPARATOR, 108},
        {WXK_NUMPAD_SUBTRACT, 109}, {WXK_NUMPAD_DECIMAL, 110}, {WXK_NUMPAD_DIVIDE, 111},
    };
    auto it = keys.find(code);
    if (it != keys.end())
        return it->second;
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z'))
        return code;
    // Lower case is folded to upper case: 'a' gives 65, the same as 'A'.
    if (code >= 'a' && code <= 'z')
        return code - 'a' + 'A';
    // Numeric pad digits become 96 to 105; pad 3 gives 99.
    if (code >= WXK_NUMPAD0 && code <= WXK_NUMPAD9)
        return 96 + code - WXK_NUMPAD0;
    // F1 to F24 become 112 to 135; F5 gives 116.
    if (code >= WXK_F1 && code <= WXK_F24)
        return 112 + code - WXK_F1;
    return 0;
}

// Event types are values handed out at run time, not constants, hence a chain of tests in place of
// a switch. FilterEvent relies on the list: apart from the two key types, whatever gets a result
// here is a mouse event, which makes its static casts valid.
int input_of(wxEventType t)
{
    if (t == wxEVT_LEFT_DOWN) return TK_LDOWN;
    if (t == wxEVT_RIGHT_DOWN) return TK_RDOWN;
    if (t == wxEVT_LEFT_UP) return TK_LUP;
    if (t == wxEVT_RIGHT_UP) return TK_RUP;
    if (t == wxEVT_LEFT_DCLICK) return TK_LDBL;
    if (t == wxEVT_RIGHT_DCLICK) return TK_RDBL;
    if (t == wxEVT_MOTION) return TK_MOVE;
    if (t == wxEVT_KEY_DOWN) return TK_KEYDOWN;
    if (t == wxEVT_KEY_UP) return TK_KEYUP;
    return -1;
}

/* Pre-translation of the input of modal windows. */
class TkFilter : public wxEventFilter {
  public:
    // wx calls this ahead of an event's normal handling. Event_Skip lets that handling go on,
    // Event_Processed ends it there.
    int FilterEvent(wxEvent &event) override
    {
        int what = input_of(event.GetEventType());
        // The type is tested first, so the many events that are not input leave without a cast or
        // a search for the parent.
        wxWindow *w = what < 0 ? nullptr : dynamic_cast<wxWindow *>(event.GetEventObject());
        TkFrame *f = w ? dynamic_cast<TkFrame *>(wxGetTopLevelParent(w)) : nullptr;
        if (!f || !f->modal || !f->ev)
            return Event_Skip;
        // The model sees three cases: null for the window's own surface, the record of a
        // registered control, and TK_UNKNOWN for another widget inside the frame.
        tk_ctl *c = (w == f || w == f->panel) ? nullptr : f->control_of(w);
        if (!c && w != f && w != f->panel)
            c = TK_UNKNOWN;
        int key = 0;
        // Key events are reported with the pointer's current screen position; mouse events carry a
        // position relative to the widget, which is converted to screen coordinates.
        wxPoint at = wxGetMousePosition();
        if (what == TK_KEYDOWN || what == TK_KEYUP)
            key = vkey_of(static_cast<wxKeyEvent &>(event).GetKeyCode());
        else
            at = w->ClientToScreen(static_cast<wxMouseEvent &>(event).GetPosition());
        // Stays false when the report is dropped because no model run is attached; the toolkit
        // then handles the input as usual.
        bool swallow = false;
        f->report([&](tk_events *e) { swallow = e->tk_input(c, what, key, at.x, at.y); });
        if (swallow)
            return Event_Processed;
        /* Escape asks a modal window to close, as a dialog's does. */
        if (what == TK_KEYDOWN && key == 27 && f->ev) {
            f->report([](tk_events *e) { e->tk_closerequest(); });
            return Event_Processed;
        }
        return Event_Skip;
    }
};

TkFilter *filter;
wxGUIEventLoop *pumploop; /* the loop the direct mode pumps through */

// Called from the model's thread after tk_on_gui has queued a job. CallAfter may be used from
// other threads and makes the main loop run the drain.
void wake_gui()
{
    if (wxTheApp)
        wxTheApp->CallAfter([] { tk_gui_drain(); });
}

bool on_gui_thread() { return wxThread::IsMain(); }

// Handles at most one native event, or else the batch of queued wx events. On false, tk_on_model
// waits a few milliseconds before it asks again, so the return value keeps it from spinning.
bool dispatch_one()
{
    wxEventLoopBase *loop = wxEventLoopBase::GetActive();
    if (loop && loop->Pending()) {
        loop->Dispatch();
        return true;
    }
    if (wxTheApp->HasPendingEvents()) {
        wxTheApp->ProcessPendingEvents();
        return true;
    }
    return false;
}

// The handle is a TkFrame pointer under another name, and tk_window_new makes it from exactly that
// type. Making it from a base class pointer could give a different address.
TkFrame *frame_of(tk_win *w) { return reinterpret_cast<TkFrame *>(w); }

wxArrayString items_of(const tk_ctlspec &s)
{
    wxArrayString a;
    for (const std::string &i : s.items)
        a.Add(tk_wxs(i));
    return a;
}

wxWindow *make_window(wxWindow *p, const tk_ctlspec &s)
{
    wxPoint at(s.x, s.y);
    wxSize size(s.w, s.h);
    wxString cap = tk_wxs(s.caption);
    // tk_wx_make_extra gets the first choice for any kind; a null result means the built-in
    // widgets below are used.
    if (wxWindow *extra = tk_wx_make_extra(p, s))
        return extra;
    switch (s.kind) {
    case TK_BUTTON: return new wxButton(p, wxID_ANY, cap, at, size);
    case TK_INPUT: return new wxTextCtrl(p, wxID_ANY, cap, at, size);
    case TK_EDITOR:
        return new wxTextCtrl(p, wxID_ANY, cap, at, size, wxTE_MULTILINE | wxHSCROLL);
    case TK_TEXT:
        return new wxTextCtrl(p, wxID_ANY, cap, at, size, wxTE_MULTILINE | wxTE_READONLY);
    case TK_LIST: {
        wxListBox *l = new wxListBox(p, wxID_ANY, at, size, items_of(s),
                                     wxLB_SINGLE | (s.sorted ? wxLB_SORT : 0));
        // Starts with the first entry selected; in a sorted list that is the first in sorted
        // order. An empty list has no index 0, hence the test.
        if (l->GetCount() > 0)
            l->SetSelection(0);
        return l;
    }
    case TK_DROPLIST: {
        wxChoice *c = new wxChoice(p, wxID_ANY, at, size, items_of(s), s.sorted ? wxCB_SORT : 0);
        if (c->GetCount() > 0)
            c->SetSelection(0);
        return c;
    }
    case TK_CHECK: return new wxCheckBox(p, wxID_ANY, cap, at, size);
    // wxRB_SINGLE keeps the button out of any wx group, so the toolkit does not clear its
    // neighbours when it is chosen.
    case TK_RADIO: return new wxRadioButton(p, wxID_ANY, cap, at, size, wxRB_SINGLE);
    case TK_GROUPBOX: return new wxStaticBox(p, wxID_ANY, cap, at, size);
    case TK_PROGRESS: return new wxGauge(p, wxID_ANY, 100, at, size, wxGA_SMOOTH);
    case TK_SCROLLBAR:
        return new wxScrollBar(p, wxID_ANY, at, size, s.vertical ? wxSB_VERTICAL : wxSB_HORIZONTAL);
    case TK_TAB: {
        wxNotebook *n = new wxNotebook(p, wxID_ANY, at, size);
        // The pages are empty panels that only give the tabs their labels.
        for (const std::string &t : s.items)
            n->AddPage(new wxPanel(n), tk_wxs(t));
        return n;
    }
    case TK_TREE:
        // The root is hidden, so its children look like top-level items; tree_path leaves the root
        // out to match.
        return new wxTreeCtrl(p, wxID_ANY, at, size,
                              wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT);
    case TK_MULTILIST: return new wxListCtrl(p, wxID_ANY, at, size, wxLC_REPORT);
    case TK_CANVAS:
    case TK_BROWSER: break;
    }
    // Canvas and browser end here when tk_wx_make_extra declined them, as does an unlisted kind,
    // so the caller gets a widget and not null.
    return new wxPanel(p, wxID_ANY, at, size);
}

} // namespace

// Success and failure are both remembered: after a success later calls return at once, after a
// failure they give the same message without another attempt.
bool tk_start(std::string *why)
{
    static bool started = false, failed = false;
    if (started)
        return true;
    if (failed) {
        *why = "the window system cannot be reached (is DISPLAY set?)";
        return false;
    }
    if (wxTheApp) {
        /* a host runs the toolkit; its loop is on its main thread */
        bool marshalled = !wxThread::IsMain();
        // Has to come before tk_on_gui, which uses the mode and the thread test set here to decide
        // where the filter is installed.
        tk_thread_setup(marshalled, wake_gui, on_gui_thread, dispatch_one);
        tk_on_gui([] {
            filter = new TkFilter;
            wxEvtHandler::AddFilter(filter);
        });
        if (!marshalled)
            tk_wx_start_stop_watch();
        started = true;
        return true;
    }
    static char name[] = "vorla";
    static char *argv[] = {name, nullptr};
    int argc = 1;
    // Set before wxEntryStart so that it initializes this application object instead of creating
    // one.
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        failed = true;
        *why = "the window system cannot be reached (is DISPLAY set?)";
        return false;
    }
    wxTheApp->CallOnInit();
    /* the model's windows come and go; closing the last ends no loop */
    wxTheApp->SetExitOnFrameDelete(false);
    tk_thread_setup(false, wake_gui, on_gui_thread, dispatch_one);
    filter = new TkFilter;
    wxEvtHandler::AddFilter(filter);
    // Never run as a loop: tk_pump makes it active for a moment when no other loop is. It is
    // created only after wx has been initialized.
    pumploop = new wxGUIEventLoop;
    tk_wx_start_stop_watch();
    started = true;
    return true;
}

wxWindow *tk_wxwindow(tk_win *win) { return frame_of(win); }

wxWindow *tk_wxcontrol(tk_ctl *ctl) { return ctl->w; }

void tk_window_sysmenu(tk_win *win, const std::vector<std::pair<int, std::string>> &items)
{
    tk_on_gui([&] { frame_of(win)->sysmenu = items; });
}

/* The window's outer size is w x h (negative positions included); when
 * the desktop's frame leaves less client area than the studio's frame does,
 * the window grows until the designed surface fits, so no control drawn
 * near the bottom or right edge is cut off. */
static void place_frame(TkFrame *f, int x, int y, int w, int h)
{
    // The outer size is applied first, because the client area that the desktop's frame leaves can
    // only be measured afterwards.
    f->SetSize(x, y, w, h);
    wxSize client = f->GetClientSize();
    wxSize need(tadform::surfaceWidth(w), tadform::surfaceHeight(h));
    // Each axis grows on its own: a client area of 390 x 250 with a need of 400 x 240 becomes 400
    // x 250.
    if (client.x < need.x || client.y < need.y)
        f->SetClientSize(std::max(client.x, need.x), std::max(client.y, need.y));
    f->panel->SetSize(f->GetClientSize());
}

// The new frame is hidden until tk_window_place shows it. ev is kept as a bare pointer and has to
// stay valid until tk_window_delete.
tk_win *tk_window_new(tk_events *ev, int x, int y, int w, int h, const std::string &title,
                      bool modal)
{
    TkFrame *f = nullptr;
    tk_on_gui([&] {
        f = new TkFrame(ev, modal);
        f->SetTitle(tk_wxs(title));
        place_frame(f, x, y, w, h);
        // Read back from the frame and not taken from the arguments, since place_frame may have
        // enlarged it; the toolkit's repeat of this geometry then counts as no change.
        f->lastpos = f->GetPosition();
        f->lastsize = f->GetSize();
    });
    return reinterpret_cast<tk_win *>(f);
}

void tk_window_place(tk_win *win, int x, int y, int w, int h, bool show)
{
    tk_on_gui([&] {
        TkFrame *f = frame_of(win);
        place_frame(f, x, y, w, h);
        f->lastpos = f->GetPosition();
        f->lastsize = f->GetSize();
        f->Show(show);
        f->Update();
    });
}

void tk_window_delete(tk_win *win)
{
    tk_on_gui([&] {
        TkFrame *f = frame_of(win);
        // Cleared first, so events raised by hiding and tearing down the window are no longer
        // reported.
        f->ev = nullptr;
        f->timer.Stop();
        // Frees only the records; the widgets go with the frame as its children. Control handles
        // of this window are invalid from here on.
        for (auto &c : f->controls)
            delete c.second;
        f->controls.clear();
        f->Hide();
        // wx puts off the actual deletion of a top-level window, which allows this call from one
        // of the frame's own handlers.
        f->Destroy();
    });
}

void tk_window_settimer(tk_win *win, int ms)
{
    tk_on_gui([&] {
        TkFrame *f = frame_of(win);
        // A positive interval starts a repeating timer, or restarts a running one; zero or less
        // stops it.
        if (ms > 0)
            f->timer.Start(ms);
        else
            f->timer.Stop();
    });
}

bool tk_window_hasmenubar(tk_win *win)
{
    bool has = false;
    tk_on_gui([&] { has = frame_of(win)->GetMenuBar() != nullptr; });
    return has;
}

void tk_window_removemenubar(tk_win *win)
{
    tk_on_gui([&] {
        TkFrame *f = frame_of(win);
        wxMenuBar *b = f->GetMenuBar();
        if (b) {
            // Taking the bar off the frame hands its ownership back, so it is deleted here.
            f->SetMenuBar(nullptr);
            delete b;
            f->menuids.clear();
            f->menutexts.clear();
        }
    });
}

void tk_window_addmenu(tk_win *win, const std::string &title,
                       const std::vector<std::pair<int, std::string>> &items)
{
    tk_on_gui([&] {
        TkFrame *f = frame_of(win);
        wxMenu *m = new wxMenu;
        for (const auto &i : items) {
            if (i.first == 0) {
                m->AppendSeparator();
                continue;
            }
            // Once the ids run out the remaining items are left off, but the menu built so far is
            // still added.
            if (f->nextmenuid >= 0x7fff)
                break;
            // With wxID_HIGHEST at 5999, a first item with id 40 gets wx id 6000, and on_menu
            // turns 6000 back into 40. Items sharing an id get separate wx ids but one entry in
            // menutexts, which holds the last text.
            f->menuids[f->nextmenuid] = i.first;
            m->Append(f->nextmenuid++, tk_wxs(i.second));
            f->menutexts[i.first] = i.second;
        }
        wxMenuBar *b = f->GetMenuBar();
        if (!b) {
            b = new wxMenuBar;
            b->Append(m, tk_wxs(title));
            f->SetMenuBar(b);
        } else {
            b->Append(m, tk_wxs(title));
        }
        // The menu bar takes its height from the client area, so the panel is fitted again.
        f->panel->SetSize(f->GetClientSize());
        b->Refresh();
    });
}

std::string tk_menu_text(tk_win *win, int itemid)
{
    std::string t;
    tk_on_gui([&] {
        auto &m = frame_of(win)->menutexts;
        auto it = m.find(itemid);
        if (it != m.end())
            t = it->second;
    });
    return t;
}

void tk_modal_run(tk_win *win)
{
    TkFrame *f = frame_of(win);
    // The window may have been ended before its loop began; without this test the loop would wait
    // for an end that has already happened.
    if (f->ended)
        return;
    if (tk_thread_marshalled()) {
        // Runs window events on this thread and looks at the flag again after each one.
        tk_model_until(&f->ended);
        return;
    }
    wxGUIEventLoop loop;
    f->loop = &loop;
    loop.Run();
    f->loop = nullptr;
}

void tk_modal_end(tk_win *win)
{
    TkFrame *f = frame_of(win);
    // The flag alone ends the marshalled loop, where loop is null. Setting it wakes nobody, so
    // there it has to be set from an event procedure, after which tk_model_until reads it.
    f->ended = true;
    if (f->loop)
        f->loop->Exit();
}

tk_ctl *tk_control_new(tk_win *win, const tk_ctlspec &spec)
{
    tk_ctl *c = nullptr;
    tk_on_gui([&] {
        TkFrame *f = frame_of(win);
        c = new tk_ctl{make_window(f->panel, spec), spec.kind};
        if (!spec.visible)
            c->w->Hide();
        if (!spec.enabled)
            c->w->Disable();
        // Puts the newest control on top of those it overlaps.
        c->w->Raise();
        // Registered last, so events raised while the widget is being built find no control and
        // are not reported.
        f->controls[c->w] = c;
    });
    return c;
}

void tk_control_delete(tk_ctl *ctl)
{
    tk_on_gui([&] {
        // The frame is looked up through the widget's parents, so this has to happen before the
        // widget is destroyed. Leaving the map first keeps late events from finding the deleted
        // record.
        TkFrame *f = dynamic_cast<TkFrame *>(wxGetTopLevelParent(ctl->w));
        if (f)
            f->controls.erase(ctl->w);
        ctl->w->Destroy();
        delete ctl;
    });
}

void tk_control_enable(tk_ctl *ctl, bool on)
{
    tk_on_gui([&] { ctl->w->Enable(on); });
}

void tk_control_show(tk_ctl *ctl, bool on)
{
    tk_on_gui([&] { ctl->w->Show(on); });
}

void tk_control_settext(tk_ctl *ctl, const std::string &text)
{
    tk_on_gui([&] {
        wxString t = tk_wxs(text);
        // ChangeValue, unlike SetValue, sends no text event, so text set by the model does not
        // come back as TK_EDITCHANGE.
        if (wxTextCtrl *e = dynamic_cast<wxTextCtrl *>(ctl->w))
            e->ChangeValue(t);
        else
            ctl->w->SetLabel(t);
    });
}

void tk_control_move(tk_ctl *ctl, int x, int y, int w, int h)
{
    tk_on_gui([&] {
        ctl->w->SetSize(x, y, w, h);
        ctl->w->Refresh();
        // Paints at once instead of at the loop's next turn, so the move shows even while the
        // model is busy.
        ctl->w->Update();
    });
}

std::string tk_control_text(tk_ctl *ctl)
{
    std::string t;
    tk_on_gui([&] {
        if (wxTextCtrl *e = dynamic_cast<wxTextCtrl *>(ctl->w))
            t = tk_dsp(e->GetValue());
        else
            t = tk_dsp(ctl->w->GetLabel());
    });
    return t;
}

static std::string tree_path(wxTreeCtrl *t)
{
    std::string path;
    // Climbs from the selected item and puts each parent in front: Saw, then Tools,Saw, then
    // Disk,Tools,Saw. Without a selection the path is empty. Commas inside item texts are not
    // escaped.
    for (wxTreeItemId i = t->GetSelection(); i.IsOk() && i != t->GetRootItem();
         i = t->GetItemParent(i))
        path = tk_dsp(t->GetItemText(i)) + (path.empty() ? "" : "," + path);
    return path;
}

std::string tk_control_seltext(tk_ctl *ctl)
{
    std::string t;
    tk_on_gui([&] {
        if (wxListBox *l = dynamic_cast<wxListBox *>(ctl->w))
            t = tk_dsp(l->GetStringSelection());
        else if (wxChoice *c = dynamic_cast<wxChoice *>(ctl->w))
            t = tk_dsp(c->GetStringSelection());
        else if (wxNotebook *n = dynamic_cast<wxNotebook *>(ctl->w))
            t = n->GetSelection() < 0 ? "" : tk_dsp(n->GetPageText(n->GetSelection()));
        else if (wxTreeCtrl *r = dynamic_cast<wxTreeCtrl *>(ctl->w))
            t = tree_path(r);
    });
    return t;
}

void tk_pump()
{
    if (tk_thread_marshalled()) {
        tk_model_pump();
        return;
    }
    wxEventLoopBase *active = wxEventLoopBase::GetActive();
    // Inside a modal window its own loop is used; outside one, pumploop stands in. The activator
    // makes the choice the active loop and restores the former one on return.
    wxEventLoopBase *loop = active ? active : pumploop;
    wxEventLoopActivator on(loop);
    while (loop->Pending())
        loop->Dispatch();
    wxTheApp->ProcessPendingEvents();
    // Dispatching by hand does no idle work, so it is asked for separately.
    loop->ProcessIdle();
}

/* Blocks until a source of the toolkit's main context is ready (input,
 * a timer, a queued call) without dispatching it: the next tk_pump
 * handles it. Input already queued ends the wait at once. */
void tk_wait()
{
    if (tk_thread_marshalled()) {
        tk_model_wait();
        return;
    }
    // Events queued inside wx are checked first, because tk_pump can handle them without waiting
    // for a GLib source.
    if (wxTheApp->HasPendingEvents())
        return;
    GMainContext *mc = g_main_context_default();
    // Fails when another thread owns the context; the function then returns without having waited.
    if (!g_main_context_acquire(mc))
        return;
    std::vector<GPollFD> fds(16);
    for (;;) {
        gint prio = 0, timeout = -1;
        // True means a source is ready already, so there is no need to poll.
        if (g_main_context_prepare(mc, &prio))
            break;
        gint n;
        // The query returns the number of descriptors it needs: if that is 20 and there is room
        // for 16, the vector grows to 20 and the query is repeated, since the first answer was cut
        // short.
        while ((n = g_main_context_query(mc, prio, &timeout, fds.data(), (gint)fds.size())) >
               (gint)fds.size())
            fds.resize((size_t)n);
        // A timeout of -1 waits without limit; a pending GLib timer makes the query set a shorter
        // one.
        g_poll(fds.data(), (guint)n, timeout);
        // False means the wake-up left no source ready, so the whole cycle starts again.
        // Dispatching is left out on purpose, and both ways out of the loop reach the release.
        if (g_main_context_check(mc, prio, fds.data(), n))
            break;
    }
    g_main_context_release(mc);
}
