/* knitro_bind.cpp: binding the external nonlinear solver library.
 *
 * The library (tknitro) is found, in this order: next to the module that
 * holds the SLP library; in the folder (or as the file) named by the
 * environment variable TSLP_KNITRO_PATH; through the loader's search
 * path. In each folder the names tried are tknitro.so, tknitro and
 * libtknitro.so. Its 24 entry points are resolved in the table's order;
 * the first one missing fails the binding and is named. The problem then
 * holds its own reference to the library until it is destroyed. A library
 * that bound stays mapped after the last reference is dropped: it brings
 * Ipopt and its linear solvers with it, and a host that makes a problem
 * per solve would otherwise load and relocate them all at every solve. */
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "knitro_api.h"
#include "slp_util.h"

slp_knitro_api_table slp_knitro_api;

const char *const slp_knitro_entry_names[24] = {
    "KTR_new", "KTR_new_puts", "KTR_free", "KTR_get_release", "KTR_init_problem", "KTR_solve",
    "KTR_set_func_callback", "KTR_set_grad_callback", "KTR_set_hess_callback",
    "KTR_set_newpoint_callback", "KTR_set_int_param", "KTR_set_double_param",
    "KTR_set_char_param_by_name", "KTR_mip_init_problem", "KTR_mip_solve",
    "KTR_get_number_iters", "KTR_get_mip_abs_gap", "KTR_get_mip_num_nodes",
    "KTR_get_abs_feas_error", "KTR_get_mip_num_solves", "KTR_get_number_FC_evals",
    "KTR_addcompcons", "KTR_check_first_ders", "KTR_mip_set_branching_priorities"};

static_assert(sizeof(slp_knitro_api_table) == 24 * sizeof(void *), "24 entry points");

namespace {

const int KNITRO_HOOKED = 12071;
const char *const LIBRARY = "tknitro";

bool is_folder(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

/* tknitro.so, tknitro, libtknitro.so in one folder ("" for the loader's
 * search path). */
void *open_in(const std::string &folder) {
  std::string base = folder.empty() ? std::string() : folder + "/";
  if (void *h = slpf::slp_load_library((base + LIBRARY).c_str())) return h;
  return dlopen((base + "lib" + LIBRARY + ".so").c_str(), RTLD_NOW);
}

void *open_library() {
  Dl_info info;
  if (dladdr((void *)&slp_hook_knitro, &info) && info.dli_fname && strchr(info.dli_fname, '/')) {
    std::string self = info.dli_fname;
    if (void *h = open_in(self.substr(0, self.rfind('/')))) return h;
  }
  if (const char *where = getenv("TSLP_KNITRO_PATH")) {
    if (*where && is_folder(where)) {
      if (void *h = open_in(where)) return h;
    } else if (*where) {
      if (void *h = dlopen(where, RTLD_NOW)) return h;
    }
  }
  return open_in("");
}

/* The full file name of the loaded module: from the handle itself, else
 * by the module's name. */
void module_path(void *handle, char *buf) {
  buf[0] = 0;
  struct link_map *lm = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &lm) == 0 && lm && lm->l_name && lm->l_name[0])
    snprintf(buf, 260, "%s", lm->l_name);
  else
    slpf::slp_module_path(LIBRARY, nullptr, nullptr, buf);
}

/* Marks the loaded module so that dropping its last reference leaves it
 * mapped (the flag is taken by a second open of the same file). */
void keep_resident(void *handle) {
  struct link_map *lm = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &lm) != 0 || !lm || !lm->l_name || !lm->l_name[0]) return;
  if (void *again = dlopen(lm->l_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(again);
}

/* Resolves the entry points in order; the first missing name, or null. */
const char *resolve(void *handle) {
  void **slot = (void **)&slp_knitro_api;
  for (int k = 0; k < 24; ++k) {
    slot[k] = slpf::slp_get_proc(handle, slp_knitro_entry_names[k]);
    if (!slot[k]) return slp_knitro_entry_names[k];
  }
  return nullptr;
}

int fail(TSLPprob p, void *loaded) {
  slp_ia(p, KNITRO_HOOKED) = 0;
  if (loaded) slpf::slp_free_library(loaded);
  p->knitro_library = nullptr;
  p->knitro_context = nullptr;
  return 1;
}

void copy_out(char *to, int room, const char *from) {
  if (!to || room <= 0) return;
  size_t n = strlen(from);
  if (n > (size_t)room - 1) n = (size_t)room - 1;
  memcpy(to, from, n);
  to[n] = 0;
}

}  // namespace

int slp_hook_knitro(TSLPprob p, int report, int len, char *release, char *path) {
  /* bound: nothing to do (a hooked mark without a handle, as a copy or a
   * restored save leaves it, is bound again rather than trusted) */
  if (slp_ia(p, KNITRO_HOOKED) != 0 && p->knitro_library) return 0;
  slp_ia(p, KNITRO_HOOKED) = 1;
  void *handle = open_library();
  if (!handle) {
    if (report) ts_printf(p, "3Knitro not found, link disabled\n");
    return fail(p, nullptr);
  }
  if (const char *missing = resolve(handle)) {
    if (report)
      ts_printf(p,
                "3ERROR: Unable to obtain all API functions from Knitro.\nMissing '%s'\n"
                "Please check library versions\n",
                missing);
    return fail(p, handle);
  }
  keep_resident(handle);
  char where[260] = "";
  module_path(handle, where);
  if (report) ts_printf(p, "1Using Knitro           [%s]", where);
  if (p->knitro_library && p->knitro_library != handle) slpf::slp_free_library(p->knitro_library);
  p->knitro_library = handle;
  char text[256] = "";
  slp_knitro_api.KTR_get_release(255, text);
  text[255] = 0;
  if (report) ts_printf(p, "1Loaded %s", text);
  copy_out(release, len, text);
  copy_out(path, 260, where);
  return 0;
}

void slp_knitro_unload(TSLPprob p) {
  if (p->knitro_library) slpf::slp_free_library(p->knitro_library);
  slp_ia(p, KNITRO_HOOKED) = 0;
  p->knitro_library = nullptr;
  p->knitro_context = nullptr;
}

extern "C" TSLP_API int TSLPhook_knitro(TSLPprob p, int flag, int len, char *release, char *path) {
  SLP_WRAP(slp_hook_knitro(p, flag, len, release, path));
}
