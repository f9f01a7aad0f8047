/*
 * Compiler messages: the numbered message table, the collector of one
 * compile's messages and the file table their locations refer to. A message
 * prints as "Vorla: E-<n> at (<line>,<col>) of `<file>': <text>." (W- for
 * warnings), the form that hosts parse; a message without a column uses
 * " at line <n> of `<file>'". Numbers 100-199 belong to the front end, 200-299 to the code
 * generator (semantic errors).
 *
 * Every message is kept (up to the error limit) and also handed to the
 * optional sink as its printed line, so that a host can route it to its
 * error stream as it happens. An optional translate hook maps each message
 * format before it is used.
 */
#ifndef VORLA_FRONT_DIAG_H
#define VORLA_FRONT_DIAG_H

#include <stdarg.h>

#include <string>
#include <vector>

#define VF_API __attribute__((visibility("default")))

/* Message numbers of the front end (texts in diag.cpp). */
enum vf_msgid {
    VF_E_UNTERMINATED_COMMENT = 100,
    VF_E_UNFINISHED_STRING = 101,
    VF_E_INVALID_CHARACTER = 102,
    VF_E_EXPONENT_DIGIT = 103,
    VF_E_UNEXPECTED_CHAR = 104,
    VF_E_UNKNOWN_CLOSER = 105,
    VF_E_REAL_RANGE = 106,
    VF_E_ENCODING = 107,
    VF_E_INCLUDE_OPEN = 110,
    VF_E_INCLUDE_CYCLE = 111,
    VF_E_INCLUDE_DEPTH = 112,
    VF_E_INCLUDE_FILES = 113,
    VF_E_INCLUDE_NAME = 114,
    VF_E_SOURCE_OPEN = 115,
    VF_E_EXPECTED = 120,
    VF_E_EXPR_EXPECTED = 121,
    VF_E_IDENT_EXPECTED = 122,
    VF_E_TYPE_EXPECTED = 123,
    VF_E_STMT_END = 124,
    VF_E_UNEXPECTED = 125,
    VF_E_UNCLOSED = 126,
    VF_E_TOO_DEEP = 127,
    VF_E_MODEL_EXPECTED = 128,
    VF_E_AFTER_END = 129,
    VF_E_NOT_ASSIGNABLE = 130,
    VF_E_DECL_EXPECTED = 131,
    VF_E_PARAM_EXPECTED = 132,
    VF_E_ITER_EXPECTED = 133,
    VF_E_IF_ARGS = 135,
    VF_W_UNKNOWN_OPTION = 140,
    VF_E_TOO_MANY = 199,
    /* code generator (semantic analysis) */
    VC_E_UNKNOWN_IDENT = 200,
    VC_E_REDECLARED = 201,
    VC_E_OPERANDS = 202,
    VC_E_ASSIGN_TYPE = 203,
    VC_E_NOT_ASSIGNABLE = 204,
    VC_E_NARGS = 205,
    VC_E_NO_OVERLOAD = 206,
    VC_E_NOT_FUNCTION = 207,
    VC_E_OUTSIDE_LOOP = 208,
    VC_E_BOOL_EXPECTED = 209,
    VC_E_INT_EXPECTED = 210,
    VC_E_CONST_EXPECTED = 211,
    VC_E_RETURNED = 212,
    VC_E_NOT_DEFINED = 213,
    VC_E_REDEFINED = 214,
    VC_E_UNKNOWN_CTRLPAR = 215,
    VC_E_READONLY_CTRLPAR = 216,
    VC_E_UNSUPPORTED = 217,
    VC_E_DUP_LABEL = 219,
    VC_E_VALUE_TYPE = 221,
    VC_E_READONLY = 222,
    VC_E_TOO_MANY_LOCALS = 223,
    VC_E_PARAM_VALUE = 224,
    VC_E_NOT_CALLABLE = 225,
    VC_E_MISMATCH_DECL = 226,
    VC_E_TOO_MANY_PARAMS = 227,
    VC_E_CTRLPAR_NAME = 229,
    VC_E_UNKNOWN_MODULE = 230,
    VC_E_MODULE_TWICE = 231,
    VC_E_AMBIGUOUS = 232,
    VC_E_MODULE_LOAD = 233,
    VC_E_MODULE_TYPE = 234,
    VC_E_WRITEONLY_CTRLPAR = 235,
    VC_E_NINDICES = 236,
    VC_E_NOT_ARRAY = 237,
    VC_E_INIT_VALUES = 238,
    VC_E_INDEX_RANGE = 239,
    /* decision variables, constraints and problems */
    VC_E_LIN_PRODUCT = 249,
    VC_E_LIN_DIVISOR = 248,
    VC_E_LIN_NOTCTR = 247,
    VC_E_LIN_UNARY = 246,
    /* records and module types */
    VC_E_NO_COMPARE = 258,
    VC_E_NO_FIELD = 259,
    /* initialisations blocks */
    VC_E_INIT_EVAL = 260,
    VC_E_INIT_ITEM = 261,
    VC_E_INIT_TABLE = 262,
    VC_E_INIT_TABLEDIMS = 263,
    VC_E_INIT_MANY = 264,
    /* packages */
    VC_E_REQUIRED = 265,
    VC_E_NOT_PACKAGE = 266,
    VC_E_REQUIRED_TYPE = 267,
};

struct vf_msg {
    char kind;          /* 'E' error, 'W' warning */
    int number;
    int file;           /* index in the file table, -1 for none */
    int line, col;      /* col 0: the line form of the location */
    std::string text;   /* without the closing full stop */
};

typedef void (*vf_sink_fn)(void *ctx, const char *line);
typedef const char *(*vf_translate_fn)(void *ctx, const char *format);

struct vf_diag {
    std::vector<vf_msg> msgs;
    std::vector<std::string> files;   /* source file names, index = file id */
    int nerrors = 0, nwarnings = 0;
    int max_errors = 500;             /* then one closing message, no more */
    int stopped = 0;                  /* set once the error limit was hit */
    vf_sink_fn sink = nullptr;
    void *sink_ctx = nullptr;
    vf_translate_fn translate = nullptr;
    void *translate_ctx = nullptr;
};

/* Adds a file name to the table; returns its id. */
VF_API int vf_diag_addfile(vf_diag *d, const char *name);
VF_API const char *vf_diag_filename(const vf_diag *d, int file);

/* Reports message id (its kind comes from the table) at a location, with
   the table's format and the arguments. Returns 0, or 1 when the message
   was dropped because the error limit had been reached. */
VF_API int vf_report(vf_diag *d, int id, int file, int line, int col, ...);
int vf_vreport(vf_diag *d, int id, int file, int line, int col, va_list ap);

/* The printed line of a message, with its newline. */
VF_API std::string vf_msg_line(const vf_diag *d, const vf_msg *m);

/* Format of a message number (untranslated), or null. */
VF_API const char *vf_msg_format(int id);
/* Kind of a message number ('E' or 'W'), or 0 for a number not in the table. */
VF_API char vf_msg_kind(int id);

#endif
