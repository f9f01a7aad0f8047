/* trns_delayed.cpp: directives and delayed rows in the CBC search.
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
 * Delayed rows: their limits are removed from the search's copy of the
 * LP (the row stays, free, so rows keep their numbers) and a cut
 * generator hands back every delayed row that an integer point violates,
 * as a globally valid cut. The solver is marked as needing cuts for
 * integral solutions, and the heuristics, which would judge candidates by
 * the relaxed rows, are removed, so no point violating a delayed row
 * becomes the incumbent and the optimum is that of the full problem. */
#include "trns_dirs.h"

#include "CbcBranchLotsize.hpp"
#include "CbcHeuristic.hpp"
#include "CbcModel.hpp"
#include "CbcSOS.hpp"
#include "CbcSimpleInteger.hpp"
#include "CbcSimpleIntegerDynamicPseudoCost.hpp"
#include "CglCutGenerator.hpp"
#include "CoinFinite.hpp"
#include "OsiAuxInfo.hpp"
#include "OsiCuts.hpp"
#include "OsiRowCut.hpp"
#include "OsiSolverInterface.hpp"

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

/* Hands back the delayed rows an integer point violates. */
class TrnsDelayedRows : public CglCutGenerator {
 public:
  TrnsDelayedRows(const TrnsMatrix &m, const std::vector<int> &rows, double feastol,
                  double inttol)
      : feastol_(feastol), inttol_(inttol) {
    std::vector<std::vector<std::pair<int, double>>> byRow(m.nrows);
    for (int j = 0; j < m.ncols; ++j)
      for (int k = m.start[j]; k < m.start[j + 1]; ++k)
        byRow[m.index[k]].push_back({j, m.value[k]});
    for (int r : rows) {
      Row row;
      trns_row_bounds(m, r, &row.lo, &row.up);
      for (auto &t : byRow[r]) {
        row.cols.push_back(t.first);
        row.vals.push_back(t.second);
      }
      rows_.push_back(row);
    }
  }
  CglCutGenerator *clone() const override { return new TrnsDelayedRows(*this); }
  void generateCuts(const OsiSolverInterface &si, OsiCuts &cs,
                    const CglTreeInfo info = CglTreeInfo()) override {
    (void)info;
    const double *x = si.getColSolution();
    if (!x || !integral(si, x)) return;
    for (const Row &row : rows_) {
      double act = 0;
      for (size_t k = 0; k < row.cols.size(); ++k) act += row.vals[k] * x[row.cols[k]];
      double scale = std::max(1.0, std::fabs(act));
      if (act >= row.lo - feastol_ * scale && act <= row.up + feastol_ * scale) continue;
      OsiRowCut cut;
      cut.setRow((int)row.cols.size(), row.cols.data(), row.vals.data(), false);
      cut.setLb(row.lo);
      cut.setUb(row.up);
      cut.setGloballyValid(true);
      cs.insert(cut);
    }
  }

 private:
  struct Row {
    double lo, up;
    std::vector<int> cols;
    std::vector<double> vals;
  };
  bool integral(const OsiSolverInterface &si, const double *x) const {
    for (int j = 0; j < si.getNumCols(); ++j)
      if (si.isInteger(j) && std::fabs(x[j] - std::floor(x[j] + 0.5)) > inttol_) return false;
    return true;
  }
  std::vector<Row> rows_;
  double feastol_, inttol_;
};

static void trns_drop_heuristics(CbcModel &model) {
  for (int k = 0; k < model.numberHeuristics(); ++k) delete model.heuristic(k);
  model.setNumberHeuristics(0);
}

static void trns_apply_delayed(TRNSprob p, CbcModel &model) {
  const std::vector<int> &rows = p->dirs->delayed;
  OsiSolverInterface *si = model.solver();
  for (int r : rows) si->setRowBounds(r, -COIN_DBL_MAX, COIN_DBL_MAX);
  double inttol = trns_dctl(p, TRNS_MIPTOL);
  TrnsDelayedRows gen(p->m, rows, trns_dctl(p, TRNS_FEASTOL), inttol > 0 ? inttol : 1e-6);
  model.addCutGenerator(&gen, 1, "DelayedRows", true, true);
  OsiBabSolver needsCuts(4);
  si->setAuxiliaryInfo(&needsCuts);
  trns_drop_heuristics(model);
}

void trns_dirs_apply(TRNSprob p, CbcModel &model) {
  if (!p->dirs) return;
  if (!p->dirs->entries.empty() || !p->dirs->branchEnts.empty()) trns_apply_entries(p, model);
  if (!p->dirs->delayed.empty()) trns_apply_delayed(p, model);
}
