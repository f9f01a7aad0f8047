/*
 * The "sysfd" driver (the standard descriptors 0, 1 and 2, looked up at
 * every transfer, and descriptors given by number, which the stream never
 * closes) and the "null" driver (no input, output dropped). The transfers
 * of "sysfd" are those of the file driver.
 *
 * A restricted run may name the standard descriptors only: any other
 * number could reach a descriptor the host holds for its own use.
 */
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

#include "vldrivers.h"
#include "vlpath.h"

/* An unsigned number: decimal, hexadecimal after 0x, octal after a leading
 * 0; a text that is not a number gives 0. Values beyond 32 bits saturate. */
static unsigned long parse_number(const char *p)
{
    unsigned base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        base = 8;
    }
    unsigned long long n = 0;
    for (;; p++) {
        unsigned d;
        if (*p >= '0' && *p <= '9')
            d = (unsigned)(*p - '0');
        else if (base == 16 && *p >= 'a' && *p <= 'f')
            d = (unsigned)(*p - 'a' + 10);
        else if (base == 16 && *p >= 'A' && *p <= 'F')
            d = (unsigned)(*p - 'A' + 10);
        else
            break;
        if (d >= base)
            break;
        n = n * base + d;
        if (n > 0xffffffffull)
            n = 0xffffffffull;
    }
    return (unsigned long)n;
}

/* The encoding of a stream that asked for none: the console's for a
 * character device, the system's otherwise. */
static void default_enc(int *enc, int mode, int chardev)
{
    if (*enc != VLENC_NONE)
        return;
    if (chardev)
        vlsetencid(enc, (mode & VLF_OUTPUT) ? "tty" : "ttyin");
    else
        vlsetencid(enc, "sys");
}

static void *new_record(TRNMcontext *ctx, int kind, int fd)
{
    vlfilehandle *h = (vlfilehandle *)vlstreamalloc(ctx, (int)sizeof(vlfilehandle));
    h->kind = kind;
    h->handle = fd;
    return h;
}

static void *open_standard(TRNMcontext *ctx, int *mode, int n, int *enc)
{
    struct stat sb;
    int known = fstat(n, &sb) == 0;
    int kind = n + 1;
    *mode |= VLF_LINEFLUSH;
    if (*mode & VLF_APPEND)
        kind |= VLFH_APPEND;
    /* A pipe or terminal cannot seek: skipping reads and drops instead. */
    if (known && !S_ISREG(sb.st_mode))
        kind |= VLFH_NOSEEK;
    default_enc(enc, *mode, known && S_ISCHR(sb.st_mode));
    return new_record(ctx, kind, -1);
}

void *sysfd_open(TRNMcontext *ctx, int *mode, const char *arg, int *enc)
{
    unsigned long n = parse_number(arg ? arg : "");
    if (n <= 2)
        return open_standard(ctx, mode, (int)n, enc);
    if (vlrestrictions && ctx) {
        vlexplain_errno(ctx, EACCES);
        return nullptr;
    }
    struct stat sb;
    if (n > INT_MAX || fstat((int)n, &sb) != 0) {
        vlexplain_errno(ctx, n > INT_MAX ? EBADF : errno);
        return nullptr;
    }
    int kind = VLFH_NOSEEK;
    if (S_ISREG(sb.st_mode)) {
        kind = (*mode & VLF_APPEND) ? VLFH_APPEND : 0;
    } else if (S_ISCHR(sb.st_mode)) {
        *mode |= VLF_LINEFLUSH;
        default_enc(enc, *mode, 1);
    }
    return new_record(ctx, kind, (int)n);
}

/* ---- null ------------------------------------------------------------------ */

static void *null_open(TRNMcontext *, int *, const char *, int *)
{
    return (void *)1;
}

static int null_read(TRNMcontext *, void *, char *, int)
{
    return 0;
}

static int null_write(TRNMcontext *, void *, char *, int count)
{
    return count > 0 ? count : 1;
}

static int null_delete(TRNMcontext *, const char *)
{
    return 0;
}

/* ---- Operation tables -------------------------------------------------------- */

vliodriver vldrv_sysfd_ops[] = {
    {VLDRV_OPEN, (void *)sysfd_open},  {VLDRV_CLOSE, (void *)file_close},
    {VLDRV_READ, (void *)file_read},   {VLDRV_WRITE, (void *)file_write},
    {VLDRV_SKIP, (void *)file_skip},   {VLDRV_SYNTAX, (void *)"OS_file_descriptor"},
    {0, nullptr}};

vliodriver vldrv_null_ops[] = {
    {VLDRV_OPEN, (void *)null_open},   {VLDRV_READ, (void *)null_read},
    {VLDRV_WRITE, (void *)null_write}, {VLDRV_DELETE, (void *)null_delete},
    {0, nullptr}};
