/*
** The model wizard's steps: each step's text from a table of page states,
** and the generated snippets inserted into small models that the vorla
** command compiles (and runs, where they compute, with the expected
** output).
*/
#include "test_paths.h"
#include <gtest/gtest.h>

#include <algorithm>

#include "control_help.h"
#include "wizard_steps.h"
#include "wizard_support.h"

using namespace qen::wiz;
using namespace wiztest;

namespace {

// Builds one description in the form the analysis lists it: name, separator, type.
std::string d(const std::string &name, const std::string &type) { return name + kDescriptionSeparator + type; }

/* A context whose analysis lists the given descriptions. */
WizardContext contextWith(std::initializer_list<std::string> descriptions) {
  WizardContext c;
  for (const std::string &s : descriptions) c.info.addIdentifier(s);
  // The index set names go into the list by hand here, before sortLists, so that the sort covers
  // them as well.
  for (const std::string &n : c.info.indexSetNameSet) c.info.indexSetNames.push_back(n);
  c.info.sortLists();
  return c;
}

// Returns the position of a name in the sorted list, or -1. Tests look positions up this way
// because sorting makes them differ from the order in which the descriptions were given.
int indexOf(ListBoxKind k, const WizardContext &c, const std::string &name) {
  std::vector<std::string> items = listItems(k, c.info);
  // The blank after the name is part of the match, so "a" does not find an entry that begins with
  // "ab".
  for (size_t i = 0; i < items.size(); i++)
    if (items[i].rfind(name + " ", 0) == 0) return int(i);
  return -1;
}

// Each object has a scratch folder of its own, which is also handed to the program run. Data files
// that a snippet names without a path are therefore written to that folder.
struct Vorla {
  ScratchDir dir;
  /* compiles (and with run, runs) text as model file name.vrl in the scratch folder */
  RunResult compile(const std::string &name, const std::string &text) {
    writeFile(dir.path(name + ".vrl"), text);
    return runProgram({VORLA_PROGRAM, "-c", dir.path(name + ".vrl")}, {}, dir.dir);
  }
  RunResult run(const std::string &name, const std::string &text) {
    writeFile(dir.path(name + ".vrl"), text);
    // Without -c the model is also executed, so the result's output holds what the model printed.
    return runProgram({VORLA_PROGRAM, dir.path(name + ".vrl")}, {}, dir.dir);
  }
};

// Wraps a snippet in a whole model. The sections for uses and decls appear only when their text is
// not empty, and decls must end with a newline, since "end-declarations" follows it directly. The
// text in after comes behind the snippet and can use what it declared or assigned.
std::string host(const std::string &uses, const std::string &decls, const std::string &snippet,
                 const std::string &after = "") {
  return "model Host\n" + (uses.empty() ? std::string() : "uses " + uses + "\n") +
         (decls.empty() ? std::string() : "declarations\n" + decls + "end-declarations\n") + snippet + "\n" + after +
         "\nend-model\n";
}

} // namespace

TEST(WizardFrameTest, StepListCaptionsAndCommands) {
  ASSERT_EQ(stepListTexts().size(), 12u);
  // Steps count from 1. The doubled ampersand is how Windows control texts show a single one.
  EXPECT_EQ(stepCaption(1), "1.Name && Type");
  EXPECT_EQ(stepCaption(7), "7.Results && tuning");
  EXPECT_EQ(stepCaption(0), kNoStepCaption);
  EXPECT_EQ(stepOfCommand(33085), 0);
  // The commands are not a plain offset from the step: 33000 is step 1, yet 33012 is step 12 where
  // counting on would give 13.
  EXPECT_EQ(stepOfCommand(33000), 1);
  EXPECT_EQ(stepOfCommand(33012), 12);
  // An unknown command gives -1, since 0 is already the answer for 33085.
  EXPECT_EQ(stepOfCommand(33013), -1);
  // Of the pairs tried, only true with false disables the command.
  EXPECT_FALSE(wizardCommandEnabled(true, false));
  EXPECT_TRUE(wizardCommandEnabled(true, true));
  EXPECT_TRUE(wizardCommandEnabled(false, false));
}

