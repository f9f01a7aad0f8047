/*
** The module browser's dialog.
*/
#include "module_browser_window.h"

#include "pictures.h"

#include <cstdlib>
#include <sstream>

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "editor.h"
#include "list_print_pdf.h"
#include "module_browser.h"
#include "trnm_rt.h"
#include "dialogs.h"
#include "nls_strings.h"

namespace qen {

namespace {

const std::map<std::string, std::string> *g_loadErrors = nullptr;

class ModuleBrowserDialog;
ModuleBrowserDialog *g_open = nullptr;

class ModuleBrowserDialog : public wxDialog {
public:
  explicit ModuleBrowserDialog(wxWindow *parent)
      : wxDialog(parent, wxID_ANY, ModuleBrowser::kCaption, wxDefaultPosition, wxSize(1020, 520),
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    auto *row = new wxBoxSizer(wxHORIZONTAL);
    modules_ = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(240, -1),
                              wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_SORT_HEADER);
    modules_->AssignImageList(newPictureList(), wxIMAGE_LIST_SMALL);
    modules_->AppendColumn("Name", wxLIST_FORMAT_LEFT, 140);
    modules_->AppendColumn("Version", wxLIST_FORMAT_LEFT, 90);
    row->Add(modules_, 0, wxEXPAND | wxALL, 6);
    auto *right = new wxBoxSizer(wxVERTICAL);
    status_ = new wxStaticText(this, wxID_ANY, "Contents of module :");
    right->Add(status_, 0, wxEXPAND | wxTOP | wxBOTTOM, 6);
    tabs_ = new wxNotebook(this, wxID_ANY);
    for (int l = 0; l < kBrowserListCount; ++l) {
      long style = wxLC_REPORT | wxLC_SINGLE_SEL;
      lists_[l] = new wxListCtrl(tabs_, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
      lists_[l]->AssignImageList(newPictureList(), wxIMAGE_LIST_SMALL);
      for (const auto &c : ModuleBrowser::columns(static_cast<BrowserList>(l)))
        lists_[l]->AppendColumn(c.first, wxLIST_FORMAT_LEFT, c.second * 3 / 2);
      /* "&&" shows as a plain "&" on the tab */
      tabs_->AddPage(lists_[l], ModuleBrowser::kTabTitles[l], l == 0);
      if (l != ListDrivers) lists_[l]->Bind(wxEVT_LIST_COL_CLICK, [this, l](wxListEvent &e) {
        browser_.sortDirection = -browser_.sortDirection;
        sortAndShow(l, e.GetColumn());
      });
      if (l != ListDrivers && l != ListOperators)
        lists_[l]->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [this, l](wxListEvent &e) { copyMenu(l, e.GetPoint()); });
    }
    right->Add(tabs_, 1, wxEXPAND);
    auto *buttons = new wxBoxSizer(wxHORIZONTAL);
    auto *ok = new wxButton(this, wxID_OK, "OK");
    auto *print = new wxButton(this, wxID_ANY, "Print list");
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxALL, 4);
    buttons->AddStretchSpacer();
    buttons->Add(print, 0, wxALL, 4);
    right->Add(buttons, 0, wxEXPAND);
    row->Add(right, 1, wxEXPAND | wxRIGHT | wxBOTTOM, 6);
    SetSizer(row);
    ok->SetDefault();
    /* Enter closes the dialog only when OK has the focus */
    Bind(wxEVT_BUTTON, [this, ok](wxCommandEvent &) {
      if (FindFocus() == ok) EndModal(wxID_OK);
    }, wxID_OK);
    /* Escape cancels the dialog as its close box does */
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent &e) {
      if (e.GetKeyCode() == WXK_ESCAPE) EndModal(wxID_CANCEL);
      else e.Skip();
    });
    print->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { printShown(); });
    modules_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent &e) { select(e.GetIndex()); });
    tabs_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent &e) { tabChanged(e.GetSelection()); });
    fillModules();
    g_open = this;
  }
  ~ModuleBrowserDialog() override { g_open = nullptr; }

  std::string testState() const {
    std::ostringstream o;
    o << "modbrowser=" << selected_ << "|" << fromWx(status_->GetLabel()) << "|" << tabs_->GetSelection()
      << "\n";
    o << "modrows=";
    for (long i = 0; i < modules_->GetItemCount(); ++i) {
      wxRect r;
      o << fromWx(modules_->GetItemText(i)) << "@";
      if (modules_->GetItemRect(i, r)) {
        wxPoint p = modules_->ClientToScreen(r.GetPosition());
        o << p.x << "," << p.y << "," << r.width << "," << r.height;
      }
      o << "|";
    }
    o << "\n";
    wxRect tr = tabs_->GetScreenRect();
    o << "modtabs=" << tr.x << " " << tr.y << " " << tr.width << " " << tr.height << "\n";
    /* where each tab is: the notebook's hit test along its tab row */
    o << "modtabrects=";
    int last = -2, from = 0;
    for (int x = 0; x <= tr.width; x += 2) {
      long flags = 0;
      int hit = x < tr.width ? tabs_->HitTest(wxPoint(x, 12), &flags) : -1;
      if (hit != last) {
        if (last >= 0) o << last << ":" << (tr.x + from) << "," << (tr.x + x) << "," << (tr.y + 12) << "|";
        last = hit;
        from = x;
      }
    }
    o << "\n";
    int shown = tabs_->GetSelection();
    o << "modlist=";
    for (long i = 0; shown >= 0 && i < lists_[shown]->GetItemCount() && i < 400; ++i)
      o << fromWx(lists_[shown]->GetItemText(i)) << "|";
    o << "\n";
    return o.str();
  }

