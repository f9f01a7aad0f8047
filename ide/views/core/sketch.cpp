#include "sketch.h"

#include <cmath>
#include <cstdio>

#include "trns.h"
#include "trns_revise.h"

namespace qen {

// Without a blank, find gives npos and substr returns the whole text.
std::string groupShownName(const std::string &text) { return text.substr(0, text.find(' ')); }

int sketchColumnIcon(char type) {
  switch (type) {
  case 'B': return 7;
  case 'C': return 8;
  case 'I': return 9;
  case 'S': return 10;
  case 'R': return 11;
  case 'P': return 12;
  default: return -1;
  }
}

void SketchTable::rebuild(const MatrixBlockSummary &summary) {
  s_ = summary;
  columns_.clear();
  message_.clear();
  if (s_.rowGroups.empty() || s_.columnGroups.empty()) message_ = "No info yet";
  else if (s_.rowGroups.size() > (size_t)kMaxRowGroups) message_ = "Error: too many unique constraint names.";
  else if (s_.columnGroups.size() > (size_t)kMaxColumnGroups) message_ = "Error: too many unique variable names.";
  // A message replaces the table by a single column holding it. tableShown tests the same message,
  // so the accessors then stop before they index the groups.
  if (!message_.empty()) {
    columns_.push_back({message_, message_ == "No info yet" ? 160 : 220, false, -1});
    return;
  }
  columns_.push_back({"", 20, false, -1});
  columns_.push_back({"Count", 50, true, -1});
  columns_.push_back({"Constraints   \\   Variables", 200, false, -1});
  for (const GroupEntry &g : s_.columnGroups) {
    char buf[32];
    std::snprintf(buf, sizeof buf, " (%u)", (unsigned)g.count);
    columns_.push_back({groupShownName(g.text) + buf, 100, true, sketchColumnIcon(g.type)});
  }
  columns_.push_back({"", 1, true, -1});
}

int SketchTable::lineCount() const { return tableShown() ? (int)s_.rowGroups.size() + 1 : 10; }

namespace {
std::string blockText(const MatrixBlockSummary &s, const std::string &row, const std::string &col) {
  // A pair of groups missing from the blocks gives an empty cell, not "0".
  auto it = s.blocks.find({row, col});
  return it == s.blocks.end() ? std::string() : std::to_string((unsigned)it->second);
}
} // namespace

std::string SketchTable::cellText(int line, int column) const {
  if (!tableShown() || line < 0 || line > (int)s_.rowGroups.size()) return std::string();
  // Three fixed columns come first, so column 4 is column group 1. An index past the groups, as
  // for the narrow last column, leaves the cell empty.
  int j = column - 3;
  bool groupColumn = j >= 0 && j < (int)s_.columnGroups.size();
  if (line == 0) {
    if (column == 1) return "1";
    if (column == 2) return "*OBJECTIVE*";
    return groupColumn ? blockText(s_, "*OBJECTIVE*", s_.columnGroups[(size_t)j].text) : std::string();
  }
  const GroupEntry &g = s_.rowGroups[(size_t)line - 1];
  if (column == 1) return std::to_string((unsigned)g.count);
  if (column == 2) return groupShownName(g.text);
  return groupColumn ? blockText(s_, g.text, s_.columnGroups[(size_t)j].text) : std::string();
}

int SketchTable::lineIcon(int line) const {
  if (!tableShown() || line < 0 || line > (int)s_.rowGroups.size()) return -1;
  if (line == 0) return 14;
  const char *k = "NLGER";
  char t = s_.rowGroups[(size_t)line - 1].type;
  // The icon is the type's place in the string: N is 0, E is 3, and an unlisted type is 5.
  for (int i = 0; k[i]; ++i)
    if (k[i] == t) return i;
  return 5;
}

std::string SketchTable::lineSearch(int line) const {
  if (!tableShown() || line < 1 || line > (int)s_.rowGroups.size()) return std::string();
  return groupShownName(s_.rowGroups[(size_t)line - 1].text);
}

std::string SketchTable::headerSearch(int column) const {
  int j = column - 3;
  if (!tableShown() || j < 0 || j >= (int)s_.columnGroups.size()) return std::string();
  return groupShownName(s_.columnGroups[(size_t)j].text);
}

// True means that the cells were rebuilt, not that coefficients were read: when reading fails, the
// grid stays zeroed and the result is still true.
bool buildDensityGrid(void *problem, int ncols, int nrows, const RowPlacement &rows, DensityGrid *g) {
  g->columns = ncols;
  g->rows = nrows;
  if (nrows <= 0 || ncols < 0) return false;
  const int B = DensityGrid::kBands;
  g->cells.assign((size_t)B * B, DensityCell());
  TRNSprob p = static_cast<TRNSprob>(problem);
  if (!p || ncols == 0) return true;
  // With 600 columns a band holds two, so column 5 falls in band 2. With 150 the divisor is 0.5
  // and column 5 falls in band 10, leaving the odd bands empty.
  double perCol = (double)ncols / B, perRow = (double)nrows / B;
  int nz = 0;
  // This first call passes no arrays and a size of 0, just to learn how many coefficients the
  // arrays below must hold.
  if (TRNSgetcols(p, nullptr, nullptr, nullptr, 0, &nz, 0, ncols - 1) != 0 || nz < 0) return true;
  std::vector<int> start((size_t)ncols + 1), index((size_t)nz);
  std::vector<double> value((size_t)nz);
  int got = 0;
  if (TRNSgetcols(p, start.data(), index.data(), value.data(), nz, &got, 0, ncols - 1) != 0 ||
      got != nz)
    return true;
  const RowPlacement asHeld((size_t)nrows, false);
  const RowPlacement &placed = rows.size() == (size_t)nrows ? rows : asHeld;
  for (int c = 0; c < ncols; ++c) {
    int cb = (int)std::floor(c / perCol);
    for (int k = start[(size_t)c]; k < start[(size_t)c + 1]; ++k) {
      int rb = (int)std::floor(placed.positionOf(index[(size_t)k]) / perRow);
      if (cb < 0 || cb >= B || rb < 0 || rb >= B) continue;
      // The index must match DensityGrid::at, column band first.
      DensityCell &cell = g->cells[(size_t)cb * B + (size_t)rb];
      ++cell.total;
      if (value[(size_t)k] < 0) ++cell.negative;
      else ++cell.nonNegative;
    }
  }
  return true;
}

} // namespace qen
