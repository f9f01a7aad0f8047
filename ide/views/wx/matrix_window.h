/*
** The matrix tab's windows over the cores of ide/views/core: the matrix
** view (the picture of the nonzeros with its axes above a movable
** splitter, the coefficient table under the mouse below it), the column
** and row lists (owner-data lists whose header clicks sort), and the IIS
** listing. GUI thread only.
*/
#ifndef QEN_VIEWS_WX_MATRIX_WINDOW_H
#define QEN_VIEWS_WX_MATRIX_WINDOW_H

#include <functional>

#include <wx/bitmap.h>
#include <wx/listctrl.h>
#include <wx/scrolwin.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "histograms.h"
#include "iis_view.h"
#include "matrix_lists.h"
#include "matrix_text.h"
#include "matrix_view.h"
#include "sketch.h"

namespace qen {

/* Why a matrix view is empty: the run option that makes its matrix, when
   that option is off (empty when it is on or nobody answers). what: 0 the
   original matrix, 1 the presolved one, 2 the info pane's thumbnail. */
void setMatrixOptionHints(std::function<bool(int what)> optionOn);
std::string matrixOptionHint(int what);

class MatrixWindow : public wxWindow {
public:
  explicit MatrixWindow(wxWindow *parent);
  void setProblem(void *problem, int kind);
  /* which matrix the window shows (0 original, 1 presolved): the option
     named while it has none */
  int viewKind = 0;
  MatrixPicture &picture() { return pic_; }
  /* the picture's rectangle of the last paint, in client pixels */
  const PixelRect &pictureRect() const { return picRect_; }
  const MatrixTable &table() const { return table_; }
  /* the client point in the middle of the table's cell (i, j) counted from
     its origin, as the last paint placed it; (-1, -1) when not shown */
  wxPoint tableCellCentre(int i, int j) const;
  /* the snapshot the tooltips read; its rowsNewestFirst places the rows */
  void setSnapshot(const ProblemSnapshot *s);

private:
  void onPaint(wxPaintEvent &);
  void onMouse(wxMouseEvent &e);
  /* the tooltip of the table's cell under the point (none off the cells) */
  void tipAt(const wxPoint &p);
  void paintInto(wxDC &dc, const wxSize &client);
  void drawTable(wxDC &dc, const PixelRect &area);
  void originFromMouse(int x, int y);
  int splitY() const;
  /* the table's shown row (a position) and column under a point, -1 when none */
  void tableHit(int x, int y, int *row, int *col) const;
  void onTableMenu(const wxPoint &p);
  MatrixPicture pic_;
  MatrixTable table_;
  std::vector<uint8_t> rgb_;
  wxBitmap bitmap_;
  PixelRect picRect_, tableRect_, selection_;
  double split_ = 0.5;
  bool tracking_ = true, dragging_ = false, splitting_ = false, panning_ = false;
  wxPoint panLast_;
  wxPoint dragStart_;
  const ProblemSnapshot *snapshot_ = nullptr;
  /* the table's geometry of the last paint */
  int labelW_ = 0, colW_ = 48, line_ = 16, header_ = 32, shownRows_ = 0, shownCols_ = 0;
  int tipRow_ = -2, tipCol_ = -2;
};

/* The text view of a row, a column or the objective: where the program
   that shows the view set matrixTextViewer (qen: the text and table view
   dialog of the tool-dialog holder, shown empty, the text its editor's
   content). A row's or column's text is built here only where the viewer
   does not build it itself. */
void showMatrixText(wxWindow *parent, const std::string &text);
/* a row's (-1: the objective's) or a column's text of the problem, built and shown so */
void showMatrixRowText(wxWindow *parent, int row, void *problem);
void showMatrixColumnText(wxWindow *parent, int column, void *problem);
struct MatrixTextViewer {
  std::function<void(const std::string &text)> show;
  std::function<void(int row, void *problem)> showRow;
  std::function<void(int column, void *problem)> showColumn;
  std::function<std::string()> shown;   /* the text shown; empty when none */
};
MatrixTextViewer &matrixTextViewer();
/* a view's text built under the wait cursor, with the wait dialog while a
   long one is built (the builder calls the options' wait) */
std::string buildMatrixText(wxWindow *parent, const std::function<std::string(const MatrixTextOptions &)> &build);
/* what the text view shows; empty when it is not shown */
std::string shownMatrixText();

/* The 16-pixel icons of the column types (kind 0: the column and the
   solutions lists, index by columnIcon) or of the row types and the
   objective (kind 1: index by rowItemIcon); white is transparent. */
wxImageList *newTypeIconList(int kind);

/* The column list (kind 0) or the row list (kind 1) of a snapshot. */
class MatrixListWindow : public wxListCtrl {
public:
  MatrixListWindow(wxWindow *parent, int kind);
  void setSnapshot(ProblemSnapshot *s, double bestObjective);
  /* the problem whose rows or columns a click shows as text */
  void setProblem(void *p) { problem_ = p; }
  /* whether the run option "Show original matrix" is on when a line is
     chosen (unset: the text is shown) */
  void setShowOriginal(std::function<bool()> f) { showOriginal_ = std::move(f); }
  /* the header click on column k (the list's own handler calls it) */
  void sortBy(int k);
  /* the text of line item (in the shown order) in the text view */
  void openLine(long item);
  ListFormat format;

private:
  wxString OnGetItemText(long item, long column) const override;
  int OnGetItemImage(long item) const override;
  int kind_;
  void *problem_ = nullptr;
  ProblemSnapshot *snap_ = nullptr;
  double best_ = 0;
  ListSortState sort_;
  std::function<bool()> showOriginal_;
};

/* One scaling histogram: kind 0 the original problem, 1 the presolved. */
class ScalingWindow : public wxWindow {
public:
  ScalingWindow(wxWindow *parent, int kind);
  void setStatistics(const MatrixStatistics *s) { stats_ = s; Refresh(false); }
  HistogramInclude include;
  HistogramLayout layout() const;

private:
  void onPaint(wxPaintEvent &);
  int kind_;
  const MatrixStatistics *stats_ = nullptr;
};

/* The sketch table as an owner-data list. */
class SketchListWindow : public wxListCtrl {
public:
  explicit SketchListWindow(wxWindow *parent);
  void setSummary(const MatrixBlockSummary &s);
  const SketchTable &table() const { return table_; }
  /* a click on a group's line or on a variable group's header: the
     group's name searched for in the active model (unset: nothing) */
  std::function<void(const std::string &)> onSearch;

private:
  wxString OnGetItemText(long item, long column) const override;
  int OnGetItemImage(long item) const override;
  SketchTable table_;
};

class IisWindow : public wxScrolledWindow {
public:
  explicit IisWindow(wxWindow *parent);
  void setData(const IisData *d, bool recorded);
  const IisListing &listing() const { return listing_; }
  /* a model executes: the listing repaints on its 330 ms timer */
  std::function<bool()> running;
  /* for the window tests: "iisview=" the listing's width, the virtual and
     the client width, the horizontal scroll range and thumb (pixels), the pixel
     shown at the left edge, the client area's screen corner and height,
     whether it is shown */
  std::string testState() const;

private:
  static constexpr int kIisRightMargin = 8;
  int placeTexts(wxDC &dc, std::vector<int> *lefts) const;
  void OnDraw(wxDC &dc) override;
  int contentWidth_ = 0;
  const IisData *data_ = nullptr;
  bool recorded_ = false;
  IisListing listing_;
  wxTimer timer_;
};

} // namespace qen

#endif
