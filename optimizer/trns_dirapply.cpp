/* trns_dirapply.cpp: directives in the CBC search.
 *
 * Directives: every object of an entity (the integer object of a column,
 * its lot-size object, the object of a set) takes the entity's priority
 * (smaller first, as in CBC) and preferred way; an integer column with a
 * directive gets a dynamic pseudo-cost object seeded with the given up and
 * down costs. Sets take priority and way; CBC's set objects have no
 * pseudo-costs to seed. Branch directions of TRNSloadbranchdirs set the
 * preferred way of their entity's objects; a continuous column named
 * there has no object and is left alone.
 *
 * Delayed rows and model cuts stay ordinary rows of the search's LP, so
 * the optimum is that of the full problem. (Leaving delayed rows out and
 * handing them back from a cut generator at integer points was tried:
 * CBC 2.10 dropped such cuts at an integral root and declared feasible
 * problems infeasible, so the rows are kept.) */
#include "trns_dirs.h"

#include "CbcBranchLotsize.hpp"
#include "CbcModel.hpp"
#include "CbcSOS.hpp"
#include "CbcSimpleInteger.hpp"
#include "CbcSimpleIntegerDynamicPseudoCost.hpp"

#include <cmath>
#include <cstring>
#include <map>

/* The entity an object stands for: a column's number, -(s+1) for set s. */
static bool trns_object_entity(CbcObject *obj, int *ent) {
  if (auto *sos = dynamic_cast<CbcSOS *>(obj)) {
    *ent = -(sos->id() + 1);
    return true;
  }
  if (auto *si = dynamic_cast<CbcSimpleInteger *>(obj)) {
    *ent = si->columnNumber();
    return true;
  }
  if (auto *lot = dynamic_cast<CbcLotsize *>(obj)) {
    *ent = lot->columnNumber();
    return true;
  }
  return false;
}

static int trns_way(char dir) { return dir == 'U' ? 1 : dir == 'D' ? -1 : 0; }

/* A seeded dynamic pseudo-cost object in place of a plain integer one. */
static CbcObject *trns_seeded_object(CbcModel &model, CbcSimpleInteger *si,
                                     const TrnsDirEntry &e) {
  double dn = std::max(e.dnpc, 1e-12), up = std::max(e.uppc, 1e-12);
  auto *obj = new CbcSimpleIntegerDynamicPseudoCost(&model, si->columnNumber(), dn, up);
  obj->setPosition(si->position());
  return obj;
}

static void trns_apply_entries(TRNSprob p, CbcModel &model) {
  const TrnsDirs &d = *p->dirs;
  std::map<int, const TrnsDirEntry *> byEnt;
  for (const TrnsDirEntry &e : d.entries) byEnt[e.ent] = &e;
  std::map<int, int> branchWay;
  for (size_t k = 0; k < d.branchEnts.size(); ++k) branchWay[d.branchEnts[k]] = d.branchWays[k];
  OsiObject **objs = model.objects();
  for (int k = 0; k < model.numberObjects(); ++k) {
    auto *obj = dynamic_cast<CbcObject *>(objs[k]);
    int ent;
    if (!obj || !trns_object_entity(obj, &ent)) continue;
    auto bw = branchWay.find(ent);
    if (bw != branchWay.end() && bw->second) obj->setPreferredWay(bw->second);
    auto it = byEnt.find(ent);
    if (it == byEnt.end()) continue;
    const TrnsDirEntry &e = *it->second;
    auto *si = dynamic_cast<CbcSimpleInteger *>(obj);
    if (si && !dynamic_cast<CbcSimpleIntegerDynamicPseudoCost *>(obj)) {
      CbcObject *seeded = trns_seeded_object(model, si, e);
      seeded->setPreferredWay(obj->preferredWay());
      delete objs[k];
      objs[k] = seeded;
      obj = seeded;
    }
    obj->setPriority(e.prio);
    if (e.dir != 'N') obj->setPreferredWay(trns_way(e.dir));
  }
}

void trns_dirs_apply(TRNSprob p, CbcModel &model) {
  if (!p->dirs) return;
  if (!p->dirs->entries.empty() || !p->dirs->branchEnts.empty()) trns_apply_entries(p, model);
}
