/*
 * Lays out the small matrix picture as a list of coloured cells and leaves the drawing to the
 * caller. Without a grid only the message is set; with no room below the title the picture is
 * available but has no cells.
 */
#include "matrix_thumbnail.h"

namespace qen {

ThumbnailPicture thumbnailPicture(const DensityGrid &grid, int width, int height) {
  ThumbnailPicture p;
  p.right = width;
  p.bottom = height;
  if (!grid.exists()) {
    p.message = "No matrix is available";
    return p;
  }
  p.available = true;
  const int B = DensityGrid::kBands;
  const double columns = grid.bandColumns, rows = grid.bandRows;
  const int w = width, h = height - p.top;
  if (w <= 0 || h <= 0 || columns <= 0 || rows <= 0) return p;
  const bool blocks = w > 3 * columns && w > 3 * rows;
  auto xOf = [&](int i) { return (int)(i * w / columns); };
  auto yOf = [&](int j) { return p.top + (int)(j * h / rows); };
  for (int i = 0; i < B && i < columns; ++i)
    for (int j = 0; j < B && j < rows; ++j) {
      const DensityCell &c = grid.at(i, j);
      // Skipping empty cells also keeps the shares below from dividing by zero.
      if (c.total == 0) continue;
      ThumbnailCell t;
      t.colour.r = (uint8_t)((uint64_t)c.negative * 255 / c.total);
      t.colour.b = (uint8_t)((uint64_t)c.nonNegative * 255 / c.total);
      t.left = xOf(i);
      t.top = yOf(j);
      if (blocks) {
        // Ends one pixel before the next cell: 50 bands in 200 pixels put cell 1 at 4..6 and cell
        // 2 at 8.
        t.right = xOf(i + 1) - 1;
        t.bottom = yOf(j + 1) - 1;
        t.framed = true;
      } else {
        t.right = t.left + 1;
        t.bottom = t.top + 1;
      }
      p.cells.push_back(t);
    }
  return p;
}

} // namespace qen
