/*
** The Gantt chart's window: draws the core chart's shapes (gantt.h), each
** clipped to its region, through a buffered DC with anti-aliased text,
** passes the mouse to the core (hover, splitter drag) and shows the HTML
** descriptions it makes in a pop-up with an HTML view, 60 pixels right of
** and 10 pixels above the cursor, without taking the focus. GUI thread
** only.
*/
#ifndef QEN_VIEWS_WX_GANTT_WINDOW_H
#define QEN_VIEWS_WX_GANTT_WINDOW_H

#include <functional>
#include <string>

#include <wx/html/htmlwin.h>
#include <wx/popupwin.h>
#include <wx/timer.h>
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
  bool popupShown() const { return popup_ && popup_->IsShown(); }
  const std::string &popupTitle() const { return title_; }
  const std::string &popupHtml() const { return html_; }
  void destroyPopup();

private:
  void onPaint(wxPaintEvent &);
  void onMouse(wxMouseEvent &e);
  void showPopup(const std::string &title, const std::string &html, wxPoint screen);
  GanttChart &chart_;
  wxPopupWindow *popup_ = nullptr;
  wxHtmlWindow *htmlView_ = nullptr;
  wxTimer closing_;
  std::string title_, html_;
};

}  // namespace qen

#endif
