/*
** Recorders for the compile tests: the info pane's window, a compile host
** that lists what the compile asked, a scratch folder, and the runtime set
** up once per test program with its error stream on the compiler-message
** list, as the IDE's start-up leaves it.
*/
#ifndef QEN_RUN_TEST_COMPILE_RECORDERS_H
#define QEN_RUN_TEST_COMPILE_RECORDERS_H

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "catalogue.h"
#include "compile.h"
#include "info_pane.h"
#include "recorders.h"
#include "trnm_rt.h"
#include "vlstream.h"

namespace qen {

class RecordingInfoPane : public InfoPaneSink {
public:
  bool window = true;
  std::vector<std::string> lines;
  std::vector<std::string> events;  /* show/hide, select N, tab N, open P, highlight L C, box, clip */
  std::vector<std::string> boxes, clips;
  int selected = -1, tab = 0;
  DocumentViewSink *view = nullptr;

  bool hasWindow() const override { return window; }
  void buildListClear() override { lines.clear(); events.push_back("clear"); }
  void buildListAdd(const std::string &l) override { lines.push_back(l); }
  int buildListCount() const override { return static_cast<int>(lines.size()); }
  void buildListSelect(int i) override { selected = i; }
  void buildListShow(bool s) override { events.push_back(s ? "show" : "hide"); }
  std::vector<std::string> buildListLines() const override { return lines; }
  void selectTab(int t) override { tab = t; events.push_back("tab " + std::to_string(t)); }
  int currentTab() const override { return tab; }
  void openDocument(const std::string &p) override { events.push_back("open " + p); }
  DocumentViewSink *activeView() override { return view; }
  void highlightLine(DocumentViewSink *, int line, unsigned colour) override {
    char b[64];
    std::snprintf(b, sizeof b, "highlight %d %#x", line, colour);
    events.push_back(b);
  }
  void showInfoBox(const std::string &t) override { boxes.push_back(t); }
  void copyToClipboard(const std::string &t) override { clips.push_back(t); }
};

/* A host on a recording info pane that logs the compile's requests. */
class RecordingCompileHost : public InfoPaneCompileHost {
public:
  RecordingCompileHost(InfoPane &pane, const std::string &active) : InfoPaneCompileHost(pane, active) {}
  std::vector<std::string> calls;
  std::vector<std::string> runPane, errorBoxes;
  bool saveAnswer = true, infoAnswer = true;
  TRNMmodel *infoModel = nullptr;

  void clearViewsForCompile() override { calls.push_back("clearviews"); }
  void unloadExecutionModel() override { calls.push_back("unload"); }
  bool saveForCompile() override {
    calls.push_back("save");
    return saveAnswer;
  }
  bool readModelInformation(TRNMmodel *m) override {
    calls.push_back("info");
    infoModel = m;
    return m != nullptr && infoAnswer;
  }
  void fillEntityTree(TRNMmodel *) override { calls.push_back("tree"); }
  void runPaneText(const std::string &t, int style) override {
    runPane.push_back(std::to_string(style) + ":" + t);
  }
  void showErrorBox(const std::string &t) override { errorBoxes.push_back(t); }
  void focusActiveDocument() override { calls.push_back("focus"); }
};

inline std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void spit(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

/* A scratch folder removed with its files. */
struct Scratch {
  std::string dir;
  Scratch() {
    char t[] = "/tmp/qen_compile_XXXXXX";
    dir = mkdtemp(t);
  }
  ~Scratch() {
    for (const std::string &f : files()) unlink((dir + "/" + f).c_str());
    rmdir(dir.c_str());
  }
  std::string path(const std::string &name) const { return dir + "/" + name; }
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    if (DIR *d = opendir(dir.c_str())) {
      while (struct dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") out.push_back(n);
      }
      closedir(d);
    }
    return out;
  }
};

/* The runtime for the whole program, its error stream on the message list. */
class RuntimeEnv : public ::testing::Environment {
public:
  void SetUp() override {
    ASSERT_EQ(TRNMinit(), 0);
    TRNMsetdefstream(nullptr, VLF_ERROR, CompilerMessages::streamName().c_str());
  }
  void TearDown() override {
    TRNMsetdefstream(nullptr, VLF_ERROR, nullptr);
    TRNMfinish();
  }
};

} // namespace qen

#endif
