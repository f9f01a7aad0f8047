/*
** The texts of values of the loaded model: tooltips, watches, breakpoint
** conditions, traced lines, array cells and the entity text view all take
** a value's text from here, in one of four modes (listing, summary, inline,
** brief; see ValueMode in watch_list.h). Values are read through the
** runtime's accessors only; nothing is changed.
**
** GUI thread only (Brief also from the debugger's stopped callback).
*/
#ifndef QEN_VIEWS_VALUE_TEXT_H
#define QEN_VIEWS_VALUE_TEXT_H

#include <string>
#include <vector>

#include "run_context.h"
#include "vlmodel.h"
#include "watch_list.h"

namespace qen {

enum ValueTextMode { TextListing = 0, TextSummary = 1, TextInline = 2, TextBrief = 3 };

/* A value of the stochastic module's types "sprand" (kind 0), "spvar" (1)
   and "splinctr" (2), the kinds the distribution reads it by; a null
   reference: none. */
struct StochItem {
  void *ref = nullptr;
  int kind = -1;
  bool present() const { return ref != nullptr; }
};

/* Where the texts are made: the loaded model and the run's state. */
struct ValueTextContext {
  TRNMmodel *model = nullptr;
  double zeroTolerance = 0;   /* reals within it show as 0 */
  bool executing = false;     /* a model runs ... */
  bool inBreak = false;       /* ... and is stopped in the debugger */
  std::string *listing = nullptr; /* the entity text view (Listing appends here) */
  bool hideZeroVariables = false; /* its "Hide zero-value decision variables" box */
  int scenarioCount = 0;      /* of the run's stochastic module, 0: none */
  /* Listing sets it to a stochastic scalar it formats and every other
     scalar clears it; the entity text view's lines carry it as their data.
     Null: not kept. */
  StochItem *pending = nullptr;
  /* one entry per line Listing appends to *listing: the pending item at
     the time the line was appended. Null: not kept. */
  std::vector<StochItem> *lineItems = nullptr;
};

/* " Click to update..." (scenarios exist) or
   " setparam('tsp_qen_enable',true) to view graph": the Listing text of a
   stochastic scalar. */
extern const char *const kStochClickText;
extern const char *const kStochEnableText;

extern const char *const kValueNotAvailable; /* "Value(s) not available (yet)." */

/* The description of a type word: 'integer', 'array(...) of 'real'', a type's name. */
std::string typeToString(TRNMmodel *model, int type);

/* A text index value as entity names write it: in double quotes; in single
   quotes when it holds a double quote and no single one; with both kinds,
   every double quote preceded by a backslash, in double quotes. */
std::string quoteParameterValue(const std::string &text);

/* The text back from its quoted form (either quote; \" inside double
   quotes); false when the text is not quoted. */
bool unquoteParameterValue(const std::string &quoted, std::string *text);

/* The text of the value in cell (8 bytes as the runtime hands them out) of
   the type word, shown under name. Listing appends its lines to
   ctx.listing and returns the text of a scalar. */
std::string valueText(const ValueTextContext &ctx, const std::string &name, const vlcell &cell,
                      int type, int mode);

/* The Inline text of an array element written "name(i1,i2,...)"; empty
   when the text does not name an existing element. */
std::string arrayElementText(const ValueTextContext &ctx, const std::string &text);

/* The text for what the user typed: an identifier, an array element or an
   expression (evaluated with the context's zero tolerance). */
std::string evaluateText(const ValueTextContext &ctx, const std::string &text, int mode);

/* A line of the entity text view with its data. */
struct TextViewLine {
  std::string text;  /* without its line end */
  StochItem item;    /* the per-scenario value the line stands for, or none */
  bool lineEnd = true; /* false for a last line without a line end */
};
/* The entity text view's lines of an identifier (Listing): the lines the
   listing appends, each with the item pending when it was appended, or,
   for a scalar, its text as one line; a stochastic scalar's line reads
   "name = Click to update..." and carries the value. ctx.listing,
   ctx.pending and ctx.lineItems are the function's own. */
std::vector<TextViewLine> textViewLines(ValueTextContext ctx, const std::string &name);

/* The title of the distribution of a text view line: the line cut before
   its first "= " when it holds "= Click", blanks and line ends at its end
   removed. */
std::string distributionTitleOf(const std::string &line);

/* The debugger's and the watch list's evaluator: these texts over the run
   context's loaded model, its zero tolerance and its run state. */
class RunValueTexts : public ValueEvaluator {
public:
  explicit RunValueTexts(RunContext &rc) : rc_(rc) {}
  std::string evaluateText(const std::string &text, int mode) override;

private:
  RunContext &rc_;
};

} // namespace qen

#endif
