/* The parameter table as hosts see it: row counts and type words, the
 * name indexes (every name found where it stands), name prefixes, access
 * by name with the value as text, the walk and the tables handed out, the
 * description of every row. */
#include "slp_test_util.h"

#include <cstring>
#include <map>
#include <string>

// Checks the parameter table from both sides: as the arrays TSLPgetcalist and TSLPgetKTRcalist
// hand out, and through the calls that look up, set, read, describe and dump single parameters.
// Most tests walk the arrays and feed each row's name or code back into a lookup, so the table
// serves as its own list of expected results. Tests that need values build a small problem with
// make_slp(make_lp(2, 1)). Where messages matter, record(p) must run first, as it collects them in
// msgs, which last_text and the dump test read.
class SlpRegistry : public SlpTest {};

// Gives an empty string when nothing was recorded, so a missing message fails the comparison
// instead of calling back() on an empty vector.
static std::string last_text(const std::vector<SlpMessage> &m) {
  return m.empty() ? "" : m.back().text;
}

TEST_F(SlpRegistry, RowCountsAndTypeWords) {
  // The three arrays run in parallel. Row 0 is a placeholder with code 0 and an empty name, and a
  // further zero code ends the table, so real rows are read from index 1.
  const int *codes, *types;
  const char *const *names;
  ASSERT_EQ(TSLPgetcalist(&codes, &names, &types), 0);
  EXPECT_EQ(codes[0], 0);
  EXPECT_STREQ(names[0], "");
  int n = 1;
  std::map<int, int> kinds;  /* value kind with access bits, SLP rows only */
  int markers = 0, aliases = 0, flagged = 0;
  for (; codes[n]; ++n) {
    // Codes ascend but may repeat, because a parameter with a second name has two rows with the
    // same code; hence "less or equal" and not "less".
    if (n > 1) { EXPECT_LE(codes[n - 1], codes[n]) << names[n]; }
    if (types[n] == 0) ++markers;
    // An alias row TNLP_X must have the code of TSLP_X plus 10000 and the same type word:
    // TNLP_ITER is 22001 because TSLP_ITER is 12001. Adding 5 to the name skips the prefix.
    if (!strncmp(names[n], "TNLP_", 5)) {
      ++aliases;
      int c = 0, t = 0;
      ASSERT_EQ(TSLPcontrolcode(&c, (std::string("TSLP_") + (names[n] + 5)).c_str(), &t), 0);
      EXPECT_EQ(c + 10000, codes[n]) << names[n];
      EXPECT_EQ(t, types[n]) << names[n];
      EXPECT_TRUE(t & 0x1000) << names[n];
    } else if (types[n] & (0x200 | 0x400)) {
      kinds[types[n] & 0xFF]++;
      // This count must equal the number of aliases below. Together with the 0x1000 check on every
      // alias, it ties that bit to the rows that have a TNLP_ name.
      if (types[n] & 0x1000) ++flagged;
    }
  }
  // After the loop n is the index of the closing zero code, so n - 1 is the number of real rows.
  EXPECT_EQ(n - 1, 545);
  EXPECT_EQ(markers, 16);
  EXPECT_EQ(aliases, 104);
  EXPECT_EQ(flagged, 104);
  /* rows without class bits: seven named ones and the three second names */
  int plain = 0;
  // The mask 0x1600 joins the class bits 0x200 and 0x400 with the alias bit 0x1000, so only rows
  // with a nonzero type and none of the three are counted.
  for (int k = 1; k < n; ++k)
    if (types[k] && !(types[k] & 0x1600)) ++plain;
  EXPECT_EQ(plain, 10);
  int cnt[8] = {};
  for (int k = 1; k < n; ++k) {
    // Markers have no kind, and alias rows would count their parameter twice, so both are left
    // out.
    if (!types[k] || !strncmp(names[k], "TNLP_", 5)) continue;
    // The low byte holds kind and access together: 0x39 is the integer attribute's 0x09 with the
    // control bits 0x30 added, and 0xB9 adds 0x80 for a memory control. Any other combination is
    // reported as a failure.
    switch (types[k] & 0xFF) {
      case 0x09: cnt[0]++; break;  /* integer attributes */
      case 0x0A: cnt[1]++; break;  /* double attributes */
      case 0x39: cnt[2]++; break;  /* integer controls */
      case 0x3A: cnt[3]++; break;  /* double controls */
      case 0x3C: cnt[4]++; break;  /* string controls */
      case 0xB9: cnt[5]++; break;  /* memory controls */
      case 0x48: cnt[6]++; break;  /* pointer attributes */
      case 0x0C: cnt[7]++; break;  /* string attributes */
      default: ADD_FAILURE() << names[k] << " " << types[k];
    }
  }
  /* the counts include the second names of two double and one integer control */
  EXPECT_EQ(cnt[0], 107);
  EXPECT_EQ(cnt[1], 29);
  EXPECT_EQ(cnt[2], 114 + 1);
  EXPECT_EQ(cnt[3], 106 + 2);
  EXPECT_EQ(cnt[4], 23);
  EXPECT_EQ(cnt[5], 26);
  EXPECT_EQ(cnt[6], 14);
  EXPECT_EQ(cnt[7], 3);
  int t = 0;
  char name[64];
  TSLPcontrolname(TSLP_OBJVAL, name, &t);
  // 0x140A is 0x1000 (has an alias) + 0x400 (class) + 0x0A (double attribute); 0x14B9 below is
  // built the same way with 0xB9.
  EXPECT_EQ(t, 0x140A);
  TSLPcontrolname(TSLP_MEM_STRING, name, &t);
  EXPECT_EQ(t, 0x14B9);
  EXPECT_STREQ(name, "TSLP_MEM_STRING");
  const int *kc, *kt;
  const char *const *kn;
  ASSERT_EQ(TSLPgetKTRcalist(&kc, &kn, &kt), 0);
  int k = 1;
  // These rows are integer or double controls (0x39 or 0x3A) with class bit 0x400. None has
  // 0x1000.
  for (; kc[k]; ++k) EXPECT_TRUE(kt[k] == 0x439 || kt[k] == 0x43A) << kn[k];
  EXPECT_EQ(k - 1, 66);
}

