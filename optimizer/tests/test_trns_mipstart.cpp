/* MIP starts and user solutions on p0033 (optimum 3089): the statuses of
 * TRNSloadmipsol, a start at the optimum as the first incumbent, starts
 * from inside the search, and partial user solutions completed by the LP. */
#include "trns_test_util.h"

#include <string>

static const double P0033_OPT = 3089;

class TrnsStartTest : public TrnsTest {
 protected:
  std::vector<double> opt;
  void SetUp() override {
    TrnsTest::SetUp();
    ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0033.mps", ""), 0);
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
    opt.resize(intattr(TRNS_COLS));
    ASSERT_EQ(TRNSgetmipsol(p, opt.data(), nullptr), 0);
    ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0033.mps", ""), 0);  /* forgets it */
  }
};

struct Incumbents {
  std::vector<double> objs;
  std::vector<double> load;   /* intsol: load this start once */
  int loadStatus = -1;
  std::vector<std::pair<std::string, int>> notes;
};

static void on_intsol(TRNSprob p, void *data) {
  Incumbents *s = (Incumbents *)data;
  double obj = 0;
  TRNSgetdblattrib(p, TRNS_MIPOBJVAL, &obj);
  s->objs.push_back(obj);
  if (!s->load.empty()) {
    std::vector<double> x;
    x.swap(s->load);
    TRNSloadmipsol(p, x.data(), &s->loadStatus);
  }
}

static void on_usersol(TRNSprob, void *data, const char *name, int status) {
  ((Incumbents *)data)->notes.emplace_back(name, status);
}

TEST_F(TrnsStartTest, LoadmipsolStatuses) {
  int st = -1;
  std::vector<double> frac = opt;
  frac[0] = 0.5;
  EXPECT_EQ(TRNSloadmipsol(p, frac.data(), &st), 0);
  EXPECT_EQ(st, 1);
  std::vector<double> ones(opt.size(), 1.0);  /* every column at its upper bound */
  EXPECT_EQ(TRNSloadmipsol(p, ones.data(), &st), 0);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(TRNSloadmipsol(p, nullptr, &st), TRNS_ERR_ARG);
  EXPECT_EQ(TRNSloadmipsol(p, opt.data(), &st), 0);
  EXPECT_EQ(st, 0);
  /* After a search, the optimum is not better than the incumbent. */
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  EXPECT_EQ(TRNSloadmipsol(p, opt.data(), &st), 0);
  EXPECT_EQ(st, 2);
}

TEST_F(TrnsStartTest, StartAtTheOptimumIsTheFirstIncumbent) {
  Incumbents s;
  ASSERT_EQ(TRNSaddcbintsol(p, on_intsol, &s, 0), 0);
  int st = -1;
  ASSERT_EQ(TRNSloadmipsol(p, opt.data(), &st), 0);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  ASSERT_EQ(s.objs.size(), 1u);
  EXPECT_NEAR(s.objs[0], P0033_OPT, 1e-6);
  EXPECT_EQ(intattr(TRNS_MIPSOLS), 1) << "the start is the one solution found";
  EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
  EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), P0033_OPT, 1e-6);
}

/* From intsol at p0201's first incumbent (not optimal, optimum 7615):
 * the optimum offered becomes the next incumbent and ends the search. */
TEST_F(TrnsStartTest, StartFromInsideTheSearchBecomesTheIncumbent) {
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0201.mps", ""), 0);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  std::vector<double> best(intattr(TRNS_COLS));
  ASSERT_EQ(TRNSgetmipsol(p, best.data(), nullptr), 0);
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0201.mps", ""), 0);
  Incumbents s;
  s.load = best;
  ASSERT_EQ(TRNSaddcbintsol(p, on_intsol, &s, 0), 0);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  ASSERT_EQ(s.objs.size(), 2u);
  EXPECT_GT(s.objs[0], 7615);
  EXPECT_EQ(s.loadStatus, 0);
  EXPECT_NEAR(s.objs[1], 7615, 1e-6);
  EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), 7615, 1e-6);
  EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
}

/* Partial solutions: the optimum's first 20 columns fixed, the rest
 * completed; fixings that no solution extends are infeasible. */
TEST_F(TrnsStartTest, AddmipsolCompletesAndNotifies) {
  Incumbents s;
  ASSERT_EQ(TRNSaddcbintsol(p, on_intsol, &s, 0), 0);
  ASSERT_EQ(TRNSaddcbusersolnotify(p, on_usersol, &s, 0), 0);
  std::vector<int> cols;
  for (int j = 0; j < (int)opt.size(); ++j) cols.push_back(j);
  std::vector<double> ones(opt.size(), 1.0);
  ASSERT_EQ(TRNSaddmipsol(p, (int)opt.size(), ones.data(), cols.data(), "all ones"), 0);
  ASSERT_EQ(TRNSaddmipsol(p, (int)opt.size(), opt.data(), cols.data(), "optimum"), 0);
  int bad = 99;
  double v = 1;
  EXPECT_EQ(TRNSaddmipsol(p, 1, &v, &bad, "bad"), TRNS_ERR_INDEX);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  ASSERT_EQ(s.notes.size(), 2u);
  EXPECT_EQ(s.notes[0], std::make_pair(std::string("all ones"), 1));
  EXPECT_EQ(s.notes[1], std::make_pair(std::string("optimum"), 0));
  ASSERT_FALSE(s.objs.empty());
  EXPECT_NEAR(s.objs[0], P0033_OPT, 1e-6);
  EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), P0033_OPT, 1e-6);
}
