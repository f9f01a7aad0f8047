/* mpsread_fixture.h: the libraries initialised per test, one optimizer
 * and SLP problem pair, files written from texts, the messages recorded. */
#ifndef MPSREAD_FIXTURE_H
#define MPSREAD_FIXTURE_H

#include "../../mpsread.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

/* Gives a reader test a problem o and the SLP problem p built over it. A test passes file text to
   read, which writes it to disk and loads it through p. Names are then looked up in o, and the
   resulting indices fetch formulas and SLP data from p. */
class MpsReadTest : public ::testing::Test {
 protected:
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
  std::vector<std::string> msgs, files;

  static void record(TSLPprob, void *data, const char *text, int len, int type) {
    if (type < 0 || !text) return;
    ((std::vector<std::string> *)data)->push_back(std::string(text, (size_t)len));
  }
  void SetUp() override {
    ASSERT_EQ(TRNSinit(nullptr), 0);
    ASSERT_EQ(TSLPinit(), 0);
    ASSERT_EQ(TRNScreateprob(&o), 0);
    TRNSsetintcontrol(o, 8035, 4);
    ASSERT_EQ(TSLPcreateprob(&p, (TSLPtrnsprob *)&o), 0);
    ASSERT_EQ(TSLPsetcbmessage(p, record, &msgs), 0);
  }
  void TearDown() override {
    /* p was created over o, so it goes first, and the libraries are freed last. */
    TSLPdestroyprob(p);
    TRNSdestroyprob(o);
    TSLPfree();
    TRNSfree();
    for (auto &f : files) remove(f.c_str());
  }
  std::string file(const std::string &name, const std::string &text) {
    const char *dir = getenv("TMPDIR");
    /* The process id keeps test processes running at once from overwriting each other's files. */
    std::string f = std::string(dir && *dir ? dir : "/tmp") + "/tslp_mpsread_" +
                    std::to_string(getpid()) + "_" + name;
    /* The unnamed stream closes at the end of this statement, so the text is on disk before a
       reader opens it. */
    std::ofstream(f) << text;
    files.push_back(f);
    return f;
  }
  int read(const std::string &name, const std::string &text) {
    /* Clearing limits said to this read; a refused file can also return 0, so tests check the
       messages too. */
    msgs.clear();
    return TSLPreadprob(p, file(name, text).c_str(), "");
  }
  bool said(const std::string &part) const {
    for (auto &m : msgs)
      if (m.find(part) != std::string::npos) return true;
    return false;
  }
  int col(const char *name) {
    int i = -1;
    TRNSgetindex(o, 2, name, &i);
    return i;
  }
  int row(const char *name) {
    int i = -1;
    TRNSgetindex(o, 1, name, &i);
    return i;
  }
  int ncols() {
    int n = 0;
    TRNSgetintattrib(o, 1018, &n);
    return n;
  }
  int nrows() {
    int n = 0;
    TRNSgetintattrib(o, 1001, &n);
    return n;
  }
  std::string coef(const char *r, const char *c) {
    char buf[1024] = "";
    double f = 1;
    int rc = TSLPgetccoef(p, row(r), col(c), &f, buf, sizeof buf);
    /* Keeps a failed lookup distinct from an empty formula. */
    return rc ? "<none>" : buf;
  }
  std::string strcontrol(int code) {
    char buf[1024] = "";
    TSLPgetstrcontrol(p, code, buf);
    return buf;
  }
  int intattr(int code) {
    int v = 0;
    TSLPgetintattrib(p, code, &v);
    return v;
  }
  slp_var *var(const char *c) { return slp_var_of(p, col(c)); }
};

#endif
