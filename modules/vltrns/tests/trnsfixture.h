/*
 * Test support for the optimizer module: the code generator's fixture
 * (compile a source, run it, capture its streams) with the module linked
 * into the test program and registered statically under its own name, so
 * that models saying `uses "vltrns"` bind it without a module file.
 */
#ifndef VORLA_VLTRNS_TEST_FIXTURE_H
#define VORLA_VLTRNS_TEST_FIXTURE_H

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

/* A model that uses the module around a body of statements. */
inline std::string trnsmodel(const std::string &body)
{
    return "model t\nuses \"vltrns\"\n" + body + "\nend-model\n";
}

} // namespace trnstest

#endif
