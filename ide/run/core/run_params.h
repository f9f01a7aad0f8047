/*
** The parameter text of a model run: the module parameters that hand the
** IDE's callback words to the modules the model uses, the project directory,
** then the user's parameters (those typed with a value, after a check
** against the model that the `vorla` command makes of its own settings).
**
** Addresses are written in one form, "0x" and sixteen hexadecimal digits
** (the whole 64-bit value, unsigned), the form the runtime's "cb:" stream
** names and the modules read; parseAddress reads exactly what
** formatAddress writes (and the shorter forms of the same notation).
*/
#ifndef QEN_RUN_RUN_PARAMS_H
#define QEN_RUN_RUN_PARAMS_H

#include <cstdint>
#include <string>
#include <vector>

struct TRNMmodel;

namespace qen {

/* "0x" followed by 16 lower-case hexadecimal digits. */
std::string formatAddress(const void *p);
/* Reads "0x"/"0X" and 1 to 16 hexadecimal digits, surrounded by blanks
   only; false for anything else (no prefix, no digits, more digits than an
   address holds, trailing text). */
bool parseAddress(const std::string &text, uintptr_t *value);

/* The optimizer module's "trns_problem" value: its first word (leading
   blanks skipped) as an address; false when it is not "0x"-prefixed
   hexadecimal or is null. */
bool parseProblemParameter(const std::string &value, uintptr_t *problem);

/* The solution enumerator and pool in the optimizer module's "trns_problem"
   value: its second and third blank-separated words, each an address in
   hexadecimal with an optional "0x"/"0X". False, with both left alone,
   when the value has fewer than three words, one of the three is "0" (none)
   or null, or one is no such address. */
bool parseSolutionHandles(const std::string &value, uintptr_t *enumerator, uintptr_t *pool);

/* The callback stream name "cb:0x<function>/<id in hex>". */
std::string callbackStreamName(const void *function, unsigned id);

/* Words whose addresses go into the parameter text; they live for the whole
   run. Null: that module's parameter is left out. */
struct CallbackWords {
  void *optimizerLog = nullptr;      /* word holding the optimizer log hook */
  int32_t *selectedSolution = nullptr;
  void *nonlinearLog = nullptr;      /* word holding the nonlinear log hook */
  void *stochastic = nullptr;        /* the stochastic callback itself */
  void *constraintObject = nullptr;  /* the constraint-solver callback object */
};

struct RunParamInput {
  std::string moduleVersions;        /* "Module(s) in use: x version 1.2.3, ..." */
  bool useParameters = true;
  std::string userParameters;
  bool modelInProject = false;       /* the open project lists the model */
  std::string projectDir;
  CallbackWords words;
};

/* One setting of the user's parameters text, read as the runtime reads
   the run's parameters: items separated by ",", each NAME=value; a value in
   double quotes (with backslash escapes) or single quotes may hold commas
   and blanks. typed is the item as written (blanks around it dropped);
   value is the value's text without its quotes. */
struct UserSetting {
  std::string name, typed, value;
  bool quoted = false;
};
std::vector<UserSetting> readUserSettings(const std::string &text);
/* The settings typed with a value, joined by ",": a setting without one
   ("OVERTIME=", as the run options prefill them) is not passed, so that the
   model keeps the parameter's default; an item without "=" is dropped too
   (the runtime ignores it). A quoted empty value ("S=\"\"") is a value. */
std::string settingsWithValues(const std::string &text);
/* The message for the first setting of one of the model's parameters whose
   value does not read as the parameter's type, as the `vorla` command
   words it; "" when all pass (other names go to the runtime as before,
   which ignores them). */
std::string refusedUserSetting(TRNMmodel *model, const std::string &text);

/* True when moduleVersions names the module as loaded ("<name> version"). */
bool moduleLoaded(const std::string &moduleVersions, const std::string &name);
/* The project folder as the PROJECTDIR value: enclosing quotes removed,
   every backslash doubled, a backslash before every double quote. */
std::string escapeProjectDir(const std::string &dir);
/* The whole text: the module items joined by ",", then ", " and the user
   parameters with a value (settingsWithValues) when there were items; else
   those parameters alone. */
std::string buildRunParameters(const RunParamInput &in);

} // namespace qen

#endif
