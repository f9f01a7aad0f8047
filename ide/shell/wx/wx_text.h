/*
 * Texts between the core, which keeps UTF-8 in std::string, and the
 * toolkit's wxString.
 */
#ifndef QEN_WX_TEXT_H
#define QEN_WX_TEXT_H

#include <wx/string.h>

#include <string>

namespace qen {

inline wxString wxs(const std::string &s) { return wxString::FromUTF8(s.data(), s.size()); }

inline std::string utf8(const wxString &s) {
  wxScopedCharBuffer b = s.utf8_str();
  return std::string(b.data(), b.length());
}

} // namespace qen

#endif
