/*
** The matrix views: the nonzero structure of an optimizer problem's
** coefficient matrix as a zoomable picture (each pixel a block of matrix
** cells, blue for positive, red for negative coefficients, mixed cells in
** between, empty ones white), its axis ticks, the 100 x 100 table of the
** coefficients under the mouse with its row and column texts, and the
** tooltip texts. Everything here reads the problem through the optimizer
** library and draws into plain buffers; the window copies them.
*/
#ifndef QEN_VIEWS_MATRIX_VIEW_H
#define QEN_VIEWS_MATRIX_VIEW_H

#include <cstdint>
#include <string>
#include <vector>

#include "sketch.h"

namespace qen {

struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

/* tick values of lo..hi with 18 intervals, those within [lo, hi] */
std::vector<double> matrixTicks(double lo, double hi);

/* the colour of a cell from its counts (24-bit form): red share of the
   negatives, blue share of the positives; white when empty */
void cellColour(uint32_t total, uint32_t negative, uint32_t positive, uint8_t rgb[3]);

/* a label of the row axis at a position of the picture */
struct AxisLabel {
  double at = 0;
  std::string text;
};

class MatrixPicture {
public:
  /* binds a problem (null unbinds); kind 0 the problem as handed to the
     optimizer, 1 its presolved copy */
  void setProblem(void *problem, int kind);
  void *problem() const { return problem_; }
  int kind() const { return kind_; }
  int rows() const { return (int)rowMax_; }
  int columns() const { return (int)colMax_; }
  /* the problem's rows are a model's constraints, newest first (the
     snapshot's rowsNewestFirst): the problem (kind 0) is drawn in the order
     they were made, as the row list shows them; the presolved copy's rows
     have no such order and are drawn as the optimizer holds them */
  void setRowsNewestFirst(bool newestFirst);
  /* where the picture and its table place the problem's rows */
  const RowPlacement &rowPlacement() const { return placement_; }
  /* the row axis: at each tick the number of the problem's row placed
     below it; the end of the zoom window's rows at its bottom (only while
     the rows are placed as held, where it is the count of rows above it) */
  std::vector<AxisLabel> rowAxisLabels() const;
  std::string rowAxisEnd() const;

  /* the zoom window over positions and columns: rows first..last-1,
     columns first..last-1 */
  double firstRow = 0, lastRow = 0, firstCol = 0, lastCol = 0;
  bool dirty = true;
  /* smallest and largest coefficient counted since construction */
  double minCoef = 1e100, maxCoef = -1e100;

  /* Renders the zoom window into rgb (3 bytes a pixel, top row first) of
     width x height. False (dirty stays set) when the size is empty or the
     optimizer's counts do not agree. */
  bool render(int width, int height, std::vector<uint8_t> *rgb);
  /* the pixel of a matrix cell in a picture of the given rectangle */
  int columnPixel(double col, const PixelRect &pic) const;
  int rowPixel(double row, const PixelRect &pic) const;
  /* the matrix cell under a pixel, rounded to the nearest, clamped */
  int columnAt(int x, const PixelRect &pic) const;
  int rowAt(int y, const PixelRect &pic) const;
  /* a pixel rectangle of the picture becomes the zoom window */
  void zoomToPixels(const PixelRect &sel, const PixelRect &pic);
  /* the wheel: out (negative delta) widens by a quarter on every side,
     in shrinks by a sixth */
  void wheel(int delta, const PixelRect &pic);
  void zoomAll();
  /* a pan by a mouse movement of (dx, dy) pixels: the content follows the
     mouse, the window keeps its size and stays within the matrix */
  void pan(int dx, int dy, const PixelRect &pic);

private:
  void placeRows();
  void *problem_ = nullptr;
  int kind_ = 0;
  bool newestFirst_ = false;
  RowPlacement placement_;
  double rowMax_ = 0, colMax_ = 0;
  std::vector<DensityCell> cells_;
};

/* ---- the coefficient table: up to 100 rows and 100 columns from an origin
   (a position of the picture's row placement, and a column) */
struct MatrixTable {
  static constexpr int kMax = 100;
  int originRow = 0, originCol = 0;
  int rowsFetched = 0, colsFetched = 0;
  /* the rows' labels ("row number, name") top to bottom */
  std::vector<std::string> rowLabels, rowSenses, rowRhs, colNames, colTypes;
  std::vector<double> values;  /* kMax x kMax, one row after another */
  double value(int i, int j) const { return values[(size_t)i * kMax + (size_t)j]; }
};
/* fetches the table at its origin (clamped to the matrix), its rows placed
   as rows places them (as held when it does not place the problem's rows) */
void fetchMatrixTable(void *problem, const RowPlacement &rows, MatrixTable *t);

/* the tooltip of a row, a column or both (-1: not hit) for the presolved
   view (kind 1: from the optimizer); the problem view (kind 0) reads the
   snapshot's records */
std::string matrixRowTip(void *problem, int kind, int row, const ProblemSnapshot *snap);
std::string matrixColumnTip(void *problem, int kind, int col, const ProblemSnapshot *snap);
std::string matrixCellTip(void *problem, int kind, int row, int col, const ProblemSnapshot *snap);

/* the name of row (type 1) or column (type 2) i at its full length,
   blanks trimmed at the end */
std::string problemName(void *problem, int type, int i);

} // namespace qen

#endif
