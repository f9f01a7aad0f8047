/*
 * doctables: prints, as tab-separated lines, the tables the help book is made
 * from and checked against, read where the system itself keeps them: the
 * compiler's keyword table, its tables of built-in functions, procedures
 * and constants (streams, clocks, message domains and publication; numbers
 * and texts; sets and lists; constraints; solutions and problems), the
 * compiler's and the runtime's message tables, and the description of each language module named on the command line,
 * loaded through the runtime's module manager exactly as the compiler loads
 * it for `uses`. The lines, one record each (fields after the first):
 *
 *   keyword   word
 *   builtin   name (a function or constant of the compiler's built-in tables:
 *             streams and clocks, numbers and texts, sets and lists,
 *             constraints, solutions and problems)
 *   message   key (E-121) | kind letter | number | source | format
 *   module    name | version text | needed modules (blank-separated)
 *   const     module | name | type | value
 *   function  module | name | result | parameters | "proc" or "func"
 *   operator  module | name | result | parameters
 *   type      module | name
 *   param     module | name | type | access (r, w, rw) | description
 *   driver    module | name
 *
 * Tabs and line ends inside a field become blanks. The order is the tables'
 * own, so the output is the same from one build to the next.
 */
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "diag.h"
#include "mcdriver.h"
#include "modsig.h"
#include "tokens.h"
#include "vcgen.h"
#include "vlmsg.h"

namespace {

std::string field(std::string s)
{
    for (char &c : s)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return s;
}

void line(const std::vector<std::string> &fields)
{
    for (size_t i = 0; i < fields.size(); i++)
        printf("%s%s", i ? "\t" : "", field(fields[i]).c_str());
    printf("\n");
}

const char *kind_name(int kind)
{
    switch (kind) {
    case VMS_NONE: return "";
    case VMS_INT: return "integer";
    case VMS_REAL: return "real";
    case VMS_STRING: return "string";
    case VMS_BOOL: return "boolean";
    case VMS_MPVAR: return "mpvar";
    case VMS_LINCTR: return "linctr";
    default: return "?";
    }
}

void keywords()
{
    for (int k = K_FIRST; k <= K_LAST; k++)
        line({"keyword", vf_token_spelling(k)});
    line({"keyword", "initialisations"});
    line({"keyword", "end-initialisations"});
}

void builtins()
{
    for (const char *(*table)(int) : {vc_io_word, vc_core_word, vc_coll_word, vc_ctr_word, vc_problem_word})
        for (int i = 0; const char *name = table(i); i++)
            line({"builtin", name});
}

void messages()
{
    for (int id = 0; id < 1000; id++) {
        char kind = vf_msg_kind(id);
        if (kind)
            line({"message", std::string(1, kind) + "-" + std::to_string(id), std::string(1, kind),
                  std::to_string(id), "compiler", vf_msg_format(id)});
        const char *f = mc_msg_format(id, &kind);
        if (f)
            line({"message", std::string(1, kind) + "-" + std::to_string(id), std::string(1, kind),
                  std::to_string(id), "compiler", f});
    }
    for (int i = 0; i < VLMSG_NCODES; i++) {
        const msgdesc &m = vlmsgtable[i];
        if (!m.text || !m.text[0])
            continue;
        // the runtime prints a fatal message with the letter E, as an error
        char kind = m.severity == VLSEV_WARNING ? 'W' : 'E';
        line({"message", std::string(1, kind) + "-" + std::to_string(m.number), std::string(1, kind),
              std::to_string(m.number), "runtime", m.text});
    }
}

std::string result_text(const vms_function &f)
{
    if (f.result == VMS_EXTN)
        return f.sig.result_tname.empty() ? "?" : f.sig.result_tname;
    return kind_name(f.result);
}

std::string params_text(const vms_function &f)
{
    std::string s;
    for (size_t i = 0; i < f.sig.params.size(); i++)
        s += (i ? ", " : "") + vms_item_text(f.sig.params[i]);
    return s;
}

std::string const_value(const vms_const &c)
{
    char buf[64];
    switch (c.type) {
    case VMS_REAL: snprintf(buf, sizeof buf, "%.17g", c.rval); return buf;
    case VMS_STRING: return "\"" + c.sval + "\"";
    case VMS_BOOL: return c.ival ? "true" : "false";
    default: return std::to_string(c.ival);
    }
}

int module(const char *name)
{
    vms_module m;
    std::string error;
    if (vms_load(name, &m, &error) != VMS_OK) {
        fprintf(stderr, "doctables: %s\n", error.c_str());
        return 1;
    }
    std::string needs;
    for (const std::string &n : m.needs)
        needs += (needs.empty() ? "" : " ") + n;
    char ver[32];
    snprintf(ver, sizeof ver, "%d.%d.%d", m.version / 1000000, m.version / 1000 % 1000,
             m.version % 1000);
    line({"module", m.name, ver, needs});
    for (const vms_const &c : m.consts)
        line({"const", m.name, c.name, kind_name(c.type), const_value(c)});
    for (const vms_function &f : m.functions)
        line({f.is_operator ? "operator" : "function", m.name, f.name, result_text(f), params_text(f),
              f.result == VMS_NONE ? "proc" : "func"});
    for (const vms_type &t : m.types)
        line({"type", m.name, t.name});
    for (const vms_param &p : m.params) {
        std::string access = std::string(p.access & VMS_PAR_READ ? "r" : "") +
                             (p.access & VMS_PAR_WRITE ? "w" : "");
        line({"param", m.name, p.name, kind_name(p.type), access, p.desc});
    }
    for (const std::string &d : m.drivers)
        line({"driver", m.name, d});
    vms_unload(&m);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    keywords();
    builtins();
    messages();
    int rc = 0;
    for (int i = 1; i < argc; i++)
        rc |= module(argv[i]);
    return rc;
}
