/*
 * vltad_form: the form-file reader. A form file is an XML document with
 * the root "tad_head" whose first "form" element describes one window,
 * its "object" elements the controls and its "group" elements the groups
 * with their "member" elements. TADloadresource reads it into the GUI
 * context as if the model had made the objects itself; every window and
 * control gets a new resource id. The document is parsed whole by the
 * form-file reader that the studio shares (formfile/) and its numbers
 * checked before anything is registered, so that a malformed file leaves
 * the context as it was.
 */
#include <stdio.h>
#include <string.h>

#include "tad_formfile.h"
#include "vltad.h"
#include "vltad_msgs.h"

namespace {

typedef tadform::Element xnode;

/* Positions may be negative (a window placed left of or above the
 * screen's origin, as the studio writes it, with a leading minus sign);
 * every other number is unsigned decimal. Absent or empty is 0. */
bool is_signed(const char *a) { return strcmp(a, "posx") == 0 || strcmp(a, "posy") == 0; }

bool is_number(const xnode *n, const char *a)
{
    bool ok = true;
    long long v = tadform::intAttr(*n, a, 0, &ok);
    return ok && (v >= 0 || is_signed(a));
}

int number(const xnode *n, const char *a) { return (int)(uint32_t)tadform::intAttr(*n, a, 0); }

bool numbers_ok(const xnode *n, std::initializer_list<const char *> names)
{
    for (const char *a : names)
        if (!is_number(n, a))
            return false;
    return true;
}

bool document_ok(const xnode *form)
{
    if (!numbers_ok(form, {"width", "height", "posx", "posy"}))
        return false;
    for (const xnode *o : form->all("object"))
        if (!numbers_ok(o, {"width", "height", "posx", "posy", "sorted", "id", "state"}))
            return false;
    for (const xnode *g : form->all("group"))
        if (!numbers_ok(g, {"id", "state"}))
            return false;
    return true;
}

} // namespace

/* One text attribute: at most 1023 bytes, cut at a character's start. */
static std::string tadres_getstring(const xnode *section, const char *attr)
{
    const std::string *v = section->attr(attr);
    if (!v)
        return "";
    std::string s = *v;
    if (s.size() > 1023) {
        size_t cut = 1023;
        while (cut > 0 && ((unsigned char)s[cut] & 0xC0) == 0x80)
            cut--;
        s.resize(cut);
    }
    return tad_todisplay(s);
}

/* The kind of control of each class code of the form file (the scroll
 * bar's orientation comes with the class name). */
static const char *const kinds[] = {
    nullptr,  "button", "browser",   "canvas",   "check", "droplist",  "editor",
    "group",  "input",  "list",      "multilist", "progress", "radio", "scrollbar",
    "tab",    "text",   "tree",      nullptr};

static const char *kind_of(int code) { return code > 0 && code < 18 ? kinds[code] : nullptr; }

static void read_rect(const xnode *n, CGUINode *o)
{
    o->width = number(n, "width");
    o->height = number(n, "height");
    o->x = number(n, "posx");
    o->y = number(n, "posy");
}

/* Reads the objects; 0 when the form has at least one object element. */
static int tadres_objects(TRNMcontext *ctx, CTADContext *tc, const xnode *form, int winid)
{
    std::vector<const xnode *> objs = form->all("object");
    for (const xnode *e : objs) {
        bool vertical = false;
        int code = tadform::classCode(tadres_getstring(e, "class"), &vertical);
        std::string name = tadres_getstring(e, "name");
        if (number(e, "id") == 0) {
            tad_error(ctx, TADMSG_NO_VALID_ID_FOUND,
                      tad_fromdisplay(name).c_str());
            continue;
        }
        CGUINode *o = new CGUINode;
        o->id = tc->nextresid++;
        read_rect(e, o);
        o->name = name;
        o->caption = tadres_getstring(e, "caption");
        if (o->caption.empty())
            o->caption = " ";
        uint32_t state = (uint32_t)number(e, "state");
        o->visible = (state & 1) != 0;
        o->enabled = (state & 2) != 0;
        if (code == 9 || code == 5)
            o->option = (state & 8) != 0;
        if (number(e, "sorted") != 0 || (code == 13 && vertical))
            o->option = true;
        const char *kind = kind_of(code);
        if (!kind) {
            delete o;
            continue;
        }
        tad_createcontrol(ctx, &tc->gui, winid, kind, o);
    }
    return objs.empty() ? 1 : 0;
}

static void tadres_members(CGUIContext *gui, const xnode *group, CGUIGroup *g)
{
    for (const xnode *m : group->all("member")) {
        std::string name = tadres_getstring(m, "name");
        for (auto &o : gui->objects)
            if (o.second->name == name) {
                g->members.push_back(o.second);
                break;
            }
    }
}

static void tadres_groups(CGUIContext *gui, const xnode *form)
{
    int id = -1;
    uint32_t state = 0;
    for (const xnode *e : form->all("group")) {
        if (e->attr("id"))
            id = number(e, "id");
        if (e->attr("state"))
            state = (uint32_t)number(e, "state");
        std::string name = tadres_getstring(e, "name");
        if (name.empty())
            name = "Group_" + std::to_string(id);
        CGUIGroup *g;
        auto it = gui->groups.find(id);
        if (it != gui->groups.end()) {
            g = it->second;
        } else {
            g = new CGUIGroup;
            g->id = id;
            g->visstate = (state & 0x10) ? (int)(state & 1) : -1;
            g->enastate = (state & 0x20) ? (int)((state >> 1) & 1) : -1;
            g->name = name;
            gui->groups[id] = g;
        }
        tadres_members(gui, e, g);
        tad_groupbounds(g);
    }
}

static bool tadres_form(TRNMcontext *ctx, CTADContext *tc, const xnode *form, int *winid)
{
    CGUINode *w = new CGUINode;
    w->id = tc->nextresid++;
    read_rect(form, w);
    w->name = tadres_getstring(form, "name");
    if (w->name.empty())
        w->name = "Window_" + std::to_string(w->id);
    w->caption = tadres_getstring(form, "title");
    if (w->caption.empty())
        w->caption = "Window";
    int id = w->id;
    if (!tad_addobject(ctx, &tc->gui, w))
        return false;
    *winid = id;
    if (tadres_objects(ctx, tc, form, id) == 0)
        tadres_groups(&tc->gui, form);
    return true;
}

int tadres_load(TRNMcontext *ctx, CTADContext *tc, const char *fname, int *winid)
{
    *winid = -1;
    /* opened for reading and writing: a read-only form file is refused */
    xnode doc;
    if (tadform::readFile(fname, &doc) != tadform::ReadOk)
        return TRNM_RT_ERROR;
    const xnode *root = &doc;
    std::vector<const xnode *> forms = root->all("form");
    if (forms.empty() || !document_ok(forms[0]))
        return TRNM_RT_ERROR;
    return tadres_form(ctx, tc, forms[0], winid) ? TRNM_RT_OK : TRNM_RT_ERROR;
}

int tad_loadresource(TRNMcontext *ctx, void *libctx)
{
    const char *fname = tad_popstring(ctx);
    if (!*fname)
        return TRNM_RT_ERROR;
    int winid = -1;
    tadres_load(ctx, (CTADContext *)libctx, tad_todisplay(fname).c_str(), &winid);
    TRNM_PUSH_INT(ctx, winid);
    return TRNM_RT_OK;
}
