/*
** The editor's analysis of real editor texts (procedures, forward
** declarations, records, includes), its refusal while a model executes,
** its speed on a long model, and the completion list and code tips drawn
** from it and from the real module catalogue.
*/
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <unistd.h>

#include "catalogue.h"
#include "compile_recorders.h"
#include "completion.h"
#include "editor_analysis.h"
#include "run_context.h"
#include "symbol_tips.h"
#include "trnm_mc.h"
#include "trnm_rt.h"
#include "vlintrospect.h"
#include "vlloader.h"
#include "vlmodel.h"

using namespace qen;

namespace {

::testing::Environment *const g_env = ::testing::AddGlobalTestEnvironment(new RuntimeEnv);

struct Scratch {
  std::string dir;
  Scratch() {
    char t[] = "/tmp/qen_edan_XXXXXX";
    dir = mkdtemp(t);
  }
  ~Scratch() {
    unlink((dir + "/shared.vrl").c_str());
    rmdir(dir.c_str());
  }
};

std::string modelText(const std::string &includePath) {
  return "model Plan\n"                                      // 1
         "uses \"vletc\"\n"                                  // 2
         "include \"" + includePath + "\"\n"                 // 3
         "declarations\n"                                    // 4
         "  Item = record\n"                                 // 5
         "    weight: real\n"                                // 6
         "    name: string\n"                                // 7
         "    count: integer\n"                              // 8
         "  end-record\n"                                    // 9
         "  box: Item\n"                                     // 10
         "  shelf: array(1..3) of Item\n"                    // 11
         "  total: real\n"                                   // 12
         "  level: integer\n"                                // 13
         "  tag: string\n"                                   // 14
         "end-declarations\n"                                // 15
         "forward procedure fill(n: integer, s: string)\n"   // 16
         "forward function weigh(it: Item): real\n"          // 17
         "fill(2, \"a\")\n"                                  // 18
         "total := weigh(box) + halve(4)\n"                  // 19
         "procedure fill(n: integer, s: string)\n"           // 20
         "  box.count := n\n"                                // 21
         "  box.name := s\n"                                 // 22
         "end-procedure\n"                                   // 23
         "\n"                                                // 24
         "function weigh(it: Item): real\n"                  // 25
         "  returned := it.weight * it.count\n"              // 26
         "end-function\n"                                    // 27
         "\n"                                                // 28
         "end-model\n";
}

TEST(EditorAnalysisTest, ProceduresForwardDeclarationsRecordsAndIncludes) {
  Scratch s;
  const std::string inc = s.dir + "/shared.vrl";
  std::ofstream(inc) << "function halve(x: real): real\n  returned := x / 2\nend-function\n";
  RunContext rc;
  EditorAnalysis a;
  std::string why;
  ASSERT_TRUE(a.analyse(rc, modelText(inc), "/m/Plan.vrl", &why)) << why;
  EXPECT_EQ(a.analysedFile, "/m/Plan.vrl");
  EXPECT_EQ(a.text, modelText(inc));
  // descriptions: subroutines (also the included one), others from their declaration line
  EXPECT_EQ(a.model.symbols.at("fill"), "procedure fill(A: integer, B: string)");
  EXPECT_EQ(a.model.symbols.at("weigh"), "function weigh(A: Item):real");
  EXPECT_EQ(a.model.symbols.at("halve"), "function halve(A: real):real");
  EXPECT_EQ(a.model.symbols.at("total"), ModelAnalysis::kUncomputed);
  EXPECT_EQ(a.description("total"), "real");
  EXPECT_EQ(a.model.symbols.at("total"), "real");
  EXPECT_EQ(a.description("shelf"), "array(1..3) of Item");
  EXPECT_FALSE(a.model.symbols.count("Item")); // a record type is no entry of its own
  EXPECT_EQ(a.model.recordFields.at("Item"), (std::vector<std::string>{"count", "name", "weight"}));
  EXPECT_EQ(a.model.identRecordTypes,
            (std::map<std::string, std::string>{{"box", "Item"}, {"shelf", "Item"}}));
  // subroutines of the editor text with their body lines; the included one has
  // no lines in this text
  ASSERT_EQ(a.procedures.size(), 2u);
  std::map<std::string, ProcedureInfo> byName;
  for (const ProcedureInfo &p : a.procedures) byName[p.name] = p;
  ASSERT_TRUE(byName.count("fill"));
  EXPECT_EQ(byName["fill"].firstLine, 20);
  EXPECT_EQ(byName["fill"].lastLine, 23);
  EXPECT_FALSE(byName["fill"].isFunction);
  EXPECT_EQ(byName["fill"].header, "procedure fill(n: integer, s: string)");
  EXPECT_EQ(byName["fill"].file, "/m/Plan.vrl");
  ASSERT_TRUE(byName.count("weigh"));
  EXPECT_EQ(byName["weigh"].firstLine, 25);
  EXPECT_EQ(byName["weigh"].lastLine, 27);
  EXPECT_TRUE(byName["weigh"].isFunction);
  // the status bar's procedure pane at caret lines (0-based) in and out of them
  EXPECT_EQ(procedureHeaderAt(a.procedures, "/m/Plan.vrl", 21), "procedure fill(n: integer, s: string)");
  EXPECT_EQ(procedureHeaderAt(a.procedures, "/m/Plan.vrl", 25), byName["weigh"].header);
  EXPECT_EQ(procedureHeaderAt(a.procedures, "/m/Plan.vrl", 17), "");
  EXPECT_EQ(a.lineCount, 30);

  // completion after "." on a record variable and on an indexed one
  EXPECT_EQ(recordFieldItems(a.model.identRecordTypes, a.model.recordFields,
                             recordIdentifierBeforeDot("  shelf(2).", 11)),
            (std::vector<std::string>{"count", "name", "weight"}));
  EXPECT_TRUE(recordFieldItems(a.model.identRecordTypes, a.model.recordFields,
                               recordIdentifierBeforeDot("total.", 6)).empty());
}

TEST(EditorAnalysisTest, ABrokenTextKeepsTheOldProcedureList) {
  RunContext rc;
  EditorAnalysis a;
  ASSERT_TRUE(a.analyse(rc,
                        "model M\nprocedure p\n  writeln(1)\nend-procedure\np\nend-model\n",
                        "/m/M.vrl"));
  ASSERT_EQ(a.procedures.size(), 1u);
  // the same path again: nothing is analysed on activation
  EXPECT_TRUE(a.analyseOnActivate(rc, "model M\nend-model\n", "/m/M.vrl"));
  EXPECT_EQ(a.procedures.size(), 1u);
  // an error after the declarations: the information lines read so far stay,
  // the procedure list is left as it was
  ASSERT_TRUE(a.analyseOnActivate(rc,
                                  "model M\ndeclarations\n  k: integer\nend-declarations\n"
                                  "procedure q\n  k := \nend-procedure\nend-model\n",
                                  "/m/N.vrl"));
  EXPECT_EQ(a.analysedFile, "/m/N.vrl");
  EXPECT_TRUE(a.model.symbols.count("k") || a.model.symbols.empty());
  ASSERT_EQ(a.procedures.size(), 1u);
  EXPECT_EQ(a.procedures[0].name, "p");
}

// Subroutines indented inside the model, as models are usually written: the
// list holds them and the status bar's procedure pane names the one at the
// caret (0-based lines there).
TEST(EditorAnalysisTest, IndentedSubroutinesAreListedAndNamedAtTheCaret) {
  RunContext rc;
  EditorAnalysis a;
  ASSERT_TRUE(a.analyse(rc,
                        "model M\n  procedure greet\n    writeln(1)\n  end-procedure\n\n"
                        "\tfunction twice(x: integer): integer\n\t  returned := 2 * x\n\tend-function\n"
                        "  greet\nend-model\n",
                        "/m/M.vrl"));
  ASSERT_EQ(a.procedures.size(), 2u);
  struct { int caret; const char *header; } cases[] = {
      {0, ""}, {1, "  procedure greet"}, {2, "  procedure greet"}, {3, "  procedure greet"},
      {4, ""}, {6, "    function twice(x: integer): integer"}, {8, ""}};
  for (auto &c : cases)
    EXPECT_EQ(procedureHeaderAt(a.procedures, "/m/M.vrl", c.caret), c.header) << "caret line " << c.caret;
  // another model's path names none of them
  EXPECT_EQ(procedureHeaderAt(a.procedures, "/m/OtherM.vrl.bak", 2), "");
}

TEST(EditorAnalysisTest, CompiledFormLargerThanThreeTimesTheSourceGetsADoubledBuffer) {
  // a short text whose compiled form (header, tables, debug information) is
  // more than three times its size
  const std::string text = "model M\nprocedure p\n writeln(1)\nend-procedure\nend-model\n";
  RunContext rc;
  EditorAnalysis a;
  ASSERT_TRUE(a.analyse(rc, text, "/m/M.vrl"));
  ASSERT_EQ(a.procedures.size(), 1u);
  std::printf("source %zu bytes, buffer %zu bytes\n", text.size(), a.lastBufferSize);
  EXPECT_GE(a.lastBufferSize, text.size() * 3 * 2);
}

TEST(EditorAnalysisTest, RefusedWhileAModelExecutes) {
  RunContext rc;
  EditorAnalysis a;
  ASSERT_TRUE(a.analyse(rc, "model M\nprocedure p\n  writeln(1)\nend-procedure\nend-model\n", "/m/A.vrl"));
  rc.executing = true;
  std::string why;
  EXPECT_FALSE(a.analyse(rc, "model M\nend-model\n", "/m/B.vrl", &why));
  EXPECT_EQ(why, kAnalysisRefusedText);
  EXPECT_EQ(a.analysedFile, "/m/A.vrl"); // nothing taken
  EXPECT_EQ(a.procedures.size(), 1u);
  EXPECT_FALSE(a.refreshProcedureList(rc));
  EXPECT_FALSE(a.refreshIdentifierInfo(rc));
}

TEST(EditorAnalysisTest, AModelOf20000LinesIsAnalysedQuickly) {
  std::string text = "model Big\ndeclarations\n  x: array(1..10) of real\nend-declarations\n";
  int lines = 4, procs = 0;
  while (lines < 20000 - 2) {
    text += "procedure p" + std::to_string(procs) + "(n: integer)\n";
    for (int k = 0; k < 8; ++k) text += "  x(" + std::to_string(k + 1) + ") := n * " + std::to_string(k) + "\n";
    text += "end-procedure\n";
    lines += 10;
    ++procs;
  }
  text += "p0(1)\nend-model\n";
  RunContext rc;
  EditorAnalysis a;
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(a.analyse(rc, text, "/m/Big.vrl"));
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::printf("analysis of %d lines (%d procedures): %.1f ms\n", a.lineCount, procs, ms);
  // the two halves apart
  t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(a.refreshIdentifierInfo(rc));
  auto t1 = std::chrono::steady_clock::now();
  ASSERT_TRUE(a.refreshProcedureList(rc));
  auto t2 = std::chrono::steady_clock::now();
  std::printf("information compile %.1f ms, compile, load and subroutine lines %.1f ms\n",
              std::chrono::duration<double, std::milli>(t1 - t0).count(),
              std::chrono::duration<double, std::milli>(t2 - t1).count());
  RecordProperty("analysis_ms", static_cast<int>(ms));
  EXPECT_EQ(static_cast<int>(a.procedures.size()), procs);
  EXPECT_EQ(a.model.symbols.size(), static_cast<size_t>(procs) + 1);
  EXPECT_EQ(a.procedures.back().lastLine, lines);
}

/* Subroutines with local declarations, parameters and calls between them. */
TEST(EditorAnalysisTest, FunctionsWithLocalDeclarationsAreListed) {
  const std::string text = "model F\n"                                   // 1
                           "declarations\n  stock: array(1..3) of real\nend-declarations\n" // 2-4
                           "function level(a: integer, b: real): real\n"  // 5
                           "  declarations\n    s: real\n  end-declarations\n" // 6-8
                           "  s := stock(a) * b\n"                       // 9
                           "  returned := s\n"                           // 10
                           "end-function\n"                              // 11
                           "procedure deliver(q: real)\n"                // 12
                           "  stock(1) := level(1, q)\n"                 // 13
                           "end-procedure\n"                             // 14
                           "deliver(1.5)\n"                              // 15
                           "function later: real\n"                      // 16
                           "  returned := 1\n"                           // 17
                           "end-function\n"                              // 18
                           "end-model\n";                                // 19
  RunContext rc;
  EditorAnalysis a;
  ASSERT_TRUE(a.analyse(rc, text, "/m/F.vrl"));
  std::map<std::string, ProcedureInfo> byName;
  for (const ProcedureInfo &p : a.procedures) byName[p.name] = p;
  ASSERT_EQ(byName.count("level"), 1u);
  EXPECT_TRUE(byName["level"].isFunction);
  EXPECT_EQ(byName["level"].firstLine, 5);
  EXPECT_EQ(byName["level"].lastLine, 11);
  ASSERT_EQ(byName.count("deliver"), 1u);
  EXPECT_FALSE(byName["deliver"].isFunction);
  EXPECT_EQ(byName["deliver"].firstLine, 12);
  EXPECT_EQ(byName["deliver"].lastLine, 14);
  /* the statement before level's first one is the main code's: the end of
     the function after it is not level's */
  ASSERT_EQ(byName.count("later"), 1u);
  EXPECT_EQ(byName["later"].firstLine, 16);
  EXPECT_EQ(byName["later"].lastLine, 18);
}

/* The pictures of identifier kinds over a really loaded model. */
TEST(EditorAnalysisTest, IdentifierKindsOfALoadedModel) {
  Scratch s;
  const std::string src = s.dir + "/kinds.vrl", bim = s.dir + "/kinds.bim";
  std::ofstream(src) << "model K\ndeclarations\n  Item = record\n    w: real\n  end-record\n"
                        "  box: Item\n  n: integer\n  r: array(1..2) of real\n  S: set of string\n"
                        "  L: list of integer\nend-declarations\n"
                        "procedure p\n  n := 1\nend-procedure\n"
                        "function f: integer\n  returned := 2\nend-function\nend-model\n";
  ASSERT_EQ(TRNMcompmod("", src.c_str(), bim.c_str(), nullptr), 0);
  RunContext rc;
  EXPECT_EQ(identifierKind("n", modelLookup(rc)), kNoPicture); // nothing loaded
  TRNMmodel *m = TRNMloadmod(bim.c_str(), nullptr);
  ASSERT_NE(m, nullptr);
  rc.model = m;
  const ModelLookup l = modelLookup(rc);
  ASSERT_TRUE(l.inspectable);
  std::map<std::string, int> kinds;
  for (const char *n : {"n", "r", "S", "L", "p", "f", "box", "nothing"})
    kinds[n] = identifierKind(n, l);
  EXPECT_EQ(kinds["n"], typePicture(TRNMfindident(m, "n", nullptr), false, l));
  EXPECT_EQ(kinds["n"], 0);  // an integer
  EXPECT_EQ(kinds["r"], 5);  // an array of reals
  EXPECT_EQ(kinds["S"], 10); // a set of strings
  EXPECT_EQ(kinds["L"], 3);  // a list of integers
  EXPECT_EQ(kinds["box"], 127); // of a type the model declares
  EXPECT_EQ(kinds["p"], 24); // a procedure
  EXPECT_EQ(kinds["f"], 25); // a function
  EXPECT_EQ(kinds["nothing"], kNoPicture);
  rc.executing = true;
  EXPECT_EQ(identifierKind("n", modelLookup(rc)), kNoPicture); // running, no debugger stop
  rc.inBreak = true;
  EXPECT_EQ(identifierKind("n", modelLookup(rc)), 0);
  rc.model = nullptr;
  TRNMunloadmod(m);
  unlink(src.c_str());
  unlink(bim.c_str());
}

/* The completion list and code tips over the real module catalogue. */
struct WithCatalogue : ::testing::Test {
  static Catalogue cat;
  static void SetUpTestSuite() {
    cat.loadBuiltinDescriptions(kBuiltinDescriptions);
    ASSERT_TRUE(cat.buildModuleCatalogue("vlqen"));
  }
};
Catalogue WithCatalogue::cat;

TEST_F(WithCatalogue, KeywordsModelIdentifiersAndModuleFunctions) {
  RunContext rc;
  EditorAnalysis a;
  ASSERT_TRUE(a.analyse(rc,
                        "model M\nuses \"vletc\"\ndeclarations\n  discount: real\nend-declarations\n"
                        "function discard(v: real): real\n  returned := v\nend-function\nend-model\n",
                        "/m/M.vrl"));
  std::vector<std::string> items = completionItems(cat.symbolDescriptions, a.model.symbols);
  auto has = [&](const char *w) { return std::count(items.begin(), items.end(), w) == 1; };
  EXPECT_TRUE(has("forall"));   // a keyword
  EXPECT_TRUE(has("writeln"));  // a built-in
  EXPECT_TRUE(has("disc"));     // a module function
  EXPECT_TRUE(has("discount")); // model identifiers
  EXPECT_TRUE(has("discard"));
  EXPECT_TRUE(std::is_sorted(items.begin(), items.end()));
  // "disc" begins "disc", "discard", "discount": no unique completion; "discou" is unique
  EXPECT_EQ(uniquePrefixItem(items, "disc"), -1);
  int k = uniquePrefixItem(items, "discou");
  ASSERT_GE(k, 0);
  EXPECT_EQ(items[k], "discount");
  EXPECT_EQ(itemDescription("discount", a.model.symbols, cat.symbolDescriptions, a.text), "real");
  EXPECT_EQ(itemDescription("disc", a.model.symbols, cat.symbolDescriptions, a.text),
            ",[vletc.func]");
}

TEST_F(WithCatalogue, CodeTipOfAModuleFunctionWithItsArgumentMarked) {
  std::map<std::string, std::string> none;
  // typing "disc(" then arguments: the tip is the function's signature
  const std::vector<std::string> lines = {"  d := disc(0.5, "};
  int start = -1;
  std::string name = wordBeforeCaret("  d := disc(", 12, &start);
  ASSERT_EQ(name, "disc");
  EXPECT_EQ(tipText(name, 0, none, cat.symbolDescriptions, ""),
            "[vletc.func] function disc(A: real, B: real):real");
  EXPECT_EQ(tipOverloadCount(name, none, cat.symbolDescriptions), 0);
  EXPECT_EQ(argumentIndex(lines, 0, 12, 0, 12), 0);
  EXPECT_EQ(argumentIndex(lines, 0, 12, 0, static_cast<int>(lines[0].size())), 1);
  // an overloaded procedure: one tip per overload
  EXPECT_EQ(tipOverloadCount("diskdata", none, cat.symbolDescriptions), 2);
  std::set<std::string> tips;
  for (int k = 0; k <= 2; ++k) tips.insert(tipText("diskdata", k, none, cat.symbolDescriptions, ""));
  EXPECT_EQ(tips.size(), 3u);
  EXPECT_EQ(tipText("diskdata", 3, none, cat.symbolDescriptions, ""), "");
  EXPECT_EQ(tipText("diskdata", 0, none, cat.symbolDescriptions, "").rfind("[vletc.proc] procedure diskdata(", 0), 0u);
}

} // namespace
