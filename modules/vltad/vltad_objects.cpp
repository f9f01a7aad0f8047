/*
 * vltad_objects: the objects and groups of a GUI context. The creation
 * functions register window and control objects (a control is made on the
 * screen at once when its window is open, else when the window opens),
 * TADdestroy unregisters an object, and the group functions move, show
 * and enable sets of objects together.
 */
#include <algorithm>
#include <strings.h>

#include "vltad.h"
#include "vltad_msgs.h"

/* ---- Creation ------------------------------------------------------------------------------- */

bool tad_addobject(TRNMcontext *ctx, CGUIContext *gui, CGUINode *obj)
{
    if (tad_findobject(gui, obj->id)) {
        tad_error(ctx, TADMSG_AN_OBJECT_WITH_ID, obj->id);
        delete obj;
        return false;
    }
    obj->kind = "window";
    obj->ctrlid = gui->nextctrlid++;
    gui->byctrl[obj->ctrlid] = obj;
    gui->objects[obj->id] = obj;
    obj->parent = gui->root;
    gui->root->children.push_back(obj);
    return true;
}

void tad_createcontrol(TRNMcontext *ctx, CGUIContext *gui, int winid, const char *kind,
                       CGUINode *obj)
{
    if (tad_findobject(gui, obj->id)) {
        tad_error(ctx, TADMSG_AN_OBJECT_WITH_ID, obj->id);
        delete obj;
        return;
    }
    obj->kind = kind;
    obj->ctrlid = gui->nextctrlid++;
    gui->byctrl[obj->ctrlid] = obj;
    gui->objects[obj->id] = obj;
    CGUINode *win = tad_findobject(gui, winid);
    if (!win) {
        tad_error(ctx, TADMSG_COULD_NOT_FIND_PARENT, winid);
        return;
    }
    if (win->kind != "window") {
        tad_error(ctx, TADMSG_THE_SPECIFIED_PARENT_WITH, win->id);
        return;
    }
    obj->parent = win;
    win->children.push_back(obj);
    auto it = gui->open.find(winid);
    if (it != gui->open.end() && it->second && it->second->win)
        tad_makecontrol(it->second, obj);
}

/* Pops id, x, y, width and height into a new object. */
static CGUINode *pop_node(TRNMcontext *ctx)
{
    CGUINode *o = new CGUINode;
    o->id = TRNM_POP_INT(ctx);
    o->x = TRNM_POP_INT(ctx);
    o->y = TRNM_POP_INT(ctx);
    o->width = TRNM_POP_INT(ctx);
    o->height = TRNM_POP_INT(ctx);
    return o;
}

static void pop_caption(TRNMcontext *ctx, CGUINode *o)
{
    const char *c = tad_popstring(ctx);
    if (*c)
        o->caption = tad_todisplay(c);
}

int tad_createwindow(TRNMcontext *ctx, void *libctx)
{
    CGUINode *o = pop_node(ctx);
    pop_caption(ctx, o);
    tad_addobject(ctx, tad_gui(libctx), o);
    return TRNM_RT_OK;
}

/* A control: window id, the rectangle, then the further arguments. */
enum extra { NONE, CAPTION, CAPTION_FLAG, FLAG };

static int create(TRNMcontext *ctx, void *libctx, const char *kind, extra what)
{
    int winid = TRNM_POP_INT(ctx);
    CGUINode *o = pop_node(ctx);
    if (what == CAPTION || what == CAPTION_FLAG)
        pop_caption(ctx, o);
    if (what == CAPTION_FLAG || what == FLAG)
        o->option = TRNM_POP_INT(ctx) != 0;
    tad_createcontrol(ctx, tad_gui(libctx), winid, kind, o);
    return TRNM_RT_OK;
}

