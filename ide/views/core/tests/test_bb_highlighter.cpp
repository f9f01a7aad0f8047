/*
 * The branch-and-bound tree's highlighter fed by a real search: the
 * optimizer library's callbacks fill the tree; the search's end offers the
 * highlighter (message 33684 with 1, after 0 at its start); its entries are
 * the branching entities' names, each once; a pick highlights exactly the
 * nodes that branch on it, and a new run takes the highlighter away.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "matrix_view.h"
#include "run_progress.h"
#include "sample_run.h"
#include "trns.h"

using namespace qen;

namespace {

struct Views : ProgressViewsSink {
  std::vector<bool> offers;
  void treeHighlighter(bool on) override { offers.push_back(on); }
};

} // namespace

TEST(BbHighlighter, ASearchsBranchingEntitiesAreOfferedAndHighlighted) {
  Views views;
  SampleRunRig rig(views);
  {
    RunProgress &rp = *rig.progress;
    RunOptionValues opts;  /* the defaults: the tree drawn, highlighting on */
    rp.runStarted(opts, "lseu.vrl");
    std::set<std::string> columns;
    solveSampleAsARun(rp, "lseu.mps", true, [&](TRNSprob p) {
      int n = 0;
      TRNSgetintattrib(p, 1214, &n);
      for (int j = 0; j < n; ++j) columns.insert(problemName(p, 2, j));
    });
    /* taken away at the run's start and the search's, offered at its end */
    ASSERT_GE(views.offers.size(), 2u);
    EXPECT_FALSE(views.offers.front());
    EXPECT_TRUE(views.offers.back());

    std::vector<std::string> labels = rp.tree.highlighterLabels();
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(std::set<std::string>(labels.begin(), labels.end()).size(), labels.size());
    for (const std::string &l : labels) EXPECT_TRUE(columns.count(l)) << l;

    /* a pick highlights the nodes branching on it, and only those */
    const std::string pick = labels.back();
    int branching = rp.tree.withStore([&](NodeStore &s) {
      int k = 0;
      for (int i = 0; i <= s.highestNumber(); ++i)
        if (s.stored(i) && s.record(i).label == pick) ++k;
      return k;
    });
    rp.tree.highlight(pick);
    EXPECT_EQ(rp.tree.highlightedCount(), branching);
    EXPECT_GT(branching, 0);
    rp.tree.highlight("");
    EXPECT_EQ(rp.tree.highlightedCount(), 0);

    /* the next run: no tree, the highlighter taken away */
    rp.tree.highlight(pick);
    rp.runStarted(opts, "lseu.vrl");
    EXPECT_FALSE(views.offers.back());
    EXPECT_TRUE(rp.tree.highlighterLabels().empty());
    EXPECT_EQ(rp.tree.highlightedCount(), 0);
  }
}
