/*
** The wait dialog's window: a small window without caption, centred on the
** screen, showing one line of text while the IDE does long work on the GUI
** thread. It is on the screen, painted, when the constructor returns, so the
** text shows before the work starts; the destructor removes it.
*/
#ifndef QEN_WX_WAIT_WINDOW_H
#define QEN_WX_WAIT_WINDOW_H

#include <functional>
#include <string>

#include <wx/dialog.h>
#include <wx/weakref.h>

#include "wait_dialog.h"

namespace qen {

class WaitDialog {
public:
  /* parent: the window it belongs to (it goes with it); null: none */
  explicit WaitDialog(wxWindow *parent, const std::string &text = kDefaultWaitText);
  ~WaitDialog();
  WaitDialog(const WaitDialog &) = delete;
  WaitDialog &operator=(const WaitDialog &) = delete;

private:
  wxWeakRef<wxDialog> window_;
};

/* The main frame's wait dialog that worker threads ask for (through the
   frame's queue, on the GUI thread): one at a time, parented to the
   application's main window. */
void showFrameWait(const std::string &text);
void closeFrameWait();

/* For the window tests' report: called with each wait dialog once it is
   painted on the screen, and its text. */
void setWaitShownHook(std::function<void(wxWindow *, const std::string &)> hook);

/* The wait dialogs shown since the start, for the window tests: their
   count, whether the frame's is open and the last one's text
   ("waitdialog=<count> <0|1> <text>"). */
std::string waitDialogTestState();

} // namespace qen

#endif
