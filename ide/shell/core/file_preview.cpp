/*
** The file dialogs' preview text.
*/
#include "file_preview.h"
#include "nls_strings.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace qen {

const char *const kMatrixFileFilter =
    "All types (*.mat;*.mps;*.lp)|*.mat;*.mps;*.lp|MAT files (*.mat)|*.mat|MPS files "
    "(*.mps)|*.mps|LP files (*.lp)|*.lp|All Files (*.*)|*.*||";
const char *const kDirectivesFileFilter = "Optimizer Directives Files (*.dir)|*.dir|";

std::string filePreviewText(const std::string &path) {
  if (path.empty()) return "";
  FILE *f = std::fopen(FromNlsString(path).c_str(), "rb");
  if (!f) return "Cannot Read File Content";
  std::vector<char> buf(kPreviewBytes + 1);
  size_t n = std::fread(buf.data(), 1, buf.size(), f);  /* one more: is the file longer? */
  std::fclose(f);
  if (n == 0) return "(empty file)";
  bool longer = n > kPreviewBytes;
  if (longer) n = kPreviewBytes;
  const char *zero = static_cast<const char *>(std::memchr(buf.data(), 0, n));
  if (zero && (longer || n < kPreviewBytes)) return "(file appears to be binary)";
  /* a file of exactly 16384 bytes is shown up to its first zero byte */
  size_t shown = zero ? static_cast<size_t>(zero - buf.data()) : n;
  std::string out;
  for (size_t i = 0; i < shown; ++i) {
    if (buf[i] == '\n' && (i == 0 || buf[i - 1] != '\r')) out += '\r';
    out += buf[i];
  }
  return out + "\r\n...";
}

} // namespace qen
