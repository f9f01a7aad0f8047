/*
** What a user of qen waits for in a model of 20 000 lines: the editor's
** analysis of the text (the information compile and the compile into
** memory with the listing of its procedures, as a model view gets the
** focus or is saved), and the time from a key pressed in the editor to the
** editor's repaint showing it: plain typing in the middle and at the end
** of the text, a line break, the "(" that opens a code tip, an argument
** typed under the tip, a "(!" that opens a comment over the rest of the
** text, and Ctrl+Space opening the completion list. The keys are real X
** key events (XTest, through wxUIActionSimulator) to the same editor
** control qen uses, with the core started as qen starts it.
**
** Prints medians and maxima in milliseconds, from the key's press and from
** its arrival in the program; the goal is under 1 s for the analysis and a
** repaint within a frame or two of a key's arrival. The same keys in a
** model of 6 lines come first: what the key simulator and the X server add
** to every key (about 70 ms on a virtual display) shows there. Needs a
** display: without one it runs itself under xvfb-run.
**
** What the editor does here has no outside program to compare with, so
** each figure is set against the simplest baseline in this process that
** does the same work without the editor's own layer:
**   - the keys: the same keys, at the same places of the same 20 000
**     lines, to a plain wxStyledTextCtrl of the same toolkit (no colouring,
**     no code tip, no completion), medians of the time in the program;
**   - the analysis: the compiler alone compiling the same text file to
**     file;
**   - the completion list: the control's own list of the same items.
** Printed as "... ours X ms  plain control Y ms  ratio R" (ours / baseline).
*/
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include "completion.h"
#include "editor.h"
#include "editor_analysis.h"
#include "editor_assist.h"
#include "run_context.h"
#include "startup.h"
#include "trnm_mc.h"

using namespace qen;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

/* A model of about 20 000 lines: records, declarations, procedures and
   functions with loops, calls and comments. Their "end-" lines start the
   line: the analysis lists only subroutines whose end line does. */
std::string bigModel(int *procedures) {
  std::string t = "model Big\n  uses \"vltrns\"\n\n  declarations\n"
                  "    Item = record\n      weight: real\n      name: string\n    end-record\n"
                  "    R = 1..50\n    stock: array(R) of real\n    items: array(R) of Item\n"
                  "    x: array(R) of mpvar\n    total: linctr\n  end-declarations\n\n";
  int n = 0;
  long lines = std::count(t.begin(), t.end(), '\n');
  while (lines < 20000 - 24) {
    std::string k = std::to_string(n);
    size_t from = t.size();
    t += "  ! step " + k + ": the stock after a delivery\n";
    t += "function level" + k + "(a: integer, b: real): real\n";
    t += "    declarations\n      s: real\n    end-declarations\n";
    t += "    s := 0\n    forall(i in R | i <= a) do\n      s := s + stock(i) * b\n    end-do\n";
    t += "    returned := s\nend-function\n\n";
    t += "procedure deliver" + k + "(q: real)\n    forall(i in R) stock(i) := stock(i) + q\n";
    t += "    items(1).weight := level" + k + "(3, q)\nend-procedure\n\n";
    n += 2;
    lines += std::count(t.begin() + static_cast<long>(from), t.end(), '\n');
  }
  t += "  forall(i in R) stock(i) := i\n  deliver0(1.5)\n  total := sum(i in R) x(i)\n"
       "  minimize(total)\n  writeln(level0(2, 1.0))\nend-model\n";
  *procedures = n;
  return t;
}

