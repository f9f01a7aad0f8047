/*
** The editor's printout (the editor control lays out and draws each page
** on the print DC), the session's page set-up, the print dialog's run and
** the HTML export's file dialog.
*/
#include "printing.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/printdlg.h>
#include <wx/stc/stc.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "editor.h"
#include "file_replace.h"
#include "html_export.h"
#include "dialogs.h"

namespace qen {

namespace {

/* The editor's text on pages: the margins of the page set-up, the pages'
   starting positions found by the control's own layout. */
class EditorPrintout : public wxPrintout {
public:
  /* the text from position from to position to (-1: the end) */
  EditorPrintout(wxStyledTextCtrl *editor, const wxString &title, int from = 0, int to = -1)
      : wxPrintout(title), ed_(editor), from_(from), to_(to) {}

  void OnPreparePrinting() override {
    wxDC *dc = GetDC();
    if (!dc) return;
    layout(dc);
    starts_.clear();
    int pos = from_, length = end();
    do {
      starts_.push_back(pos);
      int next = ed_->FormatRange(false, pos, length, dc, dc, printRect_, pageRect_);
      if (next <= pos) break; /* nothing fits: stop rather than loop */
      pos = next;
    } while (pos < length);
  }
  bool HasPage(int page) override { return page >= 1 && page <= int(starts_.size()); }
  void GetPageInfo(int *minPage, int *maxPage, int *from, int *to) override {
    *minPage = *from = 1;
    *maxPage = *to = std::max(1, int(starts_.size()));
  }
  bool OnPrintPage(int page) override {
    wxDC *dc = GetDC();
    if (!dc || !HasPage(page)) return false;
    layout(dc);
    ed_->FormatRange(true, starts_[size_t(page - 1)], end(), dc, dc, printRect_, pageRect_);
    return true;
  }

private:
  /* The page in the screen's units (the control lays out in them), the DC
     scaled to match, the print rectangle inside the set-up's margins. */
  void layout(wxDC *dc) {
    int scrX = 0, scrY = 0, prtX = 0, prtY = 0, pageW = 0, pageH = 0, mmW = 0, mmH = 0;
    GetPPIScreen(&scrX, &scrY);
    if (scrX <= 0 || scrY <= 0) scrX = scrY = 96;
    GetPPIPrinter(&prtX, &prtY);
    if (prtX <= 0 || prtY <= 0) { prtX = scrX; prtY = scrY; }
    GetPageSizePixels(&pageW, &pageH);
    GetPageSizeMM(&mmW, &mmH);
    wxSize dcSize = dc->GetSize();
    if (pageW > 0 && pageH > 0)
      dc->SetUserScale(double(prtX) * dcSize.x / (double(scrX) * pageW),
                       double(prtY) * dcSize.y / (double(scrY) * pageH));
    auto toScreen = [](int mm, int ppi) { return int(mm * ppi / 25.4 + 0.5); };
    pageRect_ = wxRect(0, 0, toScreen(mmW, scrX), toScreen(mmH, scrY));
    const wxPageSetupDialogData &setup = pageSetupData();
    wxPoint tl = setup.GetMarginTopLeft(), br = setup.GetMarginBottomRight();
    int left = toScreen(tl.x, scrX), top = toScreen(tl.y, scrY);
    int right = toScreen(br.x, scrX), bottom = toScreen(br.y, scrY);
    printRect_ = wxRect(left, top, std::max(1, pageRect_.width - left - right),
                        std::max(1, pageRect_.height - top - bottom));
  }

  int end() const { return to_ < 0 ? ed_->GetLength() : std::min(to_, ed_->GetLength()); }

  wxStyledTextCtrl *ed_;
  int from_, to_;
  std::vector<int> starts_;
  wxRect pageRect_, printRect_;
};

} // namespace

wxPageSetupDialogData &pageSetupData() {
  static wxPageSetupDialogData data = [] {
    wxPageSetupDialogData d;
    d.SetMarginTopLeft(wxPoint(15, 15));
    d.SetMarginBottomRight(wxPoint(15, 15));
    return d;
  }();
  return data;
}

void runPageSetup(wxWindow *parent) {
  wxPageSetupDialog dlg(parent, &pageSetupData());
  if (dlg.ShowModal() == wxID_OK) pageSetupData() = dlg.GetPageSetupDialogData();
}

bool printWithDialog(wxWindow *parent, wxPrintout &printout) {
  wxPrintDialogData data(pageSetupData().GetPrintData());
  wxPrinter printer(&data);
  if (printer.Print(parent, &printout, true)) {
    pageSetupData().SetPrintData(printer.GetPrintDialogData().GetPrintData());
    return true;
  }
  if (wxPrinter::GetLastError() == wxPRINTER_ERROR)
    Dialogs::showMessageBox(parent, "The print job could not be started.", BoxError, ButtonsOk, "Print");
  return false;
}

void printEditor(wxWindow *parent, wxStyledTextCtrl *editor, const wxString &title, bool selectionOnly) {
  int from = 0, to = -1;
  if (selectionOnly) {
    from = editor->GetSelectionStart();
    to = editor->GetSelectionEnd();
    if (from >= to) return;
  }
  /* the page shows the text as it is, not the caret line's colours */
  int caretLine = editor->GetCaretLineVisible();
  editor->SetCaretLineVisible(false);
  editor->SetPrintColourMode(wxSTC_PRINT_COLOURONWHITE);
  editor->SetPrintMagnification(-1);
  EditorPrintout printout(editor, title, from, to);
  printWithDialog(parent, printout);
  editor->SetCaretLineVisible(caretLine);
}

bool saveEditorAsHtml(wxWindow *parent, EditorCtrl *editor, const std::string &title) {
  wxFileDialog dlg(parent, "Save As HTML", "", wxFileName(wxString::FromUTF8(title)).GetName() + ".htm",
                   "HTML files (*.htm)|*.htm;*.html|All Files (*.*)|*", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dlg.ShowModal() != wxID_OK) return false;
  wxString path = dlg.GetPath();
  if (wxFileName(path).GetExt().empty()) path += ".htm";
  wxBusyCursor busy;
  wxCharBuffer raw = editor->GetTextRaw();
  std::string page = styledTextHtml(std::string(raw.data(), raw.length()), editor->lexer(), title);
  if (replaceFile(fromWx(path), page) == 0) return true;
  Dialogs::showMessageBox(parent, "Could not write the file \"" + fromWx(path) + "\".", BoxError, ButtonsOk, "Save As HTML");
  return false;
}

} // namespace qen
