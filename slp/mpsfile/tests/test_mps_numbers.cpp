/* Numbers in the three modes: exact bits ("X") read back bit for bit from
 * every section and SLP record, fifteen digits in the default mode, the
 * 12-character field ("h"); NaN as "float error"; the bound forms. */
#include "mps_fixture.h"

#include <cinttypes>
#include <cmath>
#include <cstring>
#include <set>
#include <sstream>

namespace {

// Small problems are built with make, given SLP data through TSLP calls and written out, and the
// tests examine the text that write returns. Exact mode is judged by 64-bit patterns, the default
// mode by parsed doubles, and bounds and NaN by whole lines. The fixture's p and o hold the
// current problem pair, so a test that builds several must release one pair before making the
// next.
class MpsNumbers : public MpsTest {};

// A token counts only at 18 characters, "0x" plus 16 hex digits. The set drops position and
// repeats, so a hit shows that a value was written somewhere, not in which field.
std::set<uint64_t> hex_fields(const std::string &text) {
  std::set<uint64_t> out;
  std::istringstream in(text);
  for (std::string w; in >> w;)
    if (w.size() == 18 && w.compare(0, 2, "0x") == 0) out.insert(strtoull(w.c_str() + 2, nullptr, 16));
  return out;
}
// Copying the bytes compares representations, so neighbouring doubles, or 0.0 and -0.0, stay
// distinct.
uint64_t bits(double v) {
  uint64_t b;
  memcpy(&b, &v, 8);
  return b;
}

TEST_F(MpsNumbers, ExactBitsReadBackBitForBit) {
  // At 1e15 doubles are 0.125 apart, so 1e15 + 0.3 is stored as 1e15 + 0.25, a fraction that
  // rounding would easily lose.
  const double vals[] = {0.1, 1.0 / 3, -2.5e-17, 1e15 + 0.3, M_PI, -7.25e-300, 6.02214076e23};
  make("LG", {{"x", vals[0], vals[5], vals[3], 'C', 0}, {"y", vals[1], 0, 1e20, 'C', 0}},
       {{0, 0, vals[4]}, {1, 1, vals[2]}}, nullptr, {vals[6], -vals[1]});
  /* SLP records with values: initial value, step bound, weight, tolerance */
  double iv = vals[1], sb = vals[4], wt = vals[0];
  ASSERT_EQ(TSLPchgvar(p, 0, nullptr, &sb, nullptr, nullptr, nullptr, &iv, nullptr, nullptr,
                       nullptr, nullptr, nullptr),
            0);
  ASSERT_EQ(TSLPchgrowwt(p, 1, &wt), 0);
  formula(0, 1, "x * y", vals[2]);
  std::string text = write("X");
  std::set<uint64_t> got = hex_fields(text);
  for (double v : vals) EXPECT_TRUE(got.count(bits(v))) << v << "\n" << text;
  EXPECT_TRUE(got.count(bits(-vals[1])));
  EXPECT_NE(text.find(" = ( x * y ) * 0x"), std::string::npos);
  /* every number field of the default mode reads back to 15 digits */
  std::string dec = write("");
  std::istringstream in(dec);
  int numbers = 0;
  std::set<double> read;
  for (std::string w; in >> w;) {
    char *end = nullptr;
    double v = strtod(w.c_str(), &end);
    // Only words that strtod consumes to the end are kept, so names and keywords drop out.
    if (end && !*end && w != "0") read.insert(v), ++numbers;
  }
  for (double v : vals) {
    bool found = false;
    // The tolerance scales with the value: for -7.25e-300 it is about 7e-314, so a field read as
    // zero does not match.
    for (double r : read) found = found || std::fabs(r - v) <= 1e-14 * std::fabs(v);
    EXPECT_TRUE(found) << v << "\n" << dec;
  }
}

TEST_F(MpsNumbers, NotANumberIsAFloatError) {
  make("L", {{"x", 1, 0, 10, 'C', 0}}, {{0, 0, 1}});
  double sb = NAN;
  ASSERT_EQ(TSLPchgvar(p, 0, nullptr, &sb, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr),
            0);
  for (const char *flags : {"", "X", "h"}) {
    auto data = section(write(flags), "SLPDATA");
    ASSERT_EQ(data.size(), 1u);
    // The 11-character text is right-aligned in the 12-character number field, which gives the
    // tenth blank after x.
    EXPECT_EQ(data[0], " SB SBSET1    x          float error") << flags;
  }
}

/* The bound lines the writer chooses, column by column. */
TEST_F(MpsNumbers, BoundForms) {
  struct Case { MpsCol col; std::vector<std::string> lines; };
  const double inf = 1e20;
  // The last number of a column matters for types S and R: 2 adds an LO line after SC, while 1
  // adds none. An integer column with bounds 2 and 10 needs UI before LO.
  const Case cases[] = {
      {{"c", 0, -inf, 0, 'C', 0}, {" MI BOUND001  c       "}},
      {{"c", 0, -inf, 5, 'C', 0}, {" LO BOUND001  c              -1.0E20", " UP BOUND001  c                  5.0"}},
      {{"c", 0, -inf, inf, 'C', 0}, {" FR BOUND001  c       "}},
      {{"c", 0, 0, inf, 'C', 0}, {}},
      {{"c", 0, 2, inf, 'C', 0}, {" LO BOUND001  c                  2.0"}},
      {{"c", 0, 3, 3, 'C', 0}, {" FX BOUND001  c                  3.0"}},
      {{"c", 0, 0, inf, 'I', 0}, {" LI BOUND001  c                  0.0"}},
      {{"c", 0, 0, 10, 'I', 0}, {" UI BOUND001  c               1.0E+1"}},
      {{"c", 0, 2, inf, 'I', 0}, {" LI BOUND001  c                  2.0"}},
      {{"c", 0, 2, 10, 'I', 0}, {" UI BOUND001  c               1.0E+1", " LO BOUND001  c                  2.0"}},
      {{"c", 0, 3, 3, 'I', 0}, {" FX BOUND001  c                  3.0"}},
      {{"c", 0, 0, 1, 'B', 0}, {" BV BOUND001  c       "}},
      {{"c", 0, 1, 1, 'B', 0}, {" FX BOUND001  c                  1.0"}},
      {{"c", 0, 0, 8, 'S', 2}, {" SC BOUND001  c                  8.0", " LO BOUND001  c                  2.0"}},
      {{"c", 0, 0, 8, 'S', 1}, {" SC BOUND001  c                  8.0"}},
      {{"c", 0, 0, 8, 'R', 3}, {" SI BOUND001  c                  8.0", " LO BOUND001  c                  3.0"}},
  };
  for (const Case &c : cases) {
    make("L", {c.col}, {{0, 0, 1}});
    std::string text = write("");
    EXPECT_EQ(section(text, "BOUNDS"), c.lines) << c.col.type << " " << c.col.lb << " " << c.col.ub;
    // Comparing lines says nothing about a header, so the whole text is searched for it.
    if (c.lines.empty()) { EXPECT_EQ(text.find("BOUNDS"), std::string::npos); }
    // The SLP problem goes before the optimizer problem it was created on.
    TSLPdestroyprob(p);
    TRNSdestroyprob(o);
    p = nullptr;
    o = nullptr;
  }
}

}  // namespace
