/*
 * A long-running server model runs in bounded memory: a model that answers
 * every request by its label, building its answer from it, serves thousands
 * of requests with unique 4 KB paths while the process's resident memory
 * stays within a small bound of what it was after a warm-up, and every
 * answer holds the text built from its own label.
 *
 * The allocator's quarantine of freed blocks is kept small in this program
 * (it would otherwise hold up to 256 MB of freed memory and hide the
 * measure); the other test programs keep the default.
 */
#include "httpfixture.h"

extern "C" __attribute__((visibility("default"), used)) const char *__asan_default_options()
{
    return "quarantine_size_mb=1:thread_local_quarantine_size_kb=64:intercept_tls_get_addr=0";
}

using namespace httptest;

namespace {

const char *const ECHO_SERVER = R"(model echosrv
uses "vlhttp", "vljobs"
parameters
  PORTFILE = ""
end-parameters
declarations
  ev: Event
  n: integer
  lab, answer: string
  running: boolean
end-declarations
setparam("http_listen", "127.0.0.1")
setparam("http_maxreq", 64)
httpstartsrv("", "")
fopen(PORTFILE, F_OUTPUT)
writeln(getparam("http_port"), " 0")
fclose(F_OUTPUT)
running := true
while (running) do
  wait
  ev := getnextevent
  if getclass(ev) = EVENT_HTTPNEW then
    n := integer(getvalue(ev))
    lab := httpreqlabel(n)
    if lab = "stop" then
      running := false
    end-if
    answer := "asked " + lab + " by " + httpreqfrom(n) + " with " + httpreqtype(n)
    httpreplycode(n, 200, answer)
  end-if
end-do
end-model
)";

long rss_kb()
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.compare(0, 6, "VmRSS:") == 0)
            return atol(line.c_str() + 6);
    return -1;
}

class Memory : public HttpTest {
  protected:
    void SetUp() override
    {
        HttpTest::SetUp();
        if (HasFatalFailure())
            return;
        TRNMunloadmod(model);
        model = nullptr;
        load_server(ECHO_SERVER, "echo.bim");
    }

    /* Requests from..to-1 with unique labels of len bytes; the number of
     * answers that were not the text built from their label. */
    int serve(int from, int to, size_t len)
    {
        int wrong = 0;
        for (int i = from; i < to; i++) {
            std::string label = "u" + std::to_string(i) + "-";
            label.append(len > label.size() ? len - label.size() : 0, 'x');
            std::string resp =
                raw(port, "GET /" + label + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            bool ok = status_of(resp) == 200 &&
                      resp.find("asked " + label + " by 127.0.0.1 with 1<") != std::string::npos;
            if (!ok && wrong++ == 0)
                ADD_FAILURE() << "request " << i << ": " << resp.substr(0, 200);
        }
        return wrong;
    }
};

/* The warm-up lets the allocator's caches of the connection threads fill.
 * The 4000 requests measured carry 16 MB of labels; when the strings built
 * from them lasted until the end of the run, the resident memory grew by
 * about 70 KB per request (290 MB here), now by about 2 MB in all. */
TEST_F(Memory, UniqueLongPathsRunInBoundedMemory)
{
    start("");
    ASSERT_GT(port, 0);
    ASSERT_EQ(serve(0, 4000, 4096), 0);
    long warm = rss_kb();
    int twarm = thread_count();
    ASSERT_EQ(serve(4000, 8000, 4096), 0);
    long after = rss_kb();
    RecordProperty("threads", std::to_string(twarm) + " " + std::to_string(thread_count()));
    ASSERT_GT(warm, 0);
    RecordProperty("rss_growth_kb", std::to_string(after - warm));
    EXPECT_LT(after - warm, 8 * 1024) << "RSS after warm-up " << warm << " kB, after " << after
                                      << " kB";
    stop();
    EXPECT_EQ(exitcode, 0);
}

} // namespace
