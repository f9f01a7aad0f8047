/*
 * The `vorla` command: compile a model and run it, run a compiled model, or
 * compile only.
 *
 *   vorla [options] model.vrl [NAME=value ...]   compile (in memory) and run
 *   vorla [options] model.bim [NAME=value ...]   run a compiled model
 *   vorla -c [options] model.vrl [-o out.bim]    compile only
 *
 * The NAME=value arguments become the run-parameter text of the run
 * (comma separated, values quoted when they hold a comma, a blank or a
 * quote). The model's output goes to standard output, every message to
 * standard error. The exit status is the model's exit code after a run, or
 * one of the command's own statuses below. SIGINT, SIGTERM and SIGHUP stop
 * the run cleanly, a second one ends the command (vxstop.cpp).
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "trnm_mc.h"
#include "trnm_rt.h"
#include "trnnls.h"
#include "vlloader.h"
#include "vlmodel.h"
#include "vxparams.h"
#include "vxremote.h"
#include "vxstop.h"

/* Statuses of the command itself (1 to 3 are the compiler's results). */
enum {
    VX_SYNTAX = 1,   /* syntax error, or the source cannot be read */
    VX_SEMANTIC = 2, /* semantic error */
    VX_TARGET = 3,   /* the compiled file cannot be written */
    VX_LOAD = 4,     /* the compiled model cannot be loaded */
    VX_RUN = 5,      /* the run failed: a runtime error or a stop */
    VX_USAGE = 6,    /* wrong command line */
    VX_START = 7     /* the runtime cannot start */
};

static const char k_usage[] =
    "Usage: vorla [options] MODEL.vrl [NAME=value ...]\n"
    "       vorla [options] MODEL.bim [NAME=value ...]\n"
    "       vorla -c [options] MODEL.vrl [-o OUT.bim]\n"
    "       vorla -ra\n"
    "Compile a Vorla model and run it, run a compiled model, or compile only.\n"
    "\n"
    "Options:\n"
    "  -c          compile only; the compiled file goes beside the source\n"
    "              (MODEL.bim) unless -o names another\n"
    "  -o FILE     write the compiled model to FILE (any stream name); without\n"
    "              -c the model is then run from FILE\n"
    "  -G, -g      debug information: line marks, line tables and names of\n"
    "              locals\n"
    "  -s          secured: no debug information, no names of locals; signed\n"
    "              and encrypted with the keys of vlssl's settings (sign_key,\n"
    "              encrypt_keys); a warning says what is missing\n"
    "  -S          check the model only: nothing is written or run\n"
    "  -p          print the identifier block (DICO_START ... DICO_END) on\n"
    "              standard error\n"
    "  -LETTERS    several compiler letters at once, e.g. -Gp\n"
    "  -ra         remote instance: serve the models of another process over\n"
    "              the link on standard input and output (or the socket given\n"
    "              as standard input)\n"
    "  -h, --help  print this text\n"
    "  --          end of options\n"
    "\n"
    "NAME=value sets the model parameter NAME (or module.param) for the run;\n"
    "a NAME the model does not declare, or a value that does not read as the\n"
    "parameter's type, is a wrong command line.\n"
    "\n"
    "Exit status: the model's exit code (modulo 256) after a run; otherwise\n"
    "1 syntax error or unreadable source, 2 semantic error, 3 compiled file not\n"
    "writable, 4 compiled model cannot be loaded, 5 the run failed (a runtime\n"
    "error, a stop, or not enough memory), 6 wrong command line, 7 the runtime\n"
    "cannot start.\n"
    "\n"
    "SIGINT, SIGTERM or SIGHUP stops the run: a running search ends with its\n"
    "best solution and the model goes on after the solve; otherwise the model\n"
    "stops (status 5). A second signal ends vorla at once.\n";

struct vxargs {
    int compile_only = 0;
    int check_only = 0;
    int help = 0;
    std::string letters;      /* compiler letters as given */
    const char *output = nullptr;
    const char *model = nullptr;
    std::vector<const char *> params;
    std::vector<std::string> texts; /* converted copies the fields point at */
};

