/*
** The Gantt chart's window: draws the core chart's shapes (gantt.h), each
** clipped to its region, through a buffered DC with anti-aliased text,
** passes the mouse to the core (hover, splitter drag) and shows the HTML
** descriptions it makes in the IDE's HTML pop-up (shell/wx/popups.h),
** without taking the focus: where the user last left the pop-up, else 60
** pixels right of and 10 pixels above the cursor; it closes once the mouse
** is neither over it nor over the chart. GUI thread only.
*/
#ifndef QEN_VIEWS_WX_GANTT_WINDOW_H
#define QEN_VIEWS_WX_GANTT_WINDOW_H

#include <functional>
#include <string>

#include <wx/window.h>

#include "gantt.h"

namespace qen {

class GanttWindow : public wxWindow {
public:
  GanttWindow(wxWindow *parent, GanttChart &chart);
  ~GanttWindow() override;
  GanttChart &chart() { return chart_; }
  /* the dashboard lays out again while the splitter is dragged */
  std::function<void()> onLayout;
  /* the pop-up, when shown: its title and HTML */
  bool popupShown() const;
  const std::string &popupTitle() const { return title_; }
  const std::string &popupHtml() const { return html_; }
  void destroyPopup();

private:
  void onPaint(wxPaintEvent &);
  void onMouse(wxMouseEvent &e);
  void showPopup(const std::string &title, const std::string &html, wxPoint screen);
  void leavePopup();
  GanttChart &chart_;
  bool opened_ = false; /* the HTML pop-up was opened by this chart */
  std::string title_, html_;
};

}  // namespace qen

#endif
