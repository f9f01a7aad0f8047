/* trns_namelist.cpp: name lists, ordered lists of names that a library
 * keeps beside its problems (for items the optimizer has no rows or
 * columns for), with a hash index for lookup by name. */
#include "trns_revise.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

struct trns_nml_s {
  std::vector<std::string> names;
  std::unordered_multimap<std::string, int> index;
  void reindex() {
    index.clear();
    for (int k = 0; k < (int)names.size(); ++k) index.emplace(names[k], k);
  }
};

extern "C" TRNS_API int TRNS_nml_create(TRNSnamelist *nml) {
  if (!nml) return TRNS_ERR_ARG;
  *nml = new (std::nothrow) trns_nml_s();
  return *nml ? 0 : TRNS_ERR_NOMEM;
}

extern "C" TRNS_API int TRNS_nml_destroy(TRNSnamelist nml) {
  delete nml;
  return 0;
}

extern "C" TRNS_API int TRNS_nml_getnamecount(TRNSnamelist nml, int *count) {
  if (!nml || !count) return TRNS_ERR_ARG;
  *count = (int)nml->names.size();
  return 0;
}

/* Names first..last (first may be the count: the list grows). */
extern "C" TRNS_API int TRNS_nml_addnames(TRNSnamelist nml, const char *names, int first,
                                          int last) {
  if (!nml || !names) return TRNS_ERR_ARG;
  if (first < 0 || first > (int)nml->names.size() || last < first - 1) return TRNS_ERR_INDEX;
  try {
    if ((int)nml->names.size() <= last) nml->names.resize(last + 1);
    const char *s = names;
    for (int k = first; k <= last; ++k) {
      nml->names[k] = s;
      s += strlen(s) + 1;
    }
    nml->reindex();
  } catch (...) {
    return TRNS_ERR_NOMEM;
  }
  return 0;
}

extern "C" TRNS_API int TRNS_nml_removenames(TRNSnamelist nml, int first, int last) {
  if (!nml) return TRNS_ERR_ARG;
  if (first < 0 || last >= (int)nml->names.size() || last < first - 1) return TRNS_ERR_INDEX;
  nml->names.erase(nml->names.begin() + first, nml->names.begin() + last + 1);
  nml->reindex();
  return 0;
}

/* pad > 0 pads every name with blanks to pad characters (never cut). */
extern "C" TRNS_API int TRNS_nml_getnames(TRNSnamelist nml, int pad, char *buf, int size,
                                          int *len, int first, int last) {
  if (!nml) return TRNS_ERR_ARG;
  if (first < 0 || last >= (int)nml->names.size() || last < first - 1) return TRNS_ERR_INDEX;
  std::string all;
  for (int k = first; k <= last; ++k) {
    all += nml->names[k];
    if (pad > 0 && (int)nml->names[k].size() < pad) all.append(pad - nml->names[k].size(), ' ');
    all.push_back('\0');
  }
  if (len) *len = (int)all.size();
  if (!buf) return 0;
  if (size < (int)all.size()) return TRNS_ERR_ARG;
  memcpy(buf, all.data(), all.size());
  return 0;
}

/* The first item of that name, or -1. */
extern "C" TRNS_API int TRNS_nml_findname(TRNSnamelist nml, const char *name, int *index) {
  if (!nml || !name || !index) return TRNS_ERR_ARG;
  *index = -1;
  auto range = nml->index.equal_range(name);
  for (auto it = range.first; it != range.second; ++it)
    if (*index < 0 || it->second < *index) *index = it->second;
  return 0;
}

extern "C" TRNS_API int TRNS_nml_copynames(TRNSnamelist dest, TRNSnamelist src) {
  if (!dest || !src) return TRNS_ERR_ARG;
  if (dest == src) return 0;
  try {
    dest->names = src->names;
    dest->reindex();
  } catch (...) {
    return TRNS_ERR_NOMEM;
  }
  return 0;
}
