/*
** An editor view's breakpoint lines as the debugger's core reads and
** writes them (marker bytes and condition texts through the editor bridge).
*/
#ifndef QEN_RUN_WX_EDITOR_BREAKPOINTS_H
#define QEN_RUN_WX_EDITOR_BREAKPOINTS_H

#include "breakpoints.h"
#include "editor_bridge.h"

namespace qen {

class EditorBreakpoints : public BreakpointLines {
public:
  explicit EditorBreakpoints(EditorCtrl *e) : e_(e) {}
  int lineCount() const override { return edit::lineCount(e_); }
  unsigned markerByte(int line) const override { return edit::markerByte(e_, line); }
  void setMarkerByte(int line, unsigned byte) override { edit::setMarkerByte(e_, line, byte); }
  bool condition(int line, std::string *text) const override { return edit::condition(e_, line, text); }
  void setCondition(int line, const std::string *text) override { edit::setCondition(e_, line, text); }

private:
  EditorCtrl *e_;
};

} // namespace qen

#endif
