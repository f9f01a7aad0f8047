/* inst_names.cpp: what evaluation needs of the function instances beyond
 * the search: the input names a function receives (the item names of the
 * extended variable arrays among the call's last arguments), room for and
 * the numbering of named return arguments, and the dependency matrices of
 * multi-purpose functions in "CD". */
#include "instances.h"
#include "../userfunc/userfunc.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum { T_XV = 3, T_STRING = 5, T_UF = 11, T_IF = 12, T_BRACKET = 22, T_EMBED = 100 };

// The argument-type word holds 3 bits per slot, and a slot counts as taken when its code is above
// 1. With 3 << 6, slot 2 reads 3 and is taken; with 1 << 6 it is not.
bool takes(int argtype, int slot) { return ((argtype >> (3 * slot)) & 7) > 1; }

// The call's token type selects the table: internal functions for 12, user functions otherwise. A
// number out of range gives null, which name_instance treats as an argument-type word of 0, so no
// names are kept.
int32_t *func_record(TSLPprob p, const slp_func_instance *x) {
  if (x->spare[0] == T_IF)
    return x->func >= 1 && (unsigned)x->func <= p->dims[D_IF].used && p->arr[A_IF]
               ? slp_if(p, x->func) : nullptr;
  return x->func >= 1 && x->func <= slp_uf_count(p) ? slp_uf(p, x->func) : nullptr;
}

// A bad offset reads as the empty name, which is also what ends a list, so the loops in the
// listing stop there.
const char *names_at(TSLPprob p, int off) {
  if (!p->arr[A_XFNAMES] || off < 0 || (unsigned)off >= p->dims[D_XFNAMES].used) return "";
  return (const char *)p->arr[A_XFNAMES] + off;
}

/* appends a name with its terminator */
int append_name(TSLPprob p, const char *s) {
  // Lengths include the terminator: "ab" appended at 10 fills bytes 10 to 12 and leaves used at
  // 13. The array pointer is read after the growth, since that may move the block.
  unsigned len = (unsigned)strlen(s), used = p->dims[D_XFNAMES].used;
  if (int rc = slp_grow_to(p, D_XFNAMES, used + len + 2)) return rc;
  memcpy((char *)p->arr[A_XFNAMES] + used, s, len + 1);
  p->dims[D_XFNAMES].used = used + len + 1;
  return 0;
}

// Nested arrays are walked in place by recursion. The depth limit ends the descent when arrays
// contain each other, and names below that depth are left out without an error. An unknown array
// number also adds nothing and returns 0.
int xv_names(TSLPprob p, int xv, int depth) {
  if (xv < 1 || (unsigned)xv > p->dims[D_XV].used || depth > 64) return 0;
  const slp_xv *v = slp_items<slp_xv>(p, A_XV);
  const slp_xvitem *it = slp_items<slp_xvitem>(p, A_XVITEM);
  bool dbg = slp_ic(p, C_DEBUG) == 1;
  int steps = 0;
  // Both the zero link and the array's item count end the walk, so a chain that loops back on
  // itself still stops.
  for (int k = v[xv].first; k && steps < v[xv].count; k = it[k].next, ++steps) {
    if (it[k].type == T_XV) {
      const char *s = slp_string(p, it[k].param);
      if (dbg) slp_ts_dprintf(p, "\nXV %d embedded XVitem %d %s", xv, k, s ? s : "");
      if (int rc = xv_names(p, it[k].index, depth + 1)) return rc;
      /* the walk above may have grown the arrays it reads */
      v = slp_items<slp_xv>(p, A_XV);
      it = slp_items<slp_xvitem>(p, A_XVITEM);
      continue;
    }
    const char *s = slp_string(p, it[k].param);
    if (dbg) slp_ts_dprintf(p, "\nXV %d XVitem %d %s", xv, k, s ? s : "");
    if (int rc = append_name(p, s ? s : "")) return rc;
  }
  return 0;
}

