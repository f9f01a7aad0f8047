/*
** Compiling and loading models with the real compiler and runtime: the
** shipped transport model, models with errors, the 500-record cap, the old
** compiled model kept by a failed or cancelled compile, and the message
** parser on long and quoted lines.
*/
/* GCC 12 under the sanitizers warns of an uninitialised member inside
 * libstdc++'s <regex> automaton (a false positive in the library's code,
 * not this file's): silenced for this file alone. */
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "test_paths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <random>
#include <regex>

#include "compile_recorders.h"
#include "run_context.h"
#include "vlloader.h"
#include "vlmodel.h"

using namespace qen;

namespace {

::testing::Environment *const g_env = ::testing::AddGlobalTestEnvironment(new RuntimeEnv);

// The shipped example is read afresh on each call, so the text that is compiled and the text that
// declaredArrays scans are the same, and an edit to the example moves both sides of the
// comparison.
std::string transportSource() { return slurp(std::string(VORLA_SOURCE_DIR) + "/examples/transport.vrl"); }

// Member order matters: pane is built on window, host on pane, and compiler on host. They are
// destroyed in reverse, so the compiler goes first and the scratch folder last.
struct ModelCompile : ::testing::Test {
  Scratch tmp;
  RecordingInfoPane window;
  InfoPane pane{window};
  RecordingView view;
  std::string model;
  std::unique_ptr<RecordingCompileHost> host;
  std::unique_ptr<ModelCompiler> compiler;

