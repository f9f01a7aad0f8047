/*
** The run pane's auto-hide without the toolkit. While the frame's auto-hide
** mode is on (the settings record's offset 216, read at start and written
** back at close), a mouse move over an editor collapses the run pane to a
** thin strip at the frame's right edge, and the pointer at that edge shows
** the pane again. With the mode off nothing changes.
*/
#ifndef QEN_AUTO_HIDE_H
#define QEN_AUTO_HIDE_H

namespace qen {

class IDESettingsRecord;

/* how the run pane shows: in full, collapsed to its strip, or not at all */
enum class RunPaneLook { Full, Strip, Closed };

class RunPaneAutoHide {
public:
  /* the pointer shows the pane within this many pixels of the right edge */
  static constexpr int kEdgeZone = 10;
  enum State { EditorMouseMove = 0, PointerAtEdge = 1 };

  /* at start: the mode from the record, then the state an editor move sets
     (a pane starts collapsed while the mode is on) */
  void apply(const IDESettingsRecord &record);
  /* at close: the mode into the record */
  void capture(IDESettingsRecord *record) const;

  bool mode() const { return mode_; }
  bool collapsed() const { return collapsed_; }
  /* nothing while the mode is off; else EditorMouseMove collapses the pane
     and PointerAtEdge shows it. True when the look changed (the frame
     lays out again). */
  bool setState(State state);
  /* the strip reports the pointer's screen column: at the edge when it
     lies within kEdgeZone pixels of the screen's right edge, or of the
     strip's own (a frame that does not reach the screen's edge); the right
     edges are exclusive */
  static bool pointerAtEdge(int x, int screenRight, int stripRight);
  /* View > Run Bar opens a closed pane: it shows in full */
  void opened() { collapsed_ = false; }
  /* the look of a pane the user has open or closed */
  RunPaneLook look(bool open) const;

private:
  bool mode_ = false, collapsed_ = false;
};

} // namespace qen

#endif
