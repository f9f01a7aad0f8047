/* trns_revise.h: the part of the trns interface that a library keeping its
 * own data beside a problem (the SLP library) needs: change callbacks that
 * every changing entry point fires, structural edits (rows and columns added
 * and deleted, row types), settable attributes, the owner link, name
 * pointers and name lookup, name lists, copies of controls and callbacks,
 * and profiler sections. Include it after (or instead of) trns.h. */
#ifndef TRNS_REVISE_H
#define TRNS_REVISE_H

#include "trns.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A change callback refused the change; nothing was changed. */
#define TRNS_ERR_REFUSED 15

/* The entry point about to change a problem, given to the "if allowed"
 * callback; TRNScf_getfunctionname gives its name. */
#define TRNS_FN_LOADLP       1  /* also the QP, QCQP and global load forms */
#define TRNS_FN_CHGOBJ       2
#define TRNS_FN_CHGOBJSENSE  3
#define TRNS_FN_CHGBOUNDS    4
#define TRNS_FN_ADDNAMES     5
#define TRNS_FN_ADDROWS      6
#define TRNS_FN_ADDCOLS      7
#define TRNS_FN_DELROWS      8
#define TRNS_FN_DELCOLS      9
#define TRNS_FN_CHGROWTYPE  10
#define TRNS_FN_CHGMCOEF    11
#define TRNS_FN_CHGRHS      12
#define TRNS_FN_READPROB    13
#define TRNS_FN_COPYPROB    14
#define TRNS_FN_RESTORE     15
#define TRNS_FN_CHGCOEF     16
#define TRNS_FN_CHGRHSRANGE 17
#define TRNS_FN_ADDQMATRIX  18
#define TRNS_FN_DELQMATRIX  19
/* The name of an entry point ("TRNSchgbounds"); an unknown identifier
 * gives "" and TRNS_ERR_ARG. */
TRNS_API int TRNScf_getfunctionname(int id, const char **name);

/* The seven change callbacks. A message buffer holds 256 characters.
 * - "if allowed" runs before every change with the entry point's
 *   identifier; a non-zero answer refuses the change (the entry point
 *   returns TRNS_ERR_REFUSED, with the message written into the buffer as
 *   its error text, and the problem is unchanged);
 * - rows or columns deleted: runs before the deletion with the sorted
 *   distinct 0-based indices; a non-zero answer refuses it the same way;
 * - rows or columns added: n rows (columns) were appended; the reason is
 *   null when the library itself calls; a non-zero answer makes the entry
 *   point return TRNS_ERR_REFUSED although the rows (columns) stay;
 * - reset: the problem was replaced; names: names were changed. */
typedef int (*TRNScbifallowchange)(TRNSprob p, void *data, int func, char *msg);
typedef int (*TRNScbaddrows)(TRNSprob p, void *data, int n, const char *reason);
typedef int (*TRNScbaddcols)(TRNSprob p, void *data, int n, const char *reason);
typedef int (*TRNScbdelrows)(TRNSprob p, void *data, int n, const int *rows, char *msg);
typedef int (*TRNScbdelcols)(TRNSprob p, void *data, int n, const int *cols, char *msg);
typedef int (*TRNScbresetprob)(TRNSprob p, void *data);
typedef int (*TRNScbnameschanged)(TRNSprob p, void *data);

/* Each setter replaces its callback; a null function removes it. */
TRNS_API int TRNSsetcbrevisemodule_ifallowchange(TRNSprob p, TRNScbifallowchange f, void *data);
TRNS_API int TRNSsetcbrevisemodule_addrows(TRNSprob p, TRNScbaddrows f, void *data);
TRNS_API int TRNSsetcbrevisemodule_addcols(TRNSprob p, TRNScbaddcols f, void *data);
TRNS_API int TRNSsetcbrevisemodule_delrows(TRNSprob p, TRNScbdelrows f, void *data);
TRNS_API int TRNSsetcbrevisemodule_delcols(TRNSprob p, TRNScbdelcols f, void *data);
TRNS_API int TRNSsetcbrevisemodule_resetprob(TRNSprob p, TRNScbresetprob f, void *data);
TRNS_API int TRNSsetcbrevisemodule_nameschanged(TRNSprob p, TRNScbnameschanged f, void *data);
/* Reads the first message callback (null, null when none). */
TRNS_API int TRNSgetcbmessage(TRNSprob p, TRNScbmessage *f, void **data);

