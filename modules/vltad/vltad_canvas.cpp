/*
 * vltad_canvas: the canvas functions. The same functions draw on the
 * off-screen canvases of the run (found first by id) and on the canvas
 * objects of open windows. Positions are mapped to pixels when the canvas
 * has user coordinates and then truncated toward zero; sizes are scaled
 * without the offset. Angles are percentages of a full turn, clockwise
 * from the top. Window canvases draw plain (no anti-aliasing, opaque)
 * unless tad_highquality is set; off-screen canvases always anti-alias
 * with the alpha of tad_transparency.
 */
#include <math.h>

#include "vltad.h"
#include "vltad_msgs.h"

/* ---- The store ------------------------------------------------------------------------------ */

CBitmapCanvas::~CBitmapCanvas()
{
    if (image)
        tk_canvas_delete(image);
}

tad_canvasstore::~tad_canvasstore()
{
    for (auto &c : canvases)
        delete c.second;
    for (auto &i : winimages)
        tk_image_delete(i.second);
    for (auto &i : offimages)
        tk_image_delete(i.second);
}

tad_canvasstore *tad_canvases(void *libctx) { return &((CTADContext *)libctx)->canvases; }

CBitmapCanvas *tad_findcanvas(void *libctx, int id)
{
    auto &m = tad_canvases(libctx)->canvases;
    auto it = m.find(id);
    return it == m.end() ? nullptr : it->second;
}

int tad_createcanvas_offscreen(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    int w = TRNM_POP_INT(ctx), h = TRNM_POP_INT(ctx);
    if (tad_findcanvas(libctx, id))
        return TRNM_RT_OK;
    std::string why;
    if (!tk_start(&why)) {
        tad_error(ctx, TADMSG_COULD_NOT_CREATE_CANVAS, id, why.c_str());
        return TRNM_RT_OK;
    }
    CBitmapCanvas *c = new CBitmapCanvas;
    c->width = w;
    c->height = h;
    c->image = tk_canvas_new(w, h);
    tad_canvases(libctx)->canvases[id] = c;
    return TRNM_RT_OK;
}

/* ---- Finding the canvas --------------------------------------------------------------------- */

/* The canvas an operation goes to, with its mapping, quality and alpha. */
struct target {
    tk_canvas *canvas = nullptr;
    tk_ctl *ctl = nullptr; /* a window canvas */
    tk_mapping *map = nullptr;
    bool offscreen = false;
    bool aa = false;
    int alpha = 255;

    int px(double x) const { return (int)(map->on ? x * map->sx + map->ox : x); }
    int py(double y) const { return (int)(map->on ? y * map->sy + map->oy : y); }
    int sw(double w) const { return (int)(map->on ? w * map->sx : w); }
    int sh(double h) const { return (int)(map->on ? h * map->sy : h); }
    tk_pen pen(int colour) const { return tk_pen{colour, alpha, aa}; }
};

static bool find_target(TRNMcontext *ctx, void *libctx, int id, target *t)
{
    CTADContext *tc = (CTADContext *)libctx;
    if (CBitmapCanvas *c = tad_findcanvas(libctx, id)) {
        t->canvas = c->image;
        t->map = &c->mapping;
        t->offscreen = true;
        t->aa = true;
        t->alpha = tc->transparency;
        return t->canvas != nullptr;
    }
    tk_ctl *ctl = tad_control(ctx, tad_gui(libctx), id, "canvas", false);
    if (!ctl)
        return false;
    t->ctl = ctl;
    t->canvas = tk_canvas_of(ctl);
    t->map = tk_canvas_mapping(ctl);
    t->aa = tc->highquality;
    t->alpha = tc->highquality ? tc->transparency : 255;
    return t->canvas != nullptr;
}

/* Pops the id and finds its canvas. */
static bool pop_target(TRNMcontext *ctx, void *libctx, target *t)
{
    return find_target(ctx, libctx, TRNM_POP_INT(ctx), t);
}

/* ---- Functions ------------------------------------------------------------------------------ */

