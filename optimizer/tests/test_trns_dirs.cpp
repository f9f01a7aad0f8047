/* Directives, model cuts, delayed rows, secure vectors, fixing entities
 * and directive files. */
#include "trns_test_util.h"

#include "trns_dirs.h"

#include <cmath>
#include <fstream>

static void write_file(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

static std::string read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

class TrnsDirsTest : public TrnsTest {
 protected:
  void loadP0033() { ASSERT_EQ(TRNSreadprob(p, getenv("INST"), ""), 0) << lasterror(); }
  double mipSolve() {
    EXPECT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
    EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
    return dblattr(TRNS_MIPOBJVAL);
  }
};

/* A small market-split problem: binaries x, two rows sum a_ij x_j + s_i -
 * t_i = b_i with the deviations s, t minimised. Cuts do not close it, so
 * the search branches. Columns: x_0..x_{n-1}, then s_0, t_0, s_1, t_1. */
static int loadMarketSplit(TRNSprob p, int n) {
  unsigned seed = 12345;
  auto rnd = [&] { return (seed = seed * 1103515245u + 12345u) >> 16 & 0x7fff; };
  int ncol = n + 4;
  std::vector<int> start{0}, idx;
  std::vector<double> val, obj(ncol, 0), lb(ncol, 0), ub(ncol, 1), rhs(2, 0);
  for (int j = 0; j < n; ++j) {
    for (int r = 0; r < 2; ++r) {
      double a = rnd() % 100;
      idx.push_back(r);
      val.push_back(a);
      rhs[r] += a;
    }
    start.push_back((int)idx.size());
  }
  for (int r = 0; r < 2; ++r) {
    rhs[r] = std::floor(rhs[r] / 2);
    for (int sgn : {1, -1}) {
      idx.push_back(r);
      val.push_back(sgn);
      start.push_back((int)idx.size());
      obj[start.size() - 2] = 1;
      ub[start.size() - 2] = 1e20;
    }
  }
  std::vector<int> ents(n);
  for (int j = 0; j < n; ++j) ents[j] = j;
  std::string types(n, 'B');
  return TRNSloadglobal(p, "split", ncol, 2, "EE", rhs.data(), nullptr, obj.data(),
                        start.data(), nullptr, idx.data(), val.data(), lb.data(), ub.data(),
                        n, 0, types.c_str(), ents.data(), nullptr, nullptr, nullptr, nullptr,
                        nullptr);
}

TEST_F(TrnsDirsTest, Explore) {
  int n = getenv("NN") ? atoi(getenv("NN")) : 14;
  ASSERT_EQ(loadMarketSplit(p, n), 0);
  std::printf("default %g nodes %d\n", mipSolve(), intattr(TRNS_NODES));
  for (int scheme = 0; scheme < 4; ++scheme) {
    std::vector<int> ent(n), prio(n);
    std::string dir(n, scheme & 1 ? 'U' : 'D');
    for (int j = 0; j < n; ++j) {
      ent[j] = j;
      prio[j] = scheme & 2 ? n - j : j;
    }
    ASSERT_EQ(loadMarketSplit(p, n), 0);
    ASSERT_EQ(TRNSloaddirs(p, n, ent.data(), prio.data(), dir.data(), nullptr, nullptr), 0);
    std::printf("scheme %d: %g nodes %d\n", scheme, mipSolve(), intattr(TRNS_NODES));
  }
}
