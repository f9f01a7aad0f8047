/* Library lifetime, handles, the control and attribute registry, loading
 * checks, the status attributes of LP and MIP solves, and changes. */
#include "trns_test_util.h"

#include <cmath>
#include <cstring>

TEST(TrnsLifetime, CountedInitAndVersion) {
  TRNSprob p;
  EXPECT_EQ(TRNScreateprob(&p), TRNS_ERR_NOTINIT);
  ASSERT_EQ(TRNSinit(nullptr), 0);
  ASSERT_EQ(TRNSinit(nullptr), 0);
  EXPECT_EQ(TRNSfree(), 0);
  ASSERT_EQ(TRNScreateprob(&p), 0);  /* still initialised once */
  char v[16], banner[256];
  ASSERT_EQ(TRNSgetversion(v), 0);
  EXPECT_EQ(strncmp(v, "31.", 3), 0);
  ASSERT_EQ(TRNSgetbanner(banner), 0);
  EXPECT_NE(strstr(banner, v), nullptr);
  EXPECT_EQ(TRNSfree(), 0);          /* the last free releases p */
  EXPECT_EQ(TRNSdestroyprob(p), TRNS_ERR_HANDLE);
  EXPECT_EQ(TRNSfree(), TRNS_ERR_NOTINIT);
}

TEST_F(TrnsTest, WrongHandlesAreRefused) {
  int dummy = 0, v;
  TRNSprob bogus = (TRNSprob)&dummy;
  EXPECT_EQ(TRNSgetintattrib(bogus, TRNS_ROWS, &v), TRNS_ERR_HANDLE);
  EXPECT_EQ(TRNSlpoptimize(nullptr, ""), TRNS_ERR_HANDLE);
  EXPECT_EQ(TRNSinterrupt(bogus, TRNS_STOP_USER), TRNS_ERR_HANDLE);
  TRNSprob q;
  ASSERT_EQ(TRNScreateprob(&q), 0);
  ASSERT_EQ(TRNSdestroyprob(q), 0);
  EXPECT_EQ(TRNSsetintcontrol(q, TRNS_LPLOG, 1), TRNS_ERR_HANDLE);
  EXPECT_EQ(TRNSdestroyprob(q), TRNS_ERR_HANDLE);
  char msg[200];
  ASSERT_EQ(TRNSgetlasterror(nullptr, msg, sizeof msg), 0);
  EXPECT_STREQ(msg, "invalid problem handle");
}

TEST_F(TrnsTest, RegistryListsEveryIdentifierWithFlags) {
  const int *ids, *flags;
  const char *const *names;
  ASSERT_EQ(TRNSgetcalist_n(&ids, &names, &flags), 0);
  int n = 0, prev = 0;
  for (; ids[n]; ++n) {
    EXPECT_GT(ids[n], prev);  /* sorted, no duplicates */
    prev = ids[n];
    int f;
    ASSERT_EQ(TRNSgetparamflags(p, nullptr, ids[n], &f), 0);
    EXPECT_EQ(f, flags[n]);
    ASSERT_EQ(TRNSgetparamflags(p, names[n], 0, &f), 0);
    EXPECT_EQ(f, flags[n]) << names[n];
    bool control = f & TRNS_PF_CONTROL;
    EXPECT_EQ(control, ids[n] >= 6000) << ids[n];
    EXPECT_EQ(__builtin_popcount(f & 7), 1) << ids[n];
  }
  EXPECT_GE(n, 230);
  struct { int id, flags; } expect[] = {
      {1010, TRNS_PF_INT | TRNS_PF_READ},
      {1028, TRNS_PF_INT | TRNS_PF_READ},
      {2001, TRNS_PF_DBL | TRNS_PF_READ},
      {8020, TRNS_PF_INT | TRNS_PF_READ | TRNS_PF_WRITE | TRNS_PF_CONTROL},
      {7009, TRNS_PF_DBL | TRNS_PF_READ | TRNS_PF_WRITE | TRNS_PF_CONTROL},
      {6018, TRNS_PF_STR | TRNS_PF_READ | TRNS_PF_WRITE | TRNS_PF_CONTROL},
      {8061, TRNS_PF_INT | TRNS_PF_READ | TRNS_PF_CONTROL}};
  for (auto &e : expect) {
    int f;
    ASSERT_EQ(TRNSgetparamflags(p, nullptr, e.id, &f), 0) << e.id;
    EXPECT_EQ(f, e.flags) << e.id;
  }
  int id;
  ASSERT_EQ(TRNSgetcontrolid("maxtime", &id), 0);
  EXPECT_EQ(id, 8020);
  int f;
  EXPECT_EQ(TRNSgetparamflags(p, nullptr, 4242, &f), TRNS_ERR_CONTROL);
}

