/*
 * Designer object windows: the likeness of each control class, the hidden
 * mark, the inverted image of a selected object and the handles of the
 * current one, painted off-screen; and the mouse and keys of an object,
 * passed to the form model.
 */
#include <wx/dcbuffer.h>

#include "studio_frame.h"

namespace studio {

namespace {

wxColour c(const Rgb &v) { return wxColour(v.r, v.g, v.b); }
wxColour c(int r, int g, int b) { return wxColour(r, g, b); }

// The right and bottom ends are exclusive, so neighbouring areas can share a coordinate: a fill
// from 0 to 20 covers rows 0 to 19. The transparent pen keeps DrawRectangle from adding an outline
// in whatever colour the last pen had.
void fill(wxDC &dc, const wxColour &col, int x0, int y0, int x1, int y1)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(col));
    dc.DrawRectangle(x0, y0, x1 - x0, y1 - y0);
}

// DrawLine leaves out its end point, so a horizontal line from 0 to w covers pixels 0 to w - 1.
// The pen stays selected in the DC afterwards, so code that goes on to draw directly must set its
// own.
void line(wxDC &dc, const wxColour &col, int x0, int y0, int x1, int y1, int width = 1)
{
    dc.SetPen(wxPen(col, width));
    dc.DrawLine(x0, y0, x1, y1);
}

// Draws just the two-pixel rim, dark at the top and left and light at the bottom and right. It
// comes after the field and its text, so that it covers whatever ran into the edge.
void sunken(wxDC &dc, int w, int h, const wxColour &innerBR = c(220, 220, 220))
{
    line(dc, c(130, 130, 130), 0, 0, w, 0);
    line(dc, c(130, 130, 130), 0, 0, 0, h);
    line(dc, c(30, 30, 30), 1, 1, w - 1, 1);
    line(dc, c(30, 30, 30), 1, 1, 1, h - 1);
    line(dc, innerBR, 1, h - 2, w - 1, h - 2);
    line(dc, innerBR, w - 2, 1, w - 2, h - 1);
    line(dc, *wxWHITE, 0, h - 1, w, h - 1);
    line(dc, *wxWHITE, w - 1, 0, w - 1, h);
}

// Unlike sunken, this fills the face as well, so an arrow on the button has to be drawn after it.
void raised(wxDC &dc, int x0, int y0, int x1, int y1)
{
    fill(dc, c(220, 220, 220), x0, y0, x1, y1);
    line(dc, c(100, 100, 100), x0, y1 - 1, x1, y1 - 1);
    line(dc, c(100, 100, 100), x1 - 1, y0, x1 - 1, y1);
    line(dc, c(130, 130, 130), x0 + 1, y1 - 2, x1 - 1, y1 - 2);
    line(dc, c(130, 130, 130), x1 - 2, y0 + 1, x1 - 2, y1 - 1);
    line(dc, c(240, 240, 240), x0 + 1, y0 + 1, x1 - 1, y0 + 1);
    line(dc, c(240, 240, 240), x0 + 1, y0 + 1, x0 + 1, y1 - 1);
}

void triangle(wxDC &dc, wxPoint a, wxPoint b, wxPoint d, const wxColour &col)
{
    wxPoint pts[3] = {a, b, d};
    dc.SetPen(wxPen(col));
    dc.SetBrush(wxBrush(col));
    dc.DrawPolygon(3, pts);
}

// The track is laid down first and the two 20-pixel end buttons cover its ends. The arrows are
// centred on the bar: for x0 = 80 and x1 = 100, mx is 90, and the upper arrow has its base from 85
// to 95 at y0 + 13 and its tip at y0 + 7.
void vbar(wxDC &dc, int x0, int y0, int x1, int y1, const wxColour &track)
{
    fill(dc, track, x0, y0, x1, y1);
    raised(dc, x0, y0, x1, y0 + 20);
    raised(dc, x0, y1 - 20, x1, y1);
    int mx = (x0 + x1) / 2;
    triangle(dc, {mx - 5, y0 + 13}, {mx + 5, y0 + 13}, {mx, y0 + 7}, c(130, 130, 130));
    triangle(dc, {mx - 5, y1 - 13}, {mx + 5, y1 - 13}, {mx, y1 - 7}, c(130, 130, 130));
}

