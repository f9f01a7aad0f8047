/*
** Line looks, the trace-line parts and bar, the jump parse and the console.
**
** Output lines come from models and modules and are not trusted: every scan
** is bounded by the line's own length and the file-name field's size, and a
** line that does not match a form completely points nowhere.
*/
#include "run_output.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace qen {

namespace {

Rgb rgb(unsigned char r, unsigned char g, unsigned char b) {
  Rgb c;
  c.r = r; c.g = g; c.b = b;
  return c;
}

bool sameNoCase(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

/* A "LINE:%5d(%s):" line: the number in columns 5-9, the name from column 11
   up to the next terminator. False when the line is not of that form. */
bool traceLineFields(const std::string &text, const char *terminator, int *line, size_t *nameLen) {
  if (text.size() < 12 || text[4] != ':' || text[10] != '(') return false;
  std::string num = text.substr(5, 5);
  size_t i = 0;
  while (i < num.size() && num[i] == ' ') ++i;
  if (i == num.size()) return false;
  long v = 0;
  for (; i < num.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(num[i]))) return false;
    v = v * 10 + (num[i] - '0');
  }
  size_t end = text.find(terminator, 11);
  if (end == std::string::npos || end == 11) return false;
  *line = static_cast<int>(v);
  *nameLen = end - 11;
  return true;
}

/* A run of decimal digits from position at; false when there is none. */
bool numberAt(const std::string &text, size_t at, int *out) {
  if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) return false;
  long v = 0;
  for (size_t i = at; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    v = v * 10 + (text[i] - '0');
    if (v > 100000000) return false;
  }
  *out = static_cast<int>(v);
  return true;
}

} // namespace

LineLook lineLook(int style) {
  LineLook l;
  l.markerBits = outputMarkerByte(style);
  switch (style) {
  case 1: l.text = rgb(255, 0, 0); break;
  case 2: case 11: l.text = rgb(0, 0, 255); break;
  case 3: l.text = rgb(0, 255, 0); break;
  case 7: l.background = rgb(0xDC, 0xDC, 0xDC); l.backgroundBehindText = true; break;
  case 8: l.background = rgb(0xEC, 0xEC, 0xEC); l.backgroundBehindText = true; break;
  case 9: l.text = rgb(255, 255, 255); l.background = rgb(0, 0, 0); l.backgroundBehindText = true; break;
  case 10: l.text = rgb(0xFF, 0x28, 0xFF); break;
  case 16: l.text = rgb(0x58, 0x58, 0x58); l.valueText = rgb(255, 0, 0); break;
  case 17: l.text = rgb(0x58, 0x58, 0x58); break;
  case 18: l.text = rgb(0, 0x88, 0); break;
  case 19: l.text = rgb(0x33, 0x99, 0xFF); break;
  case 20: l.text = rgb(0xFF, 0x99, 0x66); break;
  default: break;
  }
  return l;
}

std::vector<TextPart> traceParts(const std::string &text) {
  std::vector<TextPart> parts;
  size_t at = 0;
  while (at < text.size()) {
    size_t open = text.find("[=", at);
    if (open == std::string::npos) break;
    size_t close = text.find(']', open + 2);
    size_t end = close == std::string::npos ? text.size() : close + 1;
    if (open > at) parts.push_back({at, open - at, false});
    parts.push_back({open, end - open, true});
    at = end;
  }
  if (at < text.size()) parts.push_back({at, text.size() - at, false});
  return parts;
}

int SourceFileTable::findByEitherName(const std::string &name) const {
  for (size_t i = 0; i < files_.size(); ++i)
    if (sameNoCase(files_[i].fullName, name) || sameNoCase(files_[i].shortName, name))
      return static_cast<int>(i);
  return -1;
}

TraceBar traceBar(const std::string &text, int style, const SourceFileTable &files) {
  TraceBar bar;
  if (style != 16 && style != 17) return bar;
  int line = 0;
  size_t len = 0;
  if (!traceLineFields(text, "):", &line, &len)) return bar;
  std::string name = text.substr(11, len);
  long lines = 100;                    /* a file the table does not know */
  int at = files.findByEitherName(name);
  if (at >= 0) {
    int n = files.files()[static_cast<size_t>(at)].lines;
    lines = n == 0 ? 100000 : n;
  }
  bar.shown = true;
  bar.nameStart = 11;
  bar.nameLength = len;
  unsigned long long red = static_cast<unsigned long long>(len) * (static_cast<unsigned long long>(line) + 1) /
                           static_cast<unsigned long long>(lines);
  bar.redLength = static_cast<size_t>(std::min<unsigned long long>(red, len));
  return bar;
}

