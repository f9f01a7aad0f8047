/* Directories are listed with 64-bit offsets (a 32-bit readdir stops early
 * in directories with 64-bit hash offsets). */
#define _FILE_OFFSET_BITS 64

#include "test_paths.h"
#include "rprocs.h"

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

extern char **environ;

namespace rtest {

const std::string k_bin = std::string(VORLA_BINARY_DIR) + "/bin";
const std::string k_vorla = k_bin + "/vorla";

std::string readfile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writefile(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

int exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool waitfile(const std::string &path, int ms)
{
    for (int t = 0; t < ms; t += 50) {
        if (exists(path))
            return true;
        usleep(50000);
    }
    return false;
}

bool waitfile(const std::string &path, int ms, const Proc &writer)
{
    for (int t = 0; t < ms; t += 50) {
        if (exists(path))
            return true;
        siginfo_t info = {};
        if (writer.pid > 0 &&
            waitid(P_PID, (id_t)writer.pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == writer.pid)
            return exists(path);
        usleep(50000);
    }
    return false;
}

std::string scratch(const std::string &name)
{
    std::string base = std::string(VORLA_BINARY_DIR) + "/remote-tests";
    mkdir(base.c_str(), 0700);
    std::string dir = base + "/" + name;
    std::string cmd = "rm -rf '" + dir + "'";
    if (system(cmd.c_str()) != 0)
        return dir;
    mkdir(dir.c_str(), 0700);
    return dir;
}

std::string Proc::out() const { return readfile(dir + "/.stdout"); }
std::string Proc::err() const { return readfile(dir + "/.stderr"); }

int Proc::wait(int ms)
{
    int ws = 0;
    for (int t = 0;; t += 20) {
        int r = waitpid(pid, &ws, WNOHANG);
        if (r == pid)
            break;
        if (r < 0)
            return -1;
        if (t >= ms) {
            kill(pid, SIGKILL);
            waitpid(pid, &ws, 0);
            return -1;
        }
        usleep(20000);
    }
    return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
}

Proc start(const std::string &program, const std::vector<std::string> &args,
           const std::string &dir, const std::vector<std::string> &extra)
{
    Proc p;
    p.dir = dir;
    std::string outf = dir + "/.stdout", errf = dir + "/.stderr";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, outf.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, errf.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    std::vector<char *> argv;
    argv.push_back((char *)program.c_str());
    for (const std::string &a : args)
        argv.push_back((char *)a.c_str());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char **e = environ; *e; e++)
        if (strncmp(*e, "LC_", 3) != 0 && strncmp(*e, "LANG", 4) != 0 &&
            strncmp(*e, "PATH=", 5) != 0)
            env.push_back(*e);
    const char *path = getenv("PATH");
    env.push_back("PATH=" + k_bin + ":" + (path ? path : "/usr/bin:/bin"));
    env.push_back("LC_ALL=C");
    for (const std::string &e : extra)
        env.push_back(e);
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back((char *)e.c_str());
    envp.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data()) == 0)
        p.pid = pid;
    posix_spawn_file_actions_destroy(&fa);
    return p;
}

Proc vorla(const std::vector<std::string> &args, const std::string &dir, int *status,
           const std::vector<std::string> &env)
{
    Proc p = start(k_vorla, args, dir, env);
    *status = p.pid > 0 ? p.wait() : -1;
    return p;
}

std::vector<int> children(int pid)
{
    std::vector<int> out;
    DIR *d = opendir("/proc");
    if (!d)
        return out;
    while (struct dirent *e = readdir(d)) {
        int n = atoi(e->d_name);
        if (n <= 0)
            continue;
        std::string stat = readfile(std::string("/proc/") + e->d_name + "/stat");
        size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        int ppid = 0;
        char state;
        if (sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == pid &&
            state != 'Z')
            out.push_back(n);
    }
    closedir(d);
    return out;
}

int freeport(void)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = -1;
    if (bind(s, (struct sockaddr *)&a, sizeof a) == 0 &&
        getsockname(s, (struct sockaddr *)&a, &len) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

} // namespace rtest
