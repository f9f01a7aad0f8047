/* The set-up of one progress chart by its control (null: none), for the
   tests that compare a chart with its set-up. */
#ifndef QEN_VIEWS_TESTS_CHART_SETUPS_H
#define QEN_VIEWS_TESTS_CHART_SETUPS_H

#include "progress_charts.h"

namespace qen {

inline const ChartSetup *chartSetup(int control) {
  for (const ChartSetup &c : progressChartSetups())
    if (c.control == control) return &c;
  return nullptr;
}

} // namespace qen

#endif