struct Stats {
  std::vector<double> v;
  void add(double x) { v.push_back(x); }
  double median() {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
  double max() { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
};

class BenchApp : public wxApp {
public:
  bool OnInit() override {
    StartupOptions opt;
    char dir[] = "/tmp/bench_editor_XXXXXX";
    if (!mkdtemp(dir)) return false;
    dir_ = dir;
    opt.settingsFile = dir_ + "/settings";
    startCore(core_, opt);
    setAssistSources({&core_.catalogue.symbolDescriptions, [this]() -> RunContext * { return &rc_; }});
    lexer_.reset(new Lexer(core_.vorla));
    frame_ = new wxFrame(nullptr, wxID_ANY, "bench_editor", wxPoint(0, 0), wxSize(1200, 900));
    editor_ = new EditorCtrl(frame_, lexer_.get());
    plain_ = new wxStyledTextCtrl(frame_, wxID_ANY, wxPoint(0, 0), wxSize(1200, 900));
    plain_->Hide();
    ed_ = editor_;
    path_ = dir_ + "/big.vrl";
    editor_->setPath(path_);
    text_ = bigModel(&procedures_);
    editor_->SetText("model Small\n  declarations\n    a: integer\n  end-declarations\n  a := 1\nend-model\n");
    for (wxStyledTextCtrl *c : {static_cast<wxStyledTextCtrl *>(editor_), plain_}) {
      c->Bind(wxEVT_STC_PAINTED, [this](wxStyledTextEvent &e) {
        e.Skip();
        if (waiting_ && changed_) painted_ = Clock::now(), waiting_ = false;
      });
      c->Bind(wxEVT_STC_MODIFIED, [this](wxStyledTextEvent &e) {
        e.Skip();
        changed_ = true;
      });
    }
    frame_->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent &e) {
      arrived_ = Clock::now();
      e.Skip();
    });
    frame_->Show();
    CallAfter([this] { run(); });
    return true;
  }
  int OnExit() override {
    stopCore(core_);
    unlink((dir_ + "/settings").c_str());
    rmdir(dir_.c_str());
    return 0;
  }

private:
  void settle(int millis) {
    auto end = Clock::now() + std::chrono::milliseconds(millis);
    while (Clock::now() < end) {
      wxEventLoopBase::GetActive()->YieldFor(wxEVT_CATEGORY_ALL);
      usleep(2000);
    }
  }

  /* one key: from its press to the end of the first repaint after the
     text (or the list) changed; -1 when no repaint came within 3 s. Also
     from the key's arrival in the program (inProgram_). */
  double key(int code, int modifiers = wxMOD_NONE, bool list = false, Stats *inProgram = nullptr) {
    settle(30);
    changed_ = false;
    waiting_ = true;
    Clock::time_point t0 = Clock::now();
    wxUIActionSimulator sim;
    sim.Char(code, modifiers);
    auto end = t0 + std::chrono::seconds(3);
    while (waiting_ && Clock::now() < end) {
      wxEventLoopBase::GetActive()->YieldFor(wxEVT_CATEGORY_ALL);
      // the list is a window of its own: done once it is open and the events
      // that show it were handled
      if (list && completionListOpen(editor_)) {
        wxEventLoopBase::GetActive()->YieldFor(wxEVT_CATEGORY_ALL);
        painted_ = Clock::now();
        waiting_ = false;
      }
    }
    if (waiting_) {
      waiting_ = false;
      return -1;
    }
    (inProgram ? *inProgram : inProgram_).add(ms(arrived_, painted_));
    return ms(t0, painted_);
  }

  void typeText(const std::string &s, Stats &st, Stats *inProgram = nullptr) {
    for (char c : s) st.add(key(static_cast<unsigned char>(c), wxMOD_NONE, false, inProgram));
  }

  void at(int line) {
    ed_->GotoLine(line);
    ed_->LineEnd();
    ed_->EnsureCaretVisible();
    ed_->SetFocus();
    settle(200);
  }

  /* the keys of one case: its line (unless quiet_) and its median time in
     the program kept in medians_ */
  void report(const char *what, Stats &st, Stats *inProgram = nullptr) {
    Stats &p = inProgram ? *inProgram : inProgram_;
    if (std::find(order_.begin(), order_.end(), what) == order_.end()) order_.push_back(what);
    medians_[what] = p.median();
    if (!quiet_)
      std::printf("%-42s median %6.1f ms, max %6.1f ms; in the program: median %5.1f ms, max %5.1f ms (%zu keys)\n",
                  what, st.median(), st.max(), p.median(), p.max(), st.v.size());
    p.v.clear();
  }

