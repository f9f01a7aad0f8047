/* trns_names.cpp: names of rows, columns and sets (types 1, 2, 3). Names
 * are kept in the problem's matrix; an unnamed entry reads as R<n>, C<n>
 * or S<n> with n counted from 1. Lists are passed as names separated by
 * zero bytes. */
#include "trns_ext.h"

#include <cstdio>
#include <cstring>

// Maps a name type to one of the problem's three name vectors and its entry count, and builds
// reading and writing of name ranges on that. A vector may be shorter than its count, or empty,
// while entries are unnamed, so readers must test its size before indexing. The public calls first
// pass a shared range check, then work inside trns_guard. One reader fills in default names, the
// other returns the names as stored.
static std::vector<std::string> *trns_name_list(TRNSprob p, int type, int *count) {
  switch (type) {
    case 1: *count = p->m.nrows; return &p->m.rownames;
    case 2: *count = p->m.ncols; return &p->m.colnames;
    case 3: *count = p->m.nsets(); return &p->m.setnames;
    default: return nullptr;
  }
}

// Accepts any index: one outside the vector, or an empty name, gives the default, so column index
// 4 without a name reads as "C5".
std::string trns_name(const TRNSprob p, int type, int index) {
  const std::vector<std::string> &v =
      type == 1 ? p->m.rownames : type == 2 ? p->m.colnames : p->m.setnames;
  if (index >= 0 && index < (int)v.size() && !v[index].empty()) return v[index];
  char buf[32];
  snprintf(buf, sizeof buf, "%c%d", type == 1 ? 'R' : type == 2 ? 'C' : 'S', index + 1);
  return buf;
}

static int trns_name_range(TRNSprob p, int type, int first, int last,
                           std::vector<std::string> **list) {
  int count = 0;
  *list = trns_name_list(p, type, &count);
  if (!*list) return trns_fail(p, TRNS_ERR_ARG, "invalid name type %d", type);
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  // Indices count from 0 and both ends are included. Unlike the pool's ranges an empty one is
  // refused, so the callers handle at least one name.
  if (first < 0 || last >= count || first > last)
    return trns_fail(p, TRNS_ERR_INDEX, "name range %d..%d outside 0..%d", first, last,
                     count - 1);
  return 0;
}

extern "C" TRNS_API int TRNSaddnames(TRNSprob p, int type, const char *names,
                                     int first, int last) {
  TRNS_CHECK(p);
  if (!names) return trns_fail(p, TRNS_ERR_ARG, "null name list");
  std::vector<std::string> *list;
  if (int rc = trns_name_range(p, type, first, last, &list)) return rc;
  if (int rc = trns_revise_allow(p, TRNS_FN_ADDNAMES)) return rc;
  return trns_guard(p, [&] {
    int count = 0;
    trns_name_list(p, type, &count);
    // Brings a short or empty vector to full length before it is indexed; entries outside
    // first..last that had no name become empty strings and still read as their defaults.
    list->resize(count);
    const char *s = names;
    for (int k = first; k <= last; ++k) {
      (*list)[k] = s;
      // Steps over the name and its zero byte to the next one; names must hold last - first + 1 of
      // them.
      s += strlen(s) + 1;
    }
    trns_revise_names(p);
    return 0;
  });
}

extern "C" TRNS_API int TRNSgetnames(TRNSprob p, int type, char *buf, int size,
                                     int *len, int first, int last) {
  TRNS_CHECK(p);
  std::vector<std::string> *list;
  if (int rc = trns_name_range(p, type, first, last, &list)) return rc;
  return trns_guard(p, [&] {
    std::string all;
    for (int k = first; k <= last; ++k) {
      all += trns_name(p, type, k);
      all.push_back('\0');
    }
    // Counts the zero byte after every name and is set before the buffer is tested, so a call with
    // a null buf returns the size to allocate.
    if (len) *len = (int)all.size();
    if (!buf) return 0;
    if (size < (int)all.size())
      return trns_fail(p, TRNS_ERR_ARG, "buffer of %d bytes too small for %d", size,
                       (int)all.size());
    memcpy(buf, all.data(), all.size());
    return 0;
  });
}

extern "C" TRNS_API int TRNSgetnamelist(TRNSprob p, int type, char *names, int size, int *len,
                                        int first, int last) {
  TRNS_CHECK(p);
  std::vector<std::string> *list;
  if (int rc = trns_name_range(p, type, first, last, &list)) return rc;
  return trns_guard(p, [&] {
    /* the names as given: an entry never named is an empty name */
    std::string all;
    for (int k = first; k <= last; ++k) {
      if (k < (int)list->size()) all += (*list)[k];
      all.push_back('\0');
    }
    int need = (int)all.size();
    // Leaves out the final zero byte, while the buffer must have room for it: the names "a" and
    // "bc" give *len 4 but need 5 bytes.
    if (len) *len = need - 1;
    if (!names) return 0;
    if (size < need)
      return trns_fail(p, TRNS_ERR_ARG, "buffer of %d bytes too small for %d", size, need);
    memcpy(names, all.data(), all.size());
    return 0;
  });
}
