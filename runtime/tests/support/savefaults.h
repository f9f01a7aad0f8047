// Faults met by code that saves a whole file, for the tests of every writer:
// a disk that fills up (a limit on the size of any file the process writes,
// with SIGXFSZ ignored so that the write fails with EFBIG as on a full disk)
// and a process killed while it writes.
#ifndef VORLA_SAVEFAULTS_H
#define VORLA_SAVEFAULTS_H

#include <dirent.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace savefaults {

// Runs f while no file can grow past limit bytes.
inline void with_full_disk(size_t limit, const std::function<void()> &f)
{
    struct sigaction ign, oldact;
    memset(&ign, 0, sizeof ign);
    ign.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ign, &oldact);
    struct rlimit saved, lim;
    getrlimit(RLIMIT_FSIZE, &saved);
    lim = saved;
    lim.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &lim);
    f();
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &oldact, nullptr);
}

// The names in a directory, one a line.
inline std::string listing(const std::string &dir)
{
    std::string out;
    if (DIR *d = opendir(dir.c_str())) {
        while (struct dirent *e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, ".."))
                out += std::string(e->d_name) + "\n";
        closedir(d);
    }
    return out;
}

// The hidden names of a directory (where a save writes before it is done).
inline std::string hidden(const std::string &dir)
{
    std::string out;
    size_t at = 0;
    std::string names = "\n" + listing(dir);
    while ((at = names.find("\n.", at)) != std::string::npos) {
        size_t end = names.find('\n', at + 1);
        out += names.substr(at + 1, end - at);
        at = end;
    }
    return out;
}

// Whether the save of target has started writing: the target itself
// changed (size or time) or a new file of its directory holds bytes.
inline bool save_started(const std::string &dir, const std::string &target,
                         const struct stat &before, const std::string &names)
{
    struct stat st;
    if (stat(target.c_str(), &st) != 0 || st.st_size != before.st_size ||
        st.st_mtim.tv_sec != before.st_mtim.tv_sec ||
        st.st_mtim.tv_nsec != before.st_mtim.tv_nsec)
        return true;
    bool grown = false;
    if (DIR *d = opendir(dir.c_str())) {
        while (struct dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n == "." || n == ".." || names.find(n + "\n") != std::string::npos)
                continue;
            if (stat((dir + "/" + n).c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
                grown = true;
        }
        closedir(d);
    }
    return grown;
}

// The bytes of a file ("" when it cannot be read).
inline std::string file_bytes(const std::string &path)
{
    std::string out;
    if (FILE *f = fopen(path.c_str(), "rb")) {
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        fclose(f);
    }
    return out;
}

// Runs save in a child process and kills it (SIGKILL) once it has started
// writing target, which must exist. 1 when the child was killed while
// saving, 0 when it ended first, -1 when no child could be made. On a
// loaded machine this process may look only after a whole save has put
// its file in place: the kill then came too late to show anything, so the
// old bytes are put back, the files the child left are removed, and the
// child runs again (up to 20 times).
inline int kill_while_saving(const std::string &dir, const std::string &target,
                             const std::function<void()> &save)
{
    const std::string old = file_bytes(target);
    for (int attempt = 0; attempt < 20; attempt++) {
        struct stat before;
        if (stat(target.c_str(), &before) != 0)
            return -1;
        std::string names = listing(dir);
        pid_t pid = fork();
        if (pid < 0)
            return -1;
        if (pid == 0) {
            save();
            _exit(0);
        }
        int status = 0;
        for (;;) {
            if (waitpid(pid, &status, WNOHANG) == pid)
                return 0;
            if (save_started(dir, target, before, names))
                break;
            struct timespec ts = {0, 200000};
            nanosleep(&ts, nullptr);
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        if (file_bytes(target) == old)
            return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? 1 : 0;
        if (FILE *f = fopen(target.c_str(), "wb")) {
            fwrite(old.data(), 1, old.size(), f);
            fclose(f);
        }
        std::string now = listing(dir);
        for (size_t at = 0, end; (end = now.find('\n', at)) != std::string::npos; at = end + 1) {
            std::string n = now.substr(at, end - at);
            if (names.find(n + "\n") == std::string::npos)
                unlink((dir + "/" + n).c_str());
        }
    }
    return -1;
}

} // namespace savefaults

#endif
