/*
** The help books in help windows: one HTML help controller per book, made
** when the book is first asked for. Help > ... shows a book at its default
** topic; help on the current word (F1) looks the word up in the book's index
** and shows the index when the word is not there.
*/
#ifndef QEN_WX_HELP_WINDOW_H
#define QEN_WX_HELP_WINDOW_H

#include <memory>
#include <string>

#include "help.h"

class wxWindow;
class wxHtmlHelpController;

namespace qen {

class HelpBooks {
public:
  enum Result { Shown, Missing, Unreadable };
  explicit HelpBooks(wxWindow *parent);
  ~HelpBooks();
  /* the books found at start-up; an empty path: not found */
  void setFiles(const HelpPaths &paths);
  /* the book at its default topic */
  Result showContents(HelpBook book);
  /* the book's index on the keyword: the first entry that holds it, else the
     index with the keyword in its search field */
  Result keywordSearch(HelpBook book, const std::string &keyword);
  /* the message of a result other than Shown */
  std::string message(HelpBook book, Result r) const;
  /* for the window tests: "BOOK SHOWN PAGE" of the last book shown, or empty */
  std::string state() const;

private:
  wxHtmlHelpController *controller(HelpBook book, Result *r);
  void place(HelpBook book);
  wxWindow *parent_;
  std::string files_[2];
  std::unique_ptr<wxHtmlHelpController> books_[2];
  bool failed_[2] = {false, false}, placed_[2] = {false, false};
  int last_ = -1;
};

} // namespace qen
#endif
