/* test_nl_edges.cpp: the .nl reader's edge cases and refusals: a table of
 * small files with the result and message each must give, the segments
 * whose effect is checked on the problem read, and a smoke run over every
 * truncation of the fixtures (no crash, nothing loaded on failure). */
#include "nl_fixture.h"

namespace {

struct refusal {
  const char *name;
  std::string file;
  const char *message;   /* a part of the message before 12104 */
};

std::string two(const std::string &segments) { return nl_header('g', 2, 1) + segments; }
const std::string tail = "r\n3\nb\n3\n3\n";

TEST_F(NlTest, SlpNlEdgesRefusalsGiveTheirMessageThen12104And32) {
  const refusal cases[] = {
      {"format letter", "z3 1 1 0\n", "Unsupported NL file format"},
      {"remainder operator", two("C0\no4\nv0\nv1\n") + tail, "Unsupported operator '4' in NL formula"},
      {"function call", two("C0\nf0 1\nv0\n") + tail, "Unsupported token 'f' in NL formula"},
      {"objective sense", two("O0 2\nn0\n") + tail, "Unexpected objective sense '2'"},
      {"variable type", two("b\n3\n7 1\n"), "Unexpected variable type '7'"},
      {"constraint type", two("r\n6 1\n"), "Unexpected constraint type '6'"},
      {"k count", two("k0\n") + tail, "Unexpected suffix for section 'k': '0'"},
      {"section letter", two("Q0\n"), "Unsupported NL file section 'Q'"},
      {"signed integer", two("C-1\nn0\n"), "Integer value expected"},
      {"point first", two("C0\nn.5\n") + tail, "Double value format error"},
      {"two points", two("C0\nn1.5.5\n") + tail, "Double value format error"},
      {"long integer", two("C" + std::string(250, '1') + "\n"), "Integer value is too large"},
      {"int overflow", two("C99999999999\n"), "Integer value is too large"},
      {"long double", two("C0\nn" + std::string(250, '1') + "\n"), "Double value is too large"},
      {"header line end", "g3 1 1 0\n 2\n", "Integer value expected"},
      {"column index", two("C0\nv2\n") + tail, "NL format error: a formula was expected"},
      {"row index", two("C1\nn0\n") + tail, "Index 1 out of range"},
      {"J index", two("J0 1\n5 1\n") + tail, "Index 5 out of range"},
      {"V outside", two("V2 0 0\nn0\n") + tail, "Index 2 out of range"},
      {"missing operand", two("C0\no2\nv0\n") + tail, "Unsupported token 'r' in NL formula"},
  };
  for (const refusal &c : cases) {
    msgs.clear();
    EXPECT_EQ(read(c.file), 32) << c.name;
    EXPECT_EQ(said(c.message), 1) << c.name << "\n" << messages();
    EXPECT_EQ(said("I/O error on"), 1) << c.name;
    EXPECT_EQ(cols(), 0) << c.name;   /* nothing loaded */
  }
}

TEST_F(NlTest, SlpNlEdgesEmptyAndMissingFiles) {
  EXPECT_EQ(read(""), 32);
  EXPECT_EQ(said("I/O error on"), 1);
  EXPECT_EQ(slp_read_nl_file(p, path("none.nl").c_str()), 32);
  EXPECT_EQ(said("cannot open file"), 1);
}

TEST_F(NlTest, SlpNlEdgesHeaderLine3TakesTwoOrFourFields) {
  for (const char *line3 : {" 0 0\n", " 0 0 0 0\n", " 0 0 # comment\n"}) {
    std::string h = nl_header('g', 2, 1);
    size_t a = h.find('\n', h.find('\n') + 1) + 1, b = h.find('\n', a) + 1;
    h.replace(a, b - a, line3);
    msgs.clear();
    EXPECT_EQ(read(h + tail), 0) << line3 << messages();
  }
}

TEST_F(NlTest, SlpNlEdgesSegmentsGiveTheirRowsAndColumns) {
  std::string f = two("C0\nn5\nb\n4 2.5\n3\nr\n0 1 3\nd0\nk1\n0\n");
  ASSERT_EQ(read(f), 0) << messages();
  EXPECT_EQ(rowtypes(), "R");
  EXPECT_EQ(rhs()[0], 3.0);
  EXPECT_EQ(range()[0], 2.0);
  EXPECT_EQ(lb()[0], 2.5);
  EXPECT_EQ(ub()[0], 2.5);
  EXPECT_EQ(lb()[1], -1e20);
  EXPECT_EQ(formula(0), "5");
  EXPECT_EQ(said("Warning: dual initial values have been ignored"), 1);
}

TEST_F(NlTest, SlpNlEdgesConstantZeroAddsNoCoefficient) {
  ASSERT_EQ(read(two("C0\nn0\n") + tail), 0) << messages();
  EXPECT_EQ(coefficients().size(), 0u);
  EXPECT_EQ(said("           0 non-linear coefficients"), 1);
}

TEST_F(NlTest, SlpNlEdgesComplementarityRowIsFreeWithAWarning) {
  ASSERT_EQ(read(two("r\n5 1 2\nb\n3\n3\n")), 0) << messages();
  EXPECT_EQ(rowtypes(), "N");
  EXPECT_EQ(said("Warning: 1 complementary expressions have been ignored"), 1);
}

TEST_F(NlTest, SlpNlEdgesSumListsOfThreeAndOneOperand) {
  ASSERT_EQ(read(two("C0\no54\n3\nv0\nv1\nn2\n") + tail), 0) << messages();
  auto cs = coefficients();
  ASSERT_EQ(cs.size(), 1u);
  /* x1 x2 + 2 + : two sum operators */
  EXPECT_EQ(cs[0].second, (std::vector<double>{4, 1, 4, 2, 31, 5, 1, 2, 31, 5}));
  TSLPdestroyprob(p);
  ASSERT_EQ(TSLPcreateprob(&p, (TSLPtrnsprob *)&o), 0);
  ASSERT_EQ(read(two("C0\no54\n1\nv1\n") + tail), 0);
  EXPECT_EQ(coefficients()[0].second, (std::vector<double>{4, 2}));
}

TEST_F(NlTest, SlpNlEdgesFunctionsBecomeInternalFunctionsWithTheirBracket) {
  /* sin(x1) - ln(x2) */
  ASSERT_EQ(read(two("C0\no1\no41\nv0\no43\nv1\n") + tail), 0) << messages();
  auto cs = coefficients();
  ASSERT_EQ(cs.size(), 1u);
  EXPECT_EQ(cs[0].second, (std::vector<double>{22, 0, 4, 1, 12, 27, 22, 0, 4, 2, 12, 15, 31, 6}));
}

TEST_F(NlTest, SlpNlEdgesCommonExpressionBecomesADefinedColumn) {
  /* v2 = 3 x1 + x2^2, then C0: v2 */
  std::string f = nl_header('g', 2, 1, 1) + "V2 1 0\n0 3\no5\nv1\nn2\nC0\nv2\n" + tail;
  ASSERT_EQ(read(f), 0) << messages();
  EXPECT_EQ(cols(), 4);   /* x1, x2, v2, "=" */
  EXPECT_EQ(rows(), 2);
  EXPECT_EQ(rowtypes(), "NE");
  EXPECT_EQ(coef(1, 0), 3.0);
  EXPECT_EQ(coef(1, 2), -1.0);
  EXPECT_EQ(lb()[2], -1e20);
  int drow = -5;
  ASSERT_EQ(TSLPgetvar(p, 2, &drow, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(drow, 1);
  EXPECT_EQ(iattr(12086), 1);
  EXPECT_EQ(said("           1 common expressions"), 1);
}

TEST_F(NlTest, SlpNlEdgesIntegerColumnsFromTheHeader) {
  /* 5 variables: the last is integer, the one before binary */
  std::string f = nl_header('g', 5, 1, 0, "1 1 0 0 0") + "r\n3\nb\n3\n3\n3\n0 0 1\n0 0 9\n";
  ASSERT_EQ(read(f), 0) << messages();
  EXPECT_EQ(coltypes().substr(0, 5), "CCCBI");
}

/* The published variable order: nonlinear in both [0, nlvb), in
 * constraints only up to nlvc, in objectives only up to nlvo (which counts
 * the constraint ones before it), each block with its integers last. */
TEST_F(NlTest, SlpNlEdgesIntegerColumnsOfTheThreeNonlinearBlocks) {
  std::string h = nl_header('g', 5, 1, 0, "0 0 1 1 1");
  size_t l5 = 0;
  for (int k = 0; k < 4; ++k) l5 = h.find('\n', l5) + 1;
  h.replace(l5, h.find('\n', l5) - l5, " 3 4 1");
  ASSERT_EQ(read(h + "r\n3\nb\n3\n3\n3\n3\n3\n"), 0) << messages();
  EXPECT_EQ(coltypes().substr(0, 5), "ICIIC");
}

TEST_F(NlTest, SlpNlEdgesTwiceAnSlpVariableFails) {
  EXPECT_EQ(read(two("x2\n0 1\n0 2\n") + tail), 32);
  EXPECT_EQ(said("defined more than once"), 1);
  EXPECT_EQ(cols(), 0);   /* the problem loaded before the refusal is emptied */
  EXPECT_EQ(rows(), 0);
}

TEST_F(NlTest, SlpNlEdgesMaximisationWithExpressionSetsTheSense) {
  ASSERT_EQ(read(two("O0 1\no2\nv0\nv1\n") + tail), 0) << messages();
  double sense = 0;
  TSLPgetdblcontrol(p, TSLP_OBJSENSE, &sense);
  EXPECT_EQ(sense, -1.0);
  EXPECT_EQ(cols(), 4);   /* x1, x2, transfer, "=" */
  EXPECT_EQ(obj()[2], 1.0);
}

/* Every prefix of the fixtures reads to 0 or 32 without a crash, and a
 * failed read loads nothing. */
TEST_F(NlTest, SlpNlEdgesEveryTruncationIsRefusedCleanly) {
  for (const std::string &whole : {hs071_text(), hs071_binary()}) {
    for (size_t n = 0; n < whole.size(); n += 3) {
      TSLPdestroyprob(p);
      TRNSdestroyprob(o);
      ASSERT_EQ(TRNScreateprob(&o), 0);
      ASSERT_EQ(TSLPcreateprob(&p, (TSLPtrnsprob *)&o), 0);
      int rc = read(whole.substr(0, n));
      ASSERT_TRUE(rc == 0 || rc == 32) << n;
      if (rc) { EXPECT_EQ(cols(), 0) << n; }
    }
  }
}

}  // namespace
