/*
 * The HTTP benchmark: requests per second of the embedded server with 16
 * concurrent clients (the HTTP tests' load.py, a load loop bounded in time, on 127.0.0.1)
 * for a static file and for a request the model answers, against Python's
 * http.server serving the same file in the same run; prints the ratios.
 * The server model (server.vrl) runs through the vorla command found
 * beside this program.
 *
 * The client: 1000 sequential GETs of a 10 KB file from nginx (started
 * on a free port) over one kept-alive connection and over a new
 * connection each, by a model (client.vrl; the model's start-up, measured
 * with no request, is taken off) and by one curl process reading the URLs
 * from one file, in the same run; prints the times and the ratios.
 *
 * Usage: bench_http [seconds per measure] (default 5)
 */
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <vector>
#include <sstream>
#include <string>

#ifndef LOAD_PY
// The macro must expand to a string literal, since rate joins it to the neighbouring literals when
// compiling; a build can define its own path.
#define LOAD_PY "load.py"
#endif
#ifndef HTTP_DIR
#define HTTP_DIR "."
#endif

extern char **environ;

namespace {

// A file that does not exist yet or cannot be opened gives an empty string, which wait_port relies
// on while it polls.
std::string slurp(const std::string &path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Starts args[0], searched on PATH when it has no slash, without waiting for it. The pointers in
// argv refer to the strings of args, which outlive the call. A started child must be reaped by the
// caller with waitpid.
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

// Polls up to 3000 times with 10 ms pauses, so about 30 s at the least before giving up. A child
// that has already exited ends the wait early with -1.
int wait_port(const std::string &portfile, pid_t pid)
{
    for (int i = 0; i < 3000; i++) {
        std::string s = slurp(portfile);
        // The newline marks a complete number: with "8080\n" half written as "80", the loop goes
        // on instead of returning port 80.
        if (s.find('\n') != std::string::npos)
            return atoi(s.c_str());
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return -1;
        usleep(10000);
    }
    return -1;
}

// Only the first count the script prints enters the rate, divided by the requested seconds and not
// by a measured time: 50000 in 5 s gives 10000. Output that does not parse gives 0.
double rate(int port, const char *path, int seconds)
{
    std::string cmd = "python3 " LOAD_PY " " + std::to_string(port) + " " + path +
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
    // readlink does not end the text with a null byte, so the string is built from the returned
    // length.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string s(buf, n > 0 ? (size_t)n : 0);
    return s.substr(0, s.rfind('/'));
}

// The monotonic clock does not jump when the system time is set; only differences between two
// readings mean anything.
double now_s()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + t.tv_nsec / 1e9;
}

/* Seconds a command took, or -1 when it failed. */
double timed(const std::string &cmd)
{
    double t0 = now_s();
    int rc = system(cmd.c_str());
    return rc == 0 ? now_s() - t0 : -1;
}

// Binding to port 0 lets the kernel choose an unused port, which getsockname reads back. The
// socket is closed so that nginx can bind the port itself; 0 is returned on failure.
int free_port()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    int port = 0;
    if (bind(fd, (struct sockaddr *)&sa, sizeof sa) == 0 &&
        getsockname(fd, (struct sockaddr *)&sa, &len) == 0)
        port = ntohs(sa.sin_port);
    close(fd);
    return port;
}

// With daemon and master process off, nginx stays the one process spawned here, so the pid
// returned is the one client_bench signals and reaps. The request limit per connection lies far
// above the 1000 GETs of a run, so nginx does not cut a kept-alive connection for it.
pid_t start_nginx(const std::string &dir, int port)
{
    std::string conf = dir + "/nginx.conf";
    // The temporary stream is destroyed at the end of this statement, so the configuration is on
    // file before nginx starts.
    std::ofstream(conf) << "daemon off;\nmaster_process off;\npid " << dir << "/nginx.pid;\n"
                        << "error_log " << dir << "/nginx.err;\nevents {}\nhttp {\n"
                        << "  access_log off;\n  client_body_temp_path " << dir << ";\n"
                        << "  proxy_temp_path " << dir << ";\n  fastcgi_temp_path " << dir << ";\n"
                        << "  uwsgi_temp_path " << dir << ";\n  scgi_temp_path " << dir << ";\n"
                        << "  keepalive_requests 100000;\n"
                        << "  server {\n    listen 127.0.0.1:" << port << ";\n    root " << dir
                        << "/www;\n  }\n}\n";
    pid_t p = spawn({"nginx", "-p", dir, "-e", dir + "/nginx.err", "-c", conf});
    for (int i = 0; i < 500 && p > 0; i++) {
        // Without --fail, curl succeeds on any HTTP answer, so an error page for "/" also shows
        // that nginx is up.
        std::string probe = "curl -s -o /dev/null http://127.0.0.1:" + std::to_string(port) + "/";
        if (system(probe.c_str()) == 0)
            return p;
        usleep(20000);
    }
    return p;
}

