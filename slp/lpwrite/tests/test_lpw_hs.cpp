/* test_lpw_hs.cpp: every problem of the Hock-Schittkowski table, built as
 * its C host builds it (linear parts in the optimizer, nonlinear parts on
 * the "=" column, the objective through a transfer row), written as LP
 * text with its SLP data and as a model file: each file is complete, names
 * every row, and holds every formula whole, as the library prints it, once
 * its line breaks are taken out. */
#include "lpw_fixture.h"

#include "hs_table.h"

#include <sstream>

static std::string lpw_words_of(const std::string &s) {
  std::istringstream in(s);
  std::string out, w;
  while (in >> w) out += w + " ";
  return out;
}

class LpwHs : public LpwTest {
 protected:
  void build(const hs_problem &pb) {
    std::string cols, rows, types;
    for (int j = 1; j <= pb.n; ++j) cols += "x" + std::to_string(j) + " ";
    cols += "objf";
    for (int i = 0; i < pb.m; ++i) rows += "c" + std::to_string(i + 1) + " ", types += pb.rows[i].type;
    rows += "objrow";
    types += "E";
    LpwEntries e;
    std::vector<double> rhs, lb(pb.lb, pb.lb + pb.n), ub(pb.ub, pb.ub + pb.n), obj(pb.n, 0.0);
    for (int i = 0; i < pb.m; ++i) {
      rhs.push_back(pb.rows[i].rhs);
      for (int j = 0; j < pb.n; ++j)
        if (pb.rows[i].lin[j] != 0) e.push_back({i, j, pb.rows[i].lin[j]});
    }
    rhs.push_back(0);
    e.push_back({pb.m, pb.n, 1});
    obj.push_back(1);
    lb.push_back(-1e20);
    ub.push_back(1e20);
    make(cols.c_str(), rows.c_str(), types.c_str(), e, obj, rhs, lb, ub);
    int eq = 0;
    ASSERT_EQ(TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &eq), 0);
    for (int i = 0; i < pb.m; ++i)
      if (pb.rows[i].nl) { ASSERT_EQ(TSLPchgccoef(p, i, eq, nullptr, pb.rows[i].nl), 0) << pb.name; }
    std::string f = std::string("0 - ( ") + pb.objective + " )";
    ASSERT_EQ(TSLPchgccoef(p, pb.m, eq, nullptr, f.c_str()), 0) << pb.name;
    std::vector<int> vc;
    for (int j = 0; j < pb.n; ++j) vc.push_back(j);
    ASSERT_EQ(TSLPaddvars(p, pb.n, vc.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    equals = eq;
  }
  std::string formula(int row) {
    char text[20000] = "";
    double factor = 1;
    EXPECT_EQ(TSLPgetccoef(p, row, equals, &factor, text, sizeof text), 0);
    return text;
  }
  int equals = 0;
};

TEST_F(LpwHs, EveryTableProblemIsWrittenWhole) {
  for (int k = 0; k < hs_problem_count; ++k) {
    const hs_problem &pb = hs_problems[k];
    SCOPED_TRACE(pb.name);
    build(pb);
    ASSERT_EQ(slp_write_lp_text(p, path("hs").c_str(), "L"), 0);
    ASSERT_EQ(slp_write_ampl_mod(p, path("hs").c_str(), ""), 0);
    std::string lp = slurp(path("hs.lp")), mod = slurp(path("hs.mod"));
    ASSERT_GE(lp.size(), 6u);
    EXPECT_EQ(lp.substr(lp.size() - 6), "\nEnd\n\n");
    EXPECT_EQ(mod.substr(mod.size() - 3), "\n\n\n");
    /* no objective name and no row "__OBJ___": the transfer row is a row */
    EXPECT_NE(lp.find("\nOptimize __OBJ___ :\n  objf\n\nSubject To:"), std::string::npos);
    EXPECT_NE(lp.find("\nobjrow :  objf"), std::string::npos);
    std::string lpw = lpw_words_of(lp), modw = lpw_words_of(mod);
    for (int i = 0; i < pb.m; ++i) {
      std::string c = "c" + std::to_string(i + 1);
      EXPECT_NE(lp.find("\n" + c + " :  "), std::string::npos) << c;
      EXPECT_NE(mod.find("\nsubject to " + c + ":  "), std::string::npos) << c;
      if (!pb.rows[i].nl) continue;
      std::string f = "( " + lpw_words_of(formula(i)) + ")";
      EXPECT_NE(lpw.find(f), std::string::npos) << f;
      EXPECT_NE(modw.find(f), std::string::npos) << f;
    }
    std::string f = "( " + lpw_words_of(formula(pb.m)) + ")";
    EXPECT_NE(modw.find("maximize obj: objf"), std::string::npos);
    EXPECT_NE(modw.find(f), std::string::npos) << f;
    EXPECT_NE(lpw.find(f), std::string::npos) << f;
    TSLPdestroyprob(p);
    TRNSdestroyprob(o);
    p = nullptr;
    o = nullptr;
  }
}
