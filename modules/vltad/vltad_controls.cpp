/*
 * vltad_controls: the functions every object understands (focus, redraw,
 * enabling, visibility, text, position, name, mouse position, screenshot,
 * lookup by name) and those of check boxes, drop-down lists and editors.
 * A change made while the object's window is closed stays in the object
 * and shows when the window opens.
 */
#include <stdio.h>
#include <strings.h>

#include <algorithm>

#include "vltad.h"
#include "vltad_msgs.h"

static CXMLDialog *open_window(CGUIContext *gui, int id)
{
    auto it = gui->open.find(id);
    return it == gui->open.end() || !it->second || !it->second->win ? nullptr : it->second;
}

/* The own window exists and the parent window is open. */
static bool shown(CGUIContext *gui, CGUINode *o)
{
    return o->ownwin && o->parent && open_window(gui, o->parent->id);
}

/* ---- General -------------------------------------------------------------------------------- */

int tad_setfocus(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    if (tk_ctl *c = tad_control(ctx, tad_gui(libctx), id, "", false))
        tk_control_setfocus(c);
    return TRNM_RT_OK;
}

int tad_refresh(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    if (tk_ctl *c = tad_control(ctx, tad_gui(libctx), id, "", false))
        tk_control_refresh(c);
    return TRNM_RT_OK;
}

/* The object's enabled flag stays: the window makes the control with it
 * when it opens again. */
int tad_enable(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    bool on = TRNM_POP_INT(ctx) != 0;
    if (tk_ctl *c = tad_control(ctx, tad_gui(libctx), id, "", false))
        tk_control_enable(c, on);
    return TRNM_RT_OK;
}

int tad_setvisible(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    int flag = TRNM_POP_INT(ctx);
    CGUINode *o = tad_object(ctx, tad_gui(libctx), id);
    if (!o)
        return TRNM_RT_OK;
    if (o->ownwin)
        tk_control_show(o->ownwin, flag == 1);
    else
        tad_error(ctx, TADMSG_OBJECT_WITH_ID_MUST, id);
    return TRNM_RT_OK;
}

int tad_settext(TRNMcontext *ctx, void *libctx)
{
    CGUIContext *gui = tad_gui(libctx);
    int id = TRNM_POP_INT(ctx);
    std::string text = tad_popstring(ctx);
    CGUINode *o = tad_object(ctx, gui, id);
    if (!o)
        return TRNM_RT_OK;
    o->caption = text;
    if (shown(gui, o))
        tad_updatecontrol(o);
    return TRNM_RT_OK;
}

int tad_setpos(TRNMcontext *ctx, void *libctx)
{
    CGUIContext *gui = tad_gui(libctx);
    int id = TRNM_POP_INT(ctx);
    int x = TRNM_POP_INT(ctx), y = TRNM_POP_INT(ctx);
    int w = TRNM_POP_INT(ctx), h = TRNM_POP_INT(ctx);
    CGUINode *o = tad_object(ctx, gui, id);
    if (!o)
        return TRNM_RT_OK;
    o->x = x;
    o->y = y;
    o->width = w;
    o->height = h;
    if (o->kind == "window") {
        if (CXMLDialog *d = open_window(gui, id))
            tk_window_place(d->win, x, y, w, h, true);
    } else if (shown(gui, o)) {
        tad_updatecontrol(o);
        tk_control_refresh(o->ownwin);
        /* an editor keeps the line it was scrolled to */
        if (o->kind == "editor")
            tk_editor_scrollto(o->ownwin, o->scrollpos);
    }
    return TRNM_RT_OK;
}

int tad_setname(TRNMcontext *ctx, void *libctx)
{
    CGUIContext *gui = tad_gui(libctx);
    int id = TRNM_POP_INT(ctx);
    std::string name = tad_popstring(ctx);
    CGUINode *o = tad_object(ctx, gui, id);
    if (!o)
        return TRNM_RT_OK;
    o->name = name;
    if (shown(gui, o))
        tad_updatecontrol(o);
    return TRNM_RT_OK;
}

/* By the id, or seen from inside by the negated id. */
static int get_rect(TRNMcontext *ctx, void *libctx, int which)
{
    CGUIContext *gui = tad_gui(libctx);
    int id = TRNM_POP_INT(ctx);
    bool inside = false;
    CGUINode *o = tad_findobject(gui, id);
    if (!o && (o = tad_findobject(gui, -id)))
        inside = true;
    if (!o) {
        tad_error(ctx, TADMSG_COULD_NOT_FIND_OBJECT, id);
        TRNM_PUSH_INT(ctx, -1);
        return TRNM_RT_OK;
    }
    int r[4] = {o->x, o->y, o->width, o->height};
    CXMLDialog *d = o->kind == "window" ? open_window(gui, o->id) : nullptr;
    if (d) {
        tk_window_rect(d->win, inside, &r[0], &r[1], &r[2], &r[3]);
        if (!inside) {
            o->x = r[0];
            o->y = r[1];
            o->width = r[2];
            o->height = r[3];
        }
    }
    TRNM_PUSH_INT(ctx, r[which]);
    return TRNM_RT_OK;
}

