/*
** An editor's text as an HTML page: every token in the colour and weight
** the editor shows it in (the lexer's classes and their looks), the text
** kept as it is in a preformatted block, with the characters HTML reserves
** written as references.
*/
#ifndef QEN_CORE_HTML_EXPORT_H
#define QEN_CORE_HTML_EXPORT_H

#include <string>

#include "lexer.h"

namespace qen {

/* The whole page for a UTF-8 text; lexer null: plain text. The title is
   the document's name. */
std::string styledTextHtml(const std::string &text, const Lexer *lexer, const std::string &title);

} // namespace qen

#endif