static int usage_error(const char *fmt, const char *arg)
{
    fprintf(stderr, "vorla: ");
    fprintf(stderr, fmt, arg);
    fprintf(stderr, "\nTry `vorla --help' for more information.\n");
    return VX_USAGE;
}

/* One option at argv[*i]; 0, or VX_USAGE. */
static int take_option(int argc, char **argv, int *i, vxargs *a)
{
    const char *s = argv[*i];
    if (strcmp(s, "-h") == 0 || strcmp(s, "--help") == 0) {
        a->help = 1;
    } else if (strcmp(s, "-c") == 0) {
        a->compile_only = 1;
    } else if (strncmp(s, "-o", 2) == 0) {
        if (s[2])
            a->output = s + 2;
        else if (*i + 1 < argc)
            a->output = argv[++*i];
        else
            return usage_error("option `%s' needs a file name", s);
    } else if (s[1] == '-') {
        return usage_error("unknown option `%s'", s);
    } else {
        a->letters += s + 1;
        if (strchr(s + 1, 'S'))
            a->check_only = 1;
    }
    return 0;
}

static int valid_param(const char *s)
{
    const char *eq = strchr(s, '=');
    if (!eq || eq == s)
        return 0;
    for (const char *p = s; p < eq; p++)
        if (*p == ',' || *p == ' ' || *p == '\t' || *p == '\'' || *p == '"')
            return 0;
    return 1;
}

static int parse_args(int argc, char **argv, vxargs *a)
{
    int options = 1;
    for (int i = 1; i < argc; i++) {
        const char *s = argv[i];
        if (options && strcmp(s, "--") == 0) {
            options = 0;
        } else if (options && s[0] == '-' && s[1]) {
            if (take_option(argc, argv, &i, a))
                return VX_USAGE;
        } else if (!a->model) {
            a->model = s;
        } else if (valid_param(s)) {
            a->params.push_back(s);
        } else {
            return usage_error("`%s' is not a run parameter NAME=value", s);
        }
    }
    if (a->help)
        return 0;
    if (!a->model)
        return usage_error("%s", "no model given");
    return 0;
}

/* The runtime's texts are UTF-8: file names come in the file-name
 * encoding, parameter values in the system's. Wrong bytes stay as given. */
static void keep_internal(vxargs *a, const char *s, int enc)
{
    if (!s)
        return;
    /* The result lives in the text library's buffer until its next call. */
    const char *c = TNLSconvstrfrom(enc, s, -1, nullptr);
    a->texts.push_back(c ? c : s);
}

static void to_internal(vxargs *a)
{
    a->texts.reserve(a->params.size() + 2);
    size_t first = a->texts.size();
    keep_internal(a, a->model, TNLS_ENC_FNAME);
    keep_internal(a, a->output, TNLS_ENC_FNAME);
    for (const char *p : a->params)
        keep_internal(a, p, TNLS_ENC_SYS);
    size_t k = first;
    a->model = a->texts[k++].c_str();
    if (a->output)
        a->output = a->texts[k++].c_str();
    for (const char *&p : a->params)
        p = a->texts[k++].c_str();
}

/* ---- Run parameters ------------------------------------------------------ */

static int needs_quotes(const char *v)
{
    return strpbrk(v, ", \t\n\r\f\v\"'\\") != nullptr;
}

static void append_quoted(std::string *out, const char *v)
{
    *out += '"';
    for (const char *p = v; *p; p++) {
        switch (*p) {
        case '"': *out += "\\\""; break;
        case '\\': *out += "\\\\"; break;
        case '\n': *out += "\\n"; break;
        case '\r': *out += "\\r"; break;
        case '\t': *out += "\\t"; break;
        case '\f': *out += "\\f"; break;
        case '\v': *out += "\\v"; break;
        default: *out += *p;
        }
    }
    *out += '"';
}

