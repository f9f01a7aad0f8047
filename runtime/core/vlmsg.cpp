/*
 * The runtime's message table and its printer. A message is chosen by its
 * internal code; vlerror translates the row's format through the runtime's
 * domain, formats it into a 256-byte buffer on the stack (cutting long texts
 * after 253 bytes and marking the cut with ".."), prints it with the prefix
 * "Vorla: " and the severity letter, and for a fatal row calls the host's
 * on-exit callback, prints "Fatal error. Exiting.\n" and ends the process
 * with the row's number as exit status.
 */
#include "vlmsg.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "trnnls.h"
#include "vlstate.h"
#include "vlstream.h"

#define W VLSEV_WARNING
#define E VLSEV_ERROR
#define F VLSEV_FATAL
#define UNUSED {"", 0, 0}

const msgdesc vlmsgtable[VLMSG_NCODES + 1] = {
    /*  0 */ {"Internal error in `%s' (%s)", 1, F},
    /*  1 */ {"Internal error in `%s' (wrong type)", 1, F},
    /*  2 */ {"General error in `%s' (%s)", 2, E},
    /*  3 */ {"General error in `%s' (wrong type)", 2, E},
    /*  4 */ UNUSED,
    /*  5 */ {"Unsupported encoding `%s' (ignored)", 40, W},
    /*  6 */ {"The encoding of a binary stream cannot be changed (ignored)", 40, W},
    /*  7 */ {"`%s' is not a BIM file", 80, E},
    /*  8 */ {"Unknown type for file `%s'", 81, E},
    /*  9 */ {"Wrong file version (current:%d/required:%d) for file `%s'", 82, E},
    /* 10 */ {"Bim file `%s' cannot be loaded", 83, E},
    /* 11 */ {"File `%s': model cannot be renamed", 84, E},
    /* 12 */ {"Trailing data at end of file `%s' ignored", 85, W},
    /* 13 */ {"No module for type %d", 86, E},
    /* 14 */ {"User type data corrupted", 87, E},
    /* 15 */ {"Bim file `%s' corrupted", 88, E},
    /* 16 */ {"Bim file `%s' requiring an unsupported feature", 89, E},
    /* 17 */ {"Signature error (%s)", 90, E},
    /* 18 */ {"Signature verification error (%s)", 91, E},
    /* 19 */ {"Encryption error (%s)", 92, E},
    /* 20 */ {"Decryption error (%s)", 93, E},
    /* 21 */ {"Inconsistent range", 1000, E},
    /* 22 */ {"Version number truncated (%s)", 361, W},
    /* 23 */ {"Not enough memory", 4, F},
    /* 24 */ UNUSED,
    /* 25 */ UNUSED,
    /* 26 */ {"Too many open files (loop in IO driver?)", 20, E},
    /* 27 */ {"I cannot open file `%s' for writing (%s)", 21, E},
    /* 28 */ {"I cannot open file `%s' for reading (%s)", 22, E},
    /* 29 */ {"Error when writing to the file `%s' (%s)", 23, E},
    /* 30 */ {"Error when reading from the file `%s' (%s)", 24, E},
    /* 31 */ {"Unfinished string", 25, E},
    /* 32 */ {"Identifier expected", 26, E},
    /* 33 */ {"Number expected", 27, E},
    /* 34 */ {"Digit expected for constant exponent", 28, E},
    /* 35 */ {"Wrong file descriptor number for selection (%d)", 29, E},
    /* 36 */ {"Duplicate label `%s' at line %d of file `%s' (ignored)", 30, E},
    /* 37 */ {"Error when reading label `%s' at (%d,%d) of file `%s'", 31, E},
    /* 38 */ {"Error when reading label `%s' at line %d of file `%s'", 31, E},
    /* 39 */ {"Error when reading label `%s' at position %lu of file `%s'", 31, E},
    /* 40 */ {"Error when writing label `%s' at (%d,%d) of file `%s'", 32, E},
    /* 41 */ {"Initialization from file `%s' failed for: %s", 33, E},
    /* 42 */ {"Initialization to file `%s' failed for: %s", 33, E},
    /* 43 */ {"I cannot find IO driver `%s'", 34, E},
    /* 44 */ {"Error when closing file `%s' (%s)", 35, E},
    /* 45 */ {"Read error (%s)", 36, E},
    /* 46 */ {"Invalid character", 37, E},
    /* 47 */ {"Unknown compiler flag(s) `-%s' ignored", 38, W},
    /* 48 */ {"Unknown BIM reader flag(s) `-%s' ignored", 39, W},
    /* 49 */ {"Unknown instruction at %X (number %d type %d ptype %d param %d)", 50, E},
    /* 50 */ {"Division by zero", 51, E},
    /* 51 */ {"Math error performing function `%s'", 52, E},
    /* 52 */ {"Missing procedure at %X", 53, E},
    /* 53 */ {"Unknown function code %d", 54, E},
    /* 54 */ {"Model `%s' does not exist", 70, E},
    /* 55 */ {"Model number %d does not exist", 71, E},
    /* 56 */ {"Not a runnable model (main procedure not found)", 72, E},
    /* 57 */ {"Module `%s' not found", 350, E},
    /* 58 */ {"File `%s' is not a Vorla DSO", 351, E},
    /* 59 */ {"Module `%s' requires a more recent version of Vorla (unsupported interface)", 352, E},
    /* 60 */ {"Module `%s' disabled by restrictions", 353, E},
    /* 61 */ {"Error when initializing module `%s'", 354, E},
    /* 62 */ {"Wrong version for module `%s' (using:%d.%d.%d/required:%d.%d.%d)", 355, E},
    /* 63 */ {"Trying to re-register the static module `%s'", 356, E},
    /* 64 */ {"Function code %d not found in module `%s'", 357, E},
    /* 65 */ {"Error when resetting module `%s'", 358, E},
    /* 66 */ {"Driver `%s.%s' rejected (%s)", 359, E},
    /* 67 */ {"Control parameter `%s.%s' unknown (setting ignored)", 360, W},
    /* 68 */ {"The operating system failed to load file `%s' (%s)", 362, E},
    /* 69 */ {"Conflicting types in set operation (%s)", 1001, E},
    /* 70 */ {"An index is out of range", 1002, E},
    /* 71 */ {"Trying to modify a finalized or fixed set", 1003, E},
    /* 72 */ {"Trying to access an uninitialized object (%s)", 1004, E},
    /* 73 */ {"Wrong type for ``%s''", 1005, E},
    /* 74 */ {"Null reference (%s)", 1006, E},
    /* 75 */ {"Null dimension for an array", 1007, E},
    /* 76 */ {"Wrong dimension reference", 1008, E},
    /* 77 */ {"Too many initializers", 1009, E},
    /* 78 */ {"Trying to extend a unary constraint", 1010, E},
    /* 79 */ {"Corrupted format for `printf'", 1012, E},
    /* 80 */ {"Infeasible constraint", 1013, E},
    /* 81 */ {"Conflicting types in array operation (%s)", 1014, E},
    /* 82 */ {"Trying to modify a constant list", 1015, E},
    /* 83 */ {"Trying to get an element in an empty set", 1016, E},
    /* 84 */ {"Trying to get an element in an empty list", 1017, E},
    /* 85 */ {"Invalid identifier `%s' for publish", 1018, E},
    /* 86 */ {"Empty problem", 1100, E},
    /* 87 */ {"MIP solver specification not valid", 1101, E},
    /* 88 */ UNUSED,
    /* 89 */ {"Too many matrix coefficients", 1103, E},
    /* 90 */ {"Problem independency violated", 1011, E},
    /* end */ UNUSED,
};

