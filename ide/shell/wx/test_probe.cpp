/*
 * Serves an automated test through files beside a given path: it writes the window layer's state
 * as text and takes one-line commands from a file ending in .cmd. Notify drives it, first running
 * a waiting command, then building the state and writing it if it differs from the last one. The
 * state is built of key=value lines, and some are left out when the window they describe does not
 * exist. A hook set for the probe's lifetime also has wait windows captured as pictures, whose
 * places and file names appear in a later state.
 */
#include "test_probe.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <functional>
#include <sstream>

#include <wx/checkbox.h>
#include <wx/utils.h>
#include <wx/docview.h>
#include <wx/toplevel.h>
#include <wx/aui/auibar.h>
#include <wx/filehistory.h>
#include <wx/stattext.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/statusbr.h>

#include "dialogs.h"
#include "editor.h"
#include "editor_analysis.h"
#include "editor_assist.h"
#include "editor_settings.h"
#include "file_replace.h"
#include "new_file.h"
#include "views/wx/entities_pane.h"
#include "ids.h"
#include "wizards/wx/wizard_dialogs.h"
#include "preview_file_dialog.h"
#include "text_control_menu.h"
#include "main_frame.h"
#include "run/wx/run_driver.h"
#include "run/wx/matrix_optimise_dialog.h"
#include "run/wx/info_pane_window.h"
#include "views/wx/matrix_pages.h"
#include "views/wx/matrix_thumbnail_window.h"
#include "panes.h"
#include "run_pane_strip.h"
#include "popups.h"
#include "list_print_pdf.h"
#include "module_browser_window.h"
#include "project_pane.h"
#include "wait_window.h"
#include "nls_strings.h"

