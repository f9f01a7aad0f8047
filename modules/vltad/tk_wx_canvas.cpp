/*
 * tk_wx_canvas: canvases on wxWidgets. Every canvas draws into an image
 * of its own through a graphics context made for the one call: a window
 * canvas into an opaque image of its client size (made anew, white, at
 * every size change) that its paint copies to the screen in one go; an
 * off-screen canvas into an image with alpha, transparent black at first.
 * Named images are images too. Strokes are drawn half a pixel in, so that
 * a line of width 1 at whole coordinates covers one row of pixels.
 */
#include <wx/wx.h>
#include <wx/artprov.h>
#include <wx/dcbuffer.h>
#include <wx/graphics.h>

#include <math.h>

#include <memory>

#include "tk_thread.h"
#include "tk_wx.h"
#include "tk_wxshared.h"

// Keeps the pixels of each canvas in a wxImage and draws into it from the toolkit's thread,
// whether the canvas belongs to a window or stands alone. A drawing call opens a painter on the
// image, builds a path or sets a font, and lets the painter's end write the result back; erase and
// point write the pixels directly. Drawing changes the image, not the screen: tk_canvas_show then
// makes a window canvas paint itself. Results come back through locals captured by reference, so
// the code needs tk_on_gui to finish the body before it returns.
struct tk_canvas {
    // Not IsOk while the canvas has no area; the drawing calls test for that and do nothing.
    wxImage img;
    bool offscreen = false;
};

namespace {

// Red sits in the lowest byte: 0x123456 gives red 0x56, green 0x34, blue 0x12. Alpha is clamped to
// 0..255 before the cast, which would otherwise wrap 256 to 0.
wxColour colour_of(int bgr, int alpha)
{
    return wxColour(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF,
                    (unsigned char)(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha));
}

class TkCanvas : public wxWindow {
  public:
    TkCanvas(wxWindow *p, const tk_ctlspec &s)
        : wxWindow(p, wxID_ANY, wxPoint(s.x, s.y), wxSize(s.w, s.h), wxFULL_REPAINT_ON_RESIZE)
    {
        // The toolkit leaves the background alone, so nothing flashes between an erase and the
        // copy in on_paint.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &TkCanvas::on_paint, this);
        Bind(wxEVT_SIZE, &TkCanvas::on_size, this);
        // Makes the first image at once, so that drawing works before a size event arrives.
        renew();
    }
    tk_canvas canvas;

