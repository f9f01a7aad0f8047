/*
** The IDE's one message box, its logic: the icon a kind adds, the buttons a
** set shows (each by the answer it gives), the title every box of the IDE
** carries unless a caller names its own, and the boxes open now (a box
** shown from a box nests; the innermost is what the user sees).
*/
#ifndef QEN_CORE_MESSAGE_BOX_H
#define QEN_CORE_MESSAGE_BOX_H

#include <string>
#include <vector>

#include "sinks.h"

namespace qen {

extern const char *const kBoxTitle;

enum class BoxIcon { Information, Warning, Error, Question };

struct BoxLook {
  BoxIcon icon;
  std::vector<int> answers; /* the buttons in order, each by its BoxAnswer */
};

/* kind 0 information, 1 warning, 2 error, any other question; an unknown
   button set shows OK alone */
BoxLook boxLook(int kind, int buttons);

struct OpenBox {
  std::string text, parent; /* parent: the title of the window it belongs to */
  int kind = BoxInfo;
};

/* The boxes open now, innermost last. */
class OpenBoxes {
public:
  void opened(const OpenBox &b) { boxes_.push_back(b); }
  void closed() {
    if (!boxes_.empty()) boxes_.pop_back();
  }
  const OpenBox *innermost() const { return boxes_.empty() ? nullptr : &boxes_.back(); }

private:
  std::vector<OpenBox> boxes_;
};

} // namespace qen

#endif
