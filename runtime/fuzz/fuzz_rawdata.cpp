/*
 * Fuzz target for the reader of the "raw" driver: the first byte of the
 * input picks the block's options (string length, index columns,
 * alignment), the rest is the machine data that every item reads through
 * the "mem" driver: scalars, a general set of strings, a list, a dense and
 * a dynamic array and a table of two arrays. Whatever the bytes, the
 * reader must end with a message or the filled items, never read or write
 * outside its objects or leak them.
 */
#include "fuzzdata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const char *const options[] = {"raw:", "raw:noindex", "raw:noalign",
                                          "raw:slength=4", "raw:slength=1,noindex",
                                          "raw:all", "raw:slength=0", "raw:noalign,slength=3"};
    const char *name = options[data[0] % (sizeof options / sizeof options[0])];
    char item[80];
    snprintf(item, sizeof item, "mem:%#zx/%zu", (size_t)(uintptr_t)(data + 1), size - 1);
    return fuzz_block(name, item);
}
