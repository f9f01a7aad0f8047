/* test_iterlog_line.cpp: the iteration summary's header, banner and lines
 * compared byte for byte with lines worked out by hand from the formats:
 * the fixed-width number fields (10 and 9 characters, the 12-character
 * form of the long line), the status and action letters, the blanks of
 * figures not computed, whole seconds, fields that overflow their width,
 * the row name of the long line, the records that print nothing, and the
 * end of the solve reaching the records through its route table. */
#include "iterlog_test_util.h"
#include "../../converge/converge.h"

namespace {

// Checks the printed summary text exactly, so any change to a width, a letter or the rounding of a
// number shows up as a failed comparison. Records are made by entry() and printed through the
// fixture's print(), which clears the captured messages, prints and returns the one line produced.
// Other tests place records in the problem's own log to check the index limits, both directly and
// through end_route. SetUp starts each test in the short form with log level 0, and tests that
// need something else set the controls themselves.
const int ANALYZE = 12332;

// Fields without a parameter, such as violrow and maxviol, stay zero from the value
// initialization; the long-line test fills them in itself.
slp_iterlog_entry entry(int status, uint32_t action, double net, double sum, double cost,
                        double valr, double kkt, int unconv, int ext, double t) {
  slp_iterlog_entry e{};
  e.lpstatus = status;
  e.action = action;
  e.netobj = net;
  e.errorsum = sum;
  e.errorcost = cost;
  e.validA = 0;
  e.validR = valr;
  e.kkt = kkt;
  e.unconverged = unconv;
  e.extended = ext;
  e.time = t;
  return e;
}

class IterLogLine : public IterLogTest {
 protected:
  void SetUp() override {
    IterLogTest::SetUp();
    // Two rows, so that the long line can be tried with valid rows 1 and 2 and with row 3 just
    // past the end.
    make(2, 2);
    slp_ic(p, TSLP_LOG) = 0;
    slp_ic(p, ANALYZE) = 0;
  }
  std::string print(const slp_iterlog_entry &e, int n) {
    msgs.clear();
    slp_print_iterlog_line(p, &e - n, n);
    // One record must give exactly one message, of type 1. The empty test that follows keeps
    // msgs[0] from being read when nothing was printed, since EXPECT does not stop the test.
    EXPECT_EQ(msgs.size(), 1u);
    if (msgs.empty()) return "";
    EXPECT_EQ(msgs[0].second, 1);
    return msgs[0].first;
  }
};

// What a validation or KKT figure of -1 looks like in the short line.
const std::string B9(9, ' ');

struct ShortCase {
  const char *what;
  int n;
  slp_iterlog_entry e;
  std::string want;
};

// The narrow fields cut digits rather than round them: 3.14159265 appears as 3.1415 and
// -123456.789 as -123456.7. Values too large or too small for the field switch to an exponent, as
// 0.0005 does with 5.00E-04.
TEST_F(IterLogLine, ShortLinesByteForByte) {
  const std::vector<ShortCase> cases = {
      {"first line, figures not computed", 1, entry(1, 0, 3.14159265, 0, 0, -1, -1, 2, 0, 0.5),
       "  1 O     3.1415      .000      .000 " + B9 + " " + B9 + "     2     0       " + "   0"},
      {"figures of 0 and 1.5, time 12.9", 2, entry(1, 0x1 | 0x4000, 0, 0, 0, 0, 1.5, 0, 1, 12.9),
       "  2 O      .0000      .000      .000      .000     1.500     0     1 Pb      12"},
      {"negative numbers", 3, entry(2, 0x80, -2.5, 0.0005, -123456.789, -1, -1, 0, 0, 3),
       "  3 I    -2.5000  5.00E-04 -123456.7 " + B9 + " " + B9 + "     0     0 I        3"},
      {"large numbers and overflowing integers", 1000,
       entry(4, 0x1 | 0x2 | 0x4 | 0x20 | 0x8 | 0x10, 1234567890, 1e30, 123456.789, 10, -1,
             123456, 7, 12345.9),
       "1000 X  1.234E+09  1.00E+30  123456.7    10.000 " + B9 + " 123456     7 P!ERGB 12345"},
      {"every action bit", 5, entry(5, 0xFFFF, 0, 0, 0, -1, -1, 0, 0, 0),
       "  5 U      .0000      .000      .000 " + B9 + " " + B9 + "     0     0 P!ERGBb0ICDVKSsK!    0"},
      {"status 3, the KKT pair alone", 6, entry(3, 0x1000, 0, 0, 0, -1, -1, 0, 0, 0),
       "  6 ?      .0000      .000      .000 " + B9 + " " + B9 + "     0     0 K!       0"},
      {"status 9 and bits beyond the table", 7, entry(9, 0x10000, 0, 0, 0, -1, -1, 0, 0, 0),
       "  7 ?      .0000      .000      .000 " + B9 + " " + B9 + "     0     0          0"},
      {"status 0, iteration 0, no time yet", 0, entry(0, 0, 0, 0, 0, -1, -1, 0, 0, -1),
       "  0        .0000      .000      .000 " + B9 + " " + B9 + "     0     0         -1"},
  };
  for (const ShortCase &c : cases) EXPECT_EQ(print(c.e, c.n), c.want) << c.what;
}

TEST_F(IterLogLine, LongLineWithTheRowOfTheLargestViolation) {
  // Selects the long form, which also carries the objective, infeasibility and violation figures
  // set below but leaves out kkt.
  slp_ic(p, ANALYZE) = 0x8;
  slp_iterlog_entry e = entry(2, 0x400 | 0x800, 10, 0.0005, 0, -1, -1, 0, 5, 3.99);
  e.nlpnetobj = 3.14159265;
  e.validA = 0;
  e.suminf = 2.5;
  e.numinf = 7;
  e.maxviol = 1e-7;
  e.violrow = 1;
  /* the long line prints a validation index R of -1 as a number */
  std::string head = "    3  I     10.0000   5.00E-04       .000        0        5    VK     "
                     "    3.141593       .000000    -1.000000     2.500000       7   1.00000E-07  ";
  EXPECT_EQ(print(e, 3), head + "        r1  3");
  // The same head is expected again because only the constraint name depends on violrow. The
  // single blank is padded to the ten characters of its column.
  e.violrow = 0;   /* no row: a single blank in the Constraint column */
  EXPECT_EQ(print(e, 3), head + std::string(10, ' ') + "  3");
  e.violrow = 3;   /* beyond the problem's rows: the same */
  EXPECT_EQ(print(e, 3), head + std::string(10, ' ') + "  3");
  e.violrow = 2;
  EXPECT_EQ(print(e, 3), head + "        r2  3");
}

TEST_F(IterLogLine, ActionTextIsFiveWideUntilItHasMoreLetters) {
  EXPECT_EQ(slp_iterlog_action_text(0), "     ");
  EXPECT_EQ(slp_iterlog_action_text(0x1 | 0x4000), "Pb   ");
  // Four single letters and "K!" make six characters, so no padding is added.
  EXPECT_EQ(slp_iterlog_action_text(0x1 | 0x2 | 0x4 | 0x8 | 0x1000), "P!EGK!");
  EXPECT_EQ(slp_iterlog_action_text(0x20 | 0x8), "RG   ");   /* R before G */
  // Fifteen single letters plus the two characters of "K!".
  EXPECT_EQ(slp_iterlog_action_text(0xFFFF).size(), 17u);
  const char want[] = " OI?XU";
  for (int s = 0; s <= 5; ++s) EXPECT_EQ(slp_iterlog_status_letter(s), want[s]);
  EXPECT_EQ(slp_iterlog_status_letter(-1), '?');
  EXPECT_EQ(slp_iterlog_status_letter(6), '?');
}

TEST_F(IterLogLine, RecordsThatPrintNothing) {
  slp_iterlog_entry e = entry(1, 0, 0, 0, 0, -1, -1, 0, 0, 0);
  msgs.clear();
  EXPECT_EQ(slp_print_iterlog_line(p, nullptr, 1), 0);
  EXPECT_EQ(slp_print_iterlog_line(p, &e, -1), 0);
  EXPECT_TRUE(msgs.empty());
  /* the problem's own log: entries up to its capacity only */
  ASSERT_EQ(slp_grow_to(p, SV_D_ITERLOG, 4), 0);
  // The capacity is read back rather than assumed to be 4, so that index cap below is exactly the
  // first one refused.
  unsigned cap = p->dims[SV_D_ITERLOG].capacity;
  slp_iterlog_entry *log = slp_items<slp_iterlog_entry>(p, A_ITERLOG);
  ASSERT_NE(log, nullptr);
  log[1] = e;
  EXPECT_EQ(slp_print_iterlog_line(p, log, (int)cap), 0);
  EXPECT_TRUE(msgs.empty());
  EXPECT_EQ(slp_print_iterlog_line(p, log, 1), 0);
  EXPECT_EQ(msgs.size(), 1u);
  /* a negative log level silences the summary */
  msgs.clear();
  // Neither printer tests for a negative level itself; the header only compares it with 0 to
  // decide on the rule. The silence therefore comes from the message call beneath them.
  slp_ic(p, TSLP_LOG) = -1;
  slp_print_iterlog_line(p, log, 1);
  slp_print_iterlog_header(p);
  EXPECT_TRUE(msgs.empty());
}

TEST_F(IterLogLine, HeadersShortAndLongWithAndWithoutTheRule) {
  const std::string rule =
      "-----------------------------------------------------------------\n Iteration summary";
  // Pins the length of the rule at 65 dashes, as a miscount would be hard to see in the literal.
  ASSERT_EQ(rule.find('\n'), 65u);
  const std::string shorth =
      " It LP  NetObj    ErrorSum  ErrorCost  Validate   KKT    Unconv Extnd Action T";
  const std::string longh =
      " Itr. LPS    NetObj    ErrorSum   ErrorCost  Unconv.   Exntd Action      NlpNetObj      "
      "ValidateA    ValidateR     SumInf     NumInf   MaxViol    Constraint   T";
  msgs.clear();
  slp_print_iterlog_header(p);
  // The empty first string is the blank line that precedes the header at every level tried here;
  // the rule joins it only when the log level is above 0.
  EXPECT_EQ(lines(), (std::vector<std::string>{"", shorth}));
  slp_ic(p, TSLP_LOG) = 1;
  msgs.clear();
  slp_print_iterlog_header(p);
  EXPECT_EQ(lines(), (std::vector<std::string>{"", rule, shorth}));
  // Bit 0x1 is set as well to show that the long form depends on bit 0x8 alone and not on the
  // whole value.
  slp_ic(p, ANALYZE) = 0x8 | 0x1;
  msgs.clear();
  slp_print_iterlog_header(p);
  EXPECT_EQ(lines(), (std::vector<std::string>{"", rule, longh}));
}

TEST_F(IterLogLine, BannerBySenseAndSolver) {
  struct {
    double sense;
    int solver;
    const char *want;
  } cases[] = {
      {1, 0, "Minimizing problem using Tarnel-SLP"},
      {-1, 0, "Maximizing problem using Tarnel-SLP"},
      {0, 0, "Maximizing problem using Tarnel-SLP"},
      {1, 1, "Minimizing problem using Knitro"},
      {-1, 1, "Maximizing problem using Knitro"},
      {1, 2, "Minimizing problem using Tarnel-Optimizer"},
      {-1, 2, "Maximizing problem using Tarnel-Optimizer"},
      {1, 3, nullptr},
      {1, -1, nullptr},
  };
  // A sense of 0 counts as maximizing, because only values above 0 minimize. Solver numbers
  // outside 0 to 2 print nothing, yet the call still returns 0.
  for (auto &c : cases) {
    slp_dc(p, TSLP_OBJSENSE) = c.sense;
    slp_ia(p, TSLP_SOLVERSELECTED) = c.solver;
    msgs.clear();
    EXPECT_EQ(slp_print_solver_banner(p), 0);
    if (c.want)
      EXPECT_EQ(lines(), std::vector<std::string>{c.want}) << c.sense << " " << c.solver;
    else
      EXPECT_TRUE(msgs.empty()) << c.solver;
  }
}

TEST_F(IterLogLine, EndOfTheSolveReadsTheRecordsTheLoopWrote) {
  ASSERT_EQ(slp_grow_to(p, SV_D_ITERLOG, 4), 0);
  // Two records count as written although there is room for more, so record 3 exists in memory but
  // must be treated as absent.
  p->dims[SV_D_ITERLOG].used = 2;
  slp_iterlog_entry *log = slp_items<slp_iterlog_entry>(p, A_ITERLOG);
  log[1] = entry(1, 0, 0, 0, 0, -1, -1, 0, 0, 0);
  log[2] = entry(1, 0x400, 0, 0, 0, 0.25, -1, 0, 0, 0);
  log[2].validA = 0.5;
  // Cleared so that the last check can prove that the refused record_time call left its time at 0.
  log[3] = slp_iterlog_entry{};
  end_route.record_time(p, 2, 7.5);
  EXPECT_EQ(log[2].time, 7.5);
  msgs.clear();
  end_route.print_line(p, 2);
  EXPECT_EQ(lines(), std::vector<std::string>{"  2 O      .0000      .000      .000      .250 " + B9 +
                                              "     0     0 V        7"});
  double a = 0, r = 0, f = 0;
  EXPECT_EQ(end_route.validation(p, 2, &a, &r, &f), 1);
  EXPECT_EQ(a, 0.5);
  EXPECT_EQ(r, 0.25);
  // The KKT figure comes back as the raw -1; it turns into blanks only in the printed line.
  EXPECT_EQ(f, -1);
  /* records the loop has not written are absent */
  msgs.clear();
  end_route.print_line(p, 3);
  end_route.record_time(p, 3, 1);
  EXPECT_EQ(end_route.validation(p, 3, &a, &r, &f), 0);
  // Index 0 is refused too, since records are numbered from 1.
  EXPECT_EQ(end_route.validation(p, 0, &a, &r, &f), 0);
  EXPECT_TRUE(msgs.empty());
  EXPECT_EQ(log[3].time, 0);
}

}  // namespace
