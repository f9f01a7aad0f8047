/*
** Test support for the debugger and the profiler: a Vorla source written to
** a fresh temporary directory, compiled with debug information by the real
** compiler, loaded by the real runtime and run on a thread of its own while
** the test thread plays the GUI thread (it serves the synchronous calls of
** the run, as the window layer's wait does). The model's output goes to a
** file of the directory.
*/
#ifndef QEN_RUN_TEST_DEBUGFIXTURE_H
#define QEN_RUN_TEST_DEBUGFIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "breakpoints.h"
#include "debugger.h"
#include "trnm_mc.h"
#include "trnm_rt.h"
#include "vlloader.h"
#include "vlmodel.h"
#include "vlopcodes.h"
#include "vlstream.h"

namespace qen {

inline std::string slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

/* The editor of one file: its lines, marker bytes and condition texts. */
class FakeEditor : public BreakpointLines {
public:
  std::vector<std::string> text;
  std::vector<unsigned> marks;
  std::map<int, std::string> conds;

  explicit FakeEditor(const std::string &source = "") {
    std::string line;
    for (char c : source) {
      if (c == '\n') { text.push_back(line); line.clear(); }
      else line += c;
    }
    if (!line.empty()) text.push_back(line);
    marks.assign(text.size(), 0);
  }
  int lineCount() const override { return static_cast<int>(text.size()); }
  unsigned markerByte(int line) const override { return marks.at(line); }
  void setMarkerByte(int line, unsigned b) override { marks.at(line) = b; }
  bool condition(int line, std::string *t) const override {
    auto i = conds.find(line);
    if (i == conds.end()) return false;
    *t = i->second;
    return true;
  }
  void setCondition(int line, const std::string *t) override {
    if (t) conds[line] = *t;
    else conds.erase(line);
  }
  /* a 1-based breakpoint, plain or with a condition */
  void breakAt(int line1, const std::string &cond = "") {
    if (cond.empty()) marks.at(line1 - 1) = MarkBreakpoint;
    else { marks.at(line1 - 1) = MarkCondition; conds[line1 - 1] = cond; }
  }
};

/* The GUI thread's queue of synchronous calls: the run thread's send waits
   until the test thread has run the call. */
class GuiQueue {
public:
  void send(const std::function<void()> &f) {
    if (std::this_thread::get_id() == gui_) { f(); return; }
    Item it{&f, false};
    std::unique_lock<std::mutex> g(m_);
    q_.push_back(&it);
    cv_.notify_all();
    cv_.wait(g, [&] { return it.done; });
  }
  /* Serves calls until pred holds (checked between calls); false on time-out. */
  bool serveUntil(const std::function<bool()> &pred, int ms = 20000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock<std::mutex> g(m_);
    for (;;) {
      while (!q_.empty()) {
        Item *it = q_.front();
        q_.pop_front();
        g.unlock();
        (*it->f)();
        g.lock();
        it->done = true;
        cv_.notify_all();
      }
      g.unlock();
      bool ok = pred();
      g.lock();
      if (ok && q_.empty()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      cv_.wait_for(g, std::chrono::milliseconds(5));
    }
  }
  Debugger::Send sender() {
    return [this](const std::function<void()> &f) { send(f); };
  }

private:
  struct Item {
    const std::function<void()> *f;
    bool done;
  };
  std::thread::id gui_ = std::this_thread::get_id();
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Item *> q_;
};

/* A compiled, loaded model in a temporary directory. */
class ModelFixture : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qenrun_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ASSERT_EQ(TRNMinit(), 0);
  }
  void TearDown() override {
    if (model) TRNMunloadmod(model);
    TRNMsetdefstream(nullptr, VLF_WRITE, nullptr);
    TRNMfinish();
    std::string cmd = "rm -rf '" + dir + "'";
    if (system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
  }
  /* Writes the source as NAME.vrl, compiles it with debug information and loads it. */
  void load(const std::string &name, const std::string &src, const char *options = "G") {
    source = src;
    path = dir + "/" + name + ".vrl";
    std::ofstream(path, std::ios::binary) << src;
    std::string bim = dir + "/" + name + ".bim";
    ASSERT_EQ(TRNMcompmod(options, path.c_str(), bim.c_str(), nullptr), 0);
    out = dir + "/" + name + ".out";
    ASSERT_EQ(TRNMsetdefstream(nullptr, VLF_WRITE, out.c_str()), 0);
    model = TRNMloadmod(bim.c_str(), nullptr);
    ASSERT_NE(model, nullptr);
  }
  /* what the model printed (call once, after the runs) */
  std::string output() {
    TRNMsetdefstream(nullptr, VLF_WRITE, nullptr); /* closes and flushes the file */
    return slurp(out);
  }

  std::string dir, path, source, out;
  TRNMmodel *model = nullptr;
};

} // namespace qen

#endif
