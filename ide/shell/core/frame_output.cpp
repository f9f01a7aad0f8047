/*
** The output line buffer, the trace expansion and Pause/Stop.
**
** Output is gathered per line and written to the editor in blocks (on the
** 1000th complete line, after an error text, on a flush request and on the
** run's 200 ms timer), so a model printing many short lines does not
** repaint the editor for each.
*/
#include "frame_output.h"

#include <cctype>

namespace qen {

unsigned outputMarkerByte(int style) {
  switch (style) {
  case 1: return 0x02;
  case 2: return 0x04;
  case 3: return 0x08;
  case 4: return 0x10;
  case 5: return 0x20;
  case 6: return 0x40;
  case 13: return 0x90;
  case 14: return 0xA0;
  case 15: return 0xC0;
  default: return 0;
  }
}

void OutputBuffer::outputText(const std::string &text, int style) {
  for (char c : text) {
    lines_[line_] += c;
    styles_[line_] = style;   /* a line keeps the style of its last character */
    if (c == '\n') {
      ++line_;
      if (line_ >= kLines - 1) flush();
    }
  }
  if (line_ >= kLines - 1 || style == OutError) flush();
}

void OutputBuffer::writeOutput(const std::string &text, int style) {
  outputText(text, style);
  outputText("\n", style);
}

void OutputBuffer::flush() {
  std::string joined;
  for (int i = 0; i <= line_ && i < kLines; ++i) {
    joined += lines_[i];
    lines_[i].clear();
  }
  if (joined.empty()) return;
  line_ = 0;
  if (!pane_) return;
  int first = pane_->outputLineCount() - 1;
  pane_->outputAppend(joined);
  int last = pane_->outputLineCount() - 1;
  int k = 0;
  for (int n = first; n < last; ++n, ++k) {
    int style = k < kLines ? styles_[k] : 0;
    pane_->outputMarkLine(n, outputMarkerByte(style), style);
  }
  pane_->outputScrollToEnd();
}

std::string expandTraceLine(const std::string &line,
                            const std::function<std::string(const std::string &)> &value) {
  size_t cut = line.find("):");
  if (cut == std::string::npos) cut = 0; else cut += 2;
  std::string kept = line.substr(0, cut), rest = line.substr(cut), copy = rest;
  /* words are looked up outside string literals only: the text of
     writeln("x=", x) keeps its "x=" as written */
  char quote = 0;
  for (size_t k = 0; k < copy.size(); ++k) {
    char c = copy[k];
    if (quote) {
      copy[k] = ' ';
      if (c == '\\' && quote == '"' && k + 1 < copy.size()) copy[++k] = ' ';   /* an escaped character */
      else if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
      copy[k] = ' ';
    } else if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) {
      copy[k] = ' ';
    }
  }
  size_t shift = 0, i = 0;
  while (i < copy.size()) {
    if (copy[i] == ' ') { ++i; continue; }
    size_t start = i;
    while (i < copy.size() && copy[i] != ' ') ++i;
    std::string v = value(copy.substr(start, i - start));
    if (!v.empty()) {
      std::string ins = "[=" + v + "]";
      rest.insert(i + shift, ins);
      shift += ins.size();
    }
  }
  return kept + rest;
}

} // namespace qen
