/* The reformulated global entities: a semi-continuous column, an SOS1 and
 * an SOS2 set of three members and a partial-integer column become extra
 * binaries, an integer and a continuous part and extra linear rows, which
 * the AMPL solver library reads with the kinds and values they state.
 * The optimizer's global-entity read is not in this build yet: a stand-in
 * through the writer's function table gives back what the test loaded. */
#include "nl_small.h"
#include "nlwrite.h"
#include "nlcheck.h"

#include <cmath>
#include <cstring>
#include <map>

namespace {

const double INF = 1e20;
// A global, since the table function has no argument that could carry the fixture. It can differ
// from what the optimizer holds when a test changes it after nl_load.
nl_small loaded;     /* what the stand-in reports */
int claimed_sets = -1;  /* when >= 0: sets reported beyond what was loaded */

// Both counts are written on each call, while an array is filled only when its pointer is not
// null. A caller can thus ask for the sizes first and pass arrays of that size afterwards.
int standin_getglobal(TSLPprob, TRNSprob, int *nent, int *nsets, char *types, int *cols,
                      double *limits, char *settypes, int *setstart, int *setcols,
                      double *refvals) {
  *nent = (int)loaded.entities.size();
  *nsets = claimed_sets >= 0 ? claimed_sets : (int)loaded.sets.size();
  for (size_t k = 0; k < loaded.entities.size(); ++k) {
    if (types) types[k] = std::get<0>(loaded.entities[k]);
    if (cols) cols[k] = std::get<1>(loaded.entities[k]);
    if (limits) limits[k] = std::get<2>(loaded.entities[k]);
  }
  // Runs on across the sets, so it serves as start offset, member index and reference value less
  // one. Two sets of three members give starts 0 and 3 and reference values 1 to 6, the same
  // values nl_load passes to the optimizer.
  int at = 0;
  for (size_t s = 0; s < loaded.sets.size(); ++s) {
    if (settypes) settypes[s] = loaded.sets[s].first;
    if (setstart) setstart[s] = at;
    for (int m : loaded.sets[s].second) {
      if (setcols) setcols[at] = m;
      if (refvals) refvals[at] = at + 1;
      ++at;
    }
  }
  // Claimed sets all start at 0 and bring no members of their own, which makes them empty to the
  // writer.
  if (claimed_sets >= 0)
    for (int s = 0; s < claimed_sets; ++s) {
      if (settypes) settypes[s] = '1';
      if (setstart) setstart[s] = 0;
    }
  return 0;
}

class NlWriteEntities : public NlFixture {
 protected:
  slp_nl_ops saved{};
  void SetUp() override {
    NlFixture::SetUp();
    saved = slp_nl_table;
    slp_nl_table.getglobal = standin_getglobal;
    claimed_sets = -1;
  }
  void TearDown() override {
    nlc_close();
    slp_nl_table = saved;
    loaded = nl_small();
    NlFixture::TearDown();
  }
};

TEST_F(NlWriteEntities, ReformulationReadBackWithKindsAndValues) {
  // Column x is semi-continuous, m1 to m3 form the SOS1 set, s1 to s3 the SOS2 set, and z is
  // partial-integer with limit 5.
  loaded = {{"x", "m1", "m2", "m3", "s1", "s2", "s3", "z"}, {"c"},
            {0, 0, 0, 0, 0, 0, 0, 1}, {10, 5, 5, 5, 4, 4, 4, 20}, {1, 1, 1, 1, 1, 1, 1, 1},
            "L", {100}, {}, {}};
  for (int j = 0; j < 8; ++j) loaded.entries.push_back({0, j, 1.0});
  loaded.entities = {{'S', 0, 2.0}, {'P', 7, 5.0}};
  loaded.sets = {{'1', {1, 2, 3}}, {'2', {4, 5, 6}}};
  nl_load(*this, o, &p, &log, loaded);
  std::string file = path("e.nl");
  ASSERT_EQ(0, slp_write_nl_file(p, file.c_str(), "g")) << log;
  nlc_info in{};
  ASSERT_EQ(0, nlc_open(file.c_str(), &in));
  // The 17 variables are 8 columns, 1 continuous part, 7 binaries and 1 integer part. The binaries
  // are one for x, one for z, three for the SOS1 set and two for the SOS2 set. The 16 rows are c,
  // 2 semi-continuous, 5 partial and 4 for each set.
  EXPECT_EQ(17, in.vars);
  EXPECT_EQ(16, in.cons);
  EXPECT_EQ(7, in.bin);
  EXPECT_EQ(1, in.intg);
  std::vector<std::string> map = nl_lines(file + ".nmap");
  ASSERT_EQ(2u + 16u + 17u, map.size());
  EXPECT_EQ("16", map[0]);
  EXPECT_EQ("17", map[1]);
  EXPECT_EQ((std::vector<std::string>{"c", "semi_0_S_0", "semi_1_S_0", "partial_0_1",
                                      "partial_1_1", "partial_2_1", "partial_3_1", "partial_4_1",
                                      "sos1_0_def_3", "sos1_0_def_2", "sos1_0_def_1", "sos1_0_sum",
                                      "sos2_1_def_3", "sos2_1_def_2", "sos2_1_def_1",
                                      "sos2_1_sum"}),
            std::vector<std::string>(map.begin() + 2, map.begin() + 18));
  /* the continuous part after the columns, the binaries, the integer
   * part last */
  EXPECT_EQ(8, nl_map_position(map, true, "supVarConP_8"));
  EXPECT_EQ(9, nl_map_position(map, true, "supVarS_1"));
  EXPECT_EQ(10, nl_map_position(map, true, "supVarBinP_8"));
  EXPECT_EQ(11, nl_map_position(map, true, "sos1_0_0"));
  EXPECT_EQ(14, nl_map_position(map, true, "sos2_1_3"));
  EXPECT_EQ(15, nl_map_position(map, true, "sos2_1_4"));
  EXPECT_EQ(16, nl_map_position(map, true, "supVarP_8"));

  // A point that satisfies all the rows. Names left out stay 0, among them the binary and the
  // integer part of z, so its value 7 lies wholly in the continuous part.
  std::map<std::string, double> v = {{"x", 3},         {"supVarS_1", 1}, {"m1", 1},
                                     {"sos1_0_0", 1},  {"s1", 1},        {"s2", 2},
                                     {"sos2_1_3", 1},  {"z", 7},         {"supVarConP_8", 7}};
  std::vector<double> x(17, 0.0);
  for (const auto &e : v) x[(size_t)nl_map_position(map, true, e.first)] = e.second;
  double f = 0, g[17], c[16], J[16 * 17];
  ASSERT_EQ(0, nlc_eval(x.data(), &f, g, c, J));
  // Row activities in map order. With the binary of x at 1, its two rows give 2 - 3 = -1 and 10 -
  // 3 = 7, which hold x between its limit 2 and its bound 10. The first SOS1 row is m1 less its
  // bound 5 times a binary, 1 - 5 = -4.
  const double want[16] = {3 + 1 + 1 + 2 + 7, 2 - 3, 10 - 3, 0, 0, 0, -7, -7,
                           1 - 5, 0, 0, 1, 1 - 4, 2 - 4, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(want[i], c[i]) << map[(size_t)i + 2];
  double lc[16], uc[16];
  nlc_bounds(nullptr, nullptr, lc, uc);
  // Row sides in the same order; equal lower and upper values mark equations, such as the two sum
  // rows at 1.
  const double lo[16] = {-INFINITY, -INFINITY, 0, 0, -INFINITY, 0, -INFINITY, -20,
                         -INFINITY, -INFINITY, -INFINITY, 1, -INFINITY, -INFINITY, -INFINITY, 1};
  const double up[16] = {100, 0, INFINITY, 0, 0, INFINITY, -5, INFINITY,
                         0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(lo[i], lc[i]) << map[(size_t)i + 2];
    EXPECT_EQ(up[i], uc[i]) << map[(size_t)i + 2];
  }
  /* the middle member of the SOS2 set meets both binaries */
  int y1 = nl_map_position(map, true, "sos2_1_3"), y2 = nl_map_position(map, true, "sos2_1_4");
  // Row 13 is sos2_1_def_2, and -4 is the negated upper bound of s2. Either binary at 1 therefore
  // lets s2 be nonzero, as neighbouring pairs need.
  EXPECT_EQ(-4, J[13 * 17 + y1]);
  EXPECT_EQ(-4, J[13 * 17 + y2]);
  EXPECT_EQ(2, J[1 * 17 + nl_map_position(map, true, "supVarS_1")]);
}

TEST_F(NlWriteEntities, EmptySetsAreRefused) {
  loaded = {{"x"}, {"c"}, {0}, {1}, {1}, "L", {1}, {}, {{0, 0, 1.0}}};
  nl_load(*this, o, &p, &log, loaded);
  claimed_sets = 1;
  std::string file = path("e.nl");
  EXPECT_EQ(-3, slp_write_nl_file(p, file.c_str(), "g"));
  EXPECT_NE(std::string::npos, log.find("Error: SOS data is empty")) << log;
}

TEST_F(NlWriteEntities, UnknownEntityTypeIsRefused) {
  loaded = {{"x"}, {"c"}, {0}, {1}, {1}, "L", {1}, {}, {{0, 0, 1.0}}};
  nl_load(*this, o, &p, &log, loaded);
  // Put in after nl_load so that the optimizer's own loader never meets the type. The message
  // prints it as a number: 81 is the character code of Q.
  loaded.entities = {{'Q', 0, 0.0}};
  std::string file = path("e.nl");
  EXPECT_EQ(-3, slp_write_nl_file(p, file.c_str(), "g"));
  EXPECT_NE(std::string::npos, log.find("Error: unknown global entity type 81 found in problem"))
      << log;
  EXPECT_FALSE(nl_exists(file));
}

}  // namespace
