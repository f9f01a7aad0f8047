/* The console: command lines run and answer through the message
 * callback; refused lines give an error code and an error message. */
#include "trns_test_util.h"


struct Said {
  std::vector<std::string> info, errors;
};

static void collect(TRNSprob, void *data, const char *text, int len, int type) {
  Said *s = (Said *)data;
  if (type == 1) s->info.emplace_back(text, len);
  if (type == 4) s->errors.emplace_back(text, len);
}

class ConsoleTest : public TrnsTest {
 protected:
  Said said;
  void SetUp() override {
    TrnsTest::SetUp();
    ASSERT_EQ(TRNSaddcbmessage(p, collect, &said, 0), 0);
    TRNSsetintcontrol(p, TRNS_OUTPUTLOG, 1);
  }
  /* Runs one line and gives the last information line it printed. */
  std::string run(const std::string &line, int want = 0) {
    said = Said();
    int rc = TRNScommand(p, line.c_str());
    EXPECT_EQ(rc, want) << line << ": " << lasterror();
    if (want) {
      EXPECT_FALSE(said.errors.empty()) << line;
    }
    return said.info.empty() ? "" : said.info.back();
  }
};

TEST_F(ConsoleTest, LinesRunAndAnswer) {
  std::string dir = trns_tempdir();
  run("readprob " TRNS_SAMPLES "afiro.mps");
  std::string lp = run("LPoptimize");
  EXPECT_EQ(lp.rfind("LP status 1, objective -464.75314", 0), 0u) << lp;
  struct Case { const char *line; const char *answer; };
  const Case cases[] = {
      {"?lpstatus", "LPSTATUS = 1"},
      {"get COLS", "COLS = 32"},
      {"set maxtime 7", ""},
      {"?MAXTIME", "MAXTIME = 7"},
      {"set miptol 2.5e-5", ""},
      {"?miptol", "MIPTOL = 2.5e-05"},
      {"   ", ""},
      {"quit", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(run(c.line), c.answer) << c.line;

  /* A file written by the console reads back to the same optimum. */
  run("writeprob " + dir + "/afiro.mps");
  run("readprob " + dir + "/afiro.mps");
  EXPECT_EQ(run("lpoptimize p").rfind("LP status 1, objective -464.75314", 0), 0u);

  run("readprob " TRNS_SAMPLES "p0033.mps");
  EXPECT_EQ(run("mipoptimize"), "MIP status 6, objective 3089");
  EXPECT_EQ(run("minim g"), "MIP status 6, objective 3089");
  run("help");
  bool listed = false;
  for (auto &l : said.info) listed |= l.rfind("mipoptimize [flags]", 0) == 0;
  EXPECT_TRUE(listed);
}

TEST_F(ConsoleTest, RefusedLinesGiveErrors) {
  const std::pair<const char *, int> cases[] = {
      {"frobnicate", TRNS_ERR_ARG},
      {"lpoptimize", TRNS_ERR_NOPROB},
      {"set lpstatus 3", TRNS_ERR_TYPE},
      {"set maxtime seven", TRNS_ERR_ARG},
      {"set maxtime 99999999999", TRNS_ERR_ARG},
      {"set feastol 1e-6 2", TRNS_ERR_ARG},
      {"?nosuchname", TRNS_ERR_CONTROL},
      {"get", TRNS_ERR_ARG},
      {"readprob", TRNS_ERR_ARG},
      {"readprob /nonexistent/x.mps", TRNS_ERR_FILE},
      {"help me", TRNS_ERR_ARG},
  };
  for (auto &c : cases) run(c.first, c.second);
  EXPECT_NE(said.errors.size(), 0u);
  EXPECT_EQ(TRNScommand(p, nullptr), TRNS_ERR_ARG);
  EXPECT_EQ(TRNScommand(nullptr, "help"), TRNS_ERR_HANDLE);
}
