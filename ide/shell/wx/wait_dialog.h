/*
** The wait dialog: a small window without caption that shows one line of
** text while the IDE does a long piece of work (filling a large list,
** writing a solution). It is on the screen, painted, before the work
** starts, and it goes when its owner ends.
*/
#ifndef QEN_WX_WAIT_DIALOG_H
#define QEN_WX_WAIT_DIALOG_H

#include <memory>
#include <string>

#include <wx/dialog.h>

namespace qen {

class WaitDialog : public wxDialog {
public:
  static const char *const kDefaultText; /* "Updating the tree highlighter contents..." */
  explicit WaitDialog(wxWindow *parent, const std::string &text = kDefaultText);
  ~WaitDialog() override;
};

/* A wait of the GUI thread: the wait cursor at once, and the wait dialog
   from the first show() on (a later show() changes its text); both end
   with the object. */
class WaitScope {
public:
  explicit WaitScope(wxWindow *parent);
  ~WaitScope();
  WaitScope(const WaitScope &) = delete;
  WaitScope &operator=(const WaitScope &) = delete;
  void show(const std::string &text);

private:
  wxWindow *parent_;
  std::unique_ptr<class wxBusyCursor> cursor_;
  WaitDialog *dialog_ = nullptr;
};

/* The wait a worker thread asks for (its show and close messages): one
   dialog at a time, replaced by a second show. */
void openWaitDialog(wxWindow *parent, const std::string &text);
void closeWaitDialog();

/* The wait dialogs shown since the start, for the window tests: their
   count, whether a worker's is open and the last one's text
   ("waitdialog=<count> <0|1> <text>"). */
std::string waitDialogTestState();

} // namespace qen

#endif
