/* Helpers for the optimizer tests: library set-up per test, the sample
 * instance directory, temporary directories and a small LP builder. */
#ifndef TRNS_TEST_UTIL_H
#define TRNS_TEST_UTIL_H

#include "trns.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#define TRNS_SAMPLES "/usr/share/coin/Data/Sample/"

class TrnsTest : public ::testing::Test {
 protected:
  TRNSprob p = nullptr;
  void SetUp() override {
    ASSERT_EQ(TRNSinit(nullptr), 0);
    ASSERT_EQ(TRNScreateprob(&p), 0);
    TRNSsetintcontrol(p, TRNS_OUTPUTLOG, 0);
  }
  void TearDown() override {
    if (p) {
      EXPECT_EQ(TRNSdestroyprob(p), 0);
    }
    EXPECT_EQ(TRNSfree(), 0);
  }
  int intattr(int id) {
    int v = -12345;
    EXPECT_EQ(TRNSgetintattrib(p, id, &v), 0);
    return v;
  }
  double dblattr(int id) {
    double v = -12345;
    EXPECT_EQ(TRNSgetdblattrib(p, id, &v), 0);
    return v;
  }
  std::string lasterror() {
    char buf[512];
    TRNSgetlasterror(p, buf, sizeof buf);
    return buf;
  }
};

/* The directories trns_tempdir made, removed with what they hold when the
 * process that made them ends (a forked child leaves them to its parent). */
struct TrnsTempDirs {
  pid_t maker = getpid();
  std::vector<std::string> made;
  ~TrnsTempDirs() {
    if (getpid() != maker) return;
    for (const std::string &d : made) {
      std::error_code ec;
      std::filesystem::remove_all(d, ec);
    }
  }
};

inline std::string trns_tempdir() {
  static TrnsTempDirs dirs;
  char tmpl[] = "/tmp/trns_test_XXXXXX";
  const char *d = mkdtemp(tmpl);
  if (!d) return "/tmp";
  dirs.made.push_back(d);
  return d;
}

/* max/min c.x subject to rows given densely: the small fixtures. */
struct TrnsDense {
  int ncol, nrow;
  std::vector<char> type;
  std::vector<double> rhs, obj, lb, ub, a;  /* a row-major nrow x ncol */
  /* The matrix by columns, as the loaders take it: the column starts,
   * the row of each nonzero and its value. */
  void columns(std::vector<int> &start, std::vector<int> &idx, std::vector<double> &val) const {
    start.assign(1, 0);
    idx.clear();
    val.clear();
    for (int j = 0; j < ncol; ++j) {
      for (int r = 0; r < nrow; ++r)
        if (a[r * ncol + j] != 0) {
          idx.push_back(r);
          val.push_back(a[r * ncol + j]);
        }
      start.push_back((int)idx.size());
    }
  }
  int load(TRNSprob p, int nent = 0, const char *etype = nullptr,
           const int *ecol = nullptr, const double *limit = nullptr) const {
    std::vector<int> start, idx;
    std::vector<double> val;
    columns(start, idx, val);
    if (nent)
      return TRNSloadglobal(p, "dense", ncol, nrow, type.data(), rhs.data(), nullptr,
                            obj.data(), start.data(), nullptr, idx.data(), val.data(),
                            lb.data(), ub.data(), nent, 0, etype, ecol, limit,
                            nullptr, nullptr, nullptr, nullptr);
    return TRNSloadlp(p, "dense", ncol, nrow, type.data(), rhs.data(), nullptr,
                      obj.data(), start.data(), nullptr, idx.data(), val.data(),
                      lb.data(), ub.data());
  }
};

#endif
