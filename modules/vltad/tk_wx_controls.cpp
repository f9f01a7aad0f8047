/*
 * tk_wx_controls: the seam's control operations of tk_ctl.h on wxWidgets:
 * focus, repaint, cursor positions, screenshots, check states, items of
 * lists, editors, progress and scroll bars, tabs, trees, the screen's
 * metrics, popup menus and file choosers. Each body runs on the toolkit's
 * thread.
 */
#include <dlfcn.h>

#include <wx/wx.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/notebook.h>
#include <wx/quantize.h>
#include <wx/treectrl.h>

#include "tk_thread.h"
#include "tk_wx.h"
#include "tk_wxshared.h"

// Carries out the model's operations on existing controls and windows, after choosing the maker
// for the later kinds of control. An operation runs its body through tk_on_gui, casts the
// control's window to the class it needs and quietly does nothing, or returns 0, false or null,
// when the cast fails. Results are written to captured locals, so the body must be done before
// tk_on_gui returns. Where the toolkit offers no call for a job, as for pictures of the screen and
// turning a radio button off, GTK functions are looked up by name, and a missing one makes the job
// fail quietly.
wxWindow *tk_wx_make_extra(wxWindow *parent, const tk_ctlspec &spec)
{
    if (spec.kind == TK_MULTILIST)
        return tk_wx_make_multilist(parent, spec);
    if (spec.kind == TK_CANVAS)
        return tk_wx_make_canvas(parent, spec);
    if (spec.kind == TK_BROWSER)
        return tk_wx_make_browser(parent, spec);
    return nullptr;
}

// The match is exact and in lower case: "jpeg" or "PNG" gives wxBITMAP_TYPE_INVALID, which callers
// must test for before saving.
wxBitmapType tk_wx_imagetype(const std::string &type)
{
    if (type == "bmp") return wxBITMAP_TYPE_BMP;
    if (type == "gif") return wxBITMAP_TYPE_GIF;
    if (type == "jpg") return wxBITMAP_TYPE_JPEG;
    if (type == "png") return wxBITMAP_TYPE_PNG;
    if (type == "tiff") return wxBITMAP_TYPE_TIFF;
    return wxBITMAP_TYPE_INVALID;
}

/* Writes the image; a GIF holds at most 256 colours, so an image with
 * more is reduced to them first. */
bool tk_wx_saveimage(const wxImage &img, const std::string &file, wxBitmapType t)
{
    // Silences the toolkit's message boxes for this scope; a failure shows in the return value
    // alone.
    wxLogNull quiet;
    wxString name = tk_wxs(file);
    // The image is tried unchanged first, so a GIF that already fits its colour limit is not
    // quantized.
    if (img.SaveFile(name, t))
        return true;
    if (t != wxBITMAP_TYPE_GIF)
        return false;
    // Works on a copy, because turning alpha into a mask alters the image and the caller's must
    // stay as it is. A GIF pixel is either transparent or not, so partial alpha cannot be kept.
    wxImage src = img.Copy(), reduced;
    if (src.HasAlpha())
        src.ConvertAlphaToMask();
    if (!wxQuantize::Quantize(src, reduced, 256, nullptr, wxQUANTIZE_FILL_DESTINATION_IMAGE))
        return false;
    // Quantizing makes a new image, so the mask colour is carried over if it is absent there.
    if (src.HasMask() && !reduced.HasMask())
        reduced.SetMaskColour(src.GetMaskRed(), src.GetMaskGreen(), src.GetMaskBlue());
    return reduced.SaveFile(name, t);
}

void tk_wx_imagehandlers()
{
    // The flag has no lock, so this must be called on the toolkit's thread. Later calls cost
    // nothing.
    static bool done = false;
    if (!done) {
        wxInitAllImageHandlers();
        done = true;
    }
}

/* ---- General -------------------------------------------------------------------------------- */

void tk_control_setfocus(tk_ctl *ctl)
{
    tk_on_gui([&] { ctl->w->SetFocus(); });
}

void tk_control_refresh(tk_ctl *ctl)
{
    tk_on_gui([&] {
        // Refresh marks the control and Update paints it before the call returns.
        ctl->w->Refresh(true);
        ctl->w->Update();
    });
}

void tk_control_mouse(tk_ctl *ctl, int *x, int *y)
{
    tk_on_gui([&] {
        // Relative to the control's client area, so the values are negative when the pointer is
        // left of it or above it.
        wxPoint p = ctl->w->ScreenToClient(wxGetMousePosition());
        *x = p.x;
        *y = p.y;
    });
}

