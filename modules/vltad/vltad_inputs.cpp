/*
 * vltad_inputs: the functions of one-line inputs, static texts, radio
 * buttons, progress bars, scroll bars, tab controls and trees. Each finds
 * the object, then its control in an open window; the stored text of an
 * object is what its window shows when it makes the control again.
 */
#include "vltad.h"
#include "vltad_msgs.h"

/* ---- Texts ---------------------------------------------------------------------------------- */

int tad_inputsettext(TRNMcontext *ctx, void *libctx)
{
    // The caption is stored before the control is looked up, so the text of an object whose window
    // is not open is kept for when its control is made.
    CGUIContext *gui = tad_gui(libctx);
    int id = TRNM_POP_INT(ctx);
    std::string text = tad_popstring(ctx);
    CGUINode *o = tad_object(ctx, gui, id);
    if (!o)
        return TRNM_RT_OK;
    // An empty text clears the shown control but leaves the stored caption as it was.
    if (!text.empty())
        o->caption = text;
    // The object was looked up above with its own message, hence false here; the other functions
    // that make no such lookup first pass true.
    if (tk_ctl *c = tad_control(ctx, gui, id, "input", false))
        tk_control_settext(c, text);
    return TRNM_RT_OK;
}

// Pushes a text in either case: TAD_ERRTEXT stands in without the control, so the model always
// finds a result on the stack.
static int get_text(TRNMcontext *ctx, void *libctx, const char *kind)
{
    int id = TRNM_POP_INT(ctx);
    tk_ctl *c = tad_control(ctx, tad_gui(libctx), id, kind, true);
    tad_pushstring(ctx, c ? tk_control_text(c) : TAD_ERRTEXT);
    return TRNM_RT_OK;
}

int tad_inputgettext(TRNMcontext *c, void *l) { return get_text(c, l, "input"); }
int tad_textgettext(TRNMcontext *c, void *l) { return get_text(c, l, "text"); }

int tad_textsettext(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    std::string text = tad_popstring(ctx);
    if (tk_ctl *c = tad_control(ctx, tad_gui(libctx), id, "text", true)) {
        tk_control_settext(c, text);
        tk_control_refresh(c);
    }
    return TRNM_RT_OK;
}

int tad_textaddtext(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    std::string text = tad_popstring(ctx);
    CGUINode *o = nullptr;
    // The lookup also hands back the object in o, which is used only once a control was found.
    if (tk_ctl *c = tad_control(ctx, tad_gui(libctx), id, "text", true, &o)) {
        // The new text is joined to what the control shows, not to the old caption, because
        // tad_textsettext changes the control without storing its text. The sum becomes the
        // caption, so a control made again shows all of it.
        o->caption = tk_control_text(c) + text;
        tk_control_settext(c, o->caption);
        tk_control_refresh(c);
    }
    return TRNM_RT_OK;
}

/* ---- Radio buttons -------------------------------------------------------------------------- */

int tad_radiosetstate(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    bool on = TRNM_POP_INT(ctx) != 0;
    if (tk_ctl *c = tad_control(ctx, tad_gui(libctx), id, "radio", true))
        tk_check_set(c, on ? 1 : 0);
    return TRNM_RT_OK;
}

// The id is left on the stack here, since tad_checked_get pops it itself.
int tad_radiogetstate(TRNMcontext *ctx, void *libctx)
{
    return tad_checked_get(ctx, libctx, "radio");
}

/* ---- Progress and scroll bars --------------------------------------------------------------- */

int tad_progressset(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    // The declarators are evaluated from left to right, so the pops run in the order lo, hi, pos;
    // as arguments of one call their order would not be fixed.
    double lo = TRNM_POP_REAL(ctx), hi = TRNM_POP_REAL(ctx), pos = TRNM_POP_REAL(ctx);
    // A width under 1e-5 is refused before the division below, which therefore never divides by
    // zero.
    if (hi - lo < 1e-5 || pos < lo || pos > hi) {
        tad_error(ctx, TADMSG_TADPROGRESSSET_INTERVAL_IS_TOO);
        return TRNM_RT_OK;
    }
    if (tk_ctl *c = tad_control(ctx, tad_gui(libctx), id, "progress", true))
        tk_progress_set(c, 100000, (int)((pos - lo) * 100000 / (hi - lo)));
    return TRNM_RT_OK;
}

int tad_scrollbarset(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    int lo = TRNM_POP_INT(ctx), hi = TRNM_POP_INT(ctx);
    int page = TRNM_POP_INT(ctx), pos = TRNM_POP_INT(ctx);
    // The subtraction is done in double because the width may not fit an int: from -2000000000 to
    // 2000000000 it is 4000000000. For integers the test refuses hi equal to or below lo.
    if ((double)hi - lo < 1e-5 || pos < lo || pos > hi) {
        tad_error(ctx, TADMSG_TADSCROLLBAR_INTERVAL_IS_TOO);
        return TRNM_RT_OK;
    }
    // A page may fill the whole interval but not exceed it: for 0 to 10, a page of 10 passes and
    // 11 is refused.
    if ((double)hi - lo < page) {
        tad_error(ctx, TADMSG_TADSCROLLBAR_PAGE_SIZE_IS);
        return TRNM_RT_OK;
    }
    if (tk_ctl *c = tad_control(ctx, tad_gui(libctx), id, "scrollbar", true))
        tk_scrollbar_set(c, lo, hi, page, pos);
    return TRNM_RT_OK;
}

