/*
 * Finding the compiled model inside a self-running executable. Such a file
 * is the runner's own bytes, a run of copies of the seven-byte marker, and
 * the compiled model from behind the last copy to the end of the file. The
 * scan is kept apart from the program so that it can be checked on
 * synthetic files.
 */
#ifndef VORLA_SRM_SCAN_H
#define VORLA_SRM_SCAN_H

#include <stdint.h>
#include <stdio.h>

#define SRM_MARKER_LEN 7
/* The writer puts this many copies in a row; a shorter run is no marker run. */
#define SRM_RUN_COPIES 10

/* The marker's seven bytes into out (no terminator). The marker is put
 * together at run time, so that the runner's own file never holds it as a
 * contiguous text and cannot be taken for the start of the marker run. */
void srm_marker(unsigned char out[SRM_MARKER_LEN]);

/* Results of srm_find_model. */
#define SRM_FOUND 0     /* *offset: the first byte behind the marker run */
#define SRM_NOMARKER 1  /* the file holds no run of SRM_RUN_COPIES copies */
#define SRM_READERR 2   /* reading the file failed */

/* Scan f from its start for the first run of at least SRM_RUN_COPIES
 * marker copies back to back; *offset receives the offset just after the
 * last copy of that run (the file's size when nothing follows). The file's
 * read position is left unspecified. */
int srm_find_model(FILE *f, int64_t *offset);

#endif
