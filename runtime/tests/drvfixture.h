/*
 * Test fixture of the built-in I/O drivers: the text library started, the
 * built-in drivers registered, a private directory made with mkdtemp (also
 * the temporary directory's base), the process-wide error stream written to
 * a file of that directory so that messages can be read back, and a small
 * model layer behind the stream host seam whose models have a real
 * dictionary (for the named blocks of "mem") and a stream state.
 */
#ifndef DRVFIXTURE_H
#define DRVFIXTURE_H

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "trnnls.h"
#include "trnm_rt.h"
#include "vldico.h"
#include "vldrivers.h"
#include "vlpath.h"
#include "vlstream.h"

/* The text hay holds needle. */
#define EXPECT_HAS(hay, needle)                                                   \
    do {                                                                          \
        std::string hay_ = (hay), needle_ = (needle);                             \
        EXPECT_NE(hay_.find(needle_), std::string::npos)                          \
            << "\"" << needle_ << "\" not in \"" << hay_ << "\"";                   \
    } while (0)

namespace df {

struct Model {
    vlstreamstate *st = nullptr;
    dico d;
};
struct Ctx {
    Model *m;
};

inline TRNMmodel *as_model(Model *m) { return reinterpret_cast<TRNMmodel *>(m); }
inline Model *mod(TRNMmodel *m) { return reinterpret_cast<Model *>(m); }
inline TRNMcontext *as_ctx(Ctx *c) { return reinterpret_cast<TRNMcontext *>(c); }

inline const vlstreamhost *host()
{
    static vlstreamhost h = {
        [](TRNMcontext *c) { return as_model(reinterpret_cast<Ctx *>(c)->m); },
        [](TRNMmodel *m) { return mod(m)->st; },
        [](TRNMmodel *m, vlstreamstate *st) { mod(m)->st = st; },
        [](TRNMmodel *, int size) { return calloc(1, (size_t)size); },
        [](TRNMmodel *, void *p, int) { free(p); },
        [](TRNMmodel *m, const char *text, int create) -> const char * {
            htentry *e = vlfindword(&mod(m)->d, text, create ? 0 : VLLEV_LOOKUP);
            return e ? e->name : nullptr;
        },
        [](TRNMmodel *m, int (*fn)(TRNMcontext *, void *), void *arg) {
            Ctx c{mod(m)};
            return fn(as_ctx(&c), arg);
        },
        [](TRNMmodel *) { return 0; },
        [](TRNMmodel *) {},
        [](TRNMmodel *) {},
        []() { return 0; },
        nullptr,
    };
    return &h;
}

inline std::string slurp(const std::string &path)
{
    std::string s;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return "<missing>";
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    fclose(f);
    return s;
}

inline void spit(const std::string &path, const std::string &data)
{
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
}

inline bool exists(const std::string &path)
{
    struct stat sb;
    return lstat(path.c_str(), &sb) == 0;
}

inline std::string strerr(int e) { return strerror(e); }

class DriverTest : public ::testing::Test {
protected:
    std::string dir, errfile;
    int saved_stderr = -1;
    Model model;
    Ctx mctx{&model};

    void SetUp() override
    {
        char tmpl[] = "/tmp/vldrvtestXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        setenv("TMPDIR", dir.c_str(), 1);
        TNLSinit();
        vlcleardrivers();
        initdrivers(vlbuiltindrivers());
        vlsetstreamhost(host());
        vlsetmemdico([](TRNMmodel *m) { return &mod(m)->d; });
        vlrestrictions = 0;
        /* Messages go to descriptor 2 (the error stream "sysfd:2"): it is
         * sent to a file for the test's duration. */
        errfile = dir + "/err.txt";
        int fd = open(errfile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ASSERT_GE(fd, 0);
        fflush(stderr);
        saved_stderr = dup(2);
        dup2(fd, 2);
        close(fd);
        ASSERT_EQ(initstreams(nullptr), 0);
        vlnewdico(&model.d, 0);
    }
    void TearDown() override
    {
        vlrestrictions = 0;
        if (model.st)
            closeallstreams(as_model(&model));
        free(model.st);
        free_blocks();
        vldeldico(&model.d);
        closeallstreams(nullptr);
        TRNMsetdefstream(nullptr, VLF_WRITE, nullptr);
        TRNMsetdefstream(nullptr, 0, nullptr);
        vlcleardrivers();
        TRNMremovetmpdir();
        TNLSfinish();
        fflush(stderr);
        dup2(saved_stderr, 2);
        close(saved_stderr);
        if (HasFailure())
            printf("messages of the test:\n%s", slurp(errfile).c_str());
        /* Removed by the test's own means: the runtime's removal needs the
         * text library, which is finished by now. */
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    /* Give back the named blocks' data and records (the model's memory). */
    void free_blocks()
    {
        htentry *list = vlfindword(&model.d, "!memblst", VLLEV_LOOKUP);
        for (htentry *e = list ? (htentry *)list->value : nullptr; e;) {
            vlmemblk *b = (vlmemblk *)e->value;
            e = (htentry *)b->link;
            free(b->data);
            free(b);
        }
    }

    TRNMcontext *ctx() { return as_ctx(&mctx); }
    /* Give the model its stream state (error stream as the process's). */
    void start_model() { ASSERT_EQ(initstreams(as_model(&model)), 0); }

    std::string path(const std::string &name) { return dir + "/" + name; }
    std::string errors() { return slurp(errfile); }
    void clear_errors() { spit(errfile, ""); }

    int open_streams(TRNMcontext *c = nullptr)
    {
        int n = 0;
        for (vlstream *s = vlgetstreamstate(c)->openlist; s; s = s->nextopen)
            n++;
        return n;
    }

    /* Write data to a stream name; the result of the close (or -100 - the
     * open's number on a failed open). */
    int put(const std::string &name, const std::string &data,
            int mode = VLF_WRITE | VLF_BINARY, TRNMcontext *c = nullptr)
    {
        if (vlopenfile(c, mode, name.c_str()) < 0)
            return -100;
        vlwrite_bytes(c, data.data(), (int)data.size());
        return closestream(c, VLF_WRITE);
    }

    /* Everything a stream name gives; "<open failed>" when it cannot open. */
    std::string get(const std::string &name, int mode = VLF_BINARY,
                    TRNMcontext *c = nullptr)
    {
        if (vlopenfile(c, mode, name.c_str()) < 0)
            return "<open failed>";
        std::string s;
        char buf[1000];
        int n;
        while ((n = vlread_bytes(c, buf, sizeof buf)) > 0)
            s.append(buf, (size_t)n);
        closestream(c, 0);
        return s;
    }
};

} // namespace df

#endif
