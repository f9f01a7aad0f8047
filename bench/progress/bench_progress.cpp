/*
 * The IDE's optimizer-progress path against the command line: the
 * facility-location MIP (bench/facility/facility.vrl) solved
 *   - by `vorla` on the command line (a process, compile included), and
 *   - as qen runs it: compiled and loaded in this process, run by the
 *     execution thread with every progress view on (simplex, barrier and
 *     MIP charts, the branch-and-bound tree, its highlighting), the
 *     callbacks' messages carried out on a GUI thread of this program that
 *     adds the points to the six charts, and that thread repainting the
 *     statistics page, the tree and the charts every 500 ms as the run pane
 *     does (onto a canvas that only counts), and
 *   - the same run in this process with nothing watching (no callbacks),
 *     and with the callbacks registered but every view off, so that the
 *     effect of the watched search (see below) and the cost
 *     of the views can be told apart.
 * Watched by the IDE's callbacks, which only look at the search, the
 * optimizer searches preprocessed as on the command line when the
 * preprocessing keeps the problem's rows and columns in place (it does
 * for this model), so both walk the same tree; the node counts are
 * printed with the times. The overhead
 * of the progress path is printed as watched / command line (goal: at most
 * 1.10) and as watched / unwatched in process.
 *
 * The peer a user would otherwise watch a search with: the cbc command line
 * on the same instance, written as an LP file by facility.vrl (not timed),
 * `cbc FILE.lp solve`, which prints its own progress log as it searches;
 * the same rounds, processor time. Printed as "ours X s  cbc Y s  ratio R"
 * (qen with every progress view / cbc). Every run's optimum must be cbc's,
 * or the benchmark fails (exit status 1).
 *
 * bench_progress [NF NC SEED] [repeats]   (defaults 25 50 7, 3 repeats;
 * the run of least processor time (user + system, all threads) counts,
 * its wall time is printed beside it)
 */
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <unistd.h>

#include "../bench_models.h"
#include "exec_thread.h"
#include "run_progress.h"
#include "trnm_mc.h"
#include "trnm_rt.h"
#include "vlloader.h"
#include "vlmodel.h"

using namespace qen;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

std::string selfDir() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string p(buf, static_cast<size_t>(n));
  return p.substr(0, p.find_last_of('/'));
}

/* The GUI thread: runs what the workers hand over while they wait, and
   every 500 ms repaints the progress pages. */
class Gui {
public:
  explicit Gui(RunProgress &rp) : rp_(rp), t_([this] { loop(); }) {}
  ~Gui() {
    {
      std::lock_guard<std::mutex> g(m_);
      quit_ = true;
    }
    cv_.notify_all();
    t_.join();
  }
  void run(const std::function<void()> &f) {
    std::unique_lock<std::mutex> g(m_);
    bool done = false;
    q_.push_back([&] {
      f();
      std::lock_guard<std::mutex> h(m_);
      done = true;
    });
    cv_.notify_all();
    cv_.wait(g, [&] { return done || quit_; });
  }
  long painted() const { return painted_; }

private:
  struct Canvas : TreeCanvas {
    long n = 0;
    void fill(const TreeRect &, Rgb) override { ++n; }
    void frame(const TreeRect &, Rgb, int) override { ++n; }
    void dottedFrame(const TreeRect &, Rgb) override { ++n; }
    void line(TreePoint, TreePoint, Rgb) override { ++n; }
    void pixel(TreePoint, Rgb) override { ++n; }
    void textCentred(TreePoint, const std::string &, Rgb) override { ++n; }
    void textWrapped(const TreeRect &, const std::string &, Rgb) override { ++n; }
  };
  void repaint() {
    Canvas c;
    rp_.tree.paint(c, TreeRect{0, 0, 800, 500});
    StatsPage page = statsPage(rp_.status, 500, 0);
    painted_ += c.n + static_cast<long>(page.texts.size());
    for (int control : {ChartSimplex, ChartBarrier, ChartMipGap, ChartMipObjective}) {
      Chart *ch = rp_.chart(control);
      if (!ch) continue;
      for (int k = 0; k < ch->data().count; ++k) {
        const Plot *p = ch->getPlot(k);
        for (int i = 0; i < p->count(); ++i) painted_ += ch->xPixel(*p, p->x(i)) + ch->yPixel(*p, p->y(i)) != 0;
      }
    }
  }
  void loop() {
    std::unique_lock<std::mutex> g(m_);
    auto next = Clock::now() + std::chrono::milliseconds(500);
    for (;;) {
      cv_.wait_until(g, next, [&] { return quit_ || !q_.empty(); });
      if (quit_) return;
      if (!q_.empty()) {
        auto f = std::move(q_.front());
        q_.pop_front();
        g.unlock();
        f();
        cv_.notify_all();
        g.lock();
      }
      if (Clock::now() >= next) {
        g.unlock();
        repaint();
        g.lock();
        next = Clock::now() + std::chrono::milliseconds(500);
      }
    }
  }
  RunProgress &rp_;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> q_;
  bool quit_ = false;
  long painted_ = 0;
  std::thread t_;
};

