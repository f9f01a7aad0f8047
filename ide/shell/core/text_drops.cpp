/*
** Dropped texts and the owner-drawn lists' string arrays.
*/
#include "text_drops.h"

#include <strings.h>

namespace qen {

std::string firstLineOf(const std::string &text) { return text.substr(0, text.find('\n')); }

int firstEmptyRow(const std::vector<std::string> &names) {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i].empty()) return static_cast<int>(i);
  return -1;
}

int findStringInArray(const std::vector<std::string> &a, const std::string &text) {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] == text) return static_cast<int>(i);
  return -1;
}

int swapIfGreater(std::vector<std::string> &a, size_t i) {
  if (i + 1 >= a.size()) return 0;
  if (strcasecmp(a[i].c_str(), a[i + 1].c_str()) <= 0) return 0;
  std::swap(a[i], a[i + 1]);
  return 1;
}

void bubbleSortStringArray(std::vector<std::string> &a) {
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (size_t i = 0; i + 1 < a.size(); ++i)
      if (swapIfGreater(a, i)) swapped = true;
  }
}

} // namespace qen
