/* File > Send by Email: the mail composer found on the PATH list, its
 * argument vector (a name with blanks, quotes or a leading "-" stays one
 * argument, never shell text) and the copy of an unsaved document. */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "send_mail.h"

using namespace qen;

namespace {

struct Dir {
  std::string path;
  Dir() {
    std::string t = ::testing::TempDir() + "qen_send_mail_XXXXXX";
    std::vector<char> b(t.begin(), t.end());
    b.push_back('\0');
    path = mkdtemp(b.data()) ? b.data() : "";
  }
  std::string file(const std::string &name, const std::string &text, mode_t mode) {
    std::string p = path + "/" + name;
    std::ofstream(p) << text;
    chmod(p.c_str(), mode);
    return p;
  }
};

std::string slurp(const std::string &p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

} // namespace

TEST(SendMail, TheComposerIsTheFirstExecutableOnThePath) {
  Dir a, b;
  ASSERT_FALSE(a.path.empty());
  ASSERT_FALSE(b.path.empty());
  a.file("xdg-email", "#!/bin/sh\n", 0644);   /* not executable: passed over */
  std::string inB = b.file("xdg-email", "#!/bin/sh\n", 0755);
  ASSERT_EQ(mkdir((a.path + "/dir-email").c_str(), 0755), 0);
  struct Case { std::string list; std::string program; std::string want; };
  const Case cases[] = {
      {a.path + ":" + b.path, "xdg-email", inB},
      {b.path + ":" + a.path, "xdg-email", inB},
      {a.path, "xdg-email", ""},
      {"", "xdg-email", ""},
      {a.path, "dir-email", ""},                 /* a directory is no program */
      {b.path, b.path + "/xdg-email", ""},       /* a name, not a path */
  };
  for (const Case &c : cases) EXPECT_EQ(findOnPath(c.program, c.list), c.want) << c.list << " " << c.program;
}

TEST(SendMail, TheAttachmentIsOneArgument) {
  struct Case { const char *path; const char *subject; };
  const Case cases[] = {
      {"/home/u/transport.vrl", "transport.vrl"},
      {"/home/u/my model; rm -rf x.vrl", "my model; rm -rf x.vrl"},
      {"/home/u/-x \"$(id)\".vrl", "-x \"$(id)\".vrl"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(sendMailArguments("/usr/bin/xdg-email", c.path),
              (std::vector<std::string>{"/usr/bin/xdg-email", "--subject", c.subject, "--attach", c.path}));
}

TEST(SendMail, AnUnsavedDocumentIsAttachedAsACopyOfItsText) {
  Dir d;
  std::string error;
  std::string p = writeMailCopy(d.path, "model.vrl", "model m\nend-model\n", &error);
  ASSERT_FALSE(p.empty()) << error;
  EXPECT_EQ(p.rfind(d.path + "/qen-mail-", 0), 0u) << p;
  EXPECT_EQ(p.substr(p.size() - 10), "/model.vrl");
  EXPECT_EQ(slurp(p), "model m\nend-model\n");
  /* a second copy of the same name goes to a folder of its own */
  std::string q = writeMailCopy(d.path, "model.vrl", "other", &error);
  ASSERT_FALSE(q.empty()) << error;
  EXPECT_NE(q, p);
  EXPECT_EQ(slurp(p), "model m\nend-model\n");
  for (const char *bad : {"", "a/b.vrl", "..", "."}) {
    error.clear();
    EXPECT_EQ(writeMailCopy(d.path, bad, "x", &error), "") << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
  error.clear();
  EXPECT_EQ(writeMailCopy(d.path + "/missing", "m.vrl", "x", &error), "");
  EXPECT_NE(error.find("Could not create a folder"), std::string::npos) << error;
}