TEST(WizardStepsTest, HeaderStepFromPageStates) {
  const std::string enc = encodingLine();
  struct Case {
    Step1State s;
    std::string text, terminator;
  } cases[3];
  // The first case keeps the page's starting state: noimplicit, graphing and database access are
  // on and the name is ModelName.
  cases[0].text = enc +
                  "model ModelName\r\noptions noimplicit\r\nuses \"vltrns\",\"vlqen\",\"vlodbc\"\r\n\r\n!optional "
                  "parameters section\r\n!...\r\n\r\nwriteln(\"Begin running model\")\r\n\t!...\r\nwriteln(\"End running "
                  "model\")\r\n\r\nend-model";
  // With no model type and both extra modules off there is no uses line at all, and without
  // noimplicit no options line. An empty name still leaves the blank after "model".
  cases[1].s.type = ModelType::None;
  cases[1].s.graphing = cases[1].s.odbc = false;
  cases[1].s.noimplicit = false;
  cases[1].s.name = "";
  cases[1].text = enc + "model \r\n\r\n!optional parameters section\r\n!...\r\n\r\nwriteln(\"Begin running "
                        "model\")\r\n\t!...\r\nwriteln(\"End running model\")\r\n\r\nend-model";
  // The model type's modules come before those for graphing and database access. With explterm on,
  // the writeln statements end in a semicolon, while the comments and "end-model" do not.
  cases[2].s.type = ModelType::SLP;
  cases[2].s.explterm = true;
  cases[2].text = enc + "model ModelName\r\noptions explterm,noimplicit\r\nuses "
                        "\"vltslp\",\"vltcmd\",\"vlqen\",\"vlodbc\"\r\n\r\n!optional parameters "
                        "section\r\n!...\r\n\r\nwriteln(\"Begin running model\");\r\n\t!...\r\nwriteln(\"End running "
                        "model\");\r\n\r\nend-model";
  cases[2].terminator = ";";
  for (const Case &c : cases) {
    // A new context for each case, because step1Text writes the statement terminator into it and a
    // value from the case before could hide an error.
    WizardContext ctx;
    EXPECT_EQ(step1Text(c.s, ctx), c.text);
    // The terminator is what the later steps take over from this one: it ends the statements they
    // generate.
    EXPECT_EQ(ctx.terminator, c.terminator);
  }
  // The second step takes no state, so its model has a fixed name.
  EXPECT_EQ(step2Text(), enc + "model ModelName\r\n\r\n!parameters section "
                               "first\r\nparameters\r\n\tMAXTIME=300\r\n\tUSE_LOG=false\r\n\t!...\r\nend-parameters\r\n\r\n!"
                               "Rest of the model (declarations, statements, etc.)\r\n!...\r\nend-model\r\n");
}

TEST(WizardStepsTest, DataInputFromPageStates) {
  // The descriptions cover the forms the step tells apart: a scalar, a set, an array over named
  // sets, an array whose index sets are unknown, and an array of sets. For the last, manual input
  // gives only the heading comment, without a sample value.
  WizardContext ctx = contextWith({d("x", "real"), d("S", "set of string"), d("a", "array (S,T) of integer"),
                                   d("e", "dynamic array ??? of real"), d("k", "array (S) of set of integer")});
  struct Case {
    const char *name;
    DataSource src;
    const char *terminator;
    std::string text;
  } cases[] = {
      {"x", DataSource::Manual, "", "!assign value(s) to x:\r\nx:=3.14\r\n"},
      {"x", DataSource::Manual, ";", "!assign value(s) to x:\r\nx:=3.14;\r\n"},
      {"S", DataSource::VorlaFile, ";",
       "!assign value(s) to S:\r\n!in the Vorla file\r\ninitializations from \"datafile.dat\"\r\n\tS\r\nend-"
       "initializations\r\n\r\n!in the data file \"datafile.dat\"\r\nS : [\"abc\", \"d\", \"ef\"];\r\n"},
      {"a", DataSource::TextFile, "",
       "!assign value(s) to a:\r\nfopen('data.txt',F_INPUT)\r\nfskipline('#')\r\nforall(i1 in S,i2 in "
       "T)\r\n\tread(a(i1,i2))\r\nfclose(F_INPUT)\r\n\r\n!in data.txt, the array is laid out sequentially\r\n#these "
       "comment lines are ignored\r\n#the file lists all the a elements\r\n5  10  8 ...\r\n"},
      {"e", DataSource::TextFile, "", ""}, /* filled below: no index map entry */
      {"k", DataSource::Manual, "", "!assign value(s) to k:\r\n"},
      {"x", DataSource::Database, "",
       "!A number of options are available\r\n!Please refer to the section on the 'vlodbc' module in the Tarnel "
       "documentation.\r\n"},
  };
  for (const Case &c : cases) {
    // Set directly, in place of running the header step for each row.
    ctx.terminator = c.terminator;
    Step3State s;
    s.selected = indexOf(ListBoxKind::Data, ctx, c.name);
    // A name that is not listed would give -1, and the text compared would say nothing about the
    // case.
    ASSERT_GE(s.selected, 0) << c.name;
    s.source = c.src;
    const std::string t = step3Text(s, ctx);
    if (std::string(c.name) == "e") EXPECT_NE(t.find("forall()\r\n\tread(e())"), std::string::npos) << t;
    else EXPECT_EQ(t, c.text) << c.name;
  }
  // Position 0 in an empty list is past its end and gives no text.
  Step3State first;
  first.selected = 0;
  EXPECT_EQ(step3Text(first, WizardContext()), "");
}

/* A text dropped onto the data list becomes an entry after the analysis's
   own; chosen, it gives the text an identifier of that description gives. */
