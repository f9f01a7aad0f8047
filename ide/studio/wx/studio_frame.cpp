/*
 * The studio frame: palette, form editor window, property pane with the
 * group controls and the viewport; the events dialog; saving the form.
 * When QEN_TEST_STATE names a file, the frame writes where its parts are
 * on the screen and what the form holds there (key=value lines) for the
 * window tests.
 */
#include "studio_frame.h"

#include <wx/dcbuffer.h>
#include <wx/dnd.h>
#include <wx/filename.h>
#include <wx/propgrid/advprops.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "dialogs.h"
#include "file_replace.h"
#include "skeletons.h"
#include "tad_formfile.h"
#include "nls_strings.h"

namespace studio {

using qen::AnswerCancel;
using qen::AnswerYes;
using qen::BoxError;
using qen::BoxQuestion;
using qen::ButtonsOk;
using qen::ButtonsYesNoCancel;
using qen::Dialogs;
using qen::OpenBox;

// Ties the form model to its windows. Input on the panes changes the FormEditor, the editor calls
// StudioHost back as its sink, and the host creates, places and redraws the object windows and
// ends most actions with writeState. This event carries size changes: FormPanel's size handler has
// the host post it to the top-level window with the form's address, and the receiver lays the form
// window out again. The host must be the form's sink before a form is loaded, and must be taken
// off before either of them goes.
wxDEFINE_EVENT(EVT_FORM_SIZED, wxCommandEvent);

/* ---- the form editor window ---- */

namespace {

// The form model and the files hold UTF-8 in std::string, the toolkit holds wxString. Texts that
// cross between the two go through this pair, so that names and captions outside ASCII survive the
// trip both ways.
wxString W(const std::string &s) { return wxString::FromUTF8(s.c_str()); }
std::string U(const wxString &s) { return std::string(s.utf8_str()); }

// Takes a text drag released over the form's surface. The toolkit gives the point in the panel's
// own coordinates, but dropAt expects screen coordinates, because a palette item calls it too and
// knows nothing of the panel's place.
class FormDropTarget : public wxTextDropTarget {
  public:
    explicit FormDropTarget(StudioHost *s) : studio_(s) {}
    bool OnDropText(wxCoord x, wxCoord y, const wxString &text) override
    {
        studio_->dropAt(studio_->formPanel->ClientToScreen(wxPoint(x, y)),
                        std::string(text.utf8_str()));
        // The drop counts as taken even when dropAt makes nothing of it: a text that is no palette
        // item's, or a point off the free surface, is left without effect there.
        return true;
    }

  private:
    StudioHost *studio_;
};

} // namespace

FormFrameWindow::FormFrameWindow(wxWindow *parent, StudioHost *s)
    : wxPanel(parent, wxID_ANY), studio_(s)
{
    // wxAutoBufferedPaintDC requires this background style. The window then has to paint its whole
    // area itself, which onPaint does by starting with a rectangle of the full client size.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &FormFrameWindow::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &FormFrameWindow::onMouse, this);
    Bind(wxEVT_LEFT_UP, &FormFrameWindow::onMouse, this);
    Bind(wxEVT_MOTION, &FormFrameWindow::onMouse, this);
    Bind(wxEVT_LEFT_DCLICK, &FormFrameWindow::onMouse, this);
    // A lost capture ends the sizing where the last motion left it. Without the reset the next
    // motion over the window would go on sizing the form with no button held.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent &) { sizing_ = 0; });
}

// Gives a bit mask: 1 for the right edge, 2 for the bottom edge, 3 for the corner and 0 elsewhere;
// the left and top edges do not size. The corner's square is twice the border wide, so it is
// easier to hit. With a border of 4 and a window of 300 by 200, the point (297, 100) gives 1, and
// (293, 193) gives 3 although it lies inside both borders.
int FormFrameWindow::edgesAt(const wxPoint &p) const
{
    wxSize sz = GetClientSize();
    const int grip = 2 * tadform::kFrameBorder;
    int edges = 0;
    if (p.x >= sz.x - tadform::kFrameBorder || (p.x >= sz.x - grip && p.y >= sz.y - grip))
        edges |= 1;
    if (p.y >= sz.y - tadform::kFrameBorder || (p.y >= sz.y - grip && p.x >= sz.x - grip))
        edges |= 2;
    return edges;
}

void FormFrameWindow::onPaint(wxPaintEvent &)
{
    wxAutoBufferedPaintDC dc(this);
    wxSize sz = GetClientSize();
    const int b = tadform::kFrameBorder, c = tadform::kFrameCaption;
    dc.SetPen(wxPen(wxColour(90, 90, 90)));
    dc.SetBrush(wxBrush(wxColour(212, 208, 200)));
    dc.DrawRectangle(0, 0, sz.x, sz.y);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(10, 36, 106)));
    dc.DrawRectangle(b, b, sz.x - 2 * b, c);
    const FormEditor &f = studio_->form;
    dc.SetTextForeground(*wxWHITE);
    dc.SetFont(wxFont(wxFontInfo(9).Bold()));
    // Keeps a long title inside the caption bar. The width is held at zero or more because a very
    // narrow form leaves nothing between its two borders.
    dc.SetClippingRegion(b, b, std::max(0, sz.x - 2 * b), c);
    wxString title = W(f.title.empty() ? f.name : f.title);
    int th = dc.GetTextExtent(title).y;
    dc.DrawText(title, b + 6, b + (c - th) / 2);
}

// Works from the size and the point noted at the press, not from the previous motion, so limits
// applied by sizeForm on the way do not add up to a drift. With a width of 400 grabbed at x = 398,
// a pointer at 430 gives 432. An edge that is not held passes the form's present size on
// unchanged.
void FormFrameWindow::sizeToPointer(const wxPoint &p)
{
    wxPoint d = p - grab_;
    studio_->sizeForm(sizing_ & 1 ? grabWidth_ + d.x : studio_->form.formWidth,
                      sizing_ & 2 ? grabHeight_ + d.y : studio_->form.formHeight);
}

void FormFrameWindow::onMouse(wxMouseEvent &e)
{
    wxPoint p = e.GetPosition();
    if (e.GetEventType() == wxEVT_MOTION) {
        if (sizing_) {
            sizeToPointer(p);
            return;
        }
        static const wxStockCursor cursors[] = {wxCURSOR_ARROW, wxCURSOR_SIZEWE, wxCURSOR_SIZENS,
                                                wxCURSOR_SIZENWSE};
        // The table is indexed by the mask of edgesAt, so its order must stay arrow, right edge,
        // bottom edge, corner.
        SetCursor(wxCursor(cursors[edgesAt(p)]));
    } else if (e.GetEventType() == wxEVT_LEFT_DOWN) {
        // A press anywhere on the frame makes the form itself the thing edited: a null current
        // object stands for the form, in the property pane and in the events dialog alike.
        studio_->form.current = nullptr;
        studio_->showProperties(true);
        sizing_ = edgesAt(p);
        if (sizing_) {
            grab_ = p;
            // Both sizes are noted even when one edge is held, as sizeToPointer picks by the mask.
            // The noted height is the form's full height, which can be more than the window shows
            // when its surface scrolls.
            grabWidth_ = studio_->form.formWidth;
            grabHeight_ = studio_->form.formHeight;
            // With the capture, the motions and the release arrive here even when the pointer
            // leaves the window, as it does at once when the form is made larger.
            CaptureMouse();
        }
    } else if (e.GetEventType() == wxEVT_LEFT_UP) {
        // A press on the caption takes no capture, so the release has to ask first: releasing a
        // mouse that is not held is an error in the toolkit.
        if (HasCapture())
            ReleaseMouse();
        // the release point ends the drag: a loaded display may have merged
        // the last motions into the button's release
        if (sizing_) {
            sizeToPointer(p);
            studio_->writeState("sized");
        }
        // Cleared only after the last sizeToPointer, which still reads the mask to know the edges
        // held.
        sizing_ = 0;
    } else if (e.GetEventType() == wxEVT_LEFT_DCLICK && !edgesAt(p)) {
        studio_->form.current = nullptr;
        studio_->showProperties(true);
        studio_->runEventsDialog();
    }
}

FormPanel::FormPanel(wxWindow *parent, StudioHost *s)
    : wxPanel(parent, wxID_ANY, wxPoint(tadform::kFrameBorder, tadform::kFrameBorder + tadform::kFrameCaption),
              wxSize(tadform::surfaceWidth(s->form.formWidth), tadform::surfaceHeight(s->form.formHeight)),
              wxWANTS_CHARS),
      studio(s)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &FormPanel::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &FormPanel::onMouse, this);
    Bind(wxEVT_LEFT_UP, &FormPanel::onMouse, this);
    Bind(wxEVT_MOTION, &FormPanel::onMouse, this);
    Bind(wxEVT_LEFT_DCLICK, &FormPanel::onMouse, this);
    Bind(wxEVT_KEY_UP, &FormPanel::onKeyUp, this);
    // The pointer is cleared before the window is told of the release. Should the release lead
    // back into endObjectDrag, that finds another value in dragged_ and returns without touching a
    // capture that is already gone.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent &) {
        if (DesignerWindow *w = dragged_) {
            dragged_ = nullptr;
            w->release(0, 0);
        }
    });
    // The panel's real size is the model's client size, which is why it is copied here and not
    // where the form's size is set. The new layout is only posted by formSized, since this event
    // can arise inside layoutForm itself.
    Bind(wxEVT_SIZE, [this](wxSizeEvent &e) {
        studio->form.clientWidth = e.GetSize().x;
        studio->form.clientHeight = e.GetSize().y;
        e.Skip();
        studio->formSized();
    });
    // The window takes ownership of the drop target and deletes it.
    SetDropTarget(new FormDropTarget(s));
}

