/*
** The program qen: the application object. Start-up brings up the editor
** language, the document manager with the document templates (models and other
** files; form files, which open in the studio), the main
** frame with the layout kept from the last run, and opens the model named on
** the command line; shut-down deletes the document manager after the frame.
*/
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/docview.h>
#include <wx/msgdlg.h>

#include "document.h"
#include "drawing_module.h"
#include "editor.h"
#include "editor_assist.h"
#include "form_document.h"
#include "tool_dialogs.h"
#include "main_frame.h"
#include "module_browser_window.h"
#include "run/wx/run_driver.h"
#include "popups.h"
#include "command_bars.h"
#include "settings_bridge.h"
#include "startup.h"
#include "test_probe.h"
#include "dialogs.h"
#include "nls_strings.h"

namespace qen {

namespace {
// A failed check inside the toolkit is written to standard error and the
// program goes on: the toolkit's own handler shows a box of its own or stops
// the program (it did during a drag), which would lose the user's unsaved
// models.
void logToolkitCheck(const wxString &file, int line, const wxString &func, const wxString &cond,
                     const wxString &msg) {
  fprintf(stderr, "qen: toolkit check failed: %s(%d) in %s(): %s: %s\n", file.utf8_str().data(), line,
          func.utf8_str().data(), cond.utf8_str().data(), msg.utf8_str().data());
}
} // namespace


class QenApp : public wxApp {
public:
  bool OnInit() override;
  int OnExit() override;

private:
  CoreStartup core_;
  bool coreStarted_ = false;
  std::unique_ptr<QenDocManager> docs_;
  std::unique_ptr<TestProbe> probe_;
};

bool QenApp::OnInit() {
  wxSetAssertHandler(logToolkitCheck);
  SetAppName("qen");
  SetAppDisplayName("Tarnel-QEN");
  // the tool dialogs' holder first: what its dialogs keep is there for the whole run
  ToolDialogs::held();
  // a fatal runtime error shows its box on the GUI thread, called from any thread
  FatalHooks hooks;
  hooks.onGuiThread = [] { return wxIsMainThread(); };
  hooks.showBox = [](const std::string &text) {
    auto show = [text] {
      if (MainFrame *f = MainFrame::get()) f->showMessageBox(text, BoxError, ButtonsOk);
      else Dialogs::showMessageBox(nullptr, text, BoxError, ButtonsOk);
    };
    if (wxIsMainThread()) {
      show();
      return;
    }
    std::promise<void> done;
    wxTheApp->CallAfter([&] {
      show();
      done.set_value();
    });
    done.get_future().wait();
  };
  setFatalHooks(hooks);

  // the splash (faded in) stays up while the lower layers start and the frame is built
  wxWindow *splash = showSplash();

  // the lower layers in their order, then the command line
  StartupOptions opt;
  // models run here draw into the run pane through the built-in drawing module
  opt.drawingInit = vlqen_static_init;
  for (int i = 1; i < argc; ++i) opt.args.push_back(fromWx(argv[i]));
  startCore(core_, opt);
  coreStarted_ = true;

  docs_.reset(new QenDocManager);
  new wxDocTemplate(docs_.get(), "Vorla Files", "*.vrl", "", "vrl", "VorlaDocument",
                    "Tarnel-QEN Vorla Document", wxCLASSINFO(QenDocument), wxCLASSINFO(QenView));
  // form files (".rsc") open in the studio
  studio::addFormTemplate(docs_.get());
  settings::loadRecentFiles(docs_->GetFileHistory());

  auto *frame = new MainFrame(docs_.get(), core_.vorla);
  if (frame->runDriver()) frame->runDriver()->setDebugMode(core_.debugMode);
  AboutTexts about;
  about.versionText = core_.versionText;
  about.runtimeVersion = core_.runtimeVersion;
  about.optimizerVersion = core_.optimizerVersion;
  about.copyrights = core_.catalogue.moduleCopyrightsText();
  frame->setAboutTexts(about);
  frame->setHelpFiles(core_.paths);
  // the editor's completion, code tips and hover texts: the catalogue and the loaded model
  setAssistSources({&core_.catalogue.symbolDescriptions, [frame]() -> RunContext * {
                      return frame->runDriver() ? &frame->runDriver()->runContext() : nullptr;
                    }});
  setModuleLoadErrors(&core_.catalogue.moduleLoadErrors);
  std::string layout = settings::loadLayout();
  if (layout.empty() || !frame->applyLayout(layout)) {
    // the built-in layout fills the display's work area
    wxRect area = wxDisplay(0u).GetClientArea();
    frame->SetSize(area);
  }
  // the toolbars as they were left the last time no document was open
  frame->applyCommandBarLayout(loadCommandBars(false));
  // the settings' auto-hide mode: on, the run pane starts collapsed
  frame->applyAutoHide(core_.settings);
  SetTopWindow(frame);
  frame->Show();
  fadeIn(frame, 100);
  frame->Update();
  splash->Destroy();
  if (const char *state = getenv("QEN_TEST_STATE"))
    if (*state) {
      probe_.reset(new TestProbe(ToNlsString(state)));
      probe_->Start(100);
    }

  // the start-up messages as boxes, in order; the compiler messages in the "Build" list
  for (const StartupMessage &m : core_.messages) frame->showMessageBox(m.text, m.kind, ButtonsOk);
  for (const std::string &line : core_.buildMessages) frame->writeBuildMessage(line);
  if (!core_.openPath.empty()) docs_->CreateDocument(toWx(core_.openPath), wxDOC_SILENT);
  return true;
}

int QenApp::OnExit() {
  if (probe_) probe_->Stop();
  probe_.reset();
  docs_.reset();
  if (coreStarted_) stopCore(core_);
  return wxApp::OnExit();
}

} // namespace qen

wxIMPLEMENT_APP(qen::QenApp);