    /* Everything drawn before a size change is lost. */
    void renew()
    {
        wxSize sz = GetClientSize();
        if (sz.x <= 0 || sz.y <= 0) {
            canvas.img = wxImage();
            return;
        }
        // The new memory is not cleared, since SetRGB fills all of it next.
        canvas.img = wxImage(sz.x, sz.y, false);
        canvas.img.SetRGB(wxRect(0, 0, sz.x, sz.y), 255, 255, 255);
    }
    void on_size(wxSizeEvent &e)
    {
        // A size event that leaves the client size as it was must not wipe the picture.
        if (!canvas.img.IsOk() || canvas.img.GetSize() != GetClientSize())
            renew();
        e.Skip();
    }
    void on_paint(wxPaintEvent &)
    {
        // The paint DC is made even without an image: a paint handler has to create one, or the
        // window may stay marked as needing paint.
        wxPaintDC dc(this);
        if (canvas.img.IsOk())
            dc.DrawBitmap(wxBitmap(canvas.img), 0, 0);
    }
};

/* A graphics context on the canvas's image for one call; written back
 * into the image when it goes. */
struct painter {
    std::unique_ptr<wxGraphicsContext> gc;
    // Leaves gc empty for a null canvas or one without an image. Callers must test the painter
    // before using it, as the other methods dereference gc unchecked.
    explicit painter(tk_canvas *c, bool aa)
    {
        if (c && c->img.IsOk())
            gc.reset(wxGraphicsContext::Create(c->img));
        if (gc)
            gc->SetAntialiasMode(aa ? wxANTIALIAS_DEFAULT : wxANTIALIAS_NONE);
    }
    explicit operator bool() const { return (bool)gc; }
    // Butt caps end a line exactly at its end points, with no extra half width. A null pen selects
    // no outline.
    void pen(const tk_pen *p, double width = 1)
    {
        if (p)
            gc->SetPen(gc->CreatePen(
                wxGraphicsPenInfo(colour_of(p->colour, p->alpha), width).Cap(wxCAP_BUTT)));
        else
            gc->SetPen(wxNullGraphicsPen);
    }
    void brush(const tk_pen *p)
    {
        gc->SetBrush(p ? wxBrush(colour_of(p->colour, p->alpha)) : *wxTRANSPARENT_BRUSH);
    }
    void stroke(const wxGraphicsPath &path, const tk_pen *p, double width = 1)
    {
        if (!p)
            return;
        // The state is saved around the half-pixel shift so that later fills are not moved too. A
        // line at y = 5 with width 1 would cover 4.5 to 5.5, half of two rows; shifted, it covers
        // 5 to 6, which is row 5.
        gc->PushState();
        gc->Translate(0.5, 0.5);
        pen(p, width);
        gc->StrokePath(path);
        gc->PopState();
    }
    void fill(const wxGraphicsPath &path, const tk_pen *p)
    {
        if (!p)
            return;
        gc->SetPen(wxNullGraphicsPen);
        brush(p);
        // With the odd-even rule, an area that a self-crossing outline encloses twice stays empty,
        // such as the middle of a five-pointed star.
        gc->FillPath(path, wxODDEVEN_RULE);
    }
};

// A null pen asks for nothing, so a shape without outline or fill pen is decided by the other one.
bool aa_of(const tk_pen *a, const tk_pen *b) { return (a && a->aa) || (b && b->aa); }

TkCanvas *canvas_of(tk_ctl *ctl) { return dynamic_cast<TkCanvas *>(ctl->w); }

/* An elliptic arc in the box (x, y, w, h) from a1 by sweep, positive
 * clockwise on the screen; pie: from the centre; chord: closed. */
wxGraphicsPath arc_path(wxGraphicsContext *gc, tk_arckind k, int x, int y, int w, int h,
                        double a1, double sweep)
{
    // The arc is built on the unit circle and stretched afterwards, which gives ellipses from a
    // circular arc. Angles are in radians and grow clockwise, because y runs downwards.
    wxGraphicsPath unit = gc->CreatePath();
    if (k == TK_PIE)
        unit.MoveToPoint(0, 0);
    else
        unit.MoveToPoint(cos(a1), sin(a1));
    unit.AddArc(0, 0, 1, a1, a1 + sweep, sweep >= 0);
    if (k != TK_ARC)
        unit.CloseSubpath();
    // The scale acts on the points first, then the move to the centre. For x = 10 and w = 40 the
    // unit x of -1 becomes 10 and 1 becomes 50. Transforming the path rather than the context
    // keeps the pen's width even.
    wxGraphicsMatrix m = gc->CreateMatrix();
    m.Translate(x + w / 2.0, y + h / 2.0);
    m.Scale(w / 2.0, h / 2.0);
    unit.Transform(m);
    return unit;
}

} // namespace

wxWindow *tk_wx_make_canvas(wxWindow *parent, const tk_ctlspec &spec)
{
    return new TkCanvas(parent, spec);
}

tk_mapping *tk_canvas_mapping(tk_ctl *ctl) { return &ctl->mapping; }

// The result points into the window object, which owns it: it must not go to tk_canvas_delete and
// is dead once the control is destroyed. It stays the same through size changes, as renew replaces
// just the image. Null if the control is no canvas.
tk_canvas *tk_canvas_of(tk_ctl *ctl)
{
    tk_canvas *c = nullptr;
    tk_on_gui([&] {
        if (TkCanvas *t = canvas_of(ctl))
            c = &t->canvas;
    });
    return c;
}

// The caller owns the result and frees it with tk_canvas_delete. A width or height of zero or less
// still gives a canvas, but one without an image.
tk_canvas *tk_canvas_new(int w, int h)
{
    tk_canvas *c = new tk_canvas;
    c->offscreen = true;
    tk_on_gui([&] {
        tk_wx_imagehandlers();
        if (w <= 0 || h <= 0)
            return;
        c->img = wxImage(w, h, true);
        c->img.InitAlpha();
        // InitAlpha starts out opaque, so the alpha is cleared by hand to make the canvas
        // transparent.
        memset(c->img.GetAlpha(), 0, (size_t)w * (size_t)h);
    });
    return c;
}

void tk_canvas_delete(tk_canvas *c)
{
    tk_on_gui([&] { delete c; });
}

void tk_canvas_show(tk_ctl *ctl)
{
    tk_on_gui([&] {
        ctl->w->Refresh(true);
        // Refresh merely marks the window; Update paints it now, so the drawing is visible before
        // the caller goes on.
        ctl->w->Update();
    });
}

/* ---- Drawing -------------------------------------------------------------------------------- */