int tad_createcanvas(TRNMcontext *c, void *l) { return create(c, l, "canvas", NONE); }
int tad_createlist(TRNMcontext *c, void *l) { return create(c, l, "list", CAPTION); }
int tad_createlist_sorted(TRNMcontext *c, void *l) { return create(c, l, "list", CAPTION_FLAG); }
int tad_createinput(TRNMcontext *c, void *l) { return create(c, l, "input", CAPTION); }
int tad_createeditor(TRNMcontext *c, void *l) { return create(c, l, "editor", CAPTION); }
int tad_createtext(TRNMcontext *c, void *l) { return create(c, l, "text", CAPTION); }
int tad_createmultilist(TRNMcontext *c, void *l) { return create(c, l, "multilist", NONE); }
int tad_createbutton(TRNMcontext *c, void *l) { return create(c, l, "button", CAPTION); }
int tad_createcheck(TRNMcontext *c, void *l) { return create(c, l, "check", CAPTION); }
int tad_createradio(TRNMcontext *c, void *l) { return create(c, l, "radio", CAPTION); }
int tad_creategroup(TRNMcontext *c, void *l) { return create(c, l, "group", CAPTION); }
int tad_createtab(TRNMcontext *c, void *l) { return create(c, l, "tab", CAPTION); }
int tad_createprogress(TRNMcontext *c, void *l) { return create(c, l, "progress", NONE); }
int tad_createbrowser(TRNMcontext *c, void *l) { return create(c, l, "browser", CAPTION); }
int tad_createdroplist(TRNMcontext *c, void *l) { return create(c, l, "droplist", CAPTION); }
int tad_createdroplist_sorted(TRNMcontext *c, void *l)
{
    return create(c, l, "droplist", CAPTION_FLAG);
}
int tad_createscrollbar(TRNMcontext *c, void *l) { return create(c, l, "scrollbar", FLAG); }
int tad_createtree(TRNMcontext *c, void *l) { return create(c, l, "tree", NONE); }

/* The tabs of a set: each element and a new line. */
int tad_createtab_set(TRNMcontext *ctx, void *libctx)
{
    int winid = TRNM_POP_INT(ctx);
    CGUINode *o = pop_node(ctx);
    TRNMset set = TRNM_POP_REF(ctx);
    for (const std::string &t : tad_setstrings(ctx, set))
        o->caption += tad_todisplay(t) + "\n";
    if (o->caption.empty()) {
        tad_error(ctx, TADMSG_AT_LEAST_ONE_TAB, o->id);
        delete o;
        return TRNM_RT_OK;
    }
    tad_createcontrol(ctx, tad_gui(libctx), winid, "tab", o);
    return TRNM_RT_OK;
}

/* ---- Groups ---------------------------------------------------------------------------------- */

static bool within(const CGUIGroup *g, const CGUINode *o)
{
    return o->x >= g->left && o->y >= g->top && o->x + o->width <= g->left + g->width &&
           o->y + o->height <= g->top + g->height;
}

static bool strictly_inside(const CGUIGroup *g, const CGUINode *o)
{
    return o->x > g->left && o->y > g->top && o->x + o->width < g->left + g->width &&
           o->y + o->height < g->top + g->height;
}

static void apply_state(int state, bool *flag)
{
    if (state == 1)
        *flag = true;
    else if (state == 0)
        *flag = false;
}

void tad_groupbounds(CGUIGroup *g)
{
    if (g->members.empty())
        return;
    g->left = g->top = -1;
    g->width = g->height = 0;
    for (CGUINode *m : g->members) {
        if (g->left == -1) {
            g->left = m->x;
            g->width = m->width;
        } else if (m->x < g->left) {
            g->width += g->left - m->x;
            g->left = m->x;
        }
        if (g->top == -1) {
            g->top = m->y;
            g->height = m->height;
        } else if (m->y < g->top) {
            g->height += g->top - m->y;
            g->top = m->y;
        }
        if (m->x + m->width > g->left + g->width)
            g->width = m->x + m->width - g->left;
        if (m->y + m->height > g->top + g->height)
            g->height = m->y + m->height - g->top;
        apply_state(g->enastate, &m->enabled);
        apply_state(g->visstate, &m->visible);
    }
}

