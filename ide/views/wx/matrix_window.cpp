/*
** The matrix tab's windows; see matrix_window.h.
*/
#include "matrix_window.h"

#include <wx/app.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include "matrix_text.h"
#include "shell/wx/wait_window.h"

namespace qen {

namespace {
wxString utf8(const std::string &s) { return wxString::FromUTF8(s.c_str()); }
// `%g` gives six significant digits and drops trailing zeros: 0.5 stays "0.5", 1234567 becomes
// "1.23457e+06". Table cells and axis numbers are thus rounded for display.
std::string g(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}
} // namespace

// The window has two parts: the picture of the whole or zoomed matrix above, a table of the cells
// from one origin below. The mouse over the picture moves that origin. Hit tests use the
// rectangles and sizes the last paint stored, so they match what is on the screen.
MatrixWindow::MatrixWindow(wxWindow *parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &MatrixWindow::onPaint, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent &e) {
    // The bitmap was rendered for the old size. `Skip()` lets the toolkit's own size handling run
    // as well.
    pic_.dirty = true;
    Refresh(false);
    e.Skip();
  });
  // One handler takes these events and tells them apart by type, because a gesture's state runs
  // from press through motion to release.
  for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MOTION, wxEVT_MOUSEWHEEL,
                    wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP})
    Bind(type, &MatrixWindow::onMouse, this);
  /* a pointer that comes in with one move (a jump onto a cell) brings no
     motion, only its entry: the cell it lands on is named at once */
  Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent &e) {
    if (pic_.problem()) tipAt(e.GetPosition());
    e.Skip();
  });
}

// Runs `build` under a busy cursor. The wait window comes up just if the builder calls `wait`, and
// a second call replaces it; the `unique_ptr` closes it when the function returns or throws. The
// callback refers to locals, so `build` must not keep the options.
std::string buildMatrixText(wxWindow *parent, const std::function<std::string(const MatrixTextOptions &)> &build) {
  wxBusyCursor busy;
  std::unique_ptr<WaitDialog> wait;
  MatrixTextOptions o;
  o.wait = [&](const char *text) { wait = std::make_unique<WaitDialog>(parent, text); };
  return build(o);
}

// One viewer serves the whole program. Its callbacks may be empty, so they are tested before they
// are called.
MatrixTextViewer &matrixTextViewer() {
  static MatrixTextViewer v;
  return v;
}

std::string shownMatrixText() { return matrixTextViewer().shown ? matrixTextViewer().shown() : std::string(); }

void showMatrixText(wxWindow *, const std::string &text) {
  if (matrixTextViewer().show) matrixTextViewer().show(text);
}

void showMatrixRowText(wxWindow *parent, int row, void *problem) {
  // A viewer with its own row display gets the index and the problem, and no text is built here.
  // Otherwise the text is built and goes through `show`; with that unset too, it is dropped.
  if (matrixTextViewer().showRow) {
    matrixTextViewer().showRow(row, problem);
    return;
  }
  showMatrixText(parent, buildMatrixText(parent, [&](const MatrixTextOptions &o) { return buildRowText(problem, row, o); }));
}

// Takes the same two ways as the row version. The index is the problem's column, which needs no
// translation, as columns are drawn in problem order.
void showMatrixColumnText(wxWindow *parent, int column, void *problem) {
  if (matrixTextViewer().showColumn) {
    matrixTextViewer().showColumn(column, problem);
    return;
  }
  showMatrixText(parent,
                 buildMatrixText(parent, [&](const MatrixTextOptions &o) { return buildColumnText(problem, column, o); }));
}

// The axes are judged apart: over the row labels there is a row but no column, over the header a
// column but no row. The row is the position drawn, which `rowPlacement()` translates to the
// problem's row.
void MatrixWindow::tableHit(int x, int y, int *row, int *col) const {
  *row = *col = -1;
  if (!tableRect_.contains(x, y)) return;
  int cx = x - tableRect_.left - labelW_;
  // Example: origin 10, columns 48 wide, `cx` 100 gives 10 + 100 / 48 = column 12. The test for
  // `cx >= 0` must come first, since integer division rounds -10 / 48 to 0 and would name the
  // first column.
  if (cx >= 0 && cx < shownCols_ * colW_) *col = table_.originCol + cx / colW_;
  int ry = y - tableRect_.top - header_;
  if (ry >= 0 && ry < shownRows_ * line_) *row = table_.originRow + ry / line_;
}

void MatrixWindow::onTableMenu(const wxPoint &p) {
  int at, col;
  tableHit(p.x, p.y, &at, &col);
  if (at < 0 && col < 0) return;
  // `at` counts positions from the top as drawn, `row` is the problem's own index. The label is
  // looked up by the first, the text by the second.
  int row = pic_.rowPlacement().rowAt(at);
  wxMenu menu;
  if (row >= 0 && at - table_.originRow < (int)table_.rowLabels.size())
    menu.Append(1000, utf8("Show row " + table_.rowLabels[(size_t)(at - table_.originRow)]));
  if (col >= 0)
    menu.Append(1001, utf8("Show column " + std::to_string(col) + ", " + problemName(pic_.problem(), 2, col)));
  // Blocks until the menu closes. Dismissed without a choice, it returns an id that matches
  // neither entry.
  int chosen = GetPopupMenuSelectionFromUser(menu, p);
  void *problem = pic_.problem();
  if (chosen == 1000) showMatrixRowText(this, row, problem);
  if (chosen == 1001) showMatrixColumnText(this, col, problem);
}

