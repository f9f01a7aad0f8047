/*
** The stochastic dashboard's window.
*/
#include "stoch_dashboard_window.h"

#include <algorithm>

#include <cstdlib>
#include <memory>

#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "distribution_view.h"
#include "text_drops.h"
#include "shell/wx/vorla_colouring.h"
#include "dialogs.h"

namespace qen {


// Builds the controls, wires their events to dash_ and view_, and ends with refresh(), which fills
// and places them; that call must stay last, because it reaches the lists, the text view and the
// distribution view, whose pointers have no value until made here. The dashboard is held by
// reference and has to outlive the window. The float style is left out for a null parent, since
// the toolkit needs a parent to float on.
StochDashboardWindow::StochDashboardWindow(wxWindow *parent, StochDashboard &dash)
    : wxFrame(parent, wxID_ANY, "Stochastic Dashboard", wxPoint(30, 50), wxSize(720, 500),
              wxDEFAULT_FRAME_STYLE | (parent ? wxFRAME_FLOAT_ON_PARENT : 0)),
      dash_(dash), view_(dash.tree) {
  panel_ = new wxPanel(this);
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(panel_, 1, wxEXPAND);
  SetSizer(sizer);
  static const char *const labels[6] = {"Stages:", "Scenarios:", "sprands:", "sprandexps:", "spvars:", "splinctrs:"};
  new wxStaticText(panel_, wxID_ANY, "Model information", wxPoint(5, 2));
  /* the counts right of the widest label in this toolkit's font, left of the tree at 150 */
  int countX = 85;
  // The count column starts 6 pixels past the widest label: a label 90 wide gives 8 + 90 + 6 =
  // 104, and a count field of 148 - 104 = 44. Narrow labels leave it at 85, and very wide ones
  // still get a field of 30.
  for (int i = 0; i < 6; ++i) {
    labels_[i] = new wxStaticText(panel_, wxID_ANY, labels[i], wxPoint(8, 22 + 20 * i));
    countX = std::max(countX, 8 + labels_[i]->GetBestSize().x + 6);
  }
  for (int i = 0; i < 6; ++i)
    counts_[i] = new wxStaticText(panel_, wxID_ANY, "N/A", wxPoint(countX, 22 + 20 * i),
                                  wxSize(std::max(30, 148 - countX), -1));
  // Mode 2 is the one the "Blocks" button sets, so this has to agree with the button checked
  // below.
  view_.mode = 2;
  tree_ = new StochTreeWindow(panel_, view_);
  tree_->nameOf = [this](void *ref) { return dash_.listTextByItemData(ref); };
  // A click in the tree changes the dashboard's selection first; the scenario list and the text
  // are then redrawn from it.
  tree_->onSelect = [this](int s, int k, bool ctrl) {
    dash_.selectScenarios(s, k, ctrl);
    syncSelection();
    showText();
  };
  tree_->onPath = [this](const std::string &t) { setText(t); };
  // wxRB_GROUP starts a new group here, and "Blocks", made next without the flag, joins it, so the
  // two exclude each other.
  pie_ = new wxRadioButton(panel_, wxID_ANY, "Pie", wxPoint(360, 20), wxDefaultSize, wxRB_GROUP);
  blocks_ = new wxRadioButton(panel_, wxID_ANY, "Blocks", wxPoint(360, 44));
  blocks_->SetValue(true);
  pie_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent &) { view_.setMode(1); tree_->Refresh(false); });
  blocks_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent &) { view_.setMode(2); tree_->Refresh(false); });
  struct Btn {
    const char *label;
    int x, y;
    std::function<void()> act;
  } btns[] = {
      {"+", 360, 80, [this] { view_.zoom(1); }},  {"-", 400, 80, [this] { view_.zoom(-1); }},
      {"<", 360, 112, [this] { view_.pan(10, 0); }}, {">", 400, 112, [this] { view_.pan(-10, 0); }},
      {"^", 360, 144, [this] { view_.pan(0, 10); }}, {"v", 400, 144, [this] { view_.pan(0, -10); }},
  };
  for (auto &b : btns) {
    auto *w = new wxButton(panel_, wxID_ANY, b.label, wxPoint(b.x, b.y), wxSize(36, 28));
    // The action is copied into the handler because btns is a local of the constructor and is gone
    // by the time a button is pressed.
    auto act = b.act;
    w->Bind(wxEVT_BUTTON, [this, act](wxCommandEvent &) { act(); tree_->Refresh(false); });
  }
  tabs_ = new wxNotebook(panel_, wxID_ANY);
  static const char *const tabNames[4] = {"sprands", "spvar", "splinctrs", "sprandexps"};
  for (int k = 0; k < 4; ++k) {
    lists_[k] = new wxListBox(tabs_, wxID_ANY);
    tabs_->AddPage(lists_[k], tabNames[k]);
    // Choosing an entity clears the other three tabs, so that at most one entity is selected over
    // the four lists. SetSelection from code raises no list event, so this handler does not set
    // itself off again.
    lists_[k]->Bind(wxEVT_LISTBOX, [this, k](wxCommandEvent &e) {
      for (int o = 0; o < 4; ++o)
        if (o != k) lists_[o]->SetSelection(wxNOT_FOUND);
      dash_.chooseEntity(k, e.GetSelection());
      showDistribution();
      showText();
    });
  }
  scenLabel_ = new wxStaticText(panel_, wxID_ANY, "Scenarios");
  scenarios_ = new wxListBox(panel_, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_EXTENDED);
  // The dashboard's selection is rebuilt from the list: rows count from 0 and scenarios from 1, so
  // rows 0 and 2 become scenarios 1 and 3.
  scenarios_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent &) {
    wxArrayInt sel;
    scenarios_->GetSelections(sel);
    dash_.selected.clear();
    for (int i : sel) dash_.selected.push_back(i + 1);
    dash_.showScenarioValues();
    showText();
  });
  caption_ = new wxStaticText(panel_, wxID_ANY, "Values");
  makeTextView();
  exprLabel_ = new wxStaticText(panel_, wxID_ANY, "Type your own expression to find its distribution function");
  expr_ = new wxComboBox(panel_, wxID_ANY, "");
  /* the edit field takes a dropped text where the mouse lets go */
  expr_->SetMaxLength(32768);
  for (wxListBox *l : lists_) makeDragSource(l);
  plot_ = new wxButton(panel_, wxID_ANY, "Plot");
  plot_->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
    // The chart is about to show the typed expression, so no entity may stay marked as its source.
    for (auto *l : lists_) l->SetSelection(wxNOT_FOUND);
    std::string e = expr_->GetValue().utf8_string();
    boxes(dash_.plot(e));
    // Refilling the drop-down from the history can lose the typed text, hence the copy taken in e
    // and put back afterwards.
    expr_->Set(wxArrayString());
    for (const std::string &h : dash_.history) expr_->Append(wxString::FromUTF8(h));
    expr_->SetValue(wxString::FromUTF8(e));
    showDistribution();
    showText();
  });
  distView_ = new DistributionView(panel_);
  distView_->setChartTop(90);
  aggregate_ = new wxButton(panel_, wxID_ANY, "Aggregate selected");
  delete_ = new wxButton(panel_, wxID_ANY, "Delete selected");
  resume_ = new wxButton(panel_, wxID_ANY, "Resume execution");
  aggText_ = new wxStaticText(panel_, wxID_ANY, "Sreals in the aggregated scenario are probability-weighted averages.");
  delText_ = new wxStaticText(panel_, wxID_ANY, "The probabilities of the remaining scenarios are re-normalized.");
  // Shared by "Aggregate" and "Delete". A returned box means the operation has something to
  // report, and then the tree selection and the main frame's data are left as they were. With
  // none, the selection goes back to stage 1, node 1, as the node selected before may no longer
  // exist.
  auto op = [this](bool agg) {
    std::string line;
    auto b = agg ? dash_.aggregateSelected(&line) : dash_.deleteSelected(&line);
    boxes(b);
    if (b.empty()) {
      view_.selectedStage = view_.selectedNode = 1;
      // The callback is optional, and calling an empty std::function would throw.
      if (scenarioDataChanged) scenarioDataChanged();
      showText();
    }
  };
  aggregate_->Bind(wxEVT_BUTTON, [op](wxCommandEvent &) { op(true); });
  delete_->Bind(wxEVT_BUTTON, [op](wxCommandEvent &) { op(false); });
  resume_->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
    dash_.resume();
    Hide();
    if (resumeRun) resumeRun();
    if (scenarioDataChanged) scenarioDataChanged();
  });
  auto *hide = new wxButton(panel_, wxID_CANCEL, "Hide window", wxPoint(5, 140 + 22), wxSize(0, 0));
  hide->Hide();
  // Closing by the user hides the window, so its contents and selection are there when it is shown
  // again. A close that can't be vetoed goes on to the default handler, which destroys the frame.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent &e) {
    if (e.CanVeto()) {
      Hide();
      e.Veto();
    } else {
      e.Skip();
    }
  });
  // the text view's find dialog goes when the dashboard is hidden
  Bind(wxEVT_SHOW, [this](wxShowEvent &e) {
    if (!e.IsShown() && findDlg_) {
      findDlg_->Destroy();
      findDlg_ = nullptr;
    }
    e.Skip();
  });
  panel_->Bind(wxEVT_SIZE, [this](wxSizeEvent &e) {
    layoutControls();
    e.Skip();
  });
  refresh();
}

