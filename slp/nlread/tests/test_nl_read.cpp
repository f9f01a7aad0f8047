/* test_nl_read.cpp: the .nl reader on whole problems: HS071 (text and
 * binary read to identical problems, solved to its published optimum) and
 * a linear maximisation (no transfer row, solved to its optimum). */
#include "nl_fixture.h"

#include <cmath>

namespace {

const double INF = 1e20;

int tight(TSLPprob p) {
  static const int codes[] = {12124, 12125, 12126, 12127, 12128, 12129,
                              12130, 12131, 12132, 12189, 12190};
  int rc = 0;
  for (int c : codes) rc = rc ? rc : TSLPsetdblcontrol(p, c, 1e-7);
  return rc;
}

TEST_F(NlTest, SlpNlReadHs071TextBuildsTheProblem) {
  ASSERT_EQ(read(hs071_text()), 0) << messages();
  ASSERT_EQ(cols(), 6);   /* x1..x4, the objective transfer column, "=" */
  ASSERT_EQ(rows(), 3);
  EXPECT_EQ(rowtypes(), "GEE");
  EXPECT_EQ(rhs(), (std::vector<double>{25, 40, 0}));
  EXPECT_EQ(lb(), (std::vector<double>{1, 1, 1, 1, -INF, 1}));
  EXPECT_EQ(ub(), (std::vector<double>{5, 5, 5, 5, INF, 1}));
  EXPECT_EQ(obj(), (std::vector<double>{0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(coef(2, 2), 1.0);    /* the objective's linear x3 */
  EXPECT_EQ(coef(2, 4), -1.0);   /* the transfer column */
  EXPECT_EQ(coef(0, 0), 0.0);    /* zero Jacobian entries are no terms */
  EXPECT_EQ(iattr(TSLP_EQUALSCOLUMN), 5);   /* 0-based through the API */
  EXPECT_EQ(iattr(12078), 3);    /* TSLP_PROBLEMSOURCE */
  EXPECT_EQ(iattr(12086), 0);    /* TSLP_NL_COMMONEXPRESSIONS */
  auto cs = coefficients();
  ASSERT_EQ(cs.size(), 3u);
  double iv[4];
  for (int j = 0; j < 4; ++j) {
    int flags = 0;
    ASSERT_EQ(TSLPgetvar(p, j, nullptr, nullptr, nullptr, nullptr, nullptr, &iv[j], nullptr,
                         nullptr, nullptr, nullptr, &flags, nullptr, nullptr, nullptr, nullptr), 0);
  }
  EXPECT_EQ(std::vector<double>(iv, iv + 4), (std::vector<double>{1, 5, 5, 1}));
  EXPECT_EQ(said("Ampl .nl file statistics:"), 1);
  EXPECT_EQ(said("           3 non-linear coefficients"), 1);
  EXPECT_EQ(said("           4 initial values"), 1);
  int a = 0;
  TRNSgetintattrib(o, 1264, &a);
  EXPECT_EQ(a, 1);
  TRNSgetintattrib(o, 1266, &a);
  EXPECT_EQ(a, 3);
  TRNSgetintattrib(o, 1267, &a);
  EXPECT_EQ(a, 4);
}

TEST_F(NlTest, SlpNlReadHs071FormulasEvaluateAtTheStart) {
  ASSERT_EQ(read(hs071_text()), 0) << messages();
  int eq = iattr(TSLP_EQUALSCOLUMN);
  double x[4] = {1, 5, 5, 1};
  for (int j = 0; j < 4; ++j)
    ASSERT_EQ(TSLPchgvar(p, j, 0, 0, 0, 0, 0, 0, &x[j], 0, 0, 0, 0), 0);
  double v[3];
  for (int r = 0; r < 3; ++r) ASSERT_EQ(TSLPevaluatecoef(p, r, eq, &v[r]), 0) << r;
  EXPECT_DOUBLE_EQ(v[0], 25.0);            /* x1 x2 x3 x4 */
  EXPECT_DOUBLE_EQ(v[1], 52.0);            /* sum of squares */
  EXPECT_DOUBLE_EQ(v[2], 11.0);            /* x1 x4 (x1 + x2 + x3), x3 linear */
}

TEST_F(NlTest, SlpNlReadBinaryAndTextReadToIdenticalProblems) {
  ASSERT_EQ(read(hs071_text(), "a.nl"), 0) << messages();
  auto text = std::make_tuple(rowtypes(), rhs(), range(), lb(), ub(), obj(), coltypes(),
                              coefficients());
  std::vector<double> m;
  for (int r = 0; r < rows(); ++r)
    for (int c = 0; c < cols(); ++c) m.push_back(coef(r, c));
  TSLPdestroyprob(p);
  TRNSdestroyprob(o);
  ASSERT_EQ(TRNScreateprob(&o), 0);
  ASSERT_EQ(TSLPcreateprob(&p, (TSLPtrnsprob *)&o), 0);
  ASSERT_EQ(read(hs071_binary(), "b.nl"), 0) << messages();
  auto bin = std::make_tuple(rowtypes(), rhs(), range(), lb(), ub(), obj(), coltypes(),
                             coefficients());
  std::vector<double> mb;
  for (int r = 0; r < rows(); ++r)
    for (int c = 0; c < cols(); ++c) mb.push_back(coef(r, c));
  EXPECT_TRUE(text == bin);
  EXPECT_EQ(m, mb);
}

TEST_F(NlTest, SlpNlReadCarriageReturnLineEndsReadAlike) {
  std::string crlf;
  for (char ch : hs071_text()) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  ASSERT_EQ(read(hs071_text(), "a.nl"), 0) << messages();
  auto text = std::make_tuple(rowtypes(), rhs(), lb(), ub(), obj(), coefficients());
  TSLPdestroyprob(p);
  TRNSdestroyprob(o);
  ASSERT_EQ(TRNScreateprob(&o), 0);
  ASSERT_EQ(TSLPcreateprob(&p, (TSLPtrnsprob *)&o), 0);
  ASSERT_EQ(read(crlf, "c.nl"), 0) << messages();
  EXPECT_TRUE(text == std::make_tuple(rowtypes(), rhs(), lb(), ub(), obj(), coefficients()));
}

TEST_F(NlTest, SlpNlReadHs071SolvesToThePublishedOptimum) {
  ASSERT_EQ(read(hs071_binary()), 0) << messages();
  ASSERT_EQ(tight(p), 0);
  ASSERT_EQ(TSLPsetintcontrol(p, TSLP_SOLVER, 0), 0);   /* the SLP method */
  ASSERT_EQ(TSLPminim(p, ""), 0) << messages();
  double f = 0;
  TSLPgetdblattrib(p, TSLP_OBJVAL, &f);
  EXPECT_NEAR(f, 17.0140173, 1e-5) << messages();
  double x[4];
  for (int j = 0; j < 4; ++j) TSLPgetcolact(p, j, &x[j]);
  EXPECT_NEAR(x[0], 1.0, 1e-3);
  EXPECT_NEAR(x[1], 4.7429994, 1e-3);
  EXPECT_NEAR(x[2], 3.8211503, 1e-3);
  EXPECT_NEAR(x[3], 1.3794082, 1e-3);
}

TEST_F(NlTest, SlpNlReadLinearMaximisationHasNoTransferRow) {
  ASSERT_EQ(read(linear_text()), 0) << messages();
  EXPECT_EQ(cols(), 3);   /* x, y, "=" */
  EXPECT_EQ(rows(), 2);
  EXPECT_EQ(rowtypes(), "LL");
  EXPECT_EQ(obj(), (std::vector<double>{1, 2, 0}));
  EXPECT_EQ(coefficients().size(), 0u);
  double sense = 0;
  TSLPgetdblcontrol(p, TSLP_OBJSENSE, &sense);
  EXPECT_EQ(sense, -1.0);
  ASSERT_EQ(TSLPmaxim(p, ""), 0) << messages();
  double f = 0, x = 0, y = 0;
  TSLPgetdblattrib(p, TSLP_OBJVAL, &f);
  TSLPgetcolact(p, 0, &x);
  TSLPgetcolact(p, 1, &y);
  EXPECT_NEAR(f, 5.0, 1e-7);
  EXPECT_NEAR(x, 3.0, 1e-7);
  EXPECT_NEAR(y, 1.0, 1e-7);
}

}  // namespace
