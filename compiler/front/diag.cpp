/*
 * The front end's message table and the message collector. The table holds
 * every message the lexer and the parser print, with its number and kind;
 * the texts follow one pattern: what was expected or found, the offending
 * token quoted as `x'. The location form is the one hosts parse.
 */
#include <stdio.h>
#include <string.h>

#include "diag.h"

// Turns a message number and its arguments into a stored, counted and optionally forwarded
// message. A report passes through vf_vreport, which looks up the definition, applies the error
// limit, translates the format and fills it in; add_msg then records the result and hands the
// finished line to the sink. The vf_diag passed to each call holds the messages, counters, file
// names and the stopped flag, which once set makes later reports do nothing. File ids come from
// vf_diag_addfile and must be obtained before a message can name its file.
struct msgdef {
    int id;
    char kind;
    const char *format;
};

// The conversions in a format are a contract with the callers, whose arguments are passed
// unchecked: VC_E_NINDICES needs a text and then two ints. Changing the number, order or type of
// conversions means changing every report of that id. Texts carry no final full stop, as
// vf_msg_line adds it. Order matters only for a repeated id, where the first entry wins.
static const msgdef table[] = {
    {VF_E_UNTERMINATED_COMMENT, 'E', "Unterminated comment"},
    {VF_E_UNFINISHED_STRING, 'E', "Unfinished string"},
    {VF_E_INVALID_CHARACTER, 'E', "Invalid character"},
    {VF_E_EXPONENT_DIGIT, 'E', "Digit expected for constant exponent"},
    {VF_E_UNEXPECTED_CHAR, 'E', "Unexpected character `%s'"},
    {VF_E_UNKNOWN_CLOSER, 'E', "Unknown block end `%s'"},
    {VF_E_REAL_RANGE, 'E', "Number `%s' out of range"},
    {VF_E_ENCODING, 'E', "Unsupported source encoding `%s'"},
    {VF_E_INCLUDE_OPEN, 'E', "Cannot open included file `%s'"},
    {VF_E_INCLUDE_CYCLE, 'E', "File `%s' includes itself"},
    {VF_E_INCLUDE_DEPTH, 'E', "Includes nested too deeply (more than %s levels)"},
    {VF_E_INCLUDE_FILES, 'E', "Too many source files (more than %s)"},
    {VF_E_INCLUDE_NAME, 'E', "File name expected after `include'"},
    {VF_E_SOURCE_OPEN, 'E', "Cannot open source file `%s'"},
    {VF_E_EXPECTED, 'E', "`%s' expected before %s"},
    {VF_E_EXPR_EXPECTED, 'E', "Expression expected before %s"},
    {VF_E_IDENT_EXPECTED, 'E', "Identifier expected before %s"},
    {VF_E_TYPE_EXPECTED, 'E', "Type expected before %s"},
    {VF_E_STMT_END, 'E', "End of statement expected before %s"},
    {VF_E_UNEXPECTED, 'E', "Unexpected %s"},
    {VF_E_UNCLOSED, 'E', "`%s' expected before %s to close `%s' of line %d"},
    {VF_E_TOO_DEEP, 'E', "Nesting too deep"},
    {VF_E_MODEL_EXPECTED, 'E', "`model' expected before %s"},
    {VF_E_AFTER_END, 'E', "Text after `end-model'"},
    {VF_E_NOT_ASSIGNABLE, 'E', "Cannot assign to this expression"},
    {VF_E_DECL_EXPECTED, 'E', "Declaration expected before %s"},
    {VF_E_PARAM_EXPECTED, 'E', "Parameter expected before %s"},
    {VF_E_ITER_EXPECTED, 'E', "Index `name in set' expected before %s"},
    {VF_E_IF_ARGS, 'E', "`if' needs a condition and two values"},
    {VF_W_UNKNOWN_OPTION, 'W', "Unknown option `%s' ignored"},
    {VF_E_TOO_MANY, 'E', "Too many errors, compilation stopped"},
    {VC_E_UNKNOWN_IDENT, 'E', "Unknown identifier `%s'"},
    {VC_E_REDECLARED, 'E', "Identifier `%s' already declared"},
    {VC_E_OPERANDS, 'E', "Incompatible types for operator `%s' (%s and %s)"},
    {VC_E_ASSIGN_TYPE, 'E', "Cannot assign a value of type %s to `%s' of type %s"},
    {VC_E_NOT_ASSIGNABLE, 'E', "`%s' cannot be assigned"},
    {VC_E_NARGS, 'E', "Wrong number of arguments for `%s'"},
    {VC_E_NO_OVERLOAD, 'E', "No version of `%s' takes (%s); candidates: %s"},
    {VC_E_NOT_FUNCTION, 'E', "Procedure `%s' used as a value"},
    {VC_E_OUTSIDE_LOOP, 'E', "`%s' outside a loop"},
    {VC_E_BOOL_EXPECTED, 'E', "Boolean expression expected"},
    {VC_E_INT_EXPECTED, 'E', "Integer expression expected"},
    {VC_E_CONST_EXPECTED, 'E', "Constant expression expected"},
    {VC_E_RETURNED, 'E', "`returned' used outside a function"},
    {VC_E_NOT_DEFINED, 'E', "Subroutine `%s' declared but not defined"},
    {VC_E_REDEFINED, 'E', "Subroutine `%s' with these parameters already defined"},
    {VC_E_UNKNOWN_CTRLPAR, 'E', "Unknown control parameter `%s'"},
    {VC_E_READONLY_CTRLPAR, 'E', "Control parameter `%s' cannot be set"},
    {VC_E_UNSUPPORTED, 'E', "%s not supported"},
    {VC_E_DUP_LABEL, 'E', "Case label %s used twice"},
    {VC_E_VALUE_TYPE, 'E', "Expression of type %s expected"},
    {VC_E_READONLY, 'E', "`%s' is read-only"},
    {VC_E_TOO_MANY_LOCALS, 'E', "Too many local variables"},
    {VC_E_PARAM_VALUE, 'E', "Parameter `%s' needs a constant value of a basic type"},
    {VC_E_NOT_CALLABLE, 'E', "`%s' is not a subroutine"},
    {VC_E_MISMATCH_DECL, 'E', "Definition of `%s' does not match its declaration"},
    {VC_E_TOO_MANY_PARAMS, 'E', "Too many parameters for `%s'"},
    {VC_E_CTRLPAR_NAME, 'E', "Constant parameter name expected for `%s'"},
    {VC_E_UNKNOWN_MODULE, 'E', "Module `%s' not found"},
    {VC_E_MODULE_TWICE, 'E', "Module `%s' used twice"},
    {VC_E_AMBIGUOUS, 'E', "Call of `%s' is ambiguous; candidates: %s"},
    {VC_E_MODULE_LOAD, 'E', "Module `%s' cannot be used (%s)"},
    {VC_E_MODULE_TYPE, 'E', "Values of module type `%s' not supported"},
    {VC_E_WRITEONLY_CTRLPAR, 'E', "Control parameter `%s' cannot be read"},
    {VC_E_NINDICES, 'E', "Array `%s' takes %d indices, not %d"},
    {VC_E_NOT_ARRAY, 'E', "`%s' needs an array entry"},
    {VC_E_INIT_VALUES, 'E', "More values than entries in the initialiser of `%s'"},
    {VC_E_INDEX_RANGE, 'E', "Index %d outside the index set of `%s'"},
    {VC_E_LIN_PRODUCT, 'E', "Product of two expressions with decision variables"},
    {VC_E_LIN_DIVISOR, 'E', "Division by an expression with decision variables"},
    {VC_E_LIN_NOTCTR, 'E', "Constraint or linear expression expected"},
    {VC_E_LIN_UNARY, 'E', "`%s' takes a single decision variable"},
    {VC_E_NO_COMPARE, 'E', "Operator `%s' cannot compare these values: type %s has no comparison"},
    {VC_E_NO_FIELD, 'E', "Type `%s' has no field `%s'"},
    {VC_E_INIT_EVAL, 'E', "`evaluation of' cannot be read from a file"},
    {VC_E_INIT_ITEM, 'E', "`%s' cannot be an item of an initialisations block"},
    {VC_E_INIT_TABLE, 'E', "`%s' is not an array: a table takes arrays only"},
    {VC_E_INIT_TABLEDIMS, 'E', "Array `%s' does not have the indices of `%s'"},
    {VC_E_INIT_MANY, 'E', "More than %d items in an initialisations block"},
    {VC_E_REQUIRED, 'E', "`%s' required by package `%s' is not defined"},
    {VC_E_NOT_PACKAGE, 'E', "Package `%s' cannot be used (%s)"},
    {VC_E_REQUIRED_TYPE, 'E', "`%s' required by package `%s' must be of type %s"},
};

