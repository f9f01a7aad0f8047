/*
 * The compiler library tests' support: scratch directories, files, the
 * error-stream capture and the host's message parse (mc_support.h).
 */
#include "mc_support.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "trnm_rt.h"
#include "vlstate.h"
#include "vlstream.h"

namespace mct {

Scratch::Scratch()
{
    char tmpl[] = "/tmp/vorla-mc-XXXXXX";
    // mkdtemp fills in the X's in place, so the template must be a writable array. If it fails,
    // dir falls back to the shared "/tmp".
    const char *d = mkdtemp(tmpl);
    dir = d ? d : "/tmp";
}

Scratch::~Scratch()
{
    // The prefix check spares the "/tmp" fallback, which is 4 characters long: only a directory
    // made by the constructor is deleted.
    if (dir.size() > 5 && dir.compare(0, 13, "/tmp/vorla-mc") == 0) {
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0)
            fprintf(stderr, "cannot remove %s\n", dir.c_str());
    }
}

void spit(const std::string &path, const std::string &text)
{
    std::ofstream f(path, std::ios::binary);
    f << text;
}

std::string slurp(const std::string &path, bool *ok)
{
    std::ifstream f(path, std::ios::binary);
    // Taken before reading, so it tells whether the file opened: an empty file gives true and "".
    if (ok)
        *ok = (bool)f;
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

/* ---- Capture ------------------------------------------------------------ */

std::vector<std::string> &captured()
{
    static std::vector<std::string> pieces;
    return pieces;
}

std::string captured_text()
{
    std::string all;
    for (const std::string &p : captured())
        all += p;
    return all;
}

void clear_captured()
{
    captured().clear();
}

static void *cap_open(TRNMcontext *, int *, const char *, int *)
{
    // The handle only has to be a non-null address; the close and write callbacks ignore it.
    static int handle;
    return &handle;
}

static int cap_close(TRNMcontext *, void *, int)
{
    return 0;
}

static int cap_write(TRNMcontext *, void *, char *bytes, int count)
{
    captured().emplace_back(bytes, (size_t)count);
    // An empty write is recorded as an empty piece and answered with 1, so the result is always
    // positive.
    return count > 0 ? count : 1;
}

void start_capture()
{
    ASSERT_EQ(TRNMinit(), 0);
    static vliodriver ops[] = {{VLDRV_OPEN, (void *)cap_open},
                               {VLDRV_CLOSE, (void *)cap_close},
                               {VLDRV_WRITE, (void *)cap_write},
                               {0, nullptr}};
    static const vldrvdecl list[] = {{"mccap", ops}, {nullptr, nullptr}};
    vl_dblock();
    vlregdrivers(nullptr, nullptr, list);
    vl_dbunlock();
    // The driver must be registered before the stream name "mccap:" can select it.
    ASSERT_EQ(TRNMsetdefstream(nullptr, VLF_ERROR, "mccap:"), 0);
}

void stop_capture()
{
    // The error stream leaves the capture driver while the runtime is still up.
    TRNMsetdefstream(nullptr, VLF_ERROR, "sysfd:2");
    TRNMfinish();
}

/* ---- The host's parse --------------------------------------------------- */

Parsed parse_message(const std::string &line)
{
    Parsed p;
    char kind = 0, file[256] = "", text[200] = "";
    int num = 0, ln = 0, col = 0;
    const char *s = line.c_str();
    // "Vorla: E-301 at (12,5) of `a': Bad." gives E, 301, 12, 5, a and "Bad."; skipped words don't
    // count towards the 6. The last set stops only at byte 1, so text keeps blanks and newlines,
    // up to 199 characters.
    if (sscanf(s, "Vorla: %c-%d %*s (%d,%d) %*s `%255[^']%*s %199[^\1]", &kind, &num, &ln,
               &col, file, text) == 6) {
        p.form = 1;
    } else if (sscanf(s, "Vorla: %c-%d %*s %*s %d %*s `%255[^']%*s %199[^\1]", &kind, &num,
                      &ln, file, text) == 5) {
        p.form = 2;
        col = 0;
    } else if (sscanf(s, "Vorla: %c-%d", &kind, &num) == 2) {
        p.form = 3;
        // The failed attempts above may have left a line number or file name behind. Here text is
        // the whole line, cut to 199 characters.
        ln = col = 0;
        file[0] = 0;
        snprintf(text, sizeof text, "%s", s);
    } else {
        return p;
    }
    p.kind = kind;
    p.number = num;
    p.line = ln;
    p.column = col;
    p.file = file;
    p.text = text;
    return p;
}

std::vector<Parsed> captured_messages()
{
    std::vector<Parsed> out;
    for (const std::string &piece : captured()) {
        Parsed p = parse_message(piece);
        // Pieces of form 0, such as plain output, are dropped.
        if (p.form)
            out.push_back(p);
    }
    return out;
}

namespace {
class CaptureEnv : public ::testing::Environment {
public:
    void SetUp() override { start_capture(); }
    void TearDown() override { stop_capture(); }
};
} // namespace

// Call it before RUN_ALL_TESTS; gtest owns and deletes the environment.
int capture_for_all_tests()
{
    ::testing::AddGlobalTestEnvironment(new CaptureEnv);
    return 0;
}

} // namespace mct