int tad_canvaserase(TRNMcontext *ctx, void *libctx)
{
    target t;
    bool ok = pop_target(ctx, libctx, &t);
    int colour = TRNM_POP_INT(ctx);
    if (ok)
        tk_draw_erase(t.canvas, colour);
    return TRNM_RT_OK;
}

int tad_canvasrefresh(TRNMcontext *ctx, void *libctx)
{
    target t;
    if (pop_target(ctx, libctx, &t) && t.ctl)
        tk_canvas_show(t.ctl);
    return TRNM_RT_OK;
}

int tad_canvasmap(TRNMcontext *ctx, void *libctx)
{
    target t;
    bool ok = pop_target(ctx, libctx, &t);
    double v[8];
    for (double &d : v)
        d = TRNM_POP_REAL(ctx);
    if (!ok)
        return TRNM_RT_OK;
    /* pixel x1, y1, x2, y2, user x1, y1, x2, y2 */
    t.map->sx = (v[2] - v[0]) / (v[6] - v[4]);
    t.map->ox = v[0] - v[4] * t.map->sx;
    t.map->sy = (v[3] - v[1]) / (v[7] - v[5]);
    t.map->oy = v[1] - v[5] * t.map->sy;
    t.map->on = true;
    return TRNM_RT_OK;
}

int tad_canvasunmap(TRNMcontext *ctx, void *libctx)
{
    target t;
    if (pop_target(ctx, libctx, &t))
        t.map->on = false;
    return TRNM_RT_OK;
}

/* Stores the image under the name in the map of the canvas's kind. */
static void store_image(void *libctx, const target &t, const std::string &name, tk_image *img)
{
    auto &m = t.offscreen ? tad_canvases(libctx)->offimages : tad_canvases(libctx)->winimages;
    auto it = m.find(name);
    if (it != m.end()) {
        tk_image_delete(it->second);
        m.erase(it);
    }
    m[name] = img;
}

int tad_canvassaveimage_area(TRNMcontext *ctx, void *libctx)
{
    target t;
    bool ok = pop_target(ctx, libctx, &t);
    double x1 = TRNM_POP_REAL(ctx), y1 = TRNM_POP_REAL(ctx);
    double x2 = TRNM_POP_REAL(ctx), y2 = TRNM_POP_REAL(ctx);
    std::string name = tad_popstring(ctx);
    if (ok)
        store_image(libctx, t, name,
                    tk_image_copy(t.canvas, t.px(x1), t.py(y1), t.sw(x2 - x1), t.sh(y2 - y1)));
    return TRNM_RT_OK;
}

int tad_canvassaveimage_file(TRNMcontext *ctx, void *libctx)
{
    target t;
    bool ok = pop_target(ctx, libctx, &t);
    std::string file = tad_popstring(ctx);
    std::string name = tad_popstring(ctx);
    if (!ok)
        return TRNM_RT_OK;
    tk_image *img = tk_image_load(file);
    /* a window canvas takes the close box for a file it cannot read */
    if (!img && !t.offscreen)
        img = tk_image_closebox();
    store_image(libctx, t, name, img);
    return TRNM_RT_OK;
}

static void draw_line(TRNMcontext *ctx, void *libctx, bool haswidth)
{
    target t;
    bool ok = pop_target(ctx, libctx, &t);
    double x1 = TRNM_POP_REAL(ctx), y1 = TRNM_POP_REAL(ctx);
    double x2 = TRNM_POP_REAL(ctx), y2 = TRNM_POP_REAL(ctx);
    int colour = TRNM_POP_INT(ctx);
    int width = haswidth ? TRNM_POP_INT(ctx) : 1;
    if (ok)
        tk_draw_line(t.canvas, t.px(x1), t.py(y1), t.px(x2), t.py(y2), width, t.pen(colour));
}

int tad_canvasdrawline(TRNMcontext *c, void *l)
{
    draw_line(c, l, false);
    return TRNM_RT_OK;
}

int tad_canvasdrawline_width(TRNMcontext *c, void *l)
{
    draw_line(c, l, true);
    return TRNM_RT_OK;
}

