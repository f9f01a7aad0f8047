/*
** The module browser's contents without its window: the module search
** path, the module list (name, picture, version), and for one module the
** rows of its six lists (constants, subroutines, types, operators, control
** parameters, I/O drivers), its status line and the lists' sort order, all
** read from the runtime's module manager.
*/
#ifndef QEN_CORE_MODULE_BROWSER_H
#define QEN_CORE_MODULE_BROWSER_H

#include <map>
#include <string>
#include <vector>

namespace qen {

struct BrowserRow {
  std::vector<std::string> cells;
  int image = -1;  /* picture of the row's type; -1 none */
};

enum BrowserList { ListConstants, ListSubroutines, ListTypes, ListOperators, ListControls,
                   ListDrivers, kBrowserListCount };

struct ModuleEntry {
  std::string name, version;
  int image = 32;
};

struct ModuleContents {
  std::vector<BrowserRow> lists[kBrowserListCount];
  std::string errorText;  /* empty when the module loaded */
  int count(BrowserList l) const { return static_cast<int>(lists[l].size()); }
};

class ModuleBrowser {
public:
  static const char *const kCaption;
  static const char *const kTabTitles[kBrowserListCount];
  /* column headings and widths of each content list */
  static std::vector<std::pair<std::string, int>> columns(BrowserList l);
  static bool isStandardModule(const std::string &name);
  /* the picture of a module row: 114 built-in, 33 standard, 31 loads, 32 fails */
  static int moduleImage(const std::string &name, bool builtIn, bool loads);
  /* "%s%d.%d.%d" of a version word */
  static std::string versionText(const std::string &prefix, long version);
  /* VORLA_DSO and the runtime library's directory: the directories to list
     (a last "lib", "bin" or "bin32" of the library directory becomes "dso";
     that directory comes first unless the variable names it already) */
  static std::string searchPath(const std::string &env, const std::string &libDir);
  static std::string operatorDescription(const std::string &name);
  static std::string constantValueText(int typeWord, const void *cell, double zeroTolerance);
  /* the status line of the module selected */
  static std::string statusLine(const std::string &module, const ModuleContents &c,
                                const std::map<std::string, std::string> &loadErrors);
  /* the sort of a list by a column in a direction (1 or -1): numbers as
     numbers, texts when either reads as 0 */
  static int compareCells(const std::string &a, const std::string &b, int direction);
  static void sortRows(std::vector<BrowserRow> &rows, int column, int direction);

  /* the module list: "vlqen" built in first, then every "*.dso" of each
     directory of path (a module in two directories is listed twice) */
  std::vector<ModuleEntry> listModules(const std::string &path, const std::string &builtIn = "vlqen");
  /* the six lists of a module, sorted with the current direction */
  ModuleContents fill(const std::string &module, double zeroTolerance = 0);

  int sortColumn = 0, sortDirection = -1;
  /* selecting a module: fill, then the direction becomes 1 */
  ModuleContents select(const std::string &module, double zeroTolerance = 0);
};

} // namespace qen

#endif
