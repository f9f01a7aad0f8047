/* Fixed-format MPS: names with blanks read by their columns, to the same
 * problem as the free-format twin of the file (names with '_' for the
 * blanks); the public LP forplan against its published optimum and a free
 * twin written by a Python script that cuts the file at its columns;
 * control MPSFORMAT (8137): free only, fixed only, and by default free
 * format with a fall back to fixed, said at OUTPUTLOG 2. */
#include "test_paths.h"
#include "trns_test_util.h"
#include "trns_revise.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

const std::string kForplanPath = std::string(VORLA_SOURCE_DIR) + "/optimizer/tests/data/forplan.mps.gz";
const char *const kForplan = kForplanPath.c_str();

void write_file(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

/* One fixed-format data line: type, name, name, number, name, number at
 * columns 2, 5, 15, 25, 40 and 50. */
std::string fixedLine(const char *t, const char *a, const char *b, const char *v,
                      const char *c = "", const char *w = "") {
  char buf[128];
  snprintf(buf, sizeof buf, " %-2s %-8s  %-8s  %12s   %-8s  %12s", t, a, b, v, c, w);
  std::string s = buf;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s + "\n";
}

/* A small MIP whose row, column and set names hold blanks, and a column
 * named like a number ("123"), free on both sides; the marker lines as
 * given (by default the marker named MARKER, its 'MARKER' word and kind
 * after the column name's field). */
const char *kMarkerLine = "    MARKER                 'MARKER'                 ";

std::string smallFixed(const char *marker = kMarkerLine, const char *z = "Z",
                       const char *number = "123") {
  return "NAME          SMALL\n"
         "ROWS\n" +
         fixedLine("N", "COST ALL", "", "") + fixedLine("L", "LIM 1", "", "") +
         fixedLine("G", "LIM 2", "", "") + fixedLine("E", "BAL A", "", "") +
         "COLUMNS\n" +
         fixedLine("", "X 1", "COST ALL", "1.", "LIM 1", "2.") +
         fixedLine("", "X 1", "LIM 2", "1.") + marker + "'INTORG'\n" +
         fixedLine("", "Y 2", "COST ALL", "-3.", "LIM 1", "1.") +
         fixedLine("", "Y 2", "BAL A", "1.") + marker + "'INTEND'\n" +
         fixedLine("", z, "COST ALL", "-1.", "BAL A", "1.") +
         fixedLine("", number, "COST ALL", "1.", "LIM 2", "1.") +
         "RHS\n" + fixedLine("", "RHS 1", "LIM 1", "10.", "LIM 2", "2.") +
         fixedLine("", "RHS 1", "BAL A", "4.") + "RANGES\n" +
         fixedLine("", "RNG 1", "LIM 1", "4.") + "BOUNDS\n" +
         fixedLine("UP", "BND 1", "X 1", "8.") + fixedLine("UP", "BND 1", "Y 2", "3.") +
         fixedLine("UP", "BND 1", z, "5.5") + fixedLine("FR", "BND 1", number, "") +
         "ENDATA\n";
}

std::string underscored(std::string s) {
  for (char &c : s)
    if (c == ' ') c = '_';
  return s;
}

std::string smallFree(const std::string &z = "Z", const std::string &number = "123") {
  return "NAME SMALL\nROWS\n N COST_ALL\n L LIM_1\n G LIM_2\n E BAL_A\nCOLUMNS\n"
         " X_1 COST_ALL 1 LIM_1 2\n X_1 LIM_2 1\n M 'MARKER' 'INTORG'\n"
         " Y_2 COST_ALL -3 LIM_1 1\n Y_2 BAL_A 1\n M 'MARKER' 'INTEND'\n " +
         z + " COST_ALL -1 BAL_A 1\n " + number + " COST_ALL 1 LIM_2 1\n"
         "RHS\n RHS_1 LIM_1 10 LIM_2 2\n RHS_1 BAL_A 4\nRANGES\n RNG_1 LIM_1 4\n"
         "BOUNDS\n UP BND_1 X_1 8\n UP BND_1 Y_2 3\n UP BND_1 " + z + " 5.5\n FR BND_1 " +
         number + "\nENDATA\n";
}

/* Everything a read puts into the problem, names with '_' for blanks. */
struct ProblemImage {
  std::vector<char> rowtype, coltype;
  std::vector<double> rhs, range, obj, lb, ub, value;
  std::vector<int> start, index;
  std::vector<std::string> rownames, colnames;
  bool operator==(const ProblemImage &o) const {
    return rowtype == o.rowtype && coltype == o.coltype && rhs == o.rhs && range == o.range &&
           obj == o.obj && lb == o.lb && ub == o.ub && value == o.value && start == o.start &&
           index == o.index && rownames == o.rownames && colnames == o.colnames;
  }
};

std::vector<std::string> names(TRNSprob p, int type, int n) {
  int len = 0;
  if (n == 0) return {};
  EXPECT_EQ(TRNSgetnamelist(p, type, nullptr, 0, &len, 0, n - 1), 0);
  std::string buf(len + 1, '\0');
  EXPECT_EQ(TRNSgetnamelist(p, type, &buf[0], len + 1, &len, 0, n - 1), 0);
  std::vector<std::string> out;
  for (size_t at = 0; out.size() < (size_t)n; at += out.back().size() + 1)
    out.push_back(underscored(buf.c_str() + at));
  return out;
}

ProblemImage image(TRNSprob p) {
  ProblemImage m;
  int nr = 0, nc = 0, nz = 0;
  TRNSgetintattrib(p, TRNS_ROWS, &nr);
  TRNSgetintattrib(p, TRNS_COLS, &nc);
  m.rowtype.resize(nr);
  m.rhs.resize(nr);
  m.range.resize(nr);
  m.coltype.resize(nc);
  m.obj.resize(nc);
  m.lb.resize(nc);
  m.ub.resize(nc);
  m.start.resize(nc + 1);
  if (nr) {
    EXPECT_EQ(TRNSgetrowtype(p, m.rowtype.data(), 0, nr - 1), 0);
    EXPECT_EQ(TRNSgetrhs(p, m.rhs.data(), 0, nr - 1), 0);
    EXPECT_EQ(TRNSgetrhsrange(p, m.range.data(), 0, nr - 1), 0);
  }
  if (nc) {
    EXPECT_EQ(TRNSgetcoltype(p, m.coltype.data(), 0, nc - 1), 0);
    EXPECT_EQ(TRNSgetobj(p, m.obj.data(), 0, nc - 1), 0);
    EXPECT_EQ(TRNSgetlb(p, m.lb.data(), 0, nc - 1), 0);
    EXPECT_EQ(TRNSgetub(p, m.ub.data(), 0, nc - 1), 0);
    EXPECT_EQ(TRNSgetcols(p, nullptr, nullptr, nullptr, 0, &nz, 0, nc - 1), 0);
    m.index.resize(nz);
    m.value.resize(nz);
    EXPECT_EQ(TRNSgetcols(p, m.start.data(), m.index.data(), m.value.data(), nz, &nz, 0,
                          nc - 1), 0);
  }
  m.rownames = names(p, 1, nr);
  m.colnames = names(p, 2, nc);
  return m;
}

std::vector<std::string> said;

void collect(TRNSprob, void *, const char *text, int len, int) {
  said.emplace_back(text, len);
}

bool saidHas(const std::string &what) {
  for (const std::string &s : said)
    if (s.find(what) != std::string::npos) return true;
  return false;
}

class TrnsMpsFixed : public TrnsTest {
 protected:
  std::string dir = trns_tempdir();
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
    TrnsTest::TearDown();
  }
  std::string file(const char *name, const std::string &text) {
    std::string f = dir + "/" + name;
    write_file(f, text);
    return f;
  }
  double lpObjective() {
    EXPECT_EQ(TRNSlpoptimize(p, ""), 0);
    return dblattr(TRNS_LPOBJVAL);
  }
};

}  // namespace

