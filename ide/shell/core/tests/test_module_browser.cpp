// The module browser's lists and texts: a test module with a known table,
// every module of the build against what its table publishes, and the
// texts of the status line, versions, operators, values and sorting.
#include "test_paths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <set>
#include <unistd.h>

#include "catalogue.h"
#include "module_browser.h"
#include "trnm_ni.h"
#include "trnm_rt.h"
#include "vlintrospect.h"
#include "vlstream.h"

using namespace qen;

namespace {

// The constant table takes the addresses of these reals, so they must live as long as the table.
// kTiny is small enough to fall under the zero tolerance used further down.
const double kHalf = 0.5, kTiny = 1e-12;
// One or two constants of each type, in an order that is sorted neither way, so that the expected
// row order can only come from sorting.
TRNMdsoconst g_consts[] = {
    TRNM_CST_INT("T_INT", -42),     TRNM_CST_REAL("T_REAL", &kHalf), TRNM_CST_REAL("T_TINY", &kTiny),
    TRNM_CST_STRING("T_TEXT", "hello"), TRNM_CST_BOOL("T_TRUE", 1),  TRNM_CST_BOOL("T_FALSE", 0),
};
// Shared body for all the table's subroutines; the tests read their entries and do not call them.
int noop(TRNMcontext *, void *) { return 0; }
void *no_object(TRNMcontext *, void *, void *, int) { return nullptr; }
int no_text(TRNMcontext *, void *, void *, char *, int, int) { return 0; }
// The signature holds one code per parameter: "ri" reads as "(A: real, B: integer)", "Ai.r" as an
// array of real indexed by integer, and "|point|" names a type. A name before a colon is the type
// returned. Entries starting with '@' are listed as operators, the others as subroutines.
TRNMdsofct g_fcts[] = {
    {"makepoint", 2001, TRNM_TYP_EXTN, 2, "point:ri", noop},
    {"show", 2002, TRNM_TYP_NOT, 2, "is", noop},
    {"total", 2003, TRNM_TYP_REAL, 1, "Ai.r", noop},
    {"@+", 2004, TRNM_TYP_EXTN, 2, "point:|point||point|", noop},
    {"@=", 2005, TRNM_TYP_BOOL, 2, "|point||point|", noop},
    {"count", 2006, TRNM_TYP_INT, 0, "", noop},
};
// point has some functions and both property flags and area has none, so the type list must show
// "Yes" as well as "No" in its columns.
TRNMdsotyp g_types[] = {
    /* never called: only their presence is published */
    {"point", 1, TRNM_DTYP_PNCTX | TRNM_DTYP_PROB, no_object, nullptr, no_text, nullptr, nullptr, nullptr},
    {"area", 2, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};
// type combines the value type with the read and write bits.
struct Param { const char *name, *desc; int type; };
// One control can be read and written, the other only read and without a description, which must
// appear as empty cells.
const Param g_params[] = {{"bm_verbose", "talk more", TRNM_TYP_BOOL | TRNM_CPAR_READ | TRNM_CPAR_WRITE},
                          {"bm_count", "", TRNM_TYP_INT | TRNM_CPAR_READ}};
// Steps through g_params with ref as a position, not as an address. Null is position 0 and gives
// the first entry with 1 as the next ref; 1 gives the second with 2; 2 gives null, the end.
void *nextParam(void *ref, const char **name, const char **desc, int *type) {
  intptr_t pos = reinterpret_cast<intptr_t>(ref);
  if (pos < 0 || pos >= 2) return nullptr;
  *name = g_params[pos].name;
  *desc = g_params[pos].desc;
  *type = g_params[pos].type;
  // Adding 1 keeps the result of a found entry from being null, which would end the listing too
  // early.
  return reinterpret_cast<void *>(pos + 1);
}
// Answers -1 for any name; the tests only list the controls and do not look one up.
int findParam(const char *, int *, int, TRNMcontext *, void *) { return -1; }
// The cast drops the function's type, so each service code must stand beside a function of the
// form that service expects.
TRNMdsoserv g_services[] = {{TRNM_SRV_PARAM, reinterpret_cast<void *>(findParam)},
                            {TRNM_SRV_PARLST, reinterpret_cast<void *>(nextParam)}};
// The counts are written by hand and must match the arrays: an entry added without raising its
// count is not listed, and a count too high reads past the array.
TRNMdsointer g_interf = {6, g_consts, 6, g_fcts, 2, g_types, 2, g_services};
// Hands out the address of the static table, which therefore stays valid after the return. The
// version 3, 2, 1 comes back in the module list as "(QEN)3.2.1".
int browserInit(TRNMnifct, int *interver, int *libver, TRNMdsointer **interf) {
  *interver = TRNM_NIVERS;
  *libver = TRNM_MKVER(3, 2, 1);
  *interf = &g_interf;
  return 0;
}

// One column in row order, so sorting can be checked as well as content. at() throws if a row has
// too few cells.
std::vector<std::string> cellsOf(const std::vector<BrowserRow> &rows, size_t col) {
  std::vector<std::string> out;
  for (auto &r : rows) out.push_back(r.cells.at(col));
  return out;
}

// The runtime, the registered module and the directory are set up once and shared by the tests of
// this fixture.
struct BrowserTest : ::testing::Test {
  static std::string broken;
  static void SetUpTestSuite() {
    ASSERT_EQ(TRNMinit(), 0);
    // Error output goes to the stream named by CompilerMessages. The teardown takes this back
    // before it finishes the runtime.
    TRNMsetdefstream(nullptr, VLF_ERROR, CompilerMessages::streamName().c_str());
    // Registered from memory, browsermod can be selected by name without a file on the module
    // path.
    ASSERT_EQ(TRNMregstatdso("browsermod", browserInit), 0);
    char t[] = "/tmp/qen_browser_XXXXXX";
    broken = mkdtemp(t);
    // A file with the name of a module but no loadable content, to give an entry that fails to
    // load.
    std::ofstream(broken + "/brokenmod.dso") << "not a shared object";
  }
  static void TearDownTestSuite() {
    TRNMsetdefstream(nullptr, VLF_ERROR, nullptr);
    TRNMfinish();
    // rmdir removes only an empty directory, so the file has to go first.
    unlink((broken + "/brokenmod.dso").c_str());
    rmdir(broken.c_str());
  }
};
// The static member is only declared in the fixture and needs this one definition.
std::string BrowserTest::broken;

} // namespace

TEST_F(BrowserTest, TestModuleRowsFromItsTable) {
  ModuleBrowser b;
  ModuleContents c = b.select("browsermod");
  // select filled the lists with the opening direction -1 and leaves 1 behind, so the order
  // expected of a list depends on the calls made before.
  EXPECT_EQ(b.sortDirection, 1);
  EXPECT_TRUE(c.errorText.empty());
  /* filled with the direction of the opening (-1): descending */
  EXPECT_EQ(cellsOf(c.lists[ListConstants], 1),
            (std::vector<std::string>{"T_TRUE", "T_TINY", "T_TEXT", "T_REAL", "T_INT", "T_FALSE"}));
  // Keyed by name, the following checks of the cells do not depend on the order of the rows.
  std::map<std::string, std::vector<std::string>> consts;
  for (auto &r : c.lists[ListConstants]) consts[r.cells[1]] = r.cells;
  EXPECT_EQ(consts["T_INT"], (std::vector<std::string>{"integer", "T_INT", "-42"}));
  EXPECT_EQ(consts["T_REAL"], (std::vector<std::string>{"real", "T_REAL", "0.5"}));
  EXPECT_EQ(consts["T_TINY"][2], "1e-12");
  EXPECT_EQ(consts["T_TEXT"], (std::vector<std::string>{"string", "T_TEXT", "hello"}));
  EXPECT_EQ(consts["T_TRUE"][2], "true");
  EXPECT_EQ(consts["T_FALSE"], (std::vector<std::string>{"boolean", "T_FALSE", "false"}));
  // 1e-12 is below the tolerance 1e-9 and is shown as "0", whereas the filling without a tolerance
  // argument gave "1e-12".
  for (auto &r : b.fill("browsermod", 1e-9).lists[ListConstants])
    if (r.cells[1] == "T_TINY") { EXPECT_EQ(r.cells[2], "0"); }  /* zero tolerance */

  std::map<std::string, std::vector<std::string>> fcts;
  for (auto &r : c.lists[ListSubroutines]) fcts[r.cells[0]] = r.cells;
  // The table has six entries; the two whose names start with '@' must not appear here.
  ASSERT_EQ(fcts.size(), 4u);
  EXPECT_EQ(fcts["makepoint"], (std::vector<std::string>{"makepoint", "(A: real, B: integer)", "point"}));
  EXPECT_EQ(fcts["show"], (std::vector<std::string>{"show", "(A: integer, B: string)", ""}));
  EXPECT_EQ(fcts["total"], (std::vector<std::string>{"total", "(A: array (integer) of real)", "real"}));
  EXPECT_EQ(fcts["count"], (std::vector<std::string>{"count", "", "integer"}));
  // Operators are keyed by their description: "@+" is found under "addition" and "@=" under
  // "equal".
  std::map<std::string, std::vector<std::string>> ops;
  for (auto &r : c.lists[ListOperators]) ops[r.cells[0]] = r.cells;
  EXPECT_EQ(ops["addition"], (std::vector<std::string>{"addition", "(A: point, B: point)", "point"}));
  EXPECT_EQ(ops["equal"], (std::vector<std::string>{"equal", "(A: point, B: point)", "boolean"}));

  // This must stop the test on failure, as the next checks index both rows.
  ASSERT_EQ(c.count(ListTypes), 2);
  /* by the "Constructor" column, descending */
  EXPECT_EQ(c.lists[ListTypes][0].cells, (std::vector<std::string>{"point", "Yes", "No", "Yes", "No", "Yes"}));
  EXPECT_EQ(c.lists[ListTypes][1].cells, (std::vector<std::string>{"area", "No", "No", "No", "No", "No"}));
  ASSERT_EQ(c.count(ListControls), 2);
  EXPECT_EQ(c.lists[ListControls][0].cells,
            (std::vector<std::string>{"boolean", "bm_verbose", "Yes", "Yes", "talk more"}));
  EXPECT_EQ(c.lists[ListControls][1].cells,
            (std::vector<std::string>{"integer", "bm_count", "Yes", "", ""}));
  EXPECT_EQ(ModuleBrowser::statusLine("browsermod", c, {}),
            "Module \"browsermod\" contains 6 constants, 4 subroutines, 2 types, 2 operators, "
            "2 controls, 0 IO drivers.");
  /* the next filling sorts ascending */
  EXPECT_EQ(b.fill("browsermod").lists[ListSubroutines][0].cells[0], "count");
}

TEST_F(BrowserTest, ModuleListWithBuiltInBrokenAndTwice) {
  ModuleBrowser b;
  // The path begins with the broken module's directory, has an empty part between the two colons
  // and names the build's directory twice.
  std::string path = broken + ":" + VORLA_DSO_DIR + "::" + VORLA_DSO_DIR;
  std::vector<ModuleEntry> list = b.listModules(path, "browsermod");
  std::map<std::string, int> seen;
  for (auto &m : list) ++seen[m.name];
  EXPECT_EQ(seen["vltrns"], 2);  /* in two directories of the path: listed twice */
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
                             [](const ModuleEntry &x, const ModuleEntry &y) { return x.name < y.name; }));
  for (auto &m : list) {
    if (m.name == "browsermod") {
      EXPECT_EQ(m.image, 114);
      EXPECT_EQ(m.version, "(QEN)3.2.1");
    } else if (m.name == "brokenmod") {
      EXPECT_EQ(m.image, 32);
      EXPECT_EQ(m.version, "invalid");
    } else if (m.name == "vltrns" || m.name == "vljobs") {
      EXPECT_EQ(m.image, 33);
      // The version of a built module can change with the build, so it is only required to be
      // valid.
      EXPECT_NE(m.version, "invalid");
    } else if (m.name == "vlxml") {
      EXPECT_EQ(m.image, 31);
    }
  }
  std::map<std::string, std::string> loadErrors{{"brokenmod", "cannot open brokenmod"}};
  ModuleContents c = b.select("brokenmod");
  EXPECT_FALSE(c.errorText.empty());
  for (auto &l : c.lists) EXPECT_TRUE(l.empty());
  // A recorded load error comes before the text in the contents; without one, the next check gets
  // errorText.
  EXPECT_EQ(ModuleBrowser::statusLine("brokenmod", c, loadErrors), "cannot open brokenmod");
  EXPECT_EQ(ModuleBrowser::statusLine("brokenmod", c, {}), c.errorText);
  // Takes out the messages left by the failed load, so that they do not reach a later test.
  CompilerMessages::instance().takeAll();
}

