/* The number formatters and the number reader: the fixed-width field, the
 * exact, compact and hexadecimal forms, and the reader's boundary cases. */
#include "formula.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

using namespace slpf;

// Filling with Z exposes characters the formatter fails to write. For width 12 the helper sets the
// terminator itself, so callers compare the text alone; the terminator has its own tests.
static std::string field(double v, int w) {
  char buf[20];
  memset(buf, 'Z', sizeof buf);
  slp_format_width12(v, buf, 20, w);
  if (w == 12) buf[12] = 0;
  return buf;
}

/* A full field in a buffer longer than it is the twelve characters alone,
 * whatever the buffer held after them. */
TEST(SlpNumbers, FullFieldEndsRightAfterItsTwelveCharacters) {
  // 13 is the smallest buffer that takes the twelve characters and their terminator.
  for (size_t len : {13u, 16u, 20u}) {
    char buf[20];
    memset(buf, 'Z', sizeof buf);
    slp_format_width12(1.5, buf, len, 12);
    EXPECT_STREQ(buf, "    1.500000") << len;
  }
  char small[8];
  // A buffer too short for the field gets its first 7 characters and a terminator.
  slp_format_width12(1.5, small, sizeof small, 12);
  EXPECT_EQ(strlen(small), 7u);
}

TEST(SlpNumbers, FixedWidthField) {
  struct { double v; int w; const char *text; } cases[] = {
      {0, 10, "     .0000"},
      {3.14159265, 10, "    3.1415"},
      {-2.5, 10, "   -2.5000"},
      {123456.789, 10, " 123456.78"},
      {1234567890, 10, " 1.234E+09"},
      {0.0005, 10, " 5.000E-04"},
      {0.005, 10, "     .0050"},
      {3.14159265, 12, "    3.141593"},
      {-1e120, 12, "-1.00000E+99"},
      {1e-100, 12, "     .000000"},
      {9999.9999999, 12, " 10000.00000"},
      {0.001, 12, "     .001000"},
      {0.00099, 12, " 9.90000E-04"},
      {std::numeric_limits<double>::quiet_NaN(), 9, "   NAN   "},
      {-std::numeric_limits<double>::infinity(), 9, "   INF   "},
  };
  // The widths treat the last digit differently: 3.14159265 is cut to 3.1415 in ten places but
  // rounded to 3.141593 in twelve. The switch to exponent form differs as well: at width 12, 0.001
  // is still written out and 0.00099 is not. Exponents beyond two digits are held at 99.
  for (auto &c : cases) EXPECT_EQ(c.text, field(c.v, c.w)) << c.v << " w=" << c.w;
}

TEST(SlpNumbers, FullWidthFieldIsTerminatedInALargerBuffer) {
  char buf[20];
  memset(buf, 'Z', sizeof buf);
  slp_format_width12(0.5, buf, sizeof buf, 12);
  EXPECT_EQ(strlen(buf), 12u);
  memset(buf, 'Z', sizeof buf);
  slp_format_width12(0.5, buf, 8, 12);   /* a short buffer keeps what fits */
  EXPECT_EQ(strlen(buf), 7u);
}

TEST(SlpNumbers, ExactAndHexForms) {
  struct { double v; const char *text; } cases[] = {
      {1.0, " 1.0"}, {1234.5, " 1.2345E+3"}, {-0.00025, "-2.5E-4"}, {0.1, " 1.0E-1"},
      {0, " 0.0"}, {-1e-301, " 0.0"}, {10, " 1.0E+1"}, {1e100, " 1.0E+100"}};
  // A positive number starts with a blank where the minus sign would stand, and -1e-301 is written
  // as a zero without its sign. The returned length leaves out the terminator.
  for (auto &c : cases) {
    char buf[32];
    int n = slp_format_exact(c.v, buf);
    EXPECT_EQ(c.text, std::string(buf)) << c.v;
    EXPECT_EQ((int)strlen(c.text), n);
  }
  char buf[32];
  // The last argument picks the form: 2 the bit pattern in hexadecimal, 1 the exact form, 0 the
  // twelve character field.
  EXPECT_STREQ("0x3ff0000000000000", slp_format_double(1.0, buf, sizeof buf, 2));
  EXPECT_STREQ("float error", slp_format_double(NAN, buf, sizeof buf, 1));
  EXPECT_STREQ(" 1.2345E+3", slp_format_double(1234.5, buf, sizeof buf, 1));
  EXPECT_STREQ("    3.141593", slp_format_double(3.14159265, buf, sizeof buf, 0));
}

