/*
** Path texts of the project tree and the documents: the canonical form
** (no "." or ".." elements, no doubled separators), a path made full
** against the current directory, the part of a path below a directory, and
** the pieces of a path. Everything here works on the text alone: a
** symbolic link is not followed, so a path keeps the form the user chose
** and its letter case. A long path text is broken into lines at its
** separators for a window of limited width.
*/
#ifndef QEN_CORE_PATHS_H
#define QEN_CORE_PATHS_H

#include <functional>
#include <string>
#include <vector>

namespace qen {

bool isAbsolutePath(const std::string &p);
/* "." and empty elements dropped, ".." takes the element before it away;
   a ".." above the root of an absolute path is dropped, one at the start of
   a relative path is kept. An empty result of a relative path is "". */
std::string canonicalPath(const std::string &p);
/* dir and name joined by one "/" and made canonical; an absolute name
   stays as it is (canonical). */
std::string joinPath(const std::string &dir, const std::string &name);
/* a path made full: a relative one joined to the current directory, both
   canonical ("" stays ""; a current directory that cannot be named leaves
   the path as it is) */
std::string fullPath(const std::string &p);
/* the path without its last element ("" when there is no "/"; "/" for a
   file at the root) */
std::string directoryPart(const std::string &p);
/* the last element (the whole path when there is no "/") */
std::string fileNamePart(const std::string &p);
/* When dir (canonical, absolute) is a prefix of path (canonical, absolute)
   by whole elements, the part of path below it; else path unchanged. */
std::string relativeToDirectory(const std::string &dir, const std::string &path);
/* the text after the last "." of the file name, lower-cased; "" when none */
std::string fileExtensionLower(const std::string &p);
/* A text holding paths broken into lines no wider than maxWidth (as width
   measures a line): each line but the last ends just after a separator
   ("/", ":" or a blank), so no name is cut; a piece between separators
   wider than maxWidth on its own is a line of its own. */
std::vector<std::string> breakAtSeparators(const std::string &text, int maxWidth,
                                           const std::function<int(const std::string &)> &width);

} // namespace qen

#endif