#undef W
#undef E
#undef F
#undef UNUSED

#define MSG_BUFSIZE 256
#define MSG_KEEP 253 /* longer texts are cut here and get ".." */

static msgdom *rt_domain;
static TRNMonexitfct onexit_callback;
static volatile int fatal_in_progress;

void vlmsg_setdomain(msgdom *dom) { rt_domain = dom; }

TRNM_API void TRNMsetonexit(TRNMonexitfct callback) { onexit_callback = callback; }

/* Prints a formatted text on the error stream of the run (the process's
 * without one), handed over at once so that it survives a fatal exit. 0 when
 * there is no error stream: before start-up and after shut-down. */
static int print_errstream(TRNMcontext *ctx, const char *text)
{
    vlstreamstate *st = vlgetstreamstate(ctx);
    int shared = st == &vlprocstreams;
    if (shared)
        vl_dblock();
    vlstream *err = st->curerr;
    if (err) {
        vldispmsg(ctx, "%s", text);
        flush_outbuf(ctx, err);
    }
    if (shared)
        vl_dbunlock();
    return err != nullptr;
}

/* Formats a message and prints it on the error stream, or on file
 * descriptor 2 when there is none. Returns the number of bytes printed. */
static int msg_display(TRNMcontext *ctx, const char *format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    char *text = line;
    char *big = nullptr;
    if (n >= (int)sizeof line) {
        big = (char *)malloc((size_t)n + 1);
        if (big) {
            va_start(args, format);
            vsnprintf(big, (size_t)n + 1, format, args);
            va_end(args);
            text = big;
        } else {
            n = (int)sizeof line - 1;
        }
    }
    int done = 0;
    if (n > 0 && print_errstream(ctx, text))
        done = n;
    while (n > 0 && done < n) {
        ssize_t w = write(2, text + done, (size_t)(n - done));
        if (w <= 0)
            break; /* a failed print is ignored */
        done += (int)w;
    }
    free(big);
    return n < 0 ? 0 : n;
}