void hbar(wxDC &dc, int x0, int y0, int x1, int y1, const wxColour &track)
{
    fill(dc, track, x0, y0, x1, y1);
    raised(dc, x0, y0, x0 + 20, y1);
    raised(dc, x1 - 20, y0, x1, y1);
    int my = (y0 + y1) / 2;
    triangle(dc, {x0 + 13, my - 5}, {x0 + 13, my + 5}, {x0 + 7, my}, c(130, 130, 130));
    triangle(dc, {x1 - 13, my - 5}, {x1 - 13, my + 5}, {x1 - 7, my}, c(130, 130, 130));
}

void dottedOutline(wxDC &dc, int w, int h, const wxColour &col)
{
    wxPen p(col, 1, wxPENSTYLE_USER_DASH);
    // wxPen stores a pointer to the dash array and not a copy, so the array is static to outlive
    // the pen and the DC's use of it.
    static wxDash dash[2] = {1, 2};
    p.SetDashes(2, dash);
    dc.SetPen(p);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, w, h);
}

/* the form's surface under a transparent object: background and grid; a
   hidden or disabled object shows its state brush there instead */
void formUnder(wxDC &dc, const DesignerObject &o, int grid)
{
    if (!(o.stateBrush == o.background)) {
        fill(dc, c(o.stateBrush), 0, 0, o.width, o.height);
        return;
    }
    fill(dc, c(paint::formBackground), 0, 0, o.width, o.height);
    dc.SetPen(wxPen(c(paint::gridLine)));
    // The lines continue the form's own grid: the first is the first multiple of grid at or after
    // the object's left edge, turned into object coordinates. With o.x = 13 and grid = 10 it is
    // (22 / 10) * 10 = 20, drawn at 7. grid is both divisor and loop step, so it must be positive.
    for (int gx = ((o.x + grid - 1) / grid) * grid; gx < o.x + o.width; gx += grid)
        dc.DrawLine(gx - o.x, 0, gx - o.x, o.height);
    for (int gy = ((o.y + grid - 1) / grid) * grid; gy < o.y + o.height; gy += grid)
        dc.DrawLine(0, gy - o.y, o.width, gy - o.y);
}

/* The label font ("Arial", 18 pixels high, the words of browsers and
   canvases) and the caption font ("Arial", 12 pixels high, group captions)
   of a designer object; a system without Arial gets its nearest sans font */
wxFont arial(int pixels)
{
    return wxFont(wxFontInfo(wxSize(0, pixels)).FaceName("Arial").Family(wxFONTFAMILY_SWISS));
}

void text(wxDC &dc, const std::string &s, int x, int y, const wxColour &col)
{
    dc.SetTextForeground(col);
    dc.DrawText(wxString::FromUTF8(s.c_str()), x, y);
}

/* A multi-line text left-aligned from (x, y): each line that is wider than
   width ends in an ellipsis instead */
void ellipsizedLines(wxDC &dc, const std::string &s, int x, int y, int width, const wxColour &col)
{
    dc.SetTextForeground(col);
    const int step = dc.GetCharHeight();
    // The NUL escape character switches off wxSplit's escaping. With the default one, a backslash
    // in front of a line break would be dropped and the two lines joined.
    wxArrayString lines = wxSplit(wxString::FromUTF8(s.c_str()), '\n', '\0');
    // Callers subtract their margins from the object's width, which can go below zero: an Editor
    // 30 pixels wide passes -10, and Ellipsize then gets 1.
    for (size_t i = 0; i < lines.size(); i++)
        dc.DrawText(wxControl::Ellipsize(lines[i], dc, wxELLIPSIZE_END, std::max(width, 1)), x,
                    y + (int)i * step);
}

// Places text by its lower edge. The height is measured in the font selected in the DC, so the
// font must be set before the call.
void bottomText(wxDC &dc, const std::string &s, int x, int bottom, const wxColour &col)
{
    wxCoord tw, th;
    dc.GetTextExtent(wxString::FromUTF8(s.c_str()), &tw, &th);
    text(dc, s, x, bottom - th, col);
}