/* Structural edits. Rows: types N L G E R, right-hand sides, ranges (may
 * be null), and their coefficients by row (start[n] entries, columns and
 * values). Columns: objective, coefficients by column (rows and values),
 * bounds. Deletion lists may be in any order; repeats count once. The
 * problem must have no quadratic constraints, sets or entities on the
 * columns deleted. */
TRNS_API int TRNSaddrows(TRNSprob p, int n, int nz, const char *type, const double *rhs,
                         const double *range, const int *start, const int *cols,
                         const double *vals);
TRNS_API int TRNSaddcols(TRNSprob p, int n, int nz, const double *obj, const int *start,
                         const int *rows, const double *vals, const double *lb,
                         const double *ub);
TRNS_API int TRNSdelrows(TRNSprob p, int n, const int *rows);
TRNS_API int TRNSdelcols(TRNSprob p, int n, const int *cols);
TRNS_API int TRNSchgrowtype(TRNSprob p, int n, const int *rows, const char *type);

/* Single matrix entries set (the columns are read by TRNSgetcols below);
 * an entry set to 0 (or below the matrix tolerance 7001) leaves the
 * matrix. */
TRNS_API int TRNSchgmcoef(TRNSprob p, int n, const int *rows, const int *cols,
                          const double *vals);
/* Right-hand sides of rows set; a range row keeps its range. */
TRNS_API int TRNSchgrhs(TRNSprob p, int n, const int *rows, const double *vals);
/* One matrix entry set, as TRNSchgmcoef. */
TRNS_API int TRNSchgcoef(TRNSprob p, int row, int col, double value);
/* Ranges of rows set (|value| is the width): an L row b becomes b-|r|..b,
 * a G row b..b+|r|, an E row b..b+r (r > 0) or b+r..b; a range row keeps
 * its upper end; a free row is left as it is. */
TRNS_API int TRNSchgrhsrange(TRNSprob p, int n, const int *rows, const double *vals);

/* Settable integer attributes: only TRNS_SLPCHANGED (1264), a mark that
 * an owner library sets when it has changed its own data (0 at creation). */
#define TRNS_SLPCHANGED 1264
/* Also settable: the owner library's numbers of formulas, coefficients and
 * variables, for the owner's own use (0 at creation). */
#define TRNS_SLPFORMULAS 1265
#define TRNS_SLPCOEFS 1266
#define TRNS_SLPVARS 1267
TRNS_API int TRNSsetintattrib(TRNSprob p, int id, int value);
/* LP status (1010) may also be set, to 1..8: a caller that loaded a
 * solution of its own (TRNSloadlpsol) declares it optimal that way. */

/* The iterate the last barrier run ended with, whether or not crossover
 * followed; *status 1 when one is kept, 0 otherwise (arrays untouched). */
TRNS_API int TRNSgetlastbarsol(TRNSprob p, double *x, double *slack, double *dual,
                               double *dj, int *status);
/* Loads a solution as the LP solution (x required; slack from x when
 * null, dual and dj 0 when null). *status 0 when taken. */
TRNS_API int TRNSloadlpsol(TRNSprob p, const double *x, const double *slack,
                           const double *dual, const double *dj, int *status);
/* Rescales the problem before the next solve, by control SCALING (8010:
 * 0 none, otherwise CLP's automatic scaling). Explicit scale factors are
 * not supported: both arrays must be null. */
TRNS_API int TRNSscale(TRNSprob p, const int *rowscale, const int *colscale);

