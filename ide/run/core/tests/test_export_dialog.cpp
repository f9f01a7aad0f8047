/* The export of a model's problem: the shipped transport model is compiled,
 * run, and its problem written as LP (minimising and maximising) and MPS
 * with the constraint "Total" as the objective; the optimizer library reads
 * each file back and, minimised, reaches the model's own optimum (the LP
 * maximisation file maximises). An objective that is not a scalar linear
 * constraint, and no model at all, are refused with their messages. */
#include "test_paths.h"
#include "debugfixture.h"
#include "export_dialog.h"
#include "trns.h"
#include "vlintrospect.h"

using namespace qen;

namespace {

class ExportTest : public ModelFixture {};

double optimum(const std::string &file, bool max) {
  TRNSprob p;
  EXPECT_EQ(TRNScreateprob(&p), 0);
  EXPECT_EQ(TRNSreadprob(p, file.c_str(), ""), 0) << file;
  EXPECT_EQ(max ? TRNSmaxim(p, "") : TRNSminim(p, ""), 0);
  int st = 0;
  double obj = 0;
  TRNSgetintattrib(p, 1010, &st);
  TRNSgetdblattrib(p, 2001, &obj);
  EXPECT_EQ(st, 1) << file;
  TRNSdestroyprob(p);
  return obj;
}

} // namespace

TEST_F(ExportTest, TransportProblemWrittenAndReadBack) {
  ASSERT_NO_FATAL_FAILURE(load("transport", slurp(std::string(VORLA_SOURCE_DIR) + "/examples/transport.vrl")));
  int exitcode = -1;
  ASSERT_EQ(TRNMrunmod(model, &exitcode, ""), 0);
  double best = TRNMgetobjval(model);
  ASSERT_GT(best, 0);
  std::vector<std::string> names = linearConstraintNames(model);
  EXPECT_EQ(names, std::vector<std::string>{"Total"});  // Supply and Need are arrays
  ASSERT_EQ(TRNSinit(nullptr), 0);
  struct Case {
    int format;
    bool scramble;
    const char *file;
  } cases[] = {{ExportLpMin, false, "t.lp"}, {ExportMps, false, "t.mps"}, {ExportMps, true, "s.mps"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = dir + "/" + c.file;
    EXPECT_EQ(exportModelProblem(model, c.format, c.scramble, "Total", path), "");
    EXPECT_NEAR(optimum(path, false), best, 1e-6 * best);
    std::string text = slurp(path);
    EXPECT_EQ(text.find("ship") != std::string::npos, !c.scramble);
  }
  std::string max = dir + "/max.lp";
  EXPECT_EQ(exportModelProblem(model, ExportLpMax, false, "Total", max), "");
  EXPECT_NE(slurp(max).find("aximize"), std::string::npos);
  EXPECT_EQ(exportModelProblem(model, ExportMps, false, "Supply", dir + "/x.mps"), kExportBadObjective);
  EXPECT_EQ(exportModelProblem(model, ExportMps, false, "NoSuchName", dir + "/x.mps"), kExportBadObjective);
  EXPECT_EQ(exportModelProblem(model, ExportMps, false, "CAPACITY", dir + "/x.mps"), kExportBadObjective);
  EXPECT_EQ(exportModelProblem(nullptr, ExportMps, false, "Total", dir + "/x.mps"), kExportNoModel);
  TRNSfree();
}
