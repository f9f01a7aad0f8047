/*
** The matrix tab's windows on a real display, with real problems solved by
** the optimizer library: afiro's column list, whose "Solution" header gets
** a real click (xdotool) and must then list the columns by value; afiro's
** matrix picture, whose screenshot must show every nonzero where its row
** and column put it (blue positive, red negative) and white elsewhere; and
** the IIS listing of an infeasible LP, which must list the rows and bounds
** of the optimizer's IIS, drawn where the listing places them; a pointer
** entering the matrix table onto a cell gets that cell's tooltip. Screenshots
** go to the folder given as the first argument. Exit status 0 when every
** probe holds. Run under ide/shell/wx/tests/xvfb.sh.
*/
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/timer.h>

#include "matrix_text.h"
#include "matrix_window.h"
#include "trns.h"
#include "trns_revise.h"

using namespace qen;

namespace {

/* x <= z <= 1 and y <= 2 leave x + y at most 3: the IIS holds two rows
   and two bounds */
const char *kInfeasible =
    "Minimize\n obj: x + 2 y + z\nSubject To\n r1: x + y >= 4\n r2: x - z <= 0\n r3: x + z <= 8\n"
    "Bounds\n z <= 1\n y <= 2\nEnd\n";

// Runs as a sequence of timer ticks inside the real event loop. OnInit solves both problems and
// builds all the windows before the first tick; each tick then runs one stage of step(). A click
// sent to the display in one stage is handled by the loop between ticks, so its effect is checked
// a stage later. Every check adds to passed_ or failures_, from which OnRun makes the exit status.
class ProbeApp : public wxApp {
public:
  bool OnInit() override {
    if (argc < 2) return false;
    dir_ = argv[1].ToStdString();
    wxFileName::Mkdir(dir_, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxInitAllImageHandlers();
    // A false return from OnInit makes wx end the program without calling OnRun, so a failed setup
    // cannot pass for a successful run.
    if (TRNSinit(nullptr) != 0 || TRNScreateprob(&afiro_) != 0 || TRNScreateprob(&bad_) != 0) return false;
    if (TRNSreadprob(afiro_, "/usr/share/coin/Data/Sample/afiro.mps", "") != 0 || TRNSminim(afiro_, "") != 0)
      return false;
    std::string lp = dir_ + "/infeasible.lp";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before TRNSreadprob opens it.
    std::ofstream(lp) << kInfeasible;
    // Infeasibility has to come back as a normal outcome here: a nonzero return from TRNSminim
    // would stop the program before any probe.
    if (TRNSreadprob(bad_, lp.c_str(), "") != 0 || TRNSminim(bad_, "") != 0) return false;
    iisText_ = analyseIis(bad_, &iis_);
    // The solution is fetched into the snapshot after the problem is captured; the column values
    // that probeSorted compares are read from this snapshot.
    store_.captureProblem(afiro_, 0);
    store_.fetchSolution(afiro_, false, nullptr, nullptr);
    double obj = 0;
    TRNSgetdblattrib(afiro_, 2001, &obj);

    // the texts the views open are kept here, as qen's text view would show them
    matrixTextViewer().show = [this](const std::string &text) { shownText_ = text; };
    // shown hands back what show stored last, so probeTextView can read the text without a real
    // text view.
    matrixTextViewer().shown = [this] { return shownText_; };
    frame_ = new wxFrame(nullptr, wxID_ANY, "matrix", wxPoint(0, 0), wxSize(1450, 990));
    list_ = new MatrixListWindow(frame_, 0);
    // The list and the matrix window get a pointer to the snapshot, not to a copy made here, so
    // store_ must stay in place while they use it. probeSorted relies on this sharing: it looks
    // for the new order in store_.snapshot itself.
    list_->setSnapshot(&store_.snapshot, obj);
    list_->setProblem(afiro_);
    iisWindow_ = new IisWindow(frame_);
    computeMatrixStatistics(trnsAccess(), afiro_, &stats_);
    scaling_ = new ScalingWindow(frame_, 0);
    scaling_->setStatistics(&stats_);
    // With proportion 0 in the row below, the histogram gets just this width and the other two
    // share the rest 3 to 2: of 1450, about 1090 remain, some 654 and 436. The height counts too:
    // two fifths of 990 would be 396, so the minimum of 540 decides the top row's height and the
    // matrix gets what is left.
    scaling_->SetMinSize(wxSize(360, 540));
    matrix_ = new MatrixWindow(frame_);
    matrix_->setProblem(afiro_, 0);
    matrix_->setSnapshot(&store_.snapshot);
    auto *top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(list_, 3, wxEXPAND);
    top->Add(iisWindow_, 2, wxEXPAND);
    top->Add(scaling_, 0, wxEXPAND);
    auto *all = new wxBoxSizer(wxVERTICAL);
    all->Add(top, 2, wxEXPAND);
    all->Add(matrix_, 3, wxEXPAND);
    frame_->SetSizer(all);
    frame_->Show();
    iisWindow_->setData(&iis_, true);
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent &) { step(); });
    timer_.Start(800);
    return true;
  }
  int OnRun() override {
    wxApp::OnRun();
    // Freed only after the event loop has ended, since the stages query both problems while it
    // runs; the problems go before the library.
    TRNSdestroyprob(afiro_);
    TRNSdestroyprob(bad_);
    TRNSfree();
    return failures_ == 0 && done_ ? 0 : 1;
  }

private:
  void check(bool ok, const std::string &what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    ok ? ++passed_ : ++failures_;
  }

