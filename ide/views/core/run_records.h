/*
** Small records and computations that the shell, run control and the result
** views share: one matrix row of a run snapshot, a
** breakpoint condition, the end of an overhead-timing scope, the relative
** gap of two objective values, the fraction of a dragged scroll bar and the
** splitting of a text at a separator.
*/
#ifndef QEN_VIEWS_RUN_RECORDS_H
#define QEN_VIEWS_RUN_RECORDS_H

#include <functional>
#include <string>
#include <vector>

namespace qen {

/* The record of one compiler message is CompilerMessage of run control
   (ide/run/core/compile.h), which parses the compiler's lines. */

/* One row of a run's matrix snapshot; values above 1e29 are not yet known. */
struct RowInfo {
  int nonzeros = 0;
  double rhs = 1e30, range = 1e30;
  std::string name;
  int number = 0;
  double activity = 1e30, slack = 1e30, dual = 1e30;
  int type = 0;
  std::string display;
};

/* The condition of a breakpoint: its text and the kind of comparison. */
struct BreakpointCondition {
  std::string text;
  char kind = 0;
};

/* Ends an overhead-timing scope: the timer's stop runs once, whatever it throws. */
class OverheadScope {
public:
  explicit OverheadScope(std::function<void()> stop) : stop_(std::move(stop)) {}
  ~OverheadScope();
  OverheadScope(const OverheadScope &) = delete;
  OverheadScope &operator=(const OverheadScope &) = delete;

private:
  std::function<void()> stop_;
};

/* |b - a| / |a|; the plain |b - a| when a and b have opposite signs or |a| < 1e-9. */
double relativeGap(double a, double b);

/* A scroll bar being dragged: track / maximum / 0.9, at most 1 (0 for an empty range). */
double scrollTrackFraction(int maximum, int track);

/* The pieces of text between occurrences of sep, empty pieces left out. */
std::vector<std::string> splitString(const std::string &text, const std::string &sep);

} // namespace qen

#endif
