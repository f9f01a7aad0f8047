/* uf_records.cpp: the user-function records of a problem. A definition
 * arrives as a token run (external name, attributes, further name items)
 * or field by field; the records are read back by field or by information
 * item, carry a user object and an entry address, and are deleted with
 * renumbering of the calls in the token store, refused while a formula
 * still calls them. The function-error flag lives here too. */
#include "userfunc.h"

#include <dlfcn.h>
#include <vector>

int32_t *slp_uf(TSLPprob p, int n) { return (int32_t *)&slp_items<slp_namedfunc>(p, A_UF)[n]; }
int32_t *slp_if(TSLPprob p, int n) { return (int32_t *)&slp_items<slp_namedfunc>(p, A_IF)[n]; }
int slp_uf_count(TSLPprob p) { return p->arr[A_UF] ? (int)p->dims[D_UF].used : 0; }

double slp_uf_time(const int32_t *r) {
  double t;
  memcpy(&t, r + UF_TIME, sizeof t);
  return t;
}
void slp_uf_settime(int32_t *r, double t) { memcpy(r + UF_TIME, &t, sizeof t); }

const char *slp_uf_item_text(TSLPprob p, const int32_t *r, int item) {
  int kind = r[UF_KIND + item], v = r[UF_VALUE + item];
  const char *s = nullptr;
  if (kind == TK_STRING) {
    s = slp_string(p, v);
  } else if (kind == TK_CVAR && v >= 1 && (unsigned)v <= p->dims[D_CVAR].used && p->arr[A_CVAR]) {
    s = slp_string(p, slp_items<slp_cvar>(p, A_CVAR)[v].value);
  }
  return s ? s : "";
}

/* The function's own name; one defined without a name is known by its
 * external name. */
const char *slp_uf_name(TSLPprob p, const int32_t *r) {
  const char *s = slp_string(p, r[UF_NAME]);
  return s && *s ? s : slp_uf_item_text(p, r, 0);
}

slp_func_instance *slp_instance(TSLPprob p, int n) {
  if (!p->arr[A_XF] || n < 1 || (unsigned)n > p->dims[D_XF].used) return nullptr;
  return &slp_items<slp_func_instance>(p, A_XF)[n];
}
int slp_instance_count(TSLPprob p) { return p->arr[A_XF] ? (int)p->dims[D_XF].used : 0; }

/* A new record at the end of the list, all words 0 but its empty name. */
static int slp_new_userfunc(TSLPprob p, const char *label) {
  slp_namelist nl;
  slp_namelist_init(p, label, &nl, A_UF, 32, -1);
  int k = slp_find_name(p, "", 2, &nl);
  if (!k) return 0;
  int32_t *r = slp_uf(p, k);
  int32_t name = r[UF_NAME];
  memset(r, 0, sizeof(slp_namedfunc));
  r[UF_NAME] = name;
  return k;
}

static int slp_set_item(TSLPprob p, int32_t *r, int item, const char *text) {
  int h = 0;
  if (int rc = slp_setstring(p, &h, text ? text : "")) return rc;
  r[UF_KIND + item] = TK_STRING;
  r[UF_VALUE + item] = h;
  return 0;
}

static int slp_adduserfuncs(TSLPprob p, int count, const int *types, const double *values) {
  if (int rc = slp_check_problem(p)) return rc;
  if (count <= 0) return 0;
  if (!types || !values) return SLP_ERR_CHECK;
  int t = 0;
  for (int f = 0; f < count; ++f) {
    int k = slp_new_userfunc(p, "AddUF");
    if (!k) return -1;
    int32_t *r = slp_uf(p, k);
    for (int item = 0; types[t] != 0; ++t) {
      int v = (int)values[t];
      switch (types[t]) {
        case TK_CVAR:
        case TK_STRING:
          /* a definition holds four name items at most */
          if (item > 3) {
            slp_report(p, 12015, "TSLPadduserfuncs", "Name item", item + 1);
            return SLP_ERR_CHECK;
          }
          if (v) {
            r[UF_KIND + item] = types[t];
            r[UF_VALUE + item] = v;
          }
          ++item;
          break;
        case 86: r[UF_ARGTYPE] = v; item = 1; break;
        case 87: r[UF_TYPE] = v; item = 1; break;
        case 111: r[UF_ATTR111] = v; item = 1; break;
        default: break;
      }
    }
    ++t;
  }
  return 0;
}

