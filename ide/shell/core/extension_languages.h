/*
** The languages the editor colours a file in by its extension besides
** "Vorla": ".c", ".cpp", ".h", ".cxx" are "C/C++"; ".bas", ".frm" "Basic";
** ".java" "Java"; ".pas" "Pascal"; ".html" "HTML"; ".xml", ".dtd" "XML"
** (the extension compared without case). Every other extension keeps the
** language the document has. Each is a record for the editor's one lexer:
** its keywords, comments and strings.
*/
#ifndef QEN_CORE_EXTENSION_LANGUAGES_H
#define QEN_CORE_EXTENSION_LANGUAGES_H

#include <string>
#include <vector>

#include "lexer.h"

namespace qen {

/* the languages by extension, in a fixed order */
const std::vector<LanguageDef> &extensionLanguages();
/* the index in extensionLanguages() of a path's language; -1 when its
   extension names none */
int extensionLanguageOf(const std::string &path);

} // namespace qen

#endif
