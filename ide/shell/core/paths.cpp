/*
** Path texts: canonical form, joining, splitting and the part below a
** directory.
*/
#include "paths.h"
#include "nls_strings.h"

#include <cctype>
#include <climits>
#include <unistd.h>
#include <vector>

namespace qen {

// Treats paths as plain text, split at "/" and rebuilt; only fullPath asks the system for
// anything, the current directory. canonicalPath is the base that joinPath, fullPath and
// relativeToDirectory build their new paths with, so that equal paths can be compared as equal
// strings. breakAtSeparators stands apart and measures its lines with the caller's function.
bool isAbsolutePath(const std::string &p) { return !p.empty() && p[0] == '/'; }

std::string canonicalPath(const std::string &p) {
  bool abs = isAbsolutePath(p);
  std::vector<std::string> parts;
  size_t i = 0;
  // With <= an empty text, or one ending in "/", gives one last empty element, which is skipped; i
  // then becomes p.size() + 1 and ends the loop.
  while (i <= p.size()) {
    size_t e = p.find('/', i);
    if (e == std::string::npos) e = p.size();
    std::string el = p.substr(i, e - i);
    i = e + 1;
    if (el.empty() || el == ".") continue;
    if (el == "..") {
      // A kept ".." is not taken away by the next one: "a/../../b" gives "../b", while "/../b"
      // gives "/b".
      if (!parts.empty() && parts.back() != "..") parts.pop_back();
      else if (!abs) parts.push_back(el);
      continue;
    }
    parts.push_back(el);
  }
  std::string out = abs ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '/';
    out += parts[k];
  }
  return out;
}

std::string joinPath(const std::string &dir, const std::string &name) {
  if (isAbsolutePath(name) || dir.empty()) return canonicalPath(name);
  return canonicalPath(dir + "/" + name);
}

std::string fullPath(const std::string &p) {
  if (p.empty() || isAbsolutePath(p)) return p.empty() ? p : canonicalPath(p);
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) return p;
  return joinPath(ToNlsString(cwd), p);
}

std::string directoryPart(const std::string &p) {
  size_t s = p.rfind('/');
  if (s == std::string::npos) return "";
  if (s == 0) return "/";
  return p.substr(0, s);
}

std::string fileNamePart(const std::string &p) {
  size_t s = p.rfind('/');
  return s == std::string::npos ? p : p.substr(s + 1);
}

std::string relativeToDirectory(const std::string &dir, const std::string &path) {
  if (dir.empty() || !isAbsolutePath(path)) return path;
  // The closing "/" makes the match end at a whole element: "/a/b" must not count as holding
  // "/a/bc".
  std::string d = dir == "/" ? "/" : dir + "/";
  if (path.size() <= d.size() || path.compare(0, d.size(), d) != 0) return path;
  return canonicalPath(path.substr(d.size()));
}

std::string fileExtensionLower(const std::string &p) {
  std::string name = fileNamePart(p);
  // Only the last element is searched, so a dot in a directory name does not count; ".profile"
  // gives "profile" and "a." gives "".
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return "";
  std::string e = name.substr(dot + 1);
  for (char &c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

std::vector<std::string> breakAtSeparators(const std::string &text, int maxWidth,
                                           const std::function<int(const std::string &)> &width) {
  std::vector<std::string> pieces;   /* each ends just after a separator, the last maybe not */
  std::string piece;
  for (char c : text) {
    piece += c;
    if (c == '/' || c == ':' || c == ' ') {
      pieces.push_back(piece);
      piece.clear();
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  std::vector<std::string> lines;
  std::string line;
  for (const std::string &p : pieces) {
    // The joined line is measured, not the piece alone. At one unit a character and maxWidth 3,
    // "a/bb/c" gives "a/", "bb/" and "c".
    if (!line.empty() && width(line + p) > maxWidth) {
      lines.push_back(line);
      line.clear();
    }
    line += p;
  }
  // An empty text still gives one empty line.
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

} // namespace qen
