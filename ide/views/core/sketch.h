/*
** The matrix sketch: the table of nonzero counts by groups of similarly
** named constraints (lines) and variables (columns), from the run's block
** summary, and the 300 x 300 density grid of the current problem's
** coefficients that the info pane's small picture draws.
*/
#ifndef QEN_VIEWS_SKETCH_H
#define QEN_VIEWS_SKETCH_H

#include <cstdint>
#include <string>
#include <vector>

#include "snapshots.h"

namespace qen {

/* ---- the sketch table */
struct SketchColumn {
  std::string header;
  int width;
  bool right;
  int icon;  /* -1 none */
};

class SketchTable {
public:
  static constexpr int kMaxRowGroups = 1000, kMaxColumnGroups = 200;
  /* the pane's own copy of the block summary; rebuilds the columns */
  void rebuild(const MatrixBlockSummary &summary);
  void clear() { rebuild(MatrixBlockSummary()); }
  /* "No info yet", an error text, or empty when the table is shown */
  const std::string &message() const { return message_; }
  bool tableShown() const { return message_.empty(); }
  const std::vector<SketchColumn> &columns() const { return columns_; }
  int lineCount() const;
  std::string cellText(int line, int column) const;
  int lineIcon(int line) const;
  /* the name a click on line i (> 0) or on the header of column 3 + j
     searches for; empty when the click searches nothing */
  std::string lineSearch(int line) const;
  std::string headerSearch(int column) const;

private:
  MatrixBlockSummary s_;
  std::string message_;
  std::vector<SketchColumn> columns_;
};

/* the part of a group name before its first blank */
std::string groupShownName(const std::string &text);
int sketchColumnIcon(char type);

/* ---- the density grid */
struct DensityCell {
  uint32_t total = 0, negative = 0, nonNegative = 0;
};

struct DensityGrid {
  static constexpr int kBands = 300;
  int columns = 0, rows = 0;                     /* of the problem, as last received */
  double bandColumns = kBands, bandRows = kBands;
  std::vector<DensityCell> cells;                /* column band after column band */
  bool exists() const { return !cells.empty(); }
  const DensityCell &at(int columnBand, int rowBand) const {
    return cells[(size_t)columnBand * kBands + (size_t)rowBand];
  }
};

/* Rebuilds the grid for a problem of ncols x nrows (UWM_MATRIX_SIZE), its
   row bands over the rows as rows places them (as held when it does not
   place nrows rows); problem null: the grid stays zeroed. Returns false
   when the sizes stop it (rows not positive or columns negative: the grid
   is left as it was). */
bool buildDensityGrid(void *problem, int ncols, int nrows, const RowPlacement &rows, DensityGrid *g);

} // namespace qen

#endif
