/* slp_catalog.cpp: the numbered messages of the library, 12000..12194,
 * indexed by number minus 12000. The first character of a printed text is
 * its type digit (1 information, 3 warning, 4 error); texts without one are
 * words that other messages insert. 12085 has no text. */
#include "slp_internal.h"

#include <cstring>

// Number 12000 is a fallback entry, not a message. The lookups in this file test n >
// SLP_MSG_FIRST, so asking for 12000 itself is handled like asking for an unknown number, and its
// text "1" is a bare type digit with nothing to print after it.
#define SLP_MSG_FIRST 12000
// One past the last number, so the table has 12195 - 12000 = 195 entries with indexes 0 to 194.
// Appending a message 12195 means raising this to 12196 in the same change; otherwise the extra
// initialiser does not compile.
#define SLP_MSG_END 12195

// A text gets its number from its position alone; the number comments are not checked. Inserting
// or removing a line in the middle would renumber all that follow, which is why 12085 keeps a null
// entry. The texts are printf formats, so their conversions are a contract with the callers: 12015
// wants two strings and an int, and slp_getcvar passes "getcvar", "CVar" and n in that order. The
// type digit is stripped from what is read as text, so 12137, "10 unconverged values", is type 1
// followed by "0 unconverged values".
static const char *const slp_texts[SLP_MSG_END - SLP_MSG_FIRST] = {
    /* 12000 */ "1",
    /* 12001 */ "4Tarnel-SLP error: invalid parameter number %d",
    /* 12002 */ "4Tarnel-SLP error: internal hash error",
    /* 12003 */ "4Tarnel-SLP error: TSLPprob problem pointer is NULL",
    /* 12004 */ "4Tarnel-SLP error: TSLPprob is corrupted or is not a valid problem",
    /* 12005 */ "4Tarnel-SLP memory manager error - allocation error",
    /* 12006 */ "4Tarnel-SLP memory manager error - %s expansion size (%d) <= 0",
    /* 12007 */ "4Tarnel-SLP memory manager error - object %s size not defined",
    /* 12008 */ "4Tarnel-SLP error: cannot open file %s",
    /* 12009 */ "4Tarnel-SLP error: cannot open problem file %s",
    /* 12010 */ "4Tarnel-SLP error: internal I/O error",
    /* 12011 */ "4Tarnel-SLP error: TSLPreadprob unknown record type %s",
    /* 12012 */ "4Tarnel-SLP error: TSLPreadprob invalid function argument type %s",
    /* 12013 */ "4Tarnel-SLP error: TSLPreadprob invalid function linkage type %s",
    /* 12014 */ "4Tarnel-SLP error: TSLPreadprob unrecognised function %s",
    /* 12015 */ "4Tarnel-SLP error: %s: %s %d out of range",
    /* 12016 */ "4Tarnel-SLP error: missing left bracket in formula",
    /* 12017 */ "4Tarnel-SLP error: missing left operand in formula",
    /* 12018 */ "4Tarnel-SLP error: missing right operand in formula",
    /* 12019 */ "4Tarnel-SLP error: missing right bracket in formula",
    /* 12020 */ "4Tarnel-SLP error: column #%d is defined more than once as an SLP variable",
    /* 12021 */ "4Tarnel-SLP error: row #%d is defined more than once as an SLP delayed constraint",
    /* 12022 */ "4Tarnel-SLP error: undefined tolerance type %s",
    /* 12023 */ "3Tarnel-SLP warning: %s has been given a tolerance but is not an SLP variable",
    /* 12024 */ "3Tarnel-SLP warning: %s has been given SLP data of type %s but is not an SLP variable",
    /* 12025 */ "4Tarnel-SLP error: %s has the same source and destination problems",
    /* 12026 */ "4Tarnel-SLP error: invalid or corrupt SAVE file",
    /* 12027 */ "4Tarnel-SLP error: SAVE file version is too old",
    /* 12028 */ "3Tarnel-SLP warning: problem already has augmented SLP structure",
    /* 12029 */ "4Tarnel-SLP error: zero divisor",
    /* 12030 */ "4Tarnel-SLP error: negative number, fractional exponent - truncated to integer",
    /* 12031 */ "4Tarnel-SLP error: binary search failed",
    /* 12032 */ "4Tarnel-SLP error: wrong number (%d) of arguments to function %s",
    /* 12033 */ "4Tarnel-SLP error: argument %le out of range in function %s",
    /* 12034 */ "3Tarnel-SLP warning: terminated following user return code %d",
    /* 12035 */ "1Tarnel-SLP terminating: %d consecutive infeasible SLP iterations",
    /* 12036 */ "3Tarnel-SLP warning: the number of items in XV #%d cannot be increased",
    /* 12037 */ "4Tarnel-SLP error: failed to load library/file/program %s containing function %s",
    /* 12038 */ "4Tarnel-SLP error: function %s is not correctly defined or is not in the specified location",
    /* 12039 */ "4Tarnel-SLP error: incorrect OLE version",
    /* 12040 */ "4Tarnel-SLP error: unable to initialize OLE - code 0x%X",
    /* 12041 */ "4Tarnel-SLP error: unable to open Excel/COM - code 0x%X",
    /* 12042 */ "4Tarnel-SLP OLE/Excel/COM error: %s",
    /* 12043 */ "1Tarnel-SLP Statistics:",
    /* 12044 */ "1Tarnel-SLP warning: column %s cascade refers back to itself through row %s",
    /* 12045 */ "1Tarnel-SLP warning: column %s cascade requires self-referencing column %s",
    /* 12046 */ "1Cascading log:",
    /* 12047 */ "1Tarnel-SLP Augmentation Statistics:",
    /* 12048 */ "1%12u implicit SLP variables",
    /* 12049 */ "1%12u delta vectors",
    /* 12050 */ "1%12u penalty delta vectors",
    /* 12051 */ "1%12u penalty error vectors (%u positive, %u negative)",
    /* 12052 */ "1  Rows:",
    /* 12053 */ "1%12u update rows",
    /* 12054 */ "1%12u step bound rows",
    /* 12055 */ "1%12u penalty error rows",
    /* 12056 */ "%s: unknown name or named argument",
    /* 12057 */ "%s: incorrect number of arguments",
    /* 12058 */ "%s: error %d: ",
    /* 12059 */ "%s: method or property not found",
    /* 12060 */ "%s: overflow while coercing argument values",
    /* 12061 */ "%s: object implementation does not support named arguments",
    /* 12062 */ "%s: the locale ID is unknown",
    /* 12063 */ "%s: missing a required parameter",
    /* 12064 */ "%s: argument number %d not found",
    /* 12065 */ "%s: type mismatch for argument %d",
    /* 12066 */ "%s: unknown error number 0x%X occurred",
    /* 12067 */ "1-----------------------------------------------------------------\n SLP iteration %d, %is",
    /* 12068 */ "1Error Costs: %lf  Penalty Delta Costs: %lf  Net Objective: %lf",
    /* 12069 */ "1Tarnel-SLP stopped at max iterations. %d unconverged items",
    /* 12070 */ "1Tarnel-SLP stopped after %d iterations. %d unconverged items",
    /* 12071 */ "1   %d step-bounded items converged on extended criteria only",
    /* 12072 */ "At least ",
    /* 12073 */ "1%s%d variables linked to active constraints",
    /* 12074 */ "1No unconverged values in active constraints",
    /* 12075 */ "1Convergence log:",
    /* 12076 */ "1%d unconverged values (%s%d in active constraints)",
    /* 12077 */ "1%d unconverged values (none in active constraints)",
    /* 12078 */ "1%d step-bounded values converged on extended criteria only",
    /* 12079 */ "1Total feasibility error costs %lf",
    /* 12080 */ "1Penalty %s Vectors - Penalties scaled by %s",
    /* 12081 */ "1Tarnel-SLP save file created on %s",
    /* 12082 */ "at least ",
    /* 12083 */ "1%12u nonlinear constraints",
    /* 12084 */ "4Tarnel-SLP has not been initialized",
    /* 12085 */ nullptr,
    /* 12086 */ "1Variable                Original          Result          Deviation",
    /* 12087 */ "1  Columns:",
    /* 12088 */ "1Variable                 Assumed          Actual       Deviation  Status  StepBound",
    /* 12089 */ "1Variable             Activity       Penalty",
    /* 12090 */ "1  Coefficients:",
    /* 12091 */ "1%12u non-constant coefficients",
    /* 12092 */ "%s: OLE server has been disconnected - code 0x%X",
    /* 12093 */ "1%12u complex coefficients",
    /* 12094 */ "coefficients",
    /* 12095 */ "character variables",
    /* 12096 */ "extended variable arrays",
    /* 12097 */ "user functions",
    /* 12098 */ "SLP variables",
    /* 12099 */ "delayed constraints",
    /* 12100 */ "enforced constraints",
    /* 12101 */ "tolerance sets",
    /* 12102 */ "Error",
    /* 12103 */ "Delta",
    /* 12104 */ "4Tarnel-SLP error: I/O error on %s",
    /* 12105 */ "internal matrix file",
    /* 12106 */ "4Tarnel-SLP error: user function type %s not supported on this platform",
    /* 12107 */ "1Tarnel-SLP stopped on consistent objective function. %d unconverged items",
    /* 12108 */ "1Tarnel-SLP stopped with residual error costs. %d unconverged items",
    /* 12109 */ "1Tarnel-SLP removing penalty vectors - max cost exceeded",
    /* 12110 */ "4Tarnel-SLP error: unidentified section in REVISE: %s",
    /* 12111 */ "4Tarnel-SLP error: unidentified row type in REVISE: %s",
    /* 12112 */ "4Tarnel-SLP error: unidentified row in REVISE: %s",
    /* 12113 */ "4Tarnel-SLP error: unidentified bound type in REVISE: %s",
    /* 12114 */ "4Tarnel-SLP error: unidentified column in REVISE: %s",
    /* 12115 */ "1%12u constant-derivative coefficients",
    /* 12116 */ "1%12u variables (including penalty vectors) in nonlinear objective",
    /* 12117 */ "1%12u composite delta controls",
    /* 12118 */ "1Tarnel-SLP stopped on objective function gradients. %d unconverged items",
    /* 12119 */ "1Tarnel-SLP error: expression is not quadratic",
    /* 12120 */ "4Tarnel-SLP error: bad return code %lg from user function %s",
    /* 12121 */ "4Tarnel-SLP error: instance objects are not defined for user function #%d",
    /* 12122 */ "1SLP time limit of %d secs reached",
    /* 12123 */ "4Tarnel-SLP error: augmented problem not set up",
    /* 12124 */ "4Tarnel-SLP error: user function %s terminated with errors",
    /* 12125 */ "1Tarnel-SLP Presolve:",
    /* 12126 */ "1%12d SLP variables newly identified as fixed",
    /* 12127 */ "1%12d determining rows fixed",
    /* 12128 */ "1%12d coefficients identified as fixed",
    /* 12129 */ "1%12d columns fixed to zero    (%12d SLP variables)",
    /* 12130 */ "1%12d columns fixed to nonzero (%12d SLP variables)",
    /* 12131 */ "1%12d column deltas deleted",
    /* 12132 */ "1%12d column bounds tightened  (%12d SLP variables)",
    /* 12133 */ "1Node %-6d: Best Value = %lf  Best Bound = %lf  Active Nodes = %d",
    /* 12134 */ "1Node %-6d",
    /* 12135 */ "1MINLP: SLP node number %d (parent %d)",
    /* 12136 */ "1Best node %d: Value = %lf  Best bound = %lf  Active Nodes = %d",
    /* 12137 */ "10 unconverged values",
    /* 12138 */ "1Node cut off (poor objective value)",
    /* 12139 */ "1Node terminated (objective not changing)",
    /* 12140 */ "1Optimization interrupted by user intervention code %d",
    /* 12141 */ "3Tarnel-SLP warning: invalid record: %s",
    /* 12142 */ "1Previous solution converged on extended criteria was better",
    /* 12143 */ "1Restoring previous solution",
    /* 12144 */ "1Reset %d variables appearing in coefficients",
    /* 12145 */ "1Reset %d purely structural variables",
    /* 12146 */ "4Tarnel-SLP error: incompatible arguments in user function %s",
    /* 12147 */ "4Tarnel-SLP error: user function %s should return an array not a single value",
    /* 12148 */ "1Saved %s",
    /* 12149 */ "1Tarnel-SLP terminated after maximum number of unfinished optimizations",
    /* 12150 */ "1Best node so far found at %u  Value = %lg",
    /* 12151 */ "1Best node found at %u  Value = %lg",
    /* 12152 */ "4Tarnel-SLP error when writing PV save file at node %u",
    /* 12153 */ "4Tarnel-SLP error: requested node %d out of range %u to %u",
    /* 12154 */ "partition variable items",
    /* 12155 */ "1SLP PV node number %d (PV parent %d)",
    /* 12156 */ "4Tarnel-SLP error: unknown parameter type %d",
    /* 12157 */ "4Tarnel-SLP error: unknown parameter name %s",
    /* 12158 */ "4Tarnel-SLP error: parameter %d is not writable",
    /* 12159 */ "4Tarnel-SLP error: parameter %d is not available",
    /* 12160 */ "1No significant improvement on previous solution converged on extended criteria",
    /* 12161 */ "4Tarnel-SLP error: argument count mismatch in user function %s",
    /* 12162 */ "4Tarnel-SLP error: argument type mismatch in user function %s",
    /* 12163 */ "4Tarnel-SLP error: user function %s is of wrong type (double or array)",
    /* 12164 */ "4Tarnel-SLP error: user function %s caused exception: %s",
    /* 12165 */ "4Tarnel-SLP error: user function %s caused an unknown error",
    /* 12166 */ "4Tarnel-SLP error: unable to create interface for user function %s",
    /* 12167 */ "4Tarnel-SLP error: unable to load function \"%s\" : cannot find library/file \"%s\"",
    /* 12168 */ "4Tarnel-SLP error: multi-threading is not available",
    /* 12169 */ "4Tarnel-SLP error: current problem is not the same as the one on PV file %s",
    /* 12170 */ "4Tarnel-SLP error: not all threads completed in the available time",
    /* 12171 */ "4  Thread %d did not complete",
    /* 12172 */ "4  Thread %d (logical thread %d) did not complete",
    /* 12173 */ "1Activating DC %s",
    /* 12174 */ "1Formula decomposition:",
    /* 12175 */ "1%12d coefficient formulae modified",
    /* 12176 */ "1%12d coefficient formulae deleted",
    /* 12177 */ "1%12d constant coefficients deleted from formulae",
    /* 12178 */ "1%12d matrix coefficients updated",
    /* 12179 */ "1Tarnel-SLP starting thread %d",
    /* 12180 */ "1%d (of %d) zero placeholders deleted",
    /* 12181 */ "Structural placeholders retained:",
    /* 12182 */ "Nonbasic variable",
    /* 12183 */ "Nonbasic delta",
    /* 12184 */ "Basic variable, nonbasic update row",
    /* 12185 */ "Basic delta, nonbasic variable, nonbasic update row",
    /* 12186 */ "Basic delta, nonbasic determining row",
    /* 12187 */ "No delta or no basis",
    /* 12188 */ "Basic row or basis not used",
    /* 12189 */ "Placeholder zero on previous iteration",
    /* 12190 */ "4TARNEL-SLP error: no problem read",
    /* 12191 */ "4TARNEL-SLP error: this version of SLP requires TRNS version %i or newer",
    /* 12192 */ "4Tarnel-SLP error: provided buffer is too short",
    /* 12193 */ "4Tarnel-SLP error: %s index %i is invalid",
    /* 12194 */ "4Tarnel-SLP error: error in problem transformation",
};

