/*
** The preview of the file dialogs for data and matrix files: the text shown
** for the file selected (its first 16 KB with "\r\n" line ends, or a word
** saying why there is none).
*/
#ifndef QEN_CORE_FILE_PREVIEW_H
#define QEN_CORE_FILE_PREVIEW_H

#include <string>

namespace qen {

static const size_t kPreviewBytes = 16384;
/* the preview text of a file ("" when no path is given) */
std::string filePreviewText(const std::string &path);
/* the matrix files' filter of the browse dialogs */
extern const char *const kMatrixFileFilter;
extern const char *const kDirectivesFileFilter;

} // namespace qen

#endif