void tk_window_mouse(tk_win *win, int *x, int *y)
{
    tk_on_gui([&] {
        wxPoint p = tk_wx_frame(win)->ScreenToClient(wxGetMousePosition());
        *x = p.x;
        *y = p.y;
    });
}

void tk_window_rect(tk_win *win, bool client, int *x, int *y, int *w, int *h)
{
    tk_on_gui([&] {
        wxFrame *f = tk_wx_frame(win);
        // The client rectangle has its origin at 0, 0 and tells just the size; the other one is in
        // screen coordinates and includes the frame's decorations.
        wxRect r = client ? wxRect(wxPoint(0, 0), f->GetClientSize()) : f->GetScreenRect();
        *x = r.x;
        *y = r.y;
        *w = r.width;
        *h = r.height;
    });
}

void tk_window_refresh(tk_win *win)
{
    tk_on_gui([&] {
        tk_wx_frame(win)->Refresh(true);
        tk_wx_frame(win)->Update();
    });
}

/* The window system's picture of a rectangle of the screen, as it is
 * shown (the toolkit's screen device context cannot be read on GTK 3).
 * The toolkit's own drawing library is loaded with it, so its functions
 * are found by name in the process. */
static wxImage screen_area(const wxRect &r)
{
    typedef void *(*rootfn)(void);
    typedef void *(*grabfn)(void *, int, int, int, int);
    typedef unsigned char *(*pixelsfn)(const void *);
    typedef int (*intfn)(const void *);
    typedef void (*unreffn)(void *);
    rootfn root = (rootfn)dlsym(RTLD_DEFAULT, "gdk_get_default_root_window");
    grabfn grab = (grabfn)dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_from_window");
    pixelsfn pixels = (pixelsfn)dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_pixels");
    intfn stride = (intfn)dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_rowstride");
    intfn channels = (intfn)dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_n_channels");
    unreffn unref = (unreffn)dlsym(RTLD_DEFAULT, "g_object_unref");
    // All six functions are needed, so the lookup is checked as a whole before anything is
    // grabbed. An invalid image tells the caller that it failed.
    if (!root || !grab || !pixels || !stride || !channels || !unref)
        return wxImage();
    void *pb = grab(root(), r.x, r.y, r.width, r.height);
    if (!pb)
        return wxImage();
    wxImage img(r.width, r.height, false);
    const unsigned char *src = pixels(pb);
    // Rows may be padded and pixels may have a fourth byte, so source and target offsets differ.
    // With width 5, three channels and a stride of 16, pixel (2, 1) is read at 1 * 16 + 2 * 3 = 22
    // and written at (1 * 5 + 2) * 3 = 21.
    int rs = stride(pb), nc = channels(pb);
    unsigned char *dst = img.GetData();
    for (int y = 0; y < r.height; y++)
        for (int x = 0; x < r.width; x++)
            for (int k = 0; k < 3; k++)
                dst[(y * r.width + x) * 3 + k] = src[y * rs + x * nc + k];
    // The pixels belong to the pixbuf, so it is released after the copy.
    unref(pb);
    return img;
}

/* A window just shown reaches the screen a little later: the toolkit's
 * drawing events are handled (no input) until its widget is mapped and
 * drawn, for at most a few seconds. */
static void await_mapped(wxWindow *w)
{
    typedef int (*mappedfn)(void *);
    mappedfn mapped = (mappedfn)dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped");
    // Serves when no event loop is running yet. It is made once and kept for the life of the
    // process.
    static wxGUIEventLoop *own = new wxGUIEventLoop;
    wxEventLoopBase *loop = wxEventLoopBase::GetActive() ? wxEventLoopBase::GetActive() : own;
    // Makes the loop the active one while this function runs and restores the former one on
    // return.
    wxEventLoopActivator on(loop);
    // 300 rounds of 10 ms give a limit of about 3 seconds. Without the GTK function the wait is
    // skipped.
    for (int i = 0; mapped && i < 300 && !mapped(w->GetHandle()); i++) {
        // Handling just the drawing category keeps clicks and keys from running the program's
        // handlers in the middle of a capture.
        loop->YieldFor(wxEVT_CATEGORY_UI);
        wxMilliSleep(10);
    }
    // Once more after mapping, so that drawing events that came with it are handled before the
    // picture is taken.
    loop->YieldFor(wxEVT_CATEGORY_UI);
    w->Update();
}