// Keeps the pointer for the tips and hands on the row order. It does not repaint; the caller does.
void MatrixWindow::setSnapshot(const ProblemSnapshot *s) {
  snapshot_ = s;
  pic_.setRowsNewestFirst(s && s->rowsNewestFirst);
}

void MatrixWindow::setProblem(void *problem, int kind) {
  pic_.setProblem(problem, kind);
  // The old origin may lie outside the new problem, so the table starts at its top left cell.
  table_.originRow = table_.originCol = 0;
  Refresh(false);
}

// Answers for cells the last paint had room for, and -1 -1 for others, even if they were fetched.
// i and j count from the table's origin.
wxPoint MatrixWindow::tableCellCentre(int i, int j) const {
  if (i < 0 || j < 0 || i >= shownRows_ || j >= shownCols_) return wxPoint(-1, -1);
  return wxPoint(tableRect_.left + labelW_ + j * colW_ + colW_ / 2, tableRect_.top + header_ + i * line_ + line_ / 2);
}

// The splitter is stored as a share of the height, so both parts keep their proportion when the
// window is resized.
int MatrixWindow::splitY() const { return (int)(GetClientSize().y * split_); }

void MatrixWindow::onPaint(wxPaintEvent &) {
  wxAutoBufferedPaintDC dc(this);
  paintInto(dc, GetClientSize());
}

