// The run options' project elements, the run-options dialog's logic and the
// stop dialog's choices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_options.h"
#include "run_options_equal.h"
#include "stop_dialog.h"

using namespace qen;

TEST(RunOptions, ProjectElementsInTheirOrderWithTheInitialValues) {
  RunOptionValues v;
  std::vector<std::pair<std::string, std::string>> expected = {
      {"drawsimplex", "1"}, {"ifpause", "0"},        {"drawmip", "1"},
      {"drawbar", "1"},     {"ifpausebar", "0"},     {"ifpausemip", "0"},
      {"parameters", ""},   {"useparameters", "1"},  {"ifshowmatrix", "0"},
      {"ifshowpresmatrix", "0"}, {"drawbb", "1"},    {"enablehighlight", "1"},
      {"ifmanualtree", "0"}, {"ifsketchmatrix", "1"}, {"ifthumbmatrix", "0"},
      {"cpnodelimit", "100"}, {"cpstoredomains", "0"}, {"cpdrawtree", "1"}};
  EXPECT_EQ(v.toProject(), expected);
}

TEST(RunOptions, RoundTrip) {
  RunOptionValues v;
  v.drawSimplex = 0; v.pauseSimplex = 1; v.drawMip = 0; v.drawBarrier = 0;
  v.pauseBarrier = 1; v.pauseMip = 1; v.parameters = "A=1,B='x, y'";
  v.useParameters = 0; v.showMatrix = 1; v.showPresolvedMatrix = 1; v.drawTree = 0;
  v.enableHighlight = 0; v.manualTree = 1; v.sketchMatrix = 0; v.thumbMatrix = 1;
  v.cpNodeLimit = 1000; v.cpStoreDomains = 1; v.cpDrawTree = 0;
  RunOptionValues back;
  back.fromProject(v.toProject());
  EXPECT_EQ(back, v);
  EXPECT_EQ(back.toProject(), v.toProject());
}

TEST(RunOptions, BadElementsLeaveTheOptionAsItWas) {
  RunOptionValues v;
  v.fromProject({{"drawsimplex", "2"}, {"ifpause", "x"}, {"cpnodelimit", "1001"},
                 {"drawmip", ""}, {"drawbar", "1 "}, {"nosuch", "1"}, {"cpstoredomains", "-1"},
                 {"cpdrawtree", "99999999999"}});
  EXPECT_EQ(v, RunOptionValues());
  v.fromProject({{"parameters", std::string(20000, 'p')}, {"cpnodelimit", "0"}});
  EXPECT_EQ(v.parameters.size(), RunOptionValues::kMaxParameters);
  EXPECT_EQ(v.cpNodeLimit, 0);
}

TEST(RunOptions, TheSettingsRecordKeepsTheTwelveAtTheirOffsets) {
  RunOptionValues v;
  v.drawSimplex = 0; v.drawBarrier = 0; v.pauseMip = 1; v.showMatrix = 1;
  v.drawTree = 0; v.enableHighlight = 0; v.manualTree = 1; v.sketchMatrix = 0;
  v.parameters = "A=1"; v.cpNodeLimit = 7;   /* not in the record */
  IDESettingsRecord r;
  r.setDefaults();
  captureRunOptions(v, &r);
  EXPECT_EQ(r.get(256), 0);   /* drawsimplex */
  EXPECT_EQ(r.get(260), 0);   /* drawbar */
  EXPECT_EQ(r.get(276), 1);   /* ifpausemip */
  EXPECT_EQ(r.get(280), 1);   /* ifshowmatrix */
  EXPECT_EQ(r.get(288), 0);   /* ifsketchmatrix */
  EXPECT_EQ(r.get(292), 0);   /* drawbb */
  EXPECT_EQ(r.get(296), 0);   /* enablehighlight */
  EXPECT_EQ(r.get(300), 1);   /* ifmanualtree */
  RunOptionValues back;
  applyRunOptions(r, &back);
  v.parameters.clear();
  v.cpNodeLimit = RunOptionValues().cpNodeLimit;
  EXPECT_EQ(back, v);
  /* a stored value other than 0 or 1 leaves the option as it was */
  r.set(256, 5);
  RunOptionValues odd;
  applyRunOptions(r, &odd);
  EXPECT_EQ(odd.drawSimplex, 1);
}

TEST(RunOptions, DefaultParameterText) {
  EXPECT_EQ(defaultParameterText({"A", "PROJECTDIR", "B"}), "A=,B=");
  EXPECT_EQ(defaultParameterText({"A", "B", "PROJECTDIR"}), "A=,B=,");
  EXPECT_EQ(defaultParameterText({}), "");
  EXPECT_EQ(defaultParameterText(std::vector<std::string>(400, "LONGNAME")).size(), 1000u);
}

