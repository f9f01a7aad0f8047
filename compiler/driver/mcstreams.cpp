/*
 * The compiler's input and output through the runtime's streams, so that a
 * source or a target may be any stream name the runtime knows: a file, a
 * "tmp:" file, a memory block ("mem:0x%p/%u" sources, "mem:0x%p/%u/0x%p"
 * targets whose size word receives the length), a module's driver. The
 * streams belong to the run context that asked for the compile, or to the
 * process without one; the process-wide stream state is shared between
 * threads, so it is held for the whole of each transfer.
 *
 * Sources that are local files must be regular files.
 *
 * Included files are read the same way. An included name is looked up
 * beside the including file when that file is a local or "tmp:" file, then
 * as given. An include never reaches raw memory: the memory driver's
 * address forms make sense only to a host that owns the block, never in a
 * model's text.
 */
#include <stdlib.h>
#include <string.h>

#include "mcdriver.h"
#include "trnm_rt.h"
#include "vlpath.h"
#include "vlstate.h"
#include "vlstream.h"

/* ---- Stream names ------------------------------------------------------ */

/* The driver part of a stream name after its "enc:" prefixes ("" for the
 * default file driver) and the argument. 0, or -1 for a malformed name. */
static int split_name(const char *name, std::string *driver, const char **arg)
{
    const char *rest = nullptr;
    char msg[128];
    if (vlparsenc(name, nullptr, &rest, msg, (int)sizeof msg) != 0)
        return -1;
    if (!rest)
        rest = "";
    driver->clear();
    *arg = rest;
    if (rest[0] == ':') {
        *arg = rest + 1;
        return 0;
    }
    const char *colon = (rest[0] && rest[1]) ? strchr(rest + 2, ':') : nullptr;
    if (colon) {
        driver->assign(rest, (size_t)(colon - rest));
        *arg = colon + 1;
    }
    return 0;
}

static int is_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

/* The memory driver's address forms: a leading digit or '&', or 4 to 8
 * hexadecimal digits followed by '/' and a digit. */
static int is_memaddress(const char *arg)
{
    if ((arg[0] >= '0' && arg[0] <= '9') || arg[0] == '&')
        return 1;
    int n = 0;
    while (n <= 8 && is_hex(arg[n]))
        n++;
    return n >= 4 && n <= 8 && arg[n] == '/' && arg[n + 1] >= '0' && arg[n + 1] <= '9';
}

int mc_is_fixedblock(const char *name)
{
    std::string driver;
    const char *arg;
    return name && split_name(name, &driver, &arg) == 0 && driver == "mem" &&
           arg[0] != '&' && is_memaddress(arg);
}

/* ---- Whole streams --------------------------------------------------------- */

int mc_readstream(TRNMcontext *ctx, const char *name, int quiet, std::string *text)
{
    /* An empty name would open the default input. */
    if (!name || !*name)
        return 1;
    int shared = ctx == nullptr;
    if (shared)
        vl_dblock();
    int failed = 1;
    /* A source is a regular file: a FIFO would block the compile, a device
     * would feed it without end. */
    int mode = VLF_REGULAR | (quiet ? VLF_QUIET | VLF_SILENT : 0);
    if (vlopenfile(ctx, mode, name) >= 0) {
        char buf[4096];
        int n;
        while ((n = vlread_bytes(ctx, buf, (int)sizeof buf)) > 0)
            text->append(buf, (size_t)n);
        failed = n < 0;
        if (vlclosefile(ctx, 0) != 0)
            failed = 1;
    } else {
        failed = MC_NOT_OPENED;
    }
    if (shared)
        vl_dbunlock();
    return failed;
}

static int write_all(TRNMcontext *ctx, const unsigned char *data, size_t len)
{
    const size_t chunk = 1 << 20;
    for (size_t off = 0; off < len; off += chunk) {
        size_t n = len - off < chunk ? len - off : chunk;
        if (vlwrite_bytes(ctx, data + off, (int)n) != 0)
            return -1;
    }
    if (vlwrite_flush(ctx) != 0)
        return -1;
    int mode = VLF_WRITE;
    if (vlgetstreaminfo(ctx, &mode, nullptr, nullptr, nullptr, nullptr) < 0)
        return -1;
    return (mode & VLF_FAILED) ? -1 : 0;
}

