/* State files: a saved problem restores with its matrix, names,
 * controls, basis, solutions and directives; broken files are refused and
 * leave the problem as it was. */
#include "trns_test_util.h"
#include "trns_revise.h"

#include <cmath>
#include <fstream>

static void write_file(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

static std::string read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

class TrnsStateTest : public TrnsTest {
 protected:
  std::string dir = trns_tempdir();
  std::string base = dir + "/st";
  /* p0033 solved as a MIP, with a changed control and a directive. */
  void solvedP0033() {
    ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0033.mps", ""), 0);
    ASSERT_EQ(TRNSsetprobname(p, base.c_str()), 0);
    ASSERT_EQ(TRNSsetintcontrol(p, TRNS_MAXNODE, 777), 0);
    int ent[] = {3}, prio[] = {4};
    ASSERT_EQ(TRNSloaddirs(p, 1, ent, prio, "U", nullptr, nullptr), 0);
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  }
};

TEST_F(TrnsStateTest, RestoreGivesBackTheSavedState) {
  solvedP0033();
  ASSERT_EQ(TRNSsave(p), 0) << lasterror();
  std::string saved = read_file(base + ".svf");
  int n = intattr(TRNS_COLS), m = intattr(TRNS_ROWS);
  std::vector<double> x(n), y(n);
  std::vector<int> rs(m), cs(n), rs2(m), cs2(n);
  ASSERT_EQ(TRNSgetmipsol(p, x.data(), nullptr), 0);
  ASSERT_EQ(TRNSgetbasis(p, rs.data(), cs.data()), 0);

  TRNSprob q;
  ASSERT_EQ(TRNScreateprob(&q), 0);
  ASSERT_EQ(TRNSrestore(q, (base + ".svf").c_str(), ""), 0);
  int v = 0;
  TRNSgetintattrib(q, TRNS_MIPSTATUS, &v);
  EXPECT_EQ(v, TRNS_MIP_OPTIMAL);
  TRNSgetintcontrol(q, TRNS_MAXNODE, &v);
  EXPECT_EQ(v, 777);
  ASSERT_EQ(TRNSgetmipsol(q, y.data(), nullptr), 0);
  EXPECT_EQ(x, y);
  ASSERT_EQ(TRNSgetbasis(q, rs2.data(), cs2.data()), 0);
  EXPECT_EQ(rs, rs2);
  EXPECT_EQ(cs, cs2);
  char name[64];
  ASSERT_EQ(TRNSgetnames(q, 2, name, sizeof name, nullptr, 0, 0), 0);
  EXPECT_STREQ(name, "C157");
  /* Saving the restored problem (under the same name) gives the same file. */
  ASSERT_EQ(TRNSsetprobname(q, base.c_str()), 0);
  ASSERT_EQ(TRNSsave(q), 0);
  EXPECT_EQ(read_file(base + ".svf"), saved);
  /* And it solves as before. */
  ASSERT_EQ(TRNSmipoptimize(q, ""), 0);
  double obj = 0;
  TRNSgetdblattrib(q, TRNS_MIPOBJVAL, &obj);
  EXPECT_EQ(obj, 3089);
  TRNSdestroyprob(q);
}

TEST_F(TrnsStateTest, BrokenFilesAreRefusedAndChangeNothing) {
  solvedP0033();
  ASSERT_EQ(TRNSsave(p), 0);
  std::string good = read_file(base + ".svf");
  auto replaced = [&](const std::string &from, const std::string &to) {
    std::string s = good;
    size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
  };
  const std::pair<const char *, std::string> cases[] = {
      {"empty", ""},
      {"truncated early", good.substr(0, good.size() / 10)},
      {"truncated late", good.substr(0, good.size() * 9 / 10)},
      {"no END", good.substr(0, good.rfind("END"))},
      {"text after END", good + "X\n"},
      {"wrong header", replaced("TRNSSTATE 1", "TRNSSTATE 2")},
      {"more columns than given", replaced("SIZE 33 ", "SIZE 34 ")},
      {"fewer rows than given", replaced("SIZE 33 16 ", "SIZE 33 15 ")},
      {"wrong name count", replaced("NAMES 2 33", "NAMES 2 32")},
      {"unknown control", replaced("CONTROLS", "CONTROLS 1 99999 I 1\nX")},
      {"bad row type", replaced("\nR L", "\nR Q")},
      {"huge count", replaced("SIZE 33 ", "SIZE 2000000000 ")},
      {"text past the end", replaced("NAME ", "NAME 99999")},
  };
  std::string file = dir + "/bad.svf";
  for (const auto &c : cases) {
    write_file(file, c.second);
    EXPECT_EQ(TRNSrestore(p, file.c_str(), ""), TRNS_ERR_FORMAT) << c.first;
    EXPECT_FALSE(lasterror().empty()) << c.first;
    EXPECT_EQ(intattr(TRNS_COLS), 33) << c.first;
    EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL) << c.first;
  }
  EXPECT_EQ(TRNSrestore(p, (dir + "/none.svf").c_str(), ""), TRNS_ERR_FILE);
  /* The intact file still restores. */
  write_file(file, good);
  EXPECT_EQ(TRNSrestore(p, file.c_str(), ""), 0) << lasterror();
}

