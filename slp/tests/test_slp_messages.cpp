/* Message catalogue (compared with the list in data/catalogue.txt), the
 * output path by log level, the log file, the reporter, optimizer
 * messages forwarded. */
#include "test_paths.h"
#include "slp_test_util.h"

#include <fstream>
#include <map>
#include <sstream>

// Follows messages from their number to their output: the lookup in the catalogue, the type digit
// that leads a text, and the routes to the message callback and the log file. record(p) gathers
// what the callback receives in msgs, and the log tests close the file by setting a null name
// before they read it back. The last tests cover column information and the errors of coefficient
// texts, which also show their failures through reported messages.
class SlpMessages : public SlpTest {};

// Reads one entry per line: the number, a tab, then the text with backslash escapes. A missing
// file gives an empty map, which the size check of the caller catches. A line without a leading
// number, even a blank one, makes std::stoi throw, and a repeated number keeps its last text.
static std::map<int, std::string> slp_expected_catalogue() {
  std::ifstream in(std::string(VORLA_SOURCE_DIR) + "/slp/tests/data/catalogue.txt");
  std::map<int, std::string> m;
  std::string line;
  while (std::getline(in, line)) {
    size_t tab = line.find('\t');
    std::string t, raw = line.substr(tab + 1);
    for (size_t i = 0; i < raw.size(); ++i) {
      // A backslash and n become a line feed, and another escaped character stands for itself, so
      // a doubled backslash gives one. The second condition keeps a lone backslash at the end of a
      // line as it is.
      if (raw[i] == '\\' && i + 1 < raw.size()) {
        char e = raw[++i];
        t += e == 'n' ? '\n' : e;
      } else {
        t += raw[i];
      }
    }
    m[std::stoi(line.substr(0, tab))] = t;
  }
  return m;
}

TEST_F(SlpMessages, CatalogueHoldsEveryTextOfTheList) {
  auto expected = slp_expected_catalogue();
  ASSERT_EQ(expected.size(), 194u);
  for (int n = 12001; n <= 12194; ++n) {
    char buf[260];
    int rc = TSLPgetlibstring(n, buf);
    auto it = expected.find(n);
    // A number the list leaves out must answer 1 and still write an empty string to the buffer.
    if (it == expected.end()) {
      EXPECT_EQ(rc, 1) << n;
      EXPECT_STREQ(buf, "") << n;
    } else {
      EXPECT_EQ(rc, 0) << n;
      EXPECT_EQ(std::string(buf), it->second) << n;
    }
  }
  // Entry 12000 lies below the range that TSLPgetlibstring answers, so it is read through
  // slp_msgtext.
  EXPECT_EQ(std::string(slp_msgtext(12000)), expected[12000]);
}

TEST_F(SlpMessages, TypesAndRangeEdges) {
  // 12000 and 12195 are the numbers just outside the range. 12094 is valid and has type 0 too, so
  // the type alone does not tell a failure; the result code does.
  struct { int n, rc, type; } cases[] = {
      {12084, 0, 4}, {12043, 0, 1}, {12023, 0, 3}, {12094, 0, 0},
      {12000, 1, 0}, {12195, 1, 0}, {-1, 1, 0}};
  for (auto c : cases) {
    // Starts at 99 to show that the type is written, as 0, even when the number is refused.
    int t = 99;
    EXPECT_EQ(TSLPgetmessagetype(c.n, &t), c.rc) << c.n;
    EXPECT_EQ(t, c.type) << c.n;
  }
  EXPECT_EQ(TSLPgetmessagetype(12001, nullptr), 0);
  char buf[260] = "x";
  EXPECT_EQ(TSLPgetlibstring(12000, buf), 1);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(TSLPgetlibstring(12001, buf), 0);
  // The stored text begins with its type digit, here 4 for an error.
  EXPECT_EQ(buf[0], '4');
}

