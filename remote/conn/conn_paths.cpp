/* Which directories a peer may reach: real paths, the test whether a
 * path lies in a directory, and the directories of a colon-separated
 * setting, for the host-file checks of the jobs module and of the remote
 * launcher library. */
#include "remote_conn.h"

#include <limits.h>
#include <stdlib.h>

std::string conn_realpath(const std::string &path)
{
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

int conn_inside(const std::string &root, const std::string &path)
{
    if (root.empty() || path.empty())
        return 0;
    if (root == "/")
        return 1;
    return path.compare(0, root.size(), root) == 0 &&
           (path.size() == root.size() || path[root.size()] == '/');
}

void conn_add_roots(std::vector<std::string> *roots, const char *var)
{
    const char *env = getenv(var);
    std::string list = env ? env : "";
    size_t start = 0;
    while (start < list.size()) {
        size_t colon = list.find(':', start);
        if (colon == std::string::npos)
            colon = list.size();
        std::string dir = list.substr(start, colon - start);
        if (!dir.empty())
            roots->push_back(conn_realpath(dir));
        start = colon + 1;
    }
}
