/* The solver's controls kept in the problem: every stored code through the
 * SLP control calls, values and is-set flags in code order, the wrong
 * type and unknown codes left to the SLP setters, and codes above 100000
 * that are not the solver's taken as the code less 100000. */
#include "knitro_fixture.h"

#include <map>

namespace {
struct stored { int code, dbl, ivalue; double dvalue; int set; };
std::vector<stored> block(TSLPprob p) {
  std::vector<stored> out;
  stored s{};
  for (int k = 0; slp_knitro_stored_control(p, k, &s.code, &s.dbl, &s.ivalue, &s.dvalue, &s.set) == 0; ++k)
    out.push_back(s);
  return out;
}
}  // namespace

TEST_F(TslpKnitroTest, EveryStoredControlRoundTripsThroughTheControlCalls) {
  std::vector<stored> before = block(p);
  ASSERT_EQ(before.size(), 66u);
  int ints = 0;
  for (size_t k = 0; k < before.size(); ++k) {
    if (k) { EXPECT_LT(before[k - 1].code, before[k].code); }
    EXPECT_EQ(before[k].set, 0);
    ints += !before[k].dbl;
    int iv = -1;
    double dv = -1;
    /* never set: reads 0 */
    if (before[k].dbl) {
      EXPECT_EQ(TSLPgetdblcontrol(p, before[k].code, &dv), 0);
      EXPECT_EQ(dv, 0.0);
    } else {
      EXPECT_EQ(TSLPgetintcontrol(p, before[k].code, &iv), 0);
      EXPECT_EQ(iv, 0);
    }
  }
  EXPECT_EQ(ints, 51);
  for (const stored &s : before) {
    if (s.dbl) ASSERT_EQ(TSLPsetdblcontrol(p, s.code, s.code * 0.5), 0) << s.code;
    else ASSERT_EQ(TSLPsetintcontrol(p, s.code, s.code - 100000), 0) << s.code;
  }
  for (const stored &s : block(p)) {
    EXPECT_EQ(s.set, 1) << s.code;
    if (s.dbl) {
      double v = 0;
      EXPECT_EQ(TSLPgetdblcontrol(p, s.code, &v), 0);
      EXPECT_EQ(v, s.code * 0.5);
    } else {
      int v = 0;
      EXPECT_EQ(TSLPgetintcontrol(p, s.code, &v), 0);
      EXPECT_EQ(v, s.code - 100000);
    }
  }
  EXPECT_TRUE(msgs.empty()) << messages();
}

TEST_F(TslpKnitroTest, AnOutputLevelOfZeroCountsAsSet) {
  ASSERT_EQ(TSLPsetintcontrol(p, 101015, 0), 0);
  for (const stored &s : block(p))
    if (s.code == 101015) { EXPECT_EQ(s.set, 1); }
  int v = 7;
  EXPECT_EQ(slp_knitro_getintcontrol(p, 101015, &v), 0);
  EXPECT_EQ(v, 0);
}

TEST_F(TslpKnitroTest, TheWrongTypeOrAnUnknownCodeIsNotStored) {
  struct { int code; bool dbl; } cases[] = {
      {101020, false},  /* a double control offered to the integer operations */
      {101014, true},   /* an integer control offered to the double operations */
      {101005, false},  /* no such control */
      {101005, true},
      {109999, false},
  };
  for (auto &c : cases) {
    if (c.dbl) {
      EXPECT_EQ(slp_knitro_setdblcontrol(p, c.code, 3.5), 1) << c.code;
      double v = 0;
      EXPECT_EQ(slp_knitro_getdblcontrol(p, c.code, &v), 1) << c.code;
    } else {
      EXPECT_EQ(slp_knitro_setintcontrol(p, c.code, 3), 1) << c.code;
      int v = 0;
      EXPECT_EQ(slp_knitro_getintcontrol(p, c.code, &v), 1) << c.code;
    }
  }
  TSLPsetintcontrol(p, 101020, 3);
  TSLPsetdblcontrol(p, 101014, 3.5);
  for (const stored &s : block(p)) EXPECT_EQ(s.set, 0) << s.code;
}