/* The name length (units of 8 characters) follows the longest name;
 * it is never 0, so callers can size name buffers from it. */
TEST_F(TrnsTest, NameLengthFollowsTheLongestName) {
  int n = -1;
  ASSERT_EQ(TRNSgetintattrib(p, 1028, &n), 0);
  EXPECT_EQ(n, 1);
  int start[] = {0, 0, 0};
  double lb[] = {0, 0}, ub[] = {1, 1}, obj[] = {1, 1};
  ASSERT_EQ(TRNSloadlp(p, "n", 2, 0, nullptr, nullptr, nullptr, obj, start, nullptr,
                       nullptr, nullptr, lb, ub), 0);
  ASSERT_EQ(TRNSgetintattrib(p, 1028, &n), 0);
  EXPECT_EQ(n, 1);
  const char names[] = "x\0a_name_of_seventeen\0";
  ASSERT_EQ(TRNSaddnames(p, 2, names, 0, 1), 0);
  ASSERT_EQ(TRNSgetintattrib(p, 1028, &n), 0);
  EXPECT_EQ(n, 3);
}

TEST_F(TrnsTest, ControlsGetSetDefaultsAndErrors) {
  int i;
  double d;
  ASSERT_EQ(TRNSsetintcontrol(p, TRNS_MAXNODE, 17), 0);
  ASSERT_EQ(TRNSgetintcontrol(p, TRNS_MAXNODE, &i), 0);
  EXPECT_EQ(i, 17);
  ASSERT_EQ(TRNSsetdefaultcontrol(p, TRNS_MAXNODE), 0);
  ASSERT_EQ(TRNSgetintcontrol(p, TRNS_MAXNODE, &i), 0);
  EXPECT_NE(i, 17);
  ASSERT_EQ(TRNSsetdblcontrol(p, TRNS_MIPTOL, 2.5e-6), 0);
  ASSERT_EQ(TRNSgetdblcontrol(p, TRNS_MIPTOL, &d), 0);
  EXPECT_EQ(d, 2.5e-6);
  ASSERT_EQ(TRNSsetdefaultcontrol(p, TRNS_MIPTOL), 0);
  ASSERT_EQ(TRNSgetdblcontrol(p, TRNS_MIPTOL, &d), 0);
  EXPECT_EQ(d, 1e-7);  /* CBC's own integer tolerance */
  ASSERT_EQ(TRNSsetstrcontrol(p, TRNS_TUNEROUTPUTPATH, "/tmp/tune"), 0);
  int len;
  ASSERT_EQ(TRNSgetstrcontrol(p, TRNS_TUNEROUTPUTPATH, nullptr, 0, &len), 0);
  EXPECT_EQ(len, 10);
  std::vector<char> buf(len);
  ASSERT_EQ(TRNSgetstrcontrol(p, TRNS_TUNEROUTPUTPATH, buf.data(), len, &len), 0);
  EXPECT_STREQ(buf.data(), "/tmp/tune");
  EXPECT_EQ(TRNSgetstrcontrol(p, TRNS_TUNEROUTPUTPATH, buf.data(), 3, &len), TRNS_ERR_ARG);

  EXPECT_EQ(TRNSsetintcontrol(p, 99999, 1), TRNS_ERR_CONTROL);
  EXPECT_FALSE(lasterror().empty());
  EXPECT_EQ(intattr(TRNS_ERRORCODE), TRNS_ERR_CONTROL);
  EXPECT_EQ(TRNSsetdblcontrol(p, TRNS_MAXNODE, 1.0), TRNS_ERR_TYPE);
  EXPECT_EQ(TRNSsetintcontrol(p, TRNS_VERSION, 3), TRNS_ERR_TYPE);
  EXPECT_EQ(TRNSsetintcontrol(p, TRNS_LPSTATUS, 1), TRNS_ERR_CONTROL);  /* attribute */
  EXPECT_EQ(TRNSgetintattrib(p, TRNS_MAXNODE, &i), TRNS_ERR_CONTROL);   /* control */
  EXPECT_EQ(TRNSgetdblattrib(p, TRNS_ROWS, &d), TRNS_ERR_TYPE);
  EXPECT_EQ(TRNSsetdefaultcontrol(p, 1234), TRNS_ERR_CONTROL);
  /* A success clears the problem's error. */
  ASSERT_EQ(TRNSgetintattrib(p, TRNS_ROWS, &i), 0);
  EXPECT_EQ(intattr(TRNS_ERRORCODE), 0);
}