// A linear search, run once or twice per message. Null means the id is not in the table, and each
// caller has to handle that.
static const msgdef *find_def(int id)
{
    for (const msgdef &m : table)
        if (m.id == id)
            return &m;
    return nullptr;
}

const char *vf_msg_format(int id)
{
    const msgdef *m = find_def(id);
    return m ? m->format : nullptr;
}

char vf_msg_kind(int id)
{
    const msgdef *m = find_def(id);
    return m ? m->kind : 0;
}

// Ids are positions in the list, starting at 0. Names are not compared, so adding the same one
// twice gives two ids.
int vf_diag_addfile(vf_diag *d, const char *name)
{
    d->files.push_back(name ? name : "");
    return (int)d->files.size() - 1;
}

const char *vf_diag_filename(const vf_diag *d, int file)
{
    // Ids out of range, such as the -1 used for messages without a file, give an empty name.
    // Otherwise the pointer refers to the collector's own string and must not outlive that entry.
    if (file < 0 || file >= (int)d->files.size())
        return "";
    return d->files[file].c_str();
}

static std::string format_text(const char *format, va_list ap)
{
    char buf[512];
    va_list cp;
    // The first vsnprintf uses up its argument list, so it works on a copy and leaves ap intact
    // for a possible second pass.
    va_copy(cp, ap);
    int n = vsnprintf(buf, sizeof buf, format, cp);
    va_end(cp);
    // When formatting fails, the raw format is returned, so the message still appears with its
    // conversions unfilled.
    if (n < 0)
        return format;
    // n excludes the terminator: 511 characters still fit the buffer, while 512 take the second
    // pass.
    if ((size_t)n < sizeof buf)
        return std::string(buf, n);
    // One byte more than the text leaves room for the terminator vsnprintf writes; the resize then
    // drops it from the string.
    std::string s((size_t)n + 1, '\0');
    vsnprintf(&s[0], s.size(), format, ap);
    s.resize(n);
    return s;
}

