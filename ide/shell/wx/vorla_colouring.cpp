/*
** The language's colouring of a styled-text control (vorla_colouring.h):
** the token classes' looks as styles, and the container lexer's styling of
** lines whose starting state is the end state of the line before.
*/
#include "vorla_colouring.h"

#include <string_view>
#include <vector>

namespace qen {

namespace {
const Lexer *registeredLexer = nullptr;
}  // namespace

const Lexer *modelLexer() { return registeredLexer; }
void setModelLexer(const Lexer *lexer) { registeredLexer = lexer; }

void applyVorlaStyles(wxStyledTextCtrl *c) {
  wxFont mono(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE).FaceName("DejaVu Sans Mono"));
  c->StyleSetFont(wxSTC_STYLE_DEFAULT, mono);
  c->StyleClearAll();
  for (int k = 0; k < TokClassCount; ++k) {
    const TokenLook &look = tokenLook(TokenClass(k));
    c->StyleSetForeground(k, wxColour(look.red, look.green, look.blue));
    c->StyleSetBold(k, look.bold);
  }
  c->SetLexer(wxSTC_LEX_CONTAINER);
}

// Styles from the start of a line whose starting state is the end state of
// the line before (kept as the line state) up to endPos.
void styleLines(wxStyledTextCtrl *c, const Lexer *lexer, int line, int endPos) {
  if (!lexer) {
    c->StartStyling(c->PositionFromLine(line));
    c->SetStyling(endPos - c->PositionFromLine(line), TokText);
    return;
  }
  int state = line > 0 ? c->GetLineState(line - 1) : LexNormal;
  int last = c->LineFromPosition(endPos);
  std::vector<unsigned char> classes;
  for (int l = line; l <= last && l < c->GetLineCount(); ++l) {
    int a = c->PositionFromLine(l), b = c->PositionFromLine(l + 1);
    if (l == c->GetLineCount() - 1) b = c->GetLength();
    wxCharBuffer raw = c->GetTextRangeRaw(a, b);
    std::string_view text(raw.data(), raw.length());
    state = lexer->classify(text, state, classes);
    c->StartStyling(a);
    size_t i = 0;
    while (i < classes.size()) {
      size_t j = i;
      while (j < classes.size() && classes[j] == classes[i]) ++j;
      c->SetStyling(static_cast<int>(j - i), classes[i] < TokClassCount ? int(classes[i]) : int(TokText));
      i = j;
    }
    int old = c->GetLineState(l);
    c->SetLineState(l, state);
    // a changed end state changes the lines below: style on until it settles
    if (l == last && old != state && l + 1 < c->GetLineCount()) ++last;
  }
}

void attachVorlaColouring(wxStyledTextCtrl *c, const Lexer *lexer) {
  applyVorlaStyles(c);
  c->Bind(wxEVT_STC_STYLENEEDED, [c, lexer](wxStyledTextEvent &e) {
    styleLines(c, lexer, c->LineFromPosition(c->GetEndStyled()), e.GetPosition());
  });
}

}  // namespace qen
