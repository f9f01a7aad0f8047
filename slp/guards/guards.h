/* guards.h: the change guards (the seven callbacks the SLP problem
 * registers on its optimizer problem, declared in slp_revise.h), revise
 * files, the problem query and the usage marking of formula objects. */
#ifndef SLP_GUARDS_H
#define SLP_GUARDS_H

#include "slp_revise.h"

#include <vector>

/* Flag bits used while a deletion is checked (cleared on every way out). */
#define GUARD_COL_MARK 0x40000000   /* slp_col.flags: column to be deleted */
#define GUARD_ROW_MARK 0x20000      /* slp_row.status: row to be deleted */
#define GUARD_STATE_AUGMENTED 0x1   /* TSLP_STATE */
#define GUARD_STATE_SYNCED 0x4
#define GUARD_DISABLEAPICHECKS 12355   /* integer control: 1 lets every change through */

/* guard_records.cpp: the record moves shared by the deletion guards */
void guard_message(char *msg, const char *fmt, const char *name);
/* Moves the records of every array of dimension dim: record j goes to
 * j + shift[j] (shift[j] 0 for a deleted one is overwritten later); the
 * records freed at the end are cleared. */
void guard_move_records(TSLPprob p, int dim, int first_arr, int last_arr, const int *shift,
                        int n);
/* The shift table over records 1..count (entry 0 unused): 0 for a marked
 * record, otherwise minus the number of marked records before it; false
 * when it cannot be allocated (12005 reported). */
bool guard_shift_table(TSLPprob p, int count, const std::vector<char> &marked,
                       std::vector<int> &shift);

/* Records behind the optimizer problem (not in step) are brought into
 * step before indices up to need (1-based) are looked at. */
void guard_catch_up(TSLPprob p, int dim, int need);

/* revise_file.cpp */
int slp_revise(TSLPprob p, const char *file);

/* usage.cpp: marks (flag) and counts the objects of the kinds in mask that
 * the formula at token position start uses; index 0 for every object. */
void slp_revise_mark_usage(TSLPprob p, int mask, int index, int start, int flag, int *count);
int slp_getobjectusage(TSLPprob p, int mask, int index, int where, int *count, int *first,
                       int *second);

#endif