/* Every name of the three tables is found through the hashed index, at
 * its own row or at a row with the same code. */
TEST_F(SlpRegistry, EveryNameIsFoundByItsIndex) {
  const int *codes, *types;
  const char *const *names;
  for (auto get : {TSLPgetcalist, TSLPgetKTRcalist}) {
    ASSERT_EQ(get(&codes, &names, &types), 0);
    for (int k = 1; codes[k]; ++k) {
      int c = 0, t = 0;
      ASSERT_EQ(TSLPcontrolcode(&c, names[k], &t), 0) << names[k];
      EXPECT_EQ(c, codes[k]) << names[k];
      // The lookup ignores letter case and trailing blanks, so the changed spelling must give the
      // same code. The type pointer may be null.
      std::string lower = names[k];
      for (char &ch : lower) ch = (char)tolower(ch);
      ASSERT_EQ(TSLPcontrolcode(&c, (lower + "   ").c_str(), nullptr), 0) << names[k];
      EXPECT_EQ(c, codes[k]) << names[k];
    }
  }
  int count = 0;
  const int *ids, *flags;
  const char *const *onames;
  // This table comes with a count and no closing zero code, and its names lack the TRNS_ prefix,
  // which the lookup by name needs.
  ASSERT_EQ(TRNSgetcalist(&count, &ids, &onames, &flags), 0);
  ASSERT_GT(count, 1);
  for (int k = 0; k < count; ++k) {  /* the last entry too */
    int c = 0;
    ASSERT_EQ(TSLPcontrolcode(&c, (std::string("TRNS_") + onames[k]).c_str(), nullptr), 0)
        << onames[k];
    EXPECT_EQ(c, ids[k]) << onames[k];
    char name[64];
    // The way back from code to name adds the prefix again, so the round trip must give the same
    // full name.
    TSLPcontrolname(ids[k], name, nullptr);
    EXPECT_EQ(std::string(name), std::string("TRNS_") + onames[k]);
  }
}