// The order matters: the tick labels fix the margins, the margins fix `picRect_`, the bitmap is
// rendered in that size, and `drawTable` comes last because it frames its part of the picture in
// the same rectangle.
void MatrixWindow::paintInto(wxDC &dc, const wxSize &client) {
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  dc.Clear();
  dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  int split = splitY();
  dc.SetPen(*wxBLACK_PEN);
  dc.DrawLine(0, split - 1, client.x, split - 1);
  dc.DrawLine(0, split + 1, client.x, split + 1);
  PixelRect label{5, 5, client.x - 5, split - 5};
  if (!pic_.problem()) {
    dc.DrawText("Matrix not available", 10, label.height() / 2 - 6);
    std::string hint = matrixOptionHint(viewKind);
    if (!hint.empty()) dc.DrawText(utf8(hint), 10, label.height() / 2 + 12);
    // Emptied so that `pictureRect()` does not report where an earlier problem was drawn.
    picRect_ = PixelRect();
    return;
  }
  std::vector<AxisLabel> rowTicks = pic_.rowAxisLabels();
  std::vector<double> colTicks = matrixTicks(pic_.firstCol, pic_.lastCol);
  PixelRect pic = label;
  int widest = 0;
  for (const AxisLabel &t : rowTicks) widest = std::max(widest, dc.GetTextExtent(utf8(t.text)).x);
  // Room for the widest row label and 14 pixels for the upright word "Rows". With labels up to 40
  // wide the picture starts at 5 + 54 = 59.
  if (!rowTicks.empty()) pic.left += widest + 14;
  // 31 pixels hold the word "Columns" and, 14 below its top, the tick numbers.
  pic.top += colTicks.empty() ? 4 : 31;
  pic.bottom -= 4;
  // The picture's size can change without a size event, for instance when zooming brings wider row
  // labels, so it is compared here as well.
  if (pic.right - pic.left != picRect_.width() || pic.bottom - pic.top != picRect_.height()) pic_.dirty = true;
  picRect_ = pic;
  if (pic_.dirty && pic.width() > 0 && pic.height() > 0) {
    if (pic_.render(pic.width(), pic.height(), &rgb_)) {
      // The last argument marks the pixels as static: the image neither copies nor frees them,
      // since `rgb_` owns them. The bitmap made next has its own copy, so `rgb_` can be filled
      // again later.
      wxImage img(pic.width(), pic.height(), rgb_.data(), true);
      bitmap_ = wxBitmap(img);
    }
  }
  // With nothing dirty the kept bitmap is drawn again, so moving the table's origin does not
  // render the picture anew.
  if (bitmap_.IsOk() && pic.width() > 0 && pic.height() > 0) dc.DrawBitmap(bitmap_, pic.left, pic.top);
  dc.SetPen(wxPen(wxColour(220, 220, 220), 1, wxPENSTYLE_DOT));
  dc.SetTextForeground(*wxBLACK);
  dc.SetBackgroundMode(wxTRANSPARENT);
  for (const AxisLabel &t : rowTicks) {
    int y = pic_.rowPixel(t.at, pic);
    dc.DrawLine(pic.left - 2, y, pic.right, y);
    // Leaves out labels that would run into the end label, drawn 14 above the bottom. With the
    // bottom at 200, a tick at 170 is named (184 < 186), one at 175 is not.
    if (y + 14 < label.bottom - 14) dc.DrawText(utf8(t.text), label.left + 14, y - 6);
  }
  dc.DrawText(utf8(pic_.rowAxisEnd()), label.left + 14, label.bottom - 14);
  dc.DrawRotatedText("Rows", 5, (label.top + label.bottom) / 2 + 15, 90);
  for (double t : colTicks) {
    int x = pic_.columnPixel(t, pic);
    dc.DrawLine(x, pic.top, x, pic.bottom);
    wxString s = utf8(g(t));
    int w = dc.GetTextExtent(s).x;
    // Keeps 30 pixels free for the last column's number at the right. With the right edge at 400,
    // a number 30 wide at x 360 would reach 375, beyond 370, and is left out; its line is still
    // drawn.
    if (x + w / 2 < label.right - 30) dc.DrawText(s, x - w / 2, label.top + 14);
  }
  wxString end = utf8(g(pic_.lastCol));
  dc.DrawText(end, label.right - dc.GetTextExtent(end).x, label.top + 14);
  dc.DrawText("Columns", (pic.left + pic.right) / 2 - dc.GetTextExtent("Columns").x / 2, label.top);
  if (dragging_ && selection_.width() > 0) {
    dc.SetPen(*wxBLACK_DASHED_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(selection_.left, selection_.top, selection_.width(), selection_.height());
  }
  tableRect_ = PixelRect{5, split + 5, client.x - 5, client.y - 5};
  drawTable(dc, tableRect_);
}

// Fetches the cells from the table's origin at each paint, measures them, stores the geometry for
// the hit tests and draws what fits. Because each paint fetches, mouse moves that leave the origin
// alone should not cause one.
void MatrixWindow::drawTable(wxDC &dc, const PixelRect &area) {
  if (area.width() <= 0 || area.height() <= 0) return;
  dc.SetPen(*wxWHITE_PEN);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(area.left - 2, area.top - 2, area.width() + 4, area.height() + 4);
  fetchMatrixTable(pic_.problem(), pic_.rowPlacement(), &table_);
  int line = dc.GetCharHeight() + 2, labelW = 0;
  for (auto &l : table_.rowLabels) labelW = std::max(labelW, dc.GetTextExtent(utf8(l)).x + 4);
  /* the column headers read upwards, number and type beside the name: the
     header is as tall as the longest of them, a column two lines wide */
  const int colW = std::max(48, 2 * line + 4);
  int header = 2 * line;
  for (int j = 0; j < table_.colsFetched; ++j) {
    header = std::max(header, dc.GetTextExtent(utf8(table_.colNames[(size_t)j])).x + 6);
    header = std::max(header, dc.GetTextExtent(utf8(std::to_string(table_.originCol + j) + ", " +
                                                     table_.colTypes[(size_t)j])).x + 6);
  }
  // Long names may take at most half the table's height, but two lines remain in a very low one.
  // In an area 200 high the header ends at 100.
  header = std::min(header, std::max(2 * line, area.height() / 2));
  // Counts whole lines and columns, limited to what was fetched: 200 high with a header of 60 and
  // lines of 18 leaves 140 / 18 = 7 rows.
  int rows = std::min(table_.rowsFetched, (area.height() - header) / line);
  int cols = std::min(table_.colsFetched, (area.width() - labelW) / colW);
  labelW_ = labelW;
  colW_ = colW;
  line_ = line;
  header_ = header;
  // The counts go below zero when labels or header exceed the area. They are stored as zero, and
  // before the return below, so that hits do not land on cells of an earlier paint.
  shownRows_ = std::max(rows, 0);
  shownCols_ = std::max(cols, 0);
  if (rows <= 0 || cols <= 0) return;
  // The tiny bounds keep both divisors away from zero and of the right sign, for a matrix without
  // negative or without positive coefficients.
  double mn = std::min(-1e-300, pic_.minCoef), mx = std::max(1e-300, pic_.maxCoef);
  for (int j = 0; j < cols; ++j) {
    int x = area.left + labelW + j * colW;
    dc.SetTextForeground(*wxBLACK);
    // Cuts a name longer than the limited header at its edge. The clip ends with this pass of the
    // loop, so the cells are not affected by it.
    wxDCClipper clip(dc, wxRect(x, area.top, colW, header));
    dc.DrawRotatedText(utf8(std::to_string(table_.originCol + j) + ", " + table_.colTypes[(size_t)j]), x + 2,
                       area.top + header - 3, 90);
    dc.DrawRotatedText(utf8(table_.colNames[(size_t)j]), x + 2 + line, area.top + header - 3, 90);
  }
  for (int i = 0; i < rows; ++i) {
    int y = area.top + header + i * line;
    dc.SetTextForeground(*wxBLACK);
    dc.DrawText(utf8(table_.rowLabels[(size_t)i]), area.left, y);
    for (int j = 0; j < cols; ++j) {
      int x = area.left + labelW + j * colW;
      double v = table_.value(i, j);
      wxColour fill = *wxWHITE;
      // Smaller values count as empty: such a cell gets no number, just white or the grey of its
      // line.
      bool value = std::fabs(v) > 1e-10;
      // Negative cells are red, positive ones blue, brighter the nearer to the extreme
      // coefficient. With -10 as the smallest, -5 gives 150 + 105 * 0.5 = 202. The limit of 255
      // guards the cast to a byte should a value exceed the recorded extreme.
      if (value)
        fill = v < 0 ? wxColour((unsigned char)std::min(255.0, 150 + 105 * std::fabs(v / mn)), 0, 0)
                     : wxColour(0, 0, (unsigned char)std::min(255.0, 150 + 105 * v / mx));
      else if ((table_.originRow + i) % 2 == 0)
        fill = wxColour(230, 230, 230);
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.SetBrush(wxBrush(fill));
      dc.DrawRectangle(x, y, colW, line);
      if (value) {
        dc.SetTextForeground(*wxWHITE);
        wxString s = utf8(g(v));
        dc.DrawText(s, x + (colW - dc.GetTextExtent(s).x) / 2, y + 1);
      }
    }
  }
  /* the part of the picture the table shows */
  dc.SetPen(wxPen(wxColour(0, 200, 0)));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  // The green frame is the table's range put into picture pixels and cut to the picture. While
  // zoomed, the range may lie outside; the corners then cross over and no frame is drawn.
  int x0 = pic_.columnPixel(table_.originCol, picRect_), y0 = pic_.rowPixel(table_.originRow, picRect_);
  int x1 = pic_.columnPixel(std::min<double>(table_.originCol + cols, pic_.lastCol), picRect_);
  int y1 = pic_.rowPixel(std::min<double>(table_.originRow + rows, pic_.lastRow), picRect_);
  x0 = std::max(x0, picRect_.left); y0 = std::max(y0, picRect_.top);
  x1 = std::min(x1, picRect_.right); y1 = std::min(y1, picRect_.bottom);
  if (x1 > x0 && y1 > y0) dc.DrawRectangle(x0, y0, x1 - x0, y1 - y0);
}

// The table's top left cell becomes the one under the pointer. Call it after a zoom or pan, since
// the pixel then stands for another cell.
void MatrixWindow::originFromMouse(int x, int y) {
  table_.originCol = pic_.columnAt(x, picRect_);
  table_.originRow = pic_.rowAt(y, picRect_);
}

void MatrixWindow::tipAt(const wxPoint &p) {
  int row, col;
  tableHit(p.x, p.y, &row, &col);
  // Motion inside one cell ends here, so the tip is not built and set again for each pixel.
  if (row == tipRow_ && col == tipCol_) return;
  tipRow_ = row;
  tipCol_ = col;
  // Over the header there is no row, and -1 is passed on as such instead of being looked up.
  int placed = row < 0 ? -1 : pic_.rowPlacement().rowAt(row);
  std::string tip = matrixCellTip(pic_.problem(), pic_.kind(), placed, col, snapshot_);
  if (tip.empty()) UnsetToolTip();
  else SetToolTip(utf8(tip));
}

// A small state machine. A left press starts either a splitter drag or a selection, a right press
// in the upper part a pan, and motion acts on the first that holds. `tracking_` outlasts the
// gestures: while it is on, the table follows the pointer over the picture.
void MatrixWindow::onMouse(wxMouseEvent &e) {
  if (!pic_.problem()) return;
  wxPoint p = e.GetPosition();
  int split = splitY();
  if (e.GetEventType() == wxEVT_LEFT_DOWN) {
    dragStart_ = p;
    // The splitter can be taken up to 3 pixels above or below its middle, the same band that shows
    // the resize cursor.
    if (std::abs(p.y - split) <= 3) splitting_ = true;
    else dragging_ = true;
    selection_ = PixelRect{p.x, p.y, p.x, p.y};
    // With the mouse captured the release arrives even outside the window, so a drag cannot stay
    // open. The tests of `HasCapture()` keep taking and releasing in balance.
    if (!HasCapture()) CaptureMouse();
  } else if (e.GetEventType() == wxEVT_LEFT_UP) {
    if (HasCapture()) ReleaseMouse();
    if (dragging_) {
      // More than 5 pixels both ways is a zoom; anything smaller counts as a click, which switches
      // tracking on or off. A drag of 40 by 3 is thus a click. The origin is taken after the zoom,
      // in the new scale.
      if (selection_.width() > 5 && selection_.height() > 5 && picRect_.contains(selection_.left, selection_.top)) {
        pic_.zoomToPixels(selection_, picRect_);
        tracking_ = true;
        originFromMouse(p.x, p.y);
      } else if (picRect_.contains(p.x, p.y)) {
        tracking_ = !tracking_;
      }
    }
    dragging_ = splitting_ = false;
    // Cleared before the repaint so that the dashed rectangle goes away.
    selection_ = PixelRect();
    Refresh(false);
  } else if (e.GetEventType() == wxEVT_LEFT_DCLICK) {
    if (picRect_.contains(p.x, p.y)) {
      // Shows the whole matrix again, with the table at the cell under the pointer in that scale.
      pic_.zoomAll();
      originFromMouse(p.x, p.y);
      Refresh(false);
    }
  } else if (e.GetEventType() == wxEVT_MOUSEWHEEL) {
    pic_.wheel(e.GetWheelRotation(), picRect_);
    // Turned on so that the table keeps following the pointer into the area just zoomed.
    tracking_ = true;
    originFromMouse(p.x, p.y);
    Refresh(false);
  } else if (e.GetEventType() == wxEVT_RIGHT_DOWN) {
    if (!dragging_ && p.y < split) {
      panning_ = true;
      panLast_ = p;
    }
  } else if (e.GetEventType() == wxEVT_RIGHT_UP) {
    // The pan ends before the menu opens, because the menu runs an event loop of its own.
    panning_ = false;
    if (tableRect_.contains(p.x, p.y)) onTableMenu(p);
  } else if (e.GetEventType() == wxEVT_MOTION) {
    tipAt(p);
    if (splitting_) {
      // At y 150 of 600 the share is 0.25. A captured drag can leave the window, hence the limits
      // of 0 and 1, and the divisor is at least 1 in a window without height.
      split_ = std::max(0.0, std::min(1.0, (double)p.y / std::max(1, GetClientSize().y)));
      pic_.dirty = true;
      Refresh(false);
    } else if (panning_ && e.RightIsDown() && p.y < split) {
      pic_.pan(p.x - panLast_.x, p.y - panLast_.y, picRect_);
      // Moved along so that the next step pans by the new distance alone, not by the whole way
      // since the press.
      panLast_ = p;
      tracking_ = true;
      originFromMouse(p.x, p.y);
      Refresh(false);
    } else if (dragging_) {
      // Sorts the corners, so a drag works in any direction, and cuts them to the picture. From x
      // 80 to x 30 with the picture starting at 50, the selection runs from 50 to 80.
      selection_ = PixelRect{std::max(picRect_.left, std::min(dragStart_.x, p.x)),
                             std::max(picRect_.top, std::min(dragStart_.y, p.y)),
                             std::min(picRect_.right, std::max(dragStart_.x, p.x)),
                             std::min(picRect_.bottom, std::max(dragStart_.y, p.y))};
      Refresh(false);
    } else if (p.y < split && tracking_ && picRect_.contains(p.x, p.y)) {
      // A move within one matrix cell changes nothing, and the repaint with its fetch is saved.
      int r = table_.originRow, c = table_.originCol;
      originFromMouse(p.x, p.y);
      if (r != table_.originRow || c != table_.originCol) Refresh(false);
    }
    SetCursor(std::abs(p.y - split) <= 3 ? wxCursor(wxCURSOR_SIZENS) : p.y < split ? wxCursor(wxCURSOR_CROSS) : wxNullCursor);
  }
}

// The position in the list is the icon number the item functions return, so the order of both
// tables is fixed. Kind 0 holds the seven column types at 0 to 6; other kinds hold the row types
// at 0 to 5 and further icons behind them. The caller owns the list and passes it to
// `AssignImageList`.
wxImageList *newTypeIconList(int kind) {
  /* each icon: a coloured square with its type letter in white */
  struct Look { const char *letter; unsigned char r, g, b; };
  static const Look columns[] = {{"B", 0, 70, 200},  {"C", 0, 140, 60}, {"I", 130, 0, 160}, {"S", 220, 120, 0},
                                 {"R", 140, 80, 20}, {"P", 0, 130, 140}, {"?", 128, 128, 128}};
  static const Look rows[] = {{"N", 128, 128, 128}, {"L", 0, 70, 200}, {"G", 0, 140, 60},
                              {"E", 40, 40, 40},    {"R", 140, 80, 20}, {"?", 160, 160, 160}};
  const Look *looks = kind ? rows : columns;
  int count = kind ? 6 : 7;
  auto *list = new wxImageList(16, 16, true, kind ? 15 : 7);
  auto icon = [](const Look *l) {
    wxBitmap bmp(16, 16, 24);
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    if (l) {
      dc.SetBrush(wxBrush(wxColour(l->r, l->g, l->b)));
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.DrawRoundedRectangle(1, 1, 14, 14, 3);
      dc.SetFont(wxFontInfo(8).Bold().Family(wxFONTFAMILY_SWISS));
      dc.SetTextForeground(*wxWHITE);
      wxSize t = dc.GetTextExtent(l->letter);
      dc.DrawText(l->letter, (16 - t.x) / 2, (16 - t.y) / 2);
    }
    // The bitmap must be released from the DC before it is used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bmp;
  };
  // White is the mask colour, so the area around the square lets the line's background through.
  for (int i = 0; i < count; ++i) list->Add(icon(&looks[i]), *wxWHITE);
  // Positions 6 and 13 get blank icons, which keep the later ones at their numbers. Position 9,
  // for example, takes `columns[2]`, the "I".
  if (kind) {
    /* the column types at 7 to 12 (the sketch's variable groups), the
       objective (item 0 of the row list) at index 14 */
    for (int i = count; i < 14; ++i) list->Add(icon(i >= 7 && i <= 12 ? &columns[i - 7] : nullptr), *wxWHITE);
    static const Look objective = {"*", 200, 0, 0};
    list->Add(icon(&objective), *wxWHITE);
  }
  return list;
}

// A virtual list over a snapshot it does not own: kind 0 lists the columns, kind 1 the objective
// and the rows. Texts and icons are computed as the toolkit asks for them, so sorting changes an
// order in the snapshot and repaints.
MatrixListWindow::MatrixListWindow(wxWindow *parent, int kind)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(100, 100), wxLC_REPORT | wxLC_VIRTUAL), kind_(kind) {
  const ListColumn *cols = kind ? kRowListColumns : kColumnListColumns;
  /* at least as wide as the header and, for the bounds, an infinite one
     ("1e+20") in this toolkit's font: the widths are those of a smaller one */
  for (int i = 0; i < 9; ++i) {
    int width = std::max(cols[i].width, GetTextExtent(cols[i].header).x + 24);
    if (cols[i].right && i >= 3) width = std::max(width, GetTextExtent("-1e+20").x + 24);
    InsertColumn(i, cols[i].header, cols[i].right ? wxLIST_FORMAT_RIGHT : wxLIST_FORMAT_LEFT, width);
  }
  AssignImageList(newTypeIconList(kind), wxIMAGE_LIST_SMALL);
  Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent &e) { sortBy(e.GetColumn()); });
  /* a line clicked (also with the right button in the row list), or chosen
     with Enter, shows its row (the objective for line 0 of the row list) or
     its column as text, or why it cannot while "Show original matrix" is
     off */
  Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent &e) { openLine(e.GetIndex()); });
  /* the toolkit's list takes the clicks in child windows of its own: its
     lines' window, whose coordinates its hit test reads, and its header,
     whose clicks sort and open nothing */
  for (wxWindow *child : GetChildren()) {
    if (child->GetName() == "wxlistctrlcolumntitles") continue;
    auto clicked = [this](wxMouseEvent &e) {
      // Lets the list select the line as usual.
      e.Skip();
      int flags = 0;
      long item = HitTest(e.GetPosition(), flags);
      // Clicks below the last line hit no item. Opening waits until the list is done with the
      // click, since it may bring up other windows; the item is copied into the deferred call, the
      // event would be gone by then.
      if (item >= 0 && (flags & wxLIST_HITTEST_ONITEM)) CallAfter([this, item] { openLine(item); });
    };
    child->Bind(wxEVT_LEFT_UP, clicked);
    if (kind_) child->Bind(wxEVT_RIGHT_UP, clicked);
  }
}