TEST_F(TrnsMpsFixed, NamesWithBlanksReadToTheFreeTwin) {
  std::string fixed = file("small.mps", smallFixed()), free = file("twin.mps", smallFree());
  ASSERT_EQ(TRNSreadprob(p, free.c_str(), ""), 0) << lasterror();
  ProblemImage twin = image(p);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  double twinOpt = dblattr(TRNS_MIPOBJVAL);
  /* by default (detected) and with fixed format asked for */
  for (int format : {0, 2}) {
    SCOPED_TRACE(format);
    ASSERT_EQ(TRNSsetintcontrol(p, TRNS_MPSFORMAT, format), 0);
    ASSERT_EQ(TRNSreadprob(p, fixed.c_str(), ""), 0) << lasterror();
    ProblemImage read = image(p);
    EXPECT_TRUE(read == twin);
    EXPECT_EQ(read.colnames[3], "123");
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
    EXPECT_DOUBLE_EQ(dblattr(TRNS_MIPOBJVAL), twinOpt);
  }
  /* the free twin read in fixed format is refused, not misread */
  ASSERT_EQ(TRNSreadprob(p, free.c_str(), ""), TRNS_ERR_FORMAT);
}

TEST_F(TrnsMpsFixed, FreeFormatOnlyRefusesNamesWithBlanks) {
  std::string fixed = file("small.mps", smallFixed());
  ASSERT_EQ(TRNSsetintcontrol(p, TRNS_MPSFORMAT, 1), 0);
  EXPECT_EQ(TRNSreadprob(p, fixed.c_str(), ""), TRNS_ERR_FORMAT);
  EXPECT_NE(lasterror().find("line 3: ROWS line needs a type and a name"), std::string::npos)
      << lasterror();
}

