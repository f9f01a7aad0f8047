/*
 * A sample program for the writer's tests: every kind of text, data
 * section, global, instruction form, symbol entry and system table the
 * writer emits, with the values the tests expect to read back.
 */
#ifndef BIMW_SAMPLE_H
#define BIMW_SAMPLE_H

#include <stdlib.h>

#include <string>

#include "bimwriter.h"

namespace sample {

const uint32_t kDay = 20000, kMs = 45296789; /* ms & 7 = 5 */
const uint32_t kWords[3] = {1, 0x80000000u, 0xDEADBEEFu};
const double kReals[2] = {1.5, -2.25e-300};
const uint32_t kInlineWords[2] = {0xA0B0C0D0u, 5};
const double kInlineReal = 2.5;

struct Refs {
    uint32_t hello, words, reals, g1, g2, cell;
};

/* Build the sample; refs receives the references the tests check. */
inline bimwriter *build(Refs *r = nullptr, int package = 0)
{
    bimwriter *w = bimw_create(package, BIM_MKVERSION(1, 2, 3), "demo",
                               "vrlc 1.0", "a user comment");
    bimw_settime(w, kDay, kMs);
    bimw_setcounts(w, 2, 1);
    Refs x;
    x.hello = bimw_text(w, "hello");
    bimw_text(w, "demo"); /* equal to the model name: a copy of its own */
    x.words = bimw_datawords(w, kWords, 3);
    x.reals = bimw_datareals(w, kReals, 2);
    int lmain = bimw_newlabel(w), lend = bimw_newlabel(w);
    uint32_t refs[3] = {bimw_text(w, "hello"), x.words, bimw_labelref(w, lend)};
    bimw_datarefs(w, refs, 3, BIMSECT_REFS);
    x.g1 = bimw_global(w, 4, 4);
    x.g2 = bimw_global(w, 8, 8);
    x.cell = bimw_globalcell(w);

    bimw_place(w, lmain);
    bimw_opimm(w, 2, 0);               /* line mark 0 */
    bimw_opref(w, 45, x.g1);           /* push integer from a global */
    bimw_opimm(w, 53, -7);             /* push integer */
    bimw_opreal(w, 55, 3.25);          /* push real */
    bimw_opref(w, 12, bimw_labelref(w, lend));
    bimw_opinline(w, 2, kInlineWords, 8);
    bimw_opinline(w, 3, &kInlineReal, 8);
    bimw_opinline(w, 0, "abcdefg", 7);
    bimw_op(w, 0x38 | (10u << 8) | (1u << 20)); /* a type operation */
    bimw_place(w, lend);
    bimw_op(w, 8);                     /* return */

    bimw_sysint(w, "!nbreq", 0);
    const char *mods[1] = {"vltrns"};
    uint32_t vers[1] = {BIM_MKVERSION(2, 0, 0)};
    bimw_requirements(w, mods, vers, 1);
    uint32_t libtyp[2] = {0x00000001u, BIM_LIBTYP_UNUSED};
    bimw_libtypes(w, libtyp, 2);
    uint32_t lifis[3] = {1, 2, 0}, adrs[3] = {0, 3, 0}, blks[3] = {1, 0, 1};
    const char *files[1] = {"demo.vrl"};
    bimw_debug(w, lifis, adrs, 3, files, 1, blks, 1);

    bimw_symint(w, "N", BIMT_INTEGER, 42);
    bimw_symreal(w, "R", BIMT_REAL, 0.125);
    bimw_symref(w, "S", BIMT_STRING, x.hello);
    bimw_symref(w, "x", BIMK_SCALAR | BIMT_INTEGER, x.g1);
    bimw_symsubr(w, "!zoumai", BIMK_SUBR, bimw_labelref(w, lmain), 0, 0);
    bimw_symtypedef(w, "T", BIMK_TYPEDEF | 10, 0, BIMK_SET | BIMT_INTEGER, nullptr, 0);
    uint32_t recrefs[2] = {x.words, x.words};
    bimw_symtypedef(w, "rec", BIMK_TYPEDEF | 11, 0, BIMK_RECORD | (2u << 20), recrefs, 2);
    /* a system table added last still goes before the others */
    bimw_systable(w, "!extra", BIMT_INTEGER, x.words, 12);
    if (r)
        *r = x;
    return w;
}

inline std::string write(bimwriter *w, const bimwopts &o)
{
    unsigned char *p = nullptr;
    size_t n = 0;
    if (bimw_write(w, &o, &p, &n) != 0)
        return std::string();
    std::string s((const char *)p, n);
    free(p);
    return s;
}

} // namespace sample

#endif
