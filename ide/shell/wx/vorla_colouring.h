/*
** The language's colouring of a styled-text control: the font and the
** token classes' colours, and the container lexer's styling of lines as the
** control asks for it. One home for the editor views and every other
** control that shows model text (the wizard's preview, the stochastic
** dashboard's text view); it needs only the lexer of the core library, so a
** view can use it without the editor.
*/
#ifndef QEN_WX_VORLA_COLOURING_H
#define QEN_WX_VORLA_COLOURING_H

#include <wx/stc/stc.h>

#include "lexer.h"

namespace qen {

/* the font and the token classes' colours, the container lexer chosen */
void applyVorlaStyles(wxStyledTextCtrl *c);
/* the lines from a line on styled up to a position (lexer null: plain text) */
void styleLines(wxStyledTextCtrl *c, const Lexer *lexer, int line, int endPos);
/* both: the styles set and the control styled by the lexer as it asks */
void attachVorlaColouring(wxStyledTextCtrl *c, const Lexer *lexer);

/* The lexer of the model language the IDE registered at start-up (the main
   frame's), for views made apart from an editor; null before it is set. */
const Lexer *modelLexer();
void setModelLexer(const Lexer *lexer);

}  // namespace qen

#endif
