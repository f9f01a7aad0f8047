/*
 * Tests of the IDE's drawing module: models compiled and run through the
 * runtime, with the module registered as a static one, draw into a user
 * graph through a recording GUI executor that carries every request out on
 * its own thread while the model's thread waits. Handles, the 20-plot
 * limit, 100 series, QEN_RGB, the messages for bad handles, texts cut to
 * 255 bytes, erase and its history, zoom and pause, and the drawing lock
 * that keeps a call's handle check and request together across threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "drawing_module.h"
#include "genfixture.h"

using namespace qen;

namespace {

/* Runs each message on a "GUI" thread of its own against a user graph and
   records it with a copy of the request. */
class RecordingGui : public DrawingSink {
 public:
  RecordingGui() : drawing(graph), gui_([this] { loop(); }) {
    drawing.eraseTitleNow = [] { return std::string("12:00:00.000     "); };
    drawing.modelPath = [] { return std::string("/models/t.vrl"); };
    drawing.resetGraph();
  }
  ~RecordingGui() override {
    {
      std::lock_guard<std::mutex> l(m_);
      stop_ = true;
    }
    cv_.notify_all();
    gui_.join();
  }
  long send(int message) override {
    std::unique_lock<std::mutex> l(m_);
    if (std::this_thread::get_id() == guiThread) sentFromGui = true;
    queue_.push_back(message);
    cv_.notify_all();
    cv_.wait(l, [&] { return queue_.empty() && !busy_; });
    return result_;
  }
  void pause(const std::string &text) override {
    std::lock_guard<std::mutex> l(m_);
    pauses.push_back(text);
  }
  std::vector<int> messages;
  std::vector<QenDrawRequest> requests;
  std::vector<std::string> pauses;
  std::thread::id guiThread;
  bool sentFromGui = false;  // a request sent from the GUI thread itself
  UserGraph graph;
  UserGraphDrawing drawing;

 private:
  void loop() {
    std::unique_lock<std::mutex> l(m_);
    guiThread = std::this_thread::get_id();
    for (;;) {
      cv_.wait(l, [&] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;
      int msg = queue_.front();
      queue_.pop_front();
      busy_ = true;
      messages.push_back(msg);
      requests.push_back(qenDrawRequest());
      result_ = drawing.handle(msg, qenDrawRequest());
      busy_ = false;
      cv_.notify_all();
    }
  }
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<int> queue_;
  bool busy_ = false, stop_ = false;
  long result_ = 0;
  std::thread gui_;  // last: started once the members above exist
};

class Drawing : public gentest::GenTest {
 protected:
  void SetUp() override {
    GenTest::SetUp();
    ASSERT_EQ(TRNMregstatdso("vlqen", vlqen_static_init), 0);
    gui.reset(new RecordingGui);
    setDrawingSink(gui.get());
  }
  void TearDown() override {
    setDrawingSink(nullptr);
    gui.reset();
    GenTest::TearDown();
  }
  static std::string model(const std::string &body) {
    return "model t\nuses \"vlqen\"\n" + body + "\nend-model\n";
  }
  static std::string located(int line) {
    return "Vorla: Error located at line " + std::to_string(line) + " of `t.vrl'.\n";
  }
  std::unique_ptr<RecordingGui> gui;
};

TEST_F(Drawing, InitReportsTheVersionsAndInterface) {
  int iv = 0, mv = 0;
  TRNMdsointer *in = nullptr;
  ASSERT_EQ(vlqen_static_init(nullptr, &iv, &mv, &in), 0);
  EXPECT_EQ(iv, 5014);
  EXPECT_EQ(mv, 1024016);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->nbconst, 9);
  EXPECT_EQ(in->nbfct, 11);
}