TEST_F(SlpRegistry, NamesCodesAndPrefixes) {
  // The bare name and the prefixes SLP_, TSLP_, NLP_ and TNLP_ lead to the same control. ITERLIMIT
  // has no alias row, so TNLP_ITERLIMIT gives the plain 12315, while TNLP_ITER has one and gives
  // 22001.
  struct { const char *name; int code; } found[] = {
      {"ITERLIMIT", 12315}, {"iterlimit", 12315}, {"SLP_ITERLIMIT", 12315},
      {"slp_iterlimit", 12315}, {"TSLP_ITERLIMIT", 12315}, {"TNLP_ITERLIMIT", 12315},
      {"tnlp_iterlimit", 12315}, {"NLP_ITERLIMIT", 12315}, {"TNLP_ITER", 22001},
      {"TSLP_THREADS", 12406}, {"TSLP_LOG   ", 12316}, {"TKTR_PARAM_MAXIT", 101014},
      {"TSLP_TOLCONTROLSTART", 12124}};
  for (auto &c : found) {
    int code = 0;
    EXPECT_EQ(TSLPcontrolcode(&code, c.name, nullptr), 0) << c.name;
    EXPECT_EQ(code, c.code) << c.name;
  }
  // The nonzero start values show that a failed lookup clears both outputs besides returning 32.
  int code = 5, type = 5;
  EXPECT_EQ(TSLPcontrolcode(&code, "THREADS", &type), 32);  /* loses "THREA" */
  EXPECT_EQ(code, 0);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(TSLPcontrolcode(&code, "TKTR_PARAM_MAXIT", &type), 0);
  EXPECT_EQ(type, 0x439);
  char name[64];
  // A code with two names gives back one of them: 12124 is TSLP_CTOL, although
  // TSLP_TOLCONTROLSTART finds it too. Code 101014 is found by name but has no name in this
  // direction. An unknown code is no error: the call returns 0 with an empty name and type 0.
  struct { int code; const char *name; } named[] = {
      {12124, "TSLP_CTOL"}, {12136, "TSLP_DEFAULTSTEPBOUND"}, {12323, "TSLP_EXTRACVS"},
      {11990, "TSLP_INTATTRIBSTART"}, {22001, "TNLP_ITER"}, {99999, ""}, {101014, ""}};
  for (auto &c : named) {
    type = 7;
    EXPECT_EQ(TSLPcontrolname(c.code, name, &type), 0);
    EXPECT_STREQ(name, c.name) << c.code;
    if (!*c.name) { EXPECT_EQ(type, 0); }
  }
  /* the walk: first row, last row hands back 0, bad positions */
  int pos = 0;
  // The position is both input and output: 0 asks for the first real row and comes back as 1,
  // ready for the next call.
  ASSERT_EQ(TSLPnextparam(name, &code, &type, &pos), 0);
  EXPECT_STREQ(name, "TSLP_INTATTRIBSTART");
  EXPECT_EQ(pos, 1);
  // Position 544 is the last of the 545 rows. Its position comes back as 0, which is how a host's
  // loop knows it is done; 545 is already out of range.
  pos = 544;
  ASSERT_EQ(TSLPnextparam(name, &code, &type, &pos), 0);
  EXPECT_EQ(pos, 0);
  pos = -1;
  EXPECT_EQ(TSLPnextparam(name, &code, &type, &pos), 32);
  EXPECT_EQ(pos, 0);
  pos = 545;
  EXPECT_EQ(TSLPnextparam(name, &code, &type, &pos), 32);
}