/* Copies the window's rectangle from the screen, as it is shown. */
static bool capture(wxWindow *w, const std::string &file, const std::string &type)
{
    tk_wx_imagehandlers();
    await_mapped(w);
    wxBitmapType t = tk_wx_imagetype(type);
    // Read after the wait, since a window may get its final place when it is mapped.
    wxRect r = w->GetScreenRect();
    if (t == wxBITMAP_TYPE_INVALID || r.width <= 0 || r.height <= 0)
        return false;
    wxImage img = screen_area(r);
    return img.IsOk() && tk_wx_saveimage(img, file, t);
}

bool tk_control_capture(tk_ctl *ctl, const std::string &file, const std::string &type)
{
    bool ok = false;
    tk_on_gui([&] {
        // The picture is taken from the screen, so the control must be painted up to date first.
        // Whatever covers it there is in the picture too.
        ctl->w->Refresh(true);
        ctl->w->Update();
        ok = capture(ctl->w, file, type);
    });
    return ok;
}

bool tk_window_capture(tk_win *win, const std::string &file, const std::string &type)
{
    bool ok = false;
    tk_on_gui([&] { ok = capture(tk_wx_frame(win), file, type); });
    return ok;
}

/* ---- Check boxes, radio buttons, items ------------------------------------------------------ */

/* GTK turns a radio button off only by turning on another of its group:
 * a button that the model turns off gets a hidden partner in its group,
 * which is turned on instead. The toolkit's drawing library is loaded
 * with it, so its functions are found by name in the process. */
static void radio_off(tk_ctl *ctl, wxRadioButton *r)
{
    typedef void *(*newfn)(void *);
    typedef void (*activefn)(void *, int);
    typedef void *(*sinkfn)(void *);
    newfn make = (newfn)dlsym(RTLD_DEFAULT, "gtk_radio_button_new_from_widget");
    activefn active = (activefn)dlsym(RTLD_DEFAULT, "gtk_toggle_button_set_active");
    sinkfn sink = (sinkfn)dlsym(RTLD_DEFAULT, "g_object_ref_sink");
    if (!make || !active || !sink || !r->GetHandle())
        return;
    // The partner is made once per control and reused. g_object_ref_sink turns its floating
    // reference into one that the control's record holds until tk_wx_dropradio.
    if (!ctl->radiooff)
        ctl->radiooff = sink(make(r->GetHandle()));
    // Turning the partner on makes GTK turn off the group's active button.
    if (ctl->radiooff)
        active(ctl->radiooff, 1);
}

// Runs from the destructor of tk_ctl. Destroying takes the partner out of its group; the unref
// then gives back the reference taken in radio_off, so the two must stay paired.
void tk_wx_dropradio(void *partner)
{
    typedef void (*fn)(void *);
    fn destroy = (fn)dlsym(RTLD_DEFAULT, "gtk_widget_destroy");
    fn unref = (fn)dlsym(RTLD_DEFAULT, "g_object_unref");
    if (destroy)
        destroy(partner);
    if (unref)
        unref(partner);
}

void tk_check_set(tk_ctl *ctl, int state)
{
    tk_on_gui([&] {
        if (wxCheckBox *c = dynamic_cast<wxCheckBox *>(ctl->w))
            c->SetValue(state != 0);
        else if (wxRadioButton *r = dynamic_cast<wxRadioButton *>(ctl->w)) {
            // A button that is already off is left alone: activating its partner would turn off
            // whichever other button of the group is on.
            if (state != 0)
                r->SetValue(true);
            else if (r->GetValue())
                radio_off(ctl, r);
        }
    });
}

// 1 when on; 0 when off or when the control is neither a check box nor a radio button.
int tk_check_get(tk_ctl *ctl)
{
    int v = 0;
    tk_on_gui([&] {
        if (wxCheckBox *c = dynamic_cast<wxCheckBox *>(ctl->w))
            v = c->GetValue() ? 1 : 0;
        else if (wxRadioButton *r = dynamic_cast<wxRadioButton *>(ctl->w))
            v = r->GetValue() ? 1 : 0;
    });
    return v;
}

// Gives list boxes and choices one common interface. Null for other controls, on which the item
// calls then do nothing.
static wxItemContainer *items_of(tk_ctl *ctl)
{
    if (wxListBox *l = dynamic_cast<wxListBox *>(ctl->w))
        return l;
    if (wxChoice *c = dynamic_cast<wxChoice *>(ctl->w))
        return c;
    return nullptr;
}

