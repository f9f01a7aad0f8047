/*
** FromNlsString and ToNlsString over the text library's string conversions
** with the system code page (TNLS_ENC_SYS): the result lives in a buffer of
** the calling thread, so it is copied at once.
*/
#include "nls_strings.h"

#include <cstdlib>
#include <cstring>

#include "trnnls.h"

namespace qen {

namespace {

/* a UTF-8 system code page is the IDE's own encoding: nothing to convert,
   not even bytes that are no UTF-8 */
bool systemIsUtf8() { return TNLSgetencid("SYS") == TNLS_ENC_UTF8; }

std::string converted(char *(*convert)(int, const char *, int, int *), const std::string &text) {
  if (text.empty() || systemIsUtf8()) return text;
  int length = 0;
  const char *out = convert(TNLS_ENC_SYS, text.data(), static_cast<int>(text.size()), &length);
  if (!out || length < 0) return text;
  return std::string(out, static_cast<size_t>(length));
}

} // namespace

std::string FromNlsString(const std::string &text) { return converted(&TNLSconvstrto, text); }

std::string ToNlsString(const std::string &text) { return converted(&TNLSconvstrfrom, text); }

std::string environmentText(const char *name) {
  const char *v = std::getenv(name);
  return v ? ToNlsString(v) : std::string();
}

std::string systemErrorText(int error) { return ToNlsString(std::strerror(error)); }

} // namespace qen

