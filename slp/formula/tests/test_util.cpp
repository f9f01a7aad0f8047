/* Shared services: block files, lines, the sorts and their tie orders, the
 * next odd prime, names under the terminator modes, libraries. */
#include "formula.h"
#include "slp_util.h"
#include "support/test_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace slpf;

// Exercises the shared services: block and text files, sorts, the prime search, string functions
// with a length or terminator mode, and library loading. File tests take a path from temp_path,
// which holds the process id to keep concurrent runs apart, and unlink it at the end. An unset or
// empty TMPDIR falls back to /tmp.
static std::string temp_path(const char *name) {
  const char *d = getenv("TMPDIR");
  return std::string(d && *d ? d : "/tmp") + "/slpf_" + std::to_string(getpid()) + "_" + name;
}

TEST(SlpUtil, BlockFiles) {
  std::string p = temp_path("blocks");
  int32_t fd = -5;
  ASSERT_EQ(0, slp_open_file(p.c_str(), &fd, 0, 1));
  std::string data(5000, 'a');
  for (size_t i = 0; i < data.size(); ++i) data[i] = (char)('a' + i % 26);
  // Writing zero bytes succeeds and adds nothing, as the 5000 bytes read back below confirm.
  EXPECT_EQ(0, slp_write_block(fd, data.data(), 0));
  EXPECT_EQ(0, slp_write_block(fd, data.data(), data.size()));
  EXPECT_EQ(0, slp_close_file(fd));
  std::string buf(10000, 0);
  size_t got = 1;
  ASSERT_EQ(0, slp_open_file(p.c_str(), &fd, 1, 0));
  // A short read is no error here: 10000 bytes are asked for and got reports 5000. slp_read_exact
  // refuses the same request with -1.
  EXPECT_EQ(0, slp_read_block(fd, &buf[0], 10000, &got));
  EXPECT_EQ(5000u, got);
  EXPECT_EQ(data, buf.substr(0, 5000));
  slp_close_file(fd);
  slp_open_file(p.c_str(), &fd, 1, 0);
  EXPECT_EQ(-1, slp_read_exact(fd, &buf[0], 10000));
  slp_close_file(fd);
  slp_open_file(p.c_str(), &fd, 1, 0);
  EXPECT_EQ(0, slp_read_exact(fd, &buf[0], 5000));
  slp_close_file(fd);
  // Closing -1, the value a failed open leaves in fd, is accepted.
  EXPECT_EQ(0, slp_close_file(-1));
  unlink(p.c_str());
  EXPECT_EQ(-1, slp_open_file(p.c_str(), &fd, 1, 0));
  EXPECT_EQ(-1, fd);
}

TEST(SlpUtil, TextStreamsAndLines) {
  test_host t;
  FILE *f = nullptr;
  EXPECT_EQ(32, slp_fopen(&t.h, "/nonexistent/dir/x", "r", &f));
  ASSERT_TRUE(t.has_message(12008));
  EXPECT_EQ("4Tarnel-SLP error: cannot open file /nonexistent/dir/x", t.messages[0].second);
  std::string p = temp_path("lines");
  ASSERT_EQ(0, slp_fopen(&t.h, p.c_str(), "w", &f));
  EXPECT_EQ(0, slp_fprintf(f, "abc\r\n\nlonger line\n"));
  slp_fclose(f);
  ASSERT_EQ(0, slp_fopen(&t.h, p.c_str(), "r", &f));
  char buf[8];
  EXPECT_EQ(3, slp_read_line(buf, sizeof buf, f));
  EXPECT_STREQ("abc", buf);
  // An empty line returns 0, so a caller has to test for -1 to find the end of the file.
  EXPECT_EQ(0, slp_read_line(buf, sizeof buf, f));
  EXPECT_EQ(7, slp_read_line(buf, sizeof buf, f));  /* the first 7 characters, line end kept */
  EXPECT_STREQ("longer ", buf);
  EXPECT_EQ(4, slp_read_line(buf, sizeof buf, f));
  EXPECT_EQ(-1, slp_read_line(buf, sizeof buf, f));
  EXPECT_STREQ("", buf);
  slp_fclose(f);
  unlink(p.c_str());
}

TEST(SlpUtil, Sorts) {
  // The sort is not stable, and the expected order pins that down: it is what one exchange of the
  // first and last pair gives, with 40 in front and 10 behind 30.
  int32_t k[] = {2, 1, 2, 1}, c[] = {10, 20, 30, 40};
  slp_shellsort_pairs(k, c, 4);
  EXPECT_EQ((std::vector<int32_t>{1, 1, 2, 2}), std::vector<int32_t>(k, k + 4));
  EXPECT_EQ((std::vector<int32_t>{40, 20, 30, 10}), std::vector<int32_t>(c, c + 4));

  srand(7);
  // Values lie between -50 and 49, so the long arrays are full of duplicates. Lengths 0 and 1 must
  // pass as well, and the count handed over by pointer must come back unchanged.
  for (int n : {0, 1, 5, 11, 200, 5000}) {
    std::vector<int32_t> a(n);
    for (auto &v : a) v = rand() % 100 - 50;
    std::vector<int32_t> want = a;
    std::sort(want.begin(), want.end());
    int32_t cnt = n;
    slp_quicksort_pairs(a.data(), &cnt);
    EXPECT_EQ(want, a) << n;
    EXPECT_EQ(n, cnt);
  }
  int32_t desc[] = {5, 4, 3, 2, 1}, five = 5;
  slp_quicksort_pairs(desc, &five);
  EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 4, 5}), std::vector<int32_t>(desc, desc + 5));
  int32_t partly[] = {1, 2, 9, 3, 4, 20, 30}, seven = 7;
  slp_quicksort_pairs(partly, &seven);
  EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 4, 9, 20, 30}), std::vector<int32_t>(partly, partly + 7));
}

