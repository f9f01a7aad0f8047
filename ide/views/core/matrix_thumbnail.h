/*
** The info pane's small "Last matrix" picture: what it draws of the run
** pane's density grid for a window of a given size. Each band cell that
** holds coefficients gets red for its share of negative and blue for its
** share of non-negative ones; in a picture more than three pixels per band
** wide a cell is a black-framed rectangle, else the pixel at its top-left.
** Without a grid the picture reads "No matrix is available".
*/
#ifndef QEN_VIEWS_MATRIX_THUMBNAIL_H
#define QEN_VIEWS_MATRIX_THUMBNAIL_H

#include <string>
#include <vector>

#include "rgb.h"
#include "sketch.h"

namespace qen {

struct ThumbnailCell {
  int left = 0, top = 0, right = 0, bottom = 0; /* right and bottom exclusive */
  Rgb colour;
  bool framed = false;                          /* a black frame around it */
};

struct ThumbnailPicture {
  static constexpr int kTitleHeight = 19;
  std::string title = "Last matrix";            /* centred at the top */
  /* the picture's place: below the title, to the window's edges */
  int left = 0, top = kTitleHeight, right = 0, bottom = 0;
  bool available = false;                       /* a grid exists: white, framed black */
  std::string message;                          /* centred when none */
  std::vector<ThumbnailCell> cells;
};

ThumbnailPicture thumbnailPicture(const DensityGrid &grid, int width, int height);

} // namespace qen

#endif