TEST_F(Drawing, AModelDrawsEveryKindIntoTheGraph) {
  gentest::Result r = run(model(
      "declarations\n p, q: integer\n end-declarations\n"
      "p := QENaddplot(\"Route\", QEN_RGB(255, 128, 0))\n"
      "q := QENaddplot(\"Depots\", QEN_BLUE)\n"
      "QENdrawpoint(p, 1.5, 2)\n"
      "QENdrawline(p, 0, 0, 10, 5)\n"
      "QENdrawarrow(p, 0, 0, 3, 4)\n"
      "QENdrawarrow(p, 1, 1, 1, 1)\n"
      "QENdrawlabel(q, 1, 1, \"depot\")\n"
      "QENdrawrectangle(q, 0, 0, 2, 2)\n"
      "QENdrawellipse(q, -1, 0, 2, 1)\n"
      "writeln(p, \" \", q)"));
  ASSERT_EQ(r.rc, 0) << r.msgs;
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "0 1\n");
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(gui->sentFromGui);  // the model's thread sent, the GUI thread carried out
  // each drawing call: the plot count, then its request
  std::vector<int> want = {UWM_QEN_ADD_PLOT,   UWM_QEN_ADD_PLOT,       UWM_QEN_PLOT_COUNT, UWM_QEN_DRAW_POINT,
                           UWM_QEN_PLOT_COUNT, UWM_QEN_DRAW_LINE,      UWM_QEN_PLOT_COUNT, UWM_QEN_DRAW_ARROW,
                           UWM_QEN_PLOT_COUNT, UWM_QEN_DRAW_ARROW,     UWM_QEN_PLOT_COUNT, UWM_QEN_DRAW_LABEL,
                           UWM_QEN_PLOT_COUNT, UWM_QEN_DRAW_RECTANGLE, UWM_QEN_PLOT_COUNT, UWM_QEN_DRAW_ELLIPSE};
  EXPECT_EQ(gui->messages, want);
  EXPECT_EQ(gui->requests[0].handle, 33023);  // QEN_RGB(255, 128, 0)
  EXPECT_STREQ(gui->requests[0].text, "Route");
  const QenDrawRequest &line = gui->requests[5];
  EXPECT_EQ(line.handle, 0);
  EXPECT_EQ(line.x1, 0);
  EXPECT_EQ(line.x2, 10);
  EXPECT_EQ(line.y2, 5);
  UserGraph &g = gui->graph;
  ASSERT_EQ(g.plotCount(), 2);
  const UserPlot &p = *g.getPlot(0);
  EXPECT_EQ(p.name, "Route");
  EXPECT_EQ(p.colour, 33023u);
  EXPECT_EQ(p.style, kUserShapeStyle);
  EXPECT_EQ(p.flags, PlotBottomX | PlotLeftY);
  EXPECT_EQ(p.valueKind, 1);
  EXPECT_EQ(p.label, "%g");
  ASSERT_EQ(p.count(), 3);  // the arrow of zero length passed the check and was dropped
  EXPECT_EQ(p.kind(0), KindPoint);
  EXPECT_EQ(p.x(0), 1.5);
  EXPECT_EQ(p.kind(1), KindLine);
  EXPECT_EQ(p.kind(2), KindArrow);
  EXPECT_EQ(p.y2(2), 4);
  const UserPlot &q = *g.getPlot(1);
  ASSERT_EQ(q.count(), 3);
  EXPECT_EQ(q.kind(0), KindLabel);
  EXPECT_EQ(q.text(0), "depot");
  EXPECT_EQ(q.kind(1), KindRectangle);
  EXPECT_EQ(q.kind(2), KindEllipse);
  EXPECT_EQ(g.data().x.dataMin, -1);
  EXPECT_EQ(g.data().x.dataMax, 10);
  EXPECT_EQ(g.data().y.dataMax, 5);
  EXPECT_EQ(g.data().x.shown, 1);
  EXPECT_EQ(g.data().dirty, 1);
}