// Draws the grid, then the selection's frame, then the rubber band. Both grid loops step by
// gridSize, which therefore has to be above zero or they would not end.
void FormPanel::onPaint(wxPaintEvent &)
{
    wxAutoBufferedPaintDC dc(this);
    const FormEditor &f = studio->form;
    wxSize sz = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(220, 220, 220)));
    dc.DrawRectangle(0, 0, sz.x, sz.y);
    dc.SetPen(wxPen(wxColour(190, 190, 190)));
    for (int x = 0; x < sz.x; x += f.gridSize)
        dc.DrawLine(x, 0, x, sz.y);
    for (int y = 0; y < sz.y; y += f.gridSize)
        dc.DrawLine(0, y, sz.x, y);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    if (!f.selection.empty()) {
        dc.SetPen(wxPen(wxColour(100, 160, 140), 1, wxPENSTYLE_SHORT_DASH));
        // The frame lies one pixel outside the selected objects. A frame from 10 to 50 is drawn
        // from 9 with a width of 42, so it covers 9 to 50 and is not hidden under the objects' own
        // windows.
        dc.DrawRectangle(f.frame.left - 1, f.frame.top - 1, f.frame.right - f.frame.left + 2,
                         f.frame.bottom - f.frame.top + 2);
    }
    if (f.bandActive) {
        dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
        // The band may be pulled in any direction, so the smaller coordinate is the corner and the
        // distance is taken without its sign. From 80 back to 30 this gives x = 30 and a width of
        // 51, both end points included.
        dc.DrawRectangle(std::min(f.bandStartX, f.bandEndX), std::min(f.bandStartY, f.bandEndY),
                         std::abs(f.bandEndX - f.bandStartX) + 1,
                         std::abs(f.bandEndY - f.bandStartY) + 1);
    }
}

// The panel, not the object's window, holds the mouse during a drag. Its onMouse passes motions
// and the release on to the object in the panel's coordinates, which stay put while the object
// moves.
void FormPanel::beginObjectDrag(DesignerWindow *w)
{
    dragged_ = w;
    if (!HasCapture())
        CaptureMouse();
}

void FormPanel::endObjectDrag(DesignerWindow *w)
{
    // Only the window whose drag is running can end it; a late call for another one must not take
    // the mouse away from the present drag.
    if (dragged_ != w)
        return;
    dragged_ = nullptr;
    if (HasCapture())
        ReleaseMouse();
    SetCursor(wxNullCursor);
}

// Notes a press on an object for secondPressOf. The point is kept in screen coordinates because
// this event is relative to the object's window, while the next press may reach the panel and be
// relative to that.
void FormPanel::notePress(DesignerWindow *w, const wxMouseEvent &e)
{
    pressed_ = w;
    pressedAt_ = e.GetTimestamp();
    pressedPoint_ = w->ClientToScreen(e.GetPosition());
}

// Finds a double click whose second press came to the panel instead of the object: the object
// pressed last, if the point lies in its rectangle and is near enough in time and place. It gives
// null when that object is gone.
DesignerWindow *FormPanel::secondPressOf(const wxMouseEvent &e) const
{
    auto *w = static_cast<DesignerWindow *>(pressed_.get());
    if (!w || !w->GetRect().Contains(e.GetPosition()))
        return nullptr;
    int time = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
    int dx = wxSystemSettings::GetMetric(wxSYS_DCLICK_X), dy = wxSystemSettings::GetMetric(wxSYS_DCLICK_Y);
    // Where the system names no limits, 400 milliseconds and 4 pixels are taken. By those, presses
    // at 1000 and 1350 with 3 pixels between them belong together, and presses at 1000 and 1450 do
    // not. A negative gap, which a timestamp that started over would give, is refused too.
    long gap = e.GetTimestamp() - pressedAt_;
    wxPoint d = ClientToScreen(e.GetPosition()) - pressedPoint_;
    if (gap < 0 || gap > (time > 0 ? time : 400) || std::abs(d.x) > (dx > 0 ? dx : 4) ||
        std::abs(d.y) > (dy > 0 ? dy : 4))
        return nullptr;
    return w;
}

void FormPanel::onMouse(wxMouseEvent &e)
{
    FormEditor &f = studio->form;
    // A running object drag comes first: until it ends, motions and the release belong to the
    // object and must not start or stretch a rubber band.
    if (dragged_ && (e.GetEventType() == wxEVT_MOTION || e.GetEventType() == wxEVT_LEFT_UP)) {
        dragged_->dragEvent(e, e.GetPosition());
        return;
    }
    if (e.GetEventType() == wxEVT_LEFT_DOWN) {
        if (DesignerWindow *w = secondPressOf(e)) {
            // Forgotten at once, so that a third quick press starts afresh and does not open the
            // dialog a second time.
            pressed_ = nullptr;
            f.current = w->object;
            studio->runEventsDialog();
            return;
        }
        SetFocus();
        // The form decides what the press means, with Ctrl passed along; the capture taken after
        // it lets the band follow the pointer beyond the panel until the release.
        f.formPress(e.GetX(), e.GetY(), e.ControlDown());
        if (!HasCapture())
            CaptureMouse();
    } else if (e.GetEventType() == wxEVT_MOTION) {
        f.formMove(e.GetX(), e.GetY());
    } else if (e.GetEventType() == wxEVT_LEFT_UP) {
        if (HasCapture())
            ReleaseMouse();
        // A release over the form also ends a drag of the viewport's map, in case its own window
        // did not get the release.
        if (studio->viewport)
            studio->viewport->map.release();
        f.formRelease(e.GetX(), e.GetY());
        Refresh();
        // Repaints now instead of at the next idle time, so the band is gone from the screen
        // before the state file reports the event.
        Update();
        studio->writeState("band");
    } else if (e.GetEventType() == wxEVT_LEFT_DCLICK) {
        // A double click on the free surface means the form and not the object that was current,
        // so that is cleared before the dialog reads it.
        f.current = nullptr;
        studio->showProperties(true);
        studio->runEventsDialog();
    }
}

// Deletes on the key's release. The event is not passed on then, so nothing else acts on the same
// key; other keys are.
void FormPanel::onKeyUp(wxKeyEvent &e)
{
    if (e.GetKeyCode() == WXK_DELETE || e.GetKeyCode() == WXK_BACK) {
        studio->form.deleteSelected();
        studio->writeState("delete");
        return;
    }
    e.Skip();
}

/* ---- palette items ---- */

PaletteItem::PaletteItem(wxWindow *parent, StudioHost *s, int code_, int flag_, const wxString &l)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(150, 24)), code(code_), flag(flag_),
      label(l), studio_(s), arming_(this)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &PaletteItem::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &PaletteItem::onMouse, this);
    Bind(wxEVT_LEFT_UP, &PaletteItem::onMouse, this);
    Bind(wxEVT_MOTION, &PaletteItem::onMouse, this);
    Bind(wxEVT_TIMER, &PaletteItem::onTimer, this);
    // Without the mouse no release will come, so the press is dropped here and the timer stopped;
    // otherwise onTimer would go on judging a press that is over.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent &) {
        armed_ = dragging_ = false;
        arming_.Stop();
    });
}

void PaletteItem::onPaint(wxPaintEvent &)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    /* the icon: a small likeness of the class */
    DesignerObject o;
    // A throwaway object that does not join the form: it only lends paintLikeness the class, the
    // direction and the 16 by 16 size. The empty caption keeps text out of the small picture.
    o.code = code;
    o.vertical = flag == 1;
    o.width = 16;
    o.height = 16;
    o.caption = "";
    wxBitmap bmp(16, 16, 24);
    {
        // The inner block matters: the memory DC has to let go of the bitmap before DrawBitmap
        // uses it below.
        wxMemoryDC m(bmp);
        m.SetBackground(*wxLIGHT_GREY_BRUSH);
        m.Clear();
        paintLikeness(m, o, false);
    }
    dc.DrawBitmap(bmp, 4, 4);
    dc.SetPen(wxPen(armed_ ? *wxBLACK : wxColour(160, 160, 160)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // The square from 2 to 21 surrounds the icon at 4 to 19. Its middle is about 12 pixels into
    // the item, the point writeState reports for each palette entry; moving the icon means
    // changing both.
    dc.DrawRectangle(2, 2, 20, 20);
    dc.SetFont(GetFont());
    dc.SetTextForeground(*wxBLACK);
    dc.DrawText(label, 28, 4);
}

// A press arms the item, enough movement turns that into a drag, and the release either drops or
// forgets it. Nothing is created before the release, and a plain click makes nothing.
void PaletteItem::onMouse(wxMouseEvent &e)
{
    if (e.GetEventType() == wxEVT_LEFT_DOWN) {
        pressX_ = e.GetX();
        pressY_ = e.GetY();
        armed_ = true;
        dragging_ = false;
        // The timer looks at the pointer ten times a second while the button is down, so that a
        // drag is noticed even when motion events are late.
        arming_.Start(100);
        if (!HasCapture())
            CaptureMouse();
        Refresh();
    } else if (e.GetEventType() == wxEVT_MOTION) {
        if (armed_ && !dragging_ && startsDrag(pressX_, pressY_, e.GetX(), e.GetY()))
            dragging_ = true;
        if (dragging_)
            showDropCursor(ClientToScreen(e.GetPosition()));
    } else if (e.GetEventType() == wxEVT_LEFT_UP) {
        if (HasCapture())
            ReleaseMouse();
        arming_.Stop();
        /* the release point counts as the drag's last motion: a loaded
           display may have merged the motions into the release */
        bool drop = dragging_ || (armed_ && startsDrag(pressX_, pressY_, e.GetX(), e.GetY()));
        // Everything of the press is reset before the drop is made, because dropAt creates an
        // object and writes the state, which must no longer show a drag in progress.
        armed_ = dragging_ = false;
        pressX_ = pressY_ = -100;
        SetCursor(wxNullCursor);
        // Remembered before the text is cleared: the state needs writing once more only if a drag
        // cursor had been reported.
        const bool cursorShown = !studio_->dropCursor.empty();
        studio_->dropCursor.clear();
        Refresh();
        if (drop)
            studio_->dropAt(ClientToScreen(e.GetPosition()), dragText(code, flag));
        if (cursorShown)
            studio_->writeState("drag");
    }
}

/* During a drag the cursor tells whether a release here would make the
   object: the drag's hand over the form's free surface (the toolkit has no
   copy cursor of its own here), the no-entry cursor elsewhere */
void PaletteItem::showDropCursor(const wxPoint &screen)
{
    const bool takes = studio_->takesDropAt(screen);
    const std::string shown = takes ? "copy" : "nodrop";
    // Motions come in numbers; the cursor and the state file are touched only when the answer
    // changes between taking and refusing.
    if (shown == studio_->dropCursor)
        return;
    studio_->dropCursor = shown;
    SetCursor(wxCursor(takes ? wxCURSOR_HAND : wxCURSOR_NO_ENTRY));
    studio_->writeState("drag");
}

// Both tests ask for an armed press that is no drag yet, so the timer has no effect once dragging
// has begun. The drag test comes first: a pointer that is already far away would otherwise fail
// the second test and disarm the item.
void PaletteItem::onTimer(wxTimerEvent &)
{
    /* a press that left the item before it moved far enough is no drag;
       one that is far enough away is, whether or not its motions came yet */
    wxPoint at = ScreenToClient(wxGetMousePosition());
    if (armed_ && !dragging_ && startsDrag(pressX_, pressY_, at.x, at.y)) {
        dragging_ = true;
        showDropCursor(wxGetMousePosition());
    }
    if (armed_ && !dragging_ && !GetScreenRect().Contains(wxGetMousePosition())) {
        arming_.Stop();
        armed_ = false;
        if (HasCapture())
            ReleaseMouse();
        Refresh();
    }
}

/* ---- viewport ---- */

ViewportWindow::ViewportWindow(wxWindow *parent, StudioHost *s)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(180, 110)), studio_(s)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &ViewportWindow::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &ViewportWindow::onMouse, this);
    Bind(wxEVT_MOTION, &ViewportWindow::onMouse, this);
    Bind(wxEVT_LEFT_UP, &ViewportWindow::onMouse, this);
}