/* The library's catalogue descriptor, as TSLPgettext takes it. */
static const TSLPcatalogue slp_catalogue = {slp_texts, "tslp", SLP_MSG_FIRST, SLP_MSG_END};
// The descriptor and its texts have static storage, so the pointer stays valid for the life of the
// process and must not be freed. It is the same catalogue that TSLPgettext falls back to when
// given null.
const TSLPcatalogue *slp_library_catalogue() { return &slp_catalogue; }

// Never returns null, so the result can go straight into a formatting call. Numbers outside the
// table, 12000 and the empty 12085 all give entry 0. The type digit is still in front of the
// returned text, and conversions such as %d are not filled in.
const char *slp_msgtext(int n) {
  // The range tests must stay ahead of the table access: short-circuit evaluation keeps the index
  // within 1 to 194. For n = 12085 the range is fine but entry 85 is null, so the third test fails
  // and control drops to the fallback.
  if (n > SLP_MSG_FIRST && n < SLP_MSG_END && slp_texts[n - SLP_MSG_FIRST])
    return slp_texts[n - SLP_MSG_FIRST];
  // Entry 0 has to stay a real string, because this line returns it without a null test.
  return slp_texts[0];
}

// Unlike slp_msgtext, this reports an unknown number: it returns 1 and an empty string instead of
// the fallback text. buf must not be null, since both paths write to it; TSLPgetlibstring tests
// that before calling.
int slp_msgcopy(int n, char *buf) {
  if (n > SLP_MSG_FIRST && n < SLP_MSG_END && slp_texts[n - SLP_MSG_FIRST]) {
    // The text is passed as an argument to "%s" and not as the format, so its own conversions are
    // copied as plain characters: 12001 arrives with "%d" still in it. At most 259 characters and
    // the terminator are written, so the caller's buffer needs 260 bytes.
    snprintf(buf, 260, "%s", slp_texts[n - SLP_MSG_FIRST]);
    return 0;
  }
  // Ends the buffer at once so that a caller who ignores the return code reads an empty string and
  // not leftovers.
  buf[0] = 0;
  return 1;
}