TEST_F(Drawing, BadHandlesPrintTheirMessageAndFail) {
  struct Case {
    const char *call, *name;
  } cases[] = {
      {"QENdrawpoint(%d, 1, 1)", "QENdrawpoint"},
      {"QENdrawline(%d, 0, 0, 1, 1)", "QENdrawline"},
      {"QENdrawarrow(%d, 0, 0, 1, 1)", "QENdrawarrow"},
      {"QENdrawrectangle(%d, 0, 0, 1, 1)", "QENdrawrectangle"},
      {"QENdrawellipse(%d, 0, 0, 1, 1)", "QENdrawellipse"},
      {"QENdrawlabel(%d, 0, 0, \"x\")", "QENdrawlabel"},
  };
  for (const Case &c : cases)
    for (int h : {0, 1, -1}) {
      // handle 0 before any plot; 1 and -1 with one plot
      char call[128];
      std::snprintf(call, sizeof call, c.call, h);
      std::string body = std::string(h == 0 ? "" : "p := QENaddplot(\"a\", 0)\n") + call + "\nwriteln(\"after\")";
      gentest::Result r = run(model("declarations\n p: integer\n end-declarations\n" + body));
      ASSERT_EQ(r.rc, 0) << r.msgs;
      EXPECT_NE(r.status, 0) << call;
      EXPECT_EQ(r.out, "") << call;
      // the module's message, then the runtime's location of the failed call
      EXPECT_EQ(r.err, std::string("vlqen: Invalid handle passed to ") + c.name + ": " + std::to_string(h) +
                           "\n" + located(h == 0 ? 6 : 7))
          << call;
      gui->drawing.resetGraph();
    }
}

TEST_F(Drawing, TwentyPlotsThenTheMaximumMessageAndEraseStartsAgainAtZero) {
  gentest::Result r = run(model(
      "forall(i in 1..20) write(QENaddplot(\"p\" + i, i), \" \")\n"
      "writeln\n"
      "QENerase\n"
      "writeln(QENaddplot(\"again\", 0))\n"
      "writeln(QENaddplot(\"\", 0))\n"
      "forall(i in 1..18) QENaddplot(\"more\", 0)\n"
      "writeln(\"full\")\n"
      "writeln(QENaddplot(\"21st\", 0))\n"
      "writeln(\"not reached\")"));
  ASSERT_EQ(r.rc, 0) << r.msgs;
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.out, "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 \n0\n1\nfull\n");
  EXPECT_EQ(r.err, "vlqen: Cannot exceed a maximum of 20 plots per graph.\n" + located(10));
  EXPECT_EQ(gui->graph.plotCount(), 20);
  EXPECT_EQ(gui->graph.getPlot(1)->name, "");
  // the first erase since start saved nothing
  EXPECT_EQ(gui->graph.historySize(), 0u);
}

TEST_F(Drawing, LaterErasesSaveTheGraphTheyClear) {
  gentest::Result r = run(model("QENerase\nQENaddplot(\"a\", 0)\nQENerase\nQENerase"));
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(gui->graph.historySize(), 2u);
  EXPECT_EQ(gui->graph.historyTitle(0), "12:00:00.000     /models/t.vrl");
  ASSERT_TRUE(gui->graph.selectHistory("12:00:00.000     /models/t.vrl"));
  EXPECT_EQ(gui->graph.plotCount(), 0);  // the later entry: the empty graph of the last erase
}

TEST_F(Drawing, RgbZoomPauseAndLongTexts) {
  std::string longName(300, 'n');
  std::string longLabel(400, 'l');
  gentest::Result r = run(model(
      "declarations\n p: integer\n end-declarations\n"
      "writeln(QEN_RGB(255, 128, 0), \" \", QEN_RGB(-1, 0, 0), \" \", QEN_RGB(0, 0, 256))\n"
      "p := QENaddplot(\"" + longName + "\", QEN_RED)\n"
      "QENdrawlabel(p, 0, 0, \"" + longLabel + "\")\n"
      "QENzoom(10, 0, 0, 5)\n"
      "QENpause(\"\")\n"
      "QENpause(\"step 3\")\n"
      "writeln(\"end\")"));
  ASSERT_EQ(r.rc, 0) << r.msgs;
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "33023 0 0\nend\n");
  std::string rgb = "vlqen: R, G, B components must be between 0 and 255. Returning black.\n";
  EXPECT_EQ(r.err, rgb + rgb);
  UserGraph &g = gui->graph;
  EXPECT_EQ(g.getPlot(0)->name, longName.substr(0, 255));
  EXPECT_EQ(g.getPlot(0)->text(0), longLabel.substr(0, 255));
  // the zoom is stored as given, reversed x range included
  EXPECT_EQ(g.data().x.dataMin, 10);
  EXPECT_EQ(g.data().x.viewMax, 0);
  EXPECT_EQ(g.data().y.viewMin, 0);
  EXPECT_EQ(g.data().y.dataMax, 5);
  EXPECT_EQ(g.data().zoomed, 0);
  EXPECT_EQ(gui->pauses, (std::vector<std::string>{"", "Paused: step 3"}));
}

