/* The strategy editors: the colouring of the optimizer's control names in
 * real strategy texts (checked against the control names that the
 * optimizer accepts), the control list box, the hover descriptions read
 * from the optimizer module's control table (checked against the
 * optimizer library's own flags), the hover state and the help texts. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "control_text.h"
#include "matrix_optimise.h"
#include "strategy_editor.h"
#include "trnm_rt.h"
#include "trns.h"

using namespace qen;

namespace {

/* the class of every byte of a text, from its runs */
std::string classesOf(const std::vector<StyleRun> &runs) {
  static const char letters[] = ".KLocsnB";
  std::string s;
  for (const StyleRun &r : runs) s.append(r.length, letters[r.cls]);
  return s;
}

struct NoReports : ControlReportSink {
  std::vector<std::string> said;
  void statusMessage(const std::string &t) override { said.push_back(t); }
  void outputText(const std::string &t, int) override { said.push_back(t); }
};

} // namespace

TEST(StrategyEditor, ControlNamesAreColouredInTheInitialStrategies) {
  const Lexer &lx = strategyLexer();
  for (int i = 0; i < kStrategies; ++i) {
    SCOPED_TRACE(i);
    std::string t = kInitialStrategyTexts[i];
    std::vector<StyleRun> runs = strategyStyleRuns(lx, t);
    /* the runs cover the text in order; neighbours differ in class */
    size_t at = 0;
    for (size_t k = 0; k < runs.size(); ++k) {
      EXPECT_EQ(runs[k].start, at);
      EXPECT_GT(runs[k].length, 0u);
      if (k) { EXPECT_NE(runs[k].cls, runs[k - 1].cls); }
      at += runs[k].length;
    }
    EXPECT_EQ(at, t.size());
    std::string cls = classesOf(runs);
    /* every "NAME=" outside the comments is a control name of the list */
    const std::vector<std::string> names = strategyControlNames(strategyControls());
    size_t p = 0;
    while ((p = t.find('=', p)) != std::string::npos) {
      size_t a = p;
      while (a > 0 && std::isalpha((unsigned char)t[a - 1])) --a;
      std::string name = t.substr(a, p - a);
      if (cls[a] != 'c') {
        EXPECT_TRUE(std::binary_search(names.begin(), names.end(), name)) << name;
        EXPECT_EQ(cls.substr(a, p - a), std::string(p - a, 'K')) << name;
      }
      ++p;
    }
    /* the bracketed notes are comments, the brackets too */
    size_t open = t.find('(');
    if (open != std::string::npos) { EXPECT_EQ(cls.substr(open, t.find(')') - open + 1),
                                              std::string(t.find(')') - open + 1, 'c')); }
  }
  struct Case { const char *text, *want; } cases[] = {
      {"cutstrategy=3", "KKKKKKKKKKK.n"},     // any case
      {"MAXFLOW=3", "........n"},           // a name that is no control
      {"LPITERLIMIT=0 (off)", "KKKKKKKKKKK.n.ccccc"},
      {"THREADSETTINGS", "KKKKKKKKKKKKKK"},
  };
  for (auto &c : cases) EXPECT_EQ(classesOf(strategyStyleRuns(lx, c.text)), c.want) << c.text;
  /* a comment that goes on to the next line: the state carries over */
  int state = LexNormal;
  std::string first = classesOf(strategyStyleRuns(lx, "SBBEST=0 (turn off\n", LexNormal, &state));
  EXPECT_EQ(first, "KKKKKK.n.cccccccccc");
  EXPECT_EQ(state, LexInComment);
  EXPECT_EQ(classesOf(strategyStyleRuns(lx, "branching) GOMCUTS=5", state, &state)), "cccccccccc.KKKKKKK.n");
  EXPECT_EQ(state, LexNormal);
}

