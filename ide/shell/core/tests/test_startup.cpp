// The start-up order and the start-up messages: an unreadable settings file,
// a missing module directory, a model path that does not exist, a file with
// NUL bytes; the command-line rules.
#include "test_paths.h"
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <thread>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "startup.h"
#include "trnm_rt.h"
#include "trns.h"

using namespace qen;

namespace {
struct Startup : ::testing::Test {
  std::string dir;
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so the template has to be a writable array and
    // not a pointer to a literal.
    char t[] = "/tmp/qen_start_XXXXXX";
    dir = mkdtemp(t);
    std::ofstream(dir + "/m.vrl") << "model m\nend-model\n";
    // The explicit length 10 keeps the NUL and what follows it: seven characters of "model m", the
    // NUL, the x and the line end. Without the length the string would stop at the NUL.
    std::ofstream(dir + "/nul.vrl") << std::string("model m\0x\n", 10);
    std::ofstream(dir + "/empty.vrl") << "";
    // Despite its name, this directory is used as a model path, to get the message for opening a
    // directory.
    mkdir((dir + "/settings-dir").c_str(), 0700);
    // A pipe exists but is not a regular file, and a plain blocking open for reading would wait
    // for a writer. Start-up has to come back with the defaults instead of hanging on it.
    mkfifo((dir + "/settings-pipe").c_str(), 0600);
    mkdir((dir + "/m").c_str(), 0700);
    std::ofstream(dir + "/m/rel.vrl") << "model rel\nend-model\n";
  }
  void TearDown() override {
    EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
  }
  // Text and kind must match in the same message; a matching text shown with another kind of box
  // does not count.
  bool hasMessage(const CoreStartup &s, const std::string &part, int kind) {
    for (auto &m : s.messages)
      if (m.text.find(part) != std::string::npos && m.kind == kind) return true;
    return false;
  }
};
}  // namespace

TEST_F(Startup, LayersStartInOrder) {
  CoreStartup s;
  StartupOptions o;
  // No such file is created, so the load reports Missing and the defaults apply, without a
  // message.
  o.settingsFile = dir + "/none";
  o.args = {dir + "/m.vrl"};
  ASSERT_EQ(startCore(s, o), 0);
  EXPECT_EQ(s.order, (std::vector<std::string>{"runtime", "optimizer", "catalogue", "text library",
                                               "settings"}));
  // The streamed text is evaluated only when the check fails, and then messages has at least one
  // element, so index 0 exists.
  EXPECT_TRUE(s.messages.empty()) << s.messages[0].text;
  EXPECT_EQ(s.openPath, dir + "/m.vrl");
  EXPECT_FALSE(s.debugMode);
  EXPECT_EQ(s.settingsStatus, LoadStatus::Missing);
  EXPECT_EQ(s.settings.get(IDESettingsRecord::OffSplitMatrix), 66);  // the defaults
  // rfind with position 0 can match only at the start, which makes it a prefix test.
  EXPECT_EQ(s.runtimeVersion.rfind("Tarnel Vorla Version ", 0), 0u);
  // The prefix is 21 characters long, so a greater size means that a version really follows it.
  EXPECT_GT(s.runtimeVersion.size(), 21u);
  EXPECT_EQ(s.optimizerVersion.rfind("Tarnel Optimizer Version ", 0), 0u);
  EXPECT_EQ(s.versionText.rfind("Tarnel-QEN Version 1.24.16\nBuilt on Apr 10 2017, 08:06:07\n"
                                "Character encoding: ", 0), 0u);
  EXPECT_GT(s.catalogue.moduleNames.size(), 3u);
  // The line ends on both sides make this match a whole entry and not a part of a longer keyword.
  EXPECT_NE(s.vorla.keywords2.find("\nQEN_RGB\n"), std::string::npos);  // from the modules
  EXPECT_NE(s.special1.keywords.find("THREADSETTINGS\n"), std::string::npos);
  EXPECT_TRUE(s.controls.loaded);
  // integer controls first, then double controls; both kinds present
  ASSERT_FALSE(s.controls.intControls.empty());
  ASSERT_FALSE(s.controls.dblControls.empty());
  EXPECT_EQ(s.controls.namesText().rfind(s.controls.intControls[0].second + "\n", 0), 0u);
  EXPECT_NE(s.special1.keywords.find("\nLPITERLIMIT\n"), std::string::npos);
  // the help books of the build tree, in the docs folder beside its lib folder
  char real[PATH_MAX];
  // The expected paths are compared as text, so links in the build directory have to be resolved
  // first.
  ASSERT_TRUE(realpath(VORLA_BINARY_DIR, real));
  EXPECT_EQ(s.paths.helpFile, std::string(real) + "/docs/documentation.htb");
  EXPECT_EQ(s.paths.qenHelpFile, std::string(real) + "/docs/qenhelp.htb");
  EXPECT_EQ(s.paths.examplesDir, std::string(real) + "/examples/qen/");
  stopCore(s);
  EXPECT_EQ(s.order.back(), "stopped");
  // the optimizer library is not freed at shut-down
  TRNSprob p = nullptr;
  // Creating a problem after stopCore shows that the optimizer can still be used once the shell's
  // layers are down.
  EXPECT_EQ(TRNScreateprob(&p), 0);
  if (p) TRNSdestroyprob(p);
}

