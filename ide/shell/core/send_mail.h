/*
** File > Send by Email: the desktop's mail composer, xdg-email (package
** xdg-utils), opened with the document attached. The command is an
** argument vector run without a shell, so a file name is never read as
** shell text; the attachment is an absolute path. A document with edits not
** yet saved (or never saved) is attached as a copy of its current text,
** written into a directory of its own under the temporary directory.
*/
#ifndef QEN_CORE_SEND_MAIL_H
#define QEN_CORE_SEND_MAIL_H

#include <string>
#include <vector>

namespace qen {

extern const char *const kMailProgram; /* "xdg-email" */

/* The program's path on a PATH list (":"-separated; an empty element is
   the current directory): the first executable regular file; "" when none. */
std::string findOnPath(const std::string &program, const std::string &pathList);

/* The mail composer's arguments: the program, the subject (the file's name)
   and the attachment (the absolute path). */
std::vector<std::string> sendMailArguments(const std::string &program, const std::string &attachment);

/* The temporary directory: TMPDIR, TMP, TEMP, then "/tmp". */
std::string temporaryDirectory();

/* A copy of a document's text to attach: name (a file name, no "/") inside
   a new directory of its own under tempDir; the copy's path, or "" with
   *error set. Nothing that exists is written over. */
std::string writeMailCopy(const std::string &tempDir, const std::string &name, const std::string &text,
                          std::string *error);

} // namespace qen

#endif