TEST(StrategyEditor, TheControlListHoldsEveryKeptControlAndTheOptimizerTakesEach) {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  const OptimizerControlList &kept = strategyControls();
  std::vector<std::string> names = strategyControlNames(kept);
  EXPECT_EQ(names.size(), kept.intControls.size() + kept.dblControls.size());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  for (const char *n : {"LPITERLIMIT", "MIPRELSTOP", "CUTSTRATEGY", "MAXTIME"})
    EXPECT_TRUE(std::binary_search(names.begin(), names.end(), std::string(n))) << n;
  TRNSprob p = nullptr;
  ASSERT_EQ(TRNScreateprob(&p), 0);
  const Lexer &lx = strategyLexer();
  for (const std::string &n : names) {
    SCOPED_TRACE(n);
    /* each name is coloured, and setting it to its current value is taken */
    EXPECT_EQ(classesOf(strategyStyleRuns(lx, n)), std::string(n.size(), 'K'));
    int id = 0;
    ASSERT_EQ(TRNSgetcontrolid(n.c_str(), &id), 0);
    std::string text;
    bool isInt = std::any_of(kept.intControls.begin(), kept.intControls.end(),
                             [&](const std::pair<int, std::string> &c) { return c.second == n; });
    if (isInt) {
      int v = 0;
      ASSERT_EQ(TRNSgetintcontrol(p, id, &v), 0);
      text = n + "=" + std::to_string(v);
    } else {
      double v = 0;
      ASSERT_EQ(TRNSgetdblcontrol(p, id, &v), 0);
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.17g", v);
      text = n + "=" + buf;
    }
    /* the settings reader takes names of letters only (a few names of the
       list hold digits or '_': they are listed and coloured all the same) */
    bool letters = std::all_of(n.begin(), n.end(), [](char c) { return std::isalpha((unsigned char)c) != 0; });
    NoReports sink;
    EXPECT_EQ(applyControlSettings(&sink, text, p, ControlNames::fromOptimizer()), letters ? 1 : -1);
  }
  TRNSdestroyprob(p);
  TRNSfree();
}

struct WithModuleTable : ::testing::Test {
  static ModuleControlTable table;
  static void SetUpTestSuite() {
    ASSERT_EQ(TRNMinit(), 0);
    table = loadModuleControlTable();
  }
  static void TearDownTestSuite() {
    TRNMflushdso();
    TRNMfinish();
  }
};
ModuleControlTable WithModuleTable::table;

TEST_F(WithModuleTable, HoverDescriptionsComeFromTheModulesTableAndAgreeWithTheOptimizer) {
  ASSERT_TRUE(table.loaded);
  ASSERT_EQ(TRNSinit(nullptr), 0);
  struct Case { const char *word, *starts, *holds; } cases[] = {
      {"LPITERLIMIT", "trns_LPITERLIMIT\n[vltrns.ctrl]\n", "Integer control, read and set."},
      {"miprelstop", "trns_miprelstop\n[vltrns.ctrl]\n", "Real control, read and set."},
      {"CutStrategy", "trns_CutStrategy\n[vltrns.ctrl]\n", "Integer control"},
      {"maxflow", "", ""},
      {"3", "", ""},
  };
  for (auto &c : cases) {
    std::string d = strategyWordDescription(c.word, table);
    EXPECT_EQ(d.substr(0, std::string(c.starts).size()), c.starts) << c.word;
    EXPECT_NE(d.find(c.holds), std::string::npos) << c.word << ": " << d;
    if (!*c.starts) { EXPECT_EQ(d, "") << c.word; }
  }
  /* every kept control that the module's table holds has a description
     whose type is the optimizer's; one the table lacks has none */
  int described = 0;
  for (const std::string &n : strategyControlNames(strategyControls())) {
    SCOPED_TRACE(n);
    std::string d = strategyWordDescription(n, table), lower = "trns_" + n;
    for (char &c : lower) c = (char)std::tolower((unsigned char)c);
    EXPECT_EQ(d.empty(), table.symbols.count(lower) == 0);
    if (d.empty()) continue;
    ++described;
    int id = 0, flags = 0;
    ASSERT_EQ(TRNSgetcontrolid(n.c_str(), &id), 0);
    ASSERT_EQ(TRNSgetparamflags(nullptr, nullptr, id, &flags), 0);
    EXPECT_EQ(d.find("Integer control") != std::string::npos, (flags & TRNS_PF_INT) != 0) << d;
    EXPECT_EQ(d.find("Real control") != std::string::npos, (flags & TRNS_PF_DBL) != 0) << d;
    EXPECT_NE(d.find("read and set"), std::string::npos) << d;
  }
  EXPECT_GT(described, 150);
  TRNSfree();
}