void tk_items_add(tk_ctl *ctl, const std::string &text)
{
    tk_on_gui([&] {
        if (wxItemContainer *c = items_of(ctl))
            c->Append(tk_wxs(text));
    });
}

void tk_items_clear(tk_ctl *ctl)
{
    tk_on_gui([&] {
        if (wxItemContainer *c = items_of(ctl))
            c->Clear();
    });
}

void tk_items_select(tk_ctl *ctl, const std::string &text)
{
    tk_on_gui([&] {
        wxItemContainer *c = items_of(ctl);
        if (!c)
            return;
        // The search ignores case and takes the first match, so of "Red" and "red" the earlier one
        // is selected.
        int i = c->FindString(tk_wxs(text), false);
        c->SetSelection(i);
        // With no match nothing may stay selected; a list box is cleared explicitly, which also
        // covers one that allows several selections.
        if (i == wxNOT_FOUND) {
            if (wxListBox *l = dynamic_cast<wxListBox *>(ctl->w))
                l->DeselectAll();
        }
    });
}

/* ---- Editors -------------------------------------------------------------------------------- */

static wxTextCtrl *edit_of(tk_ctl *ctl) { return dynamic_cast<wxTextCtrl *>(ctl->w); }

static int top_line(wxTextCtrl *e)
{
    long col = 0, row = 0;
    if (e->HitTest(wxPoint(3, 3), &col, &row) == wxTE_HT_UNKNOWN)
        return 0;
    return (int)row;
}

int tk_editor_topline(tk_ctl *ctl)
{
    int line = 0;
    tk_on_gui([&] {
        if (wxTextCtrl *e = edit_of(ctl))
            line = top_line(e);
    });
    return line;
}

void tk_editor_scrollto(tk_ctl *ctl, int line)
{
    tk_on_gui([&] {
        wxTextCtrl *e = edit_of(ctl);
        if (!e)
            return;
        e->ScrollLines(line - top_line(e));
        e->Refresh();
        e->Update();
    });
}

int tk_editor_scrollend(tk_ctl *ctl)
{
    int line = 0;
    tk_on_gui([&] {
        wxTextCtrl *e = edit_of(ctl);
        if (!e)
            return;
        e->ShowPosition(e->GetLastPosition());
        // Scrolls by the whole number of lines, more than can be left, so the editor stops at its
        // end. The top line is measured after that, as the caller gets the place really reached.
        e->ScrollLines(e->GetNumberOfLines());
        e->Refresh();
        e->Update();
        line = top_line(e);
    });
    return line;
}

/* ---- Progress, scroll bars, tabs ------------------------------------------------------------ */

void tk_progress_set(tk_ctl *ctl, int range, int pos)
{
    tk_on_gui([&] {
        if (wxGauge *g = dynamic_cast<wxGauge *>(ctl->w)) {
            // The range is set first because the position has to lie within it.
            g->SetRange(range);
            g->SetValue(pos);
            g->Update();
        }
    });
}

/* The toolkit's scroll bar runs from 0 to range - thumb: the range holds
 * max - min + 1 positions and the thumb is the page, as the model's
 * scroll bars count. */
void tk_scrollbar_set(tk_ctl *ctl, int min, int max, int page, int pos)
{
    tk_on_gui([&] {
        wxScrollBar *s = dynamic_cast<wxScrollBar *>(ctl->w);
        if (!s)
            return;
        // Kept so that tk_scrollbar_pos can add it back to the toolkit's position, which starts at
        // 0.
        ctl->scrollmin = min;
        int thumb = page > 0 ? page : 1;
        // For min 10, max 50, page 5 and pos 20 this sets position 10, thumb 5 and range 45. The
        // last position is 45 - 5 = 40, which reads back as 40 + 10 = 50. A page below 1 counts as
        // 1, as a thumb needs some length.
        s->SetScrollbar(pos - min, thumb, max - min + thumb, thumb);
        s->Refresh();
        s->Update();
    });
}

int tk_scrollbar_pos(tk_ctl *ctl)
{
    int pos = 0;
    tk_on_gui([&] {
        if (wxScrollBar *s = dynamic_cast<wxScrollBar *>(ctl->w))
            pos = s->GetThumbPosition() + ctl->scrollmin;
    });
    return pos;
}