// Shows one line as text. The options are copied because those handed in are constant; the copy
// keeps the wait callback and adds the list's own zero tolerance, so text and cells agree on what
// is zero. An empty result opens nothing.
void MatrixListWindow::openLine(long item) {
  if (!snap_ || item < 0) return;
  std::string t = buildMatrixText(this, [&](const MatrixTextOptions &o) {
    MatrixTextOptions shown = o;
    shown.zeroTolerance = format.zeroTolerance;
    return matrixListLineText(*snap_, problem_, kind_ != 0, item, !showOriginal_ || showOriginal_(), shown);
  });
  if (!t.empty()) showMatrixText(this, t);
}

void MatrixListWindow::setSnapshot(ProblemSnapshot *s, double best) {
  snap_ = s;
  best_ = best;
  // The row list has one line more, for the objective: 3 rows make 4 lines. The count is set
  // before the widths, which read it back through `GetItemCount()`.
  SetItemCount(!s ? 0 : kind_ ? (long)s->rows.size() + 1 : (long)s->columns.size());
  /* each column as wide as the widest of its first texts (names, types),
     never narrower than it was made */
  if (s) {
    // Measuring is limited to 500 lines, so a huge problem does not hold up the window.
    long n = std::min(static_cast<long>(GetItemCount()), 500L);
    for (int c = 1; c < GetColumnCount(); ++c) {
      // Starts from the present width, so shorter names later do not narrow a column. A text of
      // 120 pixels asks for 136; one of 600 is held at the limit of 400.
      int width = GetColumnWidth(c);
      for (long i = 0; i < n; ++i)
        width = std::max(width, GetTextExtent(OnGetItemText(i, c).Strip(wxString::both)).x + 16);
      SetColumnWidth(c, std::min(width, 400));
    }
  }
  Refresh();
}

