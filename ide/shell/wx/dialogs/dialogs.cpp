/*
 * Shows a modal message box and translates its result to a BoxAnswer, keeping a record of the box
 * for as long as ShowModal blocks, so that code run from the modal loop can ask openBox() what is
 * showing.
 */
#include "dialogs.h"

#include <wx/msgdlg.h>
#include <wx/toplevel.h>

namespace qen {

namespace {

OpenBoxes &openBoxes() {
  static OpenBoxes boxes;
  return boxes;
}

long styleOf(const BoxLook &look) {
  long style = 0;
  switch (look.icon) {
  case BoxIcon::Information: style |= wxICON_INFORMATION; break;
  case BoxIcon::Warning: style |= wxICON_WARNING; break;
  case BoxIcon::Error: style |= wxICON_ERROR; break;
  case BoxIcon::Question: style |= wxICON_QUESTION; break;
  }
  // Yes and No share one flag pair, so answers Yes, No and Cancel give wxYES_NO | wxCANCEL.
  for (int a : look.answers) {
    switch (a) {
    case AnswerOk: style |= wxOK; break;
    case AnswerCancel: style |= wxCANCEL; break;
    case AnswerYes:
    case AnswerNo: style |= wxYES_NO; break;
    }
  }
  return style;
}

int answerOf(int id) {
  switch (id) {
  case wxID_OK: return AnswerOk;
  case wxID_YES: return AnswerYes;
  case wxID_NO: return AnswerNo;
  // Any other id counts as Cancel, so callers need no case for an unexpected result.
  default: return AnswerCancel;
  }
}

} // namespace

int Dialogs::showMessageBox(wxWindow *parent, const std::string &text, int kind, int buttons,
                            const std::string &caption) {
  if (parent && !parent->IsShownOnScreen()) parent = nullptr;
  wxWindow *top = parent ? wxGetTopLevelParent(parent) : nullptr;
  wxMessageDialog box(top, wxString::FromUTF8(text.c_str()), wxString::FromUTF8(caption.c_str()),
                      styleOf(boxLook(kind, buttons)) | (top ? wxCENTRE : 0));
  OpenBox shown;
  shown.text = text;
  shown.kind = kind;
  if (top) shown.parent = std::string(top->GetLabel().utf8_str());
  // Must come before ShowModal, which returns only once the box is answered; closed() then
  // balances it.
  openBoxes().opened(shown);
  int r = box.ShowModal();
  openBoxes().closed();
  return answerOf(r);
}

const OpenBox *Dialogs::openBox() { return openBoxes().innermost(); }

} // namespace qen
