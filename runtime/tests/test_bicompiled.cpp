/*
 * The core built-ins in a compiled model, written with the BIM writer and
 * run by the real loader and interpreter: model parameters found through
 * the "!parlst" table the compiler writes, output opened, printed and
 * closed by built-ins 102, 113 and 103, and the seeded generator drawn by
 * the random inline function.
 */
#include <gtest/gtest.h>

#ifdef VORLA_HAVE_BIMWRITER
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "bimwriter.h"
#include "modelfixture.h"
#include "vlbimfmt.h"
#include "vlbiserv.h"
#include "vlintrospect.h"
#include "vlloader.h"
#include "vlopcodes.h"

namespace {

// Builds a small model instruction by instruction, loads it from a temporary directory and runs it
// twice, with and without parameter settings. The instruction words come from packing an opcode
// into the low 16 bits and its parameter into the high 16. Results come back by two routes: the
// text file the model prints and the global variables looked up by name after the run. The runtime
// has to be initialized before the model is loaded, and the model stays loaded between the two
// runs.
uint32_t op(int opcode, int param = 0)
{
    return (uint32_t)opcode | ((uint32_t)param << 16);
}

/* parameters N (integer, default 7) and R (real, default 0.5); prints them
 * into outpath; seeds with 1 and draws once. */
std::string write_model(const std::string &dir, const std::string &outpath)
{
    bimwriter *w = bimw_create(0, BIM_MKVERSION(1, 0, 0), "bi", "", "");
    // The order here matters: the parameter fetches below push 0 last for N and 1 last for R,
    // matching the positions in this array.
    uint32_t names[2] = {bimw_text(w, "N"), bimw_text(w, "R")};
    bimw_systable(w, "!parlst", 3, bimw_datarefs(w, names, 2, 3), 8);
    uint32_t resn = bimw_global(w, 4, 4);
    uint32_t resr = bimw_global(w, 8, 8);
    uint32_t resrand = bimw_global(w, 8, 8);
    int lmain = bimw_newlabel(w);
    bimw_place(w, lmain);
    const uint32_t header[2] = {0, 0};
    bimw_opinline(w, 2, header, 8);
    // The default goes on the stack first and its type decides the store: a real popped with POPGD
    // for R, an integer popped with POPGI for N.
    bimw_opreal(w, op(VLOP_PUSHD), 0.5);
    bimw_opimm(w, op(VLOP_PUSHI), 2);
    bimw_opimm(w, op(VLOP_PUSHI), 1);
    bimw_op(w, op(VLOP_BUILTIN, 2));
    bimw_opref(w, op(VLOP_POPGD), resr);
    bimw_opimm(w, op(VLOP_PUSHI), 7);
    bimw_opimm(w, op(VLOP_PUSHI), 1);
    bimw_opimm(w, op(VLOP_PUSHI), 0);
    bimw_op(w, op(VLOP_BUILTIN, 2));
    bimw_opref(w, op(VLOP_POPGI), resn);
    bimw_opimm(w, op(VLOP_PUSHI), 2);
    bimw_opref(w, op(VLOP_PUSHR), bimw_text(w, outpath.c_str()));
    bimw_op(w, op(VLOP_BUILTIN, 102));
    // Arguments are pushed in reverse, R before N, so that N lies directly under the format and
    // matches its first conversion.
    bimw_opref(w, op(VLOP_PUSHGD), resr);
    bimw_opref(w, op(VLOP_PUSHGI), resn);
    bimw_opref(w, op(VLOP_PUSHR), bimw_text(w, "N=%d R=%r\n")); /* the format on top */
    bimw_op(w, op(VLOP_BUILTIN, 113));
    bimw_opimm(w, op(VLOP_PUSHI), 2);
    bimw_op(w, op(VLOP_BUILTIN, 103));
    bimw_opimm(w, op(VLOP_PUSHI), 1);
    bimw_op(w, op(VLOP_BUILTIN, 3));
    bimw_op(w, op(VLOP_INLINE, 24));
    bimw_opref(w, op(VLOP_POPGD), resrand);
    bimw_op(w, op(VLOP_RET));
    bimw_symref(w, "resn", BIMK_SCALAR | BIMT_INTEGER, resn);
    bimw_symref(w, "resr", BIMK_SCALAR | BIMT_REAL, resr);
    bimw_symref(w, "resrand", BIMK_SCALAR | BIMT_REAL, resrand);
    bimw_symsubr(w, "!zoumai", BIMK_SUBR, bimw_labelref(w, lmain), 0, 0);
    std::string path = dir + "/bi.bim";
    bimwopts o = {};
    // EXPECT is used because a fatal assertion needs a function returning void. The error text is
    // read before the writer is destroyed.
    EXPECT_EQ(bimw_writefile(w, &o, path.c_str()), 0) << bimw_error(w);
    bimw_destroy(w);
    return path;
}

class Compiled : public ::testing::Test {
  protected:
    std::string dir;
    void SetUp() override
    {
        ASSERT_EQ(TRNMinit(), 0);
        // mkdtemp replaces the X characters in place, so the template has to be a writable array.
        char tmpl[] = "/tmp/bicompiled_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        EXPECT_EQ(TRNMfinish(), 0);
        // rmdir removes only an empty directory, so both files go first.
        unlink((dir + "/bi.bim").c_str());
        unlink((dir + "/out.txt").c_str());
        rmdir(dir.c_str());
    }
    std::string file(const std::string &path)
    {
        FILE *f = fopen(path.c_str(), "r");
        if (!f)
            return "<none>";
        // At most 256 bytes are returned, ample for the single line the model prints.
        char buf[256];
        size_t n = fread(buf, 1, sizeof buf, f);
        fclose(f);
        return std::string(buf, n);
    }
};

TEST_F(Compiled, ParametersOutputAndRandomNumbers)
{
    std::string out = dir + "/out.txt";
    TRNMmodel *m = nullptr;
    std::string err = modeltest::capture_stderr(
        [&] { m = TRNMloadmod(write_model(dir, out).c_str(), nullptr); });
    ASSERT_NE(m, nullptr) << err;
    int code = -1, st = -1;
    err = modeltest::capture_stderr([&] { st = TRNMrunmod(m, &code, "N=12,R=2.25"); });
    ASSERT_EQ(st, 0) << err;
    EXPECT_EQ(file(out), "N=12 R=2.25\n");
    vlcell v;
    ASSERT_EQ(TRNMfindident(m, "resn", &v), 0x1001);
    EXPECT_EQ(v.i, 12);
    ASSERT_EQ(TRNMfindident(m, "resr", &v), 0x1002);
    EXPECT_EQ(v.r, 2.25);
    vlrandstate rs;
    vlrandseed(&rs, 1);
    // The model's number equals the second draw after seeding with 1, so the first is drawn and
    // dropped.
    vlranddraw(&rs);
    double want = vlranddraw(&rs);
    ASSERT_EQ(TRNMfindident(m, "resrand", &v), 0x1002);
    EXPECT_EQ(v.r, want);
    /* A run without settings keeps the compiled defaults. */
    err = modeltest::capture_stderr([&] { st = TRNMrunmod(m, &code, ""); });
    ASSERT_EQ(st, 0) << err;
    EXPECT_EQ(file(out), "N=7 R=0.5\n");
}

} // namespace
#endif
