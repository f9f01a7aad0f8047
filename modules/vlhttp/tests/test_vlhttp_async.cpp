/*
 * The asynchronous client: 32 queries at once end with their events
 * (number + status / 1000) and their files; a cancel ends one with 998;
 * the slot table's limit, the numbering and the parameter checks.
 */
#include <set>

#include <sys/resource.h>

#include "clientfixture.h"

using namespace httptest;

namespace {

class HttpAsync : public ClientTest {};

TEST_F(HttpAsync, ThirtyTwoQueriesEndWithTheirEventsAndACancelStopsOne)
{
    int port = pyserver();
    ASSERT_GT(port, 0);
    gentest::Result r = runc(R"(
setparam("realfmt", "%.3f")
setparam("http_maxasync", 40)
setparam("http_async", true)
forall(i in 1..32) do
  n := httpget(BASE + "/size?n=" + (i * 100), DIR + "/a" + i)
  write(n, " ")
end-do
k := httpget(BASE + "/stall", DIR + "/s")
writeln(k)
httpcancel(k)
count := 0
while (count < 33) do
  wait
  ev := getnextevent
  if getclass(ev) = EVENT_HTTPEND then
    writeln(getvalue(ev))
    count += 1
  end-if
end-do
)",
                             base(port), "", "n, k, count: integer\n  ev: Event");
    ASSERT_EQ(r.status, 0) << r.err << r.msgs;
    std::istringstream out(r.out);
    for (int i = 0; i < 33; i++) {
        int n = 0;
        out >> n;
        EXPECT_EQ(n, 1000 + i);
    }
    std::set<std::string> events, want;
    std::string v;
    while (out >> v)
        events.insert(v);
    for (int i = 0; i < 32; i++)
        want.insert(std::to_string(1000 + i) + ".200");
    want.insert("1032.998");
    EXPECT_EQ(events, want) << r.out;
    for (int i = 1; i <= 32; i++) {
        std::string f = dir + "/a" + std::to_string(i);
        made.push_back(f);
        EXPECT_TRUE(gentest::slurp(f) == big((size_t)i * 100)) << f;
    }
    made.push_back(dir + "/s");
    EXPECT_EQ(gentest::slurp(dir + "/s"), "");
}

TEST_F(HttpAsync, LimitsAndChecks)
{
    int port = pyserver();
    ASSERT_GT(port, 0);
    struct Case {
        std::string body, message;
    } cases[] = {
        {"setparam(\"http_maxasync\", 4)\nsetparam(\"http_async\", true)\n"
         "forall(i in 1..5) n := httpget(BASE + \"/stall\", \"null:\")",
         "HTTP: Too many asynchronous queries."},
        {"setparam(\"http_async\", true)\nhttpcancel(5)", "HTTP: Invalid request number 5."},
        {"setparam(\"http_async\", true)\nsetparam(\"http_maxasync\", 10)",
         "HTTP: http_maxasync cannot be changed."},
        {"setparam(\"http_async\", true)\nn := httpget(BASE + \"/hello\", \"\")",
         "HTTP: Invalid file for query."},
    };
    for (const Case &c : cases) {
        gentest::Result r = runc(c.body, base(port), "", "n: integer");
        EXPECT_NE(r.status, 0) << c.body;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.body << "\n" << r.err;
    }
}

double processor_seconds()
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return (double)(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

/* Deadlines of asynchronous queries, fixed when each is sent: two queries
 * to a handler that answers only after 8 s, the first sent with
 * http_maxreqtime 3 and the second with 1, end with number + 0.999 (the
 * time-out), the second first since the thread waits for the earliest
 * deadline; a quick query beside them ends with its 200. The thread
 * sleeps until each deadline has passed: the seconds of waiting cost
 * hardly any processor time. */
TEST_F(HttpAsync, DeadlinesEndPendingQueriesWith999)
{
    int port = pyserver();
    ASSERT_GT(port, 0);
    double cpu0 = processor_seconds();
    gentest::Result r = runc(R"(
setparam("realfmt", "%.3f")
setparam("http_async", true)
setparam("http_maxreqtime", 3)
k := httpget(BASE + "/stall", DIR + "/s1")
setparam("http_maxreqtime", 1)
k := httpget(BASE + "/stall", DIR + "/s2")
n := httpget(BASE + "/hello", DIR + "/h")
count := 0
while (count < 3) do
  wait
  ev := getnextevent
  if getclass(ev) = EVENT_HTTPEND then
    writeln(getvalue(ev))
    count += 1
  end-if
end-do
)",
                             base(port), "", "n, k, count: integer\n  ev: Event");
    double cpu = processor_seconds() - cpu0;
    ASSERT_EQ(r.status, 0) << r.err << r.msgs;
    EXPECT_EQ(r.out, "1002.200\n1001.999\n1000.999\n");
    EXPECT_LT(cpu, 0.5) << "processor seconds of the run";
    for (const char *f : {"/s1", "/s2", "/h"})
        made.push_back(dir + f);
    EXPECT_EQ(gentest::slurp(dir + "/h"), "hello world\n");
}

} // namespace
