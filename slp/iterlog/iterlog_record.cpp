/* iterlog_record.cpp: the record's setters that the line search uses
 * (through its table), so that it writes the fields where the record
 * keeps them. */
#include "iterlog.h"

void slp_iterlog_set_action(slp_iterlog_entry *log, int bit) {
  if (log) log->action |= (uint32_t)bit;
}

void slp_iterlog_set_figures(slp_iterlog_entry *log, double netobj, double suminf) {
  if (!log) return;
  log->netobj = netobj;
  log->suminf = suminf;
}
