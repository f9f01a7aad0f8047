/*
** Self-running executables: the runner program installed beside the
** runtime library, then the marker "FILLERS" ten times in a row (70 bytes,
** no terminator), then the compiled model to the end of the file. The
** runner (vorla_srm/) finds the model behind the run of ten markers; the
** writer puts nothing else into the file, so both agree byte for byte.
**
** Runner files: <libdir>/Tools_SRAssist/SelfRunVorla_<platform>; only the
** Linux x86-64 runner ("linux64") is built here. Output files:
** <save location>/<name>_<platform>. Programs have no extension here.
**
** Everything runs on the GUI thread.
*/
#ifndef QEN_RUN_SELFRUN_WRITER_H
#define QEN_RUN_SELFRUN_WRITER_H

#include <array>
#include <string>

namespace qen {

/* One target platform of the dialog: its name (in file names), the id of
   its check box and the box's text. */
struct TargetPlatform {
  const char *name;
  int checkBoxId;
  const char *text;
};

constexpr int kTargetPlatformCount = 14;
/* The fixed table, in the order used everywhere (flags, boxes, reports). */
extern const TargetPlatform kTargetPlatforms[kTargetPlatformCount];
/* The platform this IDE runs on and whose runner the build installs. */
constexpr int kHostPlatform = 4; /* "linux64" */

using PlatformFlags = std::array<bool, kTargetPlatformCount>;

/* The marker and the run the writer puts between runner and model. */
constexpr int kMarkerLength = 7;
constexpr int kMarkerCopies = 10;
std::string selfRunMarkerRun(); /* "FILLERS" ten times */

/* <libDir>/Tools_SRAssist/SelfRunVorla_<platform name> */
std::string selfRunRunnerFile(const std::string &libDir, int platform);
/* <outputBase>_<platform name> */
std::string selfRunOutputFile(const std::string &outputBase, int platform);

/* The reasons of a failed image. */
enum class SelfRunImage {
  Ok,
  NoRunner,     /* "Base executable failure." */
  NoModel,      /* "Could not open BIM file." */
  CannotCreate, /* "Could not create output executable." */
  WriteFailed,  /* reading an input or writing the output failed midway */
};

/* Writes runner + marker run + model as the whole of output, through the
   safe replace (file_replace.h): a new output gets mode 0755 less the
   umask, an older file of that name keeps its mode and stays as it was
   when the write fails (no half-written executable); a FIFO or device is
   written in place. An output that is one of the inputs is refused
   (CannotCreate). */
SelfRunImage writeSelfRunImage(const std::string &runnerFile, const std::string &modelFile,
                               const std::string &outputFile);

/* What the writer asks of the frame. */
class SelfRunHost {
public:
  virtual ~SelfRunHost() = default;
  /* empties the project pane's entity tree */
  virtual void clearEntityTree() {}
  /* compiles the active model into its compiled model file; false: failed */
  virtual bool compileActiveModel() = 0;
  /* the active model's path (its compiled model is base + ".bim") */
  virtual std::string activeModelPath() = 0;
  /* the runtime library's folder */
  virtual std::string libDir() = 0;
};

/* For every selected platform in table order, independently of the others:
   clears the entity tree, compiles, writes the image; the report holds one
   line or paragraph per selected platform. */
std::string writeSelfRunExecutables(SelfRunHost &host, const std::string &outputBase,
                                    const PlatformFlags &selected);

/* The logic of the dialog "Create Self-Running Vorla Model". */
class SelfRunDialogModel {
public:
  static const char *const kCaption;   /* "Create Self-Running Vorla Model" */
  static const char *const kExplanation;
  static const char *const kInitialStatus; /* "Executable Status..." */
  static const char *const kNotInstalled;  /* " (runner not installed)" */

  /* The executable name and save location from the active model's path;
     the host platform's box ticked; a box is enabled when its runner file
     exists under libDir and is no folder. */
  void open(const std::string &modelPath, const std::string &libDir);

  std::string exeName, saveLocation, status;
  PlatformFlags ticked{}, enabled{};
  bool createEnabled = false;

  /* the box's text: the table's, followed by kNotInstalled when disabled */
  std::string boxText(int platform) const;
  /* "Create": makes the save location with its parents, writes the
     executables for the ticked boxes and puts the report into status */
  void create(SelfRunHost &host);
  /* "Browse": a chosen file path becomes the save location (up to its last
     '/') and the executable name (the file's name less its extension) */
  void browsed(const std::string &chosenPath);
};

} // namespace qen

#endif
