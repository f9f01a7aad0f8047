/*
 * tk_ctl: the seam's operations on the controls of a window beyond making
 * and moving them (tk.h): check states, items of lists, editors, scroll
 * bars, tabs, trees, the multi-column list of model data, canvases and
 * their images, screenshots, the screen, popup menus and file choosers.
 * Like those of tk.h they may be called from the model's thread and run
 * on the toolkit's; what a control asks of the model while it paints
 * (the cells of a list) comes back to the model's thread (tk_on_model).
 */
#ifndef VORLA_VLTAD_TK_CTL_H
#define VORLA_VLTAD_TK_CTL_H

#include <string>
#include <utility>
#include <vector>

struct tk_win;
struct tk_ctl;

/* The user coordinates of a canvas (kept with its control). */
struct tk_mapping {
    bool on = false;
    double sx = 1, ox = 0, sy = 1, oy = 0;
};
tk_mapping *tk_canvas_mapping(tk_ctl *ctl);

/* General. */
void tk_control_setfocus(tk_ctl *ctl);
void tk_control_refresh(tk_ctl *ctl); /* invalidate with erasing and repaint at once */
void tk_control_mouse(tk_ctl *ctl, int *x, int *y); /* cursor in its client coordinates */
void tk_window_mouse(tk_win *win, int *x, int *y);
/* The window's rectangle on the screen (outer), or its client size. */
void tk_window_rect(tk_win *win, bool client, int *x, int *y, int *w, int *h);
void tk_window_refresh(tk_win *win);
/* Writes an image of the control or window into the file by the type
 * ("bmp", "gif", "jpg", "png", "tiff"); false when it cannot. */
bool tk_control_capture(tk_ctl *ctl, const std::string &file, const std::string &type);
bool tk_window_capture(tk_win *win, const std::string &file, const std::string &type);

/* Check boxes and radio buttons. */
void tk_check_set(tk_ctl *ctl, int state);
int tk_check_get(tk_ctl *ctl);

/* Lists and drop-down lists. */
void tk_items_add(tk_ctl *ctl, const std::string &text);
void tk_items_clear(tk_ctl *ctl);
/* Selects the first item equal to the text ignoring case, or nothing. */
void tk_items_select(tk_ctl *ctl, const std::string &text);

/* Editors: the first line shown; scrolling by lines, to a line, to the end. */
int tk_editor_topline(tk_ctl *ctl);
void tk_editor_scrollto(tk_ctl *ctl, int line);
int tk_editor_scrollend(tk_ctl *ctl);

/* Progress bars, scroll bars, tabs. */
void tk_progress_set(tk_ctl *ctl, int range, int pos);
void tk_scrollbar_set(tk_ctl *ctl, int min, int max, int page, int pos);
int tk_scrollbar_pos(tk_ctl *ctl);
bool tk_tab_select(tk_ctl *ctl, const std::string &name); /* false: no such tab */

/* Trees: items by opaque handles, 0 for the invisible root. */
typedef void *tk_item;
tk_item tk_tree_find(tk_ctl *ctl, tk_item parent, const std::string &name); /* 0: none */
tk_item tk_tree_append(tk_ctl *ctl, tk_item parent, const std::string &name);
void tk_tree_expand(tk_ctl *ctl, tk_item item);
void tk_tree_reset(tk_ctl *ctl);

/* The multi-column list. It keeps no texts: it asks its source, on the
 * model's thread, for each cell it draws (display rows) and reports
 * header clicks. */
class tk_listsource {
  public:
    virtual ~tk_listsource() {}
    virtual std::string cell(int item, int column, int *text, int *back) = 0;
    virtual void header_clicked(int column) = 0;
};
struct tk_column {
    std::string title;
    int image; /* -1 none */
    int align; /* 0 left, 1 centred, 2 right */
};
/* The source belongs to the control from then on (null: none). */
void tk_multilist_setsource(tk_ctl *ctl, tk_listsource *src);
tk_listsource *tk_multilist_source(tk_ctl *ctl);
/* Replaces all columns and the number of rows; images: show the column
 * image strip of model data. */