TEST_F(TrnsStateTest, UnsolvedProblemRoundTrips) {
  TrnsDense d{2, 1, {'G'}, {4}, {1, 2}, {0, -1}, {5, 1e20}, {1, 1}};
  ASSERT_EQ(d.load(p), 0);
  ASSERT_EQ(TRNSsetprobname(p, base.c_str()), 0);
  ASSERT_EQ(TRNSsave(p), 0) << lasterror();
  TRNSprob q;
  ASSERT_EQ(TRNScreateprob(&q), 0);
  ASSERT_EQ(TRNSrestore(q, (base + ".svf").c_str(), nullptr), 0);
  double ub[2], x[2];
  ASSERT_EQ(TRNSgetub(q, ub, 0, 1), 0);
  EXPECT_EQ(ub[1], 1e20);
  EXPECT_EQ(TRNSgetlpsol(q, x, nullptr, nullptr, nullptr), TRNS_ERR_NOSOL);
  TRNSdestroyprob(q);
}

/* A problem with a quadratic row: max x + y with x^2 + y^2 <= 4 and
 * x - y <= 1. Its state file keeps the row's matrix, so the restored
 * problem is the saved one (same triplets, same optimum 2 sqrt 2), and
 * saving it again gives the same file. */
TEST_F(TrnsStateTest, QuadraticRowsRoundTrip) {
  const char type[] = {'L', 'L'};
  const double rhs[] = {4, 1}, obj[] = {1, 1}, lb[] = {-10, -10}, ub[] = {10, 10};
  const int start[] = {0, 1, 2}, rows[] = {1, 1};
  const double vals[] = {1, -1};
  const int qrows[] = {0}, nterms[] = {2}, c1[] = {0, 1}, c2[] = {0, 1};
  const double qv[] = {1, 1};
  ASSERT_EQ(TRNSloadqcqp(p, "qc", 2, 2, type, rhs, nullptr, obj, start, nullptr, rows, vals, lb,
                         ub, 0, nullptr, nullptr, nullptr, 1, qrows, nterms, c1, c2, qv),
            0) << lasterror();
  ASSERT_EQ(TRNSchgobjsense(p, -1), 0);
  ASSERT_EQ(TRNSsetprobname(p, base.c_str()), 0);
  ASSERT_EQ(TRNSsave(p), 0) << lasterror();
  std::string saved = read_file(base + ".svf");
  TRNSprob q;
  ASSERT_EQ(TRNScreateprob(&q), 0);
  ASSERT_EQ(TRNSrestore(q, (base + ".svf").c_str(), ""), 0);
  int count = 0, row = -1, nz = 0;
  ASSERT_EQ(TRNSgetqrows(q, &count, nullptr), 0);
  ASSERT_EQ(count, 1);
  ASSERT_EQ(TRNSgetqrows(q, &count, &row), 0);
  EXPECT_EQ(row, 0);
  int k1[4], k2[4];
  double kv[4];
  ASSERT_EQ(TRNSgetqrowqmatrixtriplets(q, 0, &nz, k1, k2, kv), 0);
  ASSERT_EQ(nz, 2);
  EXPECT_EQ(k1[0] + k1[1], 1);
  EXPECT_EQ(kv[0], kv[1]);
  ASSERT_EQ(TRNSsetprobname(q, base.c_str()), 0);
  ASSERT_EQ(TRNSsave(q), 0);
  EXPECT_EQ(read_file(base + ".svf"), saved);
  for (TRNSprob r : {p, q}) {
    ASSERT_EQ(TRNSlpoptimize(r, ""), 0);
    int st = 0;
    double best = 0;
    TRNSgetintattrib(r, TRNS_LPSTATUS, &st);
    TRNSgetdblattrib(r, TRNS_LPOBJVAL, &best);
    EXPECT_EQ(st, TRNS_LP_OPTIMAL);
    EXPECT_NEAR(best, 2 * std::sqrt(2.0), 1e-5);
  }
  TRNSdestroyprob(q);
}

