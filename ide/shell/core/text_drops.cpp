/*
** Text drags out of lists, the drop targets' answers, dropped texts and the
** owner-drawn lists' widest text.
*/
#include "text_drops.h"

namespace qen {

// Without a line feed, find returns npos and substr keeps the whole text; "\nx" gives an empty
// string.
std::string firstLineOf(const std::string &text) { return text.substr(0, text.find('\n')); }

int firstEmptyRow(const std::vector<std::string> &names) {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i].empty()) return static_cast<int>(i);
  return -1;
}

DropEffect watchListAnswer(bool dropped) { return dropped ? DropEffect::Link : DropEffect::Copy; }

DropEffect ownerListAnswer(bool listIsTheSource) { return listIsTheSource ? DropEffect::None : DropEffect::Move; }

DropEffect carriedEffect(DropEffect answer) { return answer == DropEffect::Link ? DropEffect::Copy : answer; }

WatchDrop watchDrop(const std::vector<std::string> &names, const std::string &text) {
  WatchDrop d;
  d.name = firstLineOf(text);
  // An empty first line leaves row at -1. When no row is free, name is still filled in, so callers
  // must test row, not name.
  if (!d.name.empty()) d.row = firstEmptyRow(names);
  return d;
}

bool ListDragStart::move(int x, int y, bool buttonDown) {
  if (!pressed_ || !buttonDown || (x == x_ && y == y_)) return false;
  // After a press at 10,10, a move to 11,10 returns true; later moves return false until the next
  // press.
  pressed_ = false;
  return true;
}

} // namespace qen
