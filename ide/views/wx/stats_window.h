/*
** The statistics page of a run: paints the texts and lines the core lays
** out (statsPage, opt_stats.h) from the run's statistics record, in bold
** or plain, black or grey, laid out for the window's width (a section that
** does not fit beside another goes below it); a page still wider than the
** window scrolls sideways (and one taller, down). GUI thread only; it repaints on the run pane's
** timer while a run goes on and measures its own painting (the page's
** "Updating status" figure).
*/
#ifndef QEN_VIEWS_WX_STATS_WINDOW_H
#define QEN_VIEWS_WX_STATS_WINDOW_H

#include <vector>

#include <wx/scrolwin.h>

#include "opt_stats.h"

namespace qen {

class StatsWindow : public wxScrolledWindow {
public:
  StatsWindow(wxWindow *parent, const OptStatus &status);
  void setZeroTolerance(double t) { zeroTolerance_ = t; }
  /* the texts as last painted (the window tests read them) */
  const StatsPage &page() const { return page_; }
  /* the page's width as last painted: its widest text's right edge */
  int pageWidth() const { return pageWidth_; }
  /* the drawn width and height of each text of page(), in its font */
  const std::vector<wxSize> &textSizes() const { return textSizes_; }

private:
  void onPaint(wxPaintEvent &);
  const OptStatus &status_;
  StatsPage page_;
  double zeroTolerance_ = 0;
  unsigned updatingMs_ = 0;
  int pageWidth_ = 0, pageHeight_ = 0;
  std::vector<wxSize> textSizes_;
};

} // namespace qen

#endif
