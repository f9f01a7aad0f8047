/*
 * The router's trace lines: level filter, the node shown, the cut of
 * lines too long for the 2048-byte buffer, delivery to the callback.
 */
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "router.h"

namespace {

std::vector<std::string> lines;

void collect(void *model, void *user, const char *line, int length)
{
    lines.emplace_back(line, length);
}

struct TraceCapture {
    int old = distgetlevel();
    TraceCapture(int level)
    {
        lines.clear();
        distsetlevel(level);
        distsetcallback(collect, nullptr);
    }
    ~TraceCapture()
    {
        distsetcallback(nullptr, nullptr);
        distsetlevel(old);
    }
};

TEST(RouterTrace, LevelFiltersAndLineShowsProcessAndNode)
{
    TraceCapture capture(1);
    distlog(0, nullptr, "Cannot start timer\n");
    distlog(3, nullptr, "Adding node %d\n", 0);
    ASSERT_EQ(lines.size(), 1u);
    const std::string &line = lines[0];
    std::string pid = "M" + std::to_string(getpid()) + " ";
    EXPECT_EQ(line.compare(0, pid.size(), pid), 0) << line;
    /* "dd/mm/yy HH:MM:SS " after the process, then the node. */
    EXPECT_EQ(line.substr(pid.size() + 18, 5), "[-3] ") << line;
    EXPECT_EQ(line.substr(line.size() - 19), "Cannot start timer\n");
    distsetlevel(0);
    distlog(0, nullptr, "silenced\n");
    EXPECT_EQ(lines.size(), 1u);
}

TEST(RouterTrace, LongTextsAreCutToTheBuffer)
{
    TraceCapture capture(6);
    for (size_t size : {3000u, 2048u}) {
        lines.clear();
        distlog(5, nullptr, "%s", std::string(size, 'x').c_str());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].size(), 2047u);
        EXPECT_EQ(lines[0].substr(2044), "..\n");
    }
}

} // namespace
