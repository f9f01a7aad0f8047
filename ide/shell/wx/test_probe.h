/*
** The state report for the window tests: when QEN_TEST_STATE names a file,
** qen writes the state of its windows there (key=value lines, replaced
** atomically) whenever it changes, so that a test driving qen with real
** keys and clicks can wait for and check widget states and knows where on
** the screen to probe pixels. A line written to the file of the same name
** with ".cmd" appended opens a window without the work that opens it: "html
** X Y W H" the HTML pop-up there (its timer started), "text X Y" the text
** pop-up at that point, "neos" the NEOS command that no menu carries,
** "printbuild PATH" prints the info pane's "Build" list to the PDF file
** PATH; the file is removed once read. Each wait dialog, once painted, is
** listed with its text and rectangle, and the screen under it is kept as
** the picture PATH.waitN.png (N from 1): what the screen showed as the long
** work began, however short it was.
*/
#ifndef QEN_WX_TEST_PROBE_H
#define QEN_WX_TEST_PROBE_H

#include <string>

#include <wx/timer.h>

namespace qen {

class TestProbe : public wxTimer {
public:
  explicit TestProbe(const std::string &path);
  ~TestProbe() override;
  void Notify() override;

private:
  std::string state();
  void runCommand();
  void waitShown(wxWindow *w, const std::string &text);
  std::string path_, last_;
  std::string printed_;  /* pages and path of the last list printed */
  std::string waits_;    /* the wait dialogs shown: text, screen rectangle, picture */
  int waitCount_ = 0;
};

} // namespace qen

#endif
