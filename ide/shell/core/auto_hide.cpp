#include "auto_hide.h"

#include "settings.h"

namespace qen {

void RunPaneAutoHide::apply(const IDESettingsRecord &record) {
  mode_ = record.get(IDESettingsRecord::OffAutoHide) != 0;
  setState(EditorMouseMove);
}

void RunPaneAutoHide::capture(IDESettingsRecord *record) const {
  record->set(IDESettingsRecord::OffAutoHide, mode_ ? 1 : 0);
}

bool RunPaneAutoHide::setState(State state) {
  if (!mode_) return false;
  bool collapse = state == EditorMouseMove;
  if (collapsed_ == collapse) return false;
  collapsed_ = collapse;
  return true;
}

bool RunPaneAutoHide::pointerAtEdge(int x, int screenRight, int stripRight) {
  return x >= screenRight - kEdgeZone || (x < stripRight && x >= stripRight - kEdgeZone);
}

RunPaneLook RunPaneAutoHide::look(bool open) const {
  if (!open) return RunPaneLook::Closed;
  return collapsed_ ? RunPaneLook::Strip : RunPaneLook::Full;
}

} // namespace qen
