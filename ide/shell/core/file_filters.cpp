/*
** The file dialogs' list of file types.
*/
#include "file_filters.h"

namespace qen {

std::vector<FileFilter> fileFilters(bool openDialog) {
  std::vector<FileFilter> f = {{"Vorla files (*.vrl)", "*.vrl"}};
  if (openDialog) f.push_back({"All types (*.vrl;*.mat;*.mps;*.lp;*.dat;*.rsc)", "*.vrl;*.mat;*.mps;*.lp;*.dat;*.rsc"});
  f.insert(f.end(), {{"MAT files (*.mat)", "*.mat"},
                     {"MPS files (*.mps)", "*.mps"},
                     {"LP files (*.lp)", "*.lp"},
                     {"Data files (*.dat)", "*.dat"},
                     {"Resource files (*.rsc)", "*.rsc"},
                     {"Text files (*.txt)", "*.txt"}});
  /* every file to open (names here need no dot); a name without an extension to save */
  f.push_back({"All Files (*.*)", openDialog ? "*" : "*."});
  return f;
}

std::string wildcardOf(const std::vector<FileFilter> &filters) {
  std::string w;
  for (const FileFilter &f : filters) {
    if (!w.empty()) w += '|';
    w += f.label + '|' + f.pattern;
  }
  return w;
}

std::string filterExtension(const FileFilter &filter) {
  const std::string &p = filter.pattern;
  if (p.size() < 3 || p.compare(0, 2, "*.") != 0) return "";
  std::string ext = p.substr(2);
  if (ext.find_first_of("*?;.") != std::string::npos) return "";
  return ext;
}

} // namespace qen
