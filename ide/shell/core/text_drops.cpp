/*
** Dropped texts and the owner-drawn lists' widest text.
*/
#include "text_drops.h"

namespace qen {

std::string firstLineOf(const std::string &text) { return text.substr(0, text.find('\n')); }

int firstEmptyRow(const std::vector<std::string> &names) {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i].empty()) return static_cast<int>(i);
  return -1;
}

} // namespace qen
