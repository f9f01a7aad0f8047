/*
** The editor's knowledge of the analysed model that needs only its text:
** the declaration text of an identifier, the line range of a subroutine's
** body, the subroutine at a line, and the description lookup that fills
** a not-yet-computed description ("!@#") from the declaration text.
**
** The compiling half (the information compile and the in-memory compile
** and load that list the subroutines) is in ide/run/core/editor_analysis.*.
*/
#ifndef QEN_CORE_ANALYSIS_H
#define QEN_CORE_ANALYSIS_H

#include <map>
#include <string>
#include <vector>

namespace qen {

extern const char *const kUncomputedDescription; /* "!@#" */

/* One subroutine of the analysed model. */
struct ProcedureInfo {
  std::string name;
  std::string file;   /* the model file, or the included file it comes from */
  std::string header; /* the line that opens it, tabs as four blanks */
  int firstLine = 0;  /* 1-based */
  int lastLine = 0;   /* 1-based */
  bool isFunction = false;
};

/* The declaration text of name in text: the line that declares it is the
   first match of  [\r\n \t,]NAME(([ \t]*)|(,[,!a-zA-Z0-9_ \t]*))(:|=)[^\r\n]*[\r\n]
   and the result is what follows its first ":" or "=", left-trimmed of
   blanks and tabs, without the line end, tabs as blanks; empty when none
   matches. */
std::string findDeclarationText(const std::string &text, const std::string &name);

/* The lines of a text split at "\n" (a "\r" before it removed). */
std::vector<std::string> splitLines(const std::string &text);

/* Whether a line of 12..99 characters has a first blank-delimited word
   that, lower-cased, begins with "end-function" or "end-procedure". */
bool isSubroutineEndLine(const std::string &line, bool isFunction);
/* From the 0-based line from on, the first line of 12..99 characters whose
   first blank-delimited word, lower-cased, begins with "end-function" or
   "end-procedure"; -1 when none. */
int findSubroutineEnd(const std::vector<std::string> &lines, int from, bool isFunction);
/* From the 0-based line from down to line floor, the first line longer
   than 9 characters holding name (as written) and, lower-cased, "function"
   or "procedure"; -1 when none. */
int findSubroutineStart(const std::vector<std::string> &lines, int from,
                        const std::string &name, bool isFunction, int floor = 0);
/* A record for a subroutine whose location (0-based line) is known: false
   when its start or end line is not found (it is then skipped). The start
   is looked for only below the nearest end line of the same kind above the
   location (a subroutine holds no other). */
bool locateSubroutine(const std::vector<std::string> &lines, int locationLine,
                      ProcedureInfo *p);

/* The status bar's procedure pane: the header of the first procedure of the
   model at modelPath (its file name ends that path) enclosing the 0-based
   caret line; empty when none does. */
std::string procedureHeaderAt(const std::vector<ProcedureInfo> &procs, const std::string &modelPath,
                              int caretLine);
/* The model's text at modelPath gained change lines (lost, when negative)
   with the caret on caretLine (0-based) after the edit: each line number of
   the model's procedures at or after caretLine + 1 - change (1-based) moves
   by change, so that the ranges follow the text until the next analysis
   lists them afresh. */
void followLineCountChange(std::vector<ProcedureInfo> &procs, const std::string &modelPath, int caretLine,
                           int change);

/* The description of name in symbols: an uncomputed one is replaced by its
   declaration text in text and stored back. Empty when name is absent. */
std::string resolveDescription(std::map<std::string, std::string> &symbols,
                               const std::string &name, const std::string &text);

} // namespace qen

#endif