/* Every module of the build: the browser's rows are what the module publishes. */
TEST_F(BrowserTest, EveryBuiltModuleAgainstItsTable) {
  ModuleBrowser b;
  std::vector<ModuleEntry> list = b.listModules(VORLA_DSO_DIR, "browsermod");
  int modules = 0;
  for (const ModuleEntry &m : list) {
    // A module that could not be loaded has no table to compare with.
    if (m.version == "invalid") continue;
    // Read before select, because select sorts with this direction and may leave another one
    // behind.
    int direction = b.sortDirection;
    ModuleContents c = b.select(m.name);
    // The expected names are read from the runtime directly, so they do not pass through the
    // browser's lists.
    vldso *dso = TRNMpreloaddso(m.name.c_str());
    ASSERT_NE(dso, nullptr) << m.name;
    const char *name, *sig, *desc, *mod, *info;
    int type, nbpar, props;
    unsigned char cell[8];
    // Multisets, because overloads repeat a name and the table's order differs from the sorted
    // lists. Two equal entries still have to appear twice.
    std::multiset<std::string> consts, types, ctrls, fcts, ops, drivers;
    // Each call takes the last index and returns the next; 0 starts the listing and also ends it,
    // so the loop needs no increment.
    for (int i = 0; (i = TRNMgetnextdsoconst(dso, i, &name, &type, cell)) != 0;) consts.insert(name);
    for (int i = 0; (i = TRNMgetnextdsotype(dso, i, &name, &props)) != 0;) types.insert(name);
    for (int i = 0; (i = TRNMgetnextdsoparam(dso, i, &name, &desc, &type)) != 0;) ctrls.insert(name);
    for (int i = 0; (i = TRNMgetnextdsoproc(dso, i, &name, &sig, &nbpar, &type)) != 0;) {
      std::string P, Q;
      // The signature may be null, and a std::string must not be built from a null pointer.
      buildSignatureText(sig ? sig : "", type, &P, &Q);
      // Operators are stored under the description that the browser shows, not under their '@'
      // name, so that the two sides can be compared.
      if (name[0] == '@') ops.insert(ModuleBrowser::operatorDescription(name) + "|" + P + "|" + Q);
      else fcts.insert(std::string(name) + "|" + P + "|" + Q);
    }
    // The drivers are listed for the whole runtime, so those of other modules, and those without a
    // module name, are passed over.
    for (vldrvent *d = TRNMgetnextiodrv(nullptr, &name, &mod, &info); d;
         d = TRNMgetnextiodrv(d, &name, &mod, &info))
      if (mod && m.name == mod) drivers.insert(name);
    // The sets hold copies of the names, so no pointer obtained from the module is used after this
    // call.
    TRNMflushdso();
    auto col = [](const std::vector<BrowserRow> &rows, size_t k) {
      std::vector<std::string> v = cellsOf(rows, k);
      return std::multiset<std::string>(v.begin(), v.end());
    };
    // Builds the same "name|parameters|result" text as the loop over the table. Comparing names
    // alone would not tell overloads apart.
    auto joined = [](const std::vector<BrowserRow> &rows) {
      std::multiset<std::string> s;
      for (auto &r : rows) s.insert(r.cells[0] + "|" + r.cells[1] + "|" + r.cells[2]);
      return s;
    };
    EXPECT_EQ(col(c.lists[ListConstants], 1), consts) << m.name;
    EXPECT_EQ(col(c.lists[ListTypes], 0), types) << m.name;
    EXPECT_EQ(col(c.lists[ListControls], 1), ctrls) << m.name;
    EXPECT_EQ(joined(c.lists[ListSubroutines]), fcts) << m.name;
    EXPECT_EQ(joined(c.lists[ListOperators]), ops) << m.name;
    EXPECT_EQ(col(c.lists[ListDrivers], 0), drivers) << m.name;
    /* sorted by name in the direction found (descending right after opening) */
    std::vector<std::string> names = cellsOf(c.lists[ListSubroutines], 0);
    // A descending list is turned round, so one check for ascending order serves both directions.
    if (direction < 0) std::reverse(names.begin(), names.end());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << m.name;
    std::string status = ModuleBrowser::statusLine(m.name, c, {});
    // rfind from position 0 can match only at the very start, which makes this a test of the
    // prefix.
    EXPECT_EQ(status.rfind("Module \"" + m.name + "\" contains ", 0), 0u) << status;
    ++modules;
  }
  // Without this the test would also pass if the directory gave no loadable modules and nothing
  // was compared.
  EXPECT_GE(modules, 8);
  /* the optimizer module publishes "minimize" */
  ModuleContents t = b.select("vltrns");
  std::vector<std::string> names = cellsOf(t.lists[ListSubroutines], 0);
  EXPECT_NE(std::find(names.begin(), names.end(), "minimize"), names.end());
}

