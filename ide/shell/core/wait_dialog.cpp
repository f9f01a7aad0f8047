/*
 * Turns show and close requests into alternating open and close calls on the sink, guarded by one
 * flag.
 */
#include "wait_dialog.h"

namespace qen {

const char *const kDefaultWaitText = "Updating the tree highlighter contents...";

void FrameWait::show(const std::string &text) {
  close();
  text_ = text;
  sink_.openWaitWindow(text_);
  open_ = true;
}

void FrameWait::close() {
  if (!open_) return;
  sink_.closeWaitWindow();
  open_ = false;
}

} // namespace qen
