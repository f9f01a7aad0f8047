/*
 * The compiler library's entry points: TRNMcompmod for hosts (the IDE, the
 * `vorla` command) and vlcompmod for a running model (the jobs module). A
 * compile reads the source through the runtime's streams, parses it,
 * analyses it and generates the program, and writes the compiled model file
 * to the target, printing every message on the error stream as it comes.
 * Results: 0 success, 1 a syntax error or a source that cannot be read, 2 a
 * semantic error, 3 a target that cannot be written (or a memory target too
 * small).
 */
#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>

#include "bimwriter.h"
#include "front.h"
#include "mcdriver.h"
#include "trnm_mc.h"
#include "trnm_rt.h"
#include "vcgen.h"

/* Parses the source into u; MC_OK or MC_SYNTAX. The holder keeps the
 * files read. */
static int parse_source(TRNMcontext *ctx, const char *source, vf_diag *d, vf_unit *u,
                        mcreader *holder)
{
    vf_reader rd;
    mc_streamreader(holder, ctx, &rd);
    return vf_parse_file(source, &rd, d, u) == 0 ? MC_OK : MC_SYNTAX;
}

/* Writes the program to the target (a secured one signed and encrypted as
 * the signature module's settings allow); MC_OK, MC_SEMANTIC when the
 * program cannot be written at all (a fault of the generator), or
 * MC_TARGET. */
static int write_program(TRNMcontext *ctx, bimwriter *w, const char *source,
                         const char *target, int secured, vf_diag *d)
{
    unsigned char *data = nullptr;
    size_t len = 0;
    bimwopts opts;
    memset(&opts, 0, sizeof opts);
    if (bimw_write(w, &opts, &data, &len) != 0) {
        mc_report(d, MC_E_INTERNAL, -1, bimw_error(w));
        return MC_SEMANTIC;
    }
    int r = secured ? mc_writesecured(ctx, source, target, data, len, d)
                    : mc_writetarget(ctx, target, data, len);
    free(data);
    return r;
}

/* Analyses the unit and writes the result where the options say. */
static int generate(TRNMcontext *ctx, const vf_unit *u, const mcopts &o, const char *source,
                    const char *target, const char *comment, vf_diag *d,
                    const mcreader &files)
{
    vc_genopts go;
    go.sources = &files.files;
    go.debug = o.debug;
    go.secured = o.secured;
    go.info = o.print;
    go.comment = comment;
    go.source = source;
    bimwriter *w = nullptr;
    std::string info;
    int r = vc_generate(u, &go, d, &w, &info) == 0 && w ? MC_OK : MC_SEMANTIC;
    if (o.print && !info.empty())
        mc_print(ctx, info.c_str());
    if (r == MC_OK && !o.check)
        r = write_program(ctx, w, source, target, o.secured, d);
    if (w)
        bimw_destroy(w);
    return r;
}

static int compile_unit(TRNMcontext *ctx, const char *options, const char *source,
                        const char *target, const char *comment)
{
    mcopts o;
    mc_parseopts(options, &o);
    mc_warn_options(ctx, o.unknown);
    vf_diag d;
    mc_attach(&d, ctx);
    /* ":" is the default file driver with no file name: no source either */
    if (!source || !*source || strcmp(source, ":") == 0) {
        mc_report(&d, MC_E_NO_SOURCE, -1);
        return MC_SYNTAX;
    }
    std::string tname = target && *target ? target : mc_default_target(source);
    if (!o.check && tname == source) {
        mc_report(&d, MC_E_TARGET_IS_SOURCE, vf_diag_addfile(&d, source), source);
        return MC_TARGET;
    }
    vf_unit u;
    mcreader files;
    int r = parse_source(ctx, source, &d, &u, &files);
    if (r == MC_OK)
        r = generate(ctx, &u, o, source, tname.c_str(), comment, &d, files);
    vf_unit_free(&u);
    return r;
}

/* Nothing is thrown across the library's boundary: a compile that runs out
 * of memory (or meets any other exception) ends as a failed compile. The
 * message is printed without building any further text. */
static int compile(TRNMcontext *ctx, const char *options, const char *source,
                   const char *target, const char *comment)
{
    try {
        return compile_unit(ctx, options, source, target, comment);
    } catch (const std::bad_alloc &) {
        mc_print(ctx, "Vorla: E-301: Internal compiler error (out of memory).\n");
    } catch (...) {
        mc_print(ctx, "Vorla: E-301: Internal compiler error (exception).\n");
    }
    return MC_SEMANTIC;
}

TRNMC_API int TRNMcompmod(const char *options, const char *source, const char *target,
                          const char *comment)
{
    /* Counted: a host that started the runtime keeps it running. */
    if (TRNMinit() != 0)
        return MC_SYNTAX;
    int r = compile(nullptr, options, source, target, comment);
    TRNMfinish();
    return r;
}

TRNMC_API int vlcompmod(struct TRNMcontext *ctx, const char *options, const char *source,
                        const char *target, const char *t1, const char *t2, const char *t3,
                        const char *t4)
{
    /* t1 is the user comment (the seven-text compile of the jobs module
     * passes one there); the other three have no meaning yet. */
    (void)t2, (void)t3, (void)t4;
    if (!ctx)
        return TRNMcompmod(options, source, target, t1);
    return compile(ctx, options, source, target, t1);
}
