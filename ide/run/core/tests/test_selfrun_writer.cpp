/*
** The writer of self-running executables: the byte layout, the failures of
** each input and of the output, the per-platform report, the dialog's
** logic, and executables written from a real compile and the installed
** runner that run the model as the vorla command does.
*/
#include "test_paths.h"
#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "compile_recorders.h"
#include "selfrun_writer.h"
#include "trnm_rt.h"

extern char **environ;

using namespace qen;

namespace {

::testing::Environment *const g_env = ::testing::AddGlobalTestEnvironment(new RuntimeEnv);

void removeTree(const std::string &dir) {
  std::string cmd = "rm -rf '" + dir + "'";
  ASSERT_EQ(system(cmd.c_str()), 0);
}

struct Tree {
  std::string dir;
  Tree() {
    char t[] = "/tmp/qen_selfrun_XXXXXX";
    dir = mkdtemp(t);
  }
  ~Tree() { removeTree(dir); }
  std::string path(const std::string &rel) const { return dir + "/" + rel; }
  void mkdirs(const std::string &rel) const {
    std::string cmd = "mkdir -p '" + path(rel) + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
  }
};

TEST(SelfRunLayout, RunnerThenTenMarkersThenTheModel) {
  Tree t;
  const std::string runner = std::string("\x7f" "ELF runner bytes", 17) + std::string(1, '\0') + "F";
  const std::string bim = std::string("BIM\0model", 9);
  spit(t.path("runner"), runner);
  spit(t.path("m.bim"), bim);
  ASSERT_EQ(writeSelfRunImage(t.path("runner"), t.path("m.bim"), t.path("out")), SelfRunImage::Ok);
  const std::string out = slurp(t.path("out"));
  ASSERT_EQ(out.size(), runner.size() + 70 + bim.size());
  EXPECT_EQ(out.substr(0, runner.size()), runner);
  std::string run;
  for (int i = 0; i < 10; i++) run += "FILLERS";
  EXPECT_EQ(out.substr(runner.size(), 70), run);
  EXPECT_EQ(selfRunMarkerRun(), run);
  EXPECT_EQ(out.substr(runner.size() + 70), bim);
  struct stat st;
  ASSERT_EQ(stat(t.path("out").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  /* nothing else is left in the folder */
  EXPECT_EQ(system(("test $(ls '" + t.dir + "' | wc -l) -eq 3").c_str()), 0);
}

TEST(SelfRunLayout, FailuresKeepAnOlderOutputAndLeaveNoTemporaryFile) {
  Tree t;
  spit(t.path("runner"), "runner");
  spit(t.path("m.bim"), "model");
  t.mkdirs("adir");
  spit(t.path("out"), "older file");
  struct Case {
    const char *what;
    std::string runner, model, output;
    SelfRunImage result;
  };
  const Case cases[] = {
      {"no runner", t.path("none"), t.path("m.bim"), t.path("out"), SelfRunImage::NoRunner},
      {"runner is a folder", t.path("adir"), t.path("m.bim"), t.path("out"), SelfRunImage::NoRunner},
      {"no compiled model", t.path("runner"), t.path("none.bim"), t.path("out"), SelfRunImage::NoModel},
      {"output folder missing", t.path("runner"), t.path("m.bim"), t.path("nodir/out"),
       SelfRunImage::CannotCreate},
      /* refused before anything is written, as the safe replace refuses a folder */
      {"output is a folder", t.path("runner"), t.path("m.bim"), t.path("adir"), SelfRunImage::CannotCreate},
      {"output is the runner", t.path("runner"), t.path("m.bim"), t.path("runner"), SelfRunImage::CannotCreate},
      {"output is the runner by another name", t.path("runner"), t.path("m.bim"), t.path("adir/../runner"),
       SelfRunImage::CannotCreate},
      {"output is the compiled model", t.path("runner"), t.path("m.bim"), t.path("m.bim"),
       SelfRunImage::CannotCreate},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(writeSelfRunImage(c.runner, c.model, c.output), c.result) << c.what;
    EXPECT_EQ(slurp(t.path("out")), "older file") << c.what;
    EXPECT_EQ(slurp(t.path("runner")), "runner") << c.what;
    EXPECT_EQ(slurp(t.path("m.bim")), "model") << c.what;
  }
  EXPECT_EQ(system(("test $(ls '" + t.dir + "' | wc -l) -eq 4").c_str()), 0);
}

TEST(SelfRunLayout, FileNames) {
  EXPECT_EQ(selfRunRunnerFile("/opt/v/lib", 4), "/opt/v/lib/Tools_SRAssist/SelfRunVorla_linux64");
  EXPECT_EQ(selfRunRunnerFile("/l", 0), "/l/Tools_SRAssist/SelfRunVorla_win32");
  EXPECT_EQ(selfRunOutputFile("/out/plan", 1), "/out/plan_win64");
  EXPECT_STREQ(kTargetPlatforms[kHostPlatform].name, "linux64");
  EXPECT_STREQ(kTargetPlatforms[13].name, "aix64");
  EXPECT_EQ(kTargetPlatforms[12].checkBoxId, 1259);
}

/* A host whose compile answers as told and writes the compiled model. */
struct FakeHost : SelfRunHost {
  std::string model, lib;
  bool compiles = true;
  std::vector<std::string> calls;
  void clearEntityTree() override { calls.push_back("clear"); }
  bool compileActiveModel() override {
    calls.push_back("compile");
    if (compiles) spit(ModelNames::of(model).compiledFile(), "BIMDATA");
    return compiles;
  }
  std::string activeModelPath() override { return model; }
  std::string libDir() override { return lib; }
};

TEST(SelfRunReport, OneParagraphPerSelectedPlatformInTableOrder) {
  Tree t;
  t.mkdirs("lib/Tools_SRAssist");
  t.mkdirs("out");
  spit(t.path("lib/Tools_SRAssist/SelfRunVorla_linux64"), "L64");
  spit(t.path("lib/Tools_SRAssist/SelfRunVorla_win64"), "W64");
  FakeHost host;
  host.model = t.path("plan.vrl");
  host.lib = t.path("lib");
  const std::string base = t.path("out/plan");
  const std::string failed = "An error occurred when trying to create the self-executing Vorla model:\n";
  PlatformFlags sel{};
  sel[0] = sel[1] = sel[4] = true;
  EXPECT_EQ(writeSelfRunExecutables(host, base, sel),
            failed + "Base executable failure.\n" +
                "Self executing model created as: " + base + "_win64.\n" +
                "Self executing model created as: " + base + "_linux64.\n");
  EXPECT_EQ(host.calls, (std::vector<std::string>{"clear", "compile", "clear", "compile", "clear", "compile"}));
  EXPECT_EQ(slurp(base + "_linux64"), "L64" + selfRunMarkerRun() + "BIMDATA");
  EXPECT_EQ(slurp(base + "_win64"), "W64" + selfRunMarkerRun() + "BIMDATA");
  EXPECT_FALSE(exists(base + "_win32"));

  host.compiles = false;
  host.calls.clear();
  sel = {};
  sel[1] = sel[4] = true;
  EXPECT_EQ(writeSelfRunExecutables(host, t.path("out/bad"), sel),
            failed + "Compile failure.\n" + failed + "Compile failure.\n");
  EXPECT_EQ(host.calls.size(), 4u);

  host.compiles = true;
  EXPECT_EQ(writeSelfRunExecutables(host, t.path("nodir/x"), sel),
            failed + "Could not create output executable.\n" + failed +
                "Could not create output executable.\n");
  EXPECT_EQ(writeSelfRunExecutables(host, base, PlatformFlags{}), "");
}

TEST(SelfRunDialog, OpensOnTheModelsNameWithTheInstalledRunnersEnabled) {
  Tree t;
  t.mkdirs("lib/Tools_SRAssist/SelfRunVorla_win32"); /* a folder is no runner */
  spit(t.path("lib/Tools_SRAssist/SelfRunVorla_linux64"), "L64");
  SelfRunDialogModel d;
  d.open("/home/u/models/plan.v1.vrl", t.path("lib"));
  EXPECT_EQ(d.exeName, "plan.v1");
  EXPECT_EQ(d.saveLocation, "/home/u/models");
  EXPECT_EQ(d.status, "Executable Status...");
  EXPECT_EQ(std::count(d.ticked.begin(), d.ticked.end(), true), 1);
  EXPECT_TRUE(d.ticked[kHostPlatform]);
  EXPECT_TRUE(d.createEnabled);
  for (int i = 0; i < kTargetPlatformCount; i++) {
    EXPECT_EQ(d.enabled[i], i == kHostPlatform) << i;
    EXPECT_EQ(d.boxText(i), std::string(kTargetPlatforms[i].text) +
                                (i == kHostPlatform ? "" : " (runner not installed)"));
  }
  d.open("/m/plan.vrl", t.path("nolib"));
  EXPECT_FALSE(d.createEnabled);
  EXPECT_TRUE(d.ticked[kHostPlatform]); /* still shown ticked */
  d.browsed("/new/place/tool.exe");
  EXPECT_EQ(d.saveLocation, "/new/place");
  EXPECT_EQ(d.exeName, "tool");
  d.browsed("/new/place/runme");
  EXPECT_EQ(d.exeName, "runme");
}

TEST(SelfRunDialog, CreateMakesTheFolderAndNothingSelectedWritesNothing) {
  Tree t;
  t.mkdirs("lib/Tools_SRAssist");
  spit(t.path("lib/Tools_SRAssist/SelfRunVorla_linux64"), "L64");
  spit(t.path("afile"), "x");
  FakeHost host;
  host.model = t.path("plan.vrl");
  host.lib = t.path("lib");
  SelfRunDialogModel d;
  d.open(host.model, host.lib);
  d.saveLocation = t.path("deep/er/still");
  d.exeName = "tool";
  d.create(host);
  EXPECT_EQ(d.status, "Self executing model created as: " + t.path("deep/er/still/tool_linux64") + ".\n");
  d.create(host); /* an existing folder is accepted */
  EXPECT_EQ(d.status, "Self executing model created as: " + t.path("deep/er/still/tool_linux64") + ".\n");
  d.saveLocation = t.path("afile/sub");
  d.create(host);
  EXPECT_EQ(d.status, "Exception when trying to create directory path.\n");
  d.saveLocation = t.path("deep");
  d.ticked.fill(false);
  host.calls.clear();
  d.create(host);
  EXPECT_EQ(d.status, "");
  EXPECT_TRUE(host.calls.empty());
}

/* ---- Real executables ----------------------------------------------------------- */

struct ProgramRun {
  int status = -1;
  std::string out, err;
};

ProgramRun runProgram(const std::string &path, const std::vector<std::string> &args, const std::string &dir) {
  ProgramRun r;
  std::string outp = dir + "/stdout.txt", errp = dir + "/stderr.txt";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, outp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, errp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char *> argv = {(char *)path.c_str()};
  for (const std::string &a : args) argv.push_back((char *)a.c_str());
  argv.push_back(nullptr);
  pid_t pid;
  int e = posix_spawn(&pid, path.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  EXPECT_EQ(e, 0) << path;
  if (e) return r;
  int ws = 0;
  if (waitpid(pid, &ws, 0) == pid && WIFEXITED(ws)) r.status = WEXITSTATUS(ws);
  r.out = slurp(outp);
  r.err = slurp(errp);
  unlink(outp.c_str());
  unlink(errp.c_str());
  return r;
}

/* The IDE's compile on a recording info pane. */
struct CompilingHost : SelfRunHost {
  RecordingInfoPane window;
  InfoPane pane{window};
  std::string model;
  std::unique_ptr<RecordingCompileHost> compileHost;
  std::unique_ptr<ModelCompiler> compiler;
  explicit CompilingHost(const std::string &m) : model(m) {
    compileHost = std::make_unique<RecordingCompileHost>(pane, model);
    compiler = std::make_unique<ModelCompiler>(*compileHost);
  }
  bool compileActiveModel() override { return compiler->compileModel(model) == CompileResult::Ok; }
  std::string activeModelPath() override { return model; }
  std::string libDir() override { return TRNMgetlibpath(); }
};

TEST(SelfRunExecutable, RunsTheModelAsTheVorlaCommandDoes) {
  Tree t;
  const std::string src = slurp(std::string(VORLA_SOURCE_DIR) + "/examples/loan.vrl");
  ASSERT_FALSE(src.empty());
  t.mkdirs("models");
  spit(t.path("models/loan.vrl"), src);
  CompilingHost host(t.path("models/loan.vrl"));
  SelfRunDialogModel d;
  d.open(host.model, host.libDir());
  ASSERT_TRUE(d.enabled[kHostPlatform]) << selfRunRunnerFile(host.libDir(), kHostPlatform);
  d.saveLocation = t.path("dist/bin");
  d.create(host);
  const std::string exe = t.path("dist/bin/loan_linux64");
  ASSERT_EQ(d.status, "Self executing model created as: " + exe + ".\n");
  const std::string vorla = std::string(VORLA_BINARY_DIR) + "/bin/vorla";
  ProgramRun self = runProgram(exe, {}, t.dir);
  ProgramRun ref = runProgram(vorla, {t.path("models/loan.vrl")}, t.dir);
  ASSERT_EQ(ref.status, 0) << ref.err;
  EXPECT_EQ(self.status, 0) << self.err;
  EXPECT_EQ(self.out, ref.out);
  EXPECT_FALSE(self.out.empty());
  EXPECT_EQ(runProgram(exe, {}, t.dir).out, slurp(std::string(VORLA_SOURCE_DIR) + "/examples/loan.out"));
}

TEST(SelfRunExecutable, AModelThatDoesNotCompileIsReportedForEachPlatform) {
  Tree t;
  spit(t.path("bad.vrl"), "model bad\n  x := \nend-model\n");
  CompilingHost host(t.path("bad.vrl"));
  PlatformFlags sel{};
  sel[kHostPlatform] = true;
  EXPECT_EQ(writeSelfRunExecutables(host, t.path("bad"), sel),
            "An error occurred when trying to create the self-executing Vorla model:\n"
            "Compile failure.\n");
  EXPECT_FALSE(exists(t.path("bad_linux64")));
}

} // namespace
