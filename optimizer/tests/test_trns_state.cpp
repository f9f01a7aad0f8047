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