int tad_canvasdrawpoint(TRNMcontext *ctx, void *libctx)
{
    target t;
    bool ok = pop_target(ctx, libctx, &t);
    double x = TRNM_POP_REAL(ctx), y = TRNM_POP_REAL(ctx);
    int colour = TRNM_POP_INT(ctx);
    if (ok)
        tk_draw_point(t.canvas, t.px(x), t.py(y), colour);
    return TRNM_RT_OK;
}

/* x, y, width, height of a box, mapped. */
struct box {
    int x, y, w, h;
};
static box pop_box(TRNMcontext *ctx, const target &t)
{
    double x = TRNM_POP_REAL(ctx), y = TRNM_POP_REAL(ctx);
    double w = TRNM_POP_REAL(ctx), h = TRNM_POP_REAL(ctx);
    if (!t.map)
        return box{0, 0, 0, 0};
    return box{t.px(x), t.py(y), t.sw(w), t.sh(h)};
}

int tad_canvasdrawrectangle(TRNMcontext *ctx, void *libctx)
{
    target t;
    bool ok = pop_target(ctx, libctx, &t);
    box b = pop_box(ctx, t);
    int colour = TRNM_POP_INT(ctx);
    tk_pen fill = t.pen(colour);
    if (ok)
        tk_draw_rect(t.canvas, b.x, b.y, b.w, b.h, nullptr, &fill);
    return TRNM_RT_OK;
}

int tad_canvasdrawbox(TRNMcontext *ctx, void *libctx)
{
    target t;
    bool ok = pop_target(ctx, libctx, &t);
    box b = pop_box(ctx, t);
    int outline = TRNM_POP_INT(ctx), fill = TRNM_POP_INT(ctx);
    tk_pen o = t.pen(outline), f = t.pen(fill);
    if (ok)
        tk_draw_rect(t.canvas, b.x, b.y, b.w, b.h, &o, &f);
    return TRNM_RT_OK;
}

int tad_canvasdrawellipse(TRNMcontext *ctx, void *libctx)
{
    target t;
    bool ok = pop_target(ctx, libctx, &t);
    box b = pop_box(ctx, t);
    int outline = TRNM_POP_INT(ctx), fill = TRNM_POP_INT(ctx);
    tk_pen o = t.pen(outline), f = t.pen(fill);
    if (ok)
        tk_draw_ellipse(t.canvas, b.x, b.y, b.w, b.h, &o, &f);
    return TRNM_RT_OK;
}

/* The start angle and the sweep of an arc in radians. Plain: from the
 * directions of the start and end points (whole pixels), always
 * clockwise, a full turn when they coincide; anti-aliased: from the
 * percentages, a negative sweep counter-clockwise. */
static void arc_angles(const target &t, const box &b, double s, double d, double *a1,
                       double *sweep)
{
    if (t.aa) {
        *a1 = (s / 100 * 360 - 90) * M_PI / 180;
        *sweep = d / 100 * 360 * M_PI / 180;
        return;
    }
    double t1 = s / 100 * 6.283 - 1.57, t2 = t1 + d / 100 * 6.283;
    double cx = b.x + b.w / 2.0, cy = b.y + b.h / 2.0;
    int sx = (int)(cx + b.w * cos(t1)), sy = (int)(cy + b.h * sin(t1));
    int ex = (int)(cx + b.w * cos(t2)), ey = (int)(cy + b.h * sin(t2));
    /* the directions as angles of the ellipse's own parameter */
    double p1 = atan2((sy - cy) * b.w, (sx - cx) * b.h);
    double p2 = atan2((ey - cy) * b.w, (ex - cx) * b.h);
    double sw = p2 - p1;
    while (sw <= 1e-9)
        sw += 2 * M_PI;
    if (sx == ex && sy == ey)
        sw = 2 * M_PI;
    *a1 = p1;
    *sweep = sw;
}

