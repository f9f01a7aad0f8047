/*
 * Turns the choices made on the pages of a modelling wizard into Vorla source text with CR LF line
 * ends, and supplies captions, list texts and enabling rules for those pages. The step functions
 * take a state struct and, where needed, a WizardContext, and return a string. Pages about an
 * existing identifier share one path: listItems gives description lines, pick fetches the selected
 * one, firstWord cuts out the name, has looks for type words, and indexSetsOf supplies index sets
 * for loops. The shared state is ctx.terminator: step1Text sets it and step3Text reads it, so step
 * 1 must run first for its choice to take effect. Steps 10 and 11 look their text up in constant
 * tables by position.
 */
#include "wizard_steps.h"

#include <cstdlib>

#include "trnnls.h"

namespace qen {
namespace wiz {

const char *const kWizardCaption = "Vorla assistant / scratch pad";
const char *const kNoStepCaption = "Select a wizard from the list";
const char *const kReadOnlyInsertText = "Could not insert. File in editor is read-only.";

namespace {

// Plain case-sensitive substring test with no notion of word ends. Callers therefore put blanks
// into the pattern: " real" does not match a description that merely starts with the name
// realCost.
bool has(const std::string &s, const char *p) { return s.find(p) != std::string::npos; }
// Without a blank, find returns npos and substr then yields the whole string, so a bare name is
// returned unchanged. "cost : array (I) of real" gives "cost".
std::string firstWord(const std::string &d) { return d.substr(0, d.find(' ')); }

// Returns null for a negative index or one past the end, which callers treat as "nothing
// selected". The result points into list, so the list must outlive it; callers keep it in a named
// local for that reason.
const std::string *pick(const std::vector<std::string> &list, int i) {
  return i >= 0 && size_t(i) < list.size() ? &list[size_t(i)] : nullptr;
}

// The separator goes in front of every element but the first: {"I", "J"} with ", " gives "I, J",
// and an empty vector gives an empty string.
std::string join(const std::vector<std::string> &v, const char *sep) {
  std::string o;
  for (size_t i = 0; i < v.size(); i++) o += (i ? sep : "") + v[i];
  return o;
}

/* "i1,i2" and "i1 in S,i2 in T" over the index sets of an identifier */
void indexLists(const std::vector<std::string> *sets, std::string *index, std::string *range,
                std::string *print = nullptr) {
  // Clearing comes before the null test, so an identifier without known index sets yields empty
  // lists and not leftovers from the caller's strings.
  index->clear();
  range->clear();
  if (print) print->clear();
  if (!sets) return;
  for (size_t k = 0; k < sets->size(); k++) {
    const std::string i = "i" + std::to_string(k + 1);
    *index += i + ",";
    *range += i + " in " + (*sets)[k] + ",";
    // Each piece ends in five characters: a comma, a quoted comma and another comma. In the
    // generated writeln this prints a comma between two index values. The length is repeated in
    // the trimming below, so both must change together.
    if (print) *print += i + ",\",\",";
  }
  // The loop leaves a separator after the last entry. The emptiness tests matter because pop_back
  // on an empty string is undefined, and an existing but empty set list gets here.
  if (!index->empty()) index->pop_back();
  if (!range->empty()) range->pop_back();
  if (print && print->size() >= 5) print->erase(print->size() - 5);
}

// Replaces the first %s only and does not scan the inserted value again, so a value that contains
// a percent sign is harmless. "strfmt(%s,10)" with "x" gives "strfmt(x,10)"; a format without %s
// comes back as it is. The format is passed by value, leaving the caller's copy intact.
std::string fill(std::string format, const std::string &value) {
  size_t p = format.find("%s");
  if (p != std::string::npos) format.replace(p, 2, value);
  return format;
}

} // namespace

/* ---- the frame */

const std::vector<std::string> &stepListTexts() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid. Entry k belongs to step k+1, and stepCaption relies on there being 12 entries.
  static const std::vector<std::string> t = {"1.Name & Type",      "2.Parameters",        "3.Data Input",
                                             "4.Variables",        "5.Objective",         "6.Constraints",
                                             "7.Results & tuning", "8.Text Output",       "9.Graphing",
                                             "10.Programming etc.", "11.Debugging",       "12.Complete models"};
  return t;
}

// Doubles each ampersand, so step 1 reads "1.Name && Type". Captions that use a single & to mark
// an access key show the doubled form as one literal &.
std::string stepCaption(int step) {
  // Also catches the 0 and -1 that stepOfCommand can return, before they could index the list.
  if (step < 1 || step > 12) return kNoStepCaption;
  std::string c;
  for (char ch : stepListTexts()[size_t(step - 1)]) c += ch == '&' ? std::string("&&") : std::string(1, ch);
  return c;
}

// Maps 33001..33012 to steps 1..12, so 33007 gives 7. The bare 33000 opens step 1. 33085 gives 0,
// meaning no step chosen, which differs from -1, a command that does not belong here.
int stepOfCommand(int command) {
  if (command >= 33001 && command <= 33012) return command - 33000;
  if (command == 33000) return 1;
  if (command == 33085) return 0;
  return -1;
}

// False in one case: a model is executing and the optimizer is not running. While the optimizer
// runs, the commands stay enabled even though the model is executing.
bool wizardCommandEnabled(bool executing, bool optimizerRunning) { return !(executing && !optimizerRunning); }

/* ---- steps 1 and 2 */

std::string encodingLine() {
  // The name may be null, and adding a null pointer to a std::string is undefined, hence the empty
  // fallback.
  const char *n = TNLSgetencname(-1);
  return std::string("!@encoding ") + (n ? n : "") + "\r\n";
}

const char *const kGraphingModule = "vlqen", *const kOdbcModule = "vlodbc";

// The order of the names is the order in which they appear in the generated uses line. An integer
// variant needs the same modules as its continuous form: QP and MIQP both give vltrns and vlquad.
std::vector<std::string> modelTypeModules(ModelType t) {
  switch (t) {
  case ModelType::LP:
  case ModelType::MIP: return {"vltrns"};
  case ModelType::QP:
  case ModelType::MIQP: return {"vltrns", "vlquad"};
  case ModelType::SLP: return {"vltslp", "vltcmd"};
  case ModelType::SP: return {"vlsp"};
  case ModelType::CP: return {"tulvo"};
  case ModelType::None: break;
  }
  // Reached for ModelType::None. An empty list is a valid answer: step1Text then leaves out the
  // uses line unless an extra module is ticked.
  return {};
}

// Asks about the modules in list order and stops at the first one that is absent. An empty result
// means that nothing is missing, which includes the case of an empty list; the predicate is then
// not called at all.
std::string firstMissingModule(const std::vector<std::string> &modules,
                               const std::function<bool(const std::string &)> &installed) {
  for (const std::string &m : modules)
    if (!installed(m)) return m;
  return "";
}

// The leading blank lets the note be appended directly to other text.
std::string notInstalledNote(const std::string &module) { return " (module " + module + " is not installed)"; }

// Assembles the skeleton in a fixed order: encoding, model line, options, uses, body. Besides
// returning the text it changes ctx, so calling it has an effect on what step3Text produces later.
std::string step1Text(const Step1State &s, WizardContext &ctx) {
  const std::string model = "model " + s.name + "\r\n";
  std::string modules;
  // Every entry brings its own trailing comma, and the last one is cut off below. An LP model with
  // graphing ends up as uses "vltrns","vlqen".
  for (const std::string &m : modelTypeModules(s.type)) modules += "\"" + m + "\",";
  if (s.graphing) modules += std::string("\"") + kGraphingModule + "\",";
  if (s.odbc) modules += std::string("\"") + kOdbcModule + "\",";
  std::string options;
  if (s.explterm) options = "options explterm";
  // The keyword is written once and the second option joins with a comma: both flags together give
  // "options explterm,noimplicit".
  if (s.noimplicit) options = options.empty() ? "options noimplicit" : options + ",noimplicit";
  // The line end depends on there being an option, so no empty line appears between the model line
  // and uses when both flags are off.
  if (!options.empty()) options += "\r\n";
  // With explterm the generated statements need an explicit ";". Assigning in both cases also
  // resets the terminator when the user goes back and clears the flag.
  ctx.terminator = s.explterm ? ";" : "";
  const std::string &T = ctx.terminator;
  std::string uses;
  if (!modules.empty()) {
    modules.pop_back();
    uses = "uses " + modules + "\r\n";
  }
  // The terminator follows the two writeln statements but not the comments or end-model, which are
  // not statements.
  const std::string body = "!optional parameters section\r\n!...\r\n\r\nwriteln(\"Begin running model\")" + T +
                           "\r\n\t!...\r\nwriteln(\"End running model\")" + T + "\r\n\r\nend-model";
  return encodingLine() + model + options + uses + "\r\n" + body;
}

// A fixed sample that depends on no state. It is a complete model of its own, with its own
// encoding line, and not a fragment for the text of step 1.
std::string step2Text() {
  return encodingLine() +
         "model ModelName\r\n\r\n!parameters section first\r\nparameters\r\n\tMAXTIME=300\r\n\tUSE_LOG=false\r\n"
         "\t!...\r\nend-parameters\r\n\r\n!Rest of the model (declarations, statements, etc.)\r\n!...\r\nend-model\r\n";
}

/* ---- step 3 */

std::vector<std::string> step3Items(const Step3State &s, const WizardContext &ctx) {
  // Dropped entries come after those of the model, and Step3State::selected counts through the
  // combined list. With three model items, index 3 is the first dropped one. Changing this order
  // would make a stored selection point at another identifier.
  std::vector<std::string> items = listItems(ListBoxKind::Data, ctx.info);
  items.insert(items.end(), s.dropped.begin(), s.dropped.end());
  return items;
}

// Works in two stages: it first reads shape and element type from the description, then picks a
// sample for the chosen data source. Nothing selected gives an empty string.
std::string step3Text(const Step3State &s, const WizardContext &ctx) {
  const std::vector<std::string> items = step3Items(s, ctx);
  const std::string *sel = pick(items, s.selected);
  if (!sel) return std::string();
  const std::string &d = *sel;
  const std::string N = firstWord(d);
  const std::string &T = ctx.terminator;
  // The array test has to come first, since an array of sets contains both words and would
  // otherwise be taken for a set. A description with neither word counts as a scalar.
  enum { Scalar, Set, Array } shape = has(d, " array") ? Array : has(d, " set") ? Set : Scalar;
  std::string el;
  if (shape == Scalar) {
    // The blank in each pattern keeps the match off the start of the name; t + 1 then skips it, so
    // " real" is stored as "real". The first match ends the search.
    for (const char *t : {" real", " integer", " boolean", " string"})
      if (has(d, t)) {
        el = t + 1;
        break;
      }
  } else if (shape == Set) {
    // Sets are matched by their "of" phrase, and t + 3 skips "of ", so "of integer" is stored as
    // "integer".
    for (const char *t : {"of real", "of integer", "of boolean", "of string"})
      if (has(d, t)) {
        el = t + 3;
        break;
      }
  } else if (!has(d, "of set of")) { /* an array of sets matches no row */
    // If nothing matches, el stays empty. The Manual and VorlaFile branches then add no body, and
    // the result is the heading alone.
    if (has(d, "of real")) el = "real";
    else if (has(d, "of integer")) el = "integer";
    else if (has(d, "of string")) el = "string";
    else if (has(d, "of boolean")) el = "boolean";
  }
  // The database hint applies to no particular identifier, so it returns before the heading that
  // names one is built.
  if (s.source == DataSource::Database)
    return "!A number of options are available\r\n!Please refer to the section on the 'vlodbc' module in the Tarnel "
           "documentation.\r\n";
  const std::string heading = "!assign value(s) to " + N + ":\r\n";
  std::string body;
  if (s.source == DataSource::Manual) {
    if (shape == Scalar) {
      // A null v marks an unknown element type. For "n : integer" with the terminator ";" the
      // result is the heading followed by "n:=75;".
      const char *v = el == "real" ? "3.14" : el == "integer" ? "75" : el == "boolean" ? "false" : el == "string" ? "\"abc\"" : nullptr;
      if (v) body = N + ":=" + v + T + "\r\n";
    } else if (shape == Set) {
      // Set constants take braces here, whereas the data file samples further down write the same
      // values in square brackets.
      const char *v = el == "real"      ? "{1.25, 3.14, 10.50}"
                      : el == "integer" ? "{1, 3, 5}"
                      : el == "boolean" ? "{true, false}"
                      : el == "string"  ? "{\"abc\", \"d\", \"ef\"}"
                                        : nullptr;
      if (v) body = N + ":=" + v + T + "\r\n";
    } else {
      // Arrays take their list of values with "::" instead of ":=". Real and integer share one
      // sample because whole numbers suit both.
      if (el == "real" || el == "integer")
        body = N + "::[111, 112, 113,\r\n121, 122, 123,\r\n131, 132, 133,\r\n211, 212, 213,\r\n221, 222, 223,\r\n231, "
                   "232, 233]" + T + "\r\n";
      else if (el == "string")
        body = N + "::[\"aa\", \"ab\", \"ac\",\r\n\"ba\", \"bb\", \"bc\"]" + T + "\r\n";
      else if (el == "boolean")
        body = N + "::[true, false, false, true,\r\nfalse, true, true, false]" + T + "\r\n";
    }
  } else if (s.source == DataSource::VorlaFile) {
    // The sample has two parts, the initializations block for the model and the matching line for
    // the data file. Both use the same name N, which is how the value is found.
    if (shape != Array) {
      std::string v;
      if (shape == Scalar)
        v = el == "real" ? "3.14" : el == "integer" ? "75" : el == "boolean" ? "false" : el == "string" ? "\"abc\"" : "";
      else
        v = el == "real"      ? "[1.25, 3.14, 10.50]"
            : el == "integer" ? "[1, 3, 5]"
            : el == "boolean" ? "[true, false]"
            : el == "string"  ? "[\"abc\", \"d\", \"ef\"]"
                              : "";
      if (!v.empty())
        body = "!in the Vorla file\r\ninitializations from \"datafile.dat\"\r\n\t" + N +
               "\r\nend-initializations\r\n\r\n!in the data file \"datafile.dat\"\r\n" + N + " : " + v + T + "\r\n";
    } else {
      // One sample each for a dense array, a dynamic array with its index tuples, and a list in
      // which * skips an element. They are set together, so testing dense alone is enough below.
      const char *dense = nullptr, *dyn = nullptr, *skip = nullptr;
      if (el == "real") dense = "[1.25, 3.14, 10.50, ...]", dyn = "[ (index1, index2, ... ) 1.25 (index1, index2, ... ) 3.14 ...]", skip = "[1.25, *, 10.50, ...]";
      else if (el == "integer") dense = "[5, 10, 8, ...]", dyn = "[ (index1, index2, ... ) 5 (index1, index2, ... ) 10 ...]", skip = "[5, *, 8, ...]";
      else if (el == "string") dense = "['abc', 'd', 'ef', ...]", dyn = "[ (index1, index2, ... ) 'abc' (index1, index2, ... ) 'd' ...]", skip = "['abc', *, 'ef', ...]";
      else if (el == "boolean") dense = "['true', 1, 0, ...]", dyn = "[ (index1, index2, ... ) 1 (index1, index2, ... ) false ...]", skip = "[1, *, 0, ...]";
      if (dense)
        body = "initializations from \"datafile.dat\"\r\n\t" + N +
               "\r\nend-initializations\r\n\r\n!in the data file \"datafile.dat\"\r\n!1. e.g. if array is dense\r\n" + N +
               " : " + dense + "\r\n!2. e.g. if array is dynamic\r\n" + N + " : " + dyn + "\r\n!3. e.g. skip elements\r\n" +
               N + " : " + skip + "\r\n";
    }
  } else {
    std::string ex;
    // Arrays and sets show several sample values in the data file, a scalar shows one.
    const bool many = shape != Scalar;
    if (has(d, "real")) ex = many ? "1.25  3.14  10.50 ..." : "3.14";
    if (has(d, "integer")) ex = many ? "5  10  8 ..." : "5";
    if (has(d, "string")) ex = many ? "abc  d  ef" : "abc";
    if (has(d, "boolean")) ex = many ? "1 0 1" : "1";
    if (shape == Array) {
      std::string index, range;
      indexLists(ctx.info.indexSetsOf(N), &index, &range);
      body = "fopen('data.txt',F_INPUT)\r\nfskipline('#')\r\nforall(" + range + ")\r\n\tread(" + N + "(" + index +
             "))\r\nfclose(F_INPUT)\r\n\r\n!in data.txt, the array is laid out sequentially\r\n#these comment lines "
             "are ignored\r\n#the file lists all the " + N + " elements\r\n" + ex + "\r\n";
    } else if (shape == Scalar) {
      body = "fopen('data.txt',F_INPUT)\r\n\tread(" + N + ")\r\nfclose(F_INPUT)\r\n\r\n!data.txt file\r\n" + ex + "\r\n";
    } else {
      // A set has no index to loop over, so the sample empties it and adds items until a
      // terminator value is read. The words current_item and terminator are names for the user to
      // define; the text does not declare them.
      body = N + ":={}\r\nfopen('data.txt',F_INPUT)\r\nrepeat\r\n\tread(current_item)\r\n\tif "
                 "(current_item<>terminator) then\r\n\t\t" + N + "+={current_item}\r\n\tend-if\r\nuntil "
                 "current_item=terminator\r\nfclose(F_INPUT)\r\n\r\n!data.txt file\r\n" + ex + "\r\n";
    }
  }
  return heading + body;
}

/* ---- steps 4 and 6 */

void DeclarationState::takeOver(const std::string &d, const WizardModelInfo &info) {
  // Must come first: if the new identifier has no index sets, the assignment at the end is
  // skipped, and the sets of the previous one would otherwise stay in the declaration.
  indexSets.clear();
  // "dynamic array" is tested before "array " because a text such as "dynamic array (I)" contains
  // both, and the other order would lose the dynamic part.
  structure = has(d, "set of ")         ? Structure::Set
              : has(d, "dynamic array") ? Structure::DynamicArray
              : has(d, "array ")        ? Structure::Array
                                        : Structure::Scalar;
  name = firstWord(d);
  // Copies the sets into the state, so later edits there leave the model information untouched.
  if (const std::vector<std::string> *sets = info.indexSetsOf(name)) indexSets = *sets;
}

namespace {

// Applies the keyword K to the whole variable: x is_integer for a scalar, a loop over the members
// for a set, a loop over the index sets for an array. The dynamic form adds an exists filter so
// that entries not created are passed over. Mind the parameter order: range comes before index,
// the reverse of indexLists, and since both are strings a swap would still compile.
std::string statements(const Step4State &s, const std::string &K, const std::string &range, const std::string &index) {
  const std::string &N = s.name;
  switch (s.structure) {
  case Structure::Scalar: return "\t" + N + " " + K + "\r\n";
  case Structure::Set: return "forall(var in " + N + ")\r\n\tvar " + K + "\r\n";
  case Structure::DynamicArray:
    return "forall(" + range + "|exists(" + N + "(" + index + ")))\r\n\t" + N + "(" + index + ") " + K + "\r\n";
  default: return "forall(" + range + ")\r\n\t" + N + "(" + index + ") " + K + "\r\n";
  }
}

std::string declarationLine(const DeclarationState &s, const char *kind) {
  switch (s.structure) {
  case Structure::Scalar: return s.name + " : " + kind + "\r\n";
  case Structure::Set: return s.name + " : set of " + kind + "\r\n";
  default:
    return s.name + " : " + (s.structure == Structure::DynamicArray ? "dynamic " : "") + "array(" +
           join(s.indexSets, ", ") + ") of " + kind + "\r\n";
  }
}

} // namespace

// Returns the full block with any type statements. If line is not null it also receives the bare
// declaration, for use where a declarations block already exists.
std::string step4Text(const Step4State &s, std::string *line) {
  const std::string D = declarationLine(s, "mpvar");
  std::string B = "declarations\r\n\t" + D + "end-declarations\r\n";
  std::string index, range;
  for (size_t k = 0; k < s.indexSets.size(); k++) {
    index += "i" + std::to_string(k + 1) + ",";
    range += "i" + std::to_string(k + 1) + " in " + s.indexSets[k] + ",";
  }
  // With no index sets the question marks show the user where to fill in the loop. This affects
  // array forms only, as the scalar and set statements ignore both strings. It also keeps pop_back
  // away from empty strings.
  if (s.indexSets.empty()) index = range = "???";
  else {
    index.pop_back();
    range.pop_back();
  }
  // Independent of the variable type, so a free integer variable gets an is_free statement
  // followed by an is_integer one.
  if (s.isFree) B += "\r\n!allow negative values\r\n" + statements(s, "is_free", range, index);
  // The semicontinuous and partial integer kinds need a limit that the page does not know, so the
  // literal word threshold_value is written for the user to replace.
  switch (s.varType) {
  case VarType::Integer: B += "\r\n!make variable(s) integer\r\n" + statements(s, "is_integer", range, index); break;
  case VarType::Binary: B += "\r\n!make variable(s) binary\r\n" + statements(s, "is_binary", range, index); break;
  case VarType::Semicontinuous:
    B += "\r\n!make variable(s) semicontinuous\r\n" + statements(s, "is_semcont threshold_value", range, index);
    break;
  case VarType::SemicontinuousInteger:
    B += "\r\n!make variable(s) semicontinuous integer\r\n" + statements(s, "is_semint threshold_value", range, index);
    break;
  case VarType::PartialInteger:
    B += "\r\n!make variable(s) partial integer\r\n" + statements(s, "is_partint threshold_value", range, index);
    break;
  // No statement is needed for the default type, so only an explanatory comment is added.
  case VarType::Continuous:
    B += "\r\n!all variables are created continuous by default.\r\n!use 'is_continuous' to change the type back to "
         "continuous if needed\r\n";
    break;
  }
  if (line) *line = D;
  return B;
}

// Gives the declaration line alone, without the surrounding declarations block that step 4
// returns.
std::string step6Text(const Step6State &s) { return declarationLine(s, "linctr"); }

/* ---- steps 5 and 7 */

std::string step5Text(const Step5State &s, const WizardContext &ctx) {
  const std::vector<std::string> items = listItems(ListBoxKind::Constraint, ctx.info);
  const std::string *sel = pick(items, s.selected);
  // With no constraint selected the text is still generated, using the name "Objective" for the
  // user to change.
  const std::string O = sel ? firstWord(*sel) : "Objective";
  // An empty string means the algorithm needs no flag, so the optimizer call leaves the choice
  // open. The scope flag below works the same way.
  const char *A = s.algorithm == Algorithm::Primal ? "TRNS_PRI"
                  : s.algorithm == Algorithm::Dual ? "TRNS_DUAL"
                  : s.algorithm == Algorithm::Barrier ? "TRNS_BAR"
                                                      : "";
  const char *S = s.scope == Scope::IgnoreGlobal  ? "TRNS_LIN"
                  : s.scope == Scope::StopAfterLP ? "TRNS_TOP"
                  : s.scope == Scope::GlobalOnly  ? "TRNS_GLB"
                                                  : "";
  std::string flags = std::string(A);
  // The plus sign is needed only between two flags. Dual with GlobalOnly gives
  // "TRNS_DUAL+TRNS_GLB"; either one alone stands without a sign.
  if (*A && *S) flags += "+";
  flags += S;
  // The comma belongs to the prefix, so a call without flags is minimize(Objective) with no stray
  // comma in front of the name.
  const std::string prefix = flags.empty() ? std::string() : flags + ",";
  return "!Invoke the Optimizer to solve problem\r\n!with objective function " + O + "\r\n\r\n" +
         (s.maximize ? "maximize" : "minimize") + "(" + prefix + O + ")\r\n";
}

// Each option adds its own section, in this fixed order and independently of the others; with
// nothing chosen the result is empty. The typed values are inserted as they are, without any check
// that they are numbers.
std::string step7Text(const Step7State &s) {
  std::string t;
  if (!s.parameter.empty())
    t += "!Modify Optimizer control parameter " + s.parameter + "\r\nsetparam(\"TRNS_" + s.parameter + "\",value)\r\n\r\n";
  // The variable x is a sample name in the generated text, which the user replaces with a real
  // one.
  if (s.priority) t += "!Set priority for variable x\r\nsetmipdir(x, TRNS_PR, " + s.priorityText + ")\r\n";
  if (s.force) t += std::string("!Force branching direction for variable x\r\nsetmipdir(x, TRNS_") + (s.down ? "DN" : "UP") + ")\r\n";
  if (s.upCost) t += "!Set UP pseudocost for variable x\r\nsetmipdir(x, TRNS_PU, " + s.upCostText + ")\r\n";
  if (s.downCost) t += "!Set DOWN pseudocost for variable x\r\nsetmipdir(x, TRNS_PD, " + s.downCostText + ")\r\n";
  return t;
}

/* ---- steps 8 and 9 */

bool step8FormattingEnabled(const Step8State &s) { return s.target != OutputTarget::VorlaFile; }

// Builds one write statement or loop from the shape of the identifier, then wraps it as the target
// requires. The VorlaFile target takes a separate, shorter path.
std::string step8Text(const Step8State &s, const WizardContext &ctx) {
  const std::vector<std::string> items = listItems(ListBoxKind::Identifier, ctx.info);
  const std::string *sel = pick(items, s.selected);
  // Without a selection d is empty and none of the later tests match, so the result is a plain
  // scalar write of the name "Identifier".
  const std::string d = sel ? *sel : std::string();
  const std::string N = sel ? firstWord(d) : "Identifier";
  // Constraints and variables hold a solution value that has to be fetched with getsol; other
  // identifiers are written directly.
  const bool sol = has(d, " linctr") || has(d, " mpvar");
  // Returns before the formatting options are looked at, in agreement with step8FormattingEnabled.
  // For solution values the block receives a comment in place of the name, telling the user to
  // copy them into an array of reals first.
  if (s.target == OutputTarget::VorlaFile) {
    const std::string item = sol ? "!All '" + N + "' values must be copied to an array of reals before sending to a file." : N;
    return "!Write value(s) to 'outputfile.dat'\r\ninitializations to \"outputfile.dat\"\r\n\t" + item +
           "\r\nend-initializations\r\n\r\n";
  }
  // F is a template whose %s is filled with the value expression later, so the shapes below need
  // not know whether formatting is on.
  std::string F = "%s";
  if (s.formatting) {
    // Decimal places make sense for real numbers and solution values only. Left justified with
    // length 10 and 2 digits, a real gives strfmt(%s,-10,2) and an integer strfmt(%s,-10); the
    // minus sign is what requests left alignment.
    const bool digits = has(d, " real") || has(d, " linctr") || has(d, " mpvar");
    F = "strfmt(%s," + std::string(s.leftJustified ? "-" : "") + s.minLength + (digits ? "," + s.digits : "") + ")";
  }
  std::string st;
  // Neither word means a scalar, " set " alone a set, and everything with " array " goes to the
  // last branch, including an array of sets.
  if (!has(d, " array ") && !has(d, " set ")) {
    st = "!write value of " + N + " to output\r\n\twrite(" + fill(F, sol ? "getsol(" + N + ")" : N) + ")\r\n";
  } else if (!has(d, " array ")) {
    st = "!write value(s) of " + N + " to output\r\nforall (el in " + N + ")\r\n\twrite(" +
         fill(F, sol ? "getsol(el)" : "el") + ",\" \")\r\n";
  } else {
    std::string index, range, print;
    indexLists(ctx.info.indexSetsOf(N), &index, &range, &print);
    const std::string E = N + "(" + index + ")";
    st = "!write value(s) of " + N + " to output\r\nforall (" + range + ")\r\n\twriteln(\"" + N + "(\"," + print +
         ",\")=\"," + fill(F, sol ? "getsol(" + E + ")" : E) + ")\r\n";
  }
  // The write statements stay the same; opening and closing the file around them redirects their
  // output. Any other target gets them bare.
  if (s.target == OutputTarget::RandomFile)
    return "!Open the file\r\nfopen('results.txt',F_OUTPUT)\r\n\r\n" + st + "\r\n!Close the file\r\nfclose(F_OUTPUT)\r\n";
  return st;
}

// Offers only integer arrays with exactly one index set, the kind the sample loops of step9Text
// can plot. The list is rebuilt on each call, and names must not be null.
void Step9State::fillArrays(const WizardModelInfo &info, std::vector<std::string> *names) {
  names->clear();
  for (const std::string &d : info.dataDescriptions) {
    if (!has(d, " array") || !has(d, "of integer")) continue;
    const std::string n = firstWord(d);
    const std::vector<std::string> *sets = info.indexSetsOf(n);
    if (sets && sets->size() == 1) names->push_back(n);
  }
  // Preselects the last array found for all three choices. If none qualifies, the earlier choices
  // stay as they were.
  if (!names->empty()) oneArray = xArray = yArray = names->back();
}

// Turns typed text into a position from 0 to 255: "300" gives 255, "-5" gives 0. Text that does
// not start with a number also gives 0, because atoi returns that.
int step9TrackPosition(const std::string &fieldText) {
  const int v = std::atoi(fieldText.c_str());
  return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Fills both the numeric components and the expression for the generated code, so the two describe
// the same colour.
GraphColour step9Colour(const Step9State &s) {
  GraphColour c;
  if (!s.predefined) {
    c.red = std::atoi(s.red.c_str());
    c.green = std::atoi(s.green.c_str());
    c.blue = std::atoi(s.blue.c_str());
    // Built from the parsed numbers and not from the typed text, so "12abc" appears as 12 and
    // cannot break the generated call.
    c.expression = "QEN_RGB(" + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + ")";
    return c;
  }
  struct Named {
    const char *word, *constant;
    int r, g, b;
  } named[] = {{"Blue", "QEN_BLUE", 0, 0, 255},       {"Black", "QEN_BLACK", 0, 0, 0},
               {"Red", "QEN_RED", 255, 0, 0},         {"Yellow", "QEN_YELLOW", 255, 255, 0},
               {"Magenta", "QEN_MAGENTA", 255, 0, 255}, {"White", "QEN_WHITE", 255, 255, 255},
               {"Cyan", "QEN_CYAN", 0, 255, 255},     {"Green", "QEN_GREEN", 0, 255, 0}};
  // The fallback if no name matches: the expression is black, and the components keep the values
  // that GraphColour starts with.
  c.expression = "QEN_BLACK";
  // Looks for the word anywhere in the chosen name and takes the first row that fits, so extra
  // text around the colour word does no harm.
  for (const Named &n : named)
    if (has(s.colourName, n.word)) {
      c.expression = n.constant;
      c.red = n.r, c.green = n.g, c.blue = n.b;
      break;
    }
  return c;
}

// Joins three parts: declarations, the plot creation and the drawing code. Each is prepared
// separately because a later choice may replace the declarations.
std::string step9Text(const Step9State &s, const WizardContext &ctx) {
  std::string decl = "declarations\r\n\tgraph : integer\r\nend-declarations\r\n";
  std::string graph;
  // The graph title follows the sample kind, with Y and X used for names not chosen yet. Arrays
  // cost and time give "cost(time)".
  if (s.sample == Sample::OneArray) graph = s.oneArray.empty() ? "Y" : s.oneArray;
  else if (s.sample == Sample::TwoArrays)
    graph = (s.yArray.empty() ? "Y" : s.yArray) + "(" + (s.xArray.empty() ? "X" : s.xArray) + ")";
  else graph = "Name of Graph";
  std::string plot = "\r\ngraph:=QENaddplot(\"" + graph + "\"," + step9Colour(s).expression + ")\t\t!Create a graph\r\n\r\n";
  if (s.zoom) plot = "QENzoom(-10,-10,10,10)\t\t!e.g. Focus on an area centered at the origin\r\n" + plot;
  // Both options put their line in front of what is already there, so erase, handled last, comes
  // out first: erase, zoom, then the new plot. Swapping these two statements would reverse that
  // order.
  if (s.erase) plot = "QENerase\t\t!First erase the canvas\r\n" + plot;
  std::string part;
  // A chosen primitive takes the place of the sample loop, which is generated only for
  // Primitive::None. The graph title above still follows the sample.
  switch (s.primitive) {
  case Primitive::Point: part = "QENdrawpoint(graph,10,3.14)\t\t!add a point to 'graph' at coordinates (10,3.14)\r\n"; break;
  case Primitive::Line: part = "QENdrawline(graph,5,5,10,8)\t\t!add a line to 'graph' between (5,5) and (10,8)\r\n"; break;
  case Primitive::Arrow: part = "QENdrawarrow(graph,5,5,10,8)\t\t!add an arrow from (5,5) to (10,8) to 'graph' \r\n"; break;
  case Primitive::Label:
    part = "QENdrawlabel(graph,10,8,\"Some text\")\t\t!add a label just above the point (10,8) of 'graph'\r\n";
    break;
  case Primitive::Rectangle:
    part = "!add a rectangle with opposite corners at (5,5) and (10,8)\r\nQENdrawrectangle(graph,5,5,10,8)\r\n";
    break;
  case Primitive::Ellipse:
    part = "!add an ellipse whose bounding rectangle's opposite corners are (5,5) and "
           "(10,8)\r\nQENdrawellipse(graph,5,5,10,8)\r\n";
    break;
  case Primitive::None:
    if (s.sample == Sample::OneArray) {
      // The name is tested first, so an empty choice is treated like an unknown array and ends in
      // the message below.
      const std::vector<std::string> *sets = s.oneArray.empty() ? nullptr : ctx.info.indexSetsOf(s.oneArray);
      if (sets && sets->size() == 1) {
        // A single array supplies only the y values. The extra counter provides x positions 1, 2,
        // 3 and so on, whatever the index values are, and it must be declared along with graph.
        decl = "declarations\r\n\tgraph, counter : integer\r\nend-declarations\r\n";
        const std::string &Y = s.oneArray;
        part = "counter:=1\r\nforall(index in " + (*sets)[0] + ") do\r\n\tQENdrawpoint(graph,counter," + Y +
               "(index))\r\n\t!QENdrawlabel(graph,counter," + Y +
               "(index),string(index))\t\t!optional\r\n\tcounter:=counter+1\r\nend-do";
      } else {
        // The message is a comment in the model language, so the declarations and the plot line
        // around it remain usable.
        part = "!Error: select the name of a one-dimensional array\r\n";
      }
    } else if (s.sample == Sample::TwoArrays) {
      const std::vector<std::string> *xs = s.xArray.empty() ? nullptr : ctx.info.indexSetsOf(s.xArray);
      const std::vector<std::string> *ys = s.yArray.empty() ? nullptr : ctx.info.indexSetsOf(s.yArray);
      // One loop index addresses both arrays, so they must share their index set. The comparison
      // is by set name: two sets with equal members but different names are turned down.
      if (xs && ys && xs->size() == 1 && ys->size() == 1 && (*xs)[0] == (*ys)[0]) {
        const std::string &x = s.xArray, &y = s.yArray;
        part = "forall(index in " + (*xs)[0] + ") do\r\n\tQENdrawpoint(graph," + x + "(index)," + y +
               "(index))\r\n\t!QENdrawlabel(graph," + x + "(index)," + y +
               "(index),string(index))\t\t!optional\r\nend-do";
      } else {
        part = "!Error: select names of two one-dimensional arrays indexed identically\r\n";
      }
    }
    break;
  }
  return decl + plot + part;
}

/* ---- steps 10 and 11 */

const std::vector<std::string> &constructNames() {
  // The position in this list is the value of Step10State::construct and must match the order of
  // kConstructs.
  static const std::vector<std::string> n = {"forall",
                                             "while",
                                             "repeat",
                                             "if .. then .. else .. end-if",
                                             "case .. of .. end-case",
                                             "Exit programmatically",
                                             "Declare a subroutine",
                                             "Define a subroutine",
                                             "Overload a subroutine",
                                             "Scope of local declarations",
                                             "Parameter passing conventions"};
  return n;
}

namespace {

// The entry is the text shown in the list and the header opens the generated subroutine. The name
// must be the one used in the header, since the subroutine is registered by that name as a string;
// the constant tells which callback it is registered for.
struct Callback {
  const char *entry, *header, *name, *constant;
};
// Row i is entry i of callbackNames and of Step10State::callback. The row count is computed where
// it is needed, so a new row needs no other change, but its header must begin with "procedure" or
// "function".
const Callback kCallbacks[] = {
    {"Choose branching variable callback", "procedure BranchVar(e:integer,u:integer,d:real)", "BranchVar", "TRNS_CB_CHGBRANCH"},
    {"Cut manager initialization callback", "procedure CutMgrInit", "CutMgrInit", "TRNS_CB_INITCUTMGR"},
    {"Cut manager node callback", "function CutMgrNode:boolean", "CutMgrNode", "TRNS_CB_CUTMGR"},
    {"Cut manager termination callback", "procedure CutMgrFree", "CutMgrFree", "TRNS_CB_FREECUTMGR"},
    {"Cut manager top node callback", "function CutMgrTop:boolean", "CutMgrTop", "TRNS_CB_TOPCUTMGR"},
    {"Integer solution callback", "procedure IntSol", "IntSol", "TRNS_CB_INTSOL"},
    {"Log barrier callback", "function BarLog:boolean", "BarLog", "TRNS_CB_BARLOG"},
    {"Log global callback", "function GlobalLog:boolean", "GlobalLog", "TRNS_CB_GLOBALLOG"},
    {"Log simplex callback", "function LpLog:boolean", "LpLog", "TRNS_CB_LPLOG"},
    {"Node cutoff callback", "procedure NodeCutoff(node:integer)", "NodeCutoff", "TRNS_CB_NODECUTOFF"},
    {"Node infeasible callback", "procedure NodeInf", "NodeInf", "TRNS_CB_INFNODE"},
    {"Node optimal callback", "function OptNode:boolean", "OptNode", "TRNS_CB_OPTNODE"},
    {"Node preprocessing callback", "function PreNode(node:integer):integer", "PreNode", "TRNS_CB_PRENODE"},
    {"Node selection callback", "function ChgNode(node:integer):integer", "ChgNode", "TRNS_CB_CHGNODE"},
};

// Texts in the order of constructNames. A new one needs an entry in both lists and a higher limit
// in step10Text. Adjacent literals join, so a missing comma between two samples would merge them
// and shift all that follow.
const char *const kConstructs[] = {
    /* forall */
    "!Sample forall loop with 'next'\r\ndeclarations\r\n\tops:set of string\t\t\t\t\t\t\t\t\t\t\t!keep all "
    "multiplications\r\nend-declarations\r\n\r\nforall (i in 1..10,j in 1..10) do\r\n\tif i=5 or j=5 then next; "
    "end-if\t\t\t\t\t\t\t\t!skip 5* or *5\r\n\tops+={\"\"+strfmt(i,3)+\" *\"+strfmt(j,3)+\"=\"+strfmt(i*j,3)}\t!add "
    "one at a time\r\nend-do\r\n\r\nforall(s in ops) writeln(s)\t\t\t\t\t\t\t\t\t\t!print it\r\n",
    /* while */
    "!Sample while loop with 'break'\r\ndeclarations\r\n\ti:integer\r\nend-declarations\r\n\r\ni:=1\r\nwhile (i<=20) "
    "do\r\n\tif random<0.1 then break; end-if \t!exit loop if some condition is "
    "true\r\n\twriteln(i)\r\n\ti+=1\r\nend-do\r\n",
    /* repeat */
    "!Sample repeat loop with 'break'\r\ndeclarations\r\n\ti:integer\r\nend-declarations\r\n\r\ni:=1\r\nrepeat\r\n\tif "
    "random<0.1 then break; end-if \t!exit loop if some condition is true\r\n\twriteln(i)\r\n\ti+=1\r\nuntil i>20\r\n",
    /* if */
    "!Sample If statement\r\ndeclarations\r\n\tc:integer\r\nend-declarations\r\n\r\nif c=1 "
    "then\r\n\twriteln(\"c=1\")\r\nelif c=2 then\r\n\twriteln(\"c=2\")\r\nelse\r\n\twriteln(\"c<>1 and "
    "c<>2\")\r\nend-if\r\n",
    /* case */
    "!Sample Case statement\r\ndeclarations\r\n\tc:integer\r\nend-declarations\r\n\r\ncase c of\r\n\t1\t\t: "
    "writeln(\"c=1\")\r\n\t2..5\t: writeln(\"c in 2..5\")\r\n\t6,8,10\t: writeln(\"c in "
    "{6,8,10}\")\r\n\telse\r\n\t\twriteln(\"c in {7,9} or c >10 or c <1\")\r\nend-case\r\n",
    /* exit */
    "!Terminate Vorla run\r\n!The exit code can be used to communicate termination status to calling "
    "program\r\ndeclarations\r\n\texitcode:integer\r\nend-declarations\r\n\r\n\texitcode:=10\r\n\r\n\texit(exitcode)\r\n",
    /* declare */
    "!Declare a procedure which takes one parameter; no definition yet\r\nforward procedure "
    "Log(message:string)\r\n\r\n!Declare a function of two integers returning an integer; no definition "
    "yet\r\nforward function add(a:integer,b:integer):integer\r\n",
    /* define */
    "!Define a procedure which takes one parameter\r\nprocedure Log(message:string)\r\n\twriteln(\"LOGGED: "
    "\",message)\r\nend-procedure\r\n!Define a function of two integers returning an integer\r\nfunction "
    "add(a:integer,b:integer):integer\r\n\treturned:=a+b\r\nend-function\r\n\r\n!Now call "
    "them\r\nLog(\"OK\")\t\t\t\t!this will write \"LOGGED: OK\" to standard output\r\nwriteln(add(10,20))\t\t!this "
    "will write \"30\" to standard output\r\n",
    /* overload */
    "!Define a function of two integers returning an integer\r\nfunction "
    "add(a:integer,b:integer):integer\r\n\treturned:=a+b\r\nend-function\r\n\r\n!Define a function with the same name "
    "that takes three integers\r\nfunction "
    "add(a:integer,b:integer,c:integer):integer\r\n\treturned:=a+b+c\r\nend-function\r\n\r\n!Overloading "
    "sample\r\nwriteln(add(10,add(1,2,3)))\t\t!this will write \"16\" to standard output\r\n",
    /* scope */
    "declarations\t\t\t\t!global definitions\r\n\ti:integer\r\n\tx:mpvar\r\nend-declarations\r\nprocedure "
    "myproc\r\n\tdeclarations\t\t\t!local definitions*\r\n\t\ti:string\r\n\t\tctr:linctr\r\n\tend-declarations\r\n!Two "
    "special behaviors\r\n(!1!)\ti:= \"a string\"\t\t!local 'i' overrides global 'i' in procedure body\r\n(!2!)\tctr:= "
    "x <= -5\t\t!*constraint name will be lost, but constraint will hold\r\nend-procedure\r\n",
    /* parameter passing */
    "procedure alter(s:set of integer,i:integer,a:string)\r\n\ti+=1\r\n\ta+=\" "
    "END\"\r\n\ts+={i}\r\nend-procedure\r\n\r\ns:={1}\r\ni:=5\r\na:=\"BEGIN\"\r\n\r\nalter(s,i,a)\t\t!basic types are "
    "passed by value(copy), everything else is passed by reference\r\nwriteln(s,\" \",i,\" \",a)\t!displays: {1,6} 5 "
    "BEGIN\r\n",
};

// Each row holds the list text and the code to insert, which keeps the two in step. The limit of
// 13 in step11Text must follow the number of rows.
const char *const kDebugging[][2] = {
    {"Create a log of Vorla output",
     "!Starting from this line\r\n!ALL output will go to a file\r\nfopen(\"outputlog.txt\",F_OUTPUT)\r\n\r\n!Up to this "
     "line\r\nfclose(F_OUTPUT)\r\n"},
    {"Pause a running model to inspect values at a location",
     "!At the top of the model\r\nuses \"vlqen\"\r\n\r\n!Where QEN should pause\r\nQENpause(\"any message\")\r\n"},
    /* an array takes its list of values with "::" */
    {"Get the status of optimization (optimal, infeasible, etc.)",
     "!declare this procedure and call it after minimize() or maximize()\r\nprocedure "
     "print_status\r\n\tdeclarations\r\n\tstatus:array({TRNS_OPT, TRNS_UNF, TRNS_INF, TRNS_UNB}) of "
     "string\r\n\tend-declarations\r\n\r\n\tstatus::['Optimum found', 'Unfinished', 'Infeasible', "
     "'Unbounded']\r\n\r\n\twriteln(status(getprobstat))\r\nend-procedure\r\n"},
    {"Obtain debug information from SQL operations", "!Explain SQL errors\r\nsetparam(\"SQLverbose\",true)\r\n"},
    {"Preserve model names in the Optimizer matrix",
     "!(QEN default) Reflect Vorla variable and constraint names in Optimizer "
     "matrix\r\nsetparam(\"trns_loadnames\",true)\r\n\r\n!Supress Vorla variable and constraint names from Optimizer "
     "matrix\r\nsetparam(\"trns_loadnames\",false)\r\n"},
    /* the column order is an integer control: 2 orders the columns by name */
    {"Order column names deterministically", "setparam(\"TRNS_COLORDER\",2)"},
    {"Embed Optimizer runtime logs in Vorla output",
     "!(default) Disable Optimizer logs\r\nsetparam(\"TRNS_VERBOSE\",false)\r\n!Enable Optimizer "
     "logs\r\nsetparam(\"TRNS_VERBOSE\",true)\r\n"},
    {"Obtain infeasibility information",
     "!Obtaining irreducible infeasible sets in in Vorla\r\ndeclarations\r\n\tvariables: set of mpvar\r\n\tconstraints: "
     "set of linctr\r\nend-declarations\r\n\r\ngetiis(variables, constraints)\r\n"},
    {"Export the Vorla problem to a standard MPS or LP file",
     "!Export a problem with objective function \"TotalCost\" to an MPS file\r\n!NOTE: lower bounds on semi-continuous "
     "or semi-continuous integer variables\r\n!will be lost if using the MPS format\r\nexportprob(EP_MPS, "
     "\"myproblem.mps\", TotalCost)\r\n\r\n!Export a problem with minimization objective function \"TotalCost\" to an "
     "LP file\r\nexportprob(EP_MIN, \"myproblem.lp\", TotalCost)\r\n\r\n!Export a problem with maximization objective "
     "function \"Profit\" to an LP file\r\n!The actual variable and constraint names will be replaced with R# and "
     "C#\r\nexportprob(EP_MAX+EP_STRIP, \"myproblem.lp\", Profit)\r\n\r\n!Export a problem with objective function "
     "\"TotalCost\" to the output stream\r\nexportprob(EP_MIN, \"\", TotalCost)\r\n"},
    {"Enable/disable presolve",
     "!(default) Enable presolve\r\nsetparam(\"TRNS_PRESOLVE\",1)\r\n!Disable "
     "presolve\r\nsetparam(\"TRNS_PRESOLVE\",0)\r\n"},
    {"Require detailed information on infeasibilities",
     "!For detailed logs from the Optimizer\r\nsetparam(\"TRNS_TRACE\",1)\r\n"},
    {"Obtain more detailed logs",
     "!NOTE: \"TRNS_verbose\" must be set to true to obtain logs from Optimizer\r\n!Get a line of output for every "
     "simplex iteration\r\n\tsetparam(\"TRNS_LPLOG\",1)\r\n\r\n!Get the Optimizer progress at each node in the MIP "
     "search\r\n\tsetparam(\"TRNS_MIPLOG\",3)\r\n"},
    {"Stopping the Optimizer / controlling how long it runs",
     "!Allow the Optimizer to run for 5 minutes after which it must stop.\r\nsetparam(\"TRNS_MAXTIME\", "
     "-300)\r\n\r\n!Run for more than 1 minute ONLY if no solution found yet. Stop when feasible solution "
     "found\r\nsetparam(\"TRNS_MAXTIME\", 60)\r\n\r\n!Stop when the current integer solution is within 5% of "
     "optimal\r\nsetparam(\"TRNS_MIPRELSTOP\",0.05)\r\n"},
};

} // namespace

// The lambda runs once, on the first call, and copies the entry texts in table order, so a list
// position can be used directly as a table index.
const std::vector<std::string> &callbackNames() {
  static const std::vector<std::string> n = [] {
    std::vector<std::string> v;
    for (const Callback &c : kCallbacks) v.push_back(c.entry);
    return v;
  }();
  return n;
}

// The callbacks flag decides which of the two indexes counts; the other one is ignored. An index
// out of range gives an empty string.
std::string step10Text(const Step10State &s) {
  if (s.callbacks) {
    // The negative test comes before the cast to size_t, and the sizeof quotient is the number of
    // rows in the table.
    if (s.callback < 0 || size_t(s.callback) >= sizeof kCallbacks / sizeof kCallbacks[0]) return std::string();
    const Callback &c = kCallbacks[s.callback];
    // A search limited to position 0, in effect a "starts with" test. It picks the closing
    // keyword: "function BarLog:boolean" ends with end-function, "procedure IntSol" with
    // end-procedure.
    const bool function = std::string(c.header).rfind("function", 0) == 0;
    return std::string("!declare and define callback subroutine\r\n") + c.header + "\r\n\twriteln(\"Callback " + c.name +
           " was called.\")\r\n\t!...\r\n" + (function ? "end-function" : "end-procedure") +
           "\r\n\r\n!register callback with Optimizer\r\nsetcallback(" + c.constant + ",\"" + c.name + "\")\r\n";
  }
  // The limit is the number of entries in kConstructs and has to be raised when a sample is added.
  if (s.construct < 0 || s.construct >= 11) return std::string();
  return kConstructs[s.construct];
}

// Built once from the first column of kDebugging, so the order shown is the order step11Text
// expects.
const std::vector<std::string> &debuggingNames() {
  static const std::vector<std::string> n = [] {
    std::vector<std::string> v;
    for (const auto &d : kDebugging) v.push_back(d[0]);
    return v;
  }();
  return n;
}

// Accepts either a control number counted from 1000 or a plain index: 1003 and 3 both select the
// SQL entry. This works as long as the table has fewer than 1000 rows.
std::string step11Text(int radio) {
  const int i = radio >= 1000 ? radio - 1000 : radio;
  // Rejects negative values and those past the last row, so 1013 and 13 both give an empty string.
  if (i < 0 || i >= 13) return std::string();
  return kDebugging[i][1];
}

} // namespace wiz
} // namespace qen