TEST(SlpUtil, PermuteArraysByKeys) {
  for (int n : {6, 40}) {
    std::vector<int32_t> k1(n), k2(n), item(n);
    std::vector<double> dbl(n);
    std::vector<std::array<char, 3>> odd(n);
    for (int i = 0; i < n; ++i) {
      // The first key takes three values and so has many ties, which the distinct second key
      // decides. item records where each element came from.
      k1[i] = (i * 7) % 3;
      k2[i] = n - i;
      item[i] = i;
      dbl[i] = i + 0.5;
      odd[i] = {char('a' + i % 26), 'x', 'y'};
    }
    // Both pointer lists end with a null pointer; strides and sizes run parallel to them.
    const void *keys[] = {k1.data(), k2.data(), nullptr};
    int32_t strides[] = {4, 4};
    void *arrays[] = {item.data(), dbl.data(), odd.data(), nullptr};
    int32_t sizes[] = {4, 8, 3};
    EXPECT_EQ(0, slp_permute_arrays(n, keys, strides, arrays, sizes));
    // The keys are looked up through the original index in item, which works because the key
    // arrays themselves are not permuted.
    for (int i = 1; i < n; ++i) {
      int a = item[i - 1], b = item[i];
      EXPECT_TRUE(k1[a] < k1[b] || (k1[a] == k1[b] && k2[a] < k2[b])) << n << " at " << i;
    }
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(item[i] + 0.5, dbl[i]);
      EXPECT_EQ(char('a' + item[i] % 26), odd[i][0]);
    }
  }
  std::vector<int32_t> same(10, 4), order(10);
  for (int i = 0; i < 10; ++i) order[i] = i;
  const void *keys[] = {same.data(), nullptr};
  int32_t strides[] = {4}, sizes[] = {4};
  void *arrays[] = {order.data(), nullptr};
  slp_permute_arrays(10, keys, strides, arrays, sizes);
  // With ten equal keys the original order must be kept.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(i, order[i]);
}

TEST(SlpUtil, NextOddPrime) {
  // 0 and 1 give 1, and 2 gives 3 because the result is odd. The squares 9, 25 and 49 catch a
  // divisor search that stops just short of the root.
  struct { unsigned n, p; } cases[] = {{0, 1}, {1, 1}, {2, 3}, {3, 3}, {9, 11}, {10, 11},
                                       {1000, 1009}, {25, 29}, {49, 53}};
  for (auto &c : cases) EXPECT_EQ(c.p, slp_next_odd_prime(c.n)) << c.n;
}

TEST(SlpUtil, NamesUnderTerminatorModes) {
  // The literal is split after \x01 because e and f are hexadecimal digits and would join the
  // escape. A length of zero or more is a maximum, -1 takes the whole string, -2 stops at the
  // blank and -3 at the \x01.
  const char *s = "ab cd\x01" "ef";
  EXPECT_EQ(8, (int)strlen(s));
  EXPECT_EQ(3, slp_strlen(s, 3));
  EXPECT_EQ(8, slp_strlen(s, -1));
  EXPECT_EQ(2, slp_strlen(s, -2));
  EXPECT_EQ(5, slp_strlen(s, -3));
  EXPECT_EQ(8, slp_strlen(s, 20));
  char d[16];
  memset(d, 'Z', sizeof d);
  EXPECT_EQ(3, slp_strcopy(s, d, 3));
  EXPECT_EQ('Z', d[3]);  /* exactly n characters, no NUL */
  EXPECT_EQ(5, slp_strcopy(s, d, -3));
  EXPECT_STREQ("ab cd", d);
  EXPECT_EQ(2, slp_strcopy(s, d, -2));
  EXPECT_STREQ("ab", d);
  EXPECT_EQ(0, slp_strcmp("ab", "ab   ", -1));
  // The result is the position of the first difference, counted from 1, and not a sign. The
  // shorter string is padded with blanks, which is why "ab" equals "ab   ".
  EXPECT_EQ(3, slp_strcmp("ab", "abc", -1));
  EXPECT_EQ(0, slp_strcmp("abX", "abY", 2));
  EXPECT_EQ(0, slp_strcmp("x", "y", 0));
  EXPECT_EQ(0, slp_strcmp("ab cd", "ab", -2));
  EXPECT_EQ(4, slp_strcmp("ab cd", "ab", -3));  /* the blank equals the padding */
  EXPECT_EQ(0, slp_stricmp("SiN", "sin", -1));
  EXPECT_EQ(1, slp_stricmp("cos", "sin", -1));
  slp_strupper("a1b", d);
  EXPECT_STREQ("A1B", d);
}

TEST(SlpUtil, Libraries) {
  void *m = slp_load_library("libm.so.6");
  ASSERT_NE(nullptr, m);
  auto cosf = (double (*)(double))slp_get_proc(m, "cos");
  ASSERT_NE(nullptr, cosf);
  EXPECT_EQ(1.0, cosf(0));
  EXPECT_EQ(nullptr, slp_get_proc(m, "no_such_entry_here"));
  char path[260];
  EXPECT_EQ(0, slp_module_path("libm.so.6", nullptr, nullptr, path));
  EXPECT_NE(nullptr, strstr(path, "libm"));
  // Success is nonzero here, unlike the 0 of the file calls.
  EXPECT_NE(0, slp_free_library(m));
  EXPECT_EQ(nullptr, slp_load_library("/no/such/library"));
}
