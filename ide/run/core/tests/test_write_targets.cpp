/*
** Run control's whole-file writers aimed at special files: the compiled
** model saved by the compile's temporary target (the deployment's "save
** compiled model", a real compile), the self-running executable and the
** debugger file. Each writes a FIFO, a character device and a link to
** either in place and leaves it what it was.
*/
#include <gtest/gtest.h>

#include "breakpoints.h"
#include "compile_recorders.h"
#include "deploy_codegen.h"
#include "selfrun_writer.h"
#include "special_targets.h"

using namespace qen;
using special_targets::Writer;

namespace {

::testing::Environment *const g_env = ::testing::AddGlobalTestEnvironment(new RuntimeEnv);

/* Inputs of the writers, in a folder apart from the target's. */
struct Inputs {
  Scratch dir;
  std::string model = dir.path("m.vrl"), runner = dir.path("runner"), bim = dir.path("m.bim");
  Inputs() {
    spit(model, "model m\n  writeln(\"ran\")\nend-model\n");
    spit(runner, "runner bytes");
    spit(bim, "compiled model bytes");
  }
};

std::vector<Writer> runWriters(const Inputs &in) {
  return {
      {"the compiled model saved",
       [&in](const std::string &path) { return saveCompiledModel(in.model, path, false).empty(); },
       "Compiled in QEN, debug version"},
      {"the self-running executable",
       [&in](const std::string &path) {
         return writeSelfRunImage(in.runner, in.bim, path) == SelfRunImage::Ok;
       },
       "runner bytesFILLERS"},
      {"the debugger file",
       [](const std::string &path) {
         DebugFileData d;
         d.modelPath = path.substr(0, path.size() - 4) + ".vrl"; /* path ends in ".bdg" */
         d.lines = {3, 7};
         d.conditions = {"x > 1", ""};
         return debuggerFileName(d.modelPath) == path && d.saveToFile() == 1;
       },
       "x > 1", false, "m.bdg"},
  };
}

} // namespace

TEST(ReplacingWriters, FifosAndLinksToThemAreWrittenThrough) {
  Inputs in;
  special_targets::aimAtFifos(runWriters(in));
}

TEST(ReplacingWriters, CharacterDevicesAndLinksToThemStayDevices) {
  Inputs in;
  std::string why = special_targets::aimAtCharDevices(runWriters(in));
  if (!why.empty()) GTEST_SKIP() << why;
}
