/*
 * vltad_lists: the functions of simple lists (a list box of texts) and of
 * multi-column lists (model data or a table of the model's own, shown by
 * the sortable list). Rows and columns of these functions count from 1.
 */
#include <string.h>

#include "vltad.h"
#include "vltad_msgs.h"
#include "vltad_lists.h"

#define KIND_ARRAY 0x2000
#define KIND_SET 0x3000
#define KIND_SUBR 0x5000
#define TAD_RIGHT 16

/* ---- Simple lists ------------------------------------------------------------------------- */

int tad_items_add(TRNMcontext *ctx, void *libctx, const char *kind)
{
    int id = TRNM_POP_INT(ctx);
    std::string text = tad_popstring(ctx);
    if (tk_ctl *c = tad_control(ctx, tad_gui(libctx), id, kind, true))
        tk_items_add(c, text);
    return TRNM_RT_OK;
}

int tad_items_show(TRNMcontext *ctx, void *libctx, const char *kind)
{
    int id = TRNM_POP_INT(ctx);
    TRNMset set = TRNM_POP_REF(ctx);
    tk_ctl *c = tad_control(ctx, tad_gui(libctx), id, kind, true);
    if (!c)
        return TRNM_RT_OK;
    tk_items_clear(c);
    for (const std::string &t : tad_settexts(ctx, set))
        tk_items_add(c, t);
    return TRNM_RT_OK;
}

int tad_items_getsel(TRNMcontext *ctx, void *libctx, const char *kind)
{
    int id = TRNM_POP_INT(ctx);
    tk_ctl *c = tad_control(ctx, tad_gui(libctx), id, kind, true);
    tad_pushstring(ctx, c ? tk_control_seltext(c) : TAD_ERRTEXT);
    return TRNM_RT_OK;
}

int tad_items_select(TRNMcontext *ctx, void *libctx, const char *kind)
{
    int id = TRNM_POP_INT(ctx);
    std::string text = tad_popstring(ctx);
    if (tk_ctl *c = tad_control(ctx, tad_gui(libctx), id, kind, true))
        tk_items_select(c, text);
    return TRNM_RT_OK;
}

int tad_listadd(TRNMcontext *ctx, void *libctx)
{
    return tad_items_add(ctx, libctx, "list");
}

int tad_listshow(TRNMcontext *ctx, void *libctx)
{
    return tad_items_show(ctx, libctx, "list");
}

int tad_listgetsel(TRNMcontext *ctx, void *libctx)
{
    return tad_items_getsel(ctx, libctx, "list");
}

int tad_listselect(TRNMcontext *ctx, void *libctx)
{
    return tad_items_select(ctx, libctx, "list");
}

/* ---- Multi-column lists ------------------------------------------------------------------- */

static void show_content(tk_ctl *c, CListContent *content)
{
    tad_sortlist(c)->SetContent(content);
    tk_control_refresh(c);
}

int tad_multilistshow(TRNMcontext *ctx, void *libctx)
{
    CGUIContext *gui = tad_gui(libctx);
    int id = TRNM_POP_INT(ctx);
    const char *namep = TRNM_POP_STRING(ctx);
    if (!tad_object(ctx, gui, id))
        return TRNM_RT_OK;
    if (!namep || !*namep) {
        tad_error(ctx, TADMSG_FAILED_TO_DISPLAY_NULL, id);
        return TRNM_RT_OK;
    }
    std::string name = namep;
    void *value = nullptr;
    int kind = vltad_ni->vlfindident(ctx, name.c_str(), &value);
    tk_ctl *c = tad_control(ctx, gui, id, "multilist", false);
    if (!c)
        return TRNM_RT_OK;
    if (kind != 0) {
        if ((kind & 0xF000) == KIND_ARRAY && value)
            show_content(c, new CArrayListContent(value, ctx));
        else if ((kind & 0xF000) == KIND_SET && value)
            show_content(c, new CSetListContent(value, ctx));
        else
            tad_error(ctx, TADMSG_NOT_YET_IMPLEMENTED);
        return TRNM_RT_OK;
    }
    if (name.find(',') == std::string::npos) {
        tad_error(ctx, TADMSG_FAILED_TO_DISPLAY_IDENTIFIER, name.c_str(),
                  id);
        return TRNM_RT_OK;
    }
    CArraysListContent *content = new CArraysListContent(name, ctx);
    if (content->error) {
        vltad_ni->dispmsg(ctx, "Attempted to display multiple arrays due to comma in name(,).\n");
        vltad_ni->dispmsg(ctx, "%s\n", content->errortext.c_str());
        delete content;
        return TRNM_RT_OK;
    }
    show_content(c, content);
    return TRNM_RT_OK;
}

