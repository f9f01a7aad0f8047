/*
** The state report for the window tests: when QEN_TEST_STATE names a file,
** qen writes the state of its windows there (key=value lines, replaced
** atomically) whenever it changes, so that a test driving qen with real
** keys and clicks can wait for and check widget states and knows where on
** the screen to probe pixels. A line written to the file of the same name
** with ".cmd" appended opens a window that nothing built yet opens: "html X
** Y W H" the HTML pop-up there (its timer started), "text X Y" the text
** pop-up at that point, "neos" the NEOS command that no menu carries,
** "printbuild PATH" prints the info pane's "Build" list to the PDF file
** PATH; the file is removed once read.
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
  void runCommand();
  std::string path_, last_;
  std::string printed_;  /* pages and path of the last list printed */
};

} // namespace qen

#endif