bool tk_tab_select(tk_ctl *ctl, const std::string &name)
{
    bool found = false;
    tk_on_gui([&] {
        wxNotebook *n = dynamic_cast<wxNotebook *>(ctl->w);
        // The first page with the name wins. Page titles are cut to 1023 bytes before the
        // comparison, so a longer title is found by its first 1023 bytes.
        for (size_t i = 0; n && i < n->GetPageCount(); i++)
            if (tk_dsp(n->GetPageText(i)).substr(0, 1023) == name) {
                // ChangeSelection, unlike SetSelection, sends no page-change events, so a choice
                // made by the program does not look like one made by the user.
                n->ChangeSelection(i);
                found = true;
                return;
            }
    });
    return found;
}

/* ---- Trees ---------------------------------------------------------------------------------- */

static wxTreeItemId item_of(wxTreeCtrl *t, tk_item item)
{
    // A null item stands for the root, which is added on first use; even a search in an empty tree
    // creates it.
    if (!item) {
        if (!t->GetRootItem().IsOk())
            t->AddRoot("");
        return t->GetRootItem();
    }
    return wxTreeItemId(item);
}

tk_item tk_tree_find(tk_ctl *ctl, tk_item parent, const std::string &name)
{
    tk_item found = nullptr;
    tk_on_gui([&] {
        wxTreeCtrl *t = dynamic_cast<wxTreeCtrl *>(ctl->w);
        if (!t)
            return;
        wxTreeItemIdValue cookie;
        // Looks at the direct children of the parent, not deeper, and returns the first whose text
        // is equal, case included.
        for (wxTreeItemId i = t->GetFirstChild(item_of(t, parent), cookie); i.IsOk();
             i = t->GetNextChild(item_of(t, parent), cookie))
            if (tk_dsp(t->GetItemText(i)) == name) {
                found = i.GetID();
                return;
            }
    });
    return found;
}

tk_item tk_tree_append(tk_ctl *ctl, tk_item parent, const std::string &name)
{
    tk_item made = nullptr;
    tk_on_gui([&] {
        // Names are not checked for duplicates: a second append of the same name makes a second
        // item, of which tk_tree_find returns the first. The handle is valid until the item is
        // deleted, for instance by tk_tree_reset.
        if (wxTreeCtrl *t = dynamic_cast<wxTreeCtrl *>(ctl->w))
            made = t->AppendItem(item_of(t, parent), tk_wxs(name)).GetID();
    });
    return made;
}

void tk_tree_expand(tk_ctl *ctl, tk_item item)
{
    tk_on_gui([&] {
        wxTreeCtrl *t = dynamic_cast<wxTreeCtrl *>(ctl->w);
        if (t && item)
            t->Expand(wxTreeItemId(item));
    });
}

// Deletes everything below the root but keeps the root itself. Item handles obtained earlier must
// not be used afterwards.
void tk_tree_reset(tk_ctl *ctl)
{
    tk_on_gui([&] {
        wxTreeCtrl *t = dynamic_cast<wxTreeCtrl *>(ctl->w);
        if (t && t->GetRootItem().IsOk())
            t->DeleteChildren(t->GetRootItem());
    });
}

/* ---- The screen, popup menus, file choosers ------------------------------------------------- */

/* The system metrics of the other platform's numbering that have a form
 * here; any other index is 0. */
