// Optimizer control settings typed as text, set on a real optimizer problem.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_text.h"
#include "trns.h"

using namespace qen;

namespace {

// Keeps the two channels apart: a successful setting is expected on both, with style 10 on the
// output, while errors are written to the output with style 1.
struct Reports : ControlReportSink {
  std::vector<std::string> status;
  std::vector<std::pair<std::string, int>> out;
  void statusMessage(const std::string &t) override { status.push_back(t); }
  void outputText(const std::string &t, int style) override { out.emplace_back(t, style); }
};

class ControlText : public ::testing::Test {
protected:
  TRNSprob p = nullptr;
  ControlNames names;
  // The library must be initialised before a problem can be created. The asserts are fatal, so a
  // test body does not run without a problem.
  void SetUp() override {
    ASSERT_EQ(TRNSinit(nullptr), 0);
    ASSERT_EQ(TRNScreateprob(&p), 0);
    names = ControlNames::fromOptimizer();
  }
  // The reverse of SetUp: the problem goes before the library is released.
  void TearDown() override {
    EXPECT_EQ(TRNSdestroyprob(p), 0);
    EXPECT_EQ(TRNSfree(), 0);
  }
  int intControl(int id) {
    int v = -1;
    // A failed read is recorded but does not end the test; the caller then works with the value v
    // was given above.
    EXPECT_EQ(TRNSgetintcontrol(p, id, &v), 0);
    return v;
  }
  double dblControl(int id) {
    double v = -1;
    EXPECT_EQ(TRNSgetdblcontrol(p, id, &v), 0);
    return v;
  }
};

} // namespace

TEST_F(ControlText, TheOptimizersControlsAreKnownByName) {
  bool miplog = false, feastol = false;
  // MIPLOG has to appear with its right id, since a name tied to another control would change the
  // wrong setting.
  for (auto &c : names.intControls) miplog |= c.second == "MIPLOG" && c.first == TRNS_MIPLOG;
  for (auto &c : names.dblControls) feastol |= c.second == "FEASTOL";
  EXPECT_TRUE(miplog);
  EXPECT_TRUE(feastol);
}

