/* The IDE's one message box: the icon of each kind (any unknown kind asks a
 * question), the buttons of each set in order, the title, and the boxes
 * open now, innermost last. */
#include <gtest/gtest.h>

#include "message_box.h"

using namespace qen;

TEST(MessageBox, KindsGiveIconsAndSetsGiveButtons) {
  struct Case {
    int kind, buttons;
    BoxIcon icon;
    std::vector<int> answers;
  } cases[] = {
      {BoxInfo, ButtonsOk, BoxIcon::Information, {AnswerOk}},
      {BoxWarning, ButtonsOkCancel, BoxIcon::Warning, {AnswerOk, AnswerCancel}},
      {BoxError, ButtonsOk, BoxIcon::Error, {AnswerOk}},
      {BoxQuestion, ButtonsYesNo, BoxIcon::Question, {AnswerYes, AnswerNo}},
      {7, ButtonsYesNoCancel, BoxIcon::Question, {AnswerYes, AnswerNo, AnswerCancel}},
      {-1, 99, BoxIcon::Question, {AnswerOk}},
  };
  for (const Case &c : cases) {
    BoxLook l = boxLook(c.kind, c.buttons);
    EXPECT_EQ(l.icon, c.icon) << c.kind;
    EXPECT_EQ(l.answers, c.answers) << c.kind << " " << c.buttons;
  }
  EXPECT_STREQ(kBoxTitle, "Tarnel-QEN");
}

TEST(MessageBox, TheInnermostOpenBoxIsTheOneShown) {
  OpenBoxes open;
  EXPECT_EQ(open.innermost(), nullptr);
  open.opened({"Save the changes?", "Studio", BoxQuestion});
  open.opened({"The form file could not be written.", "Studio", BoxError});
  ASSERT_NE(open.innermost(), nullptr);
  EXPECT_EQ(open.innermost()->text, "The form file could not be written.");
  open.closed();
  EXPECT_EQ(open.innermost()->text, "Save the changes?");
  EXPECT_EQ(open.innermost()->kind, BoxQuestion);
  open.closed();
  open.closed();
  EXPECT_EQ(open.innermost(), nullptr);
}
