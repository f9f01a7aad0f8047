/* test_lpw_text.cpp: whole nonlinear LP text files of small problems,
 * against texts worked out by hand: header, objective, the four row types
 * with linear and formula terms, bounds of every kind, sets, the options,
 * the name modes and the failures. */
#include "lpw_fixture.h"

#include <sstream>

/* x, y, z; r1: x + 2y <= 4, r2: x - z >= 1, r3: x + y * (x ^ 2) = 5,
 * r4: 6 <= x + y + z <= 10; min x - 2y; y free, 1 <= z <= 5. */
class LpwText : public LpwTest {
 protected:
  void small() {
    make("x y z", "r1 r2 r3 r4", "LGER",
         {{0, 0, 1}, {0, 1, 2}, {1, 0, 1}, {1, 2, -1}, {2, 0, 1}, {3, 0, 1}, {3, 1, 1}, {3, 2, 1}},
         {1, -2, 0}, {4, 1, 5, 10}, {0, -1e20, 1}, {1e20, 1e20, 5}, {0, 0, 0, 4});
    coef(2, 1, "x ^ 2");
  }
};

static const char *const small_text =
    "\\Nonlinear LP file\n"
    "\\Problem name: tl\n"
    "\nOptimize __OBJ___ :\n  x - 2 * y"
    "\n\nSubject To:"
    "\nr1 :  x + 2 * y <=  4"
    "\nr2 :  x - z >=  1"
    "\nr3 :  x + y * ( x ^ 2 ) =  5"
    "\nr4 :  x + y + z >=  6 & <=  10"
    "\n\nBounds:"
    "\ny free"
    "\n1 <= z <= 5"
    "\nEnd\n\n";

TEST_F(LpwText, SmallProblemWithAFormulaTerm) {
  small();
  EXPECT_EQ(slp_write_lp_text(p, path("small").c_str(), ""), 0);
  EXPECT_EQ(slurp(path("small.txt")), small_text);
}

/* r1: no terms, rhs 5; r2: no terms, rhs 0; r3: a formula term only;
 * r4: a formula term on the "=" column; r5: a matrix entry on the "="
 * column, a constant; r6: a coefficient with a constant factor beside a
 * linear element of the same pair, which it replaces. */
TEST_F(LpwText, RowsWithoutTermsWithFormulasOnlyAndTheEqualsColumn) {
  make("x y", "r1 r2 r3 r4 r5 r6", "EELGGE", {{5, 1, 7}, {5, 0, 1}}, {}, {5, 0, 0, 1, 3, 2});
  int eq = 0;
  ASSERT_EQ(TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &eq), 0);
  eq = slp_ia(p, TSLP_EQUALSCOLUMN);  /* 1-based inside the library */
  ASSERT_EQ(eq, 3);
  ASSERT_EQ(TRNSchgcoef(o, 4, eq - 1, 2.0), 0);
  coef(2, 0, "y");
  coef(3, eq - 1, "x * y");
  coef(5, 1, "x ^ 2", 3);
  EXPECT_EQ(slp_write_lp_text(p, path("rows.txt").c_str(), nullptr), 0);
  EXPECT_EQ(slurp(path("rows.txt")),
            "\\Nonlinear LP file\n\\Problem name: tl\n"
            "\nOptimize __OBJ___ :\n  "
            "\n\nSubject To:"
            "\nr1 :  0  =  5"
            "\nr2 :  0  = 0"
            "\nr3 :   x * ( y ) <= 0"
            "\nr4 :   ( x * y ) >=  1"
            "\nr5 :  2 >=  3"
            "\nr6 :  x + 3 * y * ( x ^ 2 ) =  2"
            "\nEnd\n\n");
}

/* A row named "__OBJ___" is the objective row when the objective has no
 * name: its formula terms follow the objective vector's terms and the row
 * is not among the constraints. */