void tk_draw_erase(tk_canvas *c, int colour)
{
    tk_on_gui([&] {
        if (!c->img.IsOk())
            return;
        int w = c->img.GetWidth(), h = c->img.GetHeight();
        c->img.SetRGB(wxRect(0, 0, w, h), colour & 0xFF, (colour >> 8) & 0xFF,
                      (colour >> 16) & 0xFF);
        // Erasing makes an off-screen canvas opaque, including the parts that were transparent.
        if (c->img.HasAlpha())
            memset(c->img.GetAlpha(), 255, (size_t)w * (size_t)h);
    });
}

void tk_draw_point(tk_canvas *c, int x, int y, int colour)
{
    tk_on_gui([&] {
        // SetRGB relies on coordinates inside the image, so points outside are dropped here. The
        // pixel is replaced, without blending or anti-aliasing.
        if (!c->img.IsOk() || x < 0 || y < 0 || x >= c->img.GetWidth() || y >= c->img.GetHeight())
            return;
        c->img.SetRGB(x, y, colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
        if (c->img.HasAlpha())
            c->img.SetAlpha(x, y, 255);
    });
}

void tk_draw_line(tk_canvas *c, int x1, int y1, int x2, int y2, int width, const tk_pen &p)
{
    tk_on_gui([&] {
        painter g(c, p.aa);
        if (!g)
            return;
        wxGraphicsPath path = g.gc->CreatePath();
        path.MoveToPoint(x1, y1);
        path.AddLineToPoint(x2, y2);
        // A width of zero or less is drawn as 1.
        g.stroke(path, &p, width > 0 ? width : 1);
    });
}

/* Fills, then outlines, the shape that add puts into a new path; the
 * context is anti-aliased when either pen asks for it. */
template <class Add>
static void draw_shape(tk_canvas *c, const tk_pen *outline, const tk_pen *fill, Add add)
{
    tk_on_gui([&] {
        painter g(c, aa_of(outline, fill));
        if (!g)
            return;
        wxGraphicsPath path = g.gc->CreatePath();
        add(path);
        // The fill is not shifted but the stroke is. A rectangle at x = 10 with w = 30 fills
        // columns 10 to 39, while its outline runs on columns 10 and 40 and so spans 31.
        g.fill(path, fill);
        g.stroke(path, outline);
    });
}

void tk_draw_rect(tk_canvas *c, int x, int y, int w, int h, const tk_pen *outline,
                  const tk_pen *fill)
{
    draw_shape(c, outline, fill, [&](wxGraphicsPath &path) { path.AddRectangle(x, y, w, h); });
}

void tk_draw_ellipse(tk_canvas *c, int x, int y, int w, int h, const tk_pen *outline,
                     const tk_pen *fill)
{
    draw_shape(c, outline, fill, [&](wxGraphicsPath &path) { path.AddEllipse(x, y, w, h); });
}

void tk_draw_arc(tk_canvas *c, tk_arckind k, int x, int y, int w, int h, double a1, double sweep,
                 const tk_pen *outline, const tk_pen *fill)
{
    tk_on_gui([&] {
        painter g(c, aa_of(outline, fill));
        if (!g)
            return;
        // Filling joins the ends of an open TK_ARC by a straight line, but its outline stays open.
        g.fill(arc_path(g.gc.get(), k, x, y, w, h, a1, sweep), fill);
        g.stroke(arc_path(g.gc.get(), k, x, y, w, h, a1, sweep), outline);
    });
}

void tk_draw_polygon(tk_canvas *c, const std::vector<std::pair<int, int>> &pts,
                     const tk_pen *outline, const tk_pen *fill)
{
    tk_on_gui([&] {
        painter g(c, aa_of(outline, fill));
        // The test for an empty list guards pts[0] below.
        if (!g || pts.empty())
            return;
        wxGraphicsPath path = g.gc->CreatePath();
        path.MoveToPoint(pts[0].first, pts[0].second);
        for (size_t i = 1; i < pts.size(); i++)
            path.AddLineToPoint(pts[i].first, pts[i].second);
        path.CloseSubpath();
        g.fill(path, fill);
        g.stroke(path, outline);
    });
}

static wxFont font_of(const std::string &name, int size)
{
    return wxFont(wxFontInfo(size > 0 ? size : 1).FaceName(tk_wxs(name)));
}

void tk_text_extent(tk_canvas *c, const std::string &text, const std::string &font, int size,
                    double *w, double *h)
{
    *w = *h = 0;
    tk_on_gui([&] {
        painter g(c, true);
        if (!g)
            return;
        g.gc->SetFont(font_of(font, size), *wxBLACK);
        wxString t = tk_wxs(text);
        // Tabs become eight spaces here and in tk_draw_text alike; change both together, or
        // measured and drawn widths part.
        t.Replace("\t", "        ");
        g.gc->GetTextExtent(t, w, h);
    });
}

void tk_draw_text(tk_canvas *c, double x, double y, const std::string &text,
                  const std::string &font, int size, const tk_pen &p)
{
    tk_on_gui([&] {
        painter g(c, p.aa);
        if (!g)
            return;
        g.gc->SetFont(font_of(font, size), colour_of(p.colour, p.alpha));
        wxString t = tk_wxs(text);
        t.Replace("\t", "        ");
        g.gc->DrawText(t, x, y);
    });
}

/* ---- Images --------------------------------------------------------------------------------- */

tk_image *tk_image_load(const std::string &file)
{
    tk_image *img = nullptr;
    tk_on_gui([&] {
        // The handlers must be registered before LoadFile, which otherwise cannot read formats
        // such as PNG or JPEG.
        tk_wx_imagehandlers();
        wxImage i;
        wxLogNull quiet; /* a file that is no image draws nothing, silently */
        if (!file.empty() && wxFileExists(tk_wxs(file)) &&
            i.LoadFile(tk_wxs(file)) && i.GetWidth() > 0 && i.GetHeight() > 0)
            img = new tk_image{i};
    });
    return img;
}

tk_image *tk_image_copy(tk_canvas *c, int x, int y, int w, int h)
{
    tk_image *img = nullptr;
    tk_on_gui([&] {
        if (!c->img.IsOk() || w <= 0 || h <= 0)
            return;
        // GetSubImage needs a rectangle inside the image. On a 100 by 100 canvas, a copy of (90,
        // -5, 20, 20) is cut to (90, 0, 10, 15) and pasted at (0, 5) of a 20 by 20 area.
        wxRect r = wxRect(x, y, w, h).Intersect(wxRect(c->img.GetSize()));
        if (r.width <= 0 || r.height <= 0)
            return;
        /* the area's own size; what lies outside the canvas is transparent
         * (off-screen) or black (window) */
        wxImage area(w, h, true);
        if (c->img.HasAlpha()) {
            area.InitAlpha();
            memset(area.GetAlpha(), 0, (size_t)w * (size_t)h);
        }
        area.Paste(c->img.GetSubImage(r), r.x - x, r.y - y);
        img = new tk_image{area};
    });
    return img;
}

// Null when the art provider has no such picture; otherwise the caller owns the new image.
tk_image *tk_image_closebox()
{
    tk_image *img = nullptr;
    tk_on_gui([&] {
        wxBitmap b = wxArtProvider::GetBitmap(wxART_CLOSE, wxART_OTHER, wxSize(16, 16));
        if (b.IsOk())
            img = new tk_image{b.ConvertToImage()};
    });
    return img;
}

void tk_image_size(tk_image *img, int *w, int *h)
{
    *w = img ? img->img.GetWidth() : 0;
    *h = img ? img->img.GetHeight() : 0;
}

void tk_draw_image(tk_canvas *c, tk_image *img, int x, int y, int w, int h, int alpha, bool smooth)
{
    tk_on_gui([&] {
        if (!img || !img->img.IsOk())
            return;
        painter g(c, true);
        if (!g)
            return;
        // wxImage objects share their pixels when assigned, so a real copy is needed before the
        // alpha is changed; otherwise the named image would fade with each drawing.
        wxImage i = img->img.Copy();
        if (alpha < 255) {
            if (!i.HasAlpha())
                i.InitAlpha();
            unsigned char *a = i.GetAlpha();
            size_t n = (size_t)i.GetWidth() * (size_t)i.GetHeight();
            for (size_t k = 0; k < n; k++)
                a[k] = (unsigned char)(a[k] * (alpha < 0 ? 0 : alpha) / 255);
        }
        // Without smoothing, a stretched image keeps hard pixel edges.
        g.gc->SetInterpolationQuality(smooth ? wxINTERPOLATION_BEST : wxINTERPOLATION_NONE);
        g.gc->DrawBitmap(g.gc->CreateBitmapFromImage(i), x, y, w, h);
    });
}

// The format comes from type, not from the file name's ending. False for an unknown type, a canvas
// without an image or a failed write.
bool tk_canvas_save(tk_canvas *c, const std::string &file, const std::string &type)
{
    bool ok = false;
    tk_on_gui([&] {
        tk_wx_imagehandlers();
        wxBitmapType t = tk_wx_imagetype(type);
        if (t == wxBITMAP_TYPE_INVALID || !c->img.IsOk())
            return;
        ok = tk_wx_saveimage(c->img, file, t);
    });
    return ok;
}
