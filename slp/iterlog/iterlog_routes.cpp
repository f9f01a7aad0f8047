/* iterlog_routes.cpp: what the end of the solve asks of the iteration log
 * by iteration number (its route table end_route): the summary header,
 * the line of a record, a record's time and its validation figures. Only
 * records the loop has written (1 .. the log's used count) are read. */
#include "iterlog.h"

namespace {

slp_iterlog_entry *record(TSLPprob p, int k) {
  if (!p) return nullptr;
  slp_iterlog_entry *log = slp_items<slp_iterlog_entry>(p, A_ITERLOG);
  const TSLPdim &d = p->dims[SV_D_ITERLOG];
  if (!log || k < 1 || (unsigned)k > d.used || (unsigned)k >= d.capacity) return nullptr;
  return &log[k];
}

}  // namespace

void slp_iterlog_print_summary_header(TSLPprob p) { slp_print_iterlog_header(p); }

void slp_iterlog_print_record(TSLPprob p, int k) {
  if (record(p, k)) slp_print_iterlog_line(p, slp_items<slp_iterlog_entry>(p, A_ITERLOG), k);
}

void slp_iterlog_record_time(TSLPprob p, int k, double t) {
  if (slp_iterlog_entry *e = record(p, k)) e->time = t;
}

int slp_iterlog_validation_figures(TSLPprob p, int k, double *a, double *rel, double *first) {
  slp_iterlog_entry *e = record(p, k);
  if (!e) return 0;
  *a = e->validA;
  *rel = e->validR;
  *first = e->kkt;
  return 1;
}
