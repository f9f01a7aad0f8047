// The symbol catalogue against the real module directory of the build, with
// a broken module beside it; signature texts; the second keyword list.
#include "test_paths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <dlfcn.h>
#include <fstream>
#include <set>
#include <unistd.h>

#include "catalogue.h"
#include "trnm_rt.h"
#include "vlintrospect.h"
#include "vlstream.h"

using namespace qen;

namespace {
/* a stand-in for the IDE's built-in drawing module, with a copyright text */
TRNMnifct g_vl;
TRNMdsoconst g_consts[] = {
    TRNM_CST_INT("QEN_MAXPLOTS", 20),
    TRNM_CST_STRING("vlqen_Copyright", "(c) the drawing module's authors"),
    TRNM_CST_STRING("vlqen_banner", "not a copyright: no module name"),
};
TRNMdsofct g_fcts[] = {
    {"QEN_RGB", 1006, TRNM_TYP_INT, 3, "iii", nullptr},
    {"QENerase", 1011, TRNM_TYP_NOT, 0, "", nullptr},
};
TRNMdsointer g_interf = {3, g_consts, 2, g_fcts, 0, nullptr, 0, nullptr};
int drawingInit(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interf) {
  g_vl = nifct;
  *interver = TRNM_NIVERS;
  *libver = TRNM_MKVER(1, 0, 0);
  *interf = &g_interf;
  return 0;
}

std::vector<std::string> builtModules() {
  std::vector<std::string> out;
  DIR *d = opendir(VORLA_DSO_DIR);
  if (!d) return out;
  while (struct dirent *e = readdir(d)) {
    std::string n = e->d_name;
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".dso") == 0) out.push_back(n.substr(0, n.size() - 4));
  }
  closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

bool hasLine(const std::string &desc, const std::string &line) {
  return ("\n" + desc + "\n").find("\n" + line + "\n") != std::string::npos;
}

struct CatalogueTest : ::testing::Test {
  static std::string broken;
  static Catalogue cat;
  static void SetUpTestSuite() {
    ASSERT_EQ(TRNMinit(), 0);
    TRNMsetdefstream(nullptr, VLF_ERROR, CompilerMessages::streamName().c_str());
    ASSERT_EQ(TRNMregstatdso("vlqen", drawingInit), 0);
    char t[] = "/tmp/qen_cat_XXXXXX";
    broken = mkdtemp(t);
    std::ofstream(broken + "/brokenmod.dso") << "this is not a shared object";
    TRNMsetdsopath(broken.c_str());
    cat.loadBuiltinDescriptions(kBuiltinDescriptions);
    ASSERT_TRUE(cat.buildModuleCatalogue("vlqen"));
  }
  static void TearDownTestSuite() {
    TRNMsetdefstream(nullptr, VLF_ERROR, nullptr);
    TRNMsetdsopath(nullptr);
    TRNMfinish();
    unlink((broken + "/brokenmod.dso").c_str());
    rmdir(broken.c_str());
  }
};
std::string CatalogueTest::broken;
Catalogue CatalogueTest::cat;
}  // namespace

TEST_F(CatalogueTest, EveryBuiltModuleIsListedAndTheBrokenOneSkipped) {
  std::vector<std::string> built = builtModules();
  ASSERT_GE(built.size(), 5u) << "modules not built into " << VORLA_DSO_DIR;
  ASSERT_FALSE(cat.moduleNames.empty());
  EXPECT_EQ(cat.moduleNames[0], "vlqen");  // the drawing module comes first
  std::set<std::string> names(cat.moduleNames.begin(), cat.moduleNames.end());
  EXPECT_EQ(names.size(), cat.moduleNames.size()) << "a module catalogued twice";
  for (auto &m : built) EXPECT_TRUE(names.count(m) || cat.moduleLoadErrors.count(m)) << m;
  EXPECT_FALSE(names.count("brokenmod"));
  ASSERT_TRUE(cat.moduleLoadErrors.count("brokenmod"));
  EXPECT_FALSE(cat.moduleLoadErrors["brokenmod"].empty());
  // its messages were taken out of the list, not left for the "Build" list
  for (auto &m : CompilerMessages::instance().takeAll())
    EXPECT_EQ(m.find("brokenmod"), std::string::npos) << m;
  // every module loaded once and nothing kept resident
  for (auto &m : cat.moduleNames)
    if (m != "vlqen") {
      EXPECT_EQ(TRNMfinddso(m.c_str()), nullptr) << m;
    }
}

