/*
** The run pane's matrix pages; see matrix_pages.h.
*/
#include "matrix_pages.h"

#include <algorithm>
#include <wx/wrapsizer.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <sstream>


#include "matrix_window.h"

namespace qen {

// A function-local static is built on first use, so a setter may run before or after the pages
// exist. The accessor hands out a reference: the setter assigns through it and the pages' lambdas
// call through it, so a query set late still takes effect at the next click.
static std::function<bool()> &showOriginalQuery() {
  static std::function<bool()> q;
  return q;
}

void setShowOriginalMatrixQuery(std::function<bool()> query) { showOriginalQuery() = std::move(query); }

// Held like the query above; `shownFormat()` asks it anew at each call, so a changed tolerance
// needs no notice to this file.
static std::function<double()> &toleranceQuery() {
  static std::function<double()> q;
  return q;
}

void setDisplayToleranceQuery(std::function<double()> query) { toleranceQuery() = std::move(query); }

static std::function<bool()> &executingQuery() {
  static std::function<bool()> q;
  return q;
}

void setExecutingQuery(std::function<bool()> query) { executingQuery() = std::move(query); }

// Read at the moment of a click, so the search may be set after a "Matrix" page was made.
static std::function<void(const std::string &)> &sketchSearch() {
  static std::function<void(const std::string &)> s;
  return s;
}

void setSketchSearch(std::function<void(const std::string &)> search) { sketchSearch() = std::move(search); }

/* the lists' cell format: reals within the run's display tolerance show as 0 */
static ListFormat shownFormat() {
  ListFormat f;
  // The holder is tested before its content is called, since calling an empty `std::function`
  // throws. The first pair of brackets fetches the function, the second runs it.
  f.zeroTolerance = toleranceQuery() ? toleranceQuery()() : 1e-13;
  return f;
}

namespace {

// A virtual list: it stores no texts, and the toolkit asks for the cells it draws, which are then
// computed from `matrixResults().snapshot`. A changed snapshot therefore needs `rebuild()` for the
// columns and the line count, while a changed order needs just a repaint.
class SolutionsListWindow : public wxListCtrl {
public:
  explicit SolutionsListWindow(wxWindow *parent)
      : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(100, 100), wxLC_REPORT | wxLC_VIRTUAL) {
    // `AssignImageList` gives the list control ownership of the new image list, so nothing here
    // deletes it.
    AssignImageList(newTypeIconList(0), wxIMAGE_LIST_SMALL);
    ProblemSnapshot &s = matrixResults().snapshot;
    // `columnOrder2` is this list's sort order, with one entry per problem column. If its length
    // does not fit the snapshot it starts as the identity, 0, 1, 2 for three columns; an order of
    // the right length is kept, so an earlier sort survives the making of a new page.
    if (s.columnOrder2.size() != s.columns.size()) {
      s.columnOrder2.resize(s.columns.size());
      for (size_t i = 0; i < s.columnOrder2.size(); ++i) s.columnOrder2[i] = (int)i;
    }
    rebuild();
    // Sorting works on the order in the shared record, not on the lines, so a repaint is enough to
    // show it.
    Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent &e) {
      sortSolutionsList(sort_, e.GetColumn(), matrixResults().snapshot, matrixResults().snapshot.columnOrder2);
      Refresh();
    });
  }
  /* the columns and lines of the shown snapshot's stored solutions */
  void rebuild() {
    const ProblemSnapshot &s = matrixResults().snapshot;
    // Lines go before columns, and both are made anew because the set of columns depends on the
    // solutions the snapshot holds.
    DeleteAllItems();
    DeleteAllColumns();
    long k = 0;
    for (const SolutionsListColumn &c : solutionsListColumns(s, shownFormat()))
      InsertColumn(k++, wxString::FromUTF8(c.title.c_str()), c.right ? wxLIST_FORMAT_RIGHT : wxLIST_FORMAT_LEFT,
                   c.width);
    // One line per problem column; the stored solutions lie side by side as list columns.
    SetItemCount((long)s.columns.size());
    // `Update()` paints at once instead of waiting for the event loop, so that new solutions show
    // even while the caller stays busy. A hidden list skips this and is painted when it comes up.
    if (IsShownOnScreen()) {
      Refresh();
      Update();
    }
  }