/* The text of a number of a catalogue (the library's when null); the text
 * of entry 0 for numbers outside it. */
extern "C" TSLP_API const char *TSLPgettext(const TSLPcatalogue *c, int n) {
  // Null selects the library's own table, for which this function gives the same answers as
  // slp_msgtext.
  if (!c) c = &slp_catalogue;
  // A descriptor without a table still yields a usable string, equal to the library's entry 0, so
  // the indexing below never meets a null table.
  if (!c->texts) return "1";
  // The bounds follow the same rule as the library's: first is the fallback entry and end is one
  // past the last. With first = 500 and end = 503, only 501 and 502 are looked up, at indexes 1
  // and 2; 500 and 503 both get entry 0.
  const char *t = n > c->first && n < c->end ? c->texts[n - c->first] : nullptr;
  // A gap inside the range is treated like a number outside it. The result is null only if the
  // catalogue's own entry 0 is null, so a catalogue handed in here should fill that entry.
  return t ? t : c->texts[0];
}

/* The library carries only its built-in texts: no locale is looked for
 * and no text domain is bound. */
extern "C" TSLP_API const char *TSLPfindlocale(const char *) { return "C"; }
// Both arguments are ignored, and the fixed string has static storage. Callers get the same answer
// as from TSLPfindlocale, whatever they ask for.
extern "C" TSLP_API const char *TSLPbindtextdomain(const char *, const char *) { return "C"; }