static const char *translate(const char *text)
{
    if (!rt_domain)
        return text;
    const char *t = TNLSgettext(rt_domain, text);
    return t ? t : text;
}

/* Formats into buf (MSG_BUFSIZE bytes); a text longer than MSG_KEEP bytes is
 * cut there, never inside a UTF-8 sequence, and ".." is appended. */
static void format_message(char *buf, const char *format, va_list args)
{
    int n = vsnprintf(buf, MSG_BUFSIZE, format, args);
    if (n < 0) {
        buf[0] = '\0';
        return;
    }
    if (n <= MSG_KEEP)
        return;
    int cut = MSG_KEEP;
    while (cut > 0 && ((unsigned char)buf[cut] & 0xC0) == 0x80)
        cut--;
    buf[cut] = '.';
    buf[cut + 1] = '.';
    buf[cut + 2] = '\0';
}

static const msgdesc *find_row(int code)
{
    if (code < 0 || code >= VLMSG_NCODES || vlmsgtable[code].text[0] == '\0')
        return nullptr;
    return &vlmsgtable[code];
}

[[noreturn]] static void fatal_exit(TRNMcontext *ctx, int number, const char *text)
{
    /* A fatal error inside the callback itself must not call it again. */
    int first = !__atomic_exchange_n(&fatal_in_progress, 1, __ATOMIC_SEQ_CST);
    if (first && onexit_callback)
        onexit_callback(number, text);
    msg_display(ctx, "%s", translate("Fatal error. Exiting.\n"));
    fflush(nullptr);
    _exit(number);
}

VL_API int vlerrorat(TRNMcontext *ctx, const char *location, int code, va_list args)
{
    const msgdesc *row = find_row(code);
    char text[MSG_BUFSIZE];
    if (!row) {
        /* A code outside the table is a fault of the caller: say so as an
         * error, without reading past the table or ending the process. */
        snprintf(text, sizeof text, "unknown message code %d", code);
        return vlerror(ctx, VLE_GENERAL, "vlerror", text);
    }
    format_message(text, translate(row->text), args);
    int n = msg_display(ctx, "Vorla: %s%d%s: %s.\n", row->severity == VLSEV_WARNING ? "W-" : "E-",
                        (int)row->number, location ? location : "", text);
    if (row->severity == VLSEV_FATAL)
        fatal_exit(ctx, (int)row->number, text);
    return n;
}

VL_API int vlerror(TRNMcontext *ctx, int code, ...)
{
    va_list args;
    va_start(args, code);
    int n = vlerrorat(ctx, nullptr, code, args);
    va_end(args);
    return n;
}