// Fits the map to the present sizes of the viewport and the pane first, then places the form's
// rectangle in it; the second step builds on the scale of the first. Call it after each change of
// the form window's place or size.
void ViewportWindow::updateAndRedraw()
{
    wxSize v = GetClientSize(), p = studio_->formPane->GetClientSize();
    map.recompute(v.x, v.y, p.x, p.y);
    wxPoint at = studio_->formFrame->GetPosition();
    map.track(at.x, at.y, studio_->form.formWidth, studio_->form.formHeight);
    Refresh();
}

void ViewportWindow::onPaint(wxPaintEvent &)
{
    wxAutoBufferedPaintDC dc(this);
    wxSize sz = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(240, 240, 240)));
    dc.DrawRectangle(0, 0, sz.x, sz.y);
    const Rect &a = map.area, &m = map.map;
    dc.SetBrush(wxBrush(wxColour(200, 200, 200)));
    dc.DrawRectangle(a.left, a.top, a.right - a.left, a.bottom - a.top);
    // The map's rectangle is relative to its area, so the area's corner is added: with an area
    // starting at 10 and a map at 5, the drawing starts at 15.
    int l = a.left + m.left, t = a.top + m.top, r = a.left + m.right, b = a.top + m.bottom;
    dc.SetBrush(wxBrush(wxColour(100, 100, 220)));
    dc.DrawRectangle(l, t, r - l, b - t);
    dc.SetBrush(wxBrush(wxColour(250, 250, 250)));
    // The light body is laid over the coloured rectangle and leaves 4 pixels at the top as the
    // caption and 1 at the other sides, hence a height 5 less than the whole.
    dc.DrawRectangle(l + 1, t + 4, r - l - 2, b - t - 5);
    dc.SetPen(wxPen(wxColour(10, 10, 10), 1, wxPENSTYLE_DOT));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(a.left, a.top, a.right - a.left, a.bottom - a.top);
}

void ViewportWindow::onMouse(wxMouseEvent &e)
{
    if (e.GetEventType() == wxEVT_LEFT_DOWN) {
        map.press(e.GetX(), e.GetY());
        CaptureMouse();
    } else if (e.GetEventType() == wxEVT_MOTION) {
        int x, y;
        // The two coordinates are set only when drag returns true, so they may be read only inside
        // this branch.
        if (map.drag(e.GetX(), e.GetY(), studio_->form.formWidth, studio_->form.formHeight, &x, &y)) {
            // The host has to learn the new place as well as the window: layoutForm puts the
            // window at the host's coordinates and would move it back at the next size change.
            studio_->formMoved(x, y);
            studio_->formFrame->Move(x, y);
            Refresh();
        }
    } else {
        map.release();
        if (HasCapture())
            ReleaseMouse();
    }
}

/* ---- the frame ---- */

namespace {

// One item of the toolbar: the class's code, a flag for its variant and the text beside the icon.
// The flag tells the two scrollbars apart, 0 horizontal and 1 vertical, and travels with the code
// in the drag's text up to createObject.
struct PaletteEntry {
    int code, flag;
    const char *label;
};
/* top to bottom as the toolbar shows them */
const PaletteEntry kPalette[] = {
    {Button, 0, "Button"},     {Radio, 0, "Radio"},        {CheckBox, 0, "Checkbox"},
    {Input, 0, "Input"},       {Canvas, 0, "Canvas"},      {Browser, 0, "Browser"},
    {Group, 0, "Group"},       {Progress, 0, "Progress"},  {Scroll, 0, "Scrollbar (H)"},
    {Scroll, 1, "Scrollbar (V)"}, {Tab, 0, "Tabs"},        {Editor, 0, "Editor"},
    {Tree, 0, "Tree"},         {MultiList, 0, "Multilist"}, {List, 0, "List"},
    {DropList, 0, "Droplist"}, {Text, 0, "Text"},
};

} // namespace

