// Two sets of run options are the same when the project would keep the same:
// the comparison the tests of the options and of the project files share.
#ifndef QEN_TESTS_RUN_OPTIONS_EQUAL_H
#define QEN_TESTS_RUN_OPTIONS_EQUAL_H

#include "run_options.h"

namespace qen {
inline bool operator==(const RunOptionValues &a, const RunOptionValues &b) {
  return a.toProject() == b.toProject();
}
} // namespace qen

#endif
