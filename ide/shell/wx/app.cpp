/*
** The program qen: the application object. Start-up brings up the editor
** language, the document manager with the one document template, the main
** frame with the layout kept from the last run, and opens the model named on
** the command line; shut-down deletes the document manager after the frame.
*/
#include <cstdlib>
#include <memory>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/docview.h>

#include "document.h"
#include "editor.h"
#include "main_frame.h"
#include "settings_bridge.h"
#include "test_probe.h"

namespace qen {

/* A path from the command line loses its quotes only when it has them. */
std::string unquoteArgument(const std::string &arg) {
  if (arg.size() >= 2 && arg.front() == '"' && arg.back() == '"') return arg.substr(1, arg.size() - 2);
  return arg;
}

class QenApp : public wxApp {
public:
  bool OnInit() override;
  int OnExit() override;

private:
  std::unique_ptr<QenDocManager> docs_;
  std::unique_ptr<TestProbe> probe_;
};

bool QenApp::OnInit() {
  SetAppName("qen");
  SetAppDisplayName("Tarnel-QEN");
  docs_.reset(new QenDocManager);
  new wxDocTemplate(docs_.get(), "Vorla Files", "*.vrl", "", "vrl", "VorlaDocument",
                    "Tarnel-QEN Vorla Document", wxCLASSINFO(QenDocument), wxCLASSINFO(QenView));
  settings::loadRecentFiles(docs_->GetFileHistory());

  auto *frame = new MainFrame(docs_.get(), vorlaLanguage(std::string()));
  std::string layout = settings::loadLayout();
  if (layout.empty() || !frame->applyLayout(layout)) {
    // the built-in layout fills the display's work area
    wxRect area = wxDisplay(0u).GetClientArea();
    frame->SetSize(area);
  }
  SetTopWindow(frame);
  frame->Show();
  if (const char *state = getenv("QEN_TEST_STATE"))
    if (*state) {
      probe_.reset(new TestProbe(state));
      probe_->Start(100);
    }

  if (argc >= 2) {
    std::string arg = fromWx(argv[1]);
    if (arg == "-58093") {
      frame->showMessageBox("Tarnel-QEN will now run in a special debug mode.\n\n"
                            "Exceptions from Vorla/Optimizer will not be trapped by QEN.",
                            BoxInfo, ButtonsOk);
    } else if (!arg.empty()) {
      docs_->CreateDocument(toWx(unquoteArgument(arg)), wxDOC_SILENT);
    }
  }
  return true;
}

int QenApp::OnExit() {
  if (probe_) probe_->Stop();
  probe_.reset();
  docs_.reset();
  return wxApp::OnExit();
}

} // namespace qen

wxIMPLEMENT_APP(qen::QenApp);
