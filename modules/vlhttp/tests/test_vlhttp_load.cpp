/*
 * The server under stalls and load: a client that sends half a request
 * and stalls does not delay the others; 50 concurrent clients in a bounded
 * loop get every answer (no error beyond closed connections), and the
 * server leaves no thread behind when it stops.
 */
#include <dirent.h>

#include "httpfixture.h"

using namespace httptest;

namespace {

int thread_count()
{
    int n = 0;
    DIR *d = opendir("/proc/self/task");
    while (d && readdir(d))
        n++;
    if (d)
        closedir(d);
    return n;
}

class Load : public HttpTest {};

TEST_F(Load, AStalledClientDelaysNobody)
{
    start("");
    std::vector<int> stalled;
    for (const char *half : {"GET /info HT", "POST /echo HTTP/1.1\r\nContent-Length: 100\r\n\r\nab", ""})
        stalled.push_back(stall(port, half));
    /* every other client is answered while the stalled ones hold their threads */
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(status_line(get("/info")), "HTTP/1.1 200 OK") << i;
    for (int fd : stalled)
        close(fd);
}

TEST_F(Load, FiftyClientsGetEveryAnswerAndNoThreadIsLeft)
{
    std::string root = dir + "/www";
    ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
    write_file(root + "/f.txt", std::string(2000, 'x'));
    int before = thread_count();
    start("DIR=\"" + root + "\",MAXREQ=64");
    for (const char *path : {"/f.txt", "/info"}) {
        Cmd c = run_cmd("python3 " + q(support_dir() + "/load.py") + " " + std::to_string(port) +
                        " " + path + " 50 10");
        int ok = 0, other = -1, errors = -1;
        sscanf(c.out.c_str(), "%d %d %d", &ok, &other, &errors);
        EXPECT_GT(ok, 0) << c.out;
        EXPECT_EQ(other, 0) << path << ": " << c.out;
        EXPECT_EQ(errors, 0) << path << ": " << c.out;
    }
    stop();
    EXPECT_EQ(thread_count(), before);
    unlink((root + "/f.txt").c_str());
    rmdir(root.c_str());
}

} // namespace
