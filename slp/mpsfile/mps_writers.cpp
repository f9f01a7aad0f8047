/* mps_writers.cpp: the writers the dispatcher hands a call to, through a
 * table: a null entry refuses the format with a clear message and 32
 * instead of calling a null address. Tests put their own routines into
 * the table. */
#include "mpsfile.h"

namespace {
int refuse(TSLPprob p, const char *what) {
  ts_printf(p, "4Tarnel-SLP error: writing %s files is not available in this build", what);
  return SLP_ERR_CHECK;
}
int missing_lp_text(TSLPprob p, const char *, const char *) { return refuse(p, "LP text"); }
int missing_ampl_mod(TSLPprob p, const char *, const char *) { return refuse(p, ".mod"); }
int missing_nl_file(TSLPprob p, const char *, const char *) { return refuse(p, ".nl"); }
}  // namespace

slp_file_writers slp_file_writer = {
    slp_write_lp_text ? slp_write_lp_text : missing_lp_text,
    slp_write_ampl_mod ? slp_write_ampl_mod : missing_ampl_mod,
    slp_write_nl_file ? slp_write_nl_file : missing_nl_file, slp_secondary_problem};

void slp_file_writers_defaults() {
  slp_file_writer.lp_text = slp_write_lp_text ? slp_write_lp_text : missing_lp_text;
  slp_file_writer.ampl_mod = slp_write_ampl_mod ? slp_write_ampl_mod : missing_ampl_mod;
  slp_file_writer.nl_file = slp_write_nl_file ? slp_write_nl_file : missing_nl_file;
  slp_file_writer.secondary = slp_secondary_problem;
}
