/*
 * Builds the tree of a model's entities, grouped by section and shape, and takes a snapshot of it
 * with the values as text. Variables and constraints belong to a problem, and the runtime answers
 * for the problem that is selected, so the code selects each problem before it asks about its
 * entities. ProblemScope does this for a block and puts the previous selection back, relying on
 * one process-wide record of what was selected last. takeEntitySnapshot loads the model's
 * information, lets buildEntityTree make the items, and then walks them with takeValues, which
 * opens a scope for each problem item.
 */
#include "entity_tree.h"

#include <algorithm>

#include "run_params.h"
#include "trnm_rt.h"
#include "value_text.h"
#include "vlarray.h"
#include "vlintrospect.h"
#include "vllinexp.h"

namespace qen {

// The runtime's type word is split in two: the bits of 0x1F000 give the structure (0x2000 array,
// 0x3000 set, 0x4000 list) and the low twelve bits the element type. Unknown names, a structure
// other than the requested shape and empty collections all count as not present.
bool entityPresent(TRNMmodel *model, const std::string &name, InfoShape shape) {
  if (!model) return false;
  vlcell v;
  v.r = 0;
  int t = TRNMfindident(model, name.c_str(), &v);
  if (!t) return false;
  int kind = t & 0x1F000;
  switch (shape) {
  case ShapeScalar: return kind == 0x1000 || kind == 0;
  case ShapeArray: {
    if (kind != 0x2000 || !v.p) return false;
    int dim = TRNMgetarrdim(v.p);
    if (dim <= 0 || dim > 64 || TRNMgetarrsize(v.p) <= 0) return false;
    // The runtime writes one index per dimension, so the buffer needs exactly that many places;
    // the range check before it keeps the size positive and bounded.
    std::vector<int> indices(static_cast<size_t>(dim));
    return TRNMgetfirstarrentry(v.p, indices.data()) == 0;
  }
  case ShapeSet:
    return kind == 0x3000 && v.p && (TRNMgetsettype(v.p) & 0xFFF) != 0 && TRNMgetsetsize(v.p) > 0;
  case ShapeList: return kind == 0x4000 && v.p && TRNMgetlistsize(v.p) > 0;
  }
  return false;
}

// The answer holds for the problem selected at the time of the call, so callers select it first. A
// collection counts as soon as one element has a column (variables) or a row (constraints) there,
// and the search stops at that element.
bool inCurrentProblem(TRNMmodel *model, const std::string &name, InfoShape shape, bool variable) {
  if (!model) return false;
  vlcell v;
  v.r = 0;
  int t = TRNMfindident(model, name.c_str(), &v);
  if (!t || !v.p) return false;
  auto member = [&](void *p) {
    return p && (variable ? TRNMgetvarnum(model, p) : TRNMgetctrnum(model, p)) >= 0;
  };
  int kind = t & 0x1F000;
  switch (shape) {
  case ShapeScalar: return (kind == 0x1000 || kind == 0) && member(v.p);
  case ShapeArray: {
    if (kind != 0x2000) return false;
    int dim = TRNMgetarrdim(v.p);
    if (dim <= 0 || dim > 64 || TRNMgetarrsize(v.p) <= 0) return false;
    std::vector<int> pos(static_cast<size_t>(dim));
    if (TRNMgetfirstarrtruentry(v.p, pos.data()) != 0) return false;
    // The position already stands on the first entry, so it is tested before the walk moves on;
    // the loop ends when the runtime has no next entry.
    do {
      vlcell e;
      e.r = 0;
      if (TRNMgetarrval(v.p, pos.data(), &e) == 0 && member(e.p)) return true;
    } while (TRNMgetnextarrtruentry(v.p, pos.data()) == 0);
    return false;
  }
  case ShapeSet: {
    if (kind != 0x3000 || (TRNMgetsettype(v.p) & 0xFFF) == 0) return false;
    int n = TRNMgetsetsize(v.p), first = TRNMgetfirstsetndx(v.p);
    // Set elements are addressed from the set's own first index: with first 1 and n 3 the elements
    // 1, 2 and 3 are read.
    for (int k = 0; k < n; ++k) {
      vlcell e;
      e.r = 0;
      if (TRNMgetelsetval(v.p, first + k, &e) && member(e.p)) return true;
    }
    return false;
  }
  case ShapeList: {
    if (kind != 0x4000) return false;
    int type = 0;
    vlcell e;
    e.r = 0;
    // A null position starts the walk, and each returned position is passed back to get the next
    // element.
    for (void *it = TRNMgetnextlistelt(v.p, nullptr, &type, &e); it;
         it = TRNMgetnextlistelt(v.p, it, &type, &e))
      if (member(e.p)) return true;
    return false;
  }
  }
  return false;
}

namespace {
/* the problem the views made current last, and in which model (a model
   without a record has its main problem current) */
struct CurrentProblem {
  TRNMmodel *model = nullptr;
  ProblemData data{nullptr, 0};
};
CurrentProblem &currentProblem() {
  static CurrentProblem c;
  return c;
}

// A null problem stands for the main problem. The record changes only when the runtime accepts the
// selection, so after a refusal it still names the last one that worked.
bool selectProblem(TRNMmodel *model, const ProblemData &data) {
  bool done = data.problem ? TRNMselectprob(model, data.type, static_cast<void **>(data.problem)) == 0
                           : TRNMselectprob(model, 0, nullptr) == 0;
  if (done) currentProblem() = {model, data};
  return done;
}
} // namespace

void forgetCurrentProblem() { currentProblem() = CurrentProblem(); }

ProblemScope::ProblemScope(TRNMmodel *model, const ProblemData &data) : model_(model) {
  if (!model_) return;
  // The record must be read before selectProblem overwrites it. With a scope for one problem open,
  // an inner scope for another saves the first here, and its destructor selects the first again;
  // scopes therefore have to end in reverse order.
  if (currentProblem().model == model_) previous_ = currentProblem().data;
  selected_ = selectProblem(model_, data);
}

ProblemScope::~ProblemScope() {
  // the problem current before this scope, whatever the runtime answers
  if (model_) selectProblem(model_, previous_);
}

// The run's problem is known only by its handle, so each named problem is selected in turn and the
// module parameter, a handle written as text, is parsed and compared. The result with a null
// problem means that no named problem matched, or that the run is the master problem itself.
ProblemData findRunModelProblem(TRNMmodel *model, const ModelInformation &info, void *runProblem,
                                void *masterProblem) {
  ProblemData none{nullptr, 0};
  if (!model || !runProblem || runProblem == masterProblem) return none;
  vldso *dso = TRNMfinddso("vltrns");
  if (!dso) return none;
  for (const auto &p : info.problems) {
    // The scope lives for one pass of the loop, so every continue and the return inside it restore
    // the earlier selection.
    ProblemScope scope(model, p.second);
    if (!scope.selected()) continue;
    int type = 0;
    vlcell c;
    c.r = 0;
    if (TRNMgetdsoparam(model, dso, "trns_problem", &type, &c) != 0) continue;
    if ((type & 0xFFF) != TRNM_TYP_STRING || !c.s || !*c.s) continue;
    uintptr_t handle = 0;
    if (parseProblemParameter(c.s, &handle) && reinterpret_cast<void *>(handle) == runProblem) return p.second;
  }
  return none;
}

namespace {

// Labels and images are both indexed by the shape number that addShapes casts to InfoShape, so the
// three orders must agree.
const char *const kShapeLabels[4] = {"scalars:", "arrays:", "sets:", "lists:"};
const int kShapeImages[4] = {ImageScalars, ImageArrays, ImageSets, ImageLists};

EntityNode label(const std::string &text, int image = ImageSection) {
  EntityNode n;
  n.text = text;
  n.image = image;
  return n;
}

/* The identifiers of one group under their shape labels (made on first
   use); the variables and constraints only with an entry in the current
   problem. */
void addShapes(EntityNode &parent, TRNMmodel *model, const ModelInformation &info, InfoGroup group,
               const std::function<int(const std::string &)> &imageOf, std::vector<std::string> *names) {
  for (int shape = 0; shape < 4; ++shape) {
    EntityNode sub = label(kShapeLabels[shape], kShapeImages[shape]);
    for (const IdInfo &id : info.entities[group][shape]) {
      InfoShape sh = static_cast<InfoShape>(shape);
      // Data only has to exist in the model, while variables and constraints must be in the
      // problem selected by the caller.
      bool shown = group == GroupData ? entityPresent(model, id.name, sh)
                                      : inCurrentProblem(model, id.name, sh, group == GroupVariables);
      if (!shown) continue;
      sub.children.push_back(label(id.name, imageOf(id.name)));
      if (names) names->push_back(id.name);
    }
    // A shape without entries gets no item. takeValues depends on this: it takes an item without
    // children for an identifier.
    if (!sub.children.empty()) parent.children.push_back(std::move(sub));
  }
}

void expandAll(EntityNode &n) {
  n.expanded = true;
  for (EntityNode &c : n.children) expandAll(c);
}

} // namespace

// Sections are added even when empty, in a fixed order. The problems are selected here through the
// runtime directly and not through selectProblem, so the record stays forgotten; selecting the
// main problem at the end makes the runtime agree with it again.
EntityTree buildEntityTree(TRNMmodel *model, const ModelInformation &info,
                           const std::string &modelName,
                           const std::function<int(const std::string &)> &imageOf) {
  // the model's problems are read afresh: its main problem is current
  forgetCurrentProblem();
  EntityTree t;
  t.items.push_back(label("  (" + modelName + ")", ImageNone));

  EntityNode params = label("Parameters");
  for (const IdInfo &p : info.parameters) params.children.push_back(label(p.name, imageOf(p.name)));
  t.items.push_back(std::move(params));

  EntityNode constants = label("Constants");
  for (const IdInfo &c : info.constants) {
    constants.children.push_back(label(c.name, imageOf(c.name)));
    t.names.push_back(c.name);
  }
  t.items.push_back(std::move(constants));

  EntityNode primitives = label("Primitives");
  addShapes(primitives, model, info, GroupData, imageOf, &t.names);
  t.items.push_back(std::move(primitives));

  EntityNode subs = label("Subroutines");
  EntityNode functions = label("functions:"), procedures = label("procedures:");
  for (const IdInfo &s : info.subroutines) {
    // A nonzero code marks a function; procedures share one fixed image instead of asking imageOf.
    if (s.code != 0) functions.children.push_back(label(s.name, imageOf(s.name)));
    else procedures.children.push_back(label(s.name, ImageProcedure));
    t.names.push_back(s.name);
  }
  // each label where its first subroutine comes
  bool functionFirst = !info.subroutines.empty() && info.subroutines.front().code != 0;
  for (int k = 0; k < 2; ++k) {
    // When the first subroutine is a function, the passes give functions, then procedures.
    // Otherwise the comparison is false for k = 0 and true for k = 1, which gives procedures, then
    // functions.
    EntityNode &n = (k == 0) == functionFirst ? functions : procedures;
    if (!n.children.empty()) subs.children.push_back(std::move(n));
  }
  t.items.push_back(std::move(subs));

  EntityNode types = label("User-defined Types");
  for (const IdInfo &ty : info.types) {
    types.children.push_back(label(ty.name, imageOf(ty.name)));
    t.names.push_back(ty.name);
  }
  t.items.push_back(std::move(types));

  EntityNode problems = label("Problems");
  /* each problem made current in turn: its variables and constraints are
     those the runtime gives a column or a row in it */
  auto fillProblem = [&](EntityNode &n, bool isMain) {
    void **ref = static_cast<void **>(n.data.problem);
    /* while the model runs (stopped in the debugger) the runtime selects
       nothing for us, and its selection stays the main problem */
    bool running = model && TRNMisrunmod(model);
    // A named problem that cannot be selected keeps its item but gets no children. The main
    // problem is filled even after a refusal, provided the model is running.
    if (TRNMselectprob(model, isMain ? 0 : n.data.type, isMain ? nullptr : ref) != 0 && !(isMain && running))
      return;
    EntityNode vars = label("Decision Variables"), ctrs = label("Constraints");
    // Only the main problem adds to the name list, so an entity found solely in a named problem
    // appears in the tree but not in the names.
    addShapes(vars, model, info, GroupVariables, imageOf, isMain ? &t.names : nullptr);
    addShapes(ctrs, model, info, GroupConstraints, imageOf, isMain ? &t.names : nullptr);
    if (!vars.children.empty()) n.children.push_back(std::move(vars));
    if (!ctrs.children.empty()) n.children.push_back(std::move(ctrs));
  };
  EntityNode main = label("Main Problem", ImageNone);
  main.problem = true;
  fillProblem(main, true);
  // Expansion marks the items that exist at this moment, so it has to follow fillProblem.
  expandAll(main);
  problems.expanded = true;
  problems.children.push_back(std::move(main));
  for (const auto &p : info.problems) {
    EntityNode n = label(entityNameText(p.first), ImageNone);
    n.problem = true;
    // The problem's data must be in place before fillProblem, which selects by it.
    n.data = p.second;
    fillProblem(n, false);
    problems.children.push_back(std::move(n));
  }
  // the main problem current again
  if (model) TRNMselectprob(model, 0, nullptr);
  t.items.push_back(std::move(problems));

  std::sort(t.names.begin(), t.names.end());
  return t;
}

namespace {
/* the value of every leaf below n (taken: which), each read in the problem
   of the nearest problem item above, made current for its items; listed:
   whether the leaves' names are the name list's */
void takeValues(TRNMmodel *model, EntityNode &n, bool listed,
                std::map<std::string, std::string> *nameValues,
                const std::function<bool(const std::string &)> &taken,
                const std::function<std::string(const std::string &)> &valueOf) {
  for (EntityNode &c : n.children) {
    if (c.problem) {
      bool main = c.data.problem == nullptr;
      // The scope stays open during the recursion below, so all values under this item are read in
      // its problem, and it closes before the next sibling is visited.
      ProblemScope scope(model, c.data);
      // a named problem cannot be made current while the model runs: its
      // entities would be read in another problem
      if (!main && !scope.selected()) continue;
      takeValues(model, c, main, nameValues, taken, valueOf);
    } else if (c.children.empty()) {
      // A leaf that is not taken keeps hasValue unset, which tells it apart from one whose text is
      // empty.
      if (!taken(c.text)) continue;
      c.value = valueOf(c.text);
      c.hasValue = true;
      // Only values read in the main problem reach the map. If x is 3 there and 5 in a named
      // problem, each item shows its own value and the map keeps 3.
      if (listed && nameValues) (*nameValues)[c.text] = c.value;
    } else {
      takeValues(model, c, listed, nameValues, taken, valueOf);
    }
  }
}
} // namespace

EntitySnapshot takeEntitySnapshot(TRNMmodel *model, const std::string &modelName,
                                  const std::function<int(const std::string &)> &imageOf,
                                  SnapshotValues which) {
  EntitySnapshot s;
  // Without a model the snapshot is returned empty.
  if (!model) return s;
  ModelInformation info;
  info.load(model);
  s.tree = buildEntityTree(model, info, modelName, imageOf);
  for (const std::string &n : s.tree.names) s.nameImages[n] = imageOf(n);
  // the texts of a model stopped in the debugger, as the tooltips give them
  ValueTextContext ctx;
  ctx.model = model;
  ctx.zeroTolerance = info.zeroTolerance;
  ctx.executing = true;
  ctx.inBreak = true;
  auto valueOf = [&](const std::string &name) { return evaluateText(ctx, name, TextSummary); };
  auto taken = [&](const std::string &name) {
    if (which == SnapshotValues::All) return true;
    int t = TRNMfindident(model, name.c_str(), nullptr);
    // Structures up to 0x4000 with element types 1 to 4 are taken: 0x2001 passes, 0x5001 fails on
    // the structure and 0x2005 on the element. A name that is not found gives 0 and fails as well.
    int kind = t & 0x1F000, elem = t & 0xFFF;
    return kind <= 0x4000 && elem >= 1 && elem <= 4;
  };
  // the top-level items are the model item and the sections: no values
  for (EntityNode &top : s.tree.items)
    takeValues(model, top, true, &s.values, taken, valueOf);
  return s;
}

} // namespace qen