extern "C" TSLP_API int TSLPadduserfuncs(TSLPprob p, int count, const int *types,
                                         const double *values) {
  if (int rc = slp_wrap_check(p)) return rc;
  if (int rc = slp_check_problem(p)) return rc;
  slp_profile_start(p, 11, 4);
  slp_begin_change(p);
  int rc = slp_adduserfuncs(p, count, types, values);
  slp_end_change(p);
  slp_profile_stop(p, 11, 4);
  slp_fold_errors(p);
  return rc;
}

extern "C" TSLP_API int TSLPloaduserfuncs(TSLPprob p, int count, const int *types,
                                          const double *values) {
  if (int rc = slp_wrap_check(p)) return rc;
  if (int rc = slp_check_problem(p)) return rc;
  slp_profile_start(p, 11, 4);
  slp_begin_change(p);
  slp_release_userfunc_links(p);
  slp_free_arrays(p, &p->dims[D_UF]);
  slp_free_arrays(p, &p->dims[D_XF]);
  p->dims[D_UF].need = (unsigned)std::max(0, count) + 2;
  int rc = slp_adduserfuncs(p, count, types, values);
  slp_end_change(p);
  slp_profile_stop(p, 11, 4);
  slp_fold_errors(p);
  return rc;
}

static int slp_chguserfunc(TSLPprob p, int n, const char *name, const int *argtype,
                           const int *type, const char *i1, const char *i2, const char *i3) {
  if (int rc = slp_check_problem(p)) return rc;
  if (n < 0 || n > slp_uf_count(p)) {
    slp_report(p, 12015, "TSLPchguserfunc", "User Function", n);
    return SLP_ERR_CHECK;
  }
  if (n == 0 && !(n = slp_new_userfunc(p, "ChgUF"))) return -1;
  const char *items[4] = {name, i1, i2, i3};
  for (int i = 0; i < 4; ++i)
    if (items[i])
      if (int rc = slp_set_item(p, slp_uf(p, n), i, items[i])) return rc;
  int32_t *r = slp_uf(p, n);
  if (argtype) r[UF_ARGTYPE] = *argtype;
  if (type) r[UF_TYPE] = *type;
  return 0;
}

extern "C" TSLP_API int TSLPchguserfunc(TSLPprob p, int n, const char *name, const int *argtype,
                                        const int *type, const char *i1, const char *i2,
                                        const char *i3) {
  if (int rc = slp_wrap_check(p)) return rc;
  if (int rc = slp_check_problem(p)) return rc;
  slp_profile_start(p, 44, 4);
  slp_begin_change(p);
  int rc = slp_chguserfunc(p, n, name, argtype, type, i1, i2, i3);
  slp_end_change(p);
  slp_profile_stop(p, 44, 4);
  slp_fold_errors(p);
  return rc;
}

int slp_getuserfunc(TSLPprob p, int n, char *name, int *argtype, int *type, char *i1, char *i2,
                    char *i3) {
  if (int rc = slp_check_problem(p)) return rc;
  if (n < 1 || n > slp_uf_count(p)) {
    slp_report(p, 12015, "TSLPgetuserfunc", "User Function", n);
    return SLP_ERR_CHECK;
  }
  const int32_t *r = slp_uf(p, n);
  char *out[4] = {name, i1, i2, i3};
  for (int i = 0; i < 4; ++i)
    if (out[i]) strcpy(out[i], slp_uf_item_text(p, r, i));
  if (argtype) *argtype = r[UF_ARGTYPE];
  if (type) *type = r[UF_TYPE];
  return 0;
}

extern "C" TSLP_API int TSLPgetuserfunc(TSLPprob p, int n, char *name, int *argtype, int *type,
                                        char *i1, char *i2, char *i3) {
  SLP_WRAP(slp_getuserfunc(p, n, name, argtype, type, i1, i2, i3));
}

/* The library's own copy of an item's text: the string store or the
 * character variable; an absent item gives the address of an empty text. */
static const char *slp_item_address(TSLPprob p, const int32_t *r, int item) {
  static const char empty[1] = "";
  int kind = r[UF_KIND + item];
  if (kind == 0) return empty;
  return slp_uf_item_text(p, r, item);
}