TEST(SlpNumbers, CompactForm) {
  struct { double v; const char *text; } cases[] = {
      {2.5, " 2.5"}, {100, " 100"}, {-0.5, " -0.5"}, {1e6, " 1000000"},
      {0, "0"}, {0.01, " 0.01"}, {1e-4, " 0.0001"}, {9.99e-5, "9.990000e-05"},
      {1e7, "1.000000e+07"}, {1.0 / 3, " 0.333333333"}};
  // Numbers from 1e-4 up to 1e6 are written out after a blank, with nine decimals for 1/3. 9.99e-5
  // and 1e7 fall outside and take the exponent form, which has no blank, and neither has zero.
  for (auto &c : cases) {
    char buf[40];
    int n = slp_format_number(c.v, buf, sizeof buf);
    EXPECT_EQ(c.text, std::string(buf)) << c.v;
    EXPECT_EQ((int)strlen(c.text), n);
  }
  char small[5];
  // The result is the number of characters stored, not the length the whole number would have had.
  EXPECT_EQ(4, slp_format_number(123.456, small, sizeof small));
  EXPECT_STREQ(" 123", small);
}

TEST(SlpNumbers, Reader) {
  struct { const char *text; double v; } cases[] = {
      {" -1.5D2", -150}, {"0x3ff0000000000000", 1.0}, {"-1.0E-100", -1.0e-100},
      {"1E1000", DBL_MAX}, {"1E-1000", 0}, {"2.50", 2.5}, {"abc", 0},
      {"123456789012345678901", 1.2345678901234568e+20}, {"0.0025", 0.0025},
      {"1.7976931348623158e308", DBL_MAX}, {"2.2250738585072014e-308", 2.2250738585072014e-308},
      {"2.2250738585072012e-308", 0}, {"\t+7e", 7}};
  // Too large values become DBL_MAX, and values below the smallest normal double become 0. A D is
  // accepted as the exponent letter, and an exponent letter without digits is ignored.
  for (auto &c : cases) {
    double v = slp_strtod(c.text, nullptr);
    // The tolerance is relative, so cases that expect 0 must give exactly 0.
    EXPECT_NEAR(c.v, v, std::fabs(c.v) * 1e-15) << c.text;
  }
  /* an odd last hexadecimal digit alone is the value of the next byte */
  double h = slp_strtod("0x3ff", nullptr);
  uint64_t bits;
  // The bits are compared because the value hides the layout: 3f fills the top byte, the lone f
  // becomes 0f in the next, and the rest are zero.
  memcpy(&bits, &h, 8);
  EXPECT_EQ(0x3f0f000000000000ull, bits);
  const char *end = nullptr;
  const char *t = "abc";
  // An end pointer left at the start tells a text without a number from one that reads as 0.
  slp_strtod(t, &end);
  EXPECT_EQ(t, end);
  t = "12.5e+3x";
  EXPECT_EQ(12500.0, slp_strtod(t, &end));
  EXPECT_EQ('x', *end);
  // An exponent without digits is not consumed, so the end pointer goes back to the e.
  t = "4e+";
  EXPECT_EQ(4.0, slp_strtod(t, &end));
  EXPECT_EQ('e', *end);
}
