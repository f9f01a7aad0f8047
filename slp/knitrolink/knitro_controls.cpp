/* knitro_controls.cpp: the external solver's controls kept in the SLP
 * problem until a solve hands the ones that were set to the solver.
 *
 * The problem's block `knitro_controls` holds one pair per control in
 * increasing code order, integers and doubles interleaved: an integer
 * control as its 4-byte value then its 4-byte is-set flag, a double
 * control as its 8-byte value then its flag (no padding; read and written
 * by copying). The problem is created zeroed, so every value and flag
 * starts at 0. The controls and their types are the registry's
 * (slp_knitro.inc). */
#include <algorithm>
#include <cstring>

#include "knitro_api.h"

namespace {

struct knitro_row { int code; const char *name; int dbl; };
const knitro_row rows[] = {
#include "slp_knitro.inc"
};
const int NROWS = (int)(sizeof rows / sizeof rows[0]);

/* The block offsets, by position in code order. */
struct layout {
  int order[NROWS];     /* positions of rows[] in increasing code order */
  int offset[NROWS];    /* byte offset of rows[k]'s pair */
  int size = 0;
  layout() {
    for (int k = 0; k < NROWS; ++k) order[k] = k;
    std::sort(order, order + NROWS, [](int a, int b) { return rows[a].code < rows[b].code; });
    for (int k = 0; k < NROWS; ++k) {
      offset[order[k]] = size;
      size += rows[order[k]].dbl ? 12 : 8;
    }
  }
};
const layout &the_layout() {
  static const layout l;
  return l;
}

/* Position of code in rows[] when it is a control of the type; -1 otherwise. */
int find(int code, int dbl) {
  for (int k = 0; k < NROWS; ++k)
    if (rows[k].code == code) return rows[k].dbl == dbl ? k : -1;
  return -1;
}

unsigned char *pair(TSLPprob p, int k) { return p->knitro_controls + the_layout().offset[k]; }

}  // namespace

static_assert(sizeof(rows) / sizeof(rows[0]) == 66, "66 stored controls");
static_assert(51 * 8 + 15 * 12 == SLP_KNITRO_CONTROLS, "block of 51 integer and 15 double pairs");

int slp_knitro_setintcontrol(TSLPprob p, int code, int value) {
  int k = find(code, 0);
  if (k < 0) return 1;
  int32_t v = value, set = 1;
  memcpy(pair(p, k), &v, 4);
  memcpy(pair(p, k) + 4, &set, 4);
  return 0;
}

int slp_knitro_setdblcontrol(TSLPprob p, int code, double value) {
  int k = find(code, 1);
  if (k < 0) return 1;
  int32_t set = 1;
  memcpy(pair(p, k), &value, 8);
  memcpy(pair(p, k) + 8, &set, 4);
  return 0;
}

int slp_knitro_getintcontrol(TSLPprob p, int code, int *value) {
  int k = find(code, 0);
  if (k < 0) return 1;
  int32_t v;
  memcpy(&v, pair(p, k), 4);
  if (value) *value = v;
  return 0;
}

int slp_knitro_getdblcontrol(TSLPprob p, int code, double *value) {
  int k = find(code, 1);
  if (k < 0) return 1;
  double v;
  memcpy(&v, pair(p, k), 8);
  if (value) *value = v;
  return 0;
}

int slp_knitro_stored_control(TSLPprob p, int k, int *code, int *is_double, int *ivalue,
                              double *dvalue, int *is_set) {
  if (k < 0 || k >= NROWS) return 1;
  int r = the_layout().order[k];
  const unsigned char *q = pair(p, r);
  int32_t iv = 0, set = 0;
  double dv = 0;
  if (rows[r].dbl) {
    memcpy(&dv, q, 8);
    memcpy(&set, q + 8, 4);
  } else {
    memcpy(&iv, q, 4);
    memcpy(&set, q + 4, 4);
  }
  if (code) *code = rows[r].code;
  if (is_double) *is_double = rows[r].dbl;
  if (ivalue) *ivalue = iv;
  if (dvalue) *dvalue = dv;
  if (is_set) *is_set = set;
  return 0;
}

int slp_knitro_pass_controls(TSLPprob p, const slp_knitro_api_table *api, KTR_context_ptr ctx,
                             int *outlev_set) {
  if (outlev_set) *outlev_set = 0;
  for (int k = 0;; ++k) {
    int code = 0, dbl = 0, iv = 0, set = 0;
    double dv = 0;
    if (slp_knitro_stored_control(p, k, &code, &dbl, &iv, &dv, &set)) break;
    if (!set) continue;
    if (dbl) api->KTR_set_double_param(ctx, code - 100000, dv);
    else api->KTR_set_int_param(ctx, code - 100000, iv);
    if (code == 101015 && outlev_set) *outlev_set = 1;
  }
  return 0;
}

int slp_ktr_honour_bounds(TSLPprob p) {
  int v = 0;
  slp_knitro_getintcontrol(p, 101002, &v);
  return v;
}
