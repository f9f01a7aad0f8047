/*
** The clipboard watch: the last answer to "does the clipboard hold text?",
** asked anew asynchronously (clipboard_watch.h says why).
*/
#include "clipboard_watch.h"

#include <wx/dataobj.h>
#include <wx/time.h>

namespace qen {

namespace {
// how old an answer may be before the next use asks again (milliseconds)
constexpr long kAnswerAge = 250;
}  // namespace

ClipboardWatch &ClipboardWatch::held() {
  static ClipboardWatch *watch = new ClipboardWatch;  // lives as long as the toolkit's clipboard
  return *watch;
}

ClipboardWatch::ClipboardWatch() { Bind(wxEVT_CLIPBOARD_CHANGED, &ClipboardWatch::onAnswer, this); }

bool ClipboardWatch::hasText() {
  wxLongLong now = wxGetLocalTimeMillis();
  if (!asking_ && (now - answeredAt_ >= kAnswerAge || now < answeredAt_)) ask();
  return hasText_;
}

void ClipboardWatch::ask() {
  asking_ = wxTheClipboard->IsSupportedAsync(this);
  if (!asking_) answeredAt_ = wxGetLocalTimeMillis();  // no question went out: try again later
}

void ClipboardWatch::onAnswer(wxClipboardEvent &e) {
  hasText_ = e.SupportsFormat(wxDataFormat(wxDF_UNICODETEXT)) || e.SupportsFormat(wxDataFormat(wxDF_TEXT));
  asking_ = false;
  answeredAt_ = wxGetLocalTimeMillis();
}

}  // namespace qen
