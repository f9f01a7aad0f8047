/*
** The HTML export of an editor's text: one span per run of bytes of the
** same token class, coloured as the editor colours it.
*/
#include "html_export.h"

#include <cstdio>
#include <vector>

namespace qen {

namespace {

void escapeInto(std::string &out, const char *p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    switch (p[i]) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\r': break; /* a CR LF line end is one line end in the page */
    default: out += p[i]; break;
    }
  }
}

std::string spanStart(TokenClass k) {
  const TokenLook &look = tokenLook(k);
  char buf[80];
  snprintf(buf, sizeof buf, "<span style=\"color:#%02x%02x%02x%s\">", look.red, look.green,
           look.blue, look.bold ? ";font-weight:bold" : "");
  return buf;
}

} // namespace

std::string styledTextHtml(const std::string &text, const Lexer *lexer, const std::string &title) {
  std::vector<unsigned char> classes(text.size(), TokText);
  if (lexer) lexer->classify(text, LexNormal, classes);
  std::string out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"UTF-8\">\n<title>";
  escapeInto(out, title.data(), title.size());
  out += "</title>\n</head>\n<body>\n<pre style=\"font-family:monospace\">";
  size_t i = 0;
  while (i < text.size()) {
    size_t j = i;
    while (j < text.size() && classes[j] == classes[i]) ++j;
    TokenClass k = classes[i] < TokClassCount ? TokenClass(classes[i]) : TokText;
    bool plain = k == TokText;
    if (!plain) out += spanStart(k);
    escapeInto(out, text.data() + i, j - i);
    if (!plain) out += "</span>";
    i = j;
  }
  out += "</pre>\n</body>\n</html>\n";
  return out;
}

} // namespace qen
