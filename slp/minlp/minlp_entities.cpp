/* minlp_entities.cpp: the optimizer problem's global entities taken into
 * the problem's entity arrays (GEindex, GEtype, GEvalue for entities other
 * than binaries and integers; SOSstart, SOStype, SOSmemb for the sets) and
 * the global and integer flags of their columns. The flags are only ever
 * set. */
#include "minlp.h"

#include <vector>

// Takes a column number from 1 and ignores one out of range, so callers need not check theirs.
static void flag_column(TSLPprob p, int col1, uint32_t flag) {
  slp_col *cols = slp_items<slp_col>(p, A_COLS);
  if (cols && col1 >= 1 && col1 <= slp_ncols(p)) cols[col1].flags |= (int32_t)flag;
}

static int copy_entities(TSLPprob p, int n, const std::vector<char> &type,
                         const std::vector<int> &col, const std::vector<double> &limit) {
  // The first pass flags the columns and counts the entities that are neither binary nor integer,
  // giving the size to grow to; the second stores those entities without gaps. Types B, I, P give
  // c = 1, and the third entity goes to slot 1.
  int c = 0;
  for (int i = 1; i <= n; ++i) {
    flag_column(p, col[(size_t)i] + 1, MN_COL_GLOBAL);
    if (type[(size_t)i] == 'B' || type[(size_t)i] == 'I')
      flag_column(p, col[(size_t)i] + 1, MN_COL_INTEGER);
    else
      ++c;
  }
  TSLPdim &d = p->dims[MN_D_ENTITIES];
  if (c) {
    if (int rc = slp_grow_to(p, MN_D_ENTITIES, (unsigned)c + 2)) return rc;
    int k = 0;
    for (int i = 1; i <= n; ++i) {
      if (type[(size_t)i] == 'B' || type[(size_t)i] == 'I') continue;
      ++k;
      slp_items<char>(p, A_GETYPE)[k] = type[(size_t)i];
      slp_items<double>(p, A_GEVALUE)[k] = limit[(size_t)i];
      slp_items<int32_t>(p, A_GEINDEX)[k] = col[(size_t)i] + 1;
    }
  }
  // Set even when c is 0, so that the entity list then reads as empty.
  d.used = (unsigned)c;
  return 0;
}

static int copy_sets(TSLPprob p, int s, int m, const std::vector<char> &settype,
                     const std::vector<int> &start, const std::vector<int> &memb) {
  if (!s) return 0;
  if (int rc = slp_grow_to(p, MN_D_SETS, (unsigned)s + 2)) return rc;
  if (int rc = slp_grow_to(p, MN_D_SETMEMBERS, (unsigned)m + 2)) return rc;
  for (int i = 1; i <= s; ++i) {
    // Starts and members are turned from 0-based to 1-based. The extra start after the last set
    // closes it, so set i runs from its start to the next start minus 1: starts 0, 2, 5 become 1,
    // 3, 6, and set 2 holds members 3 to 5.
    slp_items<int32_t>(p, A_SOSSTART)[i] = start[(size_t)i] + 1;
    slp_items<char>(p, A_SOSTYPE)[i] = settype[(size_t)i];
  }
  slp_items<int32_t>(p, A_SOSSTART)[s + 1] = start[(size_t)s + 1] + 1;
  for (int k = 1; k <= m; ++k) {
    slp_items<int32_t>(p, A_SOSMEMB)[k] = memb[(size_t)k] + 1;
    // Membership in a set makes a column global but not integer.
    flag_column(p, memb[(size_t)k] + 1, MN_COL_GLOBAL);
  }
  p->dims[MN_D_SETS].used = (unsigned)s;
  p->dims[MN_D_SETMEMBERS].used = (unsigned)m;
  return 0;
}

int slp_minlp_load_global_entities(TSLPprob p) {
  // The old arrays go first, so a repeated load does not keep entities or sets the problem no
  // longer has.
  for (int d : {MN_D_ENTITIES, MN_D_SETS, MN_D_SETMEMBERS})
    if (int rc = slp_free_arrays(p, &p->dims[d])) return rc;
  TRNSprob o = slp_opt(p);
  int n = 0, s = 0, m = 0;
  if (int rc = slp_minlp_getint(p, o, MA_MIPENTS, &n)) return rc;
  if (int rc = slp_minlp_getint(p, o, MA_SETS, &s)) return rc;
  if (int rc = slp_minlp_getint(p, o, MA_SETMEMBERS, &m)) return rc;
  std::vector<int> col, memb, start;
  std::vector<char> type, settype;
  std::vector<double> limit;
  // One slot is added in front for counting from 1, and start has another for the closing entry.
  try {
    col.assign((size_t)n + 1, 0), type.assign((size_t)n + 1, 0), limit.assign((size_t)n + 1, 0);
    memb.assign((size_t)m + 1, 0), settype.assign((size_t)s + 1, 0);
    start.assign((size_t)s + 2, 0);
  } catch (...) {
    slp_report(p, 12005);
    return -1;
  }
  int ne = 0, ns = 0;
  // Passing the address of element 1 makes the call fill the vectors from index 1. The reference
  // values are not requested. The copies below use the counts read from the attributes, the same
  // ones that sized the vectors.
  if (int rc = slp_counted_TRNSgetglobal(p, o, &ne, &ns, &type[1], &col[1], &limit[1],
                                         &settype[1], &start[1], &memb[1], nullptr))
    return rc;
  if (int rc = copy_entities(p, n, type, col, limit)) return rc;
  return copy_sets(p, s, m, settype, start, memb);
}