TEST(StrategyEditor, HoverShowsAControlOnceAndHidesForOtherWords) {
  auto describe = [](const std::string &w) { return w == "GOMCUTS" ? std::string("gomory") : std::string(); };
  struct Step { bool beforeEnd; const char *word; int flags; StrategyHover::Action want; const char *last; };
  const Step steps[] = {
      {true, "GOMCUTS", 0, StrategyHover::Show, "GOMCUTS"},
      {true, "GOMCUTS", 0, StrategyHover::Keep, "GOMCUTS"},   // the same word: nothing changes
      {true, "", 0, StrategyHover::Keep, "GOMCUTS"},          // a blank under the mouse
      {true, "maxflow", 1, StrategyHover::Keep, "GOMCUTS"},   // a flag word: ignored
      {true, "maxflow", 0, StrategyHover::Hide, ""},          // no control: hidden
      {true, "GOMCUTS", 0, StrategyHover::Show, "GOMCUTS"},
      {false, "", 0, StrategyHover::Hide, ""},                // past the line's end
      {true, "GOMCUTS", 0, StrategyHover::Show, "GOMCUTS"},   // shown again after that
  };
  StrategyHover h;
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    std::string text;
    EXPECT_EQ(h.hover(steps[i].beforeEnd, steps[i].word, steps[i].flags, describe, &text), steps[i].want) << i;
    EXPECT_EQ(h.lastWord, steps[i].last) << i;
    if (steps[i].want == StrategyHover::Show) { EXPECT_EQ(text, "gomory") << i; }
  }
  struct Word { const char *line; int col; bool ok; const char *word; } words[] = {
      {"CUTFREQ=2\t\t(or 5)", 3, true, "CUTFREQ"}, {"CUTFREQ=2", 7, true, ""}, {"CUTFREQ=2", 8, true, "2"},
      {"CUTFREQ=2", 9, false, ""},                 {"", 0, false, ""},         {"a_b1 x", 2, true, "a_b1"}};
  for (auto &w : words) {
    std::string got = "junk";
    EXPECT_EQ(strategyWordAt(w.line, w.col, &got), w.ok) << w.line << " " << w.col;
    EXPECT_EQ(got, w.word) << w.line << " " << w.col;
  }
}

TEST(StrategyEditor, ControlNamesTakeTheirOwnCase) {
  struct Case { const char *typed, *want; } cases[] = {
      {"cutstrategy", "CUTSTRATEGY"}, {"GomCuts", "GOMCUTS"}, {"MIPRELSTOP", "MIPRELSTOP"},
      {"maxflow", "maxflow"},         {"", ""},               {"treepresolve_keepbasis", "TREEPRESOLVE_KEEPBASIS"},
  };
  for (auto &c : cases) EXPECT_EQ(normaliseControlCase(c.typed), c.want) << c.typed;
}

TEST(StrategyEditor, ContextHelpTexts) {
  EXPECT_EQ(matrixDialogHelp(1), "Optimize specified matrix file with the current settings.");
  EXPECT_EQ(matrixDialogHelp(1056), matrixDialogHelp(1112));
  EXPECT_EQ(matrixDialogHelp(27890), matrixDialogHelp(27888));
  EXPECT_EQ(matrixDialogHelp(29892), "Check to run this strategy\nUncheck to skip.\n");
  EXPECT_EQ(matrixDialogHelp(27893), "");
  EXPECT_EQ(matrixDialogHelp(1503), "");
}

/* F1: only the control-name list with a selected name asks the main help
   for that name; every control still pops up its own text */
TEST(StrategyEditor, HelpRequestOnF1) {
  struct Case {
    int id;
    const char *selected;
    bool lookUp;
    const char *keyword;
  } cases[] = {
      {1357, "MAXNODE", true, "MAXNODE"},
      {1357, "", false, ""},
      {1015, "MAXNODE", false, ""},
      {27888, "MAXNODE", false, ""},
      {1503, "MAXNODE", false, ""},
  };
  for (const Case &c : cases) {
    MatrixDialogHelpRequest r = matrixDialogHelpRequest(c.id, c.selected);
    EXPECT_EQ(r.lookUp, c.lookUp) << c.id << " " << c.selected;
    EXPECT_EQ(r.keyword, c.keyword) << c.id << " " << c.selected;
    EXPECT_EQ(r.text, matrixDialogHelp(c.id)) << c.id;
  }
  EXPECT_EQ(matrixDialogHelpRequest(1357, "X").text,
            "Contains all possible control parameter names\nClick and drag names to the strategy editor.");
}
