/*
 * Runtime messages. Every diagnostic of the runtime is one row of a static
 * table chosen by an internal code; the row gives the printf format (also the
 * message identifier in the "vorla_rt" translation domain), the number users
 * see and a severity. vlerror prints a row as
 *   "Vorla: E-<number><location>: <text>.\n"
 * on the run's error stream (the process's when there is no run) and ends the
 * process for a fatal row, after calling the host's on-exit callback.
 */
#ifndef VORLA_VLMSG_H
#define VORLA_VLMSG_H

#include <stdarg.h>
#include <stdint.h>

#include "rt_export.h"
#include "trnm_rt.h"

typedef struct TRNMcontext TRNMcontext;
typedef struct msgdom msgdom;

/* One row of the message table: the text's address and two 32-bit words. */
typedef struct msgdesc {
    const char *text; /* printf format and message identifier */
    int32_t number;   /* the number shown to users */
    int32_t severity; /* VLSEV_* */
} msgdesc;

#define VLSEV_FATAL 0
#define VLSEV_ERROR 1
#define VLSEV_WARNING 2

/* Internal codes: rows of the table. 4, 24, 25 and 88 are unused. */
enum vlmsgcode {
    VLE_INTERNAL = 0,        /* (routine, reason) */
    VLE_INTERNAL_TYPE = 1,   /* (routine) */
    VLE_GENERAL = 2,         /* (routine, what) */
    VLE_GENERAL_TYPE = 3,    /* (routine) */
    VLW_UNSUP_ENCODING = 5,  /* (encoding) */
    VLW_BINARY_ENCODING = 6,
    VLE_NOT_BIM = 7,         /* (file) */
    VLE_UNKNOWN_FILETYPE = 8,
    VLE_FILE_VERSION = 9,    /* (current, required, file) */
    VLE_BIM_NOLOAD = 10,
    VLE_BIM_RENAME = 11,
    VLW_TRAILING_DATA = 12,
    VLE_NO_TYPE_MODULE = 13, /* (type) */
    VLE_USERTYPE_CORRUPT = 14,
    VLE_BIM_CORRUPT = 15,
    VLE_BIM_FEATURE = 16,
    VLE_SIGNATURE = 17,
    VLE_SIGNATURE_VERIFY = 18,
    VLE_ENCRYPTION = 19,
    VLE_DECRYPTION = 20,
    VLE_INCONSISTENT_RANGE = 21,
    VLW_VERSION_TRUNCATED = 22,
    VLE_NOMEM = 23,
    VLE_TOO_MANY_FILES = 26,
    VLE_OPEN_WRITE = 27,     /* (file, explanation) */
    VLE_OPEN_READ = 28,
    VLE_WRITE = 29,
    VLE_READ = 30,
    VLE_UNFINISHED_STRING = 31,
    VLE_IDENT_EXPECTED = 32,
    VLE_NUMBER_EXPECTED = 33,
    VLE_EXPONENT_DIGIT = 34,
    VLE_BAD_FD = 35,
    VLE_DUP_LABEL = 36,
    VLE_READ_LABEL_AT = 37,
    VLE_READ_LABEL_LINE = 38,
    VLE_READ_LABEL_POS = 39,
    VLE_WRITE_LABEL_AT = 40,
    VLE_INIT_FROM = 41,
    VLE_INIT_TO = 42,
    VLE_NO_DRIVER = 43,
    VLE_CLOSE = 44,
    VLE_READ_ERROR = 45,
    VLE_INVALID_CHAR = 46,
    VLW_COMPILER_FLAGS = 47,
    VLW_READER_FLAGS = 48,
    VLE_UNKNOWN_INSTR = 49,
    VLE_DIV_ZERO = 50,
    VLE_MATH = 51,
    VLE_MISSING_PROC = 52,
    VLE_UNKNOWN_FCT = 53,
    VLE_NO_MODEL = 54,
    VLE_NO_MODEL_NUMBER = 55,
    VLE_NOT_RUNNABLE = 56,
    VLE_MODULE_NOT_FOUND = 57,
    VLE_NOT_DSO = 58,
    VLE_MODULE_INTERFACE = 59,
    VLE_MODULE_RESTRICTED = 60,
    VLE_MODULE_INIT = 61,
    VLE_MODULE_VERSION = 62,
    VLE_STATIC_REREGISTER = 63,
    VLE_MODULE_FCT = 64,
    VLE_MODULE_RESET = 65,
    VLE_DRIVER_REJECTED = 66,
    VLW_CONTROL_UNKNOWN = 67,
    VLE_OS_LOAD = 68,
    VLE_SET_TYPES = 69,
    VLE_INDEX_RANGE = 70,
    VLE_FIXED_SET = 71,
    VLE_UNINITIALIZED = 72,
    VLE_WRONG_TYPE = 73,
    VLE_NULL_REF = 74,
    VLE_NULL_DIM = 75,
    VLE_WRONG_DIM = 76,
    VLE_TOO_MANY_INIT = 77,
    VLE_UNARY_CTR = 78,
    VLE_PRINTF_FORMAT = 79,
    VLE_INFEASIBLE_CTR = 80,
    VLE_ARRAY_TYPES = 81,
    VLE_CONST_LIST = 82,
    VLE_EMPTY_SET = 83,
    VLE_EMPTY_LIST = 84,
    VLE_PUBLISH_IDENT = 85,
    VLE_EMPTY_PROBLEM = 86,
    VLE_MIP_SOLVER = 87,
    VLE_TOO_MANY_COEFS = 89,
    VLE_PROB_INDEPENDENCY = 90,
    VLMSG_NCODES = 91 /* the terminating empty row */
};

/* The table, terminated by a row with an empty text. */
extern const msgdesc vlmsgtable[VLMSG_NCODES + 1];

/* Print a row with its arguments; returns the number of characters printed
 * for an error or warning, does not return for a fatal row. ctx may be null. */
VL_API int vlerror(TRNMcontext *ctx, int code, ...);
/* The same with a location text printed right after the number (null: none). */
VL_API int vlerrorat(TRNMcontext *ctx, const char *location, int code, va_list args);

/* The translation domain of the runtime's messages (opened at start-up);
 * null prints the texts untranslated. */
void vlmsg_setdomain(msgdom *dom);

#endif
