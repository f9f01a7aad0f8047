/*
 * The optimizer module's frame and parameters: its description as the
 * runtime sees it, the version services, run restrictions, the parameter
 * lookup by name (table, withdrawn rows, the optimizer's own list,
 * restricted lookup), the enumeration, and the getter and setter driven
 * by models.
 */
#include <string.h>

#include "trnsfixture.h"

using namespace trnstest;

namespace {

// Compares the descriptor that vltrns_init returns through its last argument with fixed numbers,
// so a constant added to the module or a change at either end of its type table means updating
// this test too.
TEST(VltrnsFrame, DescriptionAndConstants)
{
    int iv = 0, lv = 0;
    TRNMdsointer *in = nullptr;
    ASSERT_EQ(TRNSinit(nullptr), 0); /* keeps the library alive across the unload */
    ASSERT_EQ(vltrns_init(nullptr, &iv, &lv, &in), 0);
    EXPECT_EQ(iv, 5015);
    EXPECT_EQ(lv, 2010001);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->nbconst, 122);
    struct { const char *name; int value; } want[] = {
        {"TRNS_BAR", 4}, {"TRNS_OPT", 2}, {"TRNS_INF", 6}, {"TRNS_UNB", 8}, {"TRNS_TUNE", 64},
        {"TRNS_CB_SOLNOTIFY", 18}, {"TRNS_CB_INITCUTMGR", 19}, {"TRNS_CB_FREECUTMGR", 20},
        {"TRNS_CB_TOPCUTMGR", 21}, {"TRNS_CM_ALL", -1}, {"TRNS_BR", 8}, {"TRNS_IIS_BIN", 144},
        {"TRNS_MIP_UNBOUNDED", 7}, {"TRNS_STOP_USER", 9}, {"TRNS_SOLINFO_MAXMIPFRACTIONAL", 4}};
    for (const auto &w : want) {
        // Without this flag a name absent from the table would pass unnoticed, since the loop
        // below would simply match nothing.
        bool found = false;
        for (int i = 0; i < in->nbconst; i++)
            if (strcmp(in->consts[i].name, w.name) == 0) {
                found = true;
                EXPECT_EQ(in->consts[i].type, TRNM_TYP_INT);
                // The integer sits in the pointer-sized value field itself, not behind it; going
                // through intptr_t and then int keeps negative values such as the -1 of
                // TRNS_CM_ALL.
                EXPECT_EQ((int)(intptr_t)in->consts[i].value, w.value) << w.name;
            }
        EXPECT_TRUE(found) << w.name;
    }
    // Function codes must not decrease along the table; equal neighbours are allowed. Starting at
    // 1 gives each entry a predecessor.
    for (int i = 1; i < in->nbfct; i++)
        EXPECT_LE(in->fcts[i - 1].code, in->fcts[i].code);
    EXPECT_EQ(in->fcts[0].code, TRNM_FCT_GETPAR);
    EXPECT_EQ(in->fcts[1].code, TRNM_FCT_SETPAR);
    ASSERT_GE(in->nbtypes, 3);
    EXPECT_STREQ(in->types[0].name, "basis");
    EXPECT_EQ(in->types[0].code, 1);
    EXPECT_EQ(in->types[0].flags, 0x2);
    EXPECT_STREQ(in->types[1].name, "mpproblem.trns");
    EXPECT_EQ(in->types[1].flags, 0x14);
    // Indexed from the end, so types inserted in the middle of the table do not disturb this
    // check.
    EXPECT_STREQ(in->types[in->nbtypes - 1].name, "mpsol");
    EXPECT_EQ(in->types[in->nbtypes - 1].code, 4);
    EXPECT_EQ(in->types[in->nbtypes - 1].flags, 0x2);
    EXPECT_EQ(vltrns_firstvisible, 11);
    vltrns_unload();
    TRNSfree();
}

TEST(VltrnsFrame, VersionServices)
{
    // A nonzero result means refused. The accepted window includes both ends: 2001999 fails and
    // 2002000 passes, while 2010001, the version vltrns_init reports, passes and 2010002 fails.
    struct { int v, refused; } range[] = {
        {2001009, 1}, {2001999, 1}, {2002000, 0}, {2005003, 0}, {2010001, 0}, {2010002, 1}};
    for (const auto &r : range)
        EXPECT_EQ(vltrns_chkver(r.v), r.refused) << r.v;

    // The version passed in is a floor that may be raised but not lowered: code 1196 of kind 1
    // lifts 2002000 to 2002002 but leaves 2002003 alone. The kind counts as well as the code,
    // since 1239 gives 2010001 under kind 1 and changes nothing under kind 5.
    struct { int kind, code, in, out; } mv[] = {
        {0, 0, 0, 2002000},       {0, 0, 2005000, 2005000}, {1, 1239, 2002000, 2010001},
        {1, 1100, 2002000, 2002000}, {1, 1199, 2002000, 2004000}, {1, 1197, 2002000, 2002004},
        {1, 1196, 2002000, 2002002}, {1, 1196, 2002003, 2002003}, {1, 1551, 2002000, 2007000},
        {1, 1236, 2002000, 2008001}, {1, 1205, 2009000, 2009000}, {3, 230, 2002000, 2004000},
        {4, 220, 2002000, 2002004}, {3, 39, 2002000, 2002001}, {3, 230, 2004000, 2004000},
        {5, 1239, 2002000, 2002000}};
    for (const auto &m : mv) {
        int v = m.in;
        vltrns_minver(m.kind, m.code, &v);
        EXPECT_EQ(v, m.out) << m.kind << " " << m.code << " " << m.in;
    }
}

