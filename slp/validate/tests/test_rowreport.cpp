/* test_rowreport.cpp: the report on one row or one column: invalid rows,
 * the constraint as text, the empty free row, lookup by name, and the
 * augmented part (usage, infeasibility block, scaling analysis). */
#include "validate_test_util.h"
#include "../observer.h"

/* r1: x1 - 2.5 x2 >= 3, r2: empty free row, r3: 4 x1 + x3 = 8 */
class RowReport : public ValidateTest {
 protected:
  void SetUp() override {
    ValidateTest::SetUp();
    Model m;
    m.cols = 3;
    m.rows = 3;
    m.types = "GNE";
    m.entries = {{0, 0, 1}, {0, 1, -2.5}, {2, 0, 4}, {2, 2, 1}};
    m.rhs = {3, 0, 8};
    make(m);
  }
  std::string text() const {
    std::string s;
    for (auto &m : msgs) s += m.text + "|";
    return s;
  }
};

TEST_F(RowReport, InvalidRowsAreRefused) {
  EXPECT_EQ(TSLPvalidaterow(p, -1), 32);
  EXPECT_EQ(TSLPvalidaterow(p, 3), 32);
  EXPECT_EQ(count("Invalid row"), 2) << all();
  EXPECT_NE(TSLPvalidaterow(nullptr, 0), 0);
}

TEST_F(RowReport, ConstraintAsTextOnAProblemNotAugmented) {
  ASSERT_EQ(TSLPvalidaterow(p, 0), 0);
  std::string s = text();
  EXPECT_NE(s.find("Row sequence number is 1"), std::string::npos) << s;
  EXPECT_NE(s.find("LP solution is not available"), std::string::npos) << s;
  EXPECT_NE(s.find("Constraint r1 (original):"), std::string::npos) << s;
  EXPECT_NE(s.find(" + x1|"), std::string::npos) << s;
  EXPECT_NE(s.find(" - 2.5 * x2|"), std::string::npos) << s;
  EXPECT_NE(s.find("  >= 3|"), std::string::npos) << s;
  EXPECT_EQ(s.find("Variable usage"), std::string::npos) << s;
  EXPECT_EQ(s.find("Scaling analysis"), std::string::npos) << s;
}

TEST_F(RowReport, EmptyFreeRowPrintsNoConstraint) {
  ASSERT_EQ(TSLPvalidaterow(p, 1), 0);
  EXPECT_EQ(count("Row sequence number is 2"), 1) << all();
  EXPECT_EQ(count("Constraint"), 0) << all();
}

TEST_F(RowReport, NamesFindRowsThenColumns) {
  ASSERT_EQ(slp_validate_console(p, "x2", 0), 0);
  EXPECT_EQ(count("Col sequence number is 2"), 1) << all();
  EXPECT_EQ(count("Linearized columns coefficients:"), 1);
  EXPECT_EQ(count(" r1 "), 1) << all();
  msgs.clear();
  ASSERT_EQ(slp_validate_console(p, "r3", 0), 0);
  EXPECT_EQ(count("Row sequence number is 3"), 1) << all();
  msgs.clear();
  ASSERT_EQ(slp_validate_console(p, "nosuch", 0), 0);
  EXPECT_TRUE(msgs.empty()) << all();
}

TEST_F(RowReport, AugmentedPartWithInfeasibilityAndScaling) {
  slp_ia(p, SLP_V_STATE) |= 1;
  set_x(0, 1);
  set_x(2, 2);  /* r3: 4 + 2 = 6, infeasibility 2 */
  ASSERT_EQ(TSLPvalidaterow(p, 2), 0);
  std::string s = text();
  EXPECT_NE(s.find("Constraint r3 (augmented):"), std::string::npos) << s;
  EXPECT_NE(s.find("Variable usage:"), std::string::npos) << s;
  EXPECT_NE(s.find("Constraint infeasibility:"), std::string::npos) << s;
  EXPECT_NE(s.find("Scaling analysis:"), std::string::npos) << s;
  /* x1 has entries 1 (r1) and 4 (r3): ratio 4 */
  bool found = false;
  for (auto &m : msgs)
    if (m.text.rfind(" x1 ", 0) == 0) {
      found = true;
      EXPECT_NE(m.text.find("r1"), std::string::npos) << m.text;
      EXPECT_NE(m.text.find("r3"), std::string::npos) << m.text;
    }
  EXPECT_TRUE(found) << s;
}

extern "C" int slptcl_validate(TSLPprob, int, char **);

/* The console command reports each named row, or validates the whole
 * problem when it is given none. */
TEST_F(RowReport, ConsoleCommand) {
  char cmd[] = "validate", r3[] = "r3";
  char *one[] = {cmd, r3};
  ASSERT_EQ(slptcl_validate(p, 2, one), 0);
  EXPECT_EQ(count("Row sequence number is 3"), 1) << all();
  msgs.clear();
  integer(SLP_V_LOG, 1);
  char *none[] = {cmd};
  ASSERT_EQ(slptcl_validate(p, 1, none), 0);
  EXPECT_EQ(count("values outside feasibility tolerance"), 1) << all();
}