static void add_msg(vf_diag *d, char kind, int id, int file, int line, int col,
                    const std::string &text)
{
    vf_msg m{kind, id, file, line, col, text};
    d->msgs.push_back(m);
    // Any kind other than 'E' counts as a warning.
    if (kind == 'E')
        d->nerrors++;
    else
        d->nwarnings++;
    // The message is stored and counted before the sink runs, so a sink that looks at the
    // collector finds it there. The line passed is a temporary that lives only for the call, and a
    // sink that wants to keep it must copy it.
    if (d->sink)
        d->sink(d->sink_ctx, vf_msg_line(d, &d->msgs.back()).c_str());
}

// The untranslated format is the lookup key, and it is also the result when there is no translator
// or the translator returns null. A translation is used as the printf format for the same
// arguments, so it must keep the same conversions in the same order.
static const char *translated(const vf_diag *d, const char *format)
{
    const char *t = d->translate ? d->translate(d->translate_ctx, format) : nullptr;
    return t ? t : format;
}

// Returns 0 when the message was recorded as asked and 1 when it was not: the collector has
// stopped, the id is unknown, or this error goes over the limit. An unknown id is dropped without
// stopping the collector.
int vf_vreport(vf_diag *d, int id, int file, int line, int col, va_list ap)
{
    if (d->stopped)
        return 1;
    const msgdef *def = find_def(id);
    if (!def)
        return 1;
    // With max_errors at 10, ten errors are recorded; the eleventh is replaced by VF_E_TOO_MANY at
    // its position, leaving nerrors at 11. Warnings do not trigger the limit, but once stopped is
    // set they are dropped as well.
    if (def->kind == 'E' && d->nerrors >= d->max_errors) {
        d->stopped = 1;
        // Added directly rather than through vf_vreport, which would now return at once because
        // stopped is set. The text skips format_text, so this message cannot contain conversions.
        add_msg(d, 'E', VF_E_TOO_MANY, file, line, col,
                translated(d, vf_msg_format(VF_E_TOO_MANY)));
        return 1;
    }
    add_msg(d, def->kind, id, file, line, col,
            format_text(translated(d, def->format), ap));
    return 0;
}

// The variable arguments must match the conversions of the id's format in the table.
int vf_report(vf_diag *d, int id, int file, int line, int col, ...)
{
    va_list ap;
    va_start(ap, col);
    int rc = vf_vreport(d, id, file, line, col, ap);
    va_end(ap);
    return rc;
}

std::string vf_msg_line(const vf_diag *d, const vf_msg *m)
{
    char loc[320];
    const char *file = vf_diag_filename(d, m->file);
    // A column of 0 or less means that only the line is known. Names are cut to 255 bytes, which
    // keeps the longest location, with two full-width ints, inside loc.
    if (m->col > 0)
        snprintf(loc, sizeof loc, " at (%d,%d) of `%.255s'", m->line, m->col, file);
    else
        snprintf(loc, sizeof loc, " at line %d of `%.255s'", m->line, file);
    char head[32];
    snprintf(head, sizeof head, "Vorla: %c-%d", m->kind, m->number);
    return std::string(head) + loc + ": " + m->text + ".\n";
}
