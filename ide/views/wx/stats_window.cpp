/* The statistics page of a run; see stats_window.h. */
#include "stats_window.h"

#include <algorithm>
#include <chrono>

#include <wx/dcbuffer.h>
#include <wx/settings.h>

namespace qen {

StatsWindow::StatsWindow(wxWindow *parent, const OptStatus &status)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE | wxHSCROLL | wxVSCROLL),
      status_(status) {
  // Needed by the buffered paint DC: the system must not erase the background itself, as onPaint
  // clears the whole area.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetScrollRate(10, 10);
  Bind(wxEVT_PAINT, &StatsWindow::onPaint, this);
}

void StatsWindow::onPaint(wxPaintEvent &) {
  auto start = std::chrono::steady_clock::now();
  wxAutoBufferedPaintDC dc(this);
  // Shifts the origin by the scroll position, so the drawing below uses page coordinates.
  DoPrepareDC(dc);
  wxSize size = GetClientSize();
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
  dc.Clear();
  wxFont plain(wxFontInfo(9).Family(wxFONTFAMILY_SWISS));
  wxFont bold(wxFontInfo(9).Family(wxFONTFAMILY_SWISS).Bold());
  dc.SetFont(plain);
  // The page is laid out anew on each paint. Labels are measured with the font set just above, and
  // updatingMs_ holds the time of earlier paints only.
  page_ = statsPage(status_, size.y, updatingMs_, zeroTolerance_,
                    [&dc](const std::string &label) { return dc.GetTextExtent(wxString::FromUTF8(label.c_str())).x; },
                    size.x);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  int width = 0, height = 0;
  // Refilled in step with page_.texts, so equal indexes belong together.
  textSizes_.clear();
  for (const StatsText &t : page_.texts) {
    dc.SetFont(t.bold ? bold : plain);
    textSizes_.push_back(dc.GetTextExtent(wxString::FromUTF8(t.text.c_str())));
    width = std::max(width, t.x + textSizes_.back().x + 6);
    height = std::max(height, t.y + textSizes_.back().y + 4);
    dc.SetTextForeground(t.grey ? wxColour(0x80, 0x80, 0x80) : *wxBLACK);
    dc.DrawText(wxString::FromUTF8(t.text.c_str()), t.x, t.y);
  }
  dc.SetPen(wxPen(wxColour(0x80, 0x80, 0x80), 1));
  for (const StatsLine &l : page_.lines) dc.DrawLine(0, l.y, std::max(size.x, width), l.y);
  /* the scroll range follows the page: a later paint shows the bar */
  if (width != pageWidth_ || height != pageHeight_) {
    // Stored before the deferred call, so the next paint finds them equal and does not ask again;
    // otherwise each resize could trigger another paint without end.
    pageWidth_ = width;
    pageHeight_ = height;
    CallAfter([this] { SetVirtualSize(pageWidth_, pageHeight_); });
  }
  // Whole milliseconds only: a paint of 0.9 ms adds 0.
  updatingMs_ += static_cast<unsigned>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

} // namespace qen