// Shows the messages in order. A set showBox takes the place of the modal dialog; otherwise kind 2
// gets the error style and other kinds the information style.
void StochDashboardWindow::boxes(const std::vector<Box> &b) {
  for (const Box &x : b) {
    if (showBox) showBox(x);
    else Dialogs::showMessageBox(this, x.text, x.kind == 2 ? BoxError : BoxInfo, ButtonsOk, "Stochastic Dashboard");
  }
}

void StochDashboardWindow::makeDragSource(wxListBox *list) {
  /* the drag starts as the IDE's list drags do (ListDragStart): at the first
     movement with the button held after a press on an item, one a press */
  auto start = std::make_shared<ListDragStart>();
  // Both states are shared pointers because the three handlers below hold their own copies of the
  // captures and must see the same press.
  auto pressed = std::make_shared<wxPoint>(-1, -1);
  list->Bind(wxEVT_LEFT_DOWN, [start, pressed](wxMouseEvent &e) {
    *pressed = e.GetPosition();
    start->press(pressed->x, pressed->y);
    // Skipped so that the list still does its own selecting on the press.
    e.Skip();
  });
  list->Bind(wxEVT_LEFT_UP, [start](wxMouseEvent &e) {
    start->release();
    e.Skip();
  });
  list->Bind(wxEVT_MOTION, [list, start, pressed](wxMouseEvent &e) {
    e.Skip();
    if (!start->move(e.GetX(), e.GetY(), e.LeftIsDown())) return;
    // The item is looked up where the button went down, not where the mouse is now: a press on row
    // 3 that has already moved onto row 4 drags row 3. A press below the last item finds none and
    // starts no drag.
    int item = list->HitTest(*pressed);
    if (item == wxNOT_FOUND) return;
    /* the entity's name travels as plain text; the list keeps it */
    wxTextDataObject data(wxString::FromUTF8(droppedEntityName(list->GetString((unsigned)item).utf8_string())));
    wxDropSource source(data, list);
    source.DoDragDrop(wxDrag_CopyOnly);
  });
}