int tad_getx(TRNMcontext *c, void *l) { return get_rect(c, l, 0); }
int tad_gety(TRNMcontext *c, void *l) { return get_rect(c, l, 1); }
int tad_getw(TRNMcontext *c, void *l) { return get_rect(c, l, 2); }
int tad_geth(TRNMcontext *c, void *l) { return get_rect(c, l, 3); }

static int get_mouse(TRNMcontext *ctx, void *libctx, bool wanty)
{
    CGUIContext *gui = tad_gui(libctx);
    int id = TRNM_POP_INT(ctx);
    int x = -1, y = -1;
    CGUINode *o = tad_object(ctx, gui, id);
    if (o && o->kind == "window") {
        if (CXMLDialog *d = open_window(gui, id))
            tk_window_mouse(d->win, &x, &y);
        else
            tad_error(ctx, TADMSG_WINDOW_WITH_ID_IS, id);
    } else if (o) {
        if (o->ownwin)
            tk_control_mouse(o->ownwin, &x, &y);
        else
            tad_error(ctx, TADMSG_OBJECT_WITH_ID_MUST, id);
    }
    TRNM_PUSH_INT(ctx, wanty ? y : x);
    return TRNM_RT_OK;
}

int tad_getmousex(TRNMcontext *c, void *l) { return get_mouse(c, l, false); }
int tad_getmousey(TRNMcontext *c, void *l) { return get_mouse(c, l, true); }

int tad_getid(TRNMcontext *ctx, void *libctx)
{
    CGUIContext *gui = tad_gui(libctx);
    std::string name = tad_popstring(ctx);
    int winid = TRNM_POP_INT(ctx);
    if (name.empty())
        return TRNM_RT_ERROR;
    CGUINode *w = tad_findobject(gui, winid);
    if (!w)
        w = tad_findobject(gui, -winid);
    if (!w) {
        tad_error(ctx, TADMSG_COULD_NOT_FIND_WINDOW, winid);
        TRNM_PUSH_INT(ctx, -1);
        return TRNM_RT_OK;
    }
    int found = -1;
    for (CGUINode *c : w->children)
        if (strcasecmp(c->name.c_str(), name.c_str()) == 0)
            found = c->id;
    if (found == -1)
        tad_error(ctx, TADMSG_COULD_NOT_FIND_WINDOW_2,
                  name.c_str(), winid);
    TRNM_PUSH_INT(ctx, found);
    return TRNM_RT_OK;
}

/* The image type of a file name by its last extension, "" for none of
 * the five. */
static std::string image_type(const std::string &file)
{
    size_t dot = file.rfind('.');
    if (dot == std::string::npos)
        return "";
    std::string ext = file.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    static const char *const known[] = {"bmp", "gif", "jpg", "png", "tiff"};
    for (const char *k : known)
        if (ext == k)
            return ext;
    return "";
}

int tad_savescreenshot(TRNMcontext *ctx, void *libctx)
{
    CGUIContext *gui = tad_gui(libctx);
    int id = TRNM_POP_INT(ctx);
    std::string file = tad_popstring(ctx);
    if (CBitmapCanvas *c = tad_findcanvas(libctx, id)) {
        if (file.empty())
            tad_error(ctx, TADMSG_FILE_NAME_GIVEN_TO);
        else if (!image_type(file).empty())
            tk_canvas_save(c->image, file, image_type(file));
        return TRNM_RT_OK;
    }
    CGUINode *o = tad_object(ctx, gui, id);
    if (!o)
        return TRNM_RT_OK;
    if (file.empty()) {
        tad_error(ctx, TADMSG_FILE_NAME_GIVEN_TO);
        return TRNM_RT_OK;
    }
    CXMLDialog *d = o->kind == "window" ? open_window(gui, id) : nullptr;
    if (!d && !o->ownwin) {
        tad_error(ctx, TADMSG_OBJECT_WITH_ID_MUST_2, id);
        return TRNM_RT_OK;
    }
    std::string type = image_type(file);
    if (type.empty()) {
        tad_error(ctx, TADMSG_FILE_GIVEN_TO_TADSAVESCREENSHOT);
        return TRNM_RT_OK;
    }
    bool ok = d ? tk_window_capture(d->win, file, type) : tk_control_capture(o->ownwin, file, type);
    if (!ok)
        tad_error(ctx, TADMSG_TADSAVESCREENSHOT_COULD_NOT_SAVE);
    return TRNM_RT_OK;
}

/* ---- Check boxes ---------------------------------------------------------------------------- */

int tad_checksetstate(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    int state = TRNM_POP_INT(ctx);
    if (tk_ctl *c = tad_control(ctx, tad_gui(libctx), id, "check", true))
        tk_check_set(c, state);
    return TRNM_RT_OK;
}

