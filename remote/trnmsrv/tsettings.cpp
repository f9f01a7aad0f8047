#include "tsettings.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "plat_safefile.h"
#include "vljobs_hmac.h"

static void parse(const std::string &text, tsettings *out)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        size_t eq = line.find('='), dot = line.rfind('.', eq);
        if (eq == std::string::npos || dot == std::string::npos || dot == 0)
            continue;
        std::string ctx = line.substr(0, dot), item = line.substr(dot + 1, eq - dot - 1);
        std::string value = line.substr(eq + 1);
        tcontext &c = (*out)[ctx];
        if (item == "salt")
            c.salt = value;
        else if (item == "key")
            c.key = value;
        else if (item == "command")
            c.command = value;
        else if (item == "rwpath")
            c.rwpath = value;
        else if (item == "ropath")
            c.ropath = value;
    }
}

/* The whole content of an opened file: 0, or -1. */
static int slurp(int fd, std::string *text)
{
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            return 0;
        text->append(buf, (size_t)n);
    }
}

int tsettings_read(const std::string &path, tsettings *out)
{
    out->clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? 0 : -1;
    std::string text;
    int r = slurp(fd, &text);
    close(fd);
    if (r == 0)
        parse(text, out);
    return r;
}

static std::string real_of(const std::string &path)
{
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

static std::string dir_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

/* 1 when path is dir or lies inside it (both real paths). */
static int inside(const std::string &dir, const std::string &path)
{
    if (dir == "/")
        return 1;
    return path.compare(0, dir.size(), dir) == 0 &&
           (path.size() == dir.size() || path[dir.size()] == '/');
}

static std::string octal(unsigned mode)
{
    char buf[16];
    snprintf(buf, sizeof buf, "%04o", mode & 07777);
    return buf;
}

int tsettings_load(const std::string &path, tsettings *out, std::string *why)
{
    out->clear();
    why->clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return 0;
        *why = "cannot read the settings file `" + path + "'";
        return -1;
    }
    struct stat st;
    std::string text;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = "the settings file `" + path + "' is not a regular file";
    } else if (st.st_uid != geteuid()) {
        *why = "the settings file `" + path + "' belongs to another user: only the server's "
               "own user may own it";
    } else if (st.st_mode & 077) {
        *why = "the settings file `" + path + "' may be read or written by others (mode " +
               octal(st.st_mode) + "); it holds the keys of the contexts, which log in as "
               "their passwords would, so it must have mode 0600 (chmod 600 " + path + ")";
    } else if (slurp(fd, &text) != 0) {
        *why = "cannot read the settings file `" + path + "'";
    }
    close(fd);
    if (!why->empty())
        return -1;
    struct stat dst;
    std::string real = real_of(path), dir = dir_of(real);
    if (real.empty() || stat(dir.c_str(), &dst) != 0) {
        *why = "cannot find the directory of the settings file `" + path + "'";
        return -1;
    }
    if ((dst.st_mode & 022) || (dst.st_uid != geteuid() && dst.st_uid != 0)) {
        *why = "the directory `" + dir + "' of the settings file may be written by others (mode " +
               octal(dst.st_mode) + "): they could put another file in its place; keep the "
               "file in a directory of its own that only the server's user may write";
        return -1;
    }
    parse(text, out);
    *why = tsettings_exposed(path, *out);
    if (!why->empty()) {
        out->clear();
        return -1;
    }
    return 0;
}

std::string tsettings_exposed(const std::string &path, const tsettings &s)
{
    std::string real = real_of(path);
    if (real.empty())
        return "";
    std::string dir = dir_of(real);
    for (const auto &e : s) {
        for (int write = 1; write >= 0; write--) {
            const std::string &list = write ? e.second.rwpath : e.second.ropath;
            size_t start = 0;
            while (start < list.size()) {
                size_t colon = list.find(':', start);
                if (colon == std::string::npos)
                    colon = list.size();
                std::string d = list.substr(start, colon - start);
                start = colon + 1;
                if (d.empty())
                    continue;
                const char *item = write ? "rwpath" : "ropath";
                /* An instance would read a relative name from its own
                 * working directory, not from the server's. */
                if (d[0] != '/')
                    return "the directory `" + d + "' of context `" + e.first + "' (" + item +
                           ") is not an absolute path";
                std::string rd = real_of(d);
                if (rd.empty())
                    return "the directory `" + d + "' of context `" + e.first + "' (" + item +
                           ") does not exist";
                /* Writing a directory reaches every file of it by
                 * replacement; reading reaches the file itself. */
                if (inside(rd, write ? dir : real))
                    return "the settings file `" + path + "' lies in `" + d +
                           "', which instances of context `" + e.first + "' may " +
                           (write ? "write" : "read") + " (" + item +
                           "); keep it in a directory no instance can reach";
            }
        }
    }
    return "";
}

int tsettings_write(const std::string &path, const tsettings &s)
{
    std::ostringstream o;
    for (const auto &e : s) {
        if (!e.second.salt.empty())
            o << e.first << ".salt=" << e.second.salt << "\n";
        if (!e.second.key.empty())
            o << e.first << ".key=" << e.second.key << "\n";
        if (!e.second.command.empty())
            o << e.first << ".command=" << e.second.command << "\n";
        if (!e.second.rwpath.empty())
            o << e.first << ".rwpath=" << e.second.rwpath << "\n";
        if (!e.second.ropath.empty())
            o << e.first << ".ropath=" << e.second.ropath << "\n";
    }
    std::string text = o.str();
    /* A regular file is made anew with mode 0600 (the server serves no
     * other), synced and renamed over the old one; a FIFO or device named
     * there is written in place and never replaced. */
    plat_replace r;
    if (plat_replace_open_perm(&r, path.c_str(), 0600, nullptr, nullptr) != 0)
        return -1;
    if (plat_replace_setmode(&r, 0600) != 0) {
        plat_replace_abort(&r);
        return -1;
    }
    return plat_replace_write_all(&r, text.data(), text.size()) == 0 ? 0 : -1;
}

int tsettings_setpassword(tsettings *s, const std::string &context, const std::string &password)
{
    unsigned char salt[16];
    if (getrandom(salt, sizeof salt, 0) != (ssize_t)sizeof salt)
        return -1;
    tcontext &c = (*s)[context];
    c.salt = vljobs_hex(salt, sizeof salt);
    c.key = vljobs_derivekey(c.salt, password);
    return 0;
}
