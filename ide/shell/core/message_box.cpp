#include "message_box.h"

namespace qen {

const char *const kBoxTitle = "Tarnel-QEN";

BoxLook boxLook(int kind, int buttons) {
  BoxLook l;
  switch (kind) {
  case BoxInfo: l.icon = BoxIcon::Information; break;
  case BoxWarning: l.icon = BoxIcon::Warning; break;
  case BoxError: l.icon = BoxIcon::Error; break;
  default: l.icon = BoxIcon::Question; break;
  }
  switch (buttons) {
  case ButtonsOkCancel: l.answers = {AnswerOk, AnswerCancel}; break;
  case ButtonsYesNo: l.answers = {AnswerYes, AnswerNo}; break;
  case ButtonsYesNoCancel: l.answers = {AnswerYes, AnswerNo, AnswerCancel}; break;
  default: l.answers = {AnswerOk}; break;
  }
  return l;
}

} // namespace qen
