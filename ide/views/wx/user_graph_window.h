/*
** The user graph's window: paints the graph a running model draws (axes
** with ticks and grid, legend with check boxes, series by style and point
** kind, rubber band), forwards the mouse to the core's rules and repaints
** on its 300 ms timer only when the graph changed. It is the drawing
** module's sink: a drawing request from the model's thread is carried out
** on the GUI thread while that thread waits.
*/
#ifndef QEN_VIEWS_WX_USER_GRAPH_WINDOW_H
#define QEN_VIEWS_WX_USER_GRAPH_WINDOW_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/timer.h>
#include <wx/window.h>

#include "drawing_module.h"
#include "user_graph.h"

class wxDC;

namespace qen {

class UserGraphWindow : public wxWindow, public DrawingSink {
public:
  explicit UserGraphWindow(wxWindow *parent);
  ~UserGraphWindow() override;

  /* DrawingSink: from any thread; returns once the GUI thread is done */
  long send(int message) override;
  void pause(const std::string &text) override;

  /* makes this window the one the models' drawing functions draw into (the
     run pane's graph; a chart drawn by its owner, as a wizard's sample, is
     not made so) */
  void receiveModelDrawing();
  /* the run pane's reset at run start: fresh graph, both axes, timer */
  void resetGraph() { drawing_.resetGraph(); }
  /* the x axis's numbers as drawn: "left,right|" of each */
  std::string bottomLabelsTestState() const;
  /* the run's end: the 300 ms timer stopped, the graph painted as it is */
  void runEnded();
  bool timerRunning() const { return timer_.IsRunning(); }
  UserGraph &graph() { return graph_; }
  UserGraphDrawing &drawing() { return drawing_; }
  /* paints the graph into a DC of the given client size */
  void paintInto(wxDC &dc, const wxSize &client);

  /* set by run control: QENpause (blocks the model's thread until
     continued), and how a request from the model's thread reaches the GUI
     thread (runs fn there and returns when it ran, or at once when the
     queue is closed); unset, a request goes by CallAfter */
  std::function<void(const std::string &)> onPause;
  std::function<void(const std::function<void()> &)> postToGui;

private:
  void onPaint(wxPaintEvent &);
  void onTimer(wxTimerEvent &);
  void onMouse(wxMouseEvent &e);
  void drawAxes(wxDC &dc, bool measure);
  UserGraph graph_;
  UserGraphDrawing drawing_;
  wxTimer timer_;
  wxColour background_;
  std::vector<std::pair<int, int>> bottomLabels_;
};

} // namespace qen

#endif