int tad_scrollbargetpos(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    tk_ctl *c = tad_control(ctx, tad_gui(libctx), id, "scrollbar", true);
    // The 0 pushed without a control can also be a real position; only the lookup's message tells
    // them apart.
    TRNM_PUSH_INT(ctx, c ? tk_scrollbar_pos(c) : 0);
    return TRNM_RT_OK;
}

/* ---- Tabs ----------------------------------------------------------------------------------- */

int tad_tabsettab(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    std::string name = tad_popstring(ctx);
    tk_ctl *c = tad_control(ctx, tad_gui(libctx), id, "tab", true);
    // A name that no tab has gives a warning, and the function still returns normally.
    if (c && !tk_tab_select(c, name))
        vltad_ni->dispmsg(ctx, TADMSG_WARNING_TAB_WITH_NAME, name.c_str());
    return TRNM_RT_OK;
}

int tad_tabgettab(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    tk_ctl *c = tad_control(ctx, tad_gui(libctx), id, "tab", true);
    tad_pushstring(ctx, c ? tk_control_seltext(c).substr(0, 1023) : TAD_ERRTEXT);
    return TRNM_RT_OK;
}

/* ---- Trees ---------------------------------------------------------------------------------- */

/* The item of the path's last name, walking from the top level; null
 * after the depth message when a name is missing. */
static tk_item walk(TRNMcontext *ctx, tk_ctl *c, const std::vector<std::string> &path)
{
    // Null stands for the top level, so the first name is sought among the top-level items and
    // each later one below the item just found.
    tk_item at = nullptr;
    for (size_t d = 0; d < path.size(); d++) {
        at = tk_tree_find(c, at, path[d]);
        if (!at) {
            // The depth counts from 0: for the path "a,b,c" without an item b under a, the message
            // names b and depth 1. An empty path would give null with no message, which tree_path
            // rules out for both callers.
            tad_error(ctx, TADMSG_THE_ITEM_AT_DEPTH, path[d].c_str(),
                      (int)d);
            return nullptr;
        }
    }
    return at;
}

/* The checks that adding and expanding share: the object of the id exists
 * and the path, split at commas, names at least one item; false after the
 * message otherwise. */
static bool tree_path(TRNMcontext *ctx, CGUIContext *gui, int id, const std::string &path,
                      std::vector<std::string> *names)
{
    if (!tad_object(ctx, gui, id))
        return false;
    *names = tad_split(path, ",");
    if (names->empty()) {
        tad_error(ctx, TADMSG_THE_PARENT_TREE_ITEM);
        return false;
    }
    return true;
}

int tad_treeadd(TRNMcontext *ctx, void *libctx)
{
    CGUIContext *gui = tad_gui(libctx);
    int id = TRNM_POP_INT(ctx);
    std::string path = tad_popstring(ctx);
    TRNMset set = TRNM_POP_REF(ctx);
    std::vector<std::string> names;
    if (!tree_path(ctx, gui, id, path, &names))
        return TRNM_RT_OK;
    std::vector<std::string> items = tad_settexts(ctx, set);
    // Checked before the tree is touched, so an empty set does not leave a new parent without
    // children.
    if (items.empty()) {
        tad_error(ctx, TADMSG_THE_SET_OF_TREE);
        return TRNM_RT_OK;
    }
    tk_ctl *c = tad_control(ctx, gui, id, "tree", false);
    if (!c)
        return TRNM_RT_OK;
    tk_item parent;
    if (names.size() == 1) {
        /* a new item under the first top-level item of that name, or a
         * new top-level item */
        tk_item top = tk_tree_find(c, nullptr, names[0]);
        // An item is appended even when the name exists. On an empty tree the path "A" makes a
        // top-level A; the same call again makes a second A below the first, and the items go
        // under that one.
        parent = tk_tree_append(c, top, names[0]);
    } else if (!(parent = walk(ctx, c, names))) {
        return TRNM_RT_OK;
    }
    for (const std::string &i : items)
        tk_tree_append(c, parent, i);
    return TRNM_RT_OK;
}

int tad_treereset(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    if (tk_ctl *c = tad_control(ctx, tad_gui(libctx), id, "tree", true))
        tk_tree_reset(c);
    return TRNM_RT_OK;
}

int tad_treeexpand(TRNMcontext *ctx, void *libctx)
{
    CGUIContext *gui = tad_gui(libctx);
    int id = TRNM_POP_INT(ctx);
    std::string path = tad_popstring(ctx);
    std::vector<std::string> names;
    if (!tree_path(ctx, gui, id, path, &names))
        return TRNM_RT_OK;
    tk_ctl *c = tad_control(ctx, gui, id, "tree", false);
    if (!c)
        return TRNM_RT_OK;
    // A single name is looked up directly, so a missing one ends the call without a message, while
    // walk reports a missing name in a longer path.
    tk_item item = names.size() == 1 ? tk_tree_find(c, nullptr, names[0]) : walk(ctx, c, names);
    if (item)
        tk_tree_expand(c, item);
    return TRNM_RT_OK;
}