int tk_system_metric(int index)
{
    int v = 0;
    tk_on_gui([&] {
        wxRect screen = wxGetClientDisplayRect();
        int sw = 0, sh = 0;
        wxDisplaySize(&sw, &sh);
        switch (index) {
        case 0: v = sw; break;                                        /* screen width */
        case 1: v = sh; break;                                        /* screen height */
        case 2: v = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X); break;
        case 3: v = wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y); break;
        case 4: v = wxSystemSettings::GetMetric(wxSYS_CAPTION_Y); break;
        case 5: v = wxSystemSettings::GetMetric(wxSYS_BORDER_X); break;
        case 6: v = wxSystemSettings::GetMetric(wxSYS_BORDER_Y); break;
        case 11: v = wxSystemSettings::GetMetric(wxSYS_ICON_X); break;
        case 12: v = wxSystemSettings::GetMetric(wxSYS_ICON_Y); break;
        case 13: v = wxSystemSettings::GetMetric(wxSYS_CURSOR_X); break;
        case 14: v = wxSystemSettings::GetMetric(wxSYS_CURSOR_Y); break;
        case 15: v = wxSystemSettings::GetMetric(wxSYS_MENU_Y); break;
        case 16: v = screen.width; break;                             /* work area */
        case 17: v = screen.height; break;
        case 19: v = 1; break;                                        /* mouse present */
        case 20: v = wxSystemSettings::GetMetric(wxSYS_VSCROLL_ARROW_Y); break;
        case 21: v = wxSystemSettings::GetMetric(wxSYS_HSCROLL_ARROW_X); break;
        case 36: v = wxSystemSettings::GetMetric(wxSYS_DCLICK_X); break;
        case 37: v = wxSystemSettings::GetMetric(wxSYS_DCLICK_Y); break;
        case 43: v = wxSystemSettings::GetMetric(wxSYS_MOUSE_BUTTONS); break;
        case 76: case 77: case 78: case 79: {                        /* virtual screen */
            // Grows to the rectangle around all monitors: two of 1920 by 1080 side by side give a
            // width of 3840 and a height of 1080.
            wxRect all;
            for (unsigned i = 0; i < wxDisplay::GetCount(); i++)
                all.Union(wxDisplay(i).GetGeometry());
            v = index == 76 ? all.x : index == 77 ? all.y : index == 78 ? all.width : all.height;
            break;
        }
        case 80: v = (int)wxDisplay::GetCount(); break;              /* monitors */
        }
        // The toolkit answers -1 for a metric it does not have on this platform; callers get 0, as
        // for an unknown index.
        if (v < 0)
            v = 0;
    });
    return v;
}

// In screen coordinates, unlike tk_control_mouse and tk_window_mouse.
void tk_cursor_pos(int *x, int *y)
{
    tk_on_gui([&] {
        wxPoint p = wxGetMousePosition();
        *x = p.x;
        *y = p.y;
    });
}

/* The menu is owned by a shown top-level window, or by a small window of
 * its own at the point when none is shown. */
int tk_popup(const std::vector<std::pair<int, std::string>> &items, int x, int y)
{
    int chosen = 0;
    tk_on_gui([&] {
        wxMenu menu;
        for (const auto &i : items) {
            // An id of 0 makes a separator, so it cannot name an entry. That leaves 0 free as the
            // result for a menu closed without a choice.
            if (i.first == 0)
                menu.AppendSeparator();
            else
                menu.Append(i.first, tk_wxs(i.second));
        }
        wxWindow *owner = nullptr;
        for (wxWindow *w : wxTopLevelWindows)
            if (w->IsShown() && !w->IsBeingDeleted()) {
                owner = w;
                break;
            }
        wxFrame *own = nullptr;
        if (!owner) {
            own = new wxFrame(nullptr, wxID_ANY, "", wxPoint(x, y), wxSize(1, 1),
                              wxFRAME_NO_TASKBAR | wxBORDER_NONE);
            own->Show();
            own->Update();
            owner = own;
        }
        // Waits until the menu is closed. The point comes in screen coordinates, but the owner
        // expects its own client coordinates.
        int id = owner->GetPopupMenuSelectionFromUser(menu, owner->ScreenToClient(wxPoint(x, y)));
        chosen = id == wxID_NONE ? 0 : id;
        // Top-level windows are ended with Destroy, not delete, so that events still pending for
        // them can be handled first.
        if (own)
            own->Destroy();
    });
    return chosen;
}

std::string tk_choose_file(bool open, const std::string &filter, const std::string &dir)
{
    std::string path;
    tk_on_gui([&] {
        /* the other platform's filters may end with "||" */
        std::string f = filter;
        // The toolkit wants description and pattern in pairs, so "Text|*.txt||" is cut to
        // "Text|*.txt". A filter that is empty after this falls back to the toolkit's pattern for
        // all files.
        while (!f.empty() && f.back() == '|')
            f.pop_back();
        long style = open ? wxFD_OPEN : wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
        wxFileDialog d(nullptr, open ? "Open" : "Save As", tk_wxs(dir), "",
                       f.empty() ? wxString(wxFileSelectorDefaultWildcardStr)
                                 : tk_wxs(f),
                       style);
        // The path stays empty when the user cancels, which is how callers tell that nothing was
        // chosen.
        if (d.ShowModal() == wxID_OK)
            path = tk_dsp(d.GetPath());
    });
    return path;
}

void tk_busy(bool on)
{
    // The toolkit counts these calls: after two with true, the normal cursor returns at the second
    // with false, so they must be paired.
    tk_on_gui([&] {
        if (on)
            wxBeginBusyCursor();
        else
            wxEndBusyCursor();
    });
}
