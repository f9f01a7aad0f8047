/* mpsread_tolsets.cpp: the tolerance sets of the columns merged. Sets are
 * grouped by the mask of places given (512 buckets), and within a group a
 * set absorbs every later set whose nine values equal its own exactly. */
#include "mpsread.h"

void slp_rp_merge_tolsets(const std::vector<rp_tolset> &sets, std::vector<int> *number,
                          std::vector<rp_tolset> *kept) {
  size_t n = sets.size();
  std::vector<int> into(n, -1);
  std::vector<std::vector<int>> bucket(512);
  for (size_t k = 0; k < n; ++k) bucket[sets[k].mask & 511].push_back((int)k);
  for (auto &b : bucket)
    for (size_t i = 0; i < b.size(); ++i) {
      if (into[b[i]] >= 0) continue;
      for (size_t j = i + 1; j < b.size(); ++j) {
        if (into[b[j]] >= 0) continue;
        bool same = true;
        for (int t = 0; t < 9 && same; ++t) same = sets[b[i]].tol[t] == sets[b[j]].tol[t];
        if (same) into[b[j]] = b[i];
      }
    }
  number->assign(n, 0);
  kept->clear();
  for (size_t k = 0; k < n; ++k)
    if (into[k] < 0) {
      kept->push_back(sets[k]);
      (*number)[k] = (int)kept->size();
    }
  for (size_t k = 0; k < n; ++k)
    if (into[k] >= 0) (*number)[k] = (*number)[into[k]];
}
