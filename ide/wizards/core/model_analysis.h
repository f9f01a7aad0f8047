/*
** The model analysis of the wizards: the model file of the active editor
** is compiled into a temporary file and loaded under a private model name;
** every public identifier is described by its type ("name :         array
** (S,T) of real") and filed into the lists of the wizard pages (data,
** sets, decision variables, constraints, index sets), with the index sets
** each array uses. The user's own compiled model ("<base>.bim") is never
** written, rebuilt or deleted by the analysis.
**
** The colours and order of the model-information list boxes that show
** these lists are here too (listItemColours, compareListItems).
*/
#ifndef QEN_WIZARDS_MODEL_ANALYSIS_H
#define QEN_WIZARDS_MODEL_ANALYSIS_H

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qen {

struct RunContext;

namespace wiz {

/* "name" + " :         " + type description */
extern const char *const kDescriptionSeparator;
extern const char *const kWizardModelName;      /* "modelcreatedbyQENwizard314159" */
extern const char *const kCouldNotCompileText; /* "Could not compile model" */

struct WizardModelInfo {
  std::vector<std::string> setNames, dataNames, variableNames, constraintNames, indexSetNames;
  std::vector<std::string> dataDescriptions, variableDescriptions, constraintDescriptions;
  /* identifier name -> the index sets of that array, in declaration order */
  std::map<std::string, std::vector<std::string>> indexMap;
  /* every name used as an index set (the "index-set name map") */
  std::set<std::string> indexSetNameSet;

  void clear();
  /* files one "name :         description" text */
  void addIdentifier(const std::string &description);
  /* sorts the eight wizard lists (the boxes show them sorted) */
  void sortLists();
  /* the index sets of name (empty when none) */
  const std::vector<std::string> *indexSetsOf(const std::string &name) const;
};

/* The type description of an identifier (kind bits 12-16 and element type
   bits 0-11 of its type word); arrays take the index text found in the
   blanked model text. */
std::string typeDescription(int typeWord, const std::string &name, const std::string &blankedText);
/* The index text of an array declaration of name in the blanked text
   ("S,T"), "" when none; dynamic selects the "dynamic array" form. A match
   that is the tail of a longer identifier is skipped. */
std::string arrayIndexText(const std::string &blankedText, const std::string &name, bool dynamic);
/* tabs, carriage returns and line feeds made blanks */
std::string blankedText(const std::string &text);

/* What the analysis reports: the build list's one line. */
using BuildMessageFn = std::function<void(const std::string &)>;

/* AnalyseActiveModel: clears info and, for a ".vrl" file, compiles it
   (options "g") into a temporary file, loads it under kWizardModelName,
   describes and files each public identifier and unloads it. editorText is
   the active editor's text; an empty path means no active document. With
   a run context, nothing is compiled while a model executes. False when
   nothing could be listed. */
bool analyseActiveModel(WizardModelInfo &info, const std::string &modelPath, const std::string &editorText,
                        const BuildMessageFn &buildMessage, const RunContext *rc = nullptr);

/* ---- the model-information list boxes */

enum class ListBoxKind { Data, MPVar, Constraint, Set, Identifier };

struct ListColours {
  unsigned background; /* COLORREF 0x00BBGGRR; kSystemWindow for the system's window colour */
  unsigned text;
};
constexpr unsigned kSystemWindow = 0xFFFFFFFFu;

ListColours listItemColours(ListBoxKind kind, const std::string &text);
/* the items of a box from the analysis's lists, in the box's order */
std::vector<std::string> listItems(ListBoxKind kind, const WizardModelInfo &info);
/* sorted boxes: scalars, then sets, then arrays; equal ranks by text
   without regard to case. <0, 0, >0 */
int compareListItems(const std::string &a, const std::string &b);

} // namespace wiz
} // namespace qen

#endif