/* The setters take 100000 off a code that is not the solver's: the SLP
 * control of the remaining code is reached (taking 10000 off would give
 * 9xxxx codes, which are no control at all). */
TEST_F(TslpKnitroTest, OtherCodesAboveTheSolversOffsetReachTheSlpControls) {
  ASSERT_EQ(TSLPsetintcontrol(p, 100000 + TSLP_DCLIMIT, 17), 0) << messages();
  int iv = 0;
  EXPECT_EQ(TSLPgetintcontrol(p, TSLP_DCLIMIT, &iv), 0);
  EXPECT_EQ(iv, 17);
  EXPECT_EQ(TSLPgetintcontrol(p, 100000 + TSLP_DCLIMIT, &iv), 0);
  EXPECT_EQ(iv, 17);
  ASSERT_EQ(TSLPsetdblcontrol(p, 100000 + TSLP_CTOL, 0.25), 0) << messages();
  double dv = 0;
  EXPECT_EQ(TSLPgetdblcontrol(p, TSLP_CTOL, &dv), 0);
  EXPECT_EQ(dv, 0.25);
  EXPECT_EQ(TSLPgetdblcontrol(p, 100000 + TSLP_CTOL, &dv), 0);
  EXPECT_EQ(dv, 0.25);
  EXPECT_TRUE(msgs.empty()) << messages();
}

TEST_F(TslpKnitroTest, ControlsAreSetByName) {
  ASSERT_EQ(TSLPsetparam(p, "TKTR_PARAM_MAXIT", "250"), 0) << messages();
  int v = 0;
  EXPECT_EQ(slp_knitro_getintcontrol(p, 101014, &v), 0);
  EXPECT_EQ(v, 250);
  ASSERT_EQ(TSLPsetparam(p, "TKTR_PARAM_FEASTOL", "1e-7"), 0) << messages();
  double d = 0;
  EXPECT_EQ(slp_knitro_getdblcontrol(p, 101022, &d), 0);
  EXPECT_EQ(d, 1e-7);
}

namespace {
std::vector<std::pair<int, double>> handed;
int record_int(KTR_context_ptr, int id, int v) { return handed.push_back({id, v}), 0; }
int record_dbl(KTR_context_ptr, int id, double v) { return handed.push_back({-id, v}), 0; }
}  // namespace

/* The hand-over to a context passes the set controls only, in code
 * order, with the solver's own ids (integers as positive, doubles as
 * negative ids in the record), and tells whether the output level was
 * set; the table is a recording stand-in. */
TEST_F(TslpKnitroTest, TheSetControlsAreHandedOverInCodeOrder) {
  slp_knitro_api_table api{};
  api.KTR_set_int_param = record_int;
  api.KTR_set_double_param = record_dbl;
  handed.clear();
  int outlev = -1;
  EXPECT_EQ(slp_knitro_pass_controls(p, &api, nullptr, &outlev), 0);
  EXPECT_TRUE(handed.empty());
  EXPECT_EQ(outlev, 0);
  ASSERT_EQ(TSLPsetintcontrol(p, 103001, 4), 0);
  ASSERT_EQ(TSLPsetdblcontrol(p, 101022, 1e-7), 0);
  ASSERT_EQ(TSLPsetintcontrol(p, 101014, 50), 0);
  EXPECT_EQ(slp_knitro_pass_controls(p, &api, nullptr, &outlev), 0);
  std::vector<std::pair<int, double>> want = {{1014, 50}, {-1022, 1e-7}, {3001, 4}};
  EXPECT_EQ(handed, want);
  EXPECT_EQ(outlev, 0);
  ASSERT_EQ(TSLPsetintcontrol(p, 101015, 0), 0);
  handed.clear();
  EXPECT_EQ(slp_knitro_pass_controls(p, &api, nullptr, &outlev), 0);
  EXPECT_EQ(outlev, 1);
  EXPECT_EQ(handed.size(), 4u);
}

TEST_F(TslpKnitroTest, HonourBoundsIsTheStoredControl) {
  EXPECT_EQ(slp_ktr_honour_bounds(p), 0);
  ASSERT_EQ(TSLPsetintcontrol(p, 101002, 1), 0);
  EXPECT_EQ(slp_ktr_honour_bounds(p), 1);
}
