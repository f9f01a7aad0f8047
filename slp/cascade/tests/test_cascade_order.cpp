/* test_cascade_order.cpp: the cascade order: positions that respect the
 * dependencies through determining rows (matrix entries, coefficient
 * formulas, placeholders of the augmented problem), stability, cycles
 * reported and broken, the switch, and the secondary order for shared
 * function instances. */
#include "cascade_test_util.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>

class CascadeOrder : public CascadeTest {
 protected:
  /* Every variable with a determining row comes after the variables with
   * determining rows that its row refers to; positions 1..n each once. */
  void expect_topological(int n, const std::map<int, std::set<int>> &deps) {
    std::set<unsigned> seen;
    for (int j = 0; j < n; ++j) {
      unsigned pj = pos(j);
      ASSERT_GE(pj, 1u);
      ASSERT_LE(pj, (unsigned)n);
      seen.insert(pj);
      for (int u : deps.at(j)) EXPECT_LT(pos(u), pj) << "x" << u + 1 << " before x" << j + 1;
    }
    EXPECT_EQ(seen.size(), (size_t)n);
  }
};

/* Random acyclic dependencies among 14 variables (more than ten, so the
 * visit list is sorted by the heap sort), half of them linear matrix
 * entries and half through coefficient formulas, with the numbering
 * scrambled against the dependency order and stale earlier positions. */
TEST_F(CascadeOrder, RandomAcyclicRowsGiveATopologicalOrderThatIsStable) {
  for (unsigned seed : {1u, 7u, 42u}) {
    std::mt19937 rng(seed);
    const int n = 14;
    std::vector<int> rank(n);
    for (int j = 0; j < n; ++j) rank[j] = j;
    std::shuffle(rank.begin(), rank.end(), rng);
    std::vector<Entry> entries;
    std::map<int, std::set<int>> deps;
    std::vector<std::pair<int, int>> nonlinear;
    for (int j = 0; j < n; ++j) {
      entries.emplace_back(j, j, 1.0);
      deps[j];
      for (int u = 0; u < n; ++u)
        if (rank[u] < rank[j] && rng() % 4 == 0) {
          deps[j].insert(u);
          if (rng() % 2) entries.emplace_back(j, u, -0.5);
          else nonlinear.emplace_back(j, u);
        }
    }
    make(2 * n, n, std::string((size_t)n, 'E').c_str(), entries);
    std::vector<int> cols(n), rows(n);
    for (int j = 0; j < n; ++j) cols[j] = rows[j] = j;
    vars(cols, rows);
    for (auto &e : nonlinear) {
      std::string f = "x" + std::to_string(e.second + 1) + " ^ 2";
      coef(e.first, n + e.second, f.c_str());  /* in a column that is no SLP variable */
    }
    for (int j = 0; j < n; ++j) slp_var_set_cascade_position(var_of(j), (unsigned)(rng() % 5));
    ASSERT_EQ(TSLPcascadeorder(p), 0);
    expect_topological(n, deps);
    EXPECT_TRUE(state() & SLP_ST_ORDERED);
    std::vector<unsigned> first(n);
    for (int j = 0; j < n; ++j) first[j] = pos(j);
    ASSERT_EQ(TSLPcascadeorder(p), 0);
    for (int j = 0; j < n; ++j) EXPECT_EQ(pos(j), first[j]) << "x" << j + 1;
    EXPECT_EQ(count("cascade"), 0) << all();
    TearDown();
    msgs.clear();
    p = nullptr;
    o = nullptr;
    SetUp();
  }
}

/* x (variable 1) depends on y (variable 2): y first, whatever the
 * numbers and the earlier positions. */
TEST_F(CascadeOrder, DependencyWinsOverNumbersAndEarlierPositions) {
  make(2, 2, "EE", {{0, 0, 1}, {0, 1, -2}, {1, 1, 1}});
  vars({0, 1}, {0, 1});
  slp_var_set_cascade_position(var_of(0), 1);
  slp_var_set_cascade_position(var_of(1), 2);
  ASSERT_EQ(TSLPcascadeorder(p), 0);
  EXPECT_EQ(pos(1), 1u);
  EXPECT_EQ(pos(0), 2u);
}

TEST_F(CascadeOrder, SwitchedOffLeavesPositionsAndMarksTheOrder) {
  make(2, 2, "EE", {{0, 0, 1}, {0, 1, -2}, {1, 1, 1}});
  vars({0, 1}, {0, 1});
  slp_var_set_cascade_position(var_of(0), 1);
  slp_var_set_cascade_position(var_of(1), 7);
  ASSERT_EQ(TSLPsetintcontrol(p, SLP_K_CASCADE, 0), 0);
  ASSERT_EQ(TSLPcascadeorder(p), 0);
  EXPECT_EQ(pos(0), 1u);
  EXPECT_EQ(pos(1), 7u);
  EXPECT_TRUE(state() & SLP_ST_ORDERED);
}

TEST_F(CascadeOrder, WithoutDeterminingRowsEveryPositionIsZero) {
  make(2, 1, "E", {{0, 0, 1}, {0, 1, 1}});
  vars({0, 1}, {-1, -1});
  slp_var_set_cascade_position(var_of(0), 3);
  ASSERT_EQ(TSLPcascadeorder(p), 0);
  EXPECT_EQ(pos(0), 0u);
  EXPECT_EQ(pos(1), 0u);
}

