/*
 * textdemo: converts a text file from one encoding into another through the
 * text library's conversion streams and reports what it did with a message
 * translated from a catalogue.
 *
 *   vorla_textdemo INPUT FROM-ENCODING OUTPUT TO-ENCODING [LOCALEDIR]
 */
#include "trnnls.h"

#include <stdio.h>
#include <string.h>

static int read_file(void *ctx, void *handle, void *bytes, int count)
{
    size_t n = fread(bytes, 1, (size_t)count, (FILE *)handle);
    return n > 0 ? (int)n : ferror((FILE *)handle) ? -1 : 0;
}

static int write_file(void *ctx, void *handle, void *bytes, int count)
{
    return fwrite(bytes, 1, (size_t)count, (FILE *)handle) == (size_t)count ? 1 : 0;
}

/* Copies all text of in to out; the number of UTF-8 bytes, or -1. */
static long copy_text(nlsconv *in, nlsconv *out)
{
    char buf[4096];
    long total = 0;
    int n;
    while ((n = TNLSconvread(NULL, in, buf, sizeof buf)) > 0) {
        if (TNLSconvwrite(NULL, out, buf, n) != 1)
            return -1;
        total += n;
    }
    return n == 0 ? total : -1;
}

int main(int argc, char **argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: %s INPUT FROM-ENCODING OUTPUT TO-ENCODING [LOCALEDIR]\n", argv[0]);
        return 2;
    }
    if (TNLSinit() != 0)
        return 1;
    msgdom *dom = TNLSopenmsgdom("textdemo", argc > 5 ? argv[5] : NULL);
    int from = TNLSgetencid(argv[2]), to = TNLSgetencid(argv[4]);
    if (from < 0 || to < 0) {
        fprintf(stderr, TNLSgettext(dom, "Unknown encoding '%s'.\n"), from < 0 ? argv[2] : argv[4]);
        return 1;
    }
    FILE *fin = fopen(argv[1], "rb"), *fout = fin ? fopen(argv[3], "wb") : NULL;
    if (!fin || !fout) {
        fprintf(stderr, TNLSgettext(dom, "Cannot open '%s'.\n"), fin ? argv[3] : argv[1]);
        return 1;
    }
    nlsconv *in = TNLSopenconv(from, 0, read_file, fin);
    nlsconv *out = TNLSopenconv(to, TNLS_CONV_WRITE, write_file, fout);
    long n = in && out ? copy_text(in, out) : -1;
    int bad = (in ? 0 : 1) | (out ? TNLScloseconv(NULL, out) : 1);
    if (in)
        TNLScloseconv(NULL, in);
    fclose(fin);
    bad |= fclose(fout) != 0;
    if (n < 0 || bad) {
        fprintf(stderr, "%s", TNLSgettext(dom, "Conversion failed.\n"));
        return 1;
    }
    const char *msg = TNLSgettext(dom, "Converted %ld bytes of text from %s to %s.\n");
    printf(msg, n, TNLSgetencname(from), TNLSgetencname(to));
    TNLSclosemsgdom(dom);
    TNLSfinish();
    return 0;
}