/* min x + y  s.t. x + 2y >= 2, 3x + y >= 3 */
static TrnsDense small_lp() {
  return TrnsDense{2, 2, {'G', 'G'}, {2, 3}, {1, 1}, {0, 0}, {1e20, 1e20}, {1, 2, 3, 1}};
}

TEST_F(TrnsTest, LoadChecksEveryArgument) {
  int start[] = {0, 1, 2}, bad_idx[] = {0, 5};
  double val[] = {1, 1}, rhs[] = {1, 1};
  EXPECT_EQ(TRNSloadlp(p, "x", 2, 2, "GX", rhs, nullptr, nullptr, start, nullptr,
                       bad_idx, val, nullptr, nullptr), TRNS_ERR_ARG);
  EXPECT_EQ(TRNSloadlp(p, "x", 2, 2, "GG", rhs, nullptr, nullptr, start, nullptr,
                       bad_idx, val, nullptr, nullptr), TRNS_ERR_INDEX);
  int dec[] = {0, 2, 1};
  int idx[] = {0, 1};
  EXPECT_EQ(TRNSloadlp(p, "x", 2, 2, "GG", rhs, nullptr, nullptr, dec, nullptr, idx,
                       val, nullptr, nullptr), TRNS_ERR_ARG);
  EXPECT_EQ(TRNSloadlp(p, "x", 2, 2, "RR", rhs, nullptr, nullptr, start, nullptr, idx,
                       val, nullptr, nullptr), TRNS_ERR_ARG);  /* ranges missing */
  int q1[] = {0}, q2[] = {2};
  double qv[] = {1};
  EXPECT_EQ(TRNSloadqp(p, "x", 2, 2, "GG", rhs, nullptr, nullptr, start, nullptr, idx,
                       val, nullptr, nullptr, 1, q1, q2, qv), TRNS_ERR_INDEX);
  char et[] = {'I'};
  int ec[] = {7};
  EXPECT_EQ(TRNSloadglobal(p, "x", 2, 2, "GG", rhs, nullptr, nullptr, start, nullptr, idx,
                           val, nullptr, nullptr, 1, 0, et, ec, nullptr, nullptr, nullptr,
                           nullptr, nullptr), TRNS_ERR_INDEX);
  EXPECT_EQ(intattr(TRNS_PRESOLVESTATE) & TRNS_PS_LOADED, 0);  /* nothing loaded */
  EXPECT_EQ(TRNSlpoptimize(p, ""), TRNS_ERR_NOPROB);
  ASSERT_EQ(small_lp().load(p), 0);
  double lb[2];
  EXPECT_EQ(TRNSgetlb(p, lb, 0, 2), TRNS_ERR_INDEX);
  EXPECT_EQ(TRNSgetlb(p, lb, -1, 0), TRNS_ERR_INDEX);
  int cols[] = {3};
  double v[] = {1};
  EXPECT_EQ(TRNSchgobj(p, 1, cols, v), TRNS_ERR_INDEX);
  EXPECT_EQ(TRNSchgbounds(p, 1, cols, "U", v), TRNS_ERR_INDEX);
  EXPECT_EQ(TRNSchgobjsense(p, 0), TRNS_ERR_ARG);
}

