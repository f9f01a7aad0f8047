/*
 * vltad_ctl: what the files of the later controls share: the lookups of a
 * control by id and kind, the texts and numbers of runtime values, the
 * store of off-screen canvases and named images of a model run, and their
 * language functions.
 */
#ifndef VORLA_VLTAD_CTL_H
#define VORLA_VLTAD_CTL_H

#include <map>
#include <string>
#include <vector>

#include "tk_ctl.h"
#include "trnm_ni.h"

struct CGUIContext;
struct CGUINode;

#define TAD_ERRTEXT "ERR: check for errors"

/* The object of an id, or null after "Could not find object...". */
CGUINode *tad_object(TRNMcontext *ctx, CGUIContext *gui, int id);
/* The control of an object of the kind in an open window, or null after
 * the lookup's message; objectfirst: the object is looked up first, with
 * its own message. */
tk_ctl *tad_control(TRNMcontext *ctx, CGUIContext *gui, int id, const char *kind,
                    bool objectfirst, CGUINode **obj = nullptr);

/* The functions that list boxes ("list") and drop-down lists ("droplist")
 * share, by the kind: each pops the id, then its own argument. Add and
 * select take a text, show a set whose texts replace the items; getsel
 * pushes the selected text, or TAD_ERRTEXT without the control. */
int tad_items_add(TRNMcontext *ctx, void *libctx, const char *kind);
int tad_items_select(TRNMcontext *ctx, void *libctx, const char *kind);
int tad_items_getsel(TRNMcontext *ctx, void *libctx, const char *kind);
int tad_items_show(TRNMcontext *ctx, void *libctx, const char *kind);

/* Pushes 1 if the check box or radio button ("check" or "radio") of the
 * popped id is checked, else 0 (also without the control). */
int tad_checked_get(TRNMcontext *ctx, void *libctx, const char *kind);

/* Runtime values as texts and numbers, by the type word's element type. */
std::string tad_valuetext(TRNMcontext *ctx, int type, const TRNMcell *v);
double tad_valuenum(TRNMcontext *ctx, int type, const TRNMcell *v);
bool tad_isnumerictype(int type);
/* The elements of a set of any type as texts, first to last position. */
std::vector<std::string> tad_settexts(TRNMcontext *ctx, TRNMset set);

/* An off-screen canvas: its image and its user coordinates. */
struct CBitmapCanvas {
    tk_canvas *image = nullptr;
    tk_mapping mapping;
    int width = 0, height = 0;
    ~CBitmapCanvas();
};

/* Off-screen canvases by id and the named images of the two canvas kinds,
 * freed with the run's context. */
struct tad_canvasstore {
    std::map<int, CBitmapCanvas *> canvases;
    std::map<std::string, tk_image *> winimages, offimages;
    ~tad_canvasstore();
};
tad_canvasstore *tad_canvases(void *libctx);
CBitmapCanvas *tad_findcanvas(void *libctx, int id);

#define TAD_FCT2(name) int name(TRNMcontext *ctx, void *libctx)
/* General functions, check boxes, drop-down lists, editors. */
TAD_FCT2(tad_setfocus); TAD_FCT2(tad_refresh); TAD_FCT2(tad_enable); TAD_FCT2(tad_setvisible);
TAD_FCT2(tad_settext); TAD_FCT2(tad_setpos); TAD_FCT2(tad_setname); TAD_FCT2(tad_getx);
TAD_FCT2(tad_gety); TAD_FCT2(tad_getw); TAD_FCT2(tad_geth); TAD_FCT2(tad_getmousex);
TAD_FCT2(tad_getmousey); TAD_FCT2(tad_getid); TAD_FCT2(tad_savescreenshot);
TAD_FCT2(tad_checksetstate); TAD_FCT2(tad_checkgetstate); TAD_FCT2(tad_droplistadd);
TAD_FCT2(tad_droplistselect); TAD_FCT2(tad_droplistshow); TAD_FCT2(tad_droplistgetsel);
TAD_FCT2(tad_editorsettext); TAD_FCT2(tad_editoraddtext); TAD_FCT2(tad_editoraddtext_scroll);
TAD_FCT2(tad_editorgettext); TAD_FCT2(tad_editorload); TAD_FCT2(tad_editorsave);
TAD_FCT2(tad_editorscrollv);
/* Input, text, radio, progress, scroll bar, tab, tree. */
TAD_FCT2(tad_inputsettext); TAD_FCT2(tad_inputgettext); TAD_FCT2(tad_textsettext);
TAD_FCT2(tad_textgettext); TAD_FCT2(tad_textaddtext); TAD_FCT2(tad_radiosetstate);
TAD_FCT2(tad_radiogetstate); TAD_FCT2(tad_tabsettab); TAD_FCT2(tad_tabgettab);
TAD_FCT2(tad_progressset); TAD_FCT2(tad_scrollbarset); TAD_FCT2(tad_scrollbargetpos);
TAD_FCT2(tad_treeadd); TAD_FCT2(tad_treereset); TAD_FCT2(tad_treeexpand);
/* Lists and multi-column lists. */
TAD_FCT2(tad_listadd); TAD_FCT2(tad_listshow); TAD_FCT2(tad_listgetsel);
TAD_FCT2(tad_listselect); TAD_FCT2(tad_multilistshow); TAD_FCT2(tad_multilistsetsize);
TAD_FCT2(tad_multilistsetsize_fct); TAD_FCT2(tad_multilistsetcolname);
TAD_FCT2(tad_multilistsetcolname_align); TAD_FCT2(tad_multilistsettext);
TAD_FCT2(tad_multilistrefresh); TAD_FCT2(tad_multilistgetsel); TAD_FCT2(tad_multilistsetcolors);
/* Screens, popup menus, file choosers. */
TAD_FCT2(tad_getsystemmetrics); TAD_FCT2(tad_getdesktopwidth); TAD_FCT2(tad_getdesktopheight);
TAD_FCT2(tad_getvirtualscreenx); TAD_FCT2(tad_getvirtualscreeny);
TAD_FCT2(tad_getvirtualscreenwidth); TAD_FCT2(tad_getvirtualscreenheight);
TAD_FCT2(tad_popupmenu); TAD_FCT2(tad_choosefile); TAD_FCT2(tad_choosefile_filter);
TAD_FCT2(tad_choosefile_dir);
/* Canvases. */
TAD_FCT2(tad_createcanvas_offscreen); TAD_FCT2(tad_canvaserase); TAD_FCT2(tad_canvasrefresh);
TAD_FCT2(tad_canvasmap); TAD_FCT2(tad_canvasunmap); TAD_FCT2(tad_canvassaveimage_area);
TAD_FCT2(tad_canvassaveimage_file); TAD_FCT2(tad_canvasdrawline);
TAD_FCT2(tad_canvasdrawline_width); TAD_FCT2(tad_canvasdrawpoint);
TAD_FCT2(tad_canvasdrawrectangle); TAD_FCT2(tad_canvasdrawimage_box);
TAD_FCT2(tad_canvasdrawimage_at); TAD_FCT2(tad_canvasdrawtext);
TAD_FCT2(tad_canvasdrawtext_full); TAD_FCT2(tad_canvasdrawbox); TAD_FCT2(tad_canvasdrawellipse);
TAD_FCT2(tad_canvasdrawpolygon); TAD_FCT2(tad_canvasdrawarc); TAD_FCT2(tad_canvasdrawpie);
TAD_FCT2(tad_canvasdrawchord);

#endif