/* The owner link: the SLP problem that keeps its data beside this problem. */
TRNS_API int TRNSsetTSLPproblem(TRNSprob p, void *owner);
TRNS_API int TRNSgetTSLPproblem(TRNSprob p, void **owner);

/* Names. Kinds as TRNSgetnames: 1 rows, 2 columns, 3 sets. The pointer is
 * the library's own copy, valid until the names or the problem change. An
 * unknown name gives index -1 and result 0. */
TRNS_API int TRNSgetnamepointer(TRNSprob p, int type, const char **name, int index);
TRNS_API int TRNSgetindex(TRNSprob p, int type, const char *name, int *index);

/* Copies between problems: controls; the message, log and search callbacks
 * (the change callbacks stay with their problem). */
TRNS_API int TRNScopycontrols(TRNSprob dest, TRNSprob src);
TRNS_API int TRNScopycallbacks(TRNSprob dest, TRNSprob src);

/* Name lists: an ordered list of names of its own, with lookup. Indices
 * are 0-based; names in buffers are separated by zero bytes. */
typedef struct trns_nml_s *TRNSnamelist;
TRNS_API int TRNS_nml_create(TRNSnamelist *nml);
TRNS_API int TRNS_nml_destroy(TRNSnamelist nml);
TRNS_API int TRNS_nml_getnamecount(TRNSnamelist nml, int *count);
TRNS_API int TRNS_nml_addnames(TRNSnamelist nml, const char *names, int first, int last);
TRNS_API int TRNS_nml_removenames(TRNSnamelist nml, int first, int last);
TRNS_API int TRNS_nml_getnames(TRNSnamelist nml, int pad, char *buf, int size, int *len,
                               int first, int last);
TRNS_API int TRNS_nml_findname(TRNSnamelist nml, const char *name, int *index);
TRNS_API int TRNS_nml_copynames(TRNSnamelist dest, TRNSnamelist src);

/* Profiler sections: start/stop time a numbered section of a problem at a
 * level; in/out time a function id. A stop without start is an error.
 * TRNSprofiler_get reads a section's completed count and seconds. */
TRNS_API int TRNSprofiler_start(TRNSprob p, int section, int level);
TRNS_API int TRNSprofiler_stop(TRNSprob p, int section, int level);
TRNS_API int TRNSprofilein(TRNSprob p, int level, int id);
TRNS_API int TRNSprofileout(TRNSprob p, int level, int id);
TRNS_API int TRNSprofiler_get(TRNSprob p, int section, int *count, double *seconds);
/* The same for sections named by a text (such as one per function
 * instance); the names are kept apart from the numbered sections. */
TRNS_API int TRNSprofiler_startnamed(TRNSprob p, const char *name, int level);
TRNS_API int TRNSprofiler_stopnamed(TRNSprob p, const char *name, int level);
TRNS_API int TRNSprofiler_getnamed(TRNSprob p, const char *name, int *count, double *seconds);

/* What the SLP solve asks before it solves (trns_slpsolve.cpp): the tuner
 * (no tuning trials are run here; the controls stay as they are) and the
 * convexity of the loaded problem (*convex 1 convex, 0 not convex). */
TRNS_API int TRNStune(TRNSprob p, const char *flags);
TRNS_API int TRNScheckproblemconvex(TRNSprob p, int *convex);

/* Weighted repair (trns.h) with a callback around the solve of the relaxed
 * problem: phase 1 before it, 2 after it; the callback is given the
 * relaxed problem, so that a basis can be loaded into it and read back
 * (trns_repair.cpp). Non-zero stops the repair with status 3. Phase
 * letters 'r' and 's' (also for TRNSrepairweightedinfeas) stop after the
 * least weighted violation, like 'n'. */
