/*
** The file types the File Open and Save As dialogs offer, in their order:
** the open dialog has "All types" as well, the save dialog ends in the
** files without an extension ("*.").
*/
#ifndef QEN_CORE_FILE_FILTERS_H
#define QEN_CORE_FILE_FILTERS_H

#include <string>
#include <vector>

namespace qen {

struct FileFilter {
  std::string label, pattern;
};

std::vector<FileFilter> fileFilters(bool openDialog);
/* The filters as a toolkit wildcard: "label|pattern|label|pattern". */
std::string wildcardOf(const std::vector<FileFilter> &filters);
/* The extension a save under the filter gives a name that has none: "vrl"
   for "*.vrl", empty for a pattern of no single extension. */
std::string filterExtension(const FileFilter &filter);

} // namespace qen

#endif
