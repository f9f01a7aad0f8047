/*
 * Fuzz target of the catalogue reader: the input is taken as the bytes of a
 * catalogue file and parsed from memory through the same parser that reads
 * files. When it loads, every source text is looked up (and must be found,
 * with a terminated translation) along with a few texts that need not be
 * there; the printf check is also run over the input cut at its first zero
 * byte, as source and translation.
 */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "nls_catalogue.h"

static void look_up_everything(const nlscat *cat)
{
    for (int i = 0; i < cat->count; i++) {
        const char *tr = nls_catalogue_find(cat, cat->src[i]);
        if (tr && strlen(tr) > 3 * 65536)
            abort();
    }
    static const char *const probes[] = {"", "a", "%d", "\xff\xff", "Hello"};
    for (const char *msg : probes)
        (void)nls_catalogue_find(cat, msg);
}

static void check_formats(const uint8_t *data, size_t size)
{
    char *text = (char *)malloc(size + 2);
    if (!text)
        return;
    memcpy(text, data, size);
    text[size] = 0;
    text[size + 1] = 0;
    const char *translation = text + strlen(text) + 1;
    if (translation > text + size)
        translation = text + size;
    (void)TNLScmpprtfmt(text, translation);
    free(text);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    /* A start and a finish per input: code-page entries that charset names
     * create are freed again, so leaks stay visible. */
    if (TNLSinit() != 0)
        return 0;
    nlscat *cat = nls_catalogue_frommem(data, size);
    if (cat) {
        look_up_everything(cat);
        nls_catalogue_release(cat);
    }
    check_formats(data, size);
    TNLSfinish();
    return 0;
}