TEST_F(TrnsTest, LpSolutionSlacksAndChanges) {
  ASSERT_EQ(small_lp().load(p), 0);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  ASSERT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_OPTIMAL);
  EXPECT_NEAR(dblattr(TRNS_LPOBJVAL), 1.4, 1e-9);  /* x = 0.8, y = 0.6 */
  double x[2], slack[2], dual[2], dj[2];
  ASSERT_EQ(TRNSgetlpsol(p, x, slack, dual, dj), 0);
  EXPECT_NEAR(x[0], 0.8, 1e-9);
  EXPECT_NEAR(x[1], 0.6, 1e-9);
  EXPECT_NEAR(slack[0], 0, 1e-9);
  EXPECT_NEAR(dual[0] * 2 + dual[1] * 3, 1.4, 1e-9);  /* strong duality */

  /* Objective constant through column -1 (the objective's rhs). */
  int cm1[] = {-1};
  double five[] = {5};
  ASSERT_EQ(TRNSchgobj(p, 1, cm1, five), 0);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  EXPECT_NEAR(dblattr(TRNS_LPOBJVAL), 1.4 - 5, 1e-9);
  EXPECT_EQ(dblattr(TRNS_OBJRHS), 5);
  /* A lower bound moves the optimum; the warm re-solve keeps numbers. */
  int c0[] = {0};
  double two[] = {2};
  ASSERT_EQ(TRNSchgbounds(p, 1, c0, "L", two), 0);
  double lb;
  ASSERT_EQ(TRNSgetlb(p, &lb, 0, 0), 0);
  EXPECT_EQ(lb, 2);
  ASSERT_EQ(TRNSlpoptimize(p, "p"), 0);
  EXPECT_NEAR(dblattr(TRNS_LPOBJVAL), 2 - 5, 1e-9);
  ASSERT_EQ(TRNSchgobjsense(p, -1), 0);
  int c1[] = {1};
  double m1[] = {-1};
  ASSERT_EQ(TRNSchgobj(p, 1, c1, m1), 0);  /* max x - y, x unbounded above */
  ASSERT_EQ(TRNSlpoptimize(p, "d"), 0);
  EXPECT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_UNBOUNDED);
  EXPECT_EQ(intattr(TRNS_PRESOLVESTATE) & TRNS_PS_SOLUTION, 0);
  EXPECT_EQ(dblattr(TRNS_OBJSENSE), -1);
}

TEST_F(TrnsTest, StatusesOfInfeasibleAndUnboundedProblems) {
  /* x + y <= 1, x + y >= 2 */
  TrnsDense inf{2, 2, {'L', 'G'}, {1, 2}, {1, 1}, {0, 0}, {1e20, 1e20}, {1, 1, 1, 1}};
  /* max x + y, x - y <= 1 (given as min -x - y) */
  TrnsDense unb{2, 1, {'L'}, {1}, {-1, -1}, {0, 0}, {1e20, 1e20}, {1, -1}};
  int ent[] = {0, 1};
  struct { const TrnsDense *d; int lp, mip; } cases[] = {
      {&inf, TRNS_LP_INFEAS, TRNS_MIP_INFEAS}, {&unb, TRNS_LP_UNBOUNDED, TRNS_MIP_UNBOUNDED}};
  for (auto &c : cases) {
    ASSERT_EQ(c.d->load(p), 0);
    ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
    EXPECT_EQ(intattr(TRNS_LPSTATUS), c.lp);
    ASSERT_EQ(c.d->load(p, 2, "II", ent), 0);
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
    EXPECT_EQ(intattr(TRNS_MIPSTATUS), c.mip);
    double x[2];
    EXPECT_EQ(TRNSgetmipsol(p, x, nullptr), TRNS_ERR_NOSOL);
  }
  /* Integer infeasible although the LP is feasible: 2x = 1. */
  TrnsDense odd{1, 1, {'E'}, {1}, {1}, {0}, {10}, {2}};
  ASSERT_EQ(odd.load(p, 1, "I", ent), 0);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  EXPECT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_OPTIMAL);
  EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_INFEAS);
}

/* A linearization of a nonlinear solve with a penalty column whose cost
 * is raised by 1.15 between warm-started solves, from 200 to near 1e20
 * (columns x1, x2, objf, the fixed "=" column, the penalty column, the
 * deltas d1 and d2 and four error columns; rows c1, the objective
 * transfer row, the penalty row and the two update rows). objf =
 * 4.84 - 4.4 d1 falls without limit as d1 grows, whatever the penalty
 * cost: every solve is unbounded. With d1 in [-1, 1] the optimum is
 * objf = 0.44 at d1 = 1. Once the penalty cost is some 1e14 times the
 * others, the simplex's scaled problem looks optimal at the old basis
 * (d1 = 0, reduced cost -4.4) although the problem itself is not: the
 * statuses and the optimum stay true. */
