/*
 * Fuzz target for the reader of the "bin" data format: the input is the
 * data of an initialisations block, read through the "mem" driver in
 * one-stream mode (labelled entries) into items of every kind: scalars, a
 * general set, a list, a dense and a dynamic array and a table of two
 * arrays. Whatever the bytes, the reader must end with a message or the
 * filled items, never read or write outside its objects or leak them.
 */
#include "fuzzdata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    char name[80];
    snprintf(name, sizeof name, "bin:mem:%#zx/%zu", (size_t)(uintptr_t)data, size);
    return fuzz_block(name, nullptr);
}
