/*
** A small module for the tests, "sptypes": the stochastic module's three
** value types "sprand", "spvar" and "splinctr" and a type "spother", whose
** own text of a value is "own text " and the type's name, and a procedure
** "probe" that runs the test's checks while the model runs (the module's
** objects live as long as the run). Register with
** TRNMregstatdso("sptypes", sptypes_init).
*/
#ifndef QEN_VIEWS_TESTS_SP_TYPES_MODULE_H
#define QEN_VIEWS_TESTS_SP_TYPES_MODULE_H

#include <cstdio>
#include <functional>

#include "trnm_ni.h"

namespace qen {
namespace testing_sptypes {

inline TRNMnifct &ni() {
  static TRNMnifct n;
  return n;
}
inline std::function<void()> &probe() {
  static std::function<void()> f;
  return f;
}

inline void *create(TRNMcontext *ctx, void *, void *ref, int) { return ref ? ref : ni()->vlallocobj(ctx, 8); }
inline void destroy(TRNMcontext *ctx, void *, void *obj, int) { ni()->vlfreeobj(ctx, obj, 8); }
int tostr(TRNMcontext *, void *, void *, char *buf, int size, int typnum);
inline TRNMdsotyp *types() {
  static TRNMdsotyp t[] = {
      {"sprand", 1, TRNM_DTYP_PNCTX, create, destroy, tostr, nullptr, nullptr, nullptr},
      {"spvar", 2, TRNM_DTYP_PNCTX, create, destroy, tostr, nullptr, nullptr, nullptr},
      {"splinctr", 3, TRNM_DTYP_PNCTX, create, destroy, tostr, nullptr, nullptr, nullptr},
      {"spother", 4, TRNM_DTYP_PNCTX, create, destroy, tostr, nullptr, nullptr, nullptr},
  };
  return t;
}
/* the module's own text of a value: its type's name */
inline int tostr(TRNMcontext *, void *, void *, char *buf, int size, int typnum) {
  return std::snprintf(buf, static_cast<size_t>(size), "own text %s", types()[typnum].name);
}
inline int probeFct(TRNMcontext *, void *) {
  if (probe()) probe()();
  return TRNM_RT_OK;
}

inline int sptypes_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interfp) {
  static TRNMdsofct fcts[] = {{"probe", 1000, TRNM_TYP_NOT, 0, "", probeFct}};
  static TRNMdsointer interf = {0, nullptr, 1, fcts, 4, types(), 0, nullptr};
  ni() = nifct;
  *interver = TRNM_NIVERS;
  *libver = TRNM_MKVER(1, 0, 0);
  *interfp = &interf;
  return 0;
}

} // namespace testing_sptypes
} // namespace qen

#endif