static CGUIGroup *find_group(CGUIContext *gui, int id, bool negated)
{
    auto it = gui->groups.find(id);
    if (it == gui->groups.end() && negated)
        it = gui->groups.find(-id);
    return it == gui->groups.end() ? nullptr : it->second;
}

/* The groups that report a missing group with the disbanding message. */
static CGUIGroup *valid_group(TRNMcontext *ctx, CGUIContext *gui, int id)
{
    CGUIGroup *g = find_group(gui, id, false);
    if (!g)
        tad_error(ctx, TADMSG_A_NON_VALID_GROUP);
    return g;
}

static CGUINode *find_either(CGUIContext *gui, int id)
{
    CGUINode *o = tad_findobject(gui, id);
    return o ? o : tad_findobject(gui, -id);
}

int tad_groupcreate(TRNMcontext *ctx, void *libctx)
{
    CGUIContext *gui = tad_gui(libctx);
    std::vector<int> ids = tad_setints(ctx, TRNM_POP_REF(ctx));
    if (ids.empty()) {
        tad_error(ctx, TADMSG_THERE_MUST_BE_AT);
        TRNM_PUSH_INT(ctx, -1);
        return TRNM_RT_OK;
    }
    CGUIGroup *g = new CGUIGroup;
    g->id = gui->nextctrlid++;
    g->name = "Group_" + std::to_string(g->id);
    gui->groups[g->id] = g;
    for (int id : ids) {
        CGUINode *o = find_either(gui, id);
        if (!o) {
            tad_error(ctx, TADMSG_COULD_NOT_FIND_OBJECT, id);
            TRNM_PUSH_INT(ctx, -1);
            return TRNM_RT_OK;
        }
        g->members.push_back(o);
        if (!within(g, o))
            tad_groupbounds(g);
    }
    TRNM_PUSH_INT(ctx, g->id);
    return TRNM_RT_OK;
}

int tad_groupenable(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    bool on = TRNM_POP_INT(ctx) != 0;
    CGUIGroup *g = valid_group(ctx, tad_gui(libctx), id);
    for (CGUINode *m : g ? g->members : std::vector<CGUINode *>()) {
        if (m->ownwin)
            tk_control_enable(m->ownwin, on);
        m->enabled = on;
    }
    return TRNM_RT_OK;
}

int tad_groupsetvisible(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    bool on = TRNM_POP_INT(ctx) != 0;
    CGUIGroup *g = valid_group(ctx, tad_gui(libctx), id);
    for (CGUINode *m : g ? g->members : std::vector<CGUINode *>()) {
        if (m->ownwin)
            tk_control_show(m->ownwin, on);
        m->visible = on;
    }
    return TRNM_RT_OK;
}

int tad_groupsetpos(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    int x = TRNM_POP_INT(ctx), y = TRNM_POP_INT(ctx);
    CGUIGroup *g = valid_group(ctx, tad_gui(libctx), id);
    if (!g)
        return TRNM_RT_OK;
    for (CGUINode *m : g->members) {
        m->x += x - g->left;
        m->y += y - g->top;
        if (m->ownwin && m->parentwin)
            tad_updatecontrol(m);
    }
    g->left = x;
    g->top = y;
    return TRNM_RT_OK;
}

static int group_get(TRNMcontext *ctx, void *libctx, int CGUIGroup::*field)
{
    CGUIGroup *g = valid_group(ctx, tad_gui(libctx), TRNM_POP_INT(ctx));
    TRNM_PUSH_INT(ctx, g ? g->*field : -1);
    return TRNM_RT_OK;
}

int tad_groupgetx(TRNMcontext *c, void *l) { return group_get(c, l, &CGUIGroup::left); }
int tad_groupgety(TRNMcontext *c, void *l) { return group_get(c, l, &CGUIGroup::top); }
int tad_groupgetw(TRNMcontext *c, void *l) { return group_get(c, l, &CGUIGroup::width); }
int tad_groupgeth(TRNMcontext *c, void *l) { return group_get(c, l, &CGUIGroup::height); }

