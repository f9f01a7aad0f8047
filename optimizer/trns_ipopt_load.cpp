/* trns_ipopt_load.cpp: loads Ipopt's runtime library at its first use
 * (trns_ipopt.h). */
#include "trns_ipopt.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#ifndef TRNS_IPOPT_PATH
#define TRNS_IPOPT_PATH "libipopt.so.1"
#endif

namespace {

// Resolves the Ipopt entry points once per process and hands out one shared table of them, or the
// reason why there is none.
TrnsIpoptApi api;
bool loaded = false;
std::string reason;

template <typename F>
bool entry(void *lib, const char *name, F *out) {
  *out = reinterpret_cast<F>(dlsym(lib, name));
  if (!*out) reason = std::string("Ipopt's library lacks ") + name;
  return *out != nullptr;
}

void load() {
  void *lib = dlopen("libipopt.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!lib) lib = dlopen(TRNS_IPOPT_PATH, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char *e = dlerror();
    reason = std::string("Ipopt's library cannot be loaded: ") + (e ? e : TRNS_IPOPT_PATH);
    return;
  }
  // The && chain stops at the first missing symbol, so reason names that one. The table may then
  // be partly filled, but loaded stays false and it is not handed out.
  loaded = entry(lib, "CreateIpoptProblem", &api.create) &&
           entry(lib, "FreeIpoptProblem", &api.free) &&
           entry(lib, "AddIpoptStrOption", &api.str_option) &&
           entry(lib, "AddIpoptNumOption", &api.num_option) &&
           entry(lib, "AddIpoptIntOption", &api.int_option) &&
           entry(lib, "IpoptSolve", &api.solve) &&
           entry(lib, "SetIntermediateCallback", &api.intermediate);
  /* the library stays loaded for the process: its solves may run at any time */
}

}  // namespace

const TrnsIpoptApi *trns_ipopt_api(const char **why) {
  static std::once_flag once;
  // A failed load is remembered too: later calls get the same null and the same reason, without
  // another try.
  std::call_once(once, load);
  if (!loaded && why) *why = reason.c_str();
  return loaded ? &api : nullptr;
}