void groupLikeness(wxDC &dc, const DesignerObject &o)
{
    int w = o.width, h = o.height;
    int ix = w >= 22 ? 3 : 0, iy = h >= 22 ? 3 : 0;
    // Counted in decoded characters and not in UTF-8 bytes, because the count sets where the frame
    // resumes after the caption; an accented letter would otherwise widen the gap twice.
    int n = (int)wxString::FromUTF8(o.caption.c_str()).length();
    // The frame is drawn dark and then light, one pixel down and right, which gives an etched
    // groove. Its top edge has a gap for the caption, estimated at 5 pixels a character: with ix =
    // 3 and 8 characters, the first pass draws 3 to 13 and resumes at 63, while the caption starts
    // at 18.
    for (int k = 0; k < 2; k++) {
        wxColour col = k ? c(240, 240, 240) : c(130, 130, 130);
        int l = ix + k, t = iy + 5 + k, r = w - ix - 1 + k, b = h - iy - 1 + k;
        line(dc, col, l, t, l + 10, t);
        line(dc, col, 5 * n + ix + 20, t, r, t);
        line(dc, col, r, t, r, b);
        line(dc, col, l, b, r, b);
        line(dc, col, l, t, l, b);
    }
    dc.SetFont(arial(12));
    bottomText(dc, o.caption, ix + 15, 14, c(paint::text(o.disabled)));
    if (o.pressed) {
        dc.SetPen(wxPen(*wxBLACK, 2));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(1, 1, w - 1, h - 1);
    } else {
        dottedOutline(dc, w, h, c(250, 250, 250));
    }
}

void tabsLikeness(wxDC &dc, const DesignerObject &o)
{
    std::string names[3];
    int n = paint::tabCount(o.caption, names);
    // A tab takes a third of the width however many there are, matching the three entries of
    // names. With w = 100 and one tab, the tab is 33 pixels wide and the rest of the strip keeps
    // showing the form's surface.
    int w = o.width, h = o.height, tw = w / 3;
    fill(dc, c(220, 220, 220), 0, 20, w, h);
    fill(dc, c(220, 220, 220), 0, 0, tw * n, 20);
    for (int i = 0; i < n; i++) {
        // The first tab stands as the front one; the others, with their labels, sit two pixels
        // lower.
        int off = i ? 2 : 0;
        if (i == 0)
            line(dc, c(240, 240, 240), 0, 0, 0, 20, 2);
        line(dc, c(240, 240, 240), tw * i, off, tw * (i + 1), off, 2);
        line(dc, c(130, 130, 130), tw * (i + 1), off, tw * (i + 1), 20);
        bottomText(dc, paint::tabLabel(names[i], tw), tw * i + 5, 15 + off,
                   c(paint::text(o.disabled)));
    }
    // The page's top edge starts at tw, past the first tab, so that tab and page run together as
    // one surface.
    line(dc, c(240, 240, 240), tw, 20, w, 20, 2);
    line(dc, c(240, 240, 240), 0, 20, 0, h, 2);
    line(dc, c(130, 130, 130), w - 1, 20, w - 1, h);
    line(dc, c(130, 130, 130), 0, h - 1, w, h - 1);
    if (o.pressed) {
        dc.SetPen(wxPen(*wxBLACK, 2));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(1, 1, w - 1, h - 1);
    }
}

// Drawn after the contents, so that long text disappears under the bars. The 20 by 20 corner where
// they would meet is left as it was: the form's surface for an Editor, whose field stops short of
// it, and the field colour for a Tree.
void mockBars(wxDC &dc, int w, int h, const wxColour &track)
{
    vbar(dc, w - 20, 0, w, h - 20, track);
    hbar(dc, 0, h - 20, w - 20, h, track);
}

} // namespace

