/*
 * Fuzz target of the code generator: the input is parsed as a model source
 * (included files are refused, so nothing outside the input is read) and a
 * tree that parsed is analysed and compiled. What is checked beyond the
 * absence of crashes: a compile that succeeds reports no error, one that
 * fails reports at least one, and a program it makes is written by the BIM
 * writer and loaded by the runtime's loader (the writer refuses what the
 * loader would refuse, so a refusal on either side is a fault).
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "bimwriter.h"
#include "front.h"
#include "trnm_rt.h"
#include "vcgen.h"
#include "vlloader.h"
#include "vlmodel.h"

static int refuse_include(void *, const char *, const char *, char **, size_t *, char **, char **)
{
    return 1;
}

/* The runtime is started once: the generator learns the modules a model
 * uses through its module manager. */
static void start_runtime(void)
{
    static int started;
    if (!started) {
        if (TRNMinit() != 0)
            abort();
        started = 1;
    }
}

static void load_program(bimwriter *w)
{
    bimwopts o = {};
    unsigned char *bim = nullptr;
    size_t len = 0;
    if (bimw_write(w, &o, &bim, &len) != 0) {
        fprintf(stderr, "the writer refused the program: %s\n", bimw_error(w));
        abort();
    }
    char name[64];
    snprintf(name, sizeof name, "mem:%#lx/%u", (unsigned long)(uintptr_t)bim, (unsigned)len);
    TRNMmodel *m = TRNMloadmod(name, nullptr);
    if (!m) {
        fprintf(stderr, "the loader refused the written program\n");
        abort();
    }
    TRNMunloadmod(m);
    free(bim);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    start_runtime();
    vf_reader rd{nullptr, refuse_include};
    vf_diag d;
    vf_unit u;
    if (vf_parse_text("fuzz.vrl", (const char *)data, size, &rd, &d, &u) != 0) {
        vf_unit_free(&u);
        return 0;
    }
    vc_genopts o = {};
    o.debug = (int)(size & 1);
    o.info = (int)((size >> 1) & 1);
    o.source = "fuzz.vrl";
    bimwriter *w = nullptr;
    std::string info;
    int rc = vc_generate(&u, &o, &d, &w, &info);
    vf_unit_free(&u);
    if ((rc == 0) != (d.nerrors == 0) || (rc == 0) != (w != nullptr))
        abort();
    for (const vf_msg &m : d.msgs)
        (void)vf_msg_line(&d, &m);
    if (w) {
        load_program(w);
        bimw_destroy(w);
    }
    return 0;
}
