/* mpsread_tolsets.cpp: the tolerance sets of the columns merged. Sets are
 * grouped by the mask of places given (512 buckets), and within a group a
 * set absorbs every later set whose nine values equal its own exactly. */
#include "mpsread.h"

void slp_rp_merge_tolsets(const double *tols, const int *masks, int n, std::vector<int> *number,
                          std::vector<char> *kept) {
  std::vector<int> into((size_t)n, -1);
  std::vector<std::vector<int>> bucket(512);
  for (int k = 0; k < n; ++k) bucket[(size_t)(masks[k] & 511)].push_back(k);
  for (auto &b : bucket)
    for (size_t i = 0; i < b.size(); ++i) {
      if (into[(size_t)b[i]] >= 0) continue;
      for (size_t j = i + 1; j < b.size(); ++j) {
        if (into[(size_t)b[j]] >= 0) continue;
        bool same = true;
        for (int t = 0; t < 9 && same; ++t) same = tols[9 * b[i] + t] == tols[9 * b[j] + t];
        if (same) into[(size_t)b[j]] = b[i];
      }
    }
  number->assign((size_t)n, 0);
  kept->assign((size_t)n, 0);
  int count = 0;
  for (int k = 0; k < n; ++k)
    if (into[(size_t)k] < 0) {
      (*kept)[(size_t)k] = 1;
      (*number)[(size_t)k] = ++count;
    }
  for (int k = 0; k < n; ++k)
    if (into[(size_t)k] >= 0) (*number)[(size_t)k] = (*number)[(size_t)into[(size_t)k]];
}
