/*
** The wait dialog's rules without the toolkit: the one line a wait dialog
** shows while the IDE does long work on the GUI thread, when a list is long
** enough to show one, and the frame's one wait dialog that worker threads
** ask for and close.
*/
#ifndef QEN_WAIT_DIALOG_H
#define QEN_WAIT_DIALOG_H

#include <string>

namespace qen {

/* the text of a wait dialog whose owner sets none */
extern const char *const kDefaultWaitText;
/* lists of more entries than this show the wait dialog while they fill */
constexpr long kWaitDialogAbove = 1000;
inline bool needsWaitDialog(long entries) { return entries > kWaitDialogAbove; }

/* The window of one wait dialog: made, shown and painted at once with its
   text; destroyed by close. */
class WaitWindowSink {
public:
  virtual ~WaitWindowSink() = default;
  virtual void openWaitWindow(const std::string &text) = 0;
  virtual void closeWaitWindow() = 0;
};

/* The frame's wait dialog: at most one is open. A request while one is open
   closes it first, so that the new text is what shows and no window is left
   behind; closing without one does nothing. */
class FrameWait {
public:
  explicit FrameWait(WaitWindowSink &sink) : sink_(sink) {}
  void show(const std::string &text);
  void close();
  bool open() const { return open_; }
  const std::string &text() const { return text_; }

private:
  WaitWindowSink &sink_;
  bool open_ = false;
  std::string text_;
};

} // namespace qen

#endif
