/*
 * The runtime's side of compiled model files beyond their plain layout:
 * the "!bim" pseudo-driver through which every BIM file is read (and may be
 * written), the reader record that the driver, the loader and the extension
 * services share, the masking key, coded blocks, the key-block section, the
 * integrity digest, and the extension services that hand signature and
 * encryption work to the outside signature module "vlssl".
 *
 * Also the header check and the code-block services of the file format
 * (vlbimhdr.cpp): vlreadbimhdr, vlrevcdblk, vlchkcdblk.
 *
 * The signature module is reached through the module manager; until the
 * module manager installs its services with vlsetsslseam, every operation
 * that needs the module fails with "failed to load vlssl".
 */
#ifndef VORLA_VLBIMSIG_H
#define VORLA_VLBIMSIG_H

#include <stdint.h>
#include <stddef.h>

#include "rt_export.h"
#include "vlbimfmt.h"
#include "vlmd5.h"

typedef struct TRNMcontext TRNMcontext;
typedef struct vlstream vlstream;

#define BIM_NOLIMIT 0x7FFFFFFF /* "largest integer": a region not set */

/* Reader record (also the writer's record): one per load or write. */
typedef struct bimreader {
    const char *fname;     /* the real file or stream name */
    int32_t digestend;     /* file position where the digest stops */
    int32_t signstart;     /* region fed to the signature check */
    int32_t signend;
    int32_t decstart;      /* region passed through the cipher */
    int32_t decend;
    int32_t position;      /* bytes delivered by (or written to) the real stream */
    uint32_t checkword;    /* header check word, for the signature module */
    uint32_t compms;       /* header word 4 */
    unsigned char digest[BIM_DIGEST_SIZE]; /* stored digest (read by the loader) */
    char *chunk;           /* last chunk delivered by the real stream */
    int32_t chunklen;
    char chunkfirst;       /* its first byte (the stream reuses it as a marker) */
    int32_t siglevel;      /* 0 none, 1 check (c or V), 2 required (T) */
    vlmd5 md5;             /* digest state */
    uint32_t maskpos;      /* key cycle position */
    int32_t masklen;       /* BIM_MASKLEN when masking is on, else 0 */
    unsigned char maskkey[BIM_MASKLEN];
    const char *vtext;     /* verification text for the signature check */
    void *sighandle;       /* signature context of the signature module */
    void *cipherhandle;    /* cipher context of the signature module */
    /* Our additions: the module uses behind the two handles, the real
     * stream and whether the record serves a write. */
    void *sigdso;
    void *cipherdso;
    vlstream *real;
    int32_t writing;
} bimreader;

/* Prepare a record for a load or a write: zeroed, the file name set, every
 * limit at BIM_NOLIMIT. A reader's header check fills in the check word,
 * the compile milliseconds and the masking key; a writer sets compms, the
 * key (BIMX_DERIVEKEY with the seed) and masklen itself before closing, as
 * the digest appended at close depends on them. */
VL_API void bimreader_init(bimreader *rd, const char *fname, int siglevel,
                           const char *vtext);

/* The stream name "!bim:0x..." of a record; returns buf. size >= 32. It
 * also announces the record for one open: the driver refuses any address
 * that was not announced (or was already opened). */
VL_API char *bimstreamname(const bimreader *rd, char *buf, int size);

/* Register the "!bim" pseudo-driver in the driver registry (once; later
 * calls do nothing). Call after the built-in drivers are registered: the
 * registry takes the built-in list only while it is empty. */
VL_API void vlregbimdriver(void);

/* ---- Positions (for the loader) ------------------------------------------ */
/* The file position of the next byte the context's current input stream
 * (the pseudo stream of rd) will hand out. */
VL_API int32_t bimtell(TRNMcontext *ctx, const bimreader *rd);

/* ---- Masking and coded blocks --------------------------------------------- */
/* XOR buf with the masking key from the mask position on, advancing it. */
VL_API void bimunmask(void *buf, int length, bimreader *rd);
/* Read one coded block from the current input stream into dest (expected
 * bytes); key/keylen: the masking key with 17, or length 0 for no XOR.
 * Returns the bytes produced, or -1 (Data model of the coded block). */
VL_API int vlblkdecode(TRNMcontext *ctx, void *dest, int expected,
                       const unsigned char *key, int keylen);
/* Decode a coded block held in memory (count bytes at src); the same
 * results as vlblkdecode. */
int bimblkdecode_mem(const unsigned char *src, int srclen, void *dest,
                     int expected, const unsigned char *key, int keylen);

/* ---- Extension services ------------------------------------------------------ */
enum bimextnop {
    BIMX_DERIVEKEY = 0,
    BIMX_OPENSIGN = 1,
    BIMX_FINISHSIGN = 2,
    BIMX_OPENVERIFY = 3,
    BIMX_VERIFY = 4,
    BIMX_OPENENCRYPT = 5,
    BIMX_KEYBLOCK = 6,
    BIMX_KEYBLOCK0 = 7,
    BIMX_CLOSEENCRYPT = 8,
    BIMX_OPENDECRYPT = 9,
    BIMX_OWNKEY = 10,
    BIMX_DECODEKEY = 11,
    BIMX_KEYSOURCE = 12,
    BIMX_STARTDECRYPT = 13
};
VL_API int vlbim_extn(TRNMcontext *ctx, bimreader *rd, int op, void *data,
                      int length, int32_t *out, const char **errtext);

/* Read the key-block section from the current input stream: 0 when a
 * content key was obtained and decryption started, -1 after message 20 or
 * on a short read. swapped: the file is in the other byte order. work: a
 * buffer of 4096 bytes. */