TEST(WizardStepsTest, DataInputTakesDroppedTexts) {
  const WizardContext ctx = contextWith({d("x", "real"), d("a", "array (S,T) of integer")});
  const WizardContext none;
  for (DataSource src : {DataSource::Manual, DataSource::VorlaFile, DataSource::TextFile}) {
    for (const std::string &name : {std::string("x"), std::string("a")}) {
      Step3State own;
      own.selected = indexOf(ListBoxKind::Data, ctx, name);
      own.source = src;
      const std::string want = step3Text(own, ctx);
      // Guards the comparisons below, which two empty texts would also pass.
      ASSERT_FALSE(want.empty()) << name;
      /* dropped onto a list that holds the analysis's entries */
      Step3State s;
      s.source = src;
      // The second dropped text is exactly the entry the list shows for the name, so both ways of
      // choosing it can be compared.
      s.dropped = {d("y", "string"), step3Items(own, ctx)[size_t(own.selected)]};
      const std::vector<std::string> items = step3Items(s, ctx);
      ASSERT_EQ(items.size(), 4u);
      EXPECT_EQ(items[2], d("y", "string"));
      // The analysis has two entries, at 0 and 1, so the dropped texts take 2 and 3, in the order
      // they were dropped.
      s.selected = 3;
      EXPECT_EQ(step3Text(s, ctx), want) << name;
      /* dropped onto the empty list of a model not analysed: scalars need
         no index sets, so they read the same */
      Step3State alone;
      alone.source = src;
      alone.dropped = {s.dropped[1]};
      alone.selected = 0;
      if (name == "x") {
        EXPECT_EQ(step3Text(alone, none), want);
      }
    }
  }
  Step3State y;
  y.dropped = {d("y", "string")};
  y.selected = 0;
  EXPECT_EQ(step3Text(y, none), "!assign value(s) to y:\r\ny:=\"abc\"\r\n");
  y.selected = 1; /* past the entries */
  EXPECT_EQ(step3Text(y, none), "");
}

/* A field's text moves its track bar to the text's integer value, held to
   the bar's range 0 to 255. */
TEST(WizardStepsTest, ColourTrackBarFollowsItsField) {
  // Reading stops at the first character that is no digit, so "12x" gives 12, and text without a
  // number gives 0. The last row does not fit a 32-bit integer and must still end at 255, so the
  // limit has to hold for values that overflow an int.
  const struct {
    const char *text;
    int position;
  } cases[] = {{"255", 255}, {"128", 128}, {"0", 0}, {"", 0}, {"abc", 0}, {"12x", 12},
               {" 7", 7},    {"-5", 0},    {"300", 255}, {"99999999999", 255}};
  for (const auto &c : cases) EXPECT_EQ(step9TrackPosition(c.text), c.position) << c.text;
  /* the bars' positions written back into the fields give the colour */
  Step9State g;
  // The three fields count only when no predefined colour is chosen.
  g.predefined = false;
  g.red = std::to_string(step9TrackPosition("300"));
  g.green = std::to_string(step9TrackPosition("64"));
  g.blue = std::to_string(step9TrackPosition("-1"));
  // 300 is held to 255, 64 stays, and -1 is held to 0.
  EXPECT_EQ(step9Colour(g).expression, "QEN_RGB(255,64,0)");
}

TEST(WizardStepsTest, DeclarationStepsFromPageStates) {
  Step4State v;
  v.name = "x";
  v.varType = VarType::Integer;
  std::string line;
  // With no index set chosen the parentheses stay empty and question marks stand where the indices
  // belong. The backslash in the literals keeps two question marks and a parenthesis from being
  // read as a trigraph; the text itself has three plain question marks.
  EXPECT_EQ(step4Text(v, &line),
            "declarations\r\n\tx : array() of mpvar\r\nend-declarations\r\n\r\n!make variable(s) "
            "integer\r\nforall(??\?)\r\n\tx(??\?) is_integer\r\n");
  // The second argument receives the declaration alone, without the section around it.
  EXPECT_EQ(line, "x : array() of mpvar\r\n");
  // The same set twice still gives two different indices, i1 and i2, because they are numbered by
  // position and not named after the set.
  v.indexSets = {"S", "S"};
  v.isFree = true;
  v.varType = VarType::Binary;
  // The is_free block comes before the block for the type, and each has its own loop.
  EXPECT_EQ(step4Text(v), "declarations\r\n\tx : array(S, S) of mpvar\r\nend-declarations\r\n\r\n!allow negative "
                          "values\r\nforall(i1 in S,i2 in S)\r\n\tx(i1,i2) is_free\r\n\r\n!make variable(s) "
                          "binary\r\nforall(i1 in S,i2 in S)\r\n\tx(i1,i2) is_binary\r\n");
  v.isFree = false;
  // Elements of a dynamic array may not exist, so the loop gains an exists condition that plain
  // arrays do not have.
  v.structure = Structure::DynamicArray;
  v.indexSets = {"R"};
  v.varType = VarType::SemicontinuousInteger;
  EXPECT_EQ(step4Text(v), "declarations\r\n\tx : dynamic array(R) of mpvar\r\nend-declarations\r\n\r\n!make "
                          "variable(s) semicontinuous integer\r\nforall(i1 in R|exists(x(i1)))\r\n\tx(i1) is_semint "
                          "threshold_value\r\n");
  v.varType = VarType::Continuous;
  // The index sets chosen before are still in the state, but a scalar ignores them.
  v.structure = Structure::Scalar;
  EXPECT_EQ(step4Text(v), "declarations\r\n\tx : mpvar\r\nend-declarations\r\n\r\n!all variables are created "
                          "continuous by default.\r\n!use 'is_continuous' to change the type back to continuous if needed\r\n");

  WizardModelInfo info;
  info.addIdentifier(d("dv", "dynamic array (I) of mpvar"));
  Step4State t;
  // The description's type text fills the page: "dynamic array" sets the structure and the name in
  // parentheses becomes the index set.
  t.takeOver(d("dv", "dynamic array (I) of mpvar"), info);
  EXPECT_EQ(t.structure, Structure::DynamicArray);
  EXPECT_EQ(t.indexSets, std::vector<std::string>{"I"});
  // This name was not added to info, so the structure has to come from the description itself.
  t.takeOver(d("vs", "set of mpvar"), info);
  EXPECT_EQ(t.structure, Structure::Set);
  EXPECT_EQ(t.name, "vs");

  Step6State c;
  c.structure = Structure::None;
  // Index sets alone are enough to make the constraint an array, even with no structure chosen.
  c.indexSets = {"S", "T"};
  EXPECT_EQ(step6Text(c), "ConstraintName : array(S, T) of linctr\r\n");
  c.structure = Structure::Set;
  // As a set, the constraint drops the index sets that are still in the state.
  EXPECT_EQ(step6Text(c), "ConstraintName : set of linctr\r\n");
}

