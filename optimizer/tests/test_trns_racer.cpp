/* The racer of a MIP search on several threads: a copy of a search model,
 * searched on its own, whose end put back on the model it was copied from
 * makes that model's end, as if it had searched so itself (the driver
 * then takes it back through its postprocessing); a model whose solver
 * no longer has the racer's shape is refused. */
#include "trns_racer.h"
#include "trns_test_util.h"

#include "CbcModel.hpp"
#include "OsiClpSolverInterface.hpp"

#include <memory>

class TrnsRacerEnd : public TrnsTest {
 protected:
  /* p0201: a tree of some 50 nodes, its optimum 7615 */
  OsiClpSolverInterface si;
  std::unique_ptr<CbcModel> search;
  void SetUp() override {
    TrnsTest::SetUp();
    si.messageHandler()->setLogLevel(0);
    ASSERT_EQ(si.readMps(TRNS_SAMPLES "p0201.mps", "mps"), 0);
    si.initialSolve();
    fresh_search();
  }
  void fresh_search() {
    search.reset(new CbcModel(si));
    search->setLogLevel(0);
  }
  /* a racer of search, searched to its end on the calling thread */
  std::unique_ptr<TrnsRacer> searched_racer() {
    std::unique_ptr<TrnsRacer> r = trns_racer_new(p, *search);
    EXPECT_TRUE(trns_racer_search(*r, 0));
    EXPECT_TRUE(r->model->isProvenOptimal());
    return r;
  }
};

/* The model the racer was copied from, unsearched or stopped at its
 * root with an incumbent of its own, ends as the racer did: proven
 * optimal at the racer's incumbent, its bound and nodes the racer's, its
 * solver at that incumbent. */
TEST_F(TrnsRacerEnd, TheRacersEndBecomesTheModelsEnd) {
  for (bool stoppedAtRoot : {false, true}) {
    SCOPED_TRACE(stoppedAtRoot ? "stopped at its root" : "unsearched");
    fresh_search();
    std::unique_ptr<TrnsRacer> r = searched_racer();
    if (stoppedAtRoot) {
      search->setMaximumNodes(0);
      search->branchAndBound();
      ASSERT_FALSE(search->isProvenOptimal());
    }
    ASSERT_TRUE(trns_racer_put_end(*r, *search));
    EXPECT_TRUE(search->isProvenOptimal());
    EXPECT_NEAR(search->getObjValue(), 7615, 1e-6);
    EXPECT_NEAR(search->getBestPossibleObjValue(), r->model->getBestPossibleObjValue(), 1e-9);
    EXPECT_EQ(search->getNodeCount(), r->model->getNodeCount());
    ASSERT_NE(search->bestSolution(), nullptr);
    const double *x = search->solver()->getColSolution();
    for (int j = 0; j < si.getNumCols(); ++j) {
      EXPECT_NEAR(search->bestSolution()[j], r->model->bestSolution()[j], 1e-9) << j;
      EXPECT_NEAR(x[j], r->model->bestSolution()[j], 1e-7) << j;
    }
  }
}

/* A model whose solver has rows the racer's has not (the cuts a search
 * stopped before its first incumbent keeps) cannot take its end. */
TEST_F(TrnsRacerEnd, AModelOfAnotherShapeIsRefused) {
  std::unique_ptr<TrnsRacer> r = searched_racer();
  int column = 0;
  double one = 1;
  search->solver()->addRow(1, &column, &one, -1e30, 1e30);
  EXPECT_FALSE(trns_racer_put_end(*r, *search));
}