TEST_F(TrnsTest, WarmSolvesWithAHugeCostKeepTheirTrueStatus) {
  const double I = 1e20;
  /* x1 x2 objf = pen d1 d2 e+c1 e-c1 e+obj e-obj */
  TrnsDense lin{11, 5, {'E', 'E', 'E', 'E', 'E'}, {0, 0, 0, -1.2, 1},
                {0, 0, 1, 0, 200, 0, 0, 0, 0, 0, 0},
                {-I, -I, -I, 1, 0, -I, -I, 0, 0, 0, 0},
                {I, I, I, 1, I, I, I, I, I, I, I},
                {0, 10, 0, -14.399999999999999, 0, 24, 0, 1, -1, 0, 0,
                 0, 0, 1, -4.8400000000000007, 0, 4.4000000000000004, 0, 0, 0, 1, -1,
                 0, 0, 0, 0, -1, 0, 0, 1, 1, 1, 1,
                 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0,
                 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0}};
  struct { double d1lo, d1up; int status; } cases[] = {{-I, I, TRNS_LP_UNBOUNDED},
                                                       {-1, 1, TRNS_LP_OPTIMAL}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.status == TRNS_LP_OPTIMAL ? "d1 bounded" : "d1 free");
    TrnsDense d = lin;
    d.lb[5] = c.d1lo, d.ub[5] = c.d1up;
    ASSERT_EQ(d.load(p), 0);
    int pen = 4, solves = 0;
    for (double cost = 200; cost < 1e20; cost *= 1.15, ++solves) {
      ASSERT_EQ(TRNSchgobj(p, 1, &pen, &cost), 0);
      ASSERT_EQ(TRNSlpoptimize(p, "l"), 0);
      ASSERT_EQ(intattr(TRNS_LPSTATUS), c.status) << "cost " << cost;
      if (c.status != TRNS_LP_OPTIMAL) continue;
      double x[11];
      ASSERT_EQ(TRNSgetlpsol(p, x, nullptr, nullptr, nullptr), 0);
      EXPECT_NEAR(dblattr(TRNS_LPOBJVAL), 0.44, 1e-9) << "cost " << cost;
      EXPECT_NEAR(x[5], 1, 1e-9) << "cost " << cost;
    }
    EXPECT_GT(solves, 280);
  }
}

TEST_F(TrnsTest, MipStopsAfterRootWithL) {
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0033.mps", ""), 0);
  ASSERT_EQ(TRNSmipoptimize(p, "l"), 0);
  EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_LP_OPTIMAL);
  EXPECT_NEAR(dblattr(TRNS_LPOBJVAL), 2520.57, 0.01);
  ASSERT_EQ(TRNSglobal(p), 0);  /* continues with the search */
  EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
  EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), 3089, 1e-6);
  double slack[16], x[33];
  ASSERT_EQ(TRNSgetmipsol(p, x, slack), 0);
  for (double s : slack) EXPECT_GE(s, -1e-6);  /* all rows are <= */
}

TEST_F(TrnsTest, SosAndBinaryEntities) {
  /* max x0 + 2 x1 + 3 x2, x0 + x1 + x2 <= 2, 0 <= x <= 1, SOS1 {x0,x1,x2},
   * SOS2 {} */
  int start[] = {0, 1, 2, 3}, idx[] = {0, 0, 0}, sstart[] = {0, 3, 3}, scol[] = {0, 1, 2};
  double val[] = {1, 1, 1}, rhs[] = {2}, obj[] = {-1, -2, -3}, ub[] = {1, 1, 1},
         ref[] = {1, 2, 3};
  ASSERT_EQ(TRNSloadglobal(p, "sos", 3, 1, "L", rhs, nullptr, obj, start, nullptr, idx, val,
                           nullptr, ub, 0, 2, nullptr, nullptr, nullptr, "12", sstart, scol,
                           ref), 0) << lasterror();
  EXPECT_EQ(intattr(TRNS_SETS), 2);  /* the second set is empty */
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
  EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
  EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), -3, 1e-9);
  char ct[3];
  ASSERT_EQ(TRNSgetcoltype(p, ct, 0, 2), 0);
  EXPECT_EQ(std::string(ct, 3), "CCC");
}

