#include "analysis.h"

#include <algorithm>

#include <cctype>

namespace qen {

const char *const kUncomputedDescription = "!@#";

namespace {

bool inSet(char c, const char *set) {
  for (; *set; ++set)
    if (*set == c) return true;
  return false;
}

bool isWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

/* Whether the pattern matches at i (the name's first character, the
   character before it already checked); *colon is the position of the
   ":" or "=" and *end the position of the closing line end. */
bool matchAt(const std::string &t, size_t i, const std::string &name, size_t *colon,
             size_t *end) {
  if (t.compare(i, name.size(), name) != 0) return false;
  size_t p = i + name.size();
  if (p < t.size() && t[p] == ',') {
    ++p;
    while (p < t.size() && (isWordChar(t[p]) || inSet(t[p], ",! \t"))) ++p;
  } else {
    while (p < t.size() && (t[p] == ' ' || t[p] == '\t')) ++p;
  }
  /* neither run can hold ':' or '=', so the greedy run is the only try */
  if (p >= t.size() || (t[p] != ':' && t[p] != '=')) return false;
  *colon = p;
  size_t q = p + 1;
  while (q < t.size() && t[q] != '\r' && t[q] != '\n') ++q;
  if (q >= t.size()) return false; /* a line end must close it */
  *end = q;
  return true;
}

} // namespace

std::string findDeclarationText(const std::string &text, const std::string &name) {
  if (name.empty()) return std::string();
  for (size_t i = 1; i + name.size() <= text.size(); ++i) {
    if (!inSet(text[i - 1], "\r\n \t,")) continue;
    size_t colon = 0, end = 0;
    if (!matchAt(text, i, name, &colon, &end)) continue;
    /* the match's text after its first ':' or '=' */
    size_t first = i - 1;
    while (first <= end && text[first] != ':' && text[first] != '=') ++first;
    std::string rest = text.substr(first + 1, end + 1 - (first + 1));
    size_t b = 0;
    while (b < rest.size() && (rest[b] == ' ' || rest[b] == '\t')) ++b;
    rest.erase(0, b);
    if (!rest.empty()) rest.pop_back();
    for (char &c : rest)
      if (c == '\t') c = ' ';
    return rest;
  }
  return std::string();
}

std::vector<std::string> splitLines(const std::string &text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    std::string l = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

static std::string lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool isSubroutineEndLine(const std::string &l, bool isFunction) {
  const char *word = isFunction ? "end-function" : "end-procedure";
  const size_t n = isFunction ? 12 : 13;
  if (l.size() < 12 || l.size() >= 100) return false;
  /* the first blank-delimited word, after the line's indentation */
  size_t from = l.find_first_not_of(" \t");
  if (from == std::string::npos) return false;
  size_t to = l.find_first_of(" \t", from);
  std::string w = lower(l.substr(from, to == std::string::npos ? std::string::npos : to - from));
  return w.compare(0, n, word) == 0;
}

int findSubroutineEnd(const std::vector<std::string> &lines, int from, bool isFunction) {
  for (int k = from < 0 ? 0 : from; k < static_cast<int>(lines.size()); ++k)
    if (isSubroutineEndLine(lines[k], isFunction)) return k;
  return -1;
}

int findSubroutineStart(const std::vector<std::string> &lines, int from,
                        const std::string &name, bool isFunction, int floor) {
  const char *word = isFunction ? "function" : "procedure";
  if (from >= static_cast<int>(lines.size())) from = static_cast<int>(lines.size()) - 1;
  for (int k = from; k >= std::max(floor, 0); --k) {
    const std::string &l = lines[k];
    if (l.size() <= 9 || l.find(name) == std::string::npos) continue;
    if (lower(l).find(word) != std::string::npos) return k;
  }
  return -1;
}

bool locateSubroutine(const std::vector<std::string> &lines, int locationLine,
                      ProcedureInfo *p) {
  int last = findSubroutineEnd(lines, locationLine, p->isFunction);
  if (last < 0) return false;
  /* the header lies below the end line of the same kind above the
     location: no subroutine holds another */
  int floor = 0;
  for (int k = std::min(locationLine, static_cast<int>(lines.size()) - 1) - 1; k >= 0; --k)
    if (isSubroutineEndLine(lines[k], p->isFunction)) {
      floor = k + 1;
      break;
    }
  int first = findSubroutineStart(lines, locationLine, p->name, p->isFunction, floor);
  if (first < 0) return false;
  std::string h;
  for (char c : lines[first]) {
    if (c == '\t') h += "    ";
    else h += c;
  }
  p->header = h;
  p->firstLine = first + 1;
  p->lastLine = last + 1;
  return true;
}

/* The procedure comes from the model at modelPath: its file name is found
   there with its first occurrence ending that path. */
static bool ofModelFile(const ProcedureInfo &p, const std::string &modelPath) {
  size_t at = p.file.empty() ? std::string::npos : modelPath.find(p.file);
  return at != std::string::npos && at + p.file.size() == modelPath.size();
}

std::string procedureHeaderAt(const std::vector<ProcedureInfo> &procs, const std::string &modelPath,
                              int caretLine) {
  int line = caretLine + 1;
  for (const ProcedureInfo &p : procs)
    if (ofModelFile(p, modelPath) && line >= p.firstLine && line <= p.lastLine) return p.header;
  return std::string();
}

void followLineCountChange(std::vector<ProcedureInfo> &procs, const std::string &modelPath, int caretLine,
                           int change) {
  if (change == 0) return;
  int from = caretLine + 1 - change;
  for (ProcedureInfo &p : procs) {
    if (!ofModelFile(p, modelPath)) continue;
    if (p.firstLine >= from) p.firstLine += change;
    if (p.lastLine >= from) p.lastLine += change;
  }
}

std::string resolveDescription(std::map<std::string, std::string> &symbols,
                               const std::string &name, const std::string &text) {
  auto it = symbols.find(name);
  if (it == symbols.end()) return std::string();
  if (it->second == kUncomputedDescription) it->second = findDeclarationText(text, name);
  return it->second;
}

} // namespace qen
