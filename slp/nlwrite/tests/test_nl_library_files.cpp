/* .nl files written by the AMPL solver library itself, in its text and its
 * binary form, read by our reader: for every Hock-Schittkowski table
 * problem our writer's file is read by the library and written again
 * both ways; each library file read by our reader and written once more
 * gives the library the same counts, bounds, starting point and function
 * values as the library's reading of the first file. */
#include "nl_fixture.h"
#include "nlcheck.h"
#include "nlread.h"
#include "nlwrite.h"

#include <cmath>
#include <random>

namespace {

struct nl_view {
  nlc_info info{};
  std::vector<double> lv, uv, lc, uc, x0;
  std::vector<std::vector<double>> values;  /* objective then bodies, per point */
};

bool near(double got, double want) {
  return std::fabs(got - want) <= 1e-9 * std::max(1.0, std::fabs(want));
}

class NlLibraryFiles : public NlFixture, public ::testing::WithParamInterface<int> {
 protected:
  /* opens file in the library and reads its view; false when unreadable */
  bool view(const std::string &file, const std::vector<std::vector<double>> &points,
            nl_view *v) {
    if (nlc_open(file.c_str(), &v->info) != 0) return false;
    size_t n = (size_t)v->info.vars, m = (size_t)v->info.cons;
    v->lv.resize(n), v->uv.resize(n), v->x0.resize(n), v->lc.resize(m + 1), v->uc.resize(m + 1);
    nlc_bounds(v->lv.data(), v->uv.data(), v->lc.data(), v->uc.data());
    nlc_start(v->x0.data());
    for (const auto &x : points) {
      if (x.size() != n) return false;
      double f = 0;
      std::vector<double> g(n + 1), c(m + 1), jac(m * n + 1);
      if (nlc_eval(x.data(), &f, g.data(), c.data(), jac.data()) != 0) return false;
      c.insert(c.begin(), f);
      v->values.push_back(c);
    }
    return true;
  }
};

TEST_P(NlLibraryFiles, TextAndBinaryFilesOfTheLibraryReadToTheSameProblem) {
  const hs_problem &pb = hs_problems[GetParam()];
  build_hs(pb);
  std::string ours = path("ours.nl");
  ASSERT_EQ(0, slp_write_nl_file(p, ours.c_str(), "g")) << log;
  nl_view first;
  ASSERT_TRUE(view(ours, {}, &first)) << pb.name;
  std::mt19937 rng(4321u + (unsigned)GetParam());
  std::uniform_real_distribution<double> step(-0.5, 0.5);
  std::vector<std::vector<double>> points;
  for (int k = 0; k < 3; ++k) {
    std::vector<double> x(first.x0);
    for (size_t j = 0; j < x.size(); ++j)
      x[j] = std::min(first.uv[j], std::max(first.lv[j], x[j] + step(rng)));
    points.push_back(x);
  }
  first = nl_view();
  ASSERT_TRUE(view(ours, points, &first)) << pb.name;
  const std::string stub_text = path("lib_text"), stub_binary = path("lib_binary");
  ASSERT_EQ(0, nlc_rewrite(ours.c_str(), stub_text.c_str(), 0)) << pb.name;
  ASSERT_EQ(0, nlc_rewrite(ours.c_str(), stub_binary.c_str(), 1)) << pb.name;
  nlc_close();
  for (const std::string &stub : {stub_text, stub_binary}) {
    TRNSprob o2 = nullptr;
    TSLPprob p2 = nullptr;
    ASSERT_EQ(0, TRNScreateprob(&o2));
    ASSERT_EQ(0, TSLPcreateprob(&p2, (TSLPtrnsprob *)&o2));
    EXPECT_EQ(0, slp_read_nl_file(p2, (stub + ".nl").c_str())) << pb.name << " " << stub;
    std::string back = stub + "_back.nl";
    EXPECT_EQ(0, slp_write_nl_file(p2, back.c_str(), "g")) << pb.name << " " << stub;
    TSLPdestroyprob(p2);
    TRNSdestroyprob(o2);
    nl_view again;
    ASSERT_TRUE(view(back, points, &again)) << pb.name << " " << stub;
    nlc_close();
    EXPECT_EQ(first.info.vars, again.info.vars) << pb.name;
    EXPECT_EQ(first.info.cons, again.info.cons) << pb.name;
    EXPECT_EQ(first.info.nl_cons, again.info.nl_cons) << pb.name;
    EXPECT_EQ(first.info.eqns, again.info.eqns) << pb.name;
    EXPECT_EQ(first.lv, again.lv) << pb.name;
    EXPECT_EQ(first.uv, again.uv) << pb.name;
    EXPECT_EQ(first.lc, again.lc) << pb.name;
    EXPECT_EQ(first.uc, again.uc) << pb.name;
    EXPECT_EQ(first.x0, again.x0) << pb.name;
    ASSERT_EQ(first.values.size(), again.values.size());
    for (size_t k = 0; k < first.values.size(); ++k)
      for (size_t i = 0; i < first.values[k].size(); ++i)
        EXPECT_TRUE(near(again.values[k][i], first.values[k][i]))
            << pb.name << " " << stub << " point " << k << " item " << i << ": "
            << again.values[k][i] << " vs " << first.values[k][i];
  }
}

std::string hs_name(const ::testing::TestParamInfo<int> &info) {
  return hs_problems[info.param].name;
}

INSTANTIATE_TEST_SUITE_P(Hs, NlLibraryFiles, ::testing::Range(0, hs_problem_count), hs_name);

}  // namespace