// Takes the rectangles from the core's layout for the present panel size and open tab, then puts
// the remaining controls at fixed places. Runs on each panel resize and from refresh(). Sizes are
// held to at least 1, since in a tiny window they could reach zero or below, and the toolkit reads
// -1 as "default".
void StochDashboardWindow::layoutControls() {
  wxSize c = panel_->GetClientSize();
  StochDashboard::Layout L = dash_.layout(0, 0, c.x, c.y, tabs_->GetSelection());
  auto place = [](wxWindow *w, const Rect &r) { w->SetSize(r.x, r.y, std::max(1, r.w), std::max(1, r.h)); };
  place(tree_, L.tree);
  place(tabs_, L.tab);
  place(scenarios_, L.scenarios);
  place(scenLabel_, L.scenarioLabel);
  place(text_, L.text);
  place(caption_, L.caption);
  for (wxWindow *w : {static_cast<wxWindow *>(aggregate_), static_cast<wxWindow *>(delete_),
                      static_cast<wxWindow *>(resume_), static_cast<wxWindow *>(aggText_),
                      static_cast<wxWindow *>(delText_)})
    w->Show(L.pausedControls);
  if (L.pausedControls) {
    place(aggregate_, L.aggregate);
    place(delete_, L.deleteButton);
    place(resume_, L.resume);
    place(aggText_, L.aggregateText);
    place(delText_, L.deleteText);
  }
  /* the distribution view at (222, 260), 221 wide, down to 5 pixels
     above the bottom */
  distView_->SetSize(222, 260, 221, std::max(1, c.y - 265));
  /* the user expression under the counts, above the entity tabs */
  exprLabel_->SetSize(5, 150, 140, 64);
  exprLabel_->Wrap(140);
  expr_->SetSize(5, 220, 280, -1);
  plot_->SetSize(290, 218, 60, 30);
  // Done here as well as in the tree window's own size handler: after refresh() the tree may hold
  // new data at an unchanged size, and then no size event would come to fit it.
  view_.setClientSize(L.tree.w, L.tree.h);
  view_.fitToWindow();
  tree_->Refresh(false);
}

