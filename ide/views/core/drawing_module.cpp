/*
 * The IDE's drawing module `vlqen` and the graph operations of its
 * requests; see drawing_module.h.
 */
#include "drawing_module.h"

#include "run_pane.h"
#include "vlqen_msgs.h"

#include <time.h>

#include <ctime>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <shared_mutex>

namespace qen {

namespace {

const TRNMnitable *qen_ni = nullptr;
std::atomic<DrawingSink *> qen_sink{nullptr};
/* held by a model thread from a call's first message to its last */
std::mutex qen_draw_lock;
/* a call's use of the installed sink, shared: replacing the sink waits until
   no call uses the old one (taken before the drawing lock) */
std::shared_mutex qen_sink_use;

struct SinkUse {
  // The lock is declared before the pointer because members are initialised in declaration order:
  // the sink is loaded only once the shared lock is held, so it stays installed as long as this
  // object lives.
  std::shared_lock<std::shared_mutex> use{qen_sink_use};
  DrawingSink *sink = qen_sink.load();
};

long sendToGui(DrawingSink *s, int message) { return s->send(message); }

// A null source gives an empty string and a long one is cut: of 300 bytes the first 255 are kept
// and the terminator goes into dst[255].
void copyText(char (&dst)[256], const char *src) {
  size_t n = src ? std::strlen(src) : 0;
  if (n > 255) n = 255;
  if (n) std::memcpy(dst, src, n);
  dst[n] = 0;
}

// The runtime's function table is null until vlqen_static_init has stored it; a message before
// that is dropped.
void say(TRNMcontext *ctx, const char *fmt, int value) {
  if (qen_ni) qen_ni->dispmsg(ctx, fmt, value);
}

/* The drawing functions with a handle: QENdrawpoint (h, x, y) and the
   shapes (h, x1, y1, x2, y2); the label (h, x, y, text). */
int drawWithHandle(TRNMcontext *ctx, int message, int reals, bool withText, const char *invalid) {
  // The pops follow the argument order of the language call and come before every return, so the
  // arguments leave the stack even when no sink is installed.
  int h = TRNM_POP_INT(ctx);
  double v[4] = {0, 0, 0, 0};
  for (int i = 0; i < reals; ++i) v[i] = TRNM_POP_REAL(ctx);
  const char *text = withText ? TRNM_POP_STRING(ctx) : nullptr;
  SinkUse use;
  DrawingSink *sink = use.sink;
  if (!sink) return TRNM_RT_OK;  // no user graph: nothing is drawn, as outside the IDE
  std::lock_guard<std::mutex> hold(qen_draw_lock);
  long count = sendToGui(sink, UWM_QEN_PLOT_COUNT);
  // Handles run from 0 to count - 1. With 3 plots, 2 passes, while 3 and -1 are reported and end
  // the call with an error before the request record is touched.
  if (h < 0 || h >= count) {
    say(ctx, invalid, h);
    return TRNM_RT_ERROR;
  }
  // Every field is written, so nothing of an earlier call stays in the shared record: a point
  // sends x2 and y2 as 0 and an empty text.
  QenDrawRequest &rq = qenDrawRequest();
  rq.handle = h;
  rq.x1 = v[0];
  rq.y1 = v[1];
  rq.x2 = v[2];
  rq.y2 = v[3];
  copyText(rq.text, text);
  sendToGui(sink, message);
  return TRNM_RT_OK;
}

int qenDrawpoint(TRNMcontext *ctx, void *) {
  return drawWithHandle(ctx, UWM_QEN_DRAW_POINT, 2, false,
                        "vlqen: Invalid handle passed to QENdrawpoint: %d\n");
}
int qenDrawline(TRNMcontext *ctx, void *) {
  return drawWithHandle(ctx, UWM_QEN_DRAW_LINE, 4, false,
                        "vlqen: Invalid handle passed to QENdrawline: %d\n");
}
int qenDrawarrow(TRNMcontext *ctx, void *) {
  return drawWithHandle(ctx, UWM_QEN_DRAW_ARROW, 4, false,
                        "vlqen: Invalid handle passed to QENdrawarrow: %d\n");
}
int qenDrawrectangle(TRNMcontext *ctx, void *) {
  return drawWithHandle(ctx, UWM_QEN_DRAW_RECTANGLE, 4, false,
                        "vlqen: Invalid handle passed to QENdrawrectangle: %d\n");
}
int qenDrawellipse(TRNMcontext *ctx, void *) {
  return drawWithHandle(ctx, UWM_QEN_DRAW_ELLIPSE, 4, false,
                        "vlqen: Invalid handle passed to QENdrawellipse: %d\n");
}
int qenDrawlabel(TRNMcontext *ctx, void *) {
  return drawWithHandle(ctx, UWM_QEN_DRAW_LABEL, 2, true,
                        "vlqen: Invalid handle passed to QENdrawlabel: %d\n");
}

int qenZoom(TRNMcontext *ctx, void *) {
  double v[4];
  for (double &x : v) x = TRNM_POP_REAL(ctx);
  SinkUse use;
  DrawingSink *sink = use.sink;
  if (!sink) return TRNM_RT_OK;
  std::lock_guard<std::mutex> hold(qen_draw_lock);
  // Only the coordinates are set, because UserGraphDrawing::handle reads nothing else for a zoom;
  // the handle and text of an earlier request may still be in the record.
  QenDrawRequest &rq = qenDrawRequest();
  rq.x1 = v[0];
  rq.y1 = v[1];
  rq.x2 = v[2];
  rq.y2 = v[3];
  sendToGui(sink, UWM_QEN_ZOOM);
  return TRNM_RT_OK;
}

// The function table declares an integer result, so every path pushes exactly one: 0 without a
// sink, -1 when the plot is refused, otherwise the new handle.
int qenAddplot(TRNMcontext *ctx, void *) {
  const char *name = TRNM_POP_STRING(ctx);
  int colour = TRNM_POP_INT(ctx);
  SinkUse use;
  DrawingSink *sink = use.sink;
  if (!sink) {  // no user graph: handle 0, as outside the IDE
    TRNM_PUSH_INT(ctx, 0);
    return TRNM_RT_OK;
  }
  long r;
  {
    std::lock_guard<std::mutex> hold(qen_draw_lock);
    QenDrawRequest &rq = qenDrawRequest();
    copyText(rq.text, name);
    // The colour travels in the handle field, and UserGraphDrawing::handle casts it back to
    // unsigned for addPlot.
    rq.handle = colour;
    r = sendToGui(sink, UWM_QEN_ADD_PLOT);
  }
  // By now the inner block has released the drawing lock, so other model threads can draw while
  // the message is shown. The -1 is what addPlot answers on a full graph.
  if (r == -1) {
    say(ctx, "vlqen: Cannot exceed a maximum of %d plots per graph.\n", kQenMaxPlots);
    TRNM_PUSH_INT(ctx, -1);
    return TRNM_RT_ERROR;
  }
  TRNM_PUSH_INT(ctx, int(r));
  return TRNM_RT_OK;
}

int qenErase(TRNMcontext *, void *) {
  SinkUse use;
  DrawingSink *sink = use.sink;
  if (!sink) return TRNM_RT_OK;
  std::lock_guard<std::mutex> hold(qen_draw_lock);
  sendToGui(sink, UWM_QEN_ERASE);
  return TRNM_RT_OK;
}

/* QEN_RGB(red, green, blue), red on top; compared unsigned, so a negative
   component is out of range too */
int qenRgb(TRNMcontext *ctx, void *) {
  unsigned red = unsigned(TRNM_POP_INT(ctx));
  unsigned green = unsigned(TRNM_POP_INT(ctx));
  unsigned blue = unsigned(TRNM_POP_INT(ctx));
  // The colour stays 0, the value of QEN_BLACK, when a component is out of range, and the call
  // still returns OK, so the model goes on after the message. For example 255, 255, 0 gives 255 +
  // 65280 = 65535, which is QEN_YELLOW, while -1 converts to 4294967295 and is refused.
  int colour = 0;
  if (red <= 255 && green <= 255 && blue <= 255)
    colour = int(red + 256 * green + 65536 * blue);
  else if (qen_ni)
    qen_ni->dispmsg(ctx, "%s", QENMSG_R_G_B);
  TRNM_PUSH_INT(ctx, colour);
  return TRNM_RT_OK;
}

/* QENpause(message): blocks this model's thread until the user continues
   (never the GUI thread, and without the drawing lock) */
int qenPause(TRNMcontext *ctx, void *) {
  const char *msg = TRNM_POP_STRING(ctx);
  SinkUse use;
  // The shared use of the sink lasts as long as pause blocks, so setDrawingSink and
  // releaseDrawingSink wait for the pause to end. An empty message reaches the sink as an empty
  // status text.
  if (use.sink) use.sink->pause(pauseText(msg ? msg : ""));
  return TRNM_RT_OK;
}

// The colours use the encoding of QEN_RGB, with red in the lowest byte: QEN_CYAN is 65280 +
// 16711680 = 16776960.
TRNMdsoconst consts[] = {
    TRNM_CST_INT("QEN_MAXPLOTS", kQenMaxPlots), TRNM_CST_INT("QEN_BLACK", 0),
    TRNM_CST_INT("QEN_RED", 255),               TRNM_CST_INT("QEN_GREEN", 65280),
    TRNM_CST_INT("QEN_BLUE", 16711680),         TRNM_CST_INT("QEN_YELLOW", 65535),
    TRNM_CST_INT("QEN_MAGENTA", 16711935),      TRNM_CST_INT("QEN_CYAN", 16776960),
    TRNM_CST_INT("QEN_WHITE", 16777215),
};

// The argument count and the type letters must agree with the pops of the function named last:
// "irrs" is the handle, two reals and the text that drawWithHandle takes in that order. A function
// of type TRNM_TYP_INT must push its result.
TRNMdsofct fcts[] = {
    {"QENpause", 1000, TRNM_TYP_NOT, 1, "s", qenPause},
    {"QENzoom", 1001, TRNM_TYP_NOT, 4, "rrrr", qenZoom},
    {"QENdrawpoint", 1002, TRNM_TYP_NOT, 3, "irr", qenDrawpoint},
    {"QENdrawarrow", 1003, TRNM_TYP_NOT, 5, "irrrr", qenDrawarrow},
    {"QENdrawlabel", 1004, TRNM_TYP_NOT, 4, "irrs", qenDrawlabel},
    {"QENdrawline", 1005, TRNM_TYP_NOT, 5, "irrrr", qenDrawline},
    {"QEN_RGB", 1006, TRNM_TYP_INT, 3, "iii", qenRgb},
    {"QENaddplot", 1007, TRNM_TYP_INT, 2, "si", qenAddplot},
    {"QENerase", 1011, TRNM_TYP_NOT, 0, "", qenErase},
    {"QENdrawrectangle", 1020, TRNM_TYP_NOT, 5, "irrrr", qenDrawrectangle},
    {"QENdrawellipse", 1021, TRNM_TYP_NOT, 5, "irrrr", qenDrawellipse},
};

// The counts are computed from the arrays, so a new constant or function needs only its table
// entry.
TRNMdsointer interf = {
    int32_t(sizeof consts / sizeof consts[0]), consts, int32_t(sizeof fcts / sizeof fcts[0]), fcts, 0,
    nullptr, 0, nullptr,
};

}  // namespace

QenDrawRequest &qenDrawRequest() {
  static QenDrawRequest rq;
  return rq;
}

void setDrawingSink(DrawingSink *sink) {
  std::unique_lock<std::shared_mutex> replace(qen_sink_use);
  qen_sink.store(sink);
}

void releaseDrawingSink(DrawingSink *sink) {
  std::unique_lock<std::shared_mutex> replace(qen_sink_use);
  // The exchange overwrites its first argument on failure, hence the copy. If another window has
  // installed its own sink meanwhile, the comparison fails and that sink stays.
  DrawingSink *installed = sink;
  qen_sink.compare_exchange_strong(installed, nullptr);
}

std::string pauseText(const std::string &message) {
  return message.empty() ? std::string() : "Paused: " + message;
}

int UserGraphDrawing::addPlot(const std::string &name, uint32_t colour) {
  // With kQenMaxPlots at 20, the twentieth plot is still added and the next request gets -1, which
  // qenAddplot turns into the model's error.
  if (graph_.plotCount() >= kQenMaxPlots) return -1;
  int h = graph_.addPlot(name, kUserShapeStyle, colour);
  UserPlot *p = graph_.getPlot(h);
  p->flags = PlotBottomX | PlotLeftY;
  p->valueKind = 1;
  p->label = "%g";
  return h;
}

void UserGraphDrawing::line(int h, double x1, double y1, double x2, double y2) {
  graph_.addShape(h, KindLine, x1, y1, x2, y2, "");
}

void UserGraphDrawing::arrow(int h, double x1, double y1, double x2, double y2) {
  // an arrow of zero length is dropped
  if (std::fabs(x1 - x2) > 1e-9 || std::fabs(y1 - y2) > 1e-9) graph_.addShape(h, KindArrow, x1, y1, x2, y2, "");
}

void UserGraphDrawing::rectangle(int h, double x1, double y1, double x2, double y2) {
  graph_.addShape(h, KindRectangle, x1, y1, x2, y2, "");
}

void UserGraphDrawing::ellipse(int h, double x1, double y1, double x2, double y2) {
  graph_.addShape(h, KindEllipse, x1, y1, x2, y2, "");
}

void UserGraphDrawing::label(int h, double x, double y, const std::string &text) {
  graph_.addLabel(h, KindLabel, x, y, text);
}

void UserGraphDrawing::zoom(double x1, double y1, double x2, double y2) {
  UserGraphData &d = graph_.data();
  // The data range and the view range of each axis are set together to the requested limits, and
  // the graph is then marked dirty.
  d.x.dataMin = d.x.viewMin = x1;
  d.x.dataMax = d.x.viewMax = x2;
  d.y.dataMin = d.y.viewMin = y1;
  d.y.dataMax = d.y.viewMax = y2;
  d.dirty = 1;
}

void UserGraphDrawing::resetGraph() {
  graph_.resetData();
  graph_.setTitle("");
  // The axes are switched on after resetData, and onReset comes last, so the callback finds the
  // graph already in its reset state.
  graph_.data().x.shown = 1;
  graph_.data().y.shown = 1;
  if (onReset) onReset();
}

namespace {

/* the erase title's time part, as the run pane's history titles */
std::string localTimeNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Seconds and nanoseconds of the monotonic clock become one millisecond count: 12 s and
  // 345678000 ns give 12345.
  unsigned long ms = static_cast<unsigned long>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
  return runHistoryTitle(local, ms, "");
}

}  // namespace