private:
  // Called by the toolkit for cells it is about to draw. The format is fetched per cell, so the
  // tolerance in force at the repaint applies.
  wxString OnGetItemText(long item, long column) const override {
    return wxString::FromUTF8(solutionCellText(matrixResults().snapshot, (int)item, (int)column, shownFormat()).c_str());
  }
  int OnGetItemImage(long item) const override { return solutionItemIcon(matrixResults().snapshot, (int)item); }
  SolutionsSortState sort_;
};

/* The "Solutions" page: its caption over the list. */
class SolutionsPage : public wxPanel {
public:
  explicit SolutionsPage(wxWindow *book) : wxPanel(book, wxID_ANY) {
    caption = new wxStaticText(this, wxID_ANY, solutionsCaption(matrixResults().nBestSolutions));
    list = new SolutionsListWindow(this);
    auto *v = new wxBoxSizer(wxVERTICAL);
    // Proportion 0 keeps the caption at its own height; the list, with 1, takes the rest of the
    // page.
    v->Add(caption, 0, wxALL, 4);
    v->Add(list, 1, wxEXPAND);
    SetSizer(v);
  }
  void rebuild() {
    caption->SetLabel(solutionsCaption(matrixResults().nBestSolutions));
    list->rebuild();
  }
  wxStaticText *caption;
  SolutionsListWindow *list;
};

/* The "Matrix" page: its sub-tabs over the record, bound anew whenever
   the record changes. */
class MatrixBook : public wxNotebook {
public:
  // Builds the sub-windows first, then the tabs, then fills them. Index 0 of the paired arrays is
  // the column list, the original problem's view and its histogram; index 1 is the row list, the
  // presolved problem's view and its histogram.
  explicit MatrixBook(wxWindow *book) : wxNotebook(book, wxID_ANY) {
    sketch = new SketchListWindow(this);
    sketch->onSearch = [](const std::string &name) {
      if (sketchSearch()) sketchSearch()(name);
    };
    for (int k = 0; k < 2; ++k) {
      lists[k] = new MatrixListWindow(this, k);
      // Asked when a line is opened, not now. An unset query short-circuits to true, so the empty
      // function is not called.
      lists[k]->setShowOriginal([] { return !showOriginalQuery() || showOriginalQuery()(); });
      views[k] = new MatrixWindow(this);
      views[k]->viewKind = k;
    }
    // This also creates `hist[0]` and `hist[1]`, which `bind()` dereferences, so it has to come
    // before it.
    wxPanel *scaling = scalingPage();
    AddPage(sketch, "Sketch");
    // The final `true` selects this tab, so the book opens on the column view although the sketch
    // comes first.
    AddPage(lists[0], "Column view", true);
    AddPage(lists[1], "Row view");
    AddPage(views[0], "Graphical original");
    AddPage(views[1], "Graphical presolved");
    AddPage(scaling, "Scaling");
    bind();
  }
  /* every sub-tab takes the record as it is now */
  void bind() {
    // The windows keep pointers into this record (snapshot, statistics) rather than copies, so the
    // record has to outlive them, and after a change `bind()` must run for them to measure and
    // draw it anew.
    MatrixResults &r = matrixResults();
    sketch->setSummary(r.summary);
    for (int k = 0; k < 2; ++k) {
      // The format goes first: `setSnapshot` measures cell texts to size the columns, and those
      // texts depend on the zero tolerance.
      lists[k]->format = shownFormat();
      lists[k]->setSnapshot(&r.snapshot, r.bestObjective);
      // Both lists take problem 0, the original, because it is the one whose rows and columns
      // their lines open as text. The views below take one problem each.
      lists[k]->setProblem(r.shown[0]);
      // `setProblem` moves the table back to the top left cell, so it is skipped while the view
      // already holds the same problem, which keeps the user's place. A null problem is passed on
      // regardless.
      if (views[k]->picture().problem() != r.shown[k] || r.shown[k] == nullptr) views[k]->setProblem(r.shown[k], k);
      // Forces the cached bitmap to be rendered at the next paint even when the problem pointer
      // did not change, since its content or row order may have.
      views[k]->picture().dirty = true;
      views[k]->setSnapshot(&r.snapshot);
      views[k]->Refresh(false);
      hist[k]->setStatistics(&r.stats[k]);
    }
  }
  SketchListWindow *sketch;
  MatrixListWindow *lists[2];
  MatrixWindow *views[2];
  ScalingWindow *hist[2];

private:
  wxPanel *scalingPage() {
    auto *scaling = new wxPanel(this);
    auto *boxes = new wxWrapSizer(wxHORIZONTAL);  // the boxes wrap in a narrow pane
    boxes->Add(new wxStaticText(scaling, wxID_ANY, "Include:"), 0, wxALL, 4);
    hist[0] = new ScalingWindow(scaling, 0);
    hist[1] = new ScalingWindow(scaling, 1);
    const char *kinds[4] = {"Matrix coefficients", "Right hand sides", "Objective coefficients", "Bounds"};
    // One set of boxes steers both histograms. They start from the flags of `hist[0]`, and a click
    // writes the flag to both, so the two pictures stay comparable. Box k has the id 1474 + k,
    // thus 1474 to 1477.
    for (int k = 0; k < 4; ++k) {
      auto *box = new wxCheckBox(scaling, 1474 + k, kinds[k]);
      box->SetValue(hist[0]->include.kinds[k]);
      box->Bind(wxEVT_CHECKBOX, [this, k](wxCommandEvent &e) {
        for (ScalingWindow *h : hist) {
          // `layout()` reads the flags at each paint, so setting one and repainting is all a
          // change takes.
          h->include.kinds[k] = e.IsChecked();
          h->Refresh(false);
        }
      });
      boxes->Add(box, 0, wxALL, 4);
    }
    auto *pics = new wxBoxSizer(wxHORIZONTAL);
    for (ScalingWindow *h : hist) pics->Add(h, 1, wxEXPAND);
    auto *sv = new wxBoxSizer(wxVERTICAL);
    sv->Add(boxes);
    sv->Add(pics, 1, wxEXPAND);
    scaling->SetSizer(sv);
    return scaling;
  }
};