TEST(VltrnsFrame, VersionTextAndRestrictions)
{
    // 77 is a marker that neither version text contains, so a field the parser leaves untouched
    // can be told from one it sets.
    vltrns_libminor = vltrns_libpatch = 77;
    testing::internal::CaptureStderr();
    // The parts are read as decimal despite their leading zeros: "08" must give 8, which an octal
    // reading could not.
    vltrns_parseversion("31.01.08");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(vltrns_libmajor, 31);
    EXPECT_EQ(vltrns_libminor, 1);
    EXPECT_EQ(vltrns_libpatch, 8);
    vltrns_libminor = vltrns_libpatch = 77;
    testing::internal::CaptureStderr();
    vltrns_parseversion("32");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "TRNS (Warning): Wrong TRNS version number 32 (expected: 31).\n");
    EXPECT_EQ(vltrns_libminor, 77);

    EXPECT_EQ(vltrns_setrestr(0x10), 1);
    // Each accepted bit is kept in its own global as the bit's value, not as 1; 0x10 above is
    // refused with 1.
    EXPECT_EQ(vltrns_setrestr(0x44), 0);
    EXPECT_EQ(vltrns_restrict4, 4);
    EXPECT_EQ(vltrns_restrict40, 0x40);
    // Zero clears the restrictions, which are global and would otherwise carry over into later
    // tests.
    EXPECT_EQ(vltrns_setrestr(0), 0);
    EXPECT_EQ(vltrns_restrict40, 0);
}

TEST(VltrnsFrame, LookupByName)
{
    int iv, lv;
    TRNMdsointer *in;
    ASSERT_EQ(TRNSinit(nullptr), 0);
    ASSERT_EQ(vltrns_init(nullptr, &iv, &lv, &in), 0);
    int id = 0;
    // Names resolved through the optimizer's own list come back as 10000 plus the control's id, so
    // the id is asked for here instead of being written into the table.
    ASSERT_EQ(TRNSgetcontrolid("MAXTIME", &id), 0);
    int bound = -1;
    if (TRNSgetcontrolid("BOUNDNAME", &bound) != 0)
        bound = -1;
    // The module's table is matched by exact case: "trns_maxtime" gives its row, 71, while
    // "trns_MAXTIME" misses it and falls through to the optimizer's list. The prefix must be lower
    // case, and a bare "trns_" finds nothing.
    struct { const char *name; int number, type; } cases[] = {
        {"trns_maxtime", 71, 0x3001},
        {"TRNS_maxtime", -1, 0},
        {"trns_MAXTIME", 10000 + id, 0x3001},
        {"trns_MaxTime", 10000 + id, 0x3001},
        {"trns_lpobjval", 61, 0x1002},
        {"trns_verbose", 134, 0x3004},
        {"trns_problem", 114, 0x1003},
        {"trns_treepresolve_keepbasis", 232, 0x3001},
        /* the withdrawn row is not reached; the library's own list may know the name */
        {"trns_boundname", bound >= 0 ? 10000 + bound : -1, 0x1003},
        {"0trns_boundname", -1, 0},
        {"trns_nosuchthing", -1, 0},
        {"trns_", -1, 0},
        {"maxtime", -1, 0},
    };
    for (const auto &c : cases) {
        int t = 0;
        EXPECT_EQ(vltrns_findparam(c.name, &t, TRNM_PARAM_READ, nullptr, nullptr), c.number)
            << c.name;
        // The type is compared only for names that were found; for the others the test requires
        // nothing of it.
        if (c.number >= 0) {
            EXPECT_EQ(t, c.type) << c.name;
        }
    }

    /* Restricted: a set lookup by a model not compiled for debugging. */
    trnsctx tc;
    memset(&tc, 0, sizeof tc);
    tc.flags = CF_NOTDEBUG;
    // A refusal takes three things together: this bit, CF_NOTDEBUG in the context and a set
    // lookup. Even then "trns_maxtime" stays settable, though its upper-case form, which goes to
    // the optimizer's list, does not.
    vltrns_setrestr(0x40);
    int t;
    EXPECT_EQ(vltrns_findparam("trns_verbose", &t, TRNM_PARAM_SET, nullptr, &tc), -1);
    EXPECT_EQ(vltrns_findparam("trns_cblog", &t, TRNM_PARAM_SET, nullptr, &tc), -1);
    EXPECT_EQ(vltrns_findparam("trns_irefsln", &t, TRNM_PARAM_SET, nullptr, &tc), -1);
    EXPECT_EQ(vltrns_findparam("trns_maxtime", &t, TRNM_PARAM_SET, nullptr, &tc), 71);
    EXPECT_EQ(vltrns_findparam("trns_MAXTIME", &t, TRNM_PARAM_SET, nullptr, &tc), -1);
    EXPECT_EQ(vltrns_findparam("trns_verbose", &t, TRNM_PARAM_READ, nullptr, &tc), 134);
    // The 0x40 bit is still on here; clearing the context's flag alone lets the same set lookup
    // through.
    tc.flags = 0;
    EXPECT_EQ(vltrns_findparam("trns_verbose", &t, TRNM_PARAM_SET, nullptr, &tc), 134);
    vltrns_setrestr(0);
    vltrns_unload();
    TRNSfree();
}