TEST_F(SlpRegistry, SetAndGetByName) {
  TSLPprob p = make_slp(make_lp(2, 1));
  record(p);
  int v = 0;
  for (const char *n : {"ITERLIMIT", "slp_iterlimit", "TNLP_ITERLIMIT"}) {
    ASSERT_EQ(TSLPsetparam(p, n, "0x20"), 0) << n;  /* automatic base */
    TSLPgetintcontrol(p, 12315, &v);
    EXPECT_EQ(v, 32) << n;
  }
  // A leading 0 means octal: 1 * 8 + 7 = 15.
  ASSERT_EQ(TSLPsetparam(p, "ITERLIMIT", "017"), 0);
  TSLPgetintcontrol(p, 12315, &v);
  EXPECT_EQ(v, 15);
  // Leading blanks are skipped and reading stops at the first character that is no digit; the rest
  // is ignored without an error.
  ASSERT_EQ(TSLPsetparam(p, "ITERLIMIT", "  -12abc"), 0);
  TSLPgetintcontrol(p, 12315, &v);
  EXPECT_EQ(v, -12);
  char buf[256];
  ASSERT_EQ(TSLPgetparam(p, "TSLP_ITERLIMIT", buf), 0);
  EXPECT_STREQ(buf, "-12");
  // Set by the second name and read by code and by the first name, to show that both names share
  // one value.
  ASSERT_EQ(TSLPsetparam(p, "TSLP_TOLCONTROLSTART", "0.01"), 0);
  double d = 0;
  TSLPgetdblcontrol(p, TSLP_CTOL, &d);
  EXPECT_EQ(d, 0.01);
  ASSERT_EQ(TSLPgetparam(p, "CTOL", buf), 0);
  EXPECT_STREQ(buf, "0.01");
  ASSERT_EQ(TSLPgetparam(p, "TSLP_OBJVAL", buf), 0);  /* an attribute, "%lg" */
  TSLPgetdblattrib(p, TSLP_OBJVAL, &d);
  char want[64];
  // The expected text is made with the same format from the value read by code, so the test does
  // not depend on what the objective is.
  snprintf(want, sizeof want, "%lg", d);
  EXPECT_STREQ(buf, want);
  ASSERT_EQ(TSLPsetparam(p, "TSLP_CVNAME", "cv name"), 0);
  ASSERT_EQ(TSLPgetparam(p, "TSLP_CVNAME", buf), 0);
  EXPECT_STREQ(buf, "cv name");
  ASSERT_EQ(TSLPgetparam(p, "TSLP_TSLPPROBLEM", buf), 0);
  char ptr[32];
  snprintf(ptr, sizeof ptr, "%p", (void *)p);
  EXPECT_STREQ(buf, ptr);
  /* the refusals and their messages */
  EXPECT_EQ(TSLPsetparam(p, "TSLP_ITER", "1"), 32);
  EXPECT_EQ(last_text(msgs), "Tarnel-SLP error: parameter 12001 is not writable");
  EXPECT_EQ(TSLPsetparam(p, "TSLP_INTATTRIBSTART", "1"), 32);
  EXPECT_EQ(last_text(msgs), "Tarnel-SLP error: parameter 11990 is not writable");
  EXPECT_EQ(TSLPgetparam(p, "TSLP_DBLCONTROLSTART", buf), 32);
  EXPECT_EQ(last_text(msgs), "Tarnel-SLP error: parameter 12100 is not available");
  EXPECT_EQ(TSLPsetparam(p, "NOSUCHNAME", "1"), 32);
  EXPECT_EQ(last_text(msgs), "Tarnel-SLP error: unknown parameter name NOSUCHNAME");
  EXPECT_EQ(TSLPgetparam(p, "TRNS_NOSUCH", buf), 32);
  EXPECT_EQ(TSLPgetparam(nullptr, "TSLP_LOG", buf), 32);
  /* optimizer controls by name */
  ASSERT_EQ(TSLPsetparam(p, "TRNS_MAXTIME", "77"), 0);
  // Read from the optimizer problem itself, to show that the value was passed on and not just kept
  // on the SLP side.
  TRNSgetintcontrol((TRNSprob)p->trns, 8020, &v);
  EXPECT_EQ(v, 77);
  ASSERT_EQ(TSLPgetparam(p, "TRNS_MAXTIME", buf), 0);
  EXPECT_STREQ(buf, "77");
  // A refused optimizer control must raise the error counter by exactly one, so the value before
  // the call is needed.
  int trap0 = 0, trap1 = 0;
  TSLPgetintattrib(p, TSLP_ERRORTRAP, &trap0);
  EXPECT_NE(TSLPsetparam(p, "TRNS_NOSUCH", "1"), 0);
  TSLPgetintattrib(p, TSLP_ERRORTRAP, &trap1);
  EXPECT_EQ(trap1, trap0 + 1);
}

