/*
 * Draws a problem's nonzero structure into a pixel buffer and supplies the ticks, coefficient
 * table and tooltips that go with it. `setProblem` reads the size, places the rows and resets the
 * zoom window; zooming and panning then only change that window and set `dirty`, which a
 * successful `render` clears. The zoom window and the table's origin count rows by position in the
 * picture, while the library, the names and the tooltips use the problem's own row numbers.
 * `RowPlacement` translates between the two, so each step must know which kind of number it holds.
 */
#include "matrix_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "trns.h"
#include "trns_revise.h"

namespace qen {

namespace {

TRNSprob P(void *p) { return static_cast<TRNSprob>(p); }

std::string fmt(const char *f, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

/* ten to the number of digits before the decimal point of v (> 0) */
double powerAbove(double v) { return std::pow(10.0, std::floor(std::log10(v)) + 1); }

} // namespace

// The step is a power of ten, at least 1, taken above an eighteenth of the span. For 0..1000 that
// eighteenth is 55.6, so the step is 100 and the ticks are 0, 100, up to 1000.
std::vector<double> matrixTicks(double lo, double hi) {
  std::vector<double> out;
  // Written as a negation so that a NaN bound also ends here.
  if (!(hi - lo > 1e-30)) return out;
  double base = 0;
  if (lo > 0) base = std::pow(10.0, std::floor(std::log10(lo)));
  else if (lo < 0) base = -powerAbove(-lo);
  double step = std::max(1.0, powerAbove((hi - lo) / 18));
  // A base smaller than the step would shift every tick: 5..1005 has base 1 and step 100 and would
  // give 101, 201. Counting from 0 gives 100, 200.
  if (step > std::fabs(base)) base = 0;
  // Starts and ends some steps too wide on purpose; the range test in the loop decides which ticks
  // stay.
  long k0 = (long)std::floor((lo - base) / step) - 10, k1 = (long)std::floor((hi - base) / step) + 9;
  for (long k = k0; k <= k1; ++k) {
    double t = base + (double)k * step;
    if (std::fabs(t) < 1e-10) t = 0;
    if (t >= lo && t <= hi) out.push_back(t);
  }
  return out;
}

// One negative and three others of four give red 63 and blue 191. The product is taken in 64 bits
// because a large count times 255 would not fit in 32.
void cellColour(uint32_t total, uint32_t negative, uint32_t positive, uint8_t rgb[3]) {
  if (!total) {
    rgb[0] = rgb[1] = rgb[2] = 0xFF;
    return;
  }
  rgb[0] = (uint8_t)((uint64_t)negative * 255 / total);
  rgb[1] = 0;
  rgb[2] = (uint8_t)((uint64_t)positive * 255 / total);
}

// Asks for the length first, then fetches into a zero-filled buffer of that size plus one and cuts
// it at the first terminator. Any failure gives an empty name.
std::string problemName(void *problem, int type, int i) {
  int len = 0;
  if (!problem || TRNSgetnames(P(problem), type, nullptr, 0, &len, i, i) != 0 || len < 1) return std::string();
  std::string buf((size_t)len + 1, '\0');
  if (TRNSgetnames(P(problem), type, &buf[0], len + 1, &len, i, i) != 0) return std::string();
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  while (!buf.empty() && buf.back() == ' ') buf.pop_back();
  return buf;
}

void MatrixPicture::setProblem(void *problem, int kind) {
  problem_ = problem;
  kind_ = kind;
  rowMax_ = colMax_ = 0;
  if (problem) {
    int r = 0, c = 0;
    TRNSgetintattrib(P(problem), 1001, &r);
    TRNSgetintattrib(P(problem), 1018, &c);
    rowMax_ = std::max(0, r);
    colMax_ = std::max(0, c);
  }
  // Both calls need the new sizes, and the placement also needs the new kind, so they come last.
  placeRows();
  zoomAll();
}

// The zoom window stays at the same positions, which may now show other rows.
void MatrixPicture::setRowsNewestFirst(bool newestFirst) {
  if (newestFirst == newestFirst_) return;
  newestFirst_ = newestFirst;
  placeRows();
  dirty = true;
}

// Must run again whenever the row count, the kind or the order flag changes, else positions are
// translated by an outdated placement.
void MatrixPicture::placeRows() { placement_ = RowPlacement((size_t)rowMax_, newestFirst_ && kind_ == 0); }

std::vector<AxisLabel> MatrixPicture::rowAxisLabels() const {
  std::vector<AxisLabel> out;
  for (double t : matrixTicks(firstRow, lastRow)) {
    AxisLabel l;
    l.at = t;
    // Held order needs no lookup, as position and row number agree. Otherwise the tick is
    // translated, and a negative answer leaves the label empty while the tick itself stays.
    if (placement_.asHeld()) l.text = fmt("%g", t);
    else if (int row = placement_.rowAt((int)std::floor(t)); row >= 0) l.text = std::to_string(row);
    out.push_back(l);
  }
  return out;
}

std::string MatrixPicture::rowAxisEnd() const { return placement_.asHeld() ? fmt("%g", lastRow) : std::string(); }

void MatrixPicture::zoomAll() {
  firstRow = 0;
  lastRow = rowMax_;
  firstCol = 0;
  lastCol = colMax_;
  dirty = true;
}

// Counts the coefficients that fall on each pixel, then colours the pixels from the counts. The
// columns of the window are fetched whole, since the library is asked by column range; rows
// outside the window are dropped afterwards.
bool MatrixPicture::render(int width, int height, std::vector<uint8_t> *rgb) {
  if (width <= 0 || height <= 0 || !problem_) return false;
  // Accepts a window whose ends are swapped and limits it to the matrix.
  int c0 = (int)std::max(0.0, std::min(firstCol, lastCol)), c1 = (int)std::min(colMax_, std::max(firstCol, lastCol));
  int r0 = (int)std::max(0.0, std::min(firstRow, lastRow)), r1 = (int)std::min(rowMax_, std::max(firstRow, lastRow));
  rgb->assign((size_t)width * height * 3, 0xFF);
  // An empty window counts as drawn: the picture stays white and is not asked for again.
  if (c1 <= c0 || r1 <= r0) {
    dirty = false;
    return true;
  }
  // Matrix cells for each pixel. Below 1 a cell covers several pixels: 10 columns over 40 pixels
  // give 0.25, so column 3 fills pixels 12 to 15.
  double perCol = (double)(c1 - c0) / width, perRow = (double)(r1 - r0) / height;
  int nz = 0;
  if (TRNSgetcols(P(problem_), nullptr, nullptr, nullptr, 0, &nz, c0, c1 - 1) != 0 || nz < 0) return false;
  // One start more than there are columns, because a column's entries end where the next one's
  // begin.
  std::vector<int> start((size_t)(c1 - c0) + 1), index((size_t)nz + 1);
  std::vector<double> value((size_t)nz + 1);
  int got = 0;
  if (TRNSgetcols(P(problem_), start.data(), index.data(), value.data(), nz, &got, c0, c1 - 1) != 0 ||
      got > nz)
    return false;
  cells_.assign((size_t)width * height, DensityCell());
  for (int c = c0; c < c1; ++c) {
    double fx = (c - c0) / perCol;
    int x0 = std::min(width - 1, (int)std::floor(fx));
    int x1 = perCol < 1 ? std::min(width - 1, std::max(x0, (int)std::ceil((c - c0 + 1) / perCol) - 1)) : x0;
    for (int k = start[(size_t)(c - c0)]; k < start[(size_t)(c - c0) + 1]; ++k) {
      double v = value[(size_t)k];
      // Taken before the row test, so the extremes cover the fetched columns in full, also rows
      // outside the window. They only widen from one render to the next.
      minCoef = std::min(minCoef, v);
      maxCoef = std::max(maxCoef, v);
      int r = placement_.positionOf(index[(size_t)k]);
      if (r < r0 || r >= r1) continue;
      int y0 = std::min(height - 1, (int)std::floor((r - r0) / perRow));
      int y1 = perRow < 1 ? std::min(height - 1, std::max(y0, (int)std::ceil((r - r0 + 1) / perRow) - 1)) : y0;
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
          DensityCell &cell = cells_[(size_t)y * width + (size_t)x];
          ++cell.total;
          if (v < 0) ++cell.negative;
          else ++cell.nonNegative;
        }
    }
  }
  uint8_t *out = rgb->data();
  for (size_t i = 0; i < cells_.size(); ++i) {
    const DensityCell &cell = cells_[i];
    if (cell.total) cellColour(cell.total, cell.negative, cell.nonNegative, out + 3 * i);
  }
  // The counts serve this one call, so their memory is given back between renders.
  cells_.clear();
  cells_.shrink_to_fit();
  dirty = false;
  return true;
}

int MatrixPicture::columnPixel(double col, const PixelRect &pic) const {
  double span = lastCol - firstCol;
  return span > 0 ? pic.left + (int)std::floor((col - firstCol) * pic.width() / span) : pic.left;
}
int MatrixPicture::rowPixel(double row, const PixelRect &pic) const {
  double span = lastRow - firstRow;
  return span > 0 ? pic.top + (int)std::floor((row - firstRow) * pic.height() / span) : pic.top;
}
// Rounds to the nearest cell boundary, so the result can be the column count itself, one past the
// last column: with 10 columns over 100 pixels, pixel 96 gives 10.
int MatrixPicture::columnAt(int x, const PixelRect &pic) const {
  if (pic.width() <= 0) return 0;
  double c = std::floor(firstCol + (lastCol - firstCol) * (x - pic.left) / pic.width() + 0.5);
  return (int)std::max(0.0, std::min(colMax_, c));
}
int MatrixPicture::rowAt(int y, const PixelRect &pic) const {
  if (pic.height() <= 0) return 0;
  double r = std::floor(firstRow + (lastRow - firstRow) * (y - pic.top) / pic.height() + 0.5);
  return (int)std::max(0.0, std::min(rowMax_, r));
}

// Both corners are translated through the old window before any field changes. The selection may
// reach outside the picture, which is how `wheel` zooms out.
void MatrixPicture::zoomToPixels(const PixelRect &sel, const PixelRect &pic) {
  if (pic.width() <= 0 || pic.height() <= 0) return;
  auto col = [&](int x) { return std::floor(firstCol + (lastCol - firstCol) * (x - pic.left) / pic.width() + 0.5); };
  auto row = [&](int y) { return std::floor(firstRow + (lastRow - firstRow) * (y - pic.top) / pic.height() + 0.5); };
  double c0 = col(sel.left), c1 = col(sel.right), r0 = row(sel.top), r1 = row(sel.bottom);
  if (c0 < 0) c0 = 0;
  if (r0 < 0) r0 = 0;
  if (c1 > colMax_) c1 = colMax_;
  if (r1 > rowMax_) r1 = rowMax_;
  /* at least one cell each way */
  if (c1 <= c0) c1 = std::min(colMax_, c0 + 1), c0 = std::max(0.0, c1 - 1);
  // Two edges at 7 become 7..8; two at the last boundary, 50 of 50, become 49..50.
  if (r1 <= r0) r1 = std::min(rowMax_, r0 + 1), r0 = std::max(0.0, r1 - 1);
  firstCol = c0;
  lastCol = c1;
  firstRow = r0;
  lastRow = r1;
  dirty = true;
}

void MatrixPicture::pan(int dx, int dy, const PixelRect &pic) {
  if (pic.width() <= 0 || pic.height() <= 0) return;
  // Moves both ends by the same amount so the span is kept, and reports false when the window
  // already rests against the edge, which saves a redraw.
  auto shift = [](double *first, double *last, double by, double max) {
    double span = *last - *first;
    double f = std::max(0.0, std::min(max - span, *first - by));
    if (f != *first) {
      *first = f;
      *last = f + span;
      return true;
    }
    return false;
  };
  bool moved = shift(&firstCol, &lastCol, dx * (lastCol - firstCol) / pic.width(), colMax_);
  // The call stands left of the `||`; the other way round, a horizontal move would skip the
  // vertical one.
  moved = shift(&firstRow, &lastRow, dy * (lastRow - firstRow) / pic.height(), rowMax_) || moved;
  if (moved) dirty = true;
}

// Out makes the span 3/2 as wide, in makes it 2/3, so a step each way cancels out apart from
// rounding and the matrix edges.
void MatrixPicture::wheel(int delta, const PixelRect &pic) {
  PixelRect r = pic;
  if (delta < 0) {
    int dx = (int)std::lround(pic.width() / 4.0), dy = (int)std::lround(pic.height() / 4.0);
    r = PixelRect{pic.left - dx, pic.top - dy, pic.right + dx, pic.bottom + dy};
  } else if (delta > 0) {
    int dx = (int)std::lround(pic.width() / 6.0), dy = (int)std::lround(pic.height() / 6.0);
    r = PixelRect{pic.left + dx, pic.top + dy, pic.right - dx, pic.bottom - dy};
  }
  zoomToPixels(r, pic);
}

// Rows are read one by one by position, then the coefficients column by column. The result lists
// are emptied first, so a null problem leaves an empty table of zeros.
void fetchMatrixTable(void *problem, const RowPlacement &rows, MatrixTable *t) {
  const int M = MatrixTable::kMax;
  t->rowLabels.clear(); t->rowSenses.clear(); t->rowRhs.clear(); t->colNames.clear(); t->colTypes.clear();
  t->values.assign((size_t)M * M, 0.0);
  t->rowsFetched = t->colsFetched = 0;
  if (!problem) return;
  TRNSprob p = P(problem);
  int nr = 0, nc = 0;
  TRNSgetintattrib(p, 1001, &nr);
  TRNSgetintattrib(p, 1018, &nc);
  // The outer max comes last so that a matrix without rows, where nr - 1 is -1, still gets origin
  // 0.
  t->originRow = std::max(0, std::min(t->originRow, nr - 1));
  t->originCol = std::max(0, std::min(t->originCol, nc - 1));
  const RowPlacement asHeld((size_t)std::max(0, nr), false);
  // A placement made for another number of rows cannot translate these, so the held order is used
  // instead.
  const RowPlacement &placed = rows.size() == (size_t)std::max(0, nr) ? rows : asHeld;
  for (int at = t->originRow; at < nr && at < t->originRow + M; ++at) {
    int i = placed.rowAt(at);
    double rhs = 0, range = 0;
    char type = 0;
    TRNSgetrhs(p, &rhs, i, i);
    TRNSgetrowtype(p, &type, i, i);
    t->rowLabels.push_back(std::to_string(i) + ", " + problemName(problem, 1, i));
    std::string sense, side = fmt("%g", rhs);
    switch (type) {
    case 'E': sense = "="; break;
    case 'G': sense = ">="; break;
    case 'L': sense = "<="; break;
    case 'N': sense = " free"; side = " "; break;
    case 'R':
      TRNSgetrhsrange(p, &range, i, i);
      sense = " in ";
      side = "[" + fmt("%g", rhs - range) + "," + fmt("%g", rhs) + "]";
      break;
    default: break;
    }
    t->rowSenses.push_back(sense);
    t->rowRhs.push_back(side);
  }
  t->rowsFetched = (int)t->rowLabels.size();
  for (int j = t->originCol; j < nc && j < t->originCol + M; ++j) {
    char type = 'C';
    TRNSgetcoltype(p, &type, j, j);
    t->colNames.push_back(problemName(problem, 2, j));
    t->colTypes.push_back(std::string(1, type));
    int nz = 0;
    // The name and type are already listed, so a column without entries still counts as fetched
    // and keeps its zeros.
    if (TRNSgetcols(p, nullptr, nullptr, nullptr, 0, &nz, j, j) != 0 || nz <= 0) continue;
    int start[2], got = 0;
    std::vector<int> idx((size_t)nz);
    std::vector<double> val((size_t)nz);
    if (TRNSgetcols(p, start, idx.data(), val.data(), nz, &got, j, j) != 0) continue;
    for (int k = 0; k < got; ++k) {
      // The library reports its own row number; it is turned into a position and then into a line
      // of the table, and entries outside the table are dropped.
      int i = placed.positionOf(idx[(size_t)k]) - t->originRow;
      if (i >= 0 && i < M) t->values[(size_t)i * M + (size_t)(j - t->originCol)] = val[(size_t)k];
    }
  }
  t->colsFetched = (int)t->colNames.size();
}

// The row is the problem's own number, not a position in the picture. Activity, slack and dual
// come from the snapshot alone; a row it does not cover gets the shorter text read from the
// library.
std::string matrixRowTip(void *problem, int kind, int row, const ProblemSnapshot *snap) {
  if (!problem || row < 0) return std::string();
  std::string t = "ROW #: " + std::to_string(row) + "\nRow name: " + problemName(problem, 1, row);
  if (kind == 0 && snap && row < (int)snap->rows.size()) {
    const RowInfoRecord &r = snap->rows[(size_t)row];
    return t + "\nVariables: " + std::to_string(r.nonzeros) + "\nRight hand side: " + fmt("%g", r.rhs) +
           "\nActivity: " + fmt("%g", r.activity) + "\nSlack: " + fmt("%g", r.slack) + "\nDual: " +
           fmt("%g", r.dual) + "\n";
  }
  int nz = 0;
  double rhs = 0;
  TRNSgetrows(P(problem), nullptr, nullptr, nullptr, 0, &nz, row, row);
  TRNSgetrhs(P(problem), &rhs, row, row);
  return t + "\nVariables: " + std::to_string(nz) + "\nRight hand side: " + fmt("%g", rhs) + "\n";
}

std::string matrixColumnTip(void *problem, int kind, int col, const ProblemSnapshot *snap) {
  if (!problem || col < 0) return std::string();
  std::string t = "COLUMN #: " + std::to_string(col) + "\nColumn name: " + problemName(problem, 2, col);
  if (kind == 0 && snap && col < (int)snap->columns.size()) {
    const ColumnInfo &c = snap->columns[(size_t)col];
    return t + "\nConstraints: " + std::to_string(c.nonzeros) + "\nLower bound: " + fmt("%g", c.lower) +
           "\nUpper bound: " + fmt("%g", c.upper) + "\nSolution: " + fmt("%g", c.value) +
           "\nReduced cost: " + fmt("%g", c.reducedCost);
  }
  int nz = 0;
  double lb = 0, ub = 0;
  TRNSgetcols(P(problem), nullptr, nullptr, nullptr, 0, &nz, col, col);
  TRNSgetlb(P(problem), &lb, col, col);
  TRNSgetub(P(problem), &ub, col, col);
  return t + "\nConstraints: " + std::to_string(nz) + "\nLower bound: " + fmt("%g", lb) +
         "\nUpper bound: " + fmt("%g", ub);
}

std::string matrixCellTip(void *problem, int kind, int row, int col, const ProblemSnapshot *snap) {
  std::string r = matrixRowTip(problem, kind, row, snap), c = matrixColumnTip(problem, kind, col, snap);
  // The row text ends with a line break of its own, so the one added here leaves a blank line
  // between the two parts.
  if (!r.empty() && !c.empty()) return r + "\n" + c;
  return r.empty() ? c : r;
}

} // namespace qen
