/*
 * Test fixture for model records and runs: models built in memory the way
 * the loader builds them (a record in its own memory, a main procedure
 * "!zoumai", the load mark, the list), a stand-in interpreter whose
 * subroutines and built-ins are test functions, and capture of what the
 * process writes on its error descriptor.
 */
#ifndef VORLA_TEST_MODELFIXTURE_H
#define VORLA_TEST_MODELFIXTURE_H

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "vlinit.h"
#include "vlmodel.h"
#include "vlstate.h"
#include "vlstream.h"

namespace modeltest {

/* The stand-in interpreter: a subroutine's body is the test function. */
using Body = std::function<int(TRNMcontext *ctx, uint32_t *code, vlcell *cells, int top)>;
using Builtin = std::function<int(TRNMcontext *ctx, int code)>;

inline Body &body()
{
    static Body b;
    return b;
}

inline Builtin &builtin()
{
    static Builtin b;
    return b;
}

inline int stub_run(TRNMcontext *ctx, uint32_t *code, vlcell *cells, int top)
{
    int s = body() ? body()(ctx, code, cells, top) : 2;
    return s == 2 ? 0 : s;
}

inline int stub_builtin(TRNMcontext *ctx, int code)
{
    return builtin() ? builtin()(ctx, code) : 1;
}

inline const vlinterpops *stub_interp()
{
    static const vlinterpops ops = {stub_run, stub_builtin};
    return &ops;
}

/* A model as the loader leaves it: in the list, loaded state remembered. */
inline TRNMmodel *make_model(const char *name, int runnable = 1)
{
    TRNMmodel *m = vlnewmodelrec();
    if (!m)
        return nullptr;
    m->name = vlfindword(&m->dict, name, 0)->name;
    if (runnable) {
        m->code = (uint32_t *)vlallocmem(&m->own, 8 * sizeof(uint32_t), 1);
        m->code[0] = 0x200AE;
        htentry *e = vlfindword(&m->dict, "!zoumai", 0);
        void **rec = (void **)vlallocmem(&m->own, 3 * sizeof(void *), 1);
        rec[0] = m->code;
        e->type = 0x5000;
        e->value = (intptr_t)rec;
    }
    setloadmark(m);
    vl_dblock();
    vllinkmodel(m);
    vl_dbunlock();
    return m;
}

/* Per-module arrays for n module numbers, all in the model's own memory. */
inline void give_modules(TRNMmodel *m, int n)
{
    m->nbdso = n;
    m->dsoctx = (void **)vlallocmem(&m->own, sizeof(void *) * n, 1);
    m->reqver = (int32_t *)vlallocmem(&m->own, sizeof(int32_t) * n, 1);
    m->resetfcts = (vldsoresetfct *)vlallocmem(&m->own, sizeof(void *) * n, 1);
    m->endfcts = (vldsoendfct *)vlallocmem(&m->own, sizeof(void *) * n, 1);
    m->dsopars = (vlrunpar **)vlallocmem(&m->own, sizeof(void *) * n, 1);
    m->dsoorder = (int32_t *)vlallocmem(&m->own, sizeof(int32_t) * n, 1);
    for (int i = 0; i < n; i++)
        m->dsoorder[i] = n - 1 - i;
    setloadmark(m);
}

/* What fn writes on descriptor 2. */
template <class Fn> std::string capture_stderr(Fn fn)
{
    fflush(stderr);
    char path[] = "/tmp/vlmodelXXXXXX";
    int fd = mkstemp(path);
    int saved = dup(2);
    dup2(fd, 2);
    fn();
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string out;
    lseek(fd, 0, SEEK_SET);
    char buf[512];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.append(buf, (size_t)n);
    close(fd);
    unlink(path);
    return out;
}

/* The runtime started around each test, with the stand-in interpreter;
 * shut-down unloads the models left in the list. */
class ModelTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(TRNMinit(), 0);
        vlsetinterp(stub_interp());
        body() = nullptr;
        builtin() = nullptr;
    }
    void TearDown() override
    {
        body() = nullptr;
        builtin() = nullptr;
        EXPECT_EQ(TRNMfinish(), 0);
        EXPECT_EQ(TRNMgetnextmod(nullptr), nullptr);
    }
};

} // namespace modeltest

#endif