/* Every writable control of the table set by name and read back by code. */
TEST_F(SlpRegistry, EveryWritableControlByName) {
  TSLPprob p = make_slp(make_lp(2, 1));
  const int *codes, *types;
  const char *const *names;
  ASSERT_EQ(TSLPgetcalist(&codes, &names, &types), 0);
  for (int k = 1; codes[k]; ++k) {
    int c = codes[k], t = types[k];
    // Bit 0x10 marks a writable row. Alias rows are not skipped, so the 10000-higher codes are set
    // and read too; that is why TSLP_TRACE_TRNS is excluded under both of its codes.
    if (!(t & 0x10) || c == TSLP_CONTROL || c == TSLP_TRACE_TRNS || c == TSLP_TRACE_TRNS + 10000)
      continue;
    char buf[256];
    // The mask 0xC7 drops the access bits 0x38 and keeps the kind: 0x39 becomes 0x01, 0xB9 becomes
    // 0x81, 0x3A becomes 0x02 and 0x3C becomes 0x04.
    switch (t & 0xC7) {
      case 0x01: {
        ASSERT_EQ(TSLPsetparam(p, names[k], "3"), 0) << names[k];
        int v = 0;
        TSLPgetintcontrol(p, c, &v);
        EXPECT_EQ(v, 3) << names[k];
        break;
      }
      case 0x81: {
        ASSERT_EQ(TSLPsetparam(p, names[k], "7"), 0) << names[k];
        ASSERT_EQ(TSLPgetparam(p, names[k], buf), 0) << names[k];
        // A memory control may come back larger than it was set, so only a lower bound is checked.
        EXPECT_GE(atoi(buf), 7) << names[k];
        break;
      }
      case 0x02: {
        // 0.375 is 3/8, which a double holds exactly, so both the value and its text can be
        // compared for equality.
        ASSERT_EQ(TSLPsetparam(p, names[k], "0.375"), 0) << names[k];
        double v = 0;
        TSLPgetdblcontrol(p, c, &v);
        EXPECT_EQ(v, 0.375) << names[k];
        ASSERT_EQ(TSLPgetparam(p, names[k], buf), 0) << names[k];
        EXPECT_STREQ(buf, "0.375");
        break;
      }
      case 0x04: {
        // The control's own name serves as the value, so text left over from another control
        // cannot pass.
        ASSERT_EQ(TSLPsetparam(p, names[k], names[k]), 0) << names[k];
        ASSERT_EQ(TSLPgetparam(p, names[k], buf), 0) << names[k];
        EXPECT_STREQ(buf, names[k]);
        break;
      }
      default: ADD_FAILURE() << names[k];
    }
  }
}