TEST_F(LpwText, TheRowNamedObjIsTheObjective) {
  make("x y", "c1 __OBJ___", "LN", {{0, 0, 1}, {1, 1, 5}}, {0, 1}, {4, 0});
  coef(1, 0, "y ^ 2");
  EXPECT_EQ(slp_write_lp_text(p, path("obj").c_str(), "D"), 0);
  EXPECT_EQ(slurp(path("obj.txt")),
            "\\Nonlinear LP file\n\\Problem name: tl\n"
            "\nOptimize __OBJ___ :\n  y + x * ( y ^ 2 )"
            "\n\nSubject To:"
            "\nc1 :  x <=  4"
            "\nEnd\n\n");
}

/* S: generic names, "TRNS_SLP" and "__OBJ___", the control left at 1;
 * without S the control is set back to 0. */
TEST_F(LpwText, GenericNamesWithS) {
  make("x y", "r1", "L", {{0, 0, 1}, {0, 1, -1}}, {2, 0}, {3}, {0, -1e20});
  coef(0, 0, "y * y");
  EXPECT_EQ(slp_write_lp_text(p, path("s.txt").c_str(), "s"), 0);
  EXPECT_EQ(slurp(path("s.txt")),
            "\\Nonlinear LP file\n\\Problem name: TRNS_SLP\n"
            "\nOptimize __OBJ___ :\n  2 * COL1"
            "\n\nSubject To:"
            "\nROW1 :  - COL2 + COL1 * ( COL2 * COL2 ) <=  3"
            "\n\nBounds:\nCOL2 free"
            "\nEnd\n\n");
  EXPECT_EQ(slp_ic(p, SLP_LPW_SCRAMBLENAMES), 1);
  EXPECT_EQ(slp_write_lp_text(p, path("plain.txt").c_str(), "T"), 0);
  EXPECT_EQ(slp_ic(p, SLP_LPW_SCRAMBLENAMES), 0);
  EXPECT_NE(slurp(path("plain.txt")).find("\nr1 :  - y + x * ( y * y ) <=  3"), std::string::npos);
}

/* Augmentation columns and rows by their flags: pen is a penalty column,
 * r2 an augmentation row, r3 a user's row with kind bits 0x2. */
class LpwFlags : public LpwText {
 protected:
  void SetUp() override {
    LpwText::SetUp();
    make("x y pen", "r1 r2 r3", "LLG", {{0, 0, 1}, {0, 1, 1}, {0, 2, -1}, {1, 0, 1}, {2, 1, 1}},
         {1, 1, 10}, {4, 2, 1}, {}, {1e20, 1e20, 5});
    coef(0, 1, "x");
    slp_items<slp_col>(p, A_COLS)[3].flags = 0x200;
    slp_items<slp_row>(p, A_ROWS)[2].status = 0x2;
    slp_items<slp_row>(p, A_ROWS)[3].status = 0x2 | 0x40000;
  }
  std::string write(const char *flags) {
    EXPECT_EQ(slp_write_lp_text(p, path("f.txt").c_str(), flags), 0);
    return slurp(path("f.txt"));
  }
};

TEST_F(LpwFlags, AugmentationLeftOutUnlessAAndPenaltyWithE) {
  slp_items<slp_col>(p, A_COLS)[1].flags |= 0x10000;  /* a written mark left over */
  const char *head = "\\Nonlinear LP file\n\\Problem name: tl\n\nOptimize __OBJ___ :\n  ";
  EXPECT_EQ(write(""), std::string(head) +
                           "x + y\n\nSubject To:"
                           "\nr1 :  x + y * ( x ) <=  4"
                           "\nr3 :  y >=  1"
                           "\nEnd\n\n");
  EXPECT_EQ(write("U"), std::string(head) +
                            "x + y\n\nSubject To:"
                            "\nr1 :  x + y * ( x ) <=  4"
                            "\nEnd\n\n");
  /* A: every column and row, the linear element under the coefficient,
   * no formula terms in constraint rows, the end after the sets */
  EXPECT_EQ(write("AL"), std::string(head) +
                             "x + y + 10 * pen\n\nSubject To:"
                             "\nr1 :  x + y - pen <=  4"
                             "\nr2 :  x <=  2"
                             "\nr3 :  y >=  1"
                             "\n\nBounds:\npen <= 5"
                             "\nEnd\n\n");
  EXPECT_EQ(write("AEU"), std::string(head) +
                              "x + y\n\nSubject To:"
                              "\nr1 :  x + y <=  4"
                              "\nEnd\n\n");
  EXPECT_EQ(slp_items<slp_col>(p, A_COLS)[1].flags & 0x10000, 0);
  EXPECT_EQ(slp_items<slp_col>(p, A_COLS)[3].flags, 0x200);
}

