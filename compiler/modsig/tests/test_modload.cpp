/*
 * Loading real test modules (built from tests/modules/ into the build's
 * modsigdso/ directory) and reading what they declare: constants of each
 * type, overloaded functions and operators, types and problem extensions,
 * control parameters, drivers and the required version; functions a run
 * could not bind; the failures (missing module, not a module, wrong
 * interface version, failing init, corrupt description) with the runtime's
 * messages; and the runtime's start and the module's use count around a
 * load, with and without a host that started the runtime.
 */
#include "test_paths.h"
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "modsig.h"
#include "trnm_ni.h"
#include "trnm_rt.h"
#include "vldso.h"
#include "vlinit.h"

namespace {

const std::string kDsoDirPath = std::string(VORLA_BINARY_DIR) + "/modsigdso";
const char *const kDsoDir = kDsoDirPath.c_str();

/* Descriptor 2 sent to a scratch file while alive. */
class Stderr {
public:
    Stderr()
    {
        char name[] = "/tmp/modsig-fd2-XXXXXX";
        fd_ = mkstemp(name);
        if (fd_ >= 0)
            unlink(name);
        saved_ = dup(2);
        dup2(fd_, 2);
    }
    ~Stderr() { text(); }
    std::string text()
    {
        if (saved_ >= 0) {
            dup2(saved_, 2);
            close(saved_);
            saved_ = -1;
            lseek(fd_, 0, SEEK_SET);
            char buf[4096];
            ssize_t n;
            while ((n = read(fd_, buf, sizeof buf)) > 0)
                text_.append(buf, (size_t)n);
            close(fd_);
        }
        return text_;
    }

private:
    int fd_ = -1, saved_ = -1;
    std::string text_;
};

class ModLoad : public ::testing::Test {
protected:
    void SetUp() override { setenv("VORLA_DSO", kDsoDir, 1); }
    void TearDown() override
    {
        while (vlisstarted())
            ASSERT_EQ(TRNMfinish(), 0);
        unsetenv("VORLA_DSO");
    }
};

const vms_function *fct(const vms_module &m, int code)
{
    for (const vms_function &f : m.functions)
        if (f.code == code)
            return &f;
    return nullptr;
}

TEST_F(ModLoad, ReadsWhatTheModuleDeclares)
{
    vms_module m;
    std::string err;
    ASSERT_EQ(vms_load("msfull", &m, &err), VMS_OK) << err;
    EXPECT_EQ(m.name, "msfull");
    EXPECT_EQ(m.version, TRNM_MKVER(2, 3, 4));

    /* Constants of each type. */
    ASSERT_EQ(m.consts.size(), 7u);
    struct { const char *name; int type, ival; double rval; const char *sval; } kc[] = {
        {"MSF_ONE", VMS_INT, 1, 0, ""},        {"MSF_NEG", VMS_INT, -7, 0, ""},
        {"MSF_PI", VMS_REAL, 0, 3.25, ""},     {"MSF_NAME", VMS_STRING, 0, 0, "full"},
        {"MSF_EMPTY", VMS_STRING, 0, 0, ""},   {"MSF_YES", VMS_BOOL, 1, 0, ""},
        {"MSF_NO", VMS_BOOL, 0, 0, ""},
    };
    for (auto &e : kc) {
        const vms_const *c = vms_find_const(&m, e.name);
        ASSERT_NE(c, nullptr) << e.name;
        EXPECT_EQ(c->type, e.type) << e.name;
        EXPECT_EQ(c->ival, e.ival) << e.name;
        EXPECT_EQ(c->rval, e.rval) << e.name;
        EXPECT_EQ(c->sval, e.sval) << e.name;
    }
    EXPECT_EQ(vms_find_const(&m, "msf_one"), nullptr) << "constant names are exact";

    /* Functions: the parameter pair apart, every entry in table order. */
    EXPECT_TRUE(m.has_getpar);
    EXPECT_TRUE(m.has_setpar);
    ASSERT_EQ(m.functions.size(), 25u);
    EXPECT_EQ(m.functions[0].name, "msadd");
    EXPECT_EQ(vms_find_functions(&m, "msadd"), (std::vector<int>{0, 1, 2}));
    const vms_function *nw = fct(m, 1008);
    ASSERT_NE(nw, nullptr);
    EXPECT_EQ(nw->result, VMS_EXTN);
    EXPECT_EQ(nw->sig.result_tname, "msobj");
    EXPECT_EQ(vms_render_function(*nw), "msnew(string): msobj");
    EXPECT_TRUE(fct(m, 1013)->is_operator);
    EXPECT_FALSE(fct(m, 1009)->is_operator);
    EXPECT_EQ(vms_render_function(*fct(m, 1014)), "@+(msobj, integer): msobj");
    EXPECT_EQ(fct(m, 1022)->signature, "");
    EXPECT_TRUE(fct(m, 1022)->usable) << "a null signature is an empty one";
    EXPECT_FALSE(fct(m, 1017)->usable);
    EXPECT_EQ(fct(m, 1017)->problem, "no implementation");
    EXPECT_FALSE(fct(m, 1020)->usable);
    EXPECT_EQ(fct(m, 1020)->problem, "malformed signature \"q\" (unknown type letter 'q')");
    EXPECT_TRUE(fct(m, 1023)->usable) << "a type the module imports";
    EXPECT_FALSE(fct(m, 1024)->usable);
    EXPECT_EQ(fct(m, 1024)->problem, "unknown type `ghost'");

    /* Overloads and operators chosen on the loaded description. */
    vms_arg i, r, o;
    i.kind = VMS_INT;
    r.kind = VMS_REAL;
    o.kind = VMS_EXTN;
    o.tname = "msobj";
    vms_choice ch;
    vms_arg ir[] = {i, r}, oo[] = {o, o}, oi[] = {o, i};
    ASSERT_EQ(vms_choose(&m, "msadd", ir, 2, &ch), VMS_MATCH_OK);
    EXPECT_EQ(m.functions[(size_t)ch.index].code, 1001);
    ASSERT_EQ(vms_choose(&m, "@+", oo, 2, &ch), VMS_MATCH_OK);
    EXPECT_EQ(m.functions[(size_t)ch.index].code, 1013);
    ASSERT_EQ(vms_choose(&m, "@+", oi, 2, &ch), VMS_MATCH_OK);
    EXPECT_EQ(m.functions[(size_t)ch.index].code, 1014);
    EXPECT_EQ(vms_choose(&m, "msnull", &i, 1, &ch), VMS_MATCH_NONE);

    /* Types. */
    ASSERT_EQ(m.types.size(), 2u);
    const vms_type *t = vms_find_type(&m, "msobj");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->code, 1);
    EXPECT_EQ(t->flags, TRNM_DTYP_PNCTX | TRNM_DTYP_RFCNT);
    EXPECT_FALSE(t->problem_ext);
    EXPECT_FALSE(t->has_create);
    const vms_type *p = vms_find_type(&m, "mpproblem.ms");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->problem_ext);
    EXPECT_EQ(p->code, 2);

    /* Control parameters: the listed ones lower-cased, an unlisted one
     * through the parameter service. */
    ASSERT_EQ(m.params.size(), 2u);
    EXPECT_EQ(m.params[0].name, "ms_level");
    EXPECT_EQ(m.params[0].desc, "the level");
    EXPECT_EQ(m.params[0].number, 0);
    EXPECT_EQ(m.params[0].type, VMS_INT);
    EXPECT_EQ(m.params[0].access, VMS_PAR_READ | VMS_PAR_WRITE);
    EXPECT_EQ(m.params[1].name, "ms_tol");
    EXPECT_EQ(m.params[1].type, VMS_REAL);
    EXPECT_EQ(m.params[1].access, VMS_PAR_READ);
    vms_param q;
    ASSERT_EQ(vms_find_param(&m, "MS_Tol", &q), 0);
    EXPECT_EQ(q.number, 1);
    ASSERT_EQ(vms_find_param(&m, "MS_HIDDEN", &q), 0);
    EXPECT_EQ(q.name, "ms_hidden");
    EXPECT_EQ(q.number, 2);
    EXPECT_EQ(q.type, VMS_BOOL);
    EXPECT_EQ(q.access, VMS_PAR_WRITE);
    EXPECT_EQ(vms_find_param(&m, "ms_nosuch", &q), -1);
    EXPECT_EQ(vms_find_param(&m, "", &q), -1);

    /* Drivers, needs, type imports, services present. */
    EXPECT_EQ(m.drivers, std::vector<std::string>{"msdrv"});
    EXPECT_EQ(m.needs, std::vector<std::string>{"msplain"});
    EXPECT_EQ(m.type_imports, std::vector<std::string>{"vlsystem.text"});
    std::string owner;
    ASSERT_EQ(vms_type_module(&m, "msobj", &owner), 0);
    EXPECT_EQ(owner, "msfull");
    ASSERT_EQ(vms_type_module(&m, "text", &owner), 0);
    EXPECT_EQ(owner, "vlsystem");
    EXPECT_EQ(vms_type_module(&m, "system.text", &owner), -1);
    EXPECT_EQ(vms_type_module(&m, "nosuch", &owner), -1);
    unsigned want = 1u << TRNM_SRV_PARAM | 1u << TRNM_SRV_PARLST | 1u << TRNM_SRV_NEEDS |
                    1u << TRNM_SRV_DRIVERS | 1u << TRNM_SRV_MINVERSION |
                    1u << TRNM_SRV_TYPEIMPORTS;
    EXPECT_EQ(m.services, want) << "a null service (14 here) counts as absent";

    vms_unload(&m);
    /* The copy stays readable; the service lookup is gone with the module. */
    EXPECT_EQ(m.functions.size(), 25u);
    EXPECT_EQ(vms_find_param(&m, "ms_hidden", &q), -1);
    EXPECT_EQ(vms_find_param(&m, "ms_level", &q), 0);
    vms_unload(&m); /* twice is harmless */
}