// Builds the palette, the form pane and the property pane under three parents, which may be one
// and the same window. The form is only referred to and has to outlive the host; the windows
// belong to their parents. No form file is read here: start does that once the windows exist.
StudioHost::StudioHost(FormEditor &f, const std::string &path, const std::vector<std::string> &docs,
                       wxWindow *paletteParent, wxWindow *formParent, wxWindow *propsParent)
    : form(f), formPath(path), documents(docs)
{
    // Set before anything can create an object, since objectCreated is where an object of the form
    // gets its window.
    form.setSink(this);

    /* the toolbar: the editor options above the palette (saving is the
       File menu's, its key's and, in qen, the main toolbar's) */
    /* it scrolls when its pane is lower than it: the last items stay in reach */
    wxScrolledWindow *tools = new wxScrolledWindow(paletteParent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                   wxVSCROLL | wxTAB_TRAVERSAL);
    tools->SetScrollRate(0, 10);
    paletteWindow = tools;
    wxBoxSizer *tcol = new wxBoxSizer(wxVERTICAL);
    wxStaticBoxSizer *opts = new wxStaticBoxSizer(wxVERTICAL, tools, "Editor Options");
    snap = new wxCheckBox(opts->GetStaticBox(), wxID_ANY, "Snap to grid");
    resize = new wxCheckBox(opts->GetStaticBox(), wxID_ANY, "Resize to grid");
    snap->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { applyOptions(); });
    resize->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { applyOptions(); });
    opts->Add(snap, 0, wxALL, 2);
    opts->Add(resize, 0, wxALL, 2);
    tcol->Add(opts, 0, wxALL | wxEXPAND, 4);
    wxStaticBoxSizer *ctls = new wxStaticBoxSizer(wxVERTICAL, tools, "Controls");
    for (const PaletteEntry &p : kPalette) {
        PaletteItem *item = new PaletteItem(ctls->GetStaticBox(), this, p.code, p.flag, p.label);
        palette.push_back(item);
        ctls->Add(item, 0, wxALL, 1);
    }
    tcol->Add(ctls, 0, wxALL | wxEXPAND, 4);
    tools->SetSizer(tcol);
    /* as wide as its column and the scroll bar beside it */
    tools->SetMinSize(wxSize(tcol->GetMinSize().x + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, tools), -1));
    // Takes the scrollable height from the sizer without changing the window's own size.
    tools->FitInside();
    /* the wheel over any of its items scrolls it (they take the wheel's
       events themselves) */
    std::weak_ptr<bool> stillHere = alive_;
    // The state is written after the scroll has been carried out, when the items are at their new
    // places. The weak pointer tells whether the host still lives by then, as the pane can outlast
    // it.
    auto scrolled = [this, tools, stillHere] {
        tools->CallAfter([this, stillHere] {
            if (!stillHere.expired())
                writeState(nullptr);
        });
    };
    // Walks down all levels of children, as the items sit inside the group boxes. It refers to
    // itself by reference, which holds because it runs only within this constructor; the handlers
    // it binds outlive it and so copy what they need.
    std::function<void(wxWindow *)> wheelScrolls = [tools, scrolled, &wheelScrolls](wxWindow *w) {
        for (wxWindow *c : w->GetChildren()) {
            c->Bind(wxEVT_MOUSEWHEEL, [tools, scrolled](wxMouseEvent &e) {
                int x = 0, y = 0;
                tools->GetViewStart(&x, &y);
                // One notch of the wheel moves three scroll steps of 10 pixels: a rotation of 120
                // with a delta of 120 gives 1, so the view goes up by 30 pixels. A delta of zero
                // is kept out of the division.
                int lines = e.GetWheelDelta() ? e.GetWheelRotation() / e.GetWheelDelta() : 0;
                tools->Scroll(x, std::max(0, y - 3 * lines));
                scrolled();
            });
            wheelScrolls(c);
        }
    };
    wheelScrolls(tools);
    /* the items' places change with the scroll (the state's palette places) */
    auto onScroll = [scrolled](wxScrollWinEvent &e) {
        e.Skip();
        scrolled();
    };
    tools->Bind(wxEVT_SCROLLWIN_THUMBRELEASE, onScroll);
    tools->Bind(wxEVT_SCROLLWIN_LINEUP, onScroll);
    tools->Bind(wxEVT_SCROLLWIN_LINEDOWN, onScroll);
    tools->Bind(wxEVT_SCROLLWIN_PAGEUP, onScroll);
    tools->Bind(wxEVT_SCROLLWIN_PAGEDOWN, onScroll);

    /* the form pane with the form editor window */
    formPane = new wxScrolledWindow(formParent, wxID_ANY, wxDefaultPosition, wxSize(700, 700));
    formPane->SetBackgroundColour(wxColour(128, 128, 128));
    formPane->SetScrollRate(10, 10);
    // The windows are nested: the pane holds the frame, the frame holds the clip window and the
    // scroll bar, and the clip holds the surface. The surface keeps its full size and is moved up
    // behind the clip, so object coordinates do not change with scrolling.
    formFrame = new FormFrameWindow(formPane, this);
    /* the shown part of the surface; a form higher than the pane scrolls
       its surface in it by the frame's scroll bar */
    formClip = new wxWindow(formFrame, wxID_ANY);
    formPanel = new FormPanel(formClip, this);
    formScroll = new wxScrollBar(formFrame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
    formScroll->SetName("studio.formscroll");
    formScroll->Hide();
    formScroll->Bind(wxEVT_SCROLL_CHANGED, [this](wxScrollEvent &e) { scrollForm(e.GetPosition()); });
    formScroll->Bind(wxEVT_SCROLL_THUMBTRACK, [this](wxScrollEvent &e) { scrollForm(e.GetPosition()); });
    formScroll->Bind(wxEVT_SCROLL_LINEUP, [this](wxScrollEvent &e) { scrollForm(e.GetPosition()); });
    formScroll->Bind(wxEVT_SCROLL_LINEDOWN, [this](wxScrollEvent &e) { scrollForm(e.GetPosition()); });
    formScroll->Bind(wxEVT_SCROLL_PAGEUP, [this](wxScrollEvent &e) { scrollForm(e.GetPosition()); });
    formScroll->Bind(wxEVT_SCROLL_PAGEDOWN, [this](wxScrollEvent &e) { scrollForm(e.GetPosition()); });
    /* the pane may be resized while its windows go, after the host has */
    std::weak_ptr<bool> alive = alive_;
    // The layout depends on the pane only through its height, so a change of width alone is left
    // out. The test for a living host must come first, because the pane and the remembered height
    // are read through the host.
    formPane->Bind(wxEVT_SIZE, [this, alive](wxSizeEvent &e) {
        e.Skip();
        if (!alive.expired() && formPane->GetClientSize().y != paneHeight_) {
            layoutForm();
            formPane->CallAfter([this, alive] {
                if (!alive.expired())
                    writeState(nullptr);
            });
        }
    });
    layoutForm();
    formPane->SetVirtualSize(2000, 2000);

    /* the property pane */
    /* the pane's content scrolls when the pane is lower than it, and is
       back at its top after every size change */
    wxScrolledWindow *side = new wxScrolledWindow(propsParent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                  wxVSCROLL | wxTAB_TRAVERSAL);
    side->SetScrollRate(0, 10);
    side->Bind(wxEVT_SIZE, [side](wxSizeEvent &e) {
        e.Skip();
        side->Scroll(0, 0);
    });
    side->Bind(wxEVT_SCROLLWIN_THUMBRELEASE, [this](wxScrollWinEvent &e) {
        e.Skip();
        sideWindow->CallAfter([this] { writeState(nullptr); });
    });
    side->Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent &e) {
        e.Skip();
        sideWindow->CallAfter([this] { writeState(nullptr); });
    });
    sideWindow = side;
    wxBoxSizer *scol = new wxBoxSizer(wxVERTICAL);
    props = new wxPropertyGrid(side, wxID_ANY, wxDefaultPosition, wxSize(300, 500),
                               wxPG_SPLITTER_AUTO_CENTER | wxPG_DEFAULT_STYLE);
    props->Append(new wxPropertyCategory("Strings"));
    // The second text is the name by which the rows are filled and their edits told apart; the
    // first is only the label. Renaming a row means changing showProperties, onPropertyChanged and
    // the state's rows with it.
    props->Append(new wxStringProperty("Name:", "Name"));
    props->Append(new wxStringProperty("Resource:", "Resource"))->ChangeFlag(wxPG_PROP_READONLY, true);
    props->Append(new wxStringProperty("Caption:", "Caption"));
    props->Append(new wxPropertyCategory("Position (parent-relative)"));
    props->Append(new wxIntProperty("X Position:", "X"));
    props->Append(new wxIntProperty("Y Position:", "Y"));
    props->Append(new wxPropertyCategory("Geometry (actual/usable)"));
    props->Append(new wxIntProperty("Width:", "Width"));
    props->Append(new wxIntProperty("Usable width:", "UsableWidth"))->ChangeFlag(wxPG_PROP_READONLY, true);
    props->Append(new wxIntProperty("Height:", "Height"));
    props->Append(new wxIntProperty("Usable height:", "UsableHeight"))->ChangeFlag(wxPG_PROP_READONLY, true);
    props->Append(new wxPropertyCategory("Special Attributes"));
    wxArrayString tf;
    tf.Add("False");
    tf.Add("True");
    // The order of the two choices gives their values, 0 for False and 1 for True, and the code
    // that fills and reads these rows counts on it.
    props->Append(new wxEnumProperty("Disabled:", "Disabled", tf));
    props->Append(new wxEnumProperty("Visible:", "Visible", tf));
    props->Append(new wxEnumProperty("Sorted:", "Sorted", tf));
    props->Append(new wxStringProperty("URL:", "URL"));
    props->Append(new wxPropertyCategory("Groups"));
    // Names beginning with "Group" are sent to the current group by onPropertyChanged. A row for
    // an object or the form must not begin so, or its edits would never reach it.
    props->Append(new wxStringProperty("Name: ", "GroupName"));
    wxArrayString tri;
    tri.Add("False");
    tri.Add("Ignore");
    tri.Add("True");
    // These rows have three choices and are exchanged as text, not as numbers, so the words here
    // have to agree with those visibleText, disabledText and their counterparts use.
    props->Append(new wxEnumProperty("Visible: ", "GroupVisible", tri));
    props->Append(new wxEnumProperty("Disabled: ", "GroupDisabled", tri));
    props->Append(new wxBoolProperty(" Hide Group in Editor", "GroupHidden"));
    props->Bind(wxEVT_PG_CHANGED, &StudioHost::onPropertyChanged, this);
    scol->Add(props, 0, wxEXPAND | wxALL, 4);

    wxStaticBoxSizer *groups = new wxStaticBoxSizer(wxVERTICAL, side, "Groups");
    groups->Add(new wxStaticText(groups->GetStaticBox(), wxID_ANY, "Current Groups:"));
    /* the groups' names, one line a group, sorted by their text */
    groupChoice = new wxChoice(groups->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                               wxCB_SORT);
    groupChoice->Bind(wxEVT_CHOICE, [this](wxCommandEvent &) {
        // The group is found by its name, not by its line, since the list is sorted and has
        // another order than the form's groups.
        form.chooseGroup(U(groupChoice->GetStringSelection()));
        updateGroupButtons();
        invalidateAll();
        writeState("groupchosen");
    });
    groups->Add(groupChoice, 0, wxEXPAND | wxALL, 2);
    promoteButton = new wxButton(groups->GetStaticBox(), wxID_ANY, "Promote Selection to Group");
    wxButton *promote = promoteButton;
    promote->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
        // The model changes first, then the list is filled from it again, and the state is written
        // last so that it shows both. The two buttons below keep the same order.
        form.promoteSelection();
        fillGroups();
        writeState("group");
    });
    saveGroupButton = new wxButton(groups->GetStaticBox(), wxID_ANY, "Save Changes");
    wxButton *saveGroup = saveGroupButton;
    saveGroup->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
        form.saveGroupChanges();
        fillGroups();
        writeState("group");
    });
    deleteGroupButton = new wxButton(groups->GetStaticBox(), wxID_ANY, "Delete");
    wxButton *delGroup = deleteGroupButton;
    delGroup->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
        form.deleteCurrentGroup();
        fillGroups();
        writeState("group");
    });
    groups->Add(promote, 0, wxEXPAND | wxALL, 2);
    groups->Add(saveGroup, 0, wxEXPAND | wxALL, 2);
    groups->Add(delGroup, 0, wxEXPAND | wxALL, 2);
    scol->Add(groups, 0, wxEXPAND | wxALL, 4);
    viewport = new ViewportWindow(side, this);
    scol->Add(new wxStaticText(side, wxID_ANY, "Viewport Control"), 0, wxLEFT, 4);
    scol->Add(viewport, 0, wxALL, 4);
    side->SetSizer(scol);
}

// Brings the form to the screen: read from its file, or taken as it stands when readFile is false,
// or new when the file does not exist. Returns the reader's result, 0 also for a new form. After a
// failed read the windows are still set up and the caller decides what follows.
int StudioHost::start(bool readFile)
{
    int r = 0;
    if (!readFile || (!formPath.empty() && wxFileName::FileExists(W(formPath)))) {
        if (readFile)
            r = form.loadFormFile(formPath);
        if (r != 0)
            status("The form file could not be read (" + std::to_string(r) + ").");
        // Loading can change the form's size, and the constructor laid the window out for the old
        // one.
        layoutForm();
        // The objects already have their windows here, made during loading through the sink; those
        // of groups hidden in the editor are only hidden and stay part of the form.
        for (auto &g : form.groups)
            if (!g.second->editorVisible)
                for (DesignerObject *m : g.second->members)
                    if (m->window)
                        ((wxWindow *)m->window)->Hide();
    } else {
        // A new form takes its own first text as the last saved one, so the later comparison
        // starts from the form as it was opened.
        form.lastSavedText = form.writeFormXML();
    }
    fillGroups();
    showProperties(true);
    titleChanged();
    // Put off until the windows have been laid out: the viewport's scale comes from their real
    // sizes, and "ready" should report final places.
    CallAfter([this] {
        viewport->updateAndRedraw();
        writeState("ready");
    });
    return r;
}