/* What the execution thread reports: the output is kept. */
struct Sink : RunOutputSink {
  std::mutex m;
  std::string out;
  void outputText(const std::string &t, int) override {
    std::lock_guard<std::mutex> g(m);
    out += t;
  }
  void statusMessage(const std::string &) override {}
  void runPaneText(const std::string &, int) override {}
  void reportError(const std::string &t, int) override { std::fprintf(stderr, "error: %s\n", t.c_str()); }
  void runStarted() override {}
  void runEnded(int) override {}
  void consoleInputWanted() override {}
  void optimizerPaused(bool) override {}
};

/* processor seconds (user + system) of this process or of its children */
double cpu(int who) {
  rusage u{};
  getrusage(who, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Result {
  double wall = 0, cpu = 0;
  std::string line;   /* "optimum ... nodes ... status ..." */
};

std::string lastLine(const std::string &text) {
  std::string t = text;
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
  size_t nl = t.find_last_of('\n');
  return nl == std::string::npos ? t : t.substr(nl + 1);
}

/* A command run through the shell: its wall and processor time, its
   output and its exit status (-1 when it could not start). */
Result runChild(const std::string &cmd, std::string *out, int *status) {
  Result r;
  auto t0 = Clock::now();
  double c0 = cpu(RUSAGE_CHILDREN);
  FILE *f = popen(cmd.c_str(), "r");
  char buf[4096];
  size_t n;
  while (f && (n = fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  *status = f ? pclose(f) : -1;
  r.wall = seconds(t0, Clock::now());
  r.cpu = cpu(RUSAGE_CHILDREN) - c0;
  return r;
}

Result commandLine(const std::string &vorla, const std::string &model, const std::string &params) {
  std::string out;
  int status = 0;
  Result r = runChild("'" + vorla + "' '" + model + "' " + params + " 2>&1", &out, &status);
  r.line = lastLine(out);
  return r;
}

/* Compiled and loaded in this process and run by the execution thread as
   qen does; watched: every progress view on. */
Result inIde(const std::string &model, const std::string &params, bool watched, bool views, long *painted) {
  Result r;
  auto t0 = Clock::now();
  double c0 = cpu(RUSAGE_SELF);
  RunContext rc;
  RunOptions options;
  options.values.parameters = params;
  options.values.useParameters = 1;
  options.values.drawSimplex = options.values.drawMip = options.values.drawBarrier = views ? 1 : 0;
  options.values.drawTree = options.values.enableHighlight = views ? 1 : 0;
  std::string bim = model.substr(0, model.size() - 4) + ".bim";
  if (TRNMcompmod("", model.c_str(), bim.c_str(), nullptr) != 0) {
    r.line = "compile failed";
    return r;
  }
  TRNMmodel *m = TRNMloadmod(bim.c_str(), nullptr);
  if (!m) {
    r.line = "load failed";
    return r;
  }
  rc.model = m;
  rc.modelBase = model.substr(0, model.size() - 4);
  rc.compileFailed = false;
  Sink sink;
  {
    RunProgress rp;
    Chart charts[6];
    int controls[6] = {ChartBarrier, ChartSlp1, ChartSlp2, ChartSimplex, ChartMipGap, ChartMipObjective};
    for (int k = 0; k < 6; ++k) rp.attachChart(controls[k], &charts[k]);
    Gui gui(rp);
    rp.toGui = [&gui](const std::function<void()> &f) { gui.run(f); };
    ExecThread exec(rc, options, sink);
    if (watched) {
      gui.run([&] { rp.runStarted(options.values, model); });
      exec.setOptimizerLog([&rp](void *p, int e) { return rp.logCallback(p, e); });
    }
    exec.run();
    exec.waitIdle(-1);
    if (painted) *painted = gui.painted();
  }
  r.wall = seconds(t0, Clock::now());
  r.cpu = cpu(RUSAGE_SELF) - c0;
  if (TRNMmodel *l = rc.model.exchange(nullptr)) TRNMunloadmod(l);
  r.line = lastLine(sink.out);
  return r;
}

/* The cbc command line on the LP file: its processor time, and its
   optimum in line as "optimum X nodes N". */
Result cbcRun(const std::string &cbc, const std::string &lp) {
  std::string out;
  int st = 0;
  Result r = runChild("'" + cbc + "' '" + lp + "' solve 2>&1", &out, &st);
  size_t obj = out.find("Objective value:"), nodes = out.find("Enumerated nodes:");
  if (st == 0 && obj != std::string::npos && nodes != std::string::npos)
    r.line = "optimum " + std::to_string(std::atof(out.c_str() + obj + 16)) + " nodes " +
             std::to_string(std::atol(out.c_str() + nodes + 17));
  else
    r.line = "cbc failed";
  return r;
}

/* the optimum of a line "optimum X ...", NaN when there is none */
double optimumOf(const std::string &line) {
  size_t at = line.find("optimum ");
  return at == std::string::npos ? NAN : std::atof(line.c_str() + at + 8);
}

long nodesOf(const std::string &line) {
  size_t at = line.find("nodes ");
  return at == std::string::npos ? -1 : std::atol(line.c_str() + at + 6);
}

} // namespace

int main(int argc, char **argv) {
  std::string nf = argc > 3 ? argv[1] : "25", nc = argc > 3 ? argv[2] : "50", seed = argc > 3 ? argv[3] : "7";
  int repeats = argc > 4 ? std::atoi(argv[4]) : argc == 2 ? std::atoi(argv[1]) : 3;
  if (repeats < 1) repeats = 1;
  std::string dir = selfDir();
  std::string vorla = dir + "/vorla";
  char tmpl[] = "/tmp/bench_progress_XXXXXX";
  std::string work = mkdtemp(tmpl);
  std::string model = work + "/facility.vrl";
  {
    std::ifstream in(FACILITY_MODEL);
    std::ofstream out(model);
    out << in.rdbuf();
  }
  std::string params = "NF=" + nf + " NC=" + nc + " SEED=" + seed;
  std::string runParams = "NF=" + nf + ",NC=" + nc + ",SEED=" + seed;
  if (TRNMinit() != 0) {
    std::fprintf(stderr, "the runtime did not start\n");
    return 1;
  }
  TRNMsetdsopath((dir + "/../dso").c_str());
  std::string cbc = bench::find_on_path("cbc"), lp = work + "/facility.lp";
  if (cbc.empty()) {
    std::fprintf(stderr, "no cbc on PATH\n");
    return 1;
  }
  commandLine(vorla, model, params + " LPFILE=" + lp + " SOLVE=false");
  Result best[5];
  long painted = 0;
  bool differ = false;
  for (int k = 0; k < repeats; ++k) {
    Result c = commandLine(vorla, model, params);
    Result w = inIde(model, runParams, true, true, &painted);
    Result u = inIde(model, runParams, false, false, nullptr);
    Result e = inIde(model, runParams, true, false, nullptr);
    Result b = cbcRun(cbc, lp);
    Result *rs[5] = {&c, &w, &u, &e, &b};
    for (int i = 0; i < 5; ++i) {
      if (k == 0 || rs[i]->cpu < best[i].cpu) best[i] = *rs[i];
      double a = optimumOf(rs[i]->line), z = optimumOf(b.line);
      if (!(std::fabs(a - z) <= 1e-6 * std::max(1.0, std::fabs(z)))) differ = true;
    }
  }
  TRNMfinish();
  std::printf("facility %sx%s (seed %s), the run of least processor time of %d counts\n", nf.c_str(), nc.c_str(), seed.c_str(), repeats);
  const char *names[5] = {"vorla command line", "qen, every progress view", "qen's run, nothing watching",
                          "qen's run, callbacks, no view", "cbc on the LP file"};
  for (int i = 0; i < 5; ++i)
    std::printf("  %-30s %8.2f s processor %8.2f s wall  nodes %6ld  %s\n", names[i], best[i].cpu, best[i].wall,
                nodesOf(best[i].line), best[i].line.c_str());
  /* ratios of processor time */
  std::printf("  progress path: watched / command line %.2f (goal <= 1.10), watched / unwatched %.2f\n",
              best[1].cpu / best[0].cpu, best[1].cpu / best[2].cpu);
  std::printf("  per node: watched / command line %.2f\n",
              (best[1].cpu / std::max(1L, nodesOf(best[1].line))) / (best[0].cpu / std::max(1L, nodesOf(best[0].line))));
  std::printf("  the views alone (the same watched search): every view / callbacks without views %.2f\n",
              best[1].cpu / best[3].cpu);
  std::printf("  the watched search alone: callbacks without views / nothing watching %.2f\n",
              best[3].cpu / best[2].cpu);
  std::printf("  (%ld items painted by the repaints of the watched runs' last)\n", painted);
  std::printf("  qen, every progress view  ours %6.2f s  cbc %6.2f s  ratio %.2f (processor time; nodes %ld and %ld)\n",
              best[1].cpu, best[4].cpu, best[1].cpu / best[4].cpu, nodesOf(best[1].line), nodesOf(best[4].line));
  std::printf("  vorla command line        ours %6.2f s  cbc %6.2f s  ratio %.2f\n", best[0].cpu, best[4].cpu,
              best[0].cpu / best[4].cpu);
  if (differ) std::printf("  OPTIMA DIFFER from cbc's\n");
  std::string rm = "rm -rf '" + work + "'";
  if (std::system(rm.c_str()) != 0) return 1;
  return differ ? 1 : 0;
}