/* Indicator rows, on 1 and on 0, on <= and >= rows: max x + y + 4 b0 +
 * 4 b1 with x + y <= 16 and
 *   x <= 3 when b0 = 1,   y <= 2 when b1 = 0,
 *   x + y >= 15 when b1 = 1,   x - y >= 1 when b0 = 0;
 * the optimum is 20 (b0 = 0, b1 = 1, x = 8.5, y = 7.5); the four rows
 * held always leave no solution. Columns x, y, b0, b1. */
class TrnsStateIndicTest : public TrnsStateTest {
 protected:
  const std::vector<int> rows{0, 1, 2, 3}, cols{2, 3, 3, 2}, senses{1, -1, 1, -1};
  void loadIndicatorModel(TRNSprob r) {
    TrnsDense d{4, 5, {'L', 'L', 'G', 'G', 'L'}, {3, 2, 15, 1, 16}, {1, 1, 4, 4},
                {0, 0, 0, 0}, {10, 10, 1, 1},
                {1, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, -1, 0, 0, 1, 1, 0, 0}};
    const char et[] = {'B', 'B'};
    const int ec[] = {2, 3};
    ASSERT_EQ(d.load(r, 2, et, ec), 0);
    ASSERT_EQ(TRNSchgobjsense(r, -1), 0);
    ASSERT_EQ(TRNSsetindicators(r, 4, rows.data(), cols.data(), senses.data()), 0);
  }
  static std::vector<int> indicatorsOf(TRNSprob r) {
    int n = 0;
    EXPECT_EQ(TRNSgetindicators(r, &n, nullptr, nullptr, nullptr, 0), 0);
    std::vector<int> v(3 * n);
    EXPECT_EQ(TRNSgetindicators(r, &n, v.data(), v.data() + n, v.data() + 2 * n, n), 0);
    return v;
  }
  static double solvedObjective(TRNSprob r, std::vector<double> *x) {
    EXPECT_EQ(TRNSmipoptimize(r, ""), 0);
    int st = 0;
    double obj = 0;
    TRNSgetintattrib(r, TRNS_MIPSTATUS, &st);
    EXPECT_EQ(st, TRNS_MIP_OPTIMAL);
    TRNSgetdblattrib(r, TRNS_MIPOBJVAL, &obj);
    x->assign(4, 0);
    EXPECT_EQ(TRNSgetmipsol(r, x->data(), nullptr), 0);
    return obj;
  }
};

TEST_F(TrnsStateIndicTest, IndicatorRowsRoundTrip) {
  loadIndicatorModel(p);
  ASSERT_EQ(TRNSsetprobname(p, base.c_str()), 0);
  ASSERT_EQ(TRNSsave(p), 0) << lasterror();
  std::string saved = read_file(base + ".svf");
  std::vector<double> direct, restored;
  EXPECT_EQ(solvedObjective(p, &direct), 20);
  EXPECT_NEAR(direct[0], 8.5, 1e-6);

  TRNSprob q;
  ASSERT_EQ(TRNScreateprob(&q), 0);
  ASSERT_EQ(TRNSrestore(q, (base + ".svf").c_str(), ""), 0) << lasterror();
  EXPECT_EQ(indicatorsOf(q), indicatorsOf(p));
  EXPECT_EQ(solvedObjective(q, &restored), 20);
  for (int j = 0; j < 4; ++j) EXPECT_NEAR(restored[j], direct[j], 1e-6) << j;
  /* Saved again (solved now, under the same name), the problem part of
   * the file is the same. */
  ASSERT_EQ(TRNSsetprobname(q, base.c_str()), 0);
  ASSERT_EQ(TRNSsave(q), 0);
  std::string again = read_file(base + ".svf");
  EXPECT_EQ(again.substr(0, again.find("CONTROLS")), saved.substr(0, saved.find("CONTROLS")));
  TRNSdestroyprob(q);
}

