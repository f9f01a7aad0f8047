/*
 * The IDE's built-in drawing module `vlqen`: models running in the IDE draw
 * into the run pane's user graph and pause themselves through it. The IDE
 * registers it with the runtime at start-up as a static module
 * (TRNMregstatdso("vlqen", vlqen_static_init)), so a model that uses it
 * finds it loaded; the stand-alone stub of modules/vlqen is not used
 * inside the IDE.
 *
 * Each language function runs on the model's thread: it checks its
 * arguments, writes them into the one process-wide request record and
 * hands one message to the GUI thread through the installed DrawingSink,
 * which returns only once the GUI thread has carried it out
 * (UserGraphDrawing::handle on the run pane's user graph). One
 * process-wide lock, never taken by the GUI thread, is held from a call's
 * first message to its last, so the handle check and the request of one
 * call see the same plots.
 */
#ifndef QEN_VIEWS_DRAWING_MODULE_H
#define QEN_VIEWS_DRAWING_MODULE_H

#include <cstdint>
#include <functional>
#include <string>

#include "trnm_ni.h"
#include "user_graph.h"

namespace qen {

/* The private messages of a drawing request to the run pane. */
enum QenDrawMessage {
  UWM_QEN_ERASE = 34001,
  UWM_QEN_ADD_PLOT = 34002,
  UWM_QEN_DRAW_ARROW = 34003,
  UWM_QEN_DRAW_LABEL = 34004,
  UWM_QEN_DRAW_LINE = 34005,
  UWM_QEN_DRAW_POINT = 34006,
  UWM_QEN_ZOOM = 34007,
  UWM_QEN_PLOT_COUNT = 34009,
  UWM_QEN_DRAW_RECTANGLE = 34010,
  UWM_QEN_DRAW_ELLIPSE = 34011,
};

constexpr int kQenMaxPlots = 20;
constexpr int kQenInterfaceVersion = 5014;
constexpr int kQenModuleVersion = 1024016; /* 1.24.16 */

/* The request of the drawing call being carried out. */
struct QenDrawRequest {
  int32_t handle = 0; /* plot handle; for QENaddplot the colour */
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  char text[256] = {}; /* plot name or label, at most 255 bytes */
};

/* The process-wide request record (read by the GUI thread while the model's
   thread waits in DrawingSink::send). */
QenDrawRequest &qenDrawRequest();

/* How the drawing functions reach the IDE. */
class DrawingSink {
 public:
  virtual ~DrawingSink() = default;
  /* carries the message out on the GUI thread with qenDrawRequest() and
     returns the handler's result; returns when it is done */
  virtual long send(int message) = 0;
  /* QENpause: pauses the model's run with the status text (PauseText) and
     returns when the user continues or stops */
  virtual void pause(const std::string &text) = 0;
};

/* Installs the sink (null: none; a model then runs as outside the IDE:
   nothing is drawn, QENaddplot gives 0 and QENpause returns at once).
   Returns once no drawing call uses the sink it replaced, so that sink can
   then go; a call waiting in it must therefore be able to return (its
   queue closed, its pause released) while the caller waits here. */
void setDrawingSink(DrawingSink *sink);

/* Uninstalls the sink when it is the installed one (another window's sink
   stays), waiting as setDrawingSink does. */
void releaseDrawingSink(DrawingSink *sink);

/* "Paused: " + message, or empty for an empty message */
std::string pauseText(const std::string &message);

/* The GUI side: the graph operations of the drawing requests on one user
   graph (the run pane's). */
class UserGraphDrawing {
 public:
  explicit UserGraphDrawing(UserGraph &graph) : graph_(graph) {}
  /* the run pane's handler of a drawing message; the result for
     UWM_QEN_ADD_PLOT and UWM_QEN_PLOT_COUNT, else 0 */
  long handle(int message, const QenDrawRequest &rq);

  int addPlot(const std::string &name, uint32_t colour);
  void point(int h, double x, double y) { graph_.addPoint(h, KindPoint, x, y); }
  void line(int h, double x1, double y1, double x2, double y2);
  void arrow(int h, double x1, double y1, double x2, double y2);
  void rectangle(int h, double x1, double y1, double x2, double y2);
  void ellipse(int h, double x1, double y1, double x2, double y2);
  void label(int h, double x, double y, const std::string &text);
  void zoom(double x1, double y1, double x2, double y2);
  /* saves the graph to the history unless this is the first erase since the
     IDE started, then resets it */
  void erase();
  /* the run pane's reset of the user graph: fresh data, empty title, both
     axes shown, then onReset (the window starts its 300 ms timer) */
  void resetGraph();

  /* the path of the model being run (for the erase title) */
  std::function<std::string()> modelPath;
  /* the clock of the erase title: "%H:%M:%S" text and milliseconds */
  std::function<std::string()> eraseTitleNow;
  std::function<void()> onReset;
  /* after UWM_QEN_ZOOM: the pane repaints when visible */
  std::function<void()> onZoom;

 private:
  UserGraph &graph_;
  bool firstErase_ = true;
};

}  // namespace qen

/* The module's init entry, passed to TRNMregstatdso by the IDE's start-up. */
DSO_INIT vlqen_static_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **desc);

#endif
