/*
** The IDE's help books and the paths found at start-up.
**
** The two books are HTML help books (a zip of .hhp, .hhc, .hhk and pages):
** "documentation.htb", the language's documentation, and "qenhelp.htb", the
** IDE's own. Each is looked for in the docs folder beside the runtime
** library's folder (the library's folder itself when it is not named lib,
** bin or bin32) and then beside the program. A book that is not found has
** an empty path; the help commands then report where it should be.
*/
#ifndef QEN_CORE_HELP_H
#define QEN_CORE_HELP_H

#include <functional>
#include <string>
#include <vector>

namespace qen {

enum class HelpBook { Documentation, Qen };

/* the book's file name: "documentation.htb" or "qenhelp.htb" */
const char *helpBookName(HelpBook book);

struct HelpPaths {
  std::string helpFile;          /* documentation.htb, empty: not found */
  std::string qenHelpFile;       /* qenhelp.htb, empty: not found */
  std::string examplesDir;       /* <base>/examples/qen/ when the docs folder is <base>/docs */
  std::string examplesCatalogue; /* <docs>/qen_examples.xml when it exists */
};

/* The folder the books are looked for in first: the library's folder with a
   last "lib", "bin" or "bin32" replaced by "docs", else the folder itself.
   Empty when the library's folder is not known. */
std::string helpDocsDir(const std::string &libDir);

/* The help and example paths from the runtime library's folder and the
   program's full path; isFile tells whether a regular file exists there. */
HelpPaths findHelpPaths(const std::string &libDir, const std::string &programPath,
                        const std::function<bool(const std::string &)> &isFile);
/* the same, with the file system's answer */
HelpPaths findHelpPaths(const std::string &libDir, const std::string &programPath);

/* the message of a help command whose book was not found */
std::string missingHelpMessage(HelpBook book);

/* The keyword of "help on the current word": the selected text without the
   white space (blanks, tabs, line ends) at both ends. */
std::string helpKeyword(const std::string &selected);

/* The index entry that help on a keyword shows, among the names of a book's
   index: the first named exactly the keyword, else the first whose name
   differs from it only in case; -1 when none (an entry that merely holds the
   keyword, "in" in "finalize", is not it). */
int helpIndexEntry(const std::vector<std::string> &names, const std::string &keyword);

} // namespace qen
#endif
