#include "tsettings.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "vljobs_hmac.h"

int tsettings_read(const std::string &path, tsettings *out)
{
    out->clear();
    std::ifstream in(path);
    if (!in)
        return access(path.c_str(), F_OK) == 0 ? -1 : 0;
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
    }
    return 0;
}

int tsettings_write(const std::string &path, const tsettings &s)
{
    std::string tmp = path + ".new";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    std::ostringstream o;
    for (const auto &e : s) {
        if (!e.second.salt.empty())
            o << e.first << ".salt=" << e.second.salt << "\n";
        if (!e.second.key.empty())
            o << e.first << ".key=" << e.second.key << "\n";
        if (!e.second.command.empty())
            o << e.first << ".command=" << e.second.command << "\n";
    }
    std::string text = o.str();
    int ok = write(fd, text.data(), text.size()) == (ssize_t)text.size();
    ok = close(fd) == 0 && ok;
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return -1;
    }
    return 0;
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