/* A broken indicator section is refused like any broken part of the file:
 * the problem keeps what it held, indicators included. */
TEST_F(TrnsStateIndicTest, BrokenIndicatorSectionsAreRefused) {
  loadIndicatorModel(p);
  ASSERT_EQ(TRNSsetprobname(p, base.c_str()), 0);
  ASSERT_EQ(TRNSsave(p), 0) << lasterror();
  std::string good = read_file(base + ".svf");
  const std::string section = "INDICATORS 4\n0 2 1\n1 3 -1\n2 3 1\n3 2 -1\n";
  ASSERT_NE(good.find(section), std::string::npos) << good.substr(0, 600);
  auto with = [&](const std::string &from, const std::string &to) {
    std::string s = good;
    size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
  };
  const std::pair<const char *, std::string> cases[] = {
      {"sense 0", with("1 3 -1\n", "1 3 0\n")},
      {"sense 2", with("1 3 -1\n", "1 3 2\n")},
      {"row out of range", with("3 2 -1\n", "5 2 -1\n")},
      {"column out of range", with("3 2 -1\n", "3 4 -1\n")},
      {"column not integer", with("3 2 -1\n", "3 0 -1\n")},
      {"row given twice", with("3 2 -1\n", "2 2 -1\n")},
      {"more indicators than given", with("INDICATORS 4", "INDICATORS 5")},
      {"section missing", with(section, "")},
      {"section in an older version", with("TRNSSTATE 3", "TRNSSTATE 2")},
      {"unknown version", with("TRNSSTATE 3", "TRNSSTATE 4")},
  };
  std::string file = dir + "/bad.svf";
  for (const auto &c : cases) {
    write_file(file, c.second);
    EXPECT_EQ(TRNSrestore(p, file.c_str(), ""), TRNS_ERR_FORMAT) << c.first;
    EXPECT_FALSE(lasterror().empty()) << c.first;
    EXPECT_EQ(indicatorsOf(p).size(), 12u) << c.first;
  }
}

/* A file of the first version, without the sections added since, restores
 * as it always did, and replaces the indicators the problem had. */
TEST_F(TrnsStateIndicTest, FileOfTheFirstVersionRestores) {
  const std::string one = "0x3ff0000000000000", zero = "0x0000000000000000";
  const std::string v1 =
      "TRNSSTATE 1\nNAME 2:st SENSE 1 OBJRHS " + zero + "\nSIZE 2 1 0 0 0\n"
      "R G 0x4010000000000000 " + zero + "\n"
      "C C " + one + " " + zero + " 0x4014000000000000 " + zero + " 1 0 " + one + "\n"
      "C C 0x4000000000000000 " + zero + " 0x4415af1d78b58c40 " + zero + " 1 0 " + one + "\n"
      "NAMES 1 0\nNAMES 2 0\nNAMES 3 0\nCONTROLS 0\nBASIS 0\n"
      "LPSOL 0 0 " + zero + " 0\nMIPSOL 0 0 " + zero + " " + zero + " 0 0\n"
      "DIRS 0 0 0 0\n\n\nEND\n";
  loadIndicatorModel(p);
  std::string file = dir + "/v1.svf";
  write_file(file, v1);
  ASSERT_EQ(TRNSrestore(p, file.c_str(), ""), 0) << lasterror();
  EXPECT_TRUE(indicatorsOf(p).empty());
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  EXPECT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_OPTIMAL);
  double obj = 0;
  TRNSgetdblattrib(p, TRNS_LPOBJVAL, &obj);
  EXPECT_EQ(obj, 4);
}

/* A marked row switched off afterwards keeps its mark (switched on again,
 * it is an indicator row again): the file keeps the problem as it is and
 * restores it. */