int tad_multilistsetsize(TRNMcontext *ctx, void *libctx)
{
    CGUIContext *gui = tad_gui(libctx);
    int id = TRNM_POP_INT(ctx);
    int rows = TRNM_POP_INT(ctx), cols = TRNM_POP_INT(ctx);
    if (tk_ctl *c = tad_control(ctx, gui, id, "multilist", false))
        show_content(c, new CUserListContent(rows, cols, ctx, nullptr, id));
    return TRNM_RT_OK;
}

/* A function (id:integer, row:integer, column:integer): string, or null
 * after its message. */
static TRNMproc data_function(TRNMcontext *ctx, const std::string &name)
{
    if (name.empty()) {
        tad_error(ctx, TADMSG_THE_DATA_CALLBACK_FUNCTION);
        return nullptr;
    }
    TRNMproc proc = nullptr;
    int kind = vltad_ni->vlfindident(ctx, name.c_str(), &proc);
    if (kind == 0) {
        tad_error(ctx, TADMSG_THE_FUNCTION_IS_NOT, name.c_str());
        return nullptr;
    }
    bool stringfct = false;
    for (TRNMproc p = (kind & 0xF000) == KIND_SUBR ? proc : nullptr; p;
         p = vltad_ni->TRNMgetnextproc(p)) {
        const char *sig = nullptr;
        int nbpar = 0, type = 0;
        if (vltad_ni->TRNMgetprocinfo(p, &sig, &nbpar, &type) != 0 ||
            (type & TRNM_TYP_MASK) != TRNM_TYP_STRING)
            continue;
        stringfct = true;
        if (nbpar == 3 && sig && strcmp(sig, "iii") == 0)
            return p;
    }
    if (!stringfct)
        tad_error(ctx, TADMSG_THE_IDENTIFIER_IS_NOT_2,
                  name.c_str());
    else
        tad_error(ctx, TADMSG_THE_DATA_CALLBACK_FUNCTION_2);
    return nullptr;
}

int tad_multilistsetsize_fct(TRNMcontext *ctx, void *libctx)
{
    CGUIContext *gui = tad_gui(libctx);
    int id = TRNM_POP_INT(ctx);
    int rows = TRNM_POP_INT(ctx), cols = TRNM_POP_INT(ctx);
    std::string name = tad_popstring(ctx);
    TRNMproc f = data_function(ctx, name);
    if (!f)
        return TRNM_RT_OK;
    if (tk_ctl *c = tad_control(ctx, gui, id, "multilist", false))
        show_content(c, new CUserListContent(rows, cols, ctx, f, id));
    return TRNM_RT_OK;
}

/* The table of stored cells of a list, or null: the cell functions act
 * only on tables made by TADmultilistsetsize(id, rows, columns). */
static CUserListContent *user_table(tk_ctl *c, CSortListCtrl **list)
{
    *list = tad_sortlist(c);
    return dynamic_cast<CUserListContent *>((*list)->content);
}

