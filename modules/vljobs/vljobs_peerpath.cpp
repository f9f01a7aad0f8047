/*
 * Which files another node may reach here. A peer's open, delete or move
 * goes through this process's path check like a model's own, and in
 * addition stays inside the directories this process offers: its working
 * directory, the directories of VORLA_RWPATH (and, for reading, of
 * VORLA_ROPATH) and its temporary directory. The test is made on the real
 * path (symbolic links followed), so a link inside an offered directory
 * does not lead a peer outside it.
 */
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "remote_conn.h"
#include "trnm_rt.h"
#include "vljobs.h"

static std::string real_of(const std::string &path) { return conn_realpath(path); }

/* The real path of a file that may not exist yet: its directory's real
 * path and its own name. */
static std::string real_target(const std::string &path, int write)
{
    if (!write)
        return real_of(path);
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "";
    std::string dir = real_of(slash == 0 ? "/" : path.substr(0, slash));
    std::string base = path.substr(slash + 1);
    if (dir.empty() || base.empty() || base == "." || base == "..")
        return "";
    std::string exist = real_of(path);
    if (!exist.empty())
        return exist; /* an existing file, maybe a link: where it really is */
    return dir == "/" ? "/" + base : dir + "/" + base;
}

int vljobs_peerpath(const char *name, int write, char *out, int size)
{
    if (TRNMpathcheck(name, out, size, write ? TRNM_PATH_WRITE : TRNM_PATH_READ) != 0)
        return 1;
    std::string real = real_target(out, write);
    if (real.empty())
        return 1;
    std::vector<std::string> roots;
    const char *wd = TRNMgetdefworkdir();
    char cwd[PATH_MAX];
    roots.push_back(real_of(wd && *wd ? wd : (getcwd(cwd, sizeof cwd) ? cwd : "")));
    conn_add_roots(&roots, "VORLA_RWPATH");
    if (!write)
        conn_add_roots(&roots, "VORLA_ROPATH");
    char tmp[1024];
    if (TRNMpathcheck("tmp:", tmp, sizeof tmp, TRNM_PATH_NORM) == 0)
        roots.push_back(real_of(tmp));
    for (const std::string &root : roots)
        if (conn_inside(root, real))
            return 0;
    return 1;
}
