/*
** The editor's analysis of the model being edited: the whole editor text
** is compiled from memory, once in the information mode (the identifier
** descriptions, record types and record-valued identifiers, read by
** ModelAnalysis) and once into a compiled model in memory that is loaded
** and inspected for its subroutines and the lines their bodies occupy.
**
** Nothing is saved and no message is shown: the information compile's
** messages are not identifiers, the procedure compile's go to "null:".
** Both refuse while a model executes (analysisAllowed): the process-wide
** streams belong to the run then. Runs on the GUI thread.
*/
#ifndef QEN_RUN_EDITOR_ANALYSIS_H
#define QEN_RUN_EDITOR_ANALYSIS_H

#include <string>
#include <vector>

#include "analysis.h"
#include "model_info.h"
#include "symbol_tips.h"

struct TRNMmodel;

namespace qen {

struct RunContext;

class EditorAnalysis {
public:
  /* the copy of the analysed editor text and the path analysed last */
  std::string text;
  std::string analysedFile;
  ModelAnalysis model;                  /* descriptions, record types and fields */
  std::vector<ProcedureInfo> procedures; /* in the loaded model's identifier order */
  int lineCount = 0;                    /* the text's line count at the last procedure list */
  size_t lastBufferSize = 0;            /* the compiled model's buffer at the last list */

  /* Copies the text and runs both refreshes (identifiers, then procedures):
     false with *why set when the analysis is refused now. */
  bool analyse(const RunContext &rc, const std::string &editorText, const std::string &path,
               std::string *why = nullptr);
  /* The editor's activation of a view: analyses only when path differs
     from the path analysed last (which then takes it). */
  bool analyseOnActivate(const RunContext &rc, const std::string &editorText,
                         const std::string &path, std::string *why = nullptr);

  /* The information compile: rebuilds model's three maps from text. */
  bool refreshIdentifierInfo(const RunContext &rc, std::string *why = nullptr);
  /* The compile to memory and load: rebuilds procedures; a text that does
     not compile or load leaves them as they were (false). */
  bool refreshProcedureList(const RunContext &rc, std::string *why = nullptr);

  /* The description of a model identifier, an uncomputed one resolved
     from the declaration line of text and stored back. */
  std::string description(const std::string &name) {
    return resolveDescription(model.symbols, name, text);
  }
};

/* What the symbol tips read of the run context's loaded model: inspectable
   while a model is loaded and not running (or stopped in the debugger); the
   type words of identifiers and the names of types. The type text and the
   value text are left to the value formatter (empty here). */
ModelLookup modelLookup(const RunContext &rc);
/* the same of a model that nothing runs (null: nothing to inspect) */
ModelLookup modelLookup(TRNMmodel *model);

} // namespace qen

#endif