TEST(VltrnsFrame, Enumeration)
{
    int iv, lv;
    TRNMdsointer *in;
    ASSERT_EQ(TRNSinit(nullptr), 0);
    ASSERT_EQ(vltrns_init(nullptr, &iv, &lv, &in), 0);
    const char *name = nullptr, *desc = nullptr;
    int type = 0;
    // A null position starts the walk, and each returned position is handed back to get the next
    // entry.
    void *pos = vltrns_nextparam(nullptr, &name, &desc, &type);
    ASSERT_NE(pos, nullptr);
    EXPECT_STREQ(name, "trns_activenodes");
    EXPECT_STREQ(desc, "");
    EXPECT_EQ(type, 0x1001);
    // Held as a std::string copy without the five-character prefix, so the comparison does not
    // depend on what the next call does to name.
    std::string prev = name + 5;
    // Starts at 1 because the first entry was fetched before the loop.
    int listed = 1;
    while ((pos = vltrns_nextparam(pos, &name, &desc, &type)) != nullptr) {
        // Strictly less, so the check covers duplicates as well as sorting.
        EXPECT_LT(prev, std::string(name + 5));
        EXPECT_EQ(strncmp(name, "trns_", 5), 0) << name;
        prev = name + 5;
        listed++;
    }
    EXPECT_EQ(listed, 239);
    EXPECT_EQ(vltrns_nextparam((void *)250, &name, &desc, &type), nullptr);
    vltrns_unload();
    TRNSfree();
}

class VltrnsParams : public TrnsTest {};

TEST_F(VltrnsParams, GetterAndSetterFromModels)
{
    // Out-of-range values are adjusted without an error: colorder 7 reads back as 4 and -2 as 0,
    // enummaxsol -5 as 0, tunermode 257 as 1. maxtime and miprelstop are each set under one
    // spelling and read under the other, showing that both reach the same control. The problem's
    // text is only compared with itself, as its value differs between runs.
    std::string out = output(trnsmodel(
        "writeln(getparam(\"trns_verbose\"), \" \", getparam(\"trns_loadnames\"))\n"
        "setparam(\"trns_verbose\", true)\n"
        "setparam(\"trns_colorder\", 7)\n"
        "writeln(getparam(\"trns_verbose\"), \" \", getparam(\"trns_colorder\"))\n"
        "setparam(\"trns_colorder\", -2)\n"
        "setparam(\"trns_enummaxsol\", -5)\n"
        "setparam(\"trns_tunermode\", 257)\n"
        "writeln(getparam(\"trns_colorder\"), \" \", getparam(\"trns_enummaxsol\"), \" \","
        " getparam(\"trns_tunermode\"))\n"
        "writeln(getparam(\"trns_enumduplpol\"), \" \", getparam(\"trns_enumsols\"), \" \","
        " getparam(\"trns_iselsol\"))\n"
        "setparam(\"trns_maxtime\", 12)\n"
        "writeln(getparam(\"trns_maxtime\"), \" \", getparam(\"trns_MAXTIME\"))\n"
        "setparam(\"trns_MIPRELSTOP\", 0.5)\n"
        "writeln(getparam(\"trns_miprelstop\"))\n"
        "writeln(getparam(\"trns_fullversion\"), \" \", getparam(\"trns_lpstatus\"))\n"
        "writeln(getparam(\"trns_tuneroutputpath\"))\n"
        "writeln(getparam(\"trns_problem\") = getparam(\"trns_problem\"))\n"));
    EXPECT_EQ(out, "false false\ntrue 4\n0 0 1\n3 -1 -1\n12 12\n0.5\n31.1.0 0\n"
                   "tuneroutput\ntrue\n");
}

TEST_F(VltrnsParams, ReadOnlyParametersRefused)
{
    // Either refusal is accepted: at compile time, which skips the remaining checks, or at run
    // time with a nonzero status and the optimizer's message.
    for (const char *name : {"trns_lpobjval", "trns_problem"}) {
        gentest::Result r = run(trnsmodel(std::string("setparam(\"") + name + "\", 1)\n"));
        if (r.rc != 0)
            continue; /* the compiler may refuse a read-only parameter itself */
        EXPECT_NE(r.status, 0) << name;
        EXPECT_NE(r.err.find("TRNS: Wrong control parameter number."), std::string::npos)
            << name << ": " << r.err;
    }
}

} // namespace
