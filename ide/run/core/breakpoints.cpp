/*
** Condition texts, the breakpoint commands of the editor lines and the
** debugger file.
*/
#include "breakpoints.h"

#include <stdio.h>
#include <stdlib.h>
#include <strings.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "file_replace.h"
#include "settings.h"
#include "nls_strings.h"

namespace qen {

// Joins and splits condition texts, tests conditions against a current value, switches breakpoint
// bits in a line's marker byte and carries breakpoints to and from the debugger file. On the way
// out collectBreakpoints fills a DebugFileData that saveToFile encodes; on the way back
// loadFromFile decodes one for restoreBreakpoints. A line's marker bit and its condition text are
// separate state in the view, so the code that sets or clears a condition updates both.
const char *const kNumericComparison = "Numeric comparison";
const char *const kAlphabeticComparison = "Alphabetic comparison";
const char *const kConditionOperators[5] = {"=", "<", "<=", ">", ">="};
const char *const kBreakpointsNotRestored =
    "Not all breakpoints could be restored from a previous version.";

std::string joinCondition(const std::string &identifier, const std::string &value,
                          const std::string &op, const std::string &kind) {
  return identifier + '\x01' + value + '\x01' + op + '\x01' + kind;
}

bool parseCondition(const std::string &text, BreakCondition *out) {
  if (text.find('\x01') == std::string::npos) return false;
  std::vector<std::string> f;
  size_t start = 0;
  // The text after the last separator is a field too, so a trailing 0x01 yields an empty one. An
  // empty field replaces the default where a missing one keeps it: "x", "5", "<" gives the
  // alphabetic kind, but with one more 0x01 at the end the kind is empty and conditionHolds
  // compares numerically.
  for (;;) {
    size_t p = text.find('\x01', start);
    f.push_back(text.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  BreakCondition c;
  c.identifier = f[0];
  c.value = f.size() > 1 ? f[1] : "";
  if (f.size() > 2) c.op = f[2];
  if (f.size() > 3) c.kind = f[3];
  *out = c;
  return true;
}

/* -1, 0 or 1 as a sorts before, with or after b */
static bool compareHolds(const std::string &op, int order) {
  if (op == "<") return order < 0;
  if (op == "<=") return order <= 0;
  if (op == ">") return order > 0;
  if (op == ">=") return order >= 0;
  // "=" and any unlisted operator text end here as equality.
  return order == 0;
}

bool conditionHolds(const BreakCondition &c, const std::string &current) {
  if (c.kind == kAlphabeticComparison) {
    int r = current.compare(c.value); /* byte-wise: char_traits<char> compares as unsigned */
    return compareHolds(c.op, r < 0 ? -1 : r > 0 ? 1 : 0);
  }
  // atof reads a text without a leading number as 0, so "abc" equals "0" in this kind.
  double now = atof(current.c_str()), want = atof(c.value.c_str());
  // The tolerance serves "=" alone; the other operators compare exactly. With 1.000000001 against
  // 1 both "=" and ">" hold.
  int order = std::fabs(now - want) <= 1e-8 ? 0 : now < want ? -1 : 1;
  if (c.op == "=") return order == 0;
  return compareHolds(c.op, now < want ? -1 : now > want ? 1 : 0);
}

BreakCondition conditionDialogDefaults() {
  BreakCondition c;
  c.op = kConditionOperators[0];
  // Differs from the alphabetic default of BreakCondition, which stands for a field missing from a
  // text.
  c.kind = kNumericComparison;
  return c;
}

// The order of count, lines, conditions and path is the file format; deserialize must read in the
// same order.
std::vector<unsigned char> DebugFileData::serialize() const {
  ArchiveWriter w;
  w.count(static_cast<uint32_t>(lines.size()));
  for (uint32_t l : lines) w.int32(static_cast<int32_t>(l));
  w.stringArray(conditions);
  w.string(modelPath);
  return w.bytes();
}

bool DebugFileData::deserialize(const std::vector<unsigned char> &bytes) {
  ArchiveReader r(bytes);
  uint32_t n;
  if (!r.count(&n)) return false;
  // Checked before the reserve, so a damaged count cannot ask for a huge allocation: 1000 lines
  // claimed in 40 bytes fails, as 1000 > 10.
  if (n > bytes.size() / 4) return false; /* more words than bytes: damaged */
  std::vector<uint32_t> ls;
  ls.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    int32_t v;
    if (!r.int32(&v)) return false;
    ls.push_back(static_cast<uint32_t>(v));
  }
  std::vector<std::string> cs;
  std::string path;
  if (!r.stringArray(&cs) || !r.string(&path)) return false;
  // Members are assigned only once every read has succeeded, which keeps the record intact on
  // failure.
  lines = std::move(ls);
  conditions = std::move(cs);
  modelPath = std::move(path);
  return true;
}

std::string debuggerFileName(const std::string &modelPath) {
  // Guards the unsigned subtraction below: "m.v" becomes "m.v.bdg", while "/a/m.vrl" becomes
  // "/a/m.bdg".
  if (modelPath.size() < 4) return modelPath + ".bdg";
  return modelPath.substr(0, modelPath.size() - 4) + ".bdg";
}

int DebugFileData::saveToFile() const {
  std::vector<unsigned char> b = serialize();
  return replaceFile(debuggerFileName(modelPath), std::string(b.begin(), b.end())) == 0 ? 1 : 0;
}

// modelPath must be set beforehand, since it locates the file; a successful load then overwrites
// it with the stored path.
int DebugFileData::loadFromFile() {
  std::ifstream in(FromNlsString(debuggerFileName(modelPath)), std::ios::binary);
  if (!in) return 0;
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
  return deserialize(b) ? 1 : 0;
}

bool isModelSourceExtension(const std::string &ext) {
  return strcasecmp(ext.c_str(), ".vrl") == 0;
}

void toggleBreakpoint(BreakpointLines &view, int line) {
  unsigned b = view.markerByte(line);
  if (b & MarkBreakpoint) {
    b -= MarkBreakpoint;
  } else if (b & MarkCondition) {
    // A conditional breakpoint goes away entirely instead of turning plain: 0x04 becomes 0x00 and
    // its text is dropped.
    std::string t;
    if (view.condition(line, &t)) view.setCondition(line, nullptr);
    b -= MarkCondition;
  } else {
    b += MarkBreakpoint;
  }
  view.setMarkerByte(line, b & 0xFF);
}

void toggleBreakpointCondition(BreakpointLines &view, int line, ConditionDialog &dialog) {
  unsigned b = view.markerByte(line);
  std::string t;
  if (view.condition(line, &t)) {
    view.setCondition(line, nullptr);
    // Subtracting 2 turns 0x04 into 0x02, so the line keeps a plain breakpoint; adding 2 below
    // does the reverse. Both rely on the line already carrying a breakpoint bit, the case in which
    // conditionCommandState enables the command.
    view.setMarkerByte(line, (b - 2) & 0xFF);
    return;
  }
  BreakCondition c;
  if (!dialog.run(&c)) return;
  std::string text = joinCondition(c.identifier, c.value, c.op, c.kind);
  view.setMarkerByte(line, (b + 2) & 0xFF);
  view.setCondition(line, &text);
}

BreakpointCommandState breakpointCommandState(bool modelSource, bool idle, bool inBreak,
                                              unsigned caretMarker) {
  BreakpointCommandState s;
  s.enabled = modelSource && (idle || inBreak);
  s.checked = (caretMarker & (MarkBreakpoint | MarkCondition)) != 0;
  return s;
}

BreakpointCommandState conditionCommandState(bool modelSource, unsigned caretMarker) {
  BreakpointCommandState s;
  if (!modelSource) return s;
  s.enabled = (caretMarker & (MarkBreakpoint | MarkCondition)) != 0;
  s.checked = (caretMarker & MarkCondition) != 0;
  return s;
}

void collectBreakpoints(const BreakpointLines &view, DebugFileData *data) {
  data->lines.clear();
  data->conditions.clear();
  int n = view.lineCount();
  for (int line = 0; line < n; ++line) {
    unsigned b = view.markerByte(line);
    if (b & MarkBreakpoint) {
      data->lines.push_back(static_cast<uint32_t>(line));
      // The empty entry keeps conditions parallel to lines.
      data->conditions.emplace_back();
    } else if (b & MarkCondition) {
      std::string t;
      view.condition(line, &t);
      data->lines.push_back(static_cast<uint32_t>(line));
      data->conditions.push_back(t);
    }
  }
}

bool restoreBreakpoints(BreakpointLines &view, const DebugFileData &data) {
  // With unequal counts no text can be matched to its line, so every breakpoint is restored as
  // plain.
  bool paired = data.lines.size() == data.conditions.size();
  int n = view.lineCount();
  for (size_t i = 0; i < data.lines.size(); ++i) {
    uint32_t line = data.lines[i];
    // Breakpoints restored before this one stay in the view.
    if (line >= static_cast<uint32_t>(n)) return false;
    const std::string empty;
    const std::string &cond = paired ? data.conditions[i] : empty;
    int l = static_cast<int>(line);
    // Clears both breakpoint bits but keeps the line's other marks: 0x05 becomes 0x01, then 0x03
    // for a plain breakpoint.
    unsigned b = view.markerByte(l) & ~static_cast<unsigned>(MarkBreakpoint | MarkCondition);
    if (cond.empty()) {
      view.setCondition(l, nullptr);
      view.setMarkerByte(l, b | MarkBreakpoint);
    } else {
      view.setMarkerByte(l, b | MarkCondition);
      view.setCondition(l, &cond);
    }
  }
  return true;
}

} // namespace qen