JumpTarget parseJumpLine(const std::string &text, int style) {
  JumpTarget t;
  if (style == 1) {
    static const char located[] = "Vorla: Error located at line ";
    static const char interrupted[] = "Vorla: Interrupted at line ";
    const char *prefix = nullptr;
    JumpTarget::Form form = JumpTarget::None;
    if (text.compare(0, sizeof located - 1, located) == 0) {
      prefix = located;
      form = JumpTarget::ErrorLocated;
    } else if (text.compare(0, sizeof interrupted - 1, interrupted) == 0) {
      prefix = interrupted;
      form = JumpTarget::Interrupted;
    }
    if (prefix) {
      int line = 0;
      if (!numberAt(text, std::strlen(prefix), &line)) return t;
      size_t quote = text.find('`');
      /* the name runs from after the quote up to the line's last two
         characters (the closing quote and the full stop) */
      if (quote == std::string::npos || text.size() < quote + 1 + 2 + 1) return t;
      t.file = text.substr(quote + 1, text.size() - 2 - (quote + 1));
      t.line = line;
      t.form = form;
      return t;
    }
    /* "Vorla: %c-%d at (%d,%d) of `%[^']" with all five fields read and the
       name no longer than its field */
    char kind = 0;
    int number = 0, line = 0, column = 0, nameFrom = -1, nameTo = -1;
    std::string copy(text);        /* sscanf needs a terminated text */
    if (std::sscanf(copy.c_str(), "Vorla: %c-%d at (%d,%d) of `%n%*[^']%n", &kind, &number, &line, &column,
                    &nameFrom, &nameTo) < 4 || nameFrom < 0 || nameTo <= nameFrom)
      return t;
    if (static_cast<size_t>(nameTo - nameFrom) > kMaxJumpFileName) return t;
    /* a zero byte inside the line would end the name early: not this form */
    if (static_cast<size_t>(nameTo) < text.size() && text[static_cast<size_t>(nameTo)] != '\'') return t;
    t.file = text.substr(static_cast<size_t>(nameFrom), static_cast<size_t>(nameTo - nameFrom));
    t.line = line;
    t.column = column;
    t.form = JumpTarget::CompilerMessage;
    return t;
  }
  if (style == 16 || style == 17) {
    int line = 0;
    size_t len = 0;
    if (!traceLineFields(text, ")", &line, &len)) return t;
    t.file = text.substr(11, len);
    t.line = line;
    t.form = JumpTarget::Trace;
  }
  return t;
}

bool jumpToSource(const JumpTarget &target, const SourceFileTable &files, FrameSink &frame,
                  const std::function<DocumentViewSink *(const SourceFile &)> &open) {
  if (target.form == JumpTarget::None || target.line < 1) return false;
  /* the debugger and the profiler name a file as the compiler saw it: by
     either name, as the error lines */
  int at = files.findByEitherName(target.file);
  if (at < 0) return false;
  DocumentViewSink *view = open ? open(files.files()[static_cast<size_t>(at)]) : nullptr;
  if (!view) return false;
  frame.activateView(view);
  int line = target.line - 1;
  view->gotoLine(line);
  Selection s;
  s.startLine = s.endLine = line;
  if (target.form == JumpTarget::CompilerMessage) {
    s.startCol = 0;
    s.endCol = std::max(0, target.column);
  } else {
    /* the whole line, the caret at its end (still on that line) */
    s.startCol = 0;
    s.endCol = static_cast<int>(view->lineText(line).size());
  }
  view->setSelection(s);
  return true;
}

bool ConsoleInput::enter(const std::string &text, bool inputEnabled, RunContext &rc, OutputBuffer &out) {
  if (!inputEnabled || !rc.executing.load() || rc.matrixOptBusy.load() || rc.paused.load()) return false;
  rc.putConsoleInput(text);      /* ready before the model is woken */
  out.writeOutput(text, 2);
  plat_event_set(&rc.consoleInputEvent);
  return true;
}

} // namespace qen