// The form lives longer than the host, and from here on it must not call an object that is gone.
StudioHost::~StudioHost() { form.setSink(nullptr); }

wxWindow *StudioHost::dialogParent() { return wxGetTopLevelParent(formPane); }

/* the IDE's message box over the studio's window; the state file says the box is open once it shows */
int StudioHost::messageBox(const std::string &text, int kind, int buttons)
{
    wxWindow *parent = dialogParent();
    // Queued before the box opens, because showMessageBox returns only after the answer; the call
    // then runs in the box's own event loop, while the box is on the screen.
    parent->CallAfter([this] { writeState("box"); });
    int answer = Dialogs::showMessageBox(parent, text, kind, buttons);
    writeState("boxclosed");
    return answer;
}

// Keeps the form window's place in the pane. That is not the form's X and Y of the property pane,
// which belong to the form and are saved with its data, so moving the window in the editor leaves
// those alone.
void StudioHost::formMoved(int x, int y)
{
    windowX = x;
    windowY = y;
}

// Posts instead of calling, because the size event comes while layoutForm is still placing windows
// and would enter it a second time. The form's address lets the receiver tell which form is meant
// when it has several or has changed forms meanwhile.
void StudioHost::formSized()
{
    wxWindow *top = wxGetTopLevelParent(formPanel);
    if (!top)
        return;
    wxCommandEvent e(EVT_FORM_SIZED, kFormSizedMessage);
    e.SetClientData(&form);
    wxPostEvent(top, e);
}

void StudioHost::placeFormWindow()
{
    layoutForm();
    if (viewport)
        viewport->updateAndRedraw();
}

// Places frame, clip, surface and scroll bar from the form's size, the pane's height and the
// scroll offset. It can be called at any time: windows already in place are not sized again, so
// the size events it causes die out after one round.
void StudioHost::layoutForm()
{
    paneHeight_ = formPane->GetClientSize().y;
    const int height = formWindowHeight(form.formHeight, paneHeight_);
    wxRect outer(windowX, windowY, form.formWidth, height);
    if (formFrame->GetRect() != outer)
        formFrame->SetSize(outer);
    const int surfaceW = tadform::surfaceWidth(form.formWidth), surfaceH = tadform::surfaceHeight(form.formHeight);
    const int shownH = tadform::surfaceHeight(height);
    // The bar appears only when the window is lower than the form needs. With a surface of 900 and
    // 600 shown, an offset of 100 puts the surface at y = -100 and shows its rows 100 to 699.
    const bool scrolls = shownH < surfaceH;
    // The bar is never wider than the surface, so the clip's width, what is left beside it, cannot
    // fall below zero.
    const int bar = scrolls ? std::min(formScroll->GetBestSize().x, surfaceW) : 0;
    formScrollY_ = scrolls ? limitFormScroll(formScrollY_, surfaceH, shownH) : 0;
    wxRect clip(tadform::kFrameBorder, tadform::kFrameBorder + tadform::kFrameCaption, surfaceW - bar, shownH);
    if (formClip->GetRect() != clip)
        formClip->SetSize(clip);
    wxRect surface(0, -formScrollY_, surfaceW, surfaceH);
    if (formPanel->GetRect() != surface)
        formPanel->SetSize(surface);
    if (scrolls) {
        // GetRight is the clip's last column, so one more is the first free one: a clip at 4 that
        // is 300 wide ends at 303 and the bar starts at 304.
        formScroll->SetSize(clip.GetRight() + 1, clip.y, bar, shownH);
        // A page step leaves 20 pixels of the old view in sight, 580 for a shown height of 600,
        // and is held at 1 when less than that is shown.
        formScroll->SetScrollbar(formScrollY_, shownH, surfaceH, std::max(1, shownH - 20));
    }
    formScroll->Show(scrolls);
    formFrame->Refresh();
}

void StudioHost::scrollForm(int offset)
{
    // The offset is taken as it comes; layoutForm brings it into its limits before it is used.
    formScrollY_ = offset;
    layoutForm();
    writeState(nullptr);
}

// Every change of size by mouse or property row comes through here. The least size leaves one
// pixel between the borders and below the caption, so dragging past the opposite edge stops there.
void StudioHost::sizeForm(int width, int height)
{
    const int minW = 2 * tadform::kFrameBorder + 1, minH = 2 * tadform::kFrameBorder + tadform::kFrameCaption + 1;
    width = std::max(width, minW);
    height = std::max(height, minH);
    // Motions that change nothing, such as those beyond the least size, end here without a new
    // layout or a refilled property pane.
    if (width == form.formWidth && height == form.formHeight)
        return;
    form.formWidth = width;
    form.formHeight = height;
    layoutForm();
    showProperties(true);
}

/* ---- the program's frame ---- */

namespace {
// The host of the program that shows one form in a window of its own: status texts and the title
// go to that frame, and its one root panel is the parent of all three panes.
class AppHost : public StudioHost {
  public:
    AppHost(wxFrame *frame, wxWindow *root, FormEditor &f, const std::string &path,
            const std::vector<std::string> &docs)
        : StudioHost(f, path, docs, root, root, root), frame_(frame)
    {
    }
    void status(const std::string &text) override { frame_->SetStatusText(W(text)); }
    void titleChanged() override
    {
        frame_->SetTitle("Studio - " + W(form.title.empty() ? form.name : form.title));
    }

  private:
    wxFrame *frame_;
};
} // namespace

StudioFrame::StudioFrame(const std::string &path, const std::vector<std::string> &docs)
    : wxFrame(nullptr, wxID_ANY, "Studio", wxDefaultPosition, wxSize(1280, 820)), form(1, nullptr)
{
    wxPanel *root = new wxPanel(this);
    // The host makes its windows under the root panel, so it has to exist before the sizer can
    // take them up.
    host.reset(new AppHost(this, root, form, path, docs));
    wxBoxSizer *row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(host->paletteWindow, 0, wxEXPAND);
    row->Add(host->formPane, 1, wxEXPAND);
    row->Add(host->sideWindow, 0, wxEXPAND);
    root->SetSizer(row);

    wxMenu *file = new wxMenu;
    file->Append(wxID_SAVE, "&Save\tCtrl+S");
    file->Append(wxID_CLOSE, "&Close\tCtrl+W");
    wxMenuBar *bar = new wxMenuBar;
    bar->Append(file, "&File");
    SetMenuBar(bar);
    Bind(wxEVT_MENU, [this](wxCommandEvent &) { Close(); }, wxID_CLOSE);
    Bind(wxEVT_MENU, [this](wxCommandEvent &) { host->save(); }, wxID_SAVE);
    Bind(wxEVT_CLOSE_WINDOW, &StudioFrame::onClose, this);
    // Compares the address only, and ignores a message that was posted for another form.
    Bind(EVT_FORM_SIZED, [this](wxCommandEvent &e) {
        if (e.GetClientData() == &form)
            host->placeFormWindow();
    });
    // Set before start, whose deferred "ready" is the first state the tests wait for.
    host->statePath = qen::environmentText("QEN_TEST_STATE");
    host->start();
}

/* the designer windows go while their objects (members of the form) are
   still there: a window losing the focus as it goes reads its object */
StudioFrame::~StudioFrame()
{
    // The windows keep pointers to the host and to the form's objects, so they go first, then the
    // host; the form, a member of the frame, goes last by itself.
    DestroyChildren();
    host.reset();
}

void StudioFrame::onClose(wxCloseEvent &e)
{
    /* a changed form is not closed unasked */
    if (e.CanVeto() && form.modified()) {
        // Cancel keeps the window open, and so does Yes when saving fails, so a form that could
        // not be written is not lost. No closes and drops the changes.
        int answer = host->messageBox("Save the changes of the form?", BoxQuestion, ButtonsYesNoCancel);
        if (answer == AnswerCancel || (answer == AnswerYes && !host->save())) {
            e.Veto();
            return;
        }
    }
    // The windows are about to be destroyed; from now on the form must not call for any of them to
    // be redrawn or made.
    form.setSink(nullptr);
    e.Skip();
}

void StudioHost::applyOptions()
{
    form.options.snapToGrid = snap->GetValue();
    form.options.resizeToGrid = resize->GetValue();
}

/* only the form's free surface takes a drop */
bool StudioHost::takesDropAt(const wxPoint &screen) const
{
    // An object's window covers the surface under it, so a point on an object finds that window
    // and is refused. The second test is for a scrolled form, whose surface reaches beyond the
    // part shown in the clip.
    return wxFindWindowAtPoint(screen) == formPanel && formClip->GetScreenRect().Contains(screen);
}

void StudioHost::dropAt(const wxPoint &screen, const std::string &text)
{
    int flag = 0;
    // A code of 0 means the text did not come from the palette; any text can be dragged here from
    // another program.
    int code = scanDragText(text, &flag);
    if (code == 0)
        return;
    if (!takesDropAt(screen))
        return;
    // Scrolling needs no correction, as the surface itself is moved: with the surface at y = -100,
    // a drop on the topmost visible row gives y = 100.
    wxPoint at = formPanel->ScreenToClient(screen);
    form.createObject(code, at.x, at.y, flag);
    writeState("drop");
}

