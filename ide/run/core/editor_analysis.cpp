#include "editor_analysis.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "catalogue.h"
#include "compile.h"
#include "run_context.h"
#include "trnm_mc.h"
#include "trnm_rt.h"
#include "vlintrospect.h"
#include "vlloader.h"
#include "vlmodel.h"
#include "vlopcodes.h"
#include "vlstream.h"

namespace qen {

namespace {

constexpr int kSubroutineKind = 0x5000;
constexpr int kKindMask = 0x1F000;

std::string sourceName(const std::string &text) {
  char name[64];
  std::snprintf(name, sizeof name, "mem:0x%lx/%lu",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(text.data())),
                static_cast<unsigned long>(text.size()));
  return name;
}

/* Points the default streams at "null:" for the compile and load, and
   back at the IDE's on every way out. */
struct NullStreams {
  NullStreams() {
    TRNMsetdefstream(nullptr, VLF_ERROR, "null:");
    TRNMsetdefstream(nullptr, 0, "null:");
    TRNMsetdefstream(nullptr, VLF_WRITE, "null:");
  }
  ~NullStreams() {
    TRNMsetdefstream(nullptr, VLF_ERROR, CompilerMessages::streamName().c_str());
    TRNMsetdefstream(nullptr, 0, "null:");
    TRNMsetdefstream(nullptr, VLF_WRITE, "null:");
  }
};

} // namespace

bool EditorAnalysis::analyse(const RunContext &rc, const std::string &editorText,
                             const std::string &path, std::string *why) {
  if (!analysisAllowed(rc, why)) return false;
  text = editorText;
  analysedFile = path;
  refreshIdentifierInfo(rc, why);
  refreshProcedureList(rc, why);
  return true;
}

bool EditorAnalysis::analyseOnActivate(const RunContext &rc, const std::string &editorText,
                                       const std::string &path, std::string *why) {
  if (path == analysedFile) return true;
  return analyse(rc, editorText, path, why);
}

bool EditorAnalysis::refreshIdentifierInfo(const RunContext &rc, std::string *why) {
  std::vector<std::string> lines;
  if (!analyseEditorText(rc, text, &lines, why)) return false;
  model.read(lines);
  return true;
}

bool EditorAnalysis::refreshProcedureList(const RunContext &rc, std::string *why) {
  if (!analysisAllowed(rc, why)) return false;
  const std::string source = sourceName(text);
  NullStreams streams;
  size_t size = text.size() * 3 + 1;
  std::vector<char> out;
  int32_t written = 0;
  std::string target;
  for (;;) {
    if (size > (static_cast<size_t>(1) << 31)) return false; /* the length word holds 31 bits */
    out.assign(size, 0);
    written = 0;
    char name[96];
    std::snprintf(name, sizeof name, "mem:0x%lx/%lu/0x%lx",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(out.data())),
                  static_cast<unsigned long>(out.size()),
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&written)));
    target = name;
    int r = TRNMcompmod("G", source.c_str(), target.c_str(), nullptr);
    if (r == 3) {
      size *= 2;
      continue;
    }
    if (r != 0) return false;
    break;
  }
  lastBufferSize = size;
  TRNMmodel *m = TRNMloadmod(target.c_str(), "*");
  if (!m) return false;

  std::vector<ProcedureInfo> found;
  const std::vector<std::string> lines = splitLines(text);
  bool ok = true;
  void *cursor = nullptr;
  while (const char *ident = TRNMgetnextident(m, &cursor)) {
    void *entry = nullptr;
    int type = TRNMfindident(m, ident, &entry);
    if ((type & kKindMask) != kSubroutineKind) continue;
    int rtype = 0;
    if (TRNMgetprocinfo(entry, nullptr, nullptr, &rtype) != 0) {
      ok = false;
      break;
    }
    ProcedureInfo p;
    p.name = ident;
    p.isFunction = rtype != 0;
    int line = 0;
    const char *file = nullptr;
    int lndx = TRNMdbg_findproclndx(m, static_cast<htentry *>(entry));
    if (lndx < 0 || TRNMdbg_getlocation(m, lndx, &line, &file) != 0 || line <= 0) continue;
    /* A subroutine of an included file: its lines are not the editor's, so
       no range of the editor text can be given for it. */
    if (file && *file && source != file) continue;
    p.file = analysedFile;
    /* A range holds the subroutine when its end is the first end line of
       its kind after its header. */
    auto holds = [&](int location) {
      return locateSubroutine(lines, location - 1, &p) &&
             findSubroutineEnd(lines, p.firstLine - 1, p.isFunction) == p.lastLine - 1;
    };
    if (!holds(line)) {
      /* A subroutine whose body begins with local declarations: its code
         starts before its first statement, and the runtime's index is the
         statement before it (of other code). Its first statement is the
         next index. */
      int next = 0;
      const char *nextFile = nullptr;
      if (TRNMdbg_getlocation(m, lndx + 1, &next, &nextFile) != 0 || next <= 0) continue;
      if (nextFile && *nextFile && source != nextFile) continue;
      if (!holds(next)) continue;
    }
    found.push_back(p);
  }
  TRNMunloadmod(m);
  TRNMflushdso();
  if (!ok) return false;
  procedures = std::move(found);
  lineCount = static_cast<int>(lines.size());
  return true;
}

ModelLookup modelLookup(const RunContext &rc) {
  TRNMmodel *m = rc.model.load();
  if (rc.executing.load() && !rc.inBreak.load()) m = nullptr;
  return modelLookup(m);
}

ModelLookup modelLookup(TRNMmodel *m) {
  ModelLookup l;
  l.inspectable = m != nullptr;
  if (!l.inspectable) return l;
  l.typeWord = [m](const std::string &name) { return TRNMfindident(m, name.c_str(), nullptr); };
  l.typeName = [m](int type) -> std::string {
    uintptr_t v = 0;
    if (TRNMgettypeprop(m, type, 0, &v) != 0 || !v) return std::string();
    return reinterpret_cast<const char *>(v);
  };
  return l;
}

} // namespace qen