void MatrixListWindow::sortBy(int k) {
  // A click right of the last column reports -1. The order sorted below belongs to the shared
  // snapshot, so it stays with the data and not with this window.
  if (!snap_ || k < 0) return;
  wxBusyCursor busy;
  if (kind_) sortRowList(sort_, k, snap_->rows, snap_->rowOrder, snap_->rowsNewestFirst);
  else sortColumnList(sort_, k, snap_->columns, snap_->columnOrder);
  Refresh();
}

int MatrixListWindow::OnGetItemImage(long item) const {
  if (!snap_) return -1;
  return kind_ ? rowItemIcon(*snap_, (int)item) : columnItemIcon(*snap_, (int)item);
}

// Used by the toolkit for drawing and by `setSnapshot` for measuring, so the widths fit exactly
// the texts shown, with the same format.
wxString MatrixListWindow::OnGetItemText(long item, long column) const {
  if (!snap_) return wxString();
  return utf8(kind_ ? rowCellText(*snap_, (int)item, (int)column, best_, format)
                    : columnCellText(*snap_, (int)item, (int)column, format));
}

ScalingWindow::ScalingWindow(wxWindow *parent, int kind)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE), kind_(kind) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &ScalingWindow::onPaint, this);
}

// Computed afresh from the statistics, the include flags and the client size, so a change to one
// of them needs just a repaint.
HistogramLayout ScalingWindow::layout() const {
  wxSize c = GetClientSize();
  return layoutHistogram(stats_, kind_, include, c.x, c.y);
}

