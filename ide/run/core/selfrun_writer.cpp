/*
** The writer of self-running executables and the logic of its dialog.
*/
#include "selfrun_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "compile.h"
#include "file_replace.h"
#include "nls_strings.h"

namespace qen {

const TargetPlatform kTargetPlatforms[kTargetPlatformCount] = {
    {"win32", 1515, "Win32"},          {"win64", 1516, "Win64"},
    {"winIA64", 1527, "Win IA64"},     {"linux32", 1517, "Linux32"},
    {"linux64", 1518, "Linux64"},      {"linuxIA64", 1529, "Linux IA64"},
    {"sparc32", 1519, "Solaris SPARC32"}, {"sparc64", 1520, "Solaris SPARC64"},
    {"sunx86_64", 1530, "Solaris AMD64"}, {"hpux32", 1521, "HPUX32"},
    {"hpux64", 1522, "HPUX64"},        {"hpuxIA64", 1531, "HPUX IA64"},
    {"aix32", 1259, "AIX32"},          {"aix64", 1523, "AIX64"},
};

std::string selfRunMarkerRun() {
  std::string run;
  for (int i = 0; i < kMarkerCopies; i++) run += "FILLERS";
  return run;
}

std::string selfRunRunnerFile(const std::string &libDir, int platform) {
  return libDir + "/Tools_SRAssist/SelfRunVorla_" + kTargetPlatforms[platform].name;
}

std::string selfRunOutputFile(const std::string &outputBase, int platform) {
  return outputBase + "_" + kTargetPlatforms[platform].name;
}

namespace {

/* Whether path names the file that f has open (also under another name). */
bool sameFile(const std::string &path, FILE *f) {
  struct stat a, b;
  return stat(FromNlsString(path).c_str(), &a) == 0 && fstat(fileno(f), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

FILE *openRegularFile(const std::string &path) {
  struct stat st;
  const std::string named = FromNlsString(path);
  if (stat(named.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return nullptr;
  return fopen(named.c_str(), "rb");
}

} // namespace

SelfRunImage writeSelfRunImage(const std::string &runnerFile, const std::string &modelFile,
                               const std::string &outputFile) {
  FILE *runner = openRegularFile(runnerFile);
  if (!runner) return SelfRunImage::NoRunner;
  FILE *model = openRegularFile(modelFile);
  if (!model) {
    fclose(runner);
    return SelfRunImage::NoModel;
  }
  /* the output never replaces one of its inputs (the installed runner or
     the compiled model) */
  if (sameFile(outputFile, runner) || sameFile(outputFile, model)) {
    fclose(runner);
    fclose(model);
    return SelfRunImage::CannotCreate;
  }
  FileReplacement out(outputFile, FileMode::Executable);
  if (!out.ok()) {
    fclose(runner);
    fclose(model);
    return SelfRunImage::CannotCreate;
  }
  const std::string run = selfRunMarkerRun();
  bool ok = out.copyFrom(fileno(runner)) && out.write(run.data(), run.size()) &&
            out.copyFrom(fileno(model)) && out.commit();
  fclose(runner);
  fclose(model);
  return ok ? SelfRunImage::Ok : SelfRunImage::WriteFailed;
}

std::string writeSelfRunExecutables(SelfRunHost &host, const std::string &outputBase,
                                    const PlatformFlags &selected) {
  static const char *const kFailed =
      "An error occurred when trying to create the self-executing Vorla model";
  std::string report;
  for (int i = 0; i < kTargetPlatformCount; i++) {
    if (!selected[i]) continue;
    host.clearEntityTree();
    const char *reason = nullptr;
    std::string output = selfRunOutputFile(outputBase, i);
    SelfRunImage r = SelfRunImage::WriteFailed;
    if (!host.compileActiveModel()) {
      reason = "Compile failure.";
    } else {
      std::string bim = ModelNames::of(host.activeModelPath()).compiledFile();
      r = writeSelfRunImage(selfRunRunnerFile(host.libDir(), i), bim, output);
      if (r == SelfRunImage::NoRunner) reason = "Base executable failure.";
      if (r == SelfRunImage::NoModel) reason = "Could not open BIM file.";
      if (r == SelfRunImage::CannotCreate) reason = "Could not create output executable.";
    }
    if (reason)
      report += std::string(kFailed) + ":\n" + reason + "\n";
    else if (r != SelfRunImage::Ok)
      report += std::string(kFailed) + ".\n";
    else
      report += "Self executing model created as: " + output + ".\n";
  }
  return report;
}

const char *const SelfRunDialogModel::kCaption = "Create Self-Running Vorla Model";
const char *const SelfRunDialogModel::kExplanation =
    "Choose a name (default is the Vorla model name) and save location for the "
    "self-executing Vorla model. If more than one system is chosen then each EXE will be "
    "created with the system name incorporated in to the file name.";
const char *const SelfRunDialogModel::kInitialStatus = "Executable Status...";
const char *const SelfRunDialogModel::kNotInstalled = " (runner not installed)";

void SelfRunDialogModel::open(const std::string &modelPath, const std::string &libDir) {
  std::string base = ModelNames::of(modelPath).base;
  size_t slash = base.rfind('/');
  exeName = slash == std::string::npos ? base : base.substr(slash + 1);
  saveLocation = slash == std::string::npos ? std::string() : base.substr(0, slash);
  status = kInitialStatus;
  ticked.fill(false);
  ticked[kHostPlatform] = true;
  createEnabled = false;
  for (int i = 0; i < kTargetPlatformCount; i++) {
    struct stat st;
    std::string runner = selfRunRunnerFile(libDir, i);
    enabled[i] = stat(FromNlsString(runner).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    createEnabled = createEnabled || enabled[i];
  }
}

std::string SelfRunDialogModel::boxText(int platform) const {
  std::string t = kTargetPlatforms[platform].text;
  return enabled[platform] ? t : t + kNotInstalled;
}

namespace {

/* Creates path with its missing parents: 0, or the errno of the failure. */
int makeDirectories(const std::string &path) {
  if (path.empty()) return 0;
  for (size_t i = 1; i <= path.size(); i++) {
    if (i < path.size() && path[i] != '/') continue;
    std::string part = path.substr(0, i);
    if (mkdir(FromNlsString(part).c_str(), 0777) != 0 && errno != EEXIST) return errno;
  }
  struct stat st;
  if (stat(FromNlsString(path).c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

} // namespace

void SelfRunDialogModel::create(SelfRunHost &host) {
  if (makeDirectories(saveLocation) != 0) {
    status = "Exception when trying to create directory path.\n";
    return;
  }
  std::string base = saveLocation.empty() ? exeName : saveLocation + "/" + exeName;
  status = writeSelfRunExecutables(host, base, ticked);
}

void SelfRunDialogModel::browsed(const std::string &chosenPath) {
  size_t slash = chosenPath.rfind('/');
  saveLocation = slash == std::string::npos ? std::string() : chosenPath.substr(0, slash);
  std::string file = slash == std::string::npos ? chosenPath : chosenPath.substr(slash + 1);
  size_t dot = file.rfind('.');
  exeName = dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

} // namespace qen
