/*
 * The HTTP benchmark: requests per second of the embedded server with 16
 * concurrent clients (load.py, a load loop bounded in time, on 127.0.0.1)
 * for a static file and for a request the model answers, against Python's
 * http.server serving the same file in the same run; prints the ratios.
 * The server model (server.vrl) runs through the vorla command found
 * beside this program.
 *
 * Usage: bench_http [seconds per measure] (default 5)
 */
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <vector>
#include <sstream>
#include <string>

#ifndef HTTP_DIR
#define HTTP_DIR "."
#endif

extern char **environ;

namespace {

std::string slurp(const std::string &path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

pid_t spawn(const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back((char *)a.c_str());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

int wait_port(const std::string &portfile, pid_t pid)
{
    for (int i = 0; i < 3000; i++) {
        std::string s = slurp(portfile);
        if (s.find('\n') != std::string::npos)
            return atoi(s.c_str());
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return -1;
        usleep(10000);
    }
    return -1;
}

double rate(int port, const char *path, int seconds)
{
    std::string cmd = "python3 " HTTP_DIR "/load.py " + std::to_string(port) + " " + path +
                      " 16 " + std::to_string(seconds);
    FILE *p = popen(cmd.c_str(), "r");
    int ok = 0, other = 0, errors = 0;
    if (p) {
        if (fscanf(p, "%d %d %d", &ok, &other, &errors) != 3)
            ok = 0;
        pclose(p);
    }
    if (other || errors)
        printf("  (%s: %d other statuses, %d errors)\n", path, other, errors);
    return (double)ok / seconds;
}

std::string bindir()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string s(buf, n > 0 ? (size_t)n : 0);
    return s.substr(0, s.rfind('/'));
}

} // namespace

int main(int argc, char **argv)
{
    int seconds = argc > 1 ? atoi(argv[1]) : 5;
    char tmpl[] = "/tmp/bench_http_XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    std::string dir = tmpl;
    std::ofstream(dir + "/f.txt") << std::string(4096, 'x');
    std::string ours = dir + "/ours.port", theirs = dir + "/theirs.port";
    pid_t srv = spawn({bindir() + "/vorla", HTTP_DIR "/server.vrl", "DIR=" + dir,
                       "PORTFILE=" + ours});
    pid_t py = spawn({"python3", HTTP_DIR "/pyserver.py", dir, theirs});
    int port = wait_port(ours, srv), pyport = wait_port(theirs, py);
    if (port <= 0 || pyport <= 0) {
        fprintf(stderr, "a server did not start\n");
        return 1;
    }
    double ours_static = rate(port, "/f.txt", seconds);
    double ours_model = rate(port, "/info", seconds);
    double py_static = rate(pyport, "/f.txt", seconds);
    printf("static file, 16 clients:   %8.1f requests/s (python http.server %8.1f): ratio %.2f\n",
           ours_static, py_static, py_static > 0 ? ours_static / py_static : 0.0);
    printf("model-handled, 16 clients: %8.1f requests/s: ratio to python's static file %.2f\n",
           ours_model, py_static > 0 ? ours_model / py_static : 0.0);
    std::string stop = "curl -s -o /dev/null http://127.0.0.1:" + std::to_string(port) + "/stop";
    if (system(stop.c_str()) != 0)
        kill(srv, SIGTERM);
    kill(py, SIGTERM);
    waitpid(srv, nullptr, 0);
    waitpid(py, nullptr, 0);
    unlink((dir + "/f.txt").c_str());
    unlink(ours.c_str());
    unlink(theirs.c_str());
    rmdir(dir.c_str());
    return 0;
}
