/* trns_probdb.cpp: the problem database: finds the file of a named
 * problem, as given or in the directories that the environment variable
 * TRNS_PROBDB lists, with the file extensions the readers know. */
#include "trns.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

static bool trns_is_file(const std::string &path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

/* The first existing file among base, base.mps and base.lp; empty if none. */
static std::string trns_probdb_try(const std::string &base) {
  for (const char *ext : {"", ".mps", ".lp"})
    if (trns_is_file(base + ext)) return base + ext;
  return std::string();
}

static std::string trns_probdb_search(const char *name) {
  std::string found = trns_probdb_try(name);
  const char *dirs = getenv("TRNS_PROBDB");
  if (!found.empty() || !dirs || name[0] == '/') return found;
  std::string list = dirs;
  for (size_t at = 0; at <= list.size() && found.empty();) {
    size_t end = list.find(':', at);
    if (end == std::string::npos) end = list.size();
    std::string dir = list.substr(at, end - at);
    if (!dir.empty()) found = trns_probdb_try(dir + "/" + name);
    at = end + 1;
  }
  return found;
}

extern "C" TRNS_API int TRNSfindprobdb(const char *name, char *path, int size, int flags) {
  if (!name || !*name || !path || size <= 0 || flags != 0) return TRNS_ERR_ARG;
  path[0] = 0;
  std::string found = trns_probdb_search(name);
  if (found.empty()) return TRNS_ERR_FILE;
  if (found.size() >= (size_t)size) return TRNS_ERR_ARG;
  memcpy(path, found.c_str(), found.size() + 1);
  return 0;
}
