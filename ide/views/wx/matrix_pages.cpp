/*
** The run pane's matrix pages; see matrix_pages.h.
*/
#include "matrix_pages.h"

#include <wx/wrapsizer.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "matrix_window.h"

namespace qen {

void MatrixResults::keep(TRNSprob p) {
  if (problem && problem != p) TRNSdestroyprob(problem);
  problem = p;
}

MatrixResults &matrixResults() {
  static MatrixResults r;
  return r;
}

static std::function<bool()> &showOriginalQuery() {
  static std::function<bool()> q;
  return q;
}

void setShowOriginalMatrixQuery(std::function<bool()> query) { showOriginalQuery() = std::move(query); }

namespace {

class SolutionsListWindow : public wxListCtrl {
public:
  explicit SolutionsListWindow(wxWindow *parent)
      : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(100, 100), wxLC_REPORT | wxLC_VIRTUAL) {
    ProblemSnapshot &s = matrixResults().snapshot;
    if (s.columnOrder2.size() != s.columns.size()) {
      s.columnOrder2.resize(s.columns.size());
      for (size_t i = 0; i < s.columnOrder2.size(); ++i) s.columnOrder2[i] = (int)i;
    }
    rebuild();
    Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent &e) {
      sortSolutionsList(sort_, e.GetColumn(), matrixResults().snapshot, matrixResults().snapshot.columnOrder2);
      Refresh();
    });
  }
  /* the columns and lines of the shown snapshot's stored solutions */
  void rebuild() {
    const ProblemSnapshot &s = matrixResults().snapshot;
    DeleteAllItems();
    DeleteAllColumns();
    long k = 0;
    for (const SolutionsListColumn &c : solutionsListColumns(s, ListFormat()))
      InsertColumn(k++, wxString::FromUTF8(c.title.c_str()), c.right ? wxLIST_FORMAT_RIGHT : wxLIST_FORMAT_LEFT,
                   c.width);
    SetItemCount((long)s.columns.size());
    if (IsShownOnScreen()) {
      Refresh();
      Update();
    }
  }

private:
  wxString OnGetItemText(long item, long column) const override {
    return wxString::FromUTF8(solutionCellText(matrixResults().snapshot, (int)item, (int)column, ListFormat()).c_str());
  }
  SolutionsSortState sort_;
};

wxWindow *matrixPage(wxWindow *book) {
  MatrixResults &r = matrixResults();
  auto *nb = new wxNotebook(book, wxID_ANY);
  auto *cols = new MatrixListWindow(nb, 0);
  cols->setSnapshot(&r.snapshot, r.bestObjective);
  cols->setProblem(r.problem);
  cols->setShowOriginal([] { return !showOriginalQuery() || showOriginalQuery()(); });
  auto *rows = new MatrixListWindow(nb, 1);
  rows->setSnapshot(&r.snapshot, r.bestObjective);
  rows->setProblem(r.problem);
  rows->setShowOriginal([] { return !showOriginalQuery() || showOriginalQuery()(); });
  auto *sketch = new SketchListWindow(nb);
  sketch->setSummary(r.summary);
  auto *scaling = new wxPanel(nb);
  auto *boxes = new wxWrapSizer(wxHORIZONTAL);  // the boxes wrap in a narrow pane
  boxes->Add(new wxStaticText(scaling, wxID_ANY, "Include:"), 0, wxALL, 4);
  ScalingWindow *hist[2] = {new ScalingWindow(scaling, 0), new ScalingWindow(scaling, 1)};
  const char *kinds[4] = {"Matrix coefficients", "Right hand sides", "Objective coefficients", "Bounds"};
  for (int k = 0; k < 4; ++k) {
    auto *box = new wxCheckBox(scaling, 1474 + k, kinds[k]);
    box->SetValue(hist[0]->include.kinds[k]);
    box->Bind(wxEVT_CHECKBOX, [hist, k](wxCommandEvent &e) {
      for (ScalingWindow *h : hist) {
        h->include.kinds[k] = e.IsChecked();
        h->Refresh(false);
      }
    });
    boxes->Add(box, 0, wxALL, 4);
  }
  auto *pics = new wxBoxSizer(wxHORIZONTAL);
  for (int k = 0; k < 2; ++k) {
    hist[k]->setStatistics(&r.stats[k]);
    pics->Add(hist[k], 1, wxEXPAND);
  }
  auto *sv = new wxBoxSizer(wxVERTICAL);
  sv->Add(boxes);
  sv->Add(pics, 1, wxEXPAND);
  scaling->SetSizer(sv);
  auto *view = new MatrixWindow(nb);
  view->setProblem(r.problem, 0);
  view->setSnapshot(&r.snapshot);
  nb->AddPage(cols, "Column view", true);
  nb->AddPage(rows, "Row view");
  nb->AddPage(sketch, "Sketch");
  nb->AddPage(scaling, "Scaling");
  nb->AddPage(view, "Matrix view");
  return nb;
}

wxWindow *iisPage(wxWindow *book) {
  auto *page = new wxPanel(book);
  auto *list = new IisWindow(page);
  list->setData(&matrixResults().iis, matrixResults().recorded);
  auto *bar = new wxWrapSizer(wxHORIZONTAL);  // wraps in a narrow pane
  auto *write = new wxButton(page, 1527, "Write Out");
  auto *mat = new wxCheckBox(page, 1530, "MPS", wxDefaultPosition, wxDefaultSize, wxCHK_3STATE | wxCHK_ALLOW_3RD_STATE_FOR_USER);
  auto *lp = new wxCheckBox(page, 1531, "LP");
  auto *csv = new wxCheckBox(page, 1532, "CSV");
  auto *status = new wxStaticText(page, wxID_ANY, "");
  mat->Bind(wxEVT_CHECKBOX, [mat](wxCommandEvent &) {
    mat->SetLabel(mat->Get3StateValue() == wxCHK_UNDETERMINED ? "Hex MPS" : "MPS");
  });
  write->Enable(matrixResults().problem && matrixResults().iis.count() > 0);
  write->Bind(wxEVT_BUTTON, [=](wxCommandEvent &) {
    IisFormats f;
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
  return page;
}

} // namespace

void solutionsShown(wxWindow *page) {
  if (auto *list = dynamic_cast<SolutionsListWindow *>(page)) {
    list->rebuild();
    return;
  }
  auto *nb = dynamic_cast<wxNotebook *>(page);
  if (!nb) return;
  MatrixResults &r = matrixResults();
  for (size_t i = 0; i < nb->GetPageCount(); ++i)
    if (auto *lw = dynamic_cast<MatrixListWindow *>(nb->GetPage(i))) {
      lw->setSnapshot(&r.snapshot, r.bestObjective);
      if (lw->IsShownOnScreen()) lw->Refresh();
    }
}

wxWindow *makeMatrixPage(wxWindow *book, const std::string &tab) {
  if (tab == "Matrix") return matrixPage(book);
  if (tab == "Solutions") return new SolutionsListWindow(book);
  if (tab == "IIS") return iisPage(book);
  return nullptr;
}

} // namespace qen