  // Puts the same text on disk and in the editor view, then builds a new host and compiler, so
  // recorded host calls and compiler flags start fresh. The window's lines and events are not
  // reset here, which matters to tests that call this in a loop.
  void use(const std::string &name, const std::string &text) {
    model = tmp.path(name);
    spit(model, text);
    view.file = model;
    view.setText(text);
    // Cleared last, so that calls[0] is the first thing the compile itself does to the view.
    view.calls.clear();
    window.view = &view;
    host = std::make_unique<RecordingCompileHost>(pane, model);
    compiler = std::make_unique<ModelCompiler>(*host);
  }
};

/* The arrays a model declares, "NAME: array(A, B) of ...", from its source. */
std::map<std::string, std::vector<std::string>> declaredArrays(const std::string &src) {
  std::map<std::string, std::vector<std::string>> out;
  // A match needs a line break before the name and a single name before the colon, so an array on
  // the very first line or in a list such as "a, b: array(...)" is not found. For "COST:
  // array(PLANTS, DEPOTS)" the groups are COST and "PLANTS, DEPOTS".
  std::regex decl(R"(\n\s*([A-Za-z_]\w*)\s*:\s*array\s*\(([^)]*)\))");
  for (auto it = std::sregex_iterator(src.begin(), src.end(), decl); it != std::sregex_iterator(); ++it) {
    std::vector<std::string> sets;
    std::stringstream ss((*it)[2].str());
    std::string s;
    while (std::getline(ss, s, ',')) {
      s.erase(0, s.find_first_not_of(" \t"));
      // On a blank piece the erase above has emptied s; find_last_not_of then gives npos, and npos
      // + 1 wraps to 0, so this erase is still valid.
      s.erase(s.find_last_not_of(" \t") + 1);
      // Only a named index set keeps its name. A literal range such as 1..2 fails the identifier
      // pattern and the word range is excluded, so both give an empty string, the form that
      // identifierInfo() is compared with.
      sets.push_back(std::regex_match(s, std::regex(R"([A-Za-z_]\w*)")) && s != "range" ? s : "");
    }
    out[(*it)[1].str()] = sets;
  }
  return out;
}

TEST_F(ModelCompile, TransportCompilesBesideTheSourceAndLoads) {
  use("transport.vrl", transportSource());
  ASSERT_EQ(compiler->compileActiveModel(model), CompileResult::Ok) << ::testing::PrintToString(window.lines);
  const std::string bim = tmp.path("transport.bim");
  EXPECT_TRUE(exists(bim));
  EXPECT_EQ(compiler->names().compiledFile(), bim);
  /* nothing but the source and its compiled model is left in the folder */
  std::vector<std::string> files = tmp.files();
  // Sorted so that the comparison does not depend on the order in which the folder is listed.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"transport.bim", "transport.vrl"}));
  // The whole sequence is compared, so order counts: the views are cleared and the old model
  // unloaded before the source is saved, and the information is read before the tree is filled.
  EXPECT_EQ(host->calls, (std::vector<std::string>{"clearviews", "unload", "save", "info", "tree", "focus"}));
  // The host was handed a loaded model during the information step. That model has been unloaded
  // by now, so the recorded pointer may only be compared with null, not followed.
  ASSERT_NE(host->infoModel, nullptr);
  EXPECT_EQ(compiler->model(), nullptr); /* unloaded again after the compile */
  EXPECT_TRUE(compiler->modelLoaded());
  EXPECT_FALSE(compiler->compileFailed());
  EXPECT_TRUE(compiler->idle());
  ASSERT_FALSE(window.lines.empty());
  EXPECT_EQ(window.lines.back(), model + " compiled successfully.");
  EXPECT_TRUE(compiler->messages().empty());

  /* the runtime's loader takes the file as it is */
  TRNMmodel *m = TRNMloadmod(bim.c_str(), nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(TRNMunloadmod(m), 0);

  /* the execution thread's load before a run: the identifier block gives
     every declared array with its index sets */
  ASSERT_TRUE(compiler->loadModelInformation(model));
  ASSERT_NE(compiler->model(), nullptr);
  auto declared = declaredArrays(transportSource());
  // Guards the comparison below: two empty maps would be equal and prove nothing.
  ASSERT_GE(declared.size(), 8u);
  EXPECT_EQ(compiler->identifierInfo().arrays, declared);
  EXPECT_EQ(compiler->identifierInfo().arrays.at("COST"), (std::vector<std::string>{"PLANTS", "DEPOTS"}));
  // Ownership passes to the caller here: the compiler's own pointer becomes null, and the test
  // must unload the model itself.
  TRNMmodel *taken = compiler->takeModel();
  EXPECT_EQ(compiler->model(), nullptr);
  EXPECT_EQ(TRNMunloadmod(taken), 0);
}

/* The flags and names a compile leaves in the run context, and the load
   the execution thread makes before a run. */
TEST_F(ModelCompile, CompileAndLoadThroughTheRunContext) {
  use("transport.vrl", transportSource());
  RunContext rc;
  // Both flags start at the opposite of what is expected afterwards, which shows that the compile
  // writes them.
  rc.compileFailed = true;
  rc.resultsAvailable = true;
  compiler->setRunContext(&rc);
  ASSERT_EQ(compiler->compileActiveModel(model), CompileResult::Ok);
  EXPECT_TRUE(rc.idle);
  EXPECT_FALSE(rc.compileFailed);
  EXPECT_TRUE(rc.modelLoaded);
  EXPECT_FALSE(rc.resultsAvailable);
  EXPECT_EQ(rc.modelFile, model);
  EXPECT_EQ(rc.modelBase, tmp.path("transport"));
  EXPECT_EQ(rc.modelExt, ".vrl");
  // The compile loads the model only for its information; nothing stays in the context until
  // loadIntoRunContext() is called.
  EXPECT_EQ(rc.model.load(), nullptr);

  ASSERT_TRUE(compiler->loadIntoRunContext());
  TRNMmodel *first = rc.model;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(compiler->model(), nullptr); /* handed over */
  EXPECT_EQ(compiler->identifierInfo().arrays.at("ship"), (std::vector<std::string>{"PLANTS", "DEPOTS"}));
  ASSERT_TRUE(compiler->loadIntoRunContext()); /* the model still there is unloaded first */
  // Not compared with the first pointer, because the allocator may give the new model the address
  // of the one just unloaded.
  EXPECT_NE(rc.model.load(), nullptr);

  /* no information compile while a model executes */
  rc.executing = true;
  EXPECT_FALSE(compiler->loadIntoRunContext());
  // The refused load does not leave the earlier model in place: the pointer was set before the
  // call and is null after it.
  EXPECT_EQ(rc.model.load(), nullptr);
  rc.executing = false;

  /* the build tab comes forward, but not while the debugger runs */
  EXPECT_NE(std::find(window.events.begin(), window.events.end(), "tab 0"), window.events.end());
  // The first compile's "tab 0" is still recorded and would be found again by the search below.
  window.events.clear();
  rc.debugging = true;
  ASSERT_EQ(compiler->compileActiveModel(model), CompileResult::Ok);
  EXPECT_EQ(std::find(window.events.begin(), window.events.end(), "tab 0"), window.events.end());
  rc.debugging = false;

  /* a wrong extension is a failed compile */
  ASSERT_EQ(compiler->compileActiveModel(tmp.path("notes.txt")), CompileResult::WrongExtension);
  EXPECT_TRUE(rc.compileFailed);
  EXPECT_TRUE(rc.idle);
}

TEST_F(ModelCompile, ExtensionIsCheckedWithoutCase) {
  struct Case { const char *name; bool compiles; };
  // Only the last extension counts, in any mix of cases: "mixed.Vrl" compiles, while "dot.vrl.bak"
  // ends in .bak and is refused although .vrl occurs in it.
  for (const Case &c : {Case{"caps.VRL", true}, Case{"mixed.Vrl", true}, Case{"other.txt", false},
                        Case{"noext", false}, Case{"dot.vrl.bak", false}}) {
    SCOPED_TRACE(c.name);
    use(c.name, "model M\n declarations\n  a: array(1..2) of real\n end-declarations\nend-model\n");
    CompileResult r = compiler->compileActiveModel(model);
    if (c.compiles) {
      EXPECT_EQ(r, CompileResult::Ok);
      /* the information compile read this very file */
      EXPECT_EQ(compiler->identifierInfo().arrays.count("a"), 1u);
      EXPECT_TRUE(exists(compiler->names().compiledFile()));
      // Removed by hand so that the check at the end of the loop finds only files that the compile
      // left behind unasked.
      unlink(compiler->names().compiledFile().c_str());
    } else {
      EXPECT_EQ(r, CompileResult::WrongExtension);
      EXPECT_EQ(window.lines.back(), ModelCompiler::kExtensionMessage);
      EXPECT_TRUE(compiler->compileFailed());
      // The refusal comes before anything is touched: the editor's text is not saved and the
      // loaded model is not unloaded. The host is new for each case, so a count of zero speaks for
      // this compile alone.
      EXPECT_EQ(std::count(host->calls.begin(), host->calls.end(), "save"), 0);
      EXPECT_EQ(std::count(host->calls.begin(), host->calls.end(), "unload"), 0);
    }
    unlink(model.c_str());
    EXPECT_TRUE(tmp.files().empty()) << ::testing::PrintToString(tmp.files());
  }
}

// Line and column count from 1, as in the compiler's messages; the editor positions checked below
// count from 0.
struct Expected { char kind; int number, line, column; const char *text; };

TEST_F(ModelCompile, ErrorsReachTheBuildListWithTheirPlace) {
  struct Case { const char *src; std::vector<Expected> msgs; };
  const std::vector<Case> cases = {
      {"model M\n declarations\n  x: integer\n end-declarations\n x := \n y := 3\nend-model\n",
       {{'E', 124, 6, 4, "End of statement expected before `:='."}}},
      {"model M\n declarations\n  x: integer\n end-declarations\n x := \"a\"\n writeln(zz)\n"
       " writeln(x + q)\nend-model\n",
       {{'E', 203, 5, 7, "Cannot assign a value of type string to `x' of type integer."},
        {'E', 200, 6, 10, "Unknown identifier `zz'."},
        {'E', 200, 7, 14, "Unknown identifier `q'."}}},
  };
  for (const Case &c : cases) {
    use("bad.vrl", c.src);
    ASSERT_EQ(compiler->compileActiveModel(model), CompileResult::Failed);
    EXPECT_FALSE(exists(tmp.path("bad.bim")));
    EXPECT_EQ(tmp.files(), std::vector<std::string>{"bad.vrl"});
    EXPECT_FALSE(compiler->compileFailed()); /* compiler errors are not a failure of the compile */
    const auto &got = compiler->messages();
    ASSERT_EQ(got.size(), c.msgs.size()) << ::testing::PrintToString(window.lines);
    // One line per message and no closing success line. As use() leaves the old lines in the
    // window, the second case also shows that a compile starts the list anew.
    ASSERT_EQ(window.lines.size(), c.msgs.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(got[i].kind, c.msgs[i].kind);
      EXPECT_EQ(got[i].number, c.msgs[i].number);
      EXPECT_EQ(got[i].line, c.msgs[i].line);
      EXPECT_EQ(got[i].column, c.msgs[i].column);
      EXPECT_EQ(got[i].file, model);
      EXPECT_EQ(got[i].text, c.msgs[i].text);
      EXPECT_TRUE(got[i].fromCompiler);
      char place[64];
      std::snprintf(place, sizeof place, "(Line: %3d, Col: %3d) : error %d: ", c.msgs[i].line,
                    c.msgs[i].column, c.msgs[i].number);
      EXPECT_EQ(window.lines[i], model + place + c.msgs[i].text);
    }
    /* the compile took the last highlighted line away; then the editor is
       put on the first message's place */
    const Expected &first = c.msgs.front();
    ASSERT_GE(view.calls.size(), 2u);
    EXPECT_EQ(view.calls[0], "unhighlight");
    EXPECT_EQ(view.calls[1], "goto " + std::to_string(first.line - 1));
    EXPECT_EQ(view.sel, (Selection{first.line - 1, first.column - 1, first.line - 1, first.column - 1, 0}));
    EXPECT_NE(std::find(window.events.begin(), window.events.end(),
                        "highlight " + std::to_string(first.line - 1) + " 0xffff"),
              window.events.end());
    /* a double click on the last line moves there */
    view.calls.clear();
    pane.selectBuildLine(static_cast<int>(c.msgs.size()) - 1, model);
    EXPECT_EQ(view.calls, std::vector<std::string>{"goto " + std::to_string(c.msgs.back().line - 1)});
    unlink(model.c_str());
  }
}

TEST_F(ModelCompile, MoreThanFiveHundredMessagesAreCapped) {
  std::string src = "model M\n";
  for (int i = 0; i < 600; ++i) src += " writeln(zz" + std::to_string(i) + ")\n";
  use("many.vrl", src + "end-model\n");
  ASSERT_EQ(compiler->compileActiveModel(model), CompileResult::Failed);
  const auto &got = compiler->messages();
  // The first 500 messages are kept, followed by one closing record; the remaining 100 errors are
  // dropped.
  ASSERT_EQ(got.size(), 501u);
  for (size_t i = 0; i < 500; ++i) {
    ASSERT_EQ(got[i].line, static_cast<int>(i) + 2) << i;
    ASSERT_EQ(got[i].text, "Unknown identifier `zz" + std::to_string(i) + "'.");
  }
  // The closing record is told from the compiler's own messages by kind 0 and fromCompiler being
  // false. It has no place, so its file is empty and its line is 0.
  EXPECT_EQ(got[500].kind, 0);
  EXPECT_FALSE(got[500].fromCompiler);
  EXPECT_EQ(got[500].text, "Too many errors. Stopped.");
  EXPECT_EQ(got[500].line, 0);
  EXPECT_EQ(got[500].file, "");
  ASSERT_EQ(window.lines.size(), 501u);
  // Kind 0 is printed with the word warning, and with an empty file name the line starts at the
  // bracket.
  EXPECT_EQ(window.lines[500], "(Line:   0, Col:   0) : warning 0: Too many errors. Stopped.");
  /* the list is hidden while it is filled */
  auto hide = std::find(window.events.begin(), window.events.end(), "hide");
  ASSERT_NE(hide, window.events.end());
  // The search starts at the hide event, so a "show" recorded earlier does not count.
  EXPECT_NE(std::find(hide, window.events.end(), "show"), window.events.end());

  /* the list itself: whatever comes after the closing record adds nothing */
  CompilerMessageList list;
  for (int i = 0; i < 700; ++i) list.addLine("Vorla: E-200 at (" + std::to_string(i + 1) + ",1) of `m.vrl': x");
  ASSERT_EQ(list.size(), 501u);
  EXPECT_EQ(list.records()[499].line, 500);
  EXPECT_EQ(list.records()[500].kind, 0);
}

TEST_F(ModelCompile, FailedOrCancelledCompileKeepsTheOldCompiledModel) {
  use("keep.vrl", "model Keep\n declarations\n  n: integer\n end-declarations\n n := 7\n writeln(n)\nend-model\n");
  ASSERT_EQ(compiler->compileActiveModel(model), CompileResult::Ok);
  const std::string bim = tmp.path("keep.bim");
  // Under the common umask 022 a new file would get mode 0644, so finding 0640 after the last
  // compile shows that the mode was carried over to the replacement.
  chmod(bim.c_str(), 0640);
  const std::string before = slurp(bim);
  ASSERT_FALSE(before.empty());

  struct Case { const char *what; const char *src; bool save; CompileResult result; };
  // The third source is valid and would compile; only the refused save stops it, which separates
  // Cancelled from Failed.
  for (const Case &c : {Case{"syntax error", "model Keep\n n := := 1\nend-model\n", true, CompileResult::Failed},
                        Case{"semantic error", "model Keep\n writeln(nothere)\nend-model\n", true, CompileResult::Failed},
                        Case{"cancelled save", "model Keep\n writeln(2)\nend-model\n", false, CompileResult::Cancelled}}) {
    SCOPED_TRACE(c.what);
    // The file is rewritten without calling use(), so the same compiler and host meet the changed
    // source, as they would in one session.
    spit(model, c.src);
    host->saveAnswer = c.save;
    EXPECT_EQ(compiler->compileActiveModel(model), c.result);
    // The content is compared in full, since a truncated or partly written file would still exist.
    EXPECT_EQ(slurp(bim), before);
    EXPECT_EQ(tmp.files().size(), 2u) << ::testing::PrintToString(tmp.files());
  }
  /* a good compile replaces it and keeps its permissions */
  spit(model, "model Keep\n declarations\n  n: integer\n end-declarations\n n := 8\n writeln(n + 1)\nend-model\n");
  // The last case left the answer at false, which would cancel this compile too.
  host->saveAnswer = true;
  ASSERT_EQ(compiler->compileActiveModel(model), CompileResult::Ok);
  // Needed before the mode is checked: had the old file simply stayed, its mode would be right as
  // well.
  EXPECT_NE(slurp(bim), before);
  struct stat st;
  ASSERT_EQ(stat(bim.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(tmp.files().size(), 2u);
}

TEST_F(ModelCompile, ModelInformationThatCannotBeReadFailsTheCompile) {
  use("info.vrl", "model Info\n writeln(1)\nend-model\n");
  // The host reports that the model's information could not be read, although compiling works. The
  // outcome is a failed compile with no loaded model and no tree, while the compiled file stays on
  // disk.
  host->infoAnswer = false;
  EXPECT_EQ(compiler->compileActiveModel(model), CompileResult::NoInformation);
  EXPECT_EQ(host->runPane, std::vector<std::string>{std::string("2:") + ModelCompiler::kNoInformationText});
  EXPECT_TRUE(compiler->compileFailed());
  EXPECT_FALSE(compiler->modelLoaded());
  EXPECT_TRUE(compiler->idle());
  EXPECT_EQ(compiler->model(), nullptr);
  EXPECT_EQ(std::count(host->calls.begin(), host->calls.end(), "tree"), 0);
  EXPECT_TRUE(exists(tmp.path("info.bim"))); /* the compile itself succeeded */
}

TEST_F(ModelCompile, CompileIntoAFolderThatCannotBeWrittenSaysSo) {
  if (geteuid() == 0) {
    /* root writes anywhere: a missing folder stands in for a read-only one */
    use("x.vrl", "model M\nend-model\n");
    // Called directly with a path, without the steps that compileActiveModel takes around a
    // compile, so a folder that does not exist can be named.
    CompileResult r = compiler->compileModel(tmp.path("missing/x.vrl"));
    EXPECT_EQ(r, CompileResult::CannotWrite);
    // The message must carry the system's own reason, here the text for a missing folder.
    EXPECT_NE(window.lines.back().find(std::strerror(ENOENT)), std::string::npos) << window.lines.back();
  } else {
    use("x.vrl", "model M\nend-model\n");
    chmod(tmp.dir.c_str(), 0500);
    CompileResult r = compiler->compileModel(model);
    // Restored before any check, so the folder can be written and emptied again whatever the
    // result was.
    chmod(tmp.dir.c_str(), 0700);
    EXPECT_EQ(r, CompileResult::CannotWrite);
  }
  EXPECT_NE(window.lines.back().find("Cannot write the compiled model"), std::string::npos);
  EXPECT_TRUE(compiler->compileFailed());
}

/* The message forms, and lines that must not overflow anything. */
TEST(CompilerMessageParse, FormsAndBounds) {
  struct Case { std::string line; char kind; int number, line_, column; std::string file, text; };
  // Both are far longer than the limits of 255 characters for a file and 199 for a text.
  const std::string longFile(1000, 'f'), longText(10000, 't');
  // A place counts only when a file name, not empty, is closed by a quote and a colon; this is why
  // the quote in "it's.vrl" does not end the name. Without a valid place the whole line becomes
  // the text, uncut, though a readable code is kept: "Vorla: M-5" still gives 'M' and 5. Without a
  // code the result is 'W' and 0. A line number too large for int becomes 2147483647.
  const std::vector<Case> cases = {
      {"Vorla: E-124 at (9,4) of `/m/a.vrl': End of statement expected before `:='.", 'E', 124, 9, 4,
       "/m/a.vrl", "End of statement expected before `:='."},
      {"Vorla: W-38 at line 12 of `b.vrl': Unused `x'.", 'W', 38, 12, 0, "b.vrl", "Unused `x'."},
      {"Vorla: E-301: Internal compiler error (exception).", 'E', 301, 0, 0, "",
       "Vorla: E-301: Internal compiler error (exception)."},
      {"Vorla: M-5", 'M', 5, 0, 0, "", "Vorla: M-5"},
      {"some free text", 'W', 0, 0, 0, "", "some free text"},
      {"Vorla: ", 'W', 0, 0, 0, "", "Vorla: "},
      {"Vorla: E-", 'W', 0, 0, 0, "", "Vorla: E-"},
      {"Vorla: E-x at (1,2) of `f': t", 'W', 0, 0, 0, "", "Vorla: E-x at (1,2) of `f': t"},
      /* a quote in the file name; quotes and backticks in the text */
      {"Vorla: E-200 at (3,5) of `it's.vrl': Unknown identifier `a'b'.", 'E', 200, 3, 5, "it's.vrl",
       "Unknown identifier `a'b'."},
      {"Vorla: E-1 at (1,1) of `': nothing", 'E', 1, 0, 0, "", "Vorla: E-1 at (1,1) of `': nothing"},
      {"Vorla: E-1 at (1,1) of `unclosed", 'E', 1, 0, 0, "", "Vorla: E-1 at (1,1) of `unclosed"},
      {"Vorla: E-7 at (99999999999,-3) of `f': big", 'E', 7, 2147483647, -3, "f", "big"},
      /* overlong parts are cut, not written past */
      {"Vorla: E-2 at (1,2) of `" + longFile + "': " + longText, 'E', 2, 1, 2, longFile.substr(0, 255),
       longText.substr(0, 199)},
      {"Vorla: E-2 at line 4 of `" + longFile + "'" + longText, 'E', 2, 0, 0, "",
       "Vorla: E-2 at line 4 of `" + longFile + "'" + longText},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line.substr(0, 80));
    CompilerMessage m = parseCompilerMessage(c.line);
    EXPECT_EQ(m.kind, c.kind);
    EXPECT_EQ(m.number, c.number);
    EXPECT_EQ(m.line, c.line_);
    EXPECT_EQ(m.column, c.column);
    EXPECT_EQ(m.file, c.file);
    EXPECT_EQ(m.text, c.text);
    // True even for free text that fits no form; the list's closing record is the one that carries
    // false.
    EXPECT_TRUE(m.fromCompiler);
  }
  /* random lines around the forms never read outside themselves (ASan) */
  std::mt19937 rng(64);
  const std::string alphabet = "Vorla: E-W(),`'0123456789 atlineof\t";
  for (int i = 0; i < 20000; ++i) {
    // Every second line starts just inside the file name, which sends the random characters to the
    // search for the closing quote; purely random text would seldom get that far.
    std::string l = i % 2 ? "Vorla: E-1 at (1,2) of `" : "";
    size_t n = rng() % 80;
    for (size_t k = 0; k < n; ++k) l += alphabet[rng() % alphabet.size()];
    CompilerMessage m = parseCompilerMessage(l);
    ASSERT_LE(m.file.size(), 255u);
    // When no place is recognised the text is the whole line, so the bound is the larger of 199
    // and the line's length.
    ASSERT_LE(m.text.size(), std::max<size_t>(199, l.size()));
  }
}

TEST(ModelNamesTest, SplitsTheLastComponentsExtension) {
  struct Case { const char *path, *ext, *base; bool model; };
  // Dots in folder names are ignored, and a leading dot starts a hidden file's name, not an
  // extension: "/a/.vrl" has no extension and is no model source. Of "m.tar.vrl" only ".vrl" is
  // split off.
  for (const Case &c : {Case{"/a/b/m.vrl", ".vrl", "/a/b/m", true}, Case{"/a.d/m", "", "/a.d/m", false},
                        Case{"/a/.vrl", "", "/a/.vrl", false}, Case{"m.VRL", ".VRL", "m", true},
                        Case{"/a/m.tar.vrl", ".vrl", "/a/m.tar", true}}) {
    ModelNames n = ModelNames::of(c.path);
    EXPECT_EQ(n.ext, c.ext) << c.path;
    EXPECT_EQ(n.base, c.base) << c.path;
    EXPECT_EQ(n.isModelSource(), c.model) << c.path;
    // The compiled name is formed from the base even when the path is no model source, so
    // "/a/.vrl" gives "/a/.vrl.bim".
    EXPECT_EQ(n.compiledFile(), std::string(c.base) + ".bim");
  }
}

} // namespace
