/* minlp_tree.cpp: the tree strategies ("SLP within MIP", "Root MIP driven
 * SLP within MIP"). They need the optimizer's node callbacks; until those
 * are there the search refuses them with a clear error. */
#include "minlp.h"

int slp_minlp_tree_search(TSLPprob p) {
  ts_printf(p, "4Tarnel-SLP error: the tree search of the mixed-integer search is not yet "
               "available in this library; set TSLP_MIPALGORITHM bit 0x400 (SLP then MIP) "
               "or 0x200 (MIP within SLP)");
  return SLP_ERR_CHECK;
}
