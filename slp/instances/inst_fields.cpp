/* inst_fields.cpp: the fields of a function instance record.
 *
 * The record ("XFArray", slp_func_instance of userfunc.h) is shared with
 * the call driver, which keeps its stored values and derivative blocks in
 * it. Construction fills: func (the function's number), first (the
 * call's bracket, where its argument list starts), last (the function
 * token of the first call), innames and retnames (offsets into "XFNames";
 * while instances are being found they hold the signature and the hash
 * link), nret (the return count) and cdstart (1: constant derivatives).
 * The fields the driver's record has no words for live in its spares:
 * spare[0] the type of the call (11 user function, 12 internal function),
 * spare[1] the return-name size, spare[2] the start of the dependency
 * block in "CD", spare[3] the flag word (SLP_XF_...). */
#include "instances.h"
#include "../userfunc/userfunc.h"

#include <ctime>

int slp_inst_count(TSLPprob p) { return slp_instance_count(p); }

int slp_inst_flags(TSLPprob p, int n) {
  slp_func_instance *x = slp_instance(p, n);
  return x ? x->spare[3] : 0;
}

int slp_inst_argcount(TSLPprob p, int n) {
  slp_func_instance *x = slp_instance(p, n);
  return x ? x->maxargs : 0;
}

void slp_inst_raise_argcount(TSLPprob p, int n, int count) {
  slp_func_instance *x = slp_instance(p, n);
  if (x && count > x->maxargs) x->maxargs = count;
}

int slp_inst_type(TSLPprob p, int n) {
  slp_func_instance *x = slp_instance(p, n);
  return x ? x->spare[0] : 0;
}

int slp_inst_function(TSLPprob p, int n) {
  slp_func_instance *x = slp_instance(p, n);
  return x ? x->func : 0;
}

int slp_inst_take_mark(TSLPprob p, int n, int mark) {
  slp_func_instance *x = slp_instance(p, n);
  if (!x || !(x->spare[3] & mark)) return 0;
  x->spare[3] &= ~mark;
  return 1;
}

int slp_inst_retcount(TSLPprob p, int n) {
  slp_func_instance *x = slp_instance(p, n);
  return x ? x->nret : 0;
}

int slp_inst_depstart(TSLPprob p, int n) {
  slp_func_instance *x = slp_instance(p, n);
  return x && (x->spare[3] & SLP_XF_MULTI) ? x->spare[2] : 0;
}

int slp_inst_call_position(TSLPprob p, int n) {
  slp_func_instance *x = slp_instance(p, n);
  return x ? x->last : 0;
}

int slp_inst_call_start(TSLPprob p, int n) {
  slp_func_instance *x = slp_instance(p, n);
  return x ? x->first : 0;
}

int slp_inst_userfunc_type(TSLPprob p, int n) {
  if (n < 1 || n > slp_uf_count(p)) return 0;
  return slp_uf(p, n)[UF_TYPE];
}

int slp_formula_ncols(TSLPprob p, int formula) {
  slpf::slp_formula_store &s = slp_formula_store_of(p);
  return formula >= 1 && formula <= s.count() ? s.formulas[formula].ncols : 0;
}

int slp_formula_fvstart(TSLPprob p, int formula) {
  slpf::slp_formula_store &s = slp_formula_store_of(p);
  return formula >= 1 && formula <= s.count() ? s.formulas[formula].fvstart : 0;
}

void slp_formula_set_columns(TSLPprob p, int formula, int ncols, int fvstart) {
  slpf::slp_formula_store &s = slp_formula_store_of(p);
  if (formula < 1 || formula > s.count()) return;
  s.formulas[formula].ncols = ncols;
  s.formulas[formula].fvstart = fvstart;
}

void slp_inst_time(TSLPprob p) {
  double t = slp_now();
  time_t s = (time_t)t;
  struct tm tm;
  localtime_r(&s, &tm);
  char buf[64];
  strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  ts_printf(p, "1%s.%03d", buf, (int)((t - (double)s) * 1000.0));
}