// Draws with the object's top left corner at (0, 0). CheckBox, Radio, Text and Group do not fill
// their background, so the caller has to paint the surface beneath them first, as onPaint does
// with formUnder.
void paintLikeness(wxDC &dc, const DesignerObject &o, bool current)
{
    const int w = o.width, h = o.height;
    const bool d = o.disabled;
    // The font comes before the switch because several cases measure text with it. Browser,
    // Canvas, Tree and Group replace it with their own.
    dc.SetFont(wxFont(wxFontInfo(9).Family(wxFONTFAMILY_SWISS)));
    switch (o.code) {
    case Button: {
        fill(dc, c(paint::buttonFace(d)), 0, 0, w, h);
        wxCoord tw, th;
        wxString s = wxString::FromUTF8(o.caption.c_str());
        dc.GetTextExtent(s, &tw, &th);
        // The caption is centred across by its measured width, but down by a fixed 7 pixels, half
        // of an assumed 14-pixel line, and not by th.
        text(dc, o.caption, w / 2 - tw / 2, h / 2 - 7, c(paint::text(d)));
        line(dc, d ? c(150, 150, 150) : c(100, 100, 100), 1, h - 2, w - 1, h - 2);
        line(dc, d ? c(150, 150, 150) : c(100, 100, 100), w - 2, 1, w - 2, h - 1);
        line(dc, d ? c(170, 170, 170) : c(245, 245, 245), 1, 1, w - 2, 1);
        line(dc, d ? c(170, 170, 170) : c(245, 245, 245), 1, 1, 1, h - 2);
        dc.SetPen(wxPen(d ? c(160, 160, 160) : *wxBLACK));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(0, 0, w, h);
        break;
    }
    case Browser:
    case Canvas: {
        wxColour lines = o.code == Browser ? (d ? c(140, 140, 180) : c(190, 190, 220))
                                           : (d ? c(160, 140, 140) : c(210, 190, 190));
        fill(dc, d ? c(190, 190, 190) : c(240, 240, 240), 0, 0, w, h);
        // Each diagonal is drawn in two pieces that stop at 45 and resume at 55 percent, leaving
        // the middle free for the word. With w = 200 the pieces run from 0 to 90 and from 110 to
        // 200.
        line(dc, lines, 0, 0, (int)(0.45 * w), (int)(0.45 * h));
        line(dc, lines, (int)(0.55 * w), (int)(0.55 * h), w, h);
        line(dc, lines, 0, h, (int)(0.45 * w), (int)(0.55 * h));
        line(dc, lines, (int)(0.55 * w), (int)(0.45 * h), w, 0);
        dc.SetFont(arial(18));
        wxString s = o.code == Browser ? "BROWSER" : "CANVAS";
        wxCoord tw, th;
        dc.GetTextExtent(s, &tw, &th);
        dc.SetTextForeground(lines);
        dc.DrawText(s, w / 2 - tw / 2, (h - 18) / 2);
        break;
    }
    case CheckBox:
    case Radio: {
        dc.SetPen(wxPen(d ? c(160, 160, 160) : *wxBLACK));
        if (o.code == CheckBox) {
            dc.SetBrush(wxBrush(c(250, 250, 250)));
            dc.DrawRectangle(1, h / 2 - 7, 13, 13);
        } else {
            dc.SetBrush(*wxWHITE_BRUSH);
            dc.DrawEllipse(1, h / 2 - 7, 13, 13);
        }
        text(dc, o.caption, 16, h / 2 - 7, c(paint::text(d)));
        dottedOutline(dc, w, h, d ? c(160, 160, 160) : *wxWHITE);
        break;
    }
    case DropList:
        fill(dc, c(paint::whiteField(d)), 0, 0, w, h);
        bottomText(dc, paint::firstItem(o.caption), 10, h - 4, c(paint::text(d)));
        sunken(dc, w, h, c(240, 240, 240));
        // The arrow button lies inside the two-pixel rim that sunken has just drawn, hence the 2
        // at its top, right and bottom.
        raised(dc, w - 20, 2, w - 2, h - 2);
        triangle(dc, {w - 16, 8}, {w - 5, 8}, {w - 11, h - 9}, *wxBLACK);
        break;
    case Editor:
        fill(dc, c(paint::whiteField(d)), 0, 0, w - 20, h - 20);
        // The text width of w - 40 is what remains after the 20-pixel scroll bar and a margin of
        // 10 on either side.
        ellipsizedLines(dc, paint::withLineBreaks(o.caption), 10, 10, w - 40, c(paint::text(d)));
        mockBars(dc, w, h, c(235, 235, 235));
        break;
    case Input:
        fill(dc, c(paint::whiteField(d)), 0, 0, w, h);
        bottomText(dc, o.caption, 10, 18, c(paint::text(d)));
        sunken(dc, w, h);
        break;
    case List: {
        fill(dc, c(paint::whiteField(d)), 0, 0, w, h);
        int rows = paint::listRows(o.caption, h);
        std::string rest = o.caption;
        // Takes one item off the front of rest per row. For "a,b,c" the first pass draws "a" with
        // its lower edge at 15 and leaves "b,c". Without a comma, substr(0, npos) yields the whole
        // remainder and rest becomes empty.
        for (int i = 0; i < rows; i++) {
            size_t comma = rest.find(',');
            bottomText(dc, rest.substr(0, comma), 10, 15 * (i + 1), c(paint::text(d)));
            rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
        }
        sunken(dc, w, h);
        break;
    }
    case MultiList:
        fill(dc, c(paint::whiteField(d)), 0, 0, w, h);
        fill(dc, d ? c(180, 180, 180) : c(220, 220, 220), 0, 0, w, 20);
        line(dc, c(30, 30, 30), 0, 20, w, 20);
        for (int x = 80; x < w; x += 80) {
            line(dc, c(30, 30, 30), x, 0, x, 20);
            line(dc, c(220, 220, 220), x, 21, x, h);
        }
        // The header takes the first 20 pixels and has its own line at 20, so the row lines start
        // one row further down.
        for (int y = 40; y < h; y += 20)
            line(dc, c(220, 220, 220), 0, y, w, y);
        sunken(dc, w, h);
        break;
    case Progress:
        fill(dc, c(paint::whiteField(d)), 0, 0, w, h);
        // Blocks repeat every 11 pixels, 9 wide with a gap of 2, and the last is cut off at w - 2.
        // For w = 30 they cover 2 to 11, 13 to 22 and 24 to 28, the ends exclusive.
        for (int k = 0; 2 + 11 * k < w; k++) {
            int x0 = 2 + 11 * k, x1 = std::min(11 + 11 * k, w - 2);
            fill(dc, d ? c(150, 150, 150) : c(30, 200, 30), x0, 2, x1, h - 3);
            line(dc, d ? c(160, 160, 160) : c(200, 250, 200), x0, 2, x0, h - 3);
            line(dc, d ? c(160, 160, 160) : c(200, 250, 200), x0, 2, x1, 2);
            line(dc, d ? c(40, 40, 40) : c(40, 140, 40), x1 - 1, 2, x1 - 1, h - 3);
            line(dc, d ? c(40, 40, 40) : c(40, 140, 40), x0, h - 4, x1, h - 4);
        }
        line(dc, d ? c(140, 140, 140) : *wxWHITE, w - 2, 0, w - 2, h);
        dc.SetPen(wxPen(c(90, 90, 90)));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(0, 0, w, h);
        break;
    case Scroll:
        if (o.vertical)
            vbar(dc, 0, 0, w, h, c(235, 235, 235));
        else
            hbar(dc, 0, 0, w, h, c(235, 235, 235));
        break;
    case Text:
        // Ellipsizing limits the width of a line but not the number of lines, so clipping holds
        // back those that run past the bottom. The region has to be lifted before the dotted
        // outline, which lies on the edge pixels it excludes.
        dc.SetClippingRegion(1, 1, std::max(w - 2, 1), std::max(h - 2, 1));
        ellipsizedLines(dc, paint::withLineBreaks(o.caption), 1, 1, w - 2, c(paint::text(d)));
        dc.DestroyClippingRegion();
        dottedOutline(dc, w, h, d ? c(160, 160, 160) : *wxWHITE);
        break;
    case Tree: {
        fill(dc, c(paint::whiteField(d)), 0, 0, w, h);
        wxPen dotted(c(160, 160, 160), 1, wxPENSTYLE_DOT);
        dc.SetPen(dotted);
        dc.DrawLine(10, 10, 10, h);
        dc.SetFont(wxFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS)));
        // A branch with its three twigs takes 80 pixels, so h = 200 gives branches at 10, 90 and
        // 170. The twigs of the last may run past the bottom, where the DC or the scroll bar hides
        // them.
        for (int k = 0; 10 + 80 * k < h; k++) {
            int y = 10 + 80 * k;
            // Selected again on each pass, since the box and the minus sign of the previous branch
            // left other pens in the DC.
            dc.SetPen(dotted);
            dc.DrawLine(15, y, 20, y);
            dc.DrawLine(30, y + 8, 30, y + 60);
            for (int t = 1; t <= 3; t++)
                dc.DrawLine(30, y + 20 * t, 40, y + 20 * t);
            dc.SetPen(wxPen(c(160, 160, 160)));
            dc.SetBrush(wxBrush(d ? c(190, 190, 190) : *wxWHITE));
            dc.DrawRectangle(5, y - 5, 10, 10);
            line(dc, d ? c(160, 160, 160) : *wxBLACK, 7, y, 13, y);
            text(dc, "Branch-" + std::to_string(k), 23, y - 6, c(paint::text(d)));
            for (int t = 0; t < 3; t++)
                text(dc, "Twig-" + std::to_string(t), 43, y + 14 + 20 * t - 6, c(paint::text(d)));
        }
        mockBars(dc, w, h, c(240, 240, 240));
        break;
    }
    case Group:
        groupLikeness(dc, o);
        break;
    case Tab:
        tabsLikeness(dc, o);
        break;
    // A code without a likeness of its own still gets a plain face, so the object stays visible
    // and can be grabbed.
    default:
        fill(dc, c(paint::buttonFace(d)), 0, 0, w, h);
    }
    (void)current;
}

