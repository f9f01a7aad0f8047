/*
 * Turns the runtime library's folder and the program's path into the paths of the help books and
 * examples, and matches a selected word to a book's index. Each book is looked for first in the
 * docs folder and then in the program's folder, with the file test passed in, so the search can
 * run without a file system. Nothing is kept between calls: a path not found comes back empty, and
 * the message for a missing book is a separate call.
 */
#include "help.h"
#include "nls_strings.h"

#include <cctype>

#include <sys/stat.h>

namespace qen {

namespace {
bool endsWith(const std::string &s, const std::string &tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A lone "/" is kept, so the root folder does not turn into an empty path, which means "not known"
// here.
std::string dropSlashes(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// The root already ends in its slash; adding another would give "//name".
std::string join(const std::string &dir, const char *name) {
  return dir == "/" ? dir + name : dir + "/" + name;
}

bool regularFile(const std::string &path) {
  struct stat st;
  return stat(FromNlsString(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
} // namespace

const char *helpBookName(HelpBook book) {
  return book == HelpBook::Qen ? "qenhelp.htb" : "documentation.htb";
}

// The slash is part of each leaf compared, so "/opt/x/lib/" gives "/opt/x/docs" while "/opt/mylib"
// is returned as it is. "/lib" alone gives "/docs".
std::string helpDocsDir(const std::string &libDir) {
  std::string d = dropSlashes(libDir);
  if (d.empty()) return d;
  // the runtime's own rule for its module and catalogue folders: a last
  // "lib", "bin" or "bin32" is the library's place in a tree of siblings
  for (const char *leaf : {"/lib", "/bin", "/bin32"})
    if (endsWith(d, leaf)) return d.substr(0, d.size() - std::string(leaf).size()) + "/docs";
  return d;
}

HelpPaths findHelpPaths(const std::string &libDir, const std::string &programPath,
                        const std::function<bool(const std::string &)> &isFile) {
  HelpPaths p;
  std::string docs = helpDocsDir(libDir);
  std::string progDir;
  std::string::size_type slash = programPath.rfind('/');
  // A program path without a slash leaves progDir empty, and the second place is then skipped
  // rather than searched relative to the current folder.
  if (slash != std::string::npos) progDir = slash == 0 ? "/" : programPath.substr(0, slash);
  auto find = [&](HelpBook book) {
    const char *name = helpBookName(book);
    if (!docs.empty() && isFile(join(docs, name))) return join(docs, name);
    if (!progDir.empty() && isFile(join(progDir, name))) return join(progDir, name);
    return std::string();
  };
  p.helpFile = find(HelpBook::Documentation);
  p.qenHelpFile = find(HelpBook::Qen);
  // The 5 is the length of "/docs". This path is built without asking whether the folder exists,
  // unlike the catalogue below.
  if (endsWith(docs, "/docs")) p.examplesDir = docs.substr(0, docs.size() - 5) + "/examples/qen/";
  if (!docs.empty() && isFile(join(docs, "qen_examples.xml"))) p.examplesCatalogue = join(docs, "qen_examples.xml");
  return p;
}

HelpPaths findHelpPaths(const std::string &libDir, const std::string &programPath) {
  return findHelpPaths(libDir, programPath, regularFile);
}

std::string missingHelpMessage(HelpBook book) {
  if (book == HelpBook::Qen)
    return "Could not locate Tarnel-QEN help file. Tarnel-QEN help will not be available.\n\n"
           "File should be: $TARNELDIR/docs/qenhelp.htb";
  return "Could not locate Tarnel help file. Tarnel help will not be available.\n\n"
         "File should be: $TARNELDIR/docs/documentation.htb";
}

std::string helpKeyword(const std::string &selected) {
  const char *blanks = " \t\r\n";
  std::string::size_type a = selected.find_first_not_of(blanks);
  if (a == std::string::npos) return std::string();
  std::string::size_type b = selected.find_last_not_of(blanks);
  return selected.substr(a, b - a + 1);
}

// An exact match wins even after an earlier one that differs in case: for "range" among "Range",
// "range" the result is 1, not 0. Only the first folded match is remembered, in other.
int helpIndexEntry(const std::vector<std::string> &names, const std::string &keyword) {
  auto folded = [](const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    for (std::string::size_type i = 0; i < a.size(); i++)
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
        return false;
    return true;
  };
  if (keyword.empty()) return -1;
  int other = -1;
  for (std::size_t i = 0; i < names.size(); i++) {
    if (names[i] == keyword) return static_cast<int>(i);
    if (other < 0 && folded(names[i], keyword)) other = static_cast<int>(i);
  }
  return other;
}

} // namespace qen
