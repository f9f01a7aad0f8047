/*
** The info pane's "Last matrix" picture: paints the core's
** thumbnailPicture of its copy of the run pane's density grid, which the
** run pane hands over each time a run loads a problem while "Enable
** thumbnail view" is on. GUI thread only.
*/
#ifndef QEN_VIEWS_WX_MATRIX_THUMBNAIL_WINDOW_H
#define QEN_VIEWS_WX_MATRIX_THUMBNAIL_WINDOW_H

#include <string>

#include <wx/window.h>

#include "matrix_thumbnail.h"

namespace qen {

class MatrixThumbnailWindow : public wxWindow {
public:
  explicit MatrixThumbnailWindow(wxWindow *parent);
  /* the grid's cells copied, then the picture repainted */
  void showGrid(const DensityGrid &grid);
  const DensityGrid &grid() const { return grid_; }
  /* the window tests' view: its screen rectangle, whether a grid is
     shown, the grid's problem size, its drawn cells, and the screen pixel
     of the middle one with its colour */
  std::string testState() const;

private:
  void onPaint(wxPaintEvent &);
  DensityGrid grid_;
};

} // namespace qen

#endif