namespace {

// Works on the pixels of the finished picture, and the order counts: the cross and the selected
// mark come before the inversion and are inverted with the object, while the handles come after it
// and stay black with a white rim. The image must measure exactly o.width by o.height.
void overlays(wxImage &img, const DesignerObject &o, bool current)
{
    const int w = o.width, h = o.height;
    // Drops points outside the image, so the marks and handles of a very small object need no size
    // checks of their own.
    auto put = [&](int x, int y, const Rgb &v) {
        if (x >= 0 && y >= 0 && x < w && y < h)
            img.SetRGB(x, y, (unsigned char)v.r, (unsigned char)v.g, (unsigned char)v.b);
    };
    auto square = [&](int x0, int y0, int size, const Rgb &v) {
        for (int y = y0; y < y0 + size; y++)
            for (int x = x0; x < x0 + size; x++)
                put(x, y, v);
    };
    // Two strokes seven pixels wide, each doubled downwards by t. In a 100 by 100 object one rises
    // from (90, 85) to (96, 79) and the other falls from (90, 79) to (96, 85).
    if (!o.visible) /* the red cross */
        for (int i = 0; i <= 6; i++)
            for (int t = 0; t < 2; t++) {
                put(w - 10 + i, h - 15 - i + t, paint::hiddenMark);
                put(w - 10 + i, h - 21 + i + t, paint::hiddenMark);
            }
    if (o.selected) {
        square(w - 20, 5, 5, paint::selectedMark);
        unsigned char *p = img.GetData();
        // wxImage keeps three bytes per pixel without row padding, so one loop over w * h * 3
        // bytes reaches the whole picture.
        for (int i = 0; i < w * h * 3; i++)
            p[i] = (unsigned char)(255 - p[i]);
    }
    if (current) {
        int l = 2, t = 2, r = w - 2, b = h - 2, mx = (l + r) / 2, my = (t + b) / 2;
        // The two arrays are read in pairs: four corners, then the middles of the top, bottom,
        // left and right edges. The handles are 10 pixels square and lie 2 inside the edge; for w
        // = 100 their left sides are at 2, 45 and 88.
        int xs[] = {l, r - 10, l, r - 10, mx - 5, mx - 5, l, r - 10};
        int ys[] = {t, t, b - 10, b - 10, t, b - 10, my - 5, my - 5};
        for (int k = 0; k < 8; k++) {
            square(xs[k], ys[k], 10, {255, 255, 255});
            square(xs[k] + 1, ys[k] + 1, 8, {0, 0, 0});
        }
    }
}

} // namespace