// The listing with its export bar. Data comes in through `bind()`; the export reads the record
// again at the click, so it writes what is current then.
class IisPage : public wxPanel {
public:
  explicit IisPage(wxWindow *book);
  void bind() {
    // Lays the listing out anew, so this is needed after a change of the record and not just a
    // repaint.
    list->setData(&matrixResults().iis, matrixResults().recorded);
    // Writing needs both the problem and at least one entry in the listing; with either missing
    // the button is greyed.
    write->Enable(matrixResults().problem && matrixResults().iis.count() > 0);
    list->Refresh();
  }
  IisWindow *list;
  wxButton *write;
};

IisPage::IisPage(wxWindow *book) : wxPanel(book) {
  wxPanel *page = this;
  list = new IisWindow(page);
  // Asked at the timer's ticks; without a query the answer is false and the timer repaints
  // nothing.
  list->running = [] { return executingQuery() && executingQuery()(); };
  auto *bar = new wxWrapSizer(wxHORIZONTAL);  // wraps in a narrow pane
  write = new wxButton(page, 1527, "Write Out");
  // The user can step this box through three states: unchecked writes no MPS file, checked plain
  // MPS, undetermined the hexadecimal kind. The label follows the state, as the tick alone would
  // not tell the last two apart.
  auto *mat = new wxCheckBox(page, 1530, "MPS", wxDefaultPosition, wxDefaultSize, wxCHK_3STATE | wxCHK_ALLOW_3RD_STATE_FOR_USER);
  auto *lp = new wxCheckBox(page, 1531, "LP");
  auto *csv = new wxCheckBox(page, 1532, "CSV");
  auto *status = new wxStaticText(page, wxID_ANY, "");
  mat->Bind(wxEVT_CHECKBOX, [mat](wxCommandEvent &) {
    mat->SetLabel(mat->Get3StateValue() == wxCHK_UNDETERMINED ? "Hex MPS" : "MPS");
  });
  // `[=]` copies the pointers to the controls. They are children of this page, as is the button,
  // so they live as long as the handler can be called.
  write->Bind(wxEVT_BUTTON, [=](wxCommandEvent &) {
    IisFormats f;
    // Checked gives 1, undetermined 2 and unchecked 0.
    f.mat = mat->Get3StateValue() == wxCHK_CHECKED ? 1 : mat->Get3StateValue() == wxCHK_UNDETERMINED ? 2 : 0;
    f.lp = lp->GetValue();
    f.csv = csv->GetValue();
    MatrixResults &r = matrixResults();
    status->SetLabel(r.problem ? wxString::FromUTF8(writeIisFiles(r.problem, r.iis.count(), f).c_str())
                               : wxString("Exception during IIS file writing."));
  });
  for (wxWindow *w : std::initializer_list<wxWindow *>{write, mat, lp, csv, status}) bar->Add(w, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
  auto *v = new wxBoxSizer(wxVERTICAL);
  v->Add(bar);
  v->Add(list, 1, wxEXPAND);
  page->SetSizer(v);
  // Comes last because it uses `list` and `write`, which are set above.
  bind();
}

} // namespace

