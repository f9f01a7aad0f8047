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

#include "run_context.h"
#include "vlmodel.h"
#include "watch_list.h"

namespace qen {

enum ValueTextMode { TextListing = 0, TextSummary = 1, TextInline = 2, TextBrief = 3 };

/* Where the texts are made: the loaded model and the run's state. */
struct ValueTextContext {
  TRNMmodel *model = nullptr;
  double zeroTolerance = 0;   /* reals within it show as 0 */
  bool executing = false;     /* a model runs ... */
  bool inBreak = false;       /* ... and is stopped in the debugger */
  std::string *listing = nullptr; /* the entity text view (Listing appends here) */
  bool hideZeroVariables = false; /* its "Hide zero-value decision variables" box */
};

extern const char *const kValueNotAvailable; /* "Value(s) not available (yet)." */

/* The description of a type word: 'integer', 'array(...) of 'real'', a type's name. */
std::string typeToString(TRNMmodel *model, int type);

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