// The object is kept by pointer and read afresh in each handler, so it must live as long as its
// window. wxWANTS_CHARS brings the window keys that dialog navigation would otherwise take.
DesignerWindow::DesignerWindow(FormPanel *form, DesignerObject *o)
    : wxWindow(form, wxID_ANY, wxPoint(o->x, o->y), wxSize(o->width, o->height),
               wxBORDER_NONE | wxWANTS_CHARS),
      object(o), form_(form)
{
    // Tells wxWidgets not to erase the background first; onPaint covers the whole window, and an
    // erase before it would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &DesignerWindow::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &DesignerWindow::onMouse, this);
    Bind(wxEVT_LEFT_UP, &DesignerWindow::onMouse, this);
    Bind(wxEVT_LEFT_DCLICK, &DesignerWindow::onMouse, this);
    Bind(wxEVT_MOTION, &DesignerWindow::onMouse, this);
    Bind(wxEVT_KEY_UP, &DesignerWindow::onKeyUp, this);
    Bind(wxEVT_KILL_FOCUS, &DesignerWindow::onKillFocus, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &DesignerWindow::onCaptureLost, this);
}

void DesignerWindow::onPaint(wxPaintEvent &)
{
    // Created before the early return, because a paint handler has to make a wxPaintDC even when
    // it draws nothing; on Windows the area would otherwise stay invalid and paint events keep
    // coming.
    wxPaintDC pdc(this);
    const DesignerObject &o = *object;
    if (o.width <= 0 || o.height <= 0)
        return;
    wxBitmap bmp(o.width, o.height, 24);
    {
        // The inner block ends the memory DC's hold on the bitmap before ConvertToImage reads it.
        wxMemoryDC dc(bmp);
        formUnder(dc, o, form_->studio->form.gridSize);
        paintLikeness(dc, o, false);
    }
    wxImage img = bmp.ConvertToImage();
    overlays(img, o, form_->studio->form.current == object);
    pdc.DrawBitmap(wxBitmap(img), 0, 0);
    // Drawn straight on the window after the overlays, so this border stays black on a selected
    // object too.
    if (border_) {
        pdc.SetPen(*wxBLACK_PEN);
        pdc.SetBrush(*wxTRANSPARENT_BRUSH);
        pdc.DrawRectangle(0, 0, o.width, o.height);
    }
}