static int slp_userfuncinfo(TSLPprob p, int n, int item, void *value) {
  bool get = (item >= 21 && item <= 24) || (item >= 31 && item <= 36);
  bool set = item >= 41 && item <= 46;
  if (!get && !set) {
    slp_report(p, 12015, "TSLPuserfuncinfo", "Information parameter", item);
    return SLP_ERR_CHECK;
  }
  if (int rc = slp_check_problem(p)) return rc;
  if (get) {
    if (n < 1 || n > slp_uf_count(p)) {
      slp_report(p, 12015, "TSLPgetuserfuncinfo", "User Function", n);
      return SLP_ERR_CHECK;
    }
    if (!value) return 0;
    const int32_t *r = slp_uf(p, n);
    if (item <= 24) *(const char **)value = slp_item_address(p, r, item - 21);
    else if (item <= 34) strcpy((char *)value, slp_uf_item_text(p, r, item - 31));
    else *(int *)value = r[item == 35 ? UF_ARGTYPE : UF_TYPE];
    return 0;
  }
  if (n < 0 || n > slp_uf_count(p)) {
    slp_report(p, 12015, "chguserfuncinfo", "User Function", n);
    return SLP_ERR_CHECK;
  }
  slp_profile_start(p, 45, 4);
  int rc = 0;
  if (n == 0 && !(n = slp_new_userfunc(p, "ChgUF"))) rc = -1;
  if (!rc && item <= 44) rc = slp_set_item(p, slp_uf(p, n), item - 41, (const char *)value);
  if (!rc && item > 44) slp_uf(p, n)[item == 45 ? UF_ARGTYPE : UF_TYPE] = value ? *(int *)value : 0;
  slp_profile_stop(p, 45, 4);
  return rc;
}

extern "C" TSLP_API int TSLPuserfuncinfo(TSLPprob p, int n, int item, void *value) {
  SLP_WRAP(slp_userfuncinfo(p, n, item, value));
}

/* ---- user objects ---- */

/* n 0: the problem-wide object; n > 0: user function n; n < 0: function
 * instance -n. False when there is no such function or instance. */
static bool slp_object_exists(TSLPprob p, int n) {
  if (n > 0) return n <= slp_uf_count(p);
  return n == 0 || slp_instance(p, -n) != nullptr;
}

static int slp_setuserfuncobject(TSLPprob p, int n, void *object) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!slp_object_exists(p, n)) {
    slp_report(p, 12001, n);
    return SLP_ERR_CHECK;
  }
  if (n == 0) p->ptrattr[P_GLOBALFUNCOBJECT - SLP_PA0] = object;
  else if (n > 0) return slp_uf_setptr(p, slp_uf(p, n), UF_OBJECT, object);
  else return slp_set_instance_object(p, -n, object);
  return 0;
}

extern "C" TSLP_API int TSLPsetuserfuncobject(TSLPprob p, int n, void *object) {
  SLP_WRAP(slp_setuserfuncobject(p, n, object));
}
extern "C" TSLP_API int TSLPchguserfuncobject(TSLPprob p, int n, void **object) {
  if (!object) return slp_wrap_check(p);
  SLP_WRAP(slp_setuserfuncobject(p, n, *object));
}

static int slp_getuserfuncobject(TSLPprob p, int n, void **object) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!slp_object_exists(p, n)) {
    slp_report(p, 12001, n);
    return SLP_ERR_CHECK;
  }
  if (object)
    *object = n == 0  ? p->ptrattr[P_GLOBALFUNCOBJECT - SLP_PA0]
              : n > 0 ? slp_uf_ptr(p, slp_uf(p, n), UF_OBJECT)
                      : slp_instance_object(p, -n);
  return 0;
}

extern "C" TSLP_API int TSLPgetuserfuncobject(TSLPprob p, int n, void **object) {
  SLP_WRAP(slp_getuserfuncobject(p, n, object));
}

static void *slp_context_object(TSLPprob p, const int *ctx, int code) {
  switch (code) {
    case TSLP_TRNSPROBLEM: return p->trns;
    case TSLP_TSLPPROBLEM: return p;
    case P_GLOBALFUNCOBJECT: return p->ptrattr[P_GLOBALFUNCOBJECT - SLP_PA0];
    case P_USERFUNCOBJECT: {
      int n = ctx[CX_FUNC];
      return n >= 1 && n <= slp_uf_count(p) ? slp_uf_ptr(p, slp_uf(p, n), UF_OBJECT) : nullptr;
    }
    case P_INSTANCEFUNCOBJECT:
      if (!ctx[CX_INSTANCE]) return slp_ctx_ptr(ctx, CX_OBJECT);
      return slp_instance_object(p, ctx[CX_INSTANCE]);
    case TSLP_SOLUTIONPOOL: return p->ptrattr[TSLP_SOLUTIONPOOL - SLP_PA0];
  }
  return nullptr;
}

