/* The node log line: the header by log level, blank incumbent columns,
 * the gap in percent (fixed form, plain difference near 0, folded
 * exponent form), the cut-off bound, a line without a tree problem. */
#include "../minlp.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class MinlpNodelog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TRNSinit(nullptr), 0);
    ASSERT_EQ(TSLPinit(), 0);
    ASSERT_EQ(TRNScreateprob(&o), 0);
    ASSERT_EQ(TRNScreateprob(&s), 0);
    TRNSsetintcontrol(o, 8035, 0);
    ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
    ASSERT_EQ(TSLPsetcbmessage(p, record, &lines), 0);
    slp_minlp(p)->secondary = s;
    saved = slp_minlp_best_bound;
    slp_minlp_best_bound = [](TSLPprob, double *b) { *b = the_bound; return 0; };
  }
  void TearDown() override {
    slp_minlp_best_bound = saved;
    slp_minlp(p)->secondary = nullptr;
    TSLPdestroyprob(p);
    TRNSdestroyprob(s);
    TRNSdestroyprob(o);
    TSLPfree();
    TRNSfree();
  }
  static void record(TSLPprob, void *data, const char *text, int len, int type) {
    if (type >= 0) ((std::vector<std::string> *)data)->push_back(std::string(text, (size_t)len));
  }
  /* the line for an incumbent (or none), a bound, node 25 */
  std::string line(bool incumbent, double best, double bound) {
    lines.clear();
    slp_minlp_best_node(p) = incumbent ? 3 : -1;
    slp_minlp_best_objective(p) = best;
    the_bound = bound;
    slp_minlp_node_log_line_at(p, nullptr, '*', 25);
    return lines.empty() ? "" : lines.back();
  }
  TRNSprob o = nullptr, s = nullptr;
  TSLPprob p = nullptr;
  std::vector<std::string> lines;
  int (*saved)(TSLPprob, double *) = nullptr;
  static double the_bound;
};
double MinlpNodelog::the_bound = 0;

/* the gap column: eight characters and the percent sign */
std::string gap_of(const std::string &l) {
  size_t k = l.find('%');
  return k == std::string::npos || k < 8 ? l : l.substr(k - 8, 9);
}

}  // namespace

TEST_F(MinlpNodelog, HeaderByLogLevel) {
  slp_ic(p, MN_LOG) = 1;
  line(true, 110, 100);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(slp_minlp_log_header + 1));
  slp_ic(p, MN_LOG) = 0;
  line(true, 110, 100);
  EXPECT_EQ(lines.size(), 1u);
  slp_ic(p, MN_LOG) = -1;
  line(true, 110, 100);
  EXPECT_TRUE(lines.empty());
}

TEST_F(MinlpNodelog, Columns) {
  slp_ic(p, MN_LOG) = 0;
  std::string l = line(true, 110, 100);
  EXPECT_EQ(l.substr(0, 7), "*    25") << l;
  EXPECT_EQ(gap_of(l), "    9.09%") << l;
  EXPECT_EQ(gap_of(line(true, 0, -2)), "    2.00%") << line(true, 0, -2);
  /* no incumbent: best and gap blank */
  l = line(false, 0, 100);
  EXPECT_EQ(l.substr(8, 10), std::string(10, ' ')) << l;
  EXPECT_EQ(l.find('%'), std::string::npos) << l;
  /* no active nodes and an infinite bound: cutoff, gap blank */
  l = line(true, 5, 1e40);
  EXPECT_NE(l.find("   cutoff "), std::string::npos) << l;
  EXPECT_EQ(l.find('%'), std::string::npos) << l;
}

TEST_F(MinlpNodelog, ExponentGap) {
  slp_ic(p, MN_LOG) = 0;
  /* a gap of 1.5e20 percent */
  std::string l = line(true, 1, 1 - 1.5e18);
  EXPECT_EQ(gap_of(l), " 1.5E+20%") << l;
}
