/* slp_files.cpp: binary files through descriptors, read and written in
 * blocks of at most 4096 bytes, and text streams that report a file that
 * cannot be opened. */
#include "slp_util.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace slpf {

// Turns descriptor and stream calls into integer status codes: the descriptor functions answer 0
// or -1, slp_fopen and slp_fprintf 0 or 32. slp_read_block and slp_read_exact share read_rounds
// and differ in how they treat a short read. A failed stream open is reported through the host,
// while a read error inside slp_read_line ends the process through slp_fatal.
int slp_open_file(const char *name, int32_t *fd, int read_only, int create) {
  int flags = read_only ? O_RDONLY : create ? (O_RDWR | O_CREAT | O_TRUNC) : O_RDWR;
  *fd = open(name, flags | O_CLOEXEC, 0666);
  return *fd < 0 ? -1 : 0;
}

// Stops early at end of file, so the result may be below n; -1 means a read error. With n = 10000
// it asks for 4096, 4096 and 1808 bytes when no read falls short.
static long read_rounds(int fd, void *buf, size_t n) {
  size_t total = 0;
  while (total < n) {
    size_t ask = n - total < 4096 ? n - total : 4096;
    ssize_t r;
    do r = read(fd, (char *)buf + total, ask);
    while (r < 0 && errno == EINTR);
    if (r < 0) return -1;
    if (r == 0) break;
    total += (size_t)r;
  }
  return (long)total;
}

int slp_read_block(int fd, void *buf, size_t n, size_t *got) {
  if (got) *got = 0;
  long r = read_rounds(fd, buf, n);
  if (r < 0) return -1;
  if (got) *got = (size_t)r;
  return 0;
}

int slp_read_exact(int fd, void *buf, size_t n) {
  long r = read_rounds(fd, buf, n);
  // Reaching end of file before n bytes is a failure here, unlike in slp_read_block.
  return r >= 0 && (size_t)r == n ? 0 : -1;
}

int slp_write_block(int fd, const void *buf, size_t n) {
  size_t done = 0;
  while (done < n) {
    size_t ask = n - done < 4096 ? n - done : 4096;
    ssize_t w;
    do w = write(fd, (const char *)buf + done, ask);
    while (w < 0 && errno == EINTR);
    // A partial write counts as a failure, not just an error return.
    if (w != (ssize_t)ask) return -1;
    done += ask;
  }
  return 0;
}

int slp_close_file(int fd) {
  if (fd < 0) return 0;
  return close(fd) ? -1 : 0;
}

int slp_fopen(slpf_host *h, const char *name, const char *mode, FILE **out) {
  FILE *f = fopen(name, mode);
  if (!f) {
    char msg[1100];
    slp_snprintf(msg, sizeof msg, "4Tarnel-SLP error: cannot open file %s", name);
    slpf_report(h, 12008, msg);
    return 32;
  }
  *out = f;
  return 0;
}

int slp_fprintf(FILE *f, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = vfprintf(f, fmt, ap);
  va_end(ap);
  return n < 0 ? 32 : 0;
}

int slp_fclose(FILE *f) {
  if (f) fclose(f);
  return 0;
}

int slp_read_line(char *buf, int n, FILE *f) {
  buf[0] = 0;
  if (!fgets(buf, n, f)) {
    if (ferror(f)) slp_fatal("\nError reading from file");
    buf[0] = 0;
    return -1;
  }
  // A text ending in CR LF loses both characters. An empty line gives 0, which keeps it apart from
  // the -1 at end of file.
  size_t len = strlen(buf);
  if (len && buf[len - 1] == '\r') buf[--len] = 0;
  if (len && buf[len - 1] == '\n') buf[--len] = 0;
  if (len && buf[len - 1] == '\r') buf[--len] = 0;
  return (int)len;
}

void slp_fatal(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vprintf(fmt, ap);
  va_end(ap);
  fflush(stdout);
  exit(1);
}

}  // namespace slpf
