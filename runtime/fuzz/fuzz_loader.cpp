/*
 * Fuzz target for the compiled-model loader: the input is a BIM file, read
 * through the "mem" driver so that no file is written. A file that loads
 * is unloaded again; a refused one must leave no model behind. The
 * sanitizers catch any read or write outside the model's memory and any
 * leak of a refused load.
 *
 * Inputs whose header asks for more than a few megabytes of model memory
 * are skipped: a real loader would simply allocate them, the fuzzer would
 * only measure the heap.
 */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "trnm_rt.h"
#include "vlbimfmt.h"
#include "vlloader.h"
#include "vlmodel.h"

#define CHECK(cond)                                                                      \
    do {                                                                                 \
        if (!(cond))                                                                     \
            __builtin_trap();                                                            \
    } while (0)

static const uint64_t kMemoryLimit = 8u << 20;

/* Header word i in the file's order (the magic word decides). */
static uint32_t header_word(const uint8_t *data, int i, int swapped)
{
    uint32_t w;
    memcpy(&w, data + 4 * i, 4);
    return swapped ? bim_swap32(w) : w;
}

static int too_large(const uint8_t *data, size_t size)
{
    if (size < 4 * BIM_HDRWORDS5)
        return 0;
    int swapped = header_word(data, 0, 0) == BIM_MAGIC_SWAPPED;
    static const int bytes[] = {BIMH_TEXTSIZE, BIMH_DATABYTES, BIMH_CODESIZE, BIMH_GLOBBYTES};
    static const int cells[] = {BIMH_DATAWORDS, BIMH_GLOBWORDS, BIMH_NSYMS};
    uint64_t total = 0;
    for (int i : bytes)
        total += header_word(data, i, swapped);
    for (int i : cells)
        total += 4ull * header_word(data, i, swapped);
    uint32_t counts = header_word(data, BIMH_COUNTS, swapped);
    total += 64ull * (counts & 0xFFFF) + 28ull * (counts >> 16);
    return total > kMemoryLimit;
}

/* A coded block's count may ask for more than the heap has; malloc's null
 * answer is then a refusal, which the sanitizer must not turn into a
 * report. */
extern "C" const char *__asan_default_options(void)
{
    return "allocator_may_return_null=1";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int started = TRNMinit() == 0;
    CHECK(started);
    if (size == 0 || too_large(data, size))
        return 0;
    char name[64];
    snprintf(name, sizeof name, "mem:%#zx/%zu", (size_t)(uintptr_t)data, size);
    TRNMmodel *m = TRNMloadmod(name, nullptr);
    if (m) {
        CHECK(TRNMgetnextmod(nullptr) == m);
        CHECK(TRNMunloadmod(m) == 0);
    }
    CHECK(TRNMgetnextmod(nullptr) == nullptr);
    return 0;
}