TEST_F(ModLoad, RequiredVersionComesFromTheModule)
{
    vms_module m;
    ASSERT_EQ(vms_load("msfull", &m, nullptr), VMS_OK);
    int c1021 = 1021, c1010 = 1010, c1000 = 1000, p0 = 0, p1 = 1;
    EXPECT_EQ(vms_required_version(&m, nullptr, 0, nullptr, 0, nullptr, 0), 2000000);
    EXPECT_EQ(vms_required_version(&m, &c1010, 1, nullptr, 0, nullptr, 0), 2001000);
    EXPECT_EQ(vms_required_version(&m, &c1021, 1, nullptr, 0, nullptr, 0), 2003000);
    EXPECT_EQ(vms_required_version(&m, &c1000, 1, nullptr, 0, nullptr, 0), 2000000)
        << "a service that lowers the version is not followed";
    EXPECT_EQ(vms_required_version(&m, nullptr, 0, &p1, 1, nullptr, 0), 2002000);
    EXPECT_EQ(vms_required_version(&m, nullptr, 0, &p1, 1, &p0, 1), 2003004);
    int codes[] = {1010, 1021, 1000};
    EXPECT_EQ(vms_required_version(&m, codes, 3, &p1, 1, nullptr, 0), 2003000);
    vms_unload(&m);

    vms_module plain;
    ASSERT_EQ(vms_load("msplain", &plain, nullptr), VMS_OK);
    EXPECT_EQ(plain.services, 0u);
    EXPECT_EQ(vms_required_version(&plain, codes, 3, nullptr, 0, nullptr, 0),
              TRNM_MKVER(1, 2, 3)) << "without service 12: the module's version";
    vms_unload(&plain);
}