/* "NAME=value" arguments joined as the runtime's run-parameter text. */
static std::string run_parameters(const std::vector<const char *> &params)
{
    std::string text;
    for (const char *p : params) {
        const char *eq = strchr(p, '=');
        if (!text.empty())
            text += ',';
        text.append(p, (size_t)(eq + 1 - p));
        if (needs_quotes(eq + 1))
            append_quoted(&text, eq + 1);
        else
            text += eq + 1;
    }
    return text;
}

/* ---- Compiling, loading, running ------------------------------------------ */

static int is_bim(const char *name)
{
    size_t n = strlen(name);
    return n >= 4 && strcmp(name + n - 4, ".bim") == 0;
}

/* The growable memory block the compiler writes a model into when it is
 * compiled only to be run: {data, size}, as the memory driver hands it
 * back. */
struct vxblock {
    char *data;
    int32_t size;
};

static int run_model(TRNMmodel *m, const std::vector<const char *> &params)
{
    std::string text = run_parameters(params);
    std::string hook = vx_stop_setting(m);
    if (!hook.empty())
        text = text.empty() ? hook : hook + "," + text;
    int exitcode = 0;
    vx_stop_running(m);
    int status = TRNMrunmod(m, &exitcode, text.c_str());
    vx_stop_running(nullptr);
    return status == 0 ? exitcode : VX_RUN;
}

static int load_and_run(const char *bim, const std::vector<const char *> &params)
{
    TRNMmodel *m = TRNMloadmod(bim, nullptr);
    if (!m)
        return VX_LOAD; /* the loader has said why */
    if (vx_check_params(m, params) != 0) {
        TRNMunloadmod(m);
        return VX_USAGE;
    }
    int r = run_model(m, params);
    TRNMunloadmod(m);
    return r;
}

/* Compiles the source to be run: into memory, or into -o's file. */
static int compile_and_run(const vxargs &a)
{
    const std::string &letters = a.letters;
    if (a.output) {
        int r = TRNMcompmod(letters.c_str(), a.model, a.output, nullptr);
        return r != 0 ? r : load_and_run(a.output, a.params);
    }
    vxblock blk = {nullptr, 0};
    char target[64], source[64];
    /* the block doubles as it grows (step 0): grown by the default steps
       of 4 KB it would be copied at every step, a time quadratic in the
       size of a large model's compiled form */
    snprintf(target, sizeof target, "mem:&%p/0/0", (void *)&blk);
    int r = TRNMcompmod(letters.c_str(), a.model, target, nullptr);
    if (r == 0) {
        snprintf(source, sizeof source, "mem:%p/%d", (void *)blk.data, (int)blk.size);
        r = blk.data ? load_and_run(source, a.params) : VX_LOAD;
    }
    free(blk.data);
    return r;
}

static int act(const vxargs &a)
{
    if (a.check_only || a.compile_only) {
        if (is_bim(a.model))
            return usage_error("`%s' is a compiled model: there is nothing to compile",
                               a.model);
        if (!a.params.empty())
            return usage_error("%s", "run parameters given but nothing is run");
        return TRNMcompmod(a.letters.c_str(), a.model, a.output, nullptr);
    }
    if (is_bim(a.model)) {
        if (a.output)
            return usage_error("%s", "-o needs a source to compile");
        return load_and_run(a.model, a.params);
    }
    return compile_and_run(a);
}

int main(int argc, char **argv)
{
    if (argc == 2 && strcmp(argv[1], "-ra") == 0)
        return vx_remote();
    vxargs a;
    if (parse_args(argc, argv, &a) != 0)
        return VX_USAGE;
    if (a.help) {
        fputs(k_usage, stdout);
        return 0;
    }
    if (TRNMinit() != 0) {
        fprintf(stderr, "vorla: the runtime cannot start\n");
        return VX_START;
    }
    vx_stop_start();
    to_internal(&a);
    int r = act(a);
    TRNMfinish();
    vx_stop_end();
    return r;
}
