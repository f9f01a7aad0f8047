/*
** What the IDE's lists do with a text dropped on them or dragged out of
** them: the first line of a dropped text, the row of the watch list that
** takes it, and the widest text a list has seen (its horizontal scroll
** extent).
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