TEST_F(ModLoad, StartsTheRuntimeOnlyForTheLoad)
{
    ASSERT_FALSE(vlisstarted());
    vms_module a, b;
    ASSERT_EQ(vms_load("msplain", &a, nullptr), VMS_OK);
    EXPECT_TRUE(vlisstarted());
    ASSERT_EQ(vms_load("msplain", &b, nullptr), VMS_OK);
    ASSERT_NE(TRNMfinddso("msplain"), nullptr);
    EXPECT_EQ(TRNMfinddso("msplain")->users, 2);
    vms_unload(&a);
    EXPECT_EQ(TRNMfinddso("msplain")->users, 1);
    vms_unload(&b);
    EXPECT_FALSE(vlisstarted()) << "the last unload shuts the runtime down again";

    /* Inside a host that started the runtime: it stays started, the
     * module loaded but unused. */
    ASSERT_EQ(TRNMinit(), 0);
    ASSERT_EQ(vms_load("msplain", &a, nullptr), VMS_OK);
    vms_unload(&a);
    EXPECT_TRUE(vlisstarted());
    ASSERT_NE(TRNMfinddso("msplain"), nullptr);
    EXPECT_EQ(TRNMfinddso("msplain")->users, 0);

    /* A moved description carries the use with it: dropping the emptied
     * one drops nothing, and the use is dropped once. */
    ASSERT_EQ(vms_load("msplain", &a, nullptr), VMS_OK);
    std::vector<vms_module> kept;
    kept.push_back(std::move(a));
    vms_unload(&a);
    EXPECT_EQ(TRNMfinddso("msplain")->users, 1);
    EXPECT_EQ(kept[0].functions.size(), 1u);
    vms_unload(&kept[0]);
    EXPECT_EQ(TRNMfinddso("msplain")->users, 0);
    vms_unload(&kept[0]);
    EXPECT_EQ(TRNMfinddso("msplain")->users, 0);
    EXPECT_EQ(TRNMfinish(), 0);
    EXPECT_FALSE(vlisstarted()) << "every start vms_load made was undone";
}