TEST_F(TrnsTest, NamesAndCopies) {
  ASSERT_EQ(small_lp().load(p), 0);
  const char cols[] = "x\0y";
  ASSERT_EQ(TRNSaddnames(p, 2, cols, 0, 1), 0);
  EXPECT_EQ(TRNSaddnames(p, 1, cols, 0, 2), TRNS_ERR_INDEX);
  EXPECT_EQ(TRNSaddnames(p, 4, cols, 0, 0), TRNS_ERR_ARG);
  char buf[16];
  int len;
  ASSERT_EQ(TRNSgetnames(p, 2, buf, sizeof buf, &len, 0, 1), 0);
  EXPECT_EQ(std::string(buf, len), std::string("x\0y\0", 4));
  ASSERT_EQ(TRNSgetnames(p, 1, buf, sizeof buf, &len, 1, 1), 0);
  EXPECT_STREQ(buf, "R2");
  EXPECT_EQ(TRNSgetnames(p, 2, buf, 2, &len, 0, 1), TRNS_ERR_ARG);

  TRNSprob q;
  ASSERT_EQ(TRNScreateprob(&q), 0);
  ASSERT_EQ(TRNScopyprob(q, p, "copy"), 0);
  ASSERT_EQ(TRNSgetprobname(q, buf, sizeof buf, &len), 0);
  EXPECT_STREQ(buf, "copy");
  ASSERT_EQ(TRNSgetnames(q, 2, buf, sizeof buf, &len, 1, 1), 0);
  EXPECT_STREQ(buf, "y");
  ASSERT_EQ(TRNSlpoptimize(q, ""), 0);
  double obj;
  ASSERT_EQ(TRNSgetdblattrib(q, TRNS_LPOBJVAL, &obj), 0);
  EXPECT_NEAR(obj, 1.4, 1e-9);
  EXPECT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_UNSTARTED);  /* the original is untouched */
  ASSERT_EQ(TRNSdestroyprob(q), 0);
}

TEST_F(TrnsTest, SemiContinuousAndPartialIntegerColumns) {
  /* min x subject to x >= b, 0 <= x <= 10, one entity on x. */
  struct { char type; double limit, b, expect; } cases[] = {
      {'S', 2, 1, 2},     {'S', 2, 3.5, 3.5}, {'R', 2, 2.5, 3},
      {'P', 5, 2.5, 3},   {'P', 5, 6.5, 6.5}, {'S', 2, 0, 0}};
  for (auto &c : cases) {
    int start[] = {0, 1}, idx[] = {0}, ec[] = {0};
    double val[] = {1}, rhs[] = {c.b}, obj[] = {1}, ub[] = {10}, lim[] = {c.limit};
    char et[] = {c.type};
    ASSERT_EQ(TRNSloadglobal(p, "sc", 1, 1, "G", rhs, nullptr, obj, start, nullptr, idx, val,
                             nullptr, ub, 1, 0, et, ec, lim, nullptr, nullptr, nullptr,
                             nullptr), 0);
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
    EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL) << c.type << c.b;
    EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), c.expect, 1e-6) << c.type << c.b;
  }
}

TEST_F(TrnsTest, QuadraticObjectivesMustBeConvex) {
  /* x + y + 1/2 x'Qx with x + y >= 1 (minimise) or <= 1 (maximise). */
  struct { int sense; double q01, expect; int status; } cases[] = {
      {1, 0, 1.5, TRNS_LP_OPTIMAL},          /* x^2 + y^2 */
      {1, 1, 1.75, TRNS_LP_OPTIMAL},         /* + xy: still convex */
      {1, 3, 0, TRNS_LP_NONCONVEX},          /* + 3xy: indefinite */
      {-1, 0, 0, TRNS_LP_NONCONVEX}};        /* maximising a convex function */
  for (auto &c : cases) {
    int start[] = {0, 1, 2}, idx[] = {0, 0}, q1[] = {0, 1, 0}, q2[] = {0, 1, 1};
    double val[] = {1, 1}, rhs[] = {1}, obj[] = {1, 1}, qv[] = {2, 2, c.q01};
    const char *rt = c.sense > 0 ? "G" : "L";
    ASSERT_EQ(TRNSloadqp(p, "qp", 2, 1, rt, rhs, nullptr, obj, start, nullptr, idx, val,
                         nullptr, nullptr, c.q01 ? 3 : 2, q1, q2, qv), 0);
    ASSERT_EQ(TRNSchgobjsense(p, c.sense), 0);
    ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
    EXPECT_EQ(intattr(TRNS_LPSTATUS), c.status) << c.q01;
    if (c.status == TRNS_LP_OPTIMAL) {
      EXPECT_NEAR(dblattr(TRNS_LPOBJVAL), c.expect, 1e-5);
    }
    ASSERT_EQ(TRNSlpoptimize(p, "b"), 0);  /* barrier asked for: still safe */
    EXPECT_EQ(intattr(TRNS_LPSTATUS), c.status) << c.q01;
  }
}
