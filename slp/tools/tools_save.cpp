/* tools_save.cpp: iteration saves. Before each solve of a linearization
 * the optimizer's time limit is cut to what is left of the SLP limit;
 * every TSLP_AUTOSAVE-th iteration the LP is written to
 * <name>_ID<n>_iter<k>.mat and its basis to .bss (inside the mixed-integer
 * search with the save number in four digits and the node), so that the LP
 * of an iteration can be re-solved outside the loop. The save number is
 * one counter per process, so problems saving at the same time on
 * different threads never share a file name. */
#include "tools.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

std::atomic<int> tl_saves{0};
const int TL_NAMELEN = 1536;

/* The file name of save number id with the given extension ("mat",
 * "bss"); 0 or the code of the failing name query. */
int tl_file_name(TSLPprob p, TRNSprob o, bool inmip, int id, const char *ext, char *out) {
  char name[TL_NAMELEN], full[TL_NAMELEN + 64];
  int len = 0;
  name[0] = 0;
  if (int rc = slp_trns(p, TRNSgetprobname(o, name, (int)sizeof name, &len))) return rc;
  int iter = slp_ia(p, TL_ITER);
  if (inmip) {
    int node = 0;
    slp_trns(p, slp_tools_ops().current_node(p, o, &node));
    snprintf(full, sizeof full, "%s_ID%.4i_node%i_iter%i.%s", name, id, node, iter, ext);
  } else {
    snprintf(full, sizeof full, "%s_ID%i_iter%i.%s", name, id, iter, ext);
  }
  /* a name longer than the field is cut, as the problem's name is */
  size_t kept = strnlen(full, TL_NAMELEN - 1);
  memcpy(out, full, kept);
  out[kept] = 0;
  return 0;
}

}  // namespace

int slp_save_counter() { return tl_saves.load(); }

int slp_observer_save_iteration(TSLPprob p, int secondary) {
  slp_tools_services &ops = slp_tools_ops();
  TRNSprob mip = ops.secondary(p);
  TRNSprob o = secondary ? mip : (TRNSprob)p->trns;
  if (!o) return SLP_ERR_CHECK;   /* no such problem: nothing to limit or save */
  ops.time_limit(p, o);
  int every = slp_ic(p, TL_AUTOSAVE);
  if (every == 0 || slp_ia(p, TL_ITER) % every != 0) return 0;
  int id = ++tl_saves;
  unsigned analyze = (unsigned)slp_ic(p, TL_ANALYZE);
  char file[TL_NAMELEN];
  if (analyze & TL_AN_SAVEMATRIX) {
    if (int rc = tl_file_name(p, o, mip != nullptr, id, "mat", file)) return rc;
    slp_trns(p, TRNSsetintcontrol(o, TL_O_WRITEEXACT, 1));
    slp_trns(p, TRNSsetdblcontrol(o, TL_O_OUTPUTTOL, 0.0));
    slp_trns(p, TRNSwriteprob(o, file, ""));
    ts_printf(p, "1Iteration saved as: %s\n", file);
  }
  if (analyze & TL_AN_SAVEBASIS) {
    if (int rc = tl_file_name(p, o, mip != nullptr, id, "bss", file)) return rc;
    return slp_trns(p, TRNSwritebasis(o, file, "n"));
  }
  return 0;
}