namespace qen {

namespace {
// Escapes line ends so that a value with several lines stays on its one line of the state: a
// status text of "a", line feed, "b" is written as a\nb.
std::string oneLine(const wxString &s) {
  std::string t = fromWx(s), out;
  for (char c : t) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

// the screen rectangle of the first visible token of a style, and its text
std::string tokenRect(EditorCtrl *e, int style) {
  int first = e->GetFirstVisibleLine(), last = first + e->LinesOnScreen();
  int a = e->PositionFromLine(first), b = e->GetLineEndPosition(std::min(last, e->GetLineCount() - 1));
  for (int p = a; p < b; ++p) {
    if (e->GetStyleAt(p) != style || e->GetCharAt(p) <= ' ') continue;
    // The token grows while the style holds and the characters are above the blank. As blanks and
    // line ends stop it, two keywords side by side give only the first, and a token cannot run on
    // into the next line.
    int q = p;
    while (q < b && e->GetStyleAt(q) == style && e->GetCharAt(q) > ' ') ++q;
    wxPoint s = e->ClientToScreen(e->PointFromPosition(p));
    wxPoint t = e->ClientToScreen(e->PointFromPosition(q));
    std::ostringstream o;
    o << s.x << " " << s.y << " " << (t.x - s.x) << " " << e->TextHeight(e->LineFromPosition(p)) << " "
      << fromWx(e->GetTextRange(p, q));
    return o.str();
  }
  return std::string();
}
} // namespace

TestProbe::TestProbe(const std::string &path) : path_(path) {
  // The hook captures this, so the destructor has to clear it; otherwise a wait window shown later
  // would call into a destroyed probe.
  setWaitShownHook([this](wxWindow *w, const std::string &text) { waitShown(w, text); });
}

TestProbe::~TestProbe() { setWaitShownHook(nullptr); }

void TestProbe::waitShown(wxWindow *w, const std::string &text) {
  wxRect r = w->GetScreenRect();
  // The count goes up before use, so the pictures of one probe do not overwrite each other: path
  // "s" gives s.wait1.png, then s.wait2.png.
  std::string png = path_ + ".wait" + std::to_string(++waitCount_) + ".png";
  // taken by another client of the display, as a screenshot is, while the
  // GUI thread waits: what the display shows, not what the toolkit holds
  std::ostringstream crop;
  crop << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
  // The string needs a name of its own: argv keeps only its character pointer, and the temporary
  // from crop.str() would be gone before wxExecute runs.
  const std::string geometry = crop.str();
  const char *const argv[] = {"import", "-window", "root", "-crop", geometry.c_str(), "+repage", png.c_str(), nullptr};
  // The synchronous call returns after the capture has ended, and with no event handling
  // meanwhile, so no event of this program can change the window before its picture is taken.
  wxExecute(argv, wxEXEC_SYNC | wxEXEC_NOEVENTS);
  waits_ += text + "@" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
            std::to_string(r.height) + "," + png + "|";
}

// Builds the whole report anew from the live windows. The order of the lines is fixed, so an
// unchanged program gives an equal string, which Notify relies on. Where a lookup is tested for
// null, its line is left out or its value stays empty, and the report goes on.
std::string TestProbe::state() {
  MainFrame *f = MainFrame::get();
  std::ostringstream o;
  if (!f) return "frame=none\n";
  wxRect r = f->GetScreenRect();
  o << "frame=" << r.x << " " << r.y << " " << r.width << " " << r.height << " " << (f->IsShown() ? 1 : 0) << "\n";
  o << "panes=";
  for (int id : {ids::PaneEntity, ids::PaneRun, ids::PaneInfo, ids::PaneForm, ids::PaneProperties, ids::PanePalette})
    o << id << ":" << (f->paneShown(id) ? 1 : 0) << " ";
  o << "\n";
  // the auto-hide mode, collapsed, the run pane's and the strip's screen rectangles (empty when hidden)
  o << "autohide=" << (f->autoHide().mode() ? 1 : 0) << " " << (f->autoHide().collapsed() ? 1 : 0);
  for (wxWindow *w : {static_cast<wxWindow *>(f->runPane()), static_cast<wxWindow *>(f->runPaneStrip())}) {
    wxRect r = w->IsShownOnScreen() ? w->GetScreenRect() : wxRect();
    o << " | " << r.x << " " << r.y << " " << r.width << " " << r.height;
  }
  o << "\n";
  int bars = 0;
  for (const char *n : {"NavigationToolbar", "ToolsToolbar", "ExecutionToolbar"})
    if (f->panes().GetPane(n).IsShown()) ++bars;
  o << "toolbars=" << bars << "\n";
  // the execution toolbar's buttons by their labels
  o << "exectools=";
  // An unknown pane name yields a pane with a null window, on which dynamic_cast gives null; the
  // list is then empty but its key is still written.
  if (auto *tb = dynamic_cast<wxAuiToolBar *>(f->panes().GetPane("ExecutionToolbar").window))
    for (size_t k = 0; k < tb->GetToolCount(); ++k)
      if (wxAuiToolBarItem *t = tb->FindToolByIndex(int(k)))
        if (t->GetKind() != wxITEM_SEPARATOR) o << oneLine(t->GetLabel()) << "|";
  o << "\n";
  // whether the Wizards button takes a click (its update rule's answer)
  if (auto *tb = dynamic_cast<wxAuiToolBar *>(f->panes().GetPane("ExecutionToolbar").window))
    if (tb->FindTool(ids::WizardMore)) o << "wizardtool=" << (tb->GetToolEnabled(ids::WizardMore) ? 1 : 0) << "\n";
  // whether the Paste button takes a click (its update rule's answer)
  if (auto *tb = dynamic_cast<wxAuiToolBar *>(f->panes().GetPane("NavigationToolbar").window))
    if (tb->FindTool(ids::EditPaste)) o << "pastetool=" << (tb->GetToolEnabled(ids::EditPaste) ? 1 : 0) << "\n";
  wxStatusBar *sb = f->GetStatusBar();
  o << "statusfields=" << (sb ? sb->GetFieldsCount() : 0) << "\n";
  o << "status=";
  for (int i = 0; sb && i < sb->GetFieldsCount(); ++i) o << oneLine(sb->GetStatusText(i)) << "|";
  o << "\n";
  // each status field's width and the width of its text
  o << "statusroom=";
  for (int i = 0; sb && i < sb->GetFieldsCount(); ++i)
    o << sb->GetStatusWidth(i) << ":" << sb->GetTextExtent(sb->GetStatusText(i)).x << "|";
  o << "\n";
  o << "menus=" << f->menuKind() << "\n";
  if (wxMenuItem *item = f->GetMenuBar() ? f->GetMenuBar()->FindItem(ids::ViewLineNumbers) : nullptr)
    o << "linenumbersmenu=" << (item->IsChecked() ? 1 : 0) << "\n";
  o << "docs=" << f->docBook()->GetPageCount() << "\n";
  // each document page's screen rectangle while it is on the screen (else empty)
  o << "docrects=";
  for (size_t k = 0; k < f->docBook()->GetPageCount(); ++k) {
    wxWindow *w = f->docBook()->GetPage(k);
    // A page behind the selected tab is not on the screen and gives 0 0 0 0, so the entries keep
    // the order of the pages and the test can tell which one shows.
    wxRect r = w->IsShownOnScreen() ? w->GetScreenRect() : wxRect();
    o << r.x << " " << r.y << " " << r.width << " " << r.height << "|";
  }
  o << "\n";
  if (RunPane *rp = f->runPane()) {
    o << "runtab=" << rp->tabText(rp->selectedTab()) << "\n";
    o << "outputsel=" << oneLine(rp->output()->GetSelectedText()) << "\n";
    for (size_t i = 0; i < rp->tabBar()->GetPageCount(); ++i)
      if (rp->tabBar()->GetPageText(i) == "Matrix") o << matrixPagesTestState(rp->tabBar()->GetPage(i));
      else if (rp->tabBar()->GetPageText(i) == "Solutions") o << solutionsPageTestState(rp->tabBar()->GetPage(i));
      else if (rp->tabBar()->GetPageText(i) == "IIS") o << iisPageTestState(rp->tabBar()->GetPage(i));
    if (BbTreePage *bb = rp->bbTreePage()) o << bb->testState();
  }
  // the info pane's search list: its line count and first line
  if (InfoPaneWindow *ip = f->infoPane()) {
    wxListBox *sl = ip->searchList();
    o << "searchlist=" << sl->GetCount() << " " << (sl->GetCount() ? oneLine(sl->GetString(0)) : std::string()) << "\n";
  }
  if (MatrixThumbnailWindow *t = f->matrixThumbnail()) o << t->testState();
  o << "matrix=" << matrixResults().snapshot.columns.size() << " " << matrixResults().iis.count() << " "
    << (matrixOptimiseRunning() ? 1 : 0) << "\n";
  o << "buildlast=" << oneLine(f->lastBuildMessage()) << "\n";
  o << matrixDialogTestState();
  if (EditorCtrl *e = f->activeEditor()) {
    int pos = e->GetCurrentPos(), line = e->LineFromPosition(pos);
    o << "active=" << e->path() << "\n";
    o << "tab=" << oneLine(f->docBook()->GetPageText(f->docBook()->GetSelection())) << "\n";
    o << "modified=" << (e->GetModify() ? 1 : 0) << "\n";
    o << "language=" << e->languageName() << "\n";
    // Line and column count from 0, and GetColumn widens tabs: after one leading tab of width 4 on
    // the second line this reads 1 4.
    o << "caret=" << line << " " << e->GetColumn(pos) << "\n";
    o << "highlightline=" << e->highlightedLine() << "\n";
    o << "lines=" << e->GetLineCount() << "\n";
    o << "curline=" << e->lineText(line) << "\n";
    o << "seltext=" << oneLine(e->GetSelectedText()) << "\n";
    o << "focus=" << (wxWindow::FindFocus() == e ? 1 : 0) << "\n";
    o << "menu=" << oneLine(e->openMenuItems()) << "\n";
    o << "linenumbers=" << (e->GetMarginWidth(0) > 0 ? 1 : 0) << "\n";
    o << "procedures=";
    for (const ProcedureInfo &p : editorAnalysis().procedures)
      o << p.name << ":" << p.firstLine << "-" << p.lastLine << ":" << p.file << "|";
    o << "\n";
    o << "breakpoints=";
    // A line counts if either bit is set, so a conditional breakpoint is listed here and again,
    // with its text, under conditions.
    for (int l = 0; l < e->GetLineCount(); ++l)
      if (e->markerByte(l) & (MarkBreakpoint | MarkCondition)) o << l << " ";
    o << "\n";
    // the conditional ones with their condition texts (fields apart by "^")
    o << "conditions=";
    for (int l = 0; l < e->GetLineCount(); ++l)
      if (e->markerByte(l) & MarkCondition) {
        std::string t = e->lineCondition(l);
        std::replace(t.begin(), t.end(), '\x01', '^');
        o << l << ":" << t << "|";
      }
    o << "\n";
    wxPoint c = e->ClientToScreen(wxPoint(0, 0));
    wxSize cs = e->GetClientSize();
    o << "editor=" << c.x << " " << c.y << " " << cs.x << " " << cs.y << "\n";
    o << "keyword=" << tokenRect(e, TokKeyword) << "\n";
    o << "comment=" << tokenRect(e, TokComment) << "\n";
    // The point is the start of the caret's line, not the caret: a caret at column 20 gives the
    // same x as one at column 0.
    wxPoint lp = e->ClientToScreen(e->PointFromPosition(e->PositionFromLine(line)));
    o << "caretxy=" << lp.x << " " << lp.y << " " << e->TextHeight(line) << "\n";
    o << assistTestState(e);
    o << editorSettingsTestState(e);
  }
  {
    const OpenBox *box = Dialogs::openBox();
    o << "box=" << (box ? oneLine(wxString::FromUTF8(box->text.c_str())) : std::string()) << "\n";
    o << "boxparent=" << (box ? box->parent : std::string()) << "\n";
    o << "boxkind=" << (box ? std::to_string(box->kind) : std::string()) << "\n";
  }
  o << "dialogs=";
  // wxTopLevelWindows holds the main frame as well, which is left out here; the other shown
  // top-level windows count as dialogs, whatever their class.
  for (wxWindow *w : wxTopLevelWindows)
    if (w != f && w->IsShown()) o << oneLine(w->GetLabel()) << "|";
  o << "\n";
  // their sizes: title:width,height
  o << "dialogsizes=";
  for (wxWindow *w : wxTopLevelWindows)
    if (w != f && w->IsShown()) o << oneLine(w->GetLabel()) << ":" << w->GetSize().x << "," << w->GetSize().y << "|";
  o << "\n";
  // the static texts of the shown dialogs
  o << "dialogtexts=";
  for (wxWindow *w : wxTopLevelWindows)
    if (w != f && w->IsShown()) {
      // A lambda cannot name itself, so it is held in a std::function and captured by reference;
      // the walk then reaches static texts nested at any depth, such as those inside panels.
      std::function<void(wxWindow *)> walk = [&](wxWindow *p) {
        for (wxWindow *c : p->GetChildren()) {
          if (auto *t = wxDynamicCast(c, wxStaticText)) o << oneLine(t->GetLabel()) << "|";
          walk(c);
        }
      };
      walk(w);
    }
  o << "\n";
  // the static texts of the shown dialogs narrower than their widest line:
  // label:shown width:text width
  o << "dialogcuts=";
  for (wxWindow *w : wxTopLevelWindows)
    if (w != f && w->IsShown()) {
      std::function<void(wxWindow *)> walk = [&](wxWindow *p) {
        for (wxWindow *c : p->GetChildren()) {
          if (auto *t = wxDynamicCast(c, wxStaticText)) {
            int widest = 0;
            // GetLabelText drops the mnemonic marks, which take no room, and the '\0' escape turns
            // off wxSplit's backslash handling. Lines of 40 and 95 pixels in a control 80 wide
            // give widest 95, and so the entry label:80:95.
            for (const wxString &l : wxSplit(t->GetLabelText(), '\n', '\0'))
              widest = std::max(widest, t->GetTextExtent(l).x);
            if (t->IsShownOnScreen() && t->GetSize().x < widest)
              o << oneLine(t->GetLabel()) << ":" << t->GetSize().x << ":" << widest << "|";
          }
          walk(c);
        }
      };
      walk(w);
    }
  o << "\n";
  // the check boxes of the shown dialogs: label:x,y,w,h,checked,enabled
  o << "dialogchecks=";
  for (wxWindow *w : wxTopLevelWindows)
    if (w != f && w->IsShown()) {
      std::function<void(wxWindow *)> walk = [&](wxWindow *p) {
        for (wxWindow *c : p->GetChildren()) {
          if (auto *box = wxDynamicCast(c, wxCheckBox)) {
            wxRect br = box->GetScreenRect();
            o << oneLine(box->GetLabel()) << ":" << br.x << "," << br.y << "," << br.width << "," << br.height
              << "," << (box->GetValue() ? 1 : 0) << "," << (box->IsEnabled() ? 1 : 0) << "|";
          }
          walk(c);
        }
      };
      walk(w);
    }
  o << "\n";
  o << "find=" << (f->findDialogOpen() ? 1 : 0) << "\n";
  o << "filepreview=" << oneLine(toWx(shownPreview().substr(0, 200))) << "\n";
  if (wxWindow *rx = f->findRegexSwitch()) {
    wxPoint p = rx->GetScreenPosition();
    wxSize sz = rx->GetSize();
    auto *box = dynamic_cast<wxCheckBox *>(rx);
    o << "findregex=" << p.x << " " << p.y << " " << sz.x << " " << sz.y << " "
      << (box && box->GetValue() ? 1 : 0) << "\n";
  }
  if (wxWindow *ff = f->findField()) {
    wxPoint p = ff->GetScreenPosition();
    wxSize sz = ff->GetSize();
    o << "findfield=" << p.x << " " << p.y << " " << sz.x << " " << sz.y << "\n";
  }
  if (RunDriver *run = f->runDriver()) o << run->testState();
  if (WizardDriver *wiz = f->wizardDriver()) o << wiz->testState();
  if (EntitiesPane *ep = EntitiesPane::current()) o << ep->testState();
  if (ProjectPaneWindow *pp = f->projectPane()) o << pp->testState();
  o << moduleBrowserTestState();
  if (wxWindow *sb = wxWindow::FindWindowById(ids::SearchEdit, f)) {
    wxRect r = sb->GetScreenRect();
    auto *t = wxDynamicCast(sb, wxTextCtrl);
    o << "searchbox=" << r.x << " " << r.y << " " << r.width << " " << r.height << " "
      << oneLine(t ? t->GetValue() : wxString()) << "\n";
    o << "searchboxfocus=" << (wxWindow::FindFocus() == sb ? 1 : 0) << "\n";
  }
  if (wxAuiToolBar *nav = f->navigationBar()) {
    wxRect r = nav->GetToolRect(ids::HelpWebSite);
    // GetToolRect counts from the toolbar's own corner, so the place is turned into screen
    // coordinates while width and height carry over.
    wxPoint at = nav->ClientToScreen(r.GetPosition());
    o << "webtool=" << at.x << " " << at.y << " " << r.width << " " << r.height << "\n";
  }
  o << "printed=" << printed_ << "\n";
  o << "waitshown=" << waits_ << "\n";
  o << "goto=" << (f->gotoDialogOpen() ? 1 : 0) << "\n";
  o << "menuopen=" << (f->menuOpen() ? 1 : 0) << "\n";
  o << "textmenus=" << textMenusOpen() << "\n";
  o << "layout=" << oneLine(toWx(f->layoutText())) << "\n";
  o << "help=" << f->helpBooks().state() << "\n";
  o << "popup=";
  if (HtmlPopup *p = HtmlPopup::current()) {
    wxRect pr = p->GetScreenRect();
    o << pr.x << " " << pr.y << " " << pr.width << " " << pr.height << " " << (p->IsShown() ? 1 : 0);
  }
  o << "\n";
  // how far the pop-up's page reaches beyond its right edge
  o << "popupoverflow=" << (HtmlPopup::current() ? HtmlPopup::current()->pageOverflow() : 0) << "\n";
  wxRect lr = HtmlPopup::lastRect();
  o << "popuplast=" << lr.x << " " << lr.y << " " << lr.width << " " << lr.height << "\n";
  wxString tt;
  wxRect tr = textPopupRect(&tt);
  o << "textpopup=";
  if (!tr.IsEmpty()) o << tr.x << " " << tr.y << " " << tr.width << " " << tr.height << " " << oneLine(tt);
  o << "\n";
  o << "mru=";
  if (wxFileHistory *h = f->GetDocumentManager()->GetFileHistory())
    for (size_t i = 0; i < h->GetCount(); ++i) o << fromWx(h->GetHistoryFile(i)) << "|";
  o << "\n";
  return o.str();
}

void TestProbe::runCommand() {
  std::string cmdFile = path_ + ".cmd";
  FILE *fp = fopen(FromNlsString(cmdFile).c_str(), "r");
  if (!fp) return;
  // fgets keeps at most 255 characters, line end included. A longer command shows no line end
  // here, so it stays in its file and is not run.
  char line[256] = "";
  bool got = fgets(line, sizeof line, fp) != nullptr;
  fclose(fp);
  // the test writes its command in one write into a file it makes new: a
  // line without its end is still being written, and is read next time
  if (!got || !strchr(line, '\n')) return;
  // Removed before it is carried out, so a command runs once even if events handled during it lead
  // back to Notify. It is also gone when there is no main frame yet.
  remove(cmdFile.c_str());
  MainFrame *f = MainFrame::get();
  if (!got || !f) return;
  std::istringstream in(line);
  std::string what;
  in >> what;
  int x = 0, y = 0, w = 0, h = 0;
  // The numbers are read only after the name has matched, so a branch that does not apply leaves
  // the stream at the first argument for the next.
  if (what == "html" && (in >> x >> y >> w >> h)) {
    HtmlPopup *p = HtmlPopup::open(f, "Pop-up", "<html><body bgcolor=\"#ffffe0\"><h3>Pop-up</h3>"
                                   "<p>An <b>HTML</b> pop-up.</p></body></html>", wxRect(x, y, w, h));
    p->startPopupTimer();
  } else if (what == "printbuild") {
    // the info pane's "Build" list printed to the PDF file named
    std::string path;
    in >> path;
    ListPrintJob job;
    job.title = "Build";
    job.documentTitle = "Build";
    job.columns.push_back({"Message", AlignLeft, 100});
    if (wxListBox *b = f->buildList())
      for (unsigned i = 0; i < b->GetCount(); ++i) job.rows.push_back({fromWx(b->GetString(i))});
    // Kept for the state's printed= line: the result as a number, then the path. Without a build
    // list the job has its column but no rows.
    printed_ = std::to_string(printListToPdf(job, path)) + " " + path;
  } else if (what == "text" && (in >> x >> y)) {
    showTextPopup(f, "This is the Output window. Text written out in Vorla or by the Optimizer appears here.",
                  wxPoint(x, y));
  } else if (what == "skeleton") {
    // the GUI builder's request: "skeleton TARGET NAME" (the target may be "-- Create a new file --")
    std::string rest, target, name;
    std::getline(in, rest);
    // The target may hold blanks but the name may not, so the cut is at the last blank: "My
    // file.vrl Main" gives the target "My file.vrl" and the name "Main".
    size_t cut = rest.find_last_of(' ');
    if (cut != std::string::npos) {
      target = rest.substr(0, cut);
      name = rest.substr(cut + 1);
      while (!target.empty() && target.front() == ' ') target.erase(0, 1);
      while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
      // Runs from the frame's event handling after this call has returned; the strings are
      // captured by value because the locals are gone by then.
      f->CallAfter([f, target, name] { insertProcedureSkeleton(f, target, name); });
    }
  } else if (what == "toolkitcheck") {
    // a failed toolkit check, as the toolkit reports its own
    wxFAIL_MSG("a check failed on the test's request");
  } else if (what == "neos") {
    // The frame's queue takes ownership of the event and deletes it after handling, so it must
    // come from new and not be touched here afterwards. The command then acts like a menu choice.
    wxQueueEvent(f, new wxCommandEvent(wxEVT_MENU, ids::Neos));
  }
}

// A command runs before the state is taken, so what it does at once shows in the same write; work
// put off to the event queue shows at a later call.
void TestProbe::Notify() {
  runCommand();
  std::string s = state();
  if (s == last_) return;
  last_ = s;
  /* whole, so that the test never reads half a state */
  replaceFile(path_, s);
}

} // namespace qen