// The form calls this for each new object, dropped or loaded. The window is a child of the surface
// and is noted in the object before placeObject, which does nothing for an object without one. The
// brush is worked out after the background colour it depends on.
void StudioHost::objectCreated(DesignerObject &o)
{
    DesignerWindow *w = new DesignerWindow(formPanel, &o);
    o.window = w;
    /* the object's background is the system's button face at creation */
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    o.background = {face.Red(), face.Green(), face.Blue()};
    o.updateStateBrush();
    placeObject(o);
    restack();
}

void StudioHost::objectDestroyed(DesignerObject &o)
{
    if (o.window)
        ((wxWindow *)o.window)->Destroy();
    // The object may be looked at again before it goes, and every use of its window here asks for
    // null first.
    o.window = nullptr;
    formPanel->Refresh();
}

void StudioHost::placeObject(DesignerObject &o)
{
    wxWindow *w = (wxWindow *)o.window;
    if (!w)
        return;
    w->SetSize(o.x, o.y, o.width, o.height);
    // Containers go below and controls above, so that a press on a control inside a group reaches
    // the control and not the group.
    if (isBottomClass(o.code))
        w->Lower();
    else
        w->Raise();
    w->Refresh();
}

/* "Save Changes" and "Delete" act on the current group: disabled without
   one. */
void StudioHost::updateGroupButtons()
{
    for (wxButton *b : {saveGroupButton, deleteGroupButton})
        if (b)
            b->Enable(form.currentGroup != nullptr);
}

/* The toolkit draws sibling windows in the order they joined the form,
   whatever their stacking (which only decides where the mouse goes): the
   window of a control that joined before a container's is drawn under it.
   Such a control's window joins the form again, at the end, so that every
   container is drawn before every control; its place and focus stay. Not
   while an object is being dragged: the drag holds its window. */
void StudioHost::restack()
{
    // Works on a copy of the child list, since joining the form again changes the list itself. For
    // Button, Group, Text the last container is at 1, so only Button is moved and the order
    // becomes Group, Text, Button. With no container the index stays 0 and nothing moves.
    std::vector<DesignerWindow *> order;
    for (wxWindow *w : formPanel->GetChildren())
        if (auto *d = dynamic_cast<DesignerWindow *>(w))
            order.push_back(d);
    size_t lastContainer = 0;
    for (size_t k = 0; k < order.size(); k++)
        if (isBottomClass(order[k]->object->code))
            lastContainer = k;
    wxWindow *focus = wxWindow::FindFocus();
    for (size_t k = 0; k < lastContainer; k++) {
        DesignerWindow *d = order[k];
        if (isBottomClass(d->object->code) || d->object->pressed)
            continue;
        // Goes by way of another parent because the toolkit ignores a change to the parent a
        // window already has; coming back puts it at the end of the children.
        d->Reparent(formFrame);
        d->Reparent(formPanel);
        placeObject(*d->object);
        if (focus == d)
            d->SetFocus();
    }
}

void StudioHost::setPressedBorder(DesignerObject &o, bool on)
{
    if (o.window)
        ((DesignerWindow *)o.window)->setPressedBorder(on);
}

