/* The console: command lines run and answer through the message
 * callback; refused lines give an error code and an error message. */
#include "trns_test_util.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>


struct Said {
  std::vector<std::string> info, errors;
};

// Only types 1 and 4 are kept; messages of other types are dropped. The text is copied by its
// length, so no terminator is relied on.
static void collect(TRNSprob, void *data, const char *text, int len, int type) {
  Said *s = (Said *)data;
  if (type == 1) s->info.emplace_back(text, len);
  if (type == 4) s->errors.emplace_back(text, len);
}

class ConsoleTest : public TrnsTest {
 protected:
  // Registered by address in SetUp, so it has to stay in place while messages can arrive; run()
  // assigns a fresh value to it instead of replacing the object.
  Said said;
  void SetUp() override {
    TrnsTest::SetUp();
    ASSERT_EQ(TRNSaddcbmessage(p, collect, &said, 0), 0);
    TRNSsetintcontrol(p, TRNS_OUTPUTLOG, 1);
  }
  /* Runs one line and gives the last information line it printed. */
  std::string run(const std::string &line, int want = 0) {
    // Clearing first means that afterwards said holds the messages of this line alone, which the
    // search through the help text relies on.
    said = Said();
    int rc = TRNScommand(p, line.c_str());
    EXPECT_EQ(rc, want) << line << ": " << lasterror();
    if (want) {
      EXPECT_FALSE(said.errors.empty()) << line;
    }
    // A command that prints no information yields "", which is how the silent set and quit lines
    // are checked.
    return said.info.empty() ? "" : said.info.back();
  }
};

TEST_F(ConsoleTest, LinesRunAndAnswer) {
  std::string dir = trns_tempdir();
  run("readprob " TRNS_SAMPLES "afiro.mps");
  std::string lp = run("LPoptimize");
  EXPECT_EQ(lp.rfind("LP status 1, objective -464.75314", 0), 0u) << lp;
  struct Case { const char *line; const char *answer; };
  // The order matters, as all lines act on one problem: lpstatus reflects the solve above, and
  // each set comes before the query that reads it back. Names match in either case, and 2.5e-5
  // comes back as 2.5e-05.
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
  // Help prints many lines, so all of them are searched for one starting with this text, not just
  // the last.
  for (auto &l : said.info) listed |= l.rfind("mipoptimize [flags]", 0) == 0;
  EXPECT_TRUE(listed);
}

TEST_F(ConsoleTest, RefusedLinesGiveErrors) {
  // No problem has been loaded, hence the refusal of lpoptimize. 99999999999 is well formed but
  // exceeds a 32-bit int, whose maximum is 2147483647.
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

/* The caller's file access sees every file a console command names; what
 * it refuses is neither read nor written. */
struct Access {
  std::vector<std::string> opened, written;
  bool refuse = false;
};

static int access_open(TRNSprob, void *data, const char *path) {
  Access *a = (Access *)data;
  // Recorded before the refusal check, so refused paths are listed too.
  a->opened.push_back(path);
  if (a->refuse) {
    // Opening reports failure as -1 with the reason in errno, whereas access_write returns the
    // error number itself and 0 for success.
    errno = EACCES;
    return -1;
  }
  return open(path, O_RDONLY);
}

static int access_write(TRNSprob, void *data, const char *path, const char *bytes, size_t len) {
  Access *a = (Access *)data;
  a->written.push_back(path);
  if (a->refuse) return EACCES;
  FILE *f = fopen(path, "wb");
  if (!f) return errno;
  bool ok = fwrite(bytes, 1, len, f) == len;
  // fclose comes first in the condition so that the file is closed even after a short write; a
  // failed close also gives EIO.
  return fclose(f) == 0 && ok ? 0 : EIO;
}

TEST_F(ConsoleTest, FilesGoThroughTheCallersAccess) {
  std::string dir = trns_tempdir(), f = dir + "/through.mps";
  Access a;
  ASSERT_EQ(TRNSsetfileio(p, access_open, access_write, &a), 0);
  run("readprob " TRNS_SAMPLES "afiro.mps");
  run("writeprob " + f);
  run("readprob " + f);
  ASSERT_EQ(a.opened.size(), 2u);
  EXPECT_EQ(a.opened[1], f);
  ASSERT_EQ(a.written.size(), 1u);
  EXPECT_EQ(a.written[0], f);
  a.refuse = true;
  std::string other = dir + "/refused.mps";
  run("writeprob " + other, TRNS_ERR_FILE);
  // The file exists from the write above, so this failure can only come from the refusal.
  run("readprob " + f, TRNS_ERR_FILE);
  EXPECT_NE(access(other.c_str(), F_OK), 0);
  // a.refuse is still true here, so the read that follows succeeds only if the callbacks are no
  // longer asked.
  ASSERT_EQ(TRNSsetfileio(p, nullptr, nullptr, nullptr), 0);
  run("readprob " + f);
}
