/* multistart.h: multistart. One problem is solved several times, each
 * time on a worker copy with different settings (a job), and the best
 * result is kept. The job pool lives in the problem object as a stack of
 * entries: a job is its settings (initial values of columns, integer and
 * double controls) closed by a job-start entry that carries the job's
 * name and the caller's job data. The run solves the jobs as tasks of the
 * optimizer's task queue and installs the winner in the main problem. */
#ifndef SLP_MULTISTART_H
#define SLP_MULTISTART_H

#include "slp_internal.h"

#include <cstdint>

/* Codes of the controls and attributes read and written here. */
enum {
  MS_ITER = 12001, MS_STATUS = 12002, MS_EQUALSCOLUMN = 12013, MS_ERRORTRAP = 12027,
  MS_KEEPBESTITER = 12042, MS_NLPSTATUS = 12044, MS_STATE = 12062, MS_SOLVERSELECTED = 12075,
  MS_JOBID = 12081, MS_MSJOBS = 12082, MS_MSSTATUS = 12085, MS_OBJSENSE = 12146,
  MS_OPTTIME = 12147, MS_VALIDATIONTOL_A = 12165, MS_VALIDATIONTOL_R = 12166,
  MS_VALIDATIONINDEX_A = 12167, MS_VALIDATIONINDEX_R = 12168, MS_OBJVAL = 12179,
  MS_ECFTOL_A = 12189, MS_ECFTOL_R = 12190, MS_MSMAXBOUNDRANGE = 12204, MS_LOG = 12316,
  MS_SOLVER = 12352, MS_MULTISTART = 12362, MS_MULTISTART_THREADS = 12363,
  MS_MULTISTART_MAXSOLVES = 12364, MS_MULTISTART_MAXTIME = 12365, MS_MAXTIME = 12366,
  MS_MULTISTART_LOG = 12395, MS_MULTISTART_SEED = 12396, MS_MULTISTART_POOLSIZE = 12397,
  MS_DETERMINISTIC = 12399, MS_THREADS = 12406, MS_XTIME = 12703
};
/* Optimizer identifiers used here. */
enum {
  MS_TRNS_OUTPUTLOG = 8035, MS_TRNS_THREADS = 8278, MS_TRNS_LPSTATUS = 1010,
  MS_TRNS_MIPSTATUS = 1011, MS_TRNS_ENTITIES = 1032, MS_TRNS_CORES = 1260
};

/* Kinds of pool entries. */
enum { MS_JOB_START = 0, MS_INITIAL_VALUE = 1, MS_INT_CONTROL = 2, MS_DBL_CONTROL = 3 };

/* One pool entry (16 bytes, element of the MSstack array, 1-based). */
struct slp_ms_item {
  int32_t kind;
  int32_t index;   /* name position, column from 1, or control code */
  union {
    void *data;    /* job start: the caller's job data */
    int32_t ivalue;
    double dvalue;
    unsigned char raw[8];
  } value;
};
static_assert(sizeof(slp_ms_item) == 16, "multistart pool entry");

/* The custom settings of a job or a preset (columns from 0). */
struct slp_ms_settings {
  int nivs = 0;
  const int *cols = nullptr;
  const double *values = nullptr;
  int nint = 0;
  const int *icodes = nullptr;
  const int *ivalues = nullptr;
  int ndbl = 0;
  const int *dcodes = nullptr;
  const double *dvalues = nullptr;
};

/* ---- ms_random.cpp: the multistart random draw ---- */
/* One hash step on a state (0 taken as 666): a number in [0, 1]. */
double slp_ms_draw(uint32_t *state);
/* A draw on the problem's TSLP_MULTISTART_SEED, which it advances. */
double slp_ms_random(TSLPprob p);

/* ---- ms_pool.cpp: the job pool ---- */
slp_ms_item *slp_ms_items(TSLPprob p);
int slp_ms_used(TSLPprob p);
/* appends one prepared entry; a job start is first named; no lock */
int slp_ms_addcontrol(TSLPprob p, slp_ms_item *entry, const char *name);
/* appends the custom settings as entries, no job start; no lock */
int slp_ms_add_custom_items(TSLPprob p, const slp_ms_settings &s);
int slp_msaddjob(TSLPprob p, const char *description, const slp_ms_settings &s, void *data);
int slp_msclear(TSLPprob p);
/* the console's single entries: code 0 closes the job with desc */
int slp_ms_console_addcontrol(TSLPprob p, const char *desc, int code, int isint, int ivalue,
                              double dvalue);
int slp_ms_job_count(TSLPprob p);
/* empties the pool: used count, TSLP_MSJOBS and the name list */
void slp_ms_empty_pool(TSLPprob p);

/* ---- ms_presets.cpp: presets ---- */
int slp_msaddcustompreset(TSLPprob p, int preset, int count, const slp_ms_settings &s,
                          void *data);
int slp_ms_console_addpreset(TSLPprob p, const char *desc, int preset, int count, void *data);

/* ---- ms_run.cpp, ms_tasks.cpp: the run on the task queue ---- */
int slp_ms_run(TSLPprob p);

#endif