static void set_colname(TRNMcontext *ctx, void *libctx, int id, int col,
                        const std::string &title, int align)
{
    tk_ctl *c = tad_control(ctx, tad_gui(libctx), id, "multilist", false);
    if (!c)
        return;
    CSortListCtrl *list;
    CUserListContent *t = user_table(c, &list);
    int ncols = t ? t->ncols : list->content ? list->content->GetColumnCount() : 0;
    if (col < 1 || col > ncols) {
        tad_error(ctx, TADMSG_COLUMN_EXCEEDS_NUMBER_OF, col, id, ncols);
        return;
    }
    if (t) {
        t->titles[(size_t)(col - 1)] = title;
        list->SetColumnHeader(col, align);
    }
}

int tad_multilistsetcolname(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    int col = TRNM_POP_INT(ctx);
    std::string title = tad_popstring(ctx);
    set_colname(ctx, libctx, id, col, title, TAD_RIGHT);
    return TRNM_RT_OK;
}

int tad_multilistsetcolname_align(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    int col = TRNM_POP_INT(ctx);
    std::string title = tad_popstring(ctx);
    int align = TRNM_POP_INT(ctx);
    set_colname(ctx, libctx, id, col, title, align);
    return TRNM_RT_OK;
}

/* The stored cell (row, column) counted from 1, or null after the
 * element message. */
static CUserListContent *cell_table(TRNMcontext *ctx, void *libctx, int id, int row, int col)
{
    tk_ctl *c = tad_control(ctx, tad_gui(libctx), id, "multilist", false);
    if (!c)
        return nullptr;
    CSortListCtrl *list;
    CUserListContent *t = user_table(c, &list);
    int rows = t ? t->nrows : 0, cols = t ? t->ncols : 0;
    if (row < 1 || row > rows || col < 1 || col > cols) {
        tad_error(ctx, TADMSG_WITH_ROWS_AND_COLUMNS, id, rows,
                  cols, row, col);
        return nullptr;
    }
    return t->stored(row - 1, col - 1) ? t : nullptr;
}

int tad_multilistsettext(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    int row = TRNM_POP_INT(ctx), col = TRNM_POP_INT(ctx);
    std::string text = tad_popstring(ctx);
    if (CUserListContent *t = cell_table(ctx, libctx, id, row, col))
        t->texts[(size_t)(row - 1) * t->ncols + (col - 1)] = text;
    return TRNM_RT_OK;
}

int tad_multilistsetcolors(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    int row = TRNM_POP_INT(ctx), col = TRNM_POP_INT(ctx);
    int back = TRNM_POP_INT(ctx), text = TRNM_POP_INT(ctx);
    if (CUserListContent *t = cell_table(ctx, libctx, id, row, col)) {
        size_t at = (size_t)(row - 1) * t->ncols + (col - 1);
        t->backcolours[at] = back;
        t->textcolours[at] = text;
    }
    return TRNM_RT_OK;
}

int tad_multilistrefresh(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    tk_ctl *c = tad_control(ctx, tad_gui(libctx), id, "multilist", false);
    if (!c)
        return TRNM_RT_OK;
    CSortListCtrl *list = tad_sortlist(c);
    if (CListContent *content = list->content)
        for (int k = 0; k < content->GetColumnCount(); k++)
            tk_multilist_align(c, k + 1, tad_isnumerictype(content->GetColumnType(k)) ? 2 : 0);
    tk_multilist_redraw(c);
    return TRNM_RT_OK;
}

int tad_multilistgetsel(TRNMcontext *ctx, void *libctx)
{
    int id = TRNM_POP_INT(ctx);
    TRNMset set = TRNM_POP_REF(ctx);
    tk_ctl *c = tad_control(ctx, tad_gui(libctx), id, "multilist", false);
    if (!c)
        return TRNM_RT_OK;
    CSortListCtrl *list = tad_sortlist(c);
    if (!list->content || !set)
        return TRNM_RT_OK;
    for (int item : tk_multilist_selected(c))
        if (item >= 0 && item < (int)list->rowmap.size()) {
            TRNMcell v;
            v.i = list->rowmap[(size_t)item] + 1;
            vltad_ni->vlsetaddelt(ctx, set, &v, nullptr);
        }
    return TRNM_RT_OK;
}
