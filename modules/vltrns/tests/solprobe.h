/*
 * Test support: the optimizer module registered a second time as
 * "vltrnsprobe", with the solution functions whose names the compiler
 * reserves for its own built-ins (getsol, getsize, getvars) renamed to
 * solvalue, solsize and solvars, so that models reach the module's own
 * handlers. Everything else is the module unchanged.
 */
#ifndef VORLA_VLTRNS_SOLPROBE_H
#define VORLA_VLTRNS_SOLPROBE_H

#include <string.h>

#include <string>
#include <vector>

#include "trnsfixture.h"

namespace trnstest {

inline const char *probe_name(const TRNMdsofct &f)
{
    static const char *const renames[][2] = {
        {"getsol", "solvalue"}, {"getsize", "solsize"}, {"getvars", "solvars"}};
    if (!f.signature || !strstr(f.signature, "|mpsol|"))
        return f.name;
    for (const auto &r : renames)
        if (strcmp(f.name, r[0]) == 0)
            return r[1];
    return f.name;
}

static int probe_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interf)
{
    static std::vector<TRNMdsofct> fcts;
    static TRNMdsointer copy;
    int rc = vltrns_init(nifct, interver, libver, interf);
    if (rc != 0)
        return rc;
    fcts.assign((*interf)->fcts, (*interf)->fcts + (*interf)->nbfct);
    for (TRNMdsofct &f : fcts)
        f.name = probe_name(f);
    copy = **interf;
    copy.fcts = fcts.data();
    *interf = &copy;
    return 0;
}

/* Only the probe is registered: the module's globals serve one name. */
class ProbeTest : public gentest::GenTest {
  protected:
    void SetUp() override
    {
        GenTest::SetUp();
        ASSERT_EQ(TRNMregstatdso("vltrnsprobe", probe_init), 0);
    }
};

/* A model that uses the probe around a body of statements. */
inline std::string probemodel(const std::string &body)
{
    return "model t\nuses \"vltrnsprobe\"\n" + body + "\nend-model\n";
}

} // namespace trnstest

#endif