static Cursor toCursor(int mode) { return cursorOfHitMode(mode); }

static wxStockCursor stock(Cursor c)
{
    switch (c) {
    case Cursor::SizeWE: return wxCURSOR_SIZEWE;
    case Cursor::SizeNS: return wxCURSOR_SIZENS;
    case Cursor::SizeNWSE: return wxCURSOR_SIZENWSE;
    case Cursor::SizeNESW: return wxCURSOR_SIZENESW;
    default: return wxCURSOR_SIZING;
    }
}

void DesignerWindow::onMouse(wxMouseEvent &e)
{
    FormEditor &f = form_->studio->form;
    DesignerObject *o = object;
    /* the point in the object's client area as the model has it */
    wxPoint at = form_->ScreenToClient(ClientToScreen(e.GetPosition()));
    // The point is taken through the form and then made relative to the model's position, not the
    // window's. With the pointer at 50 in the form, o->x = 40 and a border of 1, at.x is 9.
    at.x -= o->x + border_;
    at.y -= o->y + border_;
    const wxPoint formPoint = form_->ScreenToClient(ClientToScreen(e.GetPosition()));
    if (e.GetEventType() == wxEVT_LEFT_DOWN) {
        // Remembers where the press happened, so that moveTo can tell a click without motion from
        // a drag.
        dragAt_ = formPoint;
        f.objectPress(o, at.x, at.y, e.ControlDown());
        SetFocus();
        /* the drag's motions and release come through the form */
        form_->beginObjectDrag(this);
        form_->notePress(this, e);
        Refresh();
    } else if (e.GetEventType() == wxEVT_MOTION) {
        if (o->pressed) /* a motion the form's capture did not take */
            return;
        SetCursor(wxCursor(stock(toCursor(hitMode(at.x, at.y, o->width, o->height)))));
        f.objectMove(o, at.x, at.y);
    } else if (e.GetEventType() == wxEVT_LEFT_UP) {
        // The last move has to reach the model before the release ends the drag.
        moveTo(formPoint, at.x, at.y);
        release(at.x, at.y);
    } else if (e.GetEventType() == wxEVT_LEFT_DCLICK) {
        f.current = o;
        form_->studio->runEventsDialog();
    }
}

