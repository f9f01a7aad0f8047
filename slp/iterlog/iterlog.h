/* iterlog.h: the iteration log of the SLP solve (the summary header, one
 * summary line per record, the banner naming the solver and the sense)
 * and the saved copy of a solution converged on extended criteria, which
 * the main loop keeps so that it can go back to it.
 *
 * The record slp_iterlog_entry is declared with the loop (solve.h): the
 * loop fills it, this folder prints it. */
#ifndef SLP_ITERLOG_H
#define SLP_ITERLOG_H

#include "../solve/solve.h"

#include <string>

/* Action bits of a record, in the order their letters are printed. */
enum : uint32_t {
  SLP_LOG_RESOLVED = 0x1,        /* "P" clean re-solve of the optimal linearization */
  SLP_LOG_BASIS_RELOADED = 0x2,  /* "!" the re-solve was undone from the saved basis */
  SLP_LOG_ENFORCED = 0x4,        /* "E" rows enforced, penalties too large */
  SLP_LOG_GLOBAL = 0x8,          /* "G" */
  SLP_LOG_FORCED_SB = 0x10,      /* "B" step bounds forced after an unbounded relaxation */
  SLP_LOG_PEN_REMOVED = 0x20,    /* "R" penalty vectors removed */
  SLP_LOG_LS_ZERO = 0x40,        /* "0" the line search took a too small step */
  SLP_LOG_INFEASIBLE = 0x80,     /* "I" infeasible or unsolved after the retries */
  SLP_LOG_CLAMPED = 0x100,       /* "C" variables converged on extended criteria clamped */
  SLP_LOG_DRCOLS = 0x200,        /* "D" determining columns fixed or relaxed */
  SLP_LOG_VALIDATED = 0x400,     /* "V" */
  SLP_LOG_KKT = 0x800,           /* "K" */
  SLP_LOG_KKT_FAILED = 0x1000,   /* "K!" */
  SLP_LOG_SB_ADJUSTED = 0x2000,  /* "S" step bounds adjusted after an induced infeasibility */
  SLP_LOG_BARRIER_ITERATE = 0x4000, /* "b" the last interior iterate was taken */
  SLP_LOG_BARRIER_OFF = 0x8000,  /* "s" solves switched away from the barrier, or clean-up forced */
};

/* ---- iterlog_line.cpp: the summary ---- */
/* The header of the iteration summary (long form with TSLP_ANALYZE bit
 * 0x8). Returns 0. */
int slp_print_iterlog_header(TSLPprob p);
/* The summary line of entries[n] (the problem's IterLog or a caller's
 * array of records); nothing when entries is null or n negative, or when
 * entries is the problem's IterLog and n lies beyond it. Returns 0. */
int slp_print_iterlog_line(TSLPprob p, const slp_iterlog_entry *entries, int n);
/* What a line is made of, for the printer and its tests. */
char slp_iterlog_status_letter(int status);
std::string slp_iterlog_action_text(uint32_t action);
std::string slp_iterlog_line_text(TSLPprob p, const slp_iterlog_entry &e, int n, bool longform);

/* ---- iterlog_record.cpp: what the line search writes into a record ---- */
/* ORs bit into the action word. */
void slp_iterlog_set_action(slp_iterlog_entry *log, int bit);
/* The net objective and the validation's sum of infeasibilities of the
 * accepted point. */
void slp_iterlog_set_figures(slp_iterlog_entry *log, double netobj, double suminf);

/* ---- iterlog_routes.cpp: the end of the solve's view (end_route) ----
 * Records 1 .. the log's used count; others are absent. */
void slp_iterlog_print_summary_header(TSLPprob p);
void slp_iterlog_print_record(TSLPprob p, int k);
void slp_iterlog_record_time(TSLPprob p, int k, double t);
/* 1 with record k's validation indices A and R and its KKT figure (-1
 * when not computed); 0 when the record is absent. */
int slp_iterlog_validation_figures(TSLPprob p, int k, double *a, double *rel, double *first);

/* ---- iterlog_banner.cpp ---- */
/* "Minimizing problem using ..." by TSLP_OBJSENSE and TSLP_SOLVERSELECTED.
 * Returns 0. */
int slp_print_solver_banner(TSLPprob p);

/* ---- iterlog_saved.cpp: the saved solution of the extended-criteria check ----
 * block: 3 doubles per SLP variable v = 1..n at 3(v - 1): base value,
 * saved value, saved step bound; then the error cost (3n) and the delta
 * cost (3n + 1); room for 3n + 6. basis: row statuses then column
 * statuses (rows + cols + 1 integers); a first element of -1 means no
 * usable basis. Both blocks belong to the caller's holders; the restore
 * (slp_restore_extended_solution) frees them. */
/* Allocates the blocks when the holder is empty, then writes every
 * variable's base value. 0, or -1 after message 12005. */
int slp_save_extended_base(TSLPprob p, double **block, int **basis);
/* Saves the current solution (values, step bounds, costs, basis). 0, -1
 * after message 12005, or the optimizer's code when the basis cannot be
 * read. */
int slp_save_extended_solution(TSLPprob p, double **block, int **basis);

#endif