void StudioHost::invalidateForm(const Rect &r)
{
    // An empty or reversed rectangle means there is nothing to draw, and the whole round of
    // refreshes is saved.
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    formPanel->RefreshRect(wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    for (const auto &o : form.objects())
        if (o->window)
            ((wxWindow *)o->window)->Refresh();
}

void StudioHost::invalidateAll()
{
    formPanel->Refresh();
    for (const auto &o : form.objects())
        if (o->window)
            ((wxWindow *)o->window)->Refresh();
}

void StudioHost::status(const std::string &) {}

/* A name another object of the form bears (the model finds objects, and
   the form file its groups' members, by name), or an empty one, is refused:
   the object keeps its name and the row shows it again. */
void StudioHost::renameObject(DesignerObject &o, const std::string &name)
{
    if (nameAccepted(name, form.nameTaken(name, &o), "An object needs a name.",
                     "Another object of the form is named ", "Name", o.name))
        o.name = name;
}

/* So for a group's name among the form's groups. */
void StudioHost::renameGroup(StudioGroup &g, const std::string &name)
{
    if (nameAccepted(name, form.groupNameTaken(name, &g), "A group needs a name.",
                     "Another group of the form is named ", "GroupName", g.name))
        g.name = name;
}

/* A name neither empty nor taken is accepted (the status bar cleared);
   otherwise the status bar says why and the property row shows the kept
   name again once the grid has finished with the edit. */
bool StudioHost::nameAccepted(const std::string &name, bool taken, const char *empty, const char *takenBy,
                              const char *row, const std::string &kept)
{
    if (!name.empty() && !taken) {
        say("");
        return true;
    }
    // Gives, for example, "Another object of the form is named Button1." An empty name is tested
    // first and has its own text.
    say(name.empty() ? std::string(empty) : takenBy + name + ".");
    std::weak_ptr<bool> alive = alive_;
    const std::string shownRow = row;
    // The call runs after this method has returned, so the name and the row are captured as
    // copies, not as the references passed in. The filling flag keeps the correction from being
    // taken for an edit by the user.
    CallAfter([this, alive, kept, shownRow] {
        if (alive.expired())
            return;
        filling_ = true;
        props->SetPropertyValue(W(shownRow), W(kept));
        filling_ = false;
        writeState(nullptr);
    });
    return false;
}

// Keeps the text for the state's status line as well as showing it. Texts given to status directly
// are shown but do not appear in the state.
void StudioHost::say(const std::string &text)
{
    said_ = text;
    status(text);
}

void StudioHost::focusEditor() { formPanel->SetFocus(); }

void StudioHost::focusObject(DesignerObject &o)
{
    if (o.window)
        ((wxWindow *)o.window)->SetFocus();
}

// Clearing the list also loses its selection, so the current group is chosen again, by name
// because the list sorts itself. Call it whenever a group is added, removed or renamed.
void StudioHost::fillGroups()
{
    groupChoice->Clear();
    for (auto &g : form.groups)
        groupChoice->Append(W(g.second->name));
    if (form.currentGroup)
        groupChoice->SetStringSelection(W(form.currentGroup->name));
    updateGroupButtons();
}

// Fills the rows from the form, from the current object or, with neither, with blanks, and then
// the group's rows in every case. Passing true also makes the form the thing edited by clearing
// the current object.
void StudioHost::showProperties(bool formFlag)
{
    // While this is set, onPropertyChanged ignores what it is told. It is cleared only at the end,
    // so a return added in between would leave the pane deaf to edits.
    filling_ = true;
    auto set = [this](const char *n, const wxVariant &v) { props->SetPropertyValue(n, v); };
    auto enable = [this](const char *n, bool on) { props->EnableProperty(n, on); };
    if (formFlag)
        form.current = nullptr;
    DesignerObject *o = form.current;
    set("Resource", W(formPath));
    if (formFlag) {
        set("Name", W(form.name));
        set("Caption", W(form.title));
        set("X", form.formX);
        set("Y", form.formY);
        set("Width", form.formWidth);
        set("Height", form.formHeight);
        set("UsableWidth", tadform::surfaceWidth(form.formWidth));
        set("UsableHeight", tadform::surfaceHeight(form.formHeight));
        set("URL", wxString());
        for (const char *n : {"Disabled", "Visible", "Sorted", "URL"})
            enable(n, false);
        // Enabled again here because a drop list shown before may have switched the row off.
        enable("Height", true);
        if (viewport)
            viewport->updateAndRedraw();
    } else if (o) {
        set("Name", W(o->name));
        set("Caption", W(o->caption));
        set("X", o->x);
        set("Y", o->y);
        set("Width", o->width);
        set("Height", o->height);
        set("UsableWidth", o->width);
        set("UsableHeight", o->height);
        set("URL", W(o->url));
        set("Disabled", o->disabled ? 1 : 0);
        set("Visible", o->visible ? 1 : 0);
        set("Sorted", o->sorted ? 1 : 0);
        // Rows that mean nothing for the class are disabled: sorting is for the list classes, an
        // address for the browser, and a drop list's height is not edited.
        enable("Sorted", o->code == DropList || o->code == List || o->code == MultiList);
        enable("URL", o->code == Browser);
        enable("Height", o->code != DropList);
        enable("Disabled", true);
        enable("Visible", true);
    } else {
        // Nothing is chosen, so the texts are emptied; the number rows keep what they last showed.
        for (const char *n : {"Name", "Caption", "URL"})
            set(n, wxString());
        for (const char *n : {"Disabled", "Visible", "Sorted", "URL"})
            enable(n, false);
    }
    /* the current group */
    StudioGroup *g = form.currentGroup;
    for (const char *n : {"GroupName", "GroupVisible", "GroupDisabled", "GroupHidden"})
        enable(n, g != nullptr);
    set("GroupName", g ? W(g->name) : wxString());
    set("GroupVisible", g ? W(visibleText(g->visible)) : wxString("Ignore"));
    set("GroupDisabled", g ? W(disabledText(g->enabled)) : wxString("Ignore"));
    set("GroupHidden", g ? !g->editorVisible : false);
    updateGroupButtons();
    if (groupChoice) {
        if (g)
            groupChoice->SetStringSelection(W(g->name));
        else
            groupChoice->SetSelection(wxNOT_FOUND);
    }
    filling_ = false;
}

void StudioHost::onPropertyChanged(wxPropertyGridEvent &e)
{
    // Refuses the pane's own filling and any edit while edits are not allowed.
    if (filling_ || !e.GetProperty() || !editsAllowed())
        return;
    const wxString n = e.GetPropertyName();
    wxVariant v = e.GetPropertyValue();
    DesignerObject *o = form.current;
    std::string shown;
    if (n.StartsWith("Group")) {
        if (!form.currentGroup)
            return;
        if (n == "GroupName") {
            // The list of groups is filled again even when the name was refused, which puts the
            // kept name back as its selection.
            renameGroup(*form.currentGroup, U(v.GetString()));
            fillGroups();
        } else if (n == "GroupVisible") {
            setGroupVisible(form, visibleFromText(U(props->GetPropertyValueAsString(n))));
        } else if (n == "GroupDisabled") {
            setGroupEnabled(form, enabledFromDisabledText(U(props->GetPropertyValueAsString(n))));
        } else if (n == "GroupHidden") {
            setGroupHidden(form, v.GetBool());
            for (DesignerObject *m : form.selection)
                if (m->window)
                    ((wxWindow *)m->window)->Show(!v.GetBool());
        }
        invalidateAll();
        writeState("property");
        return;
    }
    if (o) {
        // Positions and sizes are limited by the surface's present size; sizes are taken only when
        // it is above zero, as there is nothing to limit them by otherwise.
        wxSize client = formPanel->GetClientSize();
        if (n == "Name")
            renameObject(*o, U(v.GetString()));
        else if (n == "Caption")
            o->caption = U(v.GetString());
        else if (n == "URL" && o->code == Browser)
            o->url = U(v.GetString());
        else if (n == "X")
            o->x = limitPosition((int)v.GetLong(), o->width, client.x, &shown);
        else if (n == "Y")
            o->y = limitPosition((int)v.GetLong(), o->height, client.y, &shown);
        else if (n == "Width" && client.x > 0)
            o->width = limitSize((int)v.GetLong(), o->x, client.x, &shown);
        else if (n == "Height" && client.y > 0)
            o->height = limitSize((int)v.GetLong(), o->y, client.y, &shown);
        else if (n == "Disabled")
            o->disabled = v.GetLong() == 1;
        else if (n == "Visible")
            o->visible = v.GetLong() == 1;
        else if (n == "Sorted")
            o->sorted = v.GetLong() == 1;
        o->updateStateBrush();
        // A text in shown is what the limiting functions want the field to say instead of the
        // typed value. It is put in after the grid has finished with its own edit, which would
        // otherwise overwrite it.
        if (!shown.empty())
            CallAfter([this, n, shown] {
                filling_ = true;
                props->SetPropertyValue(n, fieldNumber(shown));
                filling_ = false;
            });
        // The order counts: the window takes its new place, the drawing order is put right, and
        // only then is the selection's frame worked out and everything redrawn.
        placeObject(*o);
        restack();
        form.updateSelectionFrame();
        invalidateAll();
    } else {
        // With no current object the rows belong to the form. Sizes go through sizeForm, which can
        // raise them to the least size and then shows the real values in the pane.
        if (n == "Name") {
            form.name = U(v.GetString());
            formFrame->Refresh();
        } else if (n == "Caption") {
            form.title = U(v.GetString());
            titleChanged();
            formFrame->Refresh();
        } else if (n == "X")
            form.formX = (int)v.GetLong();
        else if (n == "Y")
            form.formY = (int)v.GetLong();
        else if (n == "Width" && v.GetLong() != form.formWidth)
            sizeForm((int)v.GetLong(), form.formHeight);
        else if (n == "Height" && v.GetLong() != form.formHeight)
            sizeForm(form.formWidth, (int)v.GetLong());
    }
    writeState("property");
}

/* ---- the events dialog ---- */

namespace {

/* The dialog of template 376: the object's type and name, then the two
   sorted combo boxes with edit fields. Only a choice from a list is taken
   (a name typed into an edit field is not), and it is taken at once: it
   stays when the dialog is cancelled. */
class EventsDialog : public wxDialog {
  public:
    // The dialog does not bind anything itself; it only leaves the choices in eventChoices, where
    // runEventsDialog reads them after it closes.
    EventsDialog(wxWindow *parent, const EventsDialogContent &c)
        : wxDialog(parent, wxID_ANY, "Events Dialog")
    {
        wxBoxSizer *col = new wxBoxSizer(wxVERTICAL);
        wxFlexGridSizer *grid = new wxFlexGridSizer(2, 4, 4);
        grid->AddGrowableCol(1);
        grid->Add(new wxStaticText(this, wxID_ANY, "Object Type:"), 0, wxALIGN_CENTER_VERTICAL);
        type = new wxTextCtrl(this, wxID_ANY, W(c.type), wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
        grid->Add(type, 1, wxEXPAND);
        grid->Add(new wxStaticText(this, wxID_ANY, "Object Name:"), 0, wxALIGN_CENTER_VERTICAL);
        name = new wxTextCtrl(this, wxID_ANY, W(c.name), wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
        grid->Add(name, 1, wxEXPAND);
        col->Add(grid, 0, wxEXPAND | wxALL, 6);
        col->Add(new wxStaticText(this, wxID_ANY, "Event:"), 0, wxLEFT | wxRIGHT, 6);
        events = sortedCombo(c.events, c.selectedEvent);
        // Losing the selection empties the last event, and without an event no procedure is made.
        // The file box below differs: it keeps the last target when nothing is selected.
        events->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent &) {
            eventChoices().lastEvent =
                events->GetSelection() == wxNOT_FOUND ? "" : U(events->GetStringSelection());
        });
        col->Add(events, 0, wxEXPAND | wxALL, 6);
        col->Add(new wxStaticText(this, wxID_ANY, "Vorla file to add event to:"), 0, wxLEFT | wxRIGHT, 6);
        files = sortedCombo(c.files, c.selectedFile);
        files->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent &) {
            if (files->GetSelection() != wxNOT_FOUND)
                eventChoices().lastTarget = U(files->GetStringSelection());
        });
        col->Add(files, 0, wxEXPAND | wxALL, 6);
        // Remembers which list is open, for the state only. The events are passed on so that other
        // handlers of the box get them as well.
        for (wxComboBox *box : {events, files}) {
            box->Bind(wxEVT_COMBOBOX_DROPDOWN, [this, box](wxCommandEvent &e) {
                dropped = box;
                e.Skip();
            });
            box->Bind(wxEVT_COMBOBOX_CLOSEUP, [this](wxCommandEvent &e) {
                dropped = nullptr;
                e.Skip();
            });
        }
        wxBoxSizer *buttons = new wxBoxSizer(wxHORIZONTAL);
        ok = new wxButton(this, wxID_OK, "Go to Procedure");
        ok->SetDefault();
        buttons->Add(ok, 0, wxALL, 4);
        buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
        col->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 2);
        /* the template's width (195 dialog units), its height from the content */
        col->SetMinSize(ConvertDialogToPixels(wxSize(195, -1)).x, -1);
        SetSizerAndFit(col);
    }
    wxTextCtrl *type, *name;
    wxComboBox *events, *files;
    wxComboBox *dropped = nullptr; /* the one whose list is shown */
    wxButton *ok;

  private:
    /* a sorted combo box with an edit field holding the texts, the given one
       (an index of the texts, -1 for none) selected */
    wxComboBox *sortedCombo(const std::vector<std::string> &texts, int selected)
    {
        wxComboBox *box = new wxComboBox(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0,
                                         nullptr, wxCB_DROPDOWN | wxCB_SORT);
        for (const std::string &t : texts)
            box->Append(W(t));
        // The index counts in the given texts, but the box has sorted them, so the entry is
        // selected by its text: for "b", "a" and index 0, "b" ends up as the box's second item.
        if (selected >= 0)
            box->SetStringSelection(W(texts[(size_t)selected]));
        /* as wide as the dialog, not as its longest item: a long path
           scrolls in the edit field instead of widening the dialog */
        box->SetMinSize(wxSize(ConvertDialogToPixels(wxSize(60, -1)).x, -1));
        return box;
    }
};

// Points to the dialog on runEventsDialog's stack and is set only while that runs; writeState adds
// the dialog's lines when it is not null.
EventsDialog *gOpenDialog = nullptr;

/* a combo box's items in its (sorted) order, each ended by "|" */
std::string comboItems(wxComboBox *box)
{
    std::string items;
    for (unsigned i = 0; i < box->GetCount(); i++)
        items += U(box->GetString(i)) + "|";
    return items;
}

} // namespace

void StudioHost::runEventsDialog()
{
    EventsDialog dlg(dialogParent(), eventsDialogContent(form, modelFiles()));
    gOpenDialog = &dlg;
    dlg.Bind(wxEVT_SHOW, [this](wxShowEvent &e) {
        if (e.IsShown())
            CallAfter([this] { writeState("dialog"); });
        e.Skip();
    });
    dlg.Bind(wxEVT_SIZE, [this](wxSizeEvent &e) {
        CallAfter([this] { writeState("dialog"); });
        e.Skip();
    });
    // Bound after the dialog's own handlers and therefore called before them. The event must be
    // passed on or the choice would not be stored, and the state is written later so that it
    // already holds the new choice.
    auto report = [this](wxCommandEvent &e) {
        CallAfter([this] { writeState("dialog"); });
        e.Skip();
    };
    for (wxComboBox *box : {dlg.events, dlg.files}) {
        box->Bind(wxEVT_COMBOBOX, report);
        box->Bind(wxEVT_TEXT, report);
        box->Bind(wxEVT_COMBOBOX_DROPDOWN, report);
        box->Bind(wxEVT_COMBOBOX_CLOSEUP, report);
    }
    int r = dlg.ShowModal();
    // Cleared before the next state is written, which then says that no dialog is open.
    gOpenDialog = nullptr;
    const EventChoices &c = eventChoices();
    // Cancelling makes no procedure, though the choices stay for the next time. An OK without a
    // chosen event ends the same way.
    if (r != wxID_OK || c.lastEvent.empty()) {
        writeState("dialog-closed");
        return;
    }
    std::string proc = form.eventProcedureName(form.current, c.lastEvent);
    bindProcedure(c.lastTarget, proc);
    writeState(("procedure " + proc).c_str());
}

