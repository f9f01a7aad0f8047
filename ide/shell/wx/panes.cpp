#include "panes.h"

#include <wx/sizer.h>

#include "editor.h"

namespace qen {

RunPane::RunPane(wxWindow *parent) : wxPanel(parent, wxID_ANY) {
  book_ = new wxNotebook(this, wxID_ANY);
  out_ = new wxStyledTextCtrl(book_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
  out_->StyleSetFont(wxSTC_STYLE_DEFAULT,
                     wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE).FaceName("DejaVu Sans Mono")));
  out_->StyleClearAll();
  out_->SetCodePage(wxSTC_CP_UTF8);
  out_->SetMarginWidth(1, 0);
  out_->SetReadOnly(true);
  out_->SetWrapMode(wxSTC_WRAP_NONE);
  // the marker byte of an output line shows in the marker margin
  for (int bit = 0; bit < 8; ++bit) out_->MarkerDefine(bit, wxSTC_MARK_SMALLRECT, *wxBLACK, *wxBLUE);
  book_->AddPage(out_, "Output", true);
  auto *s = new wxBoxSizer(wxVERTICAL);
  s->Add(book_, 1, wxEXPAND);
  SetSizer(s);
}

int RunPane::outputLineCount() const { return out_->GetLineCount(); }

void RunPane::outputAppend(const std::string &text) {
  out_->SetReadOnly(false);
  out_->AppendTextRaw(text.data(), static_cast<int>(text.size()));
  out_->SetReadOnly(true);
}

void RunPane::outputMarkLine(int line, unsigned markerByte, int style) {
  if (line < 0 || line >= out_->GetLineCount()) return;
  for (int bit = 0; bit < 8; ++bit)
    if (markerByte & (1u << bit)) out_->MarkerAdd(line, bit);
  // the style code is the line's data, as the line state of the control
  out_->SetLineState(line, style);
}

void RunPane::outputScrollToEnd() {
  out_->ScrollToLine(out_->GetLineCount() - 1);
}

void RunPane::outputFindNext() {
  if (search_.empty()) return;
  out_->SetTargetStart(out_->GetSelectionEnd());
  out_->SetTargetEnd(out_->GetLength());
  out_->SetSearchFlags(0);
  if (out_->SearchInTarget(toWx(search_)) >= 0) {
    out_->SetSelection(out_->GetTargetStart(), out_->GetTargetEnd());
    out_->EnsureCaretVisible();
  }
}

void RunPane::refresh() {
  Refresh();
  Update();
}

} // namespace qen
