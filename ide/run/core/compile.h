/*
** Compiling and loading the active model.
**
** The compiler library writes its messages, and the runtime's loader its
** own, to the process's default error stream, which start-up directs to the
** compiler-message list (CompilerMessages of the shell core). A compile
** takes the lines that arrived during its call from that list and parses
** them into CompilerMessage records: the info pane's "Build" list shows
** them. The information compile's lines are read by model_info.*.
**
** The compiled model is written to a temporary file in the model's
** directory and renamed over "<base>.bim" only after a successful compile:
** a failed or cancelled compile leaves the old compiled model as it was.
**
** Every call runs on the GUI thread, except loadModelInformation, which the
** execution thread also calls before each run (never both at once: the
** unload handshake keeps them apart).
*/
#ifndef QEN_RUN_COMPILE_H
#define QEN_RUN_COMPILE_H

#include <string>
#include <vector>

#include "model_info.h"

struct TRNMmodel;

namespace qen {

struct RunContext;

/* One parsed message of the compiler or of the loader. */
struct CompilerMessage {
  /* 'E' error; any other letter a warning ('M' plain text); 'W' for a line
     of no known form; 0 for the closing "Too many errors. Stopped." record */
  char kind = 'W';
  int number = 0;
  int line = 0;           /* 1-based source line, 0 when none */
  int column = 0;         /* 1-based source column, 0 when none */
  bool fromCompiler = true; /* false only for the closing record */
  std::string text;       /* at most 199 characters when parsed from a message */
  std::string file;       /* at most 255 characters; empty when none */
};

/* Parses one message line (without its line end) in the forms
   "Vorla: E-124 at (9,4) of `m.vrl': text",
   "Vorla: E-12 at line 9 of `m.vrl': text" and "Vorla: E-12...";
   any other line gives kind 'W'. Never reads past the line, whatever its
   length or its quote characters. */
CompilerMessage parseCompilerMessage(const std::string &line);

/* The list of a compile's messages: at most 500 parsed records, then the
   closing record; later lines add nothing. */
class CompilerMessageList {
public:
  static constexpr size_t kMaxRecords = 500;
  static const char *const kStoppedText; /* "Too many errors. Stopped." */

  void clear() { records_.clear(); }
  void addLine(const std::string &line);
  const std::vector<CompilerMessage> &records() const { return records_; }
  bool empty() const { return records_.empty(); }
  size_t size() const { return records_.size(); }

private:
  std::vector<CompilerMessage> records_;
};

/* The active model's names: the full path, its extension (with the dot, as
   written) and the path without the extension. */
struct ModelNames {
  std::string file, ext, base;
  static ModelNames of(const std::string &path);
  bool isModelSource() const; /* the extension is ".vrl", without regard to case */
  std::string compiledFile() const { return base + ".bim"; }
  /* the source the information compile reads: the file itself when it is
     a model source (names keep their case here), else base + ".vrl" */
  std::string sourceFile() const { return isModelSource() ? file : base + ".vrl"; }
};

/* What the compile asks of the frame, the documents and the execution
   thread. The defaults do nothing (a headless host). */
class CompileHost {
public:
  virtual ~CompileHost() = default;
  /* clears every view that shows results of the previous model */
  virtual void clearViewsForCompile() {}
  /* the status bar's message pane (the run's status lines also go there) */
  virtual void showStatus(const std::string &text) { (void)text; }
  /* the info pane's "Build" list: emptied, one line added, brought forward
     (not while the debugger runs, when a run context tells) */
  virtual void clearBuildList() {}
  virtual void writeBuildMessage(const std::string &line) { (void)line; }
  virtual void showCompilerMessages(const std::vector<CompilerMessage> &records) { (void)records; }
  virtual void showBuildTab() {}
  /* has the execution thread unload the model it holds (the unload and
     unload-done handshake); returns when it is done */
  virtual void unloadExecutionModel() {}
  /* saves the active document, asks the project pane to save a modified
     project and the application to save all modified documents; false when
     the user cancelled one of them */
  virtual bool saveForCompile() { return true; }
  /* reads the model information of the loaded model; false: it failed */
  virtual bool readModelInformation(TRNMmodel *model) { (void)model; return true; }
  /* fills the entity tree from the model just compiled and loaded (it is
     unloaded again after the call) */
  virtual void fillEntityTree(TRNMmodel *model) { (void)model; }
  /* text for the run pane (style 2: a warning line) */
  virtual void runPaneText(const std::string &text, int style) { (void)text; (void)style; }
  /* the error box; kind 2 */
  virtual void showErrorBox(const std::string &text) { (void)text; }
  virtual void focusActiveDocument() {}
};

enum class CompileResult {
  Ok,              /* compiled, information read, model loaded and unloaded again */
  WrongExtension,  /* not a ".vrl" file: nothing compiled or saved */
  Cancelled,       /* a save question was cancelled: nothing compiled */
  Failed,          /* the compiler reported errors (messages in the list) */
  CompilerFault,   /* the compiler threw; nothing is known of the result */
  NoInformation,   /* compiled, but the information compile or the load failed */
  UnloadFault,     /* unloading the model after the compile threw */
  CannotWrite,     /* the temporary file or the renaming failed */
};

/* The compile of the active model and the loads of its compiled form. */
class ModelCompiler {
public:
  static const char *const kExtensionMessage; /* "The current file does not have the extension '.vrl'" */
  static const char *const kNoInformationText;

