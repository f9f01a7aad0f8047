/* slp_test_util.cpp: the fixtures of slp_test_util.h. */
#include "slp_test_util.h"

#include <cstdlib>
#include <unistd.h>

static void slp_test_record(TSLPprob, void *data, const char *text, int len, int type) {
  // Negative types are dropped before text and len are read, so they leave no entry in the
  // recorded messages.
  if (type < 0) return;
  ((std::vector<SlpMessage> *)data)->push_back({std::string(text, (size_t)len), type});
}

void SlpTest::SetUp() {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  ASSERT_EQ(TSLPinit(), 0);
}

void SlpTest::TearDown() {
  // Teardown reverses the setup: SLP problems go before the optimizer problems they were created
  // over, and both before their libraries are freed.
  for (TSLPprob p : slps) TSLPdestroyprob(p);
  for (TRNSprob o : trns) TRNSdestroyprob(o);
  TSLPfree();
  TRNSfree();
}

// Builds a dense LP in which column j has the coefficient 1 + j in every row; the fixture keeps
// ownership of the handle.
TRNSprob SlpTest::make_lp(int ncols, int nrows, const char *types) {
  TRNSprob o = nullptr;
  EXPECT_EQ(TRNScreateprob(&o), 0);
  std::vector<int> start, rows;
  std::vector<double> vals, obj(ncols, 1.0), rhs(nrows, 10.0), range(nrows, 2.0);
  for (int j = 0; j < ncols; ++j) {
    start.push_back((int)rows.size());
    for (int r = 0; r < nrows; ++r) {
      rows.push_back(r);
      vals.push_back(1.0 + j);
    }
  }
  // The closing entry ends the last column: 2 columns and 3 rows give 0, 3, 6.
  start.push_back((int)rows.size());
  std::string t = types ? types : std::string((size_t)nrows, 'L');
  EXPECT_EQ(TRNSloadlp(o, "lp", ncols, nrows, t.c_str(), rhs.data(), range.data(), obj.data(),
                       start.data(), nullptr, rows.data(), vals.data(), nullptr, nullptr),
            0);
  trns.push_back(o);
  return o;
}

TSLPprob SlpTest::make_slp(TRNSprob o) {
  TSLPprob p = nullptr;
  EXPECT_EQ(TSLPcreateprob(&p, o ? &o : nullptr), 0);
  // A null handle is not kept, so TearDown destroys only problems that were created.
  if (p) slps.push_back(p);
  return p;
}

void SlpTest::record(TSLPprob p) { EXPECT_EQ(TSLPsetcbmessage(p, slp_test_record, &msgs), 0); }

std::string slp_temp_path(const char *name) {
  const char *dir = getenv("TMPDIR");
  std::string d = dir && *dir ? dir : "/tmp";
  return d + "/tslp_" + std::to_string(getpid()) + "_" + name;
}