static std::function<bool(int)> &optionQuery() {
  static std::function<bool(int)> q;
  return q;
}

void setMatrixOptionHints(std::function<bool(int what)> optionOn) { optionQuery() = std::move(optionOn); }

// 0 is the original problem, 1 the presolved one, 2 the thumbnail. The text is empty for other
// numbers, while no query is set and when the option is on, so callers can take an empty hint as
// nothing to say.
std::string matrixOptionHint(int what) {
  static const char *const kOption[3] = {"Show original matrix", "Show presolved matrix", "Enable thumbnail view"};
  if (what < 0 || what > 2 || !optionQuery() || optionQuery()(what)) return std::string();
  return std::string("Check \"") + kOption[what] + "\"\nin the Options... dialog to see it.";
}

void ScalingWindow::onPaint(wxPaintEvent &) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  HistogramLayout L = layout();
  /* the layout's places are for a small font: its decade labels must fit
     the 62 pixels left of the bars */
  wxFont normal(wxFontInfo(7).Family(wxFONTFAMILY_SWISS)), bold = normal.Bold();
  dc.SetBackgroundMode(wxTRANSPARENT);
  dc.SetPen(wxPen(wxColour(0xC8, 0xC8, 0xC8), 1, wxPENSTYLE_DOT));
  for (const HistogramLine &l : L.lines) dc.DrawLine(l.x0, l.y0, l.x1, l.y1);
  for (const HistogramText &t : L.texts) {
    dc.SetFont(t.bold ? bold : normal);
    wxString s = utf8(t.text);
    if (t.rightAligned) {
      wxSize e = dc.GetTextExtent(s);
      // Ends the text at `right` and centres it between `y` and `bottom`. With right 62, y 10 and
      // bottom 24, a text of 20 by 12 goes to 42, 11.
      dc.DrawText(s, t.right - e.x, t.y + (t.bottom - t.y - e.y) / 2);
    } else {
      dc.DrawText(s, t.x, t.y);
    }
  }
  /* no statistics while the option that makes its matrix is off: say so */
  std::string hint = stats_ && stats_->computed ? std::string() : matrixOptionHint(kind_);
  if (!hint.empty()) {
    dc.SetFont(normal);
    dc.DrawText(utf8(hint), 10, 54);
  }
  dc.SetFont(normal);
  for (const HistogramBar &b : L.bars) {
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(wxBrush(wxColour(b.red, b.green, b.blue)));
    // A bar rounded down to no width still gets one pixel.
    dc.DrawRectangle(b.left, b.top, std::max(1, b.right - b.left), b.bottom - b.top);
    dc.DrawText(wxString::Format("%d", b.count), b.countX, b.top);
  }
}