void solutionsShown(wxWindow *page) {
  // The page's real type decides. `dynamic_cast` gives null for a page of another type and for a
  // null pointer, so both fall through and nothing happens.
  if (auto *sp = dynamic_cast<SolutionsPage *>(page)) {
    sp->rebuild();
    return;
  }
  auto *nb = dynamic_cast<MatrixBook *>(page);
  if (!nb) return;
  MatrixResults &r = matrixResults();
  // Setting the same snapshot again renews the line count and the column widths. Sketch, pictures
  // and histograms stay as they are, because new solutions do not change the problem.
  for (MatrixListWindow *lw : nb->lists) {
    lw->setSnapshot(&r.snapshot, r.bestObjective);
    if (lw->IsShownOnScreen()) lw->Refresh();
  }
}

// Tries the pages whose whole content hangs on the record. What is left goes to `solutionsShown`,
// which rebuilds a "Solutions" page and ignores the rest.
void matrixShown(wxWindow *page) {
  if (auto *nb = dynamic_cast<MatrixBook *>(page)) nb->bind();
  else if (auto *iis = dynamic_cast<IisPage *>(page)) iis->bind();
  else solutionsShown(page);
}

std::string iisPageTestState(wxWindow *page) {
  auto *iis = dynamic_cast<IisPage *>(page);
  return iis ? iis->list->testState() : std::string();
}

