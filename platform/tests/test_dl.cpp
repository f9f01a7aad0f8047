/*
 * Tests of the dynamic-library layer: which paths are worth loading, and
 * the explanation of a failed load as the module manager quotes it (the
 * reason alone, without the path in front or a final full stop); a freed
 * library stays mapped, so that a thread its loading started runs on.
 */
#include "test_paths.h"
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "plat_dl.h"

namespace {

struct Scratch {
    std::string dir;
    Scratch()
    {
        char tmpl[] = "/tmp/platdl-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    ~Scratch() { system(("rm -rf '" + dir + "'").c_str()); }
};

TEST(PlatDl, OnlyRegularFilesAreCandidates)
{
    Scratch s;
    std::string file = s.dir + "/x.dso";
    std::ofstream(file) << "junk";
    EXPECT_EQ(plat_dl_isfile(file.c_str()), 1);
    EXPECT_EQ(plat_dl_isfile(s.dir.c_str()), 0);
    EXPECT_EQ(plat_dl_isfile("/dev/null"), 0);
    EXPECT_EQ(plat_dl_isfile((s.dir + "/none").c_str()), 0);
    EXPECT_EQ(plat_dl_isfile(nullptr), 0);
}

TEST(PlatDl, FailedLoadExplainsWithoutPath)
{
    Scratch s;
    std::string file = s.dir + "/x.dso";
    std::ofstream(file) << "this is not a shared object, it is long enough to have a header";
    char err[256] = "unchanged";
    EXPECT_EQ(plat_dl_open(file.c_str(), err, sizeof err), nullptr);
    std::string text = err;
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find(file), std::string::npos) << text;
    EXPECT_NE(text.back(), '.');
    EXPECT_NE(text.back(), ' ');

    char small[8];
    EXPECT_EQ(plat_dl_open(file.c_str(), small, sizeof small), nullptr);
    EXPECT_LT(strlen(small), sizeof small);
    EXPECT_EQ(plat_dl_open(nullptr, err, sizeof err), nullptr);
    EXPECT_STREQ(err, "");
}

TEST(PlatDl, NullHandles)
{
    EXPECT_EQ(plat_dl_sym(nullptr, "x"), nullptr);
    EXPECT_EQ(plat_dl_close(nullptr), -1);
}

bool mapped(const std::string &path)
{
    void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h)
        dlclose(h);
    return h != nullptr;
}

TEST(PlatDl, AFreedLibraryStaysMappedUnderTheThreadItStarted)
{
    const std::string path = std::string(PLATDL_TEST_DIR) + "/starts_thread.so";
    char err[256];
    plat_dl *lib = plat_dl_open(path.c_str(), err, sizeof err);
    ASSERT_NE(lib, nullptr) << err;
    auto marker = (int (*)(void))plat_dl_sym(lib, "starts_thread_marker");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker(), 7);
    EXPECT_EQ(plat_dl_close(lib), 0);
    EXPECT_TRUE(mapped(path)) << "its thread runs on: the code must stay";
    EXPECT_EQ(marker(), 7);
}

} // namespace