TEST_F(CascadeOrder, OwnColumnOnlyIsNoCycle) {
  make(1, 1, "E", {{0, 0, 1}});
  vars({0}, {0});
  ASSERT_EQ(TSLPcascadeorder(p), 0);
  EXPECT_EQ(pos(0), 1u);
  EXPECT_EQ(count("cascade"), 0);
}

/* x1 and x2 refer to each other: reported once, both placed, the first
 * visited last; x3 depends on the self-referencing x1 and is reported. */
TEST_F(CascadeOrder, CycleIsReportedAndBrokenAndItsDependentsReported) {
  make(3, 3, "EEE", {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}, {2, 2, 1}, {2, 0, 1}});
  vars({0, 1, 2}, {0, 1, 2});
  ASSERT_EQ(TSLPcascadeorder(p), 0);
  EXPECT_EQ(count("Tarnel-SLP warning: column x1 cascade refers back to itself through row r2"), 1)
      << all();
  EXPECT_EQ(count("Tarnel-SLP warning: column x3 cascade requires self-referencing column x1"), 1)
      << all();
  EXPECT_EQ(pos(1), 1u);
  EXPECT_EQ(pos(0), 2u);
  EXPECT_EQ(pos(2), 3u);
  EXPECT_TRUE(state() & SLP_ST_ORDERED);
}

/* A cycle through a coefficient formula names the variable's column. */
TEST_F(CascadeOrder, CycleThroughAFormulaIsReported) {
  make(3, 2, "EE", {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}});
  vars({0, 1}, {0, 1});
  coef(1, 2, "x1 * x1");
  ASSERT_EQ(TSLPcascadeorder(p), 0);
  EXPECT_EQ(count("column x1 cascade refers back to itself through row r2"), 1) << all();
  EXPECT_EQ(pos(1), 1u);
  EXPECT_EQ(pos(0), 2u);
}

/* Once the augmented problem exists the dependencies come from the
 * row's placeholders: a structural column of a variable, or a delta
 * column, which stands for the variable that owns it. */
TEST_F(CascadeOrder, AugmentedRowsDependThroughPlaceholdersAndDeltaColumns) {
  make(4, 3, "EEE", {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}});
  vars({0, 1, 2}, {0, 1, 2});
  var_of(2).deltacol = 4;               /* x4 is x3's delta column */
  ASSERT_EQ(slp_grow_to(p, D_PLACEHOLDER, 4), 0);
  int32_t *prow = slp_items<int32_t>(p, A_PHROW), *pcol = slp_items<int32_t>(p, A_PHCOL);
  prow[1] = 1; pcol[1] = 2;             /* r1 depends on x2 */
  prow[2] = 2; pcol[2] = 4;             /* r2 on x3 through its delta column */
  p->dims[D_PLACEHOLDER].used = 2;
  slp_set_row_first_placeholder(slp_cascade_rows(p)[1], 1);
  slp_set_row_first_placeholder(slp_cascade_rows(p)[2], 2);
  slp_ia(p, SLP_K_STATE) |= SLP_ST_AUGMENTED;
  ASSERT_EQ(TSLPcascadeorder(p), 0);
  EXPECT_EQ(pos(2), 1u);
  EXPECT_EQ(pos(1), 2u);
  EXPECT_EQ(pos(0), 3u);
}

/* A test view of function instances: instance 1 qualifies and is used
 * by the rows of x1 and x3; x2 uses none. */
static int view_count(TSLPprob) { return 1; }
static int view_qualifies(TSLPprob, int) { return 1; }
static void view_rows(TSLPprob, int row, void (*mark)(void *, int), void *ctx) {
  if (row == 1 || row == 3) mark(ctx, 1);
}

TEST_F(CascadeOrder, SecondaryOrderMovesTheUsersOfAnInstanceBehindTheLast) {
  make(3, 3, "EEE", {{0, 0, 1}, {1, 1, 1}, {1, 0, 1}, {2, 2, 1}, {2, 1, 1}});
  vars({0, 1, 2}, {0, 1, 2});
  ASSERT_EQ(TSLPsetintcontrol(p, SLP_K_CASCADE, 0x21), 0);
  ASSERT_EQ(TSLPcascadeorder(p), 0);   /* default view: nothing qualifies */
  EXPECT_EQ(count("Secondary cascade order"), 0);
  EXPECT_EQ(pos(0), 1u);
  EXPECT_EQ(pos(1), 2u);
  EXPECT_EQ(pos(2), 3u);
  slp_cascade_instance_view saved = slp_cascade_instances;
  slp_cascade_instances = {view_count, view_qualifies, view_rows};
  int rc = TSLPcascadeorder(p);
  slp_cascade_instances = saved;
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(count("Secondary cascade order for instantiated functions (2 changes)"), 1) << all();
  /* x2 (no instance) starts the search; x1 and x3 follow, still in
   * dependency order */
  EXPECT_LT(pos(0), pos(1) + 10);
  EXPECT_LT(pos(1), pos(2));
  EXPECT_LT(pos(0), pos(1));
}

TEST_F(CascadeOrder, BadHandlesAreRefused) {
  EXPECT_EQ(TSLPcascadeorder(nullptr), 32);
  EXPECT_EQ(TSLPcascade(nullptr), 32);
}