  // Refresh marks the frame for repainting, Update paints it at once and wxYield handles pending
  // events, so that the capture shows the current state. The picture is of the whole screen, which
  // is why pixel() converts to screen coordinates. A failed capture counts as a failed check and
  // gives an invalid image, on which pixel() returns false.
  wxImage shot(const std::string &name) {
    frame_->Refresh();
    frame_->Update();
    wxYield();
    std::string path = dir_ + "/" + name;
    if (std::system(("import -window root '" + path + "'").c_str()) != 0) {
      check(false, "screenshot " + name);
      return wxImage();
    }
    return wxImage(path, wxBITMAP_TYPE_PNG);
  }

  // Reads the screenshot at a point in w's client coordinates. On false, for an invalid image or a
  // point off the screen, r, g and b are left as they were, so a colour test belongs behind this
  // call in the same && chain.
  bool pixel(const wxImage &img, wxWindow *w, int x, int y, int *r, int *g, int *b) {
    wxPoint s = w->ClientToScreen(wxPoint(x, y));
    if (!img.IsOk() || s.x < 0 || s.y < 0 || s.x >= img.GetWidth() || s.y >= img.GetHeight()) return false;
    *r = img.GetRed(s.x, s.y);
    *g = img.GetGreen(s.x, s.y);
    *b = img.GetBlue(s.x, s.y);
    return true;
  }

  void probePicture() {
    wxImage img = shot("matrix.png");
    const PixelRect &P = matrix_->pictureRect();
    MatrixPicture &pic = matrix_->picture();
    check(P.width() > 100 && P.height() > 100, "picture placed (" + std::to_string(P.width()) + "x" +
                                                   std::to_string(P.height()) + ")");
    int nz = 0;
    // The first call passes no arrays and only learns the number of nonzeros; the second fills
    // arrays of that size. Columns 0 to 31 are 32 columns but need 33 starts, as the entries of
    // column 31 end at start[32].
    TRNSgetcols(afiro_, nullptr, nullptr, nullptr, 0, &nz, 0, 31);
    std::vector<int> start(33), idx((size_t)nz);
    std::vector<double> val((size_t)nz);
    TRNSgetcols(afiro_, start.data(), idx.data(), val.data(), nz, &nz, 0, 31);
    std::set<std::pair<int, int>> filled;
    int good = 0, bad = 0;
    for (int c = 0; c < 32; ++c)
      for (int k = start[(size_t)c]; k < start[(size_t)c + 1]; ++k) {
        int r = idx[(size_t)k];
        filled.insert({c, r});
        // Adding 0.5 aims at the middle of the cell: column 4 spans 4 to 5 and is probed at 4.5,
        // away from its neighbours' edges.
        int x = pic.columnPixel(c + 0.5, P), y = pic.rowPixel(r + 0.5, P), R, G, B;
        bool ok = pixel(img, matrix_, x, y, &R, &G, &B) && G < 60 &&
                  (val[(size_t)k] < 0 ? R > 200 && B < 60 : B > 200 && R < 60);
        ok ? ++good : ++bad;
        if (!ok && bad <= 3) std::printf("     nonzero (%d,%d) at (%d,%d): %02x%02x%02x\n", c, r, x, y, R, G, B);
      }
    check(bad == 0, "every nonzero of afiro drawn in its sign's colour (" + std::to_string(good) + " of " +
                        std::to_string(good + bad) + ")");
    int white = 0, notWhite = 0;
    for (int c = 0; c < 32; ++c)
      for (int r = 0; r < 27; ++r) {
        if (filled.count({c, r})) continue;
        int x = pic.columnPixel(c + 0.5, P), y = pic.rowPixel(r + 0.5, P), R, G, B;
        /* the dotted tick lines cross some cells: look beside them too */
        bool ok = false;
        // Tries the offsets -2, 0 and 2 along the diagonal; one white pixel among the three is
        // enough.
        for (int d = -2; d <= 2 && !ok; d += 2)
          ok = pixel(img, matrix_, x + d, y + d, &R, &G, &B) && R > 240 && G > 240 && B > 240;
        ok ? ++white : ++notWhite;
      }
    check(notWhite == 0, "empty cells white (" + std::to_string(white) + " probed)");
  }

