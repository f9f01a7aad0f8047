/*
** Helpers of the wizard tests: scratch folders, files, and running a
** program (the vorla command, the C compiler) with an argument vector,
** its output captured.
*/
#ifndef QEN_WIZARDS_TEST_SUPPORT_H
#define QEN_WIZARDS_TEST_SUPPORT_H

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace wiztest {

struct ScratchDir {
  std::string dir;
  ScratchDir() {
    char t[] = "/tmp/qen_wiz_XXXXXX";
    dir = mkdtemp(t);
  }
  ~ScratchDir() { removeTree(dir); }
  std::string path(const std::string &n) const { return dir + "/" + n; }
  static void removeTree(const std::string &d) {
    if (DIR *h = opendir(d.c_str())) {
      while (struct dirent *e = readdir(h)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        std::string p = d + "/" + n;
        struct stat st;
        if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) removeTree(p);
        else unlink(p.c_str());
      }
      closedir(h);
    }
    rmdir(d.c_str());
  }
};

inline void writeFile(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string readFile(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline bool fileExists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

struct RunResult {
  int status = -1; /* the exit status, -1 when it did not exit */
  std::string output; /* standard output and error together */
};

/* Runs argv[0] with argv (no shell), extra environment entries added, in
   dir when it is not empty. */
inline RunResult runProgram(const std::vector<std::string> &argv, const std::vector<std::string> &env = {},
                            const std::string &dir = std::string()) {
  RunResult r;
  std::string outFile;
  {
    char t[] = "/tmp/qen_wiz_out_XXXXXX";
    int fd = mkstemp(t);
    if (fd < 0) return r;
    close(fd);
    outFile = t;
  }
  std::vector<std::string> envs;
  for (char **e = environ; *e; e++) envs.push_back(*e);
  for (const std::string &e : env) envs.push_back(e);
  std::vector<char *> av, ev;
  for (const std::string &a : argv) av.push_back(const_cast<char *>(a.c_str()));
  av.push_back(nullptr);
  for (std::string &e : envs) ev.push_back(&e[0]);
  ev.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(outFile.c_str(), O_WRONLY | O_TRUNC);
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    execve(av[0], av.data(), ev.data());
    _exit(127);
  }
  int st = 0;
  if (pid > 0 && waitpid(pid, &st, 0) == pid && WIFEXITED(st)) r.status = WEXITSTATUS(st);
  r.output = readFile(outFile);
  unlink(outFile.c_str());
  return r;
}

/* Lines with CR LF ends made plain LF. */
inline std::string unixLines(std::string s) {
  std::string o;
  for (char c : s)
    if (c != '\r') o += c;
  return o;
}

} // namespace wiztest

#endif