void tk_multilist_setup(tk_ctl *ctl, const std::vector<tk_column> &cols, int rows, bool images);
/* Redraws one header (list column) from the column given. */
void tk_multilist_setheader(tk_ctl *ctl, int listcol, const tk_column &col, bool images);
void tk_multilist_align(tk_ctl *ctl, int listcol, int align);
void tk_multilist_redraw(tk_ctl *ctl);
std::vector<int> tk_multilist_selected(tk_ctl *ctl); /* display rows, in order */
void tk_multilist_select(tk_ctl *ctl, const std::vector<int> &rows); /* exactly these */
void tk_busy(bool on); /* the wait cursor */

/* Canvases: window canvases draw into the control's image, off-screen
 * canvases into an image of their own (32-bit with alpha). Colours are
 * 0xBBGGRR; alpha 0..255; aa: anti-aliased. Sizes and positions are
 * pixels. */
struct tk_canvas;
struct tk_image; /* a named image */
tk_canvas *tk_canvas_of(tk_ctl *ctl);
tk_canvas *tk_canvas_new(int w, int h);
void tk_canvas_delete(tk_canvas *c);
void tk_canvas_show(tk_ctl *ctl); /* repaint the control from its image */

struct tk_pen {
    int colour, alpha;
    bool aa;
};
void tk_draw_erase(tk_canvas *c, int colour);
void tk_draw_point(tk_canvas *c, int x, int y, int colour);
void tk_draw_line(tk_canvas *c, int x1, int y1, int x2, int y2, int width, const tk_pen &p);
void tk_draw_rect(tk_canvas *c, int x, int y, int w, int h, const tk_pen *outline,
                  const tk_pen *fill);
void tk_draw_ellipse(tk_canvas *c, int x, int y, int w, int h, const tk_pen *outline,
                     const tk_pen *fill);
/* Elliptic arcs in the box: from angle a1 by sweep (radians, positive
 * clockwise on the screen); pie adds the centre, chord the closing line. */
enum tk_arckind { TK_ARC, TK_PIE, TK_CHORD };
void tk_draw_arc(tk_canvas *c, tk_arckind k, int x, int y, int w, int h, double a1,
                 double sweep, const tk_pen *outline, const tk_pen *fill);
void tk_draw_polygon(tk_canvas *c, const std::vector<std::pair<int, int>> &pts,
                     const tk_pen *outline, const tk_pen *fill);
/* The text's extent in the font (size in points). */
void tk_text_extent(tk_canvas *c, const std::string &text, const std::string &font, int size,
                    double *w, double *h);
void tk_draw_text(tk_canvas *c, double x, double y, const std::string &text,
                  const std::string &font, int size, const tk_pen &p);
/* Images: from a file (null when it is none), a copy of an area, drawn
 * scaled into a box or at a point in their own size. */
tk_image *tk_image_load(const std::string &file);
tk_image *tk_image_copy(tk_canvas *c, int x, int y, int w, int h);
tk_image *tk_image_closebox();
void tk_image_delete(tk_image *img);
void tk_image_size(tk_image *img, int *w, int *h);
void tk_draw_image(tk_canvas *c, tk_image *img, int x, int y, int w, int h, int alpha,
                   bool smooth);
bool tk_canvas_save(tk_canvas *c, const std::string &file, const std::string &type);

/* Browsers: a page shown by its address. The hook hears every navigation
 * of the page before it goes on, on the model's thread, with the bytes
 * the page posted ("" when it posted none or the engine does not give
 * them); it returns true to cancel the navigation. Addresses of the
 * scheme "tad" lead to no page: they carry the page's messages to the
 * model, so their navigations are reported with the posted bytes and then
 * end where they began (the page stays). */
class tk_browserhook {
  public:
    virtual ~tk_browserhook() {}
    virtual bool navigating(const std::string &url, const std::string &postdata) = 0;
};
/* The hook belongs to the control from then on (null: none); a control
 * that is no browser, or one the engine could not make, deletes it. */
void tk_browser_sethook(tk_ctl *ctl, tk_browserhook *hook);
tk_browserhook *tk_browser_hook(tk_ctl *ctl);
void tk_browser_goto(tk_ctl *ctl, const std::string &url);

/* The screen, popup menus, file choosers. */
int tk_system_metric(int index);
void tk_cursor_pos(int *x, int *y);
/* Items (id, text), id 0 a separator; the id chosen, 0 when none. */
int tk_popup(const std::vector<std::pair<int, std::string>> &items, int x, int y);
/* The path chosen, "" when cancelled. */
std::string tk_choose_file(bool open, const std::string &filter, const std::string &dir);

#endif
