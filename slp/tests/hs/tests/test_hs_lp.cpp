/* The augmented problem after an SLP solve, written by TSLPwriteprob with
 * its flag "A" and solved by the clp command line: its optimum is the
 * objective of the last line of the iteration log (net objective plus
 * error cost, the linearization's own objective). */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "hs_host.h"

namespace {

/* the clp command line's optimal objective for a problem file, or NAN */
double clp_objective(const std::string &file) {
  std::string cmd = "clp " + file + " -solve 2>&1";
  FILE *pipe = popen(cmd.c_str(), "r");
  if (!pipe) return NAN;
  char line[512];
  double v = NAN;
  while (fgets(line, sizeof line, pipe))
    if (const char *s = strstr(line, "Optimal objective")) sscanf(s, "Optimal objective %lf", &v);
  pclose(pipe);
  return v;
}

/* Half a unit of the last digit printed in a number field ("17.0140"
 * gives 5e-5): the summary's fields are rounded to that. */
double printed_precision(const char *field) {
  const char *dot = strchr(field, '.');
  if (!dot) return 0.5;
  int decimals = 0;
  while (isdigit((unsigned char)dot[1 + decimals])) ++decimals;
  return 0.5 * std::pow(10.0, -decimals);
}

/* The last line of the iteration summary: the net objective plus the
 * error cost, and in *precision the rounding of the two printed fields;
 * NAN without a line. Short and long lines both begin with the
 * iteration, the LP status letter, the net objective, the error sum and
 * the error cost. */
double logged_objective(const char *log, double *precision) {
  const char *at = strstr(log, " It LP  NetObj");
  if (!at) at = strstr(log, " Itr. LPS");
  double v = NAN;
  while (at && (at = strchr(at, '\n'))) {
    ++at;
    int it = 0;
    char lps = 0;
    double net = 0, sum = 0, cost = 0;
    char netf[32], sumf[32], costf[32];
    if (sscanf(at, "%d %c %31s %31s %31s", &it, &lps, netf, sumf, costf) == 5 &&
        sscanf(netf, "%lf", &net) == 1 && sscanf(sumf, "%lf", &sum) == 1 &&
        sscanf(costf, "%lf", &cost) == 1) {
      v = net + cost;
      *precision = printed_precision(netf) + printed_precision(costf);
    }
  }
  return v;
}

std::string temp_file(const char *name) {
  const char *d = getenv("TMPDIR");
  return std::string(d && *d ? d : "/tmp") + "/" + name + "." + std::to_string(getpid());
}

}  // namespace

/* At convergence the written linearization's optimum is the solve's
 * objective (TSLP_OBJVAL) and the last logged objective. */
TEST(HsAugmentedLp, ClpSolvesTheWrittenLinearizationToTheLoggedObjective) {
  bool any_log = false;
  hs_solver = 0; /* the SLP method's own linearization */
  for (const char *name : {"HS071", "HS043"}) {
    SCOPED_TRACE(name);
    std::string file = temp_file(name) + ".mps";
    auto r = std::make_unique<hs_result>();
    hs_solve(hs_find(name), file.c_str(), r.get());
    ASSERT_TRUE(r->failed == nullptr || std::strcmp(r->failed, "problem file") != 0);
    double theirs = clp_objective(file);
    if (!getenv("HS_KEEP_FILES")) std::remove(file.c_str());
    EXPECT_EQ(r->nlpstatus, 1) << r->log;
    ASSERT_FALSE(std::isnan(theirs)) << "clp found no optimum of the written problem";
    EXPECT_NEAR(theirs, r->objval, 1e-6 * std::max(1.0, std::fabs(r->objval)));
    double precision = 0;
    double logged = logged_objective(r->log, &precision);
    if (std::isnan(logged)) continue;
    any_log = true;
    EXPECT_NEAR(theirs, logged, precision + 1e-9 * std::fabs(logged)) << r->log;
  }
  hs_solver = -1;
  EXPECT_TRUE(any_log) << "no iteration summary with the objective in any log";
}
