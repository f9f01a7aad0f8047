/*
 * The marker scan of the self-running runner. The file is searched from its
 * start for the first run of at least ten marker copies back to back,
 * wherever it lies (no alignment to chunks is assumed); the model begins
 * right behind the last copy of that run. Fewer copies in a row (a marker
 * text inside the runner, or a damaged run) are passed over. Every
 * read is bounded by what the file holds, so a short final chunk or a file
 * without a marker ends the scan cleanly.
 */
#define _FILE_OFFSET_BITS 64
#include "srm_scan.h"

#include <string.h>
#include <sys/types.h>

#define SCAN_BLOCK 65536

void srm_marker(unsigned char out[SRM_MARKER_LEN])
{
    /* The letters are kept masked and unmasked through a volatile key, so
     * that no optimisation can fold them back into a stored text. */
    static const unsigned char masked[SRM_MARKER_LEN] = {
        'F' ^ 0x5a, 'I' ^ 0x5a, 'L' ^ 0x5a, 'L' ^ 0x5a,
        'E' ^ 0x5a, 'R' ^ 0x5a, 'S' ^ 0x5a};
    volatile unsigned char key = 0x5a;
    for (int i = 0; i < SRM_MARKER_LEN; i++)
        out[i] = (unsigned char)(masked[i] ^ key);
}

/* Offset of the first marker copy in f at or after from, -1 when there is
 * none, -2 on a read error. The last SRM_MARKER_LEN - 1 bytes of each block
 * are carried into the next one so that a copy across a block boundary is
 * found. */
static int64_t first_copy(FILE *f, const unsigned char *marker, int64_t from)
{
    static const int keep = SRM_MARKER_LEN - 1;
    unsigned char buf[SCAN_BLOCK + SRM_MARKER_LEN];
    int64_t base = from; /* file offset of buf[0] */
    size_t have = 0;
    if (fseeko(f, (off_t)from, SEEK_SET) != 0)
        return -2;
    for (;;) {
        size_t n = fread(buf + have, 1, SCAN_BLOCK, f);
        if (n == 0)
            return ferror(f) ? -2 : -1;
        have += n;
        for (size_t i = 0; i + SRM_MARKER_LEN <= have; i++) {
            const unsigned char *p =
                (const unsigned char *)memchr(buf + i, marker[0], have - SRM_MARKER_LEN + 1 - i);
            if (!p)
                break;
            i = (size_t)(p - buf);
            if (memcmp(p, marker, SRM_MARKER_LEN) == 0)
                return base + (int64_t)i;
        }
        size_t carry = have < (size_t)keep ? have : (size_t)keep;
        memmove(buf, buf + have - carry, carry);
        base += (int64_t)(have - carry);
        have = carry;
    }
}

/* Whether the seven bytes at the current position of f are a marker copy. */
static int next_is_copy(FILE *f, const unsigned char *marker)
{
    unsigned char chunk[SRM_MARKER_LEN];
    return fread(chunk, 1, SRM_MARKER_LEN, f) == SRM_MARKER_LEN &&
           memcmp(chunk, marker, SRM_MARKER_LEN) == 0;
}

int srm_find_model(FILE *f, int64_t *offset)
{
    unsigned char marker[SRM_MARKER_LEN];
    srm_marker(marker);
    int64_t from = 0;
    for (;;) {
        int64_t start = first_copy(f, marker, from);
        if (start == -2)
            return SRM_READERR;
        if (start < 0)
            return SRM_NOMARKER;
        int64_t at = start + SRM_MARKER_LEN;
        int copies = 1;
        for (;;) {
            if (fseeko(f, (off_t)at, SEEK_SET) != 0)
                return SRM_READERR;
            if (!next_is_copy(f, marker))
                break;
            at += SRM_MARKER_LEN;
            copies++;
        }
        if (ferror(f))
            return SRM_READERR;
        if (copies >= SRM_RUN_COPIES) {
            *offset = at;
            return SRM_FOUND;
        }
        /* A shorter run is text that happens to hold the marker: the scan
         * goes on behind it, so it always advances. No copy can begin
         * inside another (the marker has no proper prefix that is also its
         * suffix), so no longer run is skipped. */
        from = at;
    }
}