/* step 1 and 2 of the names of instance n */
int name_instance(TSLPprob p, int n) {
  slp_func_instance *x = slp_instance(p, n);
  bool dbg = slp_ic(p, C_DEBUG) == 1;
  if (dbg) slp_ts_dprintf(p, "\nXF[%d] Type=%d,Function=%d", n, x->spare[0], x->func);
  int32_t *rec = func_record(p, x);
  int at = rec ? rec[UF_ARGTYPE] : 0;
  // Offset 0 is the empty name at the head of "XFNames", so 0 stands for no input names.
  x->innames = 0;
  if (takes(at, 2)) {
    x->innames = (int32_t)p->dims[D_XFNAMES].used;
    const std::vector<slpf::slp_token> &t = slp_formula_store_of(p).tokens;
    // Walks back from the token before x->last while the arguments are extended variable arrays,
    // so the array nearest the function token gives its names first. The first token of another
    // type ends the walk.
    for (int i = x->last - 1; i > 0 && t[(size_t)i].type == T_XV; --i)
      if (int rc = slp_construct_xv_item_names(p, t[(size_t)i].v.w.index, nullptr)) return rc;
    // The empty name closes the list; without it a reader would run on into the names of the next
    // instance.
    if (int rc = append_name(p, "")) return rc;
    x = slp_instance(p, n);
  } else if (dbg) {
    slp_ts_dprintf(p, "\nNo input names");
  }
  if (takes(at, 3)) {
    x->nret = 0;
    unsigned used = p->dims[D_XFNAMES].used;
    x->retnames = (int32_t)used;
    // Reserves spare[1] bytes for names plus one that stays zero and ends the list. With used at
    // 20 and spare[1] at 6, bytes 20 to 26 are cleared, retnames is 20 and used becomes 27. The
    // names are filled in later by number_return_name.
    unsigned room = used + (unsigned)x->spare[1] + 1;
    if (int rc = slp_grow_to(p, D_XFNAMES, room + 2)) return rc;
    memset((char *)p->arr[A_XFNAMES] + used, 0, (size_t)x->spare[1] + 1);
    p->dims[D_XFNAMES].used = room;
    if (dbg) slp_ts_dprintf(p, "\nReturn names %d size %d", x->retnames, x->spare[1]);
  } else {
    // Either of these two values makes number_return_name leave the calls of this instance alone.
    x->spare[1] = 0;
    x->retnames = -1;
    if (dbg) slp_ts_dprintf(p, "\nNo return names");
  }
  return 0;
}

/* step 3 for the call token at j: numbers its return-name string */
void number_return_name(TSLPprob p, int j) {
  // The name sought is the nearest string before the function token that belongs to this call
  // itself. Going backwards, a function token enters a nested call and its bracket leaves it, so
  // strings at level 1 or deeper are passed over. A bracket met at level 0 opens this call and
  // ends the search.
  std::vector<slpf::slp_token> &t = slp_formula_store_of(p).tokens;
  slp_func_instance *x = slp_instance(p, t[(size_t)j].v.w.aux);
  if (!x || x->spare[1] == 0 || x->retnames < 0) return;
  int level = 0, s = -1;
  for (int i = j - 1; i >= 0; --i) {
    int ty = t[(size_t)i].type;
    if (ty == T_BRACKET) {
      if (--level < 0) break;
    } else if (ty == T_UF || ty == T_IF) {
      ++level;
    } else if (ty == T_STRING && level == 0) {
      s = i;
      break;
    }
  }
  if (s < 0) return;
  const char *name = slp_string(p, t[(size_t)s].v.w.index);
  if (!name) name = "";
  char *run = (char *)p->arr[A_XFNAMES] + x->retnames;
  const char *limit = run + x->spare[1] + 1;
  char *q = run;
  // Equal names share a number, and the names already stored are compared in order. Calls naming
  // "a", "b" and "a" get 1, 2 and 1, and nret ends at 2. After the loop q points at the first free
  // byte of the reserved room.
  for (int k = 1; k <= x->nret; ++k) {
    if (!strcmp(q, name)) {
      t[(size_t)s].v.w.aux = k;
      return;
    }
    q += strlen(q) + 1;
  }
  size_t len = strlen(name);
  if (q + len + 1 > limit) return;  /* cannot happen: the room counts every call's name */
  memcpy(q, name, len + 1);
  x->nret += 1;
  t[(size_t)s].v.w.aux = x->nret;
}

/* The call of instance n evaluated as a dependency request: the values the
 * function answers in "TSLPrtar"; 0 or non-zero on failure. */
int dependency_request(TSLPprob p, int n) {
  slp_func_instance *x = slp_instance(p, n);
  slpf::slp_formula_store &s = slp_formula_store_of(p);
  if (x->first < 0 || x->last <= x->first || (size_t)x->last >= s.tokens.size()) return 32;
  // The arguments are copied without the function token and closed by an end token, so evaluation
  // stops with them on the stack and the function is not called yet. The bracket must then be the
  // bottom entry.
  std::vector<slpf::slp_token> run(s.tokens.begin() + x->first, s.tokens.begin() + x->last);
  run.push_back(slpf::slp_tok_index(0, 0));
  std::vector<slpf::slp_stack_entry> st;
  slpf::slpf_host *h = slp_formula_host(p);
  double v = 0;
  if (slpf::slp_evaluate_tokens(h, &s, run.data(), 0.0, &v, 0, st)) return 32;
  if (st.empty() || st[0].type != T_BRACKET) return 32;
  std::vector<slp_calc_entry> cs(st.size() + 2);
  for (size_t i = 0; i < st.size(); ++i)
    cs[i] = {st[i].value, st[i].index, st[i].type, st[i].aux, st[i].noderiv};
  // The function's own entry goes on top of the arguments: with 3 stack entries it takes index 3,
  // which is also the position passed to slp_call_function.
  x = slp_instance(p, n);
  cs[st.size()] = {0.0, x->func, x->spare[0], n, 0};
  int respos = 0;
  // Emptied first, so that the count read after the call belongs to this request alone.
  p->dims[D_RTAR].used = 0;
  return slp_call_function(p, (int)st.size(), &respos, 2, cs.data());
}

}  // namespace

