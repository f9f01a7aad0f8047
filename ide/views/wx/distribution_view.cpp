/*
 * Lays out a title, a separator, four text rows and a chart at fixed coordinates, without a sizer,
 * and fills them from one distribution at a time. The view starts hidden: showDistribution fills
 * and raises it, clearDistribution hides it again. The chart's geometry is set in placeChart
 * alone, which runs at construction, on each size event, after setChartTop and on each show.
 */
#include "distribution_view.h"

#include <algorithm>
#include <sstream>

#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "chart_window.h"
#include "stoch_dashboard.h"
#include "dialogs.h"

namespace qen {

DistributionView::DistributionView(wxWindow *parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(kSize, kSize), wxBORDER_SIMPLE) {
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  title_ = new wxStaticText(this, wxID_ANY, "", wxPoint(8, 4), wxSize(kSize - 16, 16));
  wxFont bold = title_->GetFont();
  bold.SetWeight(wxFONTWEIGHT_BOLD);
  title_->SetFont(bold);
  new wxStaticLine(this, wxID_ANY, wxPoint(4, 22), wxSize(kSize - 10, 1));
  // from the top: the minimum, the median, the maximum, the expected value
  for (int i = 0; i < 4; ++i)
    texts_[i] = new wxStaticText(this, wxID_ANY, "", wxPoint(8, 26 + 17 * i), wxSize(kSize - 16, 16));
  chart_ = new ChartWindow(this);
  placeChart();
  Bind(wxEVT_SIZE, [this](wxSizeEvent &e) {
    placeChart();
    e.Skip();
  });
  Hide();
}

void DistributionView::setChartTop(int y) {
  chartTop_ = y;
  placeChart();
}

void DistributionView::placeChart() {
  wxSize c = GetClientSize();
  // With chartTop_ at its default -1 the chart hangs from the lower edge: a client height of 238
  // puts its top at 238 - 145 = 93, right where the last text row ends (26 + 17 * 3 + 16). The
  // sizes are kept at 1 or more for a view still too small.
  int top = chartTop_ >= 0 ? chartTop_ : c.y - kChartHeight;
  chart_->SetSize(0, top, std::max(1, c.x), std::max(1, c.y - top));
}

void DistributionView::showDistribution(const LineDistribution &d) {
  if (!d.shown) {
    clearDistribution();
    return;
  }
  const Distribution &v = d.distribution;
  // Each failed scenario brings its own box, before the texts change; the parent owns the boxes
  // because this view may still be hidden.
  for (size_t i = 0; i < v.failedProbabilities.size(); ++i)
    Dialogs::showMessageBox(GetParent(), "Error getting scenario probability", BoxInfo, ButtonsOk);
  title_->SetLabel(wxString::FromUTF8(d.title));
  const std::string texts[4] = {v.minText, v.medianText, v.maxText, v.expText};
  for (int i = 0; i < 4; ++i) texts_[i]->SetLabel(wxString::FromUTF8(texts[i]));
  setupDistributionChart(chart_->chart(), v);
  placeChart();
  chart_->Show();
  Show();
  Raise();
  chart_->Refresh(false);
  Refresh();
}

void DistributionView::clearDistribution() {
  Hide();
  title_->SetLabel("");
  for (wxStaticText *t : texts_) t->SetLabel("");
}

std::string DistributionView::testState() const {
  std::ostringstream o;
  o << (IsShown() ? 1 : 0);
  // A shown view inside a hidden parent prints 1 without a rectangle.
  if (IsShownOnScreen()) {
    wxPoint p = GetScreenPosition();
    wxSize s = GetSize();
    o << " " << p.x << " " << p.y << " " << s.x << " " << s.y;
  }
  o << "|" << title_->GetLabel().utf8_string();
  for (wxStaticText *t : texts_) o << "|" << t->GetLabel().utf8_string();
  o << "|";
  if (const Plot *p = chart_->chart().getPlot(0))
    for (int i = 0; i < p->count(); ++i) o << p->x(i) << ":" << p->y(i) << ";";
  const ChartRange &b = chart_->chart().data().ranges[RangeBottomX];
  o << "|" << b.viewMin << " " << b.viewMax;
  return o.str();
}

} // namespace qen
