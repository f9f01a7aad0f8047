/*
 * The model compiler library: the entry points hosts call to turn Vorla
 * source into a compiled model (BIM) file. Results: 0 success, 1 a syntax
 * error or a source that cannot be read, 2 a semantic error, 3 the target
 * cannot be written (or a memory target is too small).
 */
#ifndef TRNM_MC_H
#define TRNM_MC_H

#ifdef __cplusplus
#define TRNMC_EXTERN extern "C"
#else
#define TRNMC_EXTERN extern
#endif
#define TRNMC_API TRNMC_EXTERN __attribute__((visibility("default")))

struct TRNMcontext;

/* options: option letters (or null); source: file or stream name; target:
 * file or stream name, or null for the source name with ".bim"; comment:
 * the user comment, or null. */
TRNMC_API int TRNMcompmod(const char *options, const char *source, const char *target,
                          const char *comment);
/* The same from a running model (the jobs module): ctx is the caller's run
 * context (may be null: then as TRNMcompmod), whose streams read the source
 * and write the target and whose error stream takes the messages; t1 is the
 * user comment or null; t2..t4 are unused. */
TRNMC_API int vlcompmod(struct TRNMcontext *ctx, const char *options, const char *source,
                        const char *target, const char *t1, const char *t2, const char *t3,
                        const char *t4);

#endif