TEST(WizardStepsTest, ObjectiveAndControlsFromPageStates) {
  WizardContext ctx = contextWith({d("Cost", "linctr")});
  Step5State s;
  // With nothing selected the text uses the name Objective, and the default algorithm and scope
  // add no flags to the call.
  EXPECT_EQ(step5Text(s, ctx),
            "!Invoke the Optimizer to solve problem\r\n!with objective function Objective\r\n\r\nminimize(Objective)\r\n");
  s.selected = 0;
  s.algorithm = Algorithm::Dual;
  s.scope = Scope::StopAfterLP;
  s.maximize = true;
  // The algorithm flag comes first, then the scope flag, joined by a plus sign.
  EXPECT_EQ(step5Text(s, ctx), "!Invoke the Optimizer to solve problem\r\n!with objective function "
                               "Cost\r\n\r\nmaximize(TRNS_DUAL+TRNS_TOP,Cost)\r\n");
  s.algorithm = Algorithm::Default;
  s.scope = Scope::GlobalOnly;
  // With the default algorithm the scope flag stands alone, with no plus sign before it.
  EXPECT_NE(step5Text(s, ctx).find("maximize(TRNS_GLB,Cost)"), std::string::npos);

  Step7State c;
  c.parameter = categoryControls(0).front();
  EXPECT_EQ(c.parameter, "BARITERLIMIT");
  c.priority = c.force = c.upCost = c.downCost = true;
  // The parameter name gets the prefix TRNS_ in the call but not in the comment. The four
  // branching texts come in a fixed order: priority, forced direction, up cost, down cost.
  EXPECT_EQ(step7Text(c), "!Modify Optimizer control parameter BARITERLIMIT\r\nsetparam(\"TRNS_BARITERLIMIT\",value)\r\n\r\n"
                          "!Set priority for variable x\r\nsetmipdir(x, TRNS_PR, 10)\r\n!Force branching direction for "
                          "variable x\r\nsetmipdir(x, TRNS_UP)\r\n!Set UP pseudocost for variable x\r\nsetmipdir(x, "
                          "TRNS_PU, 0)\r\n!Set DOWN pseudocost for variable x\r\nsetmipdir(x, TRNS_PD, 0)\r\n");
  c.force = false;
  c.priorityText = "77";
  // The up cost is still on, but its flag is TRNS_PU, so this search can only meet the forced
  // direction.
  EXPECT_EQ(step7Text(c).find("TRNS_UP"), std::string::npos);
  EXPECT_NE(step7Text(c).find("TRNS_PR, 77"), std::string::npos);
}

/* the names of the help text's records, in their order: each record is
   "**NAME" on a line of its own up to its "@@@" and a blank line */
std::vector<std::string> helpRecordNames(const std::string &text) {
  std::vector<std::string> names;
  size_t at = 0;
  // When the last record ends with its blank line, at equals the text's size. Comparing there is
  // allowed and gives no match, which ends the loop.
  while (text.compare(at, 2, "**") == 0) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    names.push_back(text.substr(at + 2, end - at - 2));
    at = text.find("@@@\n\n", end);
    if (at == std::string::npos) break;
    // Five characters: the three at signs and two newlines.
    at += 5;
  }
  return names;
}