/* The optimizer's entities and sets as the file subsystem's query gives
 * them, for the columns loaded by LpwBounds. */
static int lpw_test_getglobal(TSLPprob, TRNSprob, int *nent, int *nsets, char *types, int *cols,
                              double *limits, char *settypes, int *setstarts, int *setcols,
                              double *setweights) {
  static const char t[] = "BIIPSRI";
  static const int c[] = {5, 6, 7, 8, 9, 10, 11};
  static const double l[] = {0, 0, 0, 5, 2, 3, 0};
  *nent = 7;
  *nsets = 1;
  for (int k = 0; k < 7; ++k) {
    if (types) types[k] = t[k];
    if (cols) cols[k] = c[k];
    if (limits) limits[k] = l[k];
  }
  if (settypes) settypes[0] = '1';
  if (setstarts) setstarts[0] = 0, setstarts[1] = 2;
  if (setcols) setcols[0] = 0, setcols[1] = 1;
  if (setweights) setweights[0] = 1, setweights[1] = 2.5;
  return 0;
}

class LpwBounds : public LpwText {
 protected:
  void SetUp() override {
    LpwText::SetUp();
    const double lo[] = {0, -1e20, -1e20, 2, -3, 0, 0, 1, 0, 0, 0, 4, 0.5};
    const double up[] = {1e20, 1e20, 5, 2, 1e20, 1, 1e20, 10, 100, 8, 1e20, 4, 1e20};
    std::vector<int> start, rows;
    std::vector<double> vals, obj(13, 0.0);
    for (int j = 0; j <= 13; ++j) start.push_back(j);
    for (int j = 0; j < 13; ++j) rows.push_back(0), vals.push_back(1);
    double rhs = 100, range = 0;
    const char et[] = "BIIPSRI";
    const int ec[] = {5, 6, 7, 8, 9, 10, 11};
    const double el[] = {0, 0, 0, 5, 2, 3, 0};
    ASSERT_EQ(TRNScreateprob(&o), 0);
    ASSERT_EQ(TRNSloadglobal(o, "tb", 13, 1, "L", &rhs, &range, obj.data(), start.data(), nullptr,
                             rows.data(), vals.data(), lo, up, 7, 0, et, ec, el, nullptr, nullptr,
                             nullptr, nullptr),
              0);
    std::string names;
    for (int j = 1; j <= 13; ++j) names += "c" + std::to_string(j) + '\0';
    ASSERT_EQ(TRNSaddnames(o, 2, names.data(), 0, 12), 0);
    ASSERT_EQ(TRNSaddnames(o, 1, "r1", 0, 0), 0);
    ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
    slp_lpwrite_table.getglobal = lpw_test_getglobal;
  }
};

TEST_F(LpwBounds, EveryKindOfBoundAndTheSets) {
  EXPECT_EQ(slp_write_lp_text(p, path("b.txt").c_str(), ""), 0);
  std::string s = slurp(path("b.txt"));
  size_t at = s.find("\n\nBounds:");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(s.substr(at),
            "\n\nBounds:"
            "\nc2 free"
            "\n-INF <= c3 <= 5"
            "\nc4 =  2"
            "\n-3 <= c5"
            "\nc6 binary"
            "\nc7 integer"
            "\n1 <= c8 integer <= 10"
            "\nc9 partial integer to 5 <= 100"
            "\n2 <= c10 semicontinuous <= 8"
            "\n3 <= c11 semicontinuous integer"
            "\nc12 =  4"
            "\n0.5 <= c13"
            "\n\nSpecial ordered sets:"
            "\nSET1 : SOS type 1"
            "\n  c1         1 "
            "\n  c2         2.5 "
            "\nEnd\n\n");
}