// Needs no problem handle and makes no check that the library is initialised, so texts can be
// fetched before TSLPinit. The text comes back unformatted, with its type digit.
extern "C" TSLP_API int TSLPgetlibstring(int number, char *buffer) {
  // A null buffer and a number without text both return 1, so the code alone does not tell them
  // apart.
  if (!buffer) return 1;
  return slp_msgcopy(number, buffer);
}

// The return code says whether the number lies in the range, and type says what its text starts
// with. 12005 gives type 4, 12023 gives 3, and an inserted word such as 12094 gives 0, each with
// return code 0. The empty 12085 also returns 0 with type 0, whereas TSLPgetlibstring returns 1
// for it.
extern "C" TSLP_API int TSLPgetmessagetype(int number, int *type) {
  // These defaults are the answer for a number out of range: type 0 and return code 1. 12000 falls
  // under them too, because the test below excludes it.
  int t = 0, rc = 1;
  if (number > SLP_MSG_FIRST && number < SLP_MSG_END) {
    const char *s = slp_texts[number - SLP_MSG_FIRST];
    // The null test is needed for 12085. The digit test keeps texts that begin with a letter or
    // with '%', such as 12056, at type 0.
    if (s && s[0] >= '0' && s[0] <= '9') t = s[0] - '0';
    rc = 0;
  }
  // type is written even when the number is out of range, so the caller's variable is set in both
  // cases. A null type is allowed and leaves a plain range test.
  if (type) *type = t;
  return rc;
}