TEST_F(ControlText, SettingsAreAppliedAndReportedWithTheirPreviousValues) {
  struct Case {
    std::string text;
    int miplog, maxtime;   /* expected afterwards */
    double feastol;
    std::vector<std::string> reports;   /* style 10, in order */
  };
  // The starting values are read from the optimizer, so the "was" parts of the expected reports do
  // not depend on its defaults.
  int miplog0 = intControl(TRNS_MIPLOG), maxtime0 = intControl(TRNS_MAXTIME);
  double feastol0 = dblControl(7003);
  char was[64];
  // Formatted with %g as in the reports, where 1e-7 appears as 1e-07.
  std::snprintf(was, sizeof was, "%g", feastol0);
  std::string m0 = std::to_string(miplog0), t0 = std::to_string(maxtime0);
  // Names match in any case, and a fraction given to an integer control is cut, not rounded: 2.9
  // sets 2. Bracketed remarks, semicolons, quotes and line ends may stand around settings, and a
  // lone X at the end is ignored. Integer and double settings are reported on separate lines.
  const Case cases[] = {
      {"MIPLOG = 3", 3, maxtime0, feastol0,
       {"-->Applying integer control settings: MIPLOG=3(was " + m0 + ")"}},
      {"miplog=2.9 MAXTIME=-500", 2, -500, feastol0,
       {"-->Applying integer control settings: MIPLOG=2(was " + m0 + "),MAXTIME=-500(was " + t0 + ")"}},
      {"(first the log) MIPLOG=1;\r\nFEASTOL=1e-7\t", 1, maxtime0, 1e-7,
       {"-->Applying integer control settings: MIPLOG=1(was " + m0 + ")",
        "-->Applying double control settings: FEASTOL=1e-07(was " + std::string(was) + ")"}},
      {"'MIPLOG=4' X", 4, maxtime0, feastol0,
       {"-->Applying integer control settings: MIPLOG=4(was " + m0 + ")"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // The controls live in the problem, which all cases share, so each case must start from the
    // old values again.
    ASSERT_EQ(TRNSsetintcontrol(p, TRNS_MIPLOG, miplog0), 0);
    ASSERT_EQ(TRNSsetintcontrol(p, TRNS_MAXTIME, maxtime0), 0);
    ASSERT_EQ(TRNSsetdblcontrol(p, 7003, feastol0), 0);
    Reports r;
    std::string t = c.text;
    // The result is 1 when settings were applied, 0 when the text holds none, and -1 on an error.
    EXPECT_EQ(applyControlSettings(&r, t, p, names), 1);
    EXPECT_EQ(intControl(TRNS_MIPLOG), c.miplog);
    EXPECT_EQ(intControl(TRNS_MAXTIME), c.maxtime);
    EXPECT_DOUBLE_EQ(dblControl(7003), c.feastol);
    EXPECT_EQ(r.status, c.reports);
    ASSERT_EQ(r.out.size(), c.reports.size());
    for (size_t i = 0; i < r.out.size(); ++i) {
      EXPECT_EQ(r.out[i].first, c.reports[i]);
      EXPECT_EQ(r.out[i].second, 10);
    }
  }
}

TEST_F(ControlText, ErrorsAreReportedWithTheTextReadSoFar) {
  struct Case {
    std::string text, prefix, error;
  };
  // The prefix is the text up to the end of the last complete setting: "MIPLOG=1 MAXTIME=" gives
  // "MIPLOG=1 ". A comma does not separate settings, so the next name fails at its first
  // character. 1e12 is a proper number but does not fit an int, and is refused as badly formatted.
  const Case cases[] = {
      {"MIPLOG=3,MAXTIME=-500", "MIPLOG=3", "Letter expected."},
      {"3MIPLOG=1", "", "Letter expected."},
      {"MIPLOG", "", "Number expected."},
      {"MIPLOG 3", "", "Equal sign expected."},
      {"MIPLOG=ABC", "", "Number format incorrect."},
      {"MIPLOG=INF", "", "Number format incorrect."},
      {"MIPLOG=1 MAXTIME=", "MIPLOG=1 ", "Number expected."},
      {"MIPLOG=1e12", "", "Number format incorrect."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(TRNSsetintcontrol(p, TRNS_MIPLOG, -100), 0);
    Reports r;
    std::string t = c.text;
    EXPECT_EQ(applyControlSettings(&r, t, p, names), -1);
    ASSERT_EQ(r.out.size(), 2u);
    EXPECT_EQ(r.out[0], std::make_pair(c.prefix, 1));
    EXPECT_EQ(r.out[1], std::make_pair(c.error, 1));
  }
  /* a setting read before the error keeps its new value */
  Reports r;
  std::string t = "MIPLOG=3,MAXTIME=-500";
  EXPECT_EQ(applyControlSettings(&r, t, p, names), -1);
  // Settings take effect one by one while the text is read, and an error does not undo the earlier
  // ones.
  EXPECT_EQ(intControl(TRNS_MIPLOG), 3);
}

TEST_F(ControlText, AnUnknownNameIsReported) {
  Reports r;
  std::string t = "NOSUCHCONTROL=1";
  EXPECT_EQ(applyControlSettings(&r, t, p, names), -1);
  EXPECT_EQ(r.status, std::vector<std::string>{"NOSUCHCONTROL unknown,"});
  // Unlike a syntax error, an unknown name also reaches the status line, and the output gets one
  // entry instead of the prefix and error pair.
  ASSERT_EQ(r.out.size(), 1u);
  EXPECT_EQ(r.out[0], std::make_pair(std::string("NOSUCHCONTROL unknown,"), 1));
}

TEST_F(ControlText, TextsWithoutSettingsSetNothing) {
  // An opening bracket without its partner hides the rest of the text, so the MIPLOG=3 behind it
  // is not applied.
  for (const char *text : {"", "   ", "(only a comment)", "\r\n\t;'", "(open bracket MIPLOG=3",
                           "X"}) {
    SCOPED_TRACE(text);
    Reports r;
    std::string t = text;
    EXPECT_EQ(applyControlSettings(&r, t, p, names), 0);
    EXPECT_TRUE(r.out.empty());
    EXPECT_TRUE(r.status.empty());
  }
  // One check after the loop is enough: all the texts were applied to the same problem, so a
  // change made by an earlier one would still show.
  EXPECT_EQ(intControl(TRNS_MIPLOG), -100);
}

TEST_F(ControlText, CleanUp) {
  // The remark (x) disappears without leaving a blank, so a and b join. The unclosed bracket
  // swallows the rest, and the blank before it is trimmed.
  EXPECT_EQ(cleanControlText(" a(x)b (y ;c\n"), "AB");
  // Separators turn into blanks, and the pair \r\n gives a single one.
  EXPECT_EQ(cleanControlText("a;b'c\r\nd\re\nf\tg"), "A B C D E F G");
  EXPECT_EQ(cleanControlText("(a)(b)c=1"), "C=1");
}
