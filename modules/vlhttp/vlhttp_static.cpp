/*
 * Static files of the server directory. A label names a file only when,
 * after its %XX escapes are decoded, it has no ".." component, its real
 * path (symbolic links resolved) lies inside the real path of the server
 * directory, and that path is a regular file. Anything else names no
 * file: the caller then hands the request to the model or answers 404 or
 * 400 as the routing rules say.
 */
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "vlhttp.h"

static int hexval(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

bool vlhttp_pctdecode(const std::string &in, std::string &out)
{
    out.clear();
    for (size_t i = 0; i < in.size(); i++) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        int hi = i + 2 < in.size() ? hexval(in[i + 1]) : -1;
        int lo = i + 2 < in.size() ? hexval(in[i + 2]) : -1;
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0))
            return false;
        out += (char)(hi * 16 + lo);
        i += 2;
    }
    return true;
}

bool vlhttp_hasdotdot(const std::string &label)
{
    for (size_t i = 0; i + 1 < label.size(); i++) {
        if (label[i] != '.' || label[i + 1] != '.')
            continue;
        bool before = i == 0 || label[i - 1] == '/' || label[i - 1] == '\\';
        bool after = i + 2 == label.size() || label[i + 2] == '/' || label[i + 2] == '\\';
        if (before && after)
            return true;
    }
    return false;
}

std::string vlhttp_staticpath(const vlhttp_ctx *c, const std::string &label)
{
    if (!c->hasdir || label.empty() || vlhttp_hasdotdot(label) ||
        c->srvdir.size() + label.size() >= PATH_MAX)
        return "";
    std::string joined = c->srvdir + label;
    char real[PATH_MAX];
    if (!realpath(joined.c_str(), real))
        return "";
    std::string r = real;
    if (r.size() <= c->srvdir.size() || r.compare(0, c->srvdir.size(), c->srvdir) != 0)
        return "";
    struct stat st;
    if (stat(real, &st) != 0 || !S_ISREG(st.st_mode))
        return "";
    return r;
}
