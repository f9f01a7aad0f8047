/*
** The expression evaluator of the value browser: a short expression typed
** by the user (arithmetic, logic, identifiers of the loaded model, indexing
** of arrays, sets and lists, record fields, properties, a few functions)
** evaluated over the loaded model through the runtime's read accessors.
** The model is never changed.
**
** Levels, weakest first: or; and; not; comparisons (non-associative);
** two-operand + and -; unary minus; *, /, div, mod; ^ (right-associative,
** above unary minus, so -2^2 = -4 as the compiler computes it); in.
**
** Every text the evaluation makes (strings, names, the message) lives in
** the caller's work area; a failure is kind 0 with the message as result.
** GUI thread (or the debugger's stopped model) only.
*/
#ifndef QEN_VIEWS_EVALUATOR_H
#define QEN_VIEWS_EVALUATOR_H

#include <stddef.h>

#include "vlmodel.h"

namespace qen {

/* Kinds of a result. */
enum EvalKind {
  EvalMessage = 0,    /* a failure, or a subroutine was named: datum.s is the text */
  EvalNumber = 1,     /* datum.r; subtype 1 integer, 2 real */
  EvalBoolean = 2,    /* datum.i */
  EvalString = 3,     /* datum.s */
  EvalVariable = 4,   /* datum.p */
  EvalConstraint = 5, /* datum.p */
  EvalArray = 6,      /* datum.p (may be null) */
  EvalSet = 7,
  EvalList = 8,
  /* above 8: a value of a record, problem or module type; the kind is its
     type word and datum.p the reference */
};

struct EvalResult {
  vlcell datum;
  int subtype = 0; /* numbers: 1 integer, 2 real */
};

/* Evaluates text over the model. tolerance: equality of numbers. The work
   area holds every text made (messages need 128 free bytes, else "Buffer
   overflow"). With stop given, evaluation ends after the first complete
   expression and *stop is the offset where scanning ended; without it the
   whole text must be one expression. Returns the kind (0 on failure: the
   message in result->datum.s, "Parse error." when no rule set one). */
int evaluate(TRNMmodel *model, const char *text, EvalResult *result, double tolerance,
             char *work, size_t workSize, size_t *stop = nullptr);

} // namespace qen

#endif
