/*
** Texts between the IDE and the system. The IDE keeps its texts in UTF-8,
** the runtime's internal encoding (the windows convert them to and from the
** toolkit's strings, shell/wx/wx_text.h); the system names files, holds the
** environment and lists folders in its code page, the character set of the
** user's locale. FromNlsString gives the system's form of an IDE text (a
** path handed to a system call), ToNlsString the IDE's form of a system
** text (an environment value, a folder entry, the working directory, an
** error's text). Both
** go through the text library; in a UTF-8 locale they give the text as it
** is, and so does a conversion the text library cannot make.
*/
#ifndef QEN_NLS_STRINGS_H
#define QEN_NLS_STRINGS_H

#include <string>

namespace qen {

std::string FromNlsString(const std::string &text);
std::string ToNlsString(const std::string &text);

/* getenv's value in the IDE's form; empty when the variable is not set. */
std::string environmentText(const char *name);
/* strerror's text (in the language and character set of the locale) in
   the IDE's form. */
std::string systemErrorText(int error);

} // namespace qen

#endif