void client_bench(const std::string &dir)
{
    const int n = 1000;
    mkdir((dir + "/www").c_str(), 0755);
    std::ofstream(dir + "/www/10k.bin") << std::string(10240, 'y');
    int port = free_port();
    pid_t ngx = start_nginx(dir, port);
    if (ngx <= 0) {
        printf("client: nginx did not start\n");
        return;
    }
    std::string url = "http://127.0.0.1:" + std::to_string(port) + "/10k.bin";
    std::ofstream list(dir + "/urls.cfg");
    // Each URL needs its own output entry, as curl pairs them one to one.
    for (int i = 0; i < n; i++)
        list << "url = \"" << url << "\"\noutput = \"/dev/null\"\n";
    // Closing flushes the list, which curl reads later.
    list.close();
    std::string vorla = bindir() + "/vorla " HTTP_DIR "/client.vrl URL=" + url;
    std::string okfile = dir + "/ok.txt";
    // A run with no requests measures start-up alone: with 0.30 s here and 0.80 s for the full
    // run, 0.50 s is reported. The curl times keep their own start-up.
    double start = timed(vorla + " N=0 >/dev/null");
    double keep = timed(vorla + " N=" + std::to_string(n) + " KEEP=4 >" + okfile);
    // Read now, because the next run overwrites the same file.
    int keepok = atoi(slurp(okfile).c_str());
    double fresh = timed(vorla + " N=" + std::to_string(n) + " KEEP=0 >" + okfile);
    int freshok = atoi(slurp(okfile).c_str());
    unlink(okfile.c_str());
    if (keepok != n || freshok != n)
        printf("  (answers 200: %d kept alive, %d new connections)\n", keepok, freshok);
    std::string curl = "curl -s --fail -K " + dir + "/urls.cfg";
    double ckeep = timed(curl);
    // The header makes nginx close after each answer, forcing a new connection per URL.
    double cfresh = timed(curl + " -H 'Connection: close'");
    keep -= start;
    fresh -= start;
    printf("client, %d GETs of 10 KB from nginx (model start-up %.2f s taken off):\n", n, start);
    printf("  kept alive:       %7.2f s (curl %6.2f s): ratio %.2f\n", keep, ckeep,
           ckeep > 0 ? keep / ckeep : 0.0);
    printf("  new connections:  %7.2f s (curl %6.2f s): ratio %.2f\n", fresh, cfresh,
           cfresh > 0 ? fresh / cfresh : 0.0);
    kill(ngx, SIGTERM);
    // Waiting for the exit keeps nginx from using its files while they are removed.
    waitpid(ngx, nullptr, 0);
    for (const char *f : {"/www/10k.bin", "/urls.cfg", "/nginx.conf", "/nginx.pid", "/nginx.err"})
        unlink((dir + f).c_str());
    rmdir((dir + "/www").c_str());
}

} // namespace

int main(int argc, char **argv)
{
    int seconds = argc > 1 ? atoi(argv[1]) : 5;
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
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
    // The measures run one after the other, so the servers do not compete under load.
    double ours_static = rate(port, "/f.txt", seconds);
    double ours_model = rate(port, "/info", seconds);
    double py_static = rate(pyport, "/f.txt", seconds);
    printf("static file, 16 clients:   %8.1f requests/s (python http.server %8.1f): ratio %.2f\n",
           ours_static, py_static, py_static > 0 ? ours_static / py_static : 0.0);
    printf("model-handled, 16 clients: %8.1f requests/s: ratio to python's static file %.2f\n",
           ours_model, py_static > 0 ? ours_model / py_static : 0.0);
    std::string stop = "curl -s -o /dev/null http://127.0.0.1:" + std::to_string(port) + "/stop";
    // The signal is sent only when the stop request fails.
    if (system(stop.c_str()) != 0)
        kill(srv, SIGTERM);
    kill(py, SIGTERM);
    // Both servers are reaped before the client measures, so they take no processor time from
    // them.
    waitpid(srv, nullptr, 0);
    waitpid(py, nullptr, 0);
    client_bench(dir);
    unlink((dir + "/f.txt").c_str());
    unlink(ours.c_str());
    unlink(theirs.c_str());
    // rmdir removes only an empty directory, so it comes last.
    rmdir(dir.c_str());
    return 0;
}