static void draw_arc(TRNMcontext *ctx, void *libctx, tk_arckind kind)
{
    target t;
    bool ok = pop_target(ctx, libctx, &t);
    box b = pop_box(ctx, t);
    double s = TRNM_POP_REAL(ctx), d = TRNM_POP_REAL(ctx);
    int outline = TRNM_POP_INT(ctx);
    int fill = kind == TK_ARC ? 0 : TRNM_POP_INT(ctx);
    if (!ok || (kind == TK_CHORD && t.offscreen))
        return; /* an off-screen canvas draws no chords */
    if (kind == TK_CHORD) {
        t.aa = false; /* chords have the plain form only */
        t.alpha = 255;
    }
    double a1, sweep;
    arc_angles(t, b, s, d, &a1, &sweep);
    tk_pen o = t.pen(outline), f = t.pen(fill);
    if (kind == TK_ARC) {
        tk_draw_arc(t.canvas, TK_ARC, b.x, b.y, b.w, b.h, a1, sweep, &o, nullptr);
        return;
    }
    /* a pie: filled (its radii outlined only in the plain form), then its arc */
    tk_draw_arc(t.canvas, kind, b.x, b.y, b.w, b.h, a1, sweep, t.aa && kind == TK_PIE ? nullptr : &o,
                &f);
    if (kind == TK_PIE)
        tk_draw_arc(t.canvas, TK_ARC, b.x, b.y, b.w, b.h, a1, sweep, &o, nullptr);
}

int tad_canvasdrawarc(TRNMcontext *c, void *l)
{
    draw_arc(c, l, TK_ARC);
    return TRNM_RT_OK;
}

int tad_canvasdrawpie(TRNMcontext *c, void *l)
{
    draw_arc(c, l, TK_PIE);
    return TRNM_RT_OK;
}

int tad_canvasdrawchord(TRNMcontext *c, void *l)
{
    draw_arc(c, l, TK_CHORD);
    return TRNM_RT_OK;
}

/* The text's corner by the alignment bits: 9 centres both ways; else 1
 * centres, or 16 without 4 right-aligns, horizontally; 8 centres, or 2
 * bottom-aligns, vertically. Window canvases in the plain form round the
 * halves toward zero. */
static void draw_text(TRNMcontext *ctx, void *libctx, bool full)
{
    target t;
    bool ok = pop_target(ctx, libctx, &t);
    double x = TRNM_POP_REAL(ctx), y = TRNM_POP_REAL(ctx);
    std::string text = tad_popstring(ctx);
    int colour = TRNM_POP_INT(ctx);
    int size = 10, align = 9;
    std::string font = "times";
    if (full) {
        size = TRNM_POP_INT(ctx);
        align = TRNM_POP_INT(ctx);
        font = tad_popstring(ctx);
    }
    if (!ok)
        return;
    double px = t.px(x), py = t.py(y), w = 0, h = 0;
    tk_text_extent(t.canvas, text, font, size, &w, &h);
    bool exact = t.offscreen;
    auto half = [&](double v) { return exact ? v / 2 : (double)((int)v / 2); };
    if (!exact) {
        w = (int)w;
        h = (int)h;
    }
    if (align == 9) {
        px -= half(w);
        py -= half(h);
    } else {
        if (align & 1)
            px -= half(w);
        else if ((align & 16) && !(align & 4))
            px -= w;
        if (align & 8)
            py -= half(h);
        else if (align & 2)
            py -= h;
    }
    if (t.aa && !t.offscreen)
        px -= 2;
    tk_draw_text(t.canvas, px, py, text, font, size, t.pen(colour));
}

int tad_canvasdrawtext(TRNMcontext *c, void *l)
{
    draw_text(c, l, false);
    return TRNM_RT_OK;
}

int tad_canvasdrawtext_full(TRNMcontext *c, void *l)
{
    draw_text(c, l, true);
    return TRNM_RT_OK;
}

/* An image file, or a named image ("tadimg:" and its name) of the
 * canvas's kind; names not stored draw nothing. */