// Refills the lists before syncSelection(), which selects by row and needs the rows to exist.
// Clearing the entity lists drops their selection, while the scenario selection is restored from
// the dashboard.
void StochDashboardWindow::refresh() {
  for (int k = 0; k < 4; ++k) {
    lists_[k]->Clear();
    for (const StochListItem &it : dash_.lists[k]) lists_[k]->Append(wxString::FromUTF8(it.text));
  }
  scenarios_->Clear();
  for (int s = 1; s <= dash_.scenarioCount(); ++s) scenarios_->Append(wxString::Format("%d", s));
  ScenarioTree &t = dash_.tree;
  // Without a valid table the counts keep the texts the dashboard already has.
  if (t.table.valid()) {
    dash_.counts[0] = std::to_string(t.stages);
    dash_.counts[1] = std::to_string(t.scenarios);
    dash_.counts[2] = std::to_string(dash_.lists[0].size());
    // The counts follow the labels' order, not the tabs': sprandexps is the fourth label but the
    // last tab, so its size comes from lists[3], and spvars and splinctrs follow from lists[1] and
    // lists[2].
    dash_.counts[3] = std::to_string(dash_.lists[3].size());
    dash_.counts[4] = std::to_string(dash_.lists[1].size());
    dash_.counts[5] = std::to_string(dash_.lists[2].size());
  }
  for (int i = 0; i < 6; ++i) counts_[i]->SetLabel(wxString::FromUTF8(dash_.counts[i]));
  syncSelection();
  layoutControls();
  showText();
  showDistribution(false);
}

// Marks the dashboard's scenarios in the list, which is hidden meanwhile so that the rows are not
// repainted one by one. Numbers outside 1 to the row count are passed over. These calls raise no
// list event; otherwise the list's handler would clear dash_.selected while it is being read here.
void StochDashboardWindow::syncSelection() {
  scenarios_->Hide();
  scenarios_->DeselectAll();
  for (int s : dash_.selected)
    if (s >= 1 && s <= static_cast<int>(scenarios_->GetCount())) scenarios_->SetSelection(s - 1);
  scenarios_->Show();
}

void StochDashboardWindow::showText() { setText(dash_.text); }

void StochDashboardWindow::setText(const std::string &t) {
  // A read-only control ignores SetText too, so the lock is lifted for the change and set again at
  // once.
  text_->SetReadOnly(false);
  text_->SetText(wxString::FromUTF8(t));
  text_->SetReadOnly(true);
}

/* The text view: read-only model text in the language's colouring, with a
   menu of its own instead of the control's */
void StochDashboardWindow::makeTextView() {
  text_ = new wxStyledTextCtrl(panel_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN);
  attachVorlaColouring(text_, modelLexer());
  text_->SetCodePage(wxSTC_CP_UTF8);
  text_->SetMarginWidth(1, 0);
  text_->SetWrapMode(wxSTC_WRAP_NONE);
  text_->SetReadOnly(true);
  // The control's built-in menu is turned off, so that the context menu event brings up textMenu()
  // alone.
  text_->UsePopUp(wxSTC_POPUP_NEVER);
  text_->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent &e) { textMenu(e.GetPosition()); });
}