SketchListWindow::SketchListWindow(wxWindow *parent)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(100, 100), wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL) {
  AssignImageList(newTypeIconList(1), wxIMAGE_LIST_SMALL);
  // Gives the list its columns from an empty summary, so it is complete before the first record is
  // bound.
  setSummary(MatrixBlockSummary());
  // Lines and headers without a group give an empty name and start no search. `onSearch` is read
  // at the click, so it can be set after construction, as its owner does.
  auto search = [this](const std::string &name) {
    if (!name.empty() && onSearch) onSearch(name);
  };
  Bind(wxEVT_LIST_ITEM_SELECTED, [this, search](wxListEvent &e) { search(table_.lineSearch((int)e.GetIndex())); });
  Bind(wxEVT_LIST_COL_CLICK, [this, search](wxListEvent &e) { search(table_.headerSearch(e.GetColumn())); });
}

void SketchListWindow::setSummary(const MatrixBlockSummary &s) {
  // The table comes first: headers, icons and line count below are read from it, as are the cells
  // drawn later.
  table_.rebuild(s);
  DeleteAllColumns();
  int i = 0;
  for (const SketchColumn &c : table_.columns()) {
    wxListItem head;
    head.SetText(utf8(c.header));
    head.SetAlign(c.right ? wxLIST_FORMAT_RIGHT : wxLIST_FORMAT_LEFT);
    head.SetWidth(c.width);
    // A number in the icon list assigned by the constructor, the same one the lines use.
    head.SetImage(c.icon);
    InsertColumn(i++, head);
  }
  SetItemCount(table_.lineCount());
  Refresh();
}