TEST(RunOptionsDialog, OpeningFillsAnEmptyParameterTextFromTheModel) {
  RunOptions o;
  RunOptionsDialogModel d(o.values);
  std::vector<std::string> params = {"A", "PROJECTDIR", "B"};
  d.open(&params, o);
  EXPECT_EQ(d.edit().parameters, "A=,B=");
  EXPECT_TRUE(d.parametersEditable());
  d.clickUseParameters(false);
  EXPECT_FALSE(d.parametersEditable());
  /* the options change only with Apply */
  EXPECT_EQ(o.values.parameters, "");
  ASSERT_TRUE(d.apply());
  EXPECT_EQ(o.values.parameters, "A=,B=");
  EXPECT_EQ(o.values.useParameters, 0);
  /* a text of its own is kept */
  o.values.parameters = "X=1";
  d.open(&params, o);
  EXPECT_EQ(d.edit().parameters, "X=1");
}

TEST(RunOptionsDialog, NodeLimitOutOfRangeKeepsTheDialogOpen) {
  RunOptions o;
  RunOptionsDialogModel d(o.values);
  d.open(nullptr, o);
  d.edit().cpNodeLimit = 1001;
  d.edit().drawMip = 0;
  EXPECT_FALSE(d.apply());
  EXPECT_EQ(o.values, RunOptionValues());
  d.edit().cpNodeLimit = 1000;
  EXPECT_TRUE(d.apply());
  EXPECT_EQ(o.values.cpNodeLimit, 1000);
  EXPECT_EQ(o.values.drawMip, 0);
  /* Cancel keeps the options */
  d.open(nullptr, o);
  d.edit().drawMip = 1;
  d.cancel();
  EXPECT_EQ(o.values.drawMip, 0);
}

TEST(RunOptionsDialog, TreeOptionsFollowDrawTreeAndAvailability) {
  RunOptions o;
  RunOptionsDialogModel d(o.values);
  d.open(nullptr, o);
  EXPECT_TRUE(d.drawTreeEnabled());
  EXPECT_TRUE(d.highlightEnabled());
  d.clickDrawTree(false);
  EXPECT_FALSE(d.highlightEnabled());
  EXPECT_EQ(d.edit().enableHighlight, 0);
  EXPECT_FALSE(d.frameHighlighterEnabled());
  d.clickDrawTree(true);
  EXPECT_TRUE(d.highlightEnabled());
  d.clickEnableHighlight(true);
  EXPECT_TRUE(d.frameHighlighterEnabled());
  /* while the global search runs */
  o.treeOptionsAvailable = false;
  o.highlightAvailable = false;
  o.cpOptionsAvailable = false;
  d.open(nullptr, o);
  EXPECT_FALSE(d.drawTreeEnabled());
  EXPECT_FALSE(d.highlightEnabled());
  EXPECT_FALSE(d.cpOptionsEnabled());
}

TEST(RunOptionsDialog, HelpTexts) {
  EXPECT_EQ(RunOptionsDialogModel::helpText(1), "Apply the current settings.");
  EXPECT_EQ(RunOptionsDialogModel::helpText(1116), "Pause when one of the conditions below is met.");
  EXPECT_EQ(RunOptionsDialogModel::helpText(1015), "");
  EXPECT_EQ(RunOptionsDialogModel::projectDirLabel("/p", true), "Default PROJECTDIR: /p");
  EXPECT_EQ(RunOptionsDialogModel::projectDirLabel("/p", false), "Default PROJECTDIR: ");
}

TEST(StopDialog, FirstOpeningOffersStopWithTheExampleTextDisabled) {
  StopDialogModel d;
  EXPECT_EQ(d.open(), StopDialogModel::Stop);
  EXPECT_FALSE(d.editorEnabled());
  EXPECT_EQ(d.editorText(), "(e.g. MIPLOG=3,MAXTIME=-500)\r\n");
  StopChoice c = d.ok();
  EXPECT_FALSE(c.cancelled);
  EXPECT_EQ(c.option, 1);
}

TEST(StopDialog, ExactlyOneChoiceAndTheTextSurvives) {
  StopDialogModel d;
  d.open();
  const int clicks[] = {StopDialogModel::ApplyControls, StopDialogModel::AcceptSolution,
                        StopDialogModel::Force, StopDialogModel::Stop,
                        StopDialogModel::ApplyControls};
  for (int k : clicks) {
    d.click(k);
    EXPECT_EQ(d.stop() + d.acceptSolution() + d.applyControls(), 1);
    EXPECT_EQ(d.editorEnabled(), d.applyControls() == 1);
  }
  EXPECT_NE(d.checked(), StopDialogModel::Force);
  d.setEditorText("MIPLOG=3");
  d.click(StopDialogModel::AcceptSolution);
  EXPECT_FALSE(d.editorEnabled());
  EXPECT_EQ(d.editorText(), "MIPLOG=3");   /* not lost */
  d.click(StopDialogModel::ApplyControls);
  StopChoice c = d.ok();
  EXPECT_EQ(c.option, 3);
  EXPECT_EQ(c.controlText, "MIPLOG=3");
  /* typed, then cancelled: shown again next time */
  d.open();
  d.setEditorText("MAXTIME=10");
  EXPECT_TRUE(d.cancel().cancelled);
  EXPECT_EQ(d.open(), StopDialogModel::ApplyControls);
  EXPECT_EQ(d.editorText(), "MAXTIME=10");
  EXPECT_TRUE(d.editorEnabled());
  d.click(StopDialogModel::AcceptSolution);
  EXPECT_EQ(d.ok().option, 2);
}
