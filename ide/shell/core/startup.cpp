/*
** Start-up and shut-down of the layers under the IDE.
*/
#include "startup.h"

#include "commands.h"
#include "help.h"
#include "paths.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "trnm_rt.h"
#include "trnnls.h"
#include "trns.h"
#include "vlintrospect.h"
#include "vlstream.h"
#include "nls_strings.h"

namespace qen {

const char *const kDebugModeMessage =
    "Tarnel-QEN will now run in a special debug mode.\n\nExceptions from Vorla/Optimizer will "
    "not be trapped by QEN.";

// Guards g_fatal: the handler can run on a worker thread while another thread replaces the hooks.
static std::mutex g_fatalLock;
static FatalHooks g_fatal;

void setFatalHooks(const FatalHooks &hooks) {
  std::lock_guard<std::mutex> g(g_fatalLock);
  g_fatal = hooks;
}

void fatalErrorHandler(int code, const char *text) {
  FatalHooks hooks;
  {
    // The hooks are copied and the lock released before any of them runs. showBox waits for the
    // GUI thread, so holding the lock across it would deadlock if that thread were then in
    // setFatalHooks.
    std::lock_guard<std::mutex> g(g_fatalLock);
    hooks = g_fatal;
  }
  std::string t = fatalErrorText(code, text ? text : "");
  if (hooks.showBox) hooks.showBox(t);
  // Without an onGuiThread hook the handler returns, just as it does on the GUI thread.
  if (hooks.onGuiThread && !hooks.onGuiThread()) {
    /* never return into the runtime from a worker: the IDE stays usable. Nothing
       that a destructor at process exit would wait for is used here. */
    for (;;) ::pause();
  }
}

void OptimizerControlList::load() {
  // Cleared first, so that loading again does not double the entries.
  intControls.clear();
  dblControls.clear();
  const int *ids = nullptr, *flags = nullptr;
  const char *const *names = nullptr;
  if (TRNSgetcalist_n(&ids, &names, &flags) == 0 && ids && names && flags) {
    // The id array ends with a 0 entry; the names and flags run parallel to it.
    for (int i = 0; ids[i] != 0; ++i) {
      // Both bits of 0x30 must be set, so flags 0x11 are skipped. Of the kept ones, 0x31 goes to
      // the integer list and 0x32 to the double list; 0x33 counts as integer because that bit is
      // tested first.
      if ((flags[i] & 0x30) != 0x30) continue;
      if (flags[i] & 0x1) intControls.emplace_back(ids[i], names[i]);
      else if (flags[i] & 0x2) dblControls.emplace_back(ids[i], names[i]);
    }
  }
  // Also set when the query fails, so it means that loading was tried; the lists are then empty.
  loaded = true;
}

std::string OptimizerControlList::namesText() const {
  std::string t;
  for (auto &c : intControls) t += c.second + "\n";
  for (auto &c : dblControls) t += c.second + "\n";
  return t;
}

void parseCommandLine(const std::vector<std::string> &args, bool *debugMode, std::string *path) {
  *debugMode = false;
  path->clear();
  // The switch counts only as the sole argument; followed by another one it is taken as a path.
  if (args.size() == 1 && args[0] == "-58093") {
    *debugMode = true;
    return;
  }
  if (args.empty()) return;
  std::string p = args[0];
  // Needs two characters, so a lone quote is not taken as both the opening and the closing one.
  if (p.size() >= 2 && p.front() == '"' && p.back() == '"') p = p.substr(1, p.size() - 2);
  *path = p;
}

// Reads the file in 64 KB blocks and stops at the first zero byte, so a large binary file is
// usually rejected early. A failed open and a read error both give the empty answer.
std::string checkDocumentFile(const std::string &path) {
  int fd = ::open(FromNlsString(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string();
  char buf[65536];
  bool nul = false;
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A read interrupted by a signal is repeated; otherwise the rest of the file would go
    // unchecked.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (std::memchr(buf, 0, static_cast<size_t>(n))) { nul = true; break; }
  }
  ::close(fd);
  if (!nul) return std::string();
  return "File '" + path + "' could not be opened because it contains embedded NULL characters";
}

static bool isDirectory(const std::string &p) {
  // stat follows symbolic links, so a link to a directory counts as one.
  struct stat st;
  return ::stat(FromNlsString(p).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Problems with modules and with the file to open are collected in s.messages and do not stop the
// start; the result is always 0.
int startCore(CoreStartup &s, const StartupOptions &opt) {
  /* runtime and optimizer library; their results are not looked at */
  TRNMsetonexit(fatalErrorHandler);
  // The exit handler is already installed here, so a fatal error during the runtime's own start
  // reaches it. Its box appears only if setFatalHooks was called earlier.
  TRNMinit();
  s.order.push_back("runtime");
  TRNSinit(nullptr);
  s.order.push_back("optimizer");
  s.controls.load();
  /* process-wide default streams: errors to the compiler-message list */
  TRNMsetdefstream(nullptr, VLF_ERROR, CompilerMessages::streamName().c_str());
  TRNMsetdefstream(nullptr, 0, "null:");
  TRNMsetdefstream(nullptr, VLF_WRITE, "null:");
  if (opt.drawingInit) {
    // Registered before the catalogue is built, which is given this same module name.
    TRNMregstatdso("vlqen", opt.drawingInit);
    s.order.push_back("drawing module");
  }
  /* the catalogue */
  s.catalogue.loadBuiltinDescriptions(kBuiltinDescriptions);
  bool havePath = s.catalogue.buildModuleCatalogue("vlqen");
  s.order.push_back("catalogue");
  char path[1024];
  if (!havePath) {
    s.messages.push_back({"The module search path is too long to be read. No language modules "
                          "are available.", BoxWarning});
  } else if (TRNMgetdsopath(path, sizeof path) == 0) {
    std::string p = path, missing;
    bool any = false;
    // Splits at ':' and skips empty parts: "/a::/b" gives "/a" and "/b". The <= lets the last
    // part, which has no ':' after it, end the loop normally, since b then becomes size + 1.
    for (size_t b = 0; b <= p.size();) {
      size_t e = p.find(':', b);
      if (e == std::string::npos) e = p.size();
      std::string dir = p.substr(b, e - b);
      b = e + 1;
      if (dir.empty()) continue;
      any = true;
      // Only the first missing directory is kept, so at most one message is shown however many are
      // absent.
      if (!isDirectory(dir) && missing.empty()) missing = dir;
    }
    if (!any)
      s.messages.push_back({"No module directory was found. No language modules are available: "
                            "models that use modules cannot be compiled or run.", BoxWarning});
    else if (!missing.empty())
      s.messages.push_back({"The module directory '" + missing + "' could not be found. The "
                            "modules it should hold are not available.", BoxWarning});
  }
  /* versions */
  const char *rv = TRNMgetversion();
  s.runtimeVersion = std::string("Tarnel Vorla Version ") + (rv ? rv : "");
  char ov[64] = "";
  TRNSgetversion(ov);
  s.optimizerVersion = std::string("Tarnel Optimizer Version ") + ov;
  /* the help books and the examples, by the runtime library's folder and the program's */
  {
    const char *lib = TRNMgetlibpath();
    char exe[4096];
    // readlink writes no terminating zero; one byte is held back for it, and a failure (-1) leaves
    // an empty string.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    exe[n > 0 ? n : 0] = '\0';
    s.paths = findHelpPaths(lib ? lib : "", ToNlsString(exe));
  }
  s.versionText = "Tarnel-QEN Version 1.24.16\nBuilt on Apr 10 2017, 08:06:07\nCharacter encoding: ";
  if (TNLSinit() == 0) {
    const char *enc = TNLSgetencname(-1);
    if (enc) s.versionText += enc;
  }
  s.order.push_back("text library");
  /* editor languages */
  s.vorla = vorlaLanguage(s.catalogue.secondKeywordList());
  s.special1 = special1Language(s.controls.namesText());
  /* settings: defaults, then the stored record when it is whole */
  s.store = SettingsStore(opt.settingsFile.empty()
                              ? SettingsStore::keyFile(SettingsStore::kAppKey)
                              : opt.settingsFile);
  s.settings.setDefaults();
  /* a settings file that cannot be read gives the defaults silently */
  s.settingsStatus = s.store.load();
  // Any status but Ok leaves the defaults set above untouched.
  if (s.settingsStatus == LoadStatus::Ok) s.settings.loadFrom(s.store);
  s.order.push_back("settings");
  /* command line */
  parseCommandLine(opt.args, &s.debugMode, &s.openPath);
  if (s.debugMode) s.messages.push_back({kDebugModeMessage, BoxInfo});
  if (!s.openPath.empty()) {
    struct stat st;
    // Each failed check below clears openPath after queuing its message, so the IDE starts without
    // a document.
    if (::stat(FromNlsString(s.openPath).c_str(), &st) != 0) {
      s.messages.push_back({"File '" + s.openPath + "' could not be opened: " +
                                systemErrorText(errno) + ".", BoxError});
      s.openPath.clear();
    } else if (S_ISDIR(st.st_mode)) {
      s.messages.push_back({"File '" + s.openPath + "' could not be opened: it is a directory.",
                            BoxError});
      s.openPath.clear();
    } else {
      std::string m = checkDocumentFile(s.openPath);
      if (!m.empty()) {
        s.messages.push_back({m, BoxError});
        s.openPath.clear();
      }
    }
  }
  /* the document keeps its place when a run changes the current directory */
  s.openPath = fullPath(s.openPath);
  // Taken last, to include what the steps above wrote to the error stream.
  s.buildMessages = CompilerMessages::instance().takeAll();
  return 0;
}

void stopCore(CoreStartup &s) {
  // The default streams are reset while the runtime is still up, and the exit handler is removed
  // only after both libraries have finished, so it covers the shut-down too.
  TRNMsetdefstream(nullptr, VLF_ERROR, nullptr);
  TRNMsetdefstream(nullptr, 0, nullptr);
  TRNMsetdefstream(nullptr, VLF_WRITE, nullptr);
  TRNMfinish();
  /* the optimizer library stays started: problems other threads or windows
     may still hold are not pulled from under them while the process ends */
  TNLSfinish();
  TRNMsetonexit(nullptr);
  s.order.push_back("stopped");
}

} // namespace qen
