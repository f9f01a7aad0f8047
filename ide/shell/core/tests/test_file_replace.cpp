// The IDE core's whole-file writers aimed at special files: the settings
// store, the project file, and the write every window's save goes through
// (a document, a new file, a page saved as HTML, a state file). Each writes
// a FIFO, a character device and a link to either in place and leaves it
// what it was; a regular file is replaced keeping its mode, and a failed
// write keeps it as it was.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "file_replace.h"
#include "project.h"
#include "project_fakes.h"
#include "settings.h"
#include "special_targets.h"

using namespace qen;
using special_targets::Writer;

namespace {

const char kModelText[] = "model Demo\n  writeln(\"saved\")\nend-model\n";

std::vector<Writer> coreWriters() {
  return {
      {"the windows' save (document, new file, HTML page, state file)",
       [](const std::string &path) { return replaceFile(path, kModelText) == 0; }, kModelText},
      {"the settings store",
       [](const std::string &path) {
         SettingsStore s(path);
         s.setString("LastModel", "/w/demo.vrl");
         return s.save() == 0;
       },
       "LastModel"},
      {"the project file",
       [](const std::string &path) {
         FakePaneSink sink;
         FakeOptions options;
         ProjectPane pane(sink, options);
         pane.tree().setProjectPath(path);
         pane.tree().createProjectItem(true);
         pane.tree().addFile("/w/demo.vrl", nullptr, false);
         return pane.writeProjectFile(path);
       },
       "demo.vrl"},
  };
}

mode_t modeOf(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

} // namespace

TEST(ReplacingWriters, FifosAndLinksToThemAreWrittenThrough) {
  special_targets::aimAtFifos(coreWriters());
}

TEST(ReplacingWriters, CharacterDevicesAndLinksToThemStayDevices) {
  std::string why = special_targets::aimAtCharDevices(coreWriters());
  if (!why.empty()) GTEST_SKIP() << why;
}

TEST(ReplacingWriters, RegularFileKeepsItsModeAndALinkStays) {
  TempDir tmp;
  std::string file = tmp / "demo.vrl", link = tmp / "link.vrl";
  writeText(file, "old");
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
  ASSERT_EQ(replaceFile(link, kModelText), 0);
  EXPECT_EQ(readText(file), kModelText);
  EXPECT_EQ(modeOf(file), 0640u);
  struct stat st;
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the file a link names is replaced, not the link";
  /* a new file gets the usual mode, an executable its x bits, a private one 0600 */
  mode_t mask = ::umask(022);
  EXPECT_EQ(replaceFile(tmp / "new.txt", "n"), 0);
  EXPECT_EQ(modeOf(tmp / "new.txt"), 0644u);
  EXPECT_EQ(replaceFile(tmp / "run", "r", FileMode::Executable), 0);
  EXPECT_EQ(modeOf(tmp / "run"), 0755u);
  EXPECT_EQ(replaceFile(file, "p", FileMode::Private), 0);
  EXPECT_EQ(modeOf(file), 0600u);
  ::umask(mask);
}

TEST(ReplacingWriters, FailedWriteKeepsTheOldFile) {
  TempDir tmp;
  std::string file = tmp / "demo.vrl";
  writeText(file, "precious");
  /* a file-size limit fails the write as a full disk does */
  struct sigaction ign {}, old {};
  ign.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ign, &old);
  struct rlimit saved, lim;
  getrlimit(RLIMIT_FSIZE, &saved);
  lim = saved;
  lim.rlim_cur = 4;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
  int e = replaceFile(file, std::string(100, 'x'));
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_EQ(e, EFBIG);
  EXPECT_EQ(readText(file), "precious");
  EXPECT_EQ(special_targets::entries(tmp.path), 1) << "no temporary file is left";
  /* a directory is refused and stays */
  EXPECT_EQ(replaceFile(tmp.path, "x"), EISDIR);
}