  // The header's centre is the sum of the widths before it plus half its own: with widths 60 and
  // 80 before a column 100 wide, x = 60 + 80 + 50 = 190.
  void clickSolutionHeader() {
    int x = 0;
    for (int i = 0; i < ColSolution; ++i) x += list_->GetColumnWidth(i);
    x += list_->GetColumnWidth(ColSolution) / 2;
    wxPoint s = list_->ClientToScreen(wxPoint(x, 8));
    std::string cmd = "xdotool mousemove --sync " + std::to_string(s.x) + " " + std::to_string(s.y) + " click 1";
    check(std::system(cmd.c_str()) == 0, "click on the Solution header");
  }

  void probeSorted() {
    shot("columns_sorted.png");
    const ProblemSnapshot &s = store_.snapshot;
    bool sorted = s.columnOrder.size() == 32;
    // Ascending order with ties allowed. The snapshot's order is tested here and the displayed
    // texts below, so a list that sorts its data but shows old lines still fails.
    for (size_t i = 1; i < s.columnOrder.size() && sorted; ++i)
      sorted = s.columns[(size_t)s.columnOrder[i - 1]].value <= s.columns[(size_t)s.columnOrder[i]].value;
    check(sorted, "column list sorted by value after the header click");
    bool shown = true;
    for (long i = 1; i < list_->GetItemCount() && shown; ++i)
      shown = std::stod(list_->GetItemText(i - 1, ColSolution).ToStdString()) <=
              std::stod(list_->GetItemText(i, ColSolution).ToStdString());
    check(shown, "the list shows the values in order");
    /* a double click on the first line shows its column as text */
    wxRect r;
    list_->GetItemRect(0, r);
    wxPoint at = list_->ClientToScreen(wxPoint(r.x + 60, r.y + r.height / 2));
    std::string cmd = "xdotool mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) +
                      " click --repeat 2 --delay 80 1";
    check(std::system(cmd.c_str()) == 0, "double click on the first line");
    // Kept now because the text is compared only in the next stage, once the double click has been
    // handled.
    firstColumn_ = s.columns[(size_t)s.columnOrder[0]].index;
  }

