/*
 * vltad_desktop: the functions that act on no object: the screen's size
 * and the other system metrics, a popup menu at the mouse position, and
 * the file choosers.
 */
#include "vltad.h"
#include "vltad_msgs.h"

/* The toolkit is running; false after the message when it cannot be. */
static bool started(TRNMcontext *ctx)
{
    std::string why;
    if (tk_start(&why))
        return true;
    tad_error(ctx, TADMSG_THE_WINDOW_SYSTEM_CANNOT, why.c_str());
    return false;
}

static int metric(TRNMcontext *ctx, int index)
{
    TRNM_PUSH_INT(ctx, started(ctx) ? tk_system_metric(index) : 0);
    return TRNM_RT_OK;
}

int tad_getsystemmetrics(TRNMcontext *ctx, void *)
{
    int index = TRNM_POP_INT(ctx);
    return metric(ctx, index);
}

int tad_getdesktopwidth(TRNMcontext *c, void *) { return metric(c, 0); }
int tad_getdesktopheight(TRNMcontext *c, void *) { return metric(c, 1); }
int tad_getvirtualscreenx(TRNMcontext *c, void *) { return metric(c, 76); }
int tad_getvirtualscreeny(TRNMcontext *c, void *) { return metric(c, 77); }
int tad_getvirtualscreenwidth(TRNMcontext *c, void *) { return metric(c, 78); }
int tad_getvirtualscreenheight(TRNMcontext *c, void *) { return metric(c, 79); }

/* The items' command numbers count from 1, so that the first element can
 * be told from a dismissed menu (0); the element chosen is returned as
 * the model gave it. */
int tad_popupmenu(TRNMcontext *ctx, void *)
{
    TRNMset set = TRNM_POP_REF(ctx);
    std::vector<std::string> items = tad_setstrings(ctx, set);
    if (items.empty()) {
        tad_error(ctx, TADMSG_THE_SET_OF_MENU);
        tad_pushstring(ctx, TAD_ERRTEXT);
        return TRNM_RT_OK;
    }
    if (!started(ctx)) {
        tad_pushstring(ctx, TAD_ERRTEXT);
        return TRNM_RT_OK;
    }
    std::vector<std::pair<int, std::string>> menu;
    for (size_t i = 0; i < items.size(); i++)
        menu.emplace_back(items[i] == "TADseparator" ? 0 : (int)i + 1, items[i]);
    int x, y;
    tk_cursor_pos(&x, &y);
    int chosen = tk_popup(menu, x + 5, y + 5);
    tad_pushstring(ctx, chosen >= 1 && chosen <= (int)items.size() ? items[(size_t)chosen - 1] : "");
    return TRNM_RT_OK;
}

static int choose(TRNMcontext *ctx, void *libctx, int nargs)
{
    bool open = TRNM_POP_INT(ctx) != 0;
    std::string filter = nargs > 1 ? tad_popstring(ctx) : "";
    std::string dir = nargs > 2 ? tad_popstring(ctx) : "";
    if (!started(ctx)) {
        tad_pushstring(ctx, "");
        return TRNM_RT_OK;
    }
    std::string path = tk_choose_file(open, filter, dir);
    /* the model's windows were not serviced while the dialog ran */
    for (auto &w : tad_gui(libctx)->open)
        if (w.second && w.second->win)
            tk_window_refresh(w.second->win);
    tad_pushstring(ctx, path);
    return TRNM_RT_OK;
}

int tad_choosefile(TRNMcontext *c, void *l) { return choose(c, l, 1); }
int tad_choosefile_filter(TRNMcontext *c, void *l) { return choose(c, l, 2); }
int tad_choosefile_dir(TRNMcontext *c, void *l) { return choose(c, l, 3); }
