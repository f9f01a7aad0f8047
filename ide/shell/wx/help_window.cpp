#include "help_window.h"

#include <wx/filename.h>
#include <wx/fs_arc.h>
#include <wx/filesys.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpdata.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/listbox.h>
#include <wx/log.h>

#include "editor.h"

namespace qen {

namespace {
int slot(HelpBook b) { return b == HelpBook::Qen ? 1 : 0; }
} // namespace

HelpBooks::HelpBooks(wxWindow *parent) : parent_(parent) {
  // a book is a zip: its pages are read through the archive file system
  // (the toolkit deletes its handlers at exit)
  static bool archives = false;
  if (!archives) {
    wxFileSystem::AddHandler(new wxArchiveFSHandler);
    archives = true;
  }
}

HelpBooks::~HelpBooks() = default;

void HelpBooks::setFiles(const HelpPaths &paths) {
  files_[0] = paths.helpFile;
  files_[1] = paths.qenHelpFile;
}

wxHtmlHelpController *HelpBooks::controller(HelpBook book, Result *r) {
  int i = slot(book);
  if (files_[i].empty()) {
    *r = Missing;
    return nullptr;
  }
  if (failed_[i]) {
    *r = Unreadable;
    return nullptr;
  }
  if (!books_[i]) {
    auto c = std::make_unique<wxHtmlHelpController>(wxHF_DEFAULT_STYLE, parent_);
    bool ok;
    {
      // the toolkit's own log box would come on top of ours
      wxLogNull quiet;
      ok = c->AddBook(wxFileName(toWx(files_[i])));
    }
    if (!ok) {
      failed_[i] = true;
      *r = Unreadable;
      return nullptr;
    }
    books_[i] = std::move(c);
  }
  *r = Shown;
  last_ = i;
  return books_[i].get();
}

void HelpBooks::place(HelpBook book) {
  // the first time, a readable size over the middle of the main frame
  int i = slot(book);
  if (placed_[i] || !books_[i]) return;
  if (wxHtmlHelpFrame *f = books_[i]->GetFrame()) {
    f->SetSize(f->FromDIP(wxSize(900, 650)));
    f->CentreOnParent();
    placed_[i] = true;
  }
}

HelpBooks::Result HelpBooks::showContents(HelpBook book) {
  Result r;
  if (wxHtmlHelpController *c = controller(book, &r)) {
    c->DisplayContents();
    place(book);
  }
  return r;
}

namespace {
/* The index entry that is the keyword (helpIndexEntry); null when none. The
   toolkit's own index search shows the first entry that merely holds the
   keyword ("in" would find "finalize"), so the page is chosen here. */
const wxHtmlHelpDataItem *exactIndexEntry(wxHtmlHelpController *c, const wxString &keyword) {
  const wxHtmlHelpDataItems &index = c->GetHelpData()->GetIndexArray();
  std::vector<std::string> names;
  names.reserve(index.size());
  for (size_t i = 0; i < index.size(); i++) names.push_back(fromWx(index[i].name));
  int k = helpIndexEntry(names, fromWx(keyword));
  return k < 0 ? nullptr : &index[k];
}
} // namespace

HelpBooks::Result HelpBooks::keywordSearch(HelpBook book, const std::string &keyword) {
  Result r;
  wxHtmlHelpController *c = controller(book, &r);
  if (!c) return r;
  wxString word = toWx(keyword);
  if (word.empty() || !c->KeywordSearch(word, wxHELP_SEARCH_INDEX)) {
    c->DisplayIndex();
    place(book);
    return r;
  }
  // placed before the page is shown, so that the page opens at its anchor
  place(book);
  const wxHtmlHelpDataItem *entry = exactIndexEntry(c, word);
  wxHtmlHelpWindow *w = c->GetHelpWindow();
  if (!entry || !w || !w->GetHtmlWindow()) return r;
  // the index pane lists every entry holding the word; the page shown, and
  // the entry selected, are those of the entry that is the word
  if (auto *list = wxDynamicCast(w->FindWindow(wxID_HTML_INDEXLIST), wxListBox)) {
    int n = list->FindString(entry->name, true);
    if (n != wxNOT_FOUND) list->SetSelection(n);
  }
  w->GetHtmlWindow()->LoadPage(entry->GetFullPath());
  return r;
}

std::string HelpBooks::message(HelpBook book, Result r) const {
  if (r == Unreadable)
    return "The help file '" + files_[slot(book)] + "' could not be read. " +
           (book == HelpBook::Qen ? "Tarnel-QEN help" : "Tarnel help") + " will not be available.";
  return r == Missing ? missingHelpMessage(book) : std::string();
}

std::string HelpBooks::state() const {
  if (last_ < 0 || !books_[last_]) return std::string();
  wxHtmlHelpFrame *f = books_[last_]->GetFrame();
  std::string page;
  if (f && f->GetHelpWindow() && f->GetHelpWindow()->GetHtmlWindow())
  {
    wxHtmlWindow *w = f->GetHelpWindow()->GetHtmlWindow();
    page = fromWx(w->GetOpenedPage());
    if (!w->GetOpenedAnchor().empty()) page += "#" + fromWx(w->GetOpenedAnchor());
  }
  wxFileName name(toWx(files_[last_]));
  return fromWx(name.GetFullName()) + " " + ((f && f->IsShown()) ? "1" : "0") + " " + page;
}

} // namespace qen
