/*
** Compiling and loading the active model: the message parser, the capped
** message list, the compile through a temporary file, the information
** compile with its identifier block, the load and the unload, and the
** editor analysis's information compile (refused while a model executes).
*/
#include "compile.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue.h"
#include "file_replace.h"
#include "run_context.h"
#include "trnm_mc.h"
#include "trnm_rt.h"
#include "vlloader.h"
#include "vlmodel.h"
#include "vlstream.h"
#include "nls_strings.h"

namespace qen {

namespace {

constexpr size_t kMaxText = 199;
constexpr size_t kMaxFile = 255;

/* A cursor over one message line with the few scanf-like steps the message
   forms need; every step stays inside the line. */
struct Scan {
  const std::string &s;
  size_t p = 0;
  explicit Scan(const std::string &line) : s(line) {}
  bool end() const { return p >= s.size(); }
  static bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
  void skipSpace() { while (!end() && space(s[p])) ++p; }
  bool literal(const char *text) {
    size_t n = std::strlen(text);
    if (s.compare(p, n, text) != 0) return false;
    p += n;
    return true;
  }
  bool integer(int *out) {
    skipSpace();
    size_t q = p;
    bool neg = false;
    if (q < s.size() && (s[q] == '-' || s[q] == '+')) neg = s[q++] == '-';
    size_t digits = q;
    long long v = 0;
    while (q < s.size() && s[q] >= '0' && s[q] <= '9') {
      if (v < 1000000000000LL) v = v * 10 + (s[q] - '0');
      ++q;
    }
    if (q == digits) return false;
    if (v > 2147483647LL) v = 2147483647LL;
    *out = static_cast<int>(neg ? -v : v);
    p = q;
    return true;
  }
  bool word() { /* one or more characters up to the next blank, after blanks */
    skipSpace();
    size_t q = p;
    while (!end() && !space(s[p])) ++p;
    return p > q;
  }
  /* the quoted file name after "`": up to the quote that closes it (the
     first "'" followed by ":", else the first "'"); not empty */
  bool quotedFile(std::string *file) {
    skipSpace();
    if (!literal("`")) return false;
    size_t close = s.find("':", p);
    if (close == std::string::npos) close = s.find('\'', p);
    if (close == std::string::npos || close == p) return false;
    *file = s.substr(p, close - p);
    p = close;
    return word(); /* the closing quote and what sticks to it */
  }
  bool rest(std::string *text) { /* one or more characters to the end, after blanks */
    skipSpace();
    if (end()) return false;
    *text = s.substr(p);
    p = s.size();
    return true;
  }
};

bool parseHead(Scan &sc, char *kind, int *number) {
  if (!sc.literal("Vorla: ") || sc.end()) return false;
  *kind = sc.s[sc.p++];
  return sc.literal("-") && sc.integer(number);
}

std::string capped(const std::string &s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

std::mutex g_compileLock; /* one compile or load at a time reads the message list */

/* Runs f with the process's error stream on the compiler-message list and
   hands back the lines written meanwhile. */
template <class F> std::vector<std::string> collectMessages(F f) {
  std::lock_guard<std::mutex> g(g_compileLock);
  CompilerMessages &list = CompilerMessages::instance();
  TRNMsetdefstream(nullptr, VLF_ERROR, CompilerMessages::streamName().c_str());
  size_t before = list.count();
  try {
    f();
  } catch (...) {
    list.takeFrom(before);
    throw;
  }
  return list.takeFrom(before);
}

/* A message that names its place: kind, number, line, column, file, text. */
CompilerMessage placed(CompilerMessage m, char kind, int number, int line, int column,
                       const std::string &file, const std::string &text) {
  m.kind = kind;
  m.number = number;
  m.line = line;
  m.column = column;
  m.file = capped(file, kMaxFile);
  m.text = capped(text, kMaxText);
  return m;
}

} // namespace

CompilerMessage parseCompilerMessage(const std::string &line) {
  CompilerMessage m;
  char kind = 0;
  int number = 0;
  {
    /* "Vorla: %c-%d %*s (%d,%d) %*s `file' text" */
    Scan sc(line);
    int l = 0, c = 0;
    std::string file, text;
    if (parseHead(sc, &kind, &number) && sc.word() && (sc.skipSpace(), sc.literal("(")) &&
        sc.integer(&l) && sc.literal(",") && sc.integer(&c) && sc.literal(")") && sc.word() &&
        sc.quotedFile(&file) && sc.rest(&text)) {
      return placed(m, kind, number, l, c, file, text);
    }
  }
  {
    /* "Vorla: %c-%d %*s %*s %d %*s `file' text" */
    Scan sc(line);
    int l = 0;
    std::string file, text;
    if (parseHead(sc, &kind, &number) && sc.word() && sc.word() && sc.integer(&l) && sc.word() &&
        sc.quotedFile(&file) && sc.rest(&text)) {
      return placed(m, kind, number, l, 0, file, text);
    }
  }
  {
    Scan sc(line);
    if (parseHead(sc, &kind, &number)) {
      m.kind = kind;
      m.number = number;
      m.text = line;
      return m;
    }
  }
  m.kind = 'W';
  m.text = line;
  return m;
}

const char *const CompilerMessageList::kStoppedText = "Too many errors. Stopped.";

void CompilerMessageList::addLine(const std::string &line) {
  if (records_.size() >= kMaxRecords) return;
  records_.push_back(parseCompilerMessage(line));
  if (records_.size() == kMaxRecords) {
    CompilerMessage stop;
    stop.kind = 0;
    stop.fromCompiler = false;
    stop.text = kStoppedText;
    records_.push_back(stop);
  }
}

ModelNames ModelNames::of(const std::string &path) {
  ModelNames n;
  n.file = path;
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) {
    n.ext = path.substr(dot);
    n.base = path.substr(0, dot);
  } else {
    n.base = path;
  }
  return n;
}

bool ModelNames::isModelSource() const {
  if (ext.size() != 4) return false;
  std::string lower;
  for (char c : ext) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == ".vrl";
}

TemporaryTarget::TemporaryTarget(const std::string &target) : target_(target) {
  std::string name = FromNlsString(target + ".XXXXXX");
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  int fd = mkstemp(buf.data()); /* private until its contents go to the target */
  if (fd < 0) {
    error_ = errno;
    return;
  }
  close(fd);
  path_ = ToNlsString(buf.data());
}

TemporaryTarget::~TemporaryTarget() {
  if (!path_.empty()) unlink(FromNlsString(path_).c_str());
}

bool TemporaryTarget::commit() {
  if (path_.empty()) return false;
  int in = open(FromNlsString(path_).c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error_ = errno;
    return false;
  }
  FileReplacement out(target_);
  if (out.copyFrom(in)) out.commit();
  close(in);
  error_ = out.error();
  errno = error_;
  return error_ == 0;
}

const char *const ModelCompiler::kExtensionMessage =
    "The current file does not have the extension '.vrl'";
const char *const ModelCompiler::kNoInformationText =
    "Cannot get Vorla information.\n\nCheck for syntax errors";
const char *const ModelCompiler::kCompileOptions = "-G";
const char *const ModelCompiler::kComment = "Compiled with Tarnel-QEN";

ModelCompiler::~ModelCompiler() { unloadModel(); }

void ModelCompiler::setIdle(bool v) {
  idle_ = v;
  if (rc_) rc_->idle = v;
}

void ModelCompiler::setFailed(bool v) {
  compileFailed_ = v;
  if (rc_) rc_->compileFailed = v;
}

void ModelCompiler::setLoaded(bool v) {
  modelLoaded_ = v;
  if (rc_) rc_->modelLoaded = v;
}

int runCompilerCollecting(const char *options, const std::string &source, const char *target,
                          const char *comment, std::vector<std::string> *lines) {
  int rc = 0;
  *lines = collectMessages([&] { rc = TRNMcompmod(options, source.c_str(), target, comment); });
  return rc;
}

CompileResult ModelCompiler::compileActiveModel(const std::string &modelPath) {
  ++commands_;
  setIdle(false);
  host_.clearViewsForCompile();
  // the message pane still says how the previous run ended ("...: Model run
  // complete"); after a compile that fails, or a run it refuses, that would
  // read as this model's success: it goes with the previous model's views
  host_.showStatus("");
  host_.clearBuildList();
  if (!rc_ || !rc_->debugging) host_.showBuildTab();
  names_ = ModelNames::of(modelPath);
  if (!names_.isModelSource()) {
    host_.writeBuildMessage(kExtensionMessage);
    setIdle(true);
    setFailed(true);
    return CompileResult::WrongExtension;
  }
  host_.unloadExecutionModel();
  return compileModel(modelPath);
}

/* The model's folder becomes the current directory, so that the file names
   a run reads and writes are taken beside the model. A path without a
   folder of its own leaves the directory as it is. */
static void changeToDocumentFolder(const std::string &path) {
  size_t slash = path.rfind('/');
  if (path.empty() || path[0] != '/' || slash == std::string::npos) return;
  std::string dir = slash == 0 ? "/" : path.substr(0, slash);
  if (::chdir(FromNlsString(dir).c_str()) != 0) return;  // a folder gone since: names stay as they were
}

CompileResult ModelCompiler::compileModel(const std::string &modelPath) {
  names_ = ModelNames::of(modelPath);
  const std::string source = names_.file, target = names_.compiledFile();
  setIdle(false);
  setFailed(false);
  if (rc_) {
    rc_->resultsAvailable = false;
    rc_->modelFile = names_.file;
    rc_->modelBase = names_.base;
    rc_->modelExt = names_.ext;
  }
  if (!names_.isModelSource()) {
    host_.writeBuildMessage(kExtensionMessage);
    setIdle(true);
    setFailed(true);
    setLoaded(false);
    return CompileResult::WrongExtension;
  }
  changeToDocumentFolder(source);
  /* The old compiled model stays until a new one has been made: a cancelled
     save or a failed compile leaves it as it was. */
  if (!host_.saveForCompile()) {
    setIdle(true);
    setFailed(false);
    return CompileResult::Cancelled;
  }
  messages_.clear();

  CompileResult result = CompileResult::Ok;
  TemporaryTarget tmp(target);
  if (!tmp.ok()) {
    host_.writeBuildMessage("Cannot write the compiled model beside " + source + ": " +
                            systemErrorText(tmp.error()));
    setFailed(true);
    setIdle(true);
    return CompileResult::CannotWrite;
  }
  int rc = 1;
  try {
    std::vector<std::string> lines;
    rc = runCompilerCollecting(kCompileOptions, source, tmp.path().c_str(), kComment, &lines);
    for (const std::string &l : lines) messages_.addLine(l);
  } catch (...) {
    if (!trap_) throw;
    host_.showErrorBox("An unexpected exception occurred in the Vorla compiler.\n"
                       "It is unsafe to continue: please save your work and restart.");
    setFailed(true);
    messages_.clear();
    result = CompileResult::CompilerFault;
  }
  host_.showCompilerMessages(messages_.records());
  if (result == CompileResult::Ok && rc != 0) result = CompileResult::Failed;

  if (result == CompileResult::Ok) {
    if (!tmp.commit()) {
      host_.writeBuildMessage("Cannot replace the compiled model " + target + ": " +
                              systemErrorText(tmp.error()));
      setFailed(true);
      result = CompileResult::CannotWrite;
    }
  }
  if (result == CompileResult::Ok) {
    host_.writeBuildMessage(source + " compiled successfully.");
    if (!loadModelInformation(modelPath)) {
      host_.runPaneText(kNoInformationText, 2);
      unloadModel();
      if (rc_) rc_->debugging = false;
      setIdle(true);
      setFailed(true);
      return CompileResult::NoInformation;
    }
    host_.fillEntityTree(model_);
    try {
      unloadModel();
    } catch (...) {
      if (!trap_) throw;
      host_.showErrorBox("An error occurred while unloading the previous model.\n"
                         "It is unsafe to continue: please save your work and restart.");
      model_ = nullptr;
      result = CompileResult::UnloadFault;
    }
    setLoaded(true);
  }
  host_.focusActiveDocument();
  setIdle(true);
  return result;
}

bool ModelCompiler::loadModelInformation(const std::string &modelPath) {
  ModelNames n = ModelNames::of(modelPath);
  unloadModel();
  if (rc_ && !analysisAllowed(*rc_, nullptr)) return false;
  info_.clear();
  IdentifierBlockReader reader(info_);
  std::vector<std::string> lines;
  runCompilerCollecting("Sp", n.sourceFile(), nullptr, nullptr, &lines);
  for (const std::string &l : lines) reader.feedLine(l);

  TRNMmodel *m = nullptr;
  const std::string bim = n.compiledFile();
  for (const std::string &l : collectMessages([&] { m = TRNMloadmod(bim.c_str(), nullptr); }))
    messages_.addLine(l);
  model_ = m;
  if (!model_) return false;
  return host_.readModelInformation(model_);
}

void ModelCompiler::unloadModel() {
  if (!model_) return;
  TRNMunloadmod(model_);
  model_ = nullptr;
  TRNMflushdso();
}

bool ModelCompiler::loadIntoRunContext() {
  if (!rc_) return false;
  if (TRNMmodel *old = rc_->model.exchange(nullptr)) {
    TRNMunloadmod(old);
    TRNMflushdso();
  }
  std::string file = rc_->modelFile.empty() ? rc_->modelBase + ".vrl" : rc_->modelFile;
  bool ok = loadModelInformation(file);
  if (!ok) {
    unloadModel();
    return false;
  }
  rc_->model = takeModel();
  return true;
}

TRNMmodel *ModelCompiler::takeModel() {
  TRNMmodel *m = model_;
  model_ = nullptr;
  return m;
}

const char *const kAnalysisRefusedText =
    "The model analysis is not run while a model executes.";

bool analysisAllowed(const RunContext &rc, std::string *why) {
  if (rc.executing.load()) {
    if (why) *why = kAnalysisRefusedText;
    return false;
  }
  return true;
}

bool analyseEditorText(const RunContext &rc, const std::string &text,
                       std::vector<std::string> *infoLines, std::string *why) {
  infoLines->clear();
  if (!analysisAllowed(rc, why)) return false;
  char name[64];
  std::snprintf(name, sizeof name, "mem:0x%lx/%lu",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(text.data())),
                static_cast<unsigned long>(text.size()));
  /* Only the block's lines: the compiler's messages ("Vorla: E-...") would
     otherwise read as identifiers. */
  bool inBlock = false;
  for (const std::string &l :
       collectMessages([&] { TRNMcompmod("Sp", name, nullptr, nullptr); })) {
    if (l == "DICO_START") inBlock = true;
    else if (l == "DICO_END") inBlock = false;
    else if (inBlock && keepInfoLine(l)) infoLines->push_back(l);
  }
  return true;
}

} // namespace qen