TEST_F(TrnsStateIndicTest, SwitchedOffIndicatorRowRoundTrips) {
  loadIndicatorModel(p);
  int row = 0;
  char off = 'N';
  ASSERT_EQ(TRNSchgrowtype(p, 1, &row, &off), 0);
  ASSERT_EQ(TRNSsetprobname(p, base.c_str()), 0);
  ASSERT_EQ(TRNSsave(p), 0) << lasterror();
  TRNSprob q;
  ASSERT_EQ(TRNScreateprob(&q), 0);
  ASSERT_EQ(TRNSrestore(q, (base + ".svf").c_str(), ""), 0) << lasterror();
  EXPECT_EQ(indicatorsOf(q), indicatorsOf(p));
  char type = 0;
  ASSERT_EQ(TRNSgetrowtype(q, &type, 0, 0), 0);
  EXPECT_EQ(type, 'N');
  std::vector<double> direct, restored;
  EXPECT_EQ(solvedObjective(q, &restored), solvedObjective(p, &direct));
  TRNSdestroyprob(q);
}

/* Every other kind of a problem the file holds (semi-continuous,
 * semi-continuous integer and partial integer columns with their limits,
 * an SOS2 set, a range row, a quadratic objective) restores as saved:
 * saved again the file is the same, and the restored problem solves to
 * the saved one's optimum at the same point. */
TEST_F(TrnsStateTest, SpecialKindsSetsAndQuadraticObjectiveRoundTrip) {
  /* columns s (S), r (R), q (P), a, b, c (an SOS2 by 1, 2, 3) */
  const char type[] = {'L', 'G', 'R'};
  const double rhs[] = {11.5, 2, 3}, range[] = {0, 0, 5};
  const double obj[] = {-1, -1, -1, 1, 2, 3}, lb[] = {0, 0, 0, 0, 0, 0};
  const double ub[] = {6, 5, 7, 4, 4, 4};
  const int start[] = {0, 2, 3, 5, 6, 7, 8}, idx[] = {0, 2, 0, 0, 2, 1, 1, 1};
  const double val[] = {1, 1, 1, 1, -1, 1, 1, 1};
  const int q1[] = {3, 3, 4}, q2[] = {3, 4, 4};
  const double qv[] = {2, 1, 2};
  const char et[] = {'S', 'R', 'P'};
  const int ec[] = {0, 1, 2}, setstart[] = {0, 3}, setcol[] = {3, 4, 5};
  const double limit[] = {2, 1, 3}, ref[] = {1, 2, 3};
  ASSERT_EQ(TRNSloadqglobal(p, "kinds", 6, 3, type, rhs, range, obj, start, nullptr, idx, val,
                            lb, ub, 3, q1, q2, qv, 3, 1, et, ec, limit, "2", setstart, setcol,
                            ref),
            0) << lasterror();
  ASSERT_EQ(TRNSsetprobname(p, base.c_str()), 0);
  ASSERT_EQ(TRNSsave(p), 0) << lasterror();
  std::string saved = read_file(base + ".svf");
  TRNSprob q;
  ASSERT_EQ(TRNScreateprob(&q), 0);
  ASSERT_EQ(TRNSrestore(q, (base + ".svf").c_str(), ""), 0) << lasterror();
  ASSERT_EQ(TRNSsetprobname(q, base.c_str()), 0);
  ASSERT_EQ(TRNSsave(q), 0);
  EXPECT_EQ(read_file(base + ".svf"), saved);
  double best[2];
  std::vector<double> x[2];
  TRNSprob both[2] = {p, q};
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(TRNSmipoptimize(both[k], ""), 0);
    int st = 0;
    TRNSgetintattrib(both[k], TRNS_MIPSTATUS, &st);
    EXPECT_EQ(st, TRNS_MIP_OPTIMAL) << k;
    TRNSgetdblattrib(both[k], TRNS_MIPOBJVAL, &best[k]);
    x[k].assign(6, 0);
    ASSERT_EQ(TRNSgetmipsol(both[k], x[k].data(), nullptr), 0);
  }
  EXPECT_NEAR(best[1], best[0], 1e-9);
  for (int j = 0; j < 6; ++j) EXPECT_NEAR(x[1][j], x[0][j], 1e-9) << j;
  TRNSdestroyprob(q);
}