// Writes "key=value" lines, so each value has to stay on one line. Places are in screen pixels for
// tests that move the real pointer, and many of them come from the last paint: a view that was not
// painted yet has no picture or table cells to report.
std::string matrixPagesTestState(wxWindow *page) {
  std::ostringstream o;
  auto *nb = dynamic_cast<MatrixBook *>(page);
  if (!nb) return "matrixpage=\n";
  // The selection is -1 when no tab is chosen, which leaves the name empty.
  int at = nb->GetSelection();
  o << "matrixpage=" << (at >= 0 ? std::string(nb->GetPageText((size_t)at).utf8_str()) : std::string()) << "\n";
  o << "matrixlists=" << nb->sketch->GetItemCount() << " " << nb->lists[0]->GetItemCount() << " "
    << nb->lists[1]->GetItemCount() << "\n";
  for (int k = 0; k < 2; ++k) {
    MatrixWindow *v = nb->views[k];
    wxPoint p = v->ClientToScreen(wxPoint(0, 0));
    const PixelRect &r = v->pictureRect();
    o << "matrixview" << k << "=" << (v->picture().problem() ? 1 : 0) << " " << v->picture().rows() << " "
      << v->picture().columns() << " " << p.x + r.left << " " << p.y + r.top << " " << r.width() << " "
      << r.height() << " " << (v->IsShownOnScreen() ? 1 : 0) << "\n";
    std::string hint = v->picture().problem() ? std::string() : matrixOptionHint(k);
    // The hint has two lines; a line break in it would look like the start of a new key.
    for (char &c : hint)
      if (c == '\n') c = ' ';
    o << "matrixhint" << k << "=" << hint << "\n";
    o << "histogram" << k << "=" << nb->hist[k]->layout().bars.size() << " "
      << (nb->hist[k]->IsShownOnScreen() ? 1 : 0) << "\n";
  }
  // the column list's widths beside what its header and its widest shown cell need
  o << "matrixcolwidths=";
  {
    MatrixListWindow *l = nb->lists[0];
    // Starts at 1, as `setSnapshot` does when it sizes the columns. The needed width is the widest
    // of the header and the first 40 lines plus 8 pixels: a widest text of 50 gives 58.
    for (int c = 1; c < l->GetColumnCount(); ++c) {
      wxListItem head;
      head.SetMask(wxLIST_MASK_TEXT);
      l->GetColumn(c, head);
      int need = l->GetTextExtent(head.GetText()).x + 8;
      for (long i = 0; i < std::min(static_cast<long>(l->GetItemCount()), 40L); ++i)
        need = std::max(need, l->GetTextExtent(l->GetItemText(i, c).Strip(wxString::both)).x + 8);
      o << head.GetText().utf8_str() << ":" << l->GetColumnWidth(c) << ":" << need << "|";
    }
  }
  o << "\n";
  // the row list's first lines as shown: "row number:name|"
  o << "matrixrownames=";
  {
    MatrixListWindow *rows = nb->lists[1];
    for (long i = 0; i < std::min(static_cast<long>(rows->GetItemCount()), 20L); ++i)
      o << rows->GetItemText(i, RowNumber).utf8_str() << ":" << rows->GetItemText(i, RowName).utf8_str() << "|";
  }
  o << "\n";
  // where the row list's line 2 can be clicked (screen), and the text view it opens
  {
    wxRect line;
    MatrixListWindow *rows = nb->lists[1];
    // `GetItemRect` fills `line` as the last of three conditions. If an earlier one fails, `at`
    // comes from an empty rectangle, which is why -1 is printed unless `placed` holds.
    bool placed = rows->IsShownOnScreen() && rows->GetItemCount() > 2 && rows->GetItemRect(2, line);
    wxPoint at = rows->ClientToScreen(wxPoint(line.x + 60, line.y + line.height / 2));
    std::string shown = shownMatrixText();
    // Both characters become a bar, so a "\r\n" pair shows as two.
    for (char &c : shown)
      if (c == '\n' || c == '\r') c = '|';
    o << "matrixrowline2=" << (placed ? at.x : -1) << " " << (placed ? at.y : -1) << "\n";
    o << "matrixtextview=" << shown << "\n";
  }
  // where the sketch's line 1 can be clicked (screen)
  {
    wxRect line;
    bool placed = nb->sketch->GetItemCount() > 1 && nb->sketch->GetItemRect(1, line);
    wxPoint at = nb->sketch->ClientToScreen(wxPoint(line.x + 30, line.y + line.height / 2));
    o << "sketchline1=" << (placed ? at.x : -1) << " " << (placed ? at.y : -1) << " "
      << nb->sketch->table().lineSearch(1) << "\n";
  }
  // where each sub-tab can be clicked (screen), -1 -1 when not found
  o << "matrixsubtabs=";
  wxSize bs = nb->GetSize();
  for (size_t i = 0; i < nb->GetPageCount(); ++i) {
    int tx = -1, ty = -1;
    // The place of a tab is found by probing: points 3 pixels apart, with y from 2 to 38, until
    // one hits tab i. Setting `tx` ends both loops. The first hit lies at the tab's edge, so 10
    // and 3 pixels are added to get inside it.
    for (int y = 2; y < 40 && tx < 0; y += 3)
      for (int x = 2; x < bs.x && tx < 0; x += 3)
        if (nb->HitTest(wxPoint(x, y)) == (int)i) {
          tx = x + 10;
          ty = y + 3;
        }
    wxPoint tp = nb->ClientToScreen(wxPoint(tx, ty));
    o << std::string(nb->GetPageText(i).utf8_str()) << ":" << (tx < 0 ? -1 : tp.x) << "," << (tx < 0 ? -1 : tp.y) << "|";
  }
  o << "\n";
  // the table's first nonzero: its value, row and column names, its cell
  // in the picture and in the table (screen)
  {
    MatrixWindow *v = nb->views[0];
    const MatrixTable &t = v->table();
    o << "matrixnz=";
    bool found = false;
    // Goes through the fetched cells row by row. A fetched cell that did not fit in the window has
    // the centre -1 and is passed over, so the one reported can be pointed at.
    for (int i = 0; i < t.rowsFetched && !found; ++i)
      for (int j = 0; j < t.colsFetched && !found; ++j) {
        wxPoint cell = v->tableCellCentre(i, j);
        if (cell.x < 0 || t.value(i, j) == 0) continue;
        found = true;
        const PixelRect &r = v->pictureRect();
        // The half added to column and row aims at the middle of the cell's area in the picture
        // instead of its top left edge.
        wxPoint pic = v->ClientToScreen(wxPoint(v->picture().columnPixel(t.originCol + j + 0.5, r),
                                                 v->picture().rowPixel(t.originRow + i + 0.5, r)));
        wxPoint at = v->ClientToScreen(cell);
        o << t.value(i, j) << " " << pic.x << " " << pic.y << " " << at.x << " " << at.y << " "
          << t.rowLabels[(size_t)i] << "|" << t.colNames[(size_t)j];
      }
    o << "\n";
  }
  // the table's row labels top to bottom and its column names, as drawn,
  // the row axis's labels ("position:text|", then the end's text), and
  // where the table's top left cell can be pointed at (screen)
  {
    MatrixWindow *v = nb->views[0];
    const MatrixTable &t = v->table();
    o << "matrixtable=";
    for (const std::string &l : t.rowLabels) o << l << "|";
    o << ";";
    for (const std::string &c : t.colNames) o << c << "|";
    o << "\n";
    o << "matrixrowaxis=";
    for (const AxisLabel &l : v->picture().rowAxisLabels()) o << l.at << ":" << l.text << "|";
    o << v->picture().rowAxisEnd() << "\n";
    wxPoint cell = v->tableCellCentre(0, 0);
    // A negative place means that no such cell is shown; converting it would turn the -1 mark into
    // a plausible screen position.
    if (cell.x >= 0) cell = v->ClientToScreen(cell);
    o << "matrixtablecell=" << cell.x << " " << cell.y << "\n";
  }
  std::string tip(nb->views[0]->GetToolTipText().utf8_str());
  // The line break becomes a backslash and an "n". In "a", break, "b" it is found at 1 and the
  // search goes on at 3, behind the two characters put in.
  for (size_t at = tip.find('\n'); at != std::string::npos; at = tip.find('\n', at + 2)) tip.replace(at, 1, "\\n");
  o << "matrixtip=" << tip << "\n";
  return o.str();
}

std::string solutionsPageTestState(wxWindow *page) {
  auto *sp = dynamic_cast<SolutionsPage *>(page);
  if (!sp) return std::string();
  std::ostringstream o;
  wxRect r = sp->GetScreenRect();
  o << "solutionspage=" << r.x << " " << r.y << " " << r.width << " " << r.height << " "
    << (sp->IsShownOnScreen() ? 1 : 0) << " " << sp->list->GetColumnCount() << " " << sp->list->GetItemCount() << "\n";
  o << "solutionscaption=" << sp->caption->GetLabel().utf8_str() << "\n";
  return o.str();
}

// The new page is a child of `book`, which destroys it; the caller must not delete it. The names
// are compared exactly, and a null result tells the caller to make the tab's page itself.
wxWindow *makeMatrixPage(wxWindow *book, const std::string &tab) {
  if (tab == "Matrix") return new MatrixBook(book);
  if (tab == "Solutions") return new SolutionsPage(book);
  if (tab == "IIS") return new IisPage(book);
  return nullptr;
}

} // namespace qen
