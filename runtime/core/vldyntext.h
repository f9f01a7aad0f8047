/*
 * The per-thread growing text buffer. Readers that collect a token, a word
 * or a name first fill a 512-byte buffer of their own; when it is full they
 * move the text into the calling thread's buffer here, which grows in steps
 * of 2048 bytes and is kept until the reader resets it, so that short texts
 * never allocate. Each thread only touches its own slot: no lock.
 */
#ifndef VORLA_VLDYNTEXT_H
#define VORLA_VLDYNTEXT_H

#include "rt_export.h"

/* Make the thread's buffer hold at least need + 1 bytes, move *size bytes
 * of the caller's text *text into it, point *text at it and set *size (and
 * the result) to its usable size. Out of memory is fatal. */
VL_API int vlgetdyntext(int need, char **text, int *size);
/* Free the calling thread's buffer. */
VL_API void vlresetdyntext(void);

/* Start-up and shut-down: take the thread slot (0, or -1 when none is
 * available), and free the calling thread's buffer and the slot. The slot
 * is also taken at the first use when start-up did not. */
int vlinitdyntext(void);
void vlfinishdyntext(void);

#endif
