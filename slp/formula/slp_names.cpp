/* slp_names.cpp: names in their three shapes (NUL-ended, ended at the
 * first blank, ended at the first control character) chosen by one count
 * argument, blank-padded comparisons, and dynamic libraries by name. */
#include "slp_util.h"

#include <cctype>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <string>

namespace slpf {

/* true when position i ends the text under the count's mode */
static bool ends(const char *t, int i, int count) {
  unsigned char c = (unsigned char)t[i];
  if (count >= 0) return i >= count || c == 0;
  if (count == -2) return c <= 32;
  if (count == -3) return c < 32;
  return c == 0;
}

int slp_strlen(const char *text, int count) {
  int i = 0;
  while (!ends(text, i, count)) ++i;
  return i;
}

int slp_strcopy(const char *src, char *dst, int count) {
  int i = 0;
  while (!ends(src, i, count)) {
    dst[i] = src[i];
    ++i;
  }
  /* a NUL ends every negative mode's copy; with n >= 0 only a NUL met
   * within the n characters is copied */
  if (count < 0 || i < count) dst[i] = 0;
  return i;
}

static int compare(const char *a, const char *b, int count, bool nocase) {
  bool ea = false, eb = false;
  for (int i = 0;; ++i) {
    if (count >= 0 && i >= count) return 0;
    ea = ea || ends(a, i, count);
    eb = eb || ends(b, i, count);
    if (ea && eb) return 0;
    int ca = ea ? ' ' : (unsigned char)a[i], cb = eb ? ' ' : (unsigned char)b[i];
    if (nocase) {
      ca = tolower(ca);
      cb = tolower(cb);
    }
    if (ca != cb) return i + 1;
  }
}

int slp_strcmp(const char *a, const char *b, int count) { return compare(a, b, count, false); }
int slp_stricmp(const char *a, const char *b, int count) { return compare(a, b, count, true); }

void slp_strupper(const char *src, char *dst) {
  size_t i = 0;
  for (; src[i]; ++i) dst[i] = (char)toupper((unsigned char)src[i]);
  dst[i] = 0;
}

/* The platform's library suffix is tried first, then the name as given. */
void *slp_load_library(const char *name) {
  std::string with = std::string(name) + ".so";
  void *h = dlopen(with.c_str(), RTLD_NOW);
  return h ? h : dlopen(name, RTLD_NOW);
}

void *slp_get_proc(void *lib, const char *entry) {
  void *p = dlsym(lib, entry);
  for (int k = 0; !p && k <= 98; k += 2) {
    char name[1024];
    slp_snprintf(name, sizeof name, "_%s@%i", entry, k);
    p = dlsym(lib, name);
  }
  return p;
}

int slp_free_library(void *lib) { return lib && dlclose(lib) == 0; }

int slp_module_path(const char *module, const char *, void *, char *buf) {
  buf[0] = 0;
  void *h = dlopen(module, RTLD_NOW | RTLD_NOLOAD);
  if (!h) h = dlopen((std::string(module) + ".so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  struct link_map *lm = nullptr;
  if (h && dlinfo(h, RTLD_DI_LINKMAP, &lm) == 0 && lm && lm->l_name)
    slp_snprintf(buf, 260, "%s", lm->l_name);
  if (h) dlclose(h);
  return 0;
}

}  // namespace slpf