extern "C" TSLP_API int TSLPgetfuncobject(int *ctx, int code, void **object) {
  TSLPprob p = ctx ? (TSLPprob)slp_ctx_ptr(ctx, CX_PROBLEM) : nullptr;
  void *o = nullptr;
  if (!p || p->tag != SLP_TAG) slp_report(p, 12004);
  else o = slp_context_object(p, ctx, code);
  if (object) *object = o;
  return 0;
}

extern "C" TSLP_API int TSLPsetfuncobject(int *ctx, int code, void *object) {
  if (!ctx) return 0;
  TSLPprob p = (TSLPprob)slp_ctx_ptr(ctx, CX_PROBLEM);
  if (code == P_GLOBALFUNCOBJECT) {
    p->ptrattr[P_GLOBALFUNCOBJECT - SLP_PA0] = object;
  } else if (code == P_USERFUNCOBJECT) {
    int n = ctx[CX_FUNC];
    if (n >= 1 && n <= slp_uf_count(p)) slp_uf_setptr(p, slp_uf(p, n), UF_OBJECT, object);
  } else if (code == P_INSTANCEFUNCOBJECT) {
    if (ctx[CX_INSTANCE]) slp_set_instance_object(p, ctx[CX_INSTANCE], object);
    else slp_ctx_setptr(ctx, CX_OBJECT, object);  /* both words: the one after it cleared */
  }
  return 0;
}

/* ---- entry addresses ---- */

static int slp_uf_address(TSLPprob p, int n, void **get, void *const *set, const char *op) {
  if (int rc = slp_check_problem(p)) return rc;
  if (n < 1 || n > slp_uf_count(p)) {
    slp_report(p, 12015, op, "User Function", n);
    return SLP_ERR_CHECK;
  }
  if (get) *get = slp_uf_ptr(p, slp_uf(p, n), UF_ENTRY);
  if (set) return slp_uf_setptr(p, slp_uf(p, n), UF_ENTRY, *set);
  return 0;
}

extern "C" TSLP_API int TSLPgetuserfuncaddress(TSLPprob p, int n, void **address) {
  SLP_WRAP(slp_uf_address(p, n, address, nullptr, "TSLPgetuserfuncaddress"));
}
extern "C" TSLP_API int TSLPsetuserfuncaddress(TSLPprob p, int n, void *address) {
  SLP_WRAP(slp_uf_address(p, n, nullptr, &address, "TSLPchguserfuncaddress"));
}
extern "C" TSLP_API int TSLPchguserfuncaddress(TSLPprob p, int n, void **address) {
  SLP_WRAP(slp_uf_address(p, n, nullptr, address, "TSLPchguserfuncaddress"));
}

/* ---- deleting ---- */

/* Marks every user function that a stored formula calls. Every formula of
 * the store counts (coefficients, delayed-constraint conditions,
 * initial values and the extended arrays they use all live there), so a
 * function is never deleted from under a formula. */
static void slp_mark_called(TSLPprob p) {
  int nuf = slp_uf_count(p);
  for (int k = 1; k <= nuf; ++k) slp_uf(p, k)[UF_WORK] &= ~UF_INUSE;
  const slpf::slp_formula_store &s = slp_formula_store_of(p);
  for (int k = 1; k <= s.count(); ++k)
    for (int i = s.formulas[k].start; i >= 0 && i < s.formulas[k].start + s.formulas[k].length &&
                                      (size_t)i < s.tokens.size(); ++i) {
      int n = s.tokens[i].v.w.index;
      if (s.tokens[i].type == TK_USERFUNC && n >= 1 && n <= nuf) slp_uf(p, n)[UF_WORK] |= UF_INUSE;
    }
}

