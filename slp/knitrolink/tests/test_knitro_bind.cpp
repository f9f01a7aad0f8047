/* Binding the solver library: the missing library (first, before any
 * binding of this process has loaded one), the real library found through
 * TSLP_KNITRO_PATH with its release text, module path and messages, a
 * second binding that does nothing, a copy built without KTR_addcompcons,
 * silence with print flag 0, references held per problem, the library kept
 * mapped after its last reference is dropped, and the
 * handle checks of the export. */
#include "test_paths.h"
#include "knitro_fixture.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const int HOOKED = 12071;

void use_real() { setenv("TSLP_KNITRO_PATH", TKNITRO_DIR, 1); }
void use_stub() { setenv("TSLP_KNITRO_PATH", TKNITRO_STUB_DIR, 1); }

bool resident(const char *dir) {
  void *h = dlopen((std::string(dir) + "/tknitro.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

}  // namespace

TEST_F(TslpKnitroTest, AMissingLibraryDisablesTheLink) {
  if (resident(TKNITRO_DIR) || resident(TKNITRO_STUB_DIR))
    GTEST_SKIP() << "a library of an earlier test of this process is still loaded";
  char rel[64] = "keep", path[260] = "keep";
  EXPECT_EQ(TSLPhook_knitro(p, 1, 64, rel, path), 1);
  EXPECT_EQ(said("Knitro not found, link disabled"), 1) << messages();
  EXPECT_EQ(msgs.size(), 1u) << messages();
  EXPECT_EQ(msgs[0].second, 3);   /* a warning */
  EXPECT_EQ(slp_ia(p, HOOKED), 0);
  EXPECT_EQ(p->knitro_library, nullptr);
  EXPECT_STREQ(rel, "keep");
  EXPECT_STREQ(path, "keep");
  /* a folder that does not hold it changes nothing */
  setenv("TSLP_KNITRO_PATH", "/nonexistent/folder", 1);
  EXPECT_EQ(TSLPhook_knitro(p, 0, 0, nullptr, nullptr), 1);
}

TEST_F(TslpKnitroTest, BindsTheRealLibrary) {
  use_real();
  char rel[256] = "", path[260] = "";
  ASSERT_EQ(TSLPhook_knitro(p, 1, 256, rel, path), 0) << messages();
  EXPECT_EQ(slp_ia(p, HOOKED), 1);
  ASSERT_NE(p->knitro_library, nullptr);
  EXPECT_EQ(std::string(rel).rfind("tknitro ", 0), 0u) << rel;
  EXPECT_EQ(std::string(path), std::string(TKNITRO_DIR) + "/tknitro.so");
  EXPECT_EQ(said(std::string("Using Knitro           [") + path + "]"), 1) << messages();
  EXPECT_EQ(said(std::string("Loaded ") + rel), 1) << messages();
  /* every entry bound, to the library's own addresses, in table order */
  void **slot = (void **)&slp_knitro_api;
  for (int k = 0; k < 24; ++k)
    EXPECT_EQ(slot[k], dlsym(p->knitro_library, slp_knitro_entry_names[k])) << slp_knitro_entry_names[k];
  EXPECT_STREQ(slp_knitro_entry_names[0], "KTR_new");
  EXPECT_STREQ(slp_knitro_entry_names[21], "KTR_addcompcons");
  EXPECT_STREQ(slp_knitro_entry_names[23], "KTR_mip_set_branching_priorities");
  KTR_context_ptr kc = slp_knitro_api.KTR_new_puts(nullptr, nullptr);
  ASSERT_NE(kc, nullptr);
  EXPECT_EQ(slp_knitro_api.KTR_addcompcons(kc, 0, nullptr, nullptr), -507);  /* not supported */
  EXPECT_EQ(slp_knitro_api.KTR_free(&kc), 0);
  EXPECT_EQ(kc, nullptr);
}

TEST_F(TslpKnitroTest, ASecondBindingDoesNothing) {
  use_real();
  ASSERT_EQ(TSLPhook_knitro(p, 1, 0, nullptr, nullptr), 0);
  void *handle = p->knitro_library;
  msgs.clear();
  char rel[32] = "untouched", path[260] = "untouched";
  EXPECT_EQ(TSLPhook_knitro(p, 1, 32, rel, path), 0);
  EXPECT_STREQ(rel, "untouched");
  EXPECT_STREQ(path, "untouched");
  EXPECT_TRUE(msgs.empty()) << messages();
  EXPECT_EQ(p->knitro_library, handle);
}

TEST_F(TslpKnitroTest, AReleaseBufferGetsAtMostItsLength) {
  use_real();
  char rel[8];
  memset(rel, 'x', sizeof rel);
  ASSERT_EQ(TSLPhook_knitro(p, 0, 5, rel, nullptr), 0);
  EXPECT_STREQ(rel, "tkni");
  EXPECT_EQ(rel[5], 'x');
}

TEST_F(TslpKnitroTest, ALibraryLackingAddcompconsFailsNamingIt) {
  use_stub();
  char rel[64] = "keep";
  EXPECT_EQ(TSLPhook_knitro(p, 1, 64, rel, nullptr), 1);
  EXPECT_EQ(said("ERROR: Unable to obtain all API functions from Knitro.\nMissing 'KTR_addcompcons'\n"
                 "Please check library versions"), 1) << messages();
  EXPECT_EQ(said("Using Knitro"), 0);
  EXPECT_EQ(slp_ia(p, HOOKED), 0);
  EXPECT_EQ(p->knitro_library, nullptr);
  EXPECT_EQ(p->knitro_context, nullptr);
  EXPECT_STREQ(rel, "keep");
  /* the names before it were found and written */
  void **slot = (void **)&slp_knitro_api;
  for (int k = 0; k < 21; ++k) EXPECT_NE(slot[k], nullptr) << slp_knitro_entry_names[k];
  EXPECT_EQ(slp_knitro_api.KTR_addcompcons, nullptr);
}

TEST_F(TslpKnitroTest, PrintFlagZeroIsSilent) {
  use_stub();
  EXPECT_EQ(TSLPhook_knitro(p, 0, 0, nullptr, nullptr), 1);
  use_real();
  EXPECT_EQ(TSLPhook_knitro(p, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(slp_ia(p, HOOKED), 1);
  EXPECT_TRUE(msgs.empty()) << messages();
}

TEST_F(TslpKnitroTest, EachProblemHoldsItsOwnReference) {
  use_real();
  TSLPprob q = make();
  ASSERT_EQ(TSLPhook_knitro(p, 0, 0, nullptr, nullptr), 0);
  ASSERT_EQ(TSLPhook_knitro(q, 0, 0, nullptr, nullptr), 0);
  slp_knitro_unload(p);
  EXPECT_EQ(slp_ia(p, HOOKED), 0);
  EXPECT_EQ(p->knitro_library, nullptr);
  /* q's reference keeps the library and the table usable */
  char rel[256] = "";
  EXPECT_EQ(slp_knitro_api.KTR_get_release(255, rel), 0);
  EXPECT_EQ(std::string(rel).rfind("tknitro", 0), 0u);
  EXPECT_EQ(TSLPdestroyprob(q), 0);
  slp.back() = nullptr;
  /* a problem that never bound is destroyed as before */
  TSLPprob r = make();
  EXPECT_EQ(TSLPdestroyprob(r), 0);
  slp.back() = nullptr;
}

/* A host that makes a problem per solve binds the library once per
 * problem: the last problem's unload must not unmap it (with Ipopt and
 * its linear solvers behind it), or every next binding loads and
 * relocates them all again. */
TEST_F(TslpKnitroTest, TheLibraryStaysLoadedAfterTheLastProblemReleasesIt) {
  use_real();
  ASSERT_EQ(TSLPhook_knitro(p, 0, 0, nullptr, nullptr), 0);
  slp_knitro_unload(p);
  EXPECT_EQ(p->knitro_library, nullptr);
  EXPECT_TRUE(resident(TKNITRO_DIR));
  char rel[256] = "";
  EXPECT_EQ(slp_knitro_api.KTR_get_release(255, rel), 0);
  EXPECT_EQ(std::string(rel).rfind("tknitro", 0), 0u);
  ASSERT_EQ(TSLPhook_knitro(p, 0, 0, nullptr, nullptr), 0);
  EXPECT_NE(p->knitro_library, nullptr);
}

TEST_F(TslpKnitroTest, ACopyDoesNotInheritTheBinding) {
  use_real();
  ASSERT_EQ(TSLPhook_knitro(p, 0, 0, nullptr, nullptr), 0);
  TSLPprob q = make();
  ASSERT_EQ(TSLPcopyprob(q, p, "copy"), 0);
  EXPECT_EQ(slp_ia(q, HOOKED), 0);
  EXPECT_EQ(q->knitro_library, nullptr);
  /* a hooked mark without a handle (a restored save) binds again */
  slp_ia(q, HOOKED) = 1;
  EXPECT_EQ(TSLPhook_knitro(q, 0, 0, nullptr, nullptr), 0);
  EXPECT_NE(q->knitro_library, nullptr);
}

TEST_F(TslpKnitroTest, ARestoredSaveKeepsTheProblemsOwnBinding) {
  use_real();
  ASSERT_EQ(TSLPhook_knitro(p, 0, 0, nullptr, nullptr), 0);
  std::string name = testing::TempDir() + "knitro_bind_" + std::to_string(getpid());
  ASSERT_EQ(TSLPsaveas(p, name.c_str()), 0) << messages();
  TSLPprob q = make();
  ASSERT_EQ(TSLPrestore(q, name.c_str()), 0) << messages();
  EXPECT_EQ(slp_ia(q, HOOKED), 0);
  EXPECT_EQ(q->knitro_library, nullptr);
  /* and a bound problem stays bound over a restore */
  ASSERT_EQ(TSLPhook_knitro(q, 0, 0, nullptr, nullptr), 0);
  ASSERT_EQ(TSLPrestore(q, name.c_str()), 0) << messages();
  EXPECT_EQ(slp_ia(q, HOOKED), 1);
  EXPECT_NE(q->knitro_library, nullptr);
  for (const char *ext : {".svx", ".svf"}) std::remove((name + ext).c_str());
}

TEST_F(TslpKnitroTest, TheExportChecksItsHandle) {
  EXPECT_EQ(TSLPhook_knitro(nullptr, 0, 0, nullptr, nullptr), 32);
  TSLPprob q = make();
  ASSERT_EQ(TSLPdestroyprob(q), 0);
  slp.back() = nullptr;
  EXPECT_EQ(TSLPhook_knitro(q, 0, 0, nullptr, nullptr), 32);
}
