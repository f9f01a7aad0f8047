/*
 * trnm_rt: the public interface of the runtime library for hosts (the IDE,
 * the runner, the jobs and application modules). Plain C functions; texts
 * are UTF-8; results are status integers (0 success) or pointers (null on
 * failure). Nothing is thrown across this interface.
 */
#ifndef VORLA_TRNM_RT_H
#define VORLA_TRNM_RT_H

#include "rt_export.h"

/* ---- Fatal errors */
/* Called with the message number and text of a fatal runtime error just
 * before the process ends; TRNMsetonexit(null) removes it. */
typedef void (*TRNMonexitfct)(int number, const char *text);
TRNM_API void TRNMsetonexit(TRNMonexitfct callback);

/* ---- Paths, temporary directory, library directory */
/* Path check modes for TRNMpathcheck (a "tmp:" prefix is always read). */
#define TRNM_PATH_READ 0
#define TRNM_PATH_NORM 1
#define TRNM_PATH_WRITE 2
/* Normalises a file name into buf (size bytes) and checks it against the
 * restrictions: 0 accepted, 1 refused (buf holds the normalised path in both
 * cases), -1 empty name, -2 too long or no working directory, -3 a driver
 * prefix other than "tmp:". */
TRNM_API int TRNMpathcheck(const char *name, char *buf, int size, int mode);
/* Removes the temporary directory with its contents: 0 when it is gone or
 * never existed, 1 when it was kept (a model runs, the default working
 * directory lies in it, or removal failed). */
TRNM_API int TRNMremovetmpdir(void);
/* The directory of the runtime library file; "" when unknown, null when the
 * text library cannot start. The text stays owned by the library. */
TRNM_API const char *TRNMgetlibpath(void);
TRNM_API void TRNMfreelibpath(void);

/* ---- Dates and time */
/* Day number of a date, 0 = 1970-01-01, proleptic Gregorian calendar. */
TRNM_API int TRNMdate2jdn(int year, int month, int day);
TRNM_API void TRNMjdn2date(int jdn, int *year, int *month, int *day);
/* Days since 1970-01-01 and milliseconds into the day, universal time (local
 * time when local is 1); returns the milliseconds. */
TRNM_API int TRNMtime(int *days, int *millis, int local);

#endif
