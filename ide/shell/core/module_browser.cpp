/*
** The module browser's lists and texts, read from the module manager.
*/
#include "module_browser.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "catalogue.h"
#include "symbol_tips.h"
#include "trnm_rt.h"
#include "vlintrospect.h"
#include "vlstream.h"

namespace qen {

const char *const ModuleBrowser::kCaption = "Modules available to Tarnel-QEN";
const char *const ModuleBrowser::kTabTitles[kBrowserListCount] = {
    "Constants", "Functions && Procedures", "Types", "Operators", "Control parameters",
    "IO Drivers"};

std::vector<std::pair<std::string, int>> ModuleBrowser::columns(BrowserList l) {
  switch (l) {
  case ListConstants: return {{"Type", 100}, {"Name", 170}, {"Value", 250}};
  case ListSubroutines: return {{"Subroutine name", 120}, {"Parameters", 320}, {"Returns", 70}};
  case ListTypes:
    return {{"Name of the type", 150}, {"Constructor", 80}, {"Destructor", 80},
            {"To string", 80},         {"From string", 80}, {"Printable", 80}};
  case ListOperators: return {{"Operator name", 150}, {"Parameters", 220}, {"Returns", 100}};
  case ListControls:
    return {{"Type", 100}, {"Name", 170}, {"Get", 30}, {"Set", 30}, {"Description", 200}};
  default: return {{"Name", 120}, {"Information", 270}};
  }
}

bool ModuleBrowser::isStandardModule(const std::string &name) {
  static const char *const standard[] = {"vljobs", "vltad",  "vltrns", "vlodbc", "vletc",
                                         "vlsystem", "vlqen", "vlquad", "vltcmd", "vltslp",
                                         "vlsp",   "vlnl",   "tarnelcp"};
  for (const char *s : standard)
    if (name == s) return true;
  return false;
}

int ModuleBrowser::moduleImage(const std::string &name, bool builtIn, bool loads) {
  if (builtIn) return 114;
  if (!loads) return 32;
  return isStandardModule(name) ? 33 : 31;
}

std::string ModuleBrowser::versionText(const std::string &prefix, long v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%ld.%ld.%ld", v / 1000000, (v / 1000) % 1000, v % 1000);
  return prefix + buf;
}

std::string ModuleBrowser::searchPath(const std::string &env, const std::string &libDir) {
  std::string d = libDir;
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  size_t slash = d.rfind('/');
  if (slash != std::string::npos) {
    std::string last = d.substr(slash + 1);
    if (last == "lib" || last == "bin" || last == "bin32") d = d.substr(0, slash + 1) + "dso";
  }
  if (d.empty()) return env;
  /* the directory counts as named when it is one of the variable's entries */
  size_t p = 0;
  while (p <= env.size()) {
    size_t e = env.find(':', p);
    if (e == std::string::npos) e = env.size();
    std::string piece = env.substr(p, e - p);
    while (piece.size() > 1 && piece.back() == '/') piece.pop_back();
    if (piece == d) return env;
    p = e + 1;
  }
  return env.empty() ? d : d + ":" + env;
}

std::string ModuleBrowser::operatorDescription(const std::string &name) {
  static const char *const ops[][2] = {
      {"@&", "constructor"},          {"@0", "0-element for sums"},
      {"@1", "1-element for products"}, {"@:", "assignment"},
      {"@M", "subtractive assignment"}, {"@P", "additive assignment"},
      {"@+", "addition"},             {"@-", "change of sign"},
      {"@*", "multiplication"},       {"@/", "division"},
      {"@d", "integer division"},     {"@m", "modulo"},
      {"@^", "exponential"},          {"@a", "logical AND"},
      {"@o", "logical OR"},           {"@n", "logical NOT"},
      {"@<", "strictly less"},        {"@>", "strictly greater"},
      {"@l", "less or equal"},        {"@g", "greater or equal"},
      {"@=", "equal"},                {"@#", "not equal"},
      {"@_", "accept as statement"}};
  for (const auto &o : ops)
    if (name.find(o[0]) != std::string::npos) return o[1];
  return "";
}

std::string ModuleBrowser::constantValueText(int typeWord, const void *cell, double zeroTolerance) {
  char buf[64];
  switch (typeWord & 0xFFF) {
  case 1: {
    int v;
    std::memcpy(&v, cell, sizeof v);
    return std::to_string(v);
  }
  case 2: {
    double v;
    std::memcpy(&v, cell, sizeof v);
    if (v >= -zeroTolerance && v <= zeroTolerance) v = 0;
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
  }
  case 3: {
    const char *s;
    std::memcpy(&s, cell, sizeof s);
    return s ? s : "";
  }
  case 4: {
    int v;
    std::memcpy(&v, cell, sizeof v);
    return v ? "true" : "false";
  }
  default: return "?";
  }
}

std::string ModuleBrowser::statusLine(const std::string &module, const ModuleContents &c,
                                      const std::map<std::string, std::string> &loadErrors) {
  auto it = loadErrors.find(module);
  bool hasLoadError = it != loadErrors.end() && !it->second.empty();
  if (c.errorText.empty() && !hasLoadError) {
    auto part = [](int n, const char *word) {
      return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
    };
    return "Module \"" + module + "\" contains " + part(c.count(ListConstants), "constant") + ", " +
           part(c.count(ListSubroutines), "subroutine") + ", " + part(c.count(ListTypes), "type") +
           ", " + part(c.count(ListOperators), "operator") + ", " +
           part(c.count(ListControls), "control") + ", " + part(c.count(ListDrivers), "IO driver") +
           ".";
  }
  return hasLoadError ? it->second : c.errorText;
}

int ModuleBrowser::compareCells(const std::string &a, const std::string &b, int direction) {
  double va = std::atof(a.c_str()), vb = std::atof(b.c_str());
  if (va == 0 || vb == 0) {
    int r = a.compare(b);
    return (r < 0 ? -1 : r > 0 ? 1 : 0) * direction;
  }
  if (vb > va) return -direction;
  if (vb < va) return direction;
  return 0;
}

void ModuleBrowser::sortRows(std::vector<BrowserRow> &rows, int column, int direction) {
  auto cell = [column](const BrowserRow &r) -> const std::string & {
    static const std::string empty;
    return column < static_cast<int>(r.cells.size()) ? r.cells[column] : empty;
  };
  std::stable_sort(rows.begin(), rows.end(), [&](const BrowserRow &x, const BrowserRow &y) {
    return compareCells(cell(x), cell(y), direction) < 0;
  });
}

std::vector<ModuleEntry> ModuleBrowser::listModules(const std::string &path,
                                                    const std::string &builtIn) {
  std::vector<std::pair<std::string, bool>> names{{builtIn, true}};
  for (auto here : Catalogue::modulesByDirectory(path)) {
    std::sort(here.begin(), here.end());  /* the list is kept in name order anyway */
    for (auto &n : here) names.emplace_back(n, false);
  }
  std::vector<ModuleEntry> out;
  for (const auto &n : names) {
    if (n.first == "vljava") continue;
    ModuleEntry m;
    m.name = n.first;
    vldso *dso = TRNMpreloaddso(m.name.c_str());
    m.image = moduleImage(m.name, n.second, dso != nullptr);
    if (!dso) {
      m.version = "invalid";
    } else {
      for (vldso *x = TRNMgetnextdso(nullptr); x; x = TRNMgetnextdso(x)) {
        uintptr_t name = 0, version = 0;
        if (TRNMgetdsoprop(x, 0, &name) != 0 || !name) continue;
        if (m.name != reinterpret_cast<const char *>(name)) continue;
        TRNMgetdsoprop(x, 2, &version);
        m.version = versionText(n.second ? "(QEN)" : "", static_cast<long>(version));
      }
    }
    out.push_back(m);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const ModuleEntry &a, const ModuleEntry &b) { return a.name < b.name; });
  return out;
}

