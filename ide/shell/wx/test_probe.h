/*
** The state report for the window tests: when QEN_TEST_STATE names a file,
** qen writes the state of its windows there (key=value lines, replaced
** atomically) whenever it changes, so that a test driving qen with real
** keys and clicks can wait for and check widget states and knows where on
** the screen to probe pixels.
*/
#ifndef QEN_WX_TEST_PROBE_H
#define QEN_WX_TEST_PROBE_H

#include <string>

#include <wx/timer.h>

namespace qen {

class TestProbe : public wxTimer {
public:
  explicit TestProbe(const std::string &path) : path_(path) {}
  void Notify() override;

private:
  std::string state();
  std::string path_, last_;
};

} // namespace qen

#endif
