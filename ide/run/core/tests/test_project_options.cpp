// The run options in a project file: all eighteen written and read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "project.h"
#include "project_options.h"
#include "project_fakes.h"
#include "run_options_equal.h"

using namespace qen;

TEST(ProjectRunOptions, EveryOptionRoundTrips) {
  TempDir tmp;
  FakePaneSink sink;
  RunOptionValues v;
  /* every switch away from its default, a count and a text with markup */
  v.drawSimplex = 0; v.pauseSimplex = 1; v.drawMip = 0; v.drawBarrier = 0;
  v.pauseBarrier = 1; v.pauseMip = 1; v.parameters = "N=10,F=\"a b.dat\",X=<1&2>";
  v.useParameters = 0; v.showMatrix = 1; v.showPresolvedMatrix = 1; v.drawTree = 0;
  v.enableHighlight = 0; v.manualTree = 1; v.sketchMatrix = 0; v.thumbMatrix = 1;
  v.cpNodeLimit = 777; v.cpStoreDomains = 1; v.cpDrawTree = 0;
  ASSERT_FALSE(v == RunOptionValues());
  RunOptionsOfProject opts(v);
  ProjectPane pane(sink, opts);
  pane.tree().setProjectPath(tmp / "r.ipj");
  pane.tree().createProjectItem(true);
  ASSERT_TRUE(pane.writeProjectFile(tmp / "r.ipj"));
  std::string cmd = "xmllint --noout '" + tmp / "r.ipj" + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::string text = readText(tmp / "r.ipj");
  size_t at = 0;
  for (const char *n : kProjectOptionNames) {  /* in the file's order */
    size_t p = text.find(std::string("<") + n + " value=", at);
    ASSERT_NE(p, std::string::npos) << n;
    at = p;
  }
  RunOptionValues back;
  RunOptionsOfProject opts2(back);
  ProjectPane pane2(sink, opts2);
  ASSERT_TRUE(pane2.openProjectFile(tmp / "r.ipj"));
  EXPECT_TRUE(back == v);
  EXPECT_EQ(back.parameters, v.parameters);
  EXPECT_EQ(back.cpNodeLimit, 777);
}

TEST(ProjectRunOptions, MissingAndValuelessElements) {
  TempDir tmp;
  FakePaneSink sink;
  RunOptionValues v;  /* defaults: cpDrawTree 1, cpNodeLimit 100 */
  RunOptionsOfProject opts(v);
  ProjectPane pane(sink, opts);
  writeText(tmp / "m.ipj", "<qen_project><files/><options><cpdrawtree/>"
                           "<cpnodelimit value=\"5000\"/><drawbb value=\"x\"/></options></qen_project>");
  ASSERT_TRUE(pane.openProjectFile(tmp / "m.ipj"));
  EXPECT_EQ(v.cpDrawTree, 1);    /* no value: unchanged */
  EXPECT_EQ(v.cpNodeLimit, 100); /* out of range: unchanged */
  EXPECT_EQ(v.drawTree, 1);      /* does not convert: unchanged */
  EXPECT_EQ(v.drawSimplex, 0);   /* missing: 0 */
  EXPECT_EQ(v.parameters, "");
  writeText(tmp / "m.ipj", "<qen_project><files/><options/></qen_project>");
  v.cpDrawTree = 1;
  ASSERT_TRUE(pane.openProjectFile(tmp / "m.ipj"));
  EXPECT_EQ(v.cpDrawTree, 0);   /* missing "cpdrawtree": 0 */
}