void UserGraphDrawing::erase() {
  std::string title = (eraseTitleNow ? eraseTitleNow() : localTimeNow()) + (modelPath ? modelPath() : "");
  // The history entry has to be saved before resetGraph clears the data. Only erase() changes
  // firstErase_, so a direct call of resetGraph neither saves the graph nor counts as the first
  // erase.
  if (!firstErase_) graph_.saveHistory(title);
  firstErase_ = false;
  resetGraph();
}

// Runs on the GUI thread while the model's thread waits in send, so the record does not change
// underneath it. Plot handles are not checked again here: drawWithHandle compared them with
// UWM_QEN_PLOT_COUNT under the same hold of the drawing lock.
long UserGraphDrawing::handle(int message, const QenDrawRequest &rq) {
  switch (message) {
    case UWM_QEN_ERASE: erase(); return 0;
    case UWM_QEN_ADD_PLOT: return addPlot(rq.text, uint32_t(rq.handle));
    case UWM_QEN_DRAW_ARROW: arrow(rq.handle, rq.x1, rq.y1, rq.x2, rq.y2); return 0;
    case UWM_QEN_DRAW_LABEL: label(rq.handle, rq.x1, rq.y1, rq.text); return 0;
    case UWM_QEN_DRAW_LINE: line(rq.handle, rq.x1, rq.y1, rq.x2, rq.y2); return 0;
    case UWM_QEN_DRAW_POINT: point(rq.handle, rq.x1, rq.y1); return 0;
    case UWM_QEN_ZOOM:
      zoom(rq.x1, rq.y1, rq.x2, rq.y2);
      if (onZoom) onZoom();
      return 0;
    case UWM_QEN_PLOT_COUNT: return graph_.plotCount();
    case UWM_QEN_DRAW_RECTANGLE: rectangle(rq.handle, rq.x1, rq.y1, rq.x2, rq.y2); return 0;
    case UWM_QEN_DRAW_ELLIPSE: ellipse(rq.handle, rq.x1, rq.y1, rq.x2, rq.y2); return 0;
    default: return 0;
  }
}

}  // namespace qen

DSO_INIT vlqen_static_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **desc) {
  // Storing the function table here is what enables the messages of say() and qenRgb.
  qen::qen_ni = nifct;
  *interver = qen::kQenInterfaceVersion;
  *libver = qen::kQenModuleVersion;
  *desc = &qen::interf;
  return 0;
}