int slp_construct_xv_item_names(TSLPprob p, int xv, slp_namelist *names) {
  (void)names;  /* the names always go to "XFNames" */
  return xv_names(p, xv, 0);
}

int slp_construct_instance_names(TSLPprob p) {
  int count = slp_instance_count(p);
  for (int n = 1; n <= count; ++n)
    if (int rc = name_instance(p, n)) return rc;
  // The second pass needs the room and the zeroed nret that the first pass sets up for all
  // instances. It goes over call tokens rather than instances, because calls sharing an instance
  // may each name a different return value.
  const std::vector<slpf::slp_token> &t = slp_formula_store_of(p).tokens;
  for (size_t j = 1; j < t.size(); ++j)
    if ((t[j].type == T_UF || t[j].type == T_IF) && t[j].v.w.aux > 0 && t[j].v.w.aux <= count)
      number_return_name(p, (int)j);
  return 0;
}

int slp_construct_dependency_matrices(TSLPprob p) {
  int count = slp_instance_count(p);
  for (int n = 1; n <= count; ++n) {
    slp_func_instance *x = slp_instance(p, n);
    if (!(x->spare[3] & SLP_XF_MULTI)) continue;
    // nret comes from slp_construct_instance_names, which must therefore have run. With fewer than
    // two return names the instance is no longer treated as multi-purpose.
    if (x->nret < 2) {
      x->spare[3] &= ~SLP_XF_MULTI;
      continue;
    }
    // A failed request is not an error for the caller: the flag is cleared and the next instance
    // follows.
    if (dependency_request(p, n)) {
      ts_printf(p, "4Error retrieving the multipurpose dependency matrix for user function, "
                   "assuming full dependency");
      slp_instance(p, n)->spare[3] &= ~SLP_XF_MULTI;
      continue;
    }
    int values = (int)p->dims[D_RTAR].used;
    // A start of 0 means no dependency block, so the first block starts at 1. Values lie at start
    // + 1 onwards: 4 values in an empty array fill entries 2 to 5 and leave used at 5, which is
    // the start of the next block.
    unsigned start = p->dims[D_CD].used ? p->dims[D_CD].used : 1;
    if (slp_grow_to(p, D_CD, start + (unsigned)values + 2)) {
      slp_report(p, 12005);
      return SLP_ERR_CHECK;
    }
    const double *r = (const double *)p->arr[A_RTAR];
    int32_t *cd = (int32_t *)p->arr[A_CD];
    for (int k = 1; k <= values; ++k) {
      double v = r[k - 1];
      // The values are reduced to a 0 or 1 pattern, and a NaN counts as a dependency.
      cd[start + (unsigned)k] = (v != 0 || std::isnan(v)) ? 1 : 0;
    }
    x = slp_instance(p, n);
    x->spare[2] = (int32_t)start;
    p->dims[D_CD].used = start + (unsigned)values;
    int32_t *rec = func_record(p, x);
    ts_printf(p, "1Dependency matrix for function %s instance %i loaded",
              rec ? slp_uf_name(p, rec) : "", n);
  }
  return 0;
}

void slp_construct_list_instances(TSLPprob p) {
  if (slp_ic(p, C_DEBUG) != 1) return;
  for (int n = 1; n <= slp_instance_count(p); ++n) {
    slp_func_instance *x = slp_instance(p, n);
    slp_ts_dprintf(p, "\nxFunction[%d] Count=%d ReturnCount=%d", n, 0, x->nret);
    if (x->innames > 0) {
      int off = x->innames;
      // Names lie one after another with their terminators, and an empty one ends the list.
      for (int k = 1;; ++k) {
        const char *s = names_at(p, off);
        if (!*s) break;
        slp_ts_dprintf(p, "\nInput[%d] %s", k, s);
        off += (int)strlen(s) + 1;
      }
    }
    if (x->retnames > 0) {
      int off = x->retnames;
      for (int k = 1;; ++k) {
        const char *s = names_at(p, off);
        if (!*s) break;
        slp_ts_dprintf(p, "\nOutput[%d] %s", k, s);
        off += (int)strlen(s) + 1;
      }
    }
  }
}