TEST_F(SlpRegistry, Descriptions) {
  char buf[256];
  ASSERT_EQ(TSLPdescribeparam(12301, 200, buf), 0);
  std::string want = " Bit map describing the SLP algorithm(s) to be used";
  // A description starts with one blank and is padded with blanks to 80 characters.
  want.resize(80, ' ');
  EXPECT_EQ(std::string(buf), want);
  ASSERT_EQ(TSLPdescribeparam(12301, 10, buf), 0);
  // The length includes the closing null, so 10 leaves room for 9 characters.
  EXPECT_EQ(std::string(buf), want.substr(0, 9));
  ASSERT_EQ(TSLPdescribeparam(101014, 200, buf), 0);
  want = "Knitro:  Maximum number of iterations before termination";
  EXPECT_EQ(std::string(buf).substr(0, want.size()), want);
  // The prefix "Knitro: " has 8 characters and comes before the full padded field, whose own
  // leading blank makes the second blank after the colon.
  EXPECT_EQ(strlen(buf), 8 + 80u);
  for (int code : {22001, 12800, 12601, 99999}) {
    // The old content shows that a code without text empties the buffer and does not leave it
    // untouched.
    strcpy(buf, "x");
    ASSERT_EQ(TSLPdescribeparam(code, 200, buf), 0);
    EXPECT_STREQ(buf, "") << code;
  }
  ASSERT_EQ(TSLPdescribeparam(12039, 200, buf), 0);
  EXPECT_EQ(std::string(buf), std::string(80, ' '));
  /* a long text keeps its length */
  ASSERT_EQ(TSLPdescribeparam(12333, 256, buf), 0);
  EXPECT_GT(strlen(buf), 80u);
  EXPECT_EQ(buf[strlen(buf) - 1], ' ');
  /* the two texts the names call for */
  ASSERT_EQ(TSLPdescribeparam(12089, 200, buf), 0);
  EXPECT_EQ(std::string(buf).substr(0, 35), " Status of the optimization process");
}

/* Codes of real parameters that have no description at all. */
static bool has_no_description(int code) {
  static const int listed[] = {12062, 12082, 12083, 12091, 12117, 12174,
                               12175, 12176, 12305, 12313, 12503};
  for (int c : listed)
    if (c == code) return true;
  return (code >= 12601 && code <= 12614) || (code >= 12801 && code <= 12837);
}

/* Every row of both tables handed out to hosts, walked as a host would:
 * each control and attribute describes itself in one line of words (or,
 * for an internal one, a line of blanks); markers, alias rows and the
 * parameters without text give the empty string. */
TEST_F(SlpRegistry, EveryParameterIsDescribed) {
  const int *codes, *types;
  const char *const *names;
  char buf[512];
  for (auto get : {TSLPgetcalist, TSLPgetKTRcalist}) {
    ASSERT_EQ(get(&codes, &names, &types), 0);
    for (int n = 1; codes[n]; ++n) {
      ASSERT_EQ(TSLPdescribeparam(codes[n], sizeof buf, buf), 0) << names[n];
      std::string text = buf;
      // Knitro codes also lie above 20000, so they must be told apart before the alias test below,
      // which would otherwise take them for alias rows.
      bool knitro = codes[n] > 100000;
      if (knitro && text.compare(0, 8, "Knitro: ") == 0) text.erase(0, 8);
      if (types[n] == 0 || (codes[n] >= 20000 && !knitro) || has_no_description(codes[n])) {
        EXPECT_EQ(text, "") << names[n];
        continue;
      }
      if (text.size() < 80) {
        ADD_FAILURE() << names[n] << ": \"" << text << "\"";
        // Leaving here keeps the checks below from indexing into a text that is too short.
        continue;
      }
      EXPECT_EQ(text[0], ' ') << names[n];
      EXPECT_EQ(text.find('\n'), std::string::npos) << names[n];
      // An all-blank line is accepted only for class 0x200; any other text must have exactly one
      // leading blank.
      if (text.find_first_not_of(' ') == std::string::npos)
        EXPECT_TRUE(types[n] & 0x200) << names[n] << ": a blank description marks an internal parameter";
      else
        EXPECT_NE(text[1], ' ') << names[n];
    }
  }
}

TEST_F(SlpRegistry, QuotedDescriptionsComeBackExactly) {
  // The words are compared letter by letter, so their spelling here must match the table as it
  // stands.
  const struct { int code; const char *words; } cases[] = {
      {11993, "Number of variables set as explore delta variables"},
      {11994, "Number of variables set as stepwise variables"},
      {11995, "Number of variables set as grid variables"},
      {11999, "Number of model rows in the original problem as loaded by the uiser"},
      {12352, "Solver library selection. -1: auto, 0 TSLP, 1 Knitro"},
      {12451, "MPS file: name of the character variable set to use"},
      {12722, "Net objective as calculated by valdiation"},
      {101051, "Number of distinct feasible points to save to KNITRO_mspoints.log"},
  };
  char buf[512];
  for (auto &c : cases) {
    ASSERT_EQ(TSLPdescribeparam(c.code, sizeof buf, buf), 0);
    std::string want = std::string(" ") + c.words;
    want.resize(80, ' ');
    // The prefix goes on after the padding, which makes 88 characters in all.
    if (c.code > 100000) want = "Knitro: " + want;
    EXPECT_EQ(std::string(buf), want) << c.code;
  }
}