void StochDashboardWindow::textMenu(wxPoint at) {
  /* ids of no stock item, so that the menu shows no shortcut of the editor's */
  enum { MenuCopy = 1, MenuFind, MenuSelectAll };
  wxMenu m;
  m.Append(MenuCopy, "&Copy");
  m.Append(MenuFind, "&Find...");
  m.Append(MenuSelectAll, "&Select All");
  m.Enable(MenuCopy, text_->GetSelectionStart() != text_->GetSelectionEnd());
  // The event gives screen coordinates, but the popup wants the frame's. A menu asked for by
  // keyboard may have no position; the default is then passed on and the toolkit opens the menu at
  // the mouse.
  wxPoint p = at == wxDefaultPosition ? wxDefaultPosition : ScreenToClient(at) + wxPoint(5, 5);
  // openMenu_ is filled only while the popup call below blocks. With nothing selected it reads
  // "&Copy (greyed)|&Find...|&Select All|".
  openMenu_.clear();
  for (wxMenuItem *item : m.GetMenuItems())
    openMenu_ += item->GetItemLabel().utf8_string() + (item->IsEnabled() ? "" : " (greyed)") + "|";
  int choice = GetPopupMenuSelectionFromUser(m, p);
  openMenu_.clear();
  switch (choice) {
  case MenuCopy: text_->Copy(); break;
  case MenuFind: findInText(); break;
  case MenuSelectAll: text_->SelectAll(); break;
  default: break;
  }
}

/* "Find...": the toolkit's find dialog over the text view, each search
   going on from the selection in the dialog's direction, round the end */
void StochDashboardWindow::findInText() {
  text_->SetFocus();
  // One dialog at a time: a second request raises the open one. The dialog keeps a pointer to
  // findData_, which is a member for that reason and also carries the last text and options over
  // to the next dialog.
  if (findDlg_) {
    findDlg_->Raise();
    return;
  }
  findDlg_ = new wxFindReplaceDialog(this, &findData_, "Find");
  auto find = [this](wxFindDialogEvent &e) {
    int flags = 0, f = e.GetFlags();
    if (f & wxFR_MATCHCASE) flags |= wxSTC_FIND_MATCHCASE;
    if (f & wxFR_WHOLEWORD) flags |= wxSTC_FIND_WHOLEWORD;
    bool down = (f & wxFR_DOWN) != 0;
    auto searchFrom = [&](int pos) {
      text_->SetSelection(pos, pos);
      text_->SearchAnchor();
      return down ? text_->SearchNext(flags, e.GetFindString()) : text_->SearchPrev(flags, e.GetFindString());
    };
    // Starting at the selection's far end in the search direction keeps the current match from
    // being found again: with 10 to 14 selected, a search down starts at 14 and one up at 10.
    int from = down ? text_->GetSelectionEnd() : text_->GetSelectionStart();
    int at = searchFrom(from);
    // past the end (or the start) the search goes on from the other end
    if (at < 0) at = searchFrom(down ? 0 : text_->GetLength());
    if (at < 0) {
      // Both searches moved the caret, so it is put back where this one began, with nothing
      // selected.
      text_->SetSelection(from, from);
      wxBell();
    }
    else text_->EnsureCaretVisible();
  };
  findDlg_->Bind(wxEVT_FIND, find);
  findDlg_->Bind(wxEVT_FIND_NEXT, find);
  findDlg_->Bind(wxEVT_FIND_CLOSE, [this](wxFindDialogEvent &) {
    // Destroy() deletes a top-level window later, not at once, so the dialog may be destroyed from
    // its own event.
    findDlg_->Destroy();
    findDlg_ = nullptr;
  });
  findDlg_->Show();
}

// Hands the view a copy of the dashboard's distribution. With report false, the failures are
// cleared in that copy only and the dashboard keeps its own.
void StochDashboardWindow::showDistribution(bool report) {
  LineDistribution d{dash_.distributionShown, dash_.distributionTitle, dash_.distribution};
  // a failed probability read was reported when the distribution was made
  if (!report) d.distribution.failedProbabilities.clear();
  distView_->showDistribution(d);
}

}  // namespace qen