  void probeIis() {
    wxImage img = shot("iis.png");
    check(iisText_ == "Infeasibility analysis complete.", "IIS analysis: " + iisText_);
    int n = 0;
    TRNSgetintattrib(bad_, TRNS_NUMIIS, &n);
    check(n == 1 && iis_.count() == 1, "one IIS");
    int nr = 0, nc = 0;
    // Asked twice as well: first for the two counts, then for the members in arrays of those
    // sizes.
    TRNSgetiisdata(bad_, 1, &nr, &nc, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    std::vector<int> rows((size_t)nr), cols((size_t)nc);
    std::vector<char> ct((size_t)nr), bt((size_t)nc);
    TRNSgetiisdata(bad_, 1, &nr, &nc, rows.data(), cols.data(), ct.data(), bt.data(), nullptr, nullptr, nullptr,
                   nullptr);
    std::vector<std::string> want;
    for (int r : rows) want.push_back(problemName(bad_, 1, r));
    for (int c : cols) want.push_back(problemName(bad_, 2, c));
    const IisListing &L = iisWindow_->listing();
    for (const std::string &name : want) {
      const IisText *t = nullptr;
      // Only texts at x = 30 count as entries, so the same name elsewhere in the listing is no
      // match.
      for (const IisText &x : L.texts)
        if (x.text == name && x.x == 30) t = &x;
      check(t != nullptr, "IIS lists " + name);
      if (!t) continue;
      /* drawn: dark blue (rows) or dark red (bounds) pixels where it stands */
      int hits = 0;
      for (int dx = 0; dx < 16; ++dx)
        for (int dy = 0; dy < 14; ++dy) {
          int R, G, B;
          // Dark red such as (128, 0, 0) passes; black fails for want of red or blue above 60,
          // white on its green. More than 3 of the 224 pixels must pass, as letters cover just
          // part of the block.
          if (pixel(img, iisWindow_, t->x + dx, t->y + dy, &R, &G, &B) && G < 90 && (R > 60 || B > 60) && R + B < 300)
            ++hits;
        }
      check(hits > 3, "IIS entry " + name + " drawn (" + std::to_string(hits) + " pixels)");
    }
    check(nr == 2 && nc == 2, "the IIS has two rows and two bounds");
    check(L.texts.size() > 8, "IIS listing with its headings");
  }

  void probeScaling() {
    wxImage img = shot("scaling.png");
    HistogramLayout L = scaling_->layout();
    check(!L.bars.empty(), "afiro's coefficients and right-hand sides have bars");
    for (const HistogramBar &b : L.bars) {
      // Bars under 4 pixels wide are skipped, as their middle lies too close to the edges to show
      // the fill colour.
      if (b.right - b.left < 4) continue;
      int R, G, B;
      bool ok = pixel(img, scaling_, (b.left + b.right) / 2, (b.top + b.bottom) / 2, &R, &G, &B) &&
                std::abs(R - b.red) < 30 && std::abs(G - b.green) < 30 && B < 30;
      check(ok, "bar of bin " + std::to_string(b.bin) + " (" + std::to_string(b.count) + ") in its colour");
    }
  }

  /* A pointer that lands on a cell of the table in one move brings the
     table its entry and no motion: the entry alone names the cell's row and
     column in the tooltip. */
  void probeEntryTip() {
    const MatrixTable &t = matrix_->table();
    for (int i = 0; i < t.rowsFetched; ++i)
      for (int j = 0; j < t.colsFetched; ++j) {
        wxPoint cell = matrix_->tableCellCentre(i, j);
        // The first nonzero cell with a usable position is tested and ends the search; the failure
        // at the bottom is reached only when there is none.
        if (cell.x < 0 || t.value(i, j) == 0) continue;
        wxMouseEvent enter(wxEVT_ENTER_WINDOW);
        enter.SetPosition(cell);
        enter.SetEventObject(matrix_);
        // ProcessEvent runs the handler before it returns, so the tooltip can be read on the next
        // line.
        matrix_->GetEventHandler()->ProcessEvent(enter);
        std::string tip(matrix_->GetToolTipText().utf8_str());
        const std::string &label = t.rowLabels[(size_t)i];
        // Drops what precedes the name in the label: in "3, R09" the separator is at 1, so the
        // name starts at 3; a label without a separator is taken whole.
        std::string row = label.substr(label.find(", ") == std::string::npos ? 0 : label.find(", ") + 2);
        check(tip.find(row) != std::string::npos && tip.find(t.colNames[(size_t)j]) != std::string::npos,
              "the pointer's entry onto the cell of " + row + ", " + t.colNames[(size_t)j] + " names them: " +
                  tip.substr(0, tip.find('\n')));
        return;
      }
    check(false, "a nonzero cell in the table");
  }

  void probeTextView() {
    std::string want = buildColumnText(afiro_, firstColumn_), got = shownMatrixText();
    check(!want.empty() && got == want, "the text view shows column " + std::to_string(firstColumn_) + ": " +
                                            got.substr(0, got.find('\n')));
  }

  // One stage per tick, four in all. Stage 0 clicks the header for stage 1 to check, stage 1
  // double-clicks a line for stage 2, and the fourth tick ends the run.
  void step() {
    switch (stage_++) {
    case 0: probePicture(); clickSolutionHeader(); break;
    case 1: probeSorted(); probeIis(); probeScaling(); probeEntryTip(); break;
    case 2: probeTextView(); break;
    default:
      timer_.Stop();
      // Set only here, so a frame closed before the last stage gives exit status 1 even with no
      // failed check.
      done_ = true;
      std::printf("%d passed, %d failed\n", passed_, failures_);
      frame_->Destroy();
      ExitMainLoop();
    }
  }

  std::string dir_;
  std::string shownText_;   /* the text a view opened last */
  TRNSprob afiro_ = nullptr, bad_ = nullptr;
  SnapshotStore store_{trnsAccess()};
  IisData iis_;
  std::string iisText_;
  wxFrame *frame_ = nullptr;
  MatrixListWindow *list_ = nullptr;
  IisWindow *iisWindow_ = nullptr;
  ScalingWindow *scaling_ = nullptr;
  MatrixStatistics stats_;
  MatrixWindow *matrix_ = nullptr;
  wxTimer timer_;
  // firstColumn_ stays -1 until probeSorted has picked the line it double-clicks.
  int stage_ = 0, passed_ = 0, failures_ = 0, firstColumn_ = -1;
  bool done_ = false;
};

} // namespace

// Defines main: wx creates the ProbeApp, calls OnInit and, if that returns true, OnRun, whose
// result becomes the exit status.
wxIMPLEMENT_APP(ProbeApp);
