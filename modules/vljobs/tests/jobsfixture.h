/*
 * Test support for the jobs module: the code generator's fixture with the
 * jobs module, the stand-in vlsystem and the optimizer module registered
 * statically, and a helper that compiles a submodel's source into a BIM
 * file of the test's scratch directory for a master model to load.
 */
#ifndef VORLA_VLJOBS_TEST_FIXTURE_H
#define VORLA_VLJOBS_TEST_FIXTURE_H

#include <fstream>
#include <string>

#include "../../../compiler/gen/tests/genfixture.h"
#include "bimwriter.h"

DSO_INIT vljobs_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interf);
DSO_INIT vlsystem_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interf);
DSO_INIT vltrns_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interf);

namespace jobstest {

class JobsTest : public gentest::GenTest {
  protected:
    void SetUp() override
    {
        GenTest::SetUp();
        ASSERT_EQ(TRNMregstatdso("vljobs", vljobs_init), 0);
        ASSERT_EQ(TRNMregstatdso("vlsystem", vlsystem_init), 0);
        ASSERT_EQ(TRNMregstatdso("vltrns", vltrns_init), 0);
    }

    /* Compiles src into <dir>/<name>.bim: its path, empty on failure. */
    std::string bim(const char *name, const std::string &src)
    {
        bimwriter *w = nullptr;
        gentest::Result r = gentest::compile(src, vc_genopts{}, &w);
        EXPECT_EQ(r.rc, 0) << r.msgs << "\n" << src;
        if (r.rc != 0)
            return "";
        std::string path = dir + "/" + name + ".bim";
        bimwopts wo = {};
        EXPECT_EQ(bimw_writefile(w, &wo, path.c_str()), 0) << bimw_error(w);
        bimw_destroy(w);
        made.push_back(path);
        return path;
    }

    std::string file(const char *name)
    {
        std::string f = dir + "/" + name;
        made.push_back(f);
        return f;
    }
};

/* A Vorla string literal holding text. */
inline std::string vrlstr(const std::string &text)
{
    std::string q = "\"";
    for (char c : text) {
        if (c == '\n') {
            q += "\\n";
            continue;
        }
        if (c == '"' || c == '\\')
            q += '\\';
        q += c;
    }
    return q + "\"";
}

} // namespace jobstest

#endif