TEST_F(TrnsMpsFixed, FaultsOfFixedLinesNameTheirLine) {
  /* the line "    X 1       LIM 1              1.5" with one character
   * set (at its index from 0) */
  struct Case {
    const char *what;
    size_t at;
    char c;
    const char *message;
  } cases[] = {
      {"text in a gap", 12, 'Z', "line 8: text between the fields"},
      {"a tab", 7, '\t', "line 8: a tab in a fixed-format line"},
      {"beyond column 61", 61, '9', "line 8: text beyond column 61"},
      {"a type in COLUMNS", 1, 'X', "line 8: field 1 is not used"},
      {"a number with a blank", 34, ' ', "line 8: invalid coefficient '1 5'"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = fixedLine("", "X 1", "LIM 1", "1.5");
    bad.pop_back();
    bad.resize(std::max(bad.size(), c.at + 1), ' ');
    bad[c.at] = c.c;
    bad += '\n';
    std::string text = "NAME          BAD\nROWS\n" + fixedLine("N", "COST ALL", "", "") +
                       fixedLine("L", "LIM 1", "", "") + "COLUMNS\n" +
                       fixedLine("", "X 1", "COST ALL", "1.") + fixedLine("", "X 1", "LIM 1", "2.") +
                       bad + "ENDATA\n";
    ASSERT_EQ(TRNSsetintcontrol(p, TRNS_MPSFORMAT, 2), 0);
    EXPECT_EQ(TRNSreadprob(p, file("bad.mps", text).c_str(), ""), TRNS_ERR_FORMAT);
    EXPECT_NE(lasterror().find(c.message), std::string::npos) << lasterror();
  }
}

TEST_F(TrnsMpsFixed, DetectionSaysWhichFormatReadTheFile) {
  std::string fixed = file("small.mps", smallFixed()), free = file("twin.mps", smallFree());
  said.clear();
  ASSERT_EQ(TRNSaddcbmessage(p, collect, nullptr, 0), 0);
  ASSERT_EQ(TRNSsetintcontrol(p, TRNS_OUTPUTLOG, 1), 0);
  ASSERT_EQ(TRNSreadprob(p, fixed.c_str(), ""), 0);
  EXPECT_TRUE(said.empty());  /* at the default output level */
  ASSERT_EQ(TRNSsetintcontrol(p, TRNS_OUTPUTLOG, 2), 0);
  ASSERT_EQ(TRNSreadprob(p, fixed.c_str(), ""), 0);
  EXPECT_TRUE(saidHas("read as fixed-format MPS, not free-format MPS (line 3:"));
  ASSERT_EQ(TRNSreadprob(p, free.c_str(), ""), 0);
  EXPECT_TRUE(saidHas("twin.mps: read as free-format MPS"));
  /* a file neither format reads reports the fault of the read that got
   * further: here free format's */
  std::string bad = file("bad.mps", "NAME x\nROWS\n N obj\nCOLUMNS\n x obj 1\n y obj 1\n"
                                    " x obj 2\nENDATA\n");
  EXPECT_EQ(TRNSreadprob(p, bad.c_str(), ""), TRNS_ERR_FORMAT);
  EXPECT_NE(lasterror().find("line 7: column 'x' is not contiguous"), std::string::npos)
      << lasterror();
  /* and here fixed format's, marked as such */
  std::string text = smallFixed();
  text.replace(text.find("RNG 1     LIM 1"), 15, "RNG 1     LIM 9");
  EXPECT_EQ(TRNSreadprob(p, file("bad2.mps", text).c_str(), ""), TRNS_ERR_FORMAT);
  EXPECT_NE(lasterror().find("unknown row 'LIM 9' (fixed-format MPS)"), std::string::npos)
      << lasterror();
}

/* forplan (Netlib) holds names such as "DEDO3 1R"; the twin is cut at the
 * fixed columns by Python, blanks in names turned into '_'. */
TEST_F(TrnsMpsFixed, ForplanReadsToItsFreeTwinAndItsPublishedOptimum) {
  std::string twin = dir + "/forplan_free.mps";
  std::string script =
      "import gzip,sys\n"
      "cols=[(1,3),(4,12),(14,22),(24,36),(39,47),(49,61)]\n"
      "out=[]\n"
      "for raw in gzip.open(sys.argv[1],'rt'):\n"
      "  l=raw.rstrip('\\r\\n')\n"
      "  if not l.strip() or l[0]=='*': continue\n"
      "  if l[0]!=' ': out.append(l.split()[0]+(' FORPLAN' if l.startswith('NAME') else '')); continue\n"
      "  f=[l[a:b].strip() for a,b in cols]\n"
      "  f=[x.replace(' ','_') for x in f if x]\n"
      "  out.append(' '+' '.join(f))\n"
      "open(sys.argv[2],'w').write('\\n'.join(out)+'\\n')\n";
  std::string py = file("twin.py", script);
  std::string cmd = "python3 '" + py + "' '" + kForplan + "' '" + twin + "'";
  ASSERT_EQ(system(cmd.c_str()), 0);
  ASSERT_EQ(TRNSreadprob(p, twin.c_str(), ""), 0) << lasterror();
  ProblemImage free = image(p);
  double freeOpt = lpObjective();
  ASSERT_EQ(TRNSreadprob(p, kForplan, ""), 0) << lasterror();
  EXPECT_EQ(intattr(TRNS_ROWS), 161);
  EXPECT_TRUE(image(p) == free);
  double opt = lpObjective();
  EXPECT_NEAR(opt, -664.21873953, 1e-6 * 664.2);  /* the folder README's optimum */
  EXPECT_DOUBLE_EQ(opt, freeOpt);
  int row = -1;
  ASSERT_EQ(TRNSgetindex(p, 1, "DEDO3 1R", &row), 0);
  EXPECT_GE(row, 0);
  ASSERT_EQ(TRNSsetintcontrol(p, TRNS_MPSFORMAT, 1), 0);
  EXPECT_EQ(TRNSreadprob(p, kForplan, ""), TRNS_ERR_FORMAT);
  EXPECT_NE(lasterror().find("ROWS line needs a type and a name"), std::string::npos);
}

namespace {

/* glpsol's optimum of an MPS file read in the format given ("--mps" fixed,
 * "--freemps" free); false when glpsol read no optimum. */
bool glpsolOptimum(const std::string &dir, const std::string &path, const char *format,
                   double *obj) {
  std::string out = dir + "/glpsol.out";
  std::string cmd = std::string("glpsol ") + format + " '" + path + "' -o '" + out +
                    "' >/dev/null 2>&1";
  if (system(cmd.c_str()) != 0) return false;
  std::ifstream in(out);
  std::string line;
  bool optimal = false, found = false;
  while (std::getline(in, line)) {
    if (line.find("Status:") == 0) optimal = line.find("OPTIMAL") != std::string::npos;
    size_t eq = line.find(" = ");
    if (line.find("Objective:") == 0 && eq != std::string::npos)
      found = sscanf(line.c_str() + eq + 3, "%lf", obj) == 1;
  }
  return optimal && found;
}

}  // namespace

/* A marker line whose marker name holds a blank, as fixed format allows,
 * read in fixed format (asked for, and detected) to the same problem as
 * the free twin; glpsol reads both files to the same optimum as we do. */
TEST_F(TrnsMpsFixed, MarkersWithBlanksReadToTheFreeTwin) {
  const char *marker = "    MARK  1   'MARKER'                 ";
  struct Case {
    const char *what;
    std::string fixed, free;
  } cases[] = {
      {"markers with a blank", smallFixed(marker), smallFree()},
      {"markers, rows, columns and bounds with blanks", smallFixed(marker, "Z 3", "12 3"),
       smallFree("Z_3", "12_3")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string fixed = file("marks.mps", c.fixed), free = file("marks_free.mps", c.free);
    ASSERT_EQ(TRNSsetintcontrol(p, TRNS_MPSFORMAT, 1), 0);
    ASSERT_EQ(TRNSreadprob(p, free.c_str(), ""), 0) << lasterror();
    ProblemImage twin = image(p);
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
    double twinOpt = dblattr(TRNS_MIPOBJVAL);
    double glpFixed = 0, glpFree = 0;
    ASSERT_TRUE(glpsolOptimum(dir, fixed, "--mps", &glpFixed)) << "glpsol is the oracle";
    ASSERT_TRUE(glpsolOptimum(dir, free, "--freemps", &glpFree));
    EXPECT_NEAR(glpFixed, glpFree, 1e-9);
    EXPECT_NEAR(twinOpt, glpFree, 1e-7);
    for (int format : {0, 2}) {
      SCOPED_TRACE(format);
      ASSERT_EQ(TRNSsetintcontrol(p, TRNS_MPSFORMAT, format), 0);
      ASSERT_EQ(TRNSreadprob(p, fixed.c_str(), ""), 0) << lasterror();
      ProblemImage read = image(p);
      EXPECT_TRUE(read == twin);
      EXPECT_EQ(read.coltype[1], 'I');
      ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
      EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), glpFixed, 1e-7);
    }
  }
}
