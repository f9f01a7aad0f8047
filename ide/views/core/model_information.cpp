/*
** The model's identifiers by group and shape, and its problems by path.
*/
#include "model_information.h"

#include <cstring>

#include <stdint.h>
#include <string.h>

#include "trnm_rt.h"
#include "vlarray.h"
#include "vlintrospect.h"

namespace qen {

namespace {
/* A name a used package keeps to itself: the compiler renames what a package
   declares without "public" to "package~name", and the model's own names
   cannot hold a "~". Such names are not the model's entities. */
bool packagePrivate(const char *name) { return std::strchr(name, '~') != nullptr; }
} // namespace

// Numbers come before texts and are compared by value, so index 2 precedes 10, which the order of
// texts would reverse.
bool PathItem::operator<(const PathItem &o) const {
  if (isText != o.isText) return !isText;
  if (!isText) return number < o.number;
  return text < o.text;
}

// The first item is written bare and the others as indices, with texts quoted and escaped: p, 3
// and a"b give p(3,"a\"b"). An empty path gives an empty text.
std::string entityNameText(const NamePath &path) {
  std::string r;
  auto item = [](const PathItem &p) {
    if (!p.isText) return std::to_string(p.number);
    std::string q = "\"";
    for (char c : p.text) {
      if (c == '"' || c == '\\') q += '\\';
      q += c;
    }
    return q + "\"";
  };
  for (size_t i = 0; i < path.size(); ++i) {
    if (i == 0) {
      r = path[0].isText ? path[0].text : std::to_string(path[0].number);
      if (path.size() > 1) r += "(";
      continue;
    }
    if (i > 1) r += ",";
    r += item(path[i]);
  }
  if (path.size() > 1) r += ")";
  return r;
}

// The low 12 bits hold the element type. Codes 1 to 6 are decided directly, higher ones by
// comparing the type's name in full with the two lists; whatever is not recognised counts as data.
InfoGroup ModelInformation::groupOf(int type) const {
  int e = type & 0xFFF;
  if (e >= 1 && e <= 4) return GroupData;
  if (e == 5) return GroupVariables;
  if (e == 6) return GroupConstraints;
  uintptr_t w = 0;
  if (!model_ || TRNMgettypeprop(model_, e, 0, &w) != 0 || !w) return GroupData;
  const char *n = reinterpret_cast<const char *>(w);
  static const char *const vars[] = {"spvar", "cpvar", "cpvarlist", "cpfloatvar"};
  static const char *const ctrs[] = {"splinctr", "genctr", "qexp", "cpsearch", "cpcumulative",
                                     "cpdependence", "cpctr", "cplinexp", "cpnlinexp", "cpprecedence"};
  for (const char *v : vars)
    if (!strcmp(n, v)) return GroupVariables;
  for (const char *c : ctrs)
    if (!strcmp(n, c)) return GroupConstraints;
  return GroupData;
}

/* A problem type: a module type with a problem rank, or the model's own
   problem structure. */
bool ModelInformation::problemType(int elem) const {
  if (!model_ || elem < 10) return false;
  uintptr_t def = 0, rank = 0;
  if (TRNMgettypeprop(model_, elem, 3, &rank) != 0) return false;
  // When this property can be read it decides alone; the rank counts only for types that lack it.
  if (TRNMgettypeprop(model_, elem, 2, &def) == 0) return (def & 0x1F000) == 0xB000;
  // The rank arrives in an unsigned word, so it is made signed again, else a negative rank would
  // pass the test.
  return static_cast<int32_t>(rank) >= 0;
}

void ModelInformation::load(TRNMmodel *model) {
  model_ = model;
  *this = ModelInformation();
  // The assignment above replaced the whole object, this pointer included, so it has to be set
  // again before the helpers use it.
  model_ = model;
  if (!model) return;
  int type = 0;
  vlcell v;
  v.r = 0;
  // The cell is read as a real, so a value of another type is ignored and the default tolerance
  // stays.
  if (TRNMgetdsoparam(model, nullptr, "zerotol", &type, &v) == 0 && (type & 0xFFF) == 2)
    zeroTolerance = v.r;
  int index = 0;
  while (const char *p = TRNMgetnextparam(model, &index)) parameters.push_back({-100, p});
  void *cursor = nullptr;
  while (const char *name = TRNMgetnextident(model, &cursor)) {
    if (packagePrivate(name)) continue;
    int t = TRNMfindident(model, name, nullptr);
    if (!t) continue;
    // The type word is split into shape and element: 0x1005 is shape 0x1000 with element 5, which
    // goes to the variables at shape index 0.
    int kind = t & 0x1F000, elem = t & 0xFFF;
    switch (kind) {
    case 0: constants.push_back({elem, name}); break;
    case 0x1000: case 0x2000: case 0x3000: case 0x4000: {
      // Parameters turn up among the identifiers too and are already listed, which is why they are
      // gathered first. Problems are left to `collectProblems`.
      bool isParam = false;
      for (const IdInfo &p : parameters) isParam = isParam || p.name == name;
      if (isParam || problemType(elem)) break;
      entities[groupOf(t)][(kind >> 12) - 1].push_back({elem, name});
      break;
    }
    case 0x5000: subroutines.push_back({elem, name}); break;
    case 0x8000: types.push_back({elem, name}); break;
    default: break;
    }
  }
  collectProblems();
}

// Rebuilds the map from the bound model alone. Single problems are keyed by their name, array
// entries by name and index values, list elements by name and a number from 1, so the second in
// list l is l(2).
void ModelInformation::collectProblems() {
  problems.clear();
  if (!model_) return;
  void *cursor = nullptr;
  while (const char *name = TRNMgetnextident(model_, &cursor)) {
    if (packagePrivate(name)) continue;
    vlcell v;
    v.r = 0;
    int t = TRNMfindident(model_, name, &v);
    int kind = t & 0x1F000, elem = t & 0xFFF;
    // Also drops names that were not found: their type 0 gives element 0, which is no problem
    // type.
    if (!problemType(elem)) continue;
    PathItem head;
    head.isText = true;
    head.text = name;
    if (kind == 0x1000 && v.p) {
      problems[NamePath{head}] = ProblemData{v.p, elem};
    } else if (kind == 0x2000 && v.p) {
      int dim = TRNMgetarrdim(v.p);
      if (dim <= 0 || dim > 64 || TRNMgetarrsize(v.p) <= 0) continue;
      std::vector<void *> sets(static_cast<size_t>(dim));
      TRNMgetarrsets(v.p, sets.data());
      bool ok = true;
      for (void *s : sets) {
        int st = TRNMgetsettype(s) & 0xFFF;
        // A path item holds a number or a text, so arrays indexed by other kinds of sets are
        // passed over.
        ok = ok && (st == 1 || st == 3);
      }
      if (!ok) continue;
      std::vector<int> pos(static_cast<size_t>(dim));
      // Steps from entry to entry as the library reports them instead of trying each combination
      // of indices; a nonzero return ends the walk.
      for (bool more = TRNMgetfirstarrtruentry(v.p, pos.data()) == 0; more;
           more = TRNMgetnextarrtruentry(v.p, pos.data()) == 0) {
        vlcell e;
        e.r = 0;
        if (TRNMgetarrval(v.p, pos.data(), &e) != 0 || !e.p) continue;
        NamePath path{head};
        for (int k = 0; k < dim; ++k) {
          vlcell x;
          x.r = 0;
          // The walk yields positions within the index sets; the path needs the index values found
          // there.
          if (!TRNMgetelsetval(sets[static_cast<size_t>(k)], pos[static_cast<size_t>(k)], &x)) break;
          PathItem it;
          if ((TRNMgetsettype(sets[static_cast<size_t>(k)]) & 0xFFF) == 3) {
            it.isText = true;
            it.text = x.s ? x.s : "";
          } else {
            it.number = x.i;
          }
          path.push_back(it);
        }
        problems[path] = ProblemData{e.p, elem};
      }
    } else if (kind == 0x4000 && v.p) {
      void *e = nullptr;
      int et = 0, n = 0;
      vlcell x;
      x.r = 0;
      while ((e = TRNMgetnextlistelt(v.p, e, &et, &x)) != nullptr) {
        if (!x.p) continue;
        PathItem it;
        it.number = ++n;
        problems[NamePath{head, it}] = ProblemData{x.p, elem};
      }
    }
  }
}

} // namespace qen