TEST_F(LpwBounds, HexadecimalValuesWithH) {
  EXPECT_EQ(slp_write_lp_text(p, path("h.txt").c_str(), "h"), 0);
  std::string s = slurp(path("h.txt"));
  EXPECT_NE(s.find("\n-INF <= c3 <= 4014000000000000\nc4 = 4000000000000000\n"), std::string::npos);
  EXPECT_NE(s.find("\n  c2        4004000000000000 "), std::string::npos);
  EXPECT_NE(s.find("\nr1 :  c1 + c2"), std::string::npos);  /* coefficients stay decimal */
  EXPECT_NE(s.find("<=  100"), std::string::npos);
}

/* Without the file subsystem's query the column types give the entities;
 * semi-continuous and partial-integer limits and sets cannot be read that
 * way, and such a problem is refused rather than written wrong. */
TEST_F(LpwBounds, WithoutTheEntityQueryLimitsAreNotGuessed) {
  slp_lpwrite_table = saved;
  int rc = slp_write_lp_text(p, path("n.txt").c_str(), "");
  if (rc) {
    EXPECT_EQ(rc, 32);
  } else {  /* the optimizer's own entity query is linked */
    EXPECT_NE(slurp(path("n.txt")).find("\nc9 partial integer to 5 <= 100"), std::string::npos);
  }
}

/* The quadratic objective 1/2 (4 x^2 + 6 x y) as terms after the linear
 * ones, and the x'Qx part of a row x^2 + 2 x y in brackets. */
TEST_F(LpwText, QuadraticObjectiveAndRowTerms) {
  double obj[] = {1, 0}, rhs = 4, range = 0, lo[] = {0, 0}, up[] = {1e20, 1e20};
  int start[] = {0, 1, 2}, rows[] = {0, 0};
  double vals[] = {1, 1};
  int q1[] = {0, 0}, q2[] = {0, 1};
  double qv[] = {4, 3};
  int qcrow = 0, qcn = 2, c1[] = {0, 0}, c2[] = {0, 1};
  double cv[] = {1, 1};
  ASSERT_EQ(TRNScreateprob(&o), 0);
  ASSERT_EQ(TRNSloadqcqp(o, "q", 2, 1, "L", &rhs, &range, obj, start, nullptr, rows, vals, lo, up,
                         2, q1, q2, qv, 1, &qcrow, &qcn, c1, c2, cv),
            0);
  ASSERT_EQ(TRNSaddnames(o, 2, "x\0y", 0, 1), 0);
  ASSERT_EQ(TRNSaddnames(o, 1, "r1", 0, 0), 0);
  ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
  EXPECT_EQ(slp_write_lp_text(p, path("q.txt").c_str(), ""), 0);
  EXPECT_EQ(slurp(path("q.txt")),
            "\\Nonlinear LP file\n\\Problem name: q\n"
            "\nOptimize __OBJ___ :\n  x + 2 * x ^ 2 + 3 * x * y"
            "\n\nSubject To:"
            "\nr1 :  x + y + [  + 1.000000 * x ^ 2 + 2.000000 * x * y ]  <=  4"
            "\nEnd\n\n");
}

/* A formula longer than the line is cut at its blanks onto lines indented
 * by 10. */
TEST_F(LpwText, LongFormulasWrapAtTheWidth) {
  make("alpha beta", "row", "L", {{0, 0, 1}}, {}, {1});
  std::string f = "alpha";
  for (int k = 0; k < 12; ++k) f += " + alpha * beta";
  coef(0, 1, f.c_str());
  EXPECT_EQ(slp_write_lp_text(p, path("w.txt").c_str(), ""), 0);
  std::string s = slurp(path("w.txt"));
  size_t a = s.find("\nrow :  "), b = s.find("\nEnd");
  ASSERT_NE(a, std::string::npos);
  std::string body = s.substr(a + 1, b - a - 1);
  std::vector<std::string> lines;
  for (size_t i = 0, j; i <= body.size(); i = j + 1) {
    j = body.find('\n', i);
    if (j == std::string::npos) j = body.size();
    lines.push_back(body.substr(i, j - i));
  }
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(0, 30), "row :  alpha + beta * ( alpha ");
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), 81u) << lines[i];
    if (i) { EXPECT_EQ(lines[i].substr(0, 11), "           ") << lines[i]; }
  }
  /* the words come back in order once the line breaks are taken out */
  std::string joined;
  for (auto &l : lines) joined += l + " ";
  std::string words, w;
  std::istringstream in(joined);
  while (in >> w) words += w + " ";
  EXPECT_NE(words.find("( " + f + " ) <= 1"), std::string::npos) << words;
}

