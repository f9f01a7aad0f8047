/* uf_request.h: one request of the function-call driver, shared by the
 * driver (uf_driver.cpp) and its derivative part (uf_derivs.cpp). */
#ifndef SLP_UF_REQUEST_H
#define SLP_UF_REQUEST_H

#include "userfunc.h"

#include <vector>

enum uf_decision { UF_CALL, UF_COMPARE, UF_STORED, UF_ESTIMATE };
enum uf_form { UF_SINGLE, UF_ARRAY, UF_RETSLOT };

struct uf_request {
  TSLPprob p = nullptr;
  slp_calc_entry *st = nullptr;
  int pos = 0, marker = -1, mode = 0;
  bool internal = false;
  int fn = 0;
  int32_t *rec = nullptr;
  int inst = 0;
  slp_func_instance *x = nullptr;
  int nargs = 0, nret = 1, wanted = 1;
  std::vector<double> args, steps, deltas;
  std::vector<int> vars, ords, cols;
  unsigned phase = 0;          /* the phase bits 0x10, 0x20, 0x40 in force */
  int argtype = 0, type = 0;
  int kinds[7] = {};           /* kind of groups 1..6 */
  bool multi = false;
  int rtslot = -1;             /* position of the return array among the groups */
  int ngroups = 0;
  void *groups[6] = {};
  int ctx[CX_SIZE] = {};
  int ndelta = 0;
  bool onesided = false;
  bool trace = false;
  bool sixth_rtar = false;     /* "TSLPrtar" rides in the sixth group pointer */
  bool derivcall = false;      /* the call is one made for derivatives */
  uf_form form = UF_SINGLE;
  double z = 0;                /* the zero-value step base in force */
  std::vector<double> res;     /* the results of the last call, nret values */
  const double *array = nullptr;  /* what the last array-returning call gave */
  double single = 0;
};

/* uf_driver.cpp */
int uf_call(uf_request &q, bool count_calls);   /* one call; fills q.res */
double *uf_stored_args(uf_request &q);
double *uf_stored_results(uf_request &q);
double *uf_stored_derivs(uf_request &q);        /* row k-1 of nret values per ordinal k */
double *uf_rtar(TSLPprob p);
void uf_lower_upper(TSLPprob p, int col, double *lb, double *ub);

/* uf_derivs.cpp */
void uf_prepare_step(uf_request &q, int i, const slp_calc_entry &e);
void uf_choose_sides(uf_request &q);
int uf_setup_constant_block(uf_request &q);
int uf_derivatives(uf_request &q, bool way1_possible);
double uf_estimate(uf_request &q, int r);

#endif