int tad_groupgetid(TRNMcontext *ctx, void *libctx)
{
    CGUIContext *gui = tad_gui(libctx);
    std::string name = tad_popstring(ctx);
    int winid = TRNM_POP_INT(ctx);
    if (name.empty())
        return TRNM_RT_ERROR;
    if (!find_either(gui, winid)) {
        tad_error(ctx, TADMSG_COULD_NOT_FIND_WINDOW, winid);
        TRNM_PUSH_INT(ctx, -1);
        return TRNM_RT_OK;
    }
    int found = -1;
    std::string shown = tad_todisplay(name);
    for (auto &g : gui->groups)
        if (strcasecmp(g.second->name.c_str(), shown.c_str()) == 0)
            found = g.first;
    if (found == -1)
        tad_error(ctx, TADMSG_COULD_NOT_FIND_GROUP, name.c_str(),
                  winid);
    TRNM_PUSH_INT(ctx, found);
    return TRNM_RT_OK;
}

/* The object and the group of the member functions, or null after the
 * message. */
static CGUIGroup *member_args(TRNMcontext *ctx, CGUIContext *gui, CGUINode **obj)
{
    int gid = TRNM_POP_INT(ctx);
    int oid = TRNM_POP_INT(ctx);
    *obj = find_either(gui, oid);
    if (!*obj) {
        tad_error(ctx, TADMSG_COULD_NOT_FIND_OBJECT, oid);
        return nullptr;
    }
    CGUIGroup *g = find_group(gui, gid, true);
    if (!g)
        tad_error(ctx, TADMSG_COULD_NOT_FIND_GROUP_2, gid);
    return g;
}

int tad_groupaddmember(TRNMcontext *ctx, void *libctx)
{
    CGUINode *o;
    CGUIGroup *g = member_args(ctx, tad_gui(libctx), &o);
    if (!g)
        return TRNM_RT_OK;
    g->members.push_back(o);
    if (!within(g, o))
        tad_groupbounds(g);
    return TRNM_RT_OK;
}

static void remove_member(CGUIGroup *g, CGUINode *o)
{
    auto it = std::find(g->members.begin(), g->members.end(), o);
    if (it == g->members.end())
        return;
    g->members.erase(it);
    if (!strictly_inside(g, o))
        tad_groupbounds(g);
}

int tad_groupremovemember(TRNMcontext *ctx, void *libctx)
{
    CGUINode *o;
    CGUIGroup *g = member_args(ctx, tad_gui(libctx), &o);
    if (g)
        remove_member(g, o);
    return TRNM_RT_OK;
}

int tad_groupdisband(TRNMcontext *ctx, void *libctx)
{
    CGUIContext *gui = tad_gui(libctx);
    int id = TRNM_POP_INT(ctx);
    CGUIGroup *g = find_group(gui, id, true);
    if (!g) {
        tad_error(ctx, TADMSG_COULD_NOT_FIND_GROUP_2, id);
        return TRNM_RT_OK;
    }
    gui->groups.erase(g->id);
    delete g;
    return TRNM_RT_OK;
}

/* ---- TADdestroy ---------------------------------------------------------------------------------- */

int tad_destroy(TRNMcontext *ctx, void *libctx)
{
    CGUIContext *gui = tad_gui(libctx);
    int id = TRNM_POP_INT(ctx);
    CGUINode *o = tad_findobject(gui, id);
    if (!o) {
        tad_error(ctx, TADMSG_COULD_NOT_FIND_OBJECT, id);
        return TRNM_RT_OK;
    }
    if (o->parent) {
        auto &ch = o->parent->children;
        ch.erase(std::remove(ch.begin(), ch.end(), o), ch.end());
    }
    for (auto &g : gui->groups)
        remove_member(g.second, o);
    gui->byctrl.erase(o->ctrlid);
    gui->objects.erase(o->id);
    if (o->ownwin) {
        gui->byhandle.erase(o->ownwin);
        tk_control_delete(o->ownwin);
        delete o;
    } else {
        gui->retired.push_back(o);
    }
    return TRNM_RT_OK;
}