// Handles the drag events that the form receives while it holds the mouse. The point comes in form
// coordinates, and the cursor is set on the form because the pointer may be outside this window.
void DesignerWindow::dragEvent(wxMouseEvent &e, const wxPoint &formPoint)
{
    FormEditor &f = form_->studio->form;
    DesignerObject *o = object;
    wxPoint at(formPoint.x - o->x - border_, formPoint.y - o->y - border_);
    if (o->pressed)
        form_->SetCursor(wxCursor(stock(toCursor(o->hitMode))));
    /* the release ends the drag where the button went up: a loaded display
       may have merged the last motions into it */
    if (e.GetEventType() == wxEVT_LEFT_UP)
        moveTo(formPoint, at.x, at.y);
    else if (o->pressed) {
        // Kept up to date with each motion, so that a release at the same spot adds no further
        // move.
        dragAt_ = formPoint;
        f.objectMove(o, at.x, at.y);
    }
    if (e.GetEventType() == wxEVT_LEFT_UP)
        release(at.x, at.y);
}

/* The release's own move, for motions a loaded display merged into it:
   only when the pointer went up somewhere else than the drag last saw it,
   since a resize step moves the grabbed edge by a pixel more than the
   pointer went (a click on a handle had resized the object) */
void DesignerWindow::moveTo(const wxPoint &formPoint, int x, int y)
{
    if (object->pressed && formPoint != dragAt_)
        form_->studio->form.objectMove(object, x, y);
}

// border_ is more than a drawing flag: onMouse and dragEvent subtract it from the pointer
// position, so switching it shifts the coordinates given to the model by one pixel.
void DesignerWindow::setPressedBorder(bool on)
{
    border_ = on ? 1 : 0;
    Refresh();
}

// Ends the form's drag and any capture even when the object is not pressed; the model, stacking
// and state file follow just for a pressed one. onKillFocus calls it with (0, 0), having no
// pointer position.
void DesignerWindow::release(int x, int y)
{
    form_->endObjectDrag(this);
    // ReleaseMouse asserts when the window does not hold the capture, which is the case while the
    // form has the drag.
    if (HasCapture())
        ReleaseMouse();
    if (!object->pressed)
        return;
    form_->studio->form.objectRelease(object, x, y);
    // Restacking and the state file come after objectRelease so that they see the result of the
    // drag.
    form_->studio->restack();
    form_->studio->writeState("release");
    form_->Refresh();
    Refresh();
}

void DesignerWindow::onKeyUp(wxKeyEvent &e)
{
    if (e.GetKeyCode() == WXK_DELETE || e.GetKeyCode() == WXK_BACK) {
        /* the window goes with its object: finish on the frame */
        StudioHost *s = form_->studio;
        // The lambda holds the host and not this window, which may be gone by the time it runs.
        // The state is written after the deletion to show its outcome.
        s->CallAfter([s] { s->form.deleteSelected(); s->writeState("delete"); });
        return;
    }
    if (e.GetKeyCode() != WXK_CONTROL)
        e.Skip();
}

void DesignerWindow::onKillFocus(wxFocusEvent &e)
{
    // A press must not outlive the focus, or later motions would still count as part of the drag.
    if (object->pressed)
        release(0, 0);
    e.Skip();
}

void DesignerWindow::onCaptureLost(wxMouseCaptureLostEvent &)
{
    // Does not go through release: the capture is already lost, so there is nothing to give back,
    // just the form's drag and the model's press to end.
    form_->endObjectDrag(this);
    if (object->pressed) {
        form_->studio->form.objectRelease(object, 0, 0);
        Refresh();
    }
}

} // namespace studio