TEST(ModuleBrowserTexts, VersionsAndPictures) {
  // The number is major * 1000000 + minor * 1000 + patch, so 12345 below splits into 0, 12 and
  // 345.
  EXPECT_EQ(ModuleBrowser::versionText("", 3 * 1000000 + 2 * 1000 + 1), "3.2.1");
  EXPECT_EQ(ModuleBrowser::versionText("(QEN)", 1000000), "(QEN)1.0.0");
  EXPECT_EQ(ModuleBrowser::versionText("", 12345), "0.12.345");
  EXPECT_EQ(ModuleBrowser::moduleImage("vlqen", true, true), 114);
  EXPECT_EQ(ModuleBrowser::moduleImage("vltrns", false, true), 33);
  // The name is compared with case, so VLTRNS does not get the picture of vltrns. The last call
  // shows that a false third argument gives 32 even for a known name.
  EXPECT_EQ(ModuleBrowser::moduleImage("VLTRNS", false, true), 31);
  EXPECT_EQ(ModuleBrowser::moduleImage("vltrns", false, false), 32);
}

TEST(ModuleBrowserTexts, SearchPath) {
  // A last directory such as lib, bin or bin32 is replaced by dso, so "/bin/x/bin" changes only at
  // its end and "/opt/bin/x" not at all. The result goes in front of the environment's path unless
  // that path already contains it.
  struct Case { const char *env, *lib, *path; } cases[] = {
      {"", "/opt/tools/lib", "/opt/tools/dso"},
      {"", "/opt/tools/bin", "/opt/tools/dso"},
      {"", "/opt/tools/bin32/", "/opt/tools/dso"},
      {"/my/dso", "/opt/tools/lib", "/opt/tools/dso:/my/dso"},
      {"/my/dso:/opt/tools/dso", "/opt/tools/lib", "/my/dso:/opt/tools/dso"},
      {"/OPT/tools/dso", "/opt/tools/lib", "/opt/tools/dso:/OPT/tools/dso"},  /* case kept */
      {"", "/bin/x/bin", "/bin/x/dso"},
      {"", "/opt/bin/x", "/opt/bin/x"},
      {"/a", "", "/a"},
  };
  for (const Case &c : cases) EXPECT_EQ(ModuleBrowser::searchPath(c.env, c.lib), c.path) << c.env << " " << c.lib;
}