private:
  void fillModules() {
    const char *lib = TRNMgetlibpath();
    std::string path = ModuleBrowser::searchPath(environmentText("VORLA_DSO"), lib ? lib : "");
    entries_ = browser_.listModules(path, "vlqen");
    for (size_t i = 0; i < entries_.size(); ++i) {
      long row = modules_->InsertItem(static_cast<long>(i), toWx(entries_[i].name), pictureImage(entries_[i].image));
      modules_->SetItem(row, 1, toWx(entries_[i].version));
    }
    browser_.sortColumn = 0;
    browser_.sortDirection = -1;
  }

  void select(long index) {
    if (index < 0 || index >= static_cast<long>(entries_.size())) return;
    selected_ = entries_[index].name;
    contents_ = browser_.select(selected_);
    static const std::map<std::string, std::string> none;
    status_->SetLabel(toWx(ModuleBrowser::statusLine(selected_, contents_, g_loadErrors ? *g_loadErrors : none)));
    for (int l = 0; l < kBrowserListCount; ++l) show(l);
  }

  /* the rows of a list as the core holds them now */
  void show(int l) {
    wxListCtrl *lc = lists_[l];
    lc->Freeze();
    lc->DeleteAllItems();
    long i = 0;
    for (const BrowserRow &r : contents_.lists[l]) {
      long row = lc->InsertItem(i++, toWx(r.cells[0]), pictureImage(r.image));
      for (size_t c = 1; c < r.cells.size(); ++c) lc->SetItem(row, static_cast<int>(c), toWx(r.cells[c]));
    }
    lc->Thaw();
  }

  void sortAndShow(int l, int column) {
    browser_.sortColumn = column;
    ModuleBrowser::sortRows(contents_.lists[l], column, browser_.sortDirection);
    show(l);
  }

  void tabChanged(int tab) {
    static const int columns[] = {1, 0, -1, 1, 1, 1};
    if (tab < 0 || tab >= kBrowserListCount) return;
    sortAndShow(tab, columns[tab] < 0 ? browser_.sortColumn : columns[tab]);
  }

  void copyMenu(int l, const wxPoint &at) {
    long sel = lists_[l]->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (sel < 0 || sel >= static_cast<long>(contents_.lists[l].size())) return;
    const std::vector<std::string> &cells = contents_.lists[l][sel].cells;
    std::vector<std::string> texts;
    if (l == ListConstants) texts = {cells[1], cells[2]};
    else if (l == ListSubroutines) texts = {cells[0], cells[1], cells[0] + cells[1]};
    else if (l == ListTypes) texts = {cells[0]};
    else texts = {cells[1]};
    wxMenu menu;
    for (size_t k = 0; k < texts.size(); ++k)
      menu.Append(100 + static_cast<int>(k), toWx("Copy \"" + texts[k] + "\" to clipboard"));
    int chosen = lists_[l]->GetPopupMenuSelectionFromUser(menu, at + wxPoint(5, 5));
    if (chosen >= 100 && chosen < 100 + static_cast<int>(texts.size()) && wxTheClipboard->Open()) {
      wxTheClipboard->SetData(new wxTextDataObject(toWx(texts[chosen - 100])));
      wxTheClipboard->Close();
    }
  }

  void printShown() {
    if (selected_.empty()) {
      Dialogs::showMessageBox(this, "Please select a module name", BoxWarning, ButtonsOk, ModuleBrowser::kCaption);
      return;
    }
    static const char *titles[] = {"List of constants in module %s",
                                   "List of functions and procedures in module %s",
                                   "List of types in module %s", "List of operators in module %s",
                                   "List of control parameters in module %s", nullptr};
    int tab = tabs_->GetSelection();
    if (tab < 0 || !titles[tab]) return;  /* the I/O drivers are not printed */
    ListPrintJob job;
    std::string t = titles[tab];
    job.title = t.replace(t.find("%s"), 2, selected_);
    job.documentTitle = job.title;
    for (const auto &c : ModuleBrowser::columns(static_cast<BrowserList>(tab)))
      job.columns.push_back({c.first, AlignLeft, c.second});
    for (const BrowserRow &r : contents_.lists[tab]) job.rows.push_back(r.cells);
    printList(this, job);
  }

  wxListCtrl *modules_, *lists_[kBrowserListCount];
  wxStaticText *status_;
  wxNotebook *tabs_;
  ModuleBrowser browser_;
  std::vector<ModuleEntry> entries_;
  ModuleContents contents_;
  std::string selected_;
};

} // namespace

void setModuleLoadErrors(const std::map<std::string, std::string> *errors) { g_loadErrors = errors; }

void showModuleBrowser(wxWindow *parent) {
  ModuleBrowserDialog dlg(parent);
  dlg.ShowModal();
}

std::string moduleBrowserTestState() { return g_open ? g_open->testState() : ""; }

} // namespace qen