VL_API int vlstrbimdec(TRNMcontext *ctx, int swapped, bimreader *rd,
                       const char *keysource, const char *dectext, char *work);

/* ---- Header and code blocks (vlbimhdr.cpp) ------------------------------------ */
/* Read and check the header from the current input stream. Returns the file
 * type bits ORed with the format version, or -1 (after a message, or
 * without one when a read comes short). Any out pointer may be null. */
typedef struct bimhdrinfo {
    int32_t swapped;   /* the file is in the other byte order */
    int64_t ctime;     /* compile time, seconds since 1970 */
    int32_t version;   /* model version */
    int32_t textsize, codesize, nsyms, ntypes, nprobtypes;
    int32_t ndatasect, databytes, datawords, globbytes, globwords;
    int32_t flags;     /* 1 for format 5 */
    int32_t format;    /* format version */
    int32_t filetype;  /* word 1 bits 30-31, in place */
} bimhdrinfo;
VL_API int vlreadbimhdr(TRNMcontext *ctx, bimreader *rd, int *swapped,
                        int64_t *ctime, int *version, int *textsize,
                        int *codesize, int *nsyms, int *ntypes, int *nprobtypes,
                        int *ndatasect, int *databytes, int *datawords,
                        int *globbytes, int *globwords, int *flags);
/* The same, filling one record (the loader's form). Its failures: -1 after
 * a message; without one, BIMHDR_NOMAGIC when the file holds fewer than 4
 * bytes and BIMHDR_SHORT when it ends inside the header. */
enum { BIMHDR_NOMAGIC = -2, BIMHDR_SHORT = -3 };
int bimreadheader(TRNMcontext *ctx, bimreader *rd, bimhdrinfo *h);

/* Byte-reverse a code block in place: 0, or 1 when it holds inline data
 * that cannot be converted (opcode 173) or an instruction running past the
 * end. */
VL_API int vlrevcdblk(void *code, int size);
/* The version check of code for files newer than this runtime: 0, or 2
 * after message 9. */
VL_API int vlchkcdblk(TRNMcontext *ctx, const void *code, int size,
                      const char *fname, int format);

/* ---- Signing and encrypting a written file (vlbimseal.cpp) ---------------------- */
#define VLSEAL_SIGN 1
#define VLSEAL_ENCRYPT 2
/* Writes the plain compiled model src (format 6, unmasked, unsigned,
 * unencrypted) to dst signed and/or encrypted by the signature module:
 * 0, or 1 with the reason in *errtext. */
VL_API int vlsealbim(const char *src, const char *dst, int how, const char **errtext);
/* The same from the file's bytes in memory, written to the stream dst
 * through the streams of ctx (the process's for null: the caller holds
 * dblock). */
VL_API int vlsealbimdata(TRNMcontext *ctx, const unsigned char *data, size_t size,
                         const char *dst, int how, const char **errtext);
/* What the signature module's settings allow: how holds VLSEAL_SIGN when it
 * signs (a usable signing key) and VLSEAL_ENCRYPT when it names recipients;
 * for each it cannot do, its reason (it never holds a key). */
typedef struct vlsealkeys {
    int how;
    char nosign[160];
    char noencrypt[160];
} vlsealkeys;
VL_API void vlsealprobe(TRNMcontext *ctx, vlsealkeys *k);

/* ---- Seam to the module manager (signature module) ---------------------------- */
/* Slots of the signature module's table for other modules. */
#define VLSSL_OPENSIG 10
#define VLSSL_FEED 11
#define VLSSL_FINISHSIG 12
#define VLSSL_OPENCIPHER 13
#define VLSSL_KEYBLOCK 14
#define VLSSL_TRANSFORM 15
#define VLSSL_OWNKEY 16
#define VLSSL_DECODEKEY 17
#define VLSSL_KEYSOURCE 18
#define VLSSL_CLOSECIPHER 19
#define VLSSL_NSLOTS 20

typedef void *(*vlssl_opensig)(TRNMcontext *ctx, int mode, void *data,
                               uint32_t check, const char **err);
typedef int (*vlssl_feed)(TRNMcontext *ctx, void *h, const void *addr, int len);
typedef int (*vlssl_finishsig)(TRNMcontext *ctx, void *h, void *data, int len,
                               const char *vtext, const char **err);
typedef void *(*vlssl_opencipher)(TRNMcontext *ctx, int mode, void *data,
                                  int len, uint32_t check, const char **err);
typedef int (*vlssl_keyblock)(TRNMcontext *ctx, void *h, int32_t word, int dir,
                              void *data, int len, const char **err);
typedef int (*vlssl_transform)(TRNMcontext *ctx, void *h, void *addr, int len);
typedef int (*vlssl_ownkey)(TRNMcontext *ctx, void *h, const char *dectext,
                            unsigned char *id16, const char **err);
typedef int (*vlssl_decodekey)(TRNMcontext *ctx, void *h, void *data, int len,
                               uint32_t check, const char **err);
typedef int (*vlssl_keysource)(TRNMcontext *ctx, void *h, const char *source,
                               uint32_t check, const char **err);
typedef int (*vlssl_closecipher)(TRNMcontext *ctx, void *h, int flag,
                                 const char **err);

/* What the module manager lends: open a module by name with no version
 * requirement (one use; null when it cannot), its table for other modules
 * (service 5; null when it has none), and the end of one use. */
typedef struct vlsslseam {
    void *(*open)(TRNMcontext *ctx, const char *name);
    void **(*table)(TRNMcontext *ctx, void *dso);
    void (*close)(TRNMcontext *ctx, void *dso);
} vlsslseam;
VL_API void vlsetsslseam(const vlsslseam *seam);

#endif