int mc_writetarget(TRNMcontext *ctx, const char *name, const unsigned char *data,
                   size_t len)
{
    /* An empty name would open the default output. */
    if (!name || !*name)
        return MC_TARGET;
    /* A host's fixed memory block too small is an answer the host acts on
     * (it retries with a larger one), not a fault to report. */
    int mode = VLF_BINARY | VLF_WRITE | (mc_is_fixedblock(name) ? VLF_SILENT : 0);
    int shared = ctx == nullptr;
    if (shared)
        vl_dblock();
    int r = MC_TARGET;
    if (vlopenfile(ctx, mode, name) >= 0) {
        int bad = write_all(ctx, data, len);
        if (vlclosefile(ctx, VLF_WRITE) != 0)
            bad = -1;
        r = bad ? MC_TARGET : MC_OK;
    }
    if (shared)
        vl_dbunlock();
    return r;
}

/* ---- The source reader ------------------------------------------------------ */

static int local_or_tmp(const std::string &driver)
{
    return driver.empty() || driver == "tmp";
}

/* The included name beside the including file, or "" when it has none. */
static std::string beside(const char *name, const char *from)
{
    std::string fdrv, ndrv;
    const char *farg, *narg;
    if (!from || split_name(from, &fdrv, &farg) || !local_or_tmp(fdrv))
        return "";
    if (split_name(name, &ndrv, &narg) || !ndrv.empty() || name[0] == '/' ||
        name[0] == ':')
        return "";
    const char *slash = strrchr(farg, '/');
    if (!slash)
        return fdrv.empty() ? "" : fdrv + ":" + name;
    return std::string(from, (size_t)(slash + 1 - from)) + name;
}

/* The key that tells two names of the same file apart from two files: the
 * normalised path of a local file, the name itself otherwise. */
static char *key_of(TRNMcontext *ctx, const char *name)
{
    std::string driver;
    const char *arg;
    if (split_name(name, &driver, &arg) == 0 && driver.empty()) {
        char buf[4096];
        if (vlpathcheck(ctx, arg, buf, (int)sizeof buf, VLPATH_NORM) == 0)
            return strdup(buf);
    }
    return strdup(name);
}

static int load_one(mcreader *h, const char *name, int quiet, char **data, size_t *len,
                    char **shown, char **key)
{
    std::string text;
    if (int rc = mc_readstream(h->ctx, name, quiet, &text))
        return rc == MC_NOT_OPENED && !quiet ? VF_LOAD_REPORTED : 1;
    *data = (char *)malloc(text.size() + 1);
    if (!*data)
        return 1;
    memcpy(*data, text.data(), text.size());
    (*data)[text.size()] = 0;
    *len = text.size();
    *shown = strdup(name);
    *key = key_of(h->ctx, name);
    return 0;
}

static int refused_include(const char *name)
{
    std::string driver;
    const char *arg;
    if (split_name(name, &driver, &arg) != 0)
        return 1;
    return driver == "mem" && is_memaddress(arg);
}

static int load_source(void *ctx, const char *name, const char *from, char **data,
                       size_t *len, char **shown, char **key)
{
    mcreader *h = (mcreader *)ctx;
    int main = h->loads == 0 && !from;
    if (!name || !*name)
        return 1;
    if (!main && refused_include(name))
        return 1;
    int r = 1;
    std::string near = main ? "" : beside(name, from);
    if (!near.empty())
        r = load_one(h, near.c_str(), 1, data, len, shown, key);
    if (r != 0)
        r = load_one(h, name, !main, data, len, shown, key);
    if (r == 0) {
        h->loads++;
        h->files.push_back({name, std::string(*data, *len)});
    }
    return r;
}

void mc_streamreader(mcreader *holder, TRNMcontext *ctx, vf_reader *rd)
{
    holder->ctx = ctx;
    holder->loads = 0;
    rd->ctx = holder;
    rd->load = load_source;
}
