/* knitro_fixture.cpp: the fixture of knitro_fixture.h. */
#include "knitro_fixture.h"

#include <cstdlib>

// Each test gets freshly initialised libraries: SetUp starts the optimizer before SLP, and
// TearDown frees them in reverse. make() notes both handles of a problem in opt and slp for
// TearDown, and points its messages at the shared msgs that said() and messages() read.
static void record(TSLPprob, void *data, const char *text, int len, int type) {
  if (type < 0 || len <= 0) return;
  ((std::vector<std::pair<std::string, int>> *)data)->push_back({std::string(text, (size_t)len), type});
}

void TslpKnitroTest::SetUp() {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  ASSERT_EQ(TSLPinit(), 0);
  unsetenv("TSLP_KNITRO_PATH");
  msgs.clear();
  p = make();
}

TSLPprob TslpKnitroTest::make() {
  TRNSprob o = nullptr;
  TSLPprob s = nullptr;
  EXPECT_EQ(TRNScreateprob(&o), 0);
  TRNSsetintcontrol(o, 8035, 0);
  // One column and no rows, so both column starts are 0.
  int start[2] = {0, 0};
  double obj = 1, lb = 0, ub = 1;
  EXPECT_EQ(TRNSloadlp(o, "k", 1, 0, "", nullptr, nullptr, &obj, start, nullptr, nullptr, nullptr,
                       &lb, &ub), 0);
  EXPECT_EQ(TSLPcreateprob(&s, &o), 0);
  EXPECT_EQ(TSLPsetcbmessage(s, record, &msgs), 0);
  opt.push_back(o);
  slp.push_back(s);
  return s;
}

void TslpKnitroTest::TearDown() {
  // A test that destroys a problem itself nulls its slp entry; the optimizer problem stays in opt
  // and is destroyed below.
  for (TSLPprob s : slp)
    if (s) TSLPdestroyprob(s);
  for (TRNSprob o : opt) TRNSdestroyprob(o);
  slp.clear();
  opt.clear();
  p = nullptr;
  unsetenv("TSLP_KNITRO_PATH");
  TSLPfree();
  TRNSfree();
}

int TslpKnitroTest::said(const std::string &part) const {
  int k = 0;
  // Counts messages, not occurrences: a part found twice in one message adds 1.
  for (auto &m : msgs) k += m.first.find(part) != std::string::npos;
  return k;
}

std::string TslpKnitroTest::messages() const {
  std::string s;
  for (auto &m : msgs) s += m.first + "\n";
  return s;
}
