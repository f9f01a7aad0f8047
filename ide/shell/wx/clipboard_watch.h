/*
** What the clipboard offers, known without waiting for it. Asking the
** clipboard whether it holds text waits for the program that owns it, and
** while the toolkit waits it holds back the user's clicks and keys (with an
** owner that answers late, they are lost). The commands' update rules, run
** at every idle moment, read the last answer here instead; a new question
** goes out asynchronously when the answer is older than a quarter second,
** and its answer arrives as an event.
*/
#ifndef QEN_WX_CLIPBOARD_WATCH_H
#define QEN_WX_CLIPBOARD_WATCH_H

#include <wx/clipbrd.h>
#include <wx/event.h>
#include <wx/longlong.h>

namespace qen {

class ClipboardWatch : public wxEvtHandler {
public:
  /* the IDE's one watch, made on the GUI thread at its first use */
  static ClipboardWatch &held();
  /* whether the clipboard held text at the last answer (asks again when
     that answer is old) */
  bool hasText();

private:
  ClipboardWatch();
  void ask();
  void onAnswer(wxClipboardEvent &e);

  bool hasText_ = false;
  bool asking_ = false;
  wxLongLong answeredAt_ = 0;
};

}  // namespace qen

#endif