TEST_F(SlpRegistry, Dumps) {
  TSLPprob p = make_slp(make_lp(2, 1));
  record(p);
  char *text = nullptr;
  ASSERT_EQ(TSLPdumpcontrols(p), 0);
  ASSERT_EQ(TSLPdumpattributes(p), 0);
  size_t before = msgs.size();
  ASSERT_EQ(TSLPdumpcontrols_tostring(p, &text), 0);
  ASSERT_NE(text, nullptr);
  // A new problem has no control away from its default, so the string is empty but not null.
  EXPECT_STREQ(text, "");
  // With a null problem the call succeeds and sets the pointer to null; the test does this between
  // its string dumps.
  ASSERT_EQ(TSLPdumpcontrols_tostring(nullptr, &text), 0);
  EXPECT_EQ(text, nullptr);
  TSLPsetintcontrol(p, 12301, 170);
  TSLPsetintcontrol(p, TSLP_LOG, 2);
  TSLPsetintcontrol(p, TSLP_TRACE_TRNS, 1);
  ASSERT_EQ(TSLPdumpcontrols_tostring(p, &text), 0);
  // Only changed controls appear, joined by a comma and a blank. TSLP_TRACE_TRNS was set as well
  // but is left out, here and in the message dump below.
  EXPECT_STREQ(text, "vltnlp.TSLP_ALGORITHM=170, vltnlp.TSLP_LOG=2");
  TSLPdumpcontrols_tostring(nullptr, &text);
  TSLPsetintcontrol(p, TSLP_EXTRACVS, 20);
  ASSERT_EQ(TSLPdumpcontrols_tostring(p, &text), 0);
  // The string shows this control under TSLP_MEMORYSTART, while the message dump below prints
  // TSLP_EXTRACVS.
  EXPECT_NE(std::string(text).find("vltnlp.TSLP_MEMORYSTART=20"), std::string::npos);
  TSLPdumpcontrols_tostring(nullptr, &text);
  TSLPsetdblcontrol(p, TSLP_CTOL, 0.5);
  // Cleared so that the list compared below holds the lines of this one dump. The order counts
  // too: integer controls come before double ones.
  msgs.clear();
  ASSERT_EQ(TSLPdumpcontrols(p), 0);
  std::vector<std::string> lines;
  for (auto &m : msgs) lines.push_back(m.text);
  std::vector<std::string> expected = {"TSLP_ALGORITHM = 170", "TSLP_LOG = 2",
                                       "TSLP_EXTRACVS = 20", "TSLP_CTOL = 0.5"};
  EXPECT_EQ(lines, expected);
  for (auto &m : msgs) EXPECT_EQ(m.type, 0);
  msgs.clear();
  // Written straight into the attribute's storage. At -1 the dump leaves the attribute out; at 0
  // it prints it.
  slp_ia(p, TSLP_SOLVERSELECTED) = -1;
  ASSERT_EQ(TSLPdumpattributes(p), 0);
  for (auto &m : msgs) EXPECT_EQ(m.text.find("TSLP_SOLVERSELECTED"), std::string::npos);
  slp_ia(p, TSLP_SOLVERSELECTED) = 0;
  msgs.clear();
  ASSERT_EQ(TSLPdumpattributes(p), 0);
  bool found = false;
  for (auto &m : msgs) found |= m.text == "TSLP_SOLVERSELECTED = 0";
  EXPECT_TRUE(found);
  (void)before;
  EXPECT_EQ(TSLPdumpcontrols(nullptr), 32);
}