  /* the key cases in the long text of the control ed_ */
  void keyCases(int lines) {
    {
      Stats st;
      at(lines / 2);
      ed_->NewLine();
      settle(100);
      typeText("stock(3) := stock(2) + 1", st);
      report("typing in the middle", st);
    }
    {
      Stats st;
      at(lines - 3);
      typeText(" ! a note at the end", st);
      report("typing at the end", st);
    }
    {
      Stats st;
      at(lines / 3);
      for (int k = 0; k < 10; ++k) st.add(key(WXK_RETURN));
      report("line breaks", st);
    }
    {
      Stats tip, args, argsIn;
      for (int k = 0; k < 5; ++k) {
        at(lines / 2 + 10 * k);
        ed_->NewLine();
        settle(50);
        std::string name = "writeln(level" + std::to_string(2 * k);
        typeText(name, args, &argsIn);
        tip.add(key('('));
        typeText("3, 2.5)", args, &argsIn);
        typeText(")", args, &argsIn);
      }
      report("\"(\" opening the code tip", tip);
      report("typing a call (with the tip open)", args, &argsIn);
    }
    {
      Stats st;
      for (int k = 0; k < 5; ++k) {
        at(40);
        ed_->NewLine();
        settle(50);
        st.add(key('('));
        st.add(key('!'));
        ed_->Undo();
        ed_->Undo();
        ed_->Undo();
        settle(100);
      }
      report("\"(!\" opening a comment over the rest", st);
    }
  }

  /* the same key cases in a plain control of the toolkit holding the same
     text; then, per case, ours against it */
  void plainCases() {
    std::map<std::string, double> ours = medians_;
    medians_.clear();
    editor_->Hide();
    plain_->Show();
    plain_->SetText(wxString::FromUTF8(text_.data(), text_.size()));
    plain_->EmptyUndoBuffer();
    ed_ = plain_;
    quiet_ = true;
    settle(300);
    keyCases(plain_->GetLineCount());
    quiet_ = false;
    std::printf("the same keys in a plain wxStyledTextCtrl with the same text (medians in the program):\n");
    for (const std::string &what : order_) {
      auto it = ours.find(what), plain = medians_.find(what);
      if (it == ours.end() || plain == medians_.end()) continue;
      std::printf("  %-40s ours %6.1f ms  plain control %6.1f ms  ratio %.2f\n", what.c_str(), it->second,
                  plain->second, plain->second > 0 ? it->second / plain->second : 0.0);
    }
  }