TEST_F(Startup, MessagesOfBrokenSurroundings) {
  // Paths in args and settings begin with a slash because the fixture's directory is put in front
  // of them at run time; dsopath is used as it stands. An empty part means that no message may
  // appear, and opens tells whether openPath must be set.
  struct Case {
    const char *name;
    std::vector<std::string> args;
    std::string settings, dsopath, part;
    int kind;
    bool opens;
  } cases[] = {
      {"unreadable settings", {}, "/settings-pipe", "", "", 0, false},  // the defaults, silently
      {"missing module directory", {}, "/none", "/no/such/dso", "The module directory '/no/such/dso' could not be found", BoxWarning, false},
      {"missing model", {"/absent.vrl"}, "/none", "", "/absent.vrl' could not be opened", BoxError, false},
      {"model is a directory", {"/settings-dir"}, "/none", "", "it is a directory", BoxError, false},
      {"NUL bytes", {"/nul.vrl"}, "/none", "", "nul.vrl' could not be opened because it contains embedded NULL characters", BoxError, false},
      {"empty model", {"/empty.vrl"}, "/none", "", "", 0, true},
      {"quoted path", {"\"/m.vrl\""}, "/none", "", "", 0, true},
  };
  for (auto &c : cases) {
    CoreStartup s;
    StartupOptions o;
    o.settingsFile = dir + c.settings;
    // The directory has to go inside the quote: with dir "/tmp/d", the argument "\"/m.vrl\""
    // becomes "\"/tmp/d/m.vrl\"", still quoted at both ends.
    for (auto &a : c.args) o.args.push_back(a[0] == '"' ? "\"" + dir + a.substr(1) : dir + a);
    // The variable must be set before startCore runs, and it is removed at the end of the round so
    // that the next case does not inherit it.
    if (!c.dsopath.empty()) setenv("VORLA_DSO", c.dsopath.c_str(), 1);
    ASSERT_EQ(startCore(s, o), 0) << c.name;
    if (c.part.empty()) {
      EXPECT_TRUE(s.messages.empty()) << c.name << ": " << s.messages[0].text;
    } else {
      EXPECT_TRUE(hasMessage(s, c.part, c.kind)) << c.name << ": "
                                                 << (s.messages.empty() ? "none" : s.messages[0].text);
    }
    EXPECT_EQ(!s.openPath.empty(), c.opens) << c.name;
    // None of these cases supplies a stored settings record, so the default must hold in each of
    // them, also when a message was shown.
    EXPECT_EQ(s.settings.get(IDESettingsRecord::OffMatrixAnalyze), 1) << c.name;
    stopCore(s);
    unsetenv("VORLA_DSO");
  }
}

TEST_F(Startup, ARelativeModelPathBecomesFull) {
  char was[PATH_MAX];
  // The working directory belongs to the whole process, so it is remembered here and put back at
  // the end for the tests that follow.
  ASSERT_TRUE(getcwd(was, sizeof was));
  ASSERT_EQ(chdir(dir.c_str()), 0);
  // All three spellings must give the same full path: the dot parts are folded away and the
  // surrounding quotes dropped.
  for (const char *given : {"m/rel.vrl", "./m/../m/rel.vrl", "\"m/rel.vrl\""}) {
    CoreStartup s;
    StartupOptions o;
    o.settingsFile = dir + "/none";
    o.args = {given};
    ASSERT_EQ(startCore(s, o), 0) << given;
    EXPECT_EQ(s.openPath, dir + "/m/rel.vrl") << given;
    EXPECT_TRUE(s.messages.empty()) << given;
    stopCore(s);
  }
  // a missing file is named as the user gave it
  CoreStartup s;
  StartupOptions o;
  o.settingsFile = dir + "/none";
  o.args = {"m/absent.vrl"};
  ASSERT_EQ(startCore(s, o), 0);
  EXPECT_TRUE(hasMessage(s, "File 'm/absent.vrl' could not be opened", BoxError));
  EXPECT_TRUE(s.openPath.empty());
  stopCore(s);
  ASSERT_EQ(chdir(was), 0);
}

