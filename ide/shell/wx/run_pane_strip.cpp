/*
 * Paints a narrow panel and turns pointer motion and entry over it into one callback with screen
 * columns, so that the listener decides what the pointer's place means.
 */
#include "run_pane_strip.h"

#include <wx/dcbuffer.h>
#include <wx/display.h>

namespace qen {

RunPaneStrip::RunPaneStrip(wxWindow *parent, const wxColour &colour)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(kWidth, -1), wxBORDER_NONE), colour_(colour) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &RunPaneStrip::paint, this);
  Bind(wxEVT_MOTION, &RunPaneStrip::pointer, this);
  Bind(wxEVT_ENTER_WINDOW, &RunPaneStrip::pointer, this);
}

void RunPaneStrip::pointer(wxMouseEvent &e) {
  e.Skip();
  if (!onPointer) return;
  wxPoint at = ClientToScreen(e.GetPosition());
  int d = wxDisplay::GetFromWindow(this);
  wxRect screen = wxDisplay(d == wxNOT_FOUND ? 0u : static_cast<unsigned>(d)).GetGeometry();
  wxRect own = GetScreenRect();
  // GetRight() is the last column inside a rectangle, so one is added to hand over exclusive
  // edges: a screen from column 0 that is 1920 wide gives 1919 + 1 = 1920.
  onPointer(at.x, screen.GetRight() + 1, own.GetRight() + 1);
}

// the caption colour with a lighter line down the middle: where the pane went
void RunPaneStrip::paint(wxPaintEvent &) {
  wxAutoBufferedPaintDC dc(this);
  wxSize s = GetClientSize();
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(colour_));
  dc.DrawRectangle(0, 0, s.x, s.y);
  dc.SetBrush(wxBrush(colour_.ChangeLightness(160)));
  dc.DrawRectangle(s.x / 2 - 1, 0, 2, s.y);
}

} // namespace qen
