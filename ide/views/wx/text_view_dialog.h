/*
** The "View/Edit/Explore" window of one entity of the loaded model: its
** value as text on the page "Text view" and, for an array, a table on the
** page "Table view" that sorts by a click on a column header (again: the
** other way) and is copied or saved as comma-separated text. One window
** for the IDE, made on first use and then shown and hidden. The texts and
** the table content come from value_text.* and array_content.*. A click
** on a line that stands for a stochastic value, while the run has
** scenarios, shows the value's distribution over them (DistributionView)
** over the editor's bottom right corner (text_view.*). The editor's menu
** finds text in it; the window keeps its last rectangle for the next one
** made and has a size grip in its bottom right corner.
*/
#ifndef QEN_VIEWS_WX_TEXT_VIEW_DIALOG_H
#define QEN_VIEWS_WX_TEXT_VIEW_DIALOG_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/fdrepdlg.h>
#include <wx/listctrl.h>

#include "array_content.h"
#include "text_view.h"

class wxCheckBox;
class wxFindDialogEvent;
class wxFindReplaceDialog;
class wxDataObject;
class wxNotebook;
class wxStyledTextCtrl;

namespace qen {

struct RunContext;
class DistributionView;

/* The data object "Copy CSV" puts on the clipboard: the text under the
   registered format "Csv" (the only format), followed by a zero byte. */
wxDataObject *csvDataObject(const std::string &csv);
extern const char *const kCsvFormat; /* "Csv" */

/* What the text view reads besides the run context, set by the windows
   that own it: the run's scenario tree (the module views'), and the names
   of an array's index sets as the compile recorded them. */
struct TextViewSources {
  const ScenarioTree *scenarios = nullptr;
  std::function<std::vector<std::string>(const std::string &array)> indexSetNames;
};

/* The sortable table: a virtual report list over a ListContent. List
   column 0 is empty and has no width; content column c is list column
   c + 1. A column is as wide as its title and widens to every cell shown. */
class SortListCtrl : public wxListCtrl {
public:
  explicit SortListCtrl(wxWindow *parent);
  void setContent(std::unique_ptr<ListContent> content);
  const ListContent *content() const { return content_.get(); }
  const TableSort &sort() const { return sort_; }
  void sortBy(int column); /* a header click on content column */
  /* the comma-separated text of the content (empty without one) */
  std::string csv() const { return content_ ? csvText(*content_) : std::string(); }
  bool copyCsvToClipboard();

private:
  wxString OnGetItemText(long item, long column) const override;
  void onColumnClick(wxListEvent &e);
  void fitColumn(int column, const wxString &text) const;
  std::unique_ptr<ListContent> content_;
  /* per list column, the width a shown cell asked for, until it is set */
  mutable std::vector<int> widen_;
  TableSort sort_;
};

class TextViewDialog : public wxDialog {
public:
  /* the IDE's one window is the tool-dialog holder's, made on first use
     with the main frame as parent */
  TextViewDialog(wxWindow *parent, RunContext &rc);

  void showEmpty();
  /* shown empty, then the text (a matrix view's row, column or objective
     listing) as the whole content of the editor; no entity */
  void showText(const std::string &text);
  /* the editor's text while the dialog shows a text of showText; else "" */
  std::string shownText() const;
  /* shows the value of an entity; the table page when it is an array */
  void showEntity(const std::string &name);
  const std::string &entity() const { return name_; }
  /* the loaded model goes: the table (which points into it) is emptied */
  void modelGone();
  SortListCtrl *table() const { return table_; }
  wxStyledTextCtrl *editor() const { return text_; }
  int page() const;

  /* the state the window tests read */
  std::string testState() const;

private:
  bool fillTable();      /* the text, and the table of an array: true when one was made */
  void writeText();
  void saveContents();
  void copyTableCsv();
  void onTableMenu(wxListEvent &e);
  void caretLine();      /* the caret's line: its distribution, when it has data */
  /* "&Find..." of the editor's menu: a find window over the text */
  void openFind();
  bool findText(const wxString &what, int flags);
  void onFind(wxFindDialogEvent &e);
  /* the size grip in the bottom right corner */
  static wxSize gripSize();
  wxRect gripRect() const;
  void bindSizeGrip();
  static wxRect &rememberedRect();
  void hideDistribution();

public:
  static TextViewSources &sources();
  DistributionView *distribution() const { return dist_; }

private:
  RunContext &rc_;
  std::string name_;
  wxNotebook *book_ = nullptr;
  wxStyledTextCtrl *text_ = nullptr;
  SortListCtrl *table_ = nullptr;
  wxCheckBox *hideZero_ = nullptr;
  DistributionView *dist_ = nullptr;
  std::vector<TextViewLine> lines_; /* the text's lines with their data */
  int caretLine_ = -1;
  wxFindReplaceData findData_;
  wxFindReplaceDialog *findDlg_ = nullptr;
  wxPoint gripFrom_;
  wxSize gripStart_;
  /* the run state the lines were written in (their data belongs to it) */
  int64_t writtenTick_ = 0;
  bool writtenExecuting_ = false;
};

} // namespace qen

#endif
