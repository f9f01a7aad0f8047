/*
 * Fuzz target of the front end: the input is taken as a model source and
 * parsed; every included name is served the input itself (so includes nest
 * until the cycle check or the depth limit stops them). The tree is dumped
 * and every message printed, to reach all of the code that reads them.
 */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "front.h"

struct input {
    const uint8_t *data;
    size_t size;
};

static int serve_input(void *ctx, const char *name, const char *from, char **data, size_t *len,
                       char **shown, char **key)
{
    const input *in = (const input *)ctx;
    if (strlen(name) > 8)
        return 1;
    *data = (char *)malloc(in->size + 1);
    memcpy(*data, in->data, in->size);
    *len = in->size;
    *shown = strdup(name);
    *key = strdup(name);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    input in{data, size};
    vf_reader rd{&in, serve_input};
    vf_diag d;
    vf_unit u;
    int rc = vf_parse_text("fuzz.vrl", (const char *)data, size, &rd, &d, &u);
    if (rc == 0 && d.nerrors != 0)
        abort();
    if (u.ast->root)
        (void)vf_dump(u.ast->root, (int)(size & 1));
    for (const vf_msg &m : d.msgs)
        (void)vf_msg_line(&d, &m);
    vf_unit_free(&u);
    return 0;
}
