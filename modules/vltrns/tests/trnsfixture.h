/*
 * Test support for the optimizer module: the code generator's fixture
 * (compile a source, run it, capture its streams) with the module linked
 * into the test program and registered statically under its own name, so
 * that models saying `uses "vltrns"` bind it without a module file.
 */
#ifndef VORLA_VLTRNS_TEST_FIXTURE_H
#define VORLA_VLTRNS_TEST_FIXTURE_H

#include <fstream>
#include <sstream>
#include <string>

#include "../../../compiler/gen/tests/genfixture.h"
#include "vltrns.h"

DSO_INIT vltrns_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interf);

namespace trnstest {

class TrnsTest : public gentest::GenTest {
  protected:
    void SetUp() override
    {
        GenTest::SetUp();
        ASSERT_EQ(TRNMregstatdso("vltrns", vltrns_init), 0);
    }
};

/* The same with files of the test's own: paths in the scratch directory
 * (removed after the test), their contents read and written as bytes. */
class TrnsFileTest : public TrnsTest {
  protected:
    std::string file(const char *name)
    {
        std::string f = dir + "/" + name;
        made.push_back(f);
        return f;
    }
    static std::string slurp_file(const std::string &f)
    {
        std::ifstream in(f, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void write_file(const std::string &f, const char *text)
    {
        std::ofstream(f, std::ios::binary) << text;
    }
};

/* A model that uses the module around a body of statements. */
inline std::string trnsmodel(const std::string &body)
{
    return "model t\nuses \"vltrns\"\n" + body + "\nend-model\n";
}

} // namespace trnstest

#endif