// The catalogue releases every module it loaded, but their code stays
// mapped. Cataloguing the window module maps no web engine: its browser
// control is a library of its own that the first browser loads (and that
// then stays, as its engine runs threads of its own).
TEST_F(CatalogueTest, ReleasedModulesStayMapped) {
  EXPECT_NE(dlopen((std::string(VORLA_DSO_DIR) + "/vltad.dso").c_str(), RTLD_LAZY | RTLD_NOLOAD), nullptr);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  bool engine = false;
  while (std::getline(maps, line)) engine = engine || line.find("libjavascriptcoregtk") != std::string::npos;
  EXPECT_FALSE(engine) << "cataloguing the window module mapped the web engine";
}

TEST_F(CatalogueTest, SymbolsOfEveryModuleAsTheirDescriptorsSay) {
  int checked = 0;
  for (auto &L : cat.moduleNames) {
    vldso *dso = TRNMpreloaddso(L.c_str());
    ASSERT_NE(dso, nullptr) << L;
    const char *name, *sig, *desc;
    int type, nbpar;
    unsigned char cell[8];
    std::map<std::string, std::string> later;  // a later module may take a name over
    for (int i = 0; (i = TRNMgetnextdsoproc(dso, i, &name, &sig, &nbpar, &type)) != 0;) {
      if (name[0] == '@') {
        EXPECT_FALSE(cat.symbolDescriptions.count(name)) << name;
        continue;
      }
      std::string P, R;
      buildSignatureText(sig, type, &P, &R);
      std::string line = R.empty() ? "[" + L + ".proc] procedure " + name + P
                                   : "[" + L + ".func] function " + name + P + ":" + R;
      const std::string &d = cat.symbolDescriptions[name];
      if (d.front() != '[') {  // not taken over by a constant, type or parameter
        EXPECT_TRUE(hasLine(d, line)) << L << ": " << line << " in " << d;
      }
      ++checked;
    }
    for (int i = 0; (i = TRNMgetnextdsotype(dso, i, &name, nullptr)) != 0; ++checked)
      EXPECT_EQ(cat.symbolDescriptions.count(name), 1u) << name;
    for (int i = 0; (i = TRNMgetnextdsoparam(dso, i, &name, &desc, &type)) != 0; ++checked)
      EXPECT_EQ(cat.symbolDescriptions.count(name), 1u) << name;
    for (int i = 0; (i = TRNMgetnextdsoconst(dso, i, &name, &type, cell)) != 0; ++checked)
      EXPECT_EQ(cat.symbolDescriptions.count(name), 1u) << name;
    TRNMflushdso();
  }
  EXPECT_GT(checked, 100);
  // literal descriptions of known modules
  const auto &sd = cat.symbolDescriptions;
  EXPECT_TRUE(hasLine(sd.at("QEN_RGB"), "[vlqen.func] function QEN_RGB(A: integer, B: integer, C: integer):integer"));
  EXPECT_TRUE(hasLine(sd.at("QENerase"), "[vlqen.proc] procedure QENerase"));
  EXPECT_EQ(sd.at("QEN_MAXPLOTS"), "[vlqen.const]");
  EXPECT_EQ(sd.at("qexp"), "[vlquad.type]");
  EXPECT_TRUE(hasLine(sd.at("getsol"), "[vlquad.func] function getsol(A: qexp):real"));
  EXPECT_TRUE(hasLine(sd.at("getsol"), "[Vorla.func] function getsol(x:mpvar|linctr):real"));
  EXPECT_TRUE(hasLine(sd.at("exportprob"), "[vlquad.proc] procedure exportprob(A: integer, B: string, C: qexp)"));
  // the copyright constant of a module whose name it holds
  EXPECT_EQ(cat.moduleCopyrights.size(), 1u);
  // the text loses its last two characters: "\r\n\r\n" after each copyright
  EXPECT_EQ(cat.moduleCopyrightsText(), "vlqen.dso    (c) the drawing module's authors\r\n");
}

