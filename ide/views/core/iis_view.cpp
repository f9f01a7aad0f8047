/*
 * Builds the listing of infeasible subsets as positioned texts and writes the same subsets to
 * disk. The listing works downwards with a running y, so each block's place depends on the rows
 * and columns listed before it. The writer works from the problem handle and a count, and numbers
 * its files from 1 as the listing numbers its headings.
 */
#include "iis_view.h"

#include <algorithm>
#include <cstdio>

namespace qen {

namespace {
std::string e6(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.6e", v);
  return buf;
}
} // namespace

IisListing layoutIisListing(const IisData &d, bool recorded, int clientHeight) {
  IisListing L;
  // The height is at least that of the client area, so a short listing still fills the window.
  L.contentHeight = std::max(d.count() * 30 + d.lines * 20 + 80, clientHeight);
  L.lineYs = {10, 30};
  L.texts.push_back({100, 13, "IIS Summary", true, 0});
  if (!recorded || d.failed) return L;
  const int x0 = 10;
  int y = 40;
  L.texts.push_back({10, y, "IIS Results:", true, 0});
  L.texts.push_back({x0 + 10, y + 20, "Number Found:", true, 0});
  L.texts.push_back({x0 + 110, y + 20, std::to_string(d.count()), true, 0});
  L.lineYs.push_back(y + 40);
  y += 60;
  for (int n = 0; n < d.count(); ++n) {
    const IisSubset &s = d.subsets[(size_t)n];
    L.texts.push_back({x0 + 10, y + 20, "IIS Number " + std::to_string(n + 1) + ":", true, 0});
    y += 40;
    const char *heads[5] = {"Name", "Type", "Sense", "Bound", "Dual"};
    const int xs[5] = {x0 + 20, x0 + 80, x0 + 140, x0 + 200, x0 + 310};
    for (int k = 0; k < 5; ++k) L.texts.push_back({xs[k], y, heads[k], true, 0});
    // The loops below index the names by row and column position, so too few names would read past
    // the vectors. The listing ends here, and later subsets are not shown either.
    if (s.rowNames.size() < s.rows.size() || s.colNames.size() < s.cols.size()) {
      L.texts.push_back({x0 + 20, y + 20, "Unable to retrieve IIS data.", false, 0});
      return L;
    }
    for (size_t i = 0; i < s.rows.size(); ++i) {
      y += 20;
      std::string cells[5] = {s.rowNames[i], "row", s.rowSides[i] == 'L' ? "LE" : "GE", e6(s.rowBounds[i]),
                              e6(s.rowDuals[i])};
      // Row lines are dark blue and column lines dark red, in 0xRRGGBB form.
      for (int k = 0; k < 5; ++k) L.texts.push_back({xs[k], y, cells[k], false, 0x000080});
    }
    for (size_t j = 0; j < s.cols.size(); ++j) {
      y += 20;
      std::string cells[5] = {s.colNames[j], "col", s.colBoundTypes[j] == 'L' ? "LO" : "UP",
                              e6(s.colBounds[j]), e6(s.colDuals[j])};
      for (int k = 0; k < 5; ++k) L.texts.push_back({xs[k], y, cells[k], false, 0x800000});
    }
    y += 10;
  }
  return L;
}

std::string writeIisFiles(TRNSprob p, int count, const IisFormats &f) {
  int s = (f.mat ? 1 : 0) + (f.lp ? 1 : 0) + (f.csv ? 1 : 0);
  std::string name;
  int len = 0;
  // The first call passes no buffer and only asks for the length; the second fills a buffer with
  // one extra place for the ending zero. If no name is found, the files start with "_iis_".
  if (TRNSgetprobname(p, nullptr, 0, &len) == 0 && len > 0) {
    name.assign((size_t)len + 1, '\0');
    TRNSgetprobname(p, &name[0], len + 1, &len);
    name.resize(std::char_traits<char>::length(name.c_str()));
  }
  // The first failed write ends the whole run with its message; files written before it stay on
  // disk.
  for (int i = 1; i <= count; ++i) {
    std::string base = name + "_iis_" + std::to_string(i);
    if (f.mat && TRNSiiswrite(p, i, base.c_str(), 0, f.mat == 2 ? "xp" : "p") != 0)
      return std::string("Exception during IIS ") + (f.mat == 2 ? "Hex MPS" : "MPS") + " file writing.";
    if (f.lp && TRNSiiswrite(p, i, (base + ".lp").c_str(), 0, "lp") != 0)
      return "Exception during IIS LP file writing.";
    if (f.csv && TRNSiiswrite(p, i, (base + ".csv").c_str(), 1, "p") != 0)
      return "Exception during IIS CSV file writing.";
  }
  // The product is the number of files: one format and one subset give 1 and the singular text,
  // two formats and three subsets give 6 and the plural.
  if (s * count < 2) return s > 0 ? "IIS file written to disk." : "Select a format to write the IIS to disk.";
  return "IIS files written to disk.";
}

} // namespace qen
