/*
 * Processes of the remote-jobs tests: the built `vorla` (and the launcher
 * server) started in a scratch directory with their output in files, the
 * children of a process, files and free ports.
 */
#ifndef VORLA_REMOTE_TEST_PROCS_H
#define VORLA_REMOTE_TEST_PROCS_H

#include <string>
#include <vector>

namespace rtest {

extern const std::string k_bin;   /* the build's bin/ directory */
extern const std::string k_vorla; /* bin/vorla */

struct Proc {
    int pid = -1;
    std::string dir;
    std::string out() const;
    std::string err() const;
    /* The exit status; -1 when it did not end within ms (then killed). */
    int wait(int ms = 300000);
};

/* Starts program with args in dir (standard output and error in
 * dir/.stdout and dir/.stderr, input from /dev/null), with the build's bin/
 * first on the search path and extra "NAME=value" environment entries. */
Proc start(const std::string &program, const std::vector<std::string> &args,
           const std::string &dir, const std::vector<std::string> &env = {});
/* Runs vorla with args in dir to its end. */
Proc vorla(const std::vector<std::string> &args, const std::string &dir, int *status,
           const std::vector<std::string> &env = {});

std::string scratch(const std::string &name);
void writefile(const std::string &path, const std::string &text);
std::string readfile(const std::string &path);
int exists(const std::string &path);
bool waitfile(const std::string &path, int ms);
/* Also false as soon as writer, the process that is to make the file, has
 * ended without it (its status stays for Proc::wait). */
bool waitfile(const std::string &path, int ms, const Proc &writer);
std::vector<int> children(int pid);
int freeport(void);

} // namespace rtest

#endif