TEST(ModuleBrowserTexts, StatusLinePlurals) {
  ModuleContents c;
  // The rows stay empty, as only their number enters the line.
  c.lists[ListConstants].resize(1);
  c.lists[ListTypes].resize(2);
  c.lists[ListDrivers].resize(1);
  // An empty error text recorded for the module counts as no error, so the counts are shown.
  EXPECT_EQ(ModuleBrowser::statusLine("m", c, {{"m", ""}}),
            "Module \"m\" contains 1 constant, 0 subroutines, 2 types, 0 operators, 0 controls, 1 IO driver.");
}

TEST(ModuleBrowserTexts, OperatorDescriptions) {
  // Only the first operator of "@&@+" decides. An unknown operator and a name without '@' both
  // give an empty text.
  struct Case { const char *name, *text; } cases[] = {
      {"@&", "constructor"}, {"@0", "0-element for sums"}, {"@:", "assignment"},
      {"@M", "subtractive assignment"}, {"@+", "addition"}, {"@-", "change of sign"},
      {"@d", "integer division"}, {"@#", "not equal"}, {"@_", "accept as statement"},
      {"@&@+", "constructor"}, {"@Z", ""}, {"plain", ""}};
  for (const Case &c : cases) EXPECT_EQ(ModuleBrowser::operatorDescription(c.name), c.text) << c.name;
}