TEST_F(ModLoad, FailuresGiveTheirTextAndLeaveNothing)
{
    struct { const char *name; int code; const char *error; std::string printed; } kCases[] = {
        {"msnothere", VMS_ENOTFOUND, "Module `msnothere' not found",
         "Vorla: E-350: Module `msnothere' not found.\n"},
        {"msfail", VMS_ELOAD, "Module `msfail' cannot be loaded",
         "Vorla: E-354: Error when initializing module `msfail'.\n"},
        {"msbadif", VMS_ELOAD, "Module `msbadif' cannot be loaded",
         "Vorla: E-352: Module `msbadif' requires a more recent version of Vorla (unsupported interface).\n"},
        {"msnoinit", VMS_ELOAD, "Module `msnoinit' cannot be loaded",
         "Vorla: E-351: File `" + std::string(VORLA_BINARY_DIR) + "/modsigdso/msnoinit.dso' is not a Vorla DSO.\n"},
        {"mscorrupt", VMS_EDESC, "Module `mscorrupt' has a corrupt description", ""},
        {"../modsigdso/msplain", VMS_ENOTFOUND, "Module `../modsigdso/msplain' not found",
         "Vorla: E-350: Module `../modsigdso/msplain' not found.\n"},
        {"", VMS_ENOTFOUND, "Module `' not found", ""},
    };
    for (auto &c : kCases) {
        vms_module m;
        std::string err;
        Stderr cap;
        int r = vms_load(c.name, &m, &err);
        std::string printed = cap.text();
        EXPECT_EQ(r, c.code) << c.name;
        EXPECT_EQ(err, c.error) << c.name;
        EXPECT_EQ(printed, c.printed) << c.name;
        EXPECT_EQ(m.rt.dso, nullptr) << c.name;
        EXPECT_FALSE(vlisstarted()) << c.name;
        vms_unload(&m);
    }
    vms_module m;
    EXPECT_EQ(vms_load(nullptr, &m, nullptr), VMS_ENOTFOUND);

    /* A corrupt description drops the use it took. */
    ASSERT_EQ(TRNMinit(), 0);
    EXPECT_EQ(vms_load("mscorrupt", &m, nullptr), VMS_EDESC);
    ASSERT_NE(TRNMfinddso("mscorrupt"), nullptr);
    EXPECT_EQ(TRNMfinddso("mscorrupt")->users, 0);
}

TEST_F(ModLoad, MarksFunctionsARunCouldNotBind)
{
    vms_module m;
    ASSERT_EQ(vms_load("msunsorted", &m, nullptr), VMS_OK);
    struct { const char *name; bool usable; const char *why; } kCases[] = {
        {"msa", true, ""},
        {"msb", false, "not reachable"},
        {"msc", true, ""},
        {"msd", false, "not reachable"},
        {"mse", true, ""},
        {"msf", false, "without its type name"},
        {"msg", false, "not a module type"},
        {"msh", false, "unknown result type"},
        {"msi", true, ""},
        {"msj", true, ""},
    };
    ASSERT_EQ(m.functions.size(), 10u);
    for (size_t k = 0; k < 10; k++) {
        const vms_function &f = m.functions[k];
        EXPECT_EQ(f.name, kCases[k].name);
        EXPECT_EQ(f.usable, kCases[k].usable) << f.name;
        EXPECT_NE(f.problem.find(kCases[k].why), std::string::npos) << f.name << ": " << f.problem;
    }
    EXPECT_EQ(m.types.size(), 1u) << "an unnamed type is left out";
    EXPECT_FALSE(m.has_getpar);
    vms_unload(&m);
}

} // namespace