/* M: the column side (objective, bounds, problem name) from the secondary
 * problem, rows and names from the main one; without a secondary problem
 * a clear refusal. */
TEST_F(LpwText, ColumnSideFromTheSecondaryProblemWithM) {
  make("x y", "r1", "L", {{0, 0, 1}, {0, 1, 1}}, {1, 1}, {4});
  msgs.clear();
  EXPECT_EQ(slp_write_lp_text(p, path("m0.txt").c_str(), "M"), 32);
  EXPECT_TRUE(said("option M needs the secondary problem"));
  TRNSprob second = nullptr;
  ASSERT_EQ(TRNScreateprob(&second), 0);
  double obj[] = {3, 0}, rhs = 9, range = 0, lo[] = {1, 0}, up[] = {2, 1e20};
  int start[] = {0, 1, 2}, rows[] = {0, 0};
  double vals[] = {5, 5};
  ASSERT_EQ(TRNSloadlp(second, "sec", 2, 1, "G", &rhs, &range, obj, start, nullptr, rows, vals, lo,
                       up),
            0);
  slp_set_secondary_problem(p, second);
  EXPECT_EQ(slp_write_lp_text(p, path("m.txt").c_str(), "M"), 0);
  EXPECT_EQ(slurp(path("m.txt")),
            "\\Nonlinear LP file\n\\Problem name: sec\n"
            "\nOptimize __OBJ___ :\n  3 * x"
            "\n\nSubject To:"
            "\nr1 :  x + y <=  4"
            "\n\nBounds:\n1 <= x <= 2"
            "\nEnd\n\n");
  slp_set_secondary_problem(p, nullptr);
  TRNSdestroyprob(second);
}

/* A row's quadratic part wraps once its position passes 70, onto a line
 * of 10 blanks. */
TEST_F(LpwText, QuadraticRowTermsWrapAfterSeventy) {
  double obj[4] = {0}, rhs = 9, range = 0, lo[4] = {0}, up[] = {1e20, 1e20, 1e20, 1e20};
  int start[] = {0, 1, 1, 1, 1}, rows[] = {0};
  double vals[] = {1};
  int qcrow = 0, qcn = 6, c1[] = {0, 0, 1, 1, 2, 3}, c2[] = {0, 1, 1, 2, 3, 3};
  double cv[] = {1, -1, 2, 3, -4, 5};
  ASSERT_EQ(TRNScreateprob(&o), 0);
  ASSERT_EQ(TRNSloadqcqp(o, "q", 4, 1, "L", &rhs, &range, obj, start, nullptr, rows, vals, lo, up,
                         0, nullptr, nullptr, nullptr, 1, &qcrow, &qcn, c1, c2, cv),
            0);
  ASSERT_EQ(TRNSaddnames(o, 2, "alpha\0beta\0gamma\0delta", 0, 3), 0);
  ASSERT_EQ(TRNSaddnames(o, 1, "row", 0, 0), 0);
  ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
  EXPECT_EQ(slp_write_lp_text(p, path("qw.txt").c_str(), ""), 0);
  std::string s = slurp(path("qw.txt"));
  /* "\nrow :  alpha" puts the position at 12; each term adds its length
   * (34, 60, 81: wrap; 26, 53, 75: wrap); two columns get twice the
   * triplet's coefficient */
  EXPECT_NE(s.find("\nrow :  alpha + [  + 1.000000 * alpha ^ 2 - 2.000000 * alpha * beta"
                   " + 2.000000 * beta ^ 2\n          "
                   " + 6.000000 * beta * gamma - 8.000000 * gamma * delta"
                   " + 5.000000 * delta ^ 2\n           ]  <=  9\nEnd"),
            std::string::npos)
      << s;
}
