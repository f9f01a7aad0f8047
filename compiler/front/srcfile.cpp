/*
 * The source reader of local files. An included name is looked up beside
 * the file that includes it, then as given (relative to the current
 * folder); the key that identifies a file for cycle detection is its
 * canonical path. Whole files are read into memory; only regular files are
 * read.
 */
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "front.h"
#include "lexer.h"

/* The file at path opened for reading, or null: only a regular file, and
 * never blocking in the open (a FIFO would wait for a writer). */
static FILE *open_regular(const char *path)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    int fl = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fl == -1 ||
        fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) == -1) {
        close(fd);
        return nullptr;
    }
    FILE *f = fdopen(fd, "rb");
    if (!f)
        close(fd);
    return f;
}

static int read_all(const char *path, char **data, size_t *len)
{
    FILE *f = open_regular(path);
    if (!f)
        return 1;
    std::string buf;
    char chunk[8192];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
        buf.append(chunk, n);
    int bad = ferror(f);
    fclose(f);
    if (bad)
        return 1;
    *data = (char *)malloc(buf.size() + 1);
    if (!*data)
        return 1;
    memcpy(*data, buf.data(), buf.size());
    (*data)[buf.size()] = 0;
    *len = buf.size();
    return 0;
}

char *vf_file_key(const char *path)
{
    char buf[PATH_MAX];
    if (realpath(path, buf))
        return strdup(buf);
    return strdup(path);
}

static std::string beside(const char *name, const char *from)
{
    if (name[0] == '/' || !from)
        return name;
    const char *slash = strrchr(from, '/');
    if (!slash)
        return name;
    return std::string(from, slash - from + 1) + name;
}

static int load_file(void *ctx, const char *name, const char *from, char **data,
                     size_t *len, char **shown, char **key)
{
    std::string first = beside(name, from);
    const char *path = first.c_str();
    if (read_all(path, data, len) != 0) {
        path = name;
        if (first == name || read_all(path, data, len) != 0)
            return 1;
    }
    *shown = strdup(path);
    *key = vf_file_key(path);
    return 0;
}

static const vf_reader file_reader = {nullptr, load_file};

const vf_reader *vf_file_reader(void)
{
    return &file_reader;
}
