/*
 * Fuzz target for crafted compiled models: the input is a BIM file that the
 * target reseals before loading it (the header's check word and the 16-byte
 * digest are recomputed, as anyone can), so that mutations of the text
 * block, data sections, code and symbol table reach the loader's checks and
 * the interpreter instead of being refused by the digest. A model that loads
 * is run and unloaded. It must be refused, end or stop with a run error;
 * anything else (a crash, a sanitizer report, a hang) is a fault.
 *
 * A crafted model may loop forever as any program may: the run is stopped
 * by a stop request from a watchdog thread after a short time. An input
 * whose load, run and unload together do not end within kHangSeconds hangs
 * (inside one instruction, or on a lock): the watchdog says so and aborts,
 * and libFuzzer writes the input as a crash (sooner than libFuzzer's own
 * timer, which scripts/run-fuzz sets to FUZZ_TIMEOUT).
 *
 * Running out of memory is fatal in the runtime, for a crafted model as
 * for any model that asks for more than there is: the process ends with
 * the message's number (4, "Not enough memory") and scripts/run-fuzz starts
 * the target again. Before a fatal exit the input is written to
 * fatal-<number>-<pid>.bim in the current directory, so that it is kept.
 *
 * The runs are restricted to the temporary directory (a fresh one of this
 * process) so that a mutated file name writes nothing elsewhere; standard
 * input and output are the null device.
 */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "trnm_rt.h"
#include "bimreseal.h"
#include "vlloader.h"
#include "vlmodel.h"

#define CHECK(cond)                                                                      \
    do {                                                                                 \
        if (!(cond))                                                                     \
            __builtin_trap();                                                            \
    } while (0)

/* Modules stay loaded: a mutated model may require any module of the
 * build (vlssl for an encrypted one), which the runtime loads and, when
 * the restrictions refuse it, unloads again. The modules of a fuzz build
 * are instrumented, and libFuzzer reads the coverage counters of every
 * library that was ever loaded after each input: once a module was
 * unloaded, that read faulted in libFuzzer itself. The runtime's unloads
 * call this dlclose, which keeps the library. */
extern "C" int dlclose(void *) { return 0; }

static const uint64_t kMemoryLimit = 8u << 20;
static const int kRunMillis = 300;
static const int kHangSeconds = 60;

static int too_large(const uint32_t *h)
{
    static const int bytes[] = {BIMH_TEXTSIZE, BIMH_DATABYTES, BIMH_CODESIZE, BIMH_GLOBBYTES};
    static const int cells[] = {BIMH_DATAWORDS, BIMH_GLOBWORDS, BIMH_NSYMS};
    uint64_t total = 0;
    for (int i : bytes)
        total += h[i];
    for (int i : cells)
        total += 4ull * h[i];
    total += 64ull * (h[BIMH_COUNTS] & 0xFFFF) + 28ull * (h[BIMH_COUNTS] >> 16);
    return total > kMemoryLimit;
}

/* Watches each input: the run of the armed model is asked to stop every
 * kRunMillis until disarmed, and an input still going after kHangSeconds
 * is a hang. One thread for the whole process, not one per input. */
class Watchdog {
  public:
    Watchdog() : thread_([this] { watch(); }) { thread_.detach(); }
    void begin()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        active_ = true;
        hang_ = std::chrono::steady_clock::now() + std::chrono::seconds(kHangSeconds);
        wake_.notify_one();
    }
    void arm(TRNMmodel *m)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        model_ = m;
        until_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRunMillis);
        wake_.notify_one();
    }
    void disarm()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        model_ = nullptr;
    }
    void end()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        model_ = nullptr;
        active_ = false;
    }

  private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (!active_) {
                wake_.wait(lock);
                continue;
            }
            auto next = model_ && until_ < hang_ ? until_ : hang_;
            if (wake_.wait_until(lock, next) != std::cv_status::timeout || !active_)
                continue;
            auto now = std::chrono::steady_clock::now();
            if (now >= hang_) {
                fprintf(stderr, "fuzz_bimseal: the input did not end within %d s (hang)\n",
                        kHangSeconds);
                abort();
            }
            if (model_ && now >= until_) {
                TRNMtermrunmod(model_);
                until_ += std::chrono::milliseconds(kRunMillis);
            }
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    TRNMmodel *model_ = nullptr;
    bool active_ = false;
    std::chrono::steady_clock::time_point until_;
    std::chrono::steady_clock::time_point hang_;
    std::thread thread_;
};

static const uint8_t *current_input;
static size_t current_size;

static void keep_input(int number, const char *)
{
    char name[64];
    snprintf(name, sizeof name, "fatal-%d-%ld.bim", number, (long)getpid());
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    for (size_t done = 0; done < current_size;) {
        ssize_t w = write(fd, current_input + done, current_size - done);
        if (w <= 0)
            break;
        done += (size_t)w;
    }
    close(fd);
}

static int start(void)
{
    char dir[] = "/tmp/fuzz_bimseal.XXXXXX";
    if (!mkdtemp(dir))
        return 0;
    setenv("TMPDIR", dir, 1);
    /* Standard input is the null device too: a model that reads it (as a
     * crafted one may) ends at once instead of waiting on the terminal or
     * the pipe the fuzzer was started from. */
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        close(null);
    }
    if (TRNMinit() != 0)
        return 0;
    TRNMsetrestrictions(TRNM_RESTR_ALLTMP | TRNM_RESTR_DSODIRS);
    TRNMsetonexit(keep_input);
    return 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int started = start();
    CHECK(started);
    current_input = data;
    current_size = size;
    std::vector<uint8_t> f(data, data + size);
    uint32_t h[BIM_HDRWORDS];
    int swapped;
    if (!bimreseal::header(f, h, &swapped) || too_large(h) || !bimreseal::reseal(f))
        return 0;
    char name[64];
    snprintf(name, sizeof name, "mem:%#zx/%zu", (size_t)(uintptr_t)f.data(), f.size());
    static Watchdog *dog = new Watchdog;
    dog->begin();
    TRNMmodel *m = TRNMloadmod(name, nullptr);
    if (m) {
        int exitcode = 0;
        dog->arm(m);
        TRNMrunmod(m, &exitcode, nullptr);
        dog->disarm();
        CHECK(TRNMunloadmod(m) == 0);
    }
    dog->end();
    CHECK(TRNMgetnextmod(nullptr) == nullptr);
    return 0;
}
