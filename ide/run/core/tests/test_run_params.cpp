// The run's parameter text and its one address form.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "run_params.h"

using namespace qen;

TEST(RunParams, AddressesAreWrittenAndReadInOneForm) {
  const uintptr_t values[] = {0, 1, 0x7fffffffu, 0x80000000u, 0xffffffffu,
                              uintptr_t(0x00007ffd12345678ull), uintptr_t(0xffffffffffffffffull)};
  for (uintptr_t v : values) {
    std::string s = formatAddress(reinterpret_cast<void *>(v));
    SCOPED_TRACE(s);
    EXPECT_EQ(s.size(), 18u);
    EXPECT_EQ(s.substr(0, 2), "0x");
    uintptr_t back = 1234;
    ASSERT_TRUE(parseAddress(s, &back));
    EXPECT_EQ(back, v);
    /* the module side reads the same text with strtoul base 16 */
    EXPECT_EQ(static_cast<uintptr_t>(std::strtoull(s.c_str(), nullptr, 16)), v);
  }
  uintptr_t v = 0;
  EXPECT_TRUE(parseAddress("  0X1aF ", &v));
  EXPECT_EQ(v, 0x1afu);
  for (const char *bad : {"", "0x", "1234abcd", "0x12g", "0x12 34", "0x10000000000000000",
                          "-0x1", "(nil)", "0x0x12"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parseAddress(bad, &v));
  }
}

TEST(RunParams, CallbackStreamName) {
  void *f = reinterpret_cast<void *>(uintptr_t(0x7f0012345678ull));
  EXPECT_EQ(callbackStreamName(f, 10), "cb:0x00007f0012345678/a");
  EXPECT_EQ(callbackStreamName(f, 20), "cb:0x00007f0012345678/14");
}

TEST(RunParams, ModuleParametersFollowTheModulesInUse) {
  int32_t sel = 1;
  void *logWord = reinterpret_cast<void *>(uintptr_t(0xffff800000001000ull));
  CallbackWords w;
  w.optimizerLog = logWord;
  w.selectedSolution = &sel;
  w.nonlinearLog = reinterpret_cast<void *>(uintptr_t(0x80000010u));
  w.stochastic = reinterpret_cast<void *>(uintptr_t(0x20u));
  w.constraintObject = reinterpret_cast<void *>(uintptr_t(0x30u));
  const std::string trns = "vltrns.trns_loadnames='true',vltrns.trns_cblog='0xffff800000001000',"
                           "vltrns.trns_irefsln='" + formatAddress(&sel) +
                           "',vltrns.trns_enumstorslak=1";
  struct Case {
    std::string modules, user;
    bool use, inProject;
    std::string dir, expected;
  };
  const Case cases[] = {
      {"Module(s) in use: vltrns version 1.2.3.", "A=1", true, false, "", trns + ", A=1"},
      {"Module(s) in use: vltrns version 1.2.3.", "A=1", false, false, "", trns + ", "},
      {"Module(s) in use: .", "A=1", true, false, "", "A=1"},
      {"Module(s) in use: .", "A=1", false, false, "", ""},
      {"Module(s) in use: vlmath version 1.0.0.", "", true, false, "", ""},
      {"Module(s) in use: vltrns version 1.0.0, vltslp version 2.0.0.", "", true, false, "",
       "vltslp.tslp_cblog='0x0000000080000010', "},
      {"Module(s) in use: vltnlp version 1.0.0, vltrns version 1.0.0.", "B=2", true, false, "",
       "vltnlp.tnlp_cblog='0x0000000080000010', B=2"},
      {"Module(s) in use: vlsp version 1.0.0, tulvo version 1.0.0.", "", true, false, "",
       "vlsp.tsp_cblog='0x0000000000000020',tulvo.tulvoqencbobj='0x0000000000000030', "},
      {"Module(s) in use: .", "C=3", true, true, "\"/home/a \"b\\c\"", "PROJECTDIR=\"/home/a \\\"b\\\\c\", C=3"},
      {"Module(s) in use: .", "C=3", false, true, "/home/a", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.modules + " | " + c.user);
    RunParamInput in;
    in.moduleVersions = c.modules;
    in.userParameters = c.user;
    in.useParameters = c.use;
    in.modelInProject = c.inProject;
    in.projectDir = c.dir;
    in.words = w;
    EXPECT_EQ(buildRunParameters(in), c.expected);
  }
}

/* The user's parameters as the runtime reads them: a setting typed without
   a value (the run options' prefill "A=,B=") is not passed, so the model
   keeps its default instead of running with 0. */
TEST(RunParams, SettingsWithoutAValueAreNotPassed) {
  struct Case {
    const char *typed, *passed;
  } cases[] = {
      {"OVERTIME=", ""},
      {"NF=,NC=,SEED=3,LPFILE=", "SEED=3"},
      {" A = 1 , B= ,C=2", "A = 1,C=2"},
      {"S=\"a, b\",T=", "S=\"a, b\""},
      {"S=\"\",T=''", "S=\"\",T=''"},
      {"S='x,y' ,N=4", "S='x,y',N=4"},
      {"flag,N=1", "N=1"},
      {"=3,N=2", "N=2"},
      {"vltrns.trns_maxtime=,vltrns.trns_miplog=3", "vltrns.trns_miplog=3"},
      {"", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(settingsWithValues(c.typed), c.passed) << c.typed;
  std::vector<UserSetting> s = readUserSettings("P=\"a\\\"b\", Q = 'c d'");
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].name, "P");
  EXPECT_EQ(s[0].value, "a\"b");
  EXPECT_EQ(s[1].name, "Q");
  EXPECT_EQ(s[1].value, "c d");
  EXPECT_TRUE(s[1].quoted);
  RunParamInput in;
  in.moduleVersions = "Module(s) in use: .";
  in.userParameters = "OVERTIME=";
  EXPECT_EQ(buildRunParameters(in), "");
}

TEST(RunParams, ProjectDirEscapes) {
  EXPECT_EQ(escapeProjectDir("\"/a/b\""), "/a/b");
  EXPECT_EQ(escapeProjectDir("C:\\x\"y"), "C:\\\\x\\\"y");
  EXPECT_EQ(escapeProjectDir("\""), "\\\"");
}