/* What reaches the callback and the log file at each log level. */
TEST_F(SlpMessages, LogLevelsFilterTheReporterAndThePrinters) {
  TSLPprob p = make_slp(make_lp(2, 1));
  record(p);
  std::string log = slp_temp_path("levels.log");
  struct { int level; int callbacks; int errortrap; } cases[] = {
      {0, 3, 3}, {-1, 2, 3}, {-10, 0, 3}};
  for (auto c : cases) {
    msgs.clear();
    // The last argument 1 keeps the callback served beside the file. Each round must start with an
    // empty file: the lines counted are 4, 2 and 0, where appending would give 4, 6 and 6.
    ASSERT_EQ(TSLPsetlogfile(p, log.c_str(), 1), 0);
    ASSERT_EQ(TSLPsetintcontrol(p, TSLP_LOG, c.level), 0);
    ASSERT_EQ(TSLPsetintattrib(p, TSLP_ERRORTRAP, 0), 0);
    // The leading 1 is the type digit and is not printed.
    ts_printf(p, "1plain line %d", 1);    /* silent below 0 */
    slp_report(p, 12023, "x");            /* warning */
    slp_report(p, 12043);                 /* information */
    slp_report(p, 12001, 5);              /* error */
    int trap = 0;
    TSLPgetintattrib(p, TSLP_ERRORTRAP, &trap);
    // The trap ends at 3 at each of the levels, so the log level hides messages without hiding
    // errors from a caller who checks the trap.
    EXPECT_EQ(trap, c.errortrap) << c.level;
    // At level 0 the plain line and the three reports make 4. At -1 the plain line and one report
    // drop out, which leaves 2, and at -10 nothing is printed.
    int expected = c.level >= 0 ? 4 : c.level >= -9 ? 2 : 0;
    EXPECT_EQ((int)msgs.size(), expected) << c.level;
    // Closes the file, so that its lines are complete before they are counted.
    ASSERT_EQ(TSLPsetlogfile(p, nullptr, 0), 0);
    std::ifstream in(log);
    int lines = 0;
    for (std::string l; std::getline(in, l);) ++lines;
    EXPECT_EQ(lines, expected) << c.level;
  }
  int code = 0;
  char text[1024];
  EXPECT_EQ(TSLPgetlasterror(p, &code, text), 0);
  // The last error stays available with its formatted text after a round that printed nothing.
  EXPECT_EQ(code, 12001);
  EXPECT_STREQ(text, "Tarnel-SLP error: invalid parameter number 5");
  remove(log.c_str());
}

TEST_F(SlpMessages, LogFileAloneSilencesTheCallback) {
  TSLPprob p = make_slp(make_lp(1, 1));
  record(p);
  std::string log = slp_temp_path("alone.log");
  ASSERT_EQ(TSLPsetlogfile(p, log.c_str(), 0), 0);
  slp_report(p, 12001, 7);
  TSLPprintf(p, "1to the log %s", "only");
  // With 0 as the last argument of TSLPsetlogfile, reports and printed lines alike go to the file
  // alone.
  EXPECT_TRUE(msgs.empty());
  ASSERT_EQ(TSLPsetlogfile(p, nullptr, 0), 0);
  std::ifstream in(log);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), "Tarnel-SLP error: invalid parameter number 7\nto the log only\n");
  std::string bad = "/nonexistent-dir/x.log";
  EXPECT_EQ(TSLPsetlogfile(p, bad.c_str(), 0), 32);
  // No log file is open at this point, so the failure to open one reaches the callback.
  ASSERT_FALSE(msgs.empty());
  EXPECT_EQ(msgs.back().text, "Tarnel-SLP error: cannot open file " + bad);
  remove(log.c_str());
}

TEST_F(SlpMessages, PrintmsgPrintsVerbatimAndCountsErrors) {
  TSLPprob p = make_slp(make_lp(1, 1));
  record(p);
  // The text is not used as a format: its percent signs must come out unchanged, since there are
  // no arguments to fill them.
  EXPECT_EQ(TSLPprintmsg(p, 4, "100% %s %d done"), 0);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].text, "100% %s %d done");
  EXPECT_EQ(msgs[0].type, 4);
  int trap = 0;
  TSLPgetintattrib(p, TSLP_ERRORTRAP, &trap);
  EXPECT_EQ(trap, 1);
  EXPECT_EQ(TSLPprintmsg(nullptr, 4, "x"), 0);
  slp_report(p, 12085);  /* a number without a text */
  EXPECT_EQ(msgs.back().text, "Tarnel-SLP error #12085");
  // A number without a text is still reported as an error, type 4.
  EXPECT_EQ(msgs.back().type, 4);
  slp_report(p, 12084);
  EXPECT_EQ(msgs.back().text, "Tarnel-SLP has not been initialized");
  EXPECT_EQ(msgs.back().type, 4);
}

TEST_F(SlpMessages, EchoedOptimizerMessagesReachTheLogTwice) {
  TRNSprob o = make_lp(1, 1);
  TSLPprob p = make_slp(o);
  std::string log = slp_temp_path("echo.log");
  ASSERT_EQ(TSLPsetlogfile(p, log.c_str(), 0), 0);
  ASSERT_EQ(TSLPsetintcontrol(p, TSLP_ECHOTRNSMESSAGES, 1), 0);
  int bad = 99;
  // Column 99 does not exist in a problem of one column; the failed call gives the message that is
  // echoed.
  EXPECT_NE(TRNSchgobj(o, 1, &bad, nullptr), 0);  /* the optimizer reports an error */
  ASSERT_EQ(TSLPsetlogfile(p, nullptr, 0), 0);
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], lines[1]);
  remove(log.c_str());
}