  void run() {
    editor_->SetText(wxString::FromUTF8(text_.data(), text_.size()));
    int lines = editor_->GetLineCount();
    std::printf("model: %d lines, %d subroutines, %zu bytes\n", lines, procedures_, text_.size());

    // the analysis, as when the view gets the focus or is saved
    EditorAnalysis &a = editorAnalysis();
    Stats whole, info, procs;
    for (int k = 0; k < 5; ++k) {
      Clock::time_point t0 = Clock::now();
      bool ok = a.analyse(rc_, text_, path_);
      Clock::time_point t1 = Clock::now();
      if (!ok) {
        std::printf("analysis refused\n");
        break;
      }
      whole.add(ms(t0, t1));
      a.refreshIdentifierInfo(rc_);
      Clock::time_point t2 = Clock::now();
      a.refreshProcedureList(rc_);
      Clock::time_point t3 = Clock::now();
      info.add(ms(t1, t2));
      procs.add(ms(t2, t3));
    }
    std::printf("analysis: median %.1f ms, max %.1f ms (goal: under 1000 ms)\n", whole.median(), whole.max());
    std::printf("  information compile: median %.1f ms\n", info.median());
    std::printf("  compile to memory, load, subroutine lines: median %.1f ms\n", procs.median());
    {
      // the compiler's part: the same text compiled from a file to a file
      std::string src = dir_ + "/big.vrl", bim = dir_ + "/big.bim";
      if (FILE *f = std::fopen(src.c_str(), "wb")) {
        std::fwrite(text_.data(), 1, text_.size(), f);
        std::fclose(f);
        Stats c;
        for (int k = 0; k < 3; ++k) {
          Clock::time_point t0 = Clock::now();
          int r = TRNMcompmod("G", src.c_str(), bim.c_str(), nullptr);
          c.add(ms(t0, Clock::now()));
          if (r != 0) std::printf("  (the compile failed: %d)\n", r);
        }
        std::printf("  of which the compiler alone (file to file): median %.1f ms\n", c.median());
        std::printf("  %-40s ours %6.1f ms  compiler alone %6.1f ms  ratio %.2f\n", "analysis", whole.median(),
                    c.median(), c.median() > 0 ? whole.median() / c.median() : 0.0);
        unlink(src.c_str());
        unlink(bim.c_str());
      }
    }
    std::printf("  identifiers %zu, subroutines listed with their lines %zu (of %d)\n", a.model.symbols.size(),
                a.procedures.size(), procedures_);
    for (size_t k = 0; k < a.procedures.size() && k < 4; ++k)
      std::printf("    %s %d-%d\n", a.procedures[k].name.c_str(), a.procedures[k].firstLine, a.procedures[k].lastLine);

    // keys in the editor
    struct Case {
      const char *what;
      Stats st;
    };
    std::vector<Case> cases;
    {
      // the same keys in a model of 6 lines: what the toolkit and the X server take
      Stats st;
      at(4);
      typeText(" ! a note", st);
      report("typing in a model of 6 lines", st);
    }
    editor_->SetText(wxString::FromUTF8(text_.data(), text_.size()));
    editor_->EmptyUndoBuffer();
    lines = editor_->GetLineCount();
    settle(300);
    keyCases(lines);
    {
      Stats st;
      for (int k = 0; k < 5; ++k) {
        at(lines / 2);
        editor_->NewLine();
        settle(50);
        editor_->AddText("wri");
        settle(50);
        st.add(key(WXK_SPACE, wxMOD_CONTROL, true));
        closeCompletionList(editor_);
        editor_->Undo();
        editor_->Undo();
        settle(50);
      }
      report("Ctrl+Space opening the completion list", st);
      // for comparison: the editor control's own list of the same items
      std::vector<std::string> items = completionItems(core_.catalogue.symbolDescriptions, a.model.symbols);
      wxString list;
      for (const std::string &i : items) {
        if (!list.empty()) list += wxUniChar(0x1e);
        list += wxString::FromUTF8(i.data(), i.size());
      }
      Stats shown;
      for (int k = 0; k < 5; ++k) {
        Clock::time_point t0 = Clock::now();
        editor_->AutoCompShow(0, list);
        Clock::time_point t1 = Clock::now();
        editor_->AutoCompCancel();
        shown.add(ms(t0, t1));
        settle(50);
      }
      std::printf("  the control's own list of the same %zu items: median %.1f ms\n", items.size(),
                  shown.median());
      std::printf("  %-40s ours %6.1f ms  the control's list %6.1f ms  ratio %.2f\n", "completion list (in the program)",
                  medians_["Ctrl+Space opening the completion list"], shown.median(),
                  shown.median() > 0 ? medians_["Ctrl+Space opening the completion list"] / shown.median() : 0.0);
      medians_.erase("Ctrl+Space opening the completion list");
    }
    plainCases();
    frame_->Destroy();
  }

  CoreStartup core_;
  RunContext rc_;
  std::unique_ptr<Lexer> lexer_;
  wxFrame *frame_ = nullptr;
  EditorCtrl *editor_ = nullptr;
  wxStyledTextCtrl *plain_ = nullptr, *ed_ = nullptr;  // ed_: the control the keys go to
  std::map<std::string, double> medians_;              // per case, in the program
  std::vector<std::string> order_;                     // the cases in their order
  bool quiet_ = false;
  std::string dir_, path_, text_;
  int procedures_ = 0;
  bool waiting_ = false, changed_ = false;
  Clock::time_point painted_, arrived_;
  Stats inProgram_;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char **argv) {
  const char *display = getenv("DISPLAY");
  if ((!display || !*display) && !getenv("BENCH_EDITOR_NO_XVFB")) {
    // a virtual display of its own, once
    setenv("BENCH_EDITOR_NO_XVFB", "1", 1);
    std::vector<char *> args{const_cast<char *>("xvfb-run"), const_cast<char *>("-a"),
                             const_cast<char *>("-s"), const_cast<char *>("-screen 0 1600x1000x24")};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
    std::printf("bench_editor: no display and no xvfb-run: not run\n");
    return 0;
  }
  return wxEntry(argc, argv);
}