int SketchListWindow::OnGetItemImage(long item) const { return table_.lineIcon((int)item); }

wxString SketchListWindow::OnGetItemText(long item, long column) const {
  return utf8(table_.cellText((int)item, (int)column));
}

IisWindow::IisWindow(wxWindow *parent)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(100, 100),
                       wxVSCROLL | wxHSCROLL | wxBORDER_SIMPLE) {
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU));
  SetScrollRate(20, 20);
  timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent &) {
    // Runs for as long as the window lives, but repaints just while a model executes and the page
    // can be seen.
    if (running && running() && IsShownOnScreen()) Refresh();
  });
  timer_.Start(330);
}

// Lays out the listing once and keeps it, so painting and scrolling work from `listing_`. Null
// data is laid out as an empty record.
void IisWindow::setData(const IisData *d, bool recorded) {
  data_ = d;
  recorded_ = recorded;
  IisData none;
  listing_ = layoutIisListing(d ? *d : none, recorded, GetClientSize().y);
  /* the listing scrolls sideways as far as its widest line reaches */
  wxClientDC dc(this);
  std::vector<int> lefts;
  contentWidth_ = placeTexts(dc, &lefts) + kIisRightMargin;
  // At least as wide as the window, so a horizontal scroll bar comes just with wider content.
  SetVirtualSize(std::max(GetClientSize().x, contentWidth_), listing_.contentHeight);
  Refresh();
}

/* Where each text is drawn: at its place, or right of the text before it on
   its line where a font wider than the listing's places would overlap the
   two. Returns the right edge of them all. */
int IisWindow::placeTexts(wxDC &dc, std::vector<int> *lefts) const {
  wxFont normal = GetFont(), bold = normal.Bold();
  // No line lies at -1, so the first text keeps its own place.
  int lastY = -1, lastRight = 0, right = 0;
  lefts->clear();
  for (const IisText &t : listing_.texts) {
    dc.SetFont(t.bold ? bold : normal);
    // Expects the texts line by line from left to right. A text meant for 100 whose neighbour ends
    // at 120 moves to 126, and the move carries on to those after it.
    int x = t.y == lastY ? std::max(t.x, lastRight + 6) : t.x;
    lefts->push_back(x);
    lastY = t.y;
    lastRight = x + dc.GetTextExtent(utf8(t.text)).x;
    right = std::max(right, lastRight);
  }
  return right;
}

void IisWindow::OnDraw(wxDC &dc) {
  std::vector<int> lefts;
  // Run again with the same fonts as in `setData`, so the places match the scroll width.
  // `lefts[k]` belongs to `texts[k]`. The DC is already shifted by the scroll position, so places
  // in the listing are used unchanged.
  placeTexts(dc, &lefts);
  wxFont normal = GetFont(), bold = normal.Bold();
  dc.SetPen(*wxBLACK_PEN);
  for (int y : listing_.lineYs) dc.DrawLine(0, y, std::max(4000, contentWidth_), y);
  dc.SetBackgroundMode(wxTRANSPARENT);
  for (size_t k = 0; k < listing_.texts.size(); ++k) {
    const IisText &t = listing_.texts[k];
    dc.SetFont(t.bold ? bold : normal);
    // The colour is packed as red, green, blue from the high byte down: 0xFF8000 gives 255, 128,
    // 0.
    dc.SetTextForeground(wxColour((t.rgb >> 16) & 0xFF, (t.rgb >> 8) & 0xFF, t.rgb & 0xFF));
    dc.DrawText(utf8(t.text), lefts[k], t.y);
  }
}

std::string IisWindow::testState() const {
  // The toolkit counts these in scroll steps; below they are multiplied by the pixels of a step,
  // so a range of 50 steps of 20 pixels is written as 1000.
  int hRange = GetScrollRange(wxHORIZONTAL), hThumb = GetScrollThumb(wxHORIZONTAL);   /* in units */
  wxPoint at = ClientToScreen(wxPoint(0, 0));
  std::ostringstream o;
  int shownLeft = 0, unit = 0;
  GetViewStart(&shownLeft, nullptr);
  GetScrollPixelsPerUnit(&unit, nullptr);
  o << "iisview=" << contentWidth_ << " " << GetVirtualSize().x << " " << GetClientSize().x << " " << hRange * unit
    << " " << hThumb * unit << " " << shownLeft * unit << " " << at.x << " " << at.y << " " << GetClientSize().y << " "
    << (IsShownOnScreen() ? 1 : 0) << "\n";
  return o.str();
}

} // namespace qen
