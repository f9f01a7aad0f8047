/*
** The strategy editors of the matrix optimisation dialog, without the
** toolkit: the "Special1" language that colours the optimizer's control
** names (the kept integer and double controls), the style runs of a text in
** it, the control list box's names, the word under the mouse and its hover
** description (the description of "trns_" and the word, read from the
** optimizer module's own control table), the hover state (the last word
** shown, a pop-up shown or hidden), the case normalisation of control
** names as they are typed and the dialog's context help texts.
*/
#ifndef QEN_RUN_STRATEGY_EDITOR_H
#define QEN_RUN_STRATEGY_EDITOR_H

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lexer.h"
#include "startup.h"

namespace qen {

/* The kept controls of the optimizer library, loaded once. */
const OptimizerControlList &strategyControls();
/* The "Special1" language over those names, and its lexer. */
const LanguageDef &strategyLanguage();
const Lexer &strategyLexer();

/* A run of bytes of one token class; the runs of a text cover it whole,
   in order, and two neighbouring runs differ in class. */
struct StyleRun {
  size_t start = 0, length = 0;
  unsigned char cls = TokText;
};
/* state: the lexer state at the text's start; *endState (when given) gets
   the state at its end. */
std::vector<StyleRun> strategyStyleRuns(const Lexer &lexer, const std::string &text,
                                        int state = LexNormal, int *endState = nullptr);

/* The names of the control list box: integer controls, then double ones,
   sorted as a sorted list box keeps them (byte order), without repeats. */
std::vector<std::string> strategyControlNames(const OptimizerControlList &controls);

/* Case normalisation: a word that names a kept control in any case, in
   the control's own (upper) case; any other word as it is. */
std::string normaliseControlCase(const std::string &word);

/* The word (letters, digits, '_') at a column of a line: false when the
   column is at or past the line's end or no word is there. */
bool strategyWordAt(const std::string &line, int column, std::string *word);

/* The optimizer module's control table as the hover descriptions read it:
   the module's names ("trns_..." -> the control tag) and each control's help
   (upper-case name without its prefix -> type and access), read from the
   module's parameter enumeration. Empty when the module cannot be loaded. */
struct ModuleControlTable {
  std::map<std::string, std::string> symbols, help;
  bool loaded = false;
};
/* reads the table of the named module (default: the optimizer module); the
   runtime must be initialised */
ModuleControlTable loadModuleControlTable(const char *module = "vltrns");
/* the control help of a parameter type word of the runtime's enumeration */
std::string controlTypeHelp(int typeWord);

/* The description of a word of a strategy: the symbol tooltip of "trns_"
   and the word; empty when the word names no control of the table. */
std::string strategyWordDescription(const std::string &word, const ModuleControlTable &table);

/* The hover state shared by the five editors: the last word shown. */
struct StrategyHover {
  enum Action { Keep, Show, Hide };
  std::string lastWord;
  /* a hover notification: beforeLineEnd tells whether the mouse's column
     lies before its line's end, word is the word there (may be empty),
     flags the notification's flag word. Show: *text is the description to
     show near the mouse. */
  Action hover(bool beforeLineEnd, const std::string &word, int flags,
               const std::function<std::string(const std::string &)> &describe, std::string *text);
};

/* The dialog's context help text of a control id; empty for any other. */
std::string matrixDialogHelp(int controlId);

/* What F1 on a control of the dialog does: on the control-name list (1357)
   with a name selected, that name is looked up as a keyword in the main
   help book first (lookUp); then the control's help text pops up (empty:
   nothing pops up). */
struct MatrixDialogHelpRequest {
  std::string keyword;
  bool lookUp = false;
  std::string text;
};
MatrixDialogHelpRequest matrixDialogHelpRequest(int controlId, const std::string &selectedName);

} // namespace qen

#endif
