/*
 * Makes the modeless tool windows on first request and hands out the same ones until they are
 * released. attach has to come before any matrix text is asked for: a column or row is turned into
 * text over the attached frame and then passed to the text view. After releaseWindows such
 * requests do nothing until the next attach.
 */
#include "tool_dialogs.h"

#include "matrix_text.h"
#include "run_context.h"
#include "views/wx/matrix_window.h"
#include "views/wx/module_windows.h"
#include "views/wx/text_view_dialog.h"
#include "wizards/wx/wizard_dialogs.h"

namespace qen {

ToolDialogs &ToolDialogs::held() {
  static ToolDialogs holder;
  return holder;
}

/* At the process's end the windows are gone with the toolkit: one still
   held (an exit that never closed the frame) is left, not destroyed. */
ToolDialogs::~ToolDialogs() {
  (void)moduleWindows_.release();
  (void)wizards_.release();
}

void ToolDialogs::attach(wxWindow *frame, RunContext &rc) {
  frame_ = frame;
  rc_ = &rc;
}

TextViewDialog *ToolDialogs::textView() {
  if (!frame_ || !rc_) return nullptr;
  if (!textView_) {
    textView_ = new TextViewDialog(frame_, *rc_);
    // Destroy events of the dialog's child windows reach this handler too, so only the dialog's
    // own may clear the pointer. The next textView call then makes a new dialog.
    textView_->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent &e) {
      if (e.GetWindow() == textView_) textView_ = nullptr;
      e.Skip();
    });
  }
  return textView_;
}

// Both arguments matter only on the call that makes the object; later calls ignore them.
ModuleWindows &ToolDialogs::moduleWindows(wxWindow *frame, ModuleViews &views) {
  if (!moduleWindows_) moduleWindows_ = std::make_unique<ModuleWindows>(frame, views);
  return *moduleWindows_;
}

WizardDriver &ToolDialogs::wizards(MainFrame *frame) {
  if (!wizards_) wizards_ = std::make_unique<WizardDriver>(frame);
  return *wizards_;
}

void ToolDialogs::releaseWindows() {
  wizards_.reset();
  moduleWindows_.reset();
  textView_ = nullptr;   /* the frame destroys its child */
  frame_ = nullptr;
  rc_ = nullptr;
}

void ToolDialogs::showMatrixText(const std::string &text) {
  if (TextViewDialog *d = textView()) d->showText(text);
}

void ToolDialogs::showBuiltText(const std::function<std::string(const MatrixTextOptions &)> &build) {
  if (!frame_) return;
  showMatrixText(buildMatrixText(frame_, [&](const MatrixTextOptions &o) {
    // The options arrive const, so the run's tolerance goes into a copy.
    MatrixTextOptions shown = o;
    if (rc_) shown.zeroTolerance = rc_->zeroTolerance;
    return build(shown);
  }));
}

void ToolDialogs::buildColumnText(int column, void *problem) {
  // The qualifier picks the free function, which the member of the same name would otherwise hide.
  if (problem) showBuiltText([&](const MatrixTextOptions &o) { return qen::buildColumnText(problem, column, o); });
}

void ToolDialogs::buildRowText(int row, void *problem) {
  if (problem) showBuiltText([&](const MatrixTextOptions &o) { return qen::buildRowText(problem, row, o); });
}

} // namespace qen
