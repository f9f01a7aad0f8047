/*
 * trnnls: the text library. Converts text between encodings (inside the
 * system all text is UTF-8), reads and writes text through conversion
 * streams, and translates messages through gettext catalogues.
 *
 * Texts returned by conversions live in a buffer of the calling thread and
 * stay valid until that thread's next conversion: callers copy what they keep.
 */
#ifndef VORLA_TRNNLS_H
#define VORLA_TRNNLS_H

#include <stddef.h>
#ifndef __cplusplus
#include <uchar.h> /* char16_t, a keyword only in C++ */
#endif

#ifdef __cplusplus
#define TNLS_EXTERN extern "C"
#else
#define TNLS_EXTERN extern
#endif
#define TNLS_API TNLS_EXTERN __attribute__((visibility("default")))

/* Special encoding ids, resolved at each call. */
#define TNLS_ENC_SYS (-1)   /* the system code page */
#define TNLS_ENC_WCHAR (-2) /* the encoding of wide texts: UTF-16LE */
#define TNLS_ENC_FNAME (-3) /* the encoding of file names */
#define TNLS_ENC_UTF16 (-4) /* UTF-16LE */
#define TNLS_ENC_UTF32 (-5) /* UTF-32LE */

/* Built-in encoding ids. */
#define TNLS_ENC_UTF8 0
#define TNLS_ENC_UTF16LE 1
#define TNLS_ENC_UTF16BE 2
#define TNLS_ENC_UTF32LE 3
#define TNLS_ENC_UTF32BE 4
#define TNLS_ENC_RAW 5
#define TNLS_ENC_ASCII 6
#define TNLS_ENC_LATIN1 7
#define TNLS_ENC_LATIN9 8
#define TNLS_ENC_CP1252 9

/* Codec flags and results (TNLSconvbufto, TNLSconvbuffrom). */
#define TNLS_CODEC_STRICT 1 /* stop at an invalid character */
#define TNLS_CODEC_MORE 2   /* more input follows */
#define TNLS_CODEC_DONE 0
#define TNLS_CODEC_INCOMPLETE 1
#define TNLS_CODEC_FULL 2
#define TNLS_CODEC_INVALID 3

/* Conversion stream flags (TNLSopenconv). */
#define TNLS_CONV_STRICT 1
#define TNLS_CONV_WRITE 2
#define TNLS_CONV_NOBOM 4
#define TNLS_CONV_UTF8BOM 8

typedef struct nlsconv nlsconv;
typedef struct msgdom msgdom;

/* Channel of a conversion stream. Write: all count bytes taken gives a
 * positive result, failure 0 or less. Read: bytes read, 0 at the end,
 * negative on error. ctx is the caller's, passed through unchanged. */
typedef int (*TNLSchanfct)(void *ctx, void *handle, void *bytes, int count);

/* Life cycle */
TNLS_API int TNLSinit(void);
TNLS_API void TNLSfinish(void);

/* Encodings */
TNLS_API int TNLSgetencid(const char *name);
TNLS_API const char *TNLSgetencname(int id);

/* Strings, buffers, characters, arguments */
TNLS_API char *TNLSconvstrto(int enc, const char *text, int length, int *rlength);
TNLS_API char *TNLSconvstrfrom(int enc, const char *text, int length, int *rlength);
TNLS_API int TNLSconvbufto(int enc, const char **in, const char *inend, char **out,
                           char *outend, int flags);
TNLS_API int TNLSconvbuffrom(int enc, const char **in, const char *inend, char **out,
                             char *outend, int flags);
TNLS_API int TNLSutf8tocode(const char **cursor, const char *end);
TNLS_API int TNLScodetoutf8(int code, char *out);
TNLS_API const char *TNLSprogpath(const char *deflt);
TNLS_API char **TNLSconvargv(int *argc, char16_t **wargv);
TNLS_API void TNLSfreeargv(char **argv);

/* Conversion streams */
TNLS_API nlsconv *TNLSopenconv(int enc, int flags, TNLSchanfct chan, void *handle);
TNLS_API int TNLSconvwrite(void *ctx, nlsconv *s, const char *text, int length);
TNLS_API int TNLSconvread(void *ctx, nlsconv *s, char *buf, int room);
TNLS_API int TNLSbackconvread(nlsconv *s, int count);
TNLS_API int TNLSsetenc(nlsconv *s, int enc);
TNLS_API int TNLSgetenc(nlsconv *s, int *state);
TNLS_API void *TNLSgetfd(nlsconv *s);
TNLS_API unsigned TNLSgetoffset(nlsconv *s);
TNLS_API int TNLScloseconv(void *ctx, nlsconv *s);

/* Message domains */
TNLS_API msgdom *TNLSopenmsgdom(const char *name, const char *dir);
TNLS_API msgdom *TNLSfindmsgdom(const char *name);
TNLS_API const char *TNLSgettext(msgdom *dom, const char *msg);
TNLS_API void TNLSclosemsgdom(msgdom *dom);
TNLS_API const char *TNLSsetlocaledir(msgdom *dom, const char *dir);
TNLS_API const char *TNLSsetlang(const char *lang);
TNLS_API int TNLScmpprtfmt(const char *source, const char *translation);

#endif
