/* trns_attrib.cpp: values of the attributes, computed from the loaded
 * matrix and the results of the last optimisation. Presolve is internal,
 * so the original and the current sizes are the same, except inside the
 * presolve callback, where the current sizes are the presolved form's;
 * the presolve state only says whether a problem and an LP solution are
 * at hand.
 * Attributes without a meaning in this library read as zero. */
#include <algorithm>
#include <sched.h>
#include <thread>

#include "trns_dirs.h"
#include "trns_indic.h"
#include "trns_internal.h"
#include "trns_search.h"

/* The processors this process may run on, from its affinity mask (a
 * process started under taskset, or in a container given some of the
 * machine's cores, runs on fewer than the machine has); asked at every
 * call, one system call without a file read, so that a mask changed
 * since is seen. The machine's count when the mask cannot be read. */
int trns_cores_detected() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, (int)std::thread::hardware_concurrency());
}

/* Names have no fixed length here: the name length (in units of 8
 * characters, at least 1) is that of the longest row or column name. */
static int trns_name_units(TRNSprob p) {
  size_t longest = 0;
  for (int k = 0; k < p->m.nrows; ++k) longest = std::max(longest, trns_name(p, 1, k).size());
  for (int k = 0; k < p->m.ncols; ++k) longest = std::max(longest, trns_name(p, 2, k).size());
  return std::max(1, (int)((longest + 7) / 8));
}

int trns_attr_int(TRNSprob p, int id, int *v) {
  if (trns_search_attr(p, id, v)) return 0;  /* the node inside search callbacks */
  if (trns_qpsearch_attr(p, id, v)) return 0;
  const TrnsMatrix &m = p->m;
  const TrnsMatrix &orig = p->original ? *p->original : p->m;
  switch (id) {
    case 1001: *v = m.nrows; break;
    case 1124: *v = orig.nrows; break;
    case 1018: *v = m.ncols; break;
    case 1214: *v = orig.ncols; break;
    case 1004: *v = m.nsets(); break;
    case 1194: *v = orig.nsets(); break;
    case 1005: *v = (int)m.setcol.size(); break;
    case 1006: *v = (int)m.value.size(); break;
    case 1007: *v = trns_primal_infeasibilities(p); break;
    case 1009: *v = p->iterations; break;
    case 5001: *v = p->bariter; break;
    case 1010: *v = p->lpstatus; break;
    case 1011: *v = p->mipstatus; break;
    case 1013: *v = p->nodes; break;
    case 1017: *v = p->mipsols; break;
    case 1023: *v = p->lasterr; break;
    case 1026:
      *v = (p->loaded ? TRNS_PS_LOADED : 0) | (p->lpsolAvail ? TRNS_PS_SOLUTION : 0);
      break;
    case 1028: *v = trns_name_units(p); break;
    case 1030: *v = (int)m.qval.size(); break;
    case 1232: *v = (int)orig.qcval.size(); break;  /* elements of quadratic rows */
    case 1032: *v = m.nents(); break;
    case 1047: *v = p->lpalg; break;
    case 1179: *v = p->stopStatus; break;
    case 1260: *v = trns_cores_detected(); break;
    case 1284: *v = -1; break; /* presolve never reports an infeasible entry */
    case 1031: case 1238: return trns_iis_attr(p, id, v);
    case 1064: *v = p->dirs ? (int)p->dirs->modelcuts.size() : 0; break;
    case 1066: *v = p->dirs ? (int)p->dirs->delayed.size() : 0; break;
    case 1254: *v = trns_indic_count(p); break;
    default: *v = 0; break;
  }
  return 0;
}

int trns_attr_dbl(TRNSprob p, int id, double *v) {
  switch (id) {
    case 2001: *v = p->lpobj; break;
    case 2002: *v = trns_sum_primal_infeasibilities(p); break;
    case 2003: *v = p->mipobj; break;
    case 2004: *v = p->bestbound; break;
    case 2006:
      /* the incumbent: the running search keeps the problem's figure up to
         date (the own branch and bound answers before this, trns_tree.cpp) */
      *v = p->mipsolAvail ? p->mipobj : p->sense * 1e40;
      break;
    case 2009: *v = p->branchEstimate; break;
    case 2079: *v = p->pdIntegral; break;
    case 2005: *v = p->m.objrhs; break;
    case 2008: *v = p->sense; break;
    default: *v = 0; break;
  }
  return 0;
}

int trns_attr_str(TRNSprob p, int id, std::string *v) {
  *v = id == 3001 ? p->name : std::string();
  return 0;
}
