// Many threads at once: one code-page entry per code page however many
// threads resolve it, results of each thread in its own buffer, buffers
// freed when their threads end or, for threads still running, at the last
// finish. Run under ASan, whose leak checker reports what was not freed.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nls_internal.h"
#include "started_fixture.h"

namespace {

class Threads : public NlsStarted {};

// A text of n characters that each encoding below can carry.
std::string sample(int seed, int n)
{
    static const char *const chars[] = {"a", "\xc3\xa9", "Z", "\xc3\xbc", "7", " "};
    std::string s;
    for (int i = 0; i < n; i++) s += chars[(seed + i * 7) % 6];
    return s;
}

struct Outcome {
    int ids[3];
    int failures;
};

void convert_many(int seed, std::atomic<int> *start, Outcome *out)
{
    while (start->load() == 0) {
    }
    out->ids[0] = TNLSgetencid("CP850");
    out->ids[1] = TNLSgetencid("IBM437");
    out->ids[2] = TNLSgetencid("Windows-1250");
    out->failures = 0;
    const int encs[] = {TNLS_ENC_UTF16LE, TNLS_ENC_UTF32BE, TNLS_ENC_LATIN1, out->ids[0],
                        out->ids[1], out->ids[2]};
    for (int round = 0; round < 120; round++) {
        std::string text = sample(seed + round, 1 + (seed * 31 + round * 17) % 900);
        int enc = encs[round % 6];
        int len;
        const char *r = TNLSconvstrto(enc, text.c_str(), -1, &len);
        if (!r) {
            out->failures++;
            continue;
        }
        std::string coded(r, (size_t)len);
        r = TNLSconvstrfrom(enc, coded.data(), len, &len);
        if (!r || text != std::string(r, (size_t)len)) out->failures++;
    }
}

TEST_F(Threads, ConcurrentConversionsGetCorrectResultsAndOneEntryPerCodePage)
{
    const int n = 12;
    std::atomic<int> start(0);
    std::vector<Outcome> outcomes(n);
    std::vector<std::thread> threads;
    int before = nls_buffer_count();
    for (int i = 0; i < n; i++) threads.emplace_back(convert_many, i, &start, &outcomes[i]);
    start = 1;
    for (auto &t : threads) t.join();
    for (int i = 0; i < n; i++) {
        EXPECT_EQ(0, outcomes[i].failures) << i;
        for (int k = 0; k < 3; k++) EXPECT_EQ(outcomes[0].ids[k], outcomes[i].ids[k]);
    }
    EXPECT_GE(outcomes[0].ids[0], 10);
    EXPECT_EQ(13, nls_state.enccount);
    // Every thread's buffer went with its thread.
    EXPECT_EQ(before, nls_buffer_count());
}

TEST_F(Threads, AThreadThatConvertsNothingHasNoBuffer)
{
    int before = nls_buffer_count(), during = -1;
    std::thread t([&] {
        TNLSgetencid("UTF-8");
        during = nls_buffer_count();
    });
    t.join();
    EXPECT_EQ(before, during);
}

TEST_F(Threads, LastFinishFreesTheBuffersOfRunningThreads)
{
    std::mutex m;
    std::condition_variable cv;
    int stage = 0;
    const char *result = nullptr;
    std::thread t([&] {
        result = TNLSconvstrto(TNLS_ENC_UTF16LE, "abc", -1, nullptr);
        std::unique_lock<std::mutex> lock(m);
        stage = 1;
        cv.notify_all();
        cv.wait(lock, [&] { return stage == 2; });
        // The library is finished now: conversions fail, none crashes.
        result = TNLSconvstrto(TNLS_ENC_UTF16LE, "abc", -1, nullptr);
    });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return stage == 1; });
    }
    EXPECT_NE(nullptr, result);
    EXPECT_EQ(1, nls_buffer_count());
    TNLSfinish();
    EXPECT_EQ(0, nls_buffer_count());
    {
        std::lock_guard<std::mutex> lock(m);
        stage = 2;
    }
    cv.notify_all();
    t.join();
    EXPECT_EQ(nullptr, result);
}

TEST_F(Threads, StartsAndFinishesFromManyThreadsKeepTheCount)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; i++)
        threads.emplace_back([] {
            for (int k = 0; k < 50; k++) {
                ASSERT_EQ(0, TNLSinit());
                const char *r = TNLSconvstrto(TNLS_ENC_UTF16BE, "x", -1, nullptr);
                ASSERT_NE(nullptr, r);
                TNLSfinish();
            }
        });
    for (auto &t : threads) t.join();
    EXPECT_EQ(1, nls_state.usecount);
}

} // namespace
