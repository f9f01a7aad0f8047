/*
** The IDE's start-up and shut-down of the lower layers, in the order the
** application needs them: the runtime (with the fatal-error handler), the
** optimizer library, the optimizer control list, the process-wide default
** streams, the built-in drawing module, the symbol catalogue, the version
** texts, the text library, the settings; then the command line.
**
** The toolkit application calls startCore() before it builds the main
** frame and shows startup.messages as message boxes; it calls stopCore()
** at exit. Nothing here shows a window itself.
*/
#ifndef QEN_CORE_STARTUP_H
#define QEN_CORE_STARTUP_H

#include <functional>
#include <string>
#include <vector>

#include "catalogue.h"
#include "help.h"
#include "lexer.h"
#include "settings.h"
#include "sinks.h"
#include "trnm_ni.h"

namespace qen {

struct StartupMessage {
  std::string text;
  int kind = BoxError;  /* BoxKind */
};

/* The kept optimizer controls (integer ones, then double ones). */
struct OptimizerControlList {
  bool loaded = false;
  std::vector<std::pair<int, std::string>> intControls, dblControls;
  void load();
  std::string namesText() const;  /* each name followed by "\n" */
};

struct StartupOptions {
  /* the command-line arguments after the program name */
  std::vector<std::string> args;
  /* init entry of the IDE's built-in drawing module (null: none registered) */
  TRNMdsoinitfct drawingInit = nullptr;
  /* the settings file; empty: the key's file under the configuration directory */
  std::string settingsFile;
};

struct CoreStartup {
  std::vector<std::string> order;   /* the layers in the order they were started */
  Catalogue catalogue;
  OptimizerControlList controls;
  LanguageDef vorla, special1;
  std::string runtimeVersion, optimizerVersion, versionText;
  HelpPaths paths;                   /* the help books and the examples found */
  SettingsStore store{""};
  LoadStatus settingsStatus = LoadStatus::Missing;
  IDESettingsRecord settings;
  bool debugMode = false;
  std::string openPath;              /* the model to open, empty: none */
  std::vector<StartupMessage> messages;
  std::vector<std::string> buildMessages; /* compiler messages the catalogue left */
};

/* The fatal-error handler's hooks: showBox runs the error box on the GUI thread
   (synchronously); onGuiThread tells whether the caller is that thread. */
struct FatalHooks {
  std::function<void(const std::string &)> showBox;
  std::function<bool()> onGuiThread;
};
void setFatalHooks(const FatalHooks &hooks);
/* The runtime's exit handler: shows the box; on a worker thread it then blocks the
   worker for good (the IDE stays up so the user can save), on the GUI thread it
   returns and the runtime ends the process. */
void fatalErrorHandler(int code, const char *text);

int startCore(CoreStartup &s, const StartupOptions &opt);
void stopCore(CoreStartup &s);

/* The command-line rules: "-58093" the debug mode; otherwise the model path, its
   quotes removed only when it is quoted. */
void parseCommandLine(const std::vector<std::string> &args, bool *debugMode, std::string *path);

/* Whether a file may be opened as a text document: empty when yes, else the message.
   A file that cannot be read here is passed on (the open reports it). */
std::string checkDocumentFile(const std::string &path);

extern const char *const kDebugModeMessage;

} // namespace qen

#endif
