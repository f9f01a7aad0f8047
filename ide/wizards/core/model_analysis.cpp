#include "model_analysis.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <unistd.h>

#include "catalogue.h"
#include "compile.h"
#include "regexp.h"
#include "run_context.h"
#include "trnm_mc.h"
#include "trnm_rt.h"
#include "vlintrospect.h"
#include "vlloader.h"
#include "vlmodel.h"
#include "vlstream.h"
#include "nls_strings.h"

namespace qen {
namespace wiz {

const char *const kDescriptionSeparator = " :         ";
const char *const kWizardModelName = "modelcreatedbyQENwizard314159";
const char *const kCouldNotCompileText = "Could not compile model";

namespace {

constexpr int kKindMask = 0x1F000;
constexpr int kSubroutineKind = 0x5000;

bool contains(const std::string &s, const char *p) { return s.find(p) != std::string::npos; }

std::string trim(const std::string &s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

const char *elementName(int t) {
  switch (t) {
  case 1: return "integer";
  case 2: return "real";
  case 3: return "string";
  case 4: return "boolean";
  case 5: return "mpvar";
  case 6: return "linctr";
  default: return nullptr;
  }
}

bool identChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

/* The model's compile and load point the default streams at "null:", and
   back at the IDE's on every way out: the wizard's compile is no build. */
struct QuietStreams {
  QuietStreams() {
    TRNMsetdefstream(nullptr, VLF_ERROR, "null:");
    TRNMsetdefstream(nullptr, VLF_WRITE, "null:");
  }
  ~QuietStreams() {
    TRNMsetdefstream(nullptr, VLF_ERROR, CompilerMessages::streamName().c_str());
    TRNMsetdefstream(nullptr, VLF_WRITE, "null:");
  }
};

/* A file of our own in the temporary directory, removed on the way out. */
struct TempBim {
  std::string path;
  TempBim() {
    std::string dir;
    for (const char *v : {"TMPDIR", "TMP", "TEMP"})
      if (!(dir = environmentText(v)).empty()) break;
    if (dir.empty()) dir = "/tmp";
    std::string t = FromNlsString(dir + "/qenwizard_XXXXXX");
    std::vector<char> buf(t.begin(), t.end());
    buf.push_back(0);
    int fd = mkstemp(buf.data());
    if (fd >= 0) {
      close(fd);
      path = ToNlsString(buf.data());
    }
  }
  ~TempBim() {
    if (!path.empty()) unlink(FromNlsString(path).c_str());
  }
};

} // namespace

std::string blankedText(const std::string &text) {
  std::string s = text;
  for (char &c : s)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return s;
}

std::string arrayIndexText(const std::string &blanked, const std::string &name, bool dynamic) {
  const std::string pattern = name + "(( *)|(,[,!a-zA-Z0-9_ ]*)): *" + (dynamic ? "dynamic array" : "array") +
                              " *\\([,a-zA-Z0-9_ \\.\\+\\*-{}]*\\)";
  RegExp re;
  if (!re.Compile(pattern.c_str())) return std::string();
  std::string matched;
  for (size_t from = 0; from <= blanked.size();) {
    int at = re.Exec(blanked.c_str(), from);
    if (at < 0) break;
    /* the tail of a longer name ("maxx" for "x") is no declaration of name */
    if (at > 0 && identChar(blanked[size_t(at) - 1])) {
      from = size_t(at) + 1;
      continue;
    }
    matched = blanked.substr(size_t(at), size_t(re.GetMatchLength()));
    break;
  }
  size_t open = matched.find('(');
  if (open == std::string::npos) return std::string();
  std::string rest = matched.substr(open + 1);
  size_t b = rest.find_first_not_of(' ');
  rest = b == std::string::npos ? std::string() : rest.substr(b);
  size_t close = rest.find(')');
  rest = close == std::string::npos ? std::string() : rest.substr(0, close);
  rest.erase(std::remove(rest.begin(), rest.end(), ' '), rest.end());
  return rest;
}

std::string typeDescription(int type, const std::string &name, const std::string &blanked) {
  const char *el = elementName(type & 0xFFF);
  const int kind = type & kKindMask;
  if (!el || kind == kSubroutineKind) return std::string();
  switch (kind) {
  case 0:
  case 0x1000: return el;
  case 0x2000: {
    std::string ix = arrayIndexText(blanked, name, false);
    if (!ix.empty()) return "array (" + ix + ") of " + el;
    ix = arrayIndexText(blanked, name, true);
    if (!ix.empty()) return "dynamic array (" + ix + ") of " + el;
    return std::string("dynamic array ??? of ") + el;
  }
  case 0x3000: return std::string("set of ") + el;
  default: return std::string();
  }
}

void WizardModelInfo::clear() { *this = WizardModelInfo(); }

void WizardModelInfo::addIdentifier(const std::string &d) {
  size_t colon = d.find(':');
  std::string name = d.substr(0, colon);
  if (!name.empty() && name.back() == ' ') name.pop_back();
  if (contains(d, " mpvar")) {
    variableDescriptions.push_back(d);
    variableNames.push_back(name);
  } else if (contains(d, " linctr")) {
    constraintDescriptions.push_back(d);
    constraintNames.push_back(name);
  } else if (contains(d, " set ")) {
    setNames.push_back(name);
    dataDescriptions.push_back(d);
    indexSetNameSet.insert(name);
  } else if (contains(d, " integer") || contains(d, " real") || contains(d, " boolean") || contains(d, " string")) {
    dataDescriptions.push_back(d);
    dataNames.push_back(name);
  }
  if (!contains(d, "array ")) return;
  size_t open = d.find('('), close = d.rfind(')');
  if (open == std::string::npos || close == std::string::npos || open == 0 || close == 0 || close < open) return;
  std::string ix = trim(d.substr(open + 1, close - open - 1));
  for (size_t b; (b = ix.find('{')) != std::string::npos;) {
    size_t e = ix.find('}', b);
    if (e == std::string::npos) break;
    indexSetNameSet.insert(ix.substr(b, e - b + 1));
    ix.erase(b, e - b + 1);
  }
  std::vector<std::string> &list = indexMap[name];
  list.clear();
  size_t p = 0;
  while (p <= ix.size()) {
    size_t c = ix.find(',', p);
    std::string tok = trim(ix.substr(p, c == std::string::npos ? std::string::npos : c - p));
    if (!tok.empty()) {
      indexSetNameSet.insert(tok);
      list.push_back(tok);
    }
    if (c == std::string::npos) break;
    p = c + 1;
  }
}

void WizardModelInfo::sortLists() {
  for (std::vector<std::string> *l : {&setNames, &dataNames, &variableNames, &constraintNames, &indexSetNames,
                                      &dataDescriptions, &variableDescriptions, &constraintDescriptions})
    std::sort(l->begin(), l->end());
}

const std::vector<std::string> *WizardModelInfo::indexSetsOf(const std::string &name) const {
  auto it = indexMap.find(name);
  return it == indexMap.end() ? nullptr : &it->second;
}

bool analyseActiveModel(WizardModelInfo &info, const std::string &path, const std::string &editorText,
                        const BuildMessageFn &buildMessage, const RunContext *rc) {
  info.clear();
  if (path.empty()) return false;
  if (rc && rc->executing.load()) return false;
  const std::string blanked = blankedText(editorText);
  const ModelNames names = ModelNames::of(path);
  bool listed = false;
  if (names.isModelSource()) {
    TempBim bim;
    TRNMmodel *m = nullptr;
    {
      QuietStreams quiet;
      int r = bim.path.empty() ? -1 : TRNMcompmod("g", path.c_str(), bim.path.c_str(), "");
      if (r != 0) {
        if (buildMessage) buildMessage(kCouldNotCompileText);
      } else {
        m = TRNMloadmod(bim.path.c_str(), kWizardModelName);
      }
    }
    if (m) {
      void *cursor = nullptr;
      while (const char *ident = TRNMgetnextident(m, &cursor)) {
        const std::string name = ident;
        int type = TRNMfindident(m, ident, nullptr);
        const int kind = type & kKindMask;
        if (kind == kSubroutineKind || !elementName(type & 0xFFF)) continue;
        info.addIdentifier(name + kDescriptionSeparator + typeDescription(type, name, blanked));
      }
      TRNMunloadmod(m);
      TRNMflushdso();
      listed = true;
    }
  }
  for (const std::string &n : info.indexSetNameSet) info.indexSetNames.push_back(n);
  info.sortLists();
  return listed;
}

/* ---- list boxes */

ListColours listItemColours(ListBoxKind kind, const std::string &t) {
  const unsigned dataBack = contains(t, " set of") ? 0xFEF9B8u : kSystemWindow;
  switch (kind) {
  case ListBoxKind::Data: return {dataBack, contains(t, "array ") ? 0x006400u : 0x008200u};
  case ListBoxKind::Constraint: return {dataBack, contains(t, "array ") ? 0x0000AFu : 0x0000FFu};
  case ListBoxKind::MPVar: return {kSystemWindow, 0xBE0000u};
  case ListBoxKind::Set: return {0xFEF9B8u, 0x000000u};
  case ListBoxKind::Identifier: {
    unsigned text;
    if (contains(t, " linctr")) text = contains(t, " array") ? 0x0000AFu : 0x0000FFu;
    else if (contains(t, " mpvar")) text = contains(t, " array") ? 0xAF0000u : 0xFF0000u;
    else if (contains(t, " set of")) text = 0x006400u;
    else text = contains(t, "array ") ? 0x006400u : 0x008200u;
    return {dataBack, text};
  }
  }
  return {0xFFFFFFu, 0};
}

std::vector<std::string> listItems(ListBoxKind kind, const WizardModelInfo &info) {
  std::vector<std::string> out;
  switch (kind) {
  case ListBoxKind::Data: out = info.dataDescriptions; break;
  case ListBoxKind::MPVar: out = info.variableDescriptions; break;
  case ListBoxKind::Constraint: out = info.constraintDescriptions; break;
  case ListBoxKind::Set: out = info.indexSetNames; break;
  case ListBoxKind::Identifier:
    out = info.dataDescriptions;
    out.insert(out.end(), info.constraintDescriptions.begin(), info.constraintDescriptions.end());
    out.insert(out.end(), info.variableDescriptions.begin(), info.variableDescriptions.end());
    break;
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const std::string &a, const std::string &b) { return compareListItems(a, b) < 0; });
  return out;
}

int compareListItems(const std::string &a, const std::string &b) {
  auto rank = [](const std::string &t) { return contains(t, "array ") ? 2 : contains(t, "set ") ? 1 : 0; };
  int ra = rank(a), rb = rank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  return strcasecmp(a.c_str(), b.c_str());
}

} // namespace wiz
} // namespace qen
