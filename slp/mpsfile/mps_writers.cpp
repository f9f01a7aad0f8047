/* mps_writers.cpp: the writers the dispatcher hands a call to, through a
 * table that tests fill with routines of their own; the defaults put the
 * library's writers back. */
#include "mpsfile.h"

slp_file_writers slp_file_writer = {slp_write_lp_text, slp_write_ampl_mod, slp_write_nl_file,
                                   slp_secondary_problem};

void slp_file_writers_defaults() {
  slp_file_writer.lp_text = slp_write_lp_text;
  slp_file_writer.ampl_mod = slp_write_ampl_mod;
  slp_file_writer.nl_file = slp_write_nl_file;
  slp_file_writer.secondary = slp_secondary_problem;
}
