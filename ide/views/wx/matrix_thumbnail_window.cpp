/*
 * Paints a small picture of a density grid, scaled to the window. `showGrid` stores a copy of the
 * grid, so the caller's may change or go away, and asks for a repaint; `onPaint` then has
 * `thumbnailPicture` compute the cells for the present client size and draws them. No layout is
 * kept between paints, so `testState` computes its own from the same grid and size.
 */
#include "matrix_thumbnail_window.h"

#include "matrix_window.h"

#include <sstream>

#include <wx/dcbuffer.h>
#include <wx/settings.h>

namespace qen {

MatrixThumbnailWindow::MatrixThumbnailWindow(wxWindow *parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(245, 120), wxFULL_REPAINT_ON_RESIZE) {
  // `wxAutoBufferedPaintDC` requires this style; the handler then has to fill the whole background
  // itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &MatrixThumbnailWindow::onPaint, this);
}

void MatrixThumbnailWindow::showGrid(const DensityGrid &grid) {
  Hide();
  grid_ = grid;
  Refresh();
  // Makes the window visible even if it was hidden before the call.
  Show();
}

void MatrixThumbnailWindow::onPaint(wxPaintEvent &) {
  wxAutoBufferedPaintDC dc(this);
  wxSize size = GetClientSize();
  ThumbnailPicture p = thumbnailPicture(grid_, size.x, size.y);
  wxColour menu = wxSystemSettings::GetColour(wxSYS_COLOUR_MENU);
  dc.SetBackground(wxBrush(menu));
  dc.Clear();
  dc.SetFont(GetFont());
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_MENUTEXT));
  wxRect title(0, 0, size.x, ThumbnailPicture::kTitleHeight);
  dc.DrawLabel(p.title, title, wxALIGN_CENTRE_HORIZONTAL | wxALIGN_TOP);
  wxRect picture(p.left, p.top, p.right - p.left, p.bottom - p.top);
  if (!p.available) {
    // Without a picture the message stands in its place, followed by the hint after an empty line
    // when there is one.
    std::string hint = matrixOptionHint(2);
    dc.DrawLabel(p.message + (hint.empty() ? std::string() : "\n\n" + hint), picture, wxALIGN_CENTRE);
    return;
  }
  dc.SetPen(*wxBLACK_PEN);
  dc.SetBrush(*wxWHITE_BRUSH);
  dc.DrawRectangle(picture);
  for (const ThumbnailCell &c : p.cells) {
    wxColour colour(c.colour.r, c.colour.g, c.colour.b);
    // A framed cell is a filled box with a black border. The others are one pixel at their left
    // top corner, where a border would cover the colour.
    if (c.framed) {
      dc.SetPen(*wxBLACK_PEN);
      dc.SetBrush(wxBrush(colour));
      dc.DrawRectangle(c.left, c.top, c.right - c.left, c.bottom - c.top);
    } else {
      dc.SetPen(wxPen(colour));
      dc.DrawPoint(c.left, c.top);
    }
  }
}

std::string MatrixThumbnailWindow::testState() const {
  // Just the `available` flag is used from this layout; the cells below come from one in the
  // window's real size.
  std::string hint = thumbnailPicture(grid_, 10, 40).available ? std::string() : matrixOptionHint(2);
  for (char &c : hint)
    if (c == '\n') c = ' ';
  std::ostringstream o;
  wxRect r = GetScreenRect();
  wxSize size = GetClientSize();
  ThumbnailPicture p = thumbnailPicture(grid_, size.x, size.y);
  /* the middle cell: the first and the last may lie on the picture's frame */
  const ThumbnailCell *mid = p.cells.empty() ? nullptr : &p.cells[p.cells.size() / 2];
  // With five cells the middle one is index 2; without cells the place is -1 -1 and the colour the
  // default one.
  wxPoint at = mid ? ClientToScreen(wxPoint(mid->left, mid->top)) : wxPoint(-1, -1);
  Rgb c = mid ? mid->colour : Rgb();
  o << "thumbnail=" << r.x << " " << r.y << " " << r.width << " " << r.height << " "
    << (IsShownOnScreen() ? 1 : 0) << " " << (p.available ? 1 : 0) << " " << grid_.columns << " "
    << grid_.rows << " " << p.cells.size() << " " << at.x << " " << at.y << " " << int(c.r) << " "
    << int(c.g) << " " << int(c.b) << "\n";
  o << "thumbhint=" << hint << "\n";
  /* the first cells drawn, "x,y|" (screen) */
  o << "thumbcells=";
  for (size_t i = 0; i < p.cells.size() && i < 50; ++i) {
    wxPoint cell = ClientToScreen(wxPoint(p.cells[i].left, p.cells[i].top));
    o << cell.x << "," << cell.y << "|";
  }
  o << "\n";
  return o.str();
}

} // namespace qen