typedef int (*TRNScbrepair)(TRNSprob p, void *data, int phase);
TRNS_API int TRNSrepairweightedinfeasboundscb(
    TRNSprob p, int *status, const double *lrp, const double *grp, const double *lbp,
    const double *ubp, const double *lrb, const double *grb, const double *lbb,
    const double *ubb, char phase2, double delta, const char *flags, TRNScbrepair cb,
    void *data);

/* Quadratic parts as triplets of TRNSgetqrowqmatrixtriplets (x'Qx form; for
 * row -1, the objective, half of each loaded coefficient): added to (terms
 * on the same pair summed) or deleted as a whole, for the objective or a
 * row (trns_qobjedit.cpp). TRNSchgmqobj sets coefficients of the quadratic
 * objective in its loaded form (Q of 1/2 x'Qx, a pair once; 0 removes). */
TRNS_API int TRNSaddqmatrix(TRNSprob p, int row, int n, const int *col1, const int *col2,
                            const double *value);
TRNS_API int TRNSdelqmatrix(TRNSprob p, int row);
TRNS_API int TRNSchgmqobj(TRNSprob p, int n, const int *col1, const int *col2,
                          const double *value);
/* Whether sense * x'Qx of the triplets (x'Qx form, either order, repeats
 * summed) is convex: *result 0 convex, 1 not (trns_qcqp.cpp). Rows with
 * quadratic parts: "<=" rows convex, ">=" rows concave, or second-order
 * cones sum a_i x_i^2 - b z^2 <= 0 with z of one sign, no linear part and
 * right-hand side 0; equality and range rows none. */
TRNS_API int TRNScheckqconvexity(TRNSprob p, int n, const int *col1, const int *col2,
                                 const double *value, int sense, int *result);

/* What the SLP library reads beyond the LP/MIP interface
 * (trns_slpops.cpp, trns_controls.cpp). Coefficient slices: start has one
 * entry per column or row plus one, size is the room of index and value;
 * null arrays give the count only. */
TRNS_API int TRNSgetcols(TRNSprob p, int *start, int *index, double *value, int size, int *nz,
                         int first, int last);
TRNS_API int TRNSgetrows(TRNSprob p, int *start, int *index, double *value, int size, int *nz,
                         int first, int last);
TRNS_API int TRNSgetqrowqmatrixtriplets(TRNSprob p, int row, int *nz, int *col1, int *col2,
                                        double *value);
/* One matrix entry, 0 when there is none. */
TRNS_API int TRNSgetcoef(TRNSprob p, int row, int col, double *value);
/* What the problem writers read (trns_fileops.cpp): the quadratic
 * objective column by column (loaded form, each term once, in the column
 * of its smaller index), the global entities and sets, the rows with
 * quadratic terms, and the LP objective value (attribute 2001) set from
 * outside. */
TRNS_API int TRNSgetmqobj(TRNSprob p, int *start, int *colind, double *value, int size, int *nz,
                          int first, int last);
TRNS_API int TRNSgetglobal(TRNSprob p, int *nent, int *nsets, char *enttype, int *entcol,
                           double *limit, char *settype, int *setstart, int *setcol,
                           double *refval);
TRNS_API int TRNSgetqrows(TRNSprob p, int *count, int *rows);
TRNS_API int TRNSsetdblattrib(TRNSprob p, int id, double v);
/* status 0: the control holds its default */
TRNS_API int TRNSgetparamstatus(TRNSprob p, int id, int *status);
/* a control by its name (without prefix), the value as text */
TRNS_API int TRNSsetparam(TRNSprob p, const char *name, const char *value);
TRNS_API double TRNSexp(double x);
TRNS_API double TRNSlog(double x);
TRNS_API double TRNSlog10(double x);
TRNS_API double TRNSpow(double x, double y);
TRNS_API double TRNSsin(double x);
TRNS_API double TRNScos(double x);
TRNS_API double TRNStan(double x);
TRNS_API double TRNSasin(double x);
TRNS_API double TRNSacos(double x);
TRNS_API double TRNSatan(double x);

#ifdef __cplusplus
}
#endif
#endif
