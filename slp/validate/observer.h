/* observer.h: what the SLP loop and the mixed-integer search call at fixed
 * points of a solve: the optimizer's time limit kept inside the SLP time
 * limit, the current point saved into the solution pool, and the tracing
 * of the rows and columns named in TSLP_TRACEMASK. */
#ifndef SLP_OBSERVER_H
#define SLP_OBSERVER_H

#include "validate.h"
#include "trns_pool.h"

enum {
  SLP_O_ITER = 12001, SLP_O_TRNS_MAXTIME = 12059, SLP_O_CASCADE = 12304,
  SLP_O_ANALYZE = 12332, SLP_O_MAXTIME = 12366, SLP_O_TRACEMASKOPS = 12388,
  SLP_O_TRACEMASK = 12472, SLP_O_XTIME = 12703, SLP_O_CLOCKSTART = 12709
};
enum { TRNS_O_MAXTIME = 8020, TRNS_O_LPSTATUS = 1010, TRNS_O_MIPSTATUS = 1011,
       TRNS_O_PRESOLVESTATE = 1026, TRNS_O_PARENTNODE = 1027, TRNS_O_NAMELENGTH = 1028,
       TRNS_O_ORIGINALROWS = 1124, TRNS_O_ORIGINALCOLS = 1214, TRNS_O_CURRENTNODE = 1248 };

/* The solution kinds: 0 none, 1 LP, 2 MIP, 3 cascaded, 4 line search,
 * 5 node entry, 6 node done, 7 heuristics entry, 8 heuristics done. */
int slp_observer_report_iteration(TSLPprob p, int secondary, int point, int mip, int save);
int slp_observer_time_limit(TSLPprob p, TRNSprob o);
int slp_trace_name_matches(const char *pattern, const char *name);
int slp_trace_column_line(TSLPprob p, char *line, int size, int col, const char *name, int kind,
                          const double *x, const double *dj, const double *slack,
                          const double *dual, int ops);
extern const char *const slp_convergence_tag[12];

/* slp_observer_rowreport.cpp: the report on one row (number above 0,
 * 1-based), one column (below 0) or the row or column of that name
 * (number 0). */
int slp_row_report(TSLPprob p, const char *name, int number);
int slp_validaterow(TSLPprob p, int row);                 /* 0-based row */
int slp_validate_console(TSLPprob p, const char *name, int number);

/* What the observer needs of records that other parts own: the problem's
 * clock (seconds; TSLP_XTIME holds its reading at the start of the solve),
 * the incumbent-node field of the mixed-integer search (negative while no
 * integer solution has been accepted), the secondary optimizer problem,
 * and the solution pool (create on demand; 0 or an error code; *pool null
 * when there is none). */
struct slp_observer_services {
  double (*clock)(TSLPprob p);
  int (*incumbent_node)(TSLPprob p);
  TRNSprob (*secondary)(TSLPprob p);
  int (*pool)(TSLPprob p, TRNSmsp *pool);
};
extern slp_observer_services slp_observer;

#endif