TEST(WizardStepsTest, ControlHelpRecords) {
  // Names are read here independently of the loader, so that their order and any repeats can be
  // seen.
  const std::vector<std::string> names = helpRecordNames(controlHelpText());
  ASSERT_EQ(names.size(), 110u);
  EXPECT_EQ(names.front(), "AUTOPERTURB");
  EXPECT_EQ(names.back(), "VERSION");
  /* records of no category */
  for (const char *n : {"BRANCHCHOICE", "CSTYLE", "EXTRAPRESOLVE", "KEEPMIPSOL", "KEEPNROWS", "MAXSLAVE", "MIPTARGET",
                        "MPSBOUNDNAME", "MPSRANGENAME", "MPSRHSNAME", "OMNIDATANAME", "OMNIFORMAT", "OUTPUTMASK",
                        "REFACTOR", "SBSELECT", "VERSION"})
    EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
  const auto &help = controlHelp();
  // Later records replace earlier ones of the same name, so a count equal to the list of names
  // means that no name occurs twice.
  EXPECT_EQ(help.size(), 110u);
  for (const char *none : {"SBEFFORT", "SBTHREADS", "BARLOG"}) EXPECT_EQ(help.count(none), 0u) << none;
  /* every category control but those three has a record */
  for (size_t c = 0; c < controlCategories().size(); c++)
    for (const std::string &n : categoryControls(int(c)))
      if (n != "SBEFFORT" && n != "SBTHREADS" && n != "BARLOG") { EXPECT_EQ(help.count(n), 1u) << n; }
  /* the type and default come from the optimizer's table */
  const std::string pp = help.at("PPFACTOR");
  // The text for PPFACTOR opens directly with the control's group.
  EXPECT_EQ(pp.find("Simplex:"), 0u) << pp;
  EXPECT_NE(pp.find("Type:  Double \n"), std::string::npos) << pp;
  EXPECT_NE(help.at("BARITERLIMIT").find("Default Value:  500 \n"), std::string::npos) << help.at("BARITERLIMIT");
  /* a control of meaningful values lists them, one line each, between its
     type and its default */
  const std::string alg = help.at("DEFAULTALG");
  const size_t type = alg.find("Type:"), values = alg.find("Values: \n"), def = alg.find("Default Value:");
  EXPECT_TRUE(type < values && values < def) << alg;
  EXPECT_NE(alg.find("\n  4 = Newton barrier\n"), std::string::npos) << alg;
  EXPECT_EQ(pp.find("Values:"), std::string::npos) << pp;
  /* the reader: a carriage return is not part of a name, later records win */
  auto m = loadControlHelp("**A\r\n one\n@@@\n**B\n two @@@\n\n**A\n three\n@@@");
  EXPECT_EQ(m.size(), 2u);
  EXPECT_EQ(m["A"], "three\n");
  // The blank that opens the line is removed, but the one before the end mark is kept.
  EXPECT_EQ(m["B"], "two ");
  EXPECT_TRUE(loadControlHelp("").empty());
}

TEST(WizardStepsTest, OutputAndGraphingFromPageStates) {
  // Of the arrays, only ia and ib can be plotted: x holds decision variables and m2 has two
  // dimensions.
  WizardContext ctx = contextWith({d("x", "array (S) of mpvar"), d("n", "integer"), d("r", "real"),
                                   d("c", "linctr"), d("ia", "array (S) of integer"), d("ib", "array (S) of integer"),
                                   d("m2", "array (S,T) of integer")});
  Step8State s;
  EXPECT_EQ(step8Text(s, ctx), "!write value of Identifier to output\r\n\twrite(Identifier)\r\n");
  s.selected = indexOf(ListBoxKind::Identifier, ctx, "x");
  // A decision variable is printed through getsol, and an array gets a loop with its index in the
  // label.
  EXPECT_EQ(step8Text(s, ctx), "!write value(s) of x to output\r\nforall (i1 in S)\r\n\twriteln(\"x(\",i1,\")=\","
                               "getsol(x(i1)))\r\n");
  s.formatting = s.leftJustified = true;
  s.selected = indexOf(ListBoxKind::Identifier, ctx, "r");
  // Left-justified output negates the minimum length of 8. A real also gets a number of digits, 6
  // here, which the integer below does not.
  EXPECT_NE(step8Text(s, ctx).find("write(strfmt(r,-8,6))"), std::string::npos);
  s.selected = indexOf(ListBoxKind::Identifier, ctx, "n");
  EXPECT_NE(step8Text(s, ctx).find("write(strfmt(n,-8))"), std::string::npos);
  // The formatting fields are off for a file target, though formatting is still set in the state.
  s.target = OutputTarget::VorlaFile;
  EXPECT_FALSE(step8FormattingEnabled(s));
  s.selected = indexOf(ListBoxKind::Identifier, ctx, "c");
  // Constraint values cannot be sent as they are, so the section holds a note in place of the
  // name.
  EXPECT_EQ(step8Text(s, ctx), "!Write value(s) to 'outputfile.dat'\r\ninitializations to \"outputfile.dat\"\r\n\t!All 'c' "
                               "values must be copied to an array of reals before sending to a file.\r\n"
                               "end-initializations\r\n\r\n");

  Step9State g;
  std::vector<std::string> arrays;
  // Besides filling the list, the call chooses the arrays for the page; the text below has ib for
  // both axes without the test selecting it.
  g.fillArrays(ctx.info, &arrays);
  EXPECT_EQ(arrays, (std::vector<std::string>{"ia", "ib"}));
  EXPECT_EQ(step9Text(g, ctx), "declarations\r\n\tgraph : integer\r\nend-declarations\r\n\r\ngraph:=QENaddplot(\"ib(ib)\","
                               "QEN_BLUE)\t\t!Create a graph\r\n\r\nforall(index in S) do\r\n\tQENdrawpoint(graph,ib(index),"
                               "ib(index))\r\n\t!QENdrawlabel(graph,ib(index),ib(index),string(index))\t\t!optional\r\nend-do");
  Step9State none;
  // With no array to offer, the snippet falls back to the names Y and X and carries the error as a
  // comment in its own text.
  none.fillArrays(WizardModelInfo(), &arrays);
  EXPECT_NE(step9Text(none, WizardContext()).find("\"Y(X)\""), std::string::npos);
  EXPECT_NE(step9Text(none, WizardContext()).find("!Error: select names of two one-dimensional arrays indexed identically"),
            std::string::npos);
  // Erasing and zooming come before the plot is created, in that order.
  g.erase = g.zoom = true;
  g.predefined = false;
  // A drawing primitive takes the place of the sample loop over the arrays.
  g.primitive = Primitive::Rectangle;
  EXPECT_EQ(step9Colour(g).expression, "QEN_RGB(255,128,0)");
  EXPECT_EQ(step9Text(g, ctx), "declarations\r\n\tgraph : integer\r\nend-declarations\r\nQENerase\t\t!First erase the "
                               "canvas\r\nQENzoom(-10,-10,10,10)\t\t!e.g. Focus on an area centered at the origin\r\n\r\n"
                               "graph:=QENaddplot(\"ib(ib)\",QEN_RGB(255,128,0))\t\t!Create a graph\r\n\r\n!add a rectangle "
                               "with opposite corners at (5,5) and (10,8)\r\nQENdrawrectangle(graph,5,5,10,8)\r\n");
  Step9State one;
  one.sample = Sample::OneArray;
  // Set by hand, since a two-dimensional array is not among those the list offers.
  one.oneArray = "m2";
  EXPECT_NE(step9Text(one, ctx).find("!Error: select the name of a one-dimensional array"), std::string::npos);
}

