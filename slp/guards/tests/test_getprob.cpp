/* test_getprob.cpp: TSLPgetprob on a small problem whose counts are known
 * by hand: counts alone, starts without tokens, every array, and the
 * coefficients loaded back into a new problem give the same formulas. */
#include "guards_test_util.h"

#include <cstring>

class GetProb : public GuardsTest {
 public:
  /* x1..x3, r1..r3; x1 (determining row r2) and x2 SLP variables;
   * (r1, x3) = x1 * x2, (r3, x1) = x2 ^ 2 + 1; x2 starts at x1 + 1;
   * character variables "ab" and "xyz"; one more tolerance set; r3 is a
   * delayed constraint (delay 2) with the condition x2 - 4; one array
   * holding column 3 */
  void SetUp() override {
    GuardsTest::SetUp();
    make(3, 3);
    vars({0, 1}, {1, -1});
    coef(0, 2, "x1 * x2");
    coef(2, 0, "x2 ^ 2 + 1");
    ivf(1, "x1 + 1");
    ASSERT_EQ(TSLPaddcvars(p, 2, "ab\0xyz"), 0);
    double t[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_EQ(TSLPaddtolsets(p, 1, t), 0);
    dc(2, 2, "x2 - 4");
    int xt[] = {71, 72, 0};
    double xv[] = {4, 3, 0};
    int xs[] = {0, 3};
    ASSERT_EQ(TSLPloadxvs(p, 1, xs, 1, xt, xv), 0);
  }
  int nV = -1, nC = -1, nI = -1, nS = -1, nT = -1, nD = -1, nX = -1;
  int counts() {
    return TSLPgetprob(p, &nV, nullptr, nullptr, nullptr, nullptr, nullptr, &nC, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, &nI, nullptr, nullptr, nullptr, nullptr,
                       &nS, nullptr, nullptr, &nT, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, &nD, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, &nX, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
};

TEST_F(GetProb, CountsOnly) {
  ASSERT_EQ(counts(), 0);
  EXPECT_EQ(nV, 2);
  EXPECT_EQ(nC, 2);
  EXPECT_EQ(nI, 1);
  EXPECT_EQ(nS, 2);
  EXPECT_EQ(nT, attr(TSLP_TOLSETS));
  EXPECT_EQ(nD, 1);
  EXPECT_EQ(nX, 1);
  EXPECT_EQ(TSLPgetprob(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            32);
}

TEST_F(GetProb, EveryArgument) {
  ASSERT_EQ(counts(), 0);
  int vcols[2], vdrows[2], vtol[2], crows[2], ccols[2], cst[3], icols[1], ist[2], cvl[2];
  double vsb[2], viv[2], cfac[2];
  int ctyp[64], ityp[64], dtyp[64], drows[1], ddel[1], dst[2], xst[2], xit[1], xin[1], xfs[2],
      xft[16];
  double cval[64], ival[64], dval[64], xfv[16];
  char cvt[16], dct[1];
  std::vector<double> tols[9];
  for (auto &t : tols) t.assign((size_t)nT, -1.0);
  ASSERT_EQ(TSLPgetprob(p, &nV, vcols, vdrows, vsb, viv, vtol, &nC, crows, ccols, cfac, cst, ctyp,
                        cval, &nI, icols, ist, ityp, ival, &nS, cvl, cvt, &nT, tols[0].data(),
                        tols[1].data(), tols[2].data(), tols[3].data(), tols[4].data(),
                        tols[5].data(), tols[6].data(), tols[7].data(), tols[8].data(), &nD, drows,
                        dct, ddel, dst, dtyp, dval, &nX, xst, xit, xin, xfs, xft, xfv),
            0);
  EXPECT_EQ(vcols[0], 0);
  EXPECT_EQ(vcols[1], 1);
  EXPECT_EQ(vdrows[0], 1);
  EXPECT_EQ(vdrows[1], -1);
  EXPECT_EQ(crows[0], 0);
  EXPECT_EQ(ccols[0], 2);
  EXPECT_EQ(crows[1], 2);
  EXPECT_EQ(ccols[1], 0);
  EXPECT_EQ(cfac[0], 1.0);
  EXPECT_EQ(cfac[1], 1.0);
  EXPECT_EQ(cst[0], 0);
  EXPECT_EQ(cst[1], 4);          /* x1 * x2: three tokens and the end */
  EXPECT_EQ(cst[2], cst[1] + 6); /* x2 ^ 2 + 1 */
  EXPECT_EQ(ctyp[cst[1] - 1], 0);
  EXPECT_EQ(ctyp[cst[2] - 1], 0);
  EXPECT_EQ(icols[0], 1);
  EXPECT_EQ(ist[0], 0);
  EXPECT_GT(ist[1], 3);
  EXPECT_EQ(cvl[0], 2);
  EXPECT_EQ(cvl[1], 3);
  EXPECT_EQ(std::string(cvt, 7), std::string("ab\0xyz\0", 7));
  for (int k = 0; k < 9; ++k) EXPECT_EQ(tols[k][(size_t)nT - 1], k + 1.0) << k;
  EXPECT_EQ(drows[0], 2);
  EXPECT_EQ(ddel[0], 2);
  EXPECT_EQ(dst[0], 0);
  EXPECT_GT(dst[1], 3);
  EXPECT_EQ(dtyp[dst[1] - 1], 0);
  EXPECT_EQ(xst[0], 0);
  EXPECT_EQ(xst[1], 1);
  EXPECT_EQ(xit[0], 4);
  EXPECT_EQ(xin[0], 3);
  EXPECT_EQ(xfs[0], 0);
  /* the starts alone give the same lengths */
  int cst2[3] = {-1, -1, -1}, ist2[2] = {-1, -1};
  ASSERT_EQ(TSLPgetprob(p, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, cst2, nullptr, nullptr, nullptr, nullptr, ist2, nullptr,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(std::vector<int>(cst2, cst2 + 3), std::vector<int>(cst, cst + 3));
  EXPECT_EQ(std::vector<int>(ist2, ist2 + 2), std::vector<int>(ist, ist + 2));
  /* the coefficients loaded into another problem read back the same */
  TRNSprob o2 = nullptr;
  TSLPprob p2 = nullptr;
  std::swap(o, o2);
  std::swap(p, p2);
  make(3, 3);
  ASSERT_EQ(TRNSchgcoef(o, 0, 2, 0.0), 0);   /* loading adds the matrix entries: none here */
  ASSERT_EQ(TRNSchgcoef(o, 2, 0, 0.0), 0);
  ASSERT_EQ(TSLPloadcoefs(p, nC, crows, ccols, cfac, cst, 0, ctyp, cval), 0);
  EXPECT_EQ(coef_text(0, 2), "x1 * x2");
  EXPECT_EQ(coef_text(2, 0), "x2 ^ 2 + 1");
  TSLPdestroyprob(p2);
  TRNSdestroyprob(o2);
}

TEST_F(GetProb, AnEmptyProblemWritesSingleStarts) {
  TSLPdestroyprob(p);
  TRNSdestroyprob(o);
  make(2, 1);
  int vcols[1] = {-7}, cst[1] = {-1}, ist[1] = {-1}, xst[1] = {-1}, xfs[1] = {-1};
  ASSERT_EQ(TSLPgetprob(p, &nV, vcols, nullptr, nullptr, nullptr, nullptr, &nC, nullptr, nullptr,
                        nullptr, cst, nullptr, nullptr, &nI, nullptr, ist, nullptr, nullptr, &nS,
                        nullptr, nullptr, &nT, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr, &nD, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, &nX, xst, nullptr, nullptr, xfs, nullptr,
                        nullptr),
            0);
  EXPECT_EQ(nV, 0);
  EXPECT_EQ(vcols[0], -7);
  EXPECT_EQ(nC, 0);
  EXPECT_EQ(cst[0], 0);
  EXPECT_EQ(nI, 0);
  EXPECT_EQ(ist[0], 0);
  EXPECT_EQ(nS, 0);
  EXPECT_EQ(nD, 0);
  EXPECT_EQ(nX, 0);
  EXPECT_EQ(xst[0], 0);
  EXPECT_EQ(xfs[0], 0);
}
