/*
 * Writing to descriptors without the process being killed: a write to a
 * pipe or socket whose reader has gone fails with EPIPE instead of raising
 * SIGPIPE, whatever the host's signal settings are.
 */
#ifndef VORLA_PLAT_IO_H
#define VORLA_PLAT_IO_H

#include <stddef.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* write(2) with SIGPIPE held back for the calling thread; a SIGPIPE that
 * this write raised is consumed, so the host never sees it. */
ssize_t plat_write_nosigpipe(int fd, const void *bytes, size_t count);

#ifdef __cplusplus
}
#endif

#endif