TEST(ModuleBrowserTexts, SortMixesNumbersAndTexts) {
  // Numbers compare by value, so 2 comes before 10 and 2.5 equals 2.50. " 7" and "7x" are equal
  // too: a leading blank and text after the number do not count. Direction -1 reverses the sign of
  // the result.
  struct Case { const char *a, *b; int dir, r; } cases[] = {
      {"2", "10", 1, -1}, {"10", "2", 1, 1}, {"2", "10", -1, 1}, {"2.5", "2.50", 1, 0},
      {"0", "word", 1, -1}, {"word", "0", 1, 1}, {"abc", "abd", -1, 1}, {" 7", "7x", 1, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(ModuleBrowser::compareCells(c.a, c.b, c.dir), c.r) << c.a << " " << c.b;
  for (int dir : {1, -1}) {
    // Sorted as text these would give 10, 2, 33; the expected 2, 10, 33 shows that number cells
    // sort by value.
    std::vector<BrowserRow> nums{{{"10"}, -1}, {{"2"}, -1}, {{"33"}, -1}};
    std::vector<BrowserRow> words{{{"b"}, -1}, {{"a"}, -1}, {{"c"}, -1}};
    ModuleBrowser::sortRows(nums, 0, dir);
    ModuleBrowser::sortRows(words, 0, dir);
    EXPECT_EQ(cellsOf(nums, 0), dir == 1 ? (std::vector<std::string>{"2", "10", "33"})
                                         : (std::vector<std::string>{"33", "10", "2"}));
    EXPECT_EQ(cellsOf(words, 0), dir == 1 ? (std::vector<std::string>{"a", "b", "c"})
                                          : (std::vector<std::string>{"c", "b", "a"}));
  }
}