TEST_F(SlpMessages, DestructionSignalsTheEndOfMessages) {
  TSLPprob p = make_slp(make_lp(1, 1));
  struct End { int calls = 0, last = 99; } end;
  // Packs type and length into one number: the closing call with type -1 and length 0 gives -1 *
  // 100 + 0 = -100.
  auto cb = [](TSLPprob, void *d, const char *, int len, int type) {
    ((End *)d)->calls++;
    ((End *)d)->last = type * 100 + len;
  };
  ASSERT_EQ(TSLPsetcbmessage(p, cb, &end), 0);
  ASSERT_EQ(TSLPdestroyprob(p), 0);
  // The handle is already destroyed, so the fixture's list must not keep it for its own clean-up.
  slps.clear();
  EXPECT_EQ(end.calls, 1);
  EXPECT_EQ(end.last, -100);
}

TEST_F(SlpMessages, TextsLocaleAndColumnInformation) {
  EXPECT_STREQ(TSLPgettext(nullptr, 12000), "1");
  EXPECT_STREQ(TSLPgettext(nullptr, 12195), "1");
  EXPECT_STREQ(TSLPgettext(nullptr, 12004),
               "4Tarnel-SLP error: TSLPprob is corrupted or is not a valid problem");
  const char *texts[] = {"1", "3first", nullptr, "4third"};
  // Texts are indexed by number minus 500, and 504 is the first number past the end. 501 reads
  // texts[1], 502 meets a null, and both 502 and 504 fall back to entry 0.
  TSLPcatalogue own = {texts, "own", 500, 504};
  EXPECT_STREQ(TSLPgettext(&own, 501), "3first");
  EXPECT_STREQ(TSLPgettext(&own, 502), "1");  /* no text: entry 0 */
  EXPECT_STREQ(TSLPgettext(&own, 504), "1");
  char buf[260] = "x";
  EXPECT_EQ(TSLPgetlibstring(12004, buf), 0);
  EXPECT_STREQ(buf, "4Tarnel-SLP error: TSLPprob is corrupted or is not a valid problem");
  EXPECT_EQ(TSLPgetlibstring(12195, buf), 1);
  EXPECT_STREQ(buf, "");
  EXPECT_STREQ(TSLPfindlocale("de_DE"), "C");
  EXPECT_STREQ(TSLPbindtextdomain("tslp", "/x"), "C");

  TSLPprob p = make_slp(make_lp(3, 1));
  record(p);
  int col = 1;
  ASSERT_EQ(TSLPaddvars(p, 1, &col, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  // Items count from 1 while the interface counts columns from 0, so item 2 belongs to column 1
  // and item 3 to column 2.
  slp_items<slp_col>(p, A_COLS)[2].value = 2.5;
  slp_items<slp_col>(p, A_COLS)[2].dj = -1;
  slp_items<slp_col>(p, A_COLS)[3].value = 0.25;
  TSLProwanswer a;
  ASSERT_EQ(TSLPgetcolinfo(p, 1, 1, &a), 0);
  // kind tells which member of value holds the answer: 1 the integer i, 2 the double d, 0 none.
  EXPECT_EQ(a.kind, 2);
  EXPECT_EQ(a.value.d, 2.5);
  ASSERT_EQ(TSLPgetcolinfo(p, 2, 1, &a), 0);
  EXPECT_EQ(a.value.d, -1);
  ASSERT_EQ(TSLPgetcolinfo(p, 3, 1, &a), 0);
  EXPECT_EQ(a.kind, 0);  /* no delta yet */
  // Makes item 3 the delta by hand, without constructing. The interface answers it 0-based as 2,
  // and information 4 then reads the 0.25 stored there.
  slp_var_of(p, 1)->deltacol = 3;
  ASSERT_EQ(TSLPgetcolinfo(p, 3, 1, &a), 0);
  EXPECT_EQ(a.kind, 1);
  EXPECT_EQ(a.value.i, 2);
  ASSERT_EQ(TSLPgetcolinfo(p, 4, 1, &a), 0);
  EXPECT_EQ(a.value.d, 0.25);
  ASSERT_EQ(TSLPgetcolinfo(p, 3, 0, &a), 0);
  EXPECT_EQ(a.kind, 0);  /* not an SLP variable */
  // With three columns, index 3 is the first one out of range.
  EXPECT_EQ(TSLPgetcolinfo(p, 1, 3, &a), 32);
  EXPECT_EQ(msgs.back().text, "Tarnel-SLP error: column index 3 is invalid");
  EXPECT_EQ(TSLPgetcolinfo(p, 9, 0, &a), -3);
  EXPECT_EQ(msgs.back().text, "Tarnel-SLP error: TSLPgetcolinfo: InfoType 9 out of range");
  EXPECT_EQ(a.kind, 0);
  EXPECT_EQ(TSLPgetcolinfo(nullptr, 1, 0, &a), 32);
}

/* With step bounds as rows (augmentation 0x100) every variable with a
 * delta gets a pair of step-bound rows, G then L; column information 6 to 8
 * answers the first row's index, the current step bound and the row's dual
 * as the last solve left it. */
TEST_F(SlpMessages, ColumnInformationOfStepBoundRows) {
  TSLPprob p = make_slp(make_lp(4, 1));
  record(p);
  int cols[2] = {1, 2};
  double ivs[2] = {1.0, 2.0}, sbs[2] = {0.5, 0.25};
  ASSERT_EQ(TSLPaddvars(p, 2, cols, nullptr, nullptr, nullptr, nullptr, ivs, sbs), 0);
  ASSERT_EQ(TSLPchgccoef(p, 0, 0, nullptr, "C2 * C3"), 0);
  int aug = 0;
  ASSERT_EQ(TSLPgetintcontrol(p, 12302 /* augmentation */, &aug), 0);
  // Adds the bit to the current value, so the other augmentation settings stay in force.
  ASSERT_EQ(TSLPsetintcontrol(p, 12302 /* augmentation */, aug | 0x100), 0);
  TSLProwanswer a;
  ASSERT_EQ(TSLPgetcolinfo(p, 6, 1, &a), 0);
  EXPECT_EQ(a.kind, 0);   /* not constructed: no step-bound row yet */
  ASSERT_EQ(TSLPconstruct(p), 0);
  TRNSprob o = (TRNSprob)p->trns;
  for (int col : {1, 2}) {
    ASSERT_EQ(TSLPgetcolinfo(p, 6, col, &a), 0);
    ASSERT_EQ(a.kind, 1);
    int r = a.value.i;
    char t[2] = {0, 0};
    // The answer is the 0-based index of the pair's first row, so r and r + 1 cover both.
    ASSERT_EQ(TRNSgetrowtype(o, t, r, r + 1), 0);
    EXPECT_EQ(std::string(t, 2), "GL");
    ASSERT_EQ(TSLPgetcolinfo(p, 7, col, &a), 0);
    EXPECT_EQ(a.kind, 2);
    EXPECT_EQ(a.value.d, slp_var_of(p, col)->csb);
    // Row items count from 1, hence r + 1 for row r. The duals 1.5 and 3.0 differ, so an answer
    // taken from the other variable's row would show.
    slp_items<slp_row>(p, A_ROWS)[r + 1].dual = 1.5 * col;
    ASSERT_EQ(TSLPgetcolinfo(p, 8, col, &a), 0);
    EXPECT_EQ(a.kind, 2);
    EXPECT_EQ(a.value.d, 1.5 * col);
  }
  ASSERT_EQ(TSLPgetcolinfo(p, 7, 3, &a), 0);
  EXPECT_EQ(a.kind, 0);   /* C4 is no SLP variable */
}

/* A coefficient text that does not parse says why: a name that is nothing
 * of the problem (also a formula written without its blanks, which reads
 * as one name) and a bracket left open are parse errors with result 32,
 * never an allocation error; nothing is stored. */
TEST_F(SlpMessages, CoefficientTextErrorsSayWhatIsWrong) {
  TSLPprob p = make_slp(make_lp(4, 1));
  record(p);
  // The hint is expected just where the unknown name contains brackets or an operator; a plain
  // word such as nosuch gets the message without it.
  const std::string blanks = " (the words of a formula are separated by blanks)";
  struct { const char *text; int rc; std::string msg; } cases[] = {
      {"nosuch", 32, "Error: unknown name 'nosuch' in formula"},
      {"C2 * nosuch", 32, "Error: unknown name 'nosuch' in formula"},
      {"sin(C2)", 32, "Error: unknown name 'sin(C2)' in formula" + blanks},
      {"C2*C3", 32, "Error: unknown name 'C2*C3' in formula" + blanks},
      {"SIN ( zz )", 32, "Error: unknown name 'zz' in formula"},
      {"( C2 + C3", 32, "Tarnel-SLP error: missing right bracket in formula"},
      {"C2 * C3", 0, ""},
  };
  for (auto &c : cases) {
    // Emptied for each case, so that the valid formula, which reports nothing, compares as an
    // empty text.
    msgs.clear();
    EXPECT_EQ(TSLPchgccoef(p, 0, 0, nullptr, c.text), c.rc) << c.text;
    std::string got = msgs.empty() ? "" : msgs.back().text;
    EXPECT_EQ(got, c.msg) << c.text;
  }
}