TEST(WizardStepsTest, ProgrammingAndDebuggingTexts) {
  Step10State s;
  EXPECT_EQ(step10Text(s).rfind("!Sample forall loop with 'next'\r\n", 0), 0u);
  s.callbacks = true;
  EXPECT_EQ(step10Text(s), "!declare and define callback subroutine\r\nprocedure IntSol\r\n\twriteln(\"Callback IntSol was "
                           "called.\")\r\n\t!...\r\nend-procedure\r\n\r\n!register callback with "
                           "Optimizer\r\nsetcallback(TRNS_CB_INTSOL,\"IntSol\")\r\n");
  // The last of the 14 callbacks. It returns a value, so the text has to declare and close a
  // function where IntSol is a procedure.
  s.callback = 13;
  EXPECT_NE(step10Text(s).find("function ChgNode(node:integer):integer\r\n"), std::string::npos);
  EXPECT_NE(step10Text(s).find("end-function\r\n"), std::string::npos);
  // No callback chosen gives no text.
  s.callback = -1;
  EXPECT_EQ(step10Text(s), "");
  // The flag decides which choice counts: with it off, the callback of -1 no longer matters.
  s.callbacks = false;
  s.construct = 3;
  EXPECT_EQ(step10Text(s).rfind("!Sample If statement", 0), 0u);
  EXPECT_EQ(callbackNames().size(), 14u);
  EXPECT_EQ(debuggingNames().size(), 13u);
  // Debugging texts are asked for by command number, 1000 plus the position in the list; a number
  // outside them gives an empty text.
  EXPECT_EQ(step11Text(1005), "setparam(\"TRNS_COLORDER\",2)");
  EXPECT_EQ(step11Text(2000), "");
}

/* ---- the snippets in models */

