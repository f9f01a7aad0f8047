/*
** What the IDE's lists do with a text dropped on them or dragged out of
** them: when a press and a movement start a drag, what each drop target
** answers, the row of the watch list that takes a dropped text, and the
** widest text a list has seen (its horizontal scroll extent).
*/
#ifndef QEN_CORE_TEXT_DROPS_H
#define QEN_CORE_TEXT_DROPS_H

#include <string>
#include <vector>

namespace qen {

/* the text before its first line feed */
std::string firstLineOf(const std::string &text);
/* the first row whose name is empty, -1 when every row has one */
int firstEmptyRow(const std::vector<std::string> &names);

/* The effect a drop target answers to a text dragged over it or dropped. */
enum class DropEffect { None, Copy, Move, Link };

/* The watch list answers copy while a text is dragged over it and link to
   its drop. */
DropEffect watchListAnswer(bool dropped);
/* A model-information list answers none while it drags its own entry (it
   never takes its own text), else move. */
DropEffect ownerListAnswer(bool listIsTheSource);
/* The effect the toolkit's drag carries for an answer: its drag sources
   offer copy and move only, so a link travels as a copy. */
DropEffect carriedEffect(DropEffect answer);

/* What a text dropped on the watch list changes: the first line of the
   text into the first row without a name; row -1 when nothing changes (no
   free row, or nothing before the first line feed). */
struct WatchDrop {
  int row = -1;
  std::string name;
};
WatchDrop watchDrop(const std::vector<std::string> &names, const std::string &text);

/* The press and movement that start a text drag out of a list: any
   movement with the button held since the press in the list starts it,
   once per press. */
class ListDragStart {
public:
  void press(int x, int y) {
    pressed_ = true;
    x_ = x;
    y_ = y;
  }
  void release() { pressed_ = false; }
  /* true when this movement starts the drag (the press is then used up) */
  bool move(int x, int y, bool buttonDown);

private:
  bool pressed_ = false;
  int x_ = 0, y_ = 0;
};

/* The widest text extent an owner-drawn list has seen; its scroll extent. */
class WidestExtent {
public:
  /* true when the extent grew (the list widens its scroll extent) */
  bool add(int extent) {
    if (extent <= widest_) return false;
    widest_ = extent;
    return true;
  }
  void reset() { widest_ = 0; }
  int widest() const { return widest_; }

private:
  int widest_ = 0;
};

} // namespace qen

#endif
