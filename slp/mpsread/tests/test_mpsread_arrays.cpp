/* The reader's read arrays are managed arrays of the problem: the memory
 * report shows them while a file is read (asked from the message callback
 * in the middle of the read), parallel arrays grow together past their
 * first size, and after every read, successful or failed, none is left. */
#include "mpsread_fixture.h"

#include <cstdio>
#include <map>

namespace {

struct report_line { int size; unsigned used, max; };
using report = std::map<std::string, report_line>;

/* The lines of the memory report by array name. */
report parse(const std::vector<std::string> &lines) {
  report r;
  for (const std::string &l : lines) {
    char name[16] = "";
    report_line e{};
    if (sscanf(l.c_str(), "%8s %d %u %u", name, &e.size, &e.used, &e.max) == 4) r[name] = e;
  }
  return r;
}

class MpsReadArrays : public MpsReadTest {
 protected:
  std::string trigger;          /* a message that asks for the report */
  std::vector<std::string> during;
  bool reporting = false;

  static void watch(TSLPprob p, void *data, const char *text, int len, int type) {
    auto &t = *(MpsReadArrays *)data;
    if (type < 0 || !text) return;
    std::string m(text, (size_t)len);
    if (t.reporting) {
      t.during.push_back(m);
      return;
    }
    t.msgs.push_back(m);
    if (!t.trigger.empty() && m.find(t.trigger) != std::string::npos && t.during.empty()) {
      t.reporting = true;
      TSLPprintmemory(p);
      t.reporting = false;
    }
  }
  void SetUp() override {
    MpsReadTest::SetUp();
    ASSERT_EQ(TSLPsetcbmessage(p, watch, this), 0);
  }
  report now() {
    std::vector<std::string> lines;
    reporting = true;
    during.clear();
    TSLPprintmemory(p);
    reporting = false;
    lines.swap(during);
    return parse(lines);
  }
  int read_watched(const std::string &name, const std::string &text, const char *when) {
    trigger = when;
    during.clear();
    msgs.clear();
    return TSLPreadprob(p, file(name, text).c_str(), "");
  }
};

const char *kReadArrays[] = {"UPSType", "UPSValue", "TempStr", "CoefCol", "CoefRow", "CoefStak",
                             "rpCVs", "rpUnks", "rpUnkTyp", "rpUnkVal", "rphCVs", "rphUnks",
                             "rpMarks", "rpVars", "rpVarsBM", "rpVarsIV"};

bool any_read_array(const report &r) {
  for (auto &e : r)
    if (e.first.compare(0, 2, "rp") == 0 || e.first == "UPSType" || e.first == "UPSValue" ||
        e.first == "TempStr" || (e.first.compare(0, 4, "Coef") == 0 && e.first != "Coef"))
      return true;
  return false;
}

/* n columns, each with a formula coefficient in its own row, one
 * character variable and an initial value. */
std::string file_with(int n) {
  std::string rows, cols, rhs;
  for (int k = 1; k <= n; ++k) {
    std::string r = "r" + std::to_string(k), x = "x" + std::to_string(k);
    rows += " L  " + r + "\n";
    cols += "    " + x + "  obj  1.0\n    " + x + "  " + r + "  = " + x + " ^ 2 + w\n";
    rhs += "    RHS  " + r + "  10\n";
  }
  return "NAME t\nROWS\n N  obj\n" + rows + "COLUMNS\n" + cols + "RHS\n" + rhs +
         "SLPDATA\n CV CVSET  lab  some text\n IV IVSET  x1  3\nENDATA";
}

TEST_F(MpsReadArrays, ShownWhileReadingAndGoneAfter) {
  ASSERT_TRUE(any_read_array(parse({"rpVars      4              2           1000"})));
  /* the statistics come once everything is collected and resolved */
  ASSERT_EQ(read_watched("small.mps", file_with(3), "Statistics"), 0);
  EXPECT_FALSE(said("no problem read"));
  report r = parse(during);
  for (const char *a : kReadArrays) EXPECT_TRUE(r.count(a)) << a << " not in the report";
  EXPECT_EQ(r["TempStr"].size, 1);
  EXPECT_EQ(r["UPSValue"].size, 8);
  EXPECT_EQ(r["CoefCol"].used, 3u);
  EXPECT_EQ(r["rpCVs"].used, 2u);      /* position 0 and "lab" */
  EXPECT_EQ(r["rpVars"].used, 5u);     /* position 0, x1..x3 and the new column w */
  EXPECT_EQ(r["UPSType"].max, 10000u);
  EXPECT_FALSE(any_read_array(now()));
  /* the read itself is whole */
  EXPECT_EQ(coef("r2", "x2"), "x2 ^ 2 + w");
  EXPECT_EQ(var("x1")->iv, 3);
}

TEST_F(MpsReadArrays, ParallelArraysGrowTogether) {
  ASSERT_EQ(read_watched("large.mps", file_with(1500), "Statistics"), 0);
  report r = parse(during);
  EXPECT_EQ(r["CoefCol"].used, 1500u);
  EXPECT_GT(r["UPSType"].max, 10000u);
  EXPECT_GE(r["UPSType"].max, r["UPSType"].used);
  EXPECT_EQ(r["UPSType"].max, r["UPSValue"].max);
  EXPECT_EQ(r["rpVars"].max, r["rpVarsIV"].max);
  EXPECT_FALSE(any_read_array(now()));
  int n = 0;
  ASSERT_EQ(TSLPgetcoefs(p, &n, nullptr, nullptr), 0);
  EXPECT_EQ(n, 1500);
}

TEST_F(MpsReadArrays, FailedReadsLeaveNone) {
  struct Case { const char *name, *text, *when; };
  const Case cases[] = {
      {"unknown function",
       "NAME t\nROWS\n N  obj\n L  r1\nCOLUMNS\n    x  r1  1.0\n    x  r1  = nosuch ( x )\n"
       "RHS\n    RHS  r1  1\nENDATA",
       "unrecognised function"},
      {"optimizer error", "NAME t\nROWS\n N  obj\n L  r1\nCOLUMNS\n    x  r9  1.0\nENDATA", ""},
      {"missing file", nullptr, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.text) {
      read_watched("bad.mps", c.text, c.when);
    } else {
      msgs.clear();
      TSLPreadprob(p, "/nonexistent/dir/none.mps", "");
    }
    if (*c.when) { EXPECT_TRUE(parse(during).count("UPSType")); }
    EXPECT_FALSE(any_read_array(now()));
  }
  /* the problem reads a file again afterwards */
  ASSERT_EQ(read_watched("again.mps", file_with(2), ""), 0);
  EXPECT_EQ(coef("r1", "x1"), "x1 ^ 2 + w");
}

}  // namespace
