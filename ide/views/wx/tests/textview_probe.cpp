/*
** The entity text view on a real display, over a model of the test module
** "sptypes" stopped inside its run (where the module's values live) and
** the scripted stochastic module's scenarios: a real click on the line of
** a random parameter shows the distribution view (its texts and chart
** points, the view's place and colour probed in the screenshot); an
** array's table is titled with the recorded index-set names and "Copy CSV"
** puts the text on the clipboard under the format "Csv" alone.
** Screenshots go to the folder given as the first argument. Run under
** ide/shell/wx/tests/xvfb.sh.
*/
#include <fstream>
#include <functional>
#include <string>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/stc/stc.h>
#include <wx/utils.h>

#include "../../core/tests/sp_types_module.h"
#include "../../core/tests/stoch_module.h"
#include "chart_window.h"
#include "distribution_view.h"
#include "probe_util.h"
#include "run_context.h"
#include "text_view_dialog.h"
#include "trnm_mc.h"
#include "trnm_rt.h"
#include "vlintrospect.h"

using namespace qen;
using testing_stoch::Entity;
using testing_stoch::Module;

namespace {

const char *const kModel =
    "model tv\n"
    "uses \"sptypes\"\n"
    "declarations\n"
    "  S: set of string\n"
    "  xi: sprand\n"
    "  A: array(S, 1..2) of real\n"
    "end-declarations\n"
    "S := {\"s\"}\n"
    "A(\"s\", 1) := 1.5; A(\"s\", 2) := 2\n"
    "probe\n"
    "end-model\n";

class ProbeApp : public wxApp {
public:
  bool OnInit() override {
    if (argc < 2) return false;
    dir_ = argv[1].ToStdString();
    wxFileName::Mkdir(dir_, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxInitAllImageHandlers();
    if (TRNMinit() != 0 || TRNMregstatdso("sptypes", testing_sptypes::sptypes_init) != 0) return false;
    std::string src = dir_ + "/tv.vrl", bim = dir_ + "/tv.bim";
    std::ofstream(src, std::ios::binary) << kModel;
    if (TRNMcompmod("G", src.c_str(), bim.c_str(), nullptr) != 0) return false;
    model_ = TRNMloadmod(bim.c_str(), nullptr);
    if (!model_) return false;
    frame_ = new wxFrame(nullptr, wxID_ANY, "probe", wxPoint(0, 0), wxSize(300, 200));
    frame_->Show();
    CallAfter([this] { run(); });
    return true;
  }
  int OnRun() override {
    wxApp::OnRun();
    return checks_.failed == 0 && done_ ? 0 : 1;
  }

private:
  void pump(int ms) {
    for (int t = 0; t < ms; t += 20) {
      wxYield();
      wxMilliSleep(20);
    }
  }
  /* runs the event loop until cond holds or ms have passed; whether it holds */
  template <class F> bool pumpUntil(F cond, int ms) {
    for (int t = 0; t < ms; t += 20) {
      if (cond()) return true;
      wxYield();
      wxMilliSleep(20);
    }
    return cond();
  }
  std::string field(const std::string &state, const std::string &key) {
    size_t at = state.find(key + "=");
    if (at == std::string::npos) return std::string();
    at += key.size() + 1;
    return state.substr(at, state.find('\n', at) - at);
  }
  void run() {
    testing_sptypes::probe() = [this] { inRun(); };
    int exitcode = 0;
    checks_.check(TRNMrunmod(model_, &exitcode, "") == 0, "the model ran");
    testing_sptypes::probe() = nullptr;
    if (dialog_) dialog_->Destroy();
    TextViewDialog::sources() = TextViewSources();
    TRNMunloadmod(model_);
    done_ = true;
    checks_.close();
    frame_->Destroy();
    ExitMainLoop();
  }
  void inRun() {
    vlcell v;
    v.r = 0;
    TRNMfindident(model_, "xi", &v);
    module_.stages = {{{0, 1, {}}}, {{1, 0.25, {}}, {1, 0.25, {}}, {1, 0.25, {}}, {1, 0.25, {}}}};
    module_.randomRefs = {{}, {}};
    module_.entities[v.p] = Entity{0, 2, {1, 2, 2, 5}};
    tree_.update(module_.table(), 0);
    TextViewDialog::sources().scenarios = &tree_;
    TextViewDialog::sources().indexSetNames = [](const std::string &a) {
      return a == "A" ? std::vector<std::string>{"S", ""} : std::vector<std::string>();
    };
    rc_.model = model_;
    TextViewDialog *d = dialog_ = new TextViewDialog(frame_, rc_);
    d->SetSize(40, 40, 600, 500);
    d->showEntity("xi");
    pump(800);
    std::string s = d->testState();
    checks_.check(field(s, "textlines") == "1 data: 0", "one line, carrying its value: " + field(s, "textlines"));
    checks_.check(field(s, "distview").compare(0, 2, "0|") == 0, "no distribution before the click: " + field(s, "distview"));
    // a real click on the line, given again when a loaded display lost it
    const std::string distribution = "|xi|Min:     1.000000|Median:     2.000000|Max:     5.000000|Exp. value:     "
                                     "2.500000|1:0.25;2:0.75;5:1;|0.2 5.8";
    auto shown = [&] { return field(d->testState(), "distview").find(distribution) != std::string::npos; };
    for (int clicks = 0; clicks < 3 && !shown(); ++clicks) {
      probe::pointer(d->editor(), 40, 6, true);
      pumpUntil(shown, 10000);
    }
    s = d->testState();
    std::string view = field(s, "distview");
    checks_.check(view.find(distribution) != std::string::npos, "the distribution of xi: " + view);
    DistributionView *dv = d->distribution();
    // placed in the dialog's client area (the view is the dialog's child)
    wxPoint at = dv->GetPosition(), want(d->GetClientSize().x - 258, d->GetClientSize().y - 259);
    checks_.check(dv->GetParent() == d && dv->IsShownOnScreen() && dv->GetSize() == wxSize(240, 240) && at == want,
                  "240 by 240 at the client's right - 258, bottom - 259: at " + std::to_string(at.x) + "," +
                      std::to_string(at.y) + " for " + std::to_string(want.x) + "," + std::to_string(want.y));
    wxImage img = probe::shot(d, dir_ + "/distribution.png");
    std::string got;
    wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    checks_.check(probe::pixelIs(img, dv, 200, 60, face.Red(), face.Green(), face.Blue(), &got),
                  "the view's face over the editor: " + got);
    // its lowest part over the controls below the editor: the chart's frame
    // and axis, not the dialog's bottom row
    checks_.check(dv->GetRect().GetBottom() > d->editor()->GetParent()->GetRect().GetBottom(),
                  "the view reaches below the editor");
    // the chart's series (colour value 255) on the chart's lowest part
    int red = 0;
    wxPoint c = dv->chart()->GetScreenPosition();
    for (int y = 0; y < DistributionView::kChartHeight && img.IsOk(); ++y)
      for (int x = 0; x < 238; ++x) {
        int px = c.x + x, py = c.y + y;
        if (px < img.GetWidth() && py < img.GetHeight() && img.GetRed(px, py) == 255 &&
            img.GetGreen(px, py) == 0 && img.GetBlue(px, py) == 0)
          ++red;
      }
    checks_.check(red > 20, "the cumulative series drawn in red: " + std::to_string(red) + " pixels");

    // the text written again, then a new run started: the line's data
    // belongs to the earlier run state and shows nothing
    d->showEntity("xi");
    pump(300);
    rc_.runStartTick = 1234;
    probe::pointer(d->editor(), 40, 6, true);
    pump(600);
    checks_.check(field(d->testState(), "distview").compare(0, 2, "0|") == 0,
                  "no distribution from data of an earlier run: " + field(d->testState(), "distview"));
    rc_.runStartTick = 0;

    // an array: its table titled with the recorded names, copied as "Csv"
    d->showEntity("A");
    pump(500);
    checks_.check(field(d->testState(), "distview").compare(0, 2, "0|") == 0, "the view hidden with the new text");
    SortListCtrl *t = d->table();
    wxListItem col;
    col.SetMask(wxLIST_MASK_TEXT);
    std::string titles;
    for (int k = 1; k < t->GetColumnCount(); ++k) {
      t->GetColumn(k, col);
      titles += col.GetText().utf8_string() + ";";
    }
    checks_.check(titles == "S;???;A;", "the index columns' titles: " + titles);
    checks_.check(t->copyCsvToClipboard(), "copied");
    pump(300);
    bool csv = false, text = true;
    std::string data;
    if (wxTheClipboard->Open()) {
      csv = wxTheClipboard->IsSupported(wxDataFormat(kCsvFormat));
      text = wxTheClipboard->IsSupported(wxDataFormat(wxDF_TEXT)) ||
             wxTheClipboard->IsSupported(wxDataFormat(wxDF_UNICODETEXT));
      wxCustomDataObject o{wxDataFormat(kCsvFormat)};
      if (csv && wxTheClipboard->GetData(o)) data.assign(static_cast<const char *>(o.GetData()), o.GetSize());
      wxTheClipboard->Close();
    }
    checks_.check(csv && !text, "the clipboard holds the format \"Csv\" and no text format");
    std::string csvWant = "S,???,A\n\"s\",1,1.5\n\"s\",2,2";
    csvWant.push_back('\0');
    checks_.check(data == csvWant, "the CSV text with its zero byte: " + data);
    probe::shot(d, dir_ + "/table.png");
  }

  std::string dir_;
  TRNMmodel *model_ = nullptr;
  wxFrame *frame_ = nullptr;
  RunContext rc_;
  TextViewDialog *dialog_ = nullptr;
  Module module_;
  ScenarioTree tree_;
  probe::Checks checks_;
  bool done_ = false;
};

}  // namespace

wxIMPLEMENT_APP(ProbeApp);