int tad_checked_get(TRNMcontext *ctx, void *libctx, const char *kind)
{
    int id = TRNM_POP_INT(ctx);
    tk_ctl *c = tad_control(ctx, tad_gui(libctx), id, kind, true);
    TRNM_PUSH_INT(ctx, c && tk_check_get(c) == 1 ? 1 : 0);
    return TRNM_RT_OK;
}

int tad_checkgetstate(TRNMcontext *ctx, void *libctx)
{
    return tad_checked_get(ctx, libctx, "check");
}

/* ---- Drop-down lists ------------------------------------------------------------------------ */

int tad_droplistadd(TRNMcontext *ctx, void *libctx)
{
    return tad_items_add(ctx, libctx, "droplist");
}

int tad_droplistselect(TRNMcontext *ctx, void *libctx)
{
    return tad_items_select(ctx, libctx, "droplist");
}

int tad_droplistgetsel(TRNMcontext *ctx, void *libctx)
{
    return tad_items_getsel(ctx, libctx, "droplist");
}

int tad_droplistshow(TRNMcontext *ctx, void *libctx)
{
    return tad_items_show(ctx, libctx, "droplist");
}

/* ---- Editors -------------------------------------------------------------------------------- */

int tad_editorsettext(TRNMcontext *ctx, void *libctx)
{
    CGUIContext *gui = tad_gui(libctx);
    int id = TRNM_POP_INT(ctx);
    std::string text = tad_popstring(ctx);
    CGUINode *o = tad_object(ctx, gui, id);
    if (!o)
        return TRNM_RT_OK;
    /* an empty text empties the control but keeps the caption */
    if (!text.empty())
        o->caption = text;
    if (tk_ctl *c = tad_control(ctx, gui, id, "editor", false))
        tk_control_settext(c, text);
    return TRNM_RT_OK;
}

static void add_text(TRNMcontext *ctx, void *libctx, int id, const std::string &text, bool scroll)
{
    CGUIContext *gui = tad_gui(libctx);
    CGUINode *o = nullptr;
    tk_ctl *c = tad_control(ctx, gui, id, "editor", true, &o);
    if (!c)
        return;
    std::string add;
    for (char ch : text) {
        if (ch == '\n')
            add += '\r';
        add += ch;
    }
    o->caption = tk_control_text(c) + add;
    tk_control_settext(c, o->caption);
    if (scroll)
        o->scrollpos = tk_editor_scrollend(c);
    tk_control_refresh(c);
}

int tad_editoraddtext(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    std::string text = tad_popstring(ctx);
    add_text(ctx, libctx, id, text, false);
    return TRNM_RT_OK;
}

int tad_editoraddtext_scroll(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    std::string text = tad_popstring(ctx);
    bool scroll = TRNM_POP_INT(ctx) != 0;
    add_text(ctx, libctx, id, text, scroll);
    return TRNM_RT_OK;
}

int tad_editorgettext(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    tk_ctl *c = tad_control(ctx, tad_gui(libctx), id, "editor", true);
    tad_pushstring(ctx, c ? tk_control_text(c) : TAD_ERRTEXT);
    return TRNM_RT_OK;
}

int tad_editorload(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    std::string file = tad_popstring(ctx);
    CGUINode *o = nullptr;
    if (!tad_control(ctx, tad_gui(libctx), id, "editor", true, &o))
        return TRNM_RT_OK;
    FILE *f = file.empty() ? nullptr : fopen(file.c_str(), "rb");
    if (!f) {
        tad_error(ctx, TADMSG_FILE_COULD_NOT_BE, file.c_str());
        return TRNM_RT_OK;
    }
    /* each block up to its first NUL byte */
    std::string text;
    char buf[2048];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, std::find(buf, buf + n, '\0') - buf);
    fclose(f);
    o->caption = text;
    tad_updatecontrol(o);
    return TRNM_RT_OK;
}

int tad_editorsave(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    std::string file = tad_popstring(ctx);
    tk_ctl *c = tad_control(ctx, tad_gui(libctx), id, "editor", true);
    if (!c)
        return TRNM_RT_OK;
    std::string text = tk_control_text(c);
    FILE *f = file.empty() ? nullptr : fopen(file.c_str(), "wb");
    if (!f) {
        tad_error(ctx, TADMSG_FILE_COULD_NOT_BE, file.c_str());
        return TRNM_RT_OK;
    }
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    if (fclose(f) != 0 || !ok)
        tad_error(ctx, TADMSG_FILE_COULD_NOT_BE_2, file.c_str());
    return TRNM_RT_OK;
}

int tad_editorscrollv(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    int lines = TRNM_POP_INT(ctx);
    CGUINode *o = nullptr;
    tk_ctl *c = tad_control(ctx, tad_gui(libctx), id, "editor", true, &o);
    if (!c)
        return TRNM_RT_OK;
    int p = tk_editor_topline(c);
    o->scrollpos = p + lines;
    tk_editor_scrollto(c, o->scrollpos);
    return TRNM_RT_OK;
}
