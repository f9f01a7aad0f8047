/*
** The readers of the compiler's information lines: the compile's array
** index sets and the editor analysis's descriptions, record types and
** record-valued identifiers; on written lines and on the block of real
** compiles; the analysis refused while a model executes.
*/
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "compile_recorders.h"
#include "model_info.h"
#include "run_context.h"

using namespace qen;

namespace {

::testing::Environment *const g_env = ::testing::AddGlobalTestEnvironment(new RuntimeEnv);

using Sets = std::vector<std::string>;

TEST(IdentifierBlockReaderTest, ArrayLinesInsideTheBlock) {
  struct Case { std::vector<std::string> lines; std::map<std::string, Sets> arrays; };
  const std::vector<Case> cases = {
      /* the second index set has no name of its own */
      {{"DICO_START", "Ax,2,S,@i:real", "DICO_END"}, {{"x", {"S", ""}}}},
      /* lines outside the block are ignored */
      {{"Ax,1,S:real", "DICO_START", "Ay,1,T:real", "DICO_END", "Az,1,U:real"}, {{"y", {"T"}}}},
      /* at most n names; fewer when the tokens run out */
      {{"DICO_START", "Aa,1,S,T:real", "Ab,3,S:integer", "DICO_END"}, {{"a", {"S"}}, {"b", {"S"}}}},
      /* no colon, no count, a count below 1, an empty name: skipped */
      {{"DICO_START", "Aa,1,S", "Ab,x,S:real", "Ac,0:real", "Ad,-1,S:real", "A,1,S:real", "DICO_END"}, {}},
      /* other letters are no arrays; a later line of a name replaces it */
      {{"DICO_START", "XS:set of string", "Uf,1,i:real", "Rr:Rec", "Ae,1,S:real", "Ae,2,@s,T:real",
        "DICO_END"},
       {{"e", {"", "T"}}}},
      /* line ends as a stream hands them over */
      {{"DICO_START\r\n", "Ax,1,S:real\n", "DICO_END\n", "Ay,1,S:real\n"}, {{"x", {"S"}}}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    IdentifierInfo info;
    IdentifierBlockReader r(info);
    for (const std::string &l : cases[i].lines) r.feedLine(l);
    EXPECT_EQ(info.arrays, cases[i].arrays);
  }
}

/* The information compile's stream hands its text over in pieces; the
   compile reads the lines they make (the stream's write cuts them at each
   line feed, a carriage return dropped). */
TEST(IdentifierBlockReaderTest, StreamPiecesAreReadAsTheLinesTheyMake) {
  CompilerMessages &m = CompilerMessages::instance();
  m.takeAll();
  for (const char *piece : {"DICO_", "START\r\n", "\n", "Ax,1,S:real\nAy,1,T:real\n", "Az,1,", "U:real\n",
                            "DICO_END\n", "Aw,1,V:real"})
    CompilerMessages::write(nullptr, nullptr, piece, static_cast<int>(std::strlen(piece)));
  IdentifierInfo info;
  IdentifierBlockReader r(info);
  for (const std::string &l : m.takeAll()) r.feedLine(l);
  EXPECT_FALSE(r.inBlock());
  EXPECT_EQ(info.arrays, (std::map<std::string, Sets>{{"x", {"S"}}, {"y", {"T"}}, {"z", {"U"}}}));
}

TEST(InfoLinesTest, KeptLinesForTheEditor) {
  struct Case { const char *line; bool kept; };
  for (const Case &c : {Case{"Xx:integer", true}, Case{"Mmessage", false}, Case{"Iinfo", false},
                        Case{"DICO_START", false}, Case{"DICO_END\n", false}, Case{"", false},
                        Case{"TRRec,1,a:real\n", true}})
    EXPECT_EQ(keepInfoLine(c.line), c.kept) << c.line;
}

TEST(ModelAnalysisTest, ReadsRecordTypesSubroutinesAndRecordValuedIdentifiers) {
  ModelAnalysis a;
  a.read({"TRPair,3,lo:real,hi:real,tag:string\n", "TREmpty,0\n", "PP:real\n", "CN:integer\n",
          "Rp:Pair\n", "Rq:record\n", "Aps,1,S:Pair\n", "Av,2,S,@i:real\n",
          "Uf,3,irs:boolean\n", "Ug,0,:\n", "Uh,2,|Pair|Ei:\n", "Uk,1,i:Pair\n", "Xlone\n"});
  EXPECT_EQ(a.recordFields, (std::map<std::string, Sets>{{"Pair", {"hi", "lo", "tag"}}, {"Empty", {}}}));
  EXPECT_EQ(a.identRecordTypes, (std::map<std::string, std::string>{{"p", "Pair"}, {"ps", "Pair"}}));
  const std::map<std::string, std::string> want = {
      {"P", "!@#"}, {"N", "!@#"}, {"p", "!@#"}, {"q", "!@#"}, {"ps", "!@#"}, {"v", "!@#"},
      {"lone", "!@#"},
      {"f", "function f(A: integer, B: real, C: string):boolean"},
      {"g", "procedure g"},
      {"h", "procedure h(A: Pair, B: set of integer)"},
      {"k", "function k(A: integer):Pair"},
  };
  EXPECT_EQ(a.symbols, want);
  /* a record type gives no entry of its own */
  EXPECT_EQ(a.symbols.count("Pair"), 0u);
}

/* The analysis of a real editor text, checked against the text's own
   declarations. */
TEST(ModelAnalysisTest, RealInformationCompileOfAnEditorText) {
  const std::string text =
      "model Shop\n"
      "parameters\n  LIMIT = 10\nend-parameters\n"
      "declarations\n"
      "  ITEMS = {\"pen\", \"ink\"}\n"
      "  Order = record\n    qty: integer\n    price: real\n    customer: string\n  end-record\n"
      "  today: Order\n"
      "  stock: array(ITEMS) of integer\n"
      "  book: array(ITEMS, 1..3) of Order\n"
      "  total: real\n"
      "end-declarations\n"
      "function value(o: Order): real\n  returned := o.qty * o.price\nend-function\n"
      "procedure restock(n: integer, what: string)\nend-procedure\n"
      "end-model\n";
  RunContext rc;
  std::vector<std::string> lines;
  std::string why;
  ASSERT_TRUE(analyseEditorText(rc, text, &lines, &why));
  ASSERT_FALSE(lines.empty());
  for (const std::string &l : lines) EXPECT_TRUE(keepInfoLine(l)) << l;
  ModelAnalysis a;
  a.read(lines);
  std::set<std::string> names;
  for (auto &kv : a.symbols) names.insert(kv.first);
  EXPECT_EQ(names, (std::set<std::string>{"LIMIT", "ITEMS", "today", "stock", "book", "total", "value",
                                          "restock"}));
  EXPECT_EQ(a.recordFields.at("Order"), (Sets{"customer", "price", "qty"}));
  EXPECT_EQ(a.identRecordTypes, (std::map<std::string, std::string>{{"today", "Order"}, {"book", "Order"}}));
  EXPECT_EQ(a.symbols.at("value"), "function value(A: Order):real");
  EXPECT_EQ(a.symbols.at("restock"), "procedure restock(A: integer, B: string)");
  EXPECT_EQ(a.symbols.at("stock"), ModelAnalysis::kUncomputed);
}

TEST(ModelAnalysisTest, RefusedWhileAModelExecutes) {
  RunContext rc;
  rc.executing = true;
  std::vector<std::string> lines{"left over"};
  std::string why;
  size_t before = CompilerMessages::instance().count();
  EXPECT_FALSE(analyseEditorText(rc, "model M\ndeclarations x: real end-declarations\nend-model\n", &lines, &why));
  EXPECT_EQ(why, kAnalysisRefusedText);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(CompilerMessages::instance().count(), before); /* nothing was compiled */
  EXPECT_FALSE(analysisAllowed(rc, nullptr));
  rc.executing = false;
  why.clear();
  EXPECT_TRUE(analyseEditorText(rc, "model M\ndeclarations x: real end-declarations\nend-model\n", &lines, &why));
  EXPECT_EQ(lines, (std::vector<std::string>{"Xx:real"}));
  EXPECT_TRUE(why.empty());
}

/* A text with errors: the analysis runs, the errors stay out of the lines. */
TEST(ModelAnalysisTest, ErrorsOfTheAnalysedTextAreNotIdentifiers) {
  RunContext rc;
  std::vector<std::string> lines;
  std::string why;
  EXPECT_TRUE(analyseEditorText(rc, "model M\n writeln(nothere)\nend-model\n", &lines, &why));
  EXPECT_TRUE(lines.empty()) << ::testing::PrintToString(lines);
}

} // namespace