namespace {
const ModelLookup kNoModel;
}

ModuleContents ModuleBrowser::fill(const std::string &module, double zeroTolerance) {
  ModuleContents c;
  vldso *dso = module == "vljava" ? nullptr : TRNMpreloaddso(module.c_str());
  if (module != "vljava" && !dso) c.errorText = "The module \"" + module + "\" cannot be loaded.";
  if (dso) {
    const char *name, *mod, *info;
    for (vldrvent *d = TRNMgetnextiodrv(nullptr, &name, &mod, &info); d;
         d = TRNMgetnextiodrv(d, &name, &mod, &info))
      if (mod && module == mod) c.lists[ListDrivers].push_back({{name ? name : "", info ? info : ""}, -1});
    int type;
    unsigned char cell[8];
    /* the runtime fills only the bytes of the constant's type (one for a boolean) */
    for (int i = 0; std::memset(cell, 0, sizeof cell), (i = TRNMgetnextdsoconst(dso, i, &name, &type, cell)) != 0;)
      c.lists[ListConstants].push_back({{typeCodeName(type & 0xFFF), name,
                                         constantValueText(type, cell, zeroTolerance)},
                                        typePicture(type, true, kNoModel)});
    int props;
    for (int i = 0; (i = TRNMgetnextdsotype(dso, i, &name, &props)) != 0;) {
      BrowserRow r{{name}, -1};
      for (int bit : {1, 2, 4, 8, 0x10}) r.cells.push_back(props & bit ? "Yes" : "No");
      c.lists[ListTypes].push_back(r);
    }
    const char *desc;
    for (int i = 0; (i = TRNMgetnextdsoparam(dso, i, &name, &desc, &type)) != 0;)
      c.lists[ListControls].push_back({{typeCodeName(type & 0xFFF), name, type & 0x1000 ? "Yes" : "",
                                        type & 0x2000 ? "Yes" : "", desc ? desc : ""},
                                       typePicture(type & 0xFFF, true, kNoModel)});
    const char *sig;
    int nbpar;
    for (int i = 0; (i = TRNMgetnextdsoproc(dso, i, &name, &sig, &nbpar, &type)) != 0;) {
      std::string P, Q;
      buildSignatureText(sig ? sig : "", type, &P, &Q);
      int pic = typePicture(type, true, kNoModel);
      if (name[0] == '@')
        c.lists[ListOperators].push_back({{operatorDescription(name), P, Q}, pic});
      else
        c.lists[ListSubroutines].push_back({{name, P, Q}, pic});
    }
    TRNMflushdso();
  }
  /* the lists keep their rows in order of the first column as they are inserted */
  for (auto &l : c.lists)
    std::stable_sort(l.begin(), l.end(), [](const BrowserRow &x, const BrowserRow &y) {
      return x.cells[0] < y.cells[0];
    });
  sortRows(c.lists[ListConstants], 1, sortDirection);
  sortRows(c.lists[ListSubroutines], 0, sortDirection);
  sortRows(c.lists[ListTypes], 1, sortDirection);
  sortRows(c.lists[ListControls], 1, sortDirection);
  return c;
}

ModuleContents ModuleBrowser::select(const std::string &module, double zeroTolerance) {
  ModuleContents c = fill(module, zeroTolerance);
  sortDirection = 1;
  return c;
}

} // namespace qen
