/* trns_dirs.h: the branching directives and special rows of a problem,
 * kept from TRNSloaddirs and its companions until the next load, and the
 * hook that hands them to a CBC model before its search. */
#ifndef TRNS_DIRS_H
#define TRNS_DIRS_H

#include "trns_internal.h"

#include <string>
#include <vector>

class CbcModel;

#define TRNS_DIR_DEFAULT_PRIO 500

/* One entity's directive: entity e >= 0 a column, e < 0 the set -(e+1). */
struct TrnsDirEntry {
  int ent;
  int prio;
  char dir;        /* 'U', 'D' or 'N' */
  double uppc, dnpc;
};

struct TrnsDirs {
  std::vector<TrnsDirEntry> entries;
  std::vector<int> branchEnts;   /* TRNSloadbranchdirs, in given order */
  std::vector<int> branchWays;   /* 1 up, -1 down, 0 none */
  std::vector<int> modelcuts;
  std::vector<int> delayed;
  bool empty() const {
    return entries.empty() && branchEnts.empty() && modelcuts.empty() && delayed.empty();
  }
};

/* trns_dirs.cpp: the record of p, made on first use (dropped by a load
 * and by destruction, copied with the problem: trns_internal.h). */
TrnsDirs &trns_dirs_of(TRNSprob p);
/* Replaces p's directives (all kinds) with d. */
void trns_dirs_replace(TRNSprob p, const TrnsDirs &d);
/* Checks an entity number against the loaded problem. */
bool trns_dirs_valid_entity(const TRNSprob p, int ent);

/* trns_dirapply.cpp: trns_dirs_apply (declared in trns_internal.h) puts
 * priorities, preferred ways and pseudo-costs onto the model's objects;
 * model cuts and delayed rows stay ordinary rows of the search. */

/* trns_dirfile.cpp: a directive file's text into directives of p's
 * problem (names looked up there); 0 or TRNS_ERR_FORMAT with *err. */
int trns_parse_dirs(const TRNSprob p, const char *text, size_t len, TrnsDirs *d,
                    std::string *err);
std::string trns_format_dirs(const TRNSprob p, const TrnsDirs &d);

#endif