TEST(WizardSnippetsTest, HeaderModelCompilesAndRuns) {
  Vorla v;
  Step1State s;
  // The database module is not available where the tests run, so a model that uses it would not
  // compile.
  s.odbc = false;
  WizardContext ctx;
  RunResult r = v.run("header", unixLines(step1Text(s, ctx)));
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "Begin running model\nEnd running model\n");
  s.explterm = true;
  s.type = ModelType::QP;
  // Given with its carriage returns, to show that the compiler takes the wizard's own line ends as
  // well.
  r = v.run("header2", step1Text(s, ctx));
  EXPECT_EQ(r.status, 0) << r.output;
  // "end-model" and its newline are 10 characters, so the first place they are found must also be
  // the end of the text.
  EXPECT_EQ(unixLines(step2Text()).find("end-model"), unixLines(step2Text()).size() - 10);
  r = v.compile("params", step2Text());
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST(WizardSnippetsTest, DataInputSnippetsRunAndReadTheirData) {
  Vorla v;
  WizardContext ctx = contextWith({d("x", "real"), d("n", "integer"), d("w", "string"), d("S", "set of string"),
                                   d("a", "array (R,R3,R3) of real")});
  struct Case {
    const char *name;
    DataSource src;
    const char *decls, *print, *output;
  } cases[] = {
      {"x", DataSource::Manual, "x: real\n", "writeln(x)", "3.14\n"},
      {"S", DataSource::Manual, "S: set of string\n", "writeln(S)", "{`abc',`d',`ef'}\n"},
      {"a", DataSource::Manual, "R = 1..2\nR3 = 1..3\na: array(R,R3,R3) of real\n", "writeln(a(1,2,3), \" \", a(2,3,3))",
       "123 233\n"},
      {"n", DataSource::VorlaFile, "n: integer\n", "writeln(n)", "75\n"},
      {"w", DataSource::VorlaFile, "w: string\n", "writeln(w)", "abc\n"},
      {"x", DataSource::TextFile, "x: real\n", "writeln(x)", "3.14\n"},
  };
  int k = 0;
  for (const Case &c : cases) {
    Step3State s;
    s.selected = indexOf(ListBoxKind::Data, ctx, c.name);
    s.source = c.src;
    // The line ends are converted first because the marks searched for below end in a plain
    // newline.
    std::string t = unixLines(step3Text(s, ctx));
    /* the part after the data file's comment is the data file itself */
    for (const char *mark : {"!in the data file \"datafile.dat\"\n", "!data.txt file\n"}) {
      size_t at = t.find(mark);
      // Manual input has neither mark and stays whole.
      if (at == std::string::npos) continue;
      writeFile(v.dir.path(std::string(mark).find("datafile") != std::string::npos ? "datafile.dat" : "data.txt"),
                t.substr(at + std::string(mark).size()));
      // The file's contents must leave the model text, since they are data and would not compile.
      t.erase(at);
    }
    RunResult r = v.run("data" + std::to_string(k++), host("", c.decls, t, c.print));
    EXPECT_EQ(r.status, 0) << t << r.output;
    EXPECT_EQ(r.output, c.output) << t;
  }
}

TEST(WizardSnippetsTest, DeclarationsObjectiveAndOutputSolve) {
  Vorla v;
  Step4State x;
  x.name = "x";
  // The index set R is declared by the host model, ahead of both the variables and the constraints
  // that use it.
  x.indexSets = {"R"};
  x.varType = VarType::Integer;
  Step6State c;
  c.name = "Cap";
  // The constraint line from step 6 has no section of its own, so it goes into the host's
  // declarations, while step 4 brings its section along in the snippet.
  c.indexSets = {"R"};
  WizardContext ctx = contextWith({d("Profit", "linctr"), d("x", "array (R) of mpvar")});
  Step5State o;
  o.selected = 0;
  o.maximize = true;
  Step8State out;
  out.selected = indexOf(ListBoxKind::Identifier, ctx, "x");
  out.formatting = true;
  out.digits = "1";
  out.minLength = "4";
  // The order follows what the model needs: declarations, the constraints' definitions, then the
  // solve, and last the output, which reads the solution.
  const std::string model = host("\"vltrns\"", "R = 1..3\n" + unixLines(step6Text(c)) + "Profit: linctr\n",
                                 unixLines(step4Text(x)),
                                 "forall(i in R) Cap(i) := x(i) <= i + 0.5\nProfit := sum(i in R) x(i)\n" +
                                     unixLines(step5Text(o, ctx)) + unixLines(step8Text(out, ctx)));
  RunResult r = v.run("solve", model);
  EXPECT_EQ(r.status, 0) << model << r.output;
  // Each x(i) is an integer of at most i + 0.5, so the largest values are 1, 2 and 3. One digit in
  // a length of 4 gives " 1.0", hence the blank after the equals sign.
  EXPECT_EQ(r.output, "x(1)= 1.0\nx(2)= 2.0\nx(3)= 3.0\n") << model;
  /* the other algorithm and scope flags are the optimizer module's constants */
  for (Algorithm a : {Algorithm::Primal, Algorithm::Dual, Algorithm::Barrier})
    for (Scope s : {Scope::IgnoreGlobal, Scope::StopAfterLP, Scope::GlobalOnly}) {
      o.algorithm = a;
      o.scope = s;
      // Nine combinations, compiled only: the point is that each flag name is known to the module.
      RunResult rr = v.compile("flags", host("\"vltrns\"", "x: mpvar\nProfit: linctr\n", "Profit := x\nx <= 4\n" +
                                                                                            step5Text(o, ctx)));
      EXPECT_EQ(rr.status, 0) << step5Text(o, ctx) << rr.output;
    }
}

