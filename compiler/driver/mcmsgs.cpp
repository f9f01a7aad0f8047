/*
 * Where the compiler's words go. Every message is printed on the error
 * stream of the run context that asked for the compile (the process's
 * default error stream without one) as soon as it is made, in the form hosts
 * parse: "Vorla: E-<n> at (<line>,<col>) of `<file>': <text>.". Formats are
 * translated through the compiler's message domain "vorla_mc". The driver's
 * own few messages (numbers 300 and up) print in the same form; warnings
 * about option letters are the runtime's own message.
 */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "mcdriver.h"
#include "trnm_rt.h"
#include "trnnls.h"
#include "vlmsg.h"
#include "vlstate.h"
#include "vlstream.h"

struct mcdef {
    int id;
    char kind; /* 'E' or 'W' */
    const char *format;
};

static const mcdef k_defs[] = {
    {MC_E_TARGET_IS_SOURCE, 'E', "The compiled file `%s' would replace its source"},
    {MC_E_INTERNAL, 'E', "Internal compiler error (%s)"},
    {MC_E_NO_SOURCE, 'E', "No source given"},
    {MC_W_SECURED_PLAIN, 'W',
     "Secured compile of `%s': all names stripped, not signed (%s) and not encrypted (%s)"},
    {MC_W_SECURED_UNSIGNED, 'W',
     "Secured compile of `%s': all names stripped and encrypted, not signed (%s)"},
    {MC_W_SECURED_UNENCRYPTED, 'W',
     "Secured compile of `%s': all names stripped and signed, not encrypted (%s)"},
    {MC_E_SEAL, 'E', "Secured compile of `%s': the file cannot be written (%s)"},
};

/* One line per print, its newline in the format: a line-buffered error
 * stream hands each line over on its own, and a host's callback that reads
 * one line per call sees every line. */
void mc_print(TRNMcontext *ctx, const char *text)
{
    int shared = ctx == nullptr;
    if (shared)
        vl_dblock();
    for (const char *p = text; p && *p;) {
        const char *nl = strchr(p, '\n');
        if (!nl) {
            vldispmsg(ctx, "%s", p);
            break;
        }
        vldispmsg(ctx, "%.*s\n", (int)(nl - p), p);
        p = nl + 1;
    }
    if (shared)
        vl_dbunlock();
}

static void sink_line(void *ctx, const char *line)
{
    mc_print((TRNMcontext *)ctx, line);
}

static const char *translate(void *, const char *format)
{
    msgdom *dom = TNLSfindmsgdom("vorla_mc");
    return dom ? TNLSgettext(dom, format) : format;
}

void mc_attach(vf_diag *d, TRNMcontext *ctx)
{
    d->sink = sink_line;
    d->sink_ctx = ctx;
    d->translate = translate;
    d->translate_ctx = nullptr;
}

static const char *format_of(int id)
{
    for (const mcdef &m : k_defs)
        if (m.id == id)
            return m.format;
    return "%s";
}

const char *mc_msg_format(int id, char *kind)
{
    for (const mcdef &m : k_defs)
        if (m.id == id) {
            if (kind)
                *kind = m.kind;
            return m.format;
        }
    return nullptr;
}

static void report(vf_diag *d, char kind, int id, int file, va_list ap)
{
    const char *fmt = translate(nullptr, format_of(id));
    char text[1024];
    vsnprintf(text, sizeof text, fmt ? fmt : format_of(id), ap);
    vf_msg m{kind, id, file, 0, 0, text};
    d->msgs.push_back(m);
    if (kind == 'E')
        d->nerrors++;
    if (!d->sink)
        return;
    /* Without a file the message has no location: the runtime's form. */
    std::string line = file >= 0 ? vf_msg_line(d, &d->msgs.back())
                                 : std::string("Vorla: ") + kind + "-" + std::to_string(id) +
                                       ": " + text + ".\n";
    d->sink(d->sink_ctx, line.c_str());
}

void mc_report(vf_diag *d, int id, int file, ...)
{
    va_list ap;
    va_start(ap, file);
    report(d, 'E', id, file, ap);
    va_end(ap);
}

void mc_warn(vf_diag *d, int id, ...)
{
    va_list ap;
    va_start(ap, id);
    report(d, 'W', id, -1, ap);
    va_end(ap);
}

void mc_warn_options(TRNMcontext *ctx, const std::string &letters)
{
    if (!letters.empty())
        vlerror(ctx, VLW_COMPILER_FLAGS, letters.c_str());
}