static int slp_deluserfuncs(TSLPprob p, int count, const int *list) {
  if (int rc = slp_check_problem(p)) return rc;
  int nuf = slp_uf_count(p);
  slp_begin_change(p);
  std::vector<int> map;
  try {
    map.assign((size_t)nuf + 1, 0);
  } catch (...) {
    slp_report(p, 12005);
    slp_end_change(p);
    return -1;
  }
  slp_mark_called(p);
  auto clear_marks = [&] {
    for (int k = 1; k <= nuf; ++k) slp_uf(p, k)[UF_WORK] &= ~UF_DELETE;
  };
  int marked = 0;
  for (int i = 0; list && i < count; ++i) {
    int n = list[i];
    if (n < 1 || n > nuf) {
      ts_printf(p, "4Invalid user function index %i", n);
    } else if (slp_uf(p, n)[UF_WORK] & UF_INUSE) {
      ts_printf(p, "4Function %i is still in use in nonlinear expressions", n);
    } else {
      if (!(slp_uf(p, n)[UF_WORK] & UF_DELETE)) ++marked;
      slp_uf(p, n)[UF_WORK] |= UF_DELETE;
      continue;
    }
    clear_marks();
    slp_end_change(p);
    return -3;
  }
  if (marked) {
    int m = 0;
    for (int k = 1; k <= nuf; ++k) {
      int32_t *r = slp_uf(p, k);
      if (r[UF_WORK] & UF_DELETE) {
        /* a deleted function's library goes with it */
        if ((r[UF_TYPE] & 7) == UFL_DLL && r[UF_HANDLE]) dlclose(slp_uf_ptr(p, r, UF_HANDLE));
        continue;
      }
      if (++m != k) {
        memcpy(slp_uf(p, m), r, sizeof(slp_namedfunc));
        slp_uf_move_addresses(p, m, k);
      }
      map[k] = m;
    }
    p->dims[D_UF].used = (unsigned)m;
    slp_renumber_tokens(p, TK_USERFUNC, map.data(), nuf);
    /* function instances follow their functions too */
    for (int k = 1; k <= slp_instance_count(p); ++k) {
      slp_func_instance *x = slp_instance(p, k);
      if (x->func >= 1 && x->func <= nuf) x->func = map[x->func];
    }
  }
  slp_end_change(p);
  return 0;
}

extern "C" TSLP_API int TSLPdeluserfuncs(TSLPprob p, int count, const int *list) {
  SLP_WRAP(slp_deluserfuncs(p, count, list));
}

/* ---- error flag and counters ---- */

/* Failures reported on this thread, so that the driver knows which call
 * reported one even while the problem-wide flag is set already. */
static thread_local unsigned slp_funcerror_serial = 0;
unsigned slp_funcerror_count() { return slp_funcerror_serial; }

int slp_setfunctionerror(TSLPprob p) {
  ++slp_funcerror_serial;
  slp_lock_problem(p);
  slp_ia(p, TSLP_STATE) |= (int)ST_FUNCERROR;
  slp_unlock_problem(p);
  return 0;
}

extern "C" TSLP_API int TSLPsetfunctionerror(TSLPprob p) {
  if (int rc = slp_wrap_check(p)) return rc;
  return slp_setfunctionerror(p);
}

void slp_add_userfunc_calls(TSLPprob from, TSLPprob into) {
  int n = std::min(slp_uf_count(from), slp_uf_count(into));
  for (int i = 1; i <= n; ++i) slp_uf(into, i)[UF_CALLS] += slp_uf(from, i)[UF_CALLS];
}

void slp_clear_userfunc_calls(TSLPprob p) {
  for (int i = 1; i <= slp_uf_count(p); ++i) slp_uf(p, i)[UF_CALLS] = 0;
}

void slp_release_userfunc_links(TSLPprob p) {
  for (int i = 1; i <= slp_uf_count(p); ++i) {
    int32_t *r = slp_uf(p, i);
    int kind = r[UF_TYPE] & 7;
    if (kind == UFL_DLL && r[UF_HANDLE]) {
      dlclose(slp_uf_ptr(p, r, UF_HANDLE));
      slp_uf_setptr(p, r, UF_HANDLE, nullptr);
      slp_uf_setptr(p, r, UF_ENTRY, nullptr);  /* the entry lay in the library just freed */
    } else if (kind == UFL_COM && r[UF_HANDLE]) {
      r[UF_HANDLE] = 0;  /* no automation object is ever created here */
    }
  }
}