TEST(Catalogue, BuiltinDescriptions) {
  Catalogue c;
  c.loadBuiltinDescriptions(kBuiltinDescriptions);
  EXPECT_EQ(c.symbolDescriptions.size(), 135u);
  EXPECT_EQ(c.symbolDescriptions["abs"],
            "\n[Vorla.func] function abs(r:real):real\n[Vorla.func] function abs(i:integer):integer");
  EXPECT_EQ(c.symbolDescriptions["uses"], "\n[Vorla.lang] uses");
  c.loadBuiltinDescriptions("!x#one\r\n!x#two#three\n!nohash\n!y#");
  EXPECT_EQ(c.symbolDescriptions["x"], "\none\ntwo\nthree");
  EXPECT_EQ(c.symbolDescriptions["y"], "\n");
  EXPECT_FALSE(c.symbolDescriptions.count("nohash"));
}

TEST(Catalogue, SignatureTexts) {
  struct Case { const char *sig; int rtype; const char *params, *result; } cases[] = {
      {"is", 0, "(A: integer, B: string)", ""},
      {"Ai.r", 2, "(A: array (integer) of real)", "real"},
      {"Ais.b", 1, "(A: array (integer,string) of boolean)", "integer"},
      {"qexp:ri", 0xFFF, "(A: real, B: integer)", "qexp"},
      {"qexp:", 0xFFF, "", "qexp"},
      {"|qexp|c", 0, "(A: qexp, B: linctr)", ""},
      {"!list!Ei", 0, "(A: list, B: set of integer)", ""},
      {"Lv", 6, "(A: list of mpvar)", "linctr"},
      {"I", 3, "(A: range)", "string"},
      {"x", 9, "(A: ?)", "?"},
      {"|unclosed", 0, "(A: unclosed)", ""},
      {"A", 0, "(A: array () of ?)", ""},
      {"", 4, "", "boolean"},
  };
  for (auto &c : cases) {
    std::string P, R;
    buildSignatureText(c.sig, c.rtype, &P, &R);
    EXPECT_EQ(P, c.params) << c.sig;
    EXPECT_EQ(R, c.result) << c.sig;
  }
}

TEST(Catalogue, SecondKeywordList) {
  Catalogue c;
  c.symbolDescriptions = {{"QEN_RGB", "x"}, {"do", "x"}, {"end-if", "x"}, {"if | then@@end-if", "x"},
                          {"end-do", "x"}, {"getsol", "x"}, {"model", "x"}, {"abs", "x"}};
  // map order: QEN_RGB abs do end-do end-if getsol "if | then@@end-if" model; the
  // template leaves an empty line
  EXPECT_EQ(c.secondKeywordList(), "QEN_RGB\nabs\ngetsol\n\n");
  c.symbolDescriptions = {{"do", "x"}};  // a block word as the very first key goes too
  EXPECT_EQ(c.secondKeywordList(), "");
}

TEST(Catalogue, ModuleFilesKeepCaseAndSkipRepeats) {
  char t[] = "/tmp/qen_files_XXXXXX";
  std::string a = mkdtemp(t), b = a + "/second";
  mkdir(b.c_str(), 0700);
  for (auto f : {"/Mixed.dso", "/vlqen.dso", "/notes.txt", "/x.dso.bak"}) std::ofstream(a + f) << "";
  std::ofstream(b + "/Mixed.dso") << "";
  std::ofstream(b + "/other.dso") << "";
  auto files = Catalogue::moduleFiles(a + "::/nonexistent:" + b, "vlqen");
  std::sort(files.begin() + 1, files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"vlqen.dso", "Mixed.dso", "other.dso"}));
  EXPECT_EQ(system(("rm -rf '" + a + "'").c_str()), 0);
}
