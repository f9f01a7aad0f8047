/*
** The deployment generators: the C programs built with the system's C
** compiler against the installed headers (warnings are errors) and run on
** a real compiled model and a real matrix, also from folders whose names
** hold blanks, quote marks, backslashes and non-ASCII letters; the other
** languages' texts against golden files; the path literals; the options
** dialog's logic; saving compiled models with debug information or with
** names stripped.
**
** QEN_UPDATE_GOLDEN=1 rewrites the golden files from the generators.
*/
#include "test_paths.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

#include "compile_recorders.h"
#include "deploy_codegen.h"
#include "trnm_rt.h"
#include "vlloader.h"

using namespace qen;

namespace {

::testing::Environment *const g_env = ::testing::AddGlobalTestEnvironment(new RuntimeEnv);

std::string shellQuote(const std::string &s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

/* Runs a shell command; its exit status, its output (both streams) into *out. */
int sh(const std::string &cmd, std::string *out) {
  std::string file = "/tmp/qen_deploy_sh_" + std::to_string(getpid());
  int st = system(("(" + cmd + ") >" + file + " 2>&1").c_str());
  *out = slurp(file);
  unlink(file.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

struct Tree {
  std::string dir;
  Tree() {
    char t[] = "/tmp/qen_deploy_XXXXXX";
    dir = mkdtemp(t);
  }
  ~Tree() {
    std::string out;
    sh("rm -rf " + shellQuote(dir), &out);
  }
  std::string path(const std::string &rel) const { return dir + "/" + rel; }
};

/* A value of the build tree's pkg-config file of a library. */
std::string pkgField(const std::string &lib, const std::string &field) {
  std::string pc = slurp(std::string(VORLA_BINARY_DIR) + "/lib/pkgconfig/" + lib + ".pc");
  size_t at = pc.find("\n" + field + ":");
  if (at == std::string::npos) return "";
  at += field.size() + 2;
  return pc.substr(at, pc.find('\n', at) - at);
}

/* The installed headers, as the install step lays them out, in a folder of
   their own: the generated programs see no other header of the tree. */
std::string installedHeaders(const Tree &t) {
  static const char *const headers[] = {
      "runtime/core/trnm_rt.h", "runtime/core/trnm_ni.h", "runtime/core/rt_export.h",
      "nls/trnnls.h", "nls/tnls_gettext.h", "optimizer/trns.h"};
  std::string inc = t.path("include/vorla");
  std::string out;
  EXPECT_EQ(sh("mkdir -p " + shellQuote(inc), &out), 0);
  for (const char *h : headers)
    EXPECT_EQ(sh("cp " + shellQuote(std::string(VORLA_SOURCE_DIR) + "/" + h) + " " + shellQuote(inc), &out), 0)
        << out;
  return inc;
}

/* Builds a C program with warnings as errors against the installed
   headers and the libraries: the program's path, empty on failure (the
   compiler's output in *log). */
std::string buildC(const Tree &t, const std::string &source, const std::string &libs, std::string *log) {
  std::string src = t.path("ex.c"), exe = t.path("ex");
  spit(src, source);
  /* the sanitizer flags of this build, which its libraries need */
  std::string san;
  std::string cflags = pkgField("trnm_rt", "Cflags");
  size_t f = cflags.find("-fsanitize");
  if (f != std::string::npos) san = cflags.substr(f, cflags.find(' ', f) - f);
  std::string lib = std::string(VORLA_BINARY_DIR) + "/lib";
  std::string cmd = "cc -std=c99 -Wall -Wextra -Werror -I" + shellQuote(installedHeaders(t)) + " " + san +
                    " " + shellQuote(src) + " -L" + shellQuote(lib) + " " + libs + " -Wl,-rpath," +
                    shellQuote(lib) + " -o " + shellQuote(exe);
  if (sh(cmd, log) != 0) return "";
  return exe;
}

/* Deploy's candidate: the active document, else the last matrix file the
   matrix optimisation's command was given (a model there is no matrix),
   else none. */
TEST(DeployCandidates, TheActiveDocumentElseTheLastMatrixFile) {
  DeployCandidate c;
  EXPECT_EQ(c.candidate(""), DeployOptionsModel::kNoFile);
  c.noteMatrixCommand("/w/m.vrl");
  c.noteMatrixCommand("");
  EXPECT_EQ(c.candidate(""), DeployOptionsModel::kNoFile);
  c.noteMatrixCommand("/w/afiro.MPS");
  EXPECT_EQ(c.candidate(""), "/w/afiro.MPS");
  c.noteMatrixCommand("/w/t.vrl");   /* not a matrix: the last one stays */
  EXPECT_EQ(c.candidate(""), "/w/afiro.MPS");
  c.noteMatrixCommand("/w/p.lp");
  EXPECT_EQ(c.candidate(""), "/w/p.lp");
  EXPECT_EQ(c.candidate("/w/t.vrl"), "/w/t.vrl");
  c.noteMatrixCommand("/w/q.mat");
  EXPECT_EQ(c.candidate(""), "/w/q.mat");
  c.noteMatrixCommand("/w/q.mps.gz");
  EXPECT_EQ(c.candidate(""), "/w/q.mat");
}

TEST(DeployLiterals, EveryPathIsQuotedSoundly) {
  struct Case {
    std::string text, c, java, basic;
  };
  const Case cases[] = {
      {"/m/plan.bim", "\"/m/plan.bim\"", "\"/m/plan.bim\"", "(\"/m/plan.bim\")"},
      {"", "\"\"", "\"\"", "(\"\")"},
      {"a\"b\\c", "\"a\\\"b\\\\c\"", "\"a\\\"b\\\\c\"", "(\"a\"\"b\\c\")"},
      {"C:\\Models\\Plan.bim", "\"C:\\\\Models\\\\Plan.bim\"", "\"C:\\\\Models\\\\Plan.bim\"",
       "(\"C:\\Models\\Plan.bim\")"},
      {"/d/caf\xC3\xA9.bim", "\"/d/caf\\xC3\\xA9.bim\"", "\"/d/caf\\u00E9.bim\"",
       "(\"/d/caf\" & ChrW(&H00E9) & \".bim\")"},
      {"/d/\xC3\xA9" "cole.bim", "\"/d/\\xC3\\xA9\" \"cole.bim\"", "\"/d/\\u00E9cole.bim\"",
       "(\"/d/\" & ChrW(&H00E9) & \"cole.bim\")"},
      {"\xC3\xA9", "\"\\xC3\\xA9\"", "\"\\u00E9\"", "(ChrW(&H00E9))"},
      {"x\xF0\x9F\x98\x80", "\"x\\xF0\\x9F\\x98\\x80\"", "\"x\\uD83D\\uDE00\"",
       "(\"x\" & ChrW(&HD83D) & ChrW(&HDE00))"},
      {"a\tb?\?=", "\"a\\x09\" \"b\\?\\?=\"", "\"a\\u0009b?\?=\"", "(\"a\" & ChrW(&H0009) & \"b?\?=\")"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(quoteCString(c.text), c.c) << c.text;
    EXPECT_EQ(quoteJavaString(c.text), c.java) << c.text;
    EXPECT_EQ(quoteBasicString(c.text), c.basic) << c.text;
  }
}

TEST(DeployLiterals, OnlyTheModelsExtensionChanges) {
  EXPECT_EQ(deployModelTarget("/Models/Plan.vrl"), "/Models/Plan.bim");
  EXPECT_EQ(deployModelTarget("/a.vrl/m.VRL"), "/a.vrl/m.bim");
  EXPECT_EQ(deployModelTarget("/m/prob.lp.mps"), "/m/prob.lp.mps");
  /* the matrix programs read the matrix file as named */
  EXPECT_NE(generateDeployCode(DeployMatrixC, "/m/Prob.lp.mps").code.find("\"/m/Prob.lp.mps\""),
            std::string::npos);
  EXPECT_EQ(generateDeployCode(8, "/m/p.mps").code, "");
  EXPECT_EQ(generateDeployCode(0, "/m/p.vrl").title, "");
}

/* ---- The C programs, built and run ------------------------------------------------ */

/* Folders with blanks, quote marks, backslashes and non-ASCII letters. */
const char *const kAwkwardFolders[] = {"plain", "with blanks and \"quotes\" and \\back\\slashes\\",
                                       "caf\xC3\xA9 ?? 'single'"};

TEST(DeployC, TheModelProgramRunsTheCompiledModel) {
  const std::string source = slurp(std::string(VORLA_SOURCE_DIR) + "/examples/loan.vrl");
  const std::string expected = slurp(std::string(VORLA_SOURCE_DIR) + "/examples/loan.out");
  ASSERT_FALSE(source.empty());
  for (const char *folder : kAwkwardFolders) {
    Tree t;
    std::string out;
    std::string dir = t.path(folder);
    ASSERT_EQ(sh("mkdir -p " + shellQuote(dir), &out), 0) << out;
    std::string model = dir + "/Loan.vrl";
    spit(model, source);
    ASSERT_EQ(saveCompiledModel(model, dir + "/Loan.bim", false), "") << folder;
    DeployCode code = generateDeployCode(DeployModelC, model);
    EXPECT_EQ(code.title, "Compile and run Vorla model from C");
    EXPECT_EQ(code.language, "C/C++");
    EXPECT_EQ(code.extension, ".c");
    std::string log;
    std::string exe = buildC(t, code.code, "-ltrnm_rt -ltrnnls", &log);
    ASSERT_FALSE(exe.empty()) << folder << ":\n" << log << "\n" << code.code;
    EXPECT_EQ(sh(shellQuote(exe), &out), 0) << folder << ": " << out;
    EXPECT_EQ(out, expected + "Model execution returned: 0\n") << folder;
    /* without its compiled model the program says so and fails */
    unlink((dir + "/Loan.bim").c_str());
    EXPECT_EQ(sh(shellQuote(exe) + " 2>/dev/null", &out), 2) << folder;
    EXPECT_NE(out.find("Vorla could not load the model\n"), std::string::npos) << out;
  }
}

TEST(DeployC, TheModelProgramReportsAFailedRunAndTheModelsExitValue) {
  Tree t;
  std::string model = t.path("m.vrl");
  spit(model, "model m\n  writeln(\"ran\")\n  exit(7)\nend-model\n");
  ASSERT_EQ(saveCompiledModel(model, t.path("m.bim"), true), "");
  std::string log, out;
  std::string exe = buildC(t, generateDeployCode(DeployModelC, model).code, "-ltrnm_rt -ltrnnls", &log);
  ASSERT_FALSE(exe.empty()) << log;
  EXPECT_EQ(sh(shellQuote(exe), &out), 0) << out;
  EXPECT_EQ(out, "ran\nModel execution returned: 7\n");
}

/* A small linear problem with a known optimum: min -x - 2y with
   x + y <= 4, x + 3y <= 6, x, y >= 0: x = 3, y = 1, objective -5. */
const char *const kMatrix =
    "NAME          SMALL\n"
    "ROWS\n"
    " N  COST\n"
    " L  LIM1\n"
    " L  LIM2\n"
    "COLUMNS\n"
    "    X         COST      -1.0         LIM1      1.0\n"
    "    X         LIM2      1.0\n"
    "    Y         COST      -2.0         LIM1      1.0\n"
    "    Y         LIM2      3.0\n"
    "RHS\n"
    "    RHS       LIM1      4.0          LIM2      6.0\n"
    "ENDATA\n";

/* The value of a column in a solution print (the lines below "Columns:":
   number, type, name, value, reduced cost); NAN when the column is missing. */
double solutionValue(const std::string &sol, const std::string &column) {
  size_t at = sol.find("\nColumns:\n");
  if (at == std::string::npos) return NAN;
  std::istringstream in(sol.substr(at));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    std::string number, type, name, value;
    if (w >> number >> type >> name >> value && name == column) return strtod(value.c_str(), nullptr);
  }
  return NAN;
}

TEST(DeployC, TheMatrixProgramOptimisesTheMatrix) {
  for (const char *folder : kAwkwardFolders) {
    Tree t;
    std::string out;
    std::string dir = t.path(folder);
    ASSERT_EQ(sh("mkdir -p " + shellQuote(dir), &out), 0) << out;
    std::string matrix = dir + "/Small.mps";
    spit(matrix, kMatrix);
    DeployCode code = generateDeployCode(DeployMatrixC, matrix);
    EXPECT_EQ(code.title, "Optimize matrix file using C");
    std::string log;
    std::string exe = buildC(t, code.code, "-ltrns", &log);
    ASSERT_FALSE(exe.empty()) << folder << ":\n" << log << "\n" << code.code;
    EXPECT_EQ(sh(shellQuote(exe), &out), 0) << folder << ": " << out;
    std::string sol = slurp(dir + "/Small.prt");
    EXPECT_NEAR(solutionValue(sol, "X"), 3.0, 1e-9) << sol;
    EXPECT_NEAR(solutionValue(sol, "Y"), 1.0, 1e-9) << sol;
    /* a matrix that is not there: the reader's message */
    unlink(matrix.c_str());
    EXPECT_EQ(sh(shellQuote(exe), &out), 1);
    EXPECT_EQ(out.rfind("Unable to read problem (code ", 0), 0u) << out;
  }
}

/* ---- The other languages: golden files --------------------------------------------- */

TEST(DeployTexts, MatchTheirGoldenFiles) {
  struct Case {
    int program;
    const char *candidate, *golden;
  };
  const Case cases[] = {
      {DeployModelC, "/home/u/Models/Plan.vrl", "model.c"},
      {DeployModelJava, "/home/u/Models/Plan.vrl", "model.java"},
      {DeployModelVba, "/home/u/Models/Plan.vrl", "model.bas"},
      {DeployModelVbNet, "/home/u/Models/Plan.vrl", "model.vb"},
      {DeployModelCSharp, "/home/u/Models/Plan.vrl", "model.cs"},
      {DeployMatrixC, "/home/u/Prob.lp.mps", "matrix.c"},
      {DeployMatrixJava, "/home/u/Prob.lp.mps", "matrix.java"},
      {DeployMatrixVbNet, "/home/u/Prob.lp.mps", "matrix.vb"},
      {DeployMatrixCSharp, "/home/u/Prob.lp.mps", "matrix.cs"},
      {DeployModelJava, "/d/a \"b\"\\c/caf\xC3\xA9.vrl", "awkward.java"},
      {DeployModelVbNet, "/d/a \"b\"\\c/caf\xC3\xA9.vrl", "awkward.vb"},
      {DeployMatrixCSharp, "/d/a \"b\"\\c/caf\xC3\xA9.lp", "awkward.cs"},
  };
  const bool update = getenv("QEN_UPDATE_GOLDEN") != nullptr;
  for (const Case &c : cases) {
    DeployCode d = generateDeployCode(c.program, c.candidate);
    std::string path = std::string(VORLA_SOURCE_DIR) + "/ide/run/core/tests/deploy_golden/" + c.golden;
    std::string text = "title: " + d.title + "\nlanguage: " + d.language + "\nsave: " + d.filter + ", " +
                       d.extension + "\nbuild:\n" + d.buildLine + "\ncode:\n" + d.code;
    if (update) spit(path, text);
    EXPECT_EQ(text, slurp(path)) << c.golden;
  }
}

/* ---- The options dialog ---------------------------------------------------------------- */

TEST(DeployOptions, TheCandidatesKindSetsTheDialog) {
  using M = DeployOptionsModel;
  struct Case {
    std::string candidate;
    M::Kind kind;
    int ticked;
    bool saveBim, next;
  };
  const Case cases[] = {
      {"(no file selected)", M::None, 0, false, false},
      {"/m/Plan.VRL", M::Model, M::BimDebug, true, false},
      {"/m/p.mps", M::Matrix, M::MatrixC, false, true},
      {"/m/p.LP", M::Matrix, M::MatrixC, false, true},
      {"/m/p.mat", M::Matrix, M::MatrixC, false, true},
      {"/m/notes.txt", M::None, 0, false, false},
  };
  for (const Case &c : cases) {
    M m;
    m.open(c.candidate);
    EXPECT_EQ(m.kind, c.kind) << c.candidate;
    EXPECT_EQ(m.ticked, c.ticked) << c.candidate;
    EXPECT_EQ(m.saveBimEnabled, c.saveBim) << c.candidate;
    EXPECT_EQ(m.nextEnabled, c.next) << c.candidate;
    EXPECT_EQ(m.candidate, c.candidate);
    EXPECT_EQ(m.radioEnabled(M::ModelC), c.kind == M::Model);
    EXPECT_EQ(m.radioEnabled(M::MatrixVbNet), c.kind == M::Matrix);
  }
  M m;
  m.open("/m/Plan.vrl");
  EXPECT_EQ(m.heading, "The candidate file for deployment is:");
  EXPECT_EQ(m.question, "How would you like to use this Vorla model in your application?");
  EXPECT_EQ(m.nextProgram(), 0); /* a BIM radio is ticked */
  EXPECT_EQ(m.bimFileName(), "Plan.bim");
  m.tick(M::MatrixC); /* disabled for a model */
  EXPECT_EQ(m.ticked, M::BimDebug);
  const std::pair<int, int> radios[] = {{M::ModelC, DeployModelC}, {M::ModelJava, DeployModelJava},
                                        {M::ModelVba, DeployModelVba}, {M::ModelVbNet, DeployModelVbNet},
                                        {M::ModelCSharp, DeployModelCSharp}};
  for (auto [radio, program] : radios) {
    m.tick(radio);
    EXPECT_TRUE(m.nextEnabled);
    EXPECT_FALSE(m.saveBimEnabled);
    EXPECT_EQ(m.nextProgram(), program);
  }
  m.tick(M::BimStripped);
  EXPECT_TRUE(m.saveBimEnabled);
  EXPECT_FALSE(m.nextEnabled);
  m.open("(no file selected)");
  EXPECT_EQ(m.heading, "Currently, no Vorla or matrix file is selected.");
  m.open("/m/p.mps");
  EXPECT_EQ(m.question, "How would you like to deploy this matrix file?");
  EXPECT_EQ(m.nextProgram(), DeployMatrixC);
  m.tick(M::MatrixCSharp);
  EXPECT_EQ(m.nextProgram(), DeployMatrixCSharp);
}

/* ---- Saving compiled models ------------------------------------------------------------ */

/* The settings of the signature module for the test's compiles and the
   runs it starts: the keys named (sign_key and encrypt_keys only when
   given), the file made in the tree; the variable is unset again. */
struct SignatureSettings {
  SignatureSettings(const Tree &t, const std::string &signer, const std::string &recipient) {
    std::string conf = t.path("vlssl.conf");
    std::string text = "trusted_keys = " + t.path("signer.pub") + "\ndecrypt_key = " + t.path("reader.pem") + "\n";
    if (!signer.empty()) text += "sign_key = " + t.path(signer + ".pem") + "\n";
    if (!recipient.empty()) text += "encrypt_keys = " + t.path(recipient + ".pub") + "\n";
    spit(conf, text);
    setenv("VLSSL_SETTINGS", conf.c_str(), 1);
  }
  ~SignatureSettings() { unsetenv("VLSSL_SETTINGS"); }
};

const char *const kNamesModel =
    "model names\n  procedure show\n    declarations\n      distinctivecount: integer\n"
    "    end-declarations\n    distinctivecount := 3\n    writeln(distinctivecount * 2)\n"
    "  end-procedure\n  show\nend-model\n";

/* The names of a subroutine's locals are in a model compiled with debug
   information and absent from one with names stripped; both run. */
TEST(DeployBim, DebugInformationOrNamesStripped) {
  Tree t;
  SignatureSettings keys(t, "", "");
  std::string model = t.path("names.vrl");
  spit(model, kNamesModel);
  ASSERT_EQ(saveCompiledModel(model, t.path("debug.bim"), false), "");
  ASSERT_EQ(saveCompiledModel(model, t.path("stripped.bim"), true), "");
  EXPECT_NE(slurp(t.path("debug.bim")).find("distinctivecount"), std::string::npos);
  EXPECT_EQ(slurp(t.path("stripped.bim")).find("distinctivecount"), std::string::npos);
  EXPECT_NE(slurp(t.path("debug.bim")).find("Compiled in QEN, debug version"), std::string::npos);
  EXPECT_NE(slurp(t.path("stripped.bim")).find("Compiled in QEN, secured version"), std::string::npos);
  for (const char *bim : {"debug.bim", "stripped.bim"}) {
    std::string out;
    EXPECT_EQ(sh((std::string(VORLA_BINARY_DIR) + "/bin/vorla ") + shellQuote(t.path(bim)), &out), 0) << out;
    EXPECT_EQ(out, "6\n") << bim;
  }
}

uint32_t headerFlags(const std::string &file) {
  std::string f = slurp(file);
  uint32_t w = 0;
  if (f.size() >= 64) memcpy(&w, f.data() + 4 * 14, 4);
  return w;
}

/* "All names stripped" with the signature module's keys: signed and
   encrypted, it runs, a load that demands a trusted signature takes it, and
   a changed byte keeps it from running; without keys it is saved stripped
   and the note says it is neither signed nor encrypted. */
TEST(DeployBim, ASecuredModelIsSignedAndEncryptedAsTheSettingsAllow) {
  Tree t;
  std::string out;
  for (const char *k : {"signer", "reader"}) {
    std::string priv = shellQuote(t.path(std::string(k) + ".pem"));
    ASSERT_EQ(sh("openssl genrsa -out " + priv + " 2048 && openssl pkey -in " + priv + " -pubout -out " +
                     shellQuote(t.path(std::string(k) + ".pub")),
                 &out),
              0)
        << out;
  }
  std::string model = t.path("names.vrl"), bim = t.path("names.bim"), note;
  spit(model, kNamesModel);
  const std::string vorla = (std::string(VORLA_BINARY_DIR) + "/bin/vorla ");
  {
    SignatureSettings keys(t, "", "");
    ASSERT_EQ(saveCompiledModel(model, bim, true, &note), "");
    EXPECT_EQ(note, "Secured compile of `" + model +
                        "': all names stripped, not signed (no sign_key in the settings) and not encrypted (no "
                        "encrypt_keys in the settings).");
    EXPECT_EQ(headerFlags(bim), 1u);
    EXPECT_EQ(sh(vorla + shellQuote(bim), &out), 0) << out;
    EXPECT_EQ(out, "6\n");
  }
  SignatureSettings keys(t, "signer", "reader");
  ASSERT_EQ(saveCompiledModel(model, bim, true, &note), "");
  EXPECT_EQ(note, "");
  EXPECT_EQ(headerFlags(bim), 7u) << "plain, signed and encrypted";
  EXPECT_EQ(slurp(bim).find("Compiled in QEN, secured version"), std::string::npos) << "the body is encrypted";
  EXPECT_EQ(sh(vorla + shellQuote(bim), &out), 0) << out;
  EXPECT_EQ(out, "6\n");
  TRNMmodel *m = TRNMloadmodsec(bim.c_str(), nullptr, "T", nullptr, nullptr, nullptr);
  EXPECT_NE(m, nullptr) << "a trusted signature is demanded";
  if (m) TRNMunloadmod(m);
  std::string f = slurp(bim);
  f[f.size() / 2] ^= 1;
  std::string changed = t.path("changed.bim");
  spit(changed, f);
  EXPECT_EQ(sh(vorla + shellQuote(changed), &out), 4) << out;
  EXPECT_EQ(TRNMloadmodsec(changed.c_str(), nullptr, "T", nullptr, nullptr, nullptr), nullptr);
}

TEST(DeployBim, AFailedCompileKeepsTheOldFileAndSaysWhy) {
  Tree t;
  spit(t.path("old.bim"), "older compiled model");
  struct Case {
    std::string source, target, message;
  };
  spit(t.path("syntax.vrl"), "model s\n  x := := 1\nend-model\n");
  spit(t.path("semantic.vrl"), "model s\n  writeln(undeclared_thing + 1)\nend-model\n");
  spit(t.path("good.vrl"), "model g\n  writeln(1)\nend-model\n");
  const Case cases[] = {
      {t.path("syntax.vrl"), t.path("old.bim"), "Syntax error or source file access error. File was not saved."},
      {t.path("missing.vrl"), t.path("old.bim"), "Syntax error or source file access error. File was not saved."},
      {t.path("semantic.vrl"), t.path("old.bim"), "Semantic error during compilation. File was not saved."},
      {t.path("good.vrl"), t.path("nodir/x.bim"), "Error writing to file (target may be read only). File was not saved."},
      {t.path("good.vrl"), t.path("good.vrl"), "Error writing to file (target may be read only). File was not saved."},
      {t.path("good.vrl"), t.dir + "/./good.vrl", "Error writing to file (target may be read only). File was not saved."},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(saveCompiledModel(c.source, c.target, false), c.message) << c.source;
    EXPECT_EQ(slurp(t.path("old.bim")), "older compiled model");
    EXPECT_EQ(slurp(t.path("good.vrl")), "model g\n  writeln(1)\nend-model\n") << c.target;
  }
  std::string out;
  sh("ls " + shellQuote(t.dir) + " | grep -c XXXX || true", &out);
  EXPECT_EQ(out, "0\n");
}

} // namespace