  explicit ModelCompiler(CompileHost &host) : host_(host) {}
  /* With a run context, every compile also writes its flags there (idle,
     compileFailed, modelLoaded, resultsAvailable) and the active file's
     names (modelFile, modelBase, modelExt); the information load refuses
     while rc->executing is set. */
  void setRunContext(RunContext *rc) { rc_ = rc; }
  /* The IDE's special debug mode lets exceptions of the compiler and of
     the unload pass on (false); otherwise they are trapped with a box. */
  void setTrapExceptions(bool trap) { trap_ = trap; }
  ~ModelCompiler();
  ModelCompiler(const ModelCompiler &) = delete;
  ModelCompiler &operator=(const ModelCompiler &) = delete;

  /* The "Compile" command: clears the previous model's views and the
     status bar's message pane, checks the extension, unloads the execution
     thread's model and compiles. An empty path (no document) fails the
     extension check. */
  CompileResult compileActiveModel(const std::string &modelPath);
  /* Compiles modelPath into "<base>.bim" (through a temporary file beside
     it), lists the messages, reads the model information and unloads the
     model again. */
  CompileResult compileModel(const std::string &modelPath);

  /* The information compile of "<base>.vrl" ("Sp": the identifier block
     into identifierInfo()), then the load of "<base>.bim" into model(); the
     host's model information is read from it. False when the load or the
     reading failed. */
  bool loadModelInformation(const std::string &modelPath);
  /* Unloads the loaded model (when one is) and releases the modules no
     longer in use. */
  void unloadModel();
  /* The execution thread's load before a run: loadModelInformation of the
     run context's model file, the loaded model handed to rc.model (a model
     still there is unloaded first). False, with rc.model null, when the
     load or the information failed or a model executes. */
  bool loadIntoRunContext();

  const std::vector<CompilerMessage> &messages() const { return messages_.records(); }
  const IdentifierInfo &identifierInfo() const { return info_; }
  TRNMmodel *model() const { return model_; }
  /* hands the loaded model over (to the execution thread): the compiler no
     longer unloads it */
  TRNMmodel *takeModel();

  bool idle() const { return idle_; }
  bool compileFailed() const { return compileFailed_; }
  /* how many "Compile" commands were given (each run's compile is one) */
  int compileCommands() const { return commands_; }
  bool modelLoaded() const { return modelLoaded_; }
  const ModelNames &names() const { return names_; }
  /* the compiler's options and comment of the compile (for tests and the
     NEOS and self-running paths) */
  static const char *const kCompileOptions; /* "-G" */
  static const char *const kComment;        /* "Compiled with Tarnel-QEN" */

private:
  void setIdle(bool v);
  void setFailed(bool v);
  void setLoaded(bool v);

  CompileHost &host_;
  ModelNames names_;
  CompilerMessageList messages_;
  IdentifierInfo info_;
  TRNMmodel *model_ = nullptr;
  RunContext *rc_ = nullptr;
  bool trap_ = true;
  bool idle_ = true, compileFailed_ = false, modelLoaded_ = false;
  int commands_ = 0;
};

/* Runs the compiler library (TRNMcompmod) with the process's error stream
   on the compiler-message list; the lines it wrote meanwhile into *lines,
   in order. Its result. */
int runCompilerCollecting(const char *options, const std::string &source, const char *target,
                          const char *comment, std::vector<std::string> *lines);

/* The compiled-model file of a compile: a temporary file created beside the
   target that the compiler writes; commit() writes its contents as the
   whole of the target through the safe replace (a regular target replaced
   keeping its mode, a FIFO or device written in place). Always removed. */
class TemporaryTarget {
public:
  explicit TemporaryTarget(const std::string &target);
  ~TemporaryTarget();
  TemporaryTarget(const TemporaryTarget &) = delete;
  TemporaryTarget &operator=(const TemporaryTarget &) = delete;
  bool ok() const { return !path_.empty(); }
  int error() const { return error_; } /* errno of the failed creation or commit */
  const std::string &path() const { return path_; }
  /* puts the compiled model in place; false (errno set) on failure, the old
     target unchanged */
  bool commit();

private:
  std::string target_, path_;
  int error_ = 0;
};

/* The editor analysis's information compile of an editor text (from
   memory, "Sp"): the lines of the identifier block it printed, in order
   (the compiler's messages are no identifiers). Refused while
   a model executes (the process-wide streams and the compiler-message list
   belong to the run then): returns false with *why set. */
bool analyseEditorText(const RunContext &rc, const std::string &text,
                       std::vector<std::string> *infoLines, std::string *why);
/* Whether the editor analysis (its information compile, its compile and
   load of the editor text) may run now: not while a model executes. */
bool analysisAllowed(const RunContext &rc, std::string *why);
extern const char *const kAnalysisRefusedText;

} // namespace qen

#endif