static void draw_image(TRNMcontext *ctx, void *libctx, bool boxed)
{
    target t;
    bool ok = pop_target(ctx, libctx, &t);
    double x = TRNM_POP_REAL(ctx), y = TRNM_POP_REAL(ctx), w = 0, h = 0;
    if (boxed) {
        w = TRNM_POP_REAL(ctx);
        h = TRNM_POP_REAL(ctx);
    }
    std::string file = tad_popstring(ctx);
    if (!ok)
        return;
    tk_image *img = nullptr;
    bool named = file.compare(0, 7, "tadimg:") == 0;
    if (named) {
        auto &m = t.offscreen ? tad_canvases(libctx)->offimages : tad_canvases(libctx)->winimages;
        auto it = m.find(file.substr(7));
        if (it == m.end() || !it->second)
            return;
        img = it->second;
    } else if (!(img = tk_image_load(file))) {
        return;
    }
    int iw, ih;
    tk_image_size(img, &iw, &ih);
    int dx = t.px(x), dy = t.py(y);
    if (!boxed) {
        /* own size; a named image of a window canvas is copied by the scale */
        int dw = named && !t.offscreen ? t.sw(iw) : iw, dh = named && !t.offscreen ? t.sh(ih) : ih;
        tk_draw_image(t.canvas, img, dx, dy, dw, dh, named ? 255 : t.alpha, t.offscreen);
    } else if (named && !t.offscreen && (int)w == iw && (int)h == ih) {
        /* the same size: a plain copy of the mapped size */
        tk_draw_image(t.canvas, img, dx, dy, t.sw(w), t.sh(h), 255, false);
    } else {
        /* named images are drawn opaque; files with the alpha */
        tk_draw_image(t.canvas, img, dx, dy, t.sw(w), t.sh(h), named ? 255 : t.alpha, true);
    }
    if (!named)
        tk_image_delete(img);
}

int tad_canvasdrawimage_box(TRNMcontext *c, void *l)
{
    draw_image(c, l, true);
    return TRNM_RT_OK;
}

int tad_canvasdrawimage_at(TRNMcontext *c, void *l)
{
    draw_image(c, l, false);
    return TRNM_RT_OK;
}

/* The values of an array's existing entries, in the runtime's order. */
static std::vector<double> array_values(TRNMarray a)
{
    std::vector<double> out;
    int dim = vltad_ni->TRNMgetarrdim(a);
    std::vector<int> idx((size_t)(dim > 0 ? dim : 1));
    for (int r = vltad_ni->TRNMgetfirstarrtruentry(a, idx.data()); r == 0;
         r = vltad_ni->TRNMgetnextarrtruentry(a, idx.data())) {
        TRNMcell v;
        v.r = 0;
        vltad_ni->TRNMgetarrval(a, idx.data(), &v);
        out.push_back(v.r);
    }
    return out;
}

int tad_canvasdrawpolygon(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    TRNMarray xa = TRNM_POP_REF(ctx), ya = TRNM_POP_REF(ctx);
    int outline = TRNM_POP_INT(ctx), fill = TRNM_POP_INT(ctx);
    if (!xa || !ya) {
        tad_error(ctx, TADMSG_COORDINATE_ARRAYS_ARE_NOT);
        return TRNM_RT_OK;
    }
    int dim = vltad_ni->TRNMgetarrdim(xa), n = vltad_ni->TRNMgetarrsize(xa);
    if (dim != vltad_ni->TRNMgetarrdim(ya) || n != vltad_ni->TRNMgetarrsize(ya) || n <= 2) {
        tad_error(ctx,
                  TADMSG_COORDINATE_ARRAYS_MUST_HAVE);
        return TRNM_RT_OK;
    }
    std::vector<TRNMset> xs((size_t)dim), ys((size_t)dim);
    vltad_ni->TRNMgetarrsets(xa, xs.data());
    vltad_ni->TRNMgetarrsets(ya, ys.data());
    if (xs != ys) {
        tad_error(ctx, TADMSG_COORDINATE_ARRAYS_MUST_BE);
        return TRNM_RT_OK;
    }
    std::vector<double> xv = array_values(xa), yv = array_values(ya);
    target t;
    if (!find_target(ctx, libctx, id, &t))
        return TRNM_RT_OK;
    std::vector<std::pair<int, int>> pts;
    for (size_t i = 0; i < xv.size() && i < yv.size(); i++)
        pts.emplace_back(t.px(xv[i]), t.py(yv[i]));
    tk_pen o = t.pen(outline), f = t.pen(fill);
    tk_draw_polygon(t.canvas, pts, &o, &f);
    return TRNM_RT_OK;
}