TEST_F(Drawing, OneHundredSeriesThroughTheGraphOperations) {
  // the drawing functions stop at 20; the graph itself holds 100
  for (int i = 0; i < 100; ++i) ASSERT_EQ(gui->graph.addPlot("s", kUserShapeStyle, 0), i);
  EXPECT_EQ(gui->drawing.addPlot("x", 0), -1);
  gui->drawing.resetGraph();
  gentest::Result r = run(model(
      "declarations\n p: integer\n end-declarations\n"
      "p := QENaddplot(\"pts\", 0)\n"
      "forall(i in 1..1000) QENdrawpoint(p, i, i mod 7)\n"
      "writeln(\"done\")"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(gui->graph.getPlot(0)->count(), 1000);
  EXPECT_EQ(gui->graph.data().x.dataMax, 1000);
  EXPECT_EQ(gui->graph.data().y.dataMax, 6);
}

TEST_F(Drawing, WithoutAUserGraphAModelRunsAsOutsideTheIde) {
  setDrawingSink(nullptr);
  gentest::Result r = run(model(
      "declarations\n p: integer\n end-declarations\n"
      "p := QENaddplot(\"a\", 0)\nQENdrawpoint(p, 1, 1)\nQENdrawlabel(p, 1, 1, \"x\")\n"
      "QENzoom(0, 0, 1, 1)\nQENerase\nQENpause(\"x\")\nwriteln(p, \" \", QEN_RGB(1, 0, 0))"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "0 1\n");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(gui->messages.empty());
}

TEST_F(Drawing, ReleasingASinkLeavesAnotherInstalledOne) {
  // a chart drawn by its owner only (not installed) going away: the models still draw into the installed one
  struct Unused : DrawingSink {
    long send(int) override { return 0; }
    void pause(const std::string &) override {}
  } other;
  releaseDrawingSink(&other);
  gentest::Result r = run(model("declarations\n p: integer\n end-declarations\n"
                                "p := QENaddplot(\"a\", 0)\nQENdrawpoint(p, 1, 1)\nwriteln(p)"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "0\n");
  ASSERT_EQ(gui->graph.plotCount(), 1);
  EXPECT_EQ(gui->graph.getPlot(0)->count(), 1);
  // the installed one released: nothing is drawn, as outside the IDE
  releaseDrawingSink(gui.get());
  r = run(model("writeln(QENaddplot(\"b\", 0))"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "0\n");
  EXPECT_EQ(gui->graph.plotCount(), 1);
}

/* Records which thread sent each message and carries it out at once,
   yielding on the way so that unlocked calls would interleave. */
class InterleavingSink : public DrawingSink {
 public:
  explicit InterleavingSink(UserGraph &g) : drawing(g) {}
  long send(int message) override {
    {
      std::lock_guard<std::mutex> l(m);
      sent.emplace_back(std::this_thread::get_id(), message);
    }
    std::this_thread::yield();
    std::lock_guard<std::mutex> l(m);
    return drawing.handle(message, qenDrawRequest());
  }
  void pause(const std::string &) override {}
  std::mutex m;
  std::vector<std::pair<std::thread::id, int>> sent;
  UserGraphDrawing drawing;
};

TEST(DrawingLock, EachCallsCountAndRequestStayTogetherAcrossThreads) {
  int iv, mv;
  TRNMdsointer *in = nullptr;
  ASSERT_EQ(vlqen_static_init(nullptr, &iv, &mv, &in), 0);
  TRNMfctptr drawpoint = nullptr;
  for (int i = 0; i < in->nbfct; ++i)
    if (std::string(in->fcts[i].name) == "QENdrawpoint") drawpoint = in->fcts[i].fct;
  ASSERT_NE(drawpoint, nullptr);
  UserGraph graph;
  InterleavingSink sink(graph);
  for (int i = 0; i < 4; ++i) sink.drawing.addPlot("p" + std::to_string(i), 0);
  setDrawingSink(&sink);
  constexpr int kThreads = 4, kCalls = 300;
  std::vector<std::thread> threads;
  std::atomic<int> failed{0};
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int k = 0; k < kCalls; ++k) {
        // the evaluation stack of QENdrawpoint(t, k, t): first argument on top
        TRNMcell cells[3];
        cells[0].r = t;
        cells[1].r = k;
        cells[2].i = t;
        struct {
          TRNMcell *top;
        } ctx{&cells[2]};
        if (drawpoint(reinterpret_cast<TRNMcontext *>(&ctx), nullptr) != TRNM_RT_OK || ctx.top != cells - 1)
          ++failed;
      }
    });
  for (std::thread &th : threads) th.join();
  setDrawingSink(nullptr);
  EXPECT_EQ(failed.load(), 0);
  ASSERT_EQ(sink.sent.size(), size_t(2 * kThreads * kCalls));
  for (size_t i = 0; i < sink.sent.size(); i += 2) {
    EXPECT_EQ(sink.sent[i].second, UWM_QEN_PLOT_COUNT);
    EXPECT_EQ(sink.sent[i + 1].second, UWM_QEN_DRAW_POINT);
    ASSERT_EQ(sink.sent[i].first, sink.sent[i + 1].first) << "calls interleaved at message " << i;
  }
  // every point reached the plot its call named, with its own coordinates
  for (int t = 0; t < kThreads; ++t) {
    const UserPlot &p = *graph.getPlot(t);
    ASSERT_EQ(p.count(), kCalls);
    for (int k = 0; k < kCalls; ++k) EXPECT_EQ(p.y(k), t);
  }
}

/* A sink whose plot count waits until the test releases it. */
class HeldSink : public DrawingSink {
 public:
  long send(int message) override {
    std::unique_lock<std::mutex> l(m);
    if (message == UWM_QEN_PLOT_COUNT) {
      inside = true;
      cv.notify_all();
      cv.wait(l, [&] { return released; });
    }
    return 1;
  }
  void pause(const std::string &) override {}
  std::mutex m;
  std::condition_variable cv;
  bool inside = false, released = false;
};

TEST(DrawingSinkReplace, WaitsUntilNoCallUsesTheOldSink) {
  int iv, mv;
  TRNMdsointer *in = nullptr;
  ASSERT_EQ(vlqen_static_init(nullptr, &iv, &mv, &in), 0);
  TRNMfctptr erase = nullptr, drawpoint = nullptr;
  for (int i = 0; i < in->nbfct; ++i) {
    if (std::string(in->fcts[i].name) == "QENdrawpoint") drawpoint = in->fcts[i].fct;
    if (std::string(in->fcts[i].name) == "QENerase") erase = in->fcts[i].fct;
  }
  ASSERT_TRUE(drawpoint && erase);
  std::unique_ptr<HeldSink> sink(new HeldSink);
  setDrawingSink(sink.get());
  std::thread model([&] {
    TRNMcell cells[3];
    cells[0].r = 1;
    cells[1].r = 1;
    cells[2].i = 0;
    struct {
      TRNMcell *top;
    } ctx{&cells[2]};
    drawpoint(reinterpret_cast<TRNMcontext *>(&ctx), nullptr);
  });
  {
    std::unique_lock<std::mutex> l(sink->m);
    sink->cv.wait(l, [&] { return sink->inside; });
  }
  std::atomic<bool> replaced{false};
  std::thread gui([&] {
    setDrawingSink(nullptr);
    replaced = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(replaced.load());  // the call is still in the old sink
  {
    std::lock_guard<std::mutex> l(sink->m);
    sink->released = true;
  }
  sink->cv.notify_all();
  gui.join();
  model.join();
  EXPECT_TRUE(replaced.load());
  sink.reset();  // no call can reach it any more
  struct {
    TRNMcell *top;
  } ctx{nullptr};
  EXPECT_EQ(erase(reinterpret_cast<TRNMcontext *>(&ctx), nullptr), TRNM_RT_OK);
}

}  // namespace
