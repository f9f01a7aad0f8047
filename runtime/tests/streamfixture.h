/*
 * Test fixture of the stream layer: a tiny in-memory I/O driver "tm" whose
 * files are named byte strings with fault switches (failing reads and
 * writes, skip answers, explanations, call counters), a few drivers made to
 * provoke the stream layer's paths ("wo" write-only, "nest" forwarding to a
 * member stream, "loop" reopening itself, "mute" failing silently), a
 * "sysfd" stand-in that writes to fd 2 so that messages can be captured,
 * and a fake model layer behind the stream host seam.
 */
#ifndef STREAMFIXTURE_H
#define STREAMFIXTURE_H

#include <gtest/gtest.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>

#include "trnnls.h"
#include "vlstream.h"

namespace sf {

struct TestFile {
    std::string data;
    int readfail_at = -1;   /* read call number (from 0) that fails */
    int writefail = 0;      /* every write fails */
    int skipanswer = 0;     /* 0 skip for real, else returned as it is */
    const char *explain = nullptr; /* set with vlsetioerrmsg before failing */
    int reads = 0, writes = 0, skips = 0, closes = 0;
    int chunk = 0;          /* deliver at most this many bytes per read */
    int lastwrite = 0;      /* size of the last write call */
};

inline std::map<std::string, TestFile> &files()
{
    static std::map<std::string, TestFile> f;
    return f;
}

struct TmHandle {
    TestFile *f;
    size_t pos;
};

inline void *tm_open(TRNMcontext *ctx, int *mode, const char *arg, int *)
{
    auto &fs = files();
    if (!(*mode & VLF_OUTPUT)) {
        auto it = fs.find(arg);
        if (it == fs.end()) {
            vlsetioerrmsg(ctx, "no such test file");
            return nullptr;
        }
        return new TmHandle{&it->second, 0};
    }
    TestFile &f = fs[arg];
    if (!(*mode & VLF_APPEND))
        f.data.clear();
    return new TmHandle{&f, f.data.size()};
}

inline int tm_close(TRNMcontext *, void *h, int)
{
    TmHandle *t = (TmHandle *)h;
    t->f->closes++;
    delete t;
    return 0;
}

inline int tm_read(TRNMcontext *ctx, void *h, char *buf, int size)
{
    TmHandle *t = (TmHandle *)h;
    TestFile *f = t->f;
    if (f->reads++ == f->readfail_at) {
        if (f->explain)
            vlsetioerrmsg(ctx, f->explain);
        return -1;
    }
    size_t n = f->data.size() - t->pos;
    if (n > (size_t)size)
        n = (size_t)size;
    if (f->chunk && n > (size_t)f->chunk)
        n = (size_t)f->chunk;
    memcpy(buf, f->data.data() + t->pos, n);
    t->pos += n;
    return (int)n;
}

inline int tm_write(TRNMcontext *ctx, void *h, char *bytes, int count)
{
    TmHandle *t = (TmHandle *)h;
    t->f->writes++;
    t->f->lastwrite = count;
    if (t->f->writefail) {
        if (t->f->explain)
            vlsetioerrmsg(ctx, t->f->explain);
        return 0;
    }
    t->f->data.append(bytes, (size_t)count);
    return 1;
}

inline int tm_skip(TRNMcontext *, void *h, int count)
{
    TmHandle *t = (TmHandle *)h;
    t->f->skips++;
    if (t->f->skipanswer)
        return t->f->skipanswer;
    t->pos += (size_t)count;
    if (t->pos > t->f->data.size())
        t->pos = t->f->data.size();
    return 0;
}

/* "sysfd" stand-in: every argument writes to fd 2, reads give no data. */
inline void *fd_open(TRNMcontext *, int *mode, const char *, int *)
{
    *mode |= VLF_LINEFLUSH;
    static int token;
    return &token;
}
inline int fd_close(TRNMcontext *, void *, int) { return 0; }
inline int fd_read(TRNMcontext *, void *, char *, int) { return 0; }
inline int fd_write(TRNMcontext *, void *, char *bytes, int count)
{
    return write(2, bytes, (size_t)count) == (ssize_t)count ? 1 : 0;
}

/* "nest": opens a member "tm:<arg>" from inside its open and forwards its
 * output to whatever is current output during the call (the member). */
inline void *nest_open(TRNMcontext *ctx, int *mode, const char *arg, int *)
{
    std::string member = std::string("tm:") + arg;
    if (vlopenfile(ctx, VLF_WRITE | VLF_BINARY, member.c_str()) < 0)
        return nullptr;
    (void)mode;
    static int token;
    return &token;
}
inline int nest_write(TRNMcontext *ctx, void *, char *bytes, int count)
{
    if (vlwrite_bytes(ctx, bytes, count) != 0 || vlwrite_flush(ctx) != 0)
        return 0;
    return 1;
}
inline int nest_close(TRNMcontext *ctx, void *, int)
{
    return closestream(ctx, VLF_WRITE);
}

/* "loop": each open opens "loop:" again: the nesting limit stops it. */
inline void *loop_open(TRNMcontext *ctx, int *mode, const char *, int *)
{
    if (vlopenfile(ctx, *mode, "loop:x") < 0) {
        *mode |= VLF_SILENT;
        return nullptr;
    }
    static int token;
    return &token;
}

/* "mute": fails after asking for silence. */
inline void *mute_open(TRNMcontext *, int *mode, const char *, int *)
{
    *mode |= VLF_SILENT;
    return nullptr;
}

inline vliodriver *ops_tm()
{
    static vliodriver ops[] = {
        {VLDRV_OPEN, (void *)tm_open},   {VLDRV_CLOSE, (void *)tm_close},
        {VLDRV_READ, (void *)tm_read},   {VLDRV_WRITE, (void *)tm_write},
        {VLDRV_SKIP, (void *)tm_skip},   {VLDRV_SYNTAX, (void *)"name"},
        {0, nullptr}};
    return ops;
}

inline void register_test_drivers()
{
    static vliodriver fd[] = {{VLDRV_OPEN, (void *)fd_open},
                              {VLDRV_CLOSE, (void *)fd_close},
                              {VLDRV_READ, (void *)fd_read},
                              {VLDRV_WRITE, (void *)fd_write},
                              {0, nullptr}};
    static vliodriver wo[] = {{VLDRV_OPEN, (void *)tm_open},
                              {VLDRV_CLOSE, (void *)tm_close},
                              {VLDRV_WRITE, (void *)tm_write},
                              {0, nullptr}};
    static vliodriver nest[] = {{VLDRV_OPEN, (void *)nest_open},
                                {VLDRV_CLOSE, (void *)nest_close},
                                {VLDRV_WRITE, (void *)nest_write},
                                {0, nullptr}};
    static vliodriver loop[] = {{VLDRV_OPEN, (void *)loop_open},
                                {VLDRV_WRITE, (void *)tm_write},
                                {VLDRV_READ, (void *)tm_read},
                                {0, nullptr}};
    static vliodriver mute[] = {{VLDRV_OPEN, (void *)mute_open},
                                {VLDRV_READ, (void *)tm_read},
                                {0, nullptr}};
    static const vldrvdecl list[] = {{"tm", ops_tm()}, {"sysfd", fd},
                                     {"wo", wo},       {"nest", nest},
                                     {"loop", loop},   {"mute", mute},
                                     {"", ops_tm()},   {nullptr, nullptr}};
    vlcleardrivers();
    initdrivers(list);
}

/* Fake model layer: a model is a FakeModel, a context points to one. */
struct FakeModel {
    vlstreamstate *st = nullptr;
    int running = 0;
    int resets = 0;
    int loadmarks = 0;
    std::set<std::string> words;
};
struct FakeCtx {
    FakeModel *m;
};

inline int &models_loaded()
{
    static int n;
    return n;
}

inline TRNMmodel *as_model(FakeModel *m) { return reinterpret_cast<TRNMmodel *>(m); }
inline FakeModel *fm(TRNMmodel *m) { return reinterpret_cast<FakeModel *>(m); }
inline TRNMcontext *as_ctx(FakeCtx *c) { return reinterpret_cast<TRNMcontext *>(c); }

inline const vlstreamhost *fake_host()
{
    static vlstreamhost h = {
        [](TRNMcontext *c) { return as_model(reinterpret_cast<FakeCtx *>(c)->m); },
        [](TRNMmodel *m) { return fm(m)->st; },
        [](TRNMmodel *m, vlstreamstate *st) { fm(m)->st = st; },
        [](TRNMmodel *, int size) { return calloc(1, (size_t)size); },
        [](TRNMmodel *, void *p, int) { free(p); },
        [](TRNMmodel *m, const char *text, int create) -> const char * {
            auto &w = fm(m)->words;
            auto it = w.find(text);
            if (it == w.end()) {
                if (!create)
                    return nullptr;
                it = w.insert(text).first;
            }
            return it->c_str();
        },
        [](TRNMmodel *m, int (*fn)(TRNMcontext *, void *), void *arg) {
            FakeCtx c{fm(m)};
            fm(m)->running = 1;
            int r = fn(as_ctx(&c), arg);
            fm(m)->running = 0;
            return r;
        },
        [](TRNMmodel *m) { return fm(m)->running; },
        [](TRNMmodel *m) { fm(m)->resets++; },
        [](TRNMmodel *m) { fm(m)->loadmarks++; },
        []() { return models_loaded(); },
        nullptr,
    };
    return &h;
}

/* Base fixture: text library started, test drivers registered, a fresh
 * process-wide stream state with its error stream on the fd-2 stand-in. */
class StreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TNLSinit();
        files().clear();
        register_test_drivers();
        vlsetstreamhost(fake_host());
        models_loaded() = 0;
        ASSERT_EQ(initstreams(nullptr), 0);
    }
    void TearDown() override
    {
        closeallstreams(nullptr);
        vlcleardrivers();
        TNLSfinish();
    }
    vlstreamstate *ps() { return &vlprocstreams; }
    /* Open a binary input stream on a test file with the given bytes. */
    int open_in(const std::string &name, const std::string &data, int mode = VLF_BINARY)
    {
        files()[name].data = data;
        return vlopenfile(nullptr, mode, ("tm:" + name).c_str());
    }
};

} // namespace sf

#endif