TEST(WizardSnippetsTest, ProgrammingSnippetsCompileAndRun) {
  Vorla v;
  Step10State s;
  // Indexed by construct. Where the entry is null the snippet is only compiled; the others run and
  // must print exactly this.
  const char *outputs[] = {nullptr, nullptr, nullptr, "c<>1 and c<>2\n", "c in {7,9} or c >10 or c <1\n", nullptr,
                           nullptr, "LOGGED: OK\n30\n", "16\n", nullptr, "{1,6} 5 BEGIN\n"};
  for (int i = 0; i < 11; i++) {
    s.construct = i;
    std::string t = step10Text(s);
    std::string decls;
    // Construct 6 gets definitions of Log and add behind its own text, and construct 10 gets the
    // names it works with declared up front.
    if (i == 6) t += "procedure Log(message:string)\r\nend-procedure\r\nfunction add(a:integer,b:integer):integer\r\nend-function\r\n";
    if (i == 10) decls = "s: set of integer\ni: integer\na: string\n";
    RunResult r = outputs[i] ? v.run("prog" + std::to_string(i), host("", decls, t))
                             : v.compile("prog" + std::to_string(i), host("", decls, t));
    EXPECT_EQ(r.status, i == 5 && outputs[i] ? 10 : 0) << constructNames()[size_t(i)] << "\n" << t << r.output;
    if (outputs[i]) { EXPECT_EQ(r.output, outputs[i]) << constructNames()[size_t(i)]; }
  }
  s.callbacks = true;
  // All 14 entries, with the optimizer module in use because the callback numbers are its
  // constants.
  for (int i = 0; i < 14; i++) {
    s.callback = i;
    RunResult r = v.compile("cb" + std::to_string(i), host("\"vltrns\"", "", step10Text(s)));
    EXPECT_EQ(r.status, 0) << callbackNames()[size_t(i)] << "\n" << step10Text(s) << r.output;
  }
}

TEST(WizardSnippetsTest, ControlsGraphingAndDebuggingSnippetsCompile) {
  Vorla v;
  Step7State c;
  c.parameter = "MAXTIME";
  c.priority = c.force = c.upCost = c.downCost = true;
  // The snippet uses the names x and value without declaring them, so the host has to.
  RunResult r = v.compile("ctl", host("\"vltrns\"", "x: mpvar\nvalue: integer\n", step7Text(c)));
  EXPECT_EQ(r.status, 0) << step7Text(c) << r.output;

  WizardContext ctx = contextWith({d("ia", "array (S) of integer"), d("ib", "array (S) of integer")});
  const std::string decls = "S = 1..3\nia, ib: array(S) of integer\n";
  Step9State g;
  std::vector<std::string> arrays;
  g.fillArrays(ctx.info, &arrays);
  // The count runs on through both loops, so each graph model has a file name of its own.
  int k = 0;
  for (Sample s : {Sample::OneArray, Sample::TwoArrays}) {
    g.sample = s;
    r = v.compile("graph" + std::to_string(k++), host("\"vlqen\"", decls, step9Text(g, ctx)));
    EXPECT_EQ(r.status, 0) << step9Text(g, ctx) << r.output;
  }
  g.erase = g.zoom = true;
  for (Primitive p : {Primitive::Point, Primitive::Line, Primitive::Arrow, Primitive::Label, Primitive::Rectangle,
                      Primitive::Ellipse}) {
    g.primitive = p;
    // Switching at each step lets both ways of naming a colour be compiled along with the
    // primitives.
    g.predefined = !g.predefined;
    r = v.compile("graph" + std::to_string(k++), host("\"vlqen\"", decls, step9Text(g, ctx)));
    EXPECT_EQ(r.status, 0) << step9Text(g, ctx) << r.output;
  }

  for (int i = 0; i < 13; i++) {
    /* "SQLverbose" is a parameter of the database module, which this system
       does not have (a Windows component) */
    if (i == 3) continue;
    // The command numbers start at 1000, so i is also the position in the list of names used for
    // the message.
    std::string t = step11Text(1000 + i), uses = "\"vltrns\"", decls;
    if (i == 1) uses.clear(); /* the snippet names its module itself */
    if (i == 8) decls = "TotalCost, Profit: linctr\n";
    // A uses line cannot stay in the middle of the model, behind the declarations. It is cut out,
    // and the host writes it at the top.
    const size_t at = t.find("uses \"vlqen\"");
    std::string top;
    if (at != std::string::npos) {
      top = "uses \"vlqen\"\n";
      // Twelve characters: the word uses, a blank, and the quoted module name.
      t.erase(at, 12);
    }
    // The added call makes the compiler check that the snippet really provides print_status.
    if (i == 2) t += "\r\nprint_status\r\n";
    r = v.compile("dbg" + std::to_string(i), host(top.empty() ? uses : "\"vlqen\"", decls, t));
    EXPECT_EQ(r.status, 0) << debuggingNames()[size_t(i)] << "\n" << t << r.output;
  }
}

TEST(WizardStepsTest, ChoicesWhoseModulesAreMissing) {
  // The check is passed in as a function, so the result does not depend on what the machine has
  // installed.
  auto installed = [](const std::string &m) { return m == "vltrns" || m == "vlqen"; };
  struct Case { ModelType type; const char *missing; } cases[] = {
      {ModelType::LP, ""}, {ModelType::MIP, ""}, {ModelType::QP, "vlquad"}, {ModelType::SLP, "vltslp"},
      {ModelType::SP, "vlsp"}, {ModelType::CP, "tulvo"}, {ModelType::None, ""}};
  // An empty answer means that every module the type needs is there; a type with no modules gives
  // it too.
  for (const Case &c : cases) EXPECT_EQ(firstMissingModule(modelTypeModules(c.type), installed), c.missing);
  // The graphing module is installed, so the search passes over it and reports the next one.
  EXPECT_EQ(firstMissingModule({kGraphingModule, kOdbcModule}, installed), "vlodbc");
  EXPECT_EQ(notInstalledNote("vlodbc"), " (module vlodbc is not installed)");
}
