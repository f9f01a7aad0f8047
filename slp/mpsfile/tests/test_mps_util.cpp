/* The small routines beside the writer: the extension test, the ordering
 * of key pairs, the quadratic objective as sorted 1-based triplets, and
 * the console command's flag words and file name. */
#include "mps_fixture.h"

#include <algorithm>
#include <cstdlib>

// Two tests call helper routines directly on fixed tables; the other two need a live problem pair
// from the fixture. One of those reads the quadratic objective back through the counted wrapper,
// the other drives the console command with argument words and inspects the files it leaves in
// dir.
extern "C" int slptcl_writeprob(TSLPprob, int, char **);

namespace {

TEST(MpsUtil, FileHasExtension) {
  struct Case { const char *name; int want; };
  // Only a dot after the last slash or backslash counts: "data.d/model" gives 0, "a.b/c.mps" gives
  // 1. A lone "." also gives 1, though nothing follows it.
  const Case cases[] = {{"model", 0}, {"model.dat", 1}, {"data.d/model", 0}, {"data.d\\model", 0},
                        {"./model", 0}, {"a.b/c.mps", 1}, {"", 0}, {".", 1}, {"dir/", 0}};
  for (const Case &c : cases) EXPECT_EQ(slp_file_has_extension(c.name), c.want) << c.name;
  EXPECT_EQ(slp_file_has_extension(nullptr), 0);
}

TEST(MpsUtil, KeyPairsSortNegativeKeysLast) {
  slp_key_pair a[] = {{1, 5}, {2, -1}, {3, 0}, {4, 5}, {5, -7}, {6, 2}};
  EXPECT_EQ(slp_compare_key_pairs(&a[1], &a[4]), 1);
  EXPECT_EQ(slp_compare_key_pairs(&a[0], &a[1]), -1);
  EXPECT_EQ(slp_compare_key_pairs(&a[0], &a[3]), 0);
  EXPECT_EQ(slp_compare_key_pairs(&a[2], &a[5]), -1);
  // qsort need not keep equal items in order, so the checks below look at keys, not at which pair
  // with key 5 comes first.
  qsort(a, 6, sizeof a[0], slp_compare_key_pairs);
  EXPECT_EQ(a[0].key, 0);
  EXPECT_EQ(a[1].key, 2);
  EXPECT_EQ(a[2].key, 5);
  EXPECT_EQ(a[3].key, 5);
  EXPECT_LT(a[4].key, 0);
  EXPECT_LT(a[5].key, 0);
}

class MpsUtilProb : public MpsTest {};

TEST_F(MpsUtilProb, QuadraticObjectiveAsSortedTriplets) {
  make("L", {{"a", 0, 0, 1, 'C', 0}, {"b", 0, 0, 1, 'C', 0}, {"c", 0, 0, 1, 'C', 0}},
       {{0, 0, 1}});
  int q1[4] = {2, 0, 1, 0}, q2[4] = {2, 2, 1, 1};
  double qv[4] = {1, 2, 3, 4};
  ASSERT_EQ(TRNSaddqmatrix(o, -1, 4, q1, q2, qv), 0);
  int start[4], col[8], owner[8], nz = 0;
  double val[8];
  ASSERT_EQ(slp_counted_TRNSgetmqobj(p, o, start, col, owner, val, 8, &nz, 1, 3), 0);
  ASSERT_EQ(nz, 4);
  std::vector<std::pair<int, int>> got;
  for (int k = 0; k < nz; ++k) got.push_back({col[k], owner[k]});
  EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
  // Each pair is 1-based with the larger index first: the loaded entry (0, 1) with value 4 comes
  // back as (2, 1) with value 8.
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{2, 1}, {2, 2}, {3, 1}, {3, 3}}));
  /* values travel with their pairs: the loaded form is twice the x'Qx one */
  EXPECT_EQ(val[0], 8.0);
  EXPECT_EQ(val[1], 6.0);
  EXPECT_EQ(val[2], 4.0);
  EXPECT_EQ(val[3], 2.0);
}

TEST_F(MpsUtilProb, ConsoleCommandFlagsAndFileName) {
  make("L", {{"x", 1, 0, 10, 'C', 0}}, {{0, 0, 1}});
  std::string path = dir + "/viaconsole";
  std::vector<std::string> words = {"writeprob", "-O", "-X", path, "other"};
  std::vector<char *> w;
  // The pointers refer into the strings of words, which must therefore stay unchanged until the
  // call returns.
  for (auto &s : words) w.push_back(&s[0]);
  ASSERT_EQ(slptcl_writeprob(p, (int)w.size(), w.data()), 0);
  std::string text = mps_read_file(path + ".mps");
  // The bits 0x3ff0000000000000 are 1.0, so -X took effect; the word after the path did not
  // replace the file name.
  EXPECT_NE(text.find("    RHS00001  r1        0x3ff0000000000000 \n"), std::string::npos) << text;
  /* without a name, the optimizer problem's name */
  ASSERT_EQ(TRNSsetprobname(o, (dir + "/probname").c_str()), 0);
  std::vector<std::string> w2 = {"writeprob", "-h"};
  std::vector<char *> v2;
  for (auto &s : w2) v2.push_back(&s[0]);
  ASSERT_EQ(slptcl_writeprob(p, (int)v2.size(), v2.data()), 0);
  EXPECT_EQ(mps_read_file(dir + "/probname.mps").substr(0, 4), "NAME");
}

}  // namespace