TEST_F(Startup, StoredSettingsAreApplied) {
  SettingsStore st(dir + "/key");
  IDESettingsRecord r;
  r.setDefaults();
  // 33 differs from the default of 50 that is checked further down, so reading it back proves that
  // the file was used.
  r.set(IDESettingsRecord::OffSplitMip, 33);
  r.saveTo(st);
  // saveTo only fills the store object. Start-up is given a file name, so the store has to be
  // written out before startCore.
  ASSERT_EQ(st.save(), 0);
  CoreStartup s;
  StartupOptions o;
  o.settingsFile = dir + "/key";
  ASSERT_EQ(startCore(s, o), 0);
  EXPECT_EQ(s.settingsStatus, LoadStatus::Ok);
  EXPECT_EQ(s.settings.get(IDESettingsRecord::OffSplitMip), 33);
  stopCore(s);
  // a short record keeps the defaults silently
  st.setBinary(IDESettingsRecord::kValueName, std::vector<unsigned char>(100, 7));
  ASSERT_EQ(st.save(), 0);
  CoreStartup t;
  ASSERT_EQ(startCore(t, o), 0);
  EXPECT_EQ(t.settings.get(IDESettingsRecord::OffSplitMip), 50);
  EXPECT_TRUE(t.messages.empty());
  stopCore(t);
}

TEST(CommandLine, Rules) {
  // Quotes are taken off only as a pair: a lone quote, or one at the start only, stays part of the
  // path. The first argument "-58093" switches debug on and is not taken for a path.
  struct Case { std::vector<std::string> args; bool debug; const char *path; } cases[] = {
      {{}, false, ""},
      {{"-58093"}, true, ""},
      {{"/w/model.vrl"}, false, "/w/model.vrl"},  // unquoted: kept whole
      {{"\"/w/my model.vrl\""}, false, "/w/my model.vrl"},
      {{"\"/w/half.vrl"}, false, "\"/w/half.vrl"},
      {{"\""}, false, "\""},
      {{"/w/Case.VRL"}, false, "/w/Case.VRL"},  // case kept
  };
  for (auto &c : cases) {
    // debug starts without a value, so the parser has to write it for every input, an empty
    // argument list included.
    bool debug;
    std::string path;
    parseCommandLine(c.args, &debug, &path);
    EXPECT_EQ(debug, c.debug);
    EXPECT_EQ(path, c.path);
  }
}

TEST(DocumentFiles, NulBytesAreRefused) {
  char t[] = "/tmp/qen_doc_XXXXXX";
  std::string d = mkdtemp(t);
  // The NUL strings need an explicit length, as a plain literal would give an empty string. The
  // last case is 70001 bytes with the NUL at the very end, so a check that looks only at the
  // beginning would miss it.
  struct Case { std::string bytes; bool refused; } cases[] = {
      {"", false}, {"model m\n", false}, {std::string("\0", 1), true},
      {std::string(70000, 'x') + std::string("\0", 1), true},  // past the first read block
  };
  for (auto &c : cases) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is checked.
    std::ofstream(d + "/f.vrl", std::ios::binary) << c.bytes;
    std::string m = checkDocumentFile(d + "/f.vrl");
    EXPECT_EQ(!m.empty(), c.refused);
    if (c.refused) {
      EXPECT_EQ(m, "File '" + d + "/f.vrl' could not be opened because it contains embedded NULL characters");
    }
  }
  EXPECT_EQ(checkDocumentFile(d + "/absent"), "");  // the open itself reports it
  EXPECT_EQ(system(("rm -rf '" + d + "'").c_str()), 0);
}

TEST(FatalError, TheBoxFirstThenNoReturnFromAWorker) {
  std::mutex m;
  std::vector<std::string> boxes;
  std::thread::id gui = std::this_thread::get_id();
  // The box hook refers to the local mutex and vector, so the hooks must be cleared before this
  // test returns. The second hook tells the handler whether it runs on the GUI thread.
  setFatalHooks({[&](const std::string &t) {
                   std::lock_guard<std::mutex> g(m);
                   boxes.push_back(t);
                 },
                 [gui] { return std::this_thread::get_id() == gui; }});
  // on the GUI thread the handler returns (the runtime then ends the process)
  fatalErrorHandler(7, "stack overflow");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("Fatal error: 7\n\nstack overflow\n", 0), 0u);
  // a worker shows the box and then never returns into the runtime
  static std::atomic<bool> returned{false};
  // The worker is detached since the handler is expected never to return there; joining it would
  // wait forever.
  std::thread([] {
    fatalErrorHandler(9, "worker");
    returned = true;
  }).detach();
  // Waits at most about a second, 500 rounds of 2 ms. The lock is released before each sleep, so
  // the worker can get in to add its box.
  for (int i = 0; i < 500; ++i) {
    {
      std::lock_guard<std::mutex> g(m);
      if (boxes.size() == 2) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The box appears before the handler could return, so this pause gives a wrongly returning
  // worker time to set the flag.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  {
    std::lock_guard<std::mutex> g(m);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].rfind("Fatal error: 9\n\nworker\n", 0), 0u);
  }
  EXPECT_FALSE(returned);
  setFatalHooks({});
}