// Puts the procedure's skeleton into the chosen file. An empty choice or "open another" asks for a
// file, "create new" asks for a name and writes a template there first; cancelling the file dialog
// changes nothing.
void StudioHost::bindProcedure(const std::string &chosen, const std::string &proc)
{
    // Copied, because the caller passes a reference to the remembered target, and that string is
    // assigned further down.
    std::string target = chosen;
    if (target.empty() || target == kOpenAnotherFile || target == kCreateNewFile) {
        bool create = target == kCreateNewFile;
        wxFileDialog fd(dialogParent(), create ? "Create a new file" : "Open another file", "", "",
                        "Vorla files (*.vrl)|*.vrl", create ? wxFD_SAVE : wxFD_OPEN);
        if (fd.ShowModal() != wxID_OK)
            return;
        target = U(fd.GetPath());
        if (create &&
            qen::replaceFile(target, qen::modelTemplate(qen::NewFileKind::GuiApplication, "UTF-8"))) {
            status("The file " + target + " could not be written.");
            return;
        }
        documents.push_back(target);
        eventChoices().lastTarget = target;
    }
    // Read in binary, so the line ends reach the inserting code as they are in the file.
    std::ifstream in(qen::FromNlsString(target), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Tells three outcomes apart: no place for a procedure gives a message and leaves the file
    // alone, a procedure already there writes nothing, and otherwise the new text replaces the
    // file.
    qen::SkeletonPlace place;
    std::string out = qen::insertProcedureSkeleton(text.str(), proc, &place);
    if (!place.found)
        status(qen::kEndModelMissingText);
    else if (!place.exists && qen::replaceFile(target, out))
        status("The file " + target + " could not be written.");
}

// False tells the caller that the form is not on disk, which onClose uses to keep the window open.
bool StudioHost::save()
{
    if (form.saveFormFile(formPath) != 0) {
        messageBox("The form file could not be written.", BoxError, ButtonsOk);
        return false;
    }
    writeState("saved");
    return true;
}

void StudioHost::writeState(const char *event)
{
    // Called for every event, before the test for a state file, so whatever hangs on it works
    // without the tests' variable too.
    changed();
    if (statePath.empty() || !reportsState())
        return;
    const char *path = statePath.c_str();
    /* a layout refresh (no event) writes the state again and keeps the
       last event, which the window tests wait for */
    static int seq = 0;
    // Shared by all hosts of the program, as is the number: it grows with every state written, so
    // a reader can tell a new state from the one it has seen even when the event is the same.
    static std::string lastEvent;
    if (event)
        lastEvent = event;
    std::ostringstream s;
    s << "seq=" << ++seq << "\n";
    if (!lastEvent.empty())
        s << "event=" << lastEvent << "\n";
    auto centre = [](wxWindow *w) {
        wxRect r = w->GetScreenRect();
        return std::to_string(r.x + r.width / 2) + "," + std::to_string(r.y + r.height / 2);
    };
    for (PaletteItem *p : palette)
        s << "palette_" << classWord(p->code) << (p->code == Scroll ? (p->flag ? "V" : "H") : "")
          << "=" << std::to_string(p->GetScreenPosition().x + 12) << ","
          << std::to_string(p->GetScreenPosition().y + 12) << "\n";
    /* the toolbar's texts top to bottom: group boxes, options and items */
    s << "palette_texts=";
    std::function<void(wxWindow *)> texts = [&s, &texts](wxWindow *w) {
        for (wxWindow *c : w->GetChildren()) {
            if (auto *item = dynamic_cast<PaletteItem *>(c))
                s << U(item->label) << "|";
            else if (!c->GetLabel().empty())
                s << U(c->GetLabel()) << "|";
            texts(c);
        }
    };
    texts(paletteWindow);
    s << "\n";
    wxRect pr = paletteWindow->GetScreenRect();
    s << "palette_pane=" << pr.x << "," << pr.y << "," << pr.width << "," << pr.height << "\n";
    wxRect fr = formPanel->GetScreenRect();
    s << "form=" << fr.x << "," << fr.y << "," << fr.width << "," << fr.height << "\n";
    wxRect outer = formFrame->GetScreenRect();
    s << "form_frame=" << outer.x << "," << outer.y << "," << outer.width << "," << outer.height
      << "\n";
    s << "form_size=" << form.formWidth << "," << form.formHeight << "\n";
    {
        wxRect r = sideWindow->GetScreenRect();
        int top = 0;
        // The view's start is in scroll steps of 10 pixels, whereas the virtual height beside it
        // is in pixels.
        sideWindow->GetViewStart(nullptr, &top);
        wxRect vp = viewport->GetScreenRect();
        s << "side=" << r.x << "," << r.y << "," << r.width << "," << r.height << "," << top << ","
          << sideWindow->GetVirtualSize().y << "\n";
        s << "viewport_rect=" << vp.x << "," << vp.y << "," << vp.width << "," << vp.height << "\n";
    }
    wxRect pane = formPane->GetScreenRect();
    // The width is that of the whole window, the height that of the client area, which is also
    // what layoutForm works with.
    s << "form_pane=" << pane.x << "," << pane.y << "," << pane.width << "," << formPane->GetClientSize().y << "\n";
    wxRect shown = formClip->GetScreenRect();
    s << "form_shown=" << shown.x << "," << shown.y << "," << shown.width << "," << shown.height << "\n";
    wxRect bar = formScroll->GetScreenRect();
    s << "form_scroll=" << (formScroll->IsShown() ? 1 : 0) << "," << formScrollY_ << "," << bar.x << ","
      << bar.y << "," << bar.width << "," << bar.height << "\n";
    s << "form_pos=" << form.formX << "," << form.formY << "\n";
    s << "form_name=" << form.name << "\n";
    const OpenBox *box = Dialogs::openBox();
    s << "box=" << (box ? box->text : std::string()) << "\n";
    s << "boxparent=" << (box ? box->parent : std::string()) << "\n";
    s << "objects=" << form.objects().size() << "\n";
    for (const auto &o : form.objects())
        s << "object_" << o->name << "=" << o->code << "," << o->x << "," << o->y << ","
          << o->width << "," << o->height << "," << o->caption << "\n";
    s << "current=" << (form.current ? form.current->name : "") << "\n";
    s << "selection=" << form.selection.size() << "\n";
    s << "groups=" << form.groups.size() << "\n";
    s << "group_list=";
    for (unsigned i = 0; i < groupChoice->GetCount(); i++)
        s << U(groupChoice->GetString(i)) << "|";
    wxRect gc = groupChoice->GetScreenRect();
    s << "\ngroup_choice=" << gc.x << "," << gc.y << "," << gc.width << "," << gc.height << ","
      << U(groupChoice->GetStringSelection()) << "\n";
    for (auto &g : form.groups) {
        s << "group_" << g.first << "=" << g.second->name << "," << g.second->visible << ","
          << g.second->enabled << "," << g.second->editorVisible;
        for (DesignerObject *m : g.second->members)
            s << "," << m->name;
        s << "\n";
    }
    s << "modified=" << (form.modified() ? 1 : 0) << "\n";
    s << "promote_button=" << centre(promoteButton) << "\n";
    s << "palette_cursor=" << dropCursor << "\n";
    s << "group_buttons=" << saveGroupButton->IsEnabled() << "," << deleteGroupButton->IsEnabled()
      << "\n";
    /* where the value fields of the rows a test types into are */
    for (const char *row : {"Name", "Caption", "X", "Y", "GroupName"})
        if (wxPGProperty *p = props->GetProperty(row)) {
            // The middle of the value column: in a row 300 wide with the splitter at 120, the
            // point is at 120 + 90 = 210. It is given in screen coordinates, where the tests
            // click.
            wxRect r = props->GetPropertyRect(p, p);
            int split = props->GetSplitterPosition();
            wxPoint at = props->GetPanel()->ClientToScreen(
                wxPoint(split + (r.width - split) / 2, r.y + r.height / 2));
            s << "prop_" << (row == std::string("Caption") ? "caption" : row) << "=" << at.x << ","
              << at.y << "\n";
        }
    s << "prop_caption_value=" << U(props->GetPropertyValueAsString("Caption")) << "\n";
    s << "prop_name_value=" << U(props->GetPropertyValueAsString("Name")) << "\n";
    s << "prop_group_name_value=" << U(props->GetPropertyValueAsString("GroupName")) << "\n";
    s << "status=" << said_ << "\n";
    if (gOpenDialog) {
        auto rect = [](wxWindow *w) {
            wxRect r = w->GetScreenRect();
            return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) +
                   "," + std::to_string(r.height);
        };
        s << "dialog=1\n";
        s << "dlg_type=" << U(gOpenDialog->type->GetValue()) << "\n";
        s << "dlg_name=" << U(gOpenDialog->name->GetValue()) << "\n";
        s << "dlg_event_combo=" << rect(gOpenDialog->events) << "\n";
        s << "dlg_events=" << comboItems(gOpenDialog->events) << "\n";
        s << "dlg_event_text=" << U(gOpenDialog->events->GetValue()) << "\n";
        s << "dlg_file_combo=" << rect(gOpenDialog->files) << "\n";
        s << "dlg_files=" << comboItems(gOpenDialog->files) << "\n";
        s << "dlg_file_text=" << U(gOpenDialog->files->GetValue()) << "\n";
        s << "dlg_dropped="
          << (gOpenDialog->dropped == gOpenDialog->events  ? "event"
              : gOpenDialog->dropped == gOpenDialog->files ? "file"
                                                           : "")
          << "\n";
        s << "dlg_event_selected=" << eventChoices().lastEvent << "\n";
        s << "dlg_target=" << eventChoices().lastTarget << "\n";
        s << "dlg_ok=" << centre(gOpenDialog->ok) << "\n";
    } else {
        s << "dialog=0\n";
    }
    s << extraState();
    /* whole, so that the test never reads half a state */
    qen::replaceFile(path, s.str());
}

} // namespace studio
